#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/credentials/EncryptedFileCredentialStore.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::CredentialStore;

// What every credential store does, whatever keeps the values.
struct StoreKind {
    std::string name;
    std::function<std::unique_ptr<CredentialStore>(const std::filesystem::path& folder)> make;
};

void PrintTo(const StoreKind& kind, std::ostream* out) {
    *out << kind.name;
}

class CredentialStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    TestSupport::ScratchFolder folder{"brindle-credentials"};
    std::unique_ptr<CredentialStore> store{GetParam().make(folder.Path())};
};

TEST_P(CredentialStoreContract, StoresReplacesAndDeletesValuesByKey) {
    EXPECT_EQ(store->Get("Password"), std::nullopt);
    ASSERT_TRUE(store->Set("Password", "first"));
    ASSERT_TRUE(store->Set("Token", "other"));
    EXPECT_EQ(store->Get("Password"), "first");
    ASSERT_TRUE(store->Set("Password", "second"));
    EXPECT_EQ(store->Get("Password"), "second");

    EXPECT_TRUE(store->Delete("Password"));
    EXPECT_EQ(store->Get("Password"), std::nullopt);
    EXPECT_EQ(store->Get("Token"), "other");
    EXPECT_TRUE(store->Delete("Password")); // nothing there: still a success
    EXPECT_TRUE(store->Delete("never stored"));
}

TEST_P(CredentialStoreContract, KeepsAnyBytesExactly) {
    const std::string values[] = {
        "",
        std::string("nul\0inside", 10),
        "not UTF-8 \xff\xfe",
        "line\nbreak \"quoted\" \\ {\"json\": 1}",
        std::string(5000, 'p'),
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.substr(0, 20));
        ASSERT_TRUE(store->Set("Password", value));
        EXPECT_EQ(store->Get("Password"), value);
    }
    const std::string oddKey("key\0with \xff", 10);
    ASSERT_TRUE(store->Set(oddKey, "v"));
    EXPECT_EQ(store->Get(oddKey), "v");
    EXPECT_EQ(store->Get("key"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, CredentialStoreContract,
    ::testing::Values(
        StoreKind{"Memory",
                  [](const std::filesystem::path&) -> std::unique_ptr<CredentialStore> {
                      return std::make_unique<Platform::MemoryCredentialStore>();
                  }},
        StoreKind{"EncryptedFile",
                  [](const std::filesystem::path& folder) -> std::unique_ptr<CredentialStore> {
                      return std::make_unique<Platform::EncryptedFileCredentialStore>(folder);
                  }}),
    [](const auto& kind) { return kind.param.name; });

} // namespace
