#pragma once

namespace Engine {

class Runtime;

// The render stage's entry point. The renderer service registers itself under
// this type (Services().Set<FrameRenderer>(...)) and the runtime calls it once
// per frame between late update and the end-of-frame routines.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void RenderFrame(Runtime& runtime) = 0;
};

} // namespace Engine
