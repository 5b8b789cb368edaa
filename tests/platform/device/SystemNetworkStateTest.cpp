/*
 * Checks how the kind of network is worked out from the kernel's route tables and link files.
 * KernelTree writes those files under a scratch folder, the Default and Subnet helpers format
 * single route lines, and each state object is given that folder as its root. The tests cover the
 * choice among routes, unreadable or absent tables, and caching against a clock moved by hand,
 * with log lines counted so that repeated questions stay quiet. The last test reads the real
 * machine and compares the answer with what the ip command reports.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/SystemNetworkState.h"
#include "platform/engine/Log.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

using Platform::NetworkReachability;
using Platform::SystemNetworkState;

namespace {

// Wired and Wi-Fi links both give this answer; only the interface name tells them apart.
constexpr auto LAN = NetworkReachability::ReachableViaLocalAreaNetwork;
constexpr auto Data = NetworkReachability::ReachableViaCarrierDataNetwork;
constexpr auto None = NetworkReachability::NotReachable;

// A kernel's proc/ and sys/ in a scratch folder, written as the kernel
// formats them.
class KernelTree {
public:
    // The defaults describe a wired link that is up. Cases fill the fields by position, so their
    // order matters: {"eth0", "down"} changes only operstate.
    struct Link {
        std::string name;
        std::string operstate{"up"};
        std::string type{"1"}; // ARPHRD_ETHER
        // Left empty, no DEVTYPE line is written to uevent, as for a plain wired link.
        std::string devtype{};
        // The lowest bit means the link is switched on: 0x1091 has it and 0x1090 does not.
        std::string flags{"0x1003"}; // up, broadcast, multicast
    };

    // /proc/net/route's lines after its header.
    void Ipv4(const std::vector<std::string>& lines) {
        // An empty list still writes the header, giving a table without routes. That differs from
        // never calling this, which leaves no file at all. Each call replaces the whole table.
        std::string text = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
                           "\tWindow\tIRTT\n";
        for (const auto& line : lines)
            text += line + "\n";
        scratch.Write("proc/net/route", text);
    }
    void Ipv6(const std::vector<std::string>& lines) {
        // Unlike the IPv4 table, this one has no header line, so its first line is already a
        // route.
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        scratch.Write("proc/net/ipv6_route", text);
    }
    void Add(const Link& link) {
        const std::string folder = "sys/class/net/" + link.name + "/";
        scratch.Write(folder + "operstate", link.operstate + "\n");
        scratch.Write(folder + "type", link.type + "\n");
        scratch.Write(folder + "flags", link.flags + "\n");
        std::string uevent = link.devtype.empty() ? "" : "DEVTYPE=" + link.devtype + "\n";
        // The index is 3 for each link, so links can be told apart only by their names.
        scratch.Write(folder + "uevent", uevent + "INTERFACE=" + link.name + "\nIFINDEX=3\n");
    }
    void Write(const std::string& relative, const std::string& text) {
        scratch.Write(relative, text);
    }

    const std::filesystem::path& Root() const { return scratch.Path(); }

private:
    TestSupport::ScratchFolder scratch{"brindle-kernel"};
};

// A default route has destination and mask both zero. Addresses are hexadecimal in little-endian
// byte order, so 0102A8C0 is 192.168.2.1. The flags 0003 mean up and through a gateway. The metric
// is decimal here but hexadecimal in the IPv6 table.
std::string Default4(const std::string& interface, int metric = 0,
                     const std::string& flags = "0003") {
    return interface + "\t00000000\t0102A8C0\t" + flags + "\t0\t0\t" + std::to_string(metric) +
           "\t00000000\t0\t0\t0";
}
std::string Subnet4(const std::string& interface) {
    return interface + "\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0";
}

// The address :: as the kernel prints it, 32 digits without colons.
const std::string kZero6(32, '0');
// The fields are destination and prefix length, source and prefix length, next hop, metric,
// reference count, use count, flags and device. A zero destination with prefix length 00 makes it
// a default route. The metric is hexadecimal: 00000400 is 1024.
std::string Default6(const std::string& interface, const std::string& metric = "00000400",
                     const std::string& flags = "00000003") {
    return kZero6 + " 00 " + kZero6 + " 00 fe800000000000000000000000000001 " + metric +
           " 00000001 00000000 " + flags + "     " + interface;
}
// The prefix length is hexadecimal too: 40 is 64, so this is the subnet fd00::/64 and not a
// default.
std::string Subnet6(const std::string& interface) {
    return "fd000000000000000000000000000000 40 " + kZero6 + " 00 " + kZero6 +
           " 00000100 00000001 00000000 00000001     " + interface;
}
// The kernel's own unreachable default in its local table.
const std::string kUnreachable6 =
    kZero6 + " 00 " + kZero6 + " 00 " + kZero6 + " ffffffff 00000001 00000000 00200200       lo";

// With a cache time of zero, each question reads the files again.
SystemNetworkState::Options Uncached(const std::filesystem::path& root) {
    SystemNetworkState::Options options;
    options.root = root;
    options.cacheSeconds = 0.0;
    return options;
}

TEST(SystemNetworkStateTest, TheDefaultRouteTakenDecidesTheKindOfNetwork) {
    using Build = std::function<void(KernelTree&)>;
    struct Case {
        const char* name;
        Build build;
        NetworkReachability reachability;
        // Empty whenever the answer is not reachable.
        std::string interface;
    };
    const KernelTree::Link eth0{"eth0"};
    const KernelTree::Link wlan0{"wlan0", "up", "1", "wlan"};
    // An operstate of "unknown" is normal for such links, so the flags have to say whether the
    // link is on.
    const KernelTree::Link wwan0{"wwan0", "unknown", "519", "wwan", "0x1091"};
    const KernelTree::Link ppp0{"ppp0", "unknown", "512", "", "0x10d1"};
    const std::vector<Case> cases{
        {"wired",
         [&](KernelTree& k) {
             // Default4's metric of 0 is the kernel's usual value for a route set without one, and
             // it must count as valid.
             k.Add(eth0);
             k.Ipv4({Default4("eth0"), Subnet4("eth0")});
         },
         LAN, "eth0"},
        {"wifi",
         [&](KernelTree& k) {
             k.Add(wlan0);
             k.Ipv4({Subnet4("wlan0"), Default4("wlan0", 600)});
         },
         LAN, "wlan0"},
        {"modem",
         [&](KernelTree& k) {
             k.Add(wwan0);
             // The flags 0001 mean up with no gateway; a point-to-point link needs none, and the
             // route still counts.
             k.Ipv4({Default4("wwan0", 700, "0001")});
         },
         Data, "wwan0"},
        {"modem told by its device type alone",
         [&](KernelTree& k) {
             // The type is 1, the same as for Ethernet, so DEVTYPE=wwan has to decide.
             k.Add({"mbim0", "up", "1", "wwan"});
             k.Ipv4({Default4("mbim0")});
         },
         Data, "mbim0"},
        {"raw-IP modem link",
         [&](KernelTree& k) {
             // The other way round: there is no DEVTYPE line, and the link must still be seen as
             // carrier data.
             k.Add({"rmnet_data0", "unknown", "519"});
             k.Ipv4({Default4("rmnet_data0")});
         },
         Data, "rmnet_data0"},
        {"dial-up",
         [&](KernelTree& k) {
             k.Add(ppp0);
             k.Ipv4({Default4("ppp0", 0, "0001")});
         },
         Data, "ppp0"},
        {"only loopback and subnet routes",
         [&](KernelTree& k) {
             k.Add(eth0);
             k.Add({"lo", "unknown", "772", "", "0x9"});
             k.Ipv4({Subnet4("eth0")});
             // The unreachable entry has a zero destination and prefix length 00 like a real
             // default, so the destination alone is not enough to accept a route.
             k.Ipv6({Subnet6("eth0"), kUnreachable6});
         },
         None, ""},
        {"a default through loopback",
         [&](KernelTree& k) {
             k.Add({"lo", "unknown", "772", "", "0x9"});
             k.Ipv4({Default4("lo", 0, "0001")});
             k.Ipv6({Default6("lo", "00000400", "00000001")});
         },
         None, ""},
        {"default route on a link without carrier",
         [&](KernelTree& k) {
             k.Add({"eth0", "down"});
             k.Ipv4({Default4("eth0")});
         },
         None, ""},
        {"wifi still joining",
         [&](KernelTree& k) {
             // A dormant link waits for something else, such as the Wi-Fi login, and cannot carry
             // traffic yet.
             k.Add({"wlan0", "dormant", "1", "wlan"});
             k.Ipv4({Default4("wlan0")});
         },
         None, ""},
        {"unknown state on a link switched off",
         [&](KernelTree& k) {
             // Differs from the working ppp0 above only in operating flags, where the lowest bit
             // is now clear.
             k.Add({"ppp0", "unknown", "512", "", "0x1090"});
             k.Ipv4({Default4("ppp0")});
         },
         None, ""},
        {"default route on an interface sys does not list",
         [&](KernelTree& k) { k.Ipv4({Default4("eth9")}); }, None, ""},
        {"refused default",
         [&](KernelTree& k) {
             k.Add(eth0);
             // In 0201 the bit 0200 marks a route that rejects traffic, although the up bit is set
             // as well.
             k.Ipv4({Default4("eth0", 0, "0201")});
         },
         None, ""},
        {"IPv6 only, wifi",
         [&](KernelTree& k) {
             k.Add(wlan0);
             // Here the IPv4 table exists with a header only; the next case has no IPv4 file at
             // all. Neither may hide the IPv6 route.
             k.Ipv4({});
             k.Ipv6({Subnet6("wlan0"), Default6("wlan0")});
         },
         LAN, "wlan0"},
        {"IPv6 only, modem, no IPv4 table",
         [&](KernelTree& k) {
             k.Add(wwan0);
             k.Ipv6({Default6("wwan0"), kUnreachable6});
         },
         Data, "wwan0"},
        {"wired beats the modem by metric",
         [&](KernelTree& k) {
             k.Add(eth0);
             k.Add(wwan0);
             // The losing route comes first, so taking the first default in the file would give
             // the wrong answer.
             k.Ipv4({Default4("wwan0", 700), Default4("eth0", 100)});
         },
         LAN, "eth0"},
        {"the modem beats wifi by metric",
         [&](KernelTree& k) {
             k.Add(wlan0);
             k.Add(wwan0);
             k.Ipv4({Default4("wlan0", 800), Default4("wwan0", 700)});
         },
         Data, "wwan0"},
        {"metrics compare across IPv4 and IPv6",
         [&](KernelTree& k) {
             k.Add(wlan0);
             k.Add(wwan0);
             // The IPv6 metric 00000400 is 1024, which is below 1100, so the modem wins.
             k.Ipv4({Default4("wlan0", 1100)});
             k.Ipv6({Default6("wwan0", "00000400")});
         },
         Data, "wwan0"},
        {"a tie goes to IPv4",
         [&](KernelTree& k) {
             k.Add(wlan0);
             k.Add(wwan0);
             // Decimal 1024 equals hexadecimal 400, so the metrics are the same and the IPv4 route
             // is taken.
             k.Ipv4({Default4("wlan0", 1024)});
             k.Ipv6({Default6("wwan0", "00000400")});
         },
         LAN, "wlan0"},
        {"the better route's link is down: the next one",
         [&](KernelTree& k) {
             k.Add({"eth0", "down"});
             k.Add(wwan0);
             // Metric 100 beats 700, but eth0 is down; its route is passed over rather than ending
             // the search.
             k.Ipv4({Default4("eth0", 100), Default4("wwan0", 700)});
         },
         Data, "wwan0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelTree kernel;
        c.build(kernel);
        SystemNetworkState state(nullptr, Uncached(kernel.Root()));
        EXPECT_EQ(state.Reachability(), c.reachability);
        EXPECT_EQ(state.Interface(), c.interface);
    }
}

TEST(SystemNetworkStateTest, UnreadableTablesAreNotReachableAndOneLogLine) {
    struct Case {
        const char* name;
        std::string ipv4;
        std::string ipv6;
    };
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    // The damaged IPv4 rows mostly name a default through eth0, so a reader that filled gaps with
    // zeros would answer LAN. The interface ".." would lead from sys/class/net to sys/class. The
    // explicit lengths 8 and 2 are needed because the first byte string begins with a zero byte,
    // where a plain literal would end.
    const std::vector<Case> cases{
        {"cut short", header + "eth0\t00000000\t0102A8C0\n", ""},
        {"not hexadecimal", header + "eth0\tzzzzzzzz\t0102A8C0\t0003\t0\t0\t0\t00000000\n", ""},
        {"metric not a number", header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\tfast\t00000000\n",
         ""},
        {"interface that climbs out of sys",
         header + "..\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\n", ""},
        {"IPv6 destination too short", header,
         "0000 00 " + kZero6 + " 00 " + kZero6 + " 00000400 00000001 00000000 00000003 eth0\n"},
        {"IPv6 without a device", header,
         kZero6 + " 00 " + kZero6 + " 00 " + kZero6 + " 00000400 00000001 00000000 00000003\n"},
        {"bytes", std::string("\0\xff\xfe\n\n\t\t\n", 8), std::string("\x01\x02", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelTree kernel;
        // The link is up, so a "not reachable" answer has to come from the tables and not from
        // eth0's state.
        kernel.Add({"eth0"});
        kernel.Write("proc/net/route", c.ipv4);
        kernel.Write("proc/net/ipv6_route", c.ipv6);
        Engine::Log log;
        auto capture = std::make_shared<Engine::CaptureLogSink>();
        log.AddSink(capture);
        SystemNetworkState state(&log, Uncached(kernel.Root()));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(state.Reachability(), None);
        // Three uncached questions read the same bad lines three times, yet only one warning is
        // logged.
        EXPECT_EQ(capture->Count(Engine::LogLevel::Warning), 1u);
        EXPECT_TRUE(capture->Contains("Network: skipped unreadable lines of "));
    }

    // A good line still counts beside a bad one.
    KernelTree kernel;
    kernel.Add({"eth0"});
    // The first row stops after the destination; skipping it must not drop the sound row that
    // follows.
    kernel.Write("proc/net/route", header + "eth0\t00000000\n" + Default4("eth0") + "\n");
    EXPECT_EQ(SystemNetworkState(nullptr, Uncached(kernel.Root())).Reachability(), LAN);

    // No tables at all (no proc/ in the root).
    TestSupport::ScratchFolder empty;
    Engine::Log log;
    auto capture = std::make_shared<Engine::CaptureLogSink>();
    log.AddSink(capture);
    SystemNetworkState state(&log, Uncached(empty.Path()));
    EXPECT_EQ(state.Reachability(), None);
    EXPECT_EQ(state.Reachability(), None);
    // Both tables are missing and two questions were asked, but the log holds a single line.
    EXPECT_EQ(capture->Count("Network: cannot read "), 1u);
}

TEST(SystemNetworkStateTest, AnAnswerIsKeptForTheCacheTimeOfTheGivenClock) {
    KernelTree kernel;
    kernel.Add({"eth0"});
    kernel.Add({"wwan0", "unknown", "519", "wwan", "0x1091"});
    kernel.Ipv4({Default4("eth0")});
    double now = 100.0;
    SystemNetworkState::Options options;
    options.root = kernel.Root();
    options.cacheSeconds = 1.0;
    // The clock reads the local variable by reference, so setting now moves time for the state
    // object.
    options.clock = [&now] { return now; };
    Engine::Log log;
    auto capture = std::make_shared<Engine::CaptureLogSink>();
    log.AddSink(capture);
    SystemNetworkState state(&log, options);

    EXPECT_EQ(state.Reachability(), LAN);
    // Only the route changes; eth0 stays up, so a new answer can come only from reading the table
    // again.
    kernel.Ipv4({Default4("wwan0")});
    now = 100.9;
    EXPECT_EQ(state.Reachability(), LAN);
    // The answer was taken at 100.0. At 100.9 its age is 0.9 and it is kept; at 101.0 the age
    // equals the cache time of 1.0 and the files are read again.
    now = 101.0;
    EXPECT_EQ(state.Reachability(), Data);
    EXPECT_EQ(state.Interface(), "wwan0");
    kernel.Ipv4({});
    // A clock that goes back does not keep an old answer.
    now = 50.0;
    // The last answer dates from 101.0, so its age is now -51. Compared only with the cache time,
    // that would look fresh and keep the modem's answer.
    EXPECT_EQ(state.Reachability(), None);
    for (int i = 0; i < 5; ++i)
        state.Reachability();

    // Each change is one line, not each question.
    const auto entries = capture->Entries();
    // Nine calls of Reachability gave three different answers in turn, hence three lines.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Network: the local network through eth0");
    EXPECT_EQ(entries[1].message, "Network: the carrier's data network through wwan0");
    EXPECT_EQ(entries[2].message, "Network: not reachable");
}

// The interfaces `ip route show default` names for this machine, IPv4 and IPv6.
std::set<std::string> DefaultInterfacesByIp(const std::filesystem::path& ip,
                                            const TestSupport::ScratchFolder& scratch) {
    // A set, because IPv4 and IPv6 often leave through the same interface, and one interface can
    // have several default routes.
    std::set<std::string> interfaces;
    for (const char* family : {"-4", "-6"}) {
        TestSupport::ChildProcess child({ip.string(), family, "route", "show", "default"},
                                        scratch.Path() / "ip.log");
        // The child must have ended before its log is read, or the list could be cut short.
        EXPECT_EQ(child.WaitForExit(20.0), 0);
        std::istringstream lines(child.Log());
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::vector<std::string> fields{std::istream_iterator<std::string>(words), {}};
            // Lines such as "unreachable default" start with another word and are skipped.
            if (fields.empty() || fields[0] != "default")
                continue;
            for (std::size_t i = 0; i + 1 < fields.size(); ++i)
                if (fields[i] == "dev")
                    interfaces.insert(fields[i + 1]);
        }
    }
    return interfaces;
}

TEST(SystemNetworkStateTest, ThisMachinesAnswerAgreesWithIpRoute) {
    // An ordinary user's PATH often leaves out the sbin folders, so the usual places are tried
    // next; the first one found is kept.
    std::filesystem::path ip = TestSupport::ChildProcess::Find("ip");
    for (const char* candidate : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"})
        if (ip.empty() && std::filesystem::exists(candidate))
            ip = candidate;
    if (ip.empty())
        GTEST_SKIP() << "ip (iproute2) is not installed to compare with";
    TestSupport::ScratchFolder scratch;
    const auto interfaces = DefaultInterfacesByIp(ip, scratch);

    // Default options, so this reads the machine's own tables.
    SystemNetworkState state;
    const NetworkReachability answer = state.Reachability();
    if (interfaces.empty()) {
        EXPECT_EQ(answer, None);
    } else if (answer != None) {
        // The answer may be "not reachable" although ip lists a default route, for example when
        // that link has no carrier, so only a reachable answer is compared. With several defaults,
        // any interface that ip names is accepted.
        EXPECT_TRUE(interfaces.contains(state.Interface())) << state.Interface();
    }
    // A second question within the cache time is the same answer.
    EXPECT_EQ(state.Reachability(), answer);
}

} // namespace
