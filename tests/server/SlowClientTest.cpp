#include "server/LoopbackSocket.h"
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ServerTests {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

std::chrono::milliseconds Since(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
}

struct TrickleCase {
    const char* name;
    std::string opening;             // sent at once
    std::string trickle;             // then one byte of it every 50 ms, over and over
    std::chrono::milliseconds limit; // the limit that must close the connection
};

class TrickleTest : public ::testing::TestWithParam<TrickleCase> {
protected:
    TestBackEnd backEnd{[](Brindle::Server::ServerConfig& config) {
        config.requestHeadMillis = 600;
        config.requestBodyMillis = 700;
        config.keepAliveIdleMillis = 400;
    }};
};

// Each read of a trickled byte is quick, so only a limit on the whole request
// (or on the idle time) ends the connection.
TEST_P(TrickleTest, ConnectionIsClosedOnceItsLimitPasses) {
    const TrickleCase& c = GetParam();
    LoopbackSocket connection(backEnd.port);
    ASSERT_TRUE(connection.Connected());
    const auto start = SteadyClock::now();
    ASSERT_TRUE(connection.Send(c.opening));
    bool closed = false;
    for (std::size_t i = 0; !closed && Since(start) < 2500ms; ++i) {
        if (!c.trickle.empty() && !connection.Send(c.trickle.substr(i % c.trickle.size(), 1))) {
            closed = true;
            break;
        }
        closed = connection.ClosedWithin(50ms);
    }
    const auto after = Since(start);
    ASSERT_TRUE(closed) << "still open after " << after.count() << " ms";
    EXPECT_GE(after, c.limit - 50ms);
    EXPECT_LE(after, c.limit + 1000ms);
}

const std::string kSlowHeader = "X-Slow: 1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Connections, TrickleTest,
    ::testing::Values(TrickleCase{"SilentAfterConnecting", "", "", 600ms},
                      TrickleCase{"TricklingHeaders", "GET //api/v2/products/en-GB HTTP/1.1\r\n",
                                  kSlowHeader, 600ms},
                      TrickleCase{"TricklingBody",
                                  "POST /api/v2/analytics/log/create HTTP/1.1\r\nHost: x\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Content-Length: 4000\r\n\r\n",
                                  "a", 700ms},
                      TrickleCase{"IdleAfterAnAnswer",
                                  "GET //api/v2/products/en-GB HTTP/1.1\r\nHost: x\r\n\r\n", "",
                                  400ms}),
    [](const ::testing::TestParamInfo<TrickleCase>& c) { return std::string(c.param.name); });

TEST(SlowClientTest, ManySlowConnectionsFromOneAddressLeaveTheServerAnswering) {
    // Slow connections with a head limit well beyond the test's wait: only
    // the cap per address closes them early.
    TestBackEnd backEnd([](Brindle::Server::ServerConfig& config) {
        config.maxConnectionsPerAddress = 2;
        config.requestHeadMillis = 5000;
    });
    const auto session = backEnd.SignedInUser();
    std::vector<std::unique_ptr<LoopbackSocket>> slow;
    for (int i = 0; i < 12; ++i) {
        slow.push_back(std::make_unique<LoopbackSocket>(backEnd.port));
        ASSERT_TRUE(slow.back()->Connected());
        slow.back()->Send("GET //api/v2/products/en-GB HTTP/1.1\r\n");
    }
    std::atomic<bool> trickling{true};
    std::thread trickler([&] {
        while (trickling) {
            for (auto& connection : slow) {
                connection->Send(kSlowHeader);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    LoopbackSocket fresh(backEnd.port, "127.0.0.2");
    ASSERT_TRUE(fresh.Connected());
    fresh.Send("GET //api/v2/products/en-GB HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
               session.access + "\r\n\r\n");
    const std::string answer = fresh.ReadAnswer(1500ms);
    EXPECT_EQ(LoopbackSocket::StatusOf(answer), 200) << answer.substr(0, 200);
    // Those over the cap were closed before their head limit.
    int closed = 0;
    for (auto& connection : slow) {
        closed += connection->ClosedWithin(300ms) ? 1 : 0;
    }
    trickling = false;
    trickler.join();
    EXPECT_EQ(closed, 10);
}

} // namespace
} // namespace ServerTests
