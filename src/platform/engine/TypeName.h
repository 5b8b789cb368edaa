#pragma once

#include <string>
#include <typeinfo>

namespace Engine {

// The C++ name of a type with namespaces joined by '.', e.g.
// "Vantor.Framework.AppEngine". Used where no registered name is known.
std::string TypeNameOf(const std::type_info& type);
// The same from a mangled name (std::type_index::name()).
std::string TypeNameOf(const char* mangledName);

// The last segment of a dotted name: "Vantor.Framework.AppEngine" -> "AppEngine".
std::string ShortTypeName(const std::string& qualified);

} // namespace Engine
