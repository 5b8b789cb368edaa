#pragma once

#include <string>

#include "platform/engine/Asset.h"

namespace Engine {
class Assets;
}

namespace Vantor::Localisation {

// A key as an asset: labels name a tag file instead of spelling the key, so a
// renamed key is one file rename. Its only content is its name.
class LocalisationTextTag : public Engine::Asset {
public:
    // The name in upper case, as dictionaries write their keys.
    std::string Id() const;
    std::string T() const;

    // Tag files ("<KEY>.tag" anywhere under the resources folder) are named by
    // their file name without the extension; their content is not read.
    static void RegisterLoader(Engine::Assets& assets);
};

} // namespace Vantor::Localisation
