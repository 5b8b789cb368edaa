/*
 * Takes four kinds of report from signed-in clients: a story picture, achievement points, a logged
 * action and a request for a discount code. Each handler checks the bearer token first, then the
 * product, then its own fields, and touches the store's records only once all have passed. A
 * failed check has already written its error answer, so the handler just returns. The story
 * differs in that its checks run before its body is read, and its picture goes to the upload
 * directory while the store keeps a row about it.
 */
#include "core/ReportEndpoints.h"

#include "core/AccountRules.h"
#include "core/HttpAnswers.h"
#include "core/MultipartBody.h"
#include "core/Secrets.h"

#include <sodium.h>

#include <fstream>

namespace Brindle::Server {

namespace {

using Json = HttpAnswers::Json;

constexpr std::int64_t kMaxPoints = 1000000;
// 604800, which is one week when counted in seconds.
constexpr std::int64_t kMaxPlayTime = 7 * 24 * 3600;
// This cap and the next are compared with size(), so they count bytes, not characters.
constexpr std::size_t kMaxAction = 100;
constexpr std::size_t kMaxBeacon = 64;

// Picks the ending from a fixed list, so no text of the sender reaches the stored name.
// "Photo.JPG" gives ".jpg"; "a.tar.gz" is cut at its last dot to ".gz", which is not listed, and
// gives ".bin", as does a name without a dot.
std::string StoredExtension(const std::string& filename) {
    const auto dot = filename.rfind('.');
    std::string extension = dot == std::string::npos ? "" : filename.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* allowed : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic", ".bmp"}) {
        if (extension == allowed) {
            return extension;
        }
    }
    return ".bin";
}

bool WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Small content may still sit in the stream's buffer; without the flush, a full disk would
    // show only after the result had been returned.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

void ReportEndpoints::Register(httplib::Server& server) {
    using httplib::Request;
    using httplib::Response;
    // The ContentReader parameter makes the library call this handler before the body is read; for
    // the other three routes it reads the body first. The lambdas hold `this`, so the object must
    // outlive the server's use of them.
    server.Post(HttpAnswers::Route("/api/v2/gamification/product/story/create"),
                [this](const Request& q, Response& r, const httplib::ContentReader& reader) {
                    Story(q, r, reader);
                });
    server.Post(HttpAnswers::Route("/api/v2/gamification/product/gameachievement/create"),
                [this](const Request& q, Response& r) { Achievement(q, r); });
    server.Post(HttpAnswers::Route("/api/v2/analytics/log/create"),
                [this](const Request& q, Response& r) { Event(q, r); });
    server.Post(HttpAnswers::Route("/api/v2/discount/create"),
                [this](const Request& q, Response& r) { Discount(q, r); });
}

std::string ReportEndpoints::NewDiscountCode() {
    static constexpr char kAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string code = "BRD-";
    for (int i = 0; i < 8; ++i) {
        if (i == 4) {
            code.push_back('-');
        }
        // sizeof counts the terminating null, so one is taken off to keep it from being drawn.
        code.push_back(kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)]);
    }
    return code;
}

// On nullopt the answer is already in `res`: 400 when the text is no number, 404 when no such
// product exists. The caller must not write another.
std::optional<std::int64_t> ReportEndpoints::RequireProduct(const std::string& text,
                                                            httplib::Response& res) {
    const auto id = HttpAnswers::ParseId(text);
    if (!id) {
        HttpAnswers::ApiError(res, 400, "invalid_request", "ProductId must be a product number.");
        return std::nullopt;
    }
    if (!m_Context.store.ProductExists(*id)) {
        HttpAnswers::ApiError(res, 404, "not_found", "The product does not exist.");
        return std::nullopt;
    }
    return id;
}

// Runs before any of the body has been read, so whatever it checks must come with the head of the
// request. A refused upload is thus never held in memory.
std::optional<ReportEndpoints::StoryRequest>
ReportEndpoints::CheckStory(const httplib::Request& req, httplib::Response& res) {
    auto token = HttpAnswers::RequireBearer(req, res, m_Context.tokens);
    if (!token) {
        return std::nullopt;
    }
    const auto productId = RequireProduct(HttpAnswers::Param(req, "productId"), res);
    if (!productId) {
        return std::nullopt;
    }
    std::string caption = HttpAnswers::Param(req, "caption");
    // Measured in UTF-16 units rather than bytes, so a character outside the basic plane, such as
    // most emoji, counts as two.
    if (AccountRules::Utf16Length(caption) >
        static_cast<std::size_t>(m_Context.config.maxCaptionLength)) {
        HttpAnswers::ApiError(res, 400, "invalid_request", "The caption is too long or not UTF-8.");
        return std::nullopt;
    }
    auto boundary = MultipartBody::Boundary(HttpAnswers::ContentType(req));
    if (!boundary) {
        HttpAnswers::ApiError(res, 400, "invalid_request",
                              "The story must be sent as multipart/form-data.");
        return std::nullopt;
    }
    return StoryRequest{std::move(*token), *productId, std::move(caption), std::move(*boundary)};
}

void ReportEndpoints::Story(const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
    const auto checked = CheckStory(req, res);
    if (!checked) {
        // The body still comes off the connection, unbuffered, so that a
        // kept-alive connection stays in step for the client's next request.
        const int status = res.status;
        // When the rest cannot be read, the place where the next request starts is unknown, so the
        // connection is given up.
        if (!reader([](const char*, std::size_t) { return true; })) {
            res.set_header("Connection", "close");
        }
        // Reading may set a status of its own; the one chosen by CheckStory has to match the error
        // body already written.
        res.status = status;
        return;
    }
    const auto& [token, productId, caption, boundary] = *checked;
    // The extra 16 KiB leaves room for the multipart boundaries and part headers. With
    // maxStoryBytes at 1000000, up to 1016384 bytes are taken in; the picture itself is held to
    // the exact limit after parsing.
    const auto cap = static_cast<std::size_t>(m_Context.config.maxStoryBytes) + 16 * 1024;
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, std::size_t length) {
        // Tested before appending, so `body` never grows past the cap. Returning false also makes
        // the reader report failure, which is why `tooLarge` must be looked at before `read`.
        if (body.size() + length > cap) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    // The library refuses a declared length above its own cap with 413 before
    // any byte reaches the receiver.
    // Either way the rest of the body stays unread, so the connection ends.
    if (tooLarge || res.status == 413) {
        HttpAnswers::ApiError(res, 413, "too_large", "The picture is too large.");
        res.set_header("Connection", "close");
        return;
    }
    if (!read) {
        HttpAnswers::ApiError(res, 400, "invalid_request", "The story body could not be read.");
        res.set_header("Connection", "close");
        return;
    }
    const auto parts = MultipartBody::Parse(body, boundary);
    if (!parts || parts->size() != 1 || !parts->front().hasFilename) {
        HttpAnswers::ApiError(res, 400, "invalid_request",
                              "The story needs exactly one part with a file.");
        return;
    }
    const MultipartBody::Part& part = parts->front();
    if (part.content.empty()) {
        HttpAnswers::ApiError(res, 400, "invalid_request", "The picture is empty.");
        return;
    }
    // A body within the cap can still carry a picture above the limit, since the framing may use
    // less than its allowance.
    if (part.content.size() > static_cast<std::size_t>(m_Context.config.maxStoryBytes)) {
        HttpAnswers::ApiError(res, 413, "too_large", "The picture is too large.");
        return;
    }
    const std::string original = MultipartBody::SafeFilename(part.filename);
    // The stored name is ours alone; the sender's name is only recorded.
    const std::string stored = std::to_string(m_Context.clock.NowMillis()) + "-" +
                               Secrets::RandomHex(8) + StoredExtension(original);
    std::error_code ec;
    // The error code is not looked at: if the directory is still missing, the write below fails
    // and gives the answer.
    std::filesystem::create_directories(m_Context.uploadDir, ec);
    if (!WriteFile(m_Context.uploadDir / stored, part.content)) {
        m_Context.log.Error("cannot write a story upload to " + m_Context.uploadDir.string());
        HttpAnswers::ApiError(res, 500, "storage", "The story cannot be stored now.");
        return;
    }
    // Comes after the file is written, so a failed write leaves no row naming a picture that is
    // not there.
    const std::int64_t id = m_Context.store.InsertStory(
        Store::Story{token.accountId, productId, caption, original, stored,
                     static_cast<std::int64_t>(part.content.size()), m_Context.clock.NowSeconds()});
    HttpAnswers::SendJson(res, 200, Json{{"storyId", id}, {"productId", productId}});
}

void ReportEndpoints::Achievement(const httplib::Request& req, httplib::Response& res) {
    const auto token = HttpAnswers::RequireBearer(req, res, m_Context.tokens);
    if (!token) {
        return;
    }
    const auto productId = RequireProduct(HttpAnswers::Param(req, "ProductId"), res);
    if (!productId) {
        return;
    }
    const auto points = HttpAnswers::ParseId(HttpAnswers::Param(req, "AchievementPoints"));
    const auto playTime = HttpAnswers::ParseId(HttpAnswers::Param(req, "PlayTime"));
    // Both bounds are inclusive: 1000000 points pass, 1000001 are refused. Nothing is clipped to
    // fit.
    if (!points || !playTime || *points > kMaxPoints || *playTime > kMaxPlayTime) {
        HttpAnswers::ApiError(res, 400, "invalid_request",
                              "AchievementPoints and PlayTime must be whole numbers in range.");
        return;
    }
    const std::int64_t total = m_Context.store.AddAchievement(Store::Achievement{
        token->accountId, *productId, *points, *playTime, m_Context.clock.NowSeconds()});
    // Answers with the total the store returned, not with the points just sent.
    HttpAnswers::SendJson(res, 200, Json{{"productId", *productId}, {"achievementPoints", total}});
}

void ReportEndpoints::Event(const httplib::Request& req, httplib::Response& res) {
    const auto token = HttpAnswers::RequireBearer(req, res, m_Context.tokens);
    if (!token) {
        return;
    }
    const auto productId = RequireProduct(HttpAnswers::Param(req, "ProductId"), res);
    if (!productId) {
        return;
    }
    const std::string action = HttpAnswers::Param(req, "Action");
    // Refused rather than shortened, so the action echoed in the answer is exactly the one
    // recorded.
    if (action.empty() || action.size() > kMaxAction || !AccountRules::ValidName(action)) {
        HttpAnswers::ApiError(res, 400, "invalid_request", "Action must be a short text.");
        return;
    }
    m_Context.store.InsertEvent(
        Store::Event{token->accountId, *productId, action, m_Context.clock.NowSeconds()});
    HttpAnswers::SendJson(res, 200, Json{{"productId", *productId}, {"action", action}});
}

void ReportEndpoints::Discount(const httplib::Request& req, httplib::Response& res) {
    const auto token = HttpAnswers::RequireBearer(req, res, m_Context.tokens);
    if (!token) {
        return;
    }
    const auto productId = RequireProduct(HttpAnswers::Param(req, "ProductId"), res);
    if (!productId) {
        return;
    }
    const std::string beacon = HttpAnswers::Param(req, "BeaconId");
    if (beacon.size() > kMaxBeacon || !AccountRules::ValidName(beacon)) {
        HttpAnswers::ApiError(res, 400, "invalid_request", "BeaconId is not a beacon address.");
        return;
    }
    // The code stays empty until the loop below fills it. A beacon no shop is found for is not an
    // error: the discount is then kept with the beacon but without a shop, as it is when no beacon
    // was sent.
    Store::Discount discount{{},
                             token->accountId,
                             *productId,
                             beacon,
                             beacon.empty() ? std::nullopt
                                            : m_Context.store.FindShopByBeacon(beacon),
                             m_Context.clock.NowSeconds()};
    // A false from InsertDiscount is taken to mean that the code is in use, so another is drawn;
    // the other fields, the time included, stay the same. Eight refusals in a row end in 503,
    // which bounds the work of one request.
    for (int attempt = 0; attempt < 8; ++attempt) {
        discount.code = NewDiscountCode();
        if (m_Context.store.InsertDiscount(discount)) {
            HttpAnswers::SendJson(res, 200,
                                  Json{{"productId", *productId}, {"couponCode", discount.code}});
            return;
        }
    }
    HttpAnswers::ApiError(res, 503, "busy", "No discount code is free now. Try again.");
}

} // namespace Brindle::Server
