#pragma once

#include <array>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "minigame/LazySingleton.h"
#include "platform/engine/Ref.h"

namespace Engine {
class GameObject;
class Material;
class Texture2D;
class Transform;
} // namespace Engine

namespace ZellerCasualGameKit {
class ObjectPooler;
}

enum class AudioClips : int;
class CameraController;
class ColorController;

// The turn logic of the block-stacking game: spawns the moving block, judges a
// tap (miss, perfect placement or cut) and, in AR mode, lets the stack sink as
// the tower grows and glide back after a miss. Positions are local to `stack`.
class GameplayController : public ZellerCasualGameKit::LazySingleton<GameplayController> {
public:
    Engine::Ref<Engine::Transform> stack;
    Engine::Ref<Engine::Transform> startBaseBlock;
    Engine::Ref<Engine::Transform> baseBlock;
    Engine::Ref<Engine::GameObject> currentBlock;
    std::shared_ptr<Engine::Material> blockMat;
    std::shared_ptr<Engine::Material> m_CustomMat;
    const std::string shaderType{"Standard"};
    std::shared_ptr<Engine::Texture2D> selectedSkinTexture;
    float perfectDist{0.1f};
    bool xOrZ{false};
    float yOffset{1.0f};
    Engine::Ref<ColorController> colorController;
    Engine::Ref<CameraController> cameraController;
    Engine::Ref<ZellerCasualGameKit::ObjectPooler> objectPooler;
    bool isInputActivated{false};
    bool isGameRunning{false};
    float defaultBlockSpeed{3.0f};
    float maxBlockSpeed{6.0f};
    float blockSpeedDelta{0.25f};
    int blockSpeedIncreaseScore{5};
    int blockSpeedResetScore{25};
    float blockSpeed{0.0f};
    bool isARModeOn{false};
    int heightCutOffInBlockCount{10};
    float moveDownSpeed{8.0f};
    float moveUpSpeed{2.5f};
    int blockCount{0};
    float stackMoveSpeed{0.0f};
    glm::vec3 stackStartPos{0.0f};
    glm::vec3 stackTargetPos{0.0f};
    const float m_ARScaleFactor{0.09f};

    static constexpr double InputDelay = 0.2;
    static constexpr int RenderQueueAR = 3000;

    void InitGame();
    void StartGame();
    void Tap();
    void ActivateInputWithDelay();
    void UpdateSkin(std::shared_ptr<Engine::Texture2D> texture);
    void UpdateYOffset(float value) { yOffset = value; }

    void BringNewBlock();
    void PerfectScore();
    void ChopBlock();

    // The speed of the next block from the score counter's current value.
    float NextBlockSpeed(int score) const;
    // score mod n == 0, truncated towards zero; mod 0 is the score itself.
    static bool IsMultipleOf(int score, int n);

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // An object of a pool row, or null with one warning per row.
    Engine::GameObject* TakePooled(int row, bool active);
    // The colour or picture of the next block, on a new material.
    std::shared_ptr<Engine::Material> NewBlockMaterial();
    static void GiveMaterial(Engine::GameObject& object,
                             std::shared_ptr<Engine::Material> material);
    static void PlaySound(AudioClips clip);
    // The game over, as after a miss, when a spawn found no block to move:
    // without one there is no turn to play.
    void EndIfNoBlock();
    void EndGame();

    std::array<bool, 3> m_PoolWarned{};
};
