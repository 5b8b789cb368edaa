/*
 * Feeds JSON text to Json::Read and checks the success flag as well as what the record holds
 * afterwards. The table tests send their cases through RunCases, which reads each text into a new
 * record and then calls that case's check; the others call Json::Read directly. Exact mode matches
 * keys letter for letter, while Lenient mode also accepts a key that differs in case. In both
 * modes an unmatched key is skipped without an error, so a successful read does not prove that a
 * field was filled. A value of the wrong kind makes the read fail.
 */
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/AccessTokenResponse.h"
#include "data/Account.h"
#include "data/Product.h"
#include "data/ProductDiscount.h"
#include "data/ProductInfo.h"
#include "data/Shop.h"
#include "platform/json/Json.h"
#include "rest/OauthErrorResponse.h"

using namespace Brindle::Framework::Data;
using Platform::Json;
using Platform::JsonReadMode;
using Vantor::Framework::Api::AccessTokenResponse;

namespace {

// One reading case: JSON text into a fresh record, whether it reads, and what
// the record must then hold.
template <class T> struct ReadCase {
    const char* name;
    JsonReadMode mode;
    std::string text;
    bool ok;
    // May be left as {}, which suits the failing cases: then only the success flag is compared.
    // When it is set, it runs whatever the flag was.
    std::function<void(const T&)> check;
};

// Runs the whole table even after a mismatch, because the flag is compared with EXPECT and a
// failed ASSERT inside a check leaves only that lambda.
template <class T> void RunCases(const std::vector<ReadCase<T>>& cases) {
    for (const auto& c : cases) {
        // Adds the case name to failures reported from inside the check, whose own messages do not
        // say which row was running.
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a value left by an earlier row cannot satisfy a later one.
        // The braces also give plain members a defined zero, which the checks for untouched fields
        // rely on.
        T record{};
        auto result = Json::Read(c.text, record, c.mode);
        EXPECT_EQ(static_cast<bool>(result), c.ok) << (result ? "" : result.ErrorText());
        if (c.check)
            c.check(record);
    }
}

} // namespace

TEST(JsonReader, ProductInfoListIsReadLenientlyFromAnArray) {
    using List = std::vector<ProductInfo>;
    // The unknown key "extra" holds a nested object, so the reader has to skip a whole value and
    // not just a scalar.
    const std::string full = R"([{"productId":3,"name":"Tea","discount":15,"image":"http://h/m.jpg",
        "cover":"http://h/c.jpg","info":"Green","storeIds":[1,2],"MarkerWidth":12,"extra":{"x":1}}])";
    // Lenient about key case, not about value kinds: "15" in quotes is refused for an int, and an
    // object is refused where the list is due. Null for a text member is accepted and gives an
    // empty string.
    RunCases<List>({
        {"all keys", JsonReadMode::Lenient, full, true,
         [](const List& l) {
             // Guards the l[0] accesses below, which would run past the end of an empty list.
             ASSERT_EQ(l.size(), 1u);
             EXPECT_EQ(l[0].productId, 3);
             EXPECT_EQ(l[0].name, "Tea");
             EXPECT_EQ(l[0].discount, 15);
             EXPECT_EQ(l[0].image, "http://h/m.jpg");
             EXPECT_EQ(l[0].cover, "http://h/c.jpg");
             EXPECT_EQ(l[0].info, "Green");
             // The member is optional, and comparing it with a plain vector is true only when it
             // holds a value, so presence and contents are checked together.
             EXPECT_EQ(l[0].storeIds, (std::vector<std::int32_t>{1, 2}));
             EXPECT_EQ(l[0].MarkerWidth, 12);
         }},
        {"lower-case marker width", JsonReadMode::Lenient, R"([{"markerwidth":7}])", true,
         [](const List& l) { EXPECT_EQ(l.at(0).MarkerWidth, 7); }},
        {"lower first letter", JsonReadMode::Lenient, R"([{"markerWidth":8,"PRODUCTID":4}])", true,
         [](const List& l) {
             EXPECT_EQ(l.at(0).MarkerWidth, 8);
             EXPECT_EQ(l.at(0).productId, 4);
         }},
        {"missing list stays none", JsonReadMode::Lenient, R"([{"productId":1}])", true,
         [](const List& l) { EXPECT_FALSE(l.at(0).storeIds.has_value()); }},
        {"empty array", JsonReadMode::Lenient, "[]", true,
         [](const List& l) { EXPECT_TRUE(l.empty()); }},
        {"object where an array is due", JsonReadMode::Lenient, R"({"productId":1})", false, {}},
        {"string for an int", JsonReadMode::Lenient, R"([{"discount":"15"}])", false, {}},
        {"null text is empty", JsonReadMode::Lenient, R"([{"name":null,"info":"x"}])", true,
         [](const List& l) {
             EXPECT_EQ(l.at(0).name, "");
             EXPECT_EQ(l.at(0).info, "x");
         }},
        {"truncated", JsonReadMode::Lenient, R"([{"productId":1)", false, {}},
    });
}

// Both key orders are tried because a reader that simply kept the first or the last matching key
// would pass one of them by luck.
TEST(JsonReader, ExactKeyWinsOverOneDifferingInCase) {
    for (const char* text : {R"([{"NAME":"b","name":"a"}])", R"([{"name":"a","NAME":"b"}])"}) {
        std::vector<Shop> shops;
        ASSERT_TRUE(Json::Read(text, shops, JsonReadMode::Lenient));
        EXPECT_EQ(shops.at(0).name, "a") << text;
    }
}

TEST(JsonReader, ProductIsReadWithExactNames) {
    // The key "cretorContactInfo" is spelled like the member it fills. Exact mode matches letter
    // for letter, so changing the spelling on one side alone would leave the field empty without
    // an error.
    const std::string full = R"({"id":9,"title":"T","template":2,"description":"D",
        "creatorName":"C","creatorDescription":"CD","cretorContactInfo":"CI","creatorImage":"I",
        "creatorVideo":"V","presentationTemplate":1,"markerWidth":30,"productAssets":[
        {"id":1,"url":"u1","type":1,"duration":5,"audioPath":"a1","hasAudio":true,
         "presentationTemplate":"template1"},
        {"id":2,"url":"u2","type":"video"},{"id":3,"type":"model"},{"id":4,"type":0}]})";
    // An enum may arrive as its number or as its exact name, so "Video" with a capital and true
    // are both refused. An int accepts 3.0 because the value is whole, but not 3.5, nor
    // 2147483648, which is one above the largest signed 32-bit number. Text that is empty, is not
    // JSON or goes on after the closing brace fails as well.
    RunCases<Product>({
        {"all keys", JsonReadMode::Exact, full, true,
         [](const Product& p) {
             EXPECT_EQ(p.id, 9);
             EXPECT_EQ(p.title, "T");
             // The key is plain "template"; the member needs the underscore because template is a
             // C++ keyword.
             EXPECT_EQ(p.template_, 2);
             EXPECT_EQ(p.cretorContactInfo, "CI");
             EXPECT_EQ(p.creatorImage, "I");
             EXPECT_EQ(p.presentationTemplate, 1);
             EXPECT_EQ(p.markerWidth, 30);
             // Must stop the check when the list is absent, since the next line dereferences the
             // optional.
             ASSERT_TRUE(p.productAssets.has_value());
             const auto& a = *p.productAssets;
             ASSERT_EQ(a.size(), 4u);
             // Assets 0 and 1 reach the same value by different routes, the number 1 and the name
             // "video". Asset 3 below gives 0 for image.
             EXPECT_EQ(a[0].type, AssetType::video);
             EXPECT_EQ(a[0].duration, 5);
             EXPECT_TRUE(a[0].hasAudio);
             EXPECT_EQ(a[0].audioPath, "a1");
             EXPECT_EQ(a[0].presentationTemplate, PresentationTemplate::template1);
             EXPECT_EQ(a[1].type, AssetType::video);
             EXPECT_EQ(a[2].type, AssetType::model);
             EXPECT_EQ(a[3].type, AssetType::image);
         }},
        {"capital MarkerWidth is another key", JsonReadMode::Exact, R"({"MarkerWidth":5,"ID":3})",
         true,
         [](const Product& p) {
             // The read still succeeds: in Exact mode "MarkerWidth" and "ID" are merely unknown
             // keys, so both members keep their zero.
             EXPECT_EQ(p.markerWidth, 0);
             EXPECT_EQ(p.id, 0);
         }},
        {"no asset list", JsonReadMode::Exact, R"({"id":1})", true,
         [](const Product& p) { EXPECT_FALSE(p.productAssets.has_value()); }},
        {"null asset list", JsonReadMode::Exact, R"({"productAssets":null})", true,
         [](const Product& p) { EXPECT_FALSE(p.productAssets.has_value()); }},
        {"enum name in another case",
         JsonReadMode::Exact,
         R"({"productAssets":[{"type":"Video"}]})",
         false,
         {}},
        {"enum of the wrong kind",
         JsonReadMode::Exact,
         R"({"productAssets":[{"type":true}]})",
         false,
         {}},
        {"array at the top", JsonReadMode::Exact, R"([{"id":1}])", false, {}},
        {"not JSON", JsonReadMode::Exact, "<html>502</html>", false, {}},
        {"empty text", JsonReadMode::Exact, "", false, {}},
        {"trailing garbage", JsonReadMode::Exact, R"({"id":1} x)", false, {}},
        {"int out of range", JsonReadMode::Exact, R"({"id":2147483648})", false, {}},
        {"whole number with a fraction part", JsonReadMode::Exact, R"({"id":3.0})", true,
         [](const Product& p) { EXPECT_EQ(p.id, 3); }},
        {"fractional int", JsonReadMode::Exact, R"({"id":3.5})", false, {}},
        {"bool of the wrong kind",
         JsonReadMode::Exact,
         R"({"productAssets":[{"hasAudio":1}]})",
         false,
         {}},
    });
}

// The path counts elements from zero: the first asset is valid and the second has an unknown enum
// name, hence productAssets[1].type.
TEST(JsonReader, ErrorNamesTheFieldPath) {
    Product product;
    auto result = Json::Read(R"({"productAssets":[{"id":1},{"type":"sound"}]})", product,
                             JsonReadMode::Exact);
    ASSERT_FALSE(result);
    ASSERT_FALSE(result);
    EXPECT_NE(result.ErrorText().find("productAssets[1].type"), std::string::npos)
        << result.ErrorText();
}

// A declared key replaces the member name entirely, but Lenient mode still ignores its case, so
// "ACCESS_TOKEN" fills AccessToken. Scope is filled by "SCOPE" through the same case rule. The
// expiry of 9000000000 does not fit in 32 bits, so ExpiresIn has to stay a 64-bit member.
TEST(JsonReader, DeclaredJsonNamesReplaceMemberNames) {
    RunCases<AccessTokenResponse>({
        {"the four declared keys and scope", JsonReadMode::Lenient,
         R"({"access_token":"A","refresh_token":"R","expires_in":3600,"token_type":"bearer","SCOPE":"s"})",
         true,
         [](const AccessTokenResponse& t) {
             EXPECT_EQ(t.AccessToken, "A");
             EXPECT_EQ(t.RefreshToken, "R");
             EXPECT_EQ(t.ExpiresIn, 3600);
             EXPECT_EQ(t.TokenType, "bearer");
             EXPECT_EQ(t.Scope, "s");
         }},
        {"member names fill nothing", JsonReadMode::Lenient,
         R"({"AccessToken":"A","refreshtoken":"R","ExpiresIn":5})", true,
         [](const AccessTokenResponse& t) {
             // "refreshtoken" differs from the member name only in case, so Lenient mode would
             // have filled the member if its name still counted as a key.
             EXPECT_EQ(t.AccessToken, "");
             EXPECT_EQ(t.RefreshToken, "");
             EXPECT_EQ(t.ExpiresIn, 0);
         }},
        {"declared name in another case", JsonReadMode::Lenient, R"({"ACCESS_TOKEN":"A"})", true,
         [](const AccessTokenResponse& t) { EXPECT_EQ(t.AccessToken, "A"); }},
        {"64-bit expiry", JsonReadMode::Lenient, R"({"expires_in":9000000000})", true,
         [](const AccessTokenResponse& t) { EXPECT_EQ(t.ExpiresIn, 9000000000LL); }},
    });
}

// With Exact matching, a body with lower-case keys reads successfully and leaves Error empty. A
// caller therefore has to look at the field and not only at the result.
TEST(JsonReader, OauthShapeNeedsCapitalisedKeys) {
    using Vantor::Rest::OauthErrorResponse;
    RunCases<OauthErrorResponse>({
        {"capitalised", JsonReadMode::Exact, R"({"Error":"x","Description":"y"})", true,
         [](const OauthErrorResponse& e) {
             EXPECT_EQ(e.Error, "x");
             EXPECT_EQ(e.Description, "y");
         }},
        {"standard lower-case body", JsonReadMode::Exact,
         R"({"error":"invalid_grant","error_description":"bad"})", true,
         [](const OauthErrorResponse& e) { EXPECT_EQ(e.Error, ""); }},
    });
}

// Reading assigns only the members whose keys occur and does not reset the record first. Callers
// that reuse a record keep its old values for missing keys.
TEST(JsonReader, MembersWithoutKeysKeepTheirValues) {
    Account account;
    account.username = "kept";
    account.achievementPoints = 5;
    ASSERT_TRUE(Json::Read(R"({"Level":"gold"})", account, JsonReadMode::Lenient));
    EXPECT_EQ(account.username, "kept");
    EXPECT_EQ(account.achievementPoints, 5);
    EXPECT_EQ(account.level, "gold");

    // In Exact mode "CouponCode" is an unknown key, so "Y" is expected although the other spelling
    // comes first.
    ProductDiscount discount;
    ASSERT_TRUE(
        Json::Read(R"({"CouponCode":"X","couponCode":"Y"})", discount, JsonReadMode::Exact));
    EXPECT_EQ(discount.couponCode, "Y");
}

TEST(JsonReader, MapsOfStringListsAndDeepInput) {
    struct WithMap {
        std::map<std::string, std::vector<std::string>> modelState;
        // Lists the key and the member it fills; a record needs this method for the reader to
        // reach its fields.
        void VisitFields(Engine::FieldVisitor& v) { Engine::Field(v, "modelState", modelState); }
    };
    WithMap record;
    ASSERT_TRUE(Json::Read(R"({"modelState":{"Email":["taken","bad"],"Name":[]}})", record,
                           JsonReadMode::Exact));
    EXPECT_EQ(record.modelState["Email"], (std::vector<std::string>{"taken", "bad"}));
    EXPECT_TRUE(record.modelState.at("Name").empty());
    // A single string is not promoted to a list of one.
    EXPECT_FALSE(Json::Read(R"({"modelState":{"Email":"taken"}})", record, JsonReadMode::Exact));

    // 100,000 open brackets must come back as a failed read and not exhaust the stack, as
    // unlimited recursion could. The second text puts 300 levels inside a known field, so the
    // nesting is met below the top of the record too.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(Json::Read(deep, record, JsonReadMode::Exact));
    const std::string nested =
        R"({"modelState":)" + std::string(300, '[') + std::string(300, ']') + "}";
    EXPECT_FALSE(Json::Read(nested, record, JsonReadMode::Lenient));
}

TEST(JsonReader, NullInPlaceOfTheWholeAnswerIsUnreadable) {
    using Map = std::map<std::string, std::string>;
    // Both modes and both ways in (text and a parsed value) refuse it.
    for (JsonReadMode mode : {JsonReadMode::Exact, JsonReadMode::Lenient}) {
        SCOPED_TRACE(mode == JsonReadMode::Exact ? "exact" : "lenient");
        Product product;
        std::vector<ProductInfo> list;
        AccessTokenResponse tokens;
        Map map;
        // The braced list is built before the loop body starts, so all six reads have finished by
        // the first check. A default-constructed ordered_json is null, which covers the entry that
        // takes a parsed value.
        for (auto result : {Json::Read("null", product, mode), Json::Read(" null ", list, mode),
                            Json::Read("null", tokens, mode), Json::Read("null", map, mode),
                            Json::ReadValue(nlohmann::ordered_json(), product, mode),
                            Json::ReadValue(nlohmann::ordered_json(), list, mode)}) {
            ASSERT_FALSE(result);
            EXPECT_NE(result.ErrorText().find("null"), std::string::npos) << result.ErrorText();
        }
    }
    // An optional answer may be absent; null members inside a record stay empty.
    std::optional<Product> maybe = Product{};
    // The optional starts with a value, so this shows that null clears it and does not merely
    // leave it alone.
    EXPECT_TRUE(Json::Read("null", maybe, JsonReadMode::Exact));
    EXPECT_FALSE(maybe.has_value());
    RunCases<Product>({
        {"null member record list", JsonReadMode::Exact, R"({"id":4,"productAssets":null})", true,
         [](const Product& p) {
             EXPECT_EQ(p.id, 4);
             EXPECT_FALSE(p.productAssets.has_value());
         }},
    });
    RunCases<std::vector<ProductInfo>>({
        {"null element", JsonReadMode::Lenient, R"([null,{"productId":2}])", true,
         [](const std::vector<ProductInfo>& l) {
             // The null element keeps its slot, so the product after it stays at index 1. Dropping
             // nulls would shift the elements that follow.
             ASSERT_EQ(l.size(), 2u);
             EXPECT_EQ(l[1].productId, 2);
         }},
    });
}
