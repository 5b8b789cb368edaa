#include <gtest/gtest.h>

#include "minigame/GameRig.h"

namespace {

using MinigameTests::GameRig;

class Pieces : public TestSupport::RigTest<GameRig> {
protected:
    // Cuts the first block 1 unit over the +x edge: one piece falls.
    Engine::GameObject& CutOnePiece() {
        StartPlaying();
        DropAt(1.0f);
        auto pieces = ActivePooled(1);
        if (pieces.size() != 1u) {
            ADD_FAILURE() << "expected one piece";
            std::abort();
        }
        return *pieces.front();
    }
    static Engine::Rigidbody& Body(Engine::GameObject& piece) {
        return *piece.GetComponent<Engine::Rigidbody>();
    }
};

TEST_F(Pieces, APieceFallsThenRestsKinematicAndGoesBackToThePool) {
    Build(); // kinematic after 1 s, disabled after 2 s
    Engine::GameObject& piece = CutOnePiece();
    EXPECT_FALSE(Body(piece).IsKinematic());
    const glm::vec3 start = piece.GetTransform().Position();
    EXPECT_NEAR(start.x, 5.0f + 2.0f, 1e-3f); // the overhang's middle, in the world
    runtime.StepSeconds(0.5);
    const glm::vec3 falling = piece.GetTransform().Position();
    EXPECT_LT(falling.y, start.y - 0.5f); // free fall: about 1.2 in half a second
    runtime.StepSeconds(0.55);
    EXPECT_TRUE(Body(piece).IsKinematic());
    EXPECT_TRUE(piece.ActiveSelf());
    runtime.StepSeconds(1.0);
    EXPECT_FALSE(piece.ActiveSelf());
    EXPECT_TRUE(ActivePooled(1).empty());
}

TEST_F(Pieces, DeactivationCancelsThePendingTimers) {
    Build();
    Engine::GameObject& piece = CutOnePiece();
    runtime.StepSeconds(0.5);
    piece.SetActive(false); // back to the pool early (a new game)
    EXPECT_TRUE(Body(piece).IsKinematic());
    runtime.StepSeconds(0.2);
    // Taken again: its own fresh timers only.
    piece.SetActive(true);
    EXPECT_FALSE(Body(piece).IsKinematic());
    runtime.StepSeconds(1.6); // past the first activation's disable time
    EXPECT_TRUE(piece.ActiveSelf());
    runtime.StepSeconds(0.5);
    EXPECT_FALSE(piece.ActiveSelf());
}

TEST_F(Pieces, APieceWithoutABodyIsStillPutAway) {
    Build();
    pieceTemplate->GetComponent<Engine::Rigidbody>()->SetEnabled(false);
    Engine::GameObject& spare = Create("Spare");
    spare.SetActive(false);
    auto* life = spare.AddComponent<SelfDisable>();
    life->disableTime = 1;
    spare.SetActive(true);
    EXPECT_EQ(life->rbody.Get(), nullptr);
    runtime.StepSeconds(1.05);
    EXPECT_FALSE(spare.ActiveSelf());
}

} // namespace
