/*
 * Turns log calls into lines and passes them either to a sink, in the caller's thread, or to a
 * writer thread that gathers them for standard error. Callers append to m_Lines under m_Mutex; the
 * writer swaps the whole buffer out and writes it with the lock released. m_Gathered wakes the
 * writer, and m_Taken wakes callers held back by a full buffer.
 */
#include "core/ServerLog.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace Brindle::Server {

namespace {

// How long lines may wait before they are written.
constexpr std::chrono::milliseconds kGatherFor{5};
// Gathered lines above this are written at once; twice this makes callers
// wait for the writer, so that a stalled standard error costs no unbounded memory.
constexpr std::size_t kGatherBytes = 256 * 1024;

// A write may take only part of the text, so the loop goes on from there. An error other than an
// interruption drops the rest, since the log has nowhere to report it.
void WriteAll(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace

ServerLog::ServerLog(Sink sink) : m_Sink(std::move(sink)) {
    if (!m_Sink) {
        m_Writer = std::thread([this] { WriteOut(); });
    }
}

ServerLog::~ServerLog() {
    {
        std::lock_guard lock(m_Mutex);
        m_Ending = true;
    }
    m_Gathered.notify_all();
    if (m_Writer.joinable()) {
        m_Writer.join();
    }
}

void ServerLog::Info(const std::string& message) {
    Write("info", message, false);
}
void ServerLog::Warning(const std::string& message) {
    Write("warning", message, true);
}
void ServerLog::Error(const std::string& message) {
    Write("error", message, true);
}

void ServerLog::Write(const char* level, const std::string& message, bool urgent) {
    std::string line = std::string(level) + ": ";
    line.reserve(line.size() + message.size() + 1);
    // Control characters from outside input must not forge log lines.
    for (const char c : message) {
        line.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    }
    std::unique_lock lock(m_Mutex);
    if (m_Sink) {
        m_Sink(line);
        return;
    }
    // The size is tested before the append, so one long line can still take the buffer past 512
    // KiB.
    m_Taken.wait(lock, [this] { return m_Lines.size() < 2 * kGatherBytes; });
    const bool first = m_Lines.empty();
    m_Lines.append(line).push_back('\n');
    m_Urgent = m_Urgent || urgent;
    // Later ordinary lines need no signal: the first one already woke the writer, which is
    // gathering.
    if (first || urgent || m_Lines.size() >= kGatherBytes) {
        m_Gathered.notify_one();
    }
}

void ServerLog::WriteOut() {
    std::string lines;
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Gathered.wait(lock, [this] { return m_Ending || !m_Lines.empty(); });
        m_Gathered.wait_for(lock, kGatherFor, [this] {
            return m_Ending || m_Urgent || m_Lines.size() >= kGatherBytes;
        });
        lines.swap(m_Lines);
        m_Urgent = false;
        const bool ending = m_Ending;
        lock.unlock();
        m_Taken.notify_all();
        WriteAll(lines);
        lines.clear();
        lock.lock();
        // Lines added while the lock was released get another round before the thread ends.
        if (ending && m_Lines.empty()) {
            return;
        }
    }
}

} // namespace Brindle::Server
