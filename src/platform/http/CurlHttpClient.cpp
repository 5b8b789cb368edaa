/*
 * Runs HTTP requests over one curl multi handle, driven by the caller's polls. Send checks a
 * request and queues it as a Transfer, Poll moves the network on, and OnNetworkDone settles each
 * finished hop: it fails, follows a redirect, hands the body to the decode worker or succeeds.
 * Decoded bodies come back through CollectDecodes. A request ends in Finish, which only marks its
 * transfer as done; Poll then erases it. While the worker decodes, the receiver is left alone.
 */
#include "platform/http/CurlHttpClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "platform/http/DecodeWorker.h"

namespace Platform {

namespace {

// curl_global_init has to run before other curl use, and call_once keeps it to one run when
// several clients are built.
void GlobalInitOnce() {
    static std::once_flag flag;
    std::call_once(flag, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* Multi(void* handle) {
    return static_cast<CURLM*>(handle);
}

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// CR, LF or NUL in a value would let outside text add header lines.
bool IsFieldValue(std::string_view text) {
    // The explicit length 3 takes the NUL into the set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string_view SchemeOf(std::string_view url) {
    const std::size_t end = url.find("://");
    return end == std::string_view::npos ? std::string_view{} : url.substr(0, end);
}

// `scheme` has to be given in lower case, as only the URL's side is folded: "HTTPS" in the URL
// matches "https".
bool SchemeIs(std::string_view url, std::string_view scheme) {
    const std::string_view found = SchemeOf(url);
    return found.size() == scheme.size() &&
           std::equal(found.begin(), found.end(), scheme.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
           });
}

// A hop to the same scheme, or from http up to https; never down to http.
bool RedirectAllowed(std::string_view from, std::string_view to) {
    if (SchemeIs(to, "https"))
        return SchemeIs(from, "https") || SchemeIs(from, "http");
    return SchemeIs(to, "http") && SchemeIs(from, "http");
}

// The URL as a log line may show it: no user name or password, no query, no
// fragment (either may carry a token).
std::string ShownUrl(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    const std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    std::string_view host = url.substr(hostStart, hostEnd - hostStart);
    // The last "@" ends the user part, so one inside a password leaves no piece of it behind.
    // Without a scheme, u:p@h/a?k=1 is shown as h/a.
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos)
        host.remove_prefix(at + 1);
    const std::size_t pathEnd = std::min(url.find_first_of("?#", hostEnd), url.size());
    return std::string(url.substr(0, hostStart)) + std::string(host) +
           std::string(url.substr(hostEnd, pathEnd - hostEnd));
}

// Headers that belong to the first server only; a redirected hop goes without.
bool StaysWithFirstServer(std::string_view name) {
    return HttpHeaders::NameEquals(name, "Authorization") ||
           HttpHeaders::NameEquals(name, "Cookie") || HttpHeaders::NameEquals(name, "Content-Type");
}

// The request's header lines for curl; null when out of memory.
curl_slist* HeaderLines(const HttpRequest& req, bool hasBody, bool redirected) {
    curl_slist* list = nullptr;
    auto add = [&](const std::string& line) {
        // curl_slist_append copies the line. On failure it returns null with the old list still
        // alive, so that list has to be freed here.
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            curl_slist_free_all(list);
            list = nullptr;
            return false;
        }
        list = next;
        return true;
    };
    for (const auto& [name, value] : req.headers.Entries()) {
        if (redirected && StaysWithFirstServer(name))
            continue;
        // curl drops a header written as "Name:" with nothing behind it; "Name;" is its form for
        // sending one with an empty value.
        if (!add(value.empty() ? name + ";" : name + ": " + value))
            return nullptr;
    }
    if (hasBody && !req.headers.Has("Content-Type") && !req.contentType.empty() &&
        !add("Content-Type: " + req.contentType))
        return nullptr;
    // A bare "Expect:" takes curl's own header out. It also means that a finished list is never
    // empty, so null can only stand for out of memory.
    if (!req.headers.Has("Expect") && !add("Expect:")) // no 100-continue round trip
        return nullptr;
    return list;
}

long Milliseconds(double seconds) {
    // Written as a negation so that NaN lands here too. The cap below keeps the cast in range even
    // for a 32-bit long; 2.5 seconds give 2500.
    if (!(seconds > 0.0))
        return 0; // curl: no limit
    return static_cast<long>(std::min(seconds * 1000.0, 1.0e9));
}

} // namespace

// One request on its way, from Send until Poll erases it. curl keeps raw pointers to this object,
// its body and its errorBuffer, so it lives behind a unique_ptr and must not move while the easy
// handle exists.
struct CurlHttpClient::Transfer {
    // Only in Network can the easy handle sit in the multi handle, so only there does it have to
    // be taken out. Decoding means the worker is using the receiver.
    enum class Stage { Starting, Network, Decoding, Done };

    std::uint64_t id = 0;
    // Shared, so the request and its receiver stay alive when the caller lets go early.
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::vector<std::uint8_t> body; // a copy: the app may change the request meanwhile
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::uint64_t maxBytes = 0;
    // Set by OnBody, as curl itself then reports only a general write error.
    bool tooLarge = false;
    bool abortRequested = false;
    long redirectsFollowed = 0;
    std::string reason; // reason phrase of the last status line
    HttpHeaders responseHeaders;
    Stage stage = Stage::Starting;
    std::string startError; // a request refused before it reached curl

    // The easy handle goes first, since it still points at the header list, the body and the error
    // buffer.
    ~Transfer() {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        ResponseReceiver& receiver = self.request->Receiver();
        // Counts what really arrives, so a body with no announced length is held to the limit too.
        // With maxBytes 100 and 90 bytes held, 10 more fit and 11 stop the transfer.
        if (receiver.Data().size() + bytes > self.maxBytes) {
            self.tooLarge = true;
            return 0; // curl stops with a write error
        }
        if (receiver.Data().empty()) {
            curl_off_t expected = -1;
            curl_easy_getinfo(self.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
            if (expected > 0 && static_cast<std::uint64_t>(expected) <= self.maxBytes)
                receiver.Reserve(static_cast<std::size_t>(expected));
        }
        receiver.Append({reinterpret_cast<const std::uint8_t*>(data), bytes});
        return bytes;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            // A new answer (after a redirect or an interim 100): start over.
            self.responseHeaders.Clear();
            self.request->Receiver().Reset();
            // "HTTP/1.1 404 Not Found" leaves "404 Not Found" in rest and "Not Found" as the
            // reason. An HTTP/2 status line carries no reason, so it stays empty.
            std::string_view rest = line.substr(std::min(line.find(' '), line.size()));
            rest = Trim(rest);
            std::size_t space = rest.find(' ');
            self.reason =
                space == std::string_view::npos ? "" : std::string(Trim(rest.substr(space)));
            return bytes;
        }
        std::size_t colon = line.find(':');
        // Split at the first colon, so a value may hold more of them. The blank line that ends the
        // headers has none and is passed over.
        if (colon != std::string_view::npos && colon > 0)
            self.responseHeaders.Append(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        return bytes;
    }
};

CurlHttpClient::CurlHttpClient(HttpClientOptions options) : m_Options(std::move(options)) {
    GlobalInitOnce();
    m_Multi = curl_multi_init();
    // Keep a few idle connections per host so a queue of calls reuses one.
    curl_multi_setopt(Multi(m_Multi), CURLMOPT_MAXCONNECTS, 8L);
    // The worker calls this from its own thread, where curl_multi_wakeup is allowed, and it ends
    // the poll that WaitForActivity sleeps in. The lambda holds the handle, so the worker must
    // stop before the handle is cleaned up.
    m_Worker =
        std::make_unique<DecodeWorker>([multi = m_Multi] { curl_multi_wakeup(Multi(multi)); });
}

CurlHttpClient::~CurlHttpClient() {
    m_Worker.reset(); // joins before the receivers and the multi handle go
    // Unfinished requests are still completed, so a caller holding one sees it end. Easy handles
    // leave the multi handle before the Transfer destructors clean them up, and the multi handle
    // goes last.
    for (auto& transfer : m_Transfers) {
        if (transfer->stage == Transfer::Stage::Network)
            curl_multi_remove_handle(Multi(m_Multi), transfer->easy);
        if (transfer->stage != Transfer::Stage::Done)
            Finish(*transfer, HttpResult::ProtocolError, "client closed");
    }
    m_Transfers.clear();
    curl_multi_cleanup(Multi(m_Multi));
}

// Queues a request; one that has finished may be sent again and starts with its results cleared. A
// null request, or one still under way, is ignored.
void CurlHttpClient::Send(std::shared_ptr<HttpRequest> request) {
    if (!request)
        return;
    if (request->m_Sent && !request->m_Done)
        return; // only one transfer may own a request
    auto transfer = std::make_unique<Transfer>();
    transfer->id = m_NextId++;
    transfer->request = std::move(request);
    HttpRequest& req = *transfer->request;
    req.m_Sent = true;
    req.m_Done = false;
    req.m_Result = HttpResult::InProgress;
    req.m_Status = 0;
    req.m_Error.clear();
    req.m_ResponseHeaders.Clear();
    req.m_Uploaded = req.m_Downloaded = req.m_ExpectedDownload = 0;
    req.m_UploadTotal = req.body.size();
    req.Receiver().Reset();
    std::string error;
    if (Configure(*transfer, error) &&
        curl_multi_add_handle(Multi(m_Multi), transfer->easy) == CURLM_OK) {
        transfer->stage = Transfer::Stage::Network;
    } else {
        // Reported at the next poll: a send never completes synchronously.
        transfer->startError = error.empty() ? "request could not be started" : error;
    }
    m_Transfers.push_back(std::move(transfer));
}

// Sets up the easy handle for the first hop, after checking the texts that go into the request. On
// false, `error` says why, and whatever was already made is freed with the transfer.
bool CurlHttpClient::Configure(Transfer& transfer, std::string& error) {
    HttpRequest& req = *transfer.request;
    if (!IsToken(req.method)) {
        error = "invalid request method";
        return false;
    }
    for (const auto& [name, value] : req.headers.Entries()) {
        if (!IsToken(name) || !IsFieldValue(value)) {
            // The name is safe to show only when it is a token; values never are.
            error = IsToken(name) ? "invalid value for request header " + name
                                  : std::string("invalid request header name");
            return false;
        }
    }
    if (!IsFieldValue(req.contentType) || !IsFieldValue(req.url)) {
        error = !IsFieldValue(req.url) ? "invalid URL" : "invalid content type";
        return false;
    }
    transfer.easy = curl_easy_init();
    if (!transfer.easy) {
        error = "out of memory";
        return false;
    }
    CURL* easy = transfer.easy;
    transfer.maxBytes = m_Options.maxResponseBytes;
    transfer.body = req.body;

    curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, so each hop is checked first.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     Milliseconds(m_Options.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(m_Options.totalTimeoutSeconds));
    // The limit is unsigned, so it is capped at INT64_MAX before the cast to curl's signed type.
    curl_easy_setopt(
        easy, CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(std::min<std::uint64_t>(m_Options.maxResponseBytes, INT64_MAX)));
    // Never switched off: a private back end brings its own CA bundle instead.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate names the host; VERIFYPEER covers only who signed it.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_Options.caBundlePath.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_Options.caBundlePath.c_str());
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "brindle/0.1");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);

    // GET and HEAD send no body even when one is set. POST has one even when empty and goes out
    // with length 0. An empty PUT takes the HTTPGET branch and gets its verb from CUSTOMREQUEST
    // below.
    const bool hasBody = req.method != "GET" && req.method != "HEAD" &&
                         (!transfer.body.empty() || req.method == "POST");
    if (req.method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (hasBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer.body.size()));
        // curl does not copy these bytes, so transfer.body has to outlive the transfer. An empty
        // vector may give a null pointer, which would make curl ask a read callback for the body,
        // hence the "".
        curl_easy_setopt(
            easy, CURLOPT_POSTFIELDS,
            transfer.body.empty() ? "" : reinterpret_cast<const char*>(transfer.body.data()));
    } else
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // POSTFIELDS makes the request a POST and HTTPGET makes it a GET; this option changes only the
    // verb that is sent.
    if (req.method != "GET" && req.method != "HEAD" && req.method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req.method.c_str());

    transfer.headers = HeaderLines(req, hasBody, false);
    if (!transfer.headers) {
        error = "out of memory";
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    return true;
}

// Done transfers stay in the list until the next poll, so its size alone would count too many.
std::size_t CurlHttpClient::InFlight() const {
    return static_cast<std::size_t>(
        std::count_if(m_Transfers.begin(), m_Transfers.end(),
                      [](const auto& t) { return t->stage != Transfer::Stage::Done; }));
}

// Done entries are passed over because a request that finished and was sent again can be in the
// list twice until the next poll. During a decode only a flag is set, and CollectDecodes ends the
// request later.
void CurlHttpClient::Abort(HttpRequest& request) {
    for (auto& transfer : m_Transfers) {
        if (transfer->request.get() != &request || transfer->stage == Transfer::Stage::Done)
            continue;
        if (transfer->stage == Transfer::Stage::Decoding) {
            transfer->abortRequested = true; // the worker still writes into the receiver
            return;
        }
        if (transfer->stage == Transfer::Stage::Network)
            curl_multi_remove_handle(Multi(m_Multi), transfer->easy);
        request.Receiver().Reset();
        Finish(*transfer, HttpResult::ProtocolError, "aborted");
        return;
    }
}

// Refused sends are reported first, then network results may start decodes, and decodes that are
// ready are collected in the same call. Erasing waits until the end because the steps before it
// walk the list.
void CurlHttpClient::Poll() {
    for (auto& transfer : m_Transfers)
        if (transfer->stage == Transfer::Stage::Starting)
            Finish(*transfer, HttpResult::ProtocolError, transfer->startError);

    PumpNetwork();
    CollectDecodes();
    std::erase_if(m_Transfers, [](const auto& t) { return t->stage == Transfer::Stage::Done; });
}

void CurlHttpClient::PumpNetwork() {
    int running = 0;
    curl_multi_perform(Multi(m_Multi), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(m_Multi), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Read now, as the message is no longer valid once OnNetworkDone removes the handle.
        const CURLcode code = message->data.result;
        if (transfer && transfer->stage == Transfer::Stage::Network)
            OnNetworkDone(*transfer, code);
    }
    for (auto& transfer : m_Transfers)
        if (transfer->stage == Transfer::Stage::Network)
            UpdateProgress(*transfer);
}

// Zero, and curl's -1 for an unknown length, are skipped, so the last known number stays.
void CurlHttpClient::UpdateProgress(Transfer& transfer) {
    HttpRequest& req = *transfer.request;
    curl_off_t value = 0;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_UPLOAD_T, &value) == CURLE_OK && value > 0)
        req.m_Uploaded = static_cast<std::uint64_t>(value);
    if (curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &value) == CURLE_OK && value > 0)
        req.m_Downloaded = static_cast<std::uint64_t>(value);
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value) == CURLE_OK &&
        value > 0)
        req.m_ExpectedDownload = static_cast<std::uint64_t>(value);
}

// Settles one finished hop. The handle is taken out first: a redirect adds it again, and a decode
// or a result no longer needs it on the network.
void CurlHttpClient::OnNetworkDone(Transfer& transfer, int code) {
    curl_multi_remove_handle(Multi(m_Multi), transfer.easy);
    UpdateProgress(transfer);
    HttpRequest& req = *transfer.request;
    if (code != CURLE_OK) {
        std::string error;
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            error = "response larger than " + std::to_string(transfer.maxBytes) + " bytes";
        else if (transfer.errorBuffer[0] != '\0')
            error = transfer.errorBuffer;
        else
            error = curl_easy_strerror(static_cast<CURLcode>(code));
        // A partial answer must not pass for a complete one.
        req.Receiver().Reset();
        req.m_ResponseHeaders.Clear();
        req.m_Status = 0;
        Finish(transfer, HttpResult::ConnectionError, std::move(error));
        return;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    char* pointed = nullptr;
    // As curl is not following redirects itself, it gives the location here as a full URL. The
    // text belongs to the easy handle, so it is copied before the handle is used again.
    if (status >= 300 && status < 400)
        curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &pointed);
    const std::optional<std::string> location =
        pointed ? std::optional<std::string>(pointed) : std::nullopt;
    std::optional<std::string> refusal;
    if (location) {
        refusal = RedirectRefusal(transfer, *location);
        if (!refusal) {
            FollowRedirect(transfer, *location);
            return;
        }
    }
    req.m_Status = status;
    req.m_ResponseHeaders = std::move(transfer.responseHeaders);
    req.m_Uploaded = req.m_UploadTotal;
    if (status >= 400) {
        std::string error = "HTTP " + std::to_string(status);
        if (!transfer.reason.empty())
            error += " " + transfer.reason;
        Finish(transfer, HttpResult::HttpError, std::move(error));
        return;
    }
    // A redirect that is not followed fails the request but keeps its 3xx status, headers and
    // body. A 3xx without a location, such as 304, passes on and ends as Success below, undecoded.
    if (refusal) {
        Finish(transfer, HttpResult::HttpError,
               "HTTP " + std::to_string(status) + " redirect to " + ShownUrl(*location) + " " +
                   *refusal);
        return;
    }
    if (status >= 200 && status < 300 && req.Receiver().NeedsDecode()) {
        transfer.stage = Transfer::Stage::Decoding;
        // From here the receiver is the worker's until CollectDecodes sees the id again, so
        // nothing else may touch it.
        m_Worker->Push(transfer.id, req.Receiver());
        return;
    }
    Finish(transfer, HttpResult::Success, {});
}

std::optional<std::string> CurlHttpClient::RedirectRefusal(const Transfer& transfer,
                                                           std::string_view target) const {
    if (transfer.request->redirects != HttpRedirects::SameSchemeOrUpgrade)
        return "not followed";
    char* from = nullptr;
    // The effective URL is that of the hop that just answered, so each step is compared with the
    // one before it.
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &from);
    if (!RedirectAllowed(from ? from : "", target))
        return "refused: not the same scheme or https";
    // With maxRedirects 3, three hops are followed and the fourth is turned down.
    if (transfer.redirectsFollowed >= m_Options.maxRedirects)
        return "not followed: too many redirects";
    return std::nullopt;
}

// Reuses the easy handle, which OnNetworkDone has already taken out of the multi handle. The stage
// stays Network, and options not set here, such as limits and certificate checks, carry over to
// the next hop.
void CurlHttpClient::FollowRedirect(Transfer& transfer, const std::string& target) {
    HttpRequest& req = *transfer.request;
    ++transfer.redirectsFollowed;
    transfer.responseHeaders.Clear();
    transfer.reason.clear();
    req.Receiver().Reset();
    req.m_UploadTotal = req.m_Uploaded = 0;
    // The next hop is a plain GET (or HEAD): no body, no credentials.
    curl_slist_free_all(transfer.headers);
    transfer.headers = HeaderLines(req, false, true);
    CURL* easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    // HTTPGET would clear NOBODY and turn a HEAD into a GET, so HEAD is left as it is. The null
    // drops a verb such as PUT.
    if (req.method != "HEAD") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    if (!transfer.headers || curl_multi_add_handle(Multi(m_Multi), easy) != CURLM_OK)
        Finish(transfer, HttpResult::ConnectionError, "redirect could not be followed");
}

void CurlHttpClient::CollectDecodes() {
    for (DecodeWorker::Finished& finished : m_Worker->TakeFinished()) {
        auto it = std::find_if(m_Transfers.begin(), m_Transfers.end(),
                               [&](const auto& t) { return t->id == finished.id; });
        if (it == m_Transfers.end())
            continue;
        Transfer& transfer = **it;
        ResponseReceiver& receiver = transfer.request->Receiver();
        // An abort asked for during the decode wins over its result, good or bad. The worker is
        // done by now, so the receiver can be cleared.
        if (transfer.abortRequested) {
            receiver.Reset();
            Finish(transfer, HttpResult::ProtocolError, "aborted");
        } else if (!finished.error.empty()) {
            Finish(transfer, HttpResult::DataProcessingError, std::move(finished.error));
        } else {
            // Runs before Finish sets m_Done, so a request seen as done already has its decoded
            // result.
            receiver.Complete();
            Finish(transfer, HttpResult::Success, {});
        }
    }
}

// Only marks the end; the transfer stays in the list until Poll erases it, so callers looping over
// the list can go on.
void CurlHttpClient::Finish(Transfer& transfer, HttpResult result, std::string error) {
    transfer.stage = Transfer::Stage::Done;
    HttpRequest& req = *transfer.request;
    req.m_Result = result;
    req.m_Error = std::move(error);
    req.m_Done = true;
}

// True when the next Poll has something to settle, false when nothing is under way or the time is
// up. A zero or negative time only checks what is ready and makes no network progress.
bool CurlHttpClient::WaitForActivity(double maxSeconds) {
    if (!Busy())
        return false;
    // Network progress is made here as it comes, so that the wait ends only
    // when the next poll can finish a request: a body handed to the decoder
    // keeps the wait going until the decode is done (or the time is up), and
    // a headless frame then sees a picture arrive in the frame it came in.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(maxSeconds, 0.0));
    for (;;) {
        for (const auto& transfer : m_Transfers)
            if (transfer->stage == Transfer::Stage::Starting ||
                transfer->stage == Transfer::Stage::Done)
                return true;
        if (m_Worker->HasFinished())
            return true;
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0.0)
            return false;
        int ready = 0;
        // Rounded up, so a last 0.4 ms waits 1 ms instead of spinning at 0. A wait over 60 seconds
        // is taken in pieces, as the loop goes round until the deadline.
        const int timeout = static_cast<int>(std::clamp(std::ceil(left * 1000.0), 0.0, 60000.0));
        // A wakeup sent before this call counts too, so a decode that ends between the check above
        // and the wait is not missed.
        curl_multi_poll(Multi(m_Multi), nullptr, 0, timeout, &ready);
        PumpNetwork();
    }
}

} // namespace Platform
