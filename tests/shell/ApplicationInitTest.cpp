/*
 * Runs the same tests on two separate start-up components, each of which waits for a delay and
 * then posts one request to change the scene. The rig records the posts, and the tests read their
 * number, text and frame while moving the time forward.
 */
#include "shell/ApplicationInit.h"

#include <gtest/gtest.h>

#include "shell/AppInit/ApplicationInit.h"
#include "support/ShellRig.h"

namespace {

using Vantor::Framework::MessageType;

template <class T> class ApplicationInitTest : public ::testing::Test {
protected:
    // The two types differ here only in the scene they ask for, so the expected name is chosen at
    // compile time.
    static std::string Scene() {
        if constexpr (std::is_same_v<T, Tarrow::AppInit::ApplicationInit>)
            return "Main-New";
        else
            return "1.Main";
    }
    std::vector<TestSupport::ShellRig::Post> Requests() const {
        return rig.PostsOf(MessageType::ChangeScene);
    }
    TestSupport::ShellRig rig;
};

using Variants =
    ::testing::Types<Vantor::Framework::ApplicationInit, Tarrow::AppInit::ApplicationInit>;
TYPED_TEST_SUITE(ApplicationInitTest, Variants);

TYPED_TEST(ApplicationInitTest, AsksForItsSceneOnceAfterTheDefaultDelay) {
    auto& init = this->rig.template Make<TypeParam>("Init");
    EXPECT_FLOAT_EQ(init.timeBeforeChangingScene, 2.0f);
    // 1.9 and then 0.2 seconds put the two checks on either side of the two second delay.
    this->rig.runtime.StepSeconds(1.9);
    EXPECT_TRUE(this->Requests().empty());
    this->rig.runtime.StepSeconds(0.2);
    ASSERT_EQ(this->Requests().size(), 1u);
    EXPECT_EQ(this->Requests()[0].text, this->Scene());
    this->rig.runtime.StepSeconds(5.0);
    EXPECT_EQ(this->Requests().size(), 1u);
}

TYPED_TEST(ApplicationInitTest, ZeroDelayPostsOnALaterResumptionNotDuringCreation) {
    this->rig.template Make<TypeParam>("Init",
                                       [](TypeParam& init) { init.timeBeforeChangingScene = 0; });
    EXPECT_TRUE(this->Requests().empty());
    const long created = this->rig.runtime.GetTime().FrameCount();
    this->rig.runtime.StepFrames(3);
    ASSERT_EQ(this->Requests().size(), 1u);
    // Even with no delay the post must carry a later frame number than the one in which the
    // component was made.
    EXPECT_GT(this->Requests()[0].frame, created);
}

} // namespace
