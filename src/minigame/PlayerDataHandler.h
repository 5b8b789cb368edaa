#pragma once

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/engine/ErrorOr.h"
#include "platform/engine/Log.h"

namespace ZellerCasualGameKit {

// A record of the device's player, kept in one file under the app's data
// folder and shared by the whole program once loaded. T is the record; it
// brings its own file format:
//
//     static Engine::ErrorOr<T> ReadFile(const std::filesystem::path& file);
//     Engine::ErrorOr<void> WriteFile(const std::filesystem::path& file) const;
//
// ReadFile is called only when the file exists; any failure it reports (an
// unreadable, damaged, truncated or foreign file) is logged and a new record
// starts. Main thread only.
template <class T> class PlayerDataHandler {
public:
    // Where the record lives: dataFolder / "gameData.sv", and the log that
    // hears of files that cannot be read or written. The app calls it once at
    // start, tests with their own folder. An empty folder leaves the record
    // without a file: nothing is read, and saving reports that.
    static void Configure(const std::filesystem::path& dataFolder, Engine::Log& log) {
        filePath = dataFolder.empty() ? std::filesystem::path() : dataFolder / "gameData.sv";
        engineLog = &log;
    }

    static const std::filesystem::path& FilePath() { return filePath; }

    // The loaded record; loads it (Create) when none is loaded yet.
    static T& Instance() {
        if (!instance)
            return Create();
        return *instance;
    }

    // Loads the record from the file, or starts a new one when there is no
    // file or it cannot be read. Nothing is written. The record keeps its
    // address across calls, so references taken earlier see the new values.
    static T& Create() {
        Replace(Load());
        return *instance;
    }

    // Deletes the file and starts a new record, not saved.
    static void Clear() {
        std::error_code error;
        if (!filePath.empty())
            std::filesystem::remove(filePath, error);
        if (error)
            Report(Engine::LogLevel::Error,
                   "Cannot delete the player record " + filePath.string() + ": " + error.message());
        Replace(T());
    }

protected:
    // Writes `record` over the file, reporting a failure in the log.
    static void Write(const T& record) {
        if (filePath.empty()) {
            Report(Engine::LogLevel::Error,
                   "Cannot save the player record: no data folder is configured");
            return;
        }
        if (auto written = record.WriteFile(filePath); !written)
            Report(Engine::LogLevel::Error,
                   "Cannot save the player record: " + written.ErrorText());
    }

private:
    static T Load() {
        std::error_code error;
        if (filePath.empty() || !std::filesystem::exists(filePath, error))
            return T();
        auto read = T::ReadFile(filePath);
        if (read)
            return read.ReleaseValue();
        // Kept aside rather than overwritten by the next save, so a record a
        // later version wrote (or a damaged one) can still be looked at.
        auto aside = filePath;
        aside += ".unreadable";
        std::filesystem::rename(filePath, aside, error);
        Report(Engine::LogLevel::Warning,
               "Player record " + filePath.string() + " cannot be read (" + read.ErrorText() +
                   "); starting a new record" +
                   (error ? std::string() : " (old file kept as " + aside.string() + ")"));
        return T();
    }

    static void Replace(T record) {
        if (instance)
            *instance = std::move(record);
        else
            instance = std::make_unique<T>(std::move(record));
    }

    static void Report(Engine::LogLevel level, std::string_view message) {
        if (engineLog)
            engineLog->Write(level, message);
        else
            std::cerr << "[" << Engine::LogLevelName(level) << "] " << message << "\n";
    }

    static inline std::unique_ptr<T> instance;
    static inline std::filesystem::path filePath;
    static inline Engine::Log* engineLog{nullptr};
};

} // namespace ZellerCasualGameKit
