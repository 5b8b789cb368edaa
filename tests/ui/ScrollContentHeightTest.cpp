/*
 * Checks the height a scroll view asks its layout for. A small view is built with a text as its
 * content, and the view's hints are compared with what that text asks for at the content's own
 * width. The preferred height is the larger of the minimum and the content's, and without content
 * the minimum alone remains.
 */
#include "ui/ScrollContentHeight.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/ui/Text.h"
#include "support/ToolkitRig.h"

using Vantor::Utils::ScrollContentHeight;

namespace {

class ScrollContentHeightHints : public TestSupport::RigTest<TestSupport::ToolkitRig> {
protected:
    // The packaged fonts, so that texts wrap as they do in the app.
    ScrollContentHeightHints() {
        runtime.GetResources().SetRoot(std::filesystem::path(BRINDLE_SOURCE_DIR) / "resources");
    }

    // A view with a top-anchored text content as wide as the view plus inset.
    ScrollContentHeight& View(const std::string& text, float inset, float minHeight) {
        auto& view = Create("View");
        view.UseRectTransform();
        auto* hints = view.AddComponent<ScrollContentHeight>();
        hints->m_MinHeight = minHeight;
        auto& content = Create("Content", &view);
        Engine::RectTransform& rect = content.UseRectTransform();
        // The anchors stretch the content across the view, so sizeDelta.x is added to the view's
        // width: an inset of -300 in a view 800 wide gives 500.
        rect.anchorMin = {0, 1};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {inset, 0};
        label = content.AddComponent<Engine::UI::Text>();
        label->fontSize = 42;
        label->SetText(text);
        hints->m_Content = &rect;
        return *hints;
    }
    // The text of the view made last; each call to View replaces it.
    Engine::UI::Text* label{nullptr};
};

TEST_F(ScrollContentHeightHints, FollowTheContentAtItsOwnWidthAndNeverGoBelowTheMinimum) {
    const std::string longText(400, 'a');
    struct Case {
        const char* name;
        std::string text;
        float inset;
        float minHeight;
    };
    const Case cases[] = {
        {"short text under the minimum", "OK", 0, 300},
        {"long text, full width", longText, 0, 60},
        {"long text, content narrower than the view", longText, -300, 60},
    };
    std::vector<float> preferred;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollContentHeight& view = View(c.text, c.inset, c.minHeight);
        const Engine::UI::AxisSizes hints = view.HeightHints(800);
        const float content = label->HeightHints(800 + c.inset).preferred;
        EXPECT_FLOAT_EQ(hints.min, c.minHeight);
        EXPECT_FLOAT_EQ(hints.preferred, std::max(c.minHeight, content));
        EXPECT_FLOAT_EQ(hints.flexible, 0);
        preferred.push_back(hints.preferred);
        // The step lets the destruction finish before the next view is made under the same name.
        runtime.Destroy(view.GetGameObject());
        runtime.Step();
    }
    // A long text asks for more than one line, and more when its content is
    // narrower than the view.
    EXPECT_GT(preferred[1], 2 * 42.0f);
    // The indexes follow the order of `cases`: the same text at a width of 500 against 800.
    EXPECT_GT(preferred[2], preferred[1]);
}

TEST_F(ScrollContentHeightHints, WithoutContentAskOnlyForTheMinimum) {
    auto& view = Create("View");
    view.UseRectTransform();
    auto* hints = view.AddComponent<ScrollContentHeight>();
    hints->m_MinHeight = 120;
    EXPECT_FLOAT_EQ(hints->HeightHints(800).preferred, 120);
    EXPECT_FLOAT_EQ(hints->HeightHints(800).min, 120);
}

} // namespace
