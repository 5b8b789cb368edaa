/*
 * Converts a player record between its save file and one line of JSON. `dump` lets PlayerData read
 * the file and puts the text together by hand; `write` parses the JSON into a new record field by
 * field and calls WriteFile only once all of it has been accepted. JSON that is refused therefore
 * leaves the file on disk as it was.
 */
#include "SaveFileCommand.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "minigame/PlayerData.h"

namespace BrindleTool {

namespace {

using Json = nlohmann::json;

// The shortest text that reads back as the same float ("40.5", not
// "40.500000" or the double nearest to it); JSON has no infinity or NaN.
std::string FloatText(float value) {
    if (!std::isfinite(value))
        return "null";
    // to_chars writes no terminator, so the string is built from the range up to written.ptr. 32
    // characters are ample for the shortest form of a float.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// In the record's member order, so the line reads as the file does.
std::string ToJson(const PlayerData& record) {
    std::string items;
    // The comma goes before each item but the first, which is known by `items` still being empty:
    // {1, 3} gives "1,3", and an empty list gives "[]" below.
    for (int id : record.unlockedSkinItems)
        items += (items.empty() ? "" : ",") + std::to_string(id);
    return "{\"score\":" + std::to_string(record.score) +
           ",\"highScore\":" + std::to_string(record.highScore) +
           ",\"cash\":" + FloatText(record.cash) + ",\"unlockedSkinItems\":[" + items +
           "],\"selectedSkinID\":" + std::to_string(record.selectedSkinID) +
           ",\"soundSetting\":" + (record.soundSetting ? "true" : "false") + "}";
}

// Gives a value only for whole numbers that fit an int: 2147483648 is refused, and so is 3.0,
// which the parser stores as a float. Unsigned is asked first because is_number_integer is true
// for unsigned values too, and a very large one read as int64 would turn negative.
std::optional<int> AsInt(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<int>(number);
    }
    return std::nullopt;
}

Engine::Error Unfit(const std::string& key, const char* wanted) {
    return Engine::Error("\"" + key + "\" must be " + wanted);
}

// Sets one field by its JSON key. After an error the record may be partly filled, so the caller
// has to drop it, as FromJson does.
Engine::ErrorOr<void> ReadField(PlayerData& record, const std::string& key, const Json& value) {
    // Shared by the three int fields; the field is assigned only after the range test, so a
    // refused value leaves it alone.
    auto integer = [&](int& field) -> Engine::ErrorOr<void> {
        auto number = AsInt(value);
        if (!number)
            return Unfit(key, "a 32-bit integer");
        field = *number;
        return {};
    };
    if (key == "score")
        return integer(record.score);
    if (key == "highScore")
        return integer(record.highScore);
    if (key == "selectedSkinID")
        return integer(record.selectedSkinID);
    if (key == "cash") {
        // Whole numbers are welcome here as well: 40 is stored as 40.0f.
        if (!value.is_number())
            return Unfit(key, "a number");
        record.cash = value.get<float>();
        return {};
    }
    if (key == "soundSetting") {
        if (!value.is_boolean())
            return Unfit(key, "true or false");
        record.soundSetting = value.get<bool>();
        return {};
    }
    if (key == "unlockedSkinItems") {
        if (!value.is_array())
            return Unfit(key, "a list of 32-bit integers");
        // The given list replaces whatever a new PlayerData starts with, instead of being added to
        // it.
        record.unlockedSkinItems.clear();
        for (const auto& item : value) {
            auto number = AsInt(item);
            if (!number)
                return Unfit(key, "a list of 32-bit integers");
            record.unlockedSkinItems.push_back(*number);
        }
        return {};
    }
    return Engine::Error("unknown field \"" + key + "\"");
}

Engine::ErrorOr<PlayerData> FromJson(const std::string& text) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    const auto json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Engine::Error("the record is not a JSON object");
    PlayerData record;
    // Json keeps its keys sorted, so with several bad fields the alphabetically first is reported:
    // "cash" before "score", whatever the order in the text. The error is wrapped anew because the
    // two ErrorOr types differ.
    for (const auto& [key, value] : json.items())
        if (auto read = ReadField(record, key, value); !read)
            return Engine::Error(read.ErrorText());
    return record;
}

int Dump(const std::string& file, std::ostream& output, std::ostream& errors) {
    auto record = PlayerData::ReadFile(file);
    if (!record) {
        errors << "brindle-tool: cannot read the save file " << file << ": " << record.ErrorText()
               << "\n";
        return 1;
    }
    output << ToJson(record.Value()) << "\n";
    return 0;
}

int Write(const std::string& file, const std::string& text, std::ostream& errors) {
    auto record = FromJson(text);
    if (!record) {
        errors << "brindle-tool: " << record.ErrorText() << "\n";
        return 1;
    }
    // WriteFile's own error text is passed on without the file name being added, unlike in Dump.
    if (auto written = record.Value().WriteFile(file); !written) {
        errors << "brindle-tool: " << written.ErrorText() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int SaveFileCommand::Run(const std::vector<std::string>& arguments, std::ostream& output,
                         std::ostream& errors) {
    // The word and the exact number of arguments must both match; `write` without its JSON, for
    // one, falls through to the usage text. JSON with spaces has to arrive as a single argument,
    // so it is quoted in a shell.
    if (arguments.size() == 2 && arguments[0] == "dump")
        return Dump(arguments[1], output, errors);
    if (arguments.size() == 3 && arguments[0] == "write")
        return Write(arguments[1], arguments[2], errors);
    errors << "Usage:\n" << kUsage;
    return 2;
}

} // namespace BrindleTool
