#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "minigame/ObjectPoolItems.h"
#include "minigame/PoolItem.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace ZellerCasualGameKit {

// Objects made in advance and reused: taken by activation, given back by
// deactivation, never destroyed. An object is in use while it is active in
// the scene (it and all its parents active).
class ObjectPooler : public Engine::Component {
public:
    std::vector<PoolItem> itemsToPool;
    // One list per row of itemsToPool, in the same order.
    std::vector<std::vector<Engine::Ref<Engine::GameObject>>> pooledItemsList;

    // Makes every row's copies: inactive roots of the scene.
    void CreateObjectPool();

    // The first free object of the row named itemName (exact, case-sensitive),
    // its active state set to activeState; a new copy when every one is in use
    // and the row may grow; else null. An unknown name is logged as an error.
    Engine::GameObject* GetPooledObject(const std::string& itemName, bool activeState);
    Engine::GameObject* GetPooledObject(ObjectPoolItems item, bool activeState);
    // The same, placed at a world position once activated.
    Engine::GameObject* GetPooledObject(const std::string& itemName, bool activeState,
                                        glm::vec3 position);
    Engine::GameObject* GetPooledObject(ObjectPoolItems item, bool activeState, glm::vec3 position);
    // The same, given the node's world position and world rotation once activated.
    Engine::GameObject* GetPooledObject(const std::string& itemName, bool activeState,
                                        const Engine::Transform* node);
    Engine::GameObject* GetPooledObject(ObjectPoolItems item, bool activeState,
                                        const Engine::Transform* node);

    // Deactivates the active objects of one row (an unknown name is logged).
    void disablePooled(const std::string& itemName);
    // Deactivates the active objects of every row.
    void disableAllPooled();

    // Creates the pool.
    void Awake() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    // The index of the row named itemName, or -1 (logged).
    int FindRow(const std::string& itemName) const;
    Engine::GameObject* MakeCopy(const PoolItem& item);
};

} // namespace ZellerCasualGameKit
