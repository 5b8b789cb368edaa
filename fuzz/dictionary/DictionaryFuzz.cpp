// The reader of interface dictionaries: one JSON object of strings, or a
// refusal that names the fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "ui/LocalisationDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Vantor::Localisation::LocalisationDictionary;
    const auto result =
        LocalisationDictionary::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto* error = std::get_if<LocalisationDictionary::Error>(&result))
        if (error->message.empty())
            std::abort();
    return 0;
}
