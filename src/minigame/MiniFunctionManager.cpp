/*
 * Keeps the minigame's picture list, score and play timer, and passes results and the way back to
 * the app. Awake puts the scene's pictures at the front of m_RandomTextures, SetCashAndTextures
 * may append the turned product picture, and TextureRandomPick draws from whatever the list then
 * holds. GameStarted restarts the timer, and DisplayScore reads and stops it before posting the
 * score. Score, cash, play time and timer are static, so they outlive any one instance, while the
 * picture list belongs to the instance.
 */
#include "minigame/MiniFunctionManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <random>

#include "data/SavedData.h"
#include "minigame/GameManager.h"
#include "minigame/PlayerData.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"

namespace {

using Brindle::Framework::Data::SavedData;

// A float as the log shows it: the shortest text that reads back the same.
std::string Shortest(float value) {
    // to_chars writes no terminating null, so the string is built from the range up to end.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace

MiniFunctionManager::Stopwatch::Stopwatch() : m_StartedAt(0.0), m_Before(0.0), m_Running(false) {}

// Starting a running watch changes nothing, so the earlier start time still counts.
void MiniFunctionManager::Stopwatch::Start(double now) {
    if (!m_Running) {
        m_StartedAt = now;
        m_Running = true;
    }
}

// Adds the finished stretch to m_Before, so stretches add up over several starts: running from 10
// to 14 and from 20 to 23 gives 7 seconds.
void MiniFunctionManager::Stopwatch::Stop(double now) {
    if (m_Running) {
        m_Before += now - m_StartedAt;
        m_Running = false;
    }
}

double MiniFunctionManager::Stopwatch::Elapsed(double now) const {
    return m_Before + (m_Running ? now - m_StartedAt : 0.0);
}

// Minutes are dropped: 59.9999995 is nudged past 60 and gives 0, and 125.4 gives 5. Zero and
// negative durations give 0.
int MiniFunctionManager::SecondsPart(double elapsedSeconds) {
    // A clock summed from frame lengths may land a hair below a whole second.
    const auto whole = static_cast<long long>(std::floor(elapsedSeconds + 1e-6));
    return whole > 0 ? static_cast<int>(whole % 60) : 0;
}

void MiniFunctionManager::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "m_RandomTextures", m_AuthoredTextures);
    Engine::Field(v, "index", index);
}

void MiniFunctionManager::Awake() {
    // The block controller may have appended the product's picture already.
    std::vector<std::shared_ptr<Engine::Texture2D>> authored;
    for (const auto& asset : m_AuthoredTextures)
        if (const Engine::TextureAsset* picture = asset.Get())
            authored.push_back(picture->Texture());
    // Inserting at the front keeps the scene's pictures ahead of a product picture that is already
    // in the list.
    m_RandomTextures.insert(m_RandomTextures.begin(), authored.begin(), authored.end());
    index = -1;
    if (GameManager* game = GameManager::Instance())
        game->GameStarted.Add({this, &MiniFunctionManager::SetProps});
}

void MiniFunctionManager::OnDestroy() {
    // The pair must equal the one added in Awake, so that the event keeps no pointer to a
    // destroyed component.
    if (GameManager* game = GameManager::Instance())
        game->GameStarted.Remove({this, &MiniFunctionManager::SetProps});
    m_RandomTextures.clear();
}

void MiniFunctionManager::SetCashAndTextures() {
    m_GameCash = PlayerData::Instance().cash;
    if (SavedData::MinigameCouponId != -1)
        m_RandomTextures.push_back(TurnedForTheTower(SavedData::MinigameImage));
}

std::shared_ptr<Engine::Texture2D>
MiniFunctionManager::TurnedForTheTower(const std::shared_ptr<Engine::Texture2D>& picture) {
    // The blocks' texture coordinates run the picture's top towards the
    // camera's corner of the tower: turned half round, the cover reads the
    // right way up on the top faces, which the player looks at.
    if (!picture)
        return picture;
    const auto pixels = picture->Pixels(0);
    // Four entries make one pixel. Reversing the order of whole pixels turns the picture by 180
    // degrees while each pixel's channels keep their order: a 2 by 2 picture A B / C D becomes D C
    // / B A. Width and height therefore stay as they were.
    Engine::Texture2D::Level turned(pixels.size());
    const std::size_t count = pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(4 * (count - 1 - i)), 4,
                    turned.begin() + static_cast<std::ptrdiff_t>(4 * i));
    return std::make_shared<Engine::Texture2D>(picture->Width(), picture->Height(),
                                               std::move(turned));
}

std::shared_ptr<Engine::Texture2D> MiniFunctionManager::TextureRandomPick() {
    if (m_RandomTextures.empty()) {
        GetRuntime().GetLog().Warning("MiniFunctionManager: no picture to pick from.");
        return nullptr;
    }
    std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    // Both bounds are inclusive, hence the size minus one. The empty check above must come first,
    // since a range from 0 to -1 is invalid for the distribution.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(m_RandomTextures.size()) - 1);
    index = pick(generator);
    return m_RandomTextures[static_cast<std::size_t>(index)];
}

void MiniFunctionManager::SetProps() {
    m_Score = 0;
    GetRuntime().GetLog().Info("Score: " + std::to_string(m_Score) +
                               ", Cash: " + Shortest(m_GameCash));
}

void MiniFunctionManager::GameStarted() {
    GetRuntime().GetLog().Info("Game started");
    // The timer is static and may still be running from an earlier game. Start alone would then do
    // nothing, so a fresh stopwatch replaces it.
    m_Timer = Stopwatch();
    m_Timer.Start(GetRuntime().GetTime().UnscaledNow());
}

void MiniFunctionManager::DisplayScore() {
    // One reading of the clock serves both the reported time and the stop, so the two agree.
    const double now = GetRuntime().GetTime().UnscaledNow();
    m_PlayTime = SecondsPart(m_Timer.Elapsed(now));
    m_Timer.Stop(now);
    GetRuntime().GetLog().Info("Score = " + std::to_string(m_Score));
    // A game started from the main menu (-1) has no product to report to.
    if (SavedData::MinigameCouponId >= 0)
        Orvane::Framework::Managers::RestManager::PostGame(SavedData::MinigameCouponId, m_Score,
                                                           m_PlayTime, nullptr, nullptr);
}

void MiniFunctionManager::ReturnToApp() {
    auto* bus = GetRuntime().Services().Get<Platform::MessageBus>();
    if (!bus) {
        GetRuntime().GetLog().Error(
            "MiniFunctionManager: no message bus; the menu cannot be asked for.");
        return;
    }
    bus->Post(Vantor::Framework::MessageType::ChangeScene, MenuScene);
}
