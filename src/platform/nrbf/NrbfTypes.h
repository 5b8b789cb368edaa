#pragma once

// The values of the binary object-serialisation format [MS-NRBF]: the tags
// it writes before records, member types and primitives, and the objects a
// decoded stream holds.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform::Nrbf {

// The byte that opens every record.
enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// What a member (or an array element) holds: a primitive written in place,
// or a record of its own.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// The member type information of a class record: the kind, and for
// primitives and primitive arrays the primitive, for classes the type name
// (and for a class of a library, that library's id in the stream).
struct MemberType {
    BinaryType binaryType{BinaryType::Object};
    PrimitiveType primitive{PrimitiveType::Int32};
    std::string className;
    std::int32_t libraryId{0};

    static MemberType Primitive(PrimitiveType type) { return {BinaryType::Primitive, type, {}, 0}; }
    static MemberType PrimitiveArray(PrimitiveType type) {
        return {BinaryType::PrimitiveArray, type, {}, 0};
    }
    static MemberType SystemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Int32, std::move(name), 0};
    }
    static MemberType Class(std::string name, std::int32_t library) {
        return {BinaryType::Class, PrimitiveType::Int32, std::move(name), library};
    }
    static MemberType Of(BinaryType type) { return {type, PrimitiveType::Int32, {}, 0}; }
};

struct Null {
    bool operator==(const Null&) const = default;
};

// Another object of the stream, by its id.
struct Reference {
    std::int32_t id{0};
    bool operator==(const Reference&) const = default;
};

// One member or element: null, a primitive (integers by signedness, both
// floating-point types as double, a char as its UTF-8 text, a decimal as its
// text, TimeSpan and DateTime as their 64-bit words), or another object.
using Value = std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string, Reference>;

struct Member {
    std::string name;
    Value value;
};

struct ClassObject {
    std::string name;
    // The library's name; "mscorlib" for a system class record.
    std::string library;
    std::vector<Member> members;

    // The member of that name, none when the class has no such member.
    const Value* Find(std::string_view memberName) const {
        for (const auto& member : members)
            if (member.name == memberName)
                return &member.value;
        return nullptr;
    }
};

// An array of primitives, every element in place (all dimensions in a row).
struct PrimitiveArray {
    PrimitiveType type{PrimitiveType::Int32};
    std::vector<Value> elements;
};

// An array of objects or strings. Only the elements that are not null are
// kept, with their positions: a run of nulls costs a few bytes of the stream
// however long it is.
struct ObjectArray {
    struct Element {
        std::int64_t index{0};
        Value value;
    };
    std::int64_t length{0};
    std::vector<Element> elements;
};

struct StringObject {
    std::string text;
};

using Object = std::variant<ClassObject, PrimitiveArray, ObjectArray, StringObject>;

} // namespace Platform::Nrbf
