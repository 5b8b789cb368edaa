/*
 * Starts a dbus-daemon with a configuration written into the given folder, and gives out its
 * address only once a client can connect. The constructor finds the program, writes the
 * configuration, spawns the daemon, waits for the socket file and then probes it with connections.
 * When the program is missing or the waits fail, m_Problem is set and no daemon is held; on
 * success m_Address is set instead.
 */
#include "support/PrivateBus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace TestSupport {

namespace {

// A session-type bus that lets every local client talk to every other; no
// service folders, so nothing is started on demand.
constexpr const char* kConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The daemon binds its socket a moment before it listens on it: the bus is
// ready once a connection is accepted. Real time, bounded.
bool Accepts(const std::filesystem::path& socketPath, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try takes a new socket, as one whose connect failed is in no defined state for
        // another; the connection is only a probe and is closed at once.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                                    sizeof(address)) == 0;
        if (fd >= 0)
            ::close(fd);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

PrivateBus::PrivateBus(const std::filesystem::path& folder) {
    const auto daemon = ChildProcess::Find("dbus-daemon");
    if (daemon.empty()) {
        m_Problem = "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    const auto socket = folder / "bus.socket";
    std::string config = kConfig;
    // The 8 is the length of the placeholder @SOCKET@.
    config.replace(config.find("@SOCKET@"), 8, socket.string());
    const auto configFile = folder / "bus.conf";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the daemon starts and reads it.
    std::ofstream(configFile) << config;
    m_Daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{daemon.string(), "--config-file=" + configFile.string(),
                                 "--nofork", "--nopidfile"},
        folder / "bus.log");
    if (!m_Daemon->WaitForFile(socket, 10.0) || !Accepts(socket, 10.0)) {
        // The log is read through m_Daemon, so this comes before the reset, which destroys the
        // object and stops the process.
        m_Problem = "the private D-Bus daemon did not start: " + m_Daemon->Log();
        m_Daemon.reset();
        return;
    }
    m_Address = "unix:path=" + socket.string();
}

} // namespace TestSupport
