// Frame cost of the block-stacking minigame as a player plays it: a headless
// runtime in virtual time (1/60 s frames) set up as the app sets itself up
// loads the start-up scene, then "Minigame-Stackblocks-New" for a product
// (coupon 7, a 640 x 640 picture), and a scripted finger plays a long game.
//   build/<dir>/bench/minigame/minigame_bench [placements] [rendered placements]
// (defaults 500 and 100; 0 rendered placements skips the rendered game).
//
// The finger taps once a frame's end leaves the moving block over the top
// block within the perfect distance; every 25th placement it taps a little
// past that distance instead, so a piece is cut off and falls (alternate
// placements run along alternate axes, so the cuts share the shrinking out
// between both sides and the block lasts the game). After the last placement
// it drops a block far off the tower: the miss ends the game and the result
// post, with no back end, must fail without holding frames up.
//
// Figures, over the steady play (after the first 30 placements):
//   frame        main-thread milliseconds per frame (median, 99th percentile,
//                worst), nothing drawn, as a headless app runs
//   tap frames   the same for the frames a placement happened in
//   with pieces  the same for frames with a cut-off piece falling
//   last tenth   the same for the last tenth of the placements (the tallest tower)
//   physics      microseconds per world step, timed by handlers on the
//                runtime's physics step just before and after the world's own
//   allocations  heap allocations of the main thread per frame (median and
//                worst), counted by this executable's own malloc
// and for a shorter game with the headless GL renderer (llvmpipe in CI)
// drawing every frame: the render stage's own CPU milliseconds per frame
// and the whole frame's.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "data/SavedData.h"
#include "menu/MenuTypes.h"
#include "minigame/BlockScript.h"
#include "minigame/GameManager.h"
#include "minigame/GameMode.h"
#include "minigame/GameplayController.h"
#include "minigame/MinigameTypes.h"
#include "minigame/ObjectPooler.h"
#include "minigame/PlayerData.h"
#include "minigame/ScoreAndCashManager.h"
#include "minigame/UIManager.h"
#include "platform/ar/SimulatedAr.h"
#include "platform/bus/MessageBus.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/engine/FrameRenderer.h"
#include "platform/engine/Log.h"
#include "platform/engine/PlatformPoller.h" // Services::Set needs it complete
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Transform.h"
#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/physics/PhysicsTypes.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene3d/Scene3DTypes.h"
#include "platform/engine/scene3d/SceneRenderer.h"
#include "platform/engine/theme/ThemeTypes.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/UITypes.h"
#include "platform/prefs/MemoryPreferences.h"
#include "rest/RestManager.h"
#include "shell/AppSettings.h"
#include "shell/ShellTypes.h"
#include "ui/DebugManager.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessageManager.h"
#include "ui/PupUpWindowManager.h"
#include "ui/UiTypes.h"

namespace {

namespace fs = std::filesystem;
using Brindle::Framework::Data::SavedData;
using Clock = std::chrono::steady_clock;

constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int CouponId = 7;
constexpr int PictureSide = 640;
constexpr int WarmUpPlacements = 30;
constexpr int CutEvery = 25;
// How far past the perfect distance a cut lands (plus up to one frame's travel).
constexpr float CutMargin = 0.02f;
// Frames without a placement before the run gives up: a block sweeps its
// travel in well under this.
constexpr int StallFrames = 1200;
// Virtual seconds after the miss for the continue offer to run out and the
// result to be posted.
constexpr double GameOverSeconds = 8.0;
constexpr glm::vec2 FingerAt{540.0f, 960.0f};

double Millis(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// Milliseconds of CPU this thread has used: apart from wall time when the
// renderer's worker threads or other processes take the core.
double CpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double ThreadCpuMs() {
    return CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// Every thread's: the renderer's workers (llvmpipe rasterises on its own
// threads, after the render stage has handed the frame over) included.
double ProcessCpuMs() {
    return CpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// A product picture: a soft diagonal gradient with a round badge and stripes,
// so every mip level has something in it.
std::shared_ptr<Engine::Texture2D> ProductPicture() {
    Engine::Texture2D::Level pixels(static_cast<std::size_t>(PictureSide * PictureSide * 4));
    for (int y = 0; y < PictureSide; ++y)
        for (int x = 0; x < PictureSide; ++x) {
            const float u = static_cast<float>(x) / PictureSide;
            const float v = static_cast<float>(y) / PictureSide;
            const float dx = u - 0.5f;
            const float dy = v - 0.5f;
            const bool badge = dx * dx + dy * dy < 0.09f;
            const bool stripe = ((x + y) / 24) % 2 == 0;
            std::uint8_t* p = &pixels[static_cast<std::size_t>((y * PictureSide + x) * 4)];
            p[0] = static_cast<std::uint8_t>(badge ? 250 : 60 + 150 * u);
            p[1] = static_cast<std::uint8_t>(badge ? (stripe ? 200 : 120) : 90 + 100 * v);
            p[2] = static_cast<std::uint8_t>(badge ? 40 : 200 - 80 * u);
            p[3] = 255;
        }
    return std::make_shared<Engine::Texture2D>(PictureSide, PictureSide, std::move(pixels));
}

// The toolkit's statics as a fresh run has them, so the second game starts
// as the first did.
void ResetStatics() {
    Vantor::PopUpUI::PopUpMessageManager::messagesQueue.clear();
    Vantor::PopUpUI::PopUpMessageManager::currentMessage.reset();
    Vantor::PopUpUI::PopUpMessageManager::instance.Reset();
    Vantor::PopUpUI::PupUpWindowManager::instace.Reset();
    Vantor::Utils::DebugManager::s_Instance.Reset();
    Vantor::Localisation::LocalisationManager::dictionary.clear();
    Vantor::Localisation::LocalisationManager::CurrectLanguageCulture.reset();
    Vantor::Localisation::LocalisationManager::onLanguageChange.Clear();
    SavedData::Reset();
}

// The render stage as the app installs it, with its own time kept.
class TimedRenderStage final : public Engine::FrameRenderer {
public:
    explicit TimedRenderStage(Engine::Renderer& renderer) : m_Renderer(renderer) {}
    void RenderFrame(Engine::Runtime&) override {
        const auto start = Clock::now();
        const double cpu = ThreadCpuMs();
        m_Renderer.RenderFrame();
        m_LastCpuMs = ThreadCpuMs() - cpu;
        m_LastMs = Millis(Clock::now() - start);
    }
    // The last frame's wall and CPU milliseconds, then zero until it draws again.
    std::pair<double, double> Take() {
        const std::pair<double, double> last{m_LastMs, m_LastCpuMs};
        m_LastMs = m_LastCpuMs = 0.0;
        return last;
    }

private:
    Engine::Renderer& m_Renderer;
    double m_LastMs{0.0};
    double m_LastCpuMs{0.0};
};

// The run's own data folder (the player record's file), gone with the run.
struct DataFolder {
    DataFolder() {
        std::string pattern =
            (fs::temp_directory_path() / "brindle-minigame-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "minigame_bench: cannot make a data folder\n");
            std::exit(2);
        }
        path = pattern;
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    fs::path path;
};

struct FrameSample {
    double ms{0.0};
    double cpuMs{0.0};
    double renderMs{0.0};
    double renderCpuMs{0.0};
    double processCpuMs{0.0};
    std::size_t allocations{0};
    int inFlight{0};
    int placed{0}; // placements made before the frame
    bool tap{false};
};

struct GameFigures {
    std::vector<FrameSample> frames; // steady play only
    std::vector<double> stepMicros;  // steady play only
    int placements{0};
    int perfects{0};
    int cuts{0};
    int unplanned{0}; // a tap that did not land as planned
    int mostInFlight{0};
    int poolBlocks{0};
    std::size_t bodies{0};
    double gameOverRealMs{0.0};
    int gameOverFrames{0};
    bool gameOverShown{false};
    bool stalled{false};
};

// One runtime with the app's services, types and scenes, and the finger.
class MinigameRun {
public:
    explicit MinigameRun(bool render) {
        ResetStatics();
        Engine::Runtime& rt = m_Runtime;
        rt.GetLog().ClearSinks();
        rt.GetLog().AddSink(m_LogLines);
        rt.SetHeadless(true);
        rt.GetTime().SetFixedDelta(FrameSeconds);
        rt.GetTime().SetFixedStep(FrameSeconds); // as the app: one physics step a frame
        rt.SetSceneDirectory(BRINDLE_SOURCE_DIR "/scenes");
        rt.GetResources().SetRoot(BRINDLE_SOURCE_DIR "/resources");
        rt.GetAssets().SetRoot(BRINDLE_SOURCE_DIR "/resources");
        rt.SetPersistentDataPath(m_Data.path);
        if (render)
            InstallRenderer();
        InstallServices();
        RegisterTypes();
    }

    ~MinigameRun() {
        // The record outlives this runtime: leave it a log that outlives it too.
        static Engine::Log lasting;
        PlayerData::Configure(m_Data.path, lasting);
    }

    MinigameRun(const MinigameRun&) = delete;
    MinigameRun& operator=(const MinigameRun&) = delete;

    bool Load() {
        std::string error;
        if (!m_Runtime.GetAssets().Load<Vantor::Settings::AppSettings>("settings/AppSettings.json",
                                                                       &error) ||
            !m_Runtime.LoadSceneNow("Start-up", &error)) {
            std::fprintf(stderr, "minigame_bench: %s\n", error.c_str());
            return false;
        }
        m_Runtime.StepFrames(2);
        // Entered from a product card: its coupon and its picture.
        SavedData::MinigameCouponId = CouponId;
        SavedData::MinigameImage = ProductPicture();
        PlayerData::Clear();
        if (!m_Runtime.LoadSceneNow("Minigame-Stackblocks-New", &error)) {
            std::fprintf(stderr, "minigame_bench: %s\n", error.c_str());
            return false;
        }
        // The home screen for half a second, as a player looks before tapping.
        m_Runtime.StepFrames(30);
        m_Game = GameplayController::Instance();
        m_Pool = m_Game ? m_Game->objectPooler.Get() : nullptr;
        if (!m_Game || !m_Pool || m_Pool->pooledItemsList.size() < 2) {
            std::fprintf(stderr, "minigame_bench: the scene has no gameplay controller and pool\n");
            return false;
        }
        return true;
    }

    const std::string& RendererName() const { return m_RendererName; }
    Engine::Renderer& Drawn() { return *m_Renderer; }

    // Warnings and errors the run logged.
    std::vector<std::string> Problems() const {
        std::vector<std::string> problems;
        for (const auto& entry : m_LogLines->Entries())
            if (entry.level == Engine::LogLevel::Warning || entry.level == Engine::LogLevel::Error)
                problems.push_back(entry.message);
        return problems;
    }

    GameFigures Play(int placements) {
        GameFigures figures;
        StartAsTheUserDoes();
        int idle = 0;
        while (figures.placements < placements) {
            if (++idle > StallFrames) {
                figures.stalled = true;
                break;
            }
            const bool cut = (figures.placements + 1) % CutEvery == 0;
            if (!TimeToTap(cut)) {
                Frame(figures, false);
                continue;
            }
            idle = 0;
            const Placement before = Observe();
            Press();
            Frame(figures, true);
            Lift();
            Frame(figures, false);
            Judge(figures, before, cut);
        }
        figures.poolBlocks = static_cast<int>(m_Pool->pooledItemsList[0].size());
        if (Engine::PhysicsWorld* world = Engine::PhysicsWorld::Find(m_Runtime))
            figures.bodies = world->BodyCount();
        if (!figures.stalled)
            MissAndEnd(figures);
        return figures;
    }

    // Where the steady play's world steps go, timed by the handlers the
    // constructor hung around the world's own.
    void TimePhysics(std::vector<double>* micros) { m_StepMicros = micros; }

private:
    struct Placement {
        int score{0};
        float width{0.0f};
    };

    void InstallRenderer() {
        std::string reason;
        std::unique_ptr<Engine::Renderer> renderer =
            Engine::CreateHeadlessRenderer(1080, 1920, &reason);
        m_RendererName = std::string(renderer->Name()) + " (" + reason + ")";
        m_Renderer = m_Runtime.Services().Set<Engine::Renderer>(std::move(renderer));
        auto stage = std::make_unique<TimedRenderStage>(*m_Renderer);
        m_RenderStage = stage.get();
        m_Runtime.Services().Set<Engine::FrameRenderer>(std::move(stage));
    }

    void InstallServices() {
        Engine::Runtime& rt = m_Runtime;
        Engine::Services& services = rt.Services();
        services.Set(std::make_unique<Engine::UI::ScreenSize>());
        services.Set<Platform::MessageBus>(std::make_unique<Platform::MessageBus>());
        services.Set<Platform::Preferences>(std::make_unique<Platform::MemoryPreferences>());
        services.Set<Platform::CredentialStore>(
            std::make_unique<Platform::MemoryCredentialStore>());
        services.Set<Platform::Device>(std::make_unique<Platform::SimulatedDevice>(&rt.GetLog()));
        services.Set<Platform::ArSession>(Platform::SimulatedAr::Unsupported());
        rt.PhysicsStep().Add([this](float) { m_StepStart = Clock::now(); });
        Engine::PhysicsWorld::Install(rt);
        rt.PhysicsStep().Add([this](float) {
            if (m_StepMicros && m_Steady)
                m_StepMicros->push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - m_StepStart).count());
        });
        Engine::SceneRenderer::Install(rt);
        PlayerData::Configure(rt.PersistentDataPath(), rt.GetLog());
    }

    void RegisterTypes() {
        Engine::Runtime& rt = m_Runtime;
        Engine::UI::RegisterUITypes(rt.Types());
        Engine::UI::RegisterThemeTypes(rt.Types());
        Vantor::Framework::ShellTypes::Register(rt);
        Vantor::Utils::UiTypes::Register(rt);
        Orvane::Framework::Managers::RestManager::Register(rt.Types());
        SavedData::RegisterStatics(rt.Types());
        Brindle::Framework::UI::MenuTypes::Register(rt);
        Engine::RegisterPhysicsTypes(rt.Types());
        Engine::RegisterScene3DTypes(rt.Types());
        Engine::RegisterScene3DAssets(rt.GetAssets());
        RegisterMinigameTypes(rt);
    }

    // The home screen's tap area calls the game mode's start; input opens
    // after the controller's delay.
    void StartAsTheUserDoes() {
        GameManager* manager = GameManager::Instance();
        GameMode* mode = manager ? manager->gameMode.Get() : nullptr;
        if (mode)
            mode->StartGame();
        GameFigures ignored;
        for (int i = 0; i < 120 && !m_Game->isInputActivated; ++i)
            Frame(ignored, false);
    }

    int Axis() const { return m_Game->xOrZ ? 0 : 2; }

    // The moving block's distance from the top block along its axis, as the
    // controller measures it when the tap arrives (before the block moves on
    // in that frame: the controller steps before the pooled blocks).
    float Offset() const {
        const Engine::GameObject* block = m_Game->currentBlock.Get();
        const Engine::Transform* top = m_Game->baseBlock.Get();
        if (!block || !top)
            return 1e9f;
        const int axis = Axis();
        return std::abs(block->GetTransform().localPosition[axis] - top->localPosition[axis]);
    }

    float Travel() const {
        const Engine::GameObject* block = m_Game->currentBlock.Get();
        const BlockScript* mover = block ? block->GetComponent<BlockScript>() : nullptr;
        return mover ? mover->speed * FrameSeconds : 0.0f;
    }

    // A perfect tap once the block is within the perfect distance; a cut in
    // the first frame that leaves it just past the distance, so the piece is
    // at most one frame's travel wider than the margin.
    bool TimeToTap(bool cut) const {
        if (!m_Game->isGameRunning || !m_Game->isInputActivated)
            return false;
        const float offset = Offset();
        const float perfect = m_Game->perfectDist;
        if (!cut)
            return offset < perfect - 0.005f;
        return offset > perfect + CutMargin && offset <= perfect + CutMargin + Travel() + 1e-4f;
    }

    Placement Observe() const {
        const ScoreAndCashManager* score = ScoreAndCashManager::Instance();
        const Engine::Transform* top = m_Game->baseBlock.Get();
        return {score ? score->currentScore : 0, top ? top->localScale[Axis()] : 0.0f};
    }

    void Press() { m_Runtime.GetInput().SetTouches({{0, FingerAt, Engine::TouchPhase::Began}}); }
    void Lift() { m_Runtime.GetInput().SetTouches({{0, FingerAt, Engine::TouchPhase::Ended}}); }

    // Whether the tap placed the block, and as planned (kept whole, or cut).
    void Judge(GameFigures& figures, const Placement& before, bool cut) {
        const ScoreAndCashManager* score = ScoreAndCashManager::Instance();
        if (!score || score->currentScore != before.score + 1) {
            ++figures.unplanned;
            return;
        }
        ++figures.placements;
        // The placed block is the top now; the next block runs the other way.
        const Engine::Transform* placed = m_Game->baseBlock.Get();
        const int axis = m_Game->xOrZ ? 2 : 0;
        const bool whole = placed && std::abs(placed->localScale[axis] - before.width) < 1e-5f;
        if (whole)
            ++figures.perfects;
        else
            ++figures.cuts;
        if (whole == cut)
            ++figures.unplanned;
        m_Steady = figures.placements >= WarmUpPlacements;
    }

    int PiecesInFlight() const {
        int count = 0;
        for (const auto& ref : m_Pool->pooledItemsList[1]) {
            const Engine::GameObject* piece = ref.Get();
            const Engine::Rigidbody* body = piece && piece->ActiveInHierarchy()
                                                ? piece->GetComponent<Engine::Rigidbody>()
                                                : nullptr;
            if (body && !body->IsKinematic())
                ++count;
        }
        return count;
    }

    void Frame(GameFigures& figures, bool tap) {
        const bool steady = m_Steady;
        const std::size_t allocationsBefore = BenchSupport::ThreadAllocations();
        const auto start = Clock::now();
        const double process = ProcessCpuMs();
        const double cpu = ThreadCpuMs();
        m_Runtime.Step();
        const double cpuEnd = ThreadCpuMs();
        const double processEnd = ProcessCpuMs();
        const auto end = Clock::now();
        FrameSample sample;
        sample.allocations = BenchSupport::ThreadAllocations() - allocationsBefore;
        if (m_RenderStage)
            std::tie(sample.renderMs, sample.renderCpuMs) = m_RenderStage->Take();
        sample.ms = Millis(end - start);
        sample.cpuMs = cpuEnd - cpu;
        sample.processCpuMs = processEnd - process;
        sample.tap = tap;
        sample.placed = figures.placements;
        sample.inFlight = PiecesInFlight();
        figures.mostInFlight = std::max(figures.mostInFlight, sample.inFlight);
        if (steady)
            figures.frames.push_back(sample);
    }

    // A block dropped as soon as it appears, far off the tower: the game ends,
    // the continue offer runs out and the result is posted to no back end.
    void MissAndEnd(GameFigures& figures) {
        m_Steady = false;
        GameFigures ignored;
        Press();
        Frame(ignored, true);
        Lift();
        const auto start = Clock::now();
        const double end = m_Runtime.GetTime().UnscaledNow() + GameOverSeconds;
        while (m_Runtime.GetTime().UnscaledNow() < end) {
            Frame(ignored, false);
            ++figures.gameOverFrames;
        }
        figures.gameOverRealMs = Millis(Clock::now() - start);
        if (UIManager* ui = UIManager::Instance())
            for (const auto& screen : ui->UIScreens)
                if (screen.screenName == "GameOver" && screen.screenGameObj &&
                    screen.screenGameObj->ActiveInHierarchy())
                    figures.gameOverShown = true;
    }

    DataFolder m_Data;
    std::shared_ptr<Engine::CaptureLogSink> m_LogLines{std::make_shared<Engine::CaptureLogSink>()};
    Engine::Runtime m_Runtime;
    GameplayController* m_Game{nullptr};
    ZellerCasualGameKit::ObjectPooler* m_Pool{nullptr};
    Engine::Renderer* m_Renderer{nullptr};
    TimedRenderStage* m_RenderStage{nullptr};
    std::string m_RendererName;
    std::vector<double>* m_StepMicros{nullptr};
    Clock::time_point m_StepStart{};
    bool m_Steady{false};
};

template <class T> T At(std::vector<T> values, double share) {
    if (values.empty())
        return T{};
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

template <class T> T Worst(const std::vector<T>& values) {
    return values.empty() ? T{} : *std::max_element(values.begin(), values.end());
}

template <class F> std::vector<double> Pick(const std::vector<FrameSample>& frames, F value) {
    std::vector<double> out;
    for (const auto& frame : frames)
        if (auto v = value(frame); v >= 0.0)
            out.push_back(v);
    return out;
}

void PrintMillis(const char* name, const std::vector<double>& ms) {
    std::printf("  %-13s median %7.3f ms  p99 %7.3f ms  worst %7.3f ms  (%zu frames)\n", name,
                At(ms, 0.5), At(ms, 0.99), Worst(ms), ms.size());
}

void PrintGame(const GameFigures& figures) {
    std::printf("  placements    %d (%d perfect, %d cut, %d taps not as planned)%s\n",
                figures.placements, figures.perfects, figures.cuts, figures.unplanned,
                figures.stalled ? "  STALLED" : "");
    std::printf("  tower         %d pooled blocks, %zu bodies in the physics world\n",
                figures.poolBlocks, figures.bodies);
    std::printf("  in flight     at most %d pieces\n", figures.mostInFlight);
    std::printf("  game over     %d frames (%.1f virtual s) in %.0f ms real, game-over screen %s\n",
                figures.gameOverFrames, figures.gameOverFrames * static_cast<double>(FrameSeconds),
                figures.gameOverRealMs, figures.gameOverShown ? "shown" : "NOT shown");
}

void PrintProblems(const MinigameRun& run) {
    const auto problems = run.Problems();
    std::printf("  log           %zu warnings and errors\n", problems.size());
    for (std::size_t i = 0; i < problems.size() && i < 5; ++i)
        std::printf("                %s\n", problems[i].c_str());
}

bool PlayUndrawn(int placements) {
    std::printf("minigame: %d placements, a piece cut off every %d, no renderer\n", placements,
                CutEvery);
    std::vector<double> stepMicros;
    MinigameRun run(false);
    run.TimePhysics(&stepMicros);
    if (!run.Load())
        return false;
    const GameFigures figures = run.Play(placements);
    const auto& frames = figures.frames;
    PrintMillis("frame", Pick(frames, [](const FrameSample& f) { return f.ms; }));
    PrintMillis("frame CPU", Pick(frames, [](const FrameSample& f) { return f.cpuMs; }));
    PrintMillis("tap frames", Pick(frames, [](const FrameSample& f) { return f.tap ? f.ms : -1; }));
    PrintMillis("with pieces",
                Pick(frames, [](const FrameSample& f) { return f.inFlight > 0 ? f.ms : -1; }));
    // The tallest tower: every block of it is a collider the world looks at.
    const int late = placements - placements / 10;
    PrintMillis("last tenth", Pick(frames, [late](const FrameSample& f) {
                    return f.placed >= late ? f.ms : -1;
                }));
    std::printf("  physics       median %7.1f us  p99 %7.1f us  worst %7.1f us  (%zu steps)\n",
                At(stepMicros, 0.5), At(stepMicros, 0.99), Worst(stepMicros), stepMicros.size());
    if (BenchSupport::CountsAllocations()) {
        const auto allocations =
            Pick(frames, [](const FrameSample& f) { return static_cast<double>(f.allocations); });
        const auto taps = Pick(frames, [](const FrameSample& f) {
            return f.tap ? static_cast<double>(f.allocations) : -1;
        });
        std::printf("  allocations   median %.0f  worst %.0f per frame; tap frames median %.0f\n",
                    At(allocations, 0.5), Worst(allocations), At(taps, 0.5));
    }
    PrintGame(figures);
    PrintProblems(run);
    return !figures.stalled && figures.placements == placements;
}

bool PlayDrawn(int placements) {
    MinigameRun run(true);
    std::printf("minigame drawn: %d placements, renderer %s, 1080 x 1920\n", placements,
                run.RendererName().c_str());
    if (!run.Load())
        return false;
    const GameFigures figures = run.Play(placements);
    const auto& frames = figures.frames;
    PrintMillis("render stage", Pick(frames, [](const FrameSample& f) { return f.renderMs; }));
    PrintMillis("its CPU", Pick(frames, [](const FrameSample& f) { return f.renderCpuMs; }));
    PrintMillis("whole frame", Pick(frames, [](const FrameSample& f) { return f.ms; }));
    PrintMillis("without it", Pick(frames, [](const FrameSample& f) { return f.ms - f.renderMs; }));
    PrintMillis("its CPU",
                Pick(frames, [](const FrameSample& f) { return f.cpuMs - f.renderCpuMs; }));
    const auto process = Pick(frames, [](const FrameSample& f) { return f.processCpuMs; });
    double total = 0.0;
    for (double ms : process)
        total += ms;
    std::printf("  all threads   %7.3f ms CPU per frame on average (the rasteriser's included)\n",
                process.empty() ? 0.0 : total / static_cast<double>(process.size()));
    std::printf("  drawn         %llu frames, the last of %zu draw commands\n",
                static_cast<unsigned long long>(run.Drawn().FramesDrawn()),
                run.Drawn().LastFrame().Size());
    PrintGame(figures);
    PrintProblems(run);
    return !figures.stalled && figures.placements == placements;
}

} // namespace

int main(int argc, char** argv) {
    const int placements = argc > 1 ? std::max(WarmUpPlacements + 10, std::atoi(argv[1])) : 500;
    const int drawn = argc > 2 ? std::max(0, std::atoi(argv[2])) : 100;
    bool ok = PlayUndrawn(placements);
    if (drawn > 0)
        ok = PlayDrawn(std::max(WarmUpPlacements + 10, drawn)) && ok;
    return ok ? 0 : 1;
}
