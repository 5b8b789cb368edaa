#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace Brindle::Server {

// The account-form rules the app applies while the user types, checked again
// here because a client can send anything. Lengths count UTF-16 code units,
// as the app counts them.
class AccountRules {
public:
    static constexpr std::size_t kMaxUsername = 64;
    static constexpr std::size_t kMaxEmail = 254;
    static constexpr std::size_t kMaxName = 100;
    static constexpr std::size_t kMaxPassword = 256;

    // At least one upper-case letter, one decimal digit (both in the Unicode
    // sense) and six characters; at most kMaxPassword.
    static bool ValidPassword(std::string_view password);
    // The whole text matches ^[^@\s]+@[^@\s]+\.[^@\s]+$.
    static bool ValidEmail(std::string_view email);
    // Not empty, no control characters, at most kMaxUsername.
    static bool ValidUsername(std::string_view username);
    static bool ValidName(std::string_view name);
    // UTF-16 length of well-formed UTF-8; npos for malformed text.
    static std::size_t Utf16Length(std::string_view text);

    // The error answer body of the account calls: {"message": ..., "modelState": {...}}.
    class Errors {
    public:
        void Add(const std::string& field, const std::string& message);
        bool Empty() const { return m_ModelState.empty(); }
        nlohmann::ordered_json Body(const std::string& message) const;

    private:
        nlohmann::ordered_json m_ModelState = nlohmann::ordered_json::object();
    };
};

} // namespace Brindle::Server
