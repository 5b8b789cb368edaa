/*
 * Checks a component that, once its object is activated, moves the RectTransform to the origin and
 * may switch the object off again. One test runs for both values of deactivateOnStart; the other
 * leaves out the rectangle and expects a warning.
 */
#include "shell/UIImageRelocateOnStart.h"

#include <gtest/gtest.h>

#include "platform/engine/RectTransform.h"
#include "support/ShellRig.h"

namespace {

using Tarrow::UI::UIImageRelocateOnStart;

class UIImageRelocateOnStartTest : public ::testing::TestWithParam<bool> {
protected:
    TestSupport::ShellRig rig;
};

TEST_P(UIImageRelocateOnStartTest, MovesToTheOriginWhenCreatedAndMayHide) {
    Engine::GameObject& widget = rig.runtime.CreateGameObject("Widget");
    widget.SetActive(false);
    Engine::RectTransform& rect = widget.UseRectTransform();
    // Far from the origin, so that a component that did nothing would fail.
    rect.anchoredPosition = {2000, -3000};
    auto* relocate = widget.AddComponent<UIImageRelocateOnStart>();
    relocate->deactivateOnStart = GetParam();
    widget.SetActive(true);
    EXPECT_EQ(rect.anchoredPosition, glm::vec2(0, 0));
    EXPECT_EQ(widget.ActiveSelf(), !GetParam());
}

INSTANTIATE_TEST_SUITE_P(DeactivateOnStart, UIImageRelocateOnStartTest, ::testing::Bool());

TEST(UIImageRelocateOnStart, WithoutALayoutRectangleWarns) {
    TestSupport::ShellRig rig;
    rig.Make<UIImageRelocateOnStart>("Plain");
    EXPECT_TRUE(rig.log->Contains("has no layout rectangle"));
}

} // namespace
