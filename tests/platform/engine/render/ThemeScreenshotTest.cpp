/*
 * Loads the sample theme scene, draws it and judges the frame by its pixels. The fixture sets up
 * the runtime, the renderer and the scene for each test; a test then changes the scene if it needs
 * to, steps frames so the change takes effect, and takes a shot. Layout rectangles from the scene
 * say where to look, and brightness differences from a reference colour say whether something was
 * drawn there. The last two tests need no scene and check the spinner's and the rounded image's
 * arithmetic directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/render/Screenshot.h"
#include "platform/engine/theme/LoadingSpinner.h"
#include "platform/engine/theme/RoundedImage.h"
#include "platform/engine/theme/ThemeTypes.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/UITypes.h"

using namespace Engine;

namespace {

int Luma(glm::u8vec4 c) {
    // The weights add up to 1000, so white gives 255 and black 0, and integer division drops the
    // rest. Alpha plays no part.
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

// Pixels in rect whose brightness differs from `reference` by more than 40.
int Ink(const RgbaImage& image, const ScreenRect& rect, glm::u8vec4 reference) {
    int count = 0;
    // The edges are cut to whole pixels and the right and bottom ones are exclusive: a rect from
    // 10.5 to 20.5 covers columns 10 to 19. An empty rect counts 0.
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.Bottom()); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.Right()); ++x)
            count += std::abs(Luma(image.At(x, y)) - Luma(reference)) > 40;
    return count;
}

// The theme's sample scene (resources/theme) drawn by the headless GL
// renderer at half the reference resolution, the way the driver's
// screenshots are taken. These look for what a broken renderer or theme gets
// wrong: a blank frame, missing text, drawing outside a scroll view, square
// corners, a password in clear.
class ThemeScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.GetLog().ClearSinks();
        const std::string resources = std::string(BRINDLE_SOURCE_DIR) + "/resources";
        runtime.GetResources().SetRoot(resources);
        runtime.GetAssets().SetRoot(resources);
        runtime.SetSceneDirectory(resources + "/theme");
        std::string reason;
        renderer =
            RendererStage::Install(runtime.Services(), CreateHeadlessRenderer(540, 960, &reason));
        // Another name means that the GL renderer is not available here. Skipping in SetUp returns
        // before the scene is loaded and keeps the test body from running, so no test has to
        // handle a missing scene.
        if (renderer->Name() != "gl")
            GTEST_SKIP() << reason;
        // The scene is built from these component types, so they are registered before it is
        // loaded.
        UI::RegisterUITypes(runtime.Types());
        UI::RegisterThemeTypes(runtime.Types());
        std::string error;
        ASSERT_TRUE(runtime.LoadSceneNow("ThemeSamples", &error)) << error;
        // Frames are stepped before any test reads a screen rectangle or a pixel.
        runtime.StepFrames(2);
    }

    ScreenRect RectOf(const std::string& path) {
        GameObject* object = runtime.Find(path);
        EXPECT_NE(object, nullptr) << path;
        // A missing object fails the test but does not stop it: the caller gets an empty rect and
        // carries on. An object without a RectTransform gives the same empty rect with no failure
        // of its own.
        auto* rect = object ? dynamic_cast<RectTransform*>(&object->GetTransform()) : nullptr;
        return rect ? rect->screenRect : ScreenRect{};
    }

    RgbaImage Shot(const std::string& name) {
        std::string error;
        const std::string file = std::string(BRINDLE_BINARY_DIR) + "/screenshots/" + name + ".png";
        EXPECT_TRUE(Screenshot::Write(runtime, file, &error)) << error;
        // The file is there to be looked at; the checks use pixels read straight from the
        // renderer, and no frame is stepped here. A test must step the runtime itself before it
        // calls this.
        return renderer->ReadPixels();
    }

    Runtime runtime;
    Renderer* renderer{nullptr};
};

TEST_F(ThemeScreenshotTest, TheScreenIsDrawnWithRoundedShadowedCardsAndItsTexts) {
    RgbaImage frame = Shot("theme-screen");
    std::set<std::uint32_t> colours;
    // Each pixel is four bytes; the colour bytes are packed into one number as 0xRRGGBB and alpha
    // is left out, so the set counts distinct visible colours.
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4)
        colours.insert(frame.pixels[i] << 16 | frame.pixels[i + 1] << 8 | frame.pixels[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "a blank or flat frame";

    const glm::u8vec4 background = frame.At(4, 4);
    EXPECT_NEAR(background.r, 244, 2); // the theme's background, not the clear colour

    const ScreenRect card = RectOf("/ThemeSamples/Card");
    ASSERT_FALSE(card.Empty());
    EXPECT_EQ(frame.At(static_cast<int>(card.x + card.width / 2), static_cast<int>(card.y + 4)),
              glm::u8vec4(255, 255, 255, 255));
    // A square corner would be the card's white, 255, one pixel in from the edge. With a rounded
    // one the background or the shadow shows there, and the background at about 244 lies below the
    // limit of 250.
    EXPECT_LT(Luma(frame.At(static_cast<int>(card.x + 1), static_cast<int>(card.y + 1))), 250)
        << "the card's corner is square";
    EXPECT_LT(Luma(frame.At(static_cast<int>(card.x + card.width / 2),
                            static_cast<int>(card.Bottom() + 3))),
              Luma(background))
        << "no shadow under the card";

    for (const char* label :
         {"/ThemeSamples/Header", "/ThemeSamples/Card/Title", "/ThemeSamples/Card/Body",
          "/ThemeSamples/Card/PrimaryButton/Label"}) {
        const ScreenRect rect = RectOf(label);
        // The label's top-left pixel serves as the colour behind the text, so the check works on
        // white cards and coloured buttons alike. It relies on no glyph covering that corner.
        const glm::u8vec4 under = frame.At(static_cast<int>(rect.x), static_cast<int>(rect.y));
        EXPECT_GT(Ink(frame, rect, under), 40) << "no text drawn in " << label;
    }
}

TEST_F(ThemeScreenshotTest, TheScrollViewClipsItsLongGreekText) {
    RgbaImage frame = Shot("theme-scroll");
    const ScreenRect viewport = RectOf("/ThemeSamples/ScrollView/Viewport");
    const ScreenRect content = RectOf("/ThemeSamples/ScrollView/Viewport/Content");
    const ScreenRect view = RectOf("/ThemeSamples/ScrollView");
    // If the content fitted the view, the checks for clipped text would pass without any clipping,
    // so the overflow is required first.
    ASSERT_GT(content.Bottom(), view.Bottom() + 50) << "the sample text should overflow";
    EXPECT_GT(Ink(frame, viewport, {255, 255, 255, 255}), 500);
    // Between the viewport and the card's edge, and below the card: nothing.
    const ScreenRect below{view.x, view.Bottom() + 20, view.width, 960 - view.Bottom() - 20};
    // The strip runs from 20 pixels below the view to the bottom of the 960 pixel frame: with the
    // view ending at 700 it starts at 720 and is 240 high. The reference is a background pixel
    // near the bottom-left corner.
    EXPECT_EQ(Ink(frame, below, frame.At(2, 958)), 0);
    const ScreenRect rim{viewport.x, viewport.Bottom() + 1, viewport.width,
                         view.Bottom() - viewport.Bottom() - 4};
    // The rim starts one pixel below the viewport and ends three above the view's bottom, which
    // keeps the view's own edge out of the count.
    EXPECT_EQ(Ink(frame, rim, {255, 255, 255, 255}), 0);
}

TEST_F(ThemeScreenshotTest, APasswordIsDrawnMasked) {
    GameObject* field = runtime.Find("/ThemeSamples/PasswordField");
    ASSERT_NE(field, nullptr);
    auto* input = field->GetComponent<UI::InputField>();
    ASSERT_NE(input, nullptr);
    input->SetText("secret42");
    // The label is read only after a frame has run, so that the new value has reached it.
    runtime.StepFrames(1);
    GameObject* labelObject = runtime.Find("/ThemeSamples/PasswordField/Text");
    ASSERT_NE(labelObject, nullptr);
    const UI::Text* label = labelObject->GetComponent<UI::Text>();
    ASSERT_NE(label, nullptr);
    // The label must hold something, but not the password. The ink check below then makes sure
    // that the masked text is also drawn, measured against a pixel at the right end of the text
    // area.
    EXPECT_EQ(label->GetText().find("secret"), std::string::npos);
    EXPECT_FALSE(label->GetText().empty());
    RgbaImage frame = Shot("theme-password");
    const ScreenRect text = RectOf("/ThemeSamples/PasswordField/Text");
    EXPECT_GT(Ink(frame, text,
                  frame.At(static_cast<int>(text.Right() - 2),
                           static_cast<int>(text.y + text.height / 2))),
              30);
}

TEST_F(ThemeScreenshotTest, ThePopUpDimsTheScreenAndShowsItsGreekMessage) {
    // This shot has to come before the window is activated, as the same corner pixel is compared
    // in both. If it reads 244 here, it must fall below 184 under the popup.
    RgbaImage before = Shot("theme-before-popup");
    runtime.Find("/PopUpWindow")->SetActive(true);
    runtime.StepFrames(2);
    RgbaImage frame = Shot("theme-popup");
    EXPECT_LT(Luma(frame.At(4, 4)), Luma(before.At(4, 4)) - 60) << "no scrim";
    const ScreenRect window = RectOf("/PopUpWindow/Window");
    const ScreenRect message = RectOf("/PopUpWindow/Window/Message");
    EXPECT_EQ(
        frame.At(static_cast<int>(window.x + window.width / 2), static_cast<int>(window.y + 6)),
        glm::u8vec4(255, 255, 255, 255));
    EXPECT_GT(Ink(frame, message, {255, 255, 255, 255}), 800) << "the message is missing";
    EXPECT_GT(Ink(frame, RectOf("/PopUpWindow/Window/Title"), {255, 255, 255, 255}), 100);
}

TEST_F(ThemeScreenshotTest, TheLoadingSpinnerTurnsInVirtualTime) {
    runtime.Find("/LoadingOverlay")->SetActive(true);
    runtime.StepFrames(2);
    const ScreenRect spinner = RectOf("/LoadingOverlay/Panel/Spinner");
    RgbaImage first = Shot("theme-loading");
    runtime.StepSeconds(0.25);
    RgbaImage later = renderer->ReadPixels();
    runtime.StepFrames(1);
    later = Shot("theme-loading-later");
    // The ring's middle shows the panel behind the dots.
    const glm::u8vec4 panel = first.At(static_cast<int>(spinner.x + spinner.width / 2),
                                       static_cast<int>(spinner.y + spinner.height / 2));
    EXPECT_GT(Ink(first, spinner, panel), 100) << "no spinner dots";
    int changed = 0;
    // The two shots are compared with each other rather than with the panel colour, so a dot that
    // fades counts as much as one that lights up.
    for (int y = static_cast<int>(spinner.y); y < static_cast<int>(spinner.Bottom()); ++y)
        for (int x = static_cast<int>(spinner.x); x < static_cast<int>(spinner.Right()); ++x)
            changed += std::abs(Luma(first.At(x, y)) - Luma(later.At(x, y))) > 30;
    EXPECT_GT(changed, 50) << "the spinner did not move";
}

TEST(LoadingSpinnerTest, TheLeadingDotGoesRoundOncePerRevolution) {
    UI::LoadingSpinner spinner;
    spinner.dotCount = 8;
    spinner.revolutionsPerSecond = 0.5f; // one turn in two seconds
    // Eight dots at half a turn per second advance four dots a second: 0.26 s gives 1.04, so dot
    // 1; 1.0 s gives dot 4; 2.1 s gives 8.4, which wraps round to dot 0.
    EXPECT_EQ(spinner.LeadingDot(0.0), 0);
    EXPECT_EQ(spinner.LeadingDot(0.26), 1);
    EXPECT_EQ(spinner.LeadingDot(1.0), 4);
    EXPECT_EQ(spinner.LeadingDot(2.1), 0);
    EXPECT_FLOAT_EQ(spinner.DotAlpha(4, 1.0), 1.0f);
    // Opacity falls by one eighth for each dot behind the leader, here dot 4. Dot 3 is one behind
    // and gets 0.875; dot 5 is seven behind and is expected at the minimum.
    EXPECT_FLOAT_EQ(spinner.DotAlpha(3, 1.0), 1.0f - 1.0f / 8);
    EXPECT_FLOAT_EQ(spinner.DotAlpha(5, 1.0), spinner.minimumAlpha); // just ahead: faintest
}

TEST(RoundedImageTest, TheRadiusNeverExceedsHalfTheShorterSide) {
    // The radius is scaled first, 24 x 0.5 = 12, and then held between 0 and half the shorter
    // side: 999 on a 300 x 70 rect becomes 35, and -5 becomes 0.
    EXPECT_FLOAT_EQ(UI::RoundedImage::PixelRadius(24, 0.5f, {0, 0, 100, 100}), 12);
    EXPECT_FLOAT_EQ(UI::RoundedImage::PixelRadius(999, 1, {0, 0, 300, 70}), 35);
    EXPECT_FLOAT_EQ(UI::RoundedImage::PixelRadius(-5, 1, {0, 0, 300, 70}), 0);
}

} // namespace
