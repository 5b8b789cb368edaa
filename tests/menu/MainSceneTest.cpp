// The authored main scene as the app has it: the start-up scene, then
// "Main-New" from its file, in a runtime set up as the app sets itself up, and
// used through the event system as a user (or the driver) would.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/SavedData.h"
#include "menu/MainMenu.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/Text.h"
#include "support/AppRig.h"
#include "support/EmptyReferences.h"
#include "ui/LocalisationManager.h"

using Brindle::Framework::UI::MainMenu;
using TestSupport::Live;
using Vantor::Localisation::LocalisationManager;

namespace {

// Each test gets a freshly loaded scene. SavedData is static and outlives the runtime, so it is
// reset on both sides of a test.
class MainScene : public testing::Test, public TestSupport::AppRig {
protected:
    // The reset comes before the load so that no component wakes to data of an earlier test.
    // EXPECT is used because a fatal assertion cannot return from a constructor; a failed load is
    // recorded and the steps go on. The three frames let the scene's start-up run.
    MainScene() {
        Brindle::Framework::Data::SavedData::Reset();
        std::string error;
        EXPECT_TRUE(runtime.LoadSceneNow("Main-New", &error)) << error;
        runtime.StepFrames(3);
    }
    // This body runs before the AppRig base is destroyed, so the reset happens while the runtime
    // still exists.
    ~MainScene() override { Brindle::Framework::Data::SavedData::Reset(); }

    // Has to return a reference, so without a menu it records the failure and aborts rather than
    // hand out something invalid.
    MainMenu& Menu() {
        auto* menu = runtime.Find("/MainMenu")->GetComponent<MainMenu>();
        if (!menu) {
            ADD_FAILURE() << "no main menu";
            std::abort();
        }
        return *menu;
    }

    // Asks for the state in the hierarchy, so a widget under a hidden parent counts as hidden. An
    // unset reference counts as hidden too.
    template <class T> static bool Shown(const Engine::Ref<T>& widget) {
        return widget && widget->GetGameObject().ActiveInHierarchy();
    }

    // What the screen shows: the main view and every panel root that is up.
    std::vector<std::string> ShownRoots() {
        // The names come in the fixed order of the calls below, not in the order of opening, which
        // lets tests compare whole vectors: the main view with the coupons over it gives "main",
        // "coupons".
        MainMenu& menu = Menu();
        std::vector<std::string> shown;
        auto note = [&](const char* name, bool up) {
            if (up)
                shown.emplace_back(name);
        };
        note("main", Shown(menu.m_MainMenuPanel));
        note("login", Shown(Live(menu.m_LoginPanel).m_LoginPanel));
        note("register", Shown(Live(menu.m_RegisterPanel).m_RegisterPanel));
        note("credentials", Shown(Live(menu.m_CredentialsPanel).m_CredentialsPanel));
        note("account", Shown(Live(menu.m_AccountPanel).m_AccountPanel));
        note("products", Shown(Live(menu.m_ProductsPanel).PanelRoot()));
        note("shops", Shown(Live(menu.m_ShopsPanel).PanelRoot()));
        note("coupons", Shown(Live(menu.m_CouponsPanel).PanelRoot()));
        note("story", Shown(Live(menu.m_StoryPanel).PanelRoot()));
        note("settings", Shown(Live(menu.m_SettingsPanel).PanelRoot()));
        return shown;
    }

    // Clicks the middle of the button as it is laid out on the screen: a rect at x 100 with width
    // 40 is hit at x 120. The position is taken from the last layout, so a newly shown button
    // needs its frames first.
    void Tap(const Engine::Ref<Engine::UI::Button>& button) {
        const auto& rect =
            static_cast<const Engine::RectTransform&>(Live(button).GetGameObject().GetTransform())
                .screenRect;
        runtime.GetInput().SetPointerPosition({rect.x + rect.width / 2, rect.y + rect.height / 2});
        runtime.GetInput().PressButton(0);
        // The press needs a frame of its own; with press and release in the same frame the event
        // system would not see the button held in between.
        runtime.Step();
        runtime.GetInput().ReleaseButton(0);
        // Frames for the click to act and for the panels to switch.
        runtime.StepFrames(2);
    }

    // Every text of the main scene, shown or not.
    std::vector<std::string> Texts() {
        // Walks parent before children in child order, so two calls on an unchanged tree give
        // texts at matching positions.
        std::vector<std::string> texts;
        // A std::function, because a plain lambda cannot call itself by name.
        std::function<void(Engine::GameObject&)> walk = [&](Engine::GameObject& object) {
            for (auto* text : object.GetComponents<Engine::UI::Text>())
                texts.push_back(text->GetText());
            for (const auto& child : object.Children())
                walk(*child);
        };
        walk(*runtime.Find("/MainMenu"));
        return texts;
    }
};

// Takes the menu and its nine panels and asks each to visit its own fields; the visitor gathers
// those whose reference is empty.
TEST_F(MainScene, EveryWidgetIsAssignedAndOnlyTheLoginFormShows) {
    MainMenu& menu = Menu();
    std::vector<Engine::Component*> components{&menu};
    for (Engine::Component* panel : std::vector<Engine::Component*>{
             menu.m_LoginPanel.Get(), menu.m_RegisterPanel.Get(), menu.m_CredentialsPanel.Get(),
             menu.m_AccountPanel.Get(), menu.m_ProductsPanel.Get(), menu.m_ShopsPanel.Get(),
             menu.m_CouponsPanel.Get(), menu.m_StoryPanel.Get(), menu.m_SettingsPanel.Get()}) {
        // Fatal, as the loop below calls through each pointer.
        ASSERT_NE(panel, nullptr);
        components.push_back(panel);
    }
    for (Engine::Component* component : components) {
        TestSupport::EmptyReferences visitor;
        component->VisitFields(visitor);
        // The streamed part is evaluated only on failure, so front() is reached only when the list
        // has an entry.
        EXPECT_TRUE(visitor.empty.empty())
            << component->GetGameObject().Name() << " leaves " << visitor.empty.front();
    }
    EXPECT_EQ(ShownRoots(), std::vector<std::string>{"login"});
}

TEST_F(MainScene, PasswordFieldsAreMasked) {
    MainMenu& menu = Menu();
    const std::vector<Engine::Ref<Engine::UI::InputField>> secrets{
        Live(menu.m_LoginPanel).m_PasswordField,
        Live(menu.m_RegisterPanel).m_PasswordField,
        Live(menu.m_RegisterPanel).m_PasswordConfirmField,
        Live(menu.m_RegisterPanel).m_ConfirmPasswordField,
        Live(menu.m_CredentialsPanel).m_NewPasswordField,
        Live(menu.m_CredentialsPanel).m_NewConfirmPasswordField,
        Live(menu.m_AccountPanel).m_CurrentPassword,
        Live(menu.m_AccountPanel).m_NewPassword,
        Live(menu.m_AccountPanel).m_ConfirmPassword,
    };
    // The seven characters of "Secret1" must show as seven asterisks. DisplayText is what is
    // drawn, while the field keeps the typed text.
    for (const auto& field : secrets) {
        Live(field).SetText("Secret1");
        EXPECT_EQ(Live(field).DisplayText(), "*******") << field->GetGameObject().Name();
    }
}

TEST_F(MainScene, EveryLabelIsTranslatedInEnglishAndGreek) {
    std::vector<std::string> english;
    for (const char* culture : {"en-GB", "el-GR"}) {
        ASSERT_TRUE(LocalisationManager::LoadDicionary("localisation/", culture));
        // Gives the labels time to take up the new dictionary.
        runtime.StepFrames(2);
        const std::vector<std::string> texts = Texts();
        for (const std::string& text : texts)
            EXPECT_EQ(text.find("_NO_KEY_"), std::string::npos) << culture << ": " << text;
        // The English round only stores its texts. The Greek one compares the whole list with
        // them, so a single changed label is enough; the marker check above covers labels without
        // an entry.
        if (english.empty())
            english = texts;
        else
            EXPECT_NE(texts, english) << "the Greek dictionary changed no label";
    }
}

TEST_F(MainScene, TheMainViewsTilesOpenTheirPanelsAndTheCancelButtonsComeBack) {
    MainMenu& menu = Menu();
    // Switches the view directly, so no sign-in and no back end is needed.
    menu.EnableMainMenu();
    runtime.StepFrames(2);
    ASSERT_EQ(ShownRoots(), std::vector<std::string>{"main"});

    // The way back is a function, so the cancel button is looked up after its panel has opened.
    struct Tile {
        Engine::Ref<Engine::UI::Button> open;
        std::function<Engine::Ref<Engine::UI::Button>()> back;
        const char* shown;
    };
    // The products and shops tiles fetch their lists, which this rig's back
    // end cannot answer; the end-to-end scripts open them against the server.
    const Tile tiles[] = {
        {menu.m_AccountButton, [&] { return Live(menu.m_AccountPanel).m_CancelButton; }, "account"},
        {menu.m_OpenCouponsButton, [&] { return Live(menu.m_CouponsPanel).m_CouponsCancelButton; },
         "coupons"},
        {menu.m_SettingsButton, [&] { return Live(menu.m_SettingsPanel).m_CancelButton; },
         "settings"},
    };
    // Each round ends on the main view alone, which is where the next one has to begin.
    for (const Tile& tile : tiles) {
        Tap(tile.open);
        EXPECT_EQ(ShownRoots(), (std::vector<std::string>{"main", tile.shown}))
            << "a tile opens its panel over the main view";
        Tap(tile.back());
        EXPECT_EQ(ShownRoots(), std::vector<std::string>{"main"});
    }
}

} // namespace
