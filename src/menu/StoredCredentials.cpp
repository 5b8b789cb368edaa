/*
 * Writes, reads and wipes the remembered sign-in across two separate stores. Store puts the
 * password away first and lets the outcome decide whether the automatic sign-in is switched on.
 * Each call looks its services up again and copes with a missing one, so the readers fall back to
 * false or an empty text.
 */
#include "menu/StoredCredentials.h"

#include "menu/MenuWidgets.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/prefs/Preferences.h"

namespace Brindle::Framework::UI {

void StoredCredentials::Store(const std::string& username, const std::string& password) {
    Platform::Preferences* prefs = MenuWidgets::Service<Platform::Preferences>();
    Platform::CredentialStore* secrets = MenuWidgets::Service<Platform::CredentialStore>();
    // Done before the preferences are touched, because the sign-in flag below depends on the
    // result. A missing credential store counts as not kept.
    const bool kept = secrets && secrets->Set(PasswordKey, password);
    if (!kept)
        MenuWidgets::Warn(
            "The password could not be kept in the credential store; the next start will not "
            "sign in by itself.");
    if (!prefs) {
        MenuWidgets::Warn("No preference store: the sign-in is not remembered.");
        return;
    }
    // The name is stored whether or not the password was; only the flag depends on that. Deleting
    // the flag also removes a 1 left by an earlier sign-in.
    prefs->SetString(UsernameKey, username);
    // Signing in by itself with a password that was not kept would only be
    // refused.
    if (kept)
        prefs->SetInt(AutologinKey, 1);
    else
        prefs->DeleteKey(AutologinKey);
    // Comes after all the changes, so that one save covers the name and the flag together.
    if (!prefs->Save())
        MenuWidgets::Warn("The preferences could not be saved.");
}

bool StoredCredentials::AutoLogin() {
    const Platform::Preferences* prefs = MenuWidgets::Service<Platform::Preferences>();
    // Only the exact integer 1 counts: a missing store, an absent key, 0 or 2 all give false.
    return prefs && prefs->HasKey(AutologinKey) && prefs->GetInt(AutologinKey, 0) == 1;
}

std::string StoredCredentials::Username() {
    const Platform::Preferences* prefs = MenuWidgets::Service<Platform::Preferences>();
    return prefs ? prefs->GetString(UsernameKey) : std::string();
}

std::string StoredCredentials::Password() {
    const Platform::CredentialStore* secrets = MenuWidgets::Service<Platform::CredentialStore>();
    if (!secrets)
        return {};
    // An absent entry becomes an empty text, so callers cannot tell it from a stored empty
    // password.
    return secrets->Get(PasswordKey).value_or(std::string());
}

void StoredCredentials::WipeAll() {
    // The two stores are wiped independently: a missing or failing preference store does not keep
    // the password from being deleted.
    if (Platform::Preferences* prefs = MenuWidgets::Service<Platform::Preferences>()) {
        prefs->DeleteAll();
        if (!prefs->Save())
            MenuWidgets::Warn("The preferences could not be saved.");
    }
    if (Platform::CredentialStore* secrets = MenuWidgets::Service<Platform::CredentialStore>();
        secrets && !secrets->Delete(PasswordKey))
        MenuWidgets::Warn("The stored password could not be removed from the credential store.");
}

} // namespace Brindle::Framework::UI
