#pragma once

#include <string>

namespace Brindle::Framework::UI {

// The sign-in the app remembers: "Username" and "Autologin" in the preference
// store, the password under "Password" in the secure credential store only.
// Nothing here logs a value.
class StoredCredentials {
public:
    static constexpr const char* UsernameKey = "Username";
    static constexpr const char* PasswordKey = "Password";
    static constexpr const char* AutologinKey = "Autologin";

    StoredCredentials() = delete;

    // Stores all three after a sign-in, confirmation or new password the back
    // end accepted. When the password cannot be kept, "Autologin" is not set
    // (the failure is logged, without the value).
    static void Store(const std::string& username, const std::string& password);
    // "Autologin" held as the integer 1.
    static bool AutoLogin();
    // Empty texts for absent entries.
    static std::string Username();
    static std::string Password();
    // Every preference entry ("locale" included) and the stored password.
    static void WipeAll();
};

} // namespace Brindle::Framework::UI
