#pragma once

#include "core/ServerContext.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace Brindle::Server {

// What the app reports: stories (a picture with a caption), game
// achievements, analytics events; and the discount codes it asks for.
class ReportEndpoints {
public:
    explicit ReportEndpoints(ServerContext& context) : m_Context(context) {}
    void Register(httplib::Server& server);

    // A new code such as "BRD-7KQ2-M9XA" (no 0/O or 1/I to misread).
    static std::string NewDiscountCode();

private:
    struct StoryRequest {
        Store::Token token;
        std::int64_t productId{0};
        std::string caption;
        std::string boundary;
    };

    void Story(const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader);
    // What a story request says before its body; none (and a refusal answered) otherwise.
    std::optional<StoryRequest> CheckStory(const httplib::Request& req, httplib::Response& res);
    void Achievement(const httplib::Request& req, httplib::Response& res);
    void Event(const httplib::Request& req, httplib::Response& res);
    void Discount(const httplib::Request& req, httplib::Response& res);
    // The product of the "ProductId" form field, answering 400/404 otherwise.
    std::optional<std::int64_t> RequireProduct(const std::string& text, httplib::Response& res);

    ServerContext& m_Context;
};

} // namespace Brindle::Server
