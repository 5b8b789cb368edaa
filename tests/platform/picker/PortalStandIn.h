#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace PickerTests {

// The files through which a test talks to portal_standin.py, in `folder`.
struct PortalStandInFiles {
    std::filesystem::path folder;

    std::filesystem::path Control() const { return folder / "portal-control"; }
    std::filesystem::path Record() const { return folder / "portal-record"; }
    std::filesystem::path Ready() const { return folder / "portal-ready"; }
    // The command that runs the stand-in.
    std::vector<std::string> Command() const {
        return {"/usr/bin/python3", BRINDLE_SOURCE_DIR "/tests/platform/picker/portal_standin.py",
                "--control",        Control().string(),
                "--record",         Record().string(),
                "--ready",          Ready().string()};
    }
    // What the stand-in does with the next call ("answer=picked\npath=...").
    void Answer(const std::string& lines) const { std::ofstream(Control()) << lines; }
};

// The stand-in run by the test on the bus at `address`; stopped with the object.
class PortalStandIn : public PortalStandInFiles {
public:
    PortalStandIn(const std::filesystem::path& scratch, const std::string& address)
        : PortalStandInFiles{scratch},
          m_Process(std::make_unique<TestSupport::ChildProcess>(
              Command(), scratch / "portal.log",
              std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", address}})) {}

    // Whether it owns the portal's name by now (waits a bounded time).
    bool WaitUntilReady() const { return m_Process->WaitForFile(Ready(), 20.0); }
    std::string Log() const { return m_Process->Log(); }

private:
    std::unique_ptr<TestSupport::ChildProcess> m_Process;
};

} // namespace PickerTests
