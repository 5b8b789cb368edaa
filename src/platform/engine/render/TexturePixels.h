#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/render/RgbaImage.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

// CPU pixels a quad samples (icons made in code, the spinner, test pictures).
// Owned by shared_ptr so that a draw list naming it keeps it alive until the
// frame is drawn. The renderer re-uploads when the revision moves.
class TexturePixels final : public TextureSource {
public:
    TexturePixels() = default;
    explicit TexturePixels(RgbaImage image, Filter filter = Filter::Linear)
        : m_Image(std::move(image)), m_Filter(filter) {}

    static std::shared_ptr<TexturePixels> Make(RgbaImage image, Filter filter = Filter::Linear) {
        return std::make_shared<TexturePixels>(std::move(image), filter);
    }

    Kind SourceKind() const override { return Kind::Pixels; }
    int Width() const override { return m_Image.width; }
    int Height() const override { return m_Image.height; }
    std::span<const std::uint8_t> Pixels() const override { return m_Image.pixels; }
    std::uint64_t Revision() const override { return m_Revision; }
    Filter SamplingFilter() const override { return m_Filter; }
    bool Repeat() const override { return m_Repeat; }

    const RgbaImage& Image() const { return m_Image; }
    void SetRepeat(bool repeat) {
        m_Repeat = repeat;
        ++m_Revision;
    }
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
