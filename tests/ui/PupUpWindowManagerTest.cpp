/*
 * Tests the button window on a small object tree built in code, driven partly through input and
 * partly by calling pointer handlers directly. Each numbered entry writes its index to a shared
 * record when run, which shows whether a release chose something and what. Refilling the window
 * reuses the buttons under its container, so the tests compare what the container holds with what
 * is visible. ShowWindow is static and works through the one registered manager, so the fixture
 * creates that first.
 */
#include "ui/PupUpWindowManager.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/Transform.h"
#include "platform/engine/ui/Text.h"
#include "support/ToolkitRig.h"

using TestSupport::Live;
using Vantor::PopUpUI::PopUpButtonInfo;
using Vantor::PopUpUI::PopUpWindowButton;
using Vantor::PopUpUI::PupUpWindowManager;

namespace {

class ButtonWindow : public TestSupport::RigTest<TestSupport::ToolkitRig> {
protected:
    ButtonWindow() { manager = &MakeManager("ButtonWindow"); }

    // The root stays inactive while its parts are wired and is switched on last, so code that runs
    // on activation finds the references set.
    PupUpWindowManager& MakeManager(const std::string& name) {
        auto& root = Create(name);
        root.SetActive(false);
        auto* made = root.AddComponent<PupUpWindowManager>();
        auto& window = Create("Window", &root);
        made->popUpObject = &window;
        made->buttonsContainer = &Create("Buttons", &window);
        // The template sits beside the container, hidden, with its label.
        auto& original = Create("Template", &root);
        original.SetActive(false);
        auto* button = original.AddComponent<PopUpWindowButton>();
        button->labelText = Create("Label", &original).AddComponent<Engine::UI::Text>();
        made->buttonTemplate = button;
        root.SetActive(true);
        return *made;
    }

    // Entry i is labelled "entry i" and pushes i when run; i is captured by value because the
    // callbacks run after the loop has ended.
    std::vector<PopUpButtonInfo> Infos(int count) {
        std::vector<PopUpButtonInfo> infos;
        for (int i = 0; i < count; ++i)
            infos.emplace_back("entry " + std::to_string(i), [this, i] { chosen.push_back(i); });
        return infos;
    }

    // Goes through the container's children in order and includes the hidden buttons, which
    // buttonsList leaves out.
    std::vector<PopUpWindowButton*> UnderContainer() const {
        std::vector<PopUpWindowButton*> found;
        for (const auto& child : Live(manager->buttonsContainer).Children())
            if (auto* button = child->GetComponent<PopUpWindowButton>())
                found.push_back(button);
        return found;
    }

    int ShownButtons() const {
        int shown = 0;
        for (auto* button : UnderContainer())
            shown += button->GetGameObject().ActiveSelf() ? 1 : 0;
        return shown;
    }

    bool WindowShown() const { return Live(manager->popUpObject).ActiveSelf(); }

    void ReleaseSecondary() {
        runtime.GetInput().PressButton(1);
        runtime.Step();
        runtime.GetInput().ReleaseButton(1);
        runtime.Step();
    }

    static void Hover(PopUpWindowButton& button) {
        Engine::UI::PointerEventData data;
        button.OnPointerEnter(data);
    }

    PupUpWindowManager* manager{nullptr};
    std::vector<int> chosen;
};

TEST_F(ButtonWindow, StartsHiddenAndShowsAtThePosition) {
    EXPECT_FALSE(WindowShown());
    auto infos = Infos(2);
    ASSERT_TRUE(PupUpWindowManager::ShowWindow(&infos, {320, 640}));
    EXPECT_TRUE(WindowShown());
    const glm::vec3 at = Live(manager->popUpObject).GetTransform().Position();
    EXPECT_FLOAT_EQ(at.x, 320);
    EXPECT_FLOAT_EQ(at.y, 640);
    EXPECT_FLOAT_EQ(at.z, 0);
    ASSERT_EQ(manager->buttonsList.size(), 2u);
    EXPECT_EQ(Live(Live(manager->buttonsList[1]).labelText).GetText(), "entry 1");
    EXPECT_FALSE(PupUpWindowManager::ShowWindow(nullptr, {0, 0}));
}

TEST_F(ButtonWindow, WithoutAWindowNothingShows) {
    // The step lets the destruction finish, after which the static instance no longer leads to a
    // window and ShowWindow must return false.
    runtime.Destroy(manager->GetGameObject());
    runtime.Step();
    auto infos = Infos(1);
    EXPECT_FALSE(PupUpWindowManager::ShowWindow(&infos, {0, 0}));
}

// `kept` is the larger of the two counts and `shown` is the second: five entries and then three
// leave five buttons, three of them visible.
struct RefillCase {
    const char* name;
    int first;
    int second;
    int kept;  // buttons under the container afterwards
    int shown; // of which shown
};

class ButtonWindowRefill : public ButtonWindow, public testing::WithParamInterface<RefillCase> {};

TEST_P(ButtonWindowRefill, ReusesButtonsAndHidesTheSurplus) {
    const RefillCase& c = GetParam();
    auto first = Infos(c.first);
    PupUpWindowManager::ShowWindow(&first, {0, 0});
    const std::vector<PopUpWindowButton*> before = UnderContainer();
    auto second = Infos(c.second);
    PupUpWindowManager::ShowWindow(&second, {0, 0});

    const std::vector<PopUpWindowButton*> after = UnderContainer();
    EXPECT_EQ(static_cast<int>(after.size()), c.kept);
    EXPECT_EQ(ShownButtons(), c.shown);
    // The list follows the current entries while the container keeps its surplus: after five and
    // then three it holds 3 of the 5 buttons.
    ASSERT_EQ(static_cast<int>(manager->buttonsList.size()), c.second);
    for (int i = 0; i < c.second; ++i) {
        EXPECT_EQ(manager->buttonsList[i].Get(), after[i]) << i;
        EXPECT_EQ(Live(after[i]->labelText).GetText(), "entry " + std::to_string(i));
    }
    // The buttons that existed are the same objects, in the same order.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], after[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonWindowRefill,
                         testing::Values(RefillCase{"three_after_five", 5, 3, 5, 3},
                                         RefillCase{"seven_after_five", 5, 7, 7, 7},
                                         RefillCase{"none_after_two", 2, 0, 2, 0}),
                         [](const testing::TestParamInfo<RefillCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names.
                             return std::string(param.param.name);
                         });

TEST_F(ButtonWindow, ReleasingTheSecondaryButtonRunsTheEntryUnderThePointer) {
    auto infos = Infos(3);
    PupUpWindowManager::ShowWindow(&infos, {0, 0});
    Hover(Live(manager->buttonsList[2]));
    ReleaseSecondary();
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_FALSE(WindowShown());
}

TEST_F(ButtonWindow, AReleaseOutsideEveryButtonOnlyHides) {
    auto infos = Infos(3);
    PupUpWindowManager::ShowWindow(&infos, {0, 0});
    auto& hovered = Live(manager->buttonsList[1]);
    Hover(hovered);
    Engine::UI::PointerEventData data;
    // Leaving the button clears the hover, so the later release finds no entry to run but still
    // hides the window.
    hovered.OnPointerExit(data);
    runtime.GetInput().PressButton(0); // the primary button does not choose
    runtime.Step();
    runtime.GetInput().ReleaseButton(0);
    runtime.Step();
    EXPECT_TRUE(WindowShown());
    ReleaseSecondary();
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(WindowShown());
}

TEST_F(ButtonWindow, RefillingForgetsThePointer) {
    auto infos = Infos(2);
    PupUpWindowManager::ShowWindow(&infos, {0, 0});
    Hover(Live(manager->buttonsList[0]));
    // The second fill must drop the hover on button 0, or the release would run an entry the
    // pointer has not entered since the refill.
    PupUpWindowManager::ShowWindow(&infos, {0, 0});
    ReleaseSecondary();
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ButtonWindow, ASecondWindowDestroysItself) {
    auto& second = MakeManager("Second");
    // The Ref turns empty once the object is destroyed, so it can be tested after the step, when
    // `second` no longer refers to a live object.
    Engine::Ref<Engine::GameObject> secondObject(&second.GetGameObject());
    runtime.Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(PupUpWindowManager::instace.Get(), manager);
    EXPECT_TRUE(manager->GetGameObject().SurvivesSceneChange());
}

TEST(PopUpButtonInfoActions, AddActionRunsTheEarlierFirst) {
    std::string order;
    PopUpButtonInfo info("x", [&order] { order += '1'; });
    info.AddAction([&order] { order += '2'; });
    // A null action adds nothing, so running the chain appends 1 and 2 only.
    info.AddAction(nullptr);
    info.Action();
    EXPECT_EQ(order, "12");
    PopUpButtonInfo empty("y", nullptr);
    // Starting from no action, the added one runs alone; `order` already holds "12", hence "123".
    empty.AddAction([&order] { order += '3'; });
    empty.Action();
    EXPECT_EQ(order, "123");
}

} // namespace
