/*
 * Feeds scripted shop lists to the shops panel and checks the cards it builds, the data it leaves
 * behind and where its cancel button leads. The answer is scripted first, then the panel is opened
 * by the main view's button or a posted message, and the cards are examined once the answer has
 * been handled. SavedData is static state shared by panel and tests: Shops takes the fetched list,
 * ChosenShops filters the cards and ShopImages supplies pictures by id. Two parameterised suites
 * cover the filter and the failed fetches.
 */
#include "menu/ShopsPanel.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"
#include "platform/engine/Texture2D.h"

using Brindle::Framework::Data::SavedData;
using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

// The leading double slash belongs to the path under which requests are routed and counted, so it
// has to stay.
const char* const kShopsPath = "//api/v2/shops/en-GB";
const char* const kProductsPath = "//api/v2/products/en-GB";

// One shop record as the back end sends it; `extra` adds keys verbatim.
std::string Record(int id, const std::string& name, const std::string& extra = "") {
    // Nothing is escaped, and `extra` must bring its own leading comma. Record(3, "Absent") gives
    // {"shopId":3,"name":"Absent"}.
    return R"({"shopId":)" + std::to_string(id) + R"(,"name":")" + name + R"(")" + extra + "}";
}

class ShopsPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    void RouteShops(const std::string& body) {
        server.Route(kShopsPath, ScriptedResponse::Text(body, 200, "application/json"));
    }
    // The shops panel opened over the main view.
    void OpenShops() {
        Press(menu->m_ShopsButton);
        ASSERT_EQ(Shown(), (Roots{MainView, Shops}));
    }
    void OpenFromMainView() {
        StartOnMainView();
        OpenShops();
    }
    // Only shown cards are returned: the hidden template and cards hidden by the filter are left
    // out, whereas shops->m_Shops holds those filtered cards too.
    std::vector<ShopCard*> Cards() const { return CardsIn<ShopCard>(shops->m_ShopsContainer); }
    std::vector<int> ShownIds() const {
        std::vector<int> ids;
        for (const ShopCard* card : Cards())
            ids.push_back(card->m_Id);
        return ids;
    }
};

TEST_F(ShopsPanelTest, FromTheMainMenuEveryShopIsListedAndReplacesTheKnownShops) {
    // The ids are out of order on purpose of the check by rows: cards that were sorted by id would
    // fail it.
    RouteShops(JsonList({Record(4, "Dell", R"(,"address":"1 Main St","category":"Bakery")"),
                         Record(2, "Bay", R"(,"address":"2 Side St","category":"Books")"),
                         Record(9, "Cove", R"(,"address":"3 Back St","category":"Bikes")")}));
    StartOnMainView();
    // One known shop is planted so that replacing can be told from appending: the list must end
    // with 3 entries, not 4.
    SavedData::Shops = {Brindle::Framework::Data::Shop{}};
    OpenShops();
    EXPECT_TRUE(OverlayShown());
    ASSERT_TRUE(Settle());

    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(IsShown(shops->m_ShopTemplate));
    EXPECT_FALSE(IsShown(shops->m_FilterNote));
    struct Row {
        int id;
        const char* name;
        const char* address;
        const char* category;
    };
    const std::vector<Row> rows = {{4, "Dell", "1 Main St", "Bakery"},
                                   {2, "Bay", "2 Side St", "Books"},
                                   {9, "Cove", "3 Back St", "Bikes"}};
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), rows.size());
    ASSERT_EQ(SavedData::Shops.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(cards[i]->m_Id, rows[i].id);
        // m_Shops runs parallel to the shown cards as long as no filter hides one.
        EXPECT_EQ(shops->m_Shops[i].Get(), cards[i]);
        EXPECT_EQ(LabelOf(cards[i]->m_ShopNameLabel), rows[i].name);
        EXPECT_EQ(LabelOf(cards[i]->m_ShopAddressLabel), rows[i].address);
        EXPECT_EQ(LabelOf(cards[i]->m_ShopCategory), rows[i].category);
        EXPECT_EQ(SavedData::Shops[i].shopId, rows[i].id);
    }
    EXPECT_EQ(log->Count("No chosen shops"), rows.size()) << "one line per card";
    EXPECT_EQ(log->Count("Creating shops"), 1u);

    // Scrolled down, then opened again: the same list from the top, once.
    TestSupport::Live(shops->m_ShopsContainer).anchoredPosition.y = 300;
    bus->Post(MessageType::MenuShops);
    // Checked before Settle, because the scroll position is reset on opening and not when the new
    // list arrives.
    EXPECT_EQ(TestSupport::Live(shops->m_ShopsContainer).anchoredPosition.y, 0.0f);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownIds(), (std::vector<int>{4, 2, 9}));
    EXPECT_EQ(shops->m_Shops.size(), 3u);
    // Hidden objects count here as well, so cards left over from the first list would show up as 7
    // instead of 4.
    EXPECT_EQ(ObjectsIn<ShopCard>(shops->m_ShopsContainer), 4u) << "the template and 3 cards";

    CancelOf(Shops).Press();
    EXPECT_EQ(Shown(), Roots{MainView});
}

TEST_F(ShopsPanelTest, OpenedAgainBeforeTheFirstListArrivesOnlyTheSecondListIsShown) {
    auto slow =
        ScriptedResponse::Text(JsonList({Record(1, "A"), Record(2, "B")}), 200, "application/json");
    // The delay keeps the first answer away until the second opening has sent its own request.
    slow.delaySeconds = 0.2;
    server.Enqueue(kShopsPath, slow);
    server.Enqueue(kShopsPath,
                   ScriptedResponse::Text(JsonList({Record(7, "G")}), 200, "application/json"));
    OpenFromMainView();
    bus->Post(MessageType::MenuShops);
    ASSERT_TRUE(Settle());
    // Both requests went out, so shops 1 and 2 are missing because their late answer was dropped,
    // not because it was never asked for.
    EXPECT_EQ(RequestsTo(kShopsPath).size(), 2u);
    EXPECT_EQ(ShownIds(), std::vector<int>{7});
    EXPECT_EQ(shops->m_Shops.size(), 1u);
}

// Opened from a product card: only the product's shops stay shown, and the
// way back leads to the products with the filter emptied.
struct FilterCase {
    // Becomes part of the test's name, so it has to be unique and free of spaces and punctuation.
    const char* name;
    // Ids put into SavedData::ChosenShops; they need not occur in the server's list.
    std::vector<int> chosen;
    std::vector<int> shown;
};

// googletest finds this overload through the namespace of the type and prints the name in its
// messages instead of raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class ShopsFilterTest : public ShopsPanelTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(ShopsFilterTest, OnlyTheChosenShopsStayShownAndCancelLeadsBackToTheProducts) {
    RouteShops(JsonList({Record(1, "A"), Record(3, "C"), Record(5, "E"), Record(7, "G")}));
    // Cancel ends on the products panel, so that panel's list gets an answer as well.
    server.Route(kProductsPath, ScriptedResponse::Text("[]", 200, "application/json"));
    StartMenu();
    // Has to be set before the panel opens: the filter note is expected at once, ahead of the
    // list.
    SavedData::ChosenShops = GetParam().chosen;
    bus->Post(MessageType::MenuShops);
    EXPECT_TRUE(IsShown(shops->m_FilterNote));
    ASSERT_TRUE(Settle());

    EXPECT_EQ(ShownIds(), GetParam().shown);
    EXPECT_EQ(shops->m_Shops.size(), 4u) << "every shop has its card, hidden or not";
    for (int id : {1, 3, 5, 7}) {
        const bool chosen = std::find(GetParam().chosen.begin(), GetParam().chosen.end(), id) !=
                            GetParam().chosen.end();
        // Contains must be true exactly for the ids that were not chosen. The ids have one digit
        // each, so none is the beginning of another in this text search.
        EXPECT_EQ(
            log->Contains("Im not contained in the chosen shops i have ID: " + std::to_string(id)),
            !chosen)
            << id;
        // Each card logs this line once, chosen or not. The capital "I" keeps it apart from the "i
        // have ID" in the message above.
        EXPECT_EQ(log->Count("I have ID: " + std::to_string(id)), 1u) << id;
    }
    EXPECT_FALSE(log->Contains("No chosen shops"));

    CancelOf(Shops).Press();
    // Cancel empties the filter; left in place, it would still narrow the list at the next
    // opening.
    EXPECT_TRUE(SavedData::ChosenShops.empty());
    EXPECT_EQ(Shown(), Roots{Products});
}

// The list holds 1, 3, 5 and 7. Choosing 42 alone therefore shows no card, and choosing 42 and 5
// shows just 5: an unknown id is passed over without an error.
INSTANTIATE_TEST_SUITE_P(Menu, ShopsFilterTest,
                         testing::Values(FilterCase{"AProductsShops", {3, 7}, {3, 7}},
                                         FilterCase{"AnAbsentShop", {42}, {}},
                                         FilterCase{"AnAbsentAndAPresentShop", {42, 5}, {5}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ShopsPanelTest, MapAndPhoneGoThroughTheDeviceUnchangedAndNeedTheirValue) {
    // An empty value and a missing key must behave alike, hence the second and third records.
    RouteShops(
        JsonList({Record(1, "Both",
                         R"(,"googleMapUrl":"https://maps.example/?q=1%20Main&z=3",)"
                         R"("phone":"+30 210 123 4567")"),
                  Record(2, "Neither", R"(,"googleMapUrl":"","phone":"")"), Record(3, "Absent")}));
    OpenFromMainView();
    ASSERT_TRUE(Settle());
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 3u);
    for (ShopCard* bare : {cards[1], cards[2]}) {
        SCOPED_TRACE(bare->m_Id);
        EXPECT_FALSE(Interactable(bare->m_ShopMap));
        EXPECT_FALSE(Interactable(bare->m_ShopPhone));
        // Pressed although disabled; the empty URL list after the loop proves that nothing reached
        // the device.
        Press(bare->m_ShopMap);
        Press(bare->m_ShopPhone);
    }
    EXPECT_TRUE(device->OpenedUrls().empty());

    ASSERT_TRUE(Interactable(cards[0]->m_ShopMap));
    ASSERT_TRUE(Interactable(cards[0]->m_ShopPhone));
    Press(cards[0]->m_ShopMap);
    Press(cards[0]->m_ShopPhone);
    EXPECT_EQ(device->OpenedUrls(),
              (std::vector<std::string>{"https://maps.example/?q=1%20Main&z=3",
                                        "tel://+30 210 123 4567"}));
}

TEST_F(ShopsPanelTest, InfoShowsThePictureAndTheTextsOfTheLaterRecordOfAnId) {
    RouteShops(JsonList({Record(1, "First", R"(,"description":"first text")"),
                         Record(1, "Second", R"(,"description":"second text")"),
                         Record(2, "Other", R"(,"description":"other text")")}));
    const auto picture = std::make_shared<Engine::Texture2D>(6, 3);
    // Pictures are keyed by the shop id as text, and the 6 by 3 size gives the aspect ratio 6 / 3
    // = 2 expected below.
    SavedData::ShopImages["1"] = picture;
    OpenFromMainView();
    ASSERT_TRUE(Settle());
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 3u) << "both records of id 1 have a card";

    Press(cards[0]->m_ShopInfoButton);
    EXPECT_TRUE(IsShown(shops->m_ShopInfoPanel));
    // The pressed card belongs to "First", yet the texts are looked up by id, and under id 1 the
    // later record counts.
    EXPECT_EQ(LabelOf(shops->m_ShopName), "Second");
    EXPECT_EQ(LabelOf(shops->m_ShopInfo), "second text");
    EXPECT_TRUE(IsShown(shops->m_ShopImage));
    EXPECT_EQ(PictureOf(shops->m_ShopImage), picture.get());
    EXPECT_FLOAT_EQ(TestSupport::Live(shops->m_ShopImageFitter).aspectRatio, 2.0f);
    Press(shops->m_ShopInfoCancelButton);
    EXPECT_FALSE(IsShown(shops->m_ShopInfoPanel));

    // A shop whose picture never arrived shows its texts without one.
    Press(cards[2]->m_ShopInfoButton);
    EXPECT_EQ(LabelOf(shops->m_ShopName), "Other");
    EXPECT_EQ(LabelOf(shops->m_ShopInfo), "other text");
    // The image has to be hidden again here, or shop 2 would appear with the picture of shop 1.
    EXPECT_FALSE(IsShown(shops->m_ShopImage));

    // Opening the panel again closes the sub-panel.
    bus->Post(MessageType::MenuShops);
    EXPECT_FALSE(IsShown(shops->m_ShopInfoPanel));
    // Opening the panel again asked for the list once more; this lets that request finish within
    // the test.
    Settle();
}

// The list cannot be fetched: the reason is logged, the overlay goes and a
// pop-up says why; the panel stays so that its way back still works.
struct ListFailure {
    const char* name;
    TestSupport::ScriptedResponse answer;
    // Second line of the pop-up, after the fixed sentence that the shops could not be loaded.
    const char* reason;
    const char* logged; // null: the transport's own words
};

void PrintTo(const ListFailure& c, std::ostream* os) {
    *os << c.name;
}

class ShopsListFailureTest : public ShopsPanelTest,
                             public testing::WithParamInterface<ListFailure> {};

TEST_P(ShopsListFailureTest, TheReasonIsLoggedAndAPopUpShownOverThePanel) {
    server.Route(kShopsPath, GetParam().answer);
    StartOnMainView();
    SavedData::Shops = {Brindle::Framework::Data::Shop{}};
    OpenShops();
    // The reason follows the fixed sentence after a line break, whichever way the fetch failed.
    EXPECT_EQ(PopUpText(), std::string("The shops could not be loaded.\n") + GetParam().reason);
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Shown(), (Roots{MainView, Shops}));
    EXPECT_TRUE(Cards().empty());
    // The planted shop survives, since the known shops are replaced only by a list that did
    // arrive.
    EXPECT_EQ(SavedData::Shops.size(), 1u) << "the shops known before stay";
    if (GetParam().logged) {
        EXPECT_TRUE(log->Contains(GetParam().logged));
    }
    ClosePopUp();
    CancelOf(Shops).Press();
    EXPECT_EQ(Shown(), Roots{MainView});
}

// A readable error body supplies its own "Message" as the reason. HTML cannot be read as such, so
// the general sentence with the status 502 is used. Without any answer there is no status to
// report, and the log check is skipped.
INSTANTIATE_TEST_SUITE_P(
    Menu, ShopsListFailureTest,
    testing::Values(
        ListFailure{"Refused",
                    TestSupport::ScriptedResponse::Text(R"({"Code":503,"Message":"Closed today."})",
                                                        503, "application/json"),
                    "Closed today.", "HTTP 503"},
        ListFailure{"Garbage", TestSupport::ScriptedResponse::Text("<html>oops</html>", 502),
                    "The service gave an answer the app cannot read (502).", "HTTP 502"},
        ListFailure{"Unreachable", MenuRig::Unanswered(), "The service cannot be reached.",
                    nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
