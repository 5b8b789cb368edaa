/*
 * Sends each message to the sinks attached to a Log, which keep it in memory, print it to stderr
 * or append it to a file. Log guards its sink list with a mutex but calls the sinks after
 * releasing it. The capture sink guards its entries with a mutex of its own.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>

namespace Engine {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

void CaptureLogSink::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(m_Mutex);
    m_Entries.push_back({level, std::string(message)});
}

std::vector<CaptureLogSink::Entry> CaptureLogSink::Entries() const {
    std::lock_guard lock(m_Mutex);
    return m_Entries;
}

// Takes no lock itself: Count locks m_Mutex, and a std::mutex must not be locked twice by one
// thread.
bool CaptureLogSink::Contains(std::string_view substring) const {
    return Count(substring) > 0;
}

std::size_t CaptureLogSink::Count(std::string_view substring) const {
    std::lock_guard lock(m_Mutex);
    return static_cast<std::size_t>(
        std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) {
            // An empty substring is found in every message, so it counts all entries.
            return e.message.find(substring) != std::string::npos;
        }));
}

std::size_t CaptureLogSink::Count(LogLevel level) const {
    std::lock_guard lock(m_Mutex);
    return static_cast<std::size_t>(std::count_if(
        m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.level == level; }));
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(m_Mutex);
    m_Entries.clear();
}

void StderrLogSink::Write(LogLevel level, std::string_view message) {
    // A string_view need not end in a null character, so the length goes along as the precision,
    // which printf expects as an int.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()),
                 LogLevelName(level).data(), static_cast<int>(message.size()), message.data());
}

// Mode "a" keeps what the file already holds. If opening fails, m_File is null and Write does
// nothing.
FileLogSink::FileLogSink(const std::string& path) : m_File(std::fopen(path.c_str(), "a")) {}

FileLogSink::~FileLogSink() {
    if (m_File)
        std::fclose(m_File);
}

void FileLogSink::Write(LogLevel level, std::string_view message) {
    if (!m_File)
        return;
    std::fprintf(m_File, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()),
                 LogLevelName(level).data(), static_cast<int>(message.size()), message.data());
    // Flushing after each line keeps the last lines from being lost in the buffer if the process
    // crashes.
    std::fflush(m_File);
}

void Log::Write(LogLevel level, std::string_view message) {
    // The copy lets a sink call back into this Log without deadlock and keeps each sink alive
    // during the call. A sink removed meanwhile may still get this message.
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(m_Mutex);
        sinks = m_Sinks;
    }
    for (const auto& sink : sinks)
        sink->Write(level, message);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(m_Mutex);
    m_Sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(m_Mutex);
    // Erases every matching entry, so a sink added twice is gone after one call.
    std::erase(m_Sinks, sink);
}

void Log::ClearSinks() {
    std::lock_guard lock(m_Mutex);
    m_Sinks.clear();
}

} // namespace Engine
