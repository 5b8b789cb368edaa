/*
 * Tests a flipbook that shows a row of pictures on an image. The frame arithmetic is checked by
 * itself through FrameAt, for looping and for swaying back and forth. The component tests then
 * step a runtime and compare the texture on the image with the one expected, including rows with a
 * missing picture and objects without an image.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ar/ARArtPicture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/ui/Image.h"

namespace {

using Brindle::Framework::AR::ARArtPicture;

struct FrameCase {
    const char* name;
    int count;
    float fps;
    bool pingPong;
    float seconds;
    int frame;
};

// Looping takes the whole frames passed modulo the count: 3.9 s * 2.5 is 9, and 4.0 s gives 10,
// which is 0 again. Swaying over 9 frames repeats after 16, as the two ends are not shown twice:
// 1.5 s * 6 is 9, which folds back to 16 - 9 = 7.
const FrameCase kCases[] = {
    {"a still picture", 1, 6, false, 3.0f, 0},
    {"no frame rate keeps the first", 9, 0, false, 3.0f, 0},
    {"looping turns to the next", 10, 2.5f, false, 0.4f, 1},
    {"looping reaches the last", 10, 2.5f, false, 3.9f, 9},
    {"looping starts over", 10, 2.5f, false, 4.0f, 0},
    {"swaying reaches the last", 9, 6, true, 1.4f, 8},
    {"swaying comes back", 9, 6, true, 1.5f, 7},
    {"swaying back at the first", 9, 6, true, 2.7f, 0},
    {"swaying goes out again", 9, 6, true, 2.85f, 1},
};

TEST(ARArtPictureFrames, FlipbookFrameAtAMoment) {
    for (const FrameCase& c : kCases)
        EXPECT_EQ(ARArtPicture::FrameAt(c.count, c.fps, c.pingPong, c.seconds), c.frame) << c.name;
}

class ARArtPictureTest : public testing::Test {
protected:
    ARArtPictureTest() {
        runtime.GetTime().SetFixedDelta(0.05f);
        for (int i = 0; i < 3; ++i)
            pictures.push_back(std::make_unique<Engine::TextureAsset>(
                std::make_shared<Engine::Texture2D>(4 + i, 4)));
    }
    // Gives null both for an image with no sprite and for a sprite with no texture.
    Engine::Texture2D* Shown() {
        const auto& sprite = image->sprite;
        return sprite ? sprite->texture.Get() : nullptr;
    }

    // The runtime has to be declared before object and image, whose initialisers use it.
    Engine::Runtime runtime;
    std::vector<std::unique_ptr<Engine::TextureAsset>> pictures;
    Engine::GameObject& object = runtime.CreateGameObject("Flake");
    Engine::UI::Image* image = object.AddComponent<Engine::UI::Image>();
};

TEST_F(ARArtPictureTest, ShowsTheFirstFrameAtOnceAndTurnsTheRowInSceneTime) {
    // Kept inactive while the row is filled, so the component comes on with its frames in place.
    // The first picture must then show without a step.
    object.SetActive(false);
    auto* flipbook = object.AddComponent<ARArtPicture>();
    for (auto& picture : pictures)
        flipbook->frames.emplace_back(picture.get());
    flipbook->framesPerSecond = 2.0f;
    object.SetActive(true);
    EXPECT_EQ(Shown(), pictures[0]->Texture().get());
    // 0.6 s at 2 frames a second is frame 1. After 1.6 s it is 3, which wraps to 0 in a row of
    // three.
    runtime.StepSeconds(0.6);
    EXPECT_EQ(Shown(), pictures[1]->Texture().get());
    runtime.StepSeconds(1.0);
    EXPECT_EQ(Shown(), pictures[0]->Texture().get());
}

TEST_F(ARArtPictureTest, AMissingPictureOrImageShowsNothingAndDoesNotFail) {
    auto* flipbook = object.AddComponent<ARArtPicture>();
    flipbook->frames.emplace_back(nullptr);
    flipbook->frames.emplace_back(pictures[0].get());
    flipbook->framesPerSecond = 4.0f;
    runtime.StepFrames(1);
    EXPECT_EQ(Shown(), nullptr);
    // A quarter second at 4 frames a second moves one frame on, past the missing picture, which
    // held its turn in the row.
    runtime.StepSeconds(0.25);
    EXPECT_EQ(Shown(), pictures[0]->Texture().get());

    // There is no image to look at here, so the check is that two frames run without a failure.
    Engine::GameObject& bare = runtime.CreateGameObject("Bare");
    bare.AddComponent<ARArtPicture>()->frames.emplace_back(pictures[1].get());
    runtime.StepFrames(2);
}

} // namespace
