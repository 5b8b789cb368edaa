/*
 * Drives the coupons panel through the menu's own buttons and reads back the cards it builds.
 * Coupons are put into the static SavedData::UserCoupons before the panel is opened, because
 * opening is what turns them into cards. Button presses on a card are judged by what they leave in
 * SavedData, by the scenes posted and by the views shown. The last test fills the list the long
 * way, through a product card and scripted server answers.
 */
#include "menu/CouponsPanel.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"
#include "platform/engine/Texture2D.h"

using Brindle::Framework::Data::Coupon;
using Brindle::Framework::Data::SavedData;
using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

class CouponsPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    // The coupons panel opened over the main view.
    void OpenCoupons() {
        // The main view must be showing, since its button is pressed and it stays visible under
        // the panel. A failed ASSERT leaves only this helper, so the calling test would carry on.
        Press(menu->m_OpenCouponsButton);
        ASSERT_EQ(Shown(), (Roots{MainView, Coupons}));
    }
    std::vector<CouponCard*> Cards() const {
        return CardsIn<CouponCard>(coupons->m_CouponsContainer);
    }
};

TEST_F(CouponsPanelTest, NoCouponShowsTheEmptyListLabelAndNoCard) {
    StartOnMainView();
    OpenCoupons();
    EXPECT_TRUE(IsShown(coupons->m_NoCouponsLabel));
    EXPECT_TRUE(Cards().empty());
    EXPECT_TRUE(coupons->m_Coupons.empty());
    EXPECT_FALSE(IsShown(coupons->m_CouponTemplate));
    CancelOf(Coupons).Press();
    EXPECT_EQ(Shown(), Roots{MainView});
    EXPECT_TRUE(server.Requests().empty()) << "the panel asks the back end nothing";
}

TEST_F(CouponsPanelTest, EachCouponOnceWithItsDiscountAsItComesAndItsCode) {
    StartOnMainView();
    // The discount is free text: it is neither parsed nor trimmed, and a percent sign is simply
    // added, so " 1.5 off" is shown as " 1.5 off%".
    SavedData::UserCoupons = {{7, "Lamp", "20", "http://x/7.png", "LAMP-20"},
                              {3, "Mug", " 1.5 off", "", "m 3"}};
    OpenCoupons();
    struct Row {
        int id;
        const char* name;
        const char* discount;
        const char* code;
    };
    const std::vector<Row> rows = {{7, "Lamp", "20%", "LAMP-20"}, {3, "Mug", " 1.5 off%", "m 3"}};
    // Each pass checks the open panel, then closes and reopens it for the next pass, so cards that
    // pile up or lose their order would show on the second pass.
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        EXPECT_FALSE(IsShown(coupons->m_NoCouponsLabel));
        EXPECT_FALSE(IsShown(coupons->m_CouponTemplate));
        const auto cards = Cards();
        ASSERT_EQ(cards.size(), rows.size());
        ASSERT_EQ(coupons->m_Coupons.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The panel's own list must refer to the very objects in the container, in the same
            // order.
            EXPECT_EQ(coupons->m_Coupons[i].Get(), cards[i]);
            EXPECT_EQ(cards[i]->m_Id, rows[i].id);
            EXPECT_EQ(LabelOf(cards[i]->m_ProductNameLabel), rows[i].name);
            EXPECT_EQ(LabelOf(cards[i]->m_Discount), rows[i].discount);
            EXPECT_EQ(LabelOf(cards[i]->m_CouponCode), rows[i].code);
        }
        // Scrolled down, back out, and in again.
        TestSupport::Live(coupons->m_CouponsContainer).anchoredPosition.y = 250;
        CancelOf(Coupons).Press();
        OpenCoupons();
        // Reopening puts the list back at its top: the offset of 250 set above must not survive.
        EXPECT_EQ(TestSupport::Live(coupons->m_CouponsContainer).anchoredPosition.y, 0.0f);
        runtime.Step();
    }
    // The template and one card per coupon, nothing left from earlier openings.
    EXPECT_EQ(ObjectsIn<CouponCard>(coupons->m_CouponsContainer), 3u);

    // A coupon received meanwhile is listed at the next opening.
    SavedData::UserCoupons.push_back({9, "Vase", "5", "", "V"});
    CancelOf(Coupons).Press();
    OpenCoupons();
    // ASSERT rather than EXPECT, because the next line would index past the end of a shorter list.
    ASSERT_EQ(Cards().size(), 3u);
    EXPECT_EQ(Cards()[2]->m_Id, 9);
}

TEST_F(CouponsPanelTest, StoryIsAboutTheCouponsIdAndTheMinigameGetsItsProductPicture) {
    StartOnMainView();
    const auto picture = std::make_shared<Engine::Texture2D>(4, 4);
    // Pictures are keyed by the id as text, so coupon 7 finds this one and coupon 8 finds none.
    SavedData::ProductImages["7"] = picture;
    SavedData::UserCoupons = {{7, "Lamp", "20", "", "A"}, {8, "Bowl", "10", "", "B"}};
    OpenCoupons();
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);

    Press(cards[0]->m_MinigameButton);
    EXPECT_EQ(SavedData::MinigameCouponId, 7);
    EXPECT_EQ(SavedData::MinigameImage, picture);
    Press(cards[1]->m_MinigameButton);
    EXPECT_EQ(SavedData::MinigameCouponId, 8);
    // The first press left a picture here, so the second has to clear it; otherwise coupon 8 would
    // be played with the picture of product 7.
    EXPECT_FALSE(SavedData::MinigameImage) << "no picture was fetched for product 8";
    EXPECT_EQ(scenePosts,
              (std::vector<std::string>{"Minigame-Stackblocks-New", "Minigame-Stackblocks-New"}));

    // Reset first, so that the 8 below can only come from this press.
    SavedData::StoryCouponId = 0;
    Press(cards[1]->m_StoryButton);
    EXPECT_EQ(SavedData::StoryCouponId, 8);
    EXPECT_EQ(Shown(), Roots{Story});
}

TEST_F(CouponsPanelTest, ACodeReceivedOnAProductCardIsListedHere) {
    server.Route("/c.png", ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(2, 2),
                                                   "image/png"));
    // Both slashes belong to the path the app asks for; the discount route below has just one.
    server.Route("//api/v2/products/en-GB",
                 ScriptedResponse::Text(R"([{"productId":5,"name":"Lamp","discount":20,"cover":")" +
                                            server.Url("/c.png") + R"("}])",
                                        200, "application/json"));
    server.Route("/api/v2/discount/create",
                 ScriptedResponse::Text(R"({"couponCode":"LAMP-5"})", 200, "application/json"));
    StartOnMainView();
    Press(menu->m_OpenProductsButton);
    // The product cards are built from the server's answer, so they can be counted only once the
    // requests have finished.
    ASSERT_TRUE(Settle());
    const auto offered = CardsIn<ProductCard>(products->m_ProductsContainer);
    ASSERT_EQ(offered.size(), 1u);
    Press(offered[0]->m_DiscountButton);
    ASSERT_TRUE(Settle());

    // Leads back from the products to the main view, which OpenCoupons() needs for its button and
    // its check.
    bus->Post(MessageType::MenuMain);
    OpenCoupons();
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    // The server's answer held only the code. Id, name and discount are taken from the product,
    // whose number 20 becomes "20%".
    EXPECT_EQ(cards[0]->m_Id, 5);
    EXPECT_EQ(LabelOf(cards[0]->m_ProductNameLabel), "Lamp");
    EXPECT_EQ(LabelOf(cards[0]->m_Discount), "20%");
    EXPECT_EQ(LabelOf(cards[0]->m_CouponCode), "LAMP-5");
}

} // namespace
