/*
 * Checks that AudioClip counts whole frames and copies samples from an offset given in frames.
 */
#include "platform/engine/AudioClip.h"

#include <gtest/gtest.h>

using Engine::AudioClip;

namespace {

TEST(AudioClip, ReportsFramesAndLengthAndCopiesFromAFrameOffset) {
    // Seven values in stereo: the odd one out is not a whole frame.
    AudioClip clip(2, 4, {0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(clip.Samples(), 3u);
    EXPECT_DOUBLE_EQ(clip.Length(), 0.75);
    EXPECT_EQ(clip.Data().size(), 6u);

    struct Case {
        std::size_t outSize, offset, copied;
        float first;
    } cases[] = {{4, 0, 4, 0}, {4, 1, 4, 2}, {10, 2, 2, 4}, {4, 3, 0, -1}, {4, 100, 0, -1}};
    // Offset 1 skips two floats, so copying starts at value 2. From offset 3 on nothing is copied
    // and the -1 filler stays.
    for (const Case& c : cases) {
        std::vector<float> out(c.outSize, -1.0f);
        EXPECT_EQ(clip.GetData(out, c.offset), c.copied) << c.offset;
        EXPECT_EQ(out[0], c.first) << c.offset;
    }
    EXPECT_EQ(AudioClip(0, 44100, {1, 2}).Samples(), 0u);
}

} // namespace
