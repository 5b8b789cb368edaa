#pragma once

#include <memory>
#include <string>

#include "platform/http/ResponseReceiver.h"
#include "platform/media/DecodedPicture.h"

namespace Engine {
class Texture2D;
}

namespace Platform {

// Receives a JPEG or PNG picture and makes a readable RGBA8 texture with a
// full mip chain: of the picture's own size, or with its longest side reduced
// to a limit (the aspect kept), for a picture only ever shown small. Decoding,
// the reduction and the mip chain are done on the client's worker thread; the
// texture object itself is made on the main thread. A body that is not a
// picture fails the request (DataProcessingError), keeping the status.
class TextureReceiver final : public ResponseReceiver {
public:
    // maxSide: the longest side the texture may have; 0 (or below) keeps the
    // picture's size. A picture that already fits is never enlarged.
    explicit TextureReceiver(int maxSide = 0);
    ~TextureReceiver() override;

    void Reset() override;
    bool NeedsDecode() const override { return true; }
    std::string Decode() override;
    void Complete() override;

    // The texture after a successful request, or null.
    Engine::Texture2D* Texture() const { return m_Texture.get(); }
    std::unique_ptr<Engine::Texture2D> TakeTexture();
    int MaxSide() const { return m_MaxSide; }

private:
    int m_MaxSide = 0;
    DecodedPicture m_Picture;
    std::vector<std::vector<std::uint8_t>> m_Mips;
    std::unique_ptr<Engine::Texture2D> m_Texture;
};

} // namespace Platform
