// The MPEG audio decoder behind the audio receiver.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/media/DecodedAudio.h"
#include "platform/media/Mp3Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::DecodedAudio audio;
    std::string error;
    if (!Platform::Mp3Decoder::Decode(std::span<const std::uint8_t>(data, size), audio, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    // Samples must fill whole frames: with 2 channels, 6 samples pass and 5 abort. The channel
    // count is tested first, so the remainder is never taken by zero.
    if (audio.channels <= 0 || audio.sampleRate <= 0 ||
        audio.samples.size() % static_cast<std::size_t>(audio.channels) != 0)
        std::abort();
    return 0;
}
