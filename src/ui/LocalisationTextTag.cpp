/*
 * Derives a dictionary key from an asset's name and looks it up through LocalisationManager. The
 * loader creates the tag from the file's path alone, so the file name carries all its data.
 */
#include "ui/LocalisationTextTag.h"

#include <filesystem>
#include <system_error>

#include "platform/engine/Assets.h"
#include "platform/engine/ui/TextCase.h"
#include "ui/LocalisationManager.h"

namespace Vantor::Localisation {

std::string LocalisationTextTag::Id() const {
    return Engine::UI::TextCase::ToUpper(Name(), Engine::UI::TextCase::DeviceCulture());
}

std::string LocalisationTextTag::T() const {
    return LocalisationManager::T(Id());
}

void LocalisationTextTag::RegisterLoader(Engine::Assets& assets) {
    assets.RegisterLoader<LocalisationTextTag>(
        [](const std::filesystem::path& file, std::string& error) {
            std::error_code code;
            // The error_code overload reports file system trouble without throwing; a directory is
            // refused like a missing file.
            if (!std::filesystem::is_regular_file(file, code)) {
                error = "no text tag file " + file.string();
                return std::unique_ptr<Engine::Asset>();
            }
            auto tag = std::make_unique<LocalisationTextTag>();
            // Drops just the last extension: "play_button.tag" is named "play_button", and Id()
            // gives "PLAY_BUTTON".
            tag->SetName(file.stem().string());
            return std::unique_ptr<Engine::Asset>(std::move(tag));
        });
}

} // namespace Vantor::Localisation
