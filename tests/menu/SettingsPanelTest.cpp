/*
 * Checks how the settings panel switches the language. A language button loads a dictionary into
 * LocalisationManager and writes its culture to the "locale" preference, and the panel sets its
 * two marks from that preference. The dictionary is static state, so each test begins with
 * OpenSettings, which loads English again.
 */
#include "menu/SettingsPanel.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"
#include "ui/LocalisationManager.h"

using MenuTests::MenuRig;
using Vantor::Localisation::LocalisationManager;
using Roots = std::set<std::string>;

namespace {

class SettingsPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    // English loaded, as the start-up leaves it, and the settings panel
    // opened over the main view.
    void OpenSettings() {
        // Both dictionaries hold the same key, so the text of HELLO tells which one is loaded.
        // There is none for fr-FR, which the last test needs.
        WriteResource("localisation/en-GB.json", R"({"HELLO": "Hello"})");
        WriteResource("localisation/el-GR.json", R"({"HELLO": "Γεια σας"})");
        ASSERT_TRUE(LocalisationManager::LoadDicionary("localisation/", "en-GB"));
        StartMenu();
        ShowSettings();
    }
    void ShowSettings() {
        // Going back to the main view first makes every call a fresh opening, at which the marks
        // are set anew.
        bus->Post(MessageType::MenuMain);
        Press(menu->m_SettingsButton);
        ASSERT_EQ(Shown(), (Roots{MainView, Settings}));
    }
    // Both marks are looked at, so two marks shown at once, or none, count as neither language.
    bool EnglishMarked() const {
        return IsShown(settingsPanel->m_SelectedEnGB) && !IsShown(settingsPanel->m_SelectedElGR);
    }
    bool GreekMarked() const {
        return !IsShown(settingsPanel->m_SelectedEnGB) && IsShown(settingsPanel->m_SelectedElGR);
    }
};

TEST_F(SettingsPanelTest, EnglishIsMarkedForExactlyEnGBAndGreekForAnythingElse) {
    OpenSettings();
    struct Case {
        std::optional<std::string> locale; // none: no entry
        bool english;
    };
    // Case and a trailing space matter: "en-gb" and "en-GB " get the Greek mark. The list ends on
    // "en-GB" to show that the English mark comes back.
    const std::vector<Case> cases = {{"en-GB", true},       {"el-GR", false}, {"", false},
                                     {std::nullopt, false}, {"en-gb", false}, {"en-GB ", false},
                                     {"en-GB", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.value_or("(absent)"));
        if (c.locale)
            prefs->SetString("locale", *c.locale);
        else
            prefs->DeleteKey("locale");
        // Writing the preference does not move the marks by itself; the panel has to be opened
        // again.
        ShowSettings();
        EXPECT_EQ(EnglishMarked(), c.english);
        EXPECT_EQ(GreekMarked(), !c.english);
    }
    CancelOf(Settings).Press();
    EXPECT_EQ(Shown(), Roots{MainView});
}

TEST_F(SettingsPanelTest, ALanguageButtonLoadsItsDictionaryStoresTheChoiceAndMovesTheMark) {
    OpenSettings();
    ASSERT_TRUE(EnglishMarked());

    Press(greekButton);
    EXPECT_EQ(LocalisationManager::T("HELLO"), "Γεια σας");
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "el-GR");
    EXPECT_EQ(prefs->GetString("locale"), "el-GR");
    EXPECT_TRUE(GreekMarked());

    Press(englishButton);
    EXPECT_EQ(LocalisationManager::T("HELLO"), "Hello");
    EXPECT_EQ(prefs->GetString("locale"), "en-GB");
    EXPECT_TRUE(EnglishMarked());
    EXPECT_EQ(Shown(), (Roots{MainView, Settings})) << "the panel stays";
}

TEST_F(SettingsPanelTest, AButtonWithoutThePanelChangesTheLanguageButLeavesTheMarks) {
    OpenSettings();
    // The null last argument leaves the button without a panel to refresh.
    Button& loose =
        LanguageButton(TestSupport::Live(settingsPanel->m_SettingsPanel).GetGameObject(), "Loose",
                       "el-GR", nullptr);
    loose.Press();
    EXPECT_EQ(LocalisationManager::T("HELLO"), "Γεια σας");
    EXPECT_EQ(prefs->GetString("locale"), "el-GR");
    EXPECT_TRUE(EnglishMarked()) << "nobody refreshed them";
    ShowSettings();
    EXPECT_TRUE(GreekMarked()) << "the next opening reads the choice";
}

TEST_F(SettingsPanelTest, ACultureWithoutADictionaryKeepsTheDictionaryButStoresTheChoice) {
    OpenSettings();
    Button& french =
        LanguageButton(TestSupport::Live(settingsPanel->m_SettingsPanel).GetGameObject(), "French",
                       "fr-FR", settingsPanel);
    french.Press();
    EXPECT_EQ(LocalisationManager::T("HELLO"), "Hello");
    // The loaded culture and the stored choice part here: the first stays en-GB, the second
    // becomes fr-FR.
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "en-GB");
    EXPECT_TRUE(log->Contains("Can't load localisation/fr-FR")) << "the loader says why";
    EXPECT_EQ(prefs->GetString("locale"), "fr-FR");
    // Since fr-FR is not exactly "en-GB", the Greek mark is shown although the texts are still
    // English.
    EXPECT_TRUE(GreekMarked()) << "the marks follow the stored choice";
}

} // namespace
