#pragma once

#include <memory>
#include <string>

#include "platform/http/ResponseReceiver.h"
#include "platform/media/DecodedPicture.h"

namespace Engine {
class Texture2D;
}

namespace Platform {

// Receives a JPEG or PNG picture and makes a readable RGBA8 texture of the
// same size with a full mip chain. Decoding and the mip chain are built on the
// client's worker thread; the texture object itself is made on the main
// thread. A body that is not a picture fails the request (DataProcessingError),
// keeping the status.
class TextureReceiver final : public ResponseReceiver {
public:
    TextureReceiver();
    ~TextureReceiver() override;

    void Reset() override;
    bool NeedsDecode() const override { return true; }
    std::string Decode() override;
    void Complete() override;

    // The texture after a successful request, or null.
    Engine::Texture2D* Texture() const { return m_Texture.get(); }
    std::unique_ptr<Engine::Texture2D> TakeTexture();

private:
    DecodedPicture m_Picture;
    std::vector<std::vector<std::uint8_t>> m_Mips;
    std::unique_ptr<Engine::Texture2D> m_Texture;
};

} // namespace Platform
