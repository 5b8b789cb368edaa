/*
 * Decodes binary object streams and checks the resulting document, or the error for a stream that
 * must be refused. Well-formed input comes from the Encoder or from hex records, so some tests
 * depend on both classes agreeing while others pin the bytes directly. Decoded turns a stream into
 * a Document, tests look objects up by id with Find or follow a member's value with Resolve, and
 * Deref keeps a missing result from crashing the run. The later tests cover limits on depth, size
 * and member count, then truncated and altered streams.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/nrbf/Decoder.h"
#include "platform/nrbf/Encoder.h"
#include "platform/nrbf/NrbfTestBytes.h"

using namespace Platform::Nrbf;
using NrbfTest::Bytes;
using ::testing::HasSubstr;

namespace {

// The library id that the class records below name. A library record with this id has to be
// written before the first class that uses it.
constexpr std::int32_t kLib = 2;

MemberType Prim(PrimitiveType type) {
    return MemberType::Primitive(type);
}

// A root of every kind of member: primitives in place, a string and a class
// written inline, a second object of that class sharing its metadata, an
// array referenced before it is written, a boxed value, nulls.
std::string RichStream() {
    Encoder out;
    out.WriteHeader(1);
    out.WriteLibrary(kLib, "Game, Version=1.0.0.0");
    // Names and types are parallel lists, and the nine values must follow in this same order,
    // because primitive members are written without any tag that says which member they belong to.
    out.WriteClassWithMembersAndTypes(
        {1,
         "Game.Holder",
         {"count", "name", "ratio", "items", "point", "again", "nothing", "boxed", "flag"},
         {Prim(PrimitiveType::Int32), MemberType::Of(BinaryType::String),
          Prim(PrimitiveType::Double), MemberType::PrimitiveArray(PrimitiveType::Int32),
          MemberType::Class("Game.Point", kLib), MemberType::Class("Game.Point", kLib),
          MemberType::Of(BinaryType::Object), MemberType::Of(BinaryType::Object),
          Prim(PrimitiveType::Boolean)}},
        kLib);
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{-7});
    out.WriteString(10, "hello");
    out.WritePrimitive(PrimitiveType::Double, 0.25);
    // Object 3 is the array written after the root's last member, so this reference can be
    // resolved only once the rest of the stream has been read.
    out.WriteReference(3);
    out.WriteClassWithMembersAndTypes(
        {4, "Game.Point", {"x", "y"}, {Prim(PrimitiveType::Int16), Prim(PrimitiveType::Single)}},
        kLib);
    out.WritePrimitive(PrimitiveType::Int16, std::int64_t{5});
    out.WritePrimitive(PrimitiveType::Single, 1.5);
    // Object 5 borrows the names and types of object 4, so only its own two values follow. Object
    // 4 must already have been written.
    out.WriteClassWithId(5, 4);
    out.WritePrimitive(PrimitiveType::Int16, std::int64_t{-6});
    out.WritePrimitive(PrimitiveType::Single, -2.0);
    out.WriteNull();
    // The member is declared as a plain object, so the value carries its own type code. 1 << 40
    // does not fit in 32 bits and would expose a value read too narrowly.
    out.WritePrimitiveTyped(PrimitiveType::Int64, std::int64_t{1} << 40);
    out.WritePrimitive(PrimitiveType::Boolean, true);
    out.WritePrimitiveArray(3, PrimitiveType::Int32, {std::int64_t{1}, std::int64_t{3}});
    out.WriteEnd();
    return out.Bytes();
}

// The pointed-to value, or a failure and an empty one.
template <class T> const T& Deref(const T* pointer) {
    static const T empty{};
    if (!pointer) {
        ADD_FAILURE() << "no such member or object";
        return empty;
    }
    return *pointer;
}

// A failed decode is recorded here and an empty document with root id 0 is returned, so the
// caller's own ASSERT on its first lookup ends the test instead of a read from a result without a
// value.
Document Decoded(const std::string& bytes) {
    auto document = Decoder::Decode(bytes);
    EXPECT_TRUE(document) << (document ? "" : document.ErrorText());
    if (!document)
        return Document(0, {});
    return document.ReleaseValue();
}

TEST(Decoder, ReadsEveryKindOfMemberAndResolvesReferences) {
    const auto document = Decoded(RichStream());
    const auto* root = document.Find<ClassObject>(document.RootId());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "Game.Holder");
    EXPECT_EQ(root->library, "Game, Version=1.0.0.0");
    ASSERT_EQ(root->members.size(), 9u);
    EXPECT_EQ(Deref(root->Find("count")), Value(std::int64_t{-7}));
    // The string was written inline in the member list, yet it is still reached through Resolve,
    // just like an object that was written elsewhere and referenced.
    EXPECT_EQ(Deref(document.Resolve<StringObject>(Deref(root->Find("name")))).text, "hello");
    EXPECT_EQ(Deref(root->Find("ratio")), Value(0.25));
    const auto* items = document.Resolve<PrimitiveArray>(Deref(root->Find("items")));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->type, PrimitiveType::Int32);
    EXPECT_EQ(items->elements, (std::vector<Value>{std::int64_t{1}, std::int64_t{3}}));
    const auto* point = document.Resolve<ClassObject>(Deref(root->Find("point")));
    const auto* again = document.Resolve<ClassObject>(Deref(root->Find("again")));
    ASSERT_NE(point, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name, "Game.Point");
    EXPECT_EQ(again->library, "Game, Version=1.0.0.0");
    EXPECT_EQ(Deref(point->Find("x")), Value(std::int64_t{5}));
    // Both points share one class description, so different values of x show that each object
    // keeps its own members.
    EXPECT_EQ(Deref(again->Find("x")), Value(std::int64_t{-6}));
    EXPECT_EQ(Deref(again->Find("y")), Value(-2.0));
    EXPECT_EQ(Deref(root->Find("nothing")), Value(Null{}));
    EXPECT_EQ(Deref(root->Find("boxed")), Value(std::int64_t{1} << 40));
    EXPECT_EQ(Deref(root->Find("flag")), Value(true));
    // A member that is present but null gives a pointer to a Null value, as "nothing" does above;
    // only an unknown name gives a null pointer.
    EXPECT_EQ(root->Find("missing"), nullptr);
}

// Without member types every value is a record: typed primitives, nulls in
// runs that cover several members, references; a library record may stand
// just before the object that names it, inside a member list.
TEST(Decoder, ReadsUntypedMembersNullRunsAndLibrariesBetweenMembers) {
    Encoder out;
    out.WriteHeader(1);
    out.WriteLibrary(kLib, "First");
    out.WriteClassWithMembers({1, "Root", {"a", "b", "c", "d", "e", "f"}, {}}, kLib);
    out.WritePrimitiveTyped(PrimitiveType::UInt16, std::uint64_t{65535});
    out.WriteNulls(3); // b, c, d
    // The library record is not a value and must not use up a member. If it did, Inner would land
    // in "f" instead of "e".
    out.WriteLibrary(3, "Second");
    out.WriteClassWithMembers({2, "Inner", {"v"}, {}}, 3);
    out.WritePrimitiveTyped(PrimitiveType::Char, std::string("ж"));
    out.WriteReference(6);
    // A system class record has no library field, and the decoder fills in "mscorlib" for it, as
    // checked below.
    out.WriteSystemClassWithMembers({6, "System.Version", {"_Major"}, {}});
    out.WritePrimitiveTyped(PrimitiveType::Int32, std::int64_t{4});
    out.WriteEnd();

    const auto document = Decoded(out.Bytes());
    const auto* root = document.Find<ClassObject>(1);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->members.size(), 6u);
    EXPECT_EQ(Deref(root->Find("a")), Value(std::uint64_t{65535}));
    for (const char* name : {"b", "c", "d"})
        EXPECT_EQ(Deref(root->Find(name)), Value(Null{})) << name;
    const auto* inner = document.Resolve<ClassObject>(Deref(root->Find("e")));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->library, "Second");
    EXPECT_EQ(Deref(inner->Find("v")), Value(std::string("ж")));
    const auto* version = document.Resolve<ClassObject>(Deref(root->Find("f")));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->library, "mscorlib");
    EXPECT_EQ(Deref(version->Find("_Major")), Value(std::int64_t{4}));
}

TEST(Decoder, ReadsObjectStringAndMultiDimensionalArrays) {
    std::string bytes = Bytes("00 01000000 ffffffff 01000000 00000000");
    // ArraySingleObject 1 of 300: a boxed value, 298 nulls in one run, a string.
    bytes += Bytes("10 01000000 2c010000  08 08 2a000000  0e 2a010000  06 02000000 01 'z'");
    // ArraySingleString 3 of 2: a reference to the string above, a null.
    bytes += Bytes("11 03000000 02000000  09 02000000  0a");
    // BinaryArray 4, rectangular (2), rank 2, lengths 2 x 3, of Int16.
    bytes += Bytes("07 04000000 02 02000000 02000000 03000000 00 07"
                   "  0100 0200 0300 0400 0500 0600");
    // BinaryArray 5, single with offsets (3), rank 1, length 2, lower bound
    // 10, of objects: a null and a reference.
    bytes += Bytes("07 05000000 03 01000000 02000000 0a000000 02  0a  09 04000000");
    bytes += Bytes("0b");

    const auto document = Decoded(bytes);
    const auto* objects = document.Find<ObjectArray>(1);
    ASSERT_NE(objects, nullptr);
    // The declared length is kept apart from the stored elements. Of 300 slots, 1 + 298 + 1, only
    // the two that are not null are stored, each with its index, so the string sits at index 299.
    EXPECT_EQ(objects->length, 300);
    ASSERT_EQ(objects->elements.size(), 2u);
    EXPECT_EQ(objects->elements[0].index, 0);
    EXPECT_EQ(objects->elements[0].value, Value(std::int64_t{42}));
    EXPECT_EQ(objects->elements[1].index, 299);
    EXPECT_EQ(Deref(document.Resolve<StringObject>(objects->elements[1].value)).text, "z");
    const auto* strings = document.Find<ObjectArray>(3);
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->length, 2);
    ASSERT_EQ(strings->elements.size(), 1u);
    EXPECT_EQ(Deref(document.Resolve<StringObject>(strings->elements[0].value)).text, "z");
    const auto* grid = document.Find<PrimitiveArray>(4);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->type, PrimitiveType::Int16);
    // The rectangular array is flattened: 2 x 3 gives six elements in stream order, the last of
    // them 6.
    ASSERT_EQ(grid->elements.size(), 6u);
    EXPECT_EQ(grid->elements[5], Value(std::int64_t{6}));
    const auto* offset = document.Find<ObjectArray>(5);
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->elements.size(), 1u);
    // Indexes count from zero whatever the lower bound is: the second slot is 1, not 11.
    EXPECT_EQ(offset->elements[0].index, 1);
    EXPECT_NE(document.Resolve<PrimitiveArray>(offset->elements[0].value), nullptr);
}

TEST(Decoder, ReadsStringLengthsAcrossTheSevenBitGroups) {
    // The lengths sit on both sides of each step in prefix size: 127 takes one byte and 128 two,
    // 16383 takes two and 16384 three. Zero checks that an empty string still becomes an object.
    for (std::size_t length : {0u, 1u, 127u, 128u, 16383u, 16384u, 70000u}) {
        Encoder out;
        out.WriteHeader(1);
        out.WriteString(1, std::string(length, 'q'));
        out.WriteEnd();
        const auto document = Decoded(out.Bytes());
        const auto* text = document.Find<StringObject>(1);
        ASSERT_NE(text, nullptr) << length;
        EXPECT_EQ(text->text, std::string(length, 'q'));
    }
}

// Root id 1, header id -1, version 1.0. There is no end record, so a case that should fail for
// another reason adds its own 0b where the decoder could get that far.
const std::string kHeader = Bytes("00 01000000 ffffffff 01000000 00000000");

// The bytes are held in a std::string because they contain zeros, which a C string would cut
// short. The error is a fragment that must occur in the decoder's message.
struct BadCase {
    const char* name;
    std::string bytes;
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of dumping
// the struct, so it has to stay in the same namespace as BadCase.
void PrintTo(const BadCase& test, std::ostream* out) {
    *out << test.name;
}

class DecoderRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecoderRefuses, WithAnErrorSayingWhy) {
    auto document = Decoder::Decode(GetParam().bytes);
    ASSERT_FALSE(document);
    EXPECT_THAT(document.ErrorText(), HasSubstr(GetParam().error));
    // Each refusal must also give a position in the stream, even the one for empty input.
    EXPECT_THAT(document.ErrorText(), HasSubstr("(at byte "));
}

// Apart from the first few, each case is a valid header plus one broken rule. In HugeString the
// prefix ffffffff07 decodes to 2147483647 with three bytes left; in LengthOverflow the fifth group
// is 7f, which pushes the length past 32 bits. HugeRank is hex 21, or 33, and TooManyElements
// multiplies 2147483647 by 2, so the product has to be checked without overflowing. Names become
// test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Streams, DecoderRefuses,
    ::testing::Values(
        BadCase{"Empty", "", "the stream is empty"},
        BadCase{"Json", "{\"score\":1}", "does not open with a header record"},
        BadCase{"ShortHeader", Bytes("00 01000000 ff"), "ends inside the header"},
        BadCase{"Version", Bytes("00 01000000 ffffffff 02000000 00000000 0b"),
                "format version 2.0"},
        BadCase{"NoEnd", kHeader + Bytes("06 01000000 01 'a'"), "no end record"},
        BadCase{"RootMissing", kHeader + Bytes("06 02000000 01 'a' 0b"), "as the root"},
        BadCase{"DanglingReference", kHeader + Bytes("10 01000000 01000000 09 07000000 0b"),
                "refers to object 7"},
        BadCase{"DuplicateId", kHeader + Bytes("06 01000000 00 06 01000000 00 0b"),
                "object id 1 is used twice"},
        BadCase{"DuplicateLibrary", kHeader + Bytes("0c 02000000 00 0c 02000000 00 0b"),
                "library id 2 is defined twice"},
        BadCase{"UnknownLibrary", kHeader + Bytes("03 01000000 01 'A' 00000000 05000000 0b"),
                "names library 5"},
        BadCase{"UnknownMetadata", kHeader + Bytes("01 01000000 09000000 0b"), "class of object 9"},
        BadCase{"UnknownRecord", kHeader + Bytes("13 0b"), "record type 19"},
        BadCase{"TopLevelPrimitive", kHeader + Bytes("08 08 01000000 0b"), "record type 8"},
        BadCase{"RemoteCall", kHeader + Bytes("15 0b"), "remote call record"},
        BadCase{"UnknownMemberType", kHeader + Bytes("04 01000000 01 'A' 01000000 01 'x' 09 0b"),
                "unknown member type 9"},
        BadCase{"StringAsPrimitive", kHeader + Bytes("04 01000000 01 'A' 01000000 01 'x' 00 12 0b"),
                "primitive type 18"},
        BadCase{"NullRunPastMembers",
                kHeader + Bytes("02 01000000 01 'A' 02000000 01 'x' 01 'y' 0d 03 0b"),
                "covers more members"},
        BadCase{"NullRunPastArray", kHeader + Bytes("10 01000000 02000000 0d 03 0b"),
                "past the end of its array"},
        BadCase{"EmptyNullRun", kHeader + Bytes("10 01000000 02000000 0d 00 0b"),
                "a run of 0 nulls"},
        BadCase{"NegativeArray", kHeader + Bytes("0f 01000000 ffffffff 08 0b"), "negative length"},
        // Counts larger than the bytes left are refused before anything is
        // sized by them.
        BadCase{"HugeArray", kHeader + Bytes("0f 01000000 ffffff7f 09 00"),
                "more than the bytes left"},
        BadCase{"HugeClass", kHeader + Bytes("02 01000000 01 'A' ffffff7f 00"),
                "more than the bytes left"},
        BadCase{"HugeString", kHeader + Bytes("06 01000000 ffffffff07 'abc'"),
                "ends inside a string record"},
        BadCase{"LengthOverflow", kHeader + Bytes("06 01000000 ffffffff7f 'abc'"),
                "ends inside a string record"},
        BadCase{"HugeRank", kHeader + Bytes("07 01000000 00 21000000"), "rank 33"},
        BadCase{"TooManyElements",
                kHeader + Bytes("07 01000000 02 02000000 ffffff7f 02000000 00 08"),
                "more than 2147483647 elements"},
        BadCase{"BadChar", kHeader + Bytes("0f 01000000 01000000 03 ff 0b"), "malformed"}),
    [](const auto& test) { return std::string(test.param.name); });

// Records nested inline one inside the other, deeper than any real graph.
TEST(Decoder, RefusesObjectsNestedTooDeep) {
    std::string bytes = kHeader;
    // Each record is the value of the previous one's single member. The id is one byte repeated
    // four times, from 1 to 100, so the ids stay distinct for the first 100 levels and the depth
    // limit of 64 is met before a duplicate id could be reported.
    for (int depth = 0; depth < 10000; ++depth) // each: untyped system class, one member
        bytes += Bytes("02") + std::string(4, static_cast<char>(depth % 100 + 1)) +
                 Bytes("01 'A' 01000000 01 'x'");
    auto document = Decoder::Decode(bytes);
    ASSERT_FALSE(document);
    EXPECT_THAT(document.ErrorText(), HasSubstr("nested more than 64 deep"));
}

// One class of many members, then many short records reusing it with every
// member null: without a bound the few bytes of each would cost a copy of
// all the members.
TEST(Decoder, RefusesMembersOutOfProportionToTheStream) {
    std::string bytes = kHeader + Bytes("02 01000000 01 'A' 10270000"); // 10,000 members
    bytes += std::string(10000, '\x00') + Bytes("0e 10270000");         // names "", one run
    // Each round adds 14 bytes that claim 10,000 members, so about 38 KB in all would expand to
    // some 20 million. The first object pays for its members with one byte per empty name; the
    // repeats pay nothing, which is what the limit has to catch.
    for (std::int32_t id = 2; id < 2000; ++id) {
        bytes += Bytes("01");
        // Copies the id as it lies in memory, which matches the stream's little-endian order on a
        // little-endian host.
        bytes.append(reinterpret_cast<const char*>(&id), 4);
        bytes += Bytes("01000000 0e 10270000");
    }
    bytes += Bytes("0b");
    auto document = Decoder::Decode(bytes);
    ASSERT_FALSE(document);
    EXPECT_THAT(document.ErrorText(), HasSubstr("more members and elements than its length"));
}

// A null run stands for any number of elements in five bytes; the array
// keeps none of them.
TEST(Decoder, KeepsALongRunOfNullsAsALength) {
    const auto document =
        Decoded(kHeader + Bytes("10 01000000 ffffff7f 0e ffffff7f 0b")); // 2^31 - 1 nulls
    const auto* array = document.Find<ObjectArray>(1);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->length, 2147483647);
    // The length alone records the nulls, so 2147483647 slots need no storage.
    EXPECT_TRUE(array->elements.empty());
}

TEST(Decoder, RefusesEveryTruncationOfAStream) {
    const auto bytes = RichStream();
    // The loop stops one byte short of the whole stream. Even that longest prefix must fail,
    // because the byte it lacks is the end record.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        auto document = Decoder::Decode(std::string_view(bytes).substr(0, length));
        EXPECT_FALSE(document) << "decoded a stream cut at " << length << " of " << bytes.size();
    }
}

// Every byte changed to a few values: each stream decodes or is refused,
// and the sanitizers see no bad read.
TEST(Decoder, SurvivesEveryChangedByte) {
    const auto bytes = RichStream();
    int refused = 0;
    // The replacements include the end record's code, the largest 7-bit value and bytes with the
    // high bit set, which turn lengths into longer prefixes and counts negative. A replacement may
    // equal the byte already there, so some streams are unchanged and decode.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        for (unsigned char replacement : {0x00, 0x01, 0x0b, 0x7f, 0x80, 0xff}) {
            auto changed = bytes;
            changed[i] = static_cast<char>(replacement);
            if (!Decoder::Decode(changed))
                ++refused;
        }
    // The exact count is not fixed, as many changes only alter a value. Requiring at least one
    // refusal guards against a decoder that accepts everything.
    EXPECT_GT(refused, 0);
}

} // namespace
