/*
 * Pins down how ObjectPooler makes copies, lends them and takes them back. Each configured row
 * names a template, a count and whether it may grow, and the copies land in the list of the same
 * index. A request by name or enum member gets the first free copy in row order, and a caller
 * frees one by deactivating it. The fixture builds its templates in code, so the tests can read
 * the pool's lists directly after creating it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "minigame/KitRig.h"
#include "minigame/ObjectPooler.h"
#include "platform/engine/Transform.h"

namespace {

using ZellerCasualGameKit::ObjectPooler;
using ZellerCasualGameKit::PoolItem;

// Counts the lifecycle hooks of pooled copies.
class Probe : public Engine::Component {
public:
    int enables{0};
    void OnEnable() override { ++enables; }
};

class Pool : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    void SetUp() override {
        // The type is registered before any object carries it, so that copying the template can
        // make the component again.
        runtime.Types().RegisterComponent<Probe>();
        block = &Create("BlockTemplate");
        block->AddComponent<Probe>();
        // A child gives the template some depth, so a copy of the top object alone would be
        // noticed.
        Create("Piece", block);
        block->SetActive(false);
        // Left active, unlike the block template, so that copies are shown to start inactive
        // whichever state their template is in.
        effect = &Create("EffectTemplate");
    }

    ObjectPooler& MakePool(std::vector<PoolItem> rows) {
        // The rows are set in the callback because the copies already exist when Make returns. A
        // row such as {"Block", block, 3, false} asks for three copies and forbids a fourth.
        return Make<ObjectPooler>("Pool",
                                  [&](ObjectPooler& p) { p.itemsToPool = std::move(rows); });
    }

    Engine::GameObject* block{nullptr};
    Engine::GameObject* effect{nullptr};
};

TEST_F(Pool, CreationMakesEveryRowsCopiesInactiveAndWithoutParent) {
    ObjectPooler& pool = MakePool({{"Block", block, 3, false}, {"Perfectfx", effect, 2, false}});
    ASSERT_EQ(pool.pooledItemsList.size(), 2u);
    ASSERT_EQ(pool.pooledItemsList[0].size(), 3u);
    ASSERT_EQ(pool.pooledItemsList[1].size(), 2u);
    for (const auto& row : pool.pooledItemsList)
        for (const auto& copy : row) {
            EXPECT_FALSE(TestSupport::Live(copy).ActiveSelf());
            EXPECT_EQ(TestSupport::Live(copy).Parent(), nullptr);
        }
    // The whole template is copied.
    EXPECT_EQ(TestSupport::Live(pool.pooledItemsList[0][0]).ChildCount(), 1u);
    EXPECT_NE(pool.pooledItemsList[0][0].Get(), block);
}

TEST_F(Pool, ARowThatMayNotGrowYieldsNoneWhenFullUntilOneIsFreed) {
    ObjectPooler& pool = MakePool({{"Block", block, 3, false}});
    std::vector<Engine::GameObject*> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(pool.GetPooledObject(ObjectPoolItems::Block, true));
    for (std::size_t i = 0; i < 3; ++i) {
        Engine::GameObject& copy = TestSupport::Live(pool.pooledItemsList[0][i]);
        EXPECT_EQ(taken[i], &copy);
        EXPECT_TRUE(copy.ActiveSelf());
        // One enable for one handing out: making the copy in its inactive state must not have
        // counted.
        EXPECT_EQ(MinigameTests::Must(copy.GetComponent<Probe>()).enables, 1);
    }
    EXPECT_EQ(pool.GetPooledObject(ObjectPoolItems::Block, true), nullptr);
    EXPECT_EQ(pool.pooledItemsList[0].size(), 3u);

    MinigameTests::Must(taken[1]).SetActive(false);
    // Only the middle copy is free, so the search has to pass over the active first one. The plain
    // name finds the same row as the enum member.
    EXPECT_EQ(pool.GetPooledObject("Block", true), taken[1]);
    // A full row is an ordinary answer of none, not an error, unlike an unknown name.
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
}

TEST_F(Pool, AGrowableRowMakesAFourthCopyThatStaysInTheRow) {
    ObjectPooler& pool = MakePool({{"Block", block, 3, true}});
    for (int i = 0; i < 3; ++i)
        pool.GetPooledObject(ObjectPoolItems::Block, true);
    Engine::GameObject* fourth = pool.GetPooledObject(ObjectPoolItems::Block, true);
    ASSERT_NE(fourth, nullptr);
    ASSERT_EQ(pool.pooledItemsList[0].size(), 4u);
    EXPECT_EQ(pool.pooledItemsList[0][3].Get(), fourth);
    EXPECT_TRUE(fourth->ActiveSelf());
    EXPECT_EQ(fourth->Parent(), nullptr);

    // The last copy is freed before the first, so the order of the answers below shows that the
    // place in the row decides, not the time of freeing.
    fourth->SetActive(false);
    pool.pooledItemsList[0][0]->SetActive(false);
    // The first free one in row order comes back, and no fifth is made.
    EXPECT_EQ(pool.GetPooledObject(ObjectPoolItems::Block, true), pool.pooledItemsList[0][0].Get());
    EXPECT_EQ(pool.GetPooledObject(ObjectPoolItems::Block, true), fourth);
    EXPECT_EQ(pool.pooledItemsList[0].size(), 4u);
}

TEST_F(Pool, AnObjectUnderAnInactiveParentCountsAsFree) {
    ObjectPooler& pool = MakePool({{"Block", block, 2, false}});
    Engine::GameObject& stack = Create("Stack");
    Engine::GameObject* first = pool.GetPooledObject(ObjectPoolItems::Block, true);
    first->SetParent(&stack);
    // Takes the second and last copy, so that the row has no other free one to offer.
    pool.GetPooledObject(ObjectPoolItems::Block, true);
    stack.SetActive(false);
    // The copy's own flag is still set. A search that looked at this flag alone would find the row
    // full and, as it may not grow, return none.
    ASSERT_TRUE(first->ActiveSelf());

    EXPECT_EQ(pool.GetPooledObject(ObjectPoolItems::Block, true), first);
}

TEST_F(Pool, TheActiveStateAskedForIsSetOnTheObject) {
    ObjectPooler& pool = MakePool({{"Block", block, 2, false}});
    // The row has a second copy, so getting the first one again below shows that handing out an
    // inactive object does not reserve it.
    Engine::GameObject* first = pool.GetPooledObject(ObjectPoolItems::Block, false);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->ActiveSelf());
    // Still free, so it is handed out again.
    EXPECT_EQ(pool.GetPooledObject(ObjectPoolItems::Block, true), first);
}

TEST_F(Pool, NamesMatchExactlyAndAnUnknownOneIsLoggedAsAnError) {
    // Both rows may grow, so none cannot mean a full row here, only a name that was not found.
    ObjectPooler& pool = MakePool({{"Block", block, 2, true}, {"leftoverBlock", block, 1, true}});
    for (const char* name : {"block", "BLOCK", "Block ", "LeftoverBlock", ""})
        EXPECT_EQ(pool.GetPooledObject(name, true), nullptr) << name;
    // An enum member the rows lack.
    EXPECT_EQ(pool.GetPooledObject(ObjectPoolItems::Perfectfx, true), nullptr);
    // Five names from the loop and one enum member without a row make six, each logged once.
    EXPECT_EQ(log->Count("Item with this name not found. Compare the assigned name and the name "
                         "being passed"),
              6u);
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 6u);
    // The failed requests must not have grown the row.
    EXPECT_EQ(pool.pooledItemsList[0].size(), 2u);
    EXPECT_EQ(pool.GetPooledObject(ObjectPoolItems::leftoverBlock, true),
              pool.pooledItemsList[1][0].Get());
}

TEST_F(Pool, ObjectsTakeTheWorldPlacementTheyAreAskedFor) {
    ObjectPooler& pool = MakePool({{"Perfectfx", effect, 2, false}});
    Engine::GameObject* atPoint = pool.GetPooledObject(ObjectPoolItems::Perfectfx, true, {1, 2, 3});
    ASSERT_NE(atPoint, nullptr);
    // Compared exactly: the copy has no parent, so its world position is the one it was given,
    // with no arithmetic between.
    EXPECT_EQ(atPoint->GetTransform().Position(), glm::vec3(1, 2, 3));

    Engine::GameObject& node = Create("Node");
    node.GetTransform().localPosition = {4, 5, 6};
    node.GetTransform().localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    Engine::GameObject* atNode = pool.GetPooledObject("Perfectfx", true, &node.GetTransform());
    ASSERT_NE(atNode, nullptr);
    const glm::vec3 position = atNode->GetTransform().Position();
    EXPECT_NEAR(position.x, 4, 1e-5);
    EXPECT_NEAR(position.y, 5, 1e-5);
    EXPECT_NEAR(position.z, 6, 1e-5);
    // A quaternion and its negative are the same rotation, so the dot product may be near 1 or -1;
    // its absolute value accepts both.
    EXPECT_NEAR(
        std::abs(glm::dot(atNode->GetTransform().Rotation(), node.GetTransform().Rotation())), 1.0f,
        1e-5);
}

TEST_F(Pool, DisablingReturnsTheActiveObjectsOfOneRowOrOfAll) {
    ObjectPooler& pool = MakePool({{"Block", block, 2, false}, {"Perfectfx", effect, 2, false}});
    Engine::GameObject& stack = Create("Stack");
    for (int i = 0; i < 2; ++i) {
        pool.GetPooledObject(ObjectPoolItems::Block, true)->SetParent(&stack);
        pool.GetPooledObject(ObjectPoolItems::Perfectfx, true);
    }
    // Hidden under an inactive parent, a placed block still has its own flag set.
    stack.SetActive(false);

    pool.disablePooled("Perfectfx");
    for (const auto& copy : pool.pooledItemsList[1])
        EXPECT_FALSE(TestSupport::Live(copy).ActiveSelf());
    for (const auto& copy : pool.pooledItemsList[0])
        EXPECT_TRUE(TestSupport::Live(copy).ActiveSelf());

    // Differs only in case, so it matches no row and logs the one error expected below.
    pool.disablePooled("perfectfx");
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 1u);

    pool.disableAllPooled();
    // The parent is switched on again first; otherwise the blocks would count as hidden because of
    // it, even if their own flags had not been cleared.
    stack.SetActive(true);
    for (const auto& row : pool.pooledItemsList)
        for (const auto& copy : row)
            EXPECT_FALSE(TestSupport::Live(copy).ActiveInHierarchy());
}

} // namespace
