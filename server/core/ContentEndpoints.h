#pragma once

#include "core/MarkedCache.h"
#include "core/ServerContext.h"

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

namespace Brindle::Server {

// The localised product list, one product with its presentation, and the
// shop list. Every call needs a live access token. The answers are the same
// for every caller, so their bytes are kept until the catalogue changes.
class ContentEndpoints {
public:
    using Body = std::shared_ptr<const std::string>;

    explicit ContentEndpoints(ServerContext& context);
    void Register(httplib::Server& server);
    // Answers kept in memory (for tests and measurements).
    std::size_t KeptAnswers() const { return m_Answers.Size(); }

private:
    void Products(const httplib::Request& req, httplib::Response& res);
    void Product(const httplib::Request& req, httplib::Response& res);
    void Shops(const httplib::Request& req, httplib::Response& res);
    // The kept answer under `key`, else the one `make` builds (none: 404).
    void Answer(httplib::Response& res, const std::string& key,
                const std::function<std::optional<std::string>()>& make);

    std::string ProductsBody(const std::string& culture);
    std::optional<std::string> ProductBody(std::int64_t id, const std::string& culture);
    std::string ShopsBody(const std::string& culture);

    ServerContext& m_Context;
    MarkedCache<Body> m_Answers;
};

} // namespace Brindle::Server
