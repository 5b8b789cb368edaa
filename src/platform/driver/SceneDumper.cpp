/*
 * Writes the scene, or one object's subtree, as indented text: a line per object, then its
 * components with their fields as JSON, then its children. Field values pass through two masking
 * steps before printing. Objects and components already marked for destruction are left out,
 * except a root passed in by the caller, which is printed unchecked.
 */
#include "platform/driver/SceneDumper.h"

#include <string>
#include <typeindex>

#include "platform/driver/TargetResolver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeName.h"

namespace Platform {

namespace {

// Works in place and recurses through objects and arrays, so a secret name deep inside a nested
// field is caught too.
void MaskSecrets(Engine::Json& json) {
    if (json.is_object()) {
        for (auto& [key, value] : json.items()) {
            if (value.is_string() && TargetResolver::IsSecretName(key))
                value = "<hidden>";
            else
                MaskSecrets(value);
        }
    } else if (json.is_array()) {
        for (auto& element : json)
            MaskSecrets(element);
    }
}

// Covers what the key name cannot show: the field is called "text", and only contentType marks it
// as a password. Needs a JSON object, as value() throws on other kinds.
void MaskPasswordField(Engine::Json& fields) {
    const Engine::Json contentType = fields.value("contentType", Engine::Json());
    if (contentType.is_string() &&
        contentType.get<std::string>().find("Password") != std::string::npos &&
        fields.contains("text"))
        fields["text"] = Engine::Json(std::string("<hidden>"));
}

std::string ActiveState(const Engine::GameObject& object) {
    if (object.ActiveInHierarchy())
        return "active";
    return object.ActiveSelf() ? "inactive (parent)" : "inactive";
}

} // namespace

void SceneDumper::Dump(std::ostream& out, const Engine::GameObject* root) const {
    if (root) {
        DumpObject(out, *root, 0);
        return;
    }
    out << "scene \"" << m_Runtime.ActiveSceneName() << "\"\n";
    for (const auto& object : m_Runtime.Roots())
        if (!object->IsDestroyRequested())
            DumpObject(out, *object, 0);
}

void SceneDumper::DumpObject(std::ostream& out, const Engine::GameObject& object, int depth) const {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    // Only a root gets the kept-across-scenes note; its children are printed without it.
    out << indent << object.Path() << "  [" << ActiveState(object)
        << (object.SurvivesSceneChange() && !object.Parent() ? ", kept across scenes" : "")
        << "]\n";
    for (const auto& component : object.Components()) {
        if (component->IsDestroyRequested())
            continue;
        // typeid on the dereferenced pointer looks up the concrete component class, not the base.
        const std::string type =
            Engine::ShortTypeName(m_Runtime.Types().NameOf(std::type_index(typeid(*component))));
        Engine::Json fields = TargetResolver::WriteFields(*component);
        // Both masks must run before the dump below; they change this local copy, not the
        // component.
        MaskSecrets(fields);
        MaskPasswordField(fields);
        out << indent << "  - " << type << (component->Enabled() ? "" : " (disabled)") << " "
            << fields.dump(-1, ' ', false, Engine::Json::error_handler_t::replace) << "\n";
    }
    for (const auto& child : object.Children())
        if (!child->IsDestroyRequested())
            DumpObject(out, *child, depth + 1);
}

} // namespace Platform
