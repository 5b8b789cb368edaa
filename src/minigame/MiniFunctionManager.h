#pragma once

#include <memory>
#include <string>
#include <vector>

#include "minigame/LazySingleton.h"
#include "platform/engine/Ref.h"
#include "platform/engine/assets/TextureAsset.h"

namespace Engine {
class Texture2D;
}

// The bridge between the minigame and the app: the product picture the menu
// left in the session store, the game's result posted to the back end for
// that product, and the way back to the menu.
class MiniFunctionManager : public ZellerCasualGameKit::LazySingleton<MiniFunctionManager> {
public:
    // A stopwatch on the runtime's unscaled clock (virtual time when headless).
    class Stopwatch {
    public:
        Stopwatch();
        void Start(double now);
        void Stop(double now);
        double Elapsed(double now) const;
        bool Running() const { return m_Running; }

    private:
        double m_StartedAt;
        double m_Before;
        bool m_Running;
    };

    // The pictures blocks pick from: the scene's own first, then the product's.
    std::vector<std::shared_ptr<Engine::Texture2D>> m_RandomTextures;
    int index{-1};

    static inline int m_Score{0};
    // Seconds part (0 to 59) of the last game's play time.
    static inline int m_PlayTime{0};
    static inline float m_GameCash{0.0f};
    static inline Stopwatch m_Timer{};

    static inline const std::string MenuScene{"Main-New"};

    // A copy of `picture` turned half round, as the blocks show it (none for none).
    static std::shared_ptr<Engine::Texture2D>
    TurnedForTheTower(const std::shared_ptr<Engine::Texture2D>& picture);
    void SetCashAndTextures();
    std::shared_ptr<Engine::Texture2D> TextureRandomPick();
    void SetProps();
    void GameStarted();
    void DisplayScore();
    void ReturnToApp();

    // The seconds part of a duration: 125 s gives 5.
    static int SecondsPart(double elapsedSeconds);

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

private:
    // The scene's pictures, authored as assets (field "m_RandomTextures").
    std::vector<Engine::Ref<Engine::TextureAsset>> m_AuthoredTextures;
};
