/*
 * Checks the whole course of a scene change: a request is posted, the cover fades in, the scene
 * loads, the end is announced and the cover fades out. The tests write small scene files to a
 * temporary directory, send requests through the ChangeScene helper and step the runtime by hand.
 * They follow the manager through its loading flag, the recorded posts and the opacity of the
 * cover. Only one change can be under way at a time, and that includes the fade-out.
 */
#include "shell/SceneManager.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/engine/ui/CanvasGroup.h"
#include "shell/Extensions.h"
#include "support/ShellRig.h"
#include "ui/FadeCanvasGroupUI.h"

namespace {

namespace fs = std::filesystem;
using Ruxa::Tools::FadeCanvasGroupUI;
using Vantor::Framework::MessageType;
using Vantor::Framework::SceneManager;

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests running side by side do not delete each
        // other's scenes.
        m_Dir = fs::temp_directory_path() /
                ("brindle-scenes-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(m_Dir);
        // For "First" this writes First.scene.json with a single object called FirstRoot, which
        // the tests look for to see which scene was loaded.
        for (const char* name : {"First", "Second"})
            std::ofstream(m_Dir / (std::string(name) + ".scene.json"))
                << R"({"objects": [{"name": ")" << name << R"(Root"}]})";
        rig.runtime.SetSceneDirectory(m_Dir);

        Engine::GameObject& cover = rig.runtime.CreateGameObject("Cover");
        // The cover stays inactive until the canvas group, the fader and its duration are in
        // place, so that the fader does not become active half set up.
        cover.SetActive(false);
        cover.AddComponent<Engine::UI::CanvasGroup>();
        fader = cover.AddComponent<FadeCanvasGroupUI>();
        fader->fadeDuration = 0.5f;
        cover.SetActive(true);
        // The cover has to outlast the scene being replaced, or there would be nothing left to
        // fade out.
        rig.runtime.DontDestroyOnLoad(cover);
        manager = &rig.Make<SceneManager>("SceneManager",
                                          [this](SceneManager& m) { m.fadeCanvasGroupUI = fader; });
        rig.runtime.Step();
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    // The number of steps is limited so that a change that never finishes fails the test instead
    // of hanging it.
    void RunUntilIdle() {
        for (int i = 0; i < 600 && manager->isLoading; ++i)
            rig.runtime.Step();
        ASSERT_FALSE(manager->isLoading);
    }
    // The flags come in the order they were posted: true for a completed change, false for one
    // that was refused or failed.
    std::vector<bool> Ended() const {
        std::vector<bool> flags;
        for (const auto& p : rig.PostsOf(MessageType::ChangeSceneEnded))
            flags.push_back(p.flag);
        return flags;
    }

    TestSupport::ShellRig rig;
    // Plain pointers to components that live in the rig's runtime; the fixture does not own them.
    FadeCanvasGroupUI* fader{nullptr};
    SceneManager* manager{nullptr};

private:
    fs::path m_Dir;
};

TEST_F(SceneManagerTest, SecondRequestInTheSameFrameIsRefusedAtOnce) {
    Vantor::Utils::Extensions::ChangeScene("First");
    Vantor::Utils::Extensions::ChangeScene("Second");
    // The refusal is already recorded before any step, while the first request goes on untouched
    // and adds its true later.
    EXPECT_EQ(Ended(), std::vector<bool>{false});
    RunUntilIdle();
    EXPECT_EQ(rig.runtime.ActiveSceneName(), "First");
    EXPECT_EQ(Ended(), (std::vector<bool>{false, true}));
    EXPECT_EQ(rig.runtime.Find("/SecondRoot"), nullptr);
    ASSERT_EQ(rig.PostsOf(MessageType::ChangeSceneStarted).size(), 1u);
    EXPECT_EQ(rig.PostsOf(MessageType::ChangeSceneStarted)[0].text, "First");
}

TEST_F(SceneManagerTest, EndedComesAfterTheLoadAndBeforeTheFadeOut) {
    std::string sceneAtEnd;
    float opacityAtEnd = -1.0f;
    double endedAt = 0.0;
    rig.bus->AddObserver<bool>(MessageType::ChangeSceneEnded,
                               Engine::Delegate<void(bool)>([&](bool completed) {
                                   // The refused request further down also posts an end, with
                                   // false. Leaving early keeps it from overwriting the values
                                   // noted for the completed change.
                                   if (!completed)
                                       return;
                                   sceneAtEnd = rig.runtime.ActiveSceneName();
                                   opacityAtEnd = fader->Opacity();
                                   endedAt = rig.runtime.GetTime().Now();
                               }));
    const double start = rig.runtime.GetTime().Now();
    Vantor::Utils::Extensions::ChangeScene("First");
    while (sceneAtEnd.empty())
        rig.runtime.Step();
    EXPECT_EQ(sceneAtEnd, "First");
    // Full opacity at this moment shows that the scene was swapped while hidden and that the
    // fade-out had not yet begun.
    EXPECT_FLOAT_EQ(opacityAtEnd, 1.0f);
    EXPECT_GE(endedAt - start, 0.5 - 1e-6); // the fade-in was waited for
    EXPECT_NE(rig.runtime.Find("/FirstRoot"), nullptr);

    // During the fade-out the manager is still busy and refuses requests.
    rig.runtime.StepSeconds(0.25);
    EXPECT_TRUE(manager->isLoading);
    Vantor::Utils::Extensions::ChangeScene("Second");
    EXPECT_EQ(Ended(), (std::vector<bool>{true, false}));
    RunUntilIdle();
    // The fade-out takes its 0.5 seconds counted from the announcement, give or take two frames of
    // a sixtieth of a second.
    EXPECT_NEAR(rig.runtime.GetTime().Now() - endedAt, 0.5, 2.0 / 60.0);
    EXPECT_EQ(rig.runtime.ActiveSceneName(), "First");
    EXPECT_FLOAT_EQ(fader->Opacity(), 0.0f);

    // Idle again: the next request is taken.
    Vantor::Utils::Extensions::ChangeScene("Second");
    RunUntilIdle();
    EXPECT_EQ(rig.runtime.ActiveSceneName(), "Second");
}

TEST_F(SceneManagerTest, MissingSceneEndsWithFalseAndLiftsTheCover) {
    Vantor::Utils::Extensions::ChangeScene("Nowhere");
    RunUntilIdle();
    EXPECT_EQ(Ended(), std::vector<bool>{false});
    EXPECT_TRUE(rig.log->Contains("Nowhere"));
    // A failed load must still end with the cover gone, or the screen would stay hidden.
    EXPECT_FLOAT_EQ(fader->Opacity(), 0.0f);
}

TEST_F(SceneManagerTest, SurvivesTheSceneItChangesAndStopsListeningWhenDestroyed) {
    Vantor::Utils::Extensions::ChangeScene("First");
    RunUntilIdle();
    EXPECT_EQ(rig.runtime.Find("/SceneManager"), &manager->GetGameObject());
    // One of the two observers is the manager's. It must go when the manager is destroyed, which
    // leaves one, since a later post would otherwise call into a dead object.
    EXPECT_EQ(rig.bus->ObserverCount<std::string>(MessageType::ChangeScene), 2u);
    rig.runtime.Destroy(manager->GetGameObject());
    rig.runtime.Step();
    EXPECT_EQ(rig.bus->ObserverCount<std::string>(MessageType::ChangeScene), 1u);
}

} // namespace
