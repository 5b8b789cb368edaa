#pragma once

#include "core/Store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Brindle::Server {

class TokenService;

// The answer shapes of the back end and the small request helpers every
// endpoint shares.
class HttpAnswers {
public:
    using Json = nlohmann::ordered_json;

    // A route pattern that matches the path with one or two leading slashes,
    // because the app sends host URLs as "host//api/...".
    static std::string Route(std::string_view path);

    static void SendJson(httplib::Response& res, int status, const Json& body);
    // Header names and tokens ("close", "100-continue") compare regardless of case.
    static bool SameLetters(std::string_view a, std::string_view b);
    // The text SendJson sends for `body`, and the sending of such a text.
    static std::string JsonText(const Json& body);
    static void SendJsonText(httplib::Response& res, int status, const std::string& body);
    // {"error": ..., "error_description": ...}, the OAuth 2.0 error body.
    static void OAuthError(httplib::Response& res, int status, const std::string& error,
                           const std::string& description);
    // {"Code": ..., "Message": ..., "Tag": ...}, the API error body.
    static void ApiError(httplib::Response& res, int status, const std::string& tag,
                         const std::string& message);
    // {"message": ..., "modelState": {...}}, the account error body.
    static void AccountError(httplib::Response& res, int status, const Json& body);
    // A refused client on an account call: readable both as an OAuth and as
    // an account error body.
    static void InvalidClient(httplib::Response& res);
    static void TooManyRequests(httplib::Response& res, std::int64_t retryAfter, const Json& body);

    // The bearer token of the Authorization header, or empty.
    static std::string BearerToken(const httplib::Request& req);
    // The live access token of the request; answers 401 and returns none otherwise.
    static std::optional<Store::Token> RequireBearer(const httplib::Request& req,
                                                     httplib::Response& res, TokenService& tokens);
    static std::string Param(const httplib::Request& req, const std::string& name);

    // The library parses multipart bodies itself, with a parser that needs a
    // field name the app's story part does not carry, and calls an empty
    // receiver when a handler asks for the raw bytes. Before routing, the
    // content type of a multipart request is therefore moved to a header of
    // our own, so that handlers read the body as bytes and parse it with
    // MultipartBody.
    static void KeepMultipartRaw(const httplib::Request& req);
    // The status that refuses the request's body before any of it is read:
    // 411 for a transfer-encoded (chunked) body, 400 for a length that is not
    // a decimal number, 413 above `maxBytes`; none when it may be read. The
    // library would otherwise read and discard a declared terabyte, take "-5"
    // for one, or gather a chunked body of any size in memory.
    static std::optional<int> RefuseDeclaredLength(const httplib::Request& req,
                                                   std::uint64_t maxBytes);
    // The request's content type, wherever KeepMultipartRaw put it.
    static std::string ContentType(const httplib::Request& req);
    // A decimal integer without sign or junk; none otherwise.
    static std::optional<std::int64_t> ParseId(std::string_view text);
};

} // namespace Brindle::Server
