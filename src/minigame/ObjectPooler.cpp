/*
 * Builds rows of inactive copies and hands them out by row name. Awake fills pooledItemsList from
 * itemsToPool, and the two lists are matched by index from then on. The GetPooledObject overloads
 * end in the one taking a name and an active state, which finds the row, takes its first free
 * object or grows the row. No separate record of use is kept: an object's activity in the scene
 * decides whether it is free, so deactivating it is what returns it.
 */
#include "minigame/ObjectPooler.h"

#include "platform/engine/Runtime.h"

namespace ZellerCasualGameKit {

void ObjectPooler::Awake() {
    CreateObjectPool();
}

void ObjectPooler::CreateObjectPool() {
    pooledItemsList.clear();
    pooledItemsList.reserve(itemsToPool.size());
    for (const PoolItem& item : itemsToPool) {
        std::vector<Engine::Ref<Engine::GameObject>> row;
        // A negative amount is raised to 0 before the cast, which would otherwise turn it into a
        // huge size. The loop below then makes no copies.
        row.reserve(static_cast<std::size_t>(std::max(item.amountToPool, 0)));
        for (int i = 0; i < item.amountToPool; ++i)
            if (Engine::GameObject* copy = MakeCopy(item))
                row.emplace_back(copy);
        // The row is added even when it is empty, because row i here must belong to
        // itemsToPool[i].
        pooledItemsList.push_back(std::move(row));
    }
}

Engine::GameObject* ObjectPooler::MakeCopy(const PoolItem& item) {
    const Engine::GameObject* original = item.objectToPool.Get();
    if (!original) {
        GetRuntime().GetLog().Error("Pool row '" + item.itemName + "' has no object to pool");
        return nullptr;
    }
    Engine::GameObject& copy = GetRuntime().Instantiate(*original);
    // Activity marks an object as in use, so a new copy has to be switched off to count as free.
    copy.SetActive(false);
    return &copy;
}

int ObjectPooler::FindRow(const std::string& itemName) const {
    // Both sizes bound the search, so an entry added to itemsToPool after the pool was built has
    // no row and is not found. With duplicate names the first row wins.
    for (std::size_t i = 0; i < itemsToPool.size() && i < pooledItemsList.size(); ++i)
        if (itemsToPool[i].itemName == itemName)
            return static_cast<int>(i);
    GetRuntime().GetLog().Error("Item with this name not found. Compare the assigned name and "
                                "the name being passed");
    return -1;
}

Engine::GameObject* ObjectPooler::GetPooledObject(const std::string& itemName, bool activeState) {
    const int index = FindRow(itemName);
    if (index < 0)
        return nullptr;
    auto& row = pooledItemsList[static_cast<std::size_t>(index)];
    for (const auto& pooled : row) {
        Engine::GameObject* object = pooled.Get();
        // An object under an inactive parent also counts as free, even if its own flag is on.
        // Objects that are gone or about to be destroyed are skipped.
        if (object && !object->IsDestroyRequested() && !object->ActiveInHierarchy()) {
            // With activeState false the object remains free, so a second call can return the same
            // one unless the caller activates it first.
            object->SetActive(activeState);
            return object;
        }
    }
    const PoolItem& item = itemsToPool[static_cast<std::size_t>(index)];
    if (!item.shouldExpand)
        return nullptr;
    Engine::GameObject* grown = MakeCopy(item);
    if (!grown)
        return nullptr;
    grown->SetActive(activeState);
    // The new copy joins the row for later reuse: if a row of 2 is fully in use, a third request
    // leaves it with 3 entries.
    row.emplace_back(grown);
    return grown;
}

Engine::GameObject* ObjectPooler::GetPooledObject(ObjectPoolItems item, bool activeState) {
    return GetPooledObject(std::string(PoolItemName(item)), activeState);
}

Engine::GameObject* ObjectPooler::GetPooledObject(const std::string& itemName, bool activeState,
                                                  glm::vec3 position) {
    Engine::GameObject* object = GetPooledObject(itemName, activeState);
    // Null means an unknown name or a row that could supply nothing, and is passed on to the
    // caller.
    if (object)
        object->GetTransform().SetPosition(position);
    return object;
}

Engine::GameObject* ObjectPooler::GetPooledObject(ObjectPoolItems item, bool activeState,
                                                  glm::vec3 position) {
    return GetPooledObject(std::string(PoolItemName(item)), activeState, position);
}

Engine::GameObject* ObjectPooler::GetPooledObject(const std::string& itemName, bool activeState,
                                                  const Engine::Transform* node) {
    Engine::GameObject* object = GetPooledObject(itemName, activeState);
    // A null node still yields an object, which keeps the position and rotation it already had.
    if (object && node) {
        object->GetTransform().SetPosition(node->Position());
        object->GetTransform().SetRotation(node->Rotation());
    }
    return object;
}

Engine::GameObject* ObjectPooler::GetPooledObject(ObjectPoolItems item, bool activeState,
                                                  const Engine::Transform* node) {
    return GetPooledObject(std::string(PoolItemName(item)), activeState, node);
}

void ObjectPooler::disablePooled(const std::string& itemName) {
    const int index = FindRow(itemName);
    if (index < 0)
        return;
    // The object's own flag is tested here, not its activity in the scene, so one hidden only by
    // an inactive parent is switched off too and does not reappear with that parent.
    for (const auto& pooled : pooledItemsList[static_cast<std::size_t>(index)])
        if (Engine::GameObject* object = pooled.Get(); object && object->ActiveSelf())
            object->SetActive(false);
}

void ObjectPooler::disableAllPooled() {
    for (const auto& row : pooledItemsList)
        for (const auto& pooled : row)
            if (Engine::GameObject* object = pooled.Get(); object && object->ActiveSelf())
                object->SetActive(false);
}

void ObjectPooler::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "itemsToPool", itemsToPool);
}

} // namespace ZellerCasualGameKit
