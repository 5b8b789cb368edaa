/*
 * Runs the credential store against a live keyring daemon on a private bus. The fixture builds the
 * daemon rig, the session environment and a captured log; tests act through the store, then check
 * the outcome by reading the keyring over the rig's own connection or by matching the captured
 * warnings. Several tests stop, freeze or lock the keyring midway to see how calls fail and how
 * long that takes. The last two stand outside the fixture because they need a keyring without a
 * default collection, or no bus.
 */
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/credentials/KeyringRig.h"
#include "platform/credentials/SecretServiceCredentialStore.h"
#include "platform/credentials/SessionBusEnvironment.h"
#include "platform/engine/Log.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::SecretServiceCredentialStore;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

// The fixture's destructor searches the log for these two values, so a test that should be covered
// by that check has to store one of them.
const std::string kPassword = "correct horse battery staple";
const std::string kToken = "tok-8c1f0e7d5b3a49f2a6e4c2b0d9f7e5c3";
constexpr const char* kSchema = SecretServiceCredentialStore::kSchemaName;

class SecretServiceCredentialStoreTest : public ::testing::Test {
protected:
    SecretServiceCredentialStoreTest() { log.AddSink(capture); }
    // Runs after each fixture test, including failed ones, while the members are still alive.
    // EXPECT is used because GoogleTest's fatal assertions can't be used in a destructor.
    ~SecretServiceCredentialStoreTest() override {
        for (const auto& entry : capture->Entries())
            for (const auto& secret : {kPassword, kToken})
                EXPECT_THAT(entry.message, Not(HasSubstr(secret))) << "a value reached the log";
    }

    // The order matters: missing programs also leave the rig not running, so checking Running()
    // first would turn a skip into a failure.
    void SetUp() override {
        if (const auto missing = TestSupport::KeyringRig::MissingPrograms(); !missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_TRUE(rig.Running()) << rig.Problem();
    }

    // A failure is recorded without ending the test, since ASSERT can't be used in a function that
    // returns a value; callers get null and must ASSERT on it before going on.
    std::unique_ptr<SecretServiceCredentialStore>
    Open(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        auto store = SecretServiceCredentialStore::Open(&log, {timeout});
        EXPECT_TRUE(store) << store.ErrorText();
        return store ? store.ReleaseValue() : nullptr;
    }

    // Collects from the start of the test, so the exact counts below cover each call made so far,
    // and entries of other levels don't disturb them.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines;
        for (const auto& entry : capture->Entries())
            if (entry.level == Engine::LogLevel::Warning)
                lines.push_back(entry.message);
        return lines;
    }

    // Declaration order is the set-up order: the rig needs the folder, and the session environment
    // needs the rig. Teardown runs in reverse, so the folder outlives the daemon that writes into
    // it.
    TestSupport::ScratchFolder folder{"brindle-keyring"};
    TestSupport::KeyringRig rig{folder.Path()};
    TestSupport::SessionBusEnvironment session{rig};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
};

// Read over D-Bus without libsecret: the item is where a keyring manager
// finds it, named for the app and the key, and nothing else is stored.
TEST_F(SecretServiceCredentialStoreTest, KeepsOneItemPerKeyInTheDefaultCollection) {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Set("Password", "first"));
    ASSERT_TRUE(store->Set("Password", kPassword));
    ASSERT_TRUE(store->Set("Token", kToken));

    const auto items = rig.Items(kSchema, "Password");
    // Must be fatal, as the lines below index items[0].
    ASSERT_EQ(items.size(), 1u) << "a second Set must replace the item";
    EXPECT_EQ(items[0].value, kPassword);
    EXPECT_EQ(items[0].label, "Brindle: Password");
    // An item's object path lies beneath that of its collection, so the prefix shows where it was
    // stored.
    EXPECT_THAT(items[0].path, ::testing::StartsWith(rig.DefaultCollection() + "/"));
    EXPECT_EQ(items[0].attributes.at("key"), "Password");
    EXPECT_EQ(items[0].attributes.at("xdg:schema"), kSchema);

    // A store of another run, on its own connection, sees the same items.
    auto later = Open();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->Get("Password"), kPassword);
    ASSERT_TRUE(later->Delete("Password"));
    EXPECT_TRUE(rig.Items(kSchema, "Password").empty());
    // Deleted through `later` but read through `store`: the first store must not answer from a
    // copy of its own. The final check also shows that a key that isn't there gives nullopt
    // without a warning.
    EXPECT_EQ(store->Get("Password"), std::nullopt);
    EXPECT_EQ(rig.Items(kSchema, "Token").at(0).value, kToken);
    // The message is evaluated only when the expectation fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// D-Bus strings must be valid UTF-8 without zero bytes, so other bytes are written as %XX, as are
// control characters. Valid text beyond ASCII stays as it is. The percent sign is escaped too,
// which keeps keys apart: "%" gives "%25", while a key that is already "%25" gives "%2525".
TEST_F(SecretServiceCredentialStoreTest, KeysOfAnyBytesGetOneAttributeTextEach) {
    struct Case {
        std::string key;
        std::string text;
    };
    const Case cases[] = {
        {"Password", "Password"},
        {"schlüssel ✓ 密码", "schlüssel ✓ 密码"},
        {"100%", "100%25"},
        {"%25", "%2525"},
        {std::string("nul\0", 4), "nul%00"},
        {"tab\tline\n\x7f", "tab%09line%0A%7F"},
        {"\xff\xfe", "%FF%FE"},
        {"cut \xc3", "cut %C3"},
        {"\xed\xa0\x80", "%ED%A0%80"}, // a UTF-16 surrogate is not UTF-8
    };
    auto store = Open();
    ASSERT_TRUE(store);
    for (const auto& [key, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SecretServiceCredentialStore::AttributeText(key), text);
        ASSERT_TRUE(store->Set(key, "value of " + text));
        // Looks the item up by the escaped text, which shows that Set stores what AttributeText
        // returns; the label carries the same text, not the raw key.
        const auto items = rig.Items(kSchema, text);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].value, "value of " + text);
        EXPECT_EQ(items[0].label, "Brindle: " + text);
    }
}

// The daemon gone: every call fails at once with a line saying so, and the
// store finds the daemon again when it comes back.
TEST_F(SecretServiceCredentialStoreTest, AKeyringThatWentAwayFailsUntilItIsBack) {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Set("Password", kPassword));
    rig.StopDaemon();

    const auto started = Clock::now();
    EXPECT_EQ(store->Get("Password"), std::nullopt);
    EXPECT_FALSE(store->Set("Password", kToken));
    EXPECT_FALSE(store->Delete("Password"));
    // All three calls together must take less than the 5000 ms that Open() allows one of them, so
    // none can have waited for its deadline.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    const auto warnings = Warnings();
    // One warning for each failed call, in call order, which the indexes below rely on.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_THAT(warnings[0], HasSubstr("cannot read \"Password\" from the keyring: no secret "
                                       "service (org.freedesktop.secrets) runs"));
    EXPECT_THAT(warnings[1], HasSubstr("cannot store \"Password\""));
    EXPECT_THAT(warnings[2], HasSubstr("cannot remove \"Password\""));

    // The same store object is used again without reopening. The Set of kToken failed while the
    // daemon was away, so the value from before the stop must come back.
    ASSERT_TRUE(rig.StartDaemon()) << rig.Problem();
    EXPECT_EQ(store->Get("Password"), kPassword);
    EXPECT_TRUE(store->Set("Token", kToken));
}

// A daemon that takes the calls and never answers: each call gives up at
// its deadline.
TEST_F(SecretServiceCredentialStoreTest, AKeyringThatHangsFailsAtTheDeadline) {
    const auto timeout = std::chrono::milliseconds(400);
    auto store = Open(timeout);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Set("Password", kPassword));
    // A frozen process keeps its connection and its name on the bus, so calls are delivered but
    // not answered, unlike after StopDaemon, where the name has no owner.
    ASSERT_TRUE(rig.Daemon().Signal(SIGSTOP));

    // Each entry returns true when its call failed, so one loop can time all three.
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"Get", [&] { return store->Get("Password") == std::nullopt; }},
        {"Set", [&] { return !store->Set("Password", kToken); }},
        {"Delete", [&] { return !store->Delete("Password"); }},
    };
    for (const auto& [name, failed] : calls) {
        SCOPED_TRACE(name);
        const auto started = Clock::now();
        EXPECT_TRUE(failed());
        const auto waited = Clock::now() - started;
        // It did wait on the daemon, and not much longer than it may.
        EXPECT_GT(waited, timeout / 2);
        EXPECT_LT(waited, timeout + std::chrono::seconds(2));
    }
    for (const auto& warning : Warnings())
        EXPECT_THAT(warning, HasSubstr("did not answer within 400 ms"));
    EXPECT_EQ(Warnings().size(), 3u);

    ASSERT_TRUE(rig.Daemon().Signal(SIGCONT));
    // The first value is expected, so neither the Set nor the Delete that timed out may take
    // effect once the daemon runs again.
    EXPECT_EQ(store->Get("Password"), kPassword);
}

// Nothing on the bus could show a prompt, and the store asks for none: a
// locked collection fails at once, naming the lock.
TEST_F(SecretServiceCredentialStoreTest, ALockedCollectionFailsWithoutAPrompt) {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Set("Password", kPassword));
    // Locked only after the Set, so that Get meets an existing item it may not read, and not a
    // missing one.
    ASSERT_TRUE(rig.LockDefaultCollection());

    const auto started = Clock::now();
    EXPECT_EQ(store->Get("Password"), std::nullopt);
    EXPECT_FALSE(store->Set("Password", kToken));
    EXPECT_FALSE(store->Delete("Password"));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 3u);
    // Get reports the lock on the item it found, while Set reports the collection it would write
    // to, hence two different texts.
    EXPECT_THAT(warnings[0], HasSubstr("is in a locked keyring collection"));
    EXPECT_THAT(warnings[1], HasSubstr("the keyring's default collection is locked"));
    EXPECT_THAT(warnings[2], HasSubstr("cannot remove \"Password\""));
}

TEST_F(SecretServiceCredentialStoreTest, OpensOnlyOnAnUnlockedDefaultCollection) {
    // Locking needs a daemon that answers, so this case comes before StopDaemon; the second Open
    // must then name the missing service and no longer the lock.
    ASSERT_TRUE(rig.LockDefaultCollection());
    auto locked = SecretServiceCredentialStore::Open(&log);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.ErrorText(), "the keyring's default collection is locked");

    rig.StopDaemon();
    auto gone = SecretServiceCredentialStore::Open(&log);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.ErrorText(), "no secret service (org.freedesktop.secrets) runs on the "
                                "session bus");
}

TEST(SecretServiceCredentialStoreOpen, NeedsADefaultCollection) {
    TestSupport::ScratchFolder folder{"brindle-keyring"};
    if (const auto missing = TestSupport::KeyringRig::MissingPrograms(); !missing.empty())
        GTEST_SKIP() << missing;
    // With no password the daemon starts without --unlock, and the rig counts as ready as soon as
    // the service name is owned.
    TestSupport::KeyringRig rig(folder.Path(), std::nullopt);
    ASSERT_TRUE(rig.Running()) << rig.Problem();
    const TestSupport::SessionBusEnvironment session(rig);
    auto none = SecretServiceCredentialStore::Open(nullptr);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.ErrorText(), "the keyring has no default collection");
}

// Without a session bus nothing is connected to, and nothing started.
TEST(SecretServiceCredentialStoreOpen, NeedsASessionBus) {
    TestSupport::ScratchFolder folder{"brindle-keyring"};
    const TestSupport::SessionBusEnvironment none(folder.Path());
    auto store = SecretServiceCredentialStore::Open(nullptr);
    ASSERT_FALSE(store);
    EXPECT_THAT(store.ErrorText(), HasSubstr("there is no session bus"));
}

} // namespace
