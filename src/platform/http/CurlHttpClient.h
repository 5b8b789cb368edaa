#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpClientOptions.h"

namespace Platform {

class DecodeWorker;

// HttpClient on the libcurl multi interface. One connection pool serves every
// request, so consecutive calls to the same server reuse a kept-alive
// connection. Certificates and host names are always verified. Only http and
// https URLs are fetched; a redirect is followed only as the request's
// HttpRedirects policy allows.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(HttpClientOptions options = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Send(std::shared_ptr<HttpRequest> request) override;
    void Abort(HttpRequest& request) override;
    std::size_t InFlight() const override;

    void Poll() override;
    bool Busy() const override { return InFlight() > 0; }
    bool WaitForActivity(double maxSeconds) override;

    // Applies to requests sent from now on.
    void SetOptions(HttpClientOptions options) { m_Options = std::move(options); }
    const HttpClientOptions& Options() const { return m_Options; }

private:
    struct Transfer;

    bool Configure(Transfer& transfer, std::string& error);
    // curl's work so far: sends, receives, and hands finished bodies on.
    void PumpNetwork();
    void OnNetworkDone(Transfer& transfer, int code);
    // Why the transfer may not follow its 3xx answer to target (its request's
    // policy, the schemes, the hop count); none when it may.
    std::optional<std::string> RedirectRefusal(const Transfer& transfer,
                                               std::string_view target) const;
    // Sends the transfer on to target as a plain GET without credentials.
    void FollowRedirect(Transfer& transfer, const std::string& target);
    void Finish(Transfer& transfer, HttpResult result, std::string error);
    void CollectDecodes();
    void UpdateProgress(Transfer& transfer);

    HttpClientOptions m_Options;
    void* m_Multi = nullptr; // CURLM, kept opaque so no curl header leaks out
    std::vector<std::unique_ptr<Transfer>> m_Transfers;
    std::uint64_t m_NextId = 1;
    std::unique_ptr<DecodeWorker> m_Worker; // after m_Multi: it wakes the multi handle
};

} // namespace Platform
