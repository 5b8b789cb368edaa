#pragma once

#include <string>

namespace Engine {
class Texture2D;
}

namespace Platform {

// The run-time augmented-image database of a session: pictures to look for,
// each with a name and its printed width in metres (0 when unknown; the
// session then measures it as if it were 0.1 m wide).
class ArImageDatabase {
public:
    virtual ~ArImageDatabase() = default;

    // Adds a picture (copied: the texture may go afterwards); returns its
    // index, or -1 when the session cannot take pictures. A session may learn
    // the picture later, off the main thread: one that cannot serve (too
    // small, too plain to be recognised) is then named in the session's log
    // with the reason, and never reported as tracked.
    virtual int AddImage(const std::string& name, const Engine::Texture2D& picture,
                         float widthInMetres) = 0;
    virtual int Count() const = 0;
};

} // namespace Platform
