/*
 * Checks the simulated AR session that stands in for a device: how an option string selects an
 * unsupported device or a plane, how the availability answer is delivered, and where a ray meets
 * the plane. The session tests work on an object built from an option or a plane, while the ray
 * test passes its plane straight to a static function and needs no session.
 */
#include <gtest/gtest.h>

#include "platform/ar/SimulatedAr.h"

namespace {

using Platform::ArAvailability;
using Platform::SimulatedAr;

TEST(SimulatedAr, OptionsNameAnUnsupportedDeviceOrAPlane) {
    auto unsupported = SimulatedAr::FromOption("unsupported");
    ASSERT_TRUE(unsupported);
    EXPECT_EQ(unsupported.Value()->Availability(), ArAvailability::Unsupported);
    EXPECT_FALSE(unsupported.Value()->HasPlane());

    auto plane = SimulatedAr::FromOption("plane");
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane.Value()->Availability(), ArAvailability::SupportedInstalled);
    EXPECT_EQ(plane.Value()->GetPlane().size, glm::vec2(2.0f));

    // The three numbers are the size along x, the size along z and the height; a negative height
    // is accepted.
    auto sized = SimulatedAr::FromOption("plane:3,1.5,-0.25");
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized.Value()->GetPlane().size, glm::vec2(3.0f, 1.5f));
    EXPECT_FLOAT_EQ(sized.Value()->GetPlane().height, -0.25f);

    // Refused are an empty or capitalised word, too few or too many numbers, a zero size, and
    // values that are not finite numbers. Each refusal lists the accepted forms.
    for (const char* bad : {"", "Plane", "plane:", "plane:1,2", "plane:1,2,3,4", "plane:0,2,0",
                            "plane:a,b,c", "plane:1,2,nan"}) {
        auto refused = SimulatedAr::FromOption(bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_NE(refused.ErrorText().find("expected unsupported, plane"), std::string::npos);
    }
}

// The callback does not run inside CheckAvailability: the session stays busy until Poll delivers
// the answer, and a second Poll does not repeat it.
TEST(SimulatedAr, TheAnswerArrivesFromALaterPoll) {
    auto session = SimulatedAr::WithPlane({});
    std::vector<ArAvailability> answers;
    session->CheckAvailability([&](ArAvailability a) { answers.push_back(a); });
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(session->Busy());
    session->Poll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], ArAvailability::SupportedInstalled);
    EXPECT_FALSE(session->Busy());
    session->Poll();
    EXPECT_EQ(answers.size(), 1u);
}

TEST(SimulatedAr, ARayMeetsThePlaneOnlyInsideItsBoundaryAndInFront) {
    // Centred at x 1, z -1 with size 2 by 4, the plane spans x 0 to 2 and z -3 to 1 at height 0.5.
    // The second case lands at x 0, so the edge itself counts as inside.
    const SimulatedAr::Plane plane{{1.0f, -1.0f}, {2.0f, 4.0f}, 0.5f};
    struct Case {
        glm::vec3 origin, direction;
        bool hit;
        glm::vec3 at;
    };
    const Case cases[] = {
        {{1, 2, -1}, {0, -1, 0}, true, {1, 0.5f, -1}},
        {{0, 1.5f, -3}, glm::normalize(glm::vec3(0, -1, 1)), true, {0, 0.5f, -2}},
        {{2.1f, 2, -1}, {0, -1, 0}, false, {}},        // beyond x
        {{1, 2, 1.2f}, {0, -1, 0}, false, {}},         // beyond z
        {{1, 2, -1}, {0, 1, 0}, false, {}},            // away from it
        {{1, 2, -1}, {1, 0, 0}, false, {}},            // parallel
        {{1, -1, -1}, {0, 1, 0}, true, {1, 0.5f, -1}}, // from below: its back
    };
    for (const Case& c : cases) {
        auto hits = SimulatedAr::HitPlane(plane, c.origin, c.direction);
        // Stops the test on a wrong count, which keeps the reads of hits[0] below within range.
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        EXPECT_NEAR(glm::distance(hits[0].position, c.at), 0.0f, 1e-5f);
        EXPECT_TRUE(hits[0].onPlane);
        const glm::vec3 up = hits[0].rotation * glm::vec3(0, 1, 0);
        EXPECT_NEAR(up.y, 1.0f, 1e-6f); // the plane's normal, whichever side
    }
}

} // namespace
