// The picture decoders (JPEG and PNG, picked by signature) and the texture with
// its mip chain that the picture receiver makes from a decoded picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/engine/Texture2D.h"
#include "platform/media/DecodedPicture.h"
#include "platform/media/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::DecodedPicture picture;
    std::string error;
    const std::span<const std::uint8_t> bytes(data, size);
    if (!Platform::PictureDecoder::Decode(bytes, picture, error)) {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const auto expected =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
    if (picture.Empty() || picture.rgba.size() != expected)
        std::abort();
    Engine::Texture2D texture(picture.width, picture.height, std::move(picture.rgba));
    if (texture.MipCount() != Engine::Texture2D::MipCountFor(texture.Width(), texture.Height()))
        std::abort();
    return 0;
}
