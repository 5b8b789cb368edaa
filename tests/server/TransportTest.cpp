/*
 * Tests how the server handles connections, mostly through raw sockets, so that a test decides
 * exactly which bytes are sent and when. The fixture runs a server with few threads and three
 * small media files; tests that need other limits start a server of their own. They cover idle,
 * pipelined, split and stalled connections, the caps per connection and per address, slow password
 * hashes and shutdown. Thread counts taken before and after show whether connections cost threads
 * or leave some behind.
 */
#include "server/LoopbackSocket.h"
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace ServerTests {
namespace {

using namespace std::chrono_literals;
using Brindle::Server::ServerConfig;

// Linux lists one entry per thread of the process in this directory, so the count includes the
// test's own threads as well as the server's.
int ThreadCount() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator{}));
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next request asks for it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each line in extra must bring its own \r\n, because the blank line that ends the head follows
// directly.
std::string Get(const std::string& path, const std::string& extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

// Skips the four bytes of the blank line. An answer without a complete head gives an empty string,
// which then fails the comparison with the expected body.
std::string BodyOf(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Two loops and two workers, so that a loop blocked by one connection shows.
class TransportTest : public ::testing::Test {
protected:
    static void Small(ServerConfig& config) {
        config.eventLoops = 2;
        config.requestWorkers = 2;
        // Far above the 300 connections that one test opens from a single address, so the cap does
        // not interfere.
        config.maxConnectionsPerAddress = 1000;
    }

    // A product list on a fresh connection answers promptly.
    void ExpectAnswering(const std::string& from = "127.0.0.1") {
        LoopbackSocket fresh(backEnd.port, from);
        ASSERT_TRUE(fresh.Connected());
        ASSERT_TRUE(fresh.Send(Get("/media/a.txt")));
        const std::string answer = fresh.ReadAnswer(2s);
        EXPECT_EQ(LoopbackSocket::StatusOf(answer), 200) << answer.substr(0, 200);
    }

    // Declaration order matters: members are initialised from top to bottom, so the threads are
    // counted before backEnd starts its own, and media can read the finished configuration.
    int threadsBefore{ThreadCount()};
    TestBackEnd backEnd{Small};
    const std::filesystem::path media{backEnd.config.mediaDir};

    void SetUp() override {
        WriteFile(media / "a.txt", "first");
        WriteFile(media / "b.txt", "second answer");
        WriteFile(media / "c.txt", "third");
    }
};

TEST_F(TransportTest, IdleConnectionsHoldNoThreads) {
    // Two loops, two workers and one thread for each allowed concurrent hash.
    const int serverThreads = 2 + 2 + backEnd.config.maxConcurrentHashes;
    EXPECT_EQ(ThreadCount() - threadsBefore, serverThreads) << "loops, workers and hashers only";
    std::vector<std::unique_ptr<LoopbackSocket>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<LoopbackSocket>(backEnd.port));
        ASSERT_TRUE(idle.back()->Connected()) << i;
        if (i % 2 == 1) {
            idle.back()->Send("GET /media/a.txt HTTP/1.1\r\n"); // half a head
        }
    }
    // Accepted in order: once this one is answered, all 300 are held.
    ExpectAnswering();
    // The same number as before the 300 connections, so none of them was given a thread.
    EXPECT_EQ(ThreadCount() - threadsBefore, serverThreads);
    // Each held connection still gets its own answer.
    for (std::size_t i = 0; i < idle.size(); i += 37) {
        // Steps of 37 visit 0, 37, 74 and so on up to 296, alternating between even and odd. Odd
        // connections only need the rest of their head, even ones send a whole request.
        ASSERT_TRUE(idle[i]->Send(i % 2 == 1 ? "Host: x\r\n\r\n" : Get("/media/a.txt")));
        EXPECT_EQ(BodyOf(idle[i]->ReadAnswer(2s)), "first") << i;
    }
}

TEST_F(TransportTest, PipelinedRequestsAreAnsweredInOrder) {
    LoopbackSocket connection(backEnd.port);
    ASSERT_TRUE(connection.Connected());
    // A POST (answered on a worker) between GETs (answered on the loop).
    const std::string post = "POST /api/v2/analytics/log/create HTTP/1.1\r\nHost: x\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 11\r\n\r\nProductId=1";
    // All five requests leave in one send. The POST's Content-Length of 11 is exactly the length
    // of ProductId=1, so the next GET begins right after it. The different bodies and statuses
    // reveal any answer that overtakes another.
    ASSERT_TRUE(connection.Send(Get("/media/a.txt") + Get("/media/b.txt") + post +
                                Get("/media/c.txt") + Get("/media/nothing.txt")));
    const auto answers = connection.ReadAnswers(5, 3s);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(BodyOf(answers[0]), "first");
    EXPECT_EQ(BodyOf(answers[1]), "second answer");
    // The POST carries no bearer token.
    EXPECT_EQ(LoopbackSocket::StatusOf(answers[2]), 401) << answers[2];
    EXPECT_EQ(BodyOf(answers[3]), "third");
    EXPECT_EQ(LoopbackSocket::StatusOf(answers[4]), 404);
}

TEST_F(TransportTest, RequestsSplitByteByByteAreAnswered) {
    const auto session = backEnd.SignedInUser();
    const std::string form = "ProductId=5&Action=View.Product";
    for (const std::string& request :
         {Get("/media/b.txt"),
          "POST /api/v2/analytics/log/create HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
              session.access +
              "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
              std::to_string(form.size()) + "\r\n\r\n" + form}) {
        LoopbackSocket connection(backEnd.port);
        ASSERT_TRUE(connection.Connected());
        // With one byte per send the server may see the head, the blank line and the body in
        // pieces, and has to keep what it has until the request is complete.
        for (const char c : request) {
            ASSERT_TRUE(connection.Send(std::string(1, c)));
        }
        const std::string answer = connection.ReadAnswer(2s);
        const int status = LoopbackSocket::StatusOf(answer);
        // The analytics product does not exist: a 404 still means the whole body was read.
        EXPECT_TRUE(status == 200 || status == 404) << answer.substr(0, 300);
        // rfind with position 0 tests for a prefix; only the GET has a known body to compare.
        if (request.rfind("GET", 0) == 0) {
            EXPECT_EQ(BodyOf(answer), "second answer");
        }
    }
}

TEST_F(TransportTest, ClientThatNeverReadsALargeAnswerBlocksNobody) {
    // 24u << 20 is 25,165,824 bytes, meant to be more than the socket buffers take in, so that the
    // server is left with unsent data while the client does not read.
    WriteFile(media / "large.bin", std::string(24u << 20, 'x'));
    std::vector<std::unique_ptr<LoopbackSocket>> stalled;
    for (int i = 0; i < 4; ++i) { // on both loops
        stalled.push_back(std::make_unique<LoopbackSocket>(backEnd.port));
        ASSERT_TRUE(stalled.back()->Send(Get("/media/large.bin")));
    }
    for (int i = 0; i < 5; ++i) {
        ExpectAnswering();
    }
    // The stalled answers are intact once read.
    const std::string answer = stalled.front()->ReadAnswer(10s);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 24 MiB strings on a mismatch.
    EXPECT_TRUE(BodyOf(answer) == std::string(24u << 20, 'x'));
}

TEST_F(TransportTest, KeptAliveConnectionEndsAfterItsMaximumOfRequests) {
    // A second server beside the fixture's, with its own media folder, which is why a.txt is
    // written again.
    TestBackEnd capped([](ServerConfig& config) {
        Small(config);
        config.keepAliveMaxRequests = 3;
    });
    WriteFile(std::filesystem::path(capped.config.mediaDir) / "a.txt", "first");
    LoopbackSocket connection(capped.port);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(connection.Send(Get("/media/a.txt")));
        const std::string answer = connection.ReadAnswer(2s);
        ASSERT_EQ(BodyOf(answer), "first") << i;
        // The first two answers must not announce the end; the third, which reaches the limit,
        // must. The socket then has to close without the client doing anything.
        EXPECT_EQ(answer.find("Connection: close") != std::string::npos, i == 3) << i;
    }
    EXPECT_TRUE(connection.ClosedWithin(1s));
}

TEST_F(TransportTest, AnAddressGetsItsPlacesBackWhenItsConnectionsEnd) {
    TestBackEnd capped([](ServerConfig& config) {
        Small(config);
        config.maxConnectionsPerAddress = 2;
    });
    WriteFile(std::filesystem::path(capped.config.mediaDir) / "a.txt", "first");
    // Loops accept side by side, so which of three is over the cap may vary.
    std::vector<std::unique_ptr<LoopbackSocket>> three;
    for (int i = 0; i < 3; ++i) {
        three.push_back(std::make_unique<LoopbackSocket>(capped.port, "127.0.0.3"));
    }
    std::vector<std::unique_ptr<LoopbackSocket>> open;
    for (auto& connection : three) {
        // The server closes the connection over the cap, and the two that stay open for 300 ms
        // move to the other list. A moved entry leaves a null pointer in three, so popping it from
        // open really ends that connection.
        if (!connection->ClosedWithin(300ms)) {
            open.push_back(std::move(connection));
        }
    }
    ASSERT_EQ(open.size(), 2u) << "one over the cap";
    open.pop_back();
    // The closed connection's place comes back once the server sees it end.
    bool served = false;
    // One connection still holds a place, so exactly one can become free. A refused attempt closes
    // its socket at the end of the pass, and 50 attempts with reads of up to 200 ms give the
    // server roughly ten seconds.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        LoopbackSocket again(capped.port, "127.0.0.3");
        served = again.Send(Get("/media/a.txt")) && BodyOf(again.ReadAnswer(200ms)) == "first";
    }
    EXPECT_TRUE(served);
    EXPECT_NE(capped.LogText().find("too many open connections from one address"),
              std::string::npos);
}

// With a single loop and a single hash at a time, a hash run on the loop would hold up every GET.
// The interactive cost replaces the minimum cost of TestBackEnd to make each hash slow enough to
// notice.
TEST(TransportSlowRequestTest, PasswordHashesDoNotDelayGetsOnTheOnlyLoop) {
    TestBackEnd backEnd([](ServerConfig& config) {
        config.eventLoops = 1;
        config.requestWorkers = 4;
        config.maxConcurrentHashes = 1;
        config.passwordCost = Brindle::Server::PasswordHasher::InteractiveCost();
    });
    backEnd.CreateAccount("slow", "Secret1", "slow@example.org");
    const auto form = backEnd.WithClient(
        {{"grant_type", "password"}, {"username", "slow"}, {"password", "Secret1"}});
    std::atomic<int> signedIn{0};
    std::vector<std::future<void>> signIns;
    for (int i = 0; i < 4; ++i) {
        // launch::async starts a real thread for each sign-in. The lambdas refer to form, signedIn
        // and backEnd, all declared before the futures; when an ASSERT returns early, the futures
        // are destroyed first and wait for their threads. An answer of any status is counted.
        signIns.push_back(std::async(std::launch::async, [&] {
            if (backEnd.PostForm("/oauth/v2/token", form)) {
                ++signedIn;
            }
        }));
    }
    // Four hashes one after another take far longer than twenty GETs.
    int answered = 0;
    while (answered < 20) {
        ASSERT_TRUE(HasStatus(backEnd.Get("/media/nothing"), 404));
        ++answered;
    }
    // At least one sign-in must still be running after the twentieth GET. Had the GETs queued
    // behind the hashes, all four would be finished by now.
    EXPECT_LT(signedIn.load(), 4) << "the GETs waited for the sign-ins";
    for (auto& signIn : signIns) {
        signIn.get();
    }
    EXPECT_EQ(signedIn.load(), 4);
}

TEST(TransportStopTest, StopEndsOpenConnectionsAndEveryThread) {
    // Taken before the back end exists, so the equal count after Stop means that every thread it
    // started has ended.
    const int before = ThreadCount();
    auto backEnd = std::make_unique<TestBackEnd>([](ServerConfig& config) {
        config.eventLoops = 2;
        config.requestWorkers = 2;
    });
    // Three states that Stop has to end: a connection that sent nothing, one in the middle of a
    // head and one kept alive after a complete exchange.
    LoopbackSocket idle(backEnd->port);
    LoopbackSocket halfHead(backEnd->port);
    ASSERT_TRUE(halfHead.Send("GET /media/a.txt HTTP/1.1\r\n"));
    LoopbackSocket kept(backEnd->port);
    ASSERT_TRUE(kept.Send(Get("/media/nothing")));
    // Reading the answer first makes sure this connection has been accepted and served before Stop
    // is called.
    ASSERT_EQ(LoopbackSocket::StatusOf(kept.ReadAnswer(2s)), 404);
    backEnd->Stop();
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_TRUE(idle.ClosedWithin(1s));
    EXPECT_TRUE(halfHead.ClosedWithin(1s));
    EXPECT_TRUE(kept.ClosedWithin(1s));
    // Stop has already ended the server and closed the store; this runs the destructor, which
    // removes the temporary directory.
    backEnd.reset();
}

} // namespace
} // namespace ServerTests
