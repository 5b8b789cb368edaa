// brindle: the app. Reads top to bottom as set up (options, runtime, platform
// services, component types, the start-up scene), the frame loop (a driver
// script, the window, or headless virtual time) and shut down.

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ar/ArTypes.h"
#include "data/SavedData.h"
#include "menu/MenuTypes.h"
#include "minigame/MinigameTypes.h"
#include "minigame/PlayerData.h"
#include "platform/ar/ArTypes.h"
#include "platform/ar/CameraArSession.h"
#include "platform/ar/SimulatedAr.h"
#include "platform/ble/BleReplay.h"
#include "platform/ble/BluezBle.h"
#include "platform/ble/SimulatedBle.h"
#include "platform/bus/MessageBus.h"
#include "platform/credentials/CredentialStoreChoice.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/driver/ScriptRunner.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/scene3d/SceneRenderer.h"
#include "platform/engine/theme/ThemeTypes.h"
#include "platform/engine/ui/UITypes.h"
#include "platform/picker/FileGalleryPicker.h"
#include "platform/picker/SystemGalleryPicker.h"
#include "platform/prefs/FilePreferences.h"
#include "platform/sdl/SdlApp.h"
#include "rest/RestManager.h"
#include "shell/AppSettings.h"
#include "shell/LaunchOptions.h"
#include "shell/ShellTypes.h"
#include "ui/UiTypes.h"

namespace {

namespace fs = std::filesystem;
using Brindle::Framework::LaunchOptions;

constexpr const char* kStartScene = "Start-up";
constexpr const char* kSettingsAsset = "settings/AppSettings.json";
constexpr const char* kAutomatedLoginAsset = "settings/AutomatedLogin.json";
constexpr const char* kPreferencesFile = "preferences.json";
constexpr int kSetUpFailed = 2;

// Set by SIGINT/SIGTERM so a run without a script ends through the normal
// shut down (objects destroyed, preferences already on disk).
std::atomic<bool> s_StopRequested{false};

void RequestStop(int) {
    s_StopRequested = true;
}

// The folder holding scenes/ and resources/: --content, the working folder
// when it has them, else the source tree the app was built from.
fs::path ContentDir(const LaunchOptions& options) {
    if (!options.contentDir.empty())
        return options.contentDir;
    if (fs::is_directory("scenes") && fs::is_directory("resources"))
        return fs::current_path();
    return BRINDLE_CONTENT_DIR;
}

fs::path DataDir(const LaunchOptions& options) {
    if (!options.dataDir.empty())
        return options.dataDir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "brindle";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "brindle";
    return fs::current_path() / "brindle-data";
}

bool SetUpLog(Engine::Runtime& runtime, const LaunchOptions& options) {
    if (options.logFile.empty())
        return true;
    auto file = std::make_shared<Engine::FileLogSink>(options.logFile);
    if (!file->IsOpen()) {
        std::cerr << "brindle: cannot write the log file " << options.logFile << "\n";
        return false;
    }
    runtime.GetLog().AddSink(file);
    return true;
}

bool SetUpFolders(Engine::Runtime& runtime, const LaunchOptions& options) {
    const fs::path content = ContentDir(options);
    runtime.SetSceneDirectory(content / "scenes");
    runtime.GetResources().SetRoot(content / "resources");
    runtime.GetAssets().SetRoot(content / "resources");

    const fs::path data = DataDir(options);
    std::error_code error;
    fs::create_directories(data, error);
    if (error || !fs::is_directory(data)) {
        runtime.GetLog().Error("Cannot use the data folder " + data.string() + ": " +
                               error.message());
        return false;
    }
    runtime.SetPersistentDataPath(data);
    return true;
}

// The photo gallery: the file named with --pick-file; in a window the
// desktop's file chooser (its portal, else a zenity dialog) where there is
// one; else, and in every headless run (a script never meets a dialog), the
// app's own list of the user's pictures folder.
std::unique_ptr<Platform::GalleryPicker> MakePicker(Engine::Runtime& runtime,
                                                    const LaunchOptions& options) {
    Platform::SystemGalleryPicker::Options picker;
    if (auto file = options.platform.find("pick-file"); file != options.platform.end())
        picker.pickFile = file->second;
    picker.picturesFolder = Platform::FileGalleryPicker::DefaultPicturesFolder();
    if (runtime.Headless())
        return Platform::SystemGalleryPicker::Make(Platform::SystemGalleryPicker::Kind::Files,
                                                   picker, &runtime.GetLog());
    return Platform::SystemGalleryPicker::Make(picker, &runtime.GetLog());
}

// The Bluetooth LE radio: with --ble-sim FILE one that replays the file's
// advertisements in virtual time (a broken file stops the start, naming the
// line); else the machine's own through BlueZ when it answers on the system
// bus; else a simulated radio that hears nothing, so the scanner runs its
// cycle as on a phone out of any shop's range.
bool SetUpRadio(Engine::Runtime& runtime, const LaunchOptions& options) {
    Platform::BleReplay replay;
    if (auto file = options.platform.find("ble-sim"); file != options.platform.end()) {
        auto read = Platform::BleReplay::Read(file->second);
        if (!read) {
            runtime.GetLog().Error("Cannot read the Bluetooth LE replay: " + read.ErrorText());
            return false;
        }
        replay = read.ReleaseValue();
    } else if (auto radio = Platform::BluezBle::Connect(&runtime.GetLog())) {
        runtime.Services().Set<Platform::BleRadio>(std::move(radio));
        return true;
    }
    runtime.Services().Set<Platform::BleRadio>(std::make_unique<Platform::SimulatedBle>(
        [&runtime] { return runtime.GetTime().UnscaledNow(); }, std::move(replay),
        &runtime.GetLog()));
    return true;
}

// --camera SOURCE: the AR session on a camera, a video file or a folder of
// pictures, in lockstep with recognition when headless. A camera that does
// not open leaves a stopped session (the log says why), as on a device whose
// camera fails; a broken intrinsics file stops the start.
bool SetUpCameraAr(Engine::Runtime& runtime, const LaunchOptions& options) {
    if (options.platform.contains("ar-sim")) {
        runtime.GetLog().Error("--camera and --ar-sim are two AR sessions: give one of them");
        return false;
    }
    auto source = Platform::CameraSource::Open(options.platform.at("camera"));
    if (!source) {
        runtime.Services().Set<Platform::ArSession>(
            Platform::CameraArSession::Unavailable(source.ErrorText(), &runtime.GetLog()));
        return true;
    }
    const cv::Size frame = source.Value()->FrameSize();
    auto intrinsics = Platform::CameraIntrinsics::FromFieldOfView(frame);
    if (auto file = options.platform.find("camera-intrinsics"); file != options.platform.end()) {
        auto read = Platform::CameraIntrinsics::ReadFile(file->second, frame);
        if (!read) {
            runtime.GetLog().Error("Cannot set up the AR camera: " + read.ErrorText());
            return false;
        }
        intrinsics = read.Value();
    }
    Platform::CameraArSession::Options session;
    session.lockstep = runtime.Headless();
    runtime.Services().Set<Platform::ArSession>(std::make_unique<Platform::CameraArSession>(
        source.ReleaseValue(), intrinsics, [&runtime] { return runtime.GetTime().UnscaledNow(); },
        &runtime.GetLog(), session));
    return true;
}

// The AR session: the camera's with --camera, else simulated; --ar-sim plane
// gives the simulated one a surface, anything else is refused.
bool SetUpAr(Engine::Runtime& runtime, const LaunchOptions& options) {
    if (options.platform.contains("camera"))
        return SetUpCameraAr(runtime, options);
    auto option = options.platform.find("ar-sim");
    auto session = Platform::SimulatedAr::FromOption(
        option == options.platform.end() ? "unsupported" : option->second);
    if (!session) {
        runtime.GetLog().Error("Cannot set up the AR session: " + session.ErrorText());
        return false;
    }
    runtime.Services().Set<Platform::ArSession>(session.ReleaseValue());
    return true;
}

// Physics and the 3-D layer (after the renderer, whose layer it joins), and
// the minigame's player record in the data folder.
void SetUpGameSystems(Engine::Runtime& runtime) {
    Engine::PhysicsWorld::Install(runtime);
    Engine::SceneRenderer::Install(runtime);
    PlayerData::Configure(runtime.PersistentDataPath(), runtime.GetLog());
}

bool SetUpServices(Engine::Runtime& runtime, const LaunchOptions& options) {
    Engine::Services& services = runtime.Services();
    services.Set<Platform::MessageBus>(std::make_unique<Platform::MessageBus>());
    services.Set<Platform::Preferences>(std::make_unique<Platform::FilePreferences>(
        runtime.PersistentDataPath() / kPreferencesFile, &runtime.GetLog()));
    // The stored password goes to the system keyring where one answers, else it
    // is sealed in the data folder; never kept in the clear.
    services.Set<Platform::CredentialStore>(
        Platform::ChooseCredentialStore(runtime.PersistentDataPath(), &runtime.GetLog()));
    if (!services.Has<Platform::Device>())
        services.Set<Platform::Device>(
            std::make_unique<Platform::SimulatedDevice>(&runtime.GetLog()));
    services.Set<Platform::GalleryPicker>(MakePicker(runtime, options));
    SetUpGameSystems(runtime);
    return SetUpRadio(runtime, options) && SetUpAr(runtime, options);
}

void RegisterTypes(Engine::Runtime& runtime) {
    Engine::UI::RegisterUITypes(runtime.Types());
    Engine::UI::RegisterThemeTypes(runtime.Types());
    Platform::RegisterArTypes(runtime.Types());
    Vantor::Framework::ShellTypes::Register(runtime);
    Vantor::Utils::UiTypes::Register(runtime);
    Orvane::Framework::Managers::RestManager::Register(runtime.Types());
    Brindle::Framework::Data::SavedData::RegisterStatics(runtime.Types());
    Brindle::Framework::UI::MenuTypes::Register(runtime);
    // With the physics, 3-D and media types and assets its scene is made of.
    RegisterMinigameTypes(runtime);
    // The scan scene's, with the video, particle and AR types it is made of.
    Brindle::Framework::AR::ArTypes::Register(runtime);
}

// The settings asset is read before any scene so a broken file is reported
// on its own, naming the file and the place inside it.
bool LoadSettings(Engine::Runtime& runtime, const LaunchOptions& options) {
    if (!options.settingsFile.empty())
        runtime.GetAssets().Remap(kSettingsAsset, options.settingsFile);
    if (!options.automatedLoginFile.empty())
        runtime.GetAssets().Remap(kAutomatedLoginAsset, options.automatedLoginFile);
    std::string error;
    if (!runtime.GetAssets().Load<Vantor::Settings::AppSettings>(kSettingsAsset, &error)) {
        runtime.GetLog().Error("Cannot read the settings: " + error);
        return false;
    }
    return true;
}

std::unique_ptr<Platform::SdlApp> OpenWindow(Engine::Runtime& runtime,
                                             const LaunchOptions& options) {
    if (options.headless)
        return nullptr;
    std::string reason;
    auto app = Platform::SdlApp::Create(runtime, Platform::SdlApp::Config{}, &reason);
    if (!app)
        runtime.GetLog().Warning("No window (" + reason + "); running headless.");
    return app;
}

// Headless runs draw nothing, unless the script takes screenshots: then the
// frames are drawn offscreen at the reference resolution.
void SetUpOffscreenRenderer(Engine::Runtime& runtime,
                            const std::vector<Platform::ScriptCommand>& commands) {
    bool screenshots = false;
    for (const auto& command : commands)
        screenshots = screenshots || command.kind == Platform::CommandKind::Screenshot;
    if (!screenshots)
        return;
    std::string reason;
    auto renderer = Engine::CreateHeadlessRenderer(1080, 1920, &reason);
    runtime.GetLog().Info("Offscreen renderer for screenshots: " + reason);
    Engine::RendererStage::Install(runtime.Services(), std::move(renderer));
}

// Whether stdout and stderr are different files (read apart, as a test
// harness may): the driver's failure lines then go to both.
bool StreamsApart() {
    struct stat out {};
    struct stat err {};
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0)
        return true;
    return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

int RunScript(Engine::Runtime& runtime, Platform::SdlApp* app, const LaunchOptions& options,
              const std::vector<Platform::ScriptCommand>& commands,
              std::shared_ptr<Engine::CaptureLogSink> capture) {
    Platform::ScriptRunner::Options script;
    script.scriptName = options.scriptFile;
    script.log = std::move(capture);
    script.failuresToOut = StreamsApart();
    if (app)
        script.stepFrame = [&runtime, app] { return app->RunFrame(runtime); };
    Platform::ScriptRunner runner(runtime, std::move(script));
    return runner.Run(commands);
}

int RunLoop(Engine::Runtime& runtime, Platform::SdlApp* app) {
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    while (!s_StopRequested && !runtime.QuitRequested()) {
        if (app) {
            if (!app->RunFrame(runtime))
                break;
        } else {
            runtime.Step();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = LaunchOptions::Parse(std::span<const char* const>(argv + 1, argc - 1));
    if (!parsed.options) {
        std::cerr << "brindle: " << parsed.error << "\n" << LaunchOptions::Usage();
        return kSetUpFailed;
    }
    const LaunchOptions& options = *parsed.options;
    if (options.help) {
        std::cout << LaunchOptions::Usage();
        return 0;
    }

    // The whole script is read first: a bad line stops the run before the
    // app has started.
    std::vector<Platform::ScriptCommand> commands;
    if (!options.scriptFile.empty()) {
        std::ostringstream problem;
        if (int status = Platform::ScriptRunner::Read(options.scriptFile, options.scriptFile,
                                                      problem, commands);
            status != Platform::ScriptRunner::Passed) {
            std::cerr << problem.str();
            if (StreamsApart())
                std::cout << problem.str();
            return status;
        }
    }

    // Declared before the runtime so that on every way out the runtime's
    // services (the renderer among them) go before the window.
    std::unique_ptr<Platform::SdlApp> app;
    auto runtime = std::make_unique<Engine::Runtime>();
    // The driver's log conditions read every line from the first one on.
    std::shared_ptr<Engine::CaptureLogSink> capture;
    if (!options.scriptFile.empty()) {
        capture = std::make_shared<Engine::CaptureLogSink>();
        runtime->GetLog().AddSink(capture);
    }
    if (!SetUpLog(*runtime, options) || !SetUpFolders(*runtime, options))
        return kSetUpFailed;
    const float frame =
        options.fixedDeltaTime > 0 ? static_cast<float>(options.fixedDeltaTime) : 1.0f / 60.0f;
    runtime->GetTime().SetFixedDelta(frame);
    // One physics step a frame at the display's usual 60 Hz, so falling pieces
    // move every frame drawn rather than five frames in six.
    runtime->GetTime().SetFixedStep(1.0f / 60.0f);

    app = OpenWindow(*runtime, options);
    runtime->SetHeadless(!app);
    if (!app)
        SetUpOffscreenRenderer(*runtime, commands);
    if (!SetUpServices(*runtime, options))
        return kSetUpFailed;
    RegisterTypes(*runtime);
    if (!LoadSettings(*runtime, options))
        return kSetUpFailed;
    std::string error;
    if (!runtime->LoadSceneNow(kStartScene, &error))
        return kSetUpFailed;

    int status = options.scriptFile.empty()
                     ? RunLoop(*runtime, app.get())
                     : RunScript(*runtime, app.get(), options, commands, capture);

    runtime.reset();
    app.reset();
    return status;
}
