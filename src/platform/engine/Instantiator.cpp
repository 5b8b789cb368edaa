/*
 * Copies a game object tree in two passes that share one CopyPass. CopyTree first builds every
 * game object and component and records each original with its copy. CopyFields then sends each
 * component's fields through JSON and swaps handles using that record. Fields have to wait for the
 * second pass, because a handle may point at an object that comes later in the tree.
 */
#include "platform/engine/Instantiator.h"

#include <unordered_map>

#include "platform/engine/SceneFieldReader.h"
#include "platform/engine/SceneFieldWriter.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"

namespace Engine {

namespace {

struct CopyPass {
    Runtime& runtime;
    // Original object -> its copy, for game objects and components alike.
    std::unordered_map<const Object*, Object*> copies;
    // Stand-ins for handles while fields travel through JSON.
    std::unordered_map<InstanceId, Object*> byId;
    std::vector<std::pair<const Component*, Component*>> components;

    // Recurses parent first. Name, active flag and layer belong to the game object rather than to
    // a component, so they are copied here and not by CopyFields.
    std::unique_ptr<GameObject> CopyTree(const GameObject& original) {
        auto copy = runtime.CreateStaged(original.Name());
        copy->SetActive(original.ActiveSelf());
        copy->SetLayer(original.Layer());
        copies[&original] = copy.get();
        for (const auto& component : original.Components()) {
            Component* made = nullptr;
            // The new object already has its transform, so the original's is paired with that one
            // instead of adding a second through AddLike.
            if (component.get() == &original.GetTransform()) {
                if (dynamic_cast<const RectTransform*>(component.get()))
                    made = &copy->UseRectTransform();
                else
                    made = &copy->GetTransform();
            } else {
                made = AddLike(*copy, *component);
                // Staged, so this runs no hooks; they come when the copy is placed.
                if (made)
                    made->SetEnabled(component->Enabled());
            }
            // A component left out has no entry in copies, so a handle to it from inside the tree
            // keeps pointing at the original component.
            if (!made)
                continue;
            copies[component.get()] = made;
            components.emplace_back(component.get(), made);
        }
        for (const auto& child : original.Children()) {
            Runtime::AttachStaged(*copy, CopyTree(*child));
        }
        return copy;
    }

    Component* AddLike(GameObject& target, const Component& original) {
        // typeid on a reference to a polymorphic object gives its dynamic type, so the lookup
        // finds the concrete component class and not Component.
        const auto* type = runtime.Types().FindComponent(std::type_index(typeid(original)));
        if (!type) {
            runtime.GetLog().Error("Instantiate: component type " + original.TypeName() + " of '" +
                                   original.Name() +
                                   "' is not registered and is left out of the copy");
            return nullptr;
        }
        return target.AddComponent(type->qualifiedName);
    }

    void CopyFields() {
        // Plain names rather than a structured binding: older compilers cannot
        // capture a binding in the lambdas below.
        for (const auto& pair : components) {
            // VisitFields is not const, since the same field list serves reading and writing; here
            // the writer visits the original.
            Component* original = const_cast<Component*>(pair.first);
            Component* copy = pair.second;
            SceneFieldWriter writer([this](TypedReferenceAccess& ref) -> Json {
                Object* target = ref.Get();
                // The JSON holds only the id, so the pointer is kept here for the reader to look
                // up.
                byId[target->GetInstanceID()] = target;
                return Json(target->GetInstanceID());
            });
            Json fields = writer.Write([original](FieldVisitor& v) { original->VisitFields(v); });
            SceneFieldReader reader(
                [this](const Json& value, TypedReferenceAccess& ref, std::string&) {
                    Object* target = byId.at(value.get<InstanceId>());
                    // With an original child of id 7 copied as id 12, the field travels as 7, byId
                    // gives the original child, and copies turns it into object 12. A target
                    // outside the tree is not in copies and stays as it is.
                    if (auto it = copies.find(target); it != copies.end())
                        target = it->second;
                    return ref.Set(target);
                });
            // A failure is logged for this component only, and the loop goes on with the next one.
            if (!reader.Read(fields, [copy](FieldVisitor& v) { copy->VisitFields(v); }))
                runtime.GetLog().Error("Instantiate: fields of '" + copy->Name() +
                                       "' not copied: " + reader.Error());
        }
    }
};

} // namespace

std::unique_ptr<GameObject> Instantiator::Copy(Runtime& runtime, const GameObject& original) {
    CopyPass pass{runtime, {}, {}, {}};
    auto copy = pass.CopyTree(original);
    pass.CopyFields();
    return copy;
}

} // namespace Engine
