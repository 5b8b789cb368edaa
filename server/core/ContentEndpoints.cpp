/*
 * Serves the product list, a single product and the shop list as JSON in the culture named by the
 * URL. Each handler checks the bearer token first, then gives Answer a cache key and a function
 * that builds the body. Answer looks the key up in m_Answers under the current catalogue mark and
 * runs the builder only on a miss. The builders read the store, pick texts through TextsOf and
 * turn media names into URLs.
 */
#include "core/ContentEndpoints.h"

#include "core/Culture.h"
#include "core/HttpAnswers.h"

namespace Brindle::Server {

namespace {

using Json = HttpAnswers::Json;

// An entry without any texts yields a default T, so its fields still appear in the JSON.
template <typename T> T TextsOf(const Store::Localised<T>& texts, const std::string& culture) {
    const T* picked = Culture::Pick(texts, culture);
    return picked ? *picked : T{};
}

} // namespace

// The handlers capture this, so the object must outlive the server's use of them. The patterns
// also match an empty segment; an empty culture then falls through Culture::Pick to English or the
// first texts there are.
void ContentEndpoints::Register(httplib::Server& server) {
    using httplib::Request;
    using httplib::Response;
    server.Get(HttpAnswers::Route("/api/v2/products/([^/]*)"),
               [this](const Request& q, Response& r) { Products(q, r); });
    server.Get(HttpAnswers::Route("/api/v2/product/([^/]*)/([^/]*)"),
               [this](const Request& q, Response& r) { Product(q, r); });
    server.Get(HttpAnswers::Route("/api/v2/shops/([^/]*)"),
               [this](const Request& q, Response& r) { Shops(q, r); });
}

// The cache is limited by configured bytes, and an answer weighs the length of its JSON text.
ContentEndpoints::ContentEndpoints(ServerContext& context)
    : m_Context(context),
      m_Answers(context.config.answerCacheBytes, [](const Body& body) { return body->size(); }) {}

void ContentEndpoints::Answer(httplib::Response& res, const std::string& key,
                              const std::function<std::optional<std::string>()>& make) {
    // Read before the catalogue, so an answer made from a newer catalogue is
    // at worst made again.
    const std::int64_t mark = m_Context.changes.Current().catalogue;
    auto body = m_Answers.Find(key, mark);
    if (!body) {
        // Only the product builder can return nothing. That 404 is sent without being stored, so a
        // product added later is found on the next request.
        auto made = make();
        if (!made) {
            HttpAnswers::ApiError(res, 404, "not_found", "The product does not exist.");
            return;
        }
        // The body is shared and const, so the cache and this answer can hold the same bytes
        // without copying them.
        body = std::make_shared<const std::string>(std::move(*made));
        m_Answers.Put(key, mark, *body);
    }
    HttpAnswers::SendJsonText(res, 200, **body);
}

void ContentEndpoints::Products(const httplib::Request& req, httplib::Response& res) {
    if (!HttpAnswers::RequireBearer(req, res, m_Context.tokens)) {
        return;
    }
    const std::string culture = req.matches[1];
    // The culture goes into the key as the client wrote it, so el-GR and el_gr give the same texts
    // but are kept as two answers.
    Answer(res, "products/" + culture, [&] { return ProductsBody(culture); });
}

void ContentEndpoints::Product(const httplib::Request& req, httplib::Response& res) {
    if (!HttpAnswers::RequireBearer(req, res, m_Context.tokens)) {
        return;
    }
    // The parsed number, not the raw text, goes into the key. An unparsable id gets the same 404
    // as an unknown one, before the cache or the store is touched.
    const auto id = HttpAnswers::ParseId(req.matches[1].str());
    if (!id) {
        HttpAnswers::ApiError(res, 404, "not_found", "The product does not exist.");
        return;
    }
    const std::string culture = req.matches[2];
    Answer(res, "product/" + std::to_string(*id) + "/" + culture,
           [&] { return ProductBody(*id, culture); });
}

void ContentEndpoints::Shops(const httplib::Request& req, httplib::Response& res) {
    if (!HttpAnswers::RequireBearer(req, res, m_Context.tokens)) {
        return;
    }
    const std::string culture = req.matches[1];
    Answer(res, "shops/" + culture, [&] { return ShopsBody(culture); });
}

// An empty store gives an empty array rather than an error.
std::string ContentEndpoints::ProductsBody(const std::string& culture) {
    Json list = Json::array();
    for (const Store::Product& p : m_Context.store.ListProducts()) {
        const auto texts = TextsOf(p.texts, culture);
        list.push_back(Json{{"productId", p.id},
                            {"name", texts.name},
                            {"discount", p.discount},
                            {"image", m_Context.media.Url(p.marker)},
                            {"cover", m_Context.media.Url(p.cover)},
                            {"info", texts.info},
                            {"storeIds", p.shopIds},
                            {"MarkerWidth", p.markerWidth}});
    }
    return HttpAnswers::JsonText(list);
}

std::optional<std::string> ContentEndpoints::ProductBody(std::int64_t id,
                                                         const std::string& culture) {
    const auto product = m_Context.store.FindProduct(id);
    if (!product) {
        return std::nullopt;
    }
    // The culture is chosen separately for the product and for each asset, so an asset lacking the
    // requested culture falls back on its own while the rest stays in that culture.
    const auto texts = TextsOf(product->texts, culture);
    Json assets = Json::array();
    for (const Store::Asset& a : product->assets) {
        const auto assetTexts = TextsOf(a.texts, culture);
        assets.push_back(Json{
            {"id", a.id},
            {"url", m_Context.media.Url(a.url)},
            {"title", assetTexts.title},
            {"description", assetTexts.description},
            {"type", a.type},
            {"duration", a.duration},
            {"presentationTemplate", 0},
            {"audioPath", a.audio.empty() ? Json(nullptr) : Json(m_Context.media.Url(a.audio))},
            {"hasAudio", !a.audio.empty()}});
    }
    // Both template and presentationTemplate carry the product's value, while the assets above
    // report a fixed 0. Key spellings such as cretorContactInfo match those DemoSeeder reads from
    // its catalogue.
    return HttpAnswers::JsonText(Json{{"id", product->id},
                                      {"title", texts.title},
                                      {"template", product->presentationTemplate},
                                      {"description", texts.description},
                                      {"creatorName", texts.creatorName},
                                      {"creatorDescription", texts.creatorDescription},
                                      {"cretorContactInfo", texts.creatorContactInfo},
                                      {"creatorImage", m_Context.media.Url(product->creatorImage)},
                                      {"creatorVideo", m_Context.media.Url(product->creatorVideo)},
                                      {"productAssets", assets},
                                      {"presentationTemplate", product->presentationTemplate},
                                      {"markerWidth", product->markerWidth}});
}

std::string ContentEndpoints::ShopsBody(const std::string& culture) {
    Json list = Json::array();
    for (const Store::Shop& s : m_Context.store.ListShops()) {
        const auto texts = TextsOf(s.texts, culture);
        // The key longtitude is likewise spelled as in the demo catalogue; changing it here
        // changes the answer's format.
        list.push_back(Json{{"shopId", s.id},
                            {"name", texts.name},
                            {"description", texts.description},
                            {"address", texts.address},
                            {"workingHours", texts.workingHours},
                            {"url", m_Context.media.Url(s.picture)},
                            {"longtitude", s.longitude},
                            {"latitude", s.latitude},
                            {"beaconId", s.beaconId},
                            {"googleMapUrl", s.mapUrl},
                            {"phone", s.phone},
                            {"category", texts.category}});
    }
    return HttpAnswers::JsonText(list);
}

} // namespace Brindle::Server
