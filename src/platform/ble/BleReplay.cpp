/*
 * Turns a JSON text into a BleReplay, or into an error that names file, line and column. Parse
 * feeds the text to the JSON library through TrackingIterator, which publishes how far it has
 * read, and the library calls ReplaySax for each token. ReplaySax moves through its states, fills
 * the replay directly and stops the parse at the first misfit by returning false. TokenStart works
 * back from the read position to where the offending token began, and Place turns that offset into
 * the error's prefix.
 */
#include "platform/ble/BleReplay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "platform/engine/Resources.h"

namespace Platform {

namespace {

using Json = nlohmann::json;

// Walks the text for the JSON library and remembers how far it has read, so
// that a refused value can be named by its place in the file: the library's
// events carry no positions of their own.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator() = default;
    TrackingIterator(const char* at, const char** readTo) : m_At(at), m_ReadTo(readTo) {}

    reference operator*() const { return *m_At; }
    TrackingIterator& operator++() {
        // The published pointer is one past the last character consumed, which TokenStart relies
        // on.
        ++m_At;
        if (m_ReadTo)
            *m_ReadTo = m_At;
        return *this;
    }
    TrackingIterator operator++(int) {
        // Copies share the same m_ReadTo, so the position is kept up to date whichever copy is
        // advanced.
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) {
        // Only the positions count: the end iterator has no m_ReadTo and must still compare equal.
        return a.m_At == b.m_At;
    }

private:
    const char* m_At{nullptr};
    const char** m_ReadTo{nullptr};
};

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Gives the digit's value from 0 to 15, or -1 for any other character, which ReadHex uses as its
// test.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The keys a replay and a device may have.
constexpr std::string_view kTopKeys[] = {"switchedOff", "initialiseError", "devices"};
constexpr std::string_view kDeviceKeys[] = {"address", "name", "rssi", "data", "from"};

// The token the library has just handed over, for placing an error.
enum class Token { String, Number, True, False, Null, Bracket };

// A scalar value of the document, whatever its JSON type.
struct Scalar {
    // The library hands over non-negative whole numbers as unsigned and negative ones as signed,
    // so both kinds are kept apart until AsInt or AsDouble joins them.
    enum class Kind { Null, Boolean, Integer, Unsigned, Float, String } kind{Kind::Null};
    bool boolean{false};
    std::int64_t integer{0};
    std::uint64_t unsignedInteger{0};
    double floating{0.0};
    std::string text;

    bool IsNumber() const {
        return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Float;
    }
    // Meaningful only when IsNumber holds; other kinds give the default 0.
    double AsDouble() const {
        if (kind == Kind::Integer)
            return static_cast<double>(integer);
        if (kind == Kind::Unsigned)
            return static_cast<double>(unsignedInteger);
        return floating;
    }
    // The range is tested before the cast. 3000000000 arrives unsigned, exceeds the int maximum of
    // 2147483647 and gives nothing, as does any Float, even 5.0.
    std::optional<int> AsInt() const {
        if (kind == Kind::Integer && integer >= std::numeric_limits<int>::min() &&
            integer <= std::numeric_limits<int>::max())
            return static_cast<int>(integer);
        if (kind == Kind::Unsigned && unsignedInteger <= std::numeric_limits<int>::max())
            return static_cast<int>(unsignedInteger);
        return std::nullopt;
    }
};

// Reads the replay as the library streams it, refusing at the first value
// that does not fit; nothing nested deeper than a device is ever accepted.
class ReplaySax final : public nlohmann::json_sax<Json> {
public:
    ReplaySax(std::string_view text, std::string_view name, const char* const& readTo)
        : m_Text(text), m_Name(name), m_ReadTo(readTo) {}

    BleReplay replay;
    std::string error;
    bool Done() const { return m_State == State::Done; }

    bool null() override { return OnScalar(Scalar{}, Token::Null); }
    bool boolean(bool value) override {
        Scalar scalar;
        scalar.kind = Scalar::Kind::Boolean;
        scalar.boolean = value;
        return OnScalar(scalar, value ? Token::True : Token::False);
    }
    bool number_integer(number_integer_t value) override {
        Scalar scalar;
        scalar.kind = Scalar::Kind::Integer;
        scalar.integer = value;
        return OnScalar(scalar, Token::Number);
    }
    bool number_unsigned(number_unsigned_t value) override {
        Scalar scalar;
        scalar.kind = Scalar::Kind::Unsigned;
        scalar.unsignedInteger = value;
        return OnScalar(scalar, Token::Number);
    }
    bool number_float(number_float_t value, const string_t&) override {
        Scalar scalar;
        scalar.kind = Scalar::Kind::Float;
        scalar.floating = value;
        return OnScalar(scalar, Token::Number);
    }
    bool string(string_t& value) override {
        Scalar scalar;
        scalar.kind = Scalar::Kind::String;
        scalar.text = std::move(value);
        return OnScalar(scalar, Token::String);
    }
    bool binary(binary_t&) override { return Unexpected(TokenStart(Token::String), "binary data"); }

    bool start_object(std::size_t) override {
        const std::size_t at = TokenStart(Token::Bracket);
        switch (m_State) {
        case State::Document:
            m_State = State::TopKey;
            return true;
        case State::DeviceList:
            // The device is added before its keys are read, so that devices.back() and DevicePath
            // mean the one being filled.
            replay.devices.emplace_back();
            // A missing address only shows at the closing brace, but the error should point to the
            // opening one.
            m_DeviceStart = at;
            // Duplicates are looked for within one device; the next may use the same keys again.
            m_DeviceKeys.clear();
            m_State = State::DeviceKey;
            return true;
        default:
            return Unexpected(at, "an object");
        }
    }
    bool end_object() override {
        // The library checks the bracket grammar itself, so a closing brace outside a device can
        // only end the top-level object.
        if (m_State == State::DeviceKey) {
            if (replay.devices.back().address.empty())
                return Fail(m_DeviceStart, DevicePath() + " has no address");
            m_State = State::DeviceList;
            return true;
        }
        m_State = State::Done;
        return true;
    }
    bool start_array(std::size_t) override {
        const std::size_t at = TokenStart(Token::Bracket);
        // "devices" is the one key that takes a list, so end_array can return to TopKey without
        // asking which list has ended.
        if (m_State != State::TopValue || m_Key != "devices")
            return Unexpected(at, "a list");
        m_State = State::DeviceList;
        return true;
    }
    bool end_array() override {
        m_State = State::TopKey;
        return true;
    }

    bool key(string_t& value) override {
        const std::size_t at = TokenStart(Token::String);
        const bool top = m_State == State::TopKey;
        const std::span<const std::string_view> known =
            top ? std::span<const std::string_view>(kTopKeys) : kDeviceKeys;
        if (std::find(known.begin(), known.end(), value) == known.end())
            return Fail(at, (top ? std::string() : DevicePath() + ": ") + "unknown key \"" + value +
                                "\" (known: " + Listed(known) + ")");
        auto& seen = top ? m_TopKeys : m_DeviceKeys;
        // Key and state are set before the duplicate test because Path reads both: a second rssi
        // in the first device is reported as "devices[0].rssi is given twice".
        m_Key = std::move(value);
        m_State = top ? State::TopValue : State::DeviceValue;
        if (std::find(seen.begin(), seen.end(), m_Key) != seen.end())
            return Fail(at, Path() + " is given twice");
        seen.push_back(m_Key);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // An error already recorded is the more exact one and is kept. The position counts
        // characters read, so one less is the offset of the last of them.
        if (error.empty())
            error = Place(position > 0 ? position - 1 : 0) + "malformed JSON: " + LibraryText(ex);
        return false;
    }

    // The library's text without its own prefix and place, which the file
    // name and line stand in for.
    static std::string LibraryText(const std::exception& ex) {
        std::string text = ex.what();
        if (auto close = text.find("] ");
            text.rfind("[json.", 0) == 0 && close != std::string::npos)
            text.erase(0, close + 2);
        if (text.rfind("parse error at line ", 0) == 0)
            if (auto colon = text.find(": "); colon != std::string::npos)
                text.erase(0, colon + 2);
        // It quotes what it last read, which may be the very byte that is not
        // text; an error text stays plain ASCII.
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
                c = '?';
        return text;
    }

    std::string Place(std::size_t offset) const {
        // An offset past the end is placed just after the last character.
        offset = std::min(offset, m_Text.size());
        std::size_t line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < offset; ++i)
            if (m_Text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        return std::string(m_Name) + ":" + std::to_string(line) + ":" +
               std::to_string(offset - lineStart + 1) + ": ";
    }

private:
    // The Key states wait for a key or a closing brace, the Value states for the value of m_Key,
    // and DeviceList for the next device or the end of the list.
    enum class State { Document, TopKey, TopValue, DeviceList, DeviceKey, DeviceValue, Done };

    static std::string Listed(std::span<const std::string_view> names) {
        std::string list;
        for (std::string_view name : names)
            list += (list.empty() ? "" : ", ") + std::string(name);
        return list;
    }

    // Needs at least one device, or the subtraction would wrap; the callers ask only while a
    // device is being read.
    std::string DevicePath() const {
        return "devices[" + std::to_string(replay.devices.size() - 1) + "]";
    }
    std::string Path() const {
        if (m_State == State::DeviceKey || m_State == State::DeviceValue)
            return DevicePath() + "." + m_Key;
        return m_Key;
    }

    // Where the token just read begins. The library has read up to the end of
    // it, and one character past a number (which it needs to see the end).
    std::size_t TokenStart(Token token) const {
        std::size_t read = static_cast<std::size_t>(m_ReadTo - m_Text.data());
        if (read == 0)
            return 0;
        std::size_t last = read - 1;
        switch (token) {
        case Token::Bracket:
            return last;
        case Token::True:
        case Token::Null:
            // `true` and `null` have four letters, so the first lies three before the last;
            // `false` needs four.
            return last >= 3 ? last - 3 : 0;
        case Token::False:
            return last >= 4 ? last - 4 : 0;
        case Token::Number:
            // After "-60," the last character read is the comma, so step back onto the 0 and then
            // walk left to the minus. A number that ends the text has no such extra character.
            if (!IsNumberChar(m_Text[last]) && last > 0)
                --last;
            while (last > 0 && IsNumberChar(m_Text[last - 1]))
                --last;
            return last;
        case Token::String:
            // Back to the opening quote: one not escaped by an odd run of
            // backslashes.
            for (std::size_t i = last; i-- > 0;) {
                if (m_Text[i] != '"')
                    continue;
                // In "a\"b" the search from the closing quote first meets the inner one. One
                // backslash stands before it, an odd run, so it belongs to the text and the search
                // goes on to the opening quote.
                std::size_t slashes = 0;
                while (slashes < i && m_Text[i - 1 - slashes] == '\\')
                    ++slashes;
                if (slashes % 2 == 0)
                    return i;
            }
            return 0;
        }
        return last;
    }

    // Keeps the first error and returns false, so that a callback can pass the result straight on
    // and stop the parse.
    bool Fail(std::size_t offset, const std::string& message) {
        if (error.empty())
            error = Place(offset) + message;
        return false;
    }

    bool Unexpected(std::size_t at, const std::string& what) {
        switch (m_State) {
        case State::Document:
            return Fail(at, "the top level is " + what + ", not an object");
        case State::DeviceList:
            // The refused entry was never added, so the size is its index: a number after two
            // devices is reported as devices[2].
            return Fail(at, "devices[" + std::to_string(replay.devices.size()) + "] is " + what +
                                ", not an object");
        default:
            return Fail(at, Path() + " is " + what + ", not " + Expected());
        }
    }

    std::string Expected() const {
        if (m_Key == "switchedOff")
            return "true or false";
        if (m_Key == "devices")
            return "a list of devices";
        if (m_Key == "rssi")
            return "a whole number";
        if (m_Key == "from")
            return "a number of seconds";
        if (m_Key == "data")
            return "a text of hex digits";
        // Covers initialiseError, address and name.
        return "a text";
    }

    static std::string KindOf(const Scalar& value) {
        switch (value.kind) {
        case Scalar::Kind::Null:
            return "null";
        case Scalar::Kind::Boolean:
            return "a boolean";
        case Scalar::Kind::String:
            return "a text";
        default:
            return "a number";
        }
    }

    // Each scalar of the document ends up here. Outside the two value states nothing takes it, so
    // a bare value at the top level or in the device list is refused as unexpected.
    bool OnScalar(Scalar value, Token token) {
        const std::size_t at = TokenStart(token);
        bool taken = false;
        if (m_State == State::TopValue)
            taken = TopValue(value);
        else if (m_State == State::DeviceValue)
            taken = DeviceValue(value, at);
        // Must come before the test of `taken`: DeviceValue also returns true for a value of the
        // right kind whose content it refused.
        if (!error.empty())
            return false;
        if (!taken)
            return Unexpected(at, KindOf(value));
        m_State = m_State == State::TopValue ? State::TopKey : State::DeviceKey;
        return true;
    }

    // False when the value is of the wrong kind for its key.
    bool TopValue(Scalar& value) {
        if (m_Key == "switchedOff" && value.kind == Scalar::Kind::Boolean) {
            replay.switchedOff = value.boolean;
            return true;
        }
        if (m_Key == "initialiseError" && value.kind == Scalar::Kind::String) {
            replay.initialiseError = std::move(value.text);
            return true;
        }
        return false;
    }

    // False when the value is of the wrong kind for its key; a value of the
    // right kind that does not fit sets the error.
    bool DeviceValue(Scalar& value, std::size_t at) {
        BleReplay::Device& device = replay.devices.back();
        const bool numeric = m_Key == "rssi" || m_Key == "from";
        // The first half refuses a text for rssi and a number for name; the second refuses null
        // and booleans where a text is due.
        if (numeric != value.IsNumber() || (!numeric && value.kind != Scalar::Kind::String))
            return false;
        if (m_Key == "rssi") {
            // -60 is stored, -60.5 is "not a whole number" and 3000000000 is "out of range".
            auto rssi = value.AsInt();
            if (rssi)
                device.rssi = *rssi;
            else if (value.kind == Scalar::Kind::Float)
                Fail(at, Path() + " is not a whole number");
            else
                Fail(at, Path() + " is out of range");
        } else if (m_Key == "from") {
            const double from = value.AsDouble();
            if (std::isfinite(from) && from >= 0.0)
                device.from = from;
            else
                Fail(at, Path() + " is negative; give seconds from 0 on");
        } else {
            DeviceText(device, std::move(value.text), at);
        }
        return true;
    }

    void DeviceText(BleReplay::Device& device, std::string text, std::size_t at) {
        if (m_Key == "address") {
            if (text.empty())
                Fail(at, Path() + " is empty");
            // An empty address is stored too, but the error already set makes OnScalar stop the
            // parse.
            device.address = std::move(text);
        } else if (m_Key == "name") {
            device.name = std::move(text);
        } else {
            ReadHex(device, text, at);
        }
    }

    void ReadHex(BleReplay::Device& device, const std::string& text, std::size_t at) {
        // Checked before the length, so "0G1" is reported as not hex rather than as odd.
        if (std::any_of(text.begin(), text.end(), [](char c) { return HexDigit(c) < 0; })) {
            Fail(at, Path() + " is not hex");
            return;
        }
        if (text.size() % 2 != 0) {
            Fail(at, Path() + " has an odd number of hex digits");
            return;
        }
        // Two digits make a byte, the high one first, in either case: "0aFF" gives 0 * 16 + 10 =
        // 10 and 15 * 16 + 15 = 255. An empty text leaves the data empty.
        device.data.reserve(text.size() / 2);
        for (std::size_t i = 0; i < text.size(); i += 2)
            device.data.push_back(
                static_cast<std::uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
    }

    std::string_view m_Text;
    std::string_view m_Name;
    // A reference to Parse's own pointer, not a copy, so that each callback sees how far the
    // library has read by then.
    const char* const& m_ReadTo;
    State m_State{State::Document};
    // The last key read at either level: inside a device it has replaced "devices", so code that
    // needs the level must ask m_State.
    std::string m_Key;
    std::vector<std::string> m_TopKeys;
    std::vector<std::string> m_DeviceKeys;
    std::size_t m_DeviceStart{0};
};

} // namespace

Engine::ErrorOr<BleReplay> BleReplay::Read(const std::filesystem::path& path) {
    auto text = Engine::ReadWholeFile(path);
    if (!text)
        return Engine::Error(path.string() + ": cannot be read");
    // The path serves as the name in front of each error's line and column.
    return Parse(*text, path.string());
}

Engine::ErrorOr<BleReplay> BleReplay::Parse(std::string_view text, std::string_view name) {
    // Declared before the parser object and the iterator, which both hold on to it until the parse
    // ends.
    const char* readTo = text.data();
    ReplaySax sax(text, name, readTo);
    bool ok = false;
    try {
        // The final `true` makes the library refuse anything but white space after the closing
        // brace.
        ok = Json::sax_parse(TrackingIterator(text.data(), &readTo),
                             TrackingIterator(text.data() + text.size(), nullptr), &sax,
                             Json::input_format_t::json, true);
    } catch (const std::exception& ex) {
        // The library throws on a few inputs even when streaming (bad UTF-8 in
        // a text it has to report); keep it a refusal.
        if (sax.error.empty())
            sax.error = sax.Place(static_cast<std::size_t>(readTo - text.data())) +
                        "malformed JSON: " + ReplaySax::LibraryText(ex);
        ok = false;
    }
    // A replay is handed out only if the library accepted the text and the top-level object was
    // closed; a half-filled one is dropped along with the parser object.
    if (!ok || !sax.Done()) {
        if (sax.error.empty())
            sax.error = sax.Place(0) + "not a replay object";
        return Engine::Error(std::move(sax.error));
    }
    // A member is not moved implicitly on return, so without std::move the device list would be
    // copied.
    return std::move(sax.replay);
}

} // namespace Platform
