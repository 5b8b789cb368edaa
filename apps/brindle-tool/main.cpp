// brindle-tool api --settings FILE [--ops FILE] [--data-dir DIR]
// brindle-tool save-file dump FILE | save-file write FILE JSON
// brindle-tool ar-recognise --marker NAME=PICTURE ... [--markers-dir DIR] FRAME...
// brindle-tool ble-scan [--seconds S]
//
// Runs back-end operations one after another in one headless engine, each
// started only after the previous one has called back (so tokens carry over),
// through the real call queue, and prints one JSON line per callback. The
// operations come one a line from --ops FILE or standard input. `save-file`
// reads or writes the minigame's player record (SaveFileCommand);
// `ar-recognise` finds marker pictures in frame pictures (ArRecogniseCommand);
// `ble-scan` prints the Bluetooth LE advertisements heard (BleScanCommand).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ApiOperationRunner.h"
#include "ArRecogniseCommand.h"
#include "BleScanCommand.h"
#include "SaveFileCommand.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/prefs/FilePreferences.h"
#include "rest/RestManager.h"
#include "shell/AppEngine.h"
#include "shell/AppSettings.h"
#include "shell/ShellTypes.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Usage: brindle-tool api --settings FILE [--ops FILE] [--data-dir DIR]\n"
    "  Runs back-end operations, one a line (from FILE or standard input), and\n"
    "  prints one JSON line per answer. Example lines:\n"
    "    GetAccessToken alice \"pass word\"\n"
    "    GetProduct 3\n"
    "    PostStory 3 \"caption\" path/to/picture.jpg\n";
constexpr const char* kSettingsAsset = "settings/AppSettings.json";
// An operation that has not answered after this many frames is given up.
constexpr int kMaxFramesPerOperation = 60 * 600;

struct Options {
    std::string settings;
    std::string ops;
    std::string dataDir;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 2 || std::string(argv[1]) != "api")
        return false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        if (arg == "--settings")
            options.settings = argv[++i];
        else if (arg == "--ops")
            options.ops = argv[++i];
        else if (arg == "--data-dir")
            options.dataDir = argv[++i];
        else
            return false;
    }
    return !options.settings.empty();
}

fs::path DataDir(const Options& options) {
    if (!options.dataDir.empty())
        return options.dataDir;
    return fs::current_path() / "brindle-data";
}

bool SetUp(Engine::Runtime& runtime, const Options& options) {
    runtime.SetHeadless(true); // the runtime's own sink already writes the log to stderr
    const fs::path data = DataDir(options);
    std::error_code error;
    fs::create_directories(data, error);
    if (error || !fs::is_directory(data)) {
        std::cerr << "brindle-tool: cannot use the data folder " << data << "\n";
        return false;
    }
    runtime.SetPersistentDataPath(data);
    runtime.Services().Set<Platform::Preferences>(
        std::make_unique<Platform::FilePreferences>(data / "preferences.json", &runtime.GetLog()));
    Vantor::Framework::ShellTypes::Register(runtime);
    runtime.GetAssets().Remap(kSettingsAsset, options.settings);
    std::string why;
    auto* settings = runtime.GetAssets().Load<Vantor::Settings::AppSettings>(kSettingsAsset, &why);
    if (!settings) {
        std::cerr << "brindle-tool: cannot read the settings: " << why << "\n";
        return false;
    }
    auto& engineObject = runtime.CreateGameObject("AppEngine");
    engineObject.SetActive(false); // its Awake must see the settings
    engineObject.AddComponent<Vantor::Framework::AppEngine>()->appSettings = settings;
    engineObject.SetActive(true);
    runtime.CreateGameObject("RestManager")
        .AddComponent<Orvane::Framework::Managers::RestManager>();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "save-file")
        return BrindleTool::SaveFileCommand::Run(std::vector<std::string>(argv + 2, argv + argc),
                                                 std::cout, std::cerr);
    if (argc >= 2 && std::string(argv[1]) == "ar-recognise")
        return BrindleTool::ArRecogniseCommand::Run(std::vector<std::string>(argv + 2, argv + argc),
                                                    std::cout, std::cerr);
    if (argc >= 2 && std::string(argv[1]) == "ble-scan")
        return BrindleTool::BleScanCommand::Run(std::vector<std::string>(argv + 2, argv + argc),
                                                std::cout, std::cerr);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << kUsage << BrindleTool::SaveFileCommand::kUsage
                  << BrindleTool::ArRecogniseCommand::kUsage << BrindleTool::BleScanCommand::kUsage;
        return 2;
    }
    std::FILE* input = stdin;
    if (!options.ops.empty() && !(input = std::fopen(options.ops.c_str(), "r"))) {
        std::cerr << "brindle-tool: cannot open " << options.ops << "\n";
        return 2;
    }
    auto runtime = std::make_unique<Engine::Runtime>();
    if (!SetUp(*runtime, options))
        return 1;
    BrindleTool::ApiOperationRunner runner(
        [](const std::string& line) { std::cout << line << std::endl; });
    int failures = 0;
    std::string line;
    for (int c; (c = std::fgetc(input)) != EOF || !line.empty();) {
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        const auto started = runner.Run(line);
        line.clear();
        if (started == BrindleTool::ApiOperationRunner::Start::Refused)
            ++failures;
        for (int frame = 0; runner.Busy() && frame < kMaxFramesPerOperation; ++frame)
            runtime->Step();
        if (runner.Busy()) {
            std::cerr << "brindle-tool: an operation did not answer; stopping\n";
            return 1;
        }
        if (c == EOF)
            break;
    }
    if (input != stdin)
        std::fclose(input);
    return failures > 0 ? 1 : 0;
}
