// The authored scan scene loaded as the app loads it, after the start-up
// scene: every field of the scanner, the controller and the players
// resolves, and the scanner starts as the scene begins.

#include <gtest/gtest.h>

#include "ar/ARImagesManager.h"
#include "ar/ARPresentationManagerNew.h"
#include "ar/ArTypes.h"
#include "ar/ImageTrackingController.h"
#include "support/AppRig.h"
#include "support/EmptyReferences.h"

namespace ArTests {
namespace {

using Brindle::Framework::AR::ARImagesManager;
using Brindle::Framework::AR::ARPresentationManagerNew;
using Brindle::Framework::AR::ImageTrackingController;
using TestSupport::Live;

// Lets the component walk its own fields past the visitor and returns the names it noted as empty,
// so a field reported by VisitFields is covered without a list kept here.
template <class T> std::vector<std::string> Unassigned(T& component) {
    TestSupport::EmptyReferences visitor;
    component.VisitFields(visitor);
    return visitor.empty;
}

class ScanScene : public testing::Test, public TestSupport::AppRig {
protected:
    ScanScene() {
        Brindle::Framework::AR::ArTypes::Register(runtime);
        // A constructor cannot use the ASSERT macros, since they return from the function; a
        // failed load is therefore recorded with its error text, and the test body's own null
        // checks stop it.
        std::string error;
        EXPECT_TRUE(runtime.LoadSceneNow("AugmentedImage-New", &error)) << error;
        runtime.StepFrames(2);
    }
};

TEST_F(ScanScene, WiresTheScannerTheControllerAndFiveSwitchedOffPlayers) {
    auto* scanner = runtime.FindObjectOfType<ARImagesManager>();
    auto* controller = runtime.FindObjectOfType<ImageTrackingController>();
    // Fatal checks, because the lines below dereference both pointers.
    ASSERT_NE(scanner, nullptr);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->m_ARImagesManager.Get(), scanner);
    for (int number = 1; number <= 5; ++number) {
        SCOPED_TRACE(number);
        ARPresentationManagerNew* player = scanner->PlayerOf(number);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->m_PresentationTemplate, number);
        EXPECT_FALSE(player->GetGameObject().ActiveSelf());
        EXPECT_FLOAT_EQ(player->m_TransitionDuration, 2.0f);
        EXPECT_FLOAT_EQ(player->m_FadeDuration, 0.5f);
        // Comparing the whole list catches both directions: a reference the scene forgot to wire,
        // and an m_Anchor that is already filled although no picture has been tracked yet.
        EXPECT_EQ(Unassigned(*player), std::vector<std::string>{"m_Anchor"});
    }
    EXPECT_EQ(Unassigned(*scanner), std::vector<std::string>{});
    EXPECT_TRUE(Live(scanner->m_ScanUI).ActiveSelf());
    EXPECT_FALSE(Live(scanner->m_InfoButton).IsInteractable());
}

} // namespace
} // namespace ArTests
