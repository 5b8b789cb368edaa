/*
 * Creates an OpenGL context without a window through EGL. Create opens a display, then tries each
 * API in turn until one yields a config, a context and, where the display needs it, a small
 * pbuffer, and makes the result current. The object owns the display from the moment it is opened,
 * so its destructor also cleans up after a failed Create.
 */
#include "platform/engine/gl/EglHeadlessContext.h"

#include <cstring>
#include <vector>

#include <epoxy/egl.h>

namespace Engine {

namespace {

// Finds name as a whole word in a space-separated list. A plain strstr would also accept a longer
// extension that merely begins with the name, so both neighbours of a match are checked and the
// search goes on after a partial one. A null list counts as empty.
bool HasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// Prefers Mesa's surfaceless platform and falls back to the default display if that platform is
// absent or fails to initialise. surfaceless is written only on success and tells Create whether a
// pbuffer is needed.
EGLDisplay OpenDisplay(bool& surfaceless) {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // Both extensions are required: one names the platform, the other supplies
    // eglGetPlatformDisplayEXT.
    if (HasExtension(client, "EGL_MESA_platform_surfaceless") &&
        HasExtension(client, "EGL_EXT_platform_base")) {
        EGLDisplay display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
            surfaceless = true;
            return display;
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
        surfaceless = false;
        return display;
    }
    return EGL_NO_DISPLAY;
}

} // namespace

EglHeadlessContext::~EglHeadlessContext() {
    auto display = static_cast<EGLDisplay>(m_Display);
    if (!display)
        return;
    // The context is released first, because EGL puts off destroying a context or surface while it
    // is current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Surface)
        eglDestroySurface(display, static_cast<EGLSurface>(m_Surface));
    if (m_Context)
        eglDestroyContext(display, static_cast<EGLContext>(m_Context));
    eglTerminate(display);
}

std::unique_ptr<EglHeadlessContext> EglHeadlessContext::Create(std::string* error) {
    auto fail = [&](const char* message) -> std::unique_ptr<EglHeadlessContext> {
        if (error)
            *error = message;
        return nullptr;
    };
    bool surfaceless = false;
    EGLDisplay display = OpenDisplay(surfaceless);
    if (display == EGL_NO_DISPLAY)
        return fail("no EGL display (neither surfaceless nor default)");
    std::unique_ptr<EglHeadlessContext> context(new EglHeadlessContext());
    // From here on, every early return destroys context, and with it terminates the display.
    context->m_Display = display;

    struct Attempt {
        EGLenum api;
        EGLint renderable;
        EGLint major, minor;
        bool gles;
    };
    const Attempt attempts[] = {
        {EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, 3, 0, true},
        {EGL_OPENGL_API, EGL_OPENGL_BIT, 3, 3, false},
    };
    for (const Attempt& attempt : attempts) {
        // eglCreateContext creates a context for the API bound here, so the bind has to come first
        // in each attempt.
        if (!eglBindAPI(attempt.api))
            continue;
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                           attempt.renderable,
                                           EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig can succeed with no matching config, so the count is tested as well.
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
            continue;
        std::vector<EGLint> contextAttributes{EGL_CONTEXT_MAJOR_VERSION, attempt.major,
                                              EGL_CONTEXT_MINOR_VERSION, attempt.minor};
        // The profile mask applies to desktop GL only, so it is left out for ES.
        if (!attempt.gles)
            contextAttributes.insert(
                contextAttributes.end(),
                {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT});
        // EGL reads the list up to EGL_NONE, so this has to be added last.
        contextAttributes.push_back(EGL_NONE);
        EGLContext ctx =
            eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes.data());
        if (ctx == EGL_NO_CONTEXT)
            continue;
        EGLSurface surface = EGL_NO_SURFACE;
        if (!surfaceless) {
            const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, pbuffer);
            if (surface == EGL_NO_SURFACE) {
                // The context is not yet stored in the object, so it has to be destroyed by hand
                // before the next attempt.
                eglDestroyContext(display, ctx);
                continue;
            }
        }
        // The handles are stored before MakeCurrent because it reads them, and because the
        // destructor then frees them if it fails.
        context->m_Context = ctx;
        context->m_Surface = surface == EGL_NO_SURFACE ? nullptr : surface;
        context->m_Gles = attempt.gles;
        if (!context->MakeCurrent())
            return fail("cannot make the EGL context current");
        return context;
    }
    return fail("no EGL config for OpenGL ES 3.0 or OpenGL 3.3 core");
}

bool EglHeadlessContext::MakeCurrent() {
    // A null m_Surface stands for a surfaceless context, which is made current without a draw or
    // read surface.
    auto surface = m_Surface ? static_cast<EGLSurface>(m_Surface) : EGL_NO_SURFACE;
    return eglMakeCurrent(static_cast<EGLDisplay>(m_Display), surface, surface,
                          static_cast<EGLContext>(m_Context)) == EGL_TRUE;
}

} // namespace Engine
