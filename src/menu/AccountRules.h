#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace Brindle::Framework::UI {

// The rules the account forms check while the user types. Lengths count
// UTF-16 code units, as the back end counts them; "upper-case letter" and
// "decimal digit" are the Unicode categories Lu and Nd, so Greek capitals
// and any script's digits count.
class AccountRules {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds EmailTimeLimit{250};
    static constexpr int MinimumPasswordLength = 6;

    AccountRules() = delete;

    // At least one upper-case letter, one decimal digit and six code units.
    static bool ValidPassword(std::string_view password);
    // Equal to the password, byte for byte; an empty confirmation is valid
    // only where the form allows it.
    static bool ValidConfirmPassword(std::string_view confirm, std::string_view password,
                                     bool emptyAllowed);
    static bool ValidUsername(std::string_view username);
    // The whole text matches ^[^@\s]+@[^@\s]+\.[^@\s]+$ (\s being Unicode
    // white space). The check is one linear pass; past the time limit, read
    // on `now`, the address counts as invalid.
    static bool ValidEmail(std::string_view email, Clock now = std::chrono::steady_clock::now,
                           std::chrono::milliseconds limit = EmailTimeLimit);

    // Number of UTF-16 code units of the UTF-8 text.
    static std::size_t Utf16Length(std::string_view text);
};

} // namespace Brindle::Framework::UI
