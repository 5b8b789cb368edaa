#pragma once

#include "platform/engine/render/TextureSource.h"

namespace Engine {

// An offscreen colour buffer made by a Renderer (CreateRenderTarget). Draw
// into it with Renderer::DrawToTarget or upload CPU frames (a decoded video
// frame, a camera picture) with Renderer::UploadToTarget; sample it in a quad
// like any texture. Only valid with the renderer that made it.
class RenderTarget : public TextureSource {
public:
    Kind SourceKind() const override { return Kind::Target; }
};

} // namespace Engine
