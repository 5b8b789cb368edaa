/*
 * Checks the encoder's output byte for byte against expected streams written as literals, without
 * using the decoder, so a mistake shared by both classes cannot hide here. Two parameterized
 * suites cover whole records and bare primitive values: each case runs against a fresh Encoder and
 * its output is compared as hex. A final test covers the string length prefix.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/nrbf/Encoder.h"
#include "platform/nrbf/NrbfTestBytes.h"

using namespace Platform::Nrbf;
using NrbfTest::Bytes;
using NrbfTest::Hex;

namespace {

// The callback makes one call on an empty encoder, so the expected text describes that record
// alone, with no header before it or end record after it.
struct RecordCase {
    const char* name;
    std::function<void(Encoder&)> write;
    const char* expected; // hex, laid out from the format's record tables
};

void PrintTo(const RecordCase& test, std::ostream* out) {
    *out << test.name;
}

class EncoderRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(EncoderRecords, LaysOutTheRecordAsTheFormatDescribesIt) {
    Encoder out;
    GetParam().write(out);
    // The expected text goes through Bytes and back through Hex, which removes its spacing and
    // quoted runs. Both sides then have the same form, and a failure shows readable pairs.
    EXPECT_EQ(Hex(out.Bytes()), Hex(Bytes(GetParam().expected)));
}

// One shape serves all four class records. It has a primitive member and a class member because
// they add different type information: a single code for the first, a name and library id for the
// second. The records without member types leave that part of the shape out.
const Encoder::ClassShape kPoint{
    7,
    "Point",
    {"x", "tag"},
    {MemberType::Primitive(PrimitiveType::Int16), MemberType::Class("Tag", 2)}};

// Values are chosen so that a mix-up shows: 0x01020304 has four different bytes and reveals their
// order, and "hé" has the prefix 3 because the length counts UTF-8 bytes, not characters.
INSTANTIATE_TEST_SUITE_P(
    Records, EncoderRecords,
    ::testing::Values(
        // RecordType 0, RootId, HeaderId, MajorVersion 1, MinorVersion 0.
        RecordCase{"Header", [](Encoder& e) { e.WriteHeader(1); },
                   "00 01000000 ffffffff 01000000 00000000"},
        // RecordType 12, LibraryId, LibraryName as a length-prefixed string.
        RecordCase{"Library", [](Encoder& e) { e.WriteLibrary(2, "Lib"); }, "0c 02000000 03 'Lib'"},
        // ClassInfo (ObjectId, Name, MemberCount, MemberNames), MemberTypeInfo
        // (one BinaryType a member, then each one's additional info: the
        // primitive, or a class's name and library id), LibraryId.
        RecordCase{"ClassWithMembersAndTypes",
                   [](Encoder& e) { e.WriteClassWithMembersAndTypes(kPoint, 2); },
                   "05 07000000 05 'Point' 02000000 01 'x' 03 'tag'"
                   "   00 04   07   03 'Tag' 02000000   02000000"},
        RecordCase{"SystemClassWithMembersAndTypes",
                   [](Encoder& e) { e.WriteSystemClassWithMembersAndTypes(kPoint); },
                   "04 07000000 05 'Point' 02000000 01 'x' 03 'tag'"
                   "   00 04   07   03 'Tag' 02000000"},
        RecordCase{"ClassWithMembers", [](Encoder& e) { e.WriteClassWithMembers(kPoint, 9); },
                   "03 07000000 05 'Point' 02000000 01 'x' 03 'tag' 09000000"},
        RecordCase{"SystemClassWithMembers",
                   [](Encoder& e) { e.WriteSystemClassWithMembers(kPoint); },
                   "02 07000000 05 'Point' 02000000 01 'x' 03 'tag'"},
        RecordCase{"ClassWithId", [](Encoder& e) { e.WriteClassWithId(8, 7); },
                   "01 08000000 07000000"},
        RecordCase{"MemberReference", [](Encoder& e) { e.WriteReference(0x01020304); },
                   "09 04030201"},
        RecordCase{"ObjectNull", [](Encoder& e) { e.WriteNull(); }, "0a"},
        // Up to 255 nulls take one count byte, more a 32-bit count.
        RecordCase{"ObjectNullMultiple256", [](Encoder& e) { e.WriteNulls(255); }, "0d ff"},
        RecordCase{"ObjectNullMultiple", [](Encoder& e) { e.WriteNulls(256); }, "0e 00010000"},
        RecordCase{"BinaryObjectString", [](Encoder& e) { e.WriteString(5, "hé"); },
                   "06 05000000 03 68 c3 a9"},
        RecordCase{"MemberPrimitiveTyped",
                   [](Encoder& e) { e.WritePrimitiveTyped(PrimitiveType::Double, 1.5); },
                   "08 06 000000000000f83f"},
        // ArrayInfo (ObjectId, Length), PrimitiveTypeEnum, the elements.
        RecordCase{
            "ArraySinglePrimitive",
            [](Encoder& e) {
                // The element type is written once for the whole array, so the values follow
                // without tags, four bytes each; -2 becomes feffffff.
                e.WritePrimitiveArray(4, PrimitiveType::Int32, {std::int64_t{1}, std::int64_t{-2}});
            },
            "0f 04000000 02000000 08 01000000 feffffff"},
        RecordCase{"MessageEnd", [](Encoder& e) { e.WriteEnd(); }, "0b"}),
    [](const auto& test) { return std::string(test.param.name); });

// The value is held in a wide form, such as a 64-bit integer, and the type decides how many bytes
// are written.
struct PrimitiveCase {
    const char* name;
    PrimitiveType type;
    Value value;
    const char* expected;
};

void PrintTo(const PrimitiveCase& test, std::ostream* out) {
    *out << test.name;
}

class EncoderPrimitives : public ::testing::TestWithParam<PrimitiveCase> {};

// Unlike WritePrimitiveTyped, this call writes neither a record code nor a type code, so a reader
// must know the type from elsewhere.
TEST_P(EncoderPrimitives, WritesTheValueInPlaceLittleEndian) {
    Encoder out;
    out.WritePrimitive(GetParam().type, GetParam().value);
    EXPECT_EQ(Hex(out.Bytes()), Hex(Bytes(GetParam().expected)));
}

// 513 is 0x0201 and comes out as 0102. A Char is its bare UTF-8 bytes, while a Decimal is text
// with a length prefix. The lowest Int32 is spelled as a subtraction because 2147483648 does not
// fit in an int literal.
INSTANTIATE_TEST_SUITE_P(
    Primitives, EncoderPrimitives,
    ::testing::Values(
        PrimitiveCase{"BooleanTrue", PrimitiveType::Boolean, true, "01"},
        PrimitiveCase{"BooleanFalse", PrimitiveType::Boolean, false, "00"},
        PrimitiveCase{"Byte", PrimitiveType::Byte, std::uint64_t{200}, "c8"},
        PrimitiveCase{"SByte", PrimitiveType::SByte, std::int64_t{-1}, "ff"},
        PrimitiveCase{"Int16", PrimitiveType::Int16, std::int64_t{-2}, "feff"},
        PrimitiveCase{"UInt16", PrimitiveType::UInt16, std::uint64_t{513}, "0102"},
        PrimitiveCase{"Int32", PrimitiveType::Int32, std::int64_t{-2147483647 - 1}, "00000080"},
        PrimitiveCase{"UInt32", PrimitiveType::UInt32, std::uint64_t{0xdeadbeef}, "efbeadde"},
        PrimitiveCase{"Int64", PrimitiveType::Int64, std::int64_t{-3}, "fdffffffffffffff"},
        PrimitiveCase{"UInt64", PrimitiveType::UInt64, std::uint64_t{0x8000000000000001},
                      "0100000000000080"},
        // IEEE 754: 40.5 is 0x42220000 in single precision.
        PrimitiveCase{"Single", PrimitiveType::Single, 40.5, "00002242"},
        PrimitiveCase{"Double", PrimitiveType::Double, -2.0, "00000000000000c0"},
        PrimitiveCase{"Char", PrimitiveType::Char, std::string("€"), "e282ac"},
        PrimitiveCase{"Decimal", PrimitiveType::Decimal, std::string("-1.25"), "05 '-1.25'"},
        PrimitiveCase{"DateTime", PrimitiveType::DateTime, std::int64_t{1}, "0100000000000000"}),
    [](const auto& test) { return std::string(test.param.name); });

// The length goes in 7-bit groups, low group first, the high bit set on
// every group but the last.
TEST(EncoderStrings, PrefixesTheLengthInSevenBitGroups) {
    // For 300, the low seven bits are 44, or 2c, and the continuation bit makes that ac; the
    // remaining 300 >> 7 is 2, giving ac02.
    const std::vector<std::pair<std::size_t, const char*>> cases = {
        {0, "00"}, {127, "7f"}, {128, "8001"}, {300, "ac02"}, {16383, "ff7f"}, {16384, "808001"}};
    for (const auto& [length, prefix] : cases) {
        Encoder out;
        // A library record ends with its string, so the expected bytes are simply the code and id,
        // the prefix and the text.
        out.WriteLibrary(1, std::string(length, 'a'));
        const std::string expected =
            Bytes("0c 01000000") + Bytes(prefix) + std::string(length, 'a');
        EXPECT_EQ(out.Bytes(), expected) << "length " << length;
    }
}

} // namespace
