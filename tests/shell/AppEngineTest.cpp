/*
 * Checks what the engine does when it starts and on each frame: which language it loads, how a
 * second engine is turned away, and in what order the update callbacks run. The language manager
 * and the engine's instance and update list are static, so they are shared between tests, while
 * the rig with its preferences, log and runtime is new for each one. A test prepares the
 * preferences first and then makes the engine, which reads them as it is created.
 */
#include "shell/AppEngine.h"

#include <gtest/gtest.h>

#include "platform/engine/ScreenSettings.h"
#include "shell/AppSettings.h"
#include "support/ShellRig.h"
#include "ui/LocalisationManager.h"

namespace {

using Vantor::Framework::AppEngine;
using Vantor::Localisation::LocalisationManager;
using Vantor::Settings::AppSettings;

class AppEngineTest : public ::testing::Test {
protected:
    // These statics outlive a test. A language left over from an earlier one could make the checks
    // on the current culture pass or fail wrongly.
    void SetUp() override {
        LocalisationManager::CurrectLanguageCulture.reset();
        LocalisationManager::dictionary.clear();
    }

    // The asset store takes over the settings, so the reference returned here points at the stored
    // object. Two settings in one test need different paths.
    AppSettings& Settings(const std::string& path, const std::string& culture) {
        auto settings = std::make_unique<AppSettings>();
        settings->LocalisationDictionaryResourcesPath = "localisation/";
        settings->DefaultLocalisationLanguageCulture = culture;
        return *dynamic_cast<AppSettings*>(rig.runtime.GetAssets().Add(path, std::move(settings)));
    }

    // The settings are assigned in the callback because the engine needs them as it starts: the
    // tests find the language loaded as soon as this returns, without a single step.
    AppEngine& MakeEngine(AppSettings& settings, const std::string& name = "AppEngine") {
        return rig.Make<AppEngine>(name, [&](AppEngine& e) { e.appSettings = &settings; });
    }

    TestSupport::ShellRig rig;
};

TEST_F(AppEngineTest, FirstStartStoresTheDefaultCultureAndLoadsIt) {
    AppEngine& engine = MakeEngine(Settings("a.json", "el-GR"));
    EXPECT_EQ(rig.prefs->GetString("locale"), "el-GR");
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "el-GR");
    EXPECT_EQ(AppEngine::instance.Get(), &engine);
    EXPECT_TRUE(engine.GetGameObject().SurvivesSceneChange());
    auto* screen = rig.runtime.Services().Get<Engine::ScreenSettings>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SleepTimeout(), Engine::ScreenSettings::NeverSleep);
}

TEST_F(AppEngineTest, LaterStartLoadsTheStoredCulture) {
    rig.prefs->SetString("locale", "en-GB");
    MakeEngine(Settings("a.json", "el-GR"));
    EXPECT_EQ(rig.prefs->GetString("locale"), "en-GB");
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "en-GB");
}

// The empty string is not only passed over but also replaced, so the preference holds el-GR
// afterwards.
TEST_F(AppEngineTest, EmptyStoredCultureCountsAsAbsent) {
    rig.prefs->SetString("locale", "");
    MakeEngine(Settings("a.json", "el-GR"));
    EXPECT_EQ(rig.prefs->GetString("locale"), "el-GR");
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "el-GR");
}

TEST_F(AppEngineTest, CultureWithoutDictionaryKeepsThePreferenceAndThePreviousLanguage) {
    // Loading en-GB by hand first gives the failed load of fr-FR something to leave in place.
    ASSERT_TRUE(LocalisationManager::LoadDicionary("localisation/", "en-GB"));
    rig.prefs->SetString("locale", "fr-FR");
    MakeEngine(Settings("a.json", "el-GR"));
    EXPECT_EQ(rig.prefs->GetString("locale"), "fr-FR");
    EXPECT_EQ(LocalisationManager::CurrectLanguageCulture, "en-GB");
}

TEST_F(AppEngineTest, SecondEngineGivesWayToTheFirst) {
    AppEngine& first = MakeEngine(Settings("a.json", "en-GB"), "First");
    AppSettings& other = Settings("b.json", "el-GR");
    AppEngine& second = MakeEngine(other, "Second");
    // The reference turns false once the object is destroyed, which a plain pointer could not
    // show. The step below gives the runtime the chance to destroy it.
    Engine::Ref<Engine::GameObject> secondObject(&second.GetGameObject());
    rig.runtime.Step();
    EXPECT_EQ(rig.log->Count("You can not have more than one instance of the AppEngine."), 1u);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(AppEngine::instance.Get(), &first);
    EXPECT_EQ(AppEngine::Settings()->DefaultLocalisationLanguageCulture, "en-GB");
}

TEST_F(AppEngineTest, SettingsWithoutAnEngineIsAnErrorLineAndNone) {
    EXPECT_EQ(AppEngine::Settings(), nullptr);
    EXPECT_FALSE(AppEngine::instanceExists());
    // Settings and instanceExists write the line once each, hence two.
    EXPECT_EQ(rig.log->Count("AppEngine instance is missing."), 2u);
}

TEST_F(AppEngineTest, ManagedUpdateRunsOncePerFrameAfterThePointerTracker) {
    AppEngine& engine = MakeEngine(Settings("a.json", "en-GB"));
    std::vector<std::string> calls;
    engine.inputManager->OnPositionChange.Add(
        [&](glm::vec2, glm::vec2) { calls.push_back("tracker"); });
    // The delegates are kept in variables because the same ones must be handed to Remove at the
    // end.
    Engine::Delegate<void()> first([&] { calls.push_back("first"); });
    Engine::Delegate<void()> second([&] { calls.push_back("second"); });
    AppEngine::ManagedUpdate.Add(first);
    AppEngine::ManagedUpdate.Add(second);
    rig.runtime.StepFrames(2);
    // The update list is static and these callbacks refer to the local vector, so they must be
    // taken out before the test returns.
    AppEngine::ManagedUpdate.Remove(first);
    AppEngine::ManagedUpdate.Remove(second);
    EXPECT_EQ(calls, (std::vector<std::string>{"tracker", "first", "second", "tracker", "first",
                                               "second"}));
}

} // namespace
