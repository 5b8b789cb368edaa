/*
 * Checks how a scripted list of Bluetooth devices is read from JSON. The first test reads a full
 * text and an empty object for values and defaults, the second runs a table of faulty texts and
 * compares the start of each message, and the last goes through files with Read. Parse takes the
 * text and the name to put in its messages. Both calls return a result that tests true when it
 * holds a value and otherwise carries an error text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ble/BleReplay.h"
#include "support/ScratchFolder.h"

using Platform::BleReplay;

TEST(BleReplay, ReadsEveryFieldAndFillsTheDefaults) {
    const std::string text = R"({"switchedOff": true,
 "initialiseError": "adapter busy",
 "devices": [
  {"address": "C4:7C:8D:6A:12:01", "name": "Shop \"1\"", "rssi": -61,
   "data": "4c000215FFab", "from": 1.5},
  {"address": "C4:7C:8D:6A:12:02", "from": 7}
 ]}
)";
    auto replay = BleReplay::Parse(text, "ble.json");
    ASSERT_TRUE(replay) << replay.ErrorText();
    EXPECT_TRUE(replay.Value().switchedOff);
    EXPECT_EQ(replay.Value().initialiseError, "adapter busy");
    ASSERT_EQ(replay.Value().devices.size(), 2u);

    const BleReplay::Device& shop = replay.Value().devices[0];
    EXPECT_EQ(shop.address, "C4:7C:8D:6A:12:01");
    EXPECT_EQ(shop.name, "Shop \"1\"");
    EXPECT_EQ(shop.rssi, -61);
    // Two hex digits make a byte, in the order written, and upper and lower case may mix: FF
    // becomes 0xff and ab becomes 0xab.
    EXPECT_EQ(shop.data, (std::vector<std::uint8_t>{0x4c, 0x00, 0x02, 0x15, 0xff, 0xab}));
    EXPECT_DOUBLE_EQ(shop.from, 1.5);

    // The second device gives only address and from, so the other fields must show their defaults.
    const BleReplay::Device& bare = replay.Value().devices[1];
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.rssi, 0);
    EXPECT_TRUE(bare.data.empty());
    EXPECT_DOUBLE_EQ(bare.from, 7.0);

    // An empty object is valid: every top-level key may be left out.
    auto empty = BleReplay::Parse("{}", "ble.json");
    ASSERT_TRUE(empty) << empty.ErrorText();
    EXPECT_FALSE(empty.Value().switchedOff);
    EXPECT_TRUE(empty.Value().devices.empty());
}

TEST(BleReplay, AFaultIsNamedByFileLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        std::string error; // the message must begin with this
    };
    const std::vector<Case> cases = {
        {"bad JSON", "{\"devices\": [\n  {\"address\": \"A\"}\n  {\"address\": \"B\"}\n]}",
         "ble.json:3:3: malformed JSON: syntax error"},
        {"cut short", "{\"devices\": [\n  {\"address\": \"A\"", "ble.json:2:18: malformed JSON"},
        {"empty file", "", "ble.json:1:1: malformed JSON"},
        {"bad UTF-8", "{\n \"devices\": [{\"address\": \"A\", \"name\": \"\xff\"}]}",
         "ble.json:2:40: malformed JSON: "},
        {"top level a list", "\n[]", "ble.json:2:1: the top level is a list, not an object"},
        {"unknown top key", "{\"switchedOff\": false,\n \"devises\": []}",
         "ble.json:2:2: unknown key \"devises\""},
        {"key given twice", "{\"switchedOff\": false,\n \"switchedOff\": true}",
         "ble.json:2:2: switchedOff is given twice"},
        {"switchedOff not a boolean", "{\n \"switchedOff\": \"no\"}",
         "ble.json:2:17: switchedOff is a text, not true or false"},
        {"initialiseError not a text", "{\"initialiseError\": 3}",
         "ble.json:1:21: initialiseError is a number, not a text"},
        {"devices not a list", "{\n\n \"devices\": {}}",
         "ble.json:3:13: devices is an object, not a list of devices"},
        {"device not an object", "{\"devices\": [\n {\"address\": \"A\"},\n \"B\"]}",
         "ble.json:3:2: devices[1] is a text, not an object"},
        {"missing address", "{\"devices\": [\n {\"address\": \"A\"},\n {\"name\": \"B\"}]}",
         "ble.json:3:2: devices[1] has no address"},
        {"empty address", "{\"devices\": [\n {\"address\": \"\"}]}",
         "ble.json:2:14: devices[0].address is empty"},
        {"address not a text", "{\"devices\": [\n {\"address\": null}]}",
         "ble.json:2:14: devices[0].address is null, not a text"},
        {"unknown device key", "{\"devices\": [\n {\"address\": \"A\",\n  \"form\": 2}]}",
         "ble.json:3:3: devices[0]: unknown key \"form\""},
        {"data not hex", "{\"devices\": [\n {\"address\": \"A\",\n\n  \"data\": \"4c0g\"}]}",
         "ble.json:4:11: devices[0].data is not hex"},
        {"data odd length", "{\"devices\": [{\"address\": \"A\", \"data\": \"4c0\"}]}",
         "ble.json:1:39: devices[0].data has an odd number of hex digits"},
        {"data a list", "{\"devices\": [{\"address\": \"A\", \"data\": [76]}]}",
         "ble.json:1:39: devices[0].data is a list, not a text of hex digits"},
        {"rssi a fraction", "{\"devices\": [{\"address\": \"A\",\n \"rssi\": -61.5}]}",
         "ble.json:2:10: devices[0].rssi is not a whole number"},
        {"rssi out of range", "{\"devices\": [{\"address\": \"A\", \"rssi\": 3000000000}]}",
         "ble.json:1:39: devices[0].rssi is out of range"},
        {"rssi a text", "{\"devices\": [{\"address\": \"A\", \"rssi\": \"-61\"}]}",
         "ble.json:1:39: devices[0].rssi is a text, not a whole number"},
        {"from negative", "{\"devices\": [{\"address\": \"A\",\n \"from\": -2}]}",
         "ble.json:2:10: devices[0].from is negative"},
        {"from a boolean", "{\"devices\": [{\"address\": \"A\", \"from\": true}]}",
         "ble.json:1:39: devices[0].from is a boolean, not a number of seconds"},
        {"name nested", "{\"devices\": [{\"address\": \"A\",\n \"name\": {\"x\": [1]}}]}",
         "ble.json:2:10: devices[0].name is an object, not a text"},
        {"second device at fault",
         "{\"devices\": [\n {\"address\": \"A\"},\n {\"address\": \"B\", \"rssi\": 1.5}]}",
         "ble.json:3:27: devices[1].rssi is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto replay = BleReplay::Parse(c.text, "ble.json");
        ASSERT_FALSE(replay);
        // A search from the end limited to position 0 can match only at the very start, so this
        // tests the prefix and leaves the wording after it open.
        EXPECT_EQ(replay.ErrorText().rfind(c.error, 0), 0u) << replay.ErrorText();
        // Messages must be printable ASCII on one line. This matters most for the bad UTF-8 case,
        // where the byte 0xff must not be copied into the message.
        for (char ch : replay.ErrorText())
            ASSERT_TRUE(ch >= 0x20 && ch <= 0x7e) << "not plain text: " << replay.ErrorText();
    }
}

TEST(BleReplay, ReadsAFileAndNamesItInErrors) {
    TestSupport::ScratchFolder folder;
    auto good = BleReplay::Read(
        folder.Write("good.json", R"({"devices": [{"address": "C4:7C:8D:6A:12:01"}]})"));
    ASSERT_TRUE(good) << good.ErrorText();
    ASSERT_EQ(good.Value().devices.size(), 1u);
    EXPECT_EQ(good.Value().devices[0].address, "C4:7C:8D:6A:12:01");

    const auto badPath = folder.Write("bad.json", "{\n \"devices\": 5}");
    auto bad = BleReplay::Read(badPath);
    ASSERT_FALSE(bad);
    // Read names the file by its path as given, where Parse uses the label passed to it.
    EXPECT_EQ(bad.ErrorText().rfind(badPath.string() + ":2:13: devices is a number", 0), 0u)
        << bad.ErrorText();

    // This file is never written, so the read itself fails: the message has no line or column and
    // is compared whole.
    const auto missing = folder.Path() / "missing.json";
    auto none = BleReplay::Read(missing);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.ErrorText(), missing.string() + ": cannot be read");
}
