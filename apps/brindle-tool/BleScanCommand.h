#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace BrindleTool {

// `ble-scan [--seconds S]` initialises the machine's Bluetooth LE adapter as
// the app does (BlueZ on the system bus, central role), scans for S seconds
// (10 by default) as the beacon scanner does, and prints one JSON line per
// advertisement heard:
//     {"address":"C4:7C:8D:6A:12:01","name":"Shop 1","rssi":-61,"data":"4c000215"}
// `data` is the manufacturer-specific record in lower-case hex: the company id
// (little-endian) and the value bytes.
class BleScanCommand {
public:
    // `arguments` follow "ble-scan". Returns the exit status: 0 scanned, 1 no
    // radio to scan with (the reason on `errors`, such as "Bluetooth LE Not
    // Enabled"), 2 a call that does not fit the usage.
    static int Run(const std::vector<std::string>& arguments, std::ostream& output,
                   std::ostream& errors);

    static constexpr const char* kUsage =
        "       brindle-tool ble-scan [--seconds S]\n"
        "  Scans for Bluetooth LE advertisements for S seconds (default 10) and prints one\n"
        "  JSON line each:\n"
        "    {\"address\":\"C4:7C:8D:6A:12:01\",\"name\":\"Shop "
        "1\",\"rssi\":-61,\"data\":\"4c00...\"}\n";
};

} // namespace BrindleTool
