/*
 * Works out one battery level from the power supply folders, and passes network and link questions
 * on to m_Network and m_Opener. BatteryLevel answers from a cache; when that is stale, ReadBattery
 * lists the folders, ReadSupply turns each into a reading or skips it, and Combine merges the
 * readings. The cache is written from a const method without a lock, so calls must not overlap.
 */
#include "platform/device/SystemDevice.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/device/KernelFile.h"

namespace Platform {

namespace {

// More entries than any machine has: a strange folder is not read for ever.
constexpr std::size_t kMaxSupplies = 64;

// The whole text must be a number: "87" gives 87, while "87%" or an empty file gives none.
std::optional<double> Number(const std::filesystem::path& file) {
    const auto text = KernelFile::Attribute(file);
    double value = 0.0;
    if (!text || text->empty())
        return std::nullopt;
    const char* end = text->data() + text->size();
    auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

struct BatteryReading {
    double level{0.0};                // 0..1
    std::optional<double> energyFull; // µWh, to weigh several batteries
};

// One supply's reading when it is a battery of the machine itself: type
// Battery, present, not of "Device" scope (a mouse's, a headset's).
std::optional<BatteryReading> ReadSupply(const std::filesystem::path& folder) {
    // A missing file compares unequal to any text, so a folder without a type is skipped, while
    // one without scope or present still counts.
    if (KernelFile::Attribute(folder / "type") != "Battery" ||
        KernelFile::Attribute(folder / "scope") == "Device" ||
        KernelFile::Attribute(folder / "present") == "0")
        return std::nullopt;
    BatteryReading reading;
    // Read even when capacity supplies the level, because Combine weighs by it.
    reading.energyFull = Number(folder / "energy_full");
    if (const auto capacity = Number(folder / "capacity")) {
        reading.level = *capacity / 100.0;
    } else if (const auto now = Number(folder / "energy_now"); now && reading.energyFull > 0.0) {
        // An empty optional compares below 0.0, so the condition also rules out a missing or zero
        // divisor. 30000000 of 40000000 gives 0.75.
        reading.level = *now / *reading.energyFull;
    } else if (const auto charge = Number(folder / "charge_now"),
               full = Number(folder / "charge_full");
               charge && full > 0.0) {
        reading.level = *charge / *full;
    } else {
        return std::nullopt;
    }
    // A battery may report more than its full value: 52 of 50 would be 1.04 and becomes 1.
    reading.level = std::clamp(reading.level, 0.0, 1.0);
    return reading;
}

// Several batteries weigh by their energy when all tell it, else count alike.
float Combine(const std::vector<BatteryReading>& batteries) {
    // A single battery without a positive energy_full makes all of them count alike. Full
    // batteries of 50 and 25 at levels 1.0 and 0.4 give (50 + 10) / 75 = 0.8 when weighed, else
    // 0.7. The list must not be empty, or the division below is 0 by 0.
    const bool weighed = std::all_of(batteries.begin(), batteries.end(), [](const auto& b) {
        return b.energyFull && *b.energyFull > 0.0;
    });
    double sum = 0.0;
    double weights = 0.0;
    for (const BatteryReading& battery : batteries) {
        const double weight = weighed ? *battery.energyFull : 1.0;
        sum += battery.level * weight;
        weights += weight;
    }
    return static_cast<float>(sum / weights);
}

} // namespace

SystemDevice::SystemDevice(Engine::Log* log) : SystemDevice(log, Options{}) {}

// m_Network is handed m_Clock, so m_Clock must stay declared before it in the class. The fallback
// also means BatteryLevel has a clock to call.
SystemDevice::SystemDevice(Engine::Log* log, Options options)
    : m_Root(options.root), m_CacheSeconds(options.cacheSeconds),
      m_Clock(options.clock ? options.clock : SystemNetworkState::SteadySeconds),
      m_Network(log, {options.root, options.cacheSeconds, m_Clock}),
      m_Opener(log, std::move(options.opener)) {}

float SystemDevice::BatteryLevel() const {
    const double now = m_Clock();
    // With a cache of 1 second, a level read at 10.0 is reused at 10.9 and read again at 11.0. A
    // clock that went back forces a new read, and an answer of -1 is cached too.
    if (!m_HasBattery || now < m_BatteryReadAt || now - m_BatteryReadAt >= m_CacheSeconds) {
        m_Battery = ReadBattery();
        m_BatteryReadAt = now;
        m_HasBattery = true;
    }
    return m_Battery;
}

NetworkReachability SystemDevice::Reachability() const {
    return m_Network.Reachability();
}

bool SystemDevice::OpenURL(std::string_view url) {
    return m_Opener.Open(url);
}

void SystemDevice::Poll() {
    m_Opener.Poll();
}

float SystemDevice::ReadBattery() const {
    std::vector<std::filesystem::path> supplies;
    std::error_code error;
    // The error_code forms do not throw on a missing folder: the loop is skipped and the answer is
    // -1. If a later step fails, the supplies found so far still count.
    std::filesystem::directory_iterator it(m_Root / "sys/class/power_supply", error);
    for (; !error && it != std::filesystem::directory_iterator() && supplies.size() < kMaxSupplies;
         it.increment(error))
        supplies.push_back(it->path());
    std::vector<BatteryReading> batteries;
    for (const auto& folder : supplies)
        if (auto reading = ReadSupply(folder))
            batteries.push_back(*reading);
    return batteries.empty() ? -1.0f : Combine(batteries);
}

} // namespace Platform
