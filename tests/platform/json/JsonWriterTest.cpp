/*
 * Serialises records with Json::ToJson and Json::Write and checks the output by lookup, by reading
 * it back and by parsing it again.
 */
#include <gtest/gtest.h>

#include "data/AccessTokenResponse.h"
#include "data/Product.h"
#include "platform/json/Json.h"

using namespace Brindle::Framework::Data;
using Platform::Json;
using Platform::JsonReadMode;

TEST(JsonWriter, WritesMemberNamesAndReadsBackExactly) {
    Product product;
    product.id = 4;
    // The quote and the line break must be escaped, or the text would not read back.
    product.title = "Ti\"tle\n";
    product.template_ = 1;
    product.productAssets = std::vector<ProductAsset>{{}, {}};
    (*product.productAssets)[1].type = AssetType::model;
    (*product.productAssets)[1].hasAudio = true;

    const auto json = Json::ToJson(product);
    EXPECT_EQ(json.at("template"), 1);
    // Enums go out as numbers, model as 2, which the reader accepts as well as names.
    EXPECT_EQ(json.at("productAssets").at(1).at("type"), 2);
    EXPECT_EQ(json.begin().key(), "id"); // fields in declaration order

    Product back;
    ASSERT_TRUE(Json::Read(Json::Write(product), back, JsonReadMode::Exact));
    EXPECT_EQ(back.title, product.title);
    EXPECT_EQ(back.template_, 1);
    ASSERT_TRUE(back.productAssets);
    EXPECT_EQ((*back.productAssets)[1].type, AssetType::model);
    EXPECT_TRUE((*back.productAssets)[1].hasAudio);
}

TEST(JsonWriter, AbsentValuesAndBadBytes) {
    Product product;
    // The byte 0xFF cannot occur in valid UTF-8.
    product.title = std::string("bad \xff byte");
    const auto text = Json::Write(product);
    // An absent optional is written as null, not left out.
    EXPECT_NE(text.find(R"("productAssets":null)"), std::string::npos) << text;
    nlohmann::ordered_json parsed;
    EXPECT_TRUE(Json::Parse(text, parsed)) << "writer output must stay valid JSON";

    Vantor::Framework::Api::AccessTokenResponse token;
    // Writing uses the member name although reading expects "access_token", so this record does
    // not survive a round trip.
    EXPECT_TRUE(Json::ToJson(token).contains("AccessToken"));
}
