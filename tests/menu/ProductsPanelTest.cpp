/*
 * Tests the products panel by opening it in a test menu whose back end is a scripted server. A
 * test first scripts the answers, then opens the panel from the main view, steps the runtime until
 * the requests are done, and checks the cards, sub-panels, saved data, log and the requests the
 * server received. Cards come from the JSON list, and their covers follow as separate requests, so
 * several tests turn on what happens between the two. Button presses on a card lead on to the
 * shops, info, discount, minigame and story paths. Two parameterised suites at the end cover lists
 * that fail to load and the choice of beacon sent with a discount request.
 */
#include "menu/ProductsPanel.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"
#include "beacons/BluetoothManager.h"

using Brindle::Framework::Beacons::BluetoothManager;
using Brindle::Framework::Data::SavedData;
using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

// The double slash at the front is part of the path as the server records it, because the recorded
// requests are compared with this string exactly.
const char* const kProductsPath = "//api/v2/products/en-GB";
const char* const kShopsPath = "//api/v2/shops/en-GB";
const char* const kLogActionPath = "/api/v2/analytics/log/create";
const char* const kDiscountPath = "/api/v2/discount/create";

// One product record as the back end sends it; `extra` adds keys verbatim.
std::string Record(int id, const std::string& name, int discount, const std::string& cover,
                   const std::string& extra = "") {
    // Nothing is escaped, so a name or cover must not hold quotes or backslashes, and `extra` must
    // bring its own leading comma. With id 5, name A, discount 5, cover u and extra `,"info":"B"`
    // the result is {"productId":5,"name":"A","discount":5,"cover":"u","info":"B"}.
    return R"({"productId":)" + std::to_string(id) + R"(,"name":")" + name + R"(","discount":)" +
           std::to_string(discount) + R"(,"cover":")" + cover + R"(")" + extra + "}";
}

// Answers have to be scripted before OpenFromMainView, since opening the panel is what sends the
// list request. Route sets the standing answer for a path, while Enqueue lines up answers that
// successive requests take in turn.
class ProductsPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    ScriptedResponse Json(const std::string& body, int status = 200) {
        return ScriptedResponse::Text(body, status, "application/json");
    }
    // A cover of w x h pixels at `path`.
    std::string Cover(const std::string& path, int w, int h) {
        // The route is set as a side effect, so a call nested in Record's arguments has the
        // picture in place before the list naming it can be served.
        server.Route(path, ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(w, h),
                                                   "image/png"));
        return server.Url(path);
    }
    // The menu on its main view, then the products panel opened over it.
    void OpenFromMainView(const Scene& scene = {}) {
        StartOnMainView(scene);
        Press(menu->m_OpenProductsButton);
        // A failed ASSERT leaves just this helper, not the test that called it, so the test runs
        // on after the failure is recorded.
        ASSERT_EQ(Shown(), (Roots{MainView, Products}));
    }
    // The hidden template is not among these. The pointers are raw and die with their cards, so
    // fetch them again after the panel has been reopened.
    std::vector<ProductCard*> Cards() const {
        return CardsIn<ProductCard>(products->m_ProductsContainer);
    }
    // The only card, once its cover has arrived.
    ProductCard& OnlyCard() {
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(Settle());
        const auto cards = Cards();
        if (cards.size() != 1) {
            ADD_FAILURE() << cards.size() << " cards";
            // There is no card to return a reference to, so the run stops here, after the count
            // has been reported.
            std::abort();
        }
        return *cards[0];
    }
};

TEST_F(ProductsPanelTest, OneCardPerRecordInTheBackEndsOrderWithItsCoverAtItsProportions) {
    struct Row {
        int id;
        const char* name;
        int discount;
        const char* label; // the discount as shown
        int w, h;
    };
    // The ids are out of order so that sorting by id or name would show. Discounts of 0 and -5
    // give an empty label, and 1 is the smallest value that gives a percentage. The four shapes
    // differ, with ratios of 2, 1/3, 1 and 1.5, so swapped covers would be noticed.
    const std::vector<Row> rows = {{3, "Cherry", 0, "", 8, 4},
                                   {1, "Apple", 1, "1%", 2, 6},
                                   {2, "Banana", -5, "", 5, 5},
                                   {9, "Date", 20, "20%", 3, 2}};
    std::vector<std::string> records;
    for (const Row& row : rows) {
        const std::string path = "/covers/" + std::to_string(row.id) + ".png";
        records.push_back(Record(row.id, row.name, row.discount, Cover(path, row.w, row.h)));
    }
    server.Route(kProductsPath, Json(JsonList(records)));
    OpenFromMainView();
    // Checked before any settling, while the list is still outstanding. The overlay must be gone
    // once everything has arrived.
    EXPECT_TRUE(OverlayShown());
    ASSERT_TRUE(Settle());

    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(IsShown(products->m_ProductTemplate));
    EXPECT_FALSE(IsShown(products->m_NoProductsLabel));
    const auto cards = Cards();
    // Fatal, because the loop below indexes the cards and the panel's own list by row.
    ASSERT_EQ(cards.size(), rows.size());
    ASSERT_EQ(products->m_Products.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const ProductCard& card = *cards[i];
        EXPECT_EQ(products->m_Products[i].Get(), &card) << "the list keeps the cards in order";
        EXPECT_EQ(card.m_Id, rows[i].id);
        EXPECT_EQ(LabelOf(card.m_ProductNameLabel), rows[i].name);
        EXPECT_EQ(LabelOf(card.m_ProductDiscount), rows[i].label);
        ASSERT_TRUE(card.m_ProductTexture);
        EXPECT_EQ(card.m_ProductTexture->Width(), rows[i].w);
        EXPECT_EQ(card.m_ProductTexture->Height(), rows[i].h);
        EXPECT_TRUE(IsShown(card.m_ProductImage));
        EXPECT_EQ(PictureOf(card.m_ProductImage), card.m_ProductTexture.get());
        // Width over height, divided as floats: the 2 x 6 cover gives 0.333, where integer
        // division would give 0.
        EXPECT_FLOAT_EQ(TestSupport::Live(card.m_Fitter).aspectRatio,
                        static_cast<float>(rows[i].w) / static_cast<float>(rows[i].h));
    }
    // The list first, then the covers in card order.
    std::vector<std::string> paths;
    for (const auto& request : server.Requests())
        paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{kProductsPath, "/covers/3.png", "/covers/1.png",
                                               "/covers/2.png", "/covers/9.png"}));
}

TEST_F(ProductsPanelTest, ReopeningLeavesOneCardPerRecordOfTheNewListFromTheTop) {
    const std::string cover = Cover("/c.png", 2, 2);
    // Three openings take these answers in turn: three cards, then two, then none.
    server.Enqueue(kProductsPath, Json(JsonList({Record(1, "A", 5, cover), Record(2, "B", 5, cover),
                                                 Record(3, "C", 5, cover)})));
    server.Enqueue(kProductsPath,
                   Json(JsonList({Record(7, "G", 5, cover), Record(8, "H", 5, cover)})));
    server.Enqueue(kProductsPath, Json("[]"));
    OpenFromMainView();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Cards().size(), 3u);

    // Scrolled down, with the info sub-panel open.
    TestSupport::Live(products->m_ProductsContainer).anchoredPosition.y = 420;
    Press(Cards()[0]->m_ProductInfoButton);
    ASSERT_TRUE(IsShown(products->m_ProductInfoPanel));
    // The message reopens the panel without the button. The checks up to the empty list run
    // without a step in between, so the reset has to be finished by the time Post returns.
    bus->Post(MessageType::MenuProducts);
    EXPECT_EQ(TestSupport::Live(products->m_ProductsContainer).anchoredPosition.y, 0.0f);
    EXPECT_FALSE(IsShown(products->m_ProductInfoPanel));
    EXPECT_FALSE(IsShown(products->m_ProductDiscountPanel));
    EXPECT_TRUE(products->m_Products.empty()) << "the old cards go at once";
    ASSERT_TRUE(Settle());

    std::vector<int> ids;
    for (const ProductCard* card : Cards())
        ids.push_back(card->m_Id);
    EXPECT_EQ(ids, (std::vector<int>{7, 8}));
    EXPECT_EQ(products->m_Products.size(), 2u);
    // The template and the two cards, nothing left from the first list.
    EXPECT_EQ(ObjectsIn<ProductCard>(products->m_ProductsContainer), 3u);

    // An empty list says so.
    bus->Post(MessageType::MenuProducts);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Cards().empty());
    EXPECT_TRUE(IsShown(products->m_NoProductsLabel));
    EXPECT_FALSE(OverlayShown());
}

TEST_F(ProductsPanelTest, OpenedAgainBeforeTheFirstListArrivesOnlyTheSecondListIsShown) {
    const std::string cover = Cover("/c.png", 2, 2);
    auto slow = Json(JsonList({Record(1, "A", 5, cover), Record(2, "B", 5, cover)}));
    // Holds the first list back so that the second opening happens while it is still pending. If
    // the late answer were used, cards 1 and 2 would appear beside card 7 or in place of it.
    slow.delaySeconds = 0.2;
    server.Enqueue(kProductsPath, slow);
    server.Enqueue(kProductsPath, Json(JsonList({Record(7, "G", 5, cover)})));
    OpenFromMainView();
    bus->Post(MessageType::MenuProducts);
    ASSERT_TRUE(Settle());
    // Both openings send a request of their own; the second does not wait for or reuse the first.
    EXPECT_EQ(RequestsTo(kProductsPath).size(), 2u);
    std::vector<int> ids;
    for (const ProductCard* card : Cards())
        ids.push_back(card->m_Id);
    EXPECT_EQ(ids, std::vector<int>{7});
    EXPECT_EQ(products->m_Products.size(), 1u);
}

TEST_F(ProductsPanelTest, ACardDestroyedBeforeItsCoverArrivesIgnoresIt) {
    // The late cover is 6 x 2 and the second card's is 2 x 4, so a mix-up would show as a width of
    // 6 and a ratio of 3 instead of 2 and 0.5.
    auto slow = ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(6, 2), "image/png");
    slow.delaySeconds = 0.3;
    server.Route("/slow.png", slow);
    server.Enqueue(kProductsPath, Json(JsonList({Record(1, "A", 5, server.Url("/slow.png"))})));
    server.Enqueue(kProductsPath, Json(JsonList({Record(2, "B", 5, Cover("/fast.png", 2, 4))})));
    OpenFromMainView();
    // Settle would wait for the slow cover as well. This stops as soon as the card exists, while
    // its picture is still missing.
    ASSERT_TRUE(StepUntil([this] { return products->m_Products.size() == 1; }));
    // A Ref reads as null once its object is destroyed, so it can be tested later, where a raw
    // pointer would dangle.
    const Engine::Ref<ProductCard> first = products->m_Products[0];
    // The request must have reached the server before the card goes, otherwise the test would not
    // cover an answer arriving for a destroyed card.
    ASSERT_TRUE(StepUntil([this] { return !RequestsTo("/slow.png").empty(); }))
        << "the cover is on its way";

    bus->Post(MessageType::MenuProducts);
    // One step lets the destruction take effect, well inside the 0.3 seconds for which the cover
    // is held back.
    runtime.Step();
    EXPECT_FALSE(first.Get()) << "the first card is gone before its cover";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RequestsTo("/slow.png").size(), 1u);

    ProductCard& card = OnlyCard();
    EXPECT_EQ(card.m_Id, 2);
    ASSERT_TRUE(card.m_ProductTexture);
    EXPECT_EQ(card.m_ProductTexture->Width(), 2) << "its own cover, not the late one";
    EXPECT_FLOAT_EQ(TestSupport::Live(card.m_Fitter).aspectRatio, 0.5f);
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
}

TEST_F(ProductsPanelTest, ACoverThatCannotBeFetchedOrReadLeavesTheCardWithoutAPicture) {
    server.Route("/gone.png", ScriptedResponse::Text("gone", 404));
    // The status and content type claim a picture but the body cannot be decoded, so this fails
    // later than the 404, at reading and not at fetching.
    server.Route("/text.png", ScriptedResponse::Text("no picture here", 200, "image/png"));
    server.Route(kProductsPath, Json(JsonList({Record(4, "D", 5, server.Url("/gone.png")),
                                               Record(6, "F", 5, server.Url("/text.png"))})));
    OpenFromMainView();
    ASSERT_TRUE(Settle());
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    for (ProductCard* card : cards) {
        SCOPED_TRACE(card->m_Id);
        EXPECT_FALSE(card->m_ProductTexture);
        EXPECT_FALSE(IsShown(card->m_ProductImage));
        Press(card->m_MinigameButton);
        // The id is still handed over without a cover, so a missing picture does not block the
        // minigame.
        EXPECT_EQ(SavedData::MinigameCouponId, card->m_Id);
        EXPECT_FALSE(SavedData::MinigameImage) << "no cover, no picture for the minigame";
    }
    EXPECT_TRUE(log->Contains("HTTP 404")) << "the failure is logged";
    EXPECT_EQ(LabelOf(cards[0]->m_ProductNameLabel), "D");

    // The info sub-panel shows the text without a picture.
    Press(cards[0]->m_ProductInfoButton);
    EXPECT_TRUE(IsShown(products->m_ProductInfoPanel));
    EXPECT_FALSE(IsShown(products->m_ProductInfoImage));
    // The record has no info key, so the description is empty and the two line breaks after the
    // name remain.
    EXPECT_EQ(LabelOf(products->m_ProductInfoText), "<b>D</b>\n\n");
}

TEST_F(ProductsPanelTest, TheShopsButtonNeedsStoreIdsAndNarrowsTheShopsToThem) {
    // The last press opens the shops view, which asks for its own list.
    server.Route(kShopsPath, Json("[]"));
    const std::string cover = Cover("/c.png", 2, 2);
    server.Route(kProductsPath,
                 Json(JsonList({Record(1, "None", 5, cover),
                                Record(2, "Empty", 5, cover, R"(,"storeIds":[])"),
                                Record(3, "Two", 5, cover, R"(,"storeIds":[3,7])")})));
    OpenFromMainView();
    ASSERT_TRUE(Settle());
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 3u);
    // A missing storeIds key and an empty array both leave the button locked.
    const std::vector<bool> pressable = {false, false, true};
    for (std::size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(Interactable(cards[i]->m_ShopsButton), pressable[i]) << cards[i]->m_Id;

    // A marker that matches none of the records, so the press on the locked button would be
    // noticed whether it cleared the list or overwrote it.
    SavedData::ChosenShops = {99};
    Press(cards[1]->m_ShopsButton);
    EXPECT_EQ(SavedData::ChosenShops, std::vector<int>{99}) << "a locked button does nothing";
    EXPECT_EQ(Shown(), (Roots{MainView, Products}));

    Press(cards[2]->m_ShopsButton);
    EXPECT_EQ(SavedData::ChosenShops, (std::vector<int>{3, 7}));
    EXPECT_EQ(Shown(), Roots{Shops});
}

TEST_F(ProductsPanelTest, InfoLogsTheViewAndShowsTheNameInBoldOverTheDescription) {
    server.Route(kLogActionPath, Json("{}"));
    server.Route(kProductsPath,
                 Json(JsonList({Record(5, "A", 5, Cover("/c.png", 4, 2), R"(,"info":"B")")})));
    OpenFromMainView();
    ProductCard& card = OnlyCard();

    Press(card.m_ProductInfoButton);
    EXPECT_TRUE(IsShown(products->m_ProductInfoPanel));
    EXPECT_EQ(LabelOf(products->m_ProductInfoText), "<b>A</b>\n\nB");
    EXPECT_EQ(PictureOf(products->m_ProductInfoImage), card.m_ProductTexture.get());
    EXPECT_FLOAT_EQ(TestSupport::Live(products->m_ProductInfoImageFitter).aspectRatio, 2.0f);
    // The view is logged by a request of its own, which has to finish before the server's record
    // is read.
    ASSERT_TRUE(Settle());
    const auto logged = RequestsTo(kLogActionPath);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "POST");
    EXPECT_EQ(logged[0].body, "ProductId=5&Action=View.Product");

    Press(products->m_CloseProductInfoButton);
    EXPECT_FALSE(IsShown(products->m_ProductInfoPanel));
    EXPECT_EQ(Shown(), (Roots{MainView, Products}));
}

TEST_F(ProductsPanelTest, ADiscountCodeIsShownUnchangedAndKeptAsACoupon) {
    // The leading space, the two trailing spaces and the markup would each reveal trimming or tag
    // stripping. The JSON below must carry the same text.
    const std::string code = " Ab-12 <i>x</i>  ";
    server.Route(kDiscountPath, Json(R"({"couponCode":" Ab-12 <i>x</i>  "})"));
    const std::string cover = Cover("/c.png", 3, 6);
    server.Route(kProductsPath, Json(JsonList({Record(5, "Lamp", 20, cover)})));
    OpenFromMainView();
    ProductCard& card = OnlyCard();

    Press(card.m_DiscountButton);
    // The sub-panel opens when the answer arrives, not on the press, so the test steps until it
    // shows.
    ASSERT_TRUE(StepUntil([this] { return IsShown(products->m_ProductDiscountPanel); }));
    EXPECT_EQ(LabelOf(products->m_ProductDiscountText), code);
    EXPECT_EQ(PictureOf(products->m_ProductDiscountImage), card.m_ProductTexture.get());
    EXPECT_FLOAT_EQ(TestSupport::Live(products->m_ProductDiscountImageFitter).aspectRatio, 0.5f);
    ASSERT_EQ(SavedData::UserCoupons.size(), 1u);
    const auto& coupon = SavedData::UserCoupons[0];
    EXPECT_EQ(coupon.id, 5);
    EXPECT_EQ(coupon.name, "Lamp");
    // Kept as text without the percent sign that a card's label adds.
    EXPECT_EQ(coupon.discount, "20");
    // The coupon stores the cover's address, not the loaded texture.
    EXPECT_EQ(coupon.imageUrl, cover);
    EXPECT_EQ(coupon.code, code);

    Press(products->m_CloseProductDiscountButton);
    EXPECT_FALSE(IsShown(products->m_ProductDiscountPanel));
    // Without a scanner in the scene the request goes without a beacon.
    const auto asked = RequestsTo(kDiscountPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].body, "ProductId=5");
}

TEST_F(ProductsPanelTest, AFailedDiscountRequestShowsNothingAndSaysWhyInTheLog) {
    server.Route(kDiscountPath, Json(R"({"message":"No discount today."})", 400));
    server.Route(kProductsPath, Json(JsonList({Record(5, "Lamp", 20, Cover("/c.png", 2, 2))})));
    OpenFromMainView();
    Press(OnlyCard().m_DiscountButton);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RequestsTo(kDiscountPath).size(), 1u);
    EXPECT_FALSE(IsShown(products->m_ProductDiscountPanel));
    EXPECT_TRUE(SavedData::UserCoupons.empty());
    // Unlike a failed product list, a refused discount raises no pop-up; the log is where it can
    // be seen.
    EXPECT_FALSE(PopUpPending());
    EXPECT_TRUE(log->Contains("No discount code for 5")) << "the refusal is logged";
}

TEST_F(ProductsPanelTest, PlayTakesTheCoverToTheMinigameAndStoryOpensTheStoryPanel) {
    server.Route(kProductsPath, Json(JsonList({Record(6, "F", 5, Cover("/c.png", 2, 2))})));
    OpenFromMainView();
    ProductCard& card = OnlyCard();

    Press(card.m_MinigameButton);
    EXPECT_EQ(SavedData::MinigameCouponId, 6);
    ASSERT_TRUE(SavedData::MinigameImage);
    // The minigame gets the very texture the card holds, not a second download or a copy.
    EXPECT_EQ(SavedData::MinigameImage, card.m_ProductTexture);
    // The scene change is observed as a posted name. The menu stays in place, so the same card can
    // be used for the story press below.
    EXPECT_EQ(scenePosts, std::vector<std::string>{"Minigame-Stackblocks-New"});

    Press(card.m_StoryButton);
    EXPECT_EQ(SavedData::StoryCouponId, 6);
    EXPECT_EQ(Shown(), Roots{Story});
}

// The list cannot be fetched: the panel goes with the overlay, and a pop-up
// says which list is missing and why.
struct ListFailure {
    // Becomes the suffix of the test's name, so it must be unique within the suite and made of
    // characters GoogleTest accepts there.
    const char* name;
    TestSupport::ScriptedResponse answer;
    // The second line of the pop-up; the first line is the same in all cases.
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const ListFailure& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from a GoogleTest test class, so only the parameter interface is
// added. TestWithParam would bring in a second Test base.
class ProductsListFailureTest : public ProductsPanelTest,
                                public testing::WithParamInterface<ListFailure> {};

TEST_P(ProductsListFailureTest, ThePanelGoesWithTheOverlayAndAPopUpSaysWhy) {
    server.Route(kProductsPath, GetParam().answer);
    OpenFromMainView();
    EXPECT_EQ(PopUpText(), std::string("The products could not be loaded.\n") + GetParam().reason);
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Shown(), Roots{MainView});
    EXPECT_TRUE(Cards().empty());
    ClosePopUp();
    // Closing one pop-up leaves none waiting, so the failure was reported once.
    EXPECT_FALSE(PopUpPending());
}

// The reason comes from one of three places: the Message of a readable JSON error, a fixed
// sentence with the status code when the body cannot be parsed, or a fixed sentence when no answer
// comes at all.
INSTANTIATE_TEST_SUITE_P(
    Menu, ProductsListFailureTest,
    testing::Values(
        ListFailure{
            "Refused",
            TestSupport::ScriptedResponse::Text(
                R"({"Code":503,"Message":"The catalogue is closed."})", 503, "application/json"),
            "The catalogue is closed."},
        ListFailure{"Garbage", TestSupport::ScriptedResponse::Text("<html>oops</html>", 502),
                    "The service gave an answer the app cannot read (502)."},
        ListFailure{"Unreachable", MenuRig::Unanswered(), "The service cannot be reached."}),
    [](const auto& test) { return std::string(test.param.name); });

// The discount request names the beacon of the shop the user stands in: the
// last device in the scanner's table whose address is some shop's beacon,
// compared exactly. The scanner has heard 03, then 01, then a lower-case 02.
struct BeaconCase {
    const char* name;
    std::vector<std::string> shopBeacons;
    // Already percent-encoded, with each colon as %3A. An empty optional means the field is left
    // out of the form altogether, not sent empty.
    std::optional<std::string> sent; // BeaconId as the form carries it
};

void PrintTo(const BeaconCase& c, std::ostream* os) {
    *os << c.name;
}

class ProductsBeaconTest : public ProductsPanelTest,
                           public testing::WithParamInterface<BeaconCase> {
protected:
    void HearThreeDevices() {
        // The staggered start times 0.6, 0.7 and 0.8 fix the order in which the devices enter the
        // table: 03, 01, then the lower-case 02.
        UseRadio(R"({"devices":[)"
                 R"({"address":"C4:00:00:00:00:03","name":"three","from":0.6},)"
                 R"({"address":"C4:00:00:00:00:01","name":"one","from":0.7},)"
                 R"({"address":"c4:00:00:00:00:02","name":"two","from":0.8}]})");
        server.Route(kDiscountPath, Json(R"({"couponCode":"C"})"));
        server.Route(kProductsPath, Json(JsonList({Record(5, "Lamp", 20, Cover("/c.png", 2, 2))})));
        OpenFromMainView({.scanner = true});
        TestSupport::Live(BluetoothManager::s_Instance).Init();
        // All three must be in the table before the button is pressed, or the last match could be
        // a different device.
        ASSERT_TRUE(StepUntil([] {
            return TestSupport::Live(BluetoothManager::s_Instance).ScannedDevices().size() == 3;
        }));
    }
};

TEST_P(ProductsBeaconTest, TheLastScannedShopBeaconIsSent) {
    HearThreeDevices();
    // The shops are filled in after the panel has opened, so the beacon has to be chosen at the
    // press and not when the list loads.
    SavedData::Shops.clear();
    for (const std::string& beacon : GetParam().shopBeacons) {
        Brindle::Framework::Data::Shop shop;
        // The size is read before the push, so ids run 1, 2 and so on.
        shop.shopId = static_cast<int>(SavedData::Shops.size()) + 1;
        shop.beaconId = beacon;
        SavedData::Shops.push_back(shop);
    }
    Press(OnlyCard().m_DiscountButton);
    ASSERT_TRUE(StepUntil([this] { return IsShown(products->m_ProductDiscountPanel); }));
    const auto asked = RequestsTo(kDiscountPath);
    ASSERT_EQ(asked.size(), 1u);
    // With no match the body is just "ProductId=5", and the discount panel has still opened, so a
    // beacon is not required for a code. The optional is dereferenced only when it holds a value.
    EXPECT_EQ(asked[0].body,
              "ProductId=5" + (GetParam().sent ? "&BeaconId=" + *GetParam().sent : std::string()));
}

// In the first case 01 and 03 both match, and 01 wins because it was heard later. The shops list
// 01 first, so taking the last matching shop would wrongly give 03. In the third case the
// lower-case 02 beats 03 for the same reason, while its upper-case spelling in the fourth matches
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Menu, ProductsBeaconTest,
    testing::Values(
        BeaconCase{"LaterInTheTableWinsWhateverTheShopOrder",
                   {"C4:00:00:00:00:01", "C4:00:00:00:00:03"},
                   "C4%3A00%3A00%3A00%3A00%3A01"},
        BeaconCase{
            "OneMatch", {"FF:FF:FF:FF:FF:FF", "C4:00:00:00:00:03"}, "C4%3A00%3A00%3A00%3A00%3A03"},
        BeaconCase{"LowerCaseAddressMatchesOnlyItsOwnCase",
                   {"c4:00:00:00:00:02", "C4:00:00:00:00:03"},
                   "c4%3A00%3A00%3A00%3A00%3A02"},
        BeaconCase{"UpperCaseBeaconIsNotTheLowerCaseAddress", {"C4:00:00:00:00:02"}, std::nullopt},
        BeaconCase{"NoShopBeaconHeard", {"FF:FF:FF:FF:FF:FF"}, std::nullopt},
        BeaconCase{"NoShops", {}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
