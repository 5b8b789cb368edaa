#pragma once

#include <filesystem>
#include <memory>

#include "platform/credentials/CredentialStore.h"
#include "platform/credentials/SecretServiceCredentialStore.h"
#include "platform/engine/ErrorOr.h"

namespace Engine {
class Log;
}

namespace Platform {

// The app's credential store: the system keyring when a secret service
// answers on the session bus with its default collection unlocked, else the
// encrypted file in `dataFolder`. With the keyring, values an earlier run left
// in the encrypted file are moved into it, and the file goes once every value
// is stored; should the keyring refuse one, the file keeps them all and is
// the store for this run. One log line says which store was chosen and why.
std::unique_ptr<CredentialStore> ChooseCredentialStore(const std::filesystem::path& dataFolder,
                                                       Engine::Log* log);

// The same, given the keyring store already opened, or why it could not be.
std::unique_ptr<CredentialStore>
ChooseCredentialStore(Engine::ErrorOr<std::unique_ptr<SecretServiceCredentialStore>> keyring,
                      const std::filesystem::path& dataFolder, Engine::Log* log);

} // namespace Platform
