/*
 * Clamps the requested sides so that the image has at least one pixel, and counts a revision for
 * each write that is begun.
 */
#include "platform/engine/video/RenderTexture.h"

#include <algorithm>

namespace Engine {

namespace {

int Side(int requested) {
    return std::clamp(requested, 1, RenderTexture::kMaxSide);
}

} // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : m_Image(Side(width), Side(height)), m_DepthBits(std::max(depthBits, 0)), m_Format(format) {}

std::span<std::uint8_t> RenderTexture::BeginWrite() {
    ++m_Revision;
    return m_Image.pixels;
}

} // namespace Engine
