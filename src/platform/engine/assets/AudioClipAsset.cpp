/*
 * Decodes sound files into clip assets and teaches the asset system to load them. The loader reads
 * the whole file, Decode picks the WAV or MPEG decoder from the bytes, and ClipOf moves the
 * decoded samples into the asset. Failures travel back as text, to which the loader adds the
 * file's path.
 */
#include "platform/engine/assets/AudioClipAsset.h"

#include <filesystem>
#include <string>

#include "platform/engine/Assets.h"
#include "platform/engine/Resources.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/WavDecoder.h"

namespace Engine {

namespace {

std::unique_ptr<AudioClipAsset> ClipOf(Platform::DecodedAudio audio) {
    return std::make_unique<AudioClipAsset>(audio.channels, audio.sampleRate,
                                            std::move(audio.samples));
}

} // namespace

ErrorOr<std::unique_ptr<AudioClipAsset>>
AudioClipAsset::Decode(std::span<const std::uint8_t> bytes) {
    // Once the signature says WAV, a decoding failure is final: the MPEG decoder is not tried, so
    // the error describes the WAV problem.
    if (Platform::WavDecoder::IsWave(bytes)) {
        auto wave = Platform::WavDecoder::Decode(bytes);
        if (!wave)
            return Error(wave.ErrorText());
        return ClipOf(wave.ReleaseValue());
    }
    Platform::DecodedAudio audio;
    std::string error;
    if (!Platform::Mp3Decoder::Decode(bytes, audio, error))
        return Error("neither a WAV file nor MPEG audio: " + error);
    return ClipOf(std::move(audio));
}

void AudioClipAsset::RegisterLoader(Assets& assets) {
    assets.RegisterLoader<AudioClipAsset>([](const std::filesystem::path& file,
                                             std::string& error) {
        auto text = ReadWholeFile(file);
        if (!text) {
            error = file.string() + ": cannot be read";
            return std::unique_ptr<Asset>();
        }
        // The span only views the buffer held by text, which therefore has to outlive the call to
        // Decode.
        auto clip =
            Decode(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
        if (!clip) {
            error = file.string() + ": " + clip.ErrorText();
            return std::unique_ptr<Asset>();
        }
        // Every return spells out std::unique_ptr<Asset> because the lambda's deduced return type
        // must be the same on each path.
        return std::unique_ptr<Asset>(clip.ReleaseValue());
    });
}

} // namespace Engine
