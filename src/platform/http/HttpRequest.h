#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/BufferReceiver.h"
#include "platform/http/HttpHeaders.h"
#include "platform/http/ResponseReceiver.h"

namespace Platform {

class CurlHttpClient;

// How a finished request ended.
enum class HttpResult {
    InProgress,          // not sent or not done yet
    Success,             // a full answer with a status below 400, received and decoded
    HttpError,           // a full answer of 400 or above, or a redirect not followed (not decoded)
    ConnectionError,     // no complete answer: refused, timed out, reset, truncated, too large
    ProtocolError,       // the request was not made (unusable method or header, aborted)
    DataProcessingError, // a 2xx answer arrived but its receiver could not decode it
};

// Which redirects a request follows. A followed redirect would take the
// request's credentials or body to wherever the answer points, so none is
// followed unless the request asks for it.
enum class HttpRedirects {
    Refused, // a 3xx answer ends the request as an HttpError naming where it pointed
    // For downloads by URL: followed only to the same scheme or from http up
    // to https, each hop a GET (or HEAD) without Authorization and body.
    SameSchemeOrUpgrade,
};

// One HTTP request and, once sent, its answer. The app fills the request side,
// hands the request to HttpClient::Send, and then reads the answer side on the
// main thread each frame until IsDone(). Shared because the client keeps the
// request alive while it is in flight even if the app lets go of it.
class HttpRequest {
public:
    HttpRequest() = default;
    HttpRequest(std::string method, std::string url);
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // --- request (set before Send) ---
    std::string method = "GET"; // "GET", "POST", "HEAD", or any other token
    std::string url;
    HttpHeaders headers; // sent in this order; CR or LF in a field fails the request
    std::vector<std::uint8_t> body;
    std::string contentType; // sent as Content-Type unless headers already hold one
    HttpRedirects redirects = HttpRedirects::Refused;

    void SetBody(std::string_view text, std::string type);
    void SetBody(std::vector<std::uint8_t> bytes, std::string type);
    // Replaces the receiver (a BufferReceiver after construction); ignored while
    // the request is in flight.
    void SetReceiver(std::unique_ptr<ResponseReceiver> receiver);
    ResponseReceiver& Receiver() { return *m_Receiver; }
    const ResponseReceiver& Receiver() const { return *m_Receiver; }
    template <class R> R* ReceiverAs() { return dynamic_cast<R*>(m_Receiver.get()); }

    // --- answer (read on the main thread) ---
    bool IsDone() const { return m_Done; }
    HttpResult Result() const { return m_Result; }
    // True when done with HttpResult::Success.
    bool Succeeded() const { return m_Done && m_Result == HttpResult::Success; }
    // The HTTP status; 0 while no answer arrived or when the request failed at
    // the network level.
    long Status() const { return m_Status; }
    const HttpHeaders& ResponseHeaders() const { return m_ResponseHeaders; }
    // The client's error text, empty on success: curl's text for network
    // failures, "HTTP 404 Not Found" for an error status, the decoder's text
    // for an undecodable body. Never holds header values or bodies.
    const std::string& Error() const { return m_Error; }
    // 0..1; 1 once the body has been sent / received in full.
    float UploadProgress() const;
    float DownloadProgress() const;
    std::uint64_t UploadedBytes() const { return m_Uploaded; }
    std::uint64_t DownloadedBytes() const { return m_Downloaded; }
    // The Content-Length of the answer, or 0 when unknown.
    std::uint64_t ExpectedDownloadBytes() const { return m_ExpectedDownload; }
    bool IsSent() const { return m_Sent; }

private:
    friend class CurlHttpClient;

    std::unique_ptr<ResponseReceiver> m_Receiver = std::make_unique<BufferReceiver>();
    bool m_Sent = false;
    bool m_Done = false;
    HttpResult m_Result = HttpResult::InProgress;
    long m_Status = 0;
    HttpHeaders m_ResponseHeaders;
    std::string m_Error;
    std::uint64_t m_Uploaded = 0;
    std::uint64_t m_UploadTotal = 0;
    std::uint64_t m_Downloaded = 0;
    std::uint64_t m_ExpectedDownload = 0;
};

} // namespace Platform
