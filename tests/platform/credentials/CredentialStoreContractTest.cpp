/*
 * Runs one set of tests against each kind of credential store, to hold them to the same behaviour
 * through their common interface. A StoreKind pairs a name with a function that makes a store in a
 * given folder, and the suite at the end lists the kinds. The fixture calls that function before
 * each test and either gets a store, skips for lack of installed programs, or fails. The keyring
 * store needs a running daemon, so a wrapper owns daemon and store together.
 */
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/credentials/EncryptedFileCredentialStore.h"
#include "platform/credentials/KeyringRig.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/credentials/SecretServiceCredentialStore.h"
#include "platform/credentials/SessionBusEnvironment.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::CredentialStore;

// What every credential store does, whatever keeps the values.
struct StoreKind {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores only.
    std::string name;
    // None, with `skipped` saying why, when a program the store needs is
    // not installed here.
    std::function<std::unique_ptr<CredentialStore>(const std::filesystem::path& folder,
                                                   std::string& skipped)>
        make;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StoreKind. Without it, failures would show the parameter as raw bytes.
void PrintTo(const StoreKind& kind, std::ostream* out) {
    *out << kind.name;
}

// The keyring store, with the keyring daemon it is opened on living as long.
class KeyringStore final : public CredentialStore {
public:
    // Null with a text in `skipped` means that programs are not installed; null with an empty
    // `skipped` means that something broke, which has then already been reported as a failure.
    static std::unique_ptr<CredentialStore> Make(const std::filesystem::path& folder,
                                                 std::string& skipped) {
        skipped = TestSupport::KeyringRig::MissingPrograms();
        if (!skipped.empty())
            return nullptr;
        auto rig = std::make_unique<TestSupport::KeyringRig>(folder);
        if (!rig->Running()) {
            ADD_FAILURE() << rig->Problem();
            return nullptr;
        }
        auto made = std::make_unique<KeyringStore>(std::move(rig));
        // The constructor cannot return an error, so a missing inner store is how its failure is
        // noticed here.
        return made->m_Store ? std::move(made) : nullptr;
    }

    explicit KeyringStore(std::unique_ptr<TestSupport::KeyringRig> rig)
        : m_Rig(std::move(rig)), m_Session(*m_Rig) {
        // Open looks for the keyring on the session bus, so it must come after m_Session has
        // pointed the bus at the rig.
        auto store = Platform::SecretServiceCredentialStore::Open(nullptr);
        if (store)
            m_Store = store.ReleaseValue();
        else
            ADD_FAILURE() << "the keyring store did not open: " << store.ErrorText();
    }

    std::optional<std::string> Get(const std::string& key) const override {
        return m_Store->Get(key);
    }
    bool Set(const std::string& key, const std::string& value) override {
        return m_Store->Set(key, value);
    }
    bool Delete(const std::string& key) override { return m_Store->Delete(key); }

private:
    // Members are built in this order and destroyed in reverse: the store goes first, then the bus
    // setting, and last the daemon they both rely on. The session is built from m_Rig and not from
    // the parameter, which is null once moved from.
    std::unique_ptr<TestSupport::KeyringRig> m_Rig;
    TestSupport::SessionBusEnvironment m_Session;
    std::unique_ptr<CredentialStore> m_Store;
};

class CredentialStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        std::string skipped;
        store = GetParam().make(folder.Path(), skipped);
        // Only a stated reason skips the test. A null store without one falls through to the
        // assertion and fails.
        if (!store && !skipped.empty())
            GTEST_SKIP() << skipped;
        ASSERT_TRUE(store);
    }

    // Declared before the store, so the folder outlives the store that works in it.
    TestSupport::ScratchFolder folder{"brindle-credentials"};
    std::unique_ptr<CredentialStore> store;
};

TEST_P(CredentialStoreContract, StoresReplacesAndDeletesValuesByKey) {
    EXPECT_EQ(store->Get("Password"), std::nullopt);
    ASSERT_TRUE(store->Set("Password", "first"));
    ASSERT_TRUE(store->Set("Token", "other"));
    EXPECT_EQ(store->Get("Password"), "first");
    // A second Set on the same key must replace the value; the other key has to stay as it was.
    ASSERT_TRUE(store->Set("Password", "second"));
    EXPECT_EQ(store->Get("Password"), "second");

    EXPECT_TRUE(store->Delete("Password"));
    EXPECT_EQ(store->Get("Password"), std::nullopt);
    EXPECT_EQ(store->Get("Token"), "other");
    EXPECT_TRUE(store->Delete("Password")); // nothing there: still a success
    EXPECT_TRUE(store->Delete("never stored"));
}

TEST_P(CredentialStoreContract, KeepsAnyBytesExactly) {
    // These values break a store that treats them as C strings, checks them for UTF-8, or writes
    // them unquoted into a text format. The explicit length 10 keeps the part after the zero byte,
    // which a plain literal would lose.
    const std::string values[] = {
        "",
        std::string("nul\0inside", 10),
        "not UTF-8 \xff\xfe",
        "line\nbreak \"quoted\" \\ {\"json\": 1}",
        "pässwörd ✓ 密码 🔑 \u202e",
        std::string(5000, 'p'),
    };
    for (const auto& value : values) {
        // Only the first 20 bytes go into the trace, so the 5000-byte value does not flood a
        // failure message.
        SCOPED_TRACE(value.substr(0, 20));
        ASSERT_TRUE(store->Set("Password", value));
        EXPECT_EQ(store->Get("Password"), value);
    }
    // Ten bytes with a zero in the middle. A store that cut the key there would file it under
    // "key", which is looked up below and must not be found.
    const std::string oddKey("key\0with \xff", 10);
    ASSERT_TRUE(store->Set(oddKey, "v"));
    ASSERT_TRUE(store->Set("schlüssel %00 ✓", "w"));
    EXPECT_EQ(store->Get(oddKey), "v");
    EXPECT_EQ(store->Get("schlüssel %00 ✓"), "w");
    EXPECT_EQ(store->Get("key"), std::nullopt);
    EXPECT_EQ(store->Get("key%00with %FF"), std::nullopt) << "keys must not meet once escaped";
}

// Each test runs once per kind, with names such as
// Stores/CredentialStoreContract.KeepsAnyBytesExactly/Memory, so a single kind can be picked with
// a test filter.
INSTANTIATE_TEST_SUITE_P(
    Stores, CredentialStoreContract,
    ::testing::Values(StoreKind{"Memory",
                                [](const std::filesystem::path&,
                                   std::string&) -> std::unique_ptr<CredentialStore> {
                                    return std::make_unique<Platform::MemoryCredentialStore>();
                                }},
                      StoreKind{"EncryptedFile",
                                [](const std::filesystem::path& folder,
                                   std::string&) -> std::unique_ptr<CredentialStore> {
                                    return std::make_unique<Platform::EncryptedFileCredentialStore>(
                                        folder);
                                }},
                      StoreKind{"SecretService", KeyringStore::Make}),
    [](const auto& kind) { return kind.param.name; });

} // namespace
