/*
 * Holds sign-in details and composes the full user name on each call, so a later change to
 * Organisation takes effect.
 */
#include "shell/webservices/LoginData.h"

namespace Vantor::Login {

LoginData::LoginData(std::string organisation, std::string username, std::string password)
    : Organisation(std::move(organisation)), Password(std::move(password)),
      m_username(std::move(username)) {}

std::string LoginData::Username() const {
    if (Organisation.empty())
        return m_username;
    return m_username + "@" + Organisation;
}

} // namespace Vantor::Login
