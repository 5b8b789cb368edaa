/*
 * Decodes clips whose colours encode their own frame number, and checks that the decoder reports
 * the right facts, gives the frames in order and refuses files it should not read. A case opens a
 * decoder, asks when the next frame is due, takes that frame and converts the current one to RGBA
 * to compare it with the pattern. The decoder keeps its position between calls, so each case opens
 * its own. The clips themselves are shared by the whole binary, and a case that needs a damaged
 * file cuts a copy in a scratch folder.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestVideos.h"
#include "platform/media/VideoDecoder.h"

using Platform::VideoDecoder;
using VideoTests::PatternMismatch;
using VideoTests::SharedVideos;

namespace {

class VideoDecoderTest : public ::testing::Test {
protected:
    // The first call to Get makes the clips, so the first case pays for the ffmpeg runs. A skip in
    // SetUp keeps the test body from running, so the bodies can use the clip paths without
    // checking them.
    void SetUp() override {
        if (!SharedVideos::Get().made)
            GTEST_SKIP() << "the ffmpeg program (with libx264) is needed to make test videos";
    }

    // A googletest ASSERT cannot be used in a function that returns a value, so a failed open is
    // recorded here and null comes back; the caller asserts on the pointer before using it.
    static std::unique_ptr<VideoDecoder> OpenOrFail(const std::filesystem::path& file) {
        auto opened = VideoDecoder::Open(file);
        EXPECT_TRUE(opened) << (opened ? "" : opened.ErrorText());
        return opened ? opened.ReleaseValue() : nullptr;
    }

    static Engine::RgbaImage Convert(VideoDecoder& decoder, int width, int height) {
        Engine::RgbaImage image(width, height);
        EXPECT_TRUE(decoder.ConvertCurrent(image.pixels, width, height));
        return image;
    }
};

TEST_F(VideoDecoderTest, ReadsThePictureSizeRateAndFrameCount) {
    auto decoder = OpenOrFail(SharedVideos::Get().pattern);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Width(), 96);
    EXPECT_EQ(decoder->Height(), 64);
    EXPECT_DOUBLE_EQ(decoder->FramesPerSecond(), 25.0);
    EXPECT_EQ(decoder->FrameCount(), 25);
    // Opening takes no frame: the index is -1 until the first TakeNext makes it 0.
    EXPECT_EQ(decoder->CurrentIndex(), -1);
}

TEST_F(VideoDecoderTest, GivesEveryFrameInOrderAtItsTimeThenEnds) {
    for (const auto& file : {SharedVideos::Get().pattern, SharedVideos::Get().fastStart}) {
        SCOPED_TRACE(file.filename().string());
        auto decoder = OpenOrFail(file);
        ASSERT_TRUE(decoder);
        int frames = 0;
        for (;;) {
            // There are three outcomes: a failed result is a decoding error, a result holding no
            // time is the end, and a result holding a time means TakeNext has a frame to give.
            auto next = decoder->NextFrameTime();
            ASSERT_TRUE(next) << next.ErrorText();
            if (!next.Value())
                break;
            EXPECT_NEAR(*next.Value(), frames / 25.0, 1e-9);
            ASSERT_TRUE(decoder->TakeNext());
            EXPECT_EQ(decoder->CurrentIndex(), frames);
            // A frame too early or too late is 10 off in red, outside the default tolerance of 6,
            // so a skipped or repeated frame shows here.
            EXPECT_EQ(PatternMismatch(Convert(*decoder, 96, 64), frames), "") << frames;
            ++frames;
        }
        EXPECT_EQ(frames, 25);
        EXPECT_FALSE(decoder->TakeNext());
        // The end stays the end, and the last frame stays current.
        auto after = decoder->NextFrameTime();
        ASSERT_TRUE(after);
        EXPECT_FALSE(after.Value());
        EXPECT_EQ(decoder->CurrentIndex(), 24);
    }
}

TEST_F(VideoDecoderTest, StretchesTheFrameToAnySizeWithItsQuartersInPlace) {
    struct Case {
        int width, height;
    };
    // The sizes cover the clip's own, a smaller one, an upscaled square and a very narrow one. At
    // 7 x 300 the compared points lie in columns 7 / 4 = 1 and 21 / 4 = 5.
    for (const Case size : {Case{96, 64}, Case{40, 30}, Case{256, 256}, Case{7, 300}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        auto decoder = OpenOrFail(SharedVideos::Get().pattern);
        ASSERT_TRUE(decoder && decoder->TakeNext());
        EXPECT_EQ(PatternMismatch(Convert(*decoder, size.width, size.height), 0), "");
    }
}

TEST_F(VideoDecoderTest, ConvertsNothingWithoutAFrameOrIntoABufferOfAnotherSize) {
    auto decoder = OpenOrFail(SharedVideos::Get().pattern);
    ASSERT_TRUE(decoder);
    Engine::RgbaImage image(8, 8);
    EXPECT_FALSE(decoder->ConvertCurrent(image.pixels, 8, 8)); // before the first TakeNext
    ASSERT_TRUE(decoder->TakeNext());
    // The buffer holds 8 x 8 pixels, so a width of 9 does not match it and a height of 0 is no
    // picture. The call that follows shows that a refusal leaves the frame usable.
    EXPECT_FALSE(decoder->ConvertCurrent(image.pixels, 9, 8));
    EXPECT_FALSE(decoder->ConvertCurrent(image.pixels, 8, 0));
    EXPECT_TRUE(decoder->ConvertCurrent(image.pixels, 8, 8));
}

// Each refused file gives an error naming it, never a crash or a hang.
TEST_F(VideoDecoderTest, RefusesWhatIsNotAPlayableLocalVideo) {
    const TestSupport::ScratchFolder folder;
    const auto& pattern = SharedVideos::Get().pattern;
    struct Case {
        std::string name;
        std::filesystem::path file;
    };
    // Half of the pattern clip lacks the index, which sits at its end, so that file cannot even be
    // opened.
    const std::vector<Case> cases = {
        {"a missing file", folder.Path() / "missing.mp4"},
        {"a folder", folder.Path()},
        {"an empty file", folder.Write("empty.mp4", "")},
        {"text", folder.Write("notes.mp4", "these are not the frames you are looking for\n")},
        {"a file cut before its index",
         VideoTests::CutShort(pattern, folder.Path() / "cut.mp4", 0.5)},
        // Containers that name other files or addresses are not read.
        {"a playlist naming the video",
         folder.Write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" +
                                       pattern.string() + "\n#EXT-X-ENDLIST\n")},
        {"a concatenation list naming the video",
         folder.Write("list.ffconcat", "ffconcat version 1.0\nfile " + pattern.string() + "\n")},
        {"an address", std::filesystem::path("http://127.0.0.1:9/video.mp4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = VideoDecoder::Open(c.file);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.ErrorText().find(c.file.string()), std::string::npos)
            << opened.ErrorText();
    }
}

TEST_F(VideoDecoderTest, AFileCutAmongItsFramesGivesWhatItHoldsThenAnError) {
    const TestSupport::ScratchFolder folder;
    // With the index at the start, the first 60 percent still opens and lists 25 frames, but the
    // data of the later ones is gone.
    const auto cut =
        VideoTests::CutShort(SharedVideos::Get().fastStart, folder.Path() / "cut.mp4", 0.6);
    auto decoder = OpenOrFail(cut);
    ASSERT_TRUE(decoder);
    int frames = 0;
    std::string error;
    for (;;) {
        auto next = decoder->NextFrameTime();
        if (!next) {
            error = next.ErrorText();
            break;
        }
        if (!next.Value())
            break;
        ASSERT_TRUE(decoder->TakeNext());
        EXPECT_EQ(PatternMismatch(Convert(*decoder, 32, 32), frames), "") << frames;
        ++frames;
    }
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 25);
    // The error carries the number of frames that were read before it.
    EXPECT_NE(error.find(std::to_string(frames)), std::string::npos) << error;
    // The fault is told once; after it the stream has ended.
    auto after = decoder->NextFrameTime();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after.Value());
}

} // namespace
