/*
 * Connects game events to screen changes and writes values into labels and button pictures. At
 * creation the manager registers itself as the instance and subscribes its handlers to the game
 * manager; at destruction it removes the same handlers. The screen switching itself is inherited,
 * and other managers reach the labels and pictures through Instance. Unset labels and images are
 * skipped, so a partly filled scene still runs.
 */
#include "minigame/UIManager.h"

#include <array>
#include <charconv>

#include "minigame/GameManager.h"
#include "minigame/SoundManager.h"
#include "platform/engine/Delegate.h"

namespace {

void SetText(const Engine::Ref<Engine::UI::Text>& label, std::string text) {
    if (Engine::UI::Text* target = label.Get())
        target->SetText(std::move(text));
}

// An unset picture hands the image an empty sprite value instead of keeping the previous one.
void SetPicture(Engine::UI::Image* image, const Engine::Ref<Engine::TextureAsset>& picture) {
    if (image)
        image->SetSprite(Engine::SpriteOf(picture));
}

// The four screen switches the game's events drive, paired with their events.
struct Subscription {
    Engine::Event<void()> GameManager::*event;
    void (UIManager::*handler)();
};

// OnCreated and OnDestroy both walk this table, so a new row is subscribed and unsubscribed
// together. The array size must match the rows, since a spare entry would hold null member
// pointers.
constexpr std::array<Subscription, 4> kSubscriptions{{
    {&GameManager::GameInitialized, &UIManager::OpenHomeScreen},
    {&GameManager::GameStarted, &UIManager::OpenHUDScreen},
    {&GameManager::GameContinued, &UIManager::OpenGameContinueScreen},
    {&GameManager::GameOver, &UIManager::OpenGameOverScreen},
}};

} // namespace

void UIManager::OnCreated() {
    // Registered before anything else, so lookups made from here on find this manager; one created
    // later takes its place.
    s_Instance = Engine::Ref<UIManager>(this);
    // AR mode starts off; the button shows so before its first switch.
    ToggleARModeSprite(false);
    GameManager* game = GameManager::Instance();
    // Subscribing happens only here, so without a game manager at this moment the screens do not
    // follow its events.
    if (!game)
        return;
    m_Game = Engine::Ref<GameManager>(game);
    for (const Subscription& s : kSubscriptions)
        (game->*s.event).Add(Engine::Delegate<void()>(this, s.handler));
}

void UIManager::OnDestroy() {
    // The delegates are rebuilt from the same object and handlers as in OnCreated, because no
    // copies were kept. A game manager that has already gone needs no removal.
    if (GameManager* game = m_Game.Get())
        for (const Subscription& s : kSubscriptions)
            (game->*s.event).Remove(Engine::Delegate<void()>(this, s.handler));
    m_Game.Reset();
}

void UIManager::OpenHomeScreen() {
    OpenScreen(UIScreensList::HomeScreen);
}

void UIManager::OpenHUDScreen() {
    if (SoundManager* sound = SoundManager::Instance())
        sound->playSound(AudioClips::UI);
    OpenScreen(UIScreensList::HUD);
}

void UIManager::OpenGameContinueScreen() {
    // Acts on the registered instance, which need not be this object.
    if (UIManager* manager = Instance())
        manager->OpenScreen(UIScreensList::ContinueGame);
}

void UIManager::OpenGameOverScreen() {
    OpenScreen(UIScreensList::GameOver);
}

void UIManager::UpdateHudData(int score, float cash) {
    // A shorter list fills what it has, and labels past the second are left alone.
    for (std::size_t i = 0; i < 2 && i < scoretext_HUD.size(); ++i)
        SetText(scoretext_HUD[i], std::to_string(score));
    SetText(cashtext_HUD, PlainNumber(cash));
}

void UIManager::UpdateGameOverData(int, int, float) {}

void UIManager::ToggleOpenCostPopUp(bool status, const std::string& text) {
    if (!status) {
        CloseModal();
        return;
    }
    // The text is set before the pop-up appears; it is ignored when closing.
    SetText(buyPopUpText, text);
    OpenModal(UIScreensList::BuyPopUp);
}

void UIManager::ToggleSoundSprite(bool isSoundOn) {
    SetPicture(soundImage.Get(), isSoundOn ? soundOnSprite : soundOffSprite);
}

void UIManager::ToggleARModeSprite(bool isARModeOn) {
    Engine::GameObject* button = ARBtn.Get();
    SetPicture(button ? button->GetComponent<Engine::UI::Image>() : nullptr,
               isARModeOn ? AROnSprite : AROffSprite);
}

std::string UIManager::PlainNumber(float value) {
    // Fixed notation can be long: the largest float has 39 digits before the point, which still
    // fits.
    std::array<char, 64> digits{};
    auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    std::string text(digits.data(), end);
    // Negative zero prints as "-0", which a label should not show.
    return text == "-0" ? "0" : text;
}

void UIManager::VisitFields(Engine::FieldVisitor& v) {
    ZellerUIManger::VisitFields(v);
    Engine::Field(v, "soundImage", soundImage);
    Engine::Field(v, "soundOnSprite", soundOnSprite);
    Engine::Field(v, "soundOffSprite", soundOffSprite);
    Engine::Field(v, "ARBtn", ARBtn);
    Engine::Field(v, "AROnSprite", AROnSprite);
    Engine::Field(v, "AROffSprite", AROffSprite);
    Engine::Field(v, "scoretext_HUD", scoretext_HUD);
    Engine::Field(v, "cashtext_HUD", cashtext_HUD);
    Engine::Field(v, "cashText", cashText);
    Engine::Field(v, "buyPopUpText", buyPopUpText);
    Engine::Field(v, "scoreText_Gameover", scoreText_Gameover);
    Engine::Field(v, "highScoreText_GameOver", highScoreText_GameOver);
    Engine::Field(v, "cashText_GameOver", cashText_GameOver);
}
