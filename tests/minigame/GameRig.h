/*
 * Gives the stacking game's tests a complete scene, pointers into it and short helpers for playing
 * it. The constructor resets state held in statics, seeds the random source and registers the
 * message bus. Build then creates the objects under an inactive root, links them and activates the
 * whole tree, so an AR session must be supplied before that call. After Build, StartPlaying,
 * DropAt and TapScreen move the game along, and the destructor clears the shared statics for the
 * next test.
 */
#pragma once

// The stacking game's scene built in code the way its scene file lays it out:
// the game manager with the game mode, score counter and app bridge; the block
// controller with its pool (block, leftover piece under gravity, perfect
// effect); the stack node with the start block; the camera with its
// controller; the colour walk over a palette asset and a gradient background;
// a light; the AR manager with its root, camera and graphics. The back-end
// client talks to a loopback TestHttpServer; the player record lives in the
// rig's data folder. Tests step frames in virtual time and tap by touch.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/SavedData.h"
#include "minigame/ARGameManager.h"
#include "minigame/BlockScript.h"
#include "minigame/CameraController.h"
#include "minigame/ColorController.h"
#include "minigame/ColorPalette.h"
#include "minigame/GameManager.h"
#include "minigame/GameMode.h"
#include "minigame/GameplayController.h"
#include "minigame/MiniFunctionManager.h"
#include "minigame/MinigameTypes.h"
#include "minigame/ObjectPooler.h"
#include "minigame/PlayerData.h"
#include "minigame/ScoreAndCashManager.h"
#include "minigame/SelfDisable.h"
#include "minigame/UIManager.h"
#include "platform/ar/SimulatedAr.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/Light.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "platform/engine/ui/Text.h"
#include "shell/messages/MessageType.h"
#include "support/RestRig.h"
#include "support/TestHttpServer.h"

namespace MinigameTests {

// The loopback back end, made before the client that points at it.
struct GameServer {
    TestSupport::TestHttpServer server;
};

// Settings a test can change before calling Build, which copies them into the components. Changing
// a GameScene afterwards does not affect a scene already built.
struct GameScene {
    int couponId{-1};
    bool productPicture{true}; // SavedData.MinigameImage set when couponId != -1
    int blocks{40};            // the Block row's size (it may not grow)
    int pieces{40};
    int effects{8};
    // When false, the controller has no pooler beside it and the rig's pool pointer stays null.
    bool withPool{true};
    float perfectDist{0.25f};
    float defaultBlockSpeed{4.0f};
    float maxBlockSpeed{6.0f};
    float blockSpeedDelta{0.5f};
    int blockSpeedIncreaseScore{5};
    int blockSpeedResetScore{10};
    int scoreUnit{1};
    int cashUpdateFrequency{3};
    float colourDelta{0.25f};
    int makeKinematicTime{1};
    int disableTime{2};
    int heightCutOffInBlockCount{10};
};

// The order of the bases matters: they are constructed left to right and before any member, so the
// server already exists when its address is passed to RestRig. Destruction runs the other way, so
// the server also outlasts RestRig.
class GameRig : public GameServer, public TestSupport::RestRig {
public:
    using SavedData = Brindle::Framework::Data::SavedData;
    using MessageType = Vantor::Framework::MessageType;

    GameRig() : RestRig(server.Url("")) {
        // SavedData is static, so values from an earlier test would otherwise reach this one.
        SavedData::Reset();
        RegisterMinigameTypes(runtime);
        // A fixed seed makes the runtime's random draws repeat from run to run.
        runtime.GetRandom().Seed(7);
        bus =
            runtime.Services().Set<Platform::MessageBus>(std::make_unique<Platform::MessageBus>());
        // Scene changes are recorded by name, in order of arrival, so tests can check the request
        // in scenes.
        bus->AddObserver<std::string>(MessageType::ChangeScene,
                                      Engine::Delegate<void(std::string)>(
                                          [this](std::string scene) { scenes.push_back(scene); }));
        // Configure comes before Clear so that the record being cleared is the one in this rig's
        // data folder.
        PlayerData::Configure(dataDir, runtime.GetLog());
        PlayerData::Clear();
    }
    ~GameRig() {
        // The log belongs to this rig, so a failed test has to print it now; a passing test prints
        // nothing.
        if (testing::Test::HasFailure())
            for (const auto& entry : log->Entries())
                std::cerr << "  log: " << entry.message << "\n";
        SavedData::Reset();
        // The record outlives this runtime: leave it a log that outlives it too.
        PlayerData::Configure(dataDir, LastingLog());
    }

    // An AR session for the game mode to find (before Build).
    Platform::SimulatedAr& UseAr(std::unique_ptr<Platform::SimulatedAr> session) {
        // The session is registered under the ArSession interface, and the services take
        // ownership. The cast back is valid because the parameter type already guarantees a
        // SimulatedAr; the caller should keep only the returned reference.
        return *static_cast<Platform::SimulatedAr*>(
            runtime.Services().Set<Platform::ArSession>(std::move(session)));
    }

    // Builds the scene inactive, sets every field as the scene file does,
    // then activates it: every component wakes, in scene order. The first
    // frame runs the starts (the game manager's first InitGame).
    void Build(const GameScene& scene = {}) {
        // Stored first because BuildTemplates reads its timings from options, not from the
        // argument.
        options = scene;
        SavedData::MinigameCouponId = scene.couponId;
        // Without a coupon the picture is left as the constructor's reset left it, even if
        // productPicture is true.
        if (scene.couponId != -1 && scene.productPicture)
            SavedData::MinigameImage = product;

        // The asset store takes ownership of the palette and the background material; the rig
        // keeps plain pointers so that tests can inspect the same objects the components use.
        auto paletteAsset = std::make_unique<ColorPalette>();
        paletteAsset->colors = Palette();
        palette = dynamic_cast<ColorPalette*>(
            runtime.GetAssets().Add("minigame/Palette.json", std::move(paletteAsset)));
        background = dynamic_cast<Engine::Material*>(runtime.GetAssets().Add(
            "minigame/Background.material.json", std::make_unique<Engine::Material>("Gradient")));

        root = &Create("Scene");
        // Switched off before anything is added beneath it, so no component wakes while its fields
        // or references are still unset.
        root->SetActive(false);

        Engine::GameObject& gameObject = Create("Game", root);
        game = gameObject.AddComponent<GameManager>();
        mode = gameObject.AddComponent<GameMode>();
        score = gameObject.AddComponent<ScoreAndCashManager>();
        bridge = gameObject.AddComponent<MiniFunctionManager>();
        score->scoreUnit = scene.scoreUnit;
        score->cashUpdateFrequency = scene.cashUpdateFrequency;

        // Templates and stack are built before the controller object, because the pool rows and
        // the controller's references need their addresses.
        BuildTemplates();
        BuildStack();

        Engine::GameObject& controllerObject = Create("Controller", root);
        if (scene.withPool) {
            pool = controllerObject.AddComponent<ZellerCasualGameKit::ObjectPooler>();
            // Each row gives a name, a template, a size and a growth flag. With the flag false the
            // size is a hard limit, so a test can exhaust a row by choosing a small number in
            // GameScene.
            pool->itemsToPool = {
                {"Block", blockTemplate, scene.blocks, false},
                {"leftoverBlock", pieceTemplate, scene.pieces, false},
                {"Perfectfx", effectTemplate, scene.effects, false},
            };
        }
        controller = controllerObject.AddComponent<GameplayController>();
        controller->stack = Engine::Ref<Engine::Transform>(&stack->GetTransform());
        controller->startBaseBlock = Engine::Ref<Engine::Transform>(&startBlock->GetTransform());
        controller->perfectDist = scene.perfectDist;
        controller->defaultBlockSpeed = scene.defaultBlockSpeed;
        controller->maxBlockSpeed = scene.maxBlockSpeed;
        controller->blockSpeedDelta = scene.blockSpeedDelta;
        controller->blockSpeedIncreaseScore = scene.blockSpeedIncreaseScore;
        controller->blockSpeedResetScore = scene.blockSpeedResetScore;
        controller->heightCutOffInBlockCount = scene.heightCutOffInBlockCount;

        Engine::GameObject& cameraObject = Create("Main Camera", root);
        cameraObject.GetTransform().localPosition = {-6.0f, 8.0f, -6.0f};
        // The angles are written in degrees, while glm builds a quaternion from Euler angles in
        // radians.
        cameraObject.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(35, 45, 0)));
        camera = cameraObject.AddComponent<Engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 5.0f;
        cameraController = cameraObject.AddComponent<CameraController>();
        cameraController->speed = 2.0f;
        cameraController->startBaseBlock =
            Engine::Ref<Engine::Transform>(&startBlock->GetTransform());
        cameraController->zoomOutFactor = 0.5f;
        cameraController->minZoomValue = 6.0f;
        cameraController->maxZoomValue = 12.0f;

        Engine::GameObject& colourObject = Create("Colours", root);
        colours = colourObject.AddComponent<ColorController>();
        colours->colorPalette = Engine::Ref<ColorPalette>(palette);
        colours->delta = scene.colourDelta;
        colours->backgroundMat = Engine::Ref<Engine::Material>(background);
        colours->bgTransitionSpeed = 1.0f;

        Engine::GameObject& lightObject = Create("Light", root);
        lightObject.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(50, -30, 0)));
        light = lightObject.AddComponent<Engine::Light>();

        BuildAr();
        BuildScreens();
        // These links wait until here because their targets are created after the components that
        // hold them: the controller precedes the camera and colours, and the mode precedes the AR
        // objects.
        controller->colorController = Engine::Ref<ColorController>(colours);
        controller->cameraController = Engine::Ref<CameraController>(cameraController);
        mode->m_ARGameManager = Engine::Ref<ARGameManager>(ar);
        mode->m_CameraController = Engine::Ref<CameraController>(cameraController);
        mode->stack = Engine::Ref<Engine::GameObject>(stack);
        mode->startBlock = Engine::Ref<Engine::GameObject>(startBlock);
        mode->nonARAssets = {Engine::Ref<Engine::GameObject>(nonArBackdrop)};

        root->SetActive(true);
        runtime.Step(); // starts: the first InitGame
    }

    // One finger down this frame (a tap's first frame), then lifted.
    void TapScreen() {
        // The touch is visible for exactly one frame. The list is emptied only after the step, so
        // the game sees the finger gone on the next frame, and no Ended phase is ever sent.
        runtime.GetInput().SetTouches({Engine::Touch{0, {270, 480}, Engine::TouchPhase::Began}});
        runtime.Step();
        runtime.GetInput().SetTouches({});
    }

    // The moving block, or a failure.
    Engine::GameObject& Moving() const {
        Engine::GameObject* block = controller->currentBlock.Get();
        if (!block) {
            // A function returning a reference cannot leave through a fatal gtest assertion, so
            // the failure is recorded and the process aborted. This stops the whole test program,
            // not just the current test.
            ADD_FAILURE() << "no moving block";
            std::abort();
        }
        return *block;
    }
    Engine::Transform& Top() const { return TestSupport::Live(controller->baseBlock); }

    // Puts the moving block `offset` from the top block along its axis and
    // drops it there.
    void DropAt(float offset) {
        // Only the coordinate along the travel axis changes: x (0) when xOrZ is true, otherwise z
        // (2). With the top block at 0, an offset of 0.5 puts the moving block at 0.5. Both
        // positions are local, so the comparison relies on the two blocks sharing a parent space.
        // An offset of 0 is an exact hit, while 10 lies far outside the 3-unit start block and
        // ends the game.
        Engine::Transform& moving = Moving().GetTransform();
        const int axis = controller->xOrZ ? 0 : 2;
        moving.localPosition[axis] = Top().localPosition[axis] + offset;
        // Calls the controller directly, so no touch input or extra frame is involved.
        controller->Tap();
    }

    // Starts a game and waits out the input delay.
    void StartPlaying() {
        // Starts through the mode rather than the game manager, because the mode's StartGame also
        // disables its own per-frame step.
        mode->StartGame();
        runtime.StepSeconds(0.25);
    }

    // Requires a scene built with a pool and a row index that exists, as neither is checked.
    // Destroyed entries are skipped, and so are objects switched off through a parent, since the
    // whole hierarchy counts.
    std::vector<Engine::GameObject*> ActivePooled(int row) const {
        std::vector<Engine::GameObject*> active;
        for (const auto& ref : pool->pooledItemsList[static_cast<std::size_t>(row)])
            if (Engine::GameObject* object = ref.Get(); object && object->ActiveInHierarchy())
                active.push_back(object);
        return active;
    }

    // Returns null when the object has no renderer, so a test should check the result before
    // reading colours from it.
    static Engine::Material* MaterialOf(const Engine::GameObject& object) {
        auto* renderer = object.GetComponent<Engine::MeshRenderer>();
        return renderer ? renderer->CurrentMaterial() : nullptr;
    }

    // Four entries of three colours: a pure hue, a slightly muted one and one at half strength.
    // Being static and fixed, it can also supply a test's expected colours.
    static std::vector<ColorBP> Palette() {
        return {
            {{1, 0, 0, 1}, {0.9f, 0.1f, 0.1f, 1}, {0.5f, 0, 0, 1}},
            {{0, 1, 0, 1}, {0.1f, 0.9f, 0.1f, 1}, {0, 0.5f, 0, 1}},
            {{0, 0, 1, 1}, {0.1f, 0.1f, 0.9f, 1}, {0, 0, 0.5f, 1}},
            {{1, 1, 0, 1}, {0.9f, 0.9f, 0.1f, 1}, {0.5f, 0.5f, 0, 1}},
        };
    }

    GameScene options;
    Platform::MessageBus* bus{nullptr};
    std::vector<std::string> scenes;
    // SavedData shares ownership of this texture when a coupon picture is set, so a test can
    // compare the two pointers.
    std::shared_ptr<Engine::Texture2D> product{std::make_shared<Engine::Texture2D>(4, 4)};
    // From here on the members are plain pointers that do not own their targets. They are null
    // until Build fills them, and destroying an object in a test does not reset its pointer.
    ColorPalette* palette{nullptr};
    Engine::Material* background{nullptr};
    Engine::GameObject* root{nullptr};
    GameManager* game{nullptr};
    GameMode* mode{nullptr};
    ScoreAndCashManager* score{nullptr};
    MiniFunctionManager* bridge{nullptr};
    ZellerCasualGameKit::ObjectPooler* pool{nullptr};
    GameplayController* controller{nullptr};
    Engine::Camera* camera{nullptr};
    CameraController* cameraController{nullptr};
    ColorController* colours{nullptr};
    Engine::Light* light{nullptr};
    ARGameManager* ar{nullptr};
    Engine::GameObject* stack{nullptr};
    Engine::GameObject* startBlock{nullptr};
    Engine::GameObject* blockTemplate{nullptr};
    Engine::GameObject* pieceTemplate{nullptr};
    Engine::GameObject* effectTemplate{nullptr};
    Engine::GameObject* arRoot{nullptr};
    Engine::Camera* arCamera{nullptr};
    Engine::GameObject* surfaceNotFound{nullptr};
    Engine::GameObject* startGraphic{nullptr};
    Engine::GameObject* maskPlane{nullptr};
    Engine::GameObject* nonArBackdrop{nullptr};
    UIManager* screens{nullptr};
    Engine::GameObject* arButton{nullptr};
    Engine::GameObject* homeScreen{nullptr};
    Engine::GameObject* hudScreen{nullptr};
    Engine::GameObject* overScreen{nullptr};
    Engine::UI::Text* hudScore{nullptr};
    Engine::UI::Text* hudCash{nullptr};

private:
    static Engine::Log& LastingLog() {
        // A function-local static is created on first use and lives until the program exits, so
        // the log outlives each rig that hands it to PlayerData.
        static Engine::Log log;
        return log;
    }

    // Adds only a mesh and a renderer; callers attach the collider and other parts their kind of
    // block needs.
    Engine::GameObject& Block(const std::string& name, Engine::GameObject* parent) {
        Engine::GameObject& object = Create(name, parent);
        object.AddComponent<Engine::MeshFilter>()->mesh = "Cube";
        object.AddComponent<Engine::MeshRenderer>();
        return object;
    }

    void BuildTemplates() {
        Engine::GameObject& templates = Create("Templates", root);
        // This node stays off when Build activates the root, which keeps the templates themselves
        // out of play. Only the parent is switched off; the templates' own active flags are
        // untouched.
        templates.SetActive(false);
        blockTemplate = &Block("Block", &templates);
        blockTemplate->AddComponent<BlockScript>();
        blockTemplate->AddComponent<Engine::BoxCollider>();
        pieceTemplate = &Block("Piece", &templates);
        pieceTemplate->AddComponent<Engine::BoxCollider>();
        // A kinematic body is not moved by gravity, so the piece stays put until the flag is
        // cleared.
        pieceTemplate->AddComponent<Engine::Rigidbody>()->isKinematic = true;
        auto* life = pieceTemplate->AddComponent<SelfDisable>();
        life->makeKinematicTime = options.makeKinematicTime;
        life->disableTime = options.disableTime;
        effectTemplate = &Create("Perfect", &templates);
        effectTemplate->AddComponent<Engine::MeshFilter>()->mesh = "Quad";
        effectTemplate->AddComponent<Engine::MeshRenderer>();
    }

    void BuildStack() {
        stack = &Create("Stack", root);
        // The offset makes local and world coordinates differ: the start block, at the stack's
        // local origin, sits at (5, -0.5, 0) in the world. Tests must therefore not mix the two.
        stack->GetTransform().localPosition = {5.0f, -0.5f, 0.0f};
        startBlock = &Block("StartBlock", stack);
        startBlock->GetTransform().localScale = {3.0f, 1.0f, 3.0f};
        startBlock->AddComponent<Engine::BoxCollider>();
    }

    // The screen manager with the three screens the game's events open, the
    // HUD's labels and the AR button.
    void BuildScreens() {
        Engine::GameObject& ui = Create("UI", root);
        // Each screen starts hidden, so one found open after Build was opened by the game's events
        // and not by this set-up.
        auto screen = [&](const char* name) {
            Engine::GameObject& object = Create(name, &ui);
            object.SetActive(false);
            return &object;
        };
        homeScreen = screen("HomeScreen");
        hudScreen = screen("HUD");
        overScreen = screen("GameOver");
        arButton = &Create("ARButton", homeScreen);
        hudScore = Create("Score", hudScreen).AddComponent<Engine::UI::Text>();
        // The score is shown by a list of labels, so two are supplied; only the first can be
        // reached through hudScore.
        auto* second = Create("ScoreShadow", hudScreen).AddComponent<Engine::UI::Text>();
        hudCash = Create("Cash", hudScreen).AddComponent<Engine::UI::Text>();
        // The manager sits on the parent of the screens, which stays active while the screens
        // themselves are switched on and off.
        screens = ui.AddComponent<UIManager>();
        screens->UIScreens = {{"HomeScreen", Engine::Ref<Engine::GameObject>(homeScreen)},
                              {"HUD", Engine::Ref<Engine::GameObject>(hudScreen)},
                              {"GameOver", Engine::Ref<Engine::GameObject>(overScreen)}};
        screens->ARBtn = Engine::Ref<Engine::GameObject>(arButton);
        screens->scoretext_HUD = {Engine::Ref<Engine::UI::Text>(hudScore),
                                  Engine::Ref<Engine::UI::Text>(second)};
        screens->cashtext_HUD = Engine::Ref<Engine::UI::Text>(hudCash);
    }

    void BuildAr() {
        Engine::GameObject& arObject = Create("AR", root);
        ar = arObject.AddComponent<ARGameManager>();
        arRoot = &Create("ARRoot", root);
        // Keeps the AR camera beneath it inactive, so the main camera is the only active one until
        // the AR root is switched on.
        arRoot->SetActive(false);
        Engine::GameObject& arCameraObject = Create("ARCamera", arRoot);
        arCameraObject.GetTransform().localPosition = {0.0f, 1.5f, -1.5f};
        arCameraObject.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(45, 0, 0)));
        arCamera = arCameraObject.AddComponent<Engine::Camera>();
        ar->m_ARRoot = Engine::Ref<Engine::GameObject>(arRoot);
        ar->m_ARCamera = Engine::Ref<Engine::Camera>(arCamera);
        // Unlike the AR root, these objects start active, so one found hidden after Build was
        // hidden by the code being tested.
        surfaceNotFound = &Create("SurfaceNotFound", root);
        startGraphic = &Create("TapToStart", root);
        maskPlane = &Create("MaskPlane", root);
        nonArBackdrop = &Create("Backdrop", root);
        // Writes into the game mode, so BuildAr must run after Build has created that component.
        mode->SurfaceNotFoundGraphic = Engine::Ref<Engine::GameObject>(surfaceNotFound);
        mode->startGameGraphic = Engine::Ref<Engine::GameObject>(startGraphic);
        mode->maskPlane = Engine::Ref<Engine::GameObject>(maskPlane);
    }
};

} // namespace MinigameTests
