#include "platform/http/TextureReceiver.h"

#include "platform/engine/Texture2D.h"
#include "platform/media/PictureDecoder.h"
#include "platform/media/PictureReducer.h"

namespace Platform {

TextureReceiver::TextureReceiver(int maxSide) : m_MaxSide(maxSide) {}
TextureReceiver::~TextureReceiver() = default;

void TextureReceiver::Reset() {
    ResponseReceiver::Reset();
    m_Picture = {};
    m_Mips.clear();
    m_Texture.reset();
}

std::string TextureReceiver::Decode() {
    std::string error;
    if (!PictureDecoder::Decode(m_Data, m_Picture, error))
        return "picture could not be decoded: " + error;
    // Before the mip chain: the chain is built from the reduced picture, and
    // the full-size pixels are gone when this call returns.
    m_Picture = PictureReducer::Reduce(std::move(m_Picture), m_MaxSide);
    m_Mips = Engine::Texture2D::BuildMipChain(m_Picture.width, m_Picture.height, m_Picture.rgba);
    return {};
}

void TextureReceiver::Complete() {
    m_Texture = std::make_unique<Engine::Texture2D>(m_Picture.width, m_Picture.height,
                                                    std::move(m_Picture.rgba), std::move(m_Mips));
    m_Picture = {};
    m_Mips.clear();
}

std::unique_ptr<Engine::Texture2D> TextureReceiver::TakeTexture() {
    return std::move(m_Texture);
}

} // namespace Platform
