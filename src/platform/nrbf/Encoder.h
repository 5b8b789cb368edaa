#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nrbf/NrbfTypes.h"

namespace Platform::Nrbf {

// Writes the records of a stream of the binary object-serialisation format,
// one call a record, in the order the caller makes them: the header, the
// libraries, each object record followed by its members' values (primitives
// in place for members typed as primitives, else a record each), the
// objects referenced, and the end record.
//
//     Encoder out;
//     out.WriteHeader(1);
//     out.WriteLibrary(2, "Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
//     out.WriteClassWithMembersAndTypes({1, "Score", {"value"}, {MemberType::Primitive(
//                                           PrimitiveType::Int32)}}, 2);
//     out.WritePrimitive(PrimitiveType::Int32, std::int64_t{12});
//     out.WriteEnd();
class Encoder {
public:
    struct ClassShape {
        std::int32_t objectId{0};
        std::string name;
        std::vector<std::string> memberNames;
        // One per member name; the records without member types ignore it.
        std::vector<MemberType> memberTypes;
    };

    // The header record; a file's header id is -1.
    void WriteHeader(std::int32_t rootId, std::int32_t headerId = -1);
    void WriteLibrary(std::int32_t libraryId, std::string_view name);
    void WriteClassWithMembersAndTypes(const ClassShape& shape, std::int32_t libraryId);
    void WriteSystemClassWithMembersAndTypes(const ClassShape& shape);
    void WriteClassWithMembers(const ClassShape& shape, std::int32_t libraryId);
    void WriteSystemClassWithMembers(const ClassShape& shape);
    // Another object of a class whose record has already been written.
    void WriteClassWithId(std::int32_t objectId, std::int32_t metadataId);
    // A value in place, without a record of its own: integers from int64_t,
    // uint64_t or bool, floating point from double, char and decimal as text.
    void WritePrimitive(PrimitiveType type, const Value& value);
    void WritePrimitiveTyped(PrimitiveType type, const Value& value);
    void WriteReference(std::int32_t objectId);
    void WriteNull();
    // `count` null members or elements in one record.
    void WriteNulls(std::int32_t count);
    void WriteString(std::int32_t objectId, std::string_view text);
    void WritePrimitiveArray(std::int32_t objectId, PrimitiveType type,
                             const std::vector<Value>& elements);
    void WriteEnd();

    const std::string& Bytes() const { return m_Bytes; }

private:
    void Tag(RecordType type);
    void Byte(std::uint8_t value);
    void Little(std::uint64_t value, int size);
    void Int32(std::int32_t value);
    void LengthPrefixedString(std::string_view text);
    void ClassInfo(const ClassShape& shape);
    void MemberTypeInfo(const ClassShape& shape);

    std::string m_Bytes;
};

} // namespace Platform::Nrbf
