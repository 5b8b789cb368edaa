#pragma once

#include <string>

namespace Vantor::Login {

// What a user signs in with. The password is a secret: it is put only into the
// sign-in request and never logged or shown.
class LoginData {
public:
    LoginData() = default;
    LoginData(std::string organisation, std::string username, std::string password);

    std::string Organisation;
    std::string Password;

    // The user name the service knows: the name alone, or "name@organisation"
    // when an organisation is given.
    std::string Username() const;
    void SetUsername(std::string username) { m_username = std::move(username); }

private:
    std::string m_username;
};

} // namespace Vantor::Login
