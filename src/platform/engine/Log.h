#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

// Keeps every line written while attached; tests read it.
class CaptureLogSink final : public LogSink {
public:
    struct Entry {
        LogLevel level;
        std::string message;
    };

    void Write(LogLevel level, std::string_view message) override;
    std::vector<Entry> Entries() const;
    bool Contains(std::string_view substring) const;
    std::size_t Count(std::string_view substring) const;
    std::size_t Count(LogLevel level) const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

// Writes "[level] message" lines to stderr (the default console sink).
class StderrLogSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view message) override;
};

// Appends lines to a file (the app's --log option).
class FileLogSink final : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    bool IsOpen() const { return m_File != nullptr; }
    void Write(LogLevel level, std::string_view message) override;

private:
    std::FILE* m_File{nullptr};
};

// The engine log: info, warning and error lines fanned out to the sinks.
// Callers format the text themselves; never pass a secret.
class Log {
public:
    void Info(std::string_view message) { Write(LogLevel::Info, message); }
    void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    void Error(std::string_view message) { Write(LogLevel::Error, message); }
    void Write(LogLevel level, std::string_view message);

    void AddSink(std::shared_ptr<LogSink> sink);
    void RemoveSink(const std::shared_ptr<LogSink>& sink);
    void ClearSinks();

private:
    mutable std::mutex m_Mutex;
    std::vector<std::shared_ptr<LogSink>> m_Sinks;
};

} // namespace Engine
