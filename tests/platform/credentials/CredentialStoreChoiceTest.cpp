/*
 * Checks which store the app gets for its credentials: the system keyring when one can be used,
 * otherwise an encrypted file in the data folder. The fixture starts a private keyring daemon,
 * points the session bus at it, and lets ChooseCredentialStore decide; a dynamic_cast on the
 * result and the captured log show what was chosen and why. Further tests cover the move of values
 * from the file into the keyring, which must lose nothing when the keyring fails or the file
 * cannot be read. Each test also ends with a search of the log for the stored values.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/credentials/CredentialStoreChoice.h"
#include "platform/credentials/EncryptedFileCredentialStore.h"
#include "platform/credentials/KeyringRig.h"
#include "platform/credentials/SecretServiceCredentialStore.h"
#include "platform/credentials/SessionBusEnvironment.h"
#include "platform/engine/Log.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using Platform::EncryptedFileCredentialStore;
using Platform::SecretServiceCredentialStore;
using ::testing::HasSubstr;
using ::testing::Not;

// Both values are long and unusual, so finding one in a log line or a file can only mean that it
// leaked there.
const std::string kPassword = "correct horse battery staple";
const std::string kToken = "tok-8c1f0e7d5b3a49f2a6e4c2b0d9f7e5c3";
constexpr const char* kSchema = SecretServiceCredentialStore::kSchemaName;

// Walks subfolders too. The iterator throws when the folder does not exist, so a caller must be
// sure that it does.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The app's data folder beside a keyring rig (or none), the session bus
// pointed at the rig, and every log line checked for the values.
class CredentialStoreChoiceTest : public ::testing::Test {
protected:
    CredentialStoreChoiceTest() { log.AddSink(capture); }
    // Runs after the test body but before the members are destroyed, so the capture still holds
    // the lines logged since it was last cleared.
    ~CredentialStoreChoiceTest() override {
        for (const auto& entry : capture->Entries())
            for (const auto& secret : {kPassword, kToken})
                EXPECT_THAT(entry.message, Not(HasSubstr(secret))) << "a value reached the log";
    }

    // The skip applies to the whole fixture, even to cases that need no daemon, because most of
    // the tests start one.
    void SetUp() override {
        if (const auto missing = TestSupport::KeyringRig::MissingPrograms(); !missing.empty())
            GTEST_SKIP() << missing;
    }

    // A new keyring rig with its login collection (or without one), the
    // session bus pointed at it.
    bool StartKeyring(std::optional<std::string> loginPassword = "rig login password") {
        // The bus environment was built from the rig, so it is taken down before the rig it points
        // at.
        session.reset();
        rig.reset();
        // The counter gives each rig a folder of its own, keyring-1, then keyring-2, so a later
        // keyring does not find the items of an earlier one.
        rig = std::make_unique<TestSupport::KeyringRig>(
            scratch.Path() / ("keyring-" + std::to_string(++rigs)), std::move(loginPassword));
        EXPECT_TRUE(rig->Running()) << rig->Problem();
        session = std::make_unique<TestSupport::SessionBusEnvironment>(*rig);
        // The expectation above does not end the function, so callers need this value to stop
        // their test.
        return rig->Running();
    }

    // Values an earlier run kept in the encrypted file.
    void StoreInFile() {
        // This store goes out of scope on return, so the values reach the test only through the
        // files on disk.
        EncryptedFileCredentialStore file(dataFolder, &log);
        ASSERT_TRUE(file.Set("Password", kPassword));
        ASSERT_TRUE(file.Set("Token", kToken));
    }

    // Joins the messages of one level, one per line, so a test can search them all at once.
    std::string Lines(Engine::LogLevel level) const {
        std::string lines;
        for (const auto& entry : capture->Entries())
            if (entry.level == level)
                lines += entry.message + "\n";
        return lines;
    }

    TestSupport::ScratchFolder scratch{"brindle-choice"};
    fs::path dataFolder{scratch.Path() / "data"};
    // Declared before the session, so that at the end of a test the session is destroyed first and
    // the rig after it.
    std::unique_ptr<TestSupport::KeyringRig> rig;
    std::unique_ptr<TestSupport::SessionBusEnvironment> session;
    int rigs{0};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
};

// With a keyring, the password is in the keyring and nowhere else.
TEST_F(CredentialStoreChoiceTest, TheKeyringWhenASecretServiceAnswers) {
    ASSERT_TRUE(StartKeyring());
    // The keyring may leave the data folder unmade, and FilesIn below would then throw instead of
    // reporting an empty list.
    fs::create_directories(dataFolder);
    auto store = Platform::ChooseCredentialStore(dataFolder, &log);
    ASSERT_NE(dynamic_cast<SecretServiceCredentialStore*>(store.get()), nullptr);
    EXPECT_THAT(Lines(Engine::LogLevel::Info), HasSubstr("Credential store: the system keyring"));

    ASSERT_TRUE(store->Set("Password", kPassword));
    const auto items = rig->Items(kSchema, "Password");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value, kPassword);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(FilesIn(dataFolder).empty()) << FilesIn(dataFolder).front();
}

TEST_F(CredentialStoreChoiceTest, TheEncryptedFileWithoutAUsableKeyring) {
    struct Case {
        const char* name;
        // Sets up what the session bus offers; false when it cannot run here.
        std::function<bool()> arrange;
        const char* reason;
    };
    // The cases go from no bus at all, through a bus without a keyring, to a keyring that is
    // present but cannot be used. Each reason must end up in the log line that explains the
    // choice.
    const Case cases[] = {
        {"no session bus",
         [this] {
             fs::create_directories(scratch.Path() / "empty-runtime");
             session = std::make_unique<TestSupport::SessionBusEnvironment>(scratch.Path() /
                                                                            "empty-runtime");
             return true;
         },
         "there is no session bus"},
        {"an address with no bus behind it",
         [this] {
             fs::create_directories(scratch.Path() / "empty-runtime");
             session = std::make_unique<TestSupport::SessionBusEnvironment>(
                 scratch.Path() / "empty-runtime",
                 "unix:path=" + (scratch.Path() / "no-bus").string());
             return true;
         },
         "cannot connect to the session bus"},
        {"a bus without a keyring",
         [this] {
             if (!StartKeyring())
                 return false;
             // Stopping only the daemon leaves the bus reachable with no secret service on it.
             rig->StopDaemon();
             return true;
         },
         "no secret service (org.freedesktop.secrets) runs on the session bus"},
        {"a keyring without a default collection", [this] { return StartKeyring(std::nullopt); },
         "the keyring has no default collection"},
        {"a locked default collection",
         [this] { return StartKeyring() && rig->LockDefaultCollection(); },
         "the keyring's default collection is locked"},
    };
    for (const auto& [name, arrange, reason] : cases) {
        SCOPED_TRACE(name);
        // Each case starts without the bus or the rig of the one before, and with an empty log, so
        // a reason found below belongs to this case. The data folder is shared on purpose by all
        // cases.
        session.reset();
        rig.reset();
        capture->Clear();
        ASSERT_TRUE(arrange());
        auto store = Platform::ChooseCredentialStore(dataFolder, &log);
        ASSERT_NE(dynamic_cast<EncryptedFileCredentialStore*>(store.get()), nullptr);
        EXPECT_THAT(Lines(Engine::LogLevel::Info),
                    HasSubstr("Credential store: the encrypted file in " + dataFolder.string() +
                              ", since no keyring can be used: " + reason));
        ASSERT_TRUE(store->Set("Password", kPassword));
        // A second store on the same folder must find the value, which shows that it was written
        // to disk and not just remembered.
        EXPECT_EQ(EncryptedFileCredentialStore(dataFolder).Get("Password"), kPassword);
    }
}

TEST_F(CredentialStoreChoiceTest, MovesWhatAnEarlierRunKeptInTheFileIntoTheKeyring) {
    ASSERT_TRUE(StartKeyring());
    StoreInFile();
    auto store = Platform::ChooseCredentialStore(dataFolder, &log);
    ASSERT_NE(dynamic_cast<SecretServiceCredentialStore*>(store.get()), nullptr)
        << Lines(Engine::LogLevel::Warning);

    // Asking the rig directly shows that the values are in the keyring itself; at(0) throws if an
    // item is absent, where an index would read past the end.
    EXPECT_EQ(rig->Items(kSchema, "Password").at(0).value, kPassword);
    EXPECT_EQ(rig->Items(kSchema, "Token").at(0).value, kToken);
    EXPECT_EQ(store->Get("Password"), kPassword);
    // Both the sealed file and its key must go, or an old copy of the values would outlive the
    // move.
    EXPECT_FALSE(fs::exists(dataFolder / EncryptedFileCredentialStore::kSealedFileName));
    EXPECT_FALSE(fs::exists(dataFolder / EncryptedFileCredentialStore::kKeyFileName));
    // Only the empty lock file stays, which another run may be waiting on.
    for (const auto& file : FilesIn(dataFolder))
        EXPECT_EQ(fs::file_size(file), 0u) << file;

    // The next run has nothing left to move, and finds the values.
    auto next = Platform::ChooseCredentialStore(dataFolder, &log);
    EXPECT_EQ(next->Get("Token"), kToken);
}

// The keyring opened, then refused to store: nothing is lost, and this run
// keeps using the file.
TEST_F(CredentialStoreChoiceTest, KeepsTheFileWhenTheKeyringRefusesAValue) {
    ASSERT_TRUE(StartKeyring());
    StoreInFile();
    // Opening by hand and passing the result on leaves room to stop the daemon in between. The
    // keyring then counts as usable when the choice begins but fails at the first value to be
    // moved.
    auto keyring = SecretServiceCredentialStore::Open(&log);
    ASSERT_TRUE(keyring) << keyring.ErrorText();
    rig->StopDaemon();

    auto store = Platform::ChooseCredentialStore(std::move(keyring), dataFolder, &log);
    ASSERT_NE(dynamic_cast<EncryptedFileCredentialStore*>(store.get()), nullptr);
    EXPECT_EQ(store->Get("Password"), kPassword);
    EXPECT_EQ(store->Get("Token"), kToken);
    EXPECT_THAT(Lines(Engine::LogLevel::Warning),
                HasSubstr("the keyring did not take every value kept there"));
    for (const auto& file : FilesIn(dataFolder))
        EXPECT_EQ(ReadBytes(file).find(kPassword), std::string::npos) << "sealed as before";
}

// A file whose key is lost opens to nothing: the keyring is used, and the
// file stays for a key put back from a backup.
TEST_F(CredentialStoreChoiceTest, LeavesAnUnreadableFileAndUsesTheKeyring) {
    ASSERT_TRUE(StartKeyring());
    StoreInFile();
    // Without its key the sealed file cannot be opened, although its own bytes are intact.
    fs::remove(dataFolder / EncryptedFileCredentialStore::kKeyFileName);

    auto store = Platform::ChooseCredentialStore(dataFolder, &log);
    ASSERT_NE(dynamic_cast<SecretServiceCredentialStore*>(store.get()), nullptr);
    EXPECT_TRUE(fs::exists(dataFolder / EncryptedFileCredentialStore::kSealedFileName));
    // Nothing could be read, so nothing was moved, and no empty item may stand in for the lost
    // password.
    EXPECT_TRUE(rig->Items(kSchema, "Password").empty());
    EXPECT_THAT(Lines(Engine::LogLevel::Warning), HasSubstr("its key file"));
}

} // namespace
