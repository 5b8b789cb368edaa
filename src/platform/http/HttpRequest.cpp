/*
 * Fills the request side and turns the byte counters into progress fractions. The sent and done
 * flags decide whether the receiver may be replaced and when progress counts as complete.
 */
#include "platform/http/HttpRequest.h"

namespace Platform {

HttpRequest::HttpRequest(std::string method_, std::string url_)
    : method(std::move(method_)), url(std::move(url_)) {}

void HttpRequest::SetBody(std::string_view text, std::string type) {
    body.assign(text.begin(), text.end());
    contentType = std::move(type);
}

void HttpRequest::SetBody(std::vector<std::uint8_t> bytes, std::string type) {
    body = std::move(bytes);
    contentType = std::move(type);
}

void HttpRequest::SetReceiver(std::unique_ptr<ResponseReceiver> receiver) {
    if (m_Sent && !m_Done)
        return; // the client (or its worker) is writing into the current one
    // Null falls back to a BufferReceiver, because Receiver() dereferences the pointer unchecked.
    m_Receiver = receiver ? std::move(receiver) : std::make_unique<BufferReceiver>();
}

float HttpRequest::UploadProgress() const {
    // Tested before the total, so a successful request without a body reports 1 rather than 0.
    if (m_Done && m_Result == HttpResult::Success)
        return 1.0f;
    if (m_UploadTotal == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_Uploaded) / static_cast<double>(m_UploadTotal));
}

float HttpRequest::DownloadProgress() const {
    if (m_Done && m_Result == HttpResult::Success)
        return 1.0f;
    if (m_ExpectedDownload == 0)
        return 0.0f;
    double ratio = static_cast<double>(m_Downloaded) / static_cast<double>(m_ExpectedDownload);
    // Capped in case more arrives than expected: 300 bytes of 200 give 1, not 1.5.
    return static_cast<float>(ratio > 1.0 ? 1.0 : ratio);
}

} // namespace Platform
