#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// Receives the body of one HTTP response. Every receiver buffers the raw
// bytes; subclasses turn them into something else (a texture, an audio clip)
// once the transfer has ended.
//
// Threading: Append and Reset run on the main thread while the transfer runs.
// Decode runs on the client's worker thread after the last byte arrived and
// must touch only the receiver's own members. Complete runs on the main thread
// after Decode, before the request reports done; it is where engine objects are
// made. The app reads a receiver only once its request IsDone().
class ResponseReceiver {
public:
    virtual ~ResponseReceiver() = default;

    // Drops everything received so far (a redirect or a retried attempt).
    virtual void Reset() { m_Data.clear(); }
    void Append(std::span<const std::uint8_t> bytes);
    void Reserve(std::size_t bytes);

    std::span<const std::uint8_t> Data() const { return m_Data; }
    std::string Text() const;
    // Hands the buffered bytes over without a copy; Data() is empty afterwards.
    std::vector<std::uint8_t> TakeData() { return std::move(m_Data); }

    // True when Decode has work to do, so the client sends it to its worker.
    virtual bool NeedsDecode() const { return false; }
    // Worker thread. Returns an empty string on success, else a readable error
    // text ("picture could not be decoded: ...").
    virtual std::string Decode() { return {}; }
    // Main thread, after a successful Decode.
    virtual void Complete() {}

protected:
    std::vector<std::uint8_t> m_Data;
};

} // namespace Platform
