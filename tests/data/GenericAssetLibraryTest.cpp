/*
 * Exercises a store of shared assets, keyed by id, that fetches what it lacks through an injected
 * download function and builds assets through an injected create function. Downloads parks the
 * callbacks of each request, so a test decides when, in what order and whether an answer comes. An
 * answer's data goes through the create function, and the asset is stored before the waiting
 * callers are called. Failures reach callers as a null asset or a shorter list, and leave a line
 * in the log that the capture sink lets tests look for.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/GenericAssetLibrary.h"

using Vantor::Framework::GenericAssetLibrary;
using Vantor::Framework::IAsset;

namespace {

struct Picture final : IAsset {
    // MakePicture leaves this at -1, so any other id on a downloaded picture was put there by the
    // library through SetId.
    int id{-1};
    std::string data;
    int Id() const override { return id; }
    void SetId(int value) override { id = value; }
};

using Library = GenericAssetLibrary<Picture, std::string>;

// Downloads that the test answers by hand, like HTTP answers arriving in later
// frames.
struct Downloads {
    struct Pending {
        int id;
        Library::DownloadSuccess ok;
        Library::DownloadError fail;
    };
    // Entries stay after they are answered, so an index is the position of a download in starting
    // order, counted over all ids.
    std::vector<Pending> pending;
    std::map<int, int> started;

    // The returned function holds a pointer to this object, which must therefore stay in place for
    // as long as a library may start downloads.
    Library::DownloadMethod Method() {
        return [this](int id, Library::DownloadSuccess ok, Library::DownloadError fail) {
            ++started[id];
            pending.push_back({id, std::move(ok), std::move(fail)});
        };
    }
    void Answer(std::size_t index, std::string data) {
        // Copied out because the callback may start another download, and the push_back that
        // follows could move the vector's elements while one of them is running.
        auto p = pending.at(index);
        p.ok(999, std::move(data)); // the id handed back is not used
    }
    void Fail(std::size_t index) {
        auto p = pending.at(index);
        p.fail();
    }
};

// The text "null" plays data that arrives well but yields no asset; any other text becomes the
// picture's data.
Library::CreateMethod MakePicture() {
    return [](std::string data, Library::AssetCallback done) {
        if (data == "null")
            return done(nullptr);
        auto picture = std::make_shared<Picture>();
        picture->data = std::move(data);
        done(picture);
    };
}

// The library is declared last and so destroyed first, while the log it points to and the
// downloads its method refers to still exist.
class GenericAssetLibraryTest : public ::testing::Test {
protected:
    Downloads downloads;
    // Grows with each GetAsset call that finds nothing stored, even when the call joins a download
    // already under way: four calls for id 5 make it 4 while only one download starts.
    int notExists{0};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> sink{std::make_shared<Engine::CaptureLogSink>()};
    std::unique_ptr<Library> library;

    void SetUp() override {
        library =
            std::make_unique<Library>(downloads.Method(), MakePicture(), [this] { ++notExists; });
        log.AddSink(sink);
        library->SetLog(&log);
    }
};

} // namespace

TEST_F(GenericAssetLibraryTest, WaitingCallersShareOneDownloadAndAreAnsweredInOrder) {
    std::vector<std::string> answers;
    for (int i = 0; i < 3; ++i)
        library->GetAsset(5, [&answers, i](std::shared_ptr<Picture> p) {
            answers.push_back(std::to_string(i) + ":" +
                              (p ? p->data + "#" + std::to_string(p->id) : "none"));
        });
    // A caller without a callback still counts as a request, and answering the download has to
    // pass over it.
    library->GetAsset(5, nullptr);
    EXPECT_EQ(downloads.started[5], 1);
    EXPECT_EQ(notExists, 4);
    EXPECT_TRUE(answers.empty());

    downloads.Answer(0, "png");
    // The "#5" is the requested id: neither the -1 of a new Picture nor the 999 that Answer passes
    // back.
    EXPECT_EQ(answers, (std::vector<std::string>{"0:png#5", "1:png#5", "2:png#5"}));

    // Now stored: answered at once, nothing downloaded, no not-exists call.
    std::shared_ptr<Picture> again;
    library->GetAsset(5, [&](std::shared_ptr<Picture> p) { again = p; });
    ASSERT_TRUE(again);
    EXPECT_EQ(again, library->GetStoredAsset(5));
    EXPECT_EQ(downloads.started[5], 1);
    EXPECT_EQ(notExists, 4);
}

TEST_F(GenericAssetLibraryTest, FailedOrEmptyDownloadsAnswerNoneAndLeaveTheIdAbsent) {
    int nones = 0;
    auto count = [&](std::shared_ptr<Picture> p) { nones += p ? 0 : 1; };
    library->GetAsset(1, count);
    library->GetAsset(1, count);
    // One failure answers both callers that were waiting on the shared download.
    downloads.Fail(0);
    EXPECT_EQ(nones, 2);
    EXPECT_TRUE(sink->Contains("OnGetAssetError id=1"));
    EXPECT_FALSE(library->GetStoredAsset(1));

    library->GetAsset(1, count);
    EXPECT_EQ(downloads.started[1], 2) << "an absent id downloads again";
    // The download itself succeeds here and the create function gives null, which must end like a
    // failure: the caller is answered and nothing is stored.
    downloads.Answer(1, "null");
    EXPECT_EQ(nones, 3);
    EXPECT_TRUE(sink->Contains("---- null assest"));
    EXPECT_FALSE(library->GetStoredAsset(1));
}

TEST_F(GenericAssetLibraryTest, CallbacksAddedWhileAnsweringAlsoRun) {
    std::vector<std::string> order;
    library->GetAsset(2, [&](std::shared_ptr<Picture>) {
        order.push_back("first");
        // Stored by now, so this one is answered at once, inside the first.
        library->GetAsset(2,
                          [&](std::shared_ptr<Picture> p) { order.push_back(p ? "nested" : "x"); });
    });
    library->GetAsset(2, [&](std::shared_ptr<Picture>) { order.push_back("second"); });
    downloads.Answer(0, "a");
    // "nested" comes before "second" because a stored asset is answered inside the call, not
    // queued behind the callers still waiting. The library must therefore stand being called again
    // while it works through them.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "nested", "second"}));
}

TEST_F(GenericAssetLibraryTest, MultipleRequestsAnswerOnceWhenAllAreHandled) {
    auto stored = std::make_shared<Picture>();
    stored->id = 10;
    library->AddOrUpdateAsset(stored);

    int calls = 0;
    std::optional<std::vector<std::shared_ptr<Picture>>> result;
    auto callback = [&](std::optional<std::vector<std::shared_ptr<Picture>>> r) {
        ++calls;
        result = std::move(r);
    };
    // Id 10 is stored and needs no download, 11 becomes download 0 and 12 download 1, and the
    // second 11 waits on download 0. The callback must hold until both downloads are settled.
    EXPECT_TRUE(library->GetMultipleAssets(std::vector<int>{11, 10, 11, 12}, callback));
    // Refused by the return value alone: the callback is not called, as the zero count of calls
    // below confirms.
    EXPECT_FALSE(library->GetMultipleAssets(std::vector<int>{10}, callback)) << "one at a time";
    EXPECT_EQ(downloads.started[11], 1) << "a repeated id is requested once";
    EXPECT_EQ(calls, 0);
    downloads.Answer(0, "eleven");
    EXPECT_EQ(calls, 0);
    // A failure also counts as handled, so it completes the request instead of leaving it open for
    // good.
    downloads.Fail(1);
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 3u); // 11, 10, 11 in id order; 12 failed
    EXPECT_EQ((*result)[0]->data, "eleven");
    EXPECT_EQ((*result)[1], stored);
    EXPECT_TRUE(sink->Contains("Getting asset 12"));

    // Stored ids answer before the call returns; a missing list answers none.
    calls = 0;
    EXPECT_TRUE(library->GetMultipleAssets(std::vector<int>{10}, callback));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(library->GetMultipleAssets(std::nullopt, callback));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(result);
}

TEST_F(GenericAssetLibraryTest, StoredAssetQueriesAndUpdates) {
    // A missing list, an empty list and a list of unknown ids all give no value, so a caller that
    // gets a list can rely on it having an entry.
    EXPECT_FALSE(library->GetStoredAssets(std::nullopt));
    EXPECT_FALSE(library->GetStoredAssets(std::vector<int>{}));
    EXPECT_FALSE(library->GetStoredAssets(std::vector<int>{1, 2}))
        << "none stored is none, not empty";

    // This overload takes a create function for the one call. No id was requested here, so the
    // function has to set it itself.
    library->AddOrUpdateAssets(std::vector<std::string>{"a", "b"},
                               [](std::string d, Library::AssetCallback done) {
                                   auto p = std::make_shared<Picture>();
                                   p->id = d == "a" ? 1 : 2;
                                   p->data = d;
                                   done(p);
                               });
    auto replacement = std::make_shared<Picture>();
    replacement->id = 2;
    replacement->data = "B";
    library->AddOrUpdateAsset(replacement);
    // The result follows the order asked for and skips what is not stored: 2, 3, 1 gives the
    // pictures of 2 and then 1. "B" shows that an update with a known id replaces the old asset.
    auto both = library->GetStoredAssets(std::vector<int>{2, 3, 1});
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[0]->data, "B");
    EXPECT_EQ((*both)[1]->data, "a");
    EXPECT_EQ(library->GetAllStoredAssets().size(), 2u);

    library->Clear();
    EXPECT_TRUE(library->GetAllStoredAssets().empty());
}

TEST_F(GenericAssetLibraryTest, WithoutDownloadMethodOrAfterDestructionNothingHangs) {
    // With no download method a missing asset can never arrive, so the caller is told none at once
    // instead of waiting.
    Library local(MakePicture(), nullptr);
    bool answered = false;
    local.GetAsset(4, [&](std::shared_ptr<Picture> p) { answered = !p; });
    EXPECT_TRUE(answered);

    library->GetAsset(8, [](std::shared_ptr<Picture>) { ADD_FAILURE() << "library is gone"; });
    // The parked callbacks outlive the library from here on. A caller still waiting is dropped
    // without an answer.
    library.reset();
    downloads.Answer(0, "late"); // must not touch the destroyed library
}

TEST(GenericAssetLibraryLog, WritesToTheRunningEnginesLogUnlessGivenOne) {
    // SetLog is not called in this test, so the lines can only arrive through the log of the
    // runtime, which is declared first and outlives the library.
    Engine::Runtime runtime;
    auto sink = std::make_shared<Engine::CaptureLogSink>();
    runtime.GetLog().AddSink(sink);
    Downloads downloads;
    Library library(downloads.Method(), MakePicture(), nullptr);
    library.GetMultipleAssets(std::vector<int>{5}, nullptr);
    downloads.Fail(0);
    EXPECT_TRUE(sink->Contains("Getting asset 5"));
    EXPECT_TRUE(sink->Contains("OnGetAssetError id=5"));
}

TEST_F(GenericAssetLibraryTest, AMultipleRequestFromInsideTheAnswerIsRefused) {
    // Answered at once (stored) and answered after a download: either way the
    // first request is still under way while its callback runs.
    auto stored = std::make_shared<Picture>();
    stored->id = 10;
    library->AddOrUpdateAsset(stored);
    struct Case {
        const char* name;
        std::vector<int> ids;
        bool download;
    };
    for (const Case& c : {Case{"stored", {10}, false}, Case{"downloaded", {20}, true}}) {
        SCOPED_TRACE(c.name);
        std::optional<bool> inner;
        // In the stored case the callback runs before this call returns; in the downloaded case it
        // runs inside Answer below.
        bool outer = library->GetMultipleAssets(c.ids, [&](auto) {
            inner = library->GetMultipleAssets(std::vector<int>{10}, nullptr);
        });
        EXPECT_TRUE(outer);
        if (c.download)
            downloads.Answer(downloads.pending.size() - 1, "twenty");
        ASSERT_TRUE(inner.has_value()) << "the callback did not run";
        EXPECT_FALSE(*inner) << "accepted while the first was still answering";
        // Id 10 is stored, so this request finishes within the call and leaves none open for the
        // next round.
        EXPECT_TRUE(library->GetMultipleAssets(std::vector<int>{10}, nullptr)) << "after it";
    }
}

TEST_F(GenericAssetLibraryTest, ALibraryDestroyedByTheMultipleAnswerIsLeftAlone) {
    bool answered = false;
    EXPECT_TRUE(library->GetMultipleAssets(std::vector<int>{30}, [&](auto) {
        answered = true;
        // This destroys the library while its own code is still on the call stack, so after
        // running the callback that code may not touch any member.
        library.reset();
    }));
    downloads.Answer(0, "thirty");
    EXPECT_TRUE(answered);
    EXPECT_FALSE(library);
}
