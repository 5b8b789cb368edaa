/*
 * Turns visited fields into a JSON tree, from the leaves up. Each nested value is built by a fresh
 * writer in Nested, moved out, and then placed by Put in the parent's object or result.
 */
#include "platform/json/RecordWriter.h"

namespace Platform {

void RecordWriter::Put(Engine::FieldName name, Json value) {
    if (m_Object && !name.name.empty()) {
        (*m_Object)[std::string(name.name)] = std::move(value);
        return;
    }
    m_Result = std::move(value);
}

// The inner writer starts without a current object, so an unnamed value lands in its m_Result; if
// nothing is visited, the result is null.
template <class Fn> RecordWriter::Json RecordWriter::Nested(Fn&& visit) {
    RecordWriter inner;
    visit(inner);
    return std::move(inner.m_Result);
}

void RecordWriter::Visit(Engine::FieldName name, Engine::EnumAccess& value) {
    Put(name, value.Get());
}

void RecordWriter::Visit(Engine::FieldName name, Engine::RecordAccess& value) {
    Put(name, Nested([&](RecordWriter& inner) {
            // The object must exist before m_Object points at it, so that named fields become its
            // members; a record without fields still gives {} rather than null.
            inner.m_Result = Json::object();
            inner.m_Object = &inner.m_Result;
            value.VisitFields(inner);
        }));
}

void RecordWriter::Visit(Engine::FieldName name, Engine::ListAccess& value) {
    Json array = Json::array();
    for (std::size_t i = 0; i < value.Size(); ++i)
        array.push_back(Nested([&](RecordWriter& inner) { value.VisitElement(inner, i); }));
    Put(name, std::move(array));
}

void RecordWriter::Visit(Engine::FieldName name, Engine::MapAccess& value) {
    Json object = Json::object();
    // ordered_json keeps insertion order, so members appear in the order Keys() gives them.
    for (const auto& key : value.Keys())
        object[key] = Nested([&](RecordWriter& inner) { value.VisitValue(inner, key); });
    Put(name, std::move(object));
}

void RecordWriter::Visit(Engine::FieldName name, Engine::OptionalAccess& value) {
    if (!value.HasValue())
        return Put(name, nullptr);
    Put(name, Nested([&](RecordWriter& inner) { value.VisitValue(inner); }));
}

void RecordWriter::Visit(Engine::FieldName name, Engine::ReferenceAccess&) {
    Put(name, nullptr);
}

} // namespace Platform
