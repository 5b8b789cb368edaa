/*
 * Decides between the keyring and the encrypted file: the first overload opens the keyring and the
 * second takes the result, good or failed, and uses the keyring only after the file's values have
 * moved into it.
 */
#include "platform/credentials/CredentialStoreChoice.h"

#include "platform/credentials/EncryptedFileCredentialStore.h"
#include "platform/engine/Log.h"

namespace Platform {

std::unique_ptr<CredentialStore> ChooseCredentialStore(const std::filesystem::path& dataFolder,
                                                       Engine::Log* log) {
    return ChooseCredentialStore(SecretServiceCredentialStore::Open(log), dataFolder, log);
}

std::unique_ptr<CredentialStore>
ChooseCredentialStore(Engine::ErrorOr<std::unique_ptr<SecretServiceCredentialStore>> keyring,
                      const std::filesystem::path& dataFolder, Engine::Log* log) {
    // Built even when the keyring opened, since values left in the file have to move first.
    auto file = std::make_unique<EncryptedFileCredentialStore>(dataFolder, log);
    if (!keyring) {
        if (log)
            log->Info("Credential store: the encrypted file in " + dataFolder.string() +
                      ", since no keyring can be used: " + keyring.ErrorText());
        return file;
    }
    // True also when there was nothing to move or the file could not be read.
    if (!file->MoveInto(*keyring.Value())) {
        if (log)
            log->Warning("Credential store: the encrypted file in " + dataFolder.string() +
                         " for this run, since the keyring did not take every value kept there");
        return file;
    }
    if (log)
        log->Info("Credential store: the system keyring");
    return keyring.ReleaseValue();
}

} // namespace Platform
