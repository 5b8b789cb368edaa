/*
 * Turns compiler type names into dotted ones, so Engine::Image reads "Engine.Image", and falls
 * back to the raw name if demangling fails.
 */
#include "platform/engine/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Engine {

std::string TypeNameOf(const std::type_info& type) {
    return TypeNameOf(type.name());
}

std::string TypeNameOf(const char* mangledName) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so it has to be released with free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangledName;
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

// Looks for the last dot before any template arguments: "Engine.List<Engine.Image>" gives
// "List<Engine.Image>", not "Image>".
std::string ShortTypeName(const std::string& qualified) {
    auto template_start = qualified.find('<');
    auto search_end = template_start == std::string::npos ? qualified.size() : template_start;
    auto dot = qualified.rfind('.', search_end);
    return dot == std::string::npos ? qualified : qualified.substr(dot + 1);
}

} // namespace Engine
