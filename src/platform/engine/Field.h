#pragma once

// The single field list of components and records. A class lists its fields
// once in VisitFields(FieldVisitor&); the scene loader, Instantiate, the JSON
// readers and writer, the driver's `value` and `dump`, and the inspector all
// walk that same list with their own visitor.
//
//     void VisitFields(Engine::FieldVisitor& v) override {
//         Base::VisitFields(v);
//         Engine::Field(v, "m_Speed", m_Speed);
//         Engine::Field(v, {"Name", "name"}, Name);   // declared JSON name
//     }

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

class Object;
class FieldVisitor;

// Member name (scene files, driver targets, exact-name JSON) and an optional
// declared JSON name used by the lenient reader in its place.
struct FieldName {
    std::string_view name;
    std::string_view jsonName{};

    FieldName(const char* n) : name(n) {}
    FieldName(std::string_view n) : name(n) {}
    FieldName(std::string_view n, std::string_view json) : name(n), jsonName(json) {}

    std::string_view JsonName() const { return jsonName.empty() ? name : jsonName; }
};

struct EnumEntry {
    std::string_view name;
    std::int64_t value;
};

// Specialise next to an enumeration to make it a field type:
//     template <> struct Engine::EnumInfo<Verbs> {
//         static constexpr EnumEntry entries[] = {{"PUT", 0}, {"GET", 1}};
//     };
template <class E> struct EnumInfo;

class EnumAccess {
public:
    virtual ~EnumAccess() = default;
    virtual std::int64_t Get() const = 0;
    virtual void Set(std::int64_t value) = 0;
    virtual std::span<const EnumEntry> Entries() const = 0;
};

// A nested record: anything with VisitFields(FieldVisitor&).
class RecordAccess {
public:
    virtual ~RecordAccess() = default;
    virtual void VisitFields(FieldVisitor& visitor) = 0;
};

// std::vector<T> and friends. Elements are visited with an empty name.
class ListAccess {
public:
    virtual ~ListAccess() = default;
    virtual std::size_t Size() const = 0;
    virtual void Resize(std::size_t size) = 0;
    virtual void VisitElement(FieldVisitor& visitor, std::size_t index) = 0;
};

// Maps keyed by string, in key order (std::map) or insertion order.
class MapAccess {
public:
    virtual ~MapAccess() = default;
    virtual std::vector<std::string> Keys() const = 0;
    virtual void Clear() = 0;
    // Visits the value under key, inserting a default value first if absent.
    virtual void VisitValue(FieldVisitor& visitor, const std::string& key) = 0;
};

// A value that may be none.
class OptionalAccess {
public:
    virtual ~OptionalAccess() = default;
    virtual bool HasValue() const = 0;
    virtual void Reset() = 0;
    // Visits the value, constructing a default one first if there is none.
    virtual void VisitValue(FieldVisitor& visitor) = 0;
};

// A weak reference to an engine object (a game object, a component, an asset).
// The engine defines the concrete handle types and their FieldTraits.
class ReferenceAccess {
public:
    virtual ~ReferenceAccess() = default;
    // The referenced C++ type's engine name, for error messages and dumps.
    virtual std::string_view TargetType() const = 0;
    virtual Object* Get() const = 0;
    // Returns false when the object is not of the referenced type.
    virtual bool Set(Object* object) = 0;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Visit(FieldName name, bool& value) = 0;
    virtual void Visit(FieldName name, std::int32_t& value) = 0;
    virtual void Visit(FieldName name, std::int64_t& value) = 0;
    virtual void Visit(FieldName name, float& value) = 0;
    virtual void Visit(FieldName name, double& value) = 0;
    virtual void Visit(FieldName name, std::string& value) = 0;
    virtual void Visit(FieldName name, glm::vec2& value) = 0;
    virtual void Visit(FieldName name, glm::vec3& value) = 0;
    virtual void Visit(FieldName name, glm::vec4& value) = 0; // also colours (r, g, b, a)
    virtual void Visit(FieldName name, glm::quat& value) = 0;
    virtual void Visit(FieldName name, EnumAccess& value) = 0;
    virtual void Visit(FieldName name, RecordAccess& value) = 0;
    virtual void Visit(FieldName name, ListAccess& value) = 0;
    virtual void Visit(FieldName name, MapAccess& value) = 0;
    virtual void Visit(FieldName name, OptionalAccess& value) = 0;
    virtual void Visit(FieldName name, ReferenceAccess& value) = 0;
};

// FieldTraits<T>::Visit(visitor, name, value) turns a member of type T into one
// of the visitor's calls. Specialise it for new handle types.
template <class T, class = void> struct FieldTraits;

template <class T> void Field(FieldVisitor& visitor, FieldName name, T& value) {
    FieldTraits<T>::Visit(visitor, name, value);
}

template <class T>
concept DirectField = std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, glm::vec2> ||
    std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat>;

template <DirectField T> struct FieldTraits<T> {
    static void Visit(FieldVisitor& visitor, FieldName name, T& value) {
        visitor.Visit(name, value);
    }
};

template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    struct Access final : EnumAccess {
        E& ref;
        explicit Access(E& r) : ref(r) {}
        std::int64_t Get() const override { return static_cast<std::int64_t>(ref); }
        void Set(std::int64_t v) override { ref = static_cast<E>(v); }
        std::span<const EnumEntry> Entries() const override { return EnumInfo<E>::entries; }
    };
    static void Visit(FieldVisitor& visitor, FieldName name, E& value) {
        Access access(value);
        visitor.Visit(name, access);
    }
};

template <class T>
concept Record = requires(T& t, FieldVisitor& v) {
    t.VisitFields(v);
}
&&!std::is_polymorphic_v<T>;

template <Record T> struct FieldTraits<T> {
    struct Access final : RecordAccess {
        T& ref;
        explicit Access(T& r) : ref(r) {}
        void VisitFields(FieldVisitor& visitor) override { ref.VisitFields(visitor); }
    };
    static void Visit(FieldVisitor& visitor, FieldName name, T& value) {
        Access access(value);
        visitor.Visit(name, access);
    }
};

template <class T> struct FieldTraits<std::vector<T>> {
    struct Access final : ListAccess {
        std::vector<T>& ref;
        explicit Access(std::vector<T>& r) : ref(r) {}
        std::size_t Size() const override { return ref.size(); }
        void Resize(std::size_t size) override { ref.resize(size); }
        void VisitElement(FieldVisitor& visitor, std::size_t index) override {
            Field(visitor, FieldName(std::string_view{}), ref.at(index));
        }
    };
    static void Visit(FieldVisitor& visitor, FieldName name, std::vector<T>& value) {
        Access access(value);
        visitor.Visit(name, access);
    }
};

template <class M> struct StringMapAccess final : MapAccess {
    M& ref;
    explicit StringMapAccess(M& r) : ref(r) {}
    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        keys.reserve(ref.size());
        for (const auto& [key, value] : ref)
            keys.push_back(key);
        return keys;
    }
    void Clear() override { ref.clear(); }
    void VisitValue(FieldVisitor& visitor, const std::string& key) override {
        Field(visitor, FieldName(std::string_view(key)), ref[key]);
    }
};

template <class T> struct FieldTraits<std::map<std::string, T>> {
    static void Visit(FieldVisitor& visitor, FieldName name, std::map<std::string, T>& value) {
        StringMapAccess<std::map<std::string, T>> access(value);
        visitor.Visit(name, access);
    }
};

template <class T> struct FieldTraits<std::unordered_map<std::string, T>> {
    static void Visit(FieldVisitor& visitor, FieldName name,
                      std::unordered_map<std::string, T>& value) {
        StringMapAccess<std::unordered_map<std::string, T>> access(value);
        visitor.Visit(name, access);
    }
};

template <class T> struct FieldTraits<std::optional<T>> {
    struct Access final : OptionalAccess {
        std::optional<T>& ref;
        explicit Access(std::optional<T>& r) : ref(r) {}
        bool HasValue() const override { return ref.has_value(); }
        void Reset() override { ref.reset(); }
        void VisitValue(FieldVisitor& visitor) override {
            if (!ref)
                ref.emplace();
            Field(visitor, FieldName(std::string_view{}), *ref);
        }
    };
    static void Visit(FieldVisitor& visitor, FieldName name, std::optional<T>& value) {
        Access access(value);
        visitor.Visit(name, access);
    }
};

} // namespace Engine
