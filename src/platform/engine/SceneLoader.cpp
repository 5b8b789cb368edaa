/*
 * Turns the text of a scene into staged object trees in two passes. The first walks the JSON,
 * creating objects with their flags, components and children, and queues the "fields" blocks
 * instead of reading them. The second works through that queue, resolving references by path
 * against the finished roots and the survivors of the current scene. A fault is kept with its JSON
 * pointer, and the failure travels up as false or null until Build adds the file name and empties
 * the output list.
 */
#include "platform/engine/SceneLoader.h"

#include <algorithm>
#include <utility>

#include "platform/engine/SceneFieldReader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"

namespace Engine {

namespace {

// Levels count from 1 at the root, so a chain of 128 nested objects loads and a 129th level is
// refused.
constexpr int MaxDepth = 128;

// A "fields" block waiting for the second pass. Both pointers are borrowed: the component belongs
// to its object and the JSON node to the document held by Build, so neither may go away before
// ReadFields has run.
struct PendingFields {
    Component* component;
    const Json* fields;
    std::string path;
};

// Holds the state of one load. It serves a single BuildAll call, since neither the pending list
// nor the first error is reset.
class Builder {
public:
    Builder(Runtime& runtime, std::vector<std::unique_ptr<GameObject>>& roots)
        : m_Runtime(runtime), m_Roots(roots) {}

    // Runs both passes. Roots are appended one at a time, so a failure can leave earlier trees in
    // the list for Build to clear. ReadFields has to come last: FindObject searches m_Roots, and a
    // tree enters it only once it is whole.
    bool BuildAll(const Json& document) {
        if (!document.is_object())
            return Fail("", "a scene file is a JSON object");
        for (const auto& [key, value] : document.items())
            if (key != "objects")
                return Fail(JsonPointerAppend("", key), "unknown key '" + key + "'");
        auto objects = document.find("objects");
        if (objects == document.end())
            return true; // an empty scene
        if (!objects->is_array())
            return Fail("/objects", "expected an array of objects");
        for (std::size_t i = 0; i < objects->size(); ++i) {
            auto root = BuildObject((*objects)[i], "/objects/" + std::to_string(i), 1);
            if (!root)
                return false;
            m_Roots.push_back(std::move(root));
        }
        return ReadFields();
    }

    const std::string& Error() const { return m_Error; }

private:
    // Keeps the first message only and returns false, so a caller can record and fail in one
    // statement. An empty path means the document itself and is shown as "/", as in "/: a scene
    // file is a JSON object".
    bool Fail(const std::string& path, const std::string& message) {
        if (m_Error.empty())
            m_Error = (path.empty() ? std::string("/") : path) + ": " + message;
        return false;
    }

    // Builds one object and, by recursion, its subtree. Null means failure, and the owning
    // pointers on the way up then destroy what was built so far. The path grows with the
    // recursion: the third child of the first root is "/objects/0/children/2", at depth 2.
    std::unique_ptr<GameObject> BuildObject(const Json& json, const std::string& path, int depth) {
        if (!json.is_object()) {
            Fail(path, "expected an object");
            return nullptr;
        }
        // Deeper trees than any screen needs would only exhaust the stack of
        // the walks over the hierarchy.
        if (depth > MaxDepth) {
            Fail(path, "objects nested deeper than " + std::to_string(MaxDepth) + " levels");
            return nullptr;
        }
        static const char* const keys[] = {"name",       "active",  "layer", "dontDestroyOnLoad",
                                           "components", "children"};
        // Unknown keys are refused rather than skipped, so a misspelt "childern" is reported
        // instead of silently losing a subtree.
        for (const auto& [key, value] : json.items())
            if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys)) {
                Fail(JsonPointerAppend(path, key), "unknown key '" + key + "'");
                return nullptr;
            }
        auto name = json.find("name");
        if (name == json.end() || !name->is_string()) {
            Fail(path + "/name", "every object needs a name");
            return nullptr;
        }
        auto object = m_Runtime.CreateStaged(name->get<std::string>());
        // Depth 1 marks a root, the one place where dontDestroyOnLoad may be true.
        if (!ReadFlags(json, path, *object, depth == 1))
            return nullptr;
        if (!BuildComponents(json, path, *object))
            return nullptr;
        if (auto children = json.find("children"); children != json.end()) {
            if (!children->is_array()) {
                Fail(path + "/children", "expected an array of objects");
                return nullptr;
            }
            for (std::size_t i = 0; i < children->size(); ++i) {
                auto child =
                    BuildObject((*children)[i], path + "/children/" + std::to_string(i), depth + 1);
                if (!child)
                    return nullptr;
                // The child is complete, with its own subtree, before its ownership passes to the
                // parent.
                Runtime::AttachStaged(*object, std::move(child));
            }
        }
        return object;
    }

    // Applies the flags that are present; an absent key leaves the value the staged object was
    // created with. An explicit false for dontDestroyOnLoad is accepted on a child, as it asks for
    // nothing.
    bool ReadFlags(const Json& json, const std::string& path, GameObject& object, bool isRoot) {
        if (auto active = json.find("active"); active != json.end()) {
            if (!active->is_boolean())
                return Fail(path + "/active", "expected true or false");
            object.SetActive(active->get<bool>());
        }
        if (auto layer = json.find("layer"); layer != json.end()) {
            // The range is tested in 64 bits before narrowing: 4294967301 would become 5 as a
            // 32-bit int and pass for a valid layer.
            if (!layer->is_number_integer() || layer->get<std::int64_t>() < 0 ||
                layer->get<std::int64_t>() > 31)
                return Fail(path + "/layer", "expected an integer from 0 to 31");
            object.SetLayer(layer->get<int>());
        }
        if (auto keep = json.find("dontDestroyOnLoad"); keep != json.end()) {
            if (!keep->is_boolean())
                return Fail(path + "/dontDestroyOnLoad", "expected true or false");
            // The flag belongs to a whole tree; on a child it would say nothing.
            if (keep->get<bool>() && !isRoot)
                return Fail(path + "/dontDestroyOnLoad",
                            "only a root object can survive scene changes");
            if (keep->get<bool>())
                DontDestroyOnLoad(object);
        }
        return true;
    }

    // Adds the listed components to one object, in file order. The enabled flag is applied at
    // once, but fields are only queued, because they may refer to objects that do not exist yet.
    bool BuildComponents(const Json& json, const std::string& path, GameObject& object) {
        auto components = json.find("components");
        if (components == json.end())
            return true;
        if (!components->is_array())
            return Fail(path + "/components", "expected an array of components");
        // Lives as long as the loop over this object's entries, so the limit of one placement
        // entry applies per object.
        bool placed = false;
        for (std::size_t i = 0; i < components->size(); ++i) {
            const Json& entry = (*components)[i];
            std::string at = path + "/components/" + std::to_string(i);
            if (!entry.is_object())
                return Fail(at, "expected an object");
            for (const auto& [key, value] : entry.items())
                if (key != "type" && key != "fields" && key != "enabled")
                    return Fail(JsonPointerAppend(at, key), "unknown key '" + key + "'");
            auto type = entry.find("type");
            if (type == entry.end() || !type->is_string())
                return Fail(at + "/type", "every component needs a type");
            Component* component = AddComponent(object, type->get<std::string>(), at, placed);
            if (!component)
                return false;
            if (auto enabled = entry.find("enabled"); enabled != entry.end()) {
                if (!enabled->is_boolean())
                    return Fail(at + "/enabled", "expected true or false");
                component->SetEnabled(enabled->get<bool>());
            }
            // Takes the address of the node inside the document, not a copy, so the JSON must stay
            // unchanged while the entry is pending.
            if (auto fields = entry.find("fields"); fields != entry.end())
                m_Pending.push_back(PendingFields{component, &*fields, at + "/fields"});
        }
        return true;
    }

    // Returns the component an entry stands for. A placement type yields the object's own
    // Transform, turned into a RectTransform on request, while other types are added. The registry
    // is asked first so that it can supply the reason when a name is unknown.
    Component* AddComponent(GameObject& object, const std::string& type, const std::string& at,
                            bool& placed) {
        bool rect = type == "RectTransform" || type == "Engine.RectTransform";
        if (rect || type == "Transform" || type == "Engine.Transform") {
            // A RectTransform replaces the Transform, whose pending fields
            // would then point at a deleted component.
            if (std::exchange(placed, true)) {
                Fail(at + "/type", "a second Transform or RectTransform; an object has one");
                return nullptr;
            }
            return rect ? &object.UseRectTransform() : &object.GetTransform();
        }
        std::string why;
        if (!m_Runtime.Types().FindComponent(type, &why)) {
            Fail(at + "/type", why);
            return nullptr;
        }
        return object.AddComponent(type);
    }

    // The registered name: a table look-up, where TypeName() demangles.
    std::string OwnerName(const Component& component) const {
        // typeid on a reference to a polymorphic class gives the dynamic type, so the derived
        // component is looked up and not Component.
        return m_Runtime.Types().NameOf(std::type_index(typeid(component)));
    }

    // Fields are read once every object exists, so references may point forward.
    bool ReadFields() {
        for (const auto& pending : m_Pending) {
            // The reader calls back into Resolve for references, which is how a path in the JSON
            // reaches FindObject.
            SceneFieldReader reader(
                [this](const Json& value, TypedReferenceAccess& ref, std::string& error) {
                    return Resolve(value, ref, error);
                });
            Component* component = pending.component;
            if (!reader.Read(
                    *pending.fields, [component](FieldVisitor& v) { component->VisitFields(v); },
                    pending.path, OwnerName(*component)))
                return Fail(reader.ErrorPath(), reader.Error());
        }
        return true;
    }

    // Turns a reference value into a pointer and stores it through ref. Faults go into error
    // rather than to Fail, because the path of the field comes from the reader, and ReadFields
    // passes both on together.
    bool Resolve(const Json& value, TypedReferenceAccess& ref, std::string& error) {
        if (ref.IsAsset())
            return ResolveAsset(value, ref, error);
        std::string objectPath;
        std::string componentType;
        if (value.is_string()) {
            objectPath = value.get<std::string>();
        } else if (value.is_object() && value.contains("object") && value["object"].is_string()) {
            objectPath = value["object"].get<std::string>();
            if (auto c = value.find("component"); c != value.end()) {
                if (!c->is_string()) {
                    error = "\"component\" must name a component type";
                    return false;
                }
                componentType = c->get<std::string>();
            }
        } else {
            error = "expected an object path or {\"object\": path, \"component\": type}";
            return false;
        }
        GameObject* target = FindObject(objectPath);
        if (!target) {
            error = "no object at '" + objectPath + "'";
            return false;
        }
        if (ref.IsGameObject())
            return ref.Set(target);
        // A named type is looked up once; the placement names the object's own
        // Transform or RectTransform.
        const bool named = !componentType.empty();
        const bool placement = componentType == "Transform" || componentType == "RectTransform";
        // Also null when the named type is not registered; the loop then skips every candidate and
        // ends in the "has no" message.
        const auto* wanted =
            named && !placement ? m_Runtime.Types().FindComponent(componentType) : nullptr;
        for (const auto& component : target->Components()) {
            const Component& candidate = *component;
            // Either placement name selects the one component GetTransform returns; ref.Set then
            // decides whether the field takes it.
            if (placement && &candidate != &target->GetTransform())
                continue;
            if (named && !placement &&
                (!wanted || wanted->type != std::type_index(typeid(candidate))))
                continue;
            // A refused component is not an error, the search just moves on. Without a type name
            // this makes the first component the field accepts the target.
            if (ref.Set(component.get()))
                return true;
        }
        error = "'" + objectPath + "' has no " +
                (componentType.empty() ? std::string(ref.TargetType()) : componentType);
        return false;
    }

    bool ResolveAsset(const Json& value, TypedReferenceAccess& ref, std::string& error) {
        if (!value.is_string()) {
            error = "expected an asset path";
            return false;
        }
        Asset* asset =
            m_Runtime.GetAssets().Load(ref.TargetTypeInfo(), value.get<std::string>(), &error);
        return asset && ref.Set(asset);
    }

    // Splits "/Canvas/Panel/Title" into the root name "Canvas" and the rest "Panel/Title", which
    // Find looks up below that root. Leading slashes are optional, and "/Canvas" leaves the rest
    // empty and yields the root itself. Root names may repeat: a root that lacks the rest is
    // passed over for the next one of that name.
    GameObject* FindObject(std::string_view path) const {
        while (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
        auto slash = path.find('/');
        auto rootName = path.substr(0, slash);
        auto rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        for (const auto& root : m_Roots) {
            if (root->Name() != rootName)
                continue;
            if (rest.empty())
                return root.get();
            if (auto* found = root->Find(rest))
                return found;
        }
        // Only survivors: the rest of the current scene goes when this one
        // arrives, and may hold roots of the same name.
        for (const auto& root : m_Runtime.Roots()) {
            // A survivor already marked for destruction is skipped, as a reference to it would
            // outlast the object.
            if (root->Name() != rootName || !root->SurvivesSceneChange() ||
                root->IsDestroyRequested())
                continue;
            if (rest.empty())
                return root.get();
            if (auto* found = root->Find(rest))
                return found;
        }
        return nullptr;
    }

    Runtime& m_Runtime;
    std::vector<std::unique_ptr<GameObject>>& m_Roots;
    std::vector<PendingFields> m_Pending;
    std::string m_Error;
};

} // namespace

// A parse fault returns before roots is touched. A build fault empties the whole list, including
// anything the caller had put there before.
bool SceneLoader::Build(Runtime& runtime, const std::string& text, const std::string& file,
                        std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) {
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& e) {
        error = file + ": not valid JSON: " + DescribeJsonError(e);
        return false;
    }
    // The document is declared before the builder and outlives it, because the pending entries
    // point into its nodes.
    Builder builder(runtime, roots);
    if (!builder.BuildAll(document)) {
        error = file + ": " + builder.Error();
        roots.clear();
        return false;
    }
    return true;
}

} // namespace Engine
