#pragma once

#include <string>
#include <vector>

#include "minigame/ZellerUIManger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

class GameManager;

// The minigame's screen manager: ties the screens to the game's events and
// fills the HUD, shop and pop-up labels. The scene's only one is Instance().
class UIManager : public ZellerCasualGameKit::ZellerUIManger {
public:
    Engine::Ref<Engine::UI::Image> soundImage;
    Engine::Ref<Engine::TextureAsset> soundOnSprite;
    Engine::Ref<Engine::TextureAsset> soundOffSprite;
    // The AR button's object; its Image shows AROnSprite or AROffSprite.
    Engine::Ref<Engine::GameObject> ARBtn;
    Engine::Ref<Engine::TextureAsset> AROnSprite;
    Engine::Ref<Engine::TextureAsset> AROffSprite;
    // At least two labels: entries 0 and 1 show the score.
    std::vector<Engine::Ref<Engine::UI::Text>> scoretext_HUD;
    Engine::Ref<Engine::UI::Text> cashtext_HUD;
    Engine::Ref<Engine::UI::Text> cashText;
    Engine::Ref<Engine::UI::Text> buyPopUpText;
    Engine::Ref<Engine::UI::Text> scoreText_Gameover;
    Engine::Ref<Engine::UI::Text> highScoreText_GameOver;
    Engine::Ref<Engine::UI::Text> cashText_GameOver;

    // Set when the manager is created; null once it has gone.
    static UIManager* Instance() { return s_Instance.Get(); }

    void OpenHomeScreen();
    void OpenHUDScreen();
    void OpenGameContinueScreen();
    void OpenGameOverScreen();
    void UpdateHudData(int score, float cash);
    // The game-over labels keep their authored content.
    void UpdateGameOverData(int score, int highScore, float cash);
    void ToggleOpenCostPopUp(bool status, const std::string& text);
    void ToggleSoundSprite(bool isSoundOn);
    void ToggleARModeSprite(bool isARModeOn);

    // Cash and costs as the labels show them: a plain decimal number, as
    // short as reads back the same (40.5 as "40.5", 100 as "100").
    static std::string PlainNumber(float value);

    void VisitFields(Engine::FieldVisitor& v) override;
    void OnDestroy() override;

protected:
    // Becomes Instance and subscribes to the game's events.
    void OnCreated() override;

private:
    static inline Engine::Ref<UIManager> s_Instance;
    // The game manager subscribed to at creation, to unsubscribe from.
    Engine::Ref<GameManager> m_Game;
};
