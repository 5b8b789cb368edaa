/*
 * Builds the JSON answers and reads the request fields that the endpoints share, without keeping
 * any state of its own. The error helpers differ only in the body and extra headers: each goes
 * through SendJson to SendJsonText, which sets the status, the caching rule and the content type.
 * RequireBearer joins both halves, passing the token from BearerToken to the token service and
 * writing the 401 itself. KeepMultipartRaw has to run before routing, and handlers must then ask
 * ContentType instead of reading the header directly.
 */
#include "core/HttpAnswers.h"

#include "core/TokenService.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Brindle::Server {

// Both "/api/x" and "api/x" become "/{1,2}api/x". The rest of the path is not escaped, so pattern
// characters in it keep their meaning.
std::string HttpAnswers::Route(std::string_view path) {
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    return "/{1,2}" + std::string(path);
}

bool HttpAnswers::SameLetters(std::string_view a, std::string_view b) {
    // The size check comes first because std::equal reads as many characters from b as a has. The
    // casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string HttpAnswers::JsonText(const Json& body) {
    // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
    // default handler would throw while the answer is being built.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void HttpAnswers::SendJson(httplib::Response& res, int status, const Json& body) {
    SendJsonText(res, status, JsonText(body));
}

void HttpAnswers::SendJsonText(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json; charset=utf-8");
}

void HttpAnswers::OAuthError(httplib::Response& res, int status, const std::string& error,
                             const std::string& description) {
    SendJson(res, status, Json{{"error", error}, {"error_description", description}});
}

void HttpAnswers::ApiError(httplib::Response& res, int status, const std::string& tag,
                           const std::string& message) {
    SendJson(res, status, Json{{"Code", status}, {"Message", message}, {"Tag", tag}});
}

void HttpAnswers::AccountError(httplib::Response& res, int status, const Json& body) {
    SendJson(res, status, body);
}

void HttpAnswers::InvalidClient(httplib::Response& res) {
    const std::string text = "The client credentials are invalid.";
    // The same text goes under both names, and modelState is an empty object, not null, so a
    // reader can look for fields in it.
    SendJson(res, 401,
             Json{{"error", "invalid_client"},
                  {"error_description", text},
                  {"message", text},
                  {"modelState", Json::object()}});
}

void HttpAnswers::TooManyRequests(httplib::Response& res, std::int64_t retryAfter,
                                  const Json& body) {
    SendJson(res, 429, body);
    // A bare number in this header means seconds, so retryAfter must be given in seconds.
    res.set_header("Retry-After", std::to_string(retryAfter));
}

std::string HttpAnswers::BearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    // The scheme and its space, "bearer ", take 7 characters, so anything shorter cannot match.
    // "BEARER  abc " yields "abc".
    if (header.size() < 7) {
        return {};
    }
    std::string scheme = header.substr(0, 7);
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme != "bearer ") {
        return {};
    }
    std::string token = header.substr(7);
    while (!token.empty() && token.front() == ' ') {
        token.erase(token.begin());
    }
    while (!token.empty() && token.back() == ' ') {
        token.pop_back();
    }
    return token;
}

std::optional<Store::Token> HttpAnswers::RequireBearer(const httplib::Request& req,
                                                       httplib::Response& res,
                                                       TokenService& tokens) {
    // A missing or malformed header arrives here as an empty token. When none is returned the
    // answer is already filled in, so the caller should just return.
    auto token = tokens.Authenticate(BearerToken(req));
    if (!token) {
        const std::string text = "The access token is missing, unknown or expired.";
        // Both shapes, so that the app's queue finds "Error"/"Description"
        // and an API reader finds "Message".
        SendJson(res, 401,
                 Json{{"Error", "invalid_token"},
                      {"Description", text},
                      {"Code", 401},
                      {"Message", text},
                      {"Tag", "unauthorized"}});
        res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    }
    return token;
}

std::string HttpAnswers::Param(const httplib::Request& req, const std::string& name) {
    // A missing parameter and an empty one look the same to the caller.
    return req.has_param(name.c_str()) ? req.get_param_value(name.c_str()) : std::string{};
}

namespace {
constexpr const char* kMultipartTypeHeader = "X-Brindle-Multipart-Content-Type";
} // namespace

void HttpAnswers::KeepMultipartRaw(const httplib::Request& req) {
    // The request is the library's own non-const object, handed to the hook as const.
    auto& headers = const_cast<httplib::Request&>(req).headers;
    // Only this server may set the private header.
    headers.erase(kMultipartTypeHeader);
    const auto it = headers.find("Content-Type");
    // "multipart/form-data" is 19 characters long; only that prefix is compared, because a
    // boundary parameter usually follows it.
    if (it == headers.end() || it->second.size() < 19) {
        return;
    }
    std::string prefix = it->second.substr(0, 19);
    for (char& c : prefix) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (prefix != "multipart/form-data") {
        return;
    }
    // Copied before the erase, which destroys the entry that `it` points to. The copy keeps its
    // original letter case, since the boundary is case-sensitive.
    std::string value = it->second;
    headers.erase(it);
    headers.emplace(kMultipartTypeHeader, std::move(value));
}

std::optional<int> HttpAnswers::RefuseDeclaredLength(const httplib::Request& req,
                                                     std::uint64_t maxBytes) {
    // The library gathers a chunked body whole, whatever its size, before
    // any cap applies; the app always sends a length.
    if (req.has_header("Transfer-Encoding")) {
        return 411;
    }
    // Reading the header by name gives one value only, so a second, conflicting length would go
    // unnoticed.
    if (req.get_header_value_count("Content-Length") > 1) {
        return 400;
    }
    if (!req.has_header("Content-Length")) {
        // Without either header an HTTP/1.1 request has no body, so there is nothing to refuse.
        return std::nullopt;
    }
    const std::string text = req.get_header_value("Content-Length");
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    // Parsing into an unsigned type accepts no sign, so "-5" stops at its first character and
    // "12x" at the x; both give 400.
    if (text.empty() || end != text.data() + text.size()) {
        return 400;
    }
    // On overflow from_chars still consumes all the digits, so a 30-digit number passes the check
    // above and is refused here as too large, not as malformed.
    if (ec == std::errc::result_out_of_range) {
        return 413;
    }
    if (ec != std::errc{}) {
        return 400;
    }
    // A length equal to maxBytes is still accepted.
    return length > maxBytes ? std::optional<int>(413) : std::nullopt;
}

std::string HttpAnswers::ContentType(const httplib::Request& req) {
    return req.has_header(kMultipartTypeHeader) ? req.get_header_value(kMultipartTypeHeader)
                                                : req.get_header_value("Content-Type");
}

std::optional<std::int64_t> HttpAnswers::ParseId(std::string_view text) {
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the value cannot overflow.
    // The minus sign needs its own check because from_chars accepts it for a signed type. Leading
    // zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 18 || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace Brindle::Server
