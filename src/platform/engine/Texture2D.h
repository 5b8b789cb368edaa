#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/engine/Object.h"

namespace Engine {

// A readable 8-bit RGBA texture asset with a full mip chain.
//
// Pixel order: rows top first. Row 0 of every level is the top edge of the
// picture as it is viewed, and pixel (x, y) sits x columns from the left and y
// rows from the top. Level 0 is the full size; each further level halves both
// sides (rounding down, never below 1) down to 1x1, each pixel the average of
// the up to four pixels it covers.
//
// The renderer samples Pixels(0) (re-uploading when Revision() moves) and may
// use the stored levels as its mip chain.
class Texture2D : public Object {
public:
    using Level = std::vector<std::uint8_t>;

    // A transparent black texture; sizes below 1 become 1.
    Texture2D(int width, int height);
    // Takes level 0 (width * height * 4 bytes, top row first) and, when given,
    // the rest of its chain as made by BuildMipChain; a missing or mismatched
    // chain is rebuilt.
    Texture2D(int width, int height, Level pixels, std::vector<Level> mips = {});

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int MipCount() const { return static_cast<int>(m_Levels.size()); }
    int MipWidth(int level) const;
    int MipHeight(int level) const;
    bool IsReadable() const { return true; }

    // The RGBA bytes of one level; empty for a level that does not exist.
    std::span<const std::uint8_t> Pixels(int level = 0) const;
    // {0,0,0,0} outside the level.
    glm::u8vec4 GetPixel(int x, int y, int level = 0) const;

    // Changes level 0; Apply makes the change visible (mips and renderer).
    void SetPixel(int x, int y, glm::u8vec4 colour);
    // Replaces level 0; false (and no change) when the size does not match.
    bool SetPixels(std::span<const std::uint8_t> rgba);
    void Apply(bool updateMipmaps = true);

    // Moves on every Apply, so a renderer knows to upload again.
    std::uint64_t Revision() const { return m_Revision; }

    static int MipCountFor(int width, int height);
    // Levels 1..n of the chain for a level-0 picture; pure, safe on any thread.
    static std::vector<Level> BuildMipChain(int width, int height,
                                            std::span<const std::uint8_t> rgba);

private:
    int m_Width = 1;
    int m_Height = 1;
    std::vector<Level> m_Levels;
    std::uint64_t m_Revision = 1;
};

} // namespace Engine
