/*
 * Appends stream records to one growing byte string, each public call adding its bytes at the end,
 * so call order is stream order. Multi-byte numbers pass through Little, and text other than a
 * single char through LengthPrefixedString. Nothing here tracks ids, member counts or whether a
 * record's values have followed it; the caller must keep these consistent.
 */
#include "platform/nrbf/Encoder.h"

#include <bit>
#include <cassert>

namespace Platform::Nrbf {

namespace {

// Converts whichever alternative is held: a double loses its fraction toward zero, and null, text
// or a reference gives 0. A large uint64_t may turn negative here, but its bits survive, and
// WritePrimitive writes only those bits.
std::int64_t AsInteger(const Value& value) {
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* u = std::get_if<std::uint64_t>(&value))
        return static_cast<std::int64_t>(*u);
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return 0;
}

double AsDouble(const Value& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    // Unsigned values are converted directly, because through AsInteger anything from 2^63 up
    // would become a negative double.
    if (const auto* u = std::get_if<std::uint64_t>(&value))
        return static_cast<double>(*u);
    return static_cast<double>(AsInteger(value));
}

// The view points into the value's own string, so it is valid only while that value lives; other
// alternatives give empty text.
std::string_view AsText(const Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? std::string_view(*text) : std::string_view();
}

} // namespace

void Encoder::Byte(std::uint8_t value) {
    m_Bytes.push_back(static_cast<char>(value));
}

// Writes the low `size` bytes, least significant first: 258 in 4 bytes becomes 02 01 00 00. Higher
// bytes are dropped, which lets a sign-extended negative fit a narrower field.
void Encoder::Little(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        Byte(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Encoder::Int32(std::int32_t value) {
    Little(static_cast<std::uint32_t>(value), 4);
}

void Encoder::Tag(RecordType type) {
    Byte(static_cast<std::uint8_t>(type));
}

void Encoder::LengthPrefixedString(std::string_view text) {
    auto length = static_cast<std::uint32_t>(text.size());
    // The length goes out seven bits at a time, lowest first, with the high bit set while more
    // follow. 300 gives AC 02: the low seven bits 2C with 80 added, then 300 >> 7 = 2. The length
    // counts bytes, not characters.
    while (length >= 0x80) {
        Byte(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    Byte(static_cast<std::uint8_t>(length));
    m_Bytes.append(text);
}

void Encoder::ClassInfo(const ClassShape& shape) {
    Int32(shape.objectId);
    LengthPrefixedString(shape.name);
    Int32(static_cast<std::int32_t>(shape.memberNames.size()));
    for (const auto& name : shape.memberNames)
        LengthPrefixedString(name);
}

void Encoder::MemberTypeInfo(const ClassShape& shape) {
    assert(shape.memberTypes.size() == shape.memberNames.size());
    // All the kind bytes come before any extra details, so the two loops can't be merged. Members
    // Int32, String and Boolean give 00 01 00, then 08 01; the string adds nothing to the second
    // part.
    for (const auto& type : shape.memberTypes)
        Byte(static_cast<std::uint8_t>(type.binaryType));
    for (const auto& type : shape.memberTypes) {
        switch (type.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            Byte(static_cast<std::uint8_t>(type.primitive));
            break;
        case BinaryType::SystemClass:
            LengthPrefixedString(type.className);
            break;
        case BinaryType::Class:
            LengthPrefixedString(type.className);
            Int32(type.libraryId);
            break;
        default:
            break;
        }
    }
}

void Encoder::WriteHeader(std::int32_t rootId, std::int32_t headerId) {
    Tag(RecordType::SerializedStreamHeader);
    Int32(rootId);
    Int32(headerId);
    Int32(1); // format version 1.0
    Int32(0);
}

void Encoder::WriteLibrary(std::int32_t libraryId, std::string_view name) {
    Tag(RecordType::BinaryLibrary);
    Int32(libraryId);
    LengthPrefixedString(name);
}

void Encoder::WriteClassWithMembersAndTypes(const ClassShape& shape, std::int32_t libraryId) {
    Tag(RecordType::ClassWithMembersAndTypes);
    ClassInfo(shape);
    MemberTypeInfo(shape);
    Int32(libraryId);
}

void Encoder::WriteSystemClassWithMembersAndTypes(const ClassShape& shape) {
    Tag(RecordType::SystemClassWithMembersAndTypes);
    ClassInfo(shape);
    MemberTypeInfo(shape);
}

// Without member types in the record, a reader can't tell a bare primitive, so primitive members
// need WritePrimitiveTyped.
void Encoder::WriteClassWithMembers(const ClassShape& shape, std::int32_t libraryId) {
    Tag(RecordType::ClassWithMembers);
    ClassInfo(shape);
    Int32(libraryId);
}

void Encoder::WriteSystemClassWithMembers(const ClassShape& shape) {
    Tag(RecordType::SystemClassWithMembers);
    ClassInfo(shape);
}

// `metadataId` is the object id of the earlier class record, whose names and types apply again;
// the values must follow in that record's member order.
void Encoder::WriteClassWithId(std::int32_t objectId, std::int32_t metadataId) {
    Tag(RecordType::ClassWithId);
    Int32(objectId);
    Int32(metadataId);
}

void Encoder::WritePrimitive(PrimitiveType type, const Value& value) {
    switch (type) {
    case PrimitiveType::Boolean:
        Byte(AsInteger(value) != 0 ? 1 : 0);
        break;
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
        // Signed and unsigned types share a case because two's complement gives them the same
        // bytes: SByte -1 and Byte 255 are both FF.
        Little(static_cast<std::uint64_t>(AsInteger(value)), 1);
        break;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        Little(static_cast<std::uint64_t>(AsInteger(value)), 2);
        break;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
        Little(static_cast<std::uint64_t>(AsInteger(value)), 4);
        break;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        Little(static_cast<std::uint64_t>(AsInteger(value)), 8);
        break;
    case PrimitiveType::Single:
        // Narrowing to float comes before taking the bits, as the field holds a 32-bit pattern:
        // 1.0 gives 00 00 80 3F.
        Little(std::bit_cast<std::uint32_t>(static_cast<float>(AsDouble(value))), 4);
        break;
    case PrimitiveType::Double:
        Little(std::bit_cast<std::uint64_t>(AsDouble(value)), 8);
        break;
    case PrimitiveType::Char:
        // A char has no length prefix, since the first byte of UTF-8 tells how many follow; the
        // text must therefore be exactly one character.
        m_Bytes.append(AsText(value));
        break;
    case PrimitiveType::Decimal:
        LengthPrefixedString(AsText(value));
        break;
    case PrimitiveType::Null:
    case PrimitiveType::String:
        assert(false && "not a primitive written in place");
        break;
    }
}

void Encoder::WritePrimitiveTyped(PrimitiveType type, const Value& value) {
    Tag(RecordType::MemberPrimitiveTyped);
    Byte(static_cast<std::uint8_t>(type));
    WritePrimitive(type, value);
}

void Encoder::WriteReference(std::int32_t objectId) {
    Tag(RecordType::MemberReference);
    Int32(objectId);
}

void Encoder::WriteNull() {
    Tag(RecordType::ObjectNull);
}

void Encoder::WriteNulls(std::int32_t count) {
    // The short form's count is a single byte, so 255 is the last to fit; 256 takes the four-byte
    // form.
    if (count < 256) {
        Tag(RecordType::ObjectNullMultiple256);
        Byte(static_cast<std::uint8_t>(count));
    } else {
        Tag(RecordType::ObjectNullMultiple);
        Int32(count);
    }
}

void Encoder::WriteString(std::int32_t objectId, std::string_view text) {
    Tag(RecordType::BinaryObjectString);
    Int32(objectId);
    LengthPrefixedString(text);
}

void Encoder::WritePrimitiveArray(std::int32_t objectId, PrimitiveType type,
                                  const std::vector<Value>& elements) {
    Tag(RecordType::ArraySinglePrimitive);
    Int32(objectId);
    Int32(static_cast<std::int32_t>(elements.size()));
    // The type is written once for the whole array, so elements follow untagged and each is
    // converted to that type.
    Byte(static_cast<std::uint8_t>(type));
    for (const auto& element : elements)
        WritePrimitive(type, element);
}

void Encoder::WriteEnd() {
    Tag(RecordType::MessageEnd);
}

} // namespace Platform::Nrbf
