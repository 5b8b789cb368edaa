#pragma once

#include <string>

#include "platform/engine/Field.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace ZellerCasualGameKit {

// One row of an object pool: the template, how many copies to make at
// creation, and whether the row may grow when every copy is in use.
struct PoolItem {
    std::string itemName;
    Engine::Ref<Engine::GameObject> objectToPool;
    int amountToPool{0};
    bool shouldExpand{false};

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "itemName", itemName);
        Engine::Field(v, "objectToPool", objectToPool);
        Engine::Field(v, "amountToPool", amountToPool);
        Engine::Field(v, "shouldExpand", shouldExpand);
    }
};

} // namespace ZellerCasualGameKit
