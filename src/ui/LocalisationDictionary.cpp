/*
 * Turns JSON text into a key-to-string map through nlohmann's SAX events. The handler collects
 * entries while it tracks whether it is inside the one permitted object; a handler that returns
 * false stops the parse and leaves a reason in error. Parse then hands out either the complete map
 * or that reason, never a partial map.
 */
#include "ui/LocalisationDictionary.h"

#include <nlohmann/json.hpp>

namespace Vantor::Localisation {

namespace {

// Streams the document without building a tree, so a huge or deeply nested
// input is refused at its first unexpected token.
class DictionarySax final : public nlohmann::json_sax<nlohmann::json> {
public:
    LocalisationDictionary::Entries entries;
    std::string error;

    bool null() override { return Unexpected("null"); }
    bool boolean(bool) override { return Unexpected("a boolean"); }
    bool number_integer(number_integer_t) override { return Unexpected("a number"); }
    bool number_unsigned(number_unsigned_t) override { return Unexpected("a number"); }
    bool number_float(number_float_t, const string_t&) override { return Unexpected("a number"); }
    bool binary(binary_t&) override { return Unexpected("binary data"); }
    bool string(string_t& value) override {
        // Depth is 0 outside the object and 1 inside it; a bare top-level string arrives at depth
        // 0 and is refused.
        if (m_depth != 1 || !m_haveKey)
            return Unexpected("a string");
        entries.emplace(std::move(m_key), std::move(value));
        m_haveKey = false;
        return true;
    }
    bool start_object(std::size_t) override {
        // A nested object is refused here, so depth cannot pass 1: {"A":{"B":"x"}} stops with the
        // value of "A" reported as an object.
        if (m_depth != 0)
            return Unexpected("an object");
        m_depth = 1;
        return true;
    }
    bool key(string_t& value) override {
        // Checked here because emplace would silently keep the first value. The comparison is
        // exact, so "ok" and "OK" count as different keys.
        if (entries.contains(value))
            return Fail("the key \"" + value + "\" is given twice");
        m_key = std::move(value);
        m_haveKey = true;
        return true;
    }
    bool end_object() override {
        m_depth = 0;
        m_done = true;
        return true;
    }
    bool start_array(std::size_t) override { return Unexpected("an array"); }
    bool end_array() override { return Unexpected("an array"); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // Keeps a more precise reason that a handler has already stored.
        if (error.empty())
            error = "malformed JSON at byte " + std::to_string(position) + ": " + ex.what();
        return false;
    }

    bool Done() const { return m_done; }

private:
    bool Unexpected(const std::string& what) {
        // Inside the object a key has come before the value, so m_key names the faulty member; at
        // depth 0 there is no key to name.
        if (m_depth == 0)
            return Fail("the top level is " + what + ", not an object of strings");
        return Fail("the value of \"" + m_key + "\" is " + what + ", not a string");
    }
    bool Fail(std::string message) {
        error = std::move(message);
        return false;
    }

    int m_depth{0};
    bool m_haveKey{false};
    bool m_done{false};
    std::string m_key;
};

} // namespace

std::variant<LocalisationDictionary::Entries, LocalisationDictionary::Error>
LocalisationDictionary::Parse(std::string_view text) {
    DictionarySax sax;
    bool ok = false;
    try {
        // The final true asks for strict parsing: text left over after the closing brace is an
        // error.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                       nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& ex) {
        // The library throws on a few inputs (such as invalid UTF-8 in a string
        // it has to report) even in SAX mode; keep it a refusal.
        if (sax.error.empty())
            sax.error = std::string("malformed JSON: ") + ex.what();
        ok = false;
    }
    // Done() alone is not enough, since the object may close before trailing text fails the parse.
    // An empty object passes and gives an empty map.
    if (!ok || !sax.Done()) {
        if (sax.error.empty())
            sax.error = "not a JSON object of strings";
        return Error{std::move(sax.error)};
    }
    // The explicit move matters: entries is a member of a local, so a plain return would copy the
    // map.
    return std::move(sax.entries);
}

} // namespace Vantor::Localisation
