/*
 * Runs the turns of the stacking game. GameManager's events drive InitGame, which resets tower,
 * look and speed, and StartGame, which spawns the first moving block and opens input after a
 * delay. Update turns a new touch into Tap, which ends the game on a miss, or has PerfectScore or
 * ChopBlock settle the block before BringNewBlock spawns the next. These steps share baseBlock,
 * the top of the tower, currentBlock, the one in motion, and xOrZ, the axis of travel; baseBlock
 * has to be moved on before the next spawn, which takes its size and place from it.
 */
#include "minigame/GameplayController.h"

#include <cmath>
#include <string>

#include "data/SavedData.h"
#include "minigame/AudioClips.h"
#include "minigame/BlockScript.h"
#include "minigame/CameraController.h"
#include "minigame/ColorController.h"
#include "minigame/GameManager.h"
#include "minigame/GameMode.h"
#include "minigame/MeshUVAdjuster.h"
#include "minigame/MiniFunctionManager.h"
#include "minigame/ObjectPoolItems.h"
#include "minigame/ObjectPooler.h"
#include "minigame/ScoreAndCashManager.h"
#include "minigame/SoundManager.h"
#include "minigame/VectorHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshRenderer.h"

namespace {

using Brindle::Framework::Data::SavedData;

constexpr glm::vec3 Up{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 Right{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 Forward{0.0f, 0.0f, 1.0f};
// The travel reaches this share of the start block's size past its centre,
// plus half the moving block's.
constexpr float TravelReach = 0.85f;

// A coupon id of -1 selects plain colours for the blocks; with another id they carry pictures.
bool WithoutProduct() {
    return SavedData::MinigameCouponId == -1;
}

} // namespace

// objectPooler is not visited, since Awake looks it up among this object's own components.
void GameplayController::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "stack", stack);
    Engine::Field(v, "startBaseBlock", startBaseBlock);
    Engine::Field(v, "baseBlock", baseBlock);
    Engine::Field(v, "currentBlock", currentBlock);
    Engine::Field(v, "perfectDist", perfectDist);
    Engine::Field(v, "xOrZ", xOrZ);
    Engine::Field(v, "yOffset", yOffset);
    Engine::Field(v, "colorController", colorController);
    Engine::Field(v, "cameraController", cameraController);
    Engine::Field(v, "isInputActivated", isInputActivated);
    Engine::Field(v, "isGameRunning", isGameRunning);
    Engine::Field(v, "defaultBlockSpeed", defaultBlockSpeed);
    Engine::Field(v, "maxBlockSpeed", maxBlockSpeed);
    Engine::Field(v, "blockSpeedDelta", blockSpeedDelta);
    Engine::Field(v, "blockSpeedIncreaseScore", blockSpeedIncreaseScore);
    Engine::Field(v, "blockSpeedResetScore", blockSpeedResetScore);
    Engine::Field(v, "blockSpeed", blockSpeed);
    Engine::Field(v, "isARModeOn", isARModeOn);
    Engine::Field(v, "heightCutOffInBlockCount", heightCutOffInBlockCount);
    Engine::Field(v, "moveDownSpeed", moveDownSpeed);
    Engine::Field(v, "moveUpSpeed", moveUpSpeed);
    Engine::Field(v, "blockCount", blockCount);
    Engine::Field(v, "stackMoveSpeed", stackMoveSpeed);
    Engine::Field(v, "stackStartPos", stackStartPos);
    Engine::Field(v, "stackTargetPos", stackTargetPos);
}

void GameplayController::Awake() {
    objectPooler = Engine::Ref<ZellerCasualGameKit::ObjectPooler>(
        GetComponent<ZellerCasualGameKit::ObjectPooler>());
    // The start block's height replaces the field's value, so a block raised by yOffset rests
    // exactly on one of the same height.
    if (Engine::Transform* start = startBaseBlock.Get())
        yOffset = start->localScale.y;
    if (MiniFunctionManager* bridge = MiniFunctionManager::Instance())
        bridge->SetCashAndTextures();
    if (GameManager* game = GameManager::Instance()) {
        game->GameInitialized.Add({this, &GameplayController::InitGame});
        game->GameStarted.Add({this, &GameplayController::StartGame});
    } else {
        GetRuntime().GetLog().Warning("GameplayController: the scene has no GameManager.");
    }
}

// Removes the same object and method pairs that Awake added, so that the events no longer call
// into this component once it is gone.
void GameplayController::OnDestroy() {
    if (GameManager* game = GameManager::Instance()) {
        game->GameInitialized.Remove({this, &GameplayController::InitGame});
        game->GameStarted.Remove({this, &GameplayController::StartGame});
    }
}

bool GameplayController::IsMultipleOf(int score, int n) {
    // Division by zero is undefined in C++, hence the separate case: with n 0 only a score of 0
    // counts as a multiple.
    const int remainder = n == 0 ? score : score % n;
    return remainder == 0;
}

// The reset is tested first because a score can be a multiple of both numbers. With the header's
// defaults, score 0 gives 3.0, the scores 5, 10, 15 and 20 add 0.25 each up to 4.0, and 25, also a
// multiple of 5, drops back to 3.0.
float GameplayController::NextBlockSpeed(int score) const {
    if (IsMultipleOf(score, blockSpeedResetScore))
        return defaultBlockSpeed;
    if (IsMultipleOf(score, blockSpeedIncreaseScore))
        return std::min(blockSpeed + blockSpeedDelta, maxBlockSpeed);
    return blockSpeed;
}

// The row serves both as the ObjectPoolItems value and as the index into m_PoolWarned, which is
// unchecked, so it must stay within 0 to 2. Callers have to cope with null.
Engine::GameObject* GameplayController::TakePooled(int row, bool active) {
    const auto item = static_cast<ObjectPoolItems>(row);
    ZellerCasualGameKit::ObjectPooler* pool = objectPooler.Get();
    Engine::GameObject* object = pool ? pool->GetPooledObject(item, active) : nullptr;
    auto& warned = m_PoolWarned[static_cast<std::size_t>(row)];
    if (!object && !warned) {
        warned = true;
        GetRuntime().GetLog().Warning(
            "GameplayController: the pool gave no " + std::string(PoolItemName(item)) +
            (item == ObjectPoolItems::Block ? "; without a block to move the game ends."
                                            : "; the turn goes on without it."));
    }
    return object;
}

void GameplayController::GiveMaterial(Engine::GameObject& object,
                                      std::shared_ptr<Engine::Material> material) {
    if (auto* renderer = object.GetComponent<Engine::MeshRenderer>())
        renderer->SetMaterial(std::move(material));
}

void GameplayController::PlaySound(AudioClips clip) {
    if (SoundManager* sound = SoundManager::Instance())
        sound->playSound(clip);
}

// The result is never null, which lets BringNewBlock write to it unchecked. Where the colour
// controller or the bridge is absent, the material keeps its initial look.
std::shared_ptr<Engine::Material> GameplayController::NewBlockMaterial() {
    auto material = std::make_shared<Engine::Material>(shaderType);
    if (WithoutProduct()) {
        if (ColorController* colours = colorController.Get())
            material->SetColor(Engine::Material::ColorProperty, colours->BlockColor());
    } else if (MiniFunctionManager* bridge = MiniFunctionManager::Instance()) {
        material->SetMainTexture(bridge->TextureRandomPick());
    }
    return material;
}

void GameplayController::InitGame() {
    if (ZellerCasualGameKit::ObjectPooler* pool = objectPooler.Get())
        pool->disableAllPooled();
    // The tower of the last game has just gone back to the pool, so the start block is the top
    // again.
    baseBlock = startBaseBlock;
    // Reset comes before NewBlockMaterial, which asks the same controller for the start block's
    // colour.
    if (ColorController* colours = colorController.Get())
        colours->Reset();
    m_CustomMat = NewBlockMaterial();
    if (Engine::Transform* start = startBaseBlock.Get()) {
        GiveMaterial(start->GetGameObject(), m_CustomMat);
        MeshUVAdjuster::AdjustUVs(*start);
    }
    // One step below the default, 2.75 with the header's values, so that a single increase would
    // land on 3.0. A first spawn at score 0 takes the default directly.
    blockSpeed = defaultBlockSpeed - blockSpeedDelta;
    // isARModeOn still holds the last game's mode here, as StartGame sets it later. A count of 0
    // also halts the glide in Update until the next spawn.
    if (isARModeOn)
        blockCount = 0;
}

void GameplayController::StartGame() {
    if (MiniFunctionManager* bridge = MiniFunctionManager::Instance())
        bridge->GameStarted();
    // A repeated start event still reaches the bridge above, but must not spawn a second block
    // into a running game.
    if (isGameRunning)
        return;
    isGameRunning = true;

    GameManager* game = GameManager::Instance();
    const GameMode* mode = game ? game->gameMode.Get() : nullptr;
    // The mode is copied once per game and has to be set before BringNewBlock, which counts blocks
    // and picks the render queue by it.
    isARModeOn = mode && mode->isARModeOn;
    if (isARModeOn) {
        stackMoveSpeed = moveDownSpeed;
        // Start and target begin equal, so the stack stays put until the tower is high enough to
        // sink; EndGame returns it to the start position.
        if (Engine::Transform* node = stack.Get())
            stackStartPos = stackTargetPos = node->Position();
        Engine::Transform* start = startBaseBlock.Get();
        auto* renderer =
            start ? start->GetGameObject().GetComponent<Engine::MeshRenderer>() : nullptr;
        if (Engine::Material* material = renderer ? renderer->CurrentMaterial() : nullptr)
            material->renderQueue = RenderQueueAR;
    }
    // The delayed call holds a Ref and checks it, because the component may be gone when the delay
    // ends. Until then touches place no block, including the one that started the game.
    Engine::Ref<GameplayController> self(this);
    Invoke(
        [self] {
            if (GameplayController* controller = self.Get())
                controller->ActivateInputWithDelay();
        },
        InputDelay);
    BringNewBlock();
    EndIfNoBlock();
}

void GameplayController::ActivateInputWithDelay() {
    isInputActivated = true;
}

void GameplayController::UpdateSkin(std::shared_ptr<Engine::Texture2D> texture) {
    // Copied here because the parameter is moved from at the end; the choice is kept even if the
    // start block has no material to show it.
    selectedSkinTexture = texture;
    Engine::Transform* start = startBaseBlock.Get();
    auto* renderer = start ? start->GetGameObject().GetComponent<Engine::MeshRenderer>() : nullptr;
    Engine::Material* material = renderer ? renderer->CurrentMaterial() : nullptr;
    if (!material) {
        GetRuntime().GetLog().Warning(
            "GameplayController: the start block has no material for the skin.");
        return;
    }
    material->SetMainTexture(std::move(texture));
}

void GameplayController::BringNewBlock() {
    // Travel alternates between x and z. The flag is not reset between games, so a later game may
    // open on either axis.
    xOrZ = !xOrZ;
    Engine::Transform* top = baseBlock.Get();
    Engine::Transform* start = startBaseBlock.Get();
    Engine::Transform* node = stack.Get();
    // With a transform missing, no block is taken from the pool. currentBlock then becomes empty,
    // which EndIfNoBlock reads as the end of the game.
    Engine::GameObject* block = top && start && node ? TakePooled(0, true) : nullptr;
    ScoreAndCashManager* score = ScoreAndCashManager::Instance();
    blockSpeed = NextBlockSpeed(score ? score->currentScore : 0);
    currentBlock = Engine::Ref<Engine::GameObject>(block);
    if (!block)
        return;

    Engine::Transform& moving = block->GetTransform();
    // Parented first, because the local scale and position written below are measured in the stack
    // node's space.
    moving.SetParent(node, true);
    moving.localScale = top->localScale;
    const glm::vec3 topPosition = top->localPosition;
    const float h = topPosition.y + yOffset;

    // The count rises in AR mode only. With a cut-off of 10 the eleventh spawn is the first to
    // lower the target. The node's position is in world space, so the block height is scaled: 1.0
    // * 0.09 = 0.09 per spawn.
    if (isARModeOn && ++blockCount > heightCutOffInBlockCount)
        stackTargetPos = node->Position() - Up * yOffset * m_ARScaleFactor;

    const glm::vec3 s = start->localPosition;
    float d = 0.0f;
    glm::vec3 point1{0.0f};
    glm::vec3 point2{0.0f};
    glm::vec3 axis{0.0f};
    if (xOrZ) {
        // The travel is centred on the start block, so it does not drift as cuts shift the top.
        // With both sizes 1, d = 0.85 + 0.5 = 1.35 to either side. The other coordinate comes from
        // the top, so the block can only be off along its axis of travel.
        d = TravelReach * start->localScale.x + 0.5f * moving.localScale.x;
        point1 = {s.x + d, h, topPosition.z};
        point2 = {s.x - d, h, topPosition.z};
        axis = Right;
    } else {
        d = TravelReach * start->localScale.z + 0.5f * moving.localScale.z;
        point1 = {topPosition.x, h, s.z + d};
        point2 = {topPosition.x, h, s.z - d};
        axis = Forward;
    }
    auto* mover = block->GetComponent<BlockScript>();
    if (mover)
        mover->setPositions(point1, point2);
    // The block appears 2d behind the top, beyond point2: with both centres at 0 and d = 1.35 it
    // starts at -2.7, while point2 lies at -1.35.
    moving.localPosition = topPosition - axis * (2.0f * d) + Up * yOffset;
    moving.SetRotation(top->Rotation());

    blockMat = NewBlockMaterial();
    GiveMaterial(*block, blockMat);
    if (isARModeOn)
        blockMat->renderQueue = RenderQueueAR;

    // Placed blocks have their mover switched off and return through the pool that way, so it is
    // enabled again here, once end points, place and speed are set.
    if (mover) {
        mover->speed = blockSpeed;
        mover->SetEnabled(true);
    }
    MeshUVAdjuster::CopyUVs(*top, moving);
}

void GameplayController::Update() {
    const Engine::Input& input = GetRuntime().GetInput();
    // Needs exactly one finger that has just touched down: holding it places nothing more, and the
    // count check keeps front() off an empty list.
    if (isInputActivated && input.TouchCount() == 1 &&
        input.Touches().front().phase == Engine::TouchPhase::Began)
        Tap();
    // Runs on after the game is over, which is how the stack gets back up. The step is a share of
    // the remaining way, for example 0.02 s * 8 = 0.16, so the movement slows towards the target.
    if (isARModeOn && blockCount != 0)
        if (Engine::Transform* node = stack.Get())
            node->SetPosition(
                VectorHelper::Lerp(node->Position(), stackTargetPos,
                                   GetRuntime().GetTime().DeltaTime() * stackMoveSpeed));
}

void GameplayController::Tap() {
    Engine::GameObject* block = currentBlock.Get();
    Engine::Transform* top = baseBlock.Get();
    if (!block || !top)
        return;
    const Engine::Transform& moving = block->GetTransform();
    const int axis = xOrZ ? 0 : 2;
    const float offset = std::abs(moving.localPosition[axis] - top->localPosition[axis]);
    // Centres further apart than the two half sizes mean no overlap. For two blocks of size 1 the
    // reach is 1: an offset of 1.2 misses, 0.3 is cut, and 0.05 is under the default perfectDist
    // of 0.1 and counts as perfect.
    const float reach = moving.localScale[axis] / 2.0f + top->localScale[axis] / 2.0f;

    if (offset > reach) {
        // The missed block is swapped for a whole leftover piece with the same transform, material
        // and UVs.
        block->SetActive(false);
        if (Engine::GameObject* leftover = TakePooled(1, true)) {
            if (isARModeOn)
                if (Engine::Transform* node = stack.Get())
                    leftover->GetTransform().SetParent(node, true);
            VectorHelper::CopyTransformProperties(leftover->GetTransform(), moving);
            GiveMaterial(*leftover, blockMat);
            MeshUVAdjuster::CopyUVs(block->GetTransform(), leftover->GetTransform());
        }
        PlaySound(AudioClips::split);
        EndGame();
        return;
    }

    if (offset < perfectDist)
        PerfectScore();
    else
        ChopBlock();
    // Follows the placement because it builds on the new baseBlock, and precedes UpdateScore, so
    // the new block's speed is still judged by the score before this tap.
    BringNewBlock();
    if (CameraController* camera = cameraController.Get())
        camera->UpdatePos();
    if (ScoreAndCashManager* score = ScoreAndCashManager::Instance())
        score->UpdateScore();
    // Comes last, so this placement is scored before the game-over event goes out.
    EndIfNoBlock();
}

void GameplayController::EndIfNoBlock() {
    if (isGameRunning && !currentBlock)
        EndGame();
}

void GameplayController::EndGame() {
    // Flags and stack target are set before the event, so its handlers already find the game
    // stopped.
    isInputActivated = false;
    isGameRunning = false;
    if (isARModeOn) {
        stackTargetPos = stackStartPos;
        stackMoveSpeed = moveUpSpeed;
    }
    if (GameManager* game = GameManager::Instance())
        game->GameOver.Invoke();
}

void GameplayController::PerfectScore() {
    Engine::GameObject* block = currentBlock.Get();
    Engine::Transform* top = baseBlock.Get();
    if (!block || !top)
        return;
    // Stopped before the snap, or the mover could carry the placed block on.
    if (auto* mover = block->GetComponent<BlockScript>())
        mover->SetEnabled(false);
    Engine::Transform& moving = block->GetTransform();
    const glm::vec3 world = moving.Position();
    const glm::vec3 topWorld = top->Position();
    // Only x and z snap to the top. The scale stays as it is, so a perfect tap costs no width.
    moving.SetPosition({topWorld.x, world.y, topWorld.z});
    baseBlock = Engine::Ref<Engine::Transform>(&moving);

    if (Engine::GameObject* effect = TakePooled(2, true)) {
        Engine::Transform& fx = effect->GetTransform();
        fx.SetPosition(moving.Position());
        // Flat on the block: tipped 90 degrees about x, then turned by its yaw.
        const glm::vec3 facing = moving.Rotation() * Forward;
        // With x as the first argument, a block facing +z gives 0 and one facing +x gives 90
        // degrees.
        const float yaw = std::atan2(facing.x, facing.z);
        fx.SetRotation(glm::angleAxis(yaw, Up) * glm::angleAxis(glm::radians(90.0f), Right));
        fx.localScale = glm::vec3(3.0f) * (isARModeOn ? m_ARScaleFactor : 1.0f);
    }
    PlaySound(AudioClips::perfect);
}

// Cuts off the overhang c along the axis of travel. With the top at a = 0, size e = 1, and the
// block at b = 0.3, the block spans -0.2 to 0.8. The leftover gets size 0.3 around 0.65, so 0.5 to
// 0.8; the kept part gets 0.7 around 0.15, so -0.2 to 0.5.
void GameplayController::ChopBlock() {
    Engine::GameObject* block = currentBlock.Get();
    Engine::Transform* top = baseBlock.Get();
    if (!block || !top)
        return;
    PlaySound(AudioClips::split);
    GiveMaterial(*block, blockMat);

    Engine::Transform& moving = block->GetTransform();
    const int axis = xOrZ ? 0 : 2;
    const float a = top->localPosition[axis];
    const float e = top->localScale[axis];
    const float b = moving.localPosition[axis];
    const float c = std::abs(a - b);
    const float side = b < a ? -1.0f : 1.0f;

    Engine::GameObject* leftover = TakePooled(1, true);
    if (leftover) {
        Engine::Transform& piece = leftover->GetTransform();
        if (Engine::Transform* node = stack.Get())
            piece.SetParent(node, true);
        // The leftover copies the block's scale and position while they are still uncut; the kept
        // part is trimmed only afterwards.
        piece.localScale = moving.localScale;
        piece.localScale[axis] = c;
        piece.localPosition = moving.localPosition;
        piece.localPosition[axis] = a + side * e / 2.0f + side * c / 2.0f;
        GiveMaterial(*leftover, blockMat);
    }
    moving.localPosition[axis] = a + side * c / 2.0f;
    moving.localScale[axis] = e - c;
    if (leftover)
        leftover->GetTransform().localRotation = moving.localRotation;
    if (auto* mover = block->GetComponent<BlockScript>())
        mover->SetEnabled(false);

    // The two calls take the pieces in opposite order: leftover then kept for x, kept then
    // leftover for z.
    if (leftover) {
        if (xOrZ)
            MeshUVAdjuster::AjustUVsforpiecesFromX(*top, leftover->GetTransform(), moving, b < a);
        else
            MeshUVAdjuster::AdjustUVsforpiecesFromZ(*top, moving, leftover->GetTransform(), b < a);
    } else {
        // Without a leftover the kept piece still shows its own share of the
        // picture: the +x piece is the first of an x split, the -z piece of a z split.
        const bool keptFirst = xOrZ ? b < a : !(b < a);
        // Continuing the example on x, b = 0.3 puts the kept part on the -x side, so it is second:
        // the first length is c = 0.3 and the kept part takes split.second.
        const float firstLength = keptFirst ? e - c : c;
        const MeshUVAdjuster::UVs base = MeshUVAdjuster::ReadUVs(*top);
        const MeshUVAdjuster::Split split =
            xOrZ ? MeshUVAdjuster::SplitAcrossX(base, firstLength, e)
                 : MeshUVAdjuster::SplitAcrossZ(base, firstLength, e);
        MeshUVAdjuster::WriteUVs(moving, keptFirst ? split.first : split.second);
    }
    // The trimmed block becomes the top, and the next one copies its scale, so cuts add up over a
    // game.
    baseBlock = Engine::Ref<Engine::Transform>(&moving);
}
