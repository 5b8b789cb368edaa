#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "minigame/GameRig.h"
#include "minigame/MeshUVAdjuster.h"

namespace {

using MinigameTests::GameRig;
using MinigameTests::GameScene;

constexpr float Near = 1e-4f;

class Stacking : public TestSupport::RigTest<GameRig> {};

TEST_F(Stacking, TheFirstBlockEntersAlongXFromTheNegativeSideOneBlockUp) {
    Build();
    StartPlaying();
    ASSERT_TRUE(controller->xOrZ);
    const Engine::Transform& moving = Moving().GetTransform();
    EXPECT_EQ(moving.Parent(), &stack->GetTransform());
    EXPECT_EQ(moving.localScale, glm::vec3(3, 1, 3));
    auto* mover = Moving().GetComponent<BlockScript>();
    ASSERT_NE(mover, nullptr);
    // d = 0.85 x 3 + 0.5 x 3, centred on the start block.
    EXPECT_NEAR(mover->pointA.x, 4.05f, Near);
    EXPECT_NEAR(mover->pointB.x, -4.05f, Near);
    EXPECT_NEAR(mover->pointA.y, 1.0f, Near);
    EXPECT_TRUE(mover->Enabled());
    EXPECT_FLOAT_EQ(mover->speed, controller->blockSpeed);
    // It entered at -2d and has been heading for point A since.
    EXPECT_LT(moving.localPosition.x, -8.1f + 4.0f * 0.3f);
    EXPECT_GT(moving.localPosition.x, -8.1f);
    EXPECT_NEAR(moving.localPosition.y, 1.0f, Near);
}

TEST_F(Stacking, TheAxisAlternatesAndTheTravelIsCentredOnTheStartBlock) {
    Build();
    StartPlaying();
    DropAt(1.0f); // cut: the top is now 2 wide, centred at x = 0.5
    ASSERT_FALSE(controller->xOrZ);
    auto* mover = Moving().GetComponent<BlockScript>();
    // Along z: d = 0.85 x 3 + 0.5 x 3; x follows the top block.
    EXPECT_NEAR(mover->pointA.x, 0.5f, Near);
    EXPECT_NEAR(mover->pointA.z, 4.05f, Near);
    EXPECT_NEAR(mover->pointB.z, -4.05f, Near);
    EXPECT_NEAR(mover->pointA.y, 2.0f, Near);
    EXPECT_NEAR(Moving().GetTransform().localPosition.z, -8.1f, Near);
    EXPECT_EQ(Moving().GetTransform().localScale, glm::vec3(2, 1, 3));
}

// What a drop at an offset along the moving axis does.
enum class Outcome { Perfect, Cut, Miss };

TEST_F(Stacking, PerfectCutAndMissMeetAtTheirExactBoundaries) {
    struct Case {
        float offset;
        Outcome outcome;
    };
    // perfectDist 0.25; the two half sizes add up to 3.
    const Case cases[] = {
        {0.0f, Outcome::Perfect}, {0.2f, Outcome::Perfect}, {-0.2f, Outcome::Perfect},
        {0.25f, Outcome::Cut},    {-0.25f, Outcome::Cut},   {1.5f, Outcome::Cut},
        {3.0f, Outcome::Cut},     {-3.0f, Outcome::Cut},    {3.001f, Outcome::Miss},
        {-3.001f, Outcome::Miss},
    };
    Build();
    for (const Case& c : cases) {
        game->InitGame();
        StartPlaying();
        const int before = score->currentScore;
        const int axis = controller->xOrZ ? 0 : 2;
        Engine::GameObject* dropped = &Moving();
        DropAt(c.offset);
        const std::string label = "offset " + std::to_string(c.offset);
        switch (c.outcome) {
        case Outcome::Perfect:
            EXPECT_EQ(dropped->GetTransform().localScale, glm::vec3(3, 1, 3)) << label;
            EXPECT_NEAR(dropped->GetTransform().localPosition.x, 0.0f, Near) << label;
            EXPECT_EQ(ActivePooled(1).size(), 0u) << label;
            EXPECT_EQ(ActivePooled(2).size(), 1u) << label;
            break;
        case Outcome::Cut:
            EXPECT_NEAR(dropped->GetTransform().localScale[axis], 3.0f - std::abs(c.offset), Near)
                << label;
            EXPECT_EQ(ActivePooled(1).size(), 1u) << label;
            EXPECT_EQ(ActivePooled(2).size(), 0u) << label;
            break;
        case Outcome::Miss:
            EXPECT_FALSE(dropped->ActiveSelf()) << label;
            EXPECT_FALSE(controller->isGameRunning) << label;
            EXPECT_FALSE(controller->isInputActivated) << label;
            EXPECT_EQ(ActivePooled(1).size(), 1u) << label;
            break;
        }
        if (c.outcome != Outcome::Miss) {
            EXPECT_EQ(score->currentScore, before + 1) << label;
            EXPECT_EQ(&Top(), &dropped->GetTransform()) << label;
            EXPECT_NE(&Moving(), dropped) << label;
            DropAt(10.0f); // end this game
        }
    }
}

TEST_F(Stacking, ACutKeepsThePartOverTheTopAndDropsTheOverhang) {
    struct Case {
        bool alongX;
        float offset;
        float keptAt, keptSize, pieceAt, pieceSize;
    };
    // Top block 3 deep and wide at 0: a + s c / 2 and a + s e / 2 + s c / 2.
    const Case cases[] = {
        {true, 1.0f, 0.5f, 2.0f, 2.0f, 1.0f},     {true, -1.0f, -0.5f, 2.0f, -2.0f, 1.0f},
        {true, 2.5f, 1.25f, 0.5f, 2.75f, 2.5f},   {false, 0.5f, 0.25f, 2.5f, 1.75f, 0.5f},
        {false, -2.0f, -1.0f, 1.0f, -2.5f, 2.0f},
    };
    Build();
    for (const Case& c : cases) {
        game->InitGame();
        StartPlaying();
        if (controller->xOrZ != c.alongX)
            DropAt(0.0f); // a perfect: the next block moves along the other axis
        ASSERT_EQ(controller->xOrZ, c.alongX);
        Engine::GameObject& kept = Moving();
        const glm::vec3 keptBefore = kept.GetTransform().localPosition;
        DropAt(c.offset);
        const int axis = c.alongX ? 0 : 2;
        const int other = c.alongX ? 2 : 0;
        const Engine::Transform& keptNode = kept.GetTransform();
        EXPECT_NEAR(keptNode.localPosition[axis], c.keptAt, Near) << c.offset;
        EXPECT_NEAR(keptNode.localScale[axis], c.keptSize, Near) << c.offset;
        EXPECT_NEAR(keptNode.localScale[other], 3.0f, Near) << c.offset;
        EXPECT_NEAR(keptNode.localPosition.y, keptBefore.y, Near) << c.offset;
        EXPECT_FALSE(kept.GetComponent<BlockScript>()->Enabled());
        auto pieces = ActivePooled(1);
        ASSERT_EQ(pieces.size(), 1u) << c.offset;
        const Engine::Transform& piece = pieces.front()->GetTransform();
        EXPECT_EQ(piece.Parent(), &stack->GetTransform());
        EXPECT_NEAR(piece.localPosition[axis], c.pieceAt, 1e-3f) << c.offset;
        EXPECT_NEAR(piece.localScale[axis], c.pieceSize, Near) << c.offset;
        EXPECT_NEAR(piece.localScale[other], 3.0f, Near) << c.offset;
        EXPECT_EQ(MaterialOf(*pieces.front()), MaterialOf(kept)) << c.offset;
        DropAt(10.0f);
    }
}

TEST_F(Stacking, APerfectSnapsOntoTheTopKeepingSizeAndHeightAndLaysTheEffectFlat) {
    Build();
    StartPlaying();
    DropAt(1.0f); // the footprint is now 2 x 3
    Engine::GameObject& block = Moving();
    block.GetTransform().localPosition.y += 0.01f; // the snap keeps the world height
    const float height = block.GetTransform().Position().y;
    const glm::vec3 top = Top().Position();
    DropAt(0.1f);
    const glm::vec3 world = block.GetTransform().Position();
    EXPECT_NEAR(world.x, top.x, Near);
    EXPECT_NEAR(world.z, top.z, Near);
    EXPECT_NEAR(world.y, height, Near);
    EXPECT_EQ(block.GetTransform().localScale, glm::vec3(2, 1, 3));
    // A run of perfects keeps the last cut's footprint.
    for (int i = 0; i < 4; ++i)
        DropAt(-0.2f);
    EXPECT_EQ(Top().localScale, glm::vec3(2, 1, 3));

    auto effects = ActivePooled(2);
    ASSERT_EQ(effects.size(), 5u);
    const Engine::Transform& fx = effects.front()->GetTransform();
    EXPECT_NEAR(glm::distance(fx.Position(), world), 0.0f, Near);
    EXPECT_EQ(fx.localScale, glm::vec3(3));
    const glm::vec3 normal = fx.Rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(std::abs(normal.y), 1.0f, Near); // the quad lies flat
}

TEST_F(Stacking, AMissDropsTheWholeBlockAndEndsTheGame) {
    Build();
    StartPlaying();
    DropAt(1.0f);
    Engine::GameObject& missed = Moving();
    missed.GetTransform().localPosition.z = Top().localPosition.z - 3.5f;
    const glm::vec3 world = missed.GetTransform().Position();
    int overs = 0;
    game->GameOver.Add([&overs] { ++overs; });
    controller->Tap();
    EXPECT_FALSE(missed.ActiveSelf());
    EXPECT_EQ(overs, 1);
    auto pieces = ActivePooled(1);
    ASSERT_EQ(pieces.size(), 2u); // the cut's overhang and the missed block
    const Engine::Transform& fallen = pieces.back()->GetTransform();
    EXPECT_NEAR(glm::distance(fallen.Position(), world), 0.0f, Near);
    EXPECT_EQ(fallen.localScale, missed.GetTransform().localScale);
    EXPECT_EQ(MeshUVAdjuster::ReadUVs(pieces.back()->GetTransform()),
              MeshUVAdjuster::ReadUVs(missed.GetTransform()));
    // Taps do nothing until the next game.
    TapScreen();
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(score->currentScore, 1);
}

TEST_F(Stacking, OnlyOneFingerThatTouchedDownThisFrameTapsAfterTheDelay) {
    Build();
    mode->StartGame();
    TapScreen(); // within the 0.2-second delay
    EXPECT_EQ(score->currentScore, 0);
    runtime.StepSeconds(0.25);
    // A finger put down during the delay and still held is no tap.
    runtime.GetInput().SetTouches({Engine::Touch{0, {10, 10}, Engine::TouchPhase::Stationary}});
    runtime.Step();
    EXPECT_EQ(score->currentScore, 0);
    // Two fingers at once are ignored.
    runtime.GetInput().SetTouches({Engine::Touch{0, {10, 10}, Engine::TouchPhase::Began},
                                   Engine::Touch{1, {90, 90}, Engine::TouchPhase::Began}});
    runtime.Step();
    runtime.GetInput().SetTouches({});
    EXPECT_EQ(score->currentScore, 0);
    // Held where it is, the moving block is a perfect or a cut: it scores.
    Moving().GetTransform().localPosition.x = 0.0f;
    Moving().GetComponent<BlockScript>()->speed = 0.0f;
    TapScreen();
    EXPECT_EQ(score->currentScore, 1);
}

TEST_F(Stacking, BlocksTakeTheNextPaletteColourWithoutAProduct) {
    Build({.couponId = -1});
    StartPlaying();
    // The start block took the first colour read, the moving block the second.
    Engine::Material* start = MaterialOf(*startBlock);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->MainTexture(), nullptr);
    const glm::vec4 first = colours->colors[0].blockColor;
    const glm::vec4 second = glm::mix(first, colours->colors[1].blockColor, 0.25f);
    EXPECT_EQ(start->Color(), first);
    Engine::Material* moving = MaterialOf(Moving());
    EXPECT_NE(moving, start);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(moving->Color()[i], second[i], Near);
    EXPECT_EQ(moving->Shader(), "Standard");
    EXPECT_EQ(moving->renderQueue, Engine::Material::GeometryQueue);
}

TEST_F(Stacking, WithAProductEveryBlockShowsAPictureIncludingTheStartBlock) {
    Build({.couponId = 0});
    StartPlaying();
    // The product's picture as the game took it (turned for the tower).
    ASSERT_EQ(bridge->m_RandomTextures.size(), 1u);
    const auto picture = bridge->m_RandomTextures[0];
    ASSERT_TRUE(picture);
    EXPECT_EQ(MaterialOf(*startBlock)->MainTexture(), picture);
    Engine::Material* first = MaterialOf(Moving());
    EXPECT_EQ(first->MainTexture(), picture);
    DropAt(0.5f);
    Engine::Material* second = MaterialOf(Moving());
    EXPECT_NE(second, first); // one new material per spawn
    EXPECT_EQ(second->MainTexture(), picture);
    EXPECT_EQ(colours->topBGTo, glm::vec4(0)); // the palette is never read
}

TEST_F(Stacking, AnXCutPassesTheRangesSoTheyMeetAtTheCutOnEitherSide) {
    Build({.couponId = 0});
    for (float offset : {-1.2f, 1.2f}) {
        game->InitGame();
        StartPlaying();
        if (!controller->xOrZ)
            DropAt(0.0f);
        const MeshUVAdjuster::UVs before = MeshUVAdjuster::ReadUVs(Moving().GetTransform());
        Engine::GameObject& kept = Moving();
        DropAt(offset);
        const auto keptUVs = MeshUVAdjuster::ReadUVs(kept.GetTransform());
        const auto pieceUVs = MeshUVAdjuster::ReadUVs(ActivePooled(1).front()->GetTransform());
        // The +x piece is the first; its -x end (vertex 5) meets the second's +x end (4).
        const auto& plus = offset < 0 ? keptUVs : pieceUVs;
        const auto& minus = offset < 0 ? pieceUVs : keptUVs;
        EXPECT_NEAR(plus[5].y, minus[4].y, Near) << offset;
        EXPECT_NEAR(plus[4].y, before[4].y, Near) << offset; // the block's +x end stays
        EXPECT_NEAR(minus[5].y, before[5].y, Near) << offset;
        // The cut sits where the kept piece's share of the width ends.
        const float plusWidth = offset < 0 ? 3.0f - 1.2f : 1.2f;
        EXPECT_NEAR(plus[5].y, before[4].y + (before[5].y - before[4].y) * plusWidth / 3.0f, Near);
        DropAt(10.0f);
    }
}

TEST_F(Stacking, AZCutPassesTheMinusZPieceFirst) {
    Build({.couponId = 0});
    for (float offset : {-0.9f, 0.9f}) {
        game->InitGame();
        StartPlaying();
        if (controller->xOrZ)
            DropAt(0.0f);
        ASSERT_FALSE(controller->xOrZ);
        Engine::GameObject& kept = Moving();
        DropAt(offset);
        const auto keptUVs = MeshUVAdjuster::ReadUVs(kept.GetTransform());
        const auto pieceUVs = MeshUVAdjuster::ReadUVs(ActivePooled(1).front()->GetTransform());
        const auto& minusZ = offset < 0 ? pieceUVs : keptUVs;
        const auto& plusZ = offset < 0 ? keptUVs : pieceUVs;
        // The -z piece's +z end (vertex 8) meets the +z piece's -z end (4).
        EXPECT_NEAR(minusZ[8].x, plusZ[4].x, Near) << offset;
        EXPECT_NEAR(minusZ[22].y, plusZ[21].y, Near) << offset;
        DropAt(10.0f);
    }
}

TEST_F(Stacking, ASkinStaysOnTheStartBlockUntilTheNextGameIsPrepared) {
    Build();
    auto skin = std::make_shared<Engine::Texture2D>(2, 2);
    controller->UpdateSkin(skin);
    EXPECT_EQ(controller->selectedSkinTexture, skin);
    EXPECT_EQ(MaterialOf(*startBlock)->MainTexture(), skin);
    StartPlaying();
    EXPECT_EQ(MaterialOf(Moving())->MainTexture(), nullptr);
    DropAt(10.0f);
    game->InitGame();
    EXPECT_EQ(MaterialOf(*startBlock)->MainTexture(), nullptr);
}

TEST_F(Stacking, AnEmptyPoolRowSkipsItsPartWithOneWarning) {
    Build({.blocks = 2, .pieces = 0, .effects = 0});
    int overs = 0;
    game->GameOver.Add([&overs] { ++overs; });
    StartPlaying();
    DropAt(0.0f); // a perfect without an effect
    DropAt(1.0f); // a cut without a leftover: the kept piece is still cut
    EXPECT_NEAR(Top().localScale.z, 2.0f, Near);
    // The Block row is spent: with nothing to move the game ends, placements counted.
    EXPECT_EQ(controller->currentBlock.Get(), nullptr);
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(controller->isGameRunning);
    EXPECT_EQ(score->currentScore, 2);
    controller->Tap(); // nothing to drop
    EXPECT_EQ(log->Count("the pool gave no Block"), 1u);
    EXPECT_EQ(log->Count("the pool gave no leftoverBlock"), 1u);
    EXPECT_EQ(log->Count("the pool gave no Perfectfx"), 1u);
    // The next game has its blocks back.
    game->InitGame();
    StartPlaying();
    DropAt(0.0f);
    DropAt(0.0f);
    EXPECT_EQ(overs, 2);
    EXPECT_EQ(log->Count("the pool gave no Block"), 1u);
}

TEST_F(Stacking, ANewGameClearsThePoolAndRestartsOnTheStartBlock) {
    Build();
    StartPlaying();
    DropAt(0.5f);
    DropAt(0.0f);
    DropAt(10.0f);
    EXPECT_GT(ActivePooled(0).size(), 0u);
    game->InitGame();
    EXPECT_EQ(ActivePooled(0).size(), 0u);
    EXPECT_EQ(ActivePooled(1).size(), 0u);
    EXPECT_EQ(ActivePooled(2).size(), 0u);
    EXPECT_EQ(&Top(), &startBlock->GetTransform());
    EXPECT_FLOAT_EQ(controller->blockSpeed, 4.0f - 0.5f);
    // The axis is not reset between games: after three spawns this one moves along z.
    StartPlaying();
    EXPECT_FALSE(controller->xOrZ);
}

} // namespace
