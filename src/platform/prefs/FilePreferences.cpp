#include "platform/prefs/FilePreferences.h"

#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/files/FileLock.h"
#include "platform/files/OwnerOnlyFile.h"

namespace Platform {

namespace {

// An integer that fits an int; unsigned numbers are checked apart, since read
// as signed the largest ones would wrap into range.
std::optional<int> AsInt(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(number);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<int>(number);
    }
    return std::nullopt;
}

} // namespace

FilePreferences::FilePreferences(std::filesystem::path file, Engine::Log* log)
    : m_File(std::move(file)), m_Log(log) {
    Load();
}

void FilePreferences::Warn(const std::string& message) const {
    if (m_Log)
        m_Log->Warning(message);
}

void FilePreferences::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(m_File, ec))
        return;
    auto text = Engine::ReadWholeFile(m_File);
    std::string problem;
    if (!text) {
        problem = "cannot be read";
    } else {
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            problem = "is not a JSON object";
        } else {
            for (const auto& [key, value] : json.items()) {
                if (value.is_string())
                    m_Values[key] = value.get<std::string>();
                else if (auto number = AsInt(value))
                    m_Values[key] = *number;
                else
                    problem =
                        "holds a value that is neither text nor an integer (key '" + key + "')";
            }
        }
    }
    if (problem.empty())
        return;
    m_Values.clear();
    auto aside = m_File;
    aside += ".corrupt";
    std::filesystem::rename(m_File, aside, ec);
    Warn("Preferences file " + m_File.string() + " " + problem +
         "; starting with empty preferences" +
         (ec ? std::string() : " (old file kept as " + aside.string() + ")"));
}

void FilePreferences::Changed() {
    Save();
}

bool FilePreferences::Save() {
    nlohmann::json json = nlohmann::json::object();
    // A named entry, not a structured binding: clang 14 cannot capture one.
    for (const auto& entry : m_Values)
        std::visit([&](const auto& v) { json[entry.first] = v; }, entry.second);
    // Invalid UTF-8 in a value must not make the store unwritable.
    std::string data = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::error_code ec;
    auto dir = m_File.parent_path();
    if (!dir.empty())
        std::filesystem::create_directories(dir, ec); // a failure shows in the write
    // Two apps on one data folder replace the file in turn.
    const FileLock lock(m_File, FileLock::Mode::Exclusive);
    if (auto written = OwnerOnlyFile::Replace(m_File, data); !written) {
        Warn("Cannot write preferences file: " + written.ErrorText());
        return false;
    }
    return true;
}

} // namespace Platform
