#include "support/PrivateBus.h"

#include <fstream>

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

} // namespace

PrivateBus::PrivateBus(const std::filesystem::path& folder) {
    const auto daemon = ChildProcess::Find("dbus-daemon");
    if (daemon.empty()) {
        m_Problem = "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    const auto socket = folder / "bus.socket";
    std::string config = kConfig;
    config.replace(config.find("@SOCKET@"), 8, socket.string());
    const auto configFile = folder / "bus.conf";
    std::ofstream(configFile) << config;
    m_Daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{daemon.string(), "--config-file=" + configFile.string(),
                                 "--nofork", "--nopidfile"},
        folder / "bus.log");
    if (!m_Daemon->WaitForFile(socket, 10.0)) {
        m_Problem = "the private D-Bus daemon did not start: " + m_Daemon->Log();
        m_Daemon.reset();
        return;
    }
    m_Address = "unix:path=" + socket.string();
}

} // namespace TestSupport
