/*
 * Builds JSON from a field list, using a stack of targets that says where the next value goes.
 * Write pushes the root object and runs the list; leaves go straight to Put, while records, lists,
 * maps and optionals build a local value first and then put it into their parent. m_Targets and
 * m_Single are parallel and must be pushed and popped together.
 */
#include "platform/engine/SceneFieldWriter.h"

namespace Engine {

Json SceneFieldWriter::Write(const std::function<void(FieldVisitor&)>& visitFields) {
    Json root = Json::object();
    m_Targets = {&root};
    m_Single = {false};
    visitFields(*this);
    m_Targets.clear();
    m_Single.clear();
    return root;
}

// A single target is overwritten whole and the name ignored; otherwise the value is stored under
// its name in the object.
void SceneFieldWriter::Put(FieldName name, Json value) {
    if (m_Targets.empty())
        return;
    Json* target = m_Targets.back();
    if (m_Single.back())
        *target = std::move(value);
    else
        (*target)[std::string(name.name)] = std::move(value);
}

void SceneFieldWriter::Visit(FieldName name, EnumAccess& value) {
    for (const auto& e : value.Entries())
        if (e.value == value.Get())
            return Put(name, std::string(e.name));
    // A value without a named entry is written as its number.
    Put(name, value.Get());
}

void SceneFieldWriter::Visit(FieldName name, RecordAccess& value) {
    Json object = Json::object();
    m_Targets.push_back(&object);
    m_Single.push_back(false);
    value.VisitFields(*this);
    // The pop must come before Put, or the object would be stored into itself instead of its
    // parent.
    m_Targets.pop_back();
    m_Single.pop_back();
    Put(name, std::move(object));
}

void SceneFieldWriter::Visit(FieldName name, ListAccess& value) {
    Json array = Json::array();
    for (std::size_t i = 0; i < value.Size(); ++i) {
        // Stays null if the visit puts nothing, so the array keeps one slot per element.
        Json element;
        m_Targets.push_back(&element);
        m_Single.push_back(true);
        value.VisitElement(*this, i);
        m_Targets.pop_back();
        m_Single.pop_back();
        array.push_back(std::move(element));
    }
    Put(name, std::move(array));
}

void SceneFieldWriter::Visit(FieldName name, MapAccess& value) {
    Json object = Json::object();
    for (const auto& key : value.Keys()) {
        Json element;
        m_Targets.push_back(&element);
        m_Single.push_back(true);
        value.VisitValue(*this, key);
        m_Targets.pop_back();
        m_Single.pop_back();
        object[key] = std::move(element);
    }
    Put(name, std::move(object));
}

void SceneFieldWriter::Visit(FieldName name, OptionalAccess& value) {
    if (!value.HasValue())
        return Put(name, nullptr);
    Json element;
    m_Targets.push_back(&element);
    m_Single.push_back(true);
    value.VisitValue(*this);
    m_Targets.pop_back();
    m_Single.pop_back();
    Put(name, std::move(element));
}

void SceneFieldWriter::Visit(FieldName name, ReferenceAccess& value) {
    auto* typed = dynamic_cast<TypedReferenceAccess*>(&value);
    if (!typed || !m_Writer || !value.Get())
        return Put(name, nullptr);
    Put(name, m_Writer(*typed));
}

} // namespace Engine
