#pragma once

#include <initializer_list>
#include <string>

namespace Engine {

// Compiling and linking the GL renderer's shader programs.
class GlShaderProgram {
public:
    // A linked program from the two stages, each prefixed with `header` (the
    // context's GLSL version line); attributes are bound to locations 0, 1, ...
    // in the order given. 0 with a reason on failure.
    static unsigned Link(const std::string& header, const char* vertex, const char* fragment,
                         std::initializer_list<const char*> attributes, std::string* error);
};

} // namespace Engine
