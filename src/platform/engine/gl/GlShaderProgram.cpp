/*
 * Turns two GLSL source strings into a linked GL program. Each stage is compiled separately, then
 * attached, given its attribute locations and linked. A failure at any stage deletes the GL
 * objects made so far and comes back as 0, with the driver's log in the error string if one was
 * passed.
 */
#include "platform/engine/gl/GlShaderProgram.h"

#include <epoxy/gl.h>

namespace Engine {

namespace {

unsigned Compile(GLenum type, const std::string& source, std::string* error) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error)
            *error = std::string("shader compile failed: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

unsigned GlShaderProgram::Link(const std::string& header, const char* vertex, const char* fragment,
                               std::initializer_list<const char*> attributes, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, error);
    // A failed vertex stage skips this compile, so its log is not overwritten.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, header + fragment, error) : 0;
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    GLuint location = 0;
    // Bindings take effect only at link time, so they must precede glLinkProgram.
    for (const char* name : attributes)
        glBindAttribLocation(program, location++, name);
    glLinkProgram(program);
    // Still attached, the shaders are only flagged here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error)
            *error = std::string("shader link failed: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace Engine
