// The back-end client against a real brindle-server with the demo catalogue,
// started by the test on a free loopback port.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/SavedData.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Texture2D.h"
#include "rest/JsonManager.h"
#include "support/RestRig.h"
#include "support/TestPictures.h"

// Spawn hands this to posix_spawn so that the server and the tools inherit the environment of the
// test; POSIX leaves its declaration to the program.
extern char** environ;

using Brindle::Framework::Data::Account;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::ProductDiscount;
using Brindle::Framework::Data::ProductInfo;
using Brindle::Framework::Data::Shop;
using Orvane::Framework::Managers::RestManager;
using TestSupport::RestRig;
using RestCallError = RestManager::RestCallError;

namespace {

// These paths come from macros set by the build, not from the working directory of the test.
const std::filesystem::path kSource = BRINDLE_SOURCE_DIR;
const std::filesystem::path kTool =
    std::filesystem::path(BRINDLE_BINARY_DIR) / "apps" / "brindle-tool" / "brindle-tool";
const std::filesystem::path kServer =
    std::filesystem::path(BRINDLE_BINARY_DIR) / "server" / "brindle-server";

// Whole-file read without streams (their inlined code trips the null
// dereference warning of this compiler).
std::string ReadText(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string, the same as an empty file, so callers
    // have to judge by the content.
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        // A return of 0 ends the loop both at the end of the file and on a read error. Appending
        // by length keeps zero bytes, which ReadBytes needs for the sound file.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty vector skips the write, as its data pointer may be null; opening with "wb" has
    // already made the empty file.
    const bool ok =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and the result of closing counts too, because
    // buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

// The address keeps port 0, so bind makes the kernel choose an unused port and getsockname reads
// the choice back. The socket is closed again for the server to bind the number, so the port is
// free only at the time of asking.
int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Starts a program (no shell) with its output in `output` (standard error
// too, or discarded); -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& output,
            bool keepErrors = true) {
    // The pointers refer to the strings in `args`, which must stay alive until posix_spawn
    // returns. The cast is there because the call takes non-const pointers.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The argument list has no length of its own; the null pointer ends it.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they were added. Descriptor 1 has to be the
    // output file before it is copied to 2, or errors would go to the output of the test itself.
    // O_TRUNC makes a repeated start begin with an empty log.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (keepErrors)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // No search along PATH takes place, so the first argument has to be a path to the program.
    // Failure comes back as an error number, and the pid is not to be relied on then, hence the
    // explicit -1.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for a program and tells whether it exited with status 0.
bool ExitedCleanly(pid_t pid) {
    // The check on pid comes first because waitpid(-1) would wait for any child, such as the
    // shared server. A program ended by a signal counts as a failure, since WIFEXITED is false for
    // it.
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Every media file the catalogue names, as a relative path.
std::vector<std::string> CatalogueMedia(const nlohmann::json& json) {
    // The whole string has to match, so prose that mentions a file is left out: "markers/a.jpg"
    // passes, while "see a.jpg" fails on the space. Being static, the pattern is compiled once for
    // the whole recursion.
    static const std::regex media(R"(^[A-Za-z0-9_/.-]+\.(jpg|jpeg|png|mp4|mp3)$)");
    std::vector<std::string> out;
    if (json.is_string()) {
        const auto& text = json.get_ref<const std::string&>();
        // The pattern allows dots and slashes, so a name such as "../a.png" would match it; this
        // second test drops such names, which would lead out of the media folder.
        if (std::regex_match(text, media) && text.find("..") == std::string::npos)
            out.push_back(text);
    } else if (json.is_structured()) {
        // Iterating over an object visits its values, not its keys. A name that occurs twice is
        // returned twice, and its file is then just written again.
        for (const auto& item : json)
            for (auto& name : CatalogueMedia(item))
                out.push_back(std::move(name));
    }
    return out;
}

// One brindle-server process with its own database, media, outbox and upload
// folders. Media files are placeholders (so the server does not run its media
// generator) except the marker pictures, which are real JPEGs.
class BackEnd {
public:
    // Settings that differ between tests. The default lifetime suits tests that should not meet an
    // expired token; the expiry test passes 1 instead.
    struct Options {
        int accessTokenSeconds = 3600;
        // Serve HTTPS with a self-signed certificate for 127.0.0.1, made now.
        bool tls = false;
    };

    BackEnd() : BackEnd(Options{}) {}
    // A server that does not start is not reported from here: the object is left with Ready()
    // false, and each user has to assert Ready() before relying on the other members.
    explicit BackEnd(Options options) {
        // The random suffix gives every object its own folder, so several servers or test runs can
        // exist side by side.
        dir = std::filesystem::temp_directory_path() /
              ("brindle-e2e-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "media");
        const auto catalogue =
            nlohmann::json::parse(ReadText(kSource / "server/demo/catalogue.json"));
        // MarkerPicturesReachTheSessionStore expects exactly this size, 32 by 16, after the
        // picture has travelled through the server and the decoder.
        const auto marker = TestSupport::TestPictures::QuadrantsJpeg(32, 16);
        const auto sound = ReadBytes(kSource / "tests/fixtures/media/tone-440hz-stereo-44100.mp3");
        // VideoAndSoundOfAPresentation compares the downloaded file with this text, so the two
        // have to be changed together.
        const std::string videoText = "stand-in video bytes";
        const std::vector<std::uint8_t> video(videoText.begin(), videoText.end());
        for (const auto& name : CatalogueMedia(catalogue)) {
            const auto file = dir / "media" / name;
            std::filesystem::create_directories(file.parent_path());
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the name begins with the folder.
            const auto in = [&](const char* folder) { return name.rfind(folder, 0) == 0; };
            WriteBytes(file, in("markers/")  ? marker
                             : in("sounds/") ? sound
                             : in("videos/") ? video
                                             : std::vector<std::uint8_t>{});
        }
        // The free port can be taken by someone else before the server binds
        // it; the server then exits, and another port is tried.
        if (options.tls && !MakeCertificate())
            return;
        // Up to three starts, ending with the first that succeeds. A successful Start fills
        // restHost, which is what Ready() looks at.
        for (int attempt = 0; attempt < 3 && !Ready(); ++attempt)
            Start(options);
    }

    // The server is stopped and waited for first, so that it no longer writes into the folder
    // being removed. The error_code form keeps a failed removal from throwing out of the
    // destructor.
    ~BackEnd() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Only ReadSettings sets restHost, after reading a complete settings file, so a host that is
    // not empty means the server got as far as serving.
    bool Ready() const { return !restHost.empty(); }
    // Each start truncates the log, so after several attempts this is the output of the last one.
    std::string Log() const { return ReadText(dir / "server.log"); }

    std::filesystem::path dir;
    int port = 0;
    // Holds -1 whenever there is no child left to wait for. Stop relies on this to avoid
    // signalling a process that has already been collected.
    pid_t pid = -1;
    // Taken from the settings file the server writes, so the client uses the same values an app
    // would be given.
    std::string restHost, clientId, clientSecret;
    std::filesystem::path certificate; // with Options::tls

private:
    bool MakeCertificate() {
        certificate = dir / "cert.pem";
        return ExitedCleanly(
            Spawn({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", (dir / "key.pem").string(),
                   "-out", certificate.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"},
                  dir / "openssl.log"));
    }

    // One attempt. It ends either with a running server and Ready() true, or with no child and pid
    // at -1, so the constructor can simply call it again.
    void Start(const Options& options) {
        std::error_code ignored;
        // A database left by a failed attempt must not be reused. On the first attempt there is
        // none, which the ignored error code covers.
        std::filesystem::remove(dir / "server.db", ignored);
        port = FreePort();
        const std::vector<std::string> args = {
            kServer.string(),
            "--listen",
            "127.0.0.1:" + std::to_string(port),
            "--db",
            (dir / "server.db").string(),
            "--media-dir",
            (dir / "media").string(),
            "--outbox",
            (dir / "outbox").string(),
            "--upload-dir",
            (dir / "uploads").string(),
            "--demo",
            "--demo-catalogue",
            (kSource / "server/demo/catalogue.json").string(),
            "--write-app-settings",
            (dir / "AppSettings.json").string(),
            "--access-token-seconds",
            std::to_string(options.accessTokenSeconds),
            "--password-cost",
            "min",
            "--workers",
            "2",
        };
        std::vector<std::string> all = args;
        if (options.tls)
            all.insert(all.end(), {"--tls-cert", certificate.string(), "--tls-key",
                                   (dir / "key.pem").string()});
        // The command line is complete at this point, including the TLS pair if asked for;
        // standard error joins the log, which tests print when the start fails.
        pid = Spawn(all, dir / "server.log");
        if (pid > 0)
            ReadSettings();
        // This ends a server that is still running but did not deliver its settings in time. If it
        // exited by itself, pid is already -1 and Stop does nothing.
        if (!Ready())
            Stop();
    }

    // Safe to repeat: the destructor calls it again after a failed Start. The guard matters
    // because kill with -1 would signal every process the user may signal. The blocking wait
    // collects the child, so no zombie remains.
    void Stop() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

    // The settings file appears once the server serves (bounded real time).
    void ReadSettings() {
        // The steady clock is not moved by changes to the system time. The limit holds for one
        // attempt, so three silent attempts can take three minutes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto file = dir / "AppSettings.json";
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG the call returns 0 while the server runs and its pid once it has
            // exited. An early exit, for example over a taken port, thus leads to the next attempt
            // at once instead of after 60 seconds.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            if (std::filesystem::exists(file)) {
                // Parsing without exceptions turns a half-written file into a discarded value,
                // which is not an object, so the loop simply looks again 50 milliseconds later.
                const auto json = nlohmann::json::parse(ReadText(file), nullptr, false);
                if (json.is_object() && json.contains("SecretAppID")) {
                    // A missing host falls back to the empty string, which leaves Ready() false.
                    restHost = json.value("RestHost", "");
                    clientId = json.value("ApiKey", "");
                    clientSecret = json.value("SecretAppID", "");
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

// One server serves the whole suite, while each test gets a new client rig. Accounts and reports
// made by one test therefore stay on the server for the next, and tests must not depend on a fresh
// database.
class BackEndClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() { backEnd = std::make_unique<BackEnd>(); }
    static void TearDownTestSuite() { backEnd.reset(); }

    void SetUp() override {
        // Asserting here rather than in the suite set-up makes each test fail with the server's
        // log as its message.
        ASSERT_TRUE(backEnd->Ready()) << "brindle-server did not start:\n" << backEnd->Log();
        rig = std::make_unique<RestRig>(backEnd->restHost, RestRig::FastOptions(),
                                        backEnd->clientId, backEnd->clientSecret);
        // SavedData is static and outlives the rig, so it is emptied before and after each test to
        // keep pictures of one test out of the next.
        Brindle::Framework::Data::SavedData::Reset();
    }
    void TearDown() override { Brindle::Framework::Data::SavedData::Reset(); }

    // Steps the rig until a callback sets the flag. A failed assertion leaves only this helper,
    // not the test that called it, so tests check their results afterwards as well.
    void Finish(bool& done) {
        ASSERT_TRUE(rig->StepUntil([&] { return done; })) << "no callback";
    }

    // An error sets the flag too, so Finish returns at once instead of waiting until it gives up.
    // The flag is held by reference and has to outlive the operation.
    RestManager::ErrorAction Unexpected(bool& done) {
        return [&done](const RestCallError& e) {
            ADD_FAILURE() << "unexpected error " << e.Code << " " << e.Error << " " << e.Raw;
            done = true;
        };
    }

    // Leaves the client with both tokens: later operations need the access token, and
    // RefreshAccesToken needs the refresh token.
    void SignIn(const std::string& user = "demo", const std::string& password = "Demo2024") {
        bool done = false;
        RestManager::GetAccessToken(
            user, password, [&] { done = true; }, Unexpected(done));
        Finish(done);
        ASSERT_TRUE(rig->manager->HasAccessToken());
        ASSERT_TRUE(rig->manager->HasRefreshToken());
    }

    // Turns an operation with callbacks into a plain return value. T has to be named by the
    // caller, because it cannot be deduced from a lambda passed as std::function. After an error
    // the test is marked as failed and a default-made T comes back, so callers assert on the
    // content before using it.
    template <class T>
    T Fetch(std::function<void(RestManager::Result<T>, RestManager::ErrorAction)> op) {
        bool done = false;
        T out{};
        op(
            [&](T value) {
                out = std::move(value);
                done = true;
            },
            Unexpected(done));
        Finish(done);
        return out;
    }

    static inline std::unique_ptr<BackEnd> backEnd;
    std::unique_ptr<RestRig> rig;
};

TEST_F(BackEndClientTest, SignInRefreshAndTheAccount) {
    SignIn();
    bool done = false;
    // The account is read only after this has finished, so the test also shows that the client can
    // still make signed-in calls after a refresh.
    RestManager::RefreshAccesToken([&] { done = true; }, Unexpected(done));
    Finish(done);
    const auto account =
        Fetch<Account>([](auto ok, auto err) { RestManager::GetAccount(ok, err); });
    EXPECT_EQ(account.username, "demo");
    EXPECT_EQ(account.achievementPoints, 120);
    EXPECT_FALSE(account.level.empty());
}

TEST_F(BackEndClientTest, AWrongPasswordIsAnOauthErrorInRaw) {
    bool done = false;
    std::optional<RestCallError> error;
    // The success callback sets the flag as well: if the password were accepted, the wait would
    // end and the missing error would fail the test.
    RestManager::GetAccessToken(
        "demo", "not-the-password", [&] { done = true; },
        [&](const RestCallError& e) {
            error = e;
            done = true;
        });
    Finish(done);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, 400);
    // The general error holds the status, while the OAuth error code has to be decoded from the
    // raw body.
    const auto login =
        Vantor::Utils::JsonManager::DeserializedJson<Vantor::Rest::RestUtil::RestLoginError>(
            error->Raw);
    EXPECT_EQ(login.error, "invalid_grant");
    EXPECT_FALSE(rig->manager->HasAccessToken());
}

TEST_F(BackEndClientTest, ProductsShopsOneProductAndADiscountCode) {
    SignIn();
    const auto infos = Fetch<std::vector<ProductInfo>>(
        [](auto ok, auto err) { RestManager::GetProductInfos(ok, err); });
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos[0].productId, 1);
    EXPECT_EQ(infos[0].name, "Asteri Extra Virgin Olive Oil");
    EXPECT_EQ(infos[0].MarkerWidth, 12);
    // The list is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(infos[0].storeIds);
    EXPECT_FALSE(infos[0].storeIds->empty());

    const auto shops =
        Fetch<std::vector<Shop>>([](auto ok, auto err) { RestManager::GetShops(ok, err); });
    ASSERT_FALSE(shops.empty());
    EXPECT_EQ(shops[0].name, "Kalathi Syntagma");

    const int id = infos[0].productId;
    const auto product =
        Fetch<Product>([id](auto ok, auto err) { RestManager::GetProduct(id, ok, err); });
    EXPECT_EQ(product.id, id);
    EXPECT_FALSE(product.title.empty());
    ASSERT_TRUE(product.productAssets);
    ASSERT_FALSE(product.productAssets->empty());
    EXPECT_EQ((*product.productAssets)[0].id, 101);

    // Takes the first shop that has a beacon; the check that `beacon` is still empty keeps later
    // shops from replacing it.
    std::string beacon;
    for (const auto& shop : shops)
        if (!shop.beaconId.empty() && beacon.empty())
            beacon = shop.beaconId;
    // A discount has to be given both near a beacon and without one, the latter being an empty id.
    for (const std::string& b : {beacon, std::string()}) {
        SCOPED_TRACE(b);
        const auto discount = Fetch<ProductDiscount>(
            [id, b](auto ok, auto err) { RestManager::DiscountCode(id, b, ok, err); });
        EXPECT_FALSE(discount.couponCode.empty());
    }
}

TEST_F(BackEndClientTest, MarkerPicturesReachTheSessionStore) {
    SignIn();
    const auto infos = Fetch<std::vector<ProductInfo>>(
        [](auto ok, auto err) { RestManager::GetProductInfos(ok, err); });
    ASSERT_FALSE(infos.empty());
    using Brindle::Framework::Data::SavedData;
    for (const auto& info : infos)
        SavedData::AddImage(info.productId, info.image);
    bool done = false;
    // There is no error callback here. A picture that did not arrive shows up below instead: at()
    // throws for a missing key, and the assertion catches a null entry.
    SavedData::PopulateProductImages([&] { done = true; });
    Finish(done);
    const auto& first = SavedData::ProductImages.at(std::to_string(infos[0].productId));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Width(), 32);
    EXPECT_EQ(first->Height(), 16);
}

TEST_F(BackEndClientTest, ReportsAndTheStoryUpload) {
    SignIn();
    bool done = false;
    RestManager::LogAction(
        1, "View.Product", [&] { done = true; }, Unexpected(done));
    Finish(done);
    // Without this reset Finish would return at once on the flag of the previous call, and the
    // next callback would go unawaited.
    done = false;
    RestManager::PostGame(
        1, 42, 31, [&] { done = true; }, Unexpected(done));
    Finish(done);
    done = false;
    // Unlike the two calls above, PostStory returns a routine that has to be started on the
    // manager. The title and file name contain an ampersand, a hash and quotes, characters with a
    // meaning of their own in form data and headers.
    rig->manager->StartRoutine(RestManager::PostStory(
        1, "Lunch & olives #1", TestSupport::TestPictures::QuadrantsJpeg(16, 16),
        "my \"best\" photo.jpg", [&] { done = true; }, Unexpected(done)));
    Finish(done);
}

TEST_F(BackEndClientTest, VideoAndSoundOfAPresentation) {
    SignIn();
    const auto product =
        Fetch<Product>([](auto ok, auto err) { RestManager::GetProduct(1, ok, err); });
    ASSERT_TRUE(product.productAssets);
    std::optional<Brindle::Framework::Data::ProductAsset> video, sound;
    // Keeps the first asset of each kind. One asset can fill both places, as the two conditions
    // are independent.
    for (const auto& asset : *product.productAssets) {
        if (asset.type == Brindle::Framework::Data::AssetType::video && !video)
            video = asset;
        if (asset.hasAudio && !sound)
            sound = asset;
    }
    ASSERT_TRUE(video && sound);
    const auto path = Fetch<std::string>(
        [&](auto ok, auto err) { RestManager::GetVideo(video->id, video->url, ok, err); });
    // The file name is built from the asset id: an id of 7 would be stored as Video7.mp4 in the
    // rig's data folder.
    EXPECT_EQ(std::filesystem::path(path),
              rig->dataDir / ("Video" + std::to_string(video->id) + ".mp4"));
    EXPECT_EQ(ReadText(path), "stand-in video bytes");
    const auto clip = Fetch<std::shared_ptr<Engine::AudioClip>>(
        [&](auto ok, auto err) { RestManager::GetAudio(sound->audioPath, ok, err); });
    ASSERT_TRUE(clip);
    // Two channels at 44100 Hz are the properties of the fixture that BackEnd copied to every name
    // under sounds/.
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Frequency(), 44100);
}

// The code in the newest mail to `address` whose text holds `subject`: the
// first non-empty line after the line that ends in "is:".
std::string CodeFromOutbox(const std::filesystem::path& outbox, const std::string& address,
                           const std::string& subject) {
    std::vector<std::filesystem::path> mails;
    // If the outbox folder does not exist, the error code makes the iteration empty, and the
    // result is an empty string rather than an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(outbox, ec))
        mails.push_back(entry.path());
    // "Newest" is decided by file name, not by file time, so this relies on the names sorting in
    // the order the mails were sent.
    std::sort(mails.begin(), mails.end());
    for (auto it = mails.rbegin(); it != mails.rend(); ++it) {
        const std::string text = ReadText(*it);
        if (text.find(address) == std::string::npos || text.find(subject) == std::string::npos)
            continue;
        // A blank line has to stand between "is:" and the code. For "code is:", an empty line and
        // "AB12", the group captures "AB12" up to the end of its line.
        static const std::regex code(R"(is:\r?\n\s*\r?\n\s*([^\r\n]+))");
        std::smatch match;
        if (std::regex_search(text, match, code))
            return match[1].str();
        // The newest matching mail decides. If it holds no code, the search ends here instead of
        // returning an outdated code from an older mail.
        return {};
    }
    return {};
}

TEST_F(BackEndClientTest, AccountLifeFromRegistrationToANewPassword) {
    const std::string user = "e2e-" + std::to_string(std::random_device{}() % 100000);
    const std::string email = user + "@example.com";
    const auto outbox = backEnd->dir / "outbox";
    // Runs one step that must succeed. `start` receives the success and error callbacks, and the
    // trace puts the step's name into any failure message.
    auto expectOk = [&](const char* what, auto start) {
        SCOPED_TRACE(what);
        bool done = false;
        start([&] { done = true; }, Unexpected(done));
        Finish(done);
    };

    // A form the back end refuses names the fields in modelState.
    bool done = false;
    std::optional<RestCallError> refused;
    // Both the password and the address are meant to be refused. The success callback still sets
    // the flag, so an accepted form fails on the missing error.
    RestManager::RegisterAccount(
        user, "short", "not an address", "Name", [&] { done = true; },
        [&](const RestCallError& e) {
            refused = e;
            done = true;
        });
    Finish(done);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Code, 400);
    const auto form =
        Vantor::Utils::JsonManager::DeserializedJson<Vantor::Rest::RestUtil::RestAccountCallError>(
            refused->Raw);
    EXPECT_FALSE(form.message.empty());
    EXPECT_FALSE(form.modelState.empty());

    expectOk("register", [&](auto ok, auto err) {
        RestManager::RegisterAccount(user, "Secret123", email, "E2E User", ok, err);
    });
    // The outbox is read once, without waiting, so the test relies on the mail being written
    // before the server answers the registration.
    const std::string confirmation =
        CodeFromOutbox(outbox, email, "Your Brindle confirmation code");
    ASSERT_FALSE(confirmation.empty()) << "no confirmation mail in " << outbox;
    expectOk("confirm", [&](auto ok, auto err) {
        RestManager::ConfirmAccount(user, "Secret123", confirmation, ok, err);
    });
    SignIn(user, "Secret123");
    // ChangePassword names no user and so acts for the account signed in just above. The sign-in
    // after it shows that the new password is in force.
    expectOk("change", [&](auto ok, auto err) {
        RestManager::ChangePassword("Secret123", "Newer456A", ok, err);
    });
    SignIn(user, "Newer456A");
    expectOk("reset", [&](auto ok, auto err) { RestManager::ResetPassword(user, ok, err); });
    // The confirmation mail went to the same address; only the subject tells the two apart.
    const std::string reset = CodeFromOutbox(outbox, email, "Your Brindle password reset code");
    ASSERT_FALSE(reset.empty());
    expectOk("new password", [&](auto ok, auto err) {
        RestManager::NewPassword(user, "Third789A", reset, ok, err);
    });
    SignIn(user, "Third789A");
    expectOk("remind", [&](auto ok, auto err) { RestManager::RemindUsername(email, ok, err); });
    // The last sign-in was with the password set by the reset code, so this name shows that the
    // whole chain stayed with one account.
    const auto account =
        Fetch<Account>([](auto ok, auto err) { RestManager::GetAccount(ok, err); });
    EXPECT_EQ(account.username, user);
}

// The command for people checking a back end, against the same server.
TEST_F(BackEndClientTest, TheApiCommandRunsOperationsInTurn) {
    const auto ops = backEnd->dir / "ops.txt";
    const auto out = backEnd->dir / "tool.out";
    // The sign-in comes first because the operations after it need its token. The last product
    // does not exist, so that a failing operation is seen as well.
    const std::string lines = "GetAccessToken nikos Nikos2024\n"
                              "GetAccount\n"
                              "GetProduct 1\n"
                              "GetProduct 999999\n";
    ASSERT_TRUE(WriteBytes(ops, std::vector<std::uint8_t>(lines.begin(), lines.end())));
    // The settings the server wrote, as the app would be given them.
    const std::vector<std::string> args = {
        kTool.string(), "api",        "--settings", (backEnd->dir / "AppSettings.json").string(),
        "--ops",        ops.string(), "--data-dir", (backEnd->dir / "tool-data").string()};
    // Errors are discarded so that the output file holds nothing but the JSON lines parsed below.
    const pid_t pid = Spawn(args, out, false);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Only a normal exit is required, with any status, as one of the operations fails on purpose.
    ASSERT_TRUE(WIFEXITED(status));

    std::vector<nlohmann::json> answers;
    const std::string text = ReadText(out);
    // Cuts the output at each newline: "a\nb\n" gives "a" and "b". Text after the last newline is
    // not read, and a line that is not JSON throws and fails the test.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        answers.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    ASSERT_EQ(answers.size(), 4u) << text;
    EXPECT_EQ(answers[0]["op"], "GetAccessToken");
    EXPECT_TRUE(answers[0]["ok"].get<bool>());
    EXPECT_TRUE(answers[0]["result"].is_null()) << "token values are never printed";
    EXPECT_EQ(answers[1]["result"]["username"], "nikos");
    EXPECT_EQ(answers[2]["result"]["id"], 1);
    EXPECT_FALSE(answers[3]["ok"].get<bool>());
    EXPECT_EQ(answers[3]["error"]["Code"], 404);
    // The search covers the whole output, so the client secret may not turn up in any answer or
    // message.
    EXPECT_EQ(text.find(backEnd->clientSecret), std::string::npos);
}

// The tool's log reaches standard error once per line.
TEST_F(BackEndClientTest, TheToolWritesEachLogLineOnce) {
    const auto ops = backEnd->dir / "ops-once.txt";
    const auto out = backEnd->dir / "tool-once.out";
    const std::string lines = "GetAccessToken nikos Nikos2024\n";
    ASSERT_TRUE(WriteBytes(ops, std::vector<std::uint8_t>(lines.begin(), lines.end())));
    const std::vector<std::string> args = {
        kTool.string(), "api",        "--settings", (backEnd->dir / "AppSettings.json").string(),
        "--ops",        ops.string(), "--data-dir", (backEnd->dir / "tool-data-once").string()};
    // Standard error goes to the same file as the output here, since the log lines are what is
    // being counted.
    ASSERT_TRUE(ExitedCleanly(Spawn(args, out)));
    const std::string text = ReadText(out);
    // The newline belongs to the search text, so a longer address that begins the same way is not
    // counted.
    const std::string line = "Making call to: " + backEnd->restHost + "/oauth/v2/token\n";
    std::size_t count = 0;
    // Each search starts one character after the last hit, which is what moves the loop forward.
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
}

// With short-lived access tokens, a list operation refreshes and repeats
// itself; the caller only sees the list.
TEST(BackEndClientExpiry, AnExpiredTokenIsRefreshedAndTheListRepeated) {
    // A server of its own, with tokens that last one second; the shared one issues tokens for an
    // hour.
    BackEnd shortLived(BackEnd::Options{1, false});
    ASSERT_TRUE(shortLived.Ready()) << shortLived.Log();
    RestRig rig(shortLived.restHost, RestRig::FastOptions(), shortLived.clientId,
                shortLived.clientSecret);
    bool done = false;
    RestManager::GetAccessToken(
        "maria", "Maria2024", [&] { done = true; },
        [&](const RestCallError& e) {
            ADD_FAILURE() << e.Raw;
            done = true;
        });
    ASSERT_TRUE(rig.StepUntil([&] { return done; }));
    // The server is a separate process with its own clock, so the wait has to be real. 2.2 seconds
    // leaves more than a second of margin over the lifetime of 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // the token expires
    done = false;
    std::size_t shops = 0;
    RestManager::GetShops(
        [&](std::vector<Shop> list) {
            shops = list.size();
            done = true;
        },
        [&](const RestCallError& e) {
            ADD_FAILURE() << e.Code << " " << e.Raw;
            done = true;
        });
    ASSERT_TRUE(rig.StepUntil([&] { return done; }));
    EXPECT_GT(shops, 0u);
    // A list alone could also come from a token that was still valid. The logged 401 shows that
    // the first attempt was refused and the list came from the repeat.
    EXPECT_TRUE(rig.log->Contains("Call completed with status 401"));
}

// Over HTTPS the certificate is always verified: a private back end is
// reached through the CA bundle of the settings, and without it the call fails.
TEST(BackEndClientTls, CertificatesAreVerifiedAndTheSettingsBundleIsUsed) {
    // The same path MakeCertificate uses; without the program the server could not be given a
    // certificate, so the test is skipped rather than failed.
    if (!std::filesystem::exists("/usr/bin/openssl"))
        GTEST_SKIP() << "no openssl to make a certificate";
    BackEnd secure(BackEnd::Options{3600, true});
    ASSERT_TRUE(secure.Ready()) << secure.Log();
    // Makes sure the server really speaks HTTPS; over plain HTTP neither case would say anything
    // about certificates.
    ASSERT_EQ(secure.restHost.rfind("https://", 0), 0u) << secure.restHost;

    struct Case {
        const char* name;
        bool bundle;
    };
    // Each case builds its own rig, so the second does not inherit the bundle setting of the
    // first.
    for (const Case c : {Case{"with the bundle", true}, Case{"system store only", false}}) {
        SCOPED_TRACE(c.name);
        // No client of the test's own: the queue makes one from the settings.
        RestRig rig(secure.restHost, std::nullopt, secure.clientId, secure.clientSecret);
        // A self-signed certificate is its own issuer, so the file can serve as the CA bundle. It
        // has to be set before the first call, when the client is made from the settings.
        if (c.bundle)
            rig.settings->HttpCaBundlePath = secure.certificate.string();
        bool done = false, ok = false;
        std::optional<RestCallError> error;
        RestManager::GetAccessToken(
            "demo", "Demo2024", [&] { ok = done = true; },
            [&](const RestCallError& e) {
                error = e;
                done = true;
            });
        ASSERT_TRUE(rig.StepUntil([&] { return done; }));
        EXPECT_EQ(ok, c.bundle);
        if (!c.bundle) {
            ASSERT_TRUE(error);
            // Code 0 stands for a call that got no HTTP status, as the connection failed before
            // any answer; the reason is in the error text.
            EXPECT_EQ(error->Code, 0);
            EXPECT_FALSE(error->Error.empty());
        }
    }
}

} // namespace
