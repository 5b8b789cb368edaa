#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/render/RgbaImage.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

// CPU pixels a quad samples. Owned by shared_ptr so that a draw list that
// names it keeps it alive until the frame is drawn; a texture asset holds one
// and replaces its pixels when they change. The renderer re-uploads when the
// revision moves and builds the mip chain itself.
class TexturePixels final : public TextureSource {
public:
    enum class Filter { Linear, Nearest };

    TexturePixels() = default;
    explicit TexturePixels(RgbaImage image, Filter filter = Filter::Linear)
        : m_Image(std::move(image)), m_Filter(filter) {}

    static std::shared_ptr<TexturePixels> Make(RgbaImage image, Filter filter = Filter::Linear) {
        return std::make_shared<TexturePixels>(std::move(image), filter);
    }

    Kind SourceKind() const override { return Kind::Pixels; }
    int Width() const override { return m_Image.width; }
    int Height() const override { return m_Image.height; }

    const RgbaImage& Image() const { return m_Image; }
    Filter SamplingFilter() const { return m_Filter; }
    bool Repeat() const { return m_Repeat; }
    void SetRepeat(bool repeat) {
        m_Repeat = repeat;
        ++m_Revision;
    }
    std::uint64_t Revision() const { return m_Revision; }

    void Replace(RgbaImage image) {
        m_Image = std::move(image);
        ++m_Revision;
    }

private:
    RgbaImage m_Image{};
    Filter m_Filter{Filter::Linear};
    bool m_Repeat{false};
    std::uint64_t m_Revision{1};
};

} // namespace Engine
