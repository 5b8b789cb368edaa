#pragma once

#include <string>

#include "rest/RestUtil.h"

namespace Brindle::Framework::UI {

// The texts the panels show for a failed back-end call. A refusal shows the
// server's own words; only when the answer holds none (no answer at all, or
// one the app cannot read) does the app fall back to a translated text of its
// own, so the user is never shown an empty pop-up.
class MenuErrorTexts {
public:
    using RestCallError = Vantor::Rest::RestUtil::RestCallError;

    MenuErrorTexts() = delete;

    // A refused token request: the OAuth body's error_description, else the
    // message the client kept from a rebuilt error.
    static std::string Login(const RestCallError& error);
    // An account operation's refusal: the message, then each field message of
    // modelState on a line of its own, in the order of the body.
    static std::string Account(const RestCallError& error);
    // A failed download in the sign-in chain, saying what could not be fetched
    // (`whatKey` names it in the dictionaries) and why.
    static std::string Download(const std::string& whatKey, const RestCallError& error);
    // Why a call failed: the server's description or kept message, else the
    // fallback.
    static std::string Reason(const RestCallError& error);
    // What to show when the error carries no words of the server.
    static std::string Fallback(const RestCallError& error);
    // What a log line says of a failed call: its description, else the
    // error, untranslated.
    static std::string Logged(const RestCallError& error);
};

} // namespace Brindle::Framework::UI
