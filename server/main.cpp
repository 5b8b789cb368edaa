// brindle-server: the reference back end of the app.
#include "core/ApiServer.h"
#include "core/AppSettingsWriter.h"
#include "core/CommandLine.h"
#include "core/DemoSeeder.h"
#include "core/Secrets.h"
#include "core/StoreFactory.h"
#include "core/SystemClock.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

using namespace Brindle::Server;

namespace {

// Blocks the stop signals in every thread, so that main can wait for them.
sigset_t BlockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the mask of the thread that creates it, so this covers only threads
    // started after the call.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// Returns false only when an exception stops the seeding, which main turns into exit code 1. Media
// that cannot be generated cost a warning, and the server still starts.
bool SeedDemo(const ServerConfig& config, Store& store, const PasswordHasher& hasher,
              ServerLog& log, std::int64_t now) {
    DemoSeeder seeder(store, hasher, log);
    try {
        const auto summary = seeder.Seed(config.demoCatalogue, now, config.demoProducts);
        // Works out which of the seeded media have no file yet, so the script is run only when
        // something is missing.
        const auto missing = DemoSeeder::Missing(summary.media, config.mediaDir);
        if (!missing.empty()) {
            log.Info("generating " + std::to_string(missing.size()) + " missing demo media into " +
                     config.mediaDir);
            if (!seeder.GenerateMedia(config.demoMediaScript, config.mediaDir,
                                      config.demoCatalogue)) {
                log.Warning("some demo media are missing; their URLs will answer 404");
            }
        }
        // After the media script, which may have made the markers they repeat.
        seeder.MakeMarkerCopies(summary.markerCopies, config.mediaDir);
    } catch (const std::exception& e) {
        log.Error(e.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Skips argv[0], the program's name.
    const auto parsed = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "brindle-server: " << parsed.error << "\n" << CommandLine::Usage();
        // A bad command line exits with 2; the later failures exit with 1.
        return 2;
    }
    if (parsed.showHelp) {
        std::cout << CommandLine::Usage();
        return 0;
    }
    // libsodium has to be initialised before its functions are used, so this comes ahead of the
    // store, the password hasher and the tokens.
    if (!Secrets::Initialise()) {
        std::cerr << "brindle-server: libsodium cannot start\n";
        return 1;
    }
    const ServerConfig& config = parsed.config;
    // A client that hangs up mid-answer must cost an error return, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Must stay ahead of everything that may start threads. A thread with these signals unblocked
    // could receive one and end the process before main gets to stop the server.
    const sigset_t signals = BlockStopSignals();
    ServerLog log;
    SystemClock clock;
    try {
        // Opened inside the try block, so that a database that cannot be opened is logged and
        // gives exit code 1.
        const std::unique_ptr<Store> store = StoreFactory::Open(config, log);
        // Declared after the store it refers to, so it is destroyed first on every way out, early
        // returns included.
        ApiServer server(config, *store, clock, log);
        // Seeding borrows the server's hasher, so it needs the server built, but it runs before
        // Start so that the demo data are in place first.
        if (config.demo && !SeedDemo(config, *store, server.Hasher(), log, clock.NowSeconds())) {
            return 1;
        }
        std::string error;
        if (!server.Start(error)) {
            log.Error(error);
            return 1;
        }
        if (!config.writeAppSettings.empty()) {
            // Every run with this option creates a new client. The secret of an earlier one is
            // stored only as a digest and could not be written out again.
            const auto client = server.Tokens().CreateClient("app settings");
            if (!AppSettingsWriter::Write(config.writeAppSettings, config.appSettingsTemplate,
                                          {server.PublicUrl(), client.id, client.secret}, error)) {
                log.Error(error);
                return 1;
            }
            log.Info("app settings written to " + config.writeAppSettings);
        }
        int received = 0;
        // Sleeps until SIGINT or SIGTERM arrives. One sent during start-up has stayed pending and
        // is taken here at once.
        sigwait(&signals, &received);
        log.Info("stopping");
        server.Stop();
    } catch (const std::exception& e) {
        log.Error(e.what());
        return 1;
    }
    return 0;
}
