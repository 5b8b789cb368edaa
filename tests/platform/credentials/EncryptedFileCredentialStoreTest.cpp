/*
 * Checks a credential store that keeps its values in one sealed file, with the key in a second
 * file and a lock in a third. The tests work on the real files: they read the raw bytes, spoil
 * them, limit what can be written, and open further stores on the same folder in place of later
 * runs or other processes. Two rules run through them: a failed write leaves the old values
 * readable, and damaged files read as empty with a warning. The fixture captures the log, so
 * warnings can be counted and searched for leaked values.
 */
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/credentials/EncryptedFileCredentialStore.h"
#include "platform/engine/Log.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using Platform::EncryptedFileCredentialStore;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kPassword = "correct horse battery staple";
const std::string kToken = "tok-8c1f0e7d5b3a49f2a6e4c2b0d9f7e5c3";

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file when
// the function returns.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

// The mask keeps the set-user, set-group and sticky bits as well as the permissions, so a stray
// special bit also fails a comparison with 0600. When stat fails, the zeroed struct gives mode 0.
unsigned ModeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

class EncryptedFileCredentialStoreTest : public ::testing::Test {
protected:
    EncryptedFileCredentialStoreTest() { log.AddSink(capture); }
    // Looks through the lines captured during the test, or since the last Clear, once the body is
    // done. A test that stores further sensitive values adds them to `secrets` to have them
    // checked too.
    ~EncryptedFileCredentialStoreTest() override {
        for (const auto& entry : capture->Entries())
            for (const auto& secret : secrets)
                EXPECT_THAT(entry.message, Not(HasSubstr(secret))) << "a value reached the log";
    }

    // Each call makes a new instance with the shared log, so a second Open on a folder acts like
    // another run of the app.
    std::unique_ptr<EncryptedFileCredentialStore> Open(const fs::path& where) {
        return std::make_unique<EncryptedFileCredentialStore>(where, &log);
    }
    std::unique_ptr<EncryptedFileCredentialStore> Open() { return Open(folder.Path()); }

    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines;
        for (const auto& entry : capture->Entries())
            if (entry.level == Engine::LogLevel::Warning)
                lines.push_back(entry.message);
        return lines;
    }

    // A write that fails or is finished must not leave a .tmp file, which would be one more copy
    // of the sealed values.
    void ExpectNoTemporaryFiles() const {
        for (const auto& file : FilesIn(folder.Path()))
            EXPECT_THAT(file.filename().string(), Not(HasSubstr(".tmp"))) << "left behind";
    }

    // Everything below is shared by all stores of a test, so warnings from several instances add
    // up in one list.
    TestSupport::ScratchFolder folder{"brindle-credentials"};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    std::vector<std::string> secrets{kPassword, kToken};
};

TEST_F(EncryptedFileCredentialStoreTest, KeepsValuesAcrossInstancesOnOneFolder) {
    const fs::path nested = folder.Path() / "not" / "yet";
    auto first = Open(nested);
    EXPECT_EQ(first->Get("Password"), std::nullopt);
    EXPECT_FALSE(fs::exists(nested)) << "reading must not make the folder";

    ASSERT_TRUE(first->Set("Password", kPassword));
    ASSERT_TRUE(first->Set("Token", kToken));
    first.reset(); // as a later run of the app would
    auto second = Open(nested);
    EXPECT_EQ(second->Get("Password"), kPassword);
    EXPECT_EQ(second->Get("Token"), kToken);

    // Two live stores see each other's changes: nothing is served from a copy.
    auto third = Open(nested);
    // The change is made through `third` and read through `second`, which was opened earlier and
    // has already read the old values. An answer from memory would still give the old token.
    ASSERT_TRUE(third->Set("Token", "renewed"));
    ASSERT_TRUE(third->Delete("Password"));
    EXPECT_EQ(second->Get("Token"), "renewed");
    EXPECT_EQ(second->Get("Password"), std::nullopt);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// The files are private from their creation whatever the umask, and stay so
// when replaced.
TEST_F(EncryptedFileCredentialStoreTest, EveryFileIsOwnerOnly) {
    // With a umask of 0 nothing is taken away from the mode asked for, so 0600 can come only from
    // the store's own request. The second Set checks that the replaced file is private as well.
    const mode_t before = ::umask(0);
    auto store = Open();
    // The result is kept and asserted only after the umask is restored; a fatal failure in between
    // would leave it at 0 for the tests that follow.
    const bool stored = store->Set("Password", kPassword) && store->Set("Password", kToken);
    ::umask(before);
    ASSERT_TRUE(stored);

    EXPECT_EQ(ModeOf(store->SealedFile()), 0600u);
    EXPECT_EQ(ModeOf(store->KeyFile()), 0600u);
    const auto files = FilesIn(folder.Path());
    EXPECT_EQ(files.size(), 3u); // sealed, key, lock
    for (const auto& file : files)
        EXPECT_EQ(ModeOf(file), 0600u) << file;
    EXPECT_EQ(fs::file_size(store->KeyFile()), 32u);
}

TEST_F(EncryptedFileCredentialStoreTest, NoValueOrKeyNameIsInTheClearOnDisk) {
    // The run of 3000 equal letters would show up as a repeated pattern if the value were written
    // plainly, and the ending tells whether its tail got through.
    const std::string longValue = std::string(3000, 'q') + "-end-of-long-value";
    secrets.push_back(longValue);
    auto store = Open();
    ASSERT_TRUE(store->Set("Password", kPassword));
    ASSERT_TRUE(store->Set("Token", kToken));
    ASSERT_TRUE(store->Set("Long", longValue));
    // The deleted value stays among the needles, so no trace of it may remain in the clear either.
    ASSERT_TRUE(store->Delete("Long"));

    // Pieces of the values are searched for as well as whole ones, since a partial leak would not
    // match the full text. The last two are key names, which must be hidden like the values.
    const std::string needles[] = {
        kPassword,  kToken, kPassword.substr(0, 8), "-end-of-long-value", std::string(64, 'q'),
        "Password", "Token"};
    for (const auto& file : FilesIn(folder.Path())) {
        const std::string bytes = ReadBytes(file);
        for (const auto& needle : needles)
            EXPECT_EQ(bytes.find(needle), std::string::npos)
                << "'" << needle.substr(0, 20) << "' in " << file;
    }
    ExpectNoTemporaryFiles();
}

// Each write draws a fresh nonce: the same values sealed twice never give the
// same bytes.
TEST_F(EncryptedFileCredentialStoreTest, EachWriteSealsUnderAFreshNonce) {
    auto store = Open();
    ASSERT_TRUE(store->Set("Password", kPassword));
    const std::string first = ReadBytes(store->SealedFile());
    ASSERT_TRUE(store->Set("Password", kPassword));
    const std::string second = ReadBytes(store->SealedFile());

    ASSERT_EQ(first.size(), second.size());
    // The file starts with eight plain bytes: seven letters and the format version. The nonce
    // takes bytes 8 to 31, and what is sealed begins at 32.
    EXPECT_EQ(first.substr(0, 8), std::string("BRCREDS\x01"));
    EXPECT_EQ(second.substr(0, 8), first.substr(0, 8));
    EXPECT_NE(second.substr(8, 24), first.substr(8, 24)) << "nonce reused";
    // The same password and the same key must give other bytes here, because the nonce is
    // different.
    EXPECT_NE(second.substr(32), first.substr(32));
    EXPECT_EQ(Open()->Get("Password"), kPassword);
}

// Whatever is wrong with the files, the store reads as empty with one warning
// that says what, leaves the files as they are when only read or deleted
// from, and the next stored value makes a sound store again.
TEST_F(EncryptedFileCredentialStoreTest, DamagedOrForeignFilesReadAsEmptyWithOneWarning) {
    struct Case {
        const char* name;
        // Spoils the files of `store`; `other` is a sound store of another folder.
        std::function<void(const EncryptedFileCredentialStore& store,
                           const EncryptedFileCredentialStore& other)>
            spoil;
        const char* problem;
    };
    // Turns a change to a byte string into a `spoil` function that reads the sealed file, edits
    // the bytes and writes them back. The edit is captured by copy, since the returned function
    // outlives this call.
    const auto editSealed = [](std::function<void(std::string&)> edit) {
        return
            [edit](const EncryptedFileCredentialStore& store, const EncryptedFileCredentialStore&) {
                std::string bytes = ReadBytes(store.SealedFile());
                edit(bytes);
                WriteBytes(store.SealedFile(), bytes);
            };
    };
    const char* const kUnopenable = "does not open with its key";
    // Lengths and positions follow the file layout: byte 7 is the version, 8 the first of the
    // nonce and 32 the first of the tag. Cutting to 20 bytes therefore ends 12 bytes into the
    // nonce. The garbage keeps the old length, so it is the content that gets it refused and not
    // its size.
    const Case cases[] = {
        {"a flipped byte of the sealed values", editSealed([](auto& b) { b.back() ^= 0x01; }),
         kUnopenable},
        {"a flipped byte of the nonce", editSealed([](auto& b) { b[8] ^= 0x80; }), kUnopenable},
        {"a flipped byte of the tag", editSealed([](auto& b) { b[32] ^= 0x10; }), kUnopenable},
        {"one byte cut off the end", editSealed([](auto& b) { b.pop_back(); }), kUnopenable},
        {"cut inside the nonce", editSealed([](auto& b) { b.resize(20); }),
         "is truncated (20 bytes)"},
        {"cut inside the header", editSealed([](auto& b) { b.resize(3); }),
         "is truncated (3 bytes)"},
        {"emptied", editSealed([](auto& b) { b.clear(); }), "is truncated (0 bytes)"},
        {"garbage", editSealed([](auto& b) { b.assign(b.size(), 'g'); }),
         "is not a credential file"},
        {"a later format version", editSealed([](auto& b) { b[7] = 2; }),
         "has format version 2; this app reads version 1"},
        {"far too large", editSealed([](auto& b) { b.resize(2 * 1024 * 1024, 'x'); }),
         "is larger than 1048576 bytes"},
        {"another store's sealed file",
         [](const auto& store, const auto& other) {
             // Both files are sound by themselves, but the sealed values belong to a different
             // key, so they must not open here.
             fs::copy_file(other.SealedFile(), store.SealedFile(),
                           fs::copy_options::overwrite_existing);
         },
         kUnopenable},
        {"another store's key",
         [](const auto& store, const auto& other) {
             fs::copy_file(other.KeyFile(), store.KeyFile(), fs::copy_options::overwrite_existing);
         },
         kUnopenable},
        {"a key of 31 bytes",
         [](const auto& store, const auto&) {
             WriteBytes(store.KeyFile(), ReadBytes(store.KeyFile()).substr(0, 31));
         },
         "holds 31 bytes, not 32"},
        {"a key of 33 bytes",
         [](const auto& store, const auto&) {
             WriteBytes(store.KeyFile(), ReadBytes(store.KeyFile()) + "k");
         },
         "holds 33 bytes, not 32"},
        {"a missing key file", [](const auto& store, const auto&) { fs::remove(store.KeyFile()); },
         "is missing"},
    };
    const std::string kNewPassword = "the next password";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture->Clear();
        TestSupport::ScratchFolder here{"brindle-credentials"};
        TestSupport::ScratchFolder there{"brindle-credentials-other"};
        auto other = Open(there.Path());
        // This store lends its files to the two cases that mix folders, and is read again at the
        // end to show that it was not changed.
        ASSERT_TRUE(other->Set("Password", "another user's"));
        {
            // The inner block ends the writer before the files are judged, so the reads below come
            // from a store that has seen only the spoiled state.
            auto writer = Open(here.Path());
            ASSERT_TRUE(writer->Set("Password", kPassword));
            ASSERT_TRUE(writer->Set("Token", kToken));
            c.spoil(*writer, *other);
        }
        auto store = Open(here.Path());
        // Taken after the spoiling, these two record the state that reading and deleting must
        // leave alone. In the case of the missing key, `keyExisted` is false and no new key may
        // appear.
        const std::string sealedBefore = ReadBytes(store->SealedFile());
        const bool keyExisted = fs::exists(store->KeyFile());

        EXPECT_EQ(store->Get("Password"), std::nullopt);
        EXPECT_EQ(store->Get("Token"), std::nullopt);
        EXPECT_TRUE(store->Delete("Token")); // holds nothing readable: a success
        auto warnings = Warnings();
        // Two reads and a delete have met the damage by now, yet the instance has warned only
        // once.
        ASSERT_EQ(warnings.size(), 1u) << "one warning however often it is read";
        EXPECT_THAT(warnings[0], HasSubstr(c.problem));
        EXPECT_THAT(warnings[0], HasSubstr(here.Path().string()));
        EXPECT_EQ(ReadBytes(store->SealedFile()), sealedBefore) << "only a Set replaces it";
        EXPECT_EQ(fs::exists(store->KeyFile()), keyExisted);

        // Storing a value is what repairs the folder. The old token is gone afterwards, and the
        // key file has its 32 bytes again even where it was missing or of the wrong length.
        ASSERT_TRUE(store->Set("Password", kNewPassword));
        auto reopened = Open(here.Path());
        EXPECT_EQ(reopened->Get("Password"), kNewPassword);
        EXPECT_EQ(reopened->Get("Token"), std::nullopt);
        EXPECT_EQ(fs::file_size(reopened->KeyFile()), 32u);
        // The count is still one, so neither the repair nor the reopened store had anything new to
        // complain about.
        EXPECT_EQ(Warnings().size(), 1u);
        EXPECT_EQ(other->Get("Password"), "another user's") << "the other store is untouched";
    }
}

// Writing fails as a full disk would: RLIMIT_FSIZE binds root too, where a
// read-only folder would not.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The default action of SIGXFSZ ends the process, so it has to be ignored before the limit
        // takes effect. A write past the limit then returns an error that the store can handle.
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of a signal
        ::getrlimit(RLIMIT_FSIZE, &m_Old);
        // Only the soft limit changes and the hard one is kept, so a process without privileges
        // can raise it again in the destructor. The limit covers the whole process, so the object
        // should live only as long as needed.
        rlimit limit = m_Old;
        limit.rlim_cur = bytes;
        m_Set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the steps in reverse: the limit goes first, while the signal is still ignored, and
    // then the old handler returns.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }
    // A copy would put back the limit and the handler a second time, perhaps while the other
    // object still needs them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return m_Set; }

private:
    rlimit m_Old{};
    void (*m_OldHandler)(int){nullptr};
    bool m_Set{false};
};

TEST_F(EncryptedFileCredentialStoreTest, ASetThatCannotBeWrittenKeepsTheOldValue) {
    auto store = Open();
    ASSERT_TRUE(store->Set("Password", kPassword));
    {
        // Sixteen bytes are fewer than the 32 of header and nonce alone, so no sealed file can be
        // written in full. The block lifts the limit before the checks that follow.
        const FileSizeLimit limit(16);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(store->Set("Password", kToken));
        EXPECT_FALSE(store->Set("Username", "ann"));
    }
    // A new instance reads the file from disk, which must still be the one from before the failed
    // writes.
    EXPECT_EQ(Open()->Get("Password"), kPassword);
    EXPECT_EQ(store->Get("Username"), std::nullopt);
    const auto warnings = Warnings();
    // Unlike damage, which is reported once, each failed Set gives its own warning.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_THAT(warnings[0], HasSubstr("cannot write " + store->SealedFile().string()));
    ExpectNoTemporaryFiles();
}

TEST_F(EncryptedFileCredentialStoreTest, ASetInAReadOnlyFolderKeepsTheOldValue) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder; the file size limit test covers "
                        "a failing write";
    auto store = Open();
    ASSERT_TRUE(store->Set("Password", kPassword));
    // Reading and entering the folder stay allowed, so the old value can still be opened while
    // nothing can be created or renamed there.
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    // The checks up to the restored permissions are non-fatal, so the test cannot return early and
    // leave the folder read-only.
    EXPECT_FALSE(store->Set("Password", kToken));
    EXPECT_EQ(Open()->Get("Password"), kPassword);
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_THAT(Warnings().at(0), HasSubstr("cannot write " + store->SealedFile().string()));
    ExpectNoTemporaryFiles();
}

TEST_F(EncryptedFileCredentialStoreTest, AValueTooLargeForTheFileIsRefused) {
    auto store = Open();
    ASSERT_TRUE(store->Set("Password", kPassword));
    // The value alone is as large as the whole file may be, so with header, nonce and tag added it
    // is over the limit. It must be refused before it replaces the file, since a file that large
    // would no longer be read.
    EXPECT_FALSE(store->Set("Big", std::string(EncryptedFileCredentialStore::kMaxSealedSize, 'b')));
    EXPECT_EQ(Open()->Get("Password"), kPassword);
    EXPECT_EQ(Open()->Get("Big"), std::nullopt);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_THAT(Warnings()[0], HasSubstr("would be larger than"));
}

// Stores of several processes on one folder (one instance each here) take
// turns: each change re-reads the file under the lock, so none is lost, and a
// reader meanwhile never sees a half-written state.
TEST_F(EncryptedFileCredentialStoreTest, WritersOnOneFolderKeepEachOthersValues) {
    constexpr int kEach = 30;
    // Set to the number of writers before either thread starts. Counting up inside the threads
    // would let the reader see 0 and stop before they began.
    std::atomic<int> running{2};
    std::atomic<int> failed{0};
    // Each thread opens its own store, as a separate process would, and uses its own letter, so
    // the keys A0 to A29 and B0 to B29 never collide. Failures are only counted here and are
    // checked on the main thread.
    const auto writer = [&](char owner) {
        auto store = Open();
        for (int i = 0; i < kEach; ++i)
            if (!store->Set(owner + std::to_string(i), std::string(200, owner)))
                ++failed;
        // Reached even when a Set has failed, as the reading loop below would otherwise not end.
        --running;
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    // Reads on the main thread during the writes. The value may or may not be there yet, so it is
    // ignored; a half-written file would show up as a warning, which is checked at the end.
    auto reader = Open();
    int reads = 0;
    while (running > 0) {
        (void)reader->Get("A0");
        ++reads;
    }
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    // All 60 values must be present. If a writer had worked from an old copy of the file, its
    // write would have dropped values the other had just added.
    auto store = Open();
    for (char owner : {'A', 'B'})
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(store->Get(owner + std::to_string(i)), std::string(200, owner)) << owner << i;
    EXPECT_TRUE(Warnings().empty()) << reads << " reads, first warning: " << Warnings().front();
    ExpectNoTemporaryFiles();
}

} // namespace
