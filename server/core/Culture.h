#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Brindle::Server {

// Chooses the texts of a requested culture: the exact culture, else one of the
// same language ("el" for "el-GR"), else English, else any there is.
class Culture {
public:
    static constexpr const char* kDefault = "en-GB";

    static bool SameName(std::string_view a, std::string_view b);
    static std::string_view Language(std::string_view culture);

    template <typename T>
    static const T* Pick(const std::map<std::string, T>& texts, std::string_view culture) {
        if (texts.empty()) {
            return nullptr;
        }
        for (const auto& [name, value] : texts) {
            if (SameName(name, culture)) {
                return &value;
            }
        }
        for (const auto& [name, value] : texts) {
            if (!culture.empty() && SameName(Language(name), Language(culture))) {
                return &value;
            }
        }
        for (const auto& [name, value] : texts) {
            if (SameName(name, kDefault)) {
                return &value;
            }
        }
        return &texts.begin()->second;
    }
};

} // namespace Brindle::Server
