/*
 * Resolves a parsed target against the live objects of a runtime, giving a status with a message,
 * a JSON value, an entry count and the object or component reached. Resolve picks the starting
 * point: an object path, a static field table or the first living component of a type. A Navigator
 * then holds the steps, and two visitors take turns: FindVisitor looks for a field by name,
 * TakeVisitor captures what was found or goes one level deeper. They all write into the same
 * result. Values are read through the scene writer and rounded by Tidy.
 */
#include "platform/driver/TargetResolver.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <typeindex>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LeafFieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneFieldWriter.h"

namespace Platform {

namespace {

using Engine::FieldName;
using Engine::FieldVisitor;
using Engine::Json;
using Status = ResolvedTarget::Status;

// Spells a reference as JSON: null for none, a path for a game object or asset. A component is
// given by the path of its game object, so two components on one object read the same.
Json ReferenceJson(Engine::ReferenceAccess& ref) {
    Engine::Object* object = ref.Get();
    if (!object)
        return nullptr;
    if (auto* go = dynamic_cast<Engine::GameObject*>(object))
        return go->Path();
    if (auto* component = dynamic_cast<Engine::Component*>(object))
        return component->GetGameObject().Path();
    if (auto* asset = dynamic_cast<Engine::Asset*>(object))
        return asset->Path();
    return object->Name();
}

// Shared by Capture and WriteFields so that a reference reads the same alone or inside a larger
// value.
Engine::SceneFieldWriter MakeWriter() {
    return Engine::SceneFieldWriter(
        [](Engine::TypedReferenceAccess& ref) { return ReferenceJson(ref); });
}

// One step of a field path: a field name, or an index / key in brackets.
struct Step {
    // Set for text from brackets. It stays text because only the container reached tells whether
    // it is a list index or a map key.
    bool isIndex{false};
    std::string text;
};

// Walks the steps through the field lists. Each visitor class handles one
// moment: finding a named field, or taking the value that was reached.
class Navigator {
public:
    Navigator(const TargetResolver& resolver, std::vector<Step> steps, ResolvedTarget& out)
        : m_Resolver(resolver), m_Steps(std::move(steps)), m_Out(out) {}

    // Steps from `index` on, starting in the fields of `object`.
    void FromObject(Engine::Object& object, std::size_t index, const std::string& owner);
    // Steps from `index` on, in the fields that `visit` lists.
    void InFields(const std::function<void(FieldVisitor&)>& visit, std::size_t index,
                  const std::string& owner, Engine::Object* fallbackObject = nullptr);

    bool AtEnd(std::size_t index) const { return index >= m_Steps.size(); }
    const Step& At(std::size_t index) const { return m_Steps[index]; }
    ResolvedTarget& Out() { return m_Out; }
    const TargetResolver& Resolver() const { return m_Resolver; }

    // For a target that fits the types but has nothing there now: an index past the end, an absent
    // key, an empty optional or reference.
    void Missing(std::string message) {
        m_Out.status = Status::Missing;
        m_Out.message = std::move(message);
    }
    // For a target whose steps do not fit what they reach, such as a name applied to a list.
    void Error(std::string message) {
        m_Out.status = Status::Error;
        m_Out.message = std::move(message);
    }
    void Found() { m_Out.status = Status::Found; }

private:
    const TargetResolver& m_Resolver;
    std::vector<Step> m_Steps;
    ResolvedTarget& m_Out;
};

// Takes the value reached after step `index - 1` and goes on with `index`.
class TakeVisitor final : public Engine::LeafFieldVisitor<TakeVisitor> {
public:
    TakeVisitor(Navigator& nav, std::size_t index, std::string label)
        : m_Nav(nav), m_Index(index), m_Label(std::move(label)) {}

    using LeafFieldVisitor::Visit;

    // A leaf must be the last step: in Type.count.x the x is still left when count is reached,
    // which is an error.
    template <class T> void VisitLeaf(FieldName, T& value) {
        if (!m_Nav.AtEnd(m_Index))
            return m_Nav.Error("'" + m_Label + "' has no field or entry '" +
                               m_Nav.At(m_Index).text + "'");
        Capture(value);
    }

    void Visit(FieldName n, Engine::EnumAccess& v) override { VisitLeaf(n, v); }

    // A record uses up no step itself: the current one names a field in it, so the same index goes
    // on to InFields. No fallback object is given, so component types are not tried here.
    void Visit(FieldName n, Engine::RecordAccess& v) override {
        if (m_Nav.AtEnd(m_Index))
            return Capture(v);
        if (m_Nav.At(m_Index).isIndex)
            return m_Nav.Error("'" + m_Label + "' is a record, not a list or map");
        (void)n;
        m_Nav.InFields([&v](FieldVisitor& inner) { v.VisitFields(inner); }, m_Index, m_Label);
    }

    void Visit(FieldName, Engine::ListAccess& v) override {
        // The count belongs to the final value only. It is set before the end check and cleared
        // when the walk goes on, so Type.items has one and Type.items[0].name has not.
        m_Nav.Out().count = v.Size();
        if (m_Nav.AtEnd(m_Index))
            return Capture(v);
        m_Nav.Out().count.reset();
        const Step& step = m_Nav.At(m_Index);
        if (!step.isIndex)
            return m_Nav.Error("'" + m_Label + "' is a list; index it before '." + step.text + "'");
        std::size_t position = 0;
        const char* end = step.text.data() + step.text.size();
        // All of the text must be digits that fit: 2x stops early, and -1 does not parse as an
        // unsigned position.
        auto [ptr, ec] = std::from_chars(step.text.data(), end, position);
        if (ec != std::errc() || ptr != end)
            return m_Nav.Error("'" + step.text + "' is not a list index of '" + m_Label + "'");
        if (position >= v.Size())
            return m_Nav.Missing("index " + step.text + " of " + m_Label + " is out of range (" +
                                 std::to_string(v.Size()) + " entries)");
        TakeVisitor element(m_Nav, m_Index + 1, m_Label + "[" + step.text + "]");
        v.VisitElement(element, position);
    }

    void Visit(FieldName, Engine::MapAccess& v) override {
        const auto keys = v.Keys();
        m_Nav.Out().count = keys.size();
        if (m_Nav.AtEnd(m_Index))
            return Capture(v);
        m_Nav.Out().count.reset();
        const Step& step = m_Nav.At(m_Index);
        if (!step.isIndex)
            return m_Nav.Error("'" + m_Label + "' is a map; pick a key before '." + step.text +
                               "'");
        if (std::find(keys.begin(), keys.end(), step.text) == keys.end())
            return m_Nav.Missing("no key '" + step.text + "' in " + m_Label + " (" +
                                 std::to_string(keys.size()) + " entries)");
        TakeVisitor value(m_Nav, m_Index + 1, m_Label + "[" + step.text + "]");
        v.VisitValue(value, step.text);
    }

    void Visit(FieldName, Engine::OptionalAccess& v) override {
        // At the end of the walk an empty optional is found with a null value, so it can be
        // compared with none; with steps left there is nothing to enter.
        if (!v.HasValue()) {
            if (m_Nav.AtEnd(m_Index)) {
                m_Nav.Out().value = nullptr;
                return m_Nav.Found();
            }
            return m_Nav.Missing(m_Label + " is none");
        }
        // Transparent: the steps go on into the value it holds.
        TakeVisitor inner(m_Nav, m_Index, m_Label);
        v.VisitValue(inner);
    }

    void Visit(FieldName, Engine::ReferenceAccess& v) override {
        Engine::Object* target = v.Get();
        // A target ending in a reference gives the live object as well as its JSON. A component
        // fills in its game object too; a null reference is still found, with a null value.
        if (m_Nav.AtEnd(m_Index)) {
            m_Nav.Out().value = ReferenceJson(v);
            if (auto* go = dynamic_cast<Engine::GameObject*>(target))
                m_Nav.Out().object = go;
            if (auto* component = dynamic_cast<Engine::Component*>(target)) {
                m_Nav.Out().component = component;
                m_Nav.Out().object = &component->GetGameObject();
            }
            return m_Nav.Found();
        }
        if (!target)
            return m_Nav.Missing(m_Label + " is none");
        if (m_Nav.At(m_Index).isIndex)
            return m_Nav.Error("'" + m_Label + "' is a reference, not a list or map");
        m_Nav.FromObject(*target, m_Index, m_Label);
    }

private:
    template <class T> void Capture(T& value) {
        Engine::SceneFieldWriter writer = MakeWriter();
        // The writer works on named fields, so the bare value is written under a throwaway name
        // and taken out again.
        Json written = writer.Write([&value](FieldVisitor& w) { w.Visit(FieldName("v"), value); });
        m_Nav.Out().value = written["v"];
        TargetResolver::Tidy(*m_Nav.Out().value);
        m_Nav.Found();
    }

    Navigator& m_Nav;
    std::size_t m_Index;
    std::string m_Label;
};

// Finds the field named `name` (or, with an empty name, the next value
// visited) and hands it to a TakeVisitor.
class FindVisitor final : public Engine::AnyFieldVisitor<FindVisitor> {
public:
    FindVisitor(Navigator& nav, std::size_t next, std::string name, std::string label)
        : m_Nav(nav), m_Next(next), m_Name(std::move(name)), m_Label(std::move(label)) {}

    bool Found() const { return m_Found; }

    // The first field with the name wins and later ones are skipped. The value is used at once
    // because some fields are visited as short-lived locals, see Navigator::FromObject.
    template <class T> void VisitAny(FieldName n, T& value) {
        if (m_Found || n.name != m_Name)
            return;
        m_Found = true;
        if (m_Nav.AtEnd(m_Next) && TargetResolver::IsSecretName(m_Name))
            m_Nav.Out().secret = true;
        TakeVisitor take(m_Nav, m_Next, m_Label);
        take.Visit(n, value);
    }

private:
    Navigator& m_Nav;
    std::size_t m_Next;
    std::string m_Name;
    std::string m_Label;
    bool m_Found{false};
};

// The index must be below the number of steps; callers check AtEnd or start at 0 with at least one
// step.
void Navigator::InFields(const std::function<void(FieldVisitor&)>& visit, std::size_t index,
                         const std::string& owner, Engine::Object* fallbackObject) {
    const Step& step = m_Steps[index];
    FindVisitor find(*this, index + 1, step.text, owner + "." + step.text);
    visit(find);
    // Found means the name matched, not that the walk succeeded: the outcome, even a failure
    // deeper down, is already in the result and must not be overwritten.
    if (find.Found())
        return;
    // A reference's object: the name may also be a component type on it.
    if (fallbackObject) {
        Engine::GameObject* go = dynamic_cast<Engine::GameObject*>(fallbackObject);
        if (auto* component = dynamic_cast<Engine::Component*>(fallbackObject))
            go = &component->GetGameObject();
        if (go) {
            // The object's own fields come first, so a field hides a component type of the same
            // name. With Type.ref.Other.speed, Other is looked up as a component on the game
            // object that ref leads to, and speed in that component's fields.
            if (Engine::Component* sibling = m_Resolver.ComponentOn(*go, step.text)) {
                if (AtEnd(index + 1)) {
                    m_Out.component = sibling;
                    m_Out.object = go;
                    m_Out.value = TargetResolver::WriteFields(*sibling);
                    return Found();
                }
                return FromObject(*sibling, index + 1, owner + "." + step.text);
            }
        }
    }
    Error("no field '" + step.text + "' in " + owner);
}

// Passes the object on as fallback, so a name that is no field of it may still name a component
// type on the same game object.
void Navigator::FromObject(Engine::Object& object, std::size_t index, const std::string& owner) {
    if (auto* go = dynamic_cast<Engine::GameObject*>(&object)) {
        // A game object's own state, read as fields (copies: not written back).
        InFields(
            [go](FieldVisitor& v) {
                // The visitor takes plain references, so each getter's result needs a local to
                // bind to; it lives only until this visit ends.
                std::string name = go->Name();
                bool activeSelf = go->ActiveSelf();
                bool activeInHierarchy = go->ActiveInHierarchy();
                std::int32_t layer = go->Layer();
                Engine::Field(v, "name", name);
                Engine::Field(v, "activeSelf", activeSelf);
                Engine::Field(v, "activeInHierarchy", activeInHierarchy);
                Engine::Field(v, "layer", layer);
            },
            index, owner, &object);
        return;
    }
    InFields([&object](FieldVisitor& v) { object.VisitFields(v); }, index, owner, &object);
}

// Flattens segments into steps: Type.items[2].name from segment 1 on becomes items, index 2, name.
std::vector<Step> StepsFrom(const TargetPath& target, std::size_t firstSegment) {
    std::vector<Step> steps;
    for (std::size_t i = firstSegment; i < target.segments.size(); ++i) {
        steps.push_back(Step{false, target.segments[i].name});
        for (const auto& index : target.segments[i].indexes)
            steps.push_back(Step{true, index});
    }
    return steps;
}

std::string JoinNames(const TargetPath& target, std::size_t count) {
    std::string name;
    for (std::size_t i = 0; i < count; ++i)
        name += (i ? "." : "") + target.segments[i].name;
    return name;
}

// Whether the field list lists a field of this name.
bool Lists(const std::function<void(FieldVisitor&)>& fields, const std::string& name) {
    struct Lister final : FieldVisitor {
        std::string wanted;
        bool found{false};
        // Compares names only; fields nested inside a record or list are not searched.
        void Check(FieldName n) { found = found || n.name == wanted; }
        void Visit(FieldName n, bool&) override { Check(n); }
        void Visit(FieldName n, std::int32_t&) override { Check(n); }
        void Visit(FieldName n, std::int64_t&) override { Check(n); }
        void Visit(FieldName n, float&) override { Check(n); }
        void Visit(FieldName n, double&) override { Check(n); }
        void Visit(FieldName n, std::string&) override { Check(n); }
        void Visit(FieldName n, glm::vec2&) override { Check(n); }
        void Visit(FieldName n, glm::vec3&) override { Check(n); }
        void Visit(FieldName n, glm::vec4&) override { Check(n); }
        void Visit(FieldName n, glm::quat&) override { Check(n); }
        void Visit(FieldName n, Engine::EnumAccess&) override { Check(n); }
        void Visit(FieldName n, Engine::RecordAccess&) override { Check(n); }
        void Visit(FieldName n, Engine::ListAccess&) override { Check(n); }
        void Visit(FieldName n, Engine::MapAccess&) override { Check(n); }
        void Visit(FieldName n, Engine::OptionalAccess&) override { Check(n); }
        void Visit(FieldName n, Engine::ReferenceAccess&) override { Check(n); }
    } lister;
    lister.wanted = name;
    fields(lister);
    return lister.found;
}

} // namespace

// Case is ignored and the word may stand anywhere in the name, so authToken and PasswordHint both
// count.
bool TargetResolver::IsSecretName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view word : {"password", "secret", "token"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

void TargetResolver::Tidy(Json& json) {
    if (json.is_number_float()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", json.get<double>());
        json = std::strtod(text, nullptr);
    } else if (json.is_structured()) {
        for (auto& element : json)
            Tidy(element);
    }
}

Json TargetResolver::WriteFields(Engine::Object& object) {
    Engine::SceneFieldWriter writer = MakeWriter();
    Json fields = writer.Write([&object](FieldVisitor& v) { object.VisitFields(v); });
    Tidy(fields);
    return fields;
}

// Writes out the whole object to read one field. No result means no such field, while a field
// written as null gives a JSON null.
std::optional<Json> TargetResolver::ReadField(Engine::Object& object, std::string_view name) {
    Json all = WriteFields(object);
    auto it = all.find(std::string(name));
    if (it == all.end())
        return std::nullopt;
    return *it;
}

// Exact type only: a component of a derived class does not match, and an unregistered name matches
// nothing.
bool TargetResolver::IsOfType(const Engine::Component& component, std::string_view typeName) const {
    const auto* type = m_Runtime.Types().FindComponent(typeName);
    return type && std::type_index(typeid(component)) == type->type;
}

Engine::Component* TargetResolver::ComponentOn(const Engine::GameObject& object,
                                               std::string_view typeName) const {
    const auto* type = m_Runtime.Types().FindComponent(typeName);
    if (!type)
        return nullptr;
    for (const auto& component : object.Components())
        if (!component->IsDestroyRequested() && std::type_index(typeid(*component)) == type->type)
            return component.get();
    return nullptr;
}

Engine::Component* TargetResolver::FirstLiving(std::string_view typeName) const {
    const auto* type = m_Runtime.Types().FindComponent(typeName);
    if (!type)
        return nullptr;
    Engine::Component* found = nullptr;
    // Returning leaves only the callback, not the walk, so the check on found makes the remaining
    // objects pass without overwriting the first hit.
    m_Runtime.ForEachObject([&](Engine::GameObject& object) {
        if (found || object.IsDestroyRequested())
            return;
        for (const auto& component : object.Components())
            if (!component->IsDestroyRequested() &&
                std::type_index(typeid(*component)) == type->type) {
                found = component.get();
                return;
            }
    });
    return found;
}

ResolvedTarget TargetResolver::Resolve(const TargetPath& target) const {
    ResolvedTarget out;
    if (target.isObjectPath) {
        std::string path;
        for (const auto& name : target.objectNames)
            path += "/" + name;
        Engine::GameObject* object = m_Runtime.Find(path);
        if (!object) {
            out.status = Status::Missing;
            out.message = "no object at " + path;
            return out;
        }
        out.status = Status::Found;
        out.object = object;
        return out;
    }

    // The longest leading run of names that is a registered type or a statics
    // table: qualified names hold dots themselves.
    const auto& types = m_Runtime.Types();
    // For A.B.c this tries A.B.c, then A.B, then A. The unsigned count stops at 0 without
    // wrapping, and a path without segments skips the loop.
    for (std::size_t count = target.segments.size(); count >= 1; --count) {
        // A bracket belongs to a field, so a run ending in one is no type name: Type.items[0]
        // leaves only Type to try.
        if (!target.segments[count - 1].indexes.empty())
            continue;
        const std::string name = JoinNames(target, count);
        const auto* statics = types.FindStatics(name);
        const auto* componentType = types.FindComponent(name);
        if (!statics && !componentType)
            continue;
        const bool hasField = count < target.segments.size();
        // When a name has both a static table and a component type, a static field wins if the
        // table lists it, and otherwise the component is used. With a table alone, InFields
        // reports an unknown field.
        if (statics && hasField &&
            (!componentType || Lists(*statics, target.segments[count].name))) {
            Navigator nav(*this, StepsFrom(target, count), out);
            nav.InFields(*statics, 0, name);
            return out;
        }
        if (!componentType) {
            out.status = Status::Error;
            out.message = "'" + name + "' is a class; name one of its static fields";
            return out;
        }
        Engine::Component* component = FirstLiving(name);
        if (!component) {
            // A misspelt field is a mistake even before the component lives:
            // a fresh one of the type tells its field names.
            auto prototype = types.Create(name);
            // Only the first field name is checked on the prototype; later steps are not looked at
            // until a component lives.
            if (hasField && prototype &&
                !Lists([&](FieldVisitor& v) { prototype->VisitFields(v); },
                       target.segments[count].name)) {
                out.status = Status::Error;
                out.message = "no field '" + target.segments[count].name + "' in " + name;
                return out;
            }
            out.status = Status::Missing;
            out.message = "no living " + name;
            return out;
        }
        if (!hasField) {
            out.status = Status::Found;
            out.component = component;
            out.object = &component->GetGameObject();
            out.value = WriteFields(*component);
            return out;
        }
        // No fallback object here: the step after a type name must be one of its own fields.
        Navigator nav(*this, StepsFrom(target, count), out);
        nav.InFields([component](FieldVisitor& v) { component->VisitFields(v); }, 0, name);
        return out;
    }

    const std::string first = target.segments.empty() ? target.text : target.segments[0].name;
    std::string ambiguity;
    // Called again only for its message, which tells an ambiguous name from an unknown one.
    types.FindComponent(first, &ambiguity);
    out.status = Status::Error;
    if (ambiguity.rfind("ambiguous", 0) == 0)
        out.message = ambiguity;
    else
        out.message = "no component or static field table named '" + first + "'";
    return out;
}

} // namespace Platform
