/*
 * Listens for Bluetooth LE advertisements for a limited time and prints each report as a JSON
 * line. Run connects to BlueZ, initialises the radio and waits for its answer, scans until the
 * time is up or the connection is lost, then stops the scan and leaves a moment for the reply.
 * Each of these waits goes through PollUntil, which ends on a condition or on a steady-clock
 * deadline, so a silent radio cannot hold the tool for ever.
 */
#include "BleScanCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/ble/BluezBle.h"
#include "platform/engine/Log.h"

namespace BrindleTool {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDefaultSeconds = 10.0;
// The upper limit, one day, also keeps the conversion to clock ticks in Run within range; a finite
// value such as 1e300 would overflow it.
constexpr double kMostSeconds = 24.0 * 3600.0;
// Between polls; the radio wakes sooner when BlueZ says something.
constexpr double kPollWait = 0.05;
// The radio's own calls time out well before this; it only guards the loop.
constexpr auto kAnswerLimit = std::chrono::seconds(10);

// The radio's warnings (BlueZ leaving, a refused filter) on the tool's error
// stream; its chatter stays out.
class WarningSink final : public Engine::LogSink {
public:
    explicit WarningSink(std::ostream& stream) : m_Stream(stream) {}
    void Write(Engine::LogLevel level, std::string_view message) override {
        if (level != Engine::LogLevel::Info)
            m_Stream << "brindle-tool ble-scan: " << message << "\n";
    }

private:
    // Not owned: the stream has to outlive the log that holds this sink. In Run it does, as the
    // log is a local and the stream is the caller's.
    std::ostream& m_Stream;
};

std::optional<double> Seconds(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return kDefaultSeconds;
    if (arguments.size() != 2 || arguments[0] != "--seconds")
        return std::nullopt;
    const char* text = arguments[1].c_str();
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // Refuses text without a number ("abc"), text with a rest ("5s"), and "inf" or "nan", which
    // strtod accepts as numbers.
    if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0 ||
        seconds > kMostSeconds)
        return std::nullopt;
    return seconds;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        // Two digits and the terminator snprintf adds; %02x keeps the leading zero, so byte 5
        // becomes "05" and the text has two characters a byte.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string Line(const Platform::BleAdvertisement& report) {
    const nlohmann::ordered_json line{{"address", report.address},
                                      {"name", report.name},
                                      {"rssi", report.rssi},
                                      {"data", Hex(report.data)}};
    // A name heard over the air need not be valid UTF-8. dump would throw on it by default;
    // `replace` puts the replacement character in its place.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Polls until `done` holds or `deadline` passes.
template <class Done>
void PollUntil(Platform::BluezBle& radio, Clock::time_point deadline, Done done) {
    while (!done() && Clock::now() < deadline) {
        radio.Poll();
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        // Asks `done` again because Poll may just have fulfilled it, and a wait would then be
        // wasted. The wait is cut to the time left: with 0.02 s to go it lasts 0.02 s, not 0.05.
        if (!done() && left > 0.0)
            radio.WaitForActivity(std::min(kPollWait, left));
    }
}

} // namespace

int BleScanCommand::Run(const std::vector<std::string>& arguments, std::ostream& output,
                        std::ostream& errors) {
    const std::optional<double> seconds = Seconds(arguments);
    if (!seconds) {
        errors << "brindle-tool ble-scan: --seconds wants a number of seconds above 0\n"
               << "Usage:\n"
               << kUsage;
        return 2;
    }
    // Declared before the radio, which keeps a pointer to it: locals go in reverse order, so the
    // log outlives the radio.
    Engine::Log log;
    log.AddSink(std::make_shared<WarningSink>(errors));
    auto radio = Platform::BluezBle::Connect(&log);
    if (!radio) {
        errors << "brindle-tool ble-scan: BlueZ does not answer on the system bus\n";
        return 1;
    }

    bool ready = false;
    std::optional<std::string> failure;
    radio->Initialise(
        true, false, [&ready] { ready = true; },
        [&failure](std::string error) { failure = std::move(error); });
    PollUntil(*radio, Clock::now() + kAnswerLimit, [&] { return ready || failure; });
    // Covers both a reported failure and a deadline that passed with no answer; the fallback text
    // is for the latter.
    if (!ready) {
        errors << "brindle-tool ble-scan: " << failure.value_or("the radio did not answer") << "\n";
        return 1;
    }

    // As the beacon scanner asks: every advertisement, of a fresh list.
    Platform::BleScanOptions options;
    options.rssiOnly = true;
    options.clearPeripheralList = true;
    radio->StartScan({}, options, [&output](Platform::BleAdvertisement report) {
        output << Line(report) << std::endl;
    });
    // A duration in double does not convert to the clock's own ticks implicitly, so the cast is
    // needed; it keeps fractions such as 2.5 s.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(*seconds));
    PollUntil(*radio, end, [&] { return !radio->Connected(); });
    // Read before StopScan, so the exit status tells how the scan itself ended and not what
    // happened while stopping.
    const bool lost = !radio->Connected();
    radio->StopScan();
    // Lets BlueZ's answer to StopDiscovery come in.
    PollUntil(*radio, Clock::now() + std::chrono::seconds(1), [&] { return !radio->Busy(); });
    return lost ? 1 : 0;
}

} // namespace BrindleTool
