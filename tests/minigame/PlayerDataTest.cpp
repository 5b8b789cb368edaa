#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "minigame/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/nrbf/Encoder.h"
#include "platform/nrbf/NrbfTestBytes.h"
#include "support/ScratchFolder.h"

using namespace Platform::Nrbf;
using NrbfTest::Bytes;
using NrbfTest::Hex;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// Found by the test framework for failure messages.
void PrintTo(const PlayerData& r, std::ostream* out) {
    *out << "{score " << r.score << ", highScore " << r.highScore << ", cash " << r.cash
         << ", skins [";
    for (int id : r.unlockedSkinItems)
        *out << " " << id;
    *out << " ], selected " << r.selectedSkinID << ", sound " << r.soundSetting << "}";
}

namespace {

PlayerData Record(int score, int highScore, float cash, std::vector<int> skins, int selected,
                  bool sound) {
    PlayerData record;
    record.score = score;
    record.highScore = highScore;
    record.cash = cash;
    record.unlockedSkinItems = std::move(skins);
    record.selectedSkinID = selected;
    record.soundSetting = sound;
    return record;
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWhole(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

const char* kListClass = "System.Collections.Generic.List`1[[System.Int32, mscorlib, "
                         "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]";

// The file for {score 0, highScore 12, cash 40.5, skins [1, 3], skin 3,
// sound on}, written out by hand record by record.
const std::string kExampleFile = Bytes(
    // SerializationHeaderRecord: RecordTypeEnum 0, RootId 1, HeaderId -1,
    // MajorVersion 1, MinorVersion 0.
    "00 01000000 ffffffff 01000000 00000000"
    // BinaryLibrary: RecordTypeEnum 12, LibraryId 2, LibraryName of 71 bytes.
    "0c 02000000 47 'Brindle.Minigame, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null'"
    // ClassWithMembersAndTypes: RecordTypeEnum 5; ClassInfo: ObjectId 1, Name,
    // MemberCount 6, the six member names.
    "05 01000000 0a 'PlayerData' 06000000"
    "   05 'score' 09 'highScore' 04 'cash' 11 'unlockedSkinItems' 0e 'selectedSkinID'"
    "   0c 'soundSetting'"
    // MemberTypeInfo: BinaryTypeEnums Primitive, Primitive, Primitive,
    // SystemClass, Primitive, Primitive; AdditionalInfos Int32 (8), Int32,
    // Single (11), the list's class name (126 bytes), Int32, Boolean (1).
    "   00 00 00 03 00 00"
    "   08 08 0b 7e 'System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]' 08 01"
    // LibraryId 2.
    "   02000000"
    // Member values in place: score 0, highScore 12, cash 40.5 (IEEE 754
    // single 0x42220000); the list as a MemberReference (RecordTypeEnum 9) to
    // object 3; selectedSkinID 3; soundSetting true.
    "   00000000 0c000000 00002242 09 03000000 03000000 01"
    // SystemClassWithMembersAndTypes: RecordTypeEnum 4; ClassInfo: ObjectId 3,
    // the list's class name, MemberCount 3, _items, _size, _version.
    "04 03000000 7e 'System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]' 03000000 06 '_items' 05 '_size'"
    "   08 '_version'"
    // MemberTypeInfo: PrimitiveArray, Primitive, Primitive; Int32, Int32, Int32.
    "   07 00 00 08 08 08"
    // Values: _items a MemberReference to object 4, _size 2, _version 0.
    "   09 04000000 02000000 00000000"
    // ArraySinglePrimitive: RecordTypeEnum 15, ObjectId 4, Length 2,
    // PrimitiveTypeEnum Int32, the elements 1 and 3.
    "0f 04000000 02000000 08 01000000 03000000"
    // MessageEnd.
    "0b");

TEST(PlayerDataFile, WritesTheRecordByteForByteAsLaidOutByHand) {
    const auto record = Record(0, 12, 40.5f, {1, 3}, 3, true);
    EXPECT_EQ(Hex(record.Encode()), Hex(kExampleFile));
    auto decoded = PlayerData::Decode(kExampleFile);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(decoded.Value(), record);
}

TEST(PlayerDataFile, RoundTripsEveryField) {
    const std::vector<PlayerData> records = {
        PlayerData(),
        Record(0, 0, 0.0f, {}, 0, false),
        Record(-1, 2147483647, 0.1f, {0}, -2147483647 - 1, true),
        Record(7, 99, -12.75f, {5, 5, 2}, 5, false),
        Record(1, 2, 3.4e38f, {}, 9, true),
        [] {
            PlayerData many;
            for (int id = 0; id < 1000; ++id)
                many.unlockedSkinItems.push_back(id * 7919);
            return many;
        }(),
    };
    for (const auto& record : records) {
        auto decoded = PlayerData::Decode(record.Encode());
        ASSERT_TRUE(decoded) << decoded.ErrorText();
        EXPECT_EQ(decoded.Value(), record);
    }
}

// As the .NET runtime writes its list: an array as long as the list's
// capacity, the elements past its count zero, a version counting changes;
// and a library name of its own.
TEST(PlayerDataFile, ReadsTheListAsTheRuntimeWritesIt) {
    Encoder out;
    out.WriteHeader(1);
    out.WriteLibrary(2, "Assembly, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    out.WriteClassWithMembersAndTypes(
        {1,
         "PlayerData",
         {"score", "highScore", "cash", "unlockedSkinItems", "selectedSkinID", "soundSetting"},
         {MemberType::Primitive(PrimitiveType::Int32), MemberType::Primitive(PrimitiveType::Int32),
          MemberType::Primitive(PrimitiveType::Single), MemberType::SystemClass(kListClass),
          MemberType::Primitive(PrimitiveType::Int32),
          MemberType::Primitive(PrimitiveType::Boolean)}},
        2);
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{4});
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{30});
    out.WritePrimitive(PrimitiveType::Single, 2.5);
    out.WriteReference(3);
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{8});
    out.WritePrimitive(PrimitiveType::Boolean, false);
    out.WriteSystemClassWithMembersAndTypes({3,
                                             kListClass,
                                             {"_items", "_size", "_version"},
                                             {MemberType::PrimitiveArray(PrimitiveType::Int32),
                                              MemberType::Primitive(PrimitiveType::Int32),
                                              MemberType::Primitive(PrimitiveType::Int32)}});
    out.WriteReference(4);
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{3});
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{3});
    out.WritePrimitiveArray(4, PrimitiveType::Int32,
                            {std::int64_t{8}, std::int64_t{2}, std::int64_t{6}, std::int64_t{0}});
    out.WriteEnd();
    auto decoded = PlayerData::Decode(out.Bytes());
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(decoded.Value(), Record(4, 30, 2.5f, {8, 2, 6}, 8, false));
}

// One member of the record's class as a stream writes it: its type
// information and a writer of its value.
struct Field {
    std::string name;
    MemberType type;
    std::function<void(Encoder&)> value;
};

Field Int(const std::string& name, std::int64_t value, PrimitiveType type = PrimitiveType::Int32) {
    return {name, MemberType::Primitive(type),
            [value, type](Encoder& e) { e.WritePrimitive(type, value); }};
}

Field Reference(const std::string& name, std::int32_t id, MemberType type) {
    return {name, std::move(type), [id](Encoder& e) { e.WriteReference(id); }};
}

// The list object as the runtime writes it, under `id` with its array at
// `id + 1`; `again` reuses the metadata of the list written as `again`.
void WriteList(Encoder& out, std::int32_t id, const std::vector<std::int64_t>& items,
               std::int32_t again = 0) {
    if (again)
        out.WriteClassWithId(id, again);
    else
        out.WriteSystemClassWithMembersAndTypes({id,
                                                 kListClass,
                                                 {"_items", "_size", "_version"},
                                                 {MemberType::PrimitiveArray(PrimitiveType::Int32),
                                                  MemberType::Primitive(PrimitiveType::Int32),
                                                  MemberType::Primitive(PrimitiveType::Int32)}});
    out.WriteReference(id + 1);
    out.WritePrimitive(PrimitiveType::Int32, static_cast<std::int64_t>(items.size()));
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{0});
    out.WritePrimitiveArray(id + 1, PrimitiveType::Int32,
                            std::vector<Value>(items.begin(), items.end()));
}

// A stream of one record of class `name` with these fields, typed, then
// whatever `after` writes (the objects the fields refer to).
std::string TypedRecord(const std::string& name, const std::vector<Field>& fields,
                        const std::function<void(Encoder&)>& after) {
    Encoder out;
    out.WriteHeader(1);
    out.WriteLibrary(2, "Any.Library");
    Encoder::ClassShape shape{1, name, {}, {}};
    for (const auto& field : fields) {
        shape.memberNames.push_back(field.name);
        shape.memberTypes.push_back(field.type);
    }
    out.WriteClassWithMembersAndTypes(shape, 2);
    for (const auto& field : fields)
        field.value(out);
    after(out);
    out.WriteEnd();
    return out.Bytes();
}

const MemberType kList = MemberType::SystemClass(kListClass);

struct ReadCase {
    const char* name;
    std::string bytes;
    PlayerData expected;
};

void PrintTo(const ReadCase& test, std::ostream* out) {
    *out << test.name;
}

class PlayerDataReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PlayerDataReads, WhatOtherWritersMayWrite) {
    auto decoded = PlayerData::Decode(GetParam().bytes);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(decoded.Value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, PlayerDataReads,
    ::testing::Values(
        // Members the record does not know, of every kind, among the known
        // ones: a string, a second list (its class shared by ClassWithId),
        // a nested object of the record's own library, a boxed value, nulls.
        ReadCase{
            "UnknownMembers",
            TypedRecord(
                "PlayerData",
                {Int("score", 3),
                 {"nickname", MemberType::Of(BinaryType::String),
                  [](Encoder& e) { e.WriteString(20, "ada"); }},
                 Reference("wishList", 5, kList),
                 Reference("unlockedSkinItems", 3, kList),
                 {"stats", MemberType::Class("Stats", 2),
                  [](Encoder& e) {
                      e.WriteClassWithMembersAndTypes(
                          {30, "Stats", {"games"}, {MemberType::Primitive(PrimitiveType::Int64)}},
                          2);
                      e.WritePrimitive(PrimitiveType::Int64, std::int64_t{99});
                  }},
                 {"boxed", MemberType::Of(BinaryType::Object),
                  [](Encoder& e) { e.WritePrimitiveTyped(PrimitiveType::Double, 1.5); }},
                 {"later", MemberType::Of(BinaryType::Object), [](Encoder& e) { e.WriteNull(); }},
                 Int("highScore", 40),
                 Int("selectedSkinID", 2)},
                [](Encoder& e) {
                    WriteList(e, 5, {9, 9, 9});
                    WriteList(e, 3, {2, 4}, 5);
                }),
            Record(3, 40, 100.0f, {2, 4}, 2, true)},
        // A record without member types: each value a record of its own.
        ReadCase{
            "UntypedMembers",
            [] {
                Encoder out;
                out.WriteHeader(1);
                out.WriteLibrary(7, "Other, Version=2.0.0.0");
                out.WriteClassWithMembers(
                    {1, "PlayerData", {"soundSetting", "cash", "unlockedSkinItems", "score"}, {}},
                    7);
                out.WritePrimitiveTyped(PrimitiveType::Boolean, false);
                out.WritePrimitiveTyped(PrimitiveType::Single, 12.25);
                out.WriteReference(3);
                out.WritePrimitiveTyped(PrimitiveType::Int32, std::int64_t{6});
                out.WriteSystemClassWithMembers({3, kListClass, {"_items", "_size"}, {}});
                out.WriteReference(4);
                out.WritePrimitiveTyped(PrimitiveType::Int32, std::int64_t{1});
                out.WritePrimitiveArray(4, PrimitiveType::Int32, {std::int64_t{11}});
                out.WriteEnd();
                return out.Bytes();
            }(),
            Record(6, 0, 12.25f, {11}, 0, false)},
        // The list as a class record of a library named "mscorlib" instead
        // of a system class record, written inline in the member list.
        ReadCase{"ListOfLibraryMscorlib",
                 TypedRecord("PlayerData",
                             {{"unlockedSkinItems", MemberType::Class(kListClass, 9),
                               [](Encoder& e) {
                                   e.WriteLibrary(9, "mscorlib");
                                   e.WriteClassWithMembersAndTypes(
                                       {3,
                                        kListClass,
                                        {"_items", "_size", "_version"},
                                        {MemberType::PrimitiveArray(PrimitiveType::Int32),
                                         MemberType::Primitive(PrimitiveType::Int32),
                                         MemberType::Primitive(PrimitiveType::Int32)}},
                                       9);
                                   e.WriteReference(4);
                                   e.WritePrimitive(PrimitiveType::Int32, std::int64_t{2});
                                   e.WritePrimitive(PrimitiveType::Int32, std::int64_t{5});
                               }}},
                             [](Encoder& e) {
                                 e.WritePrimitiveArray(4, PrimitiveType::Int32,
                                                       {std::int64_t{7}, std::int64_t{8}});
                             }),
                 Record(0, 0, 100.0f, {7, 8}, 0, true)},
        // Wider or narrower primitive types than the record's own, a class
        // under a namespace, the list as a bare array.
        ReadCase{"OtherPrimitiveTypes",
                 TypedRecord("Game.Saves.PlayerData",
                             {Int("score", 5, PrimitiveType::Int64),
                              Int("highScore", 300, PrimitiveType::Int16),
                              {"cash", MemberType::Primitive(PrimitiveType::Double),
                               [](Encoder& e) { e.WritePrimitive(PrimitiveType::Double, 0.5); }},
                              Int("selectedSkinID", 4, PrimitiveType::Byte),
                              Reference("unlockedSkinItems", 3,
                                        MemberType::PrimitiveArray(PrimitiveType::Int32))},
                             [](Encoder& e) {
                                 e.WritePrimitiveArray(3, PrimitiveType::Int32, {std::int64_t{4}});
                             }),
                 Record(5, 300, 0.5f, {4}, 4, true)},
        // A null list and members the stream lacks: what a new record has.
        ReadCase{"NullListAndMissingMembers",
                 TypedRecord("PlayerData",
                             {Int("highScore", 17),
                              {"unlockedSkinItems", kList, [](Encoder& e) { e.WriteNull(); }}},
                             [](Encoder&) {}),
                 Record(0, 17, 100.0f, {}, 0, true)}),
    [](const auto& test) { return std::string(test.param.name); });

struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* error;
};

void PrintTo(const RefusedCase& test, std::ostream* out) {
    *out << test.name;
}

class PlayerDataRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PlayerDataRefuses, FilesThatHoldNoPlayerRecord) {
    auto decoded = PlayerData::Decode(GetParam().bytes);
    ASSERT_FALSE(decoded);
    EXPECT_THAT(decoded.ErrorText(), HasSubstr(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlayerDataRefuses,
    ::testing::Values(
        RefusedCase{"Json", "{\"score\":0,\"cash\":40.5}", "not a serialised object stream"},
        RefusedCase{"OtherClass", TypedRecord("Settings", {Int("score", 1)}, [](Encoder&) {}),
                    "holds a Settings, not a player record"},
        RefusedCase{"LookalikeClass",
                    TypedRecord("NotPlayerData", {Int("score", 1)}, [](Encoder&) {}),
                    "not a player record"},
        RefusedCase{"RootIsAString",
                    [] {
                        Encoder out;
                        out.WriteHeader(1);
                        out.WriteString(1, "PlayerData");
                        out.WriteEnd();
                        return out.Bytes();
                    }(),
                    "root object is not a class record"},
        RefusedCase{"ScoreIsText",
                    TypedRecord("PlayerData",
                                {{"score", MemberType::Of(BinaryType::String),
                                  [](Encoder& e) { e.WriteString(5, "12"); }}},
                                [](Encoder&) {}),
                    "member score is not a 32-bit integer"},
        RefusedCase{"ScoreTooLarge",
                    TypedRecord("PlayerData", {Int("score", 1ll << 32, PrimitiveType::Int64)},
                                [](Encoder&) {}),
                    "member score is not a 32-bit integer"},
        RefusedCase{"SoundIsNumber",
                    TypedRecord("PlayerData", {Int("soundSetting", 1)}, [](Encoder&) {}),
                    "member soundSetting is not a boolean"},
        RefusedCase{"ListOfText",
                    TypedRecord("PlayerData",
                                {{"unlockedSkinItems", MemberType::Of(BinaryType::String),
                                  [](Encoder& e) { e.WriteString(5, "1,3"); }}},
                                [](Encoder&) {}),
                    "not an array"},
        RefusedCase{"ListSizePastItems",
                    TypedRecord("PlayerData", {Reference("unlockedSkinItems", 3, kList)},
                                [](Encoder& e) {
                                    e.WriteSystemClassWithMembersAndTypes(
                                        {3,
                                         kListClass,
                                         {"_items", "_size"},
                                         {MemberType::PrimitiveArray(PrimitiveType::Int32),
                                          MemberType::Primitive(PrimitiveType::Int32)}});
                                    e.WriteReference(4);
                                    e.WritePrimitive(PrimitiveType::Int32, std::int64_t{3});
                                    e.WritePrimitiveArray(4, PrimitiveType::Int32,
                                                          {std::int64_t{1}});
                                }),
                    "_size does not fit its items"},
        RefusedCase{
            "OtherListType",
            TypedRecord(
                "PlayerData",
                {Reference("unlockedSkinItems", 3,
                           MemberType::SystemClass("System.Collections.Hashtable"))},
                [](Encoder& e) {
                    e.WriteSystemClassWithMembers({3, "System.Collections.Hashtable", {}, {}});
                }),
            "is a System.Collections.Hashtable, not a list"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PlayerDataFile, RefusesEveryTruncationOfAFile) {
    for (std::size_t length = 0; length < kExampleFile.size(); ++length)
        EXPECT_FALSE(PlayerData::Decode(std::string_view(kExampleFile).substr(0, length)))
            << "read a file cut at " << length;
}

// The handler on real files in a scratch folder, its log captured.
class PlayerDataStore : public ::testing::Test {
protected:
    PlayerDataStore() {
        log.AddSink(capture);
        PlayerData::Configure(folder.Path(), log);
        PlayerData::Create();
    }
    ~PlayerDataStore() override {
        // The statics outlive this fixture; they must not keep its log.
        static Engine::Log quiet;
        PlayerData::Configure({}, quiet);
        PlayerData::Create();
    }

    fs::path File() const { return folder.Path() / "gameData.sv"; }

    TestSupport::ScratchFolder folder{"brindle-playerdata"};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
};

TEST_F(PlayerDataStore, FirstRunStartsANewRecordAndWritesNothingUntilTheFirstSave) {
    EXPECT_EQ(PlayerData::FilePath(), File());
    const PlayerData& record = PlayerData::Instance();
    EXPECT_EQ(record.cash, 100.0f);
    EXPECT_EQ(record, PlayerData());
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(capture->Entries().size(), 0u);

    PlayerData::Instance().highScore = 8;
    PlayerData::Instance().SaveData();
    EXPECT_EQ(ReadWhole(File()), PlayerData::Instance().Encode());
    // Nothing but the file stays in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(PlayerDataStore, CreateReadsTheFileIntoTheSameRecord) {
    PlayerData& held = PlayerData::Instance();
    WriteWhole(File(), kExampleFile);
    PlayerData& created = PlayerData::Create();
    EXPECT_EQ(&created, &held); // references taken before see the values read
    EXPECT_EQ(held, Record(0, 12, 40.5f, {1, 3}, 3, true));

    held.cash = 2.5f;
    held.SaveData();
    held.cash = 0;
    PlayerData::Create();
    EXPECT_EQ(held.cash, 2.5f);
}

// A file of `size` bytes holding the example record, the rest after its end
// record (which readers ignore).
std::string PaddedExample(std::size_t size) {
    return kExampleFile + std::string(size - kExampleFile.size(), '\0');
}

constexpr std::size_t kMiB = 1 << 20;

TEST_F(PlayerDataStore, AFileThatCannotBeReadIsLoggedKeptAsideAndANewRecordStarts) {
    struct Unreadable {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Unreadable> files = {
        {"damaged",
         [] {
             // The list member's type changed to one the format does not have.
             auto bytes = kExampleFile;
             bytes[bytes.find("soundSetting") + 12 + 3] = '\x09';
             return bytes;
         }(),
         "unknown member type 9"},
        {"truncated", kExampleFile.substr(0, kExampleFile.size() / 2), "the stream ends inside"},
        {"foreign", "{\"highScore\": 12}", "not a serialised object stream"},
        {"empty", "", "the stream is empty"},
        {"past the cap", PaddedExample(kMiB + 1), "larger than a player record can be"},
    };
    for (const auto& [what, bytes, reason] : files) {
        SCOPED_TRACE(what);
        capture->Clear();
        WriteWhole(File(), bytes);
        const PlayerData& record = PlayerData::Create();
        EXPECT_EQ(record, PlayerData());
        ASSERT_EQ(capture->Count(Engine::LogLevel::Warning), 1u);
        EXPECT_THAT(capture->Entries()[0].message,
                    HasSubstr("Player record " + File().string() + " cannot be read ("));
        EXPECT_THAT(capture->Entries()[0].message, HasSubstr(reason));
        EXPECT_THAT(capture->Entries()[0].message, HasSubstr("starting a new record"));
        EXPECT_FALSE(fs::exists(File()));
        EXPECT_EQ(ReadWhole(File().string() + ".unreadable"), bytes);
    }
}

TEST_F(PlayerDataStore, ReadsAFileAsLargeAsTheCap) {
    WriteWhole(File(), PaddedExample(kMiB));
    EXPECT_EQ(PlayerData::Create(), Record(0, 12, 40.5f, {1, 3}, 3, true));
    EXPECT_EQ(capture->Entries().size(), 0u);
}

// Opened but not readable, whoever runs the test. The log line names the
// file; the reason in it does not name it again.
TEST_F(PlayerDataStore, AFolderWhereTheFileShouldBeIsKeptAside) {
    fs::create_directories(File() / "inside");
    EXPECT_EQ(PlayerData::Create(), PlayerData());
    ASSERT_EQ(capture->Count(Engine::LogLevel::Warning), 1u);
    const std::string message = capture->Entries()[0].message;
    const auto from = message.find(" cannot be read (");
    const auto to = message.find("); starting a new record");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << message;
    const auto reason = message.substr(from + 17, to - from - 17);
    EXPECT_THAT(reason, ::testing::StartsWith("cannot read it: "));
    EXPECT_THAT(reason, ::testing::Not(HasSubstr(File().string())));
    EXPECT_TRUE(fs::is_directory(File().string() + ".unreadable/inside"));
}

TEST_F(PlayerDataStore, ClearDeletesTheFileAndStartsANewRecordUnsaved) {
    PlayerData::Instance().cash = 5;
    PlayerData::Instance().SaveData();
    PlayerData::Clear();
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(PlayerData::Instance(), PlayerData());
    PlayerData::Create();
    EXPECT_EQ(PlayerData::Instance().cash, 100.0f);
    EXPECT_EQ(capture->Entries().size(), 0u);
}

TEST_F(PlayerDataStore, ClearThatCannotDeleteIsLoggedAndStillStartsANewRecord) {
    fs::create_directories(File() / "in-the-way"); // a folder that will not go
    PlayerData::Instance().cash = 5;
    PlayerData::Clear();
    EXPECT_EQ(PlayerData::Instance(), PlayerData());
    ASSERT_EQ(capture->Count(Engine::LogLevel::Error), 1u);
    EXPECT_THAT(capture->Entries()[0].message,
                HasSubstr("Cannot delete the player record " + File().string()));
}

// While it lives, files this process writes cannot grow past `bytes`: a write
// beyond fails with EFBIG (the signal that would end the process ignored).
// Binds the superuser too, unlike permissions.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_OldSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit lowered = m_Old;
        lowered.rlim_cur = bytes;
        m_Set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Set() const { return m_Set; }

private:
    rlimit m_Old{};
    void (*m_OldSignal)(int){SIG_DFL};
    bool m_Set{false};
};

TEST_F(PlayerDataStore, AFailedSaveKeepsTheOldFileWhole) {
    PlayerData::Instance().highScore = 3;
    PlayerData::Instance().SaveData();
    const auto saved = ReadWhole(File());

    PlayerData::Instance().highScore = 4;
    {
        // Room for a part of the record only, as on a full disk.
        FileSizeLimit limit(saved.size() / 2);
        ASSERT_TRUE(limit.Set());
        PlayerData::Instance().SaveData();
    }
    EXPECT_EQ(ReadWhole(File()), saved);
    ASSERT_EQ(capture->Count(Engine::LogLevel::Error), 1u);
    EXPECT_THAT(capture->Entries()[0].message,
                HasSubstr("Cannot save the player record: cannot write " + File().string() + ": " +
                          std::strerror(EFBIG)));
    EXPECT_EQ(PlayerData::Instance().highScore, 4); // still in memory for the next save
    // No part of the new record stays beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);

    PlayerData::Instance().SaveData();
    PlayerData::Create();
    EXPECT_EQ(PlayerData::Instance().highScore, 4);
}

// A save cut short by a crash leaves half a temporary file beside the old
// record, under a name of the save's own: the old record still loads, and the
// next save goes through.
TEST_F(PlayerDataStore, HalfATemporaryFileFromACrashLeavesTheOldRecord) {
    PlayerData::Instance().highScore = 21;
    PlayerData::Instance().SaveData();
    const auto full = PlayerData::Instance().Encode();
    const auto leftover = File().string() + ".tmp-a1B2c3";
    WriteWhole(leftover, full.substr(0, full.size() / 3));
    PlayerData::Create();
    EXPECT_EQ(PlayerData::Instance().highScore, 21);
    PlayerData::Instance().highScore = 22;
    PlayerData::Instance().SaveData();
    PlayerData::Create();
    EXPECT_EQ(PlayerData::Instance().highScore, 22);
    EXPECT_EQ(capture->Entries().size(), 0u);
}

TEST_F(PlayerDataStore, AFailedSaveInAReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    PlayerData::Instance().SaveData();
    const auto saved = ReadWhole(File());
    ::chmod(folder.Path().c_str(), 0500);
    PlayerData::Instance().score = 1;
    PlayerData::Instance().SaveData();
    ::chmod(folder.Path().c_str(), 0700);
    EXPECT_EQ(ReadWhole(File()), saved);
    EXPECT_EQ(capture->Count(Engine::LogLevel::Error), 1u);
}

TEST_F(PlayerDataStore, SavingMakesAMissingDataFolder) {
    PlayerData::Configure(folder.Path() / "not" / "yet", log);
    PlayerData::Instance().SaveData();
    EXPECT_TRUE(fs::is_regular_file(folder.Path() / "not" / "yet" / "gameData.sv"));
}

} // namespace
