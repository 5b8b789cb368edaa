#include "minigame/PlayerData.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/files/OwnerOnlyFile.h"
#include "platform/nrbf/Decoder.h"
#include "platform/nrbf/Encoder.h"

namespace fs = std::filesystem;
using namespace Platform::Nrbf;

namespace {

// The library the record's class is said to come from. We match the class
// by its name alone; the .NET runtime's serializer loads the library by this
// name (its version ignored, the library having no strong name), so a
// program of that name holding a [Serializable] PlayerData reads the file
// as it stands (tests/minigame/interop).
constexpr const char* kLibraryName =
    "Brindle.Minigame, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// The generic list of 32-bit integers as the .NET runtime names it, so that
// its own serializer rebuilds the member as its list type.
constexpr const char* kIntListClass =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kListClassPrefix = "System.Collections.Generic.List`1";
constexpr const char* kClassName = "PlayerData";
// A real record is well under a kilobyte; anything this large is not one.
constexpr std::size_t kMaxFileBytes = 1 << 20;

constexpr std::int32_t kRecordId = 1;
constexpr std::int32_t kLibraryId = 2;
constexpr std::int32_t kListId = 3;
constexpr std::int32_t kItemsId = 4;

// The record's class under any namespace or enclosing class.
bool IsRecordClass(std::string_view name) {
    if (name == kClassName)
        return true;
    const auto last = name.find_last_of(".+");
    return last != std::string_view::npos && name.substr(last + 1) == kClassName;
}

std::optional<int> AsInt(const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        if (*i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max())
            return static_cast<int>(*i);
    if (const auto* u = std::get_if<std::uint64_t>(&value))
        if (*u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(*u);
    return std::nullopt;
}

std::optional<float> AsFloat(const Value& value) {
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<float>(*d);
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<float>(*i);
    if (const auto* u = std::get_if<std::uint64_t>(&value))
        return static_cast<float>(*u);
    return std::nullopt;
}

std::optional<bool> AsBool(const Value& value) {
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    return std::nullopt;
}

Engine::Error WrongType(std::string_view member, const char* wanted) {
    return Engine::Error("member " + std::string(member) + " is not " + wanted);
}

// Reads a member into `field` with `convert`; a member the record lacks
// leaves the field as a new record has it.
template <class T, class Convert>
Engine::ErrorOr<void> ReadMember(const ClassObject& object, std::string_view name, T& field,
                                 Convert convert, const char* wanted) {
    const Value* value = object.Find(name);
    if (!value)
        return {};
    auto converted = convert(*value);
    if (!converted)
        return WrongType(name, wanted);
    field = *converted;
    return {};
}

Engine::ErrorOr<std::vector<int>> IntElements(const Document& document, const Value& items) {
    std::vector<int> values;
    if (std::holds_alternative<Null>(items))
        return values;
    if (const auto* array = document.Resolve<PrimitiveArray>(items)) {
        for (const auto& element : array->elements) {
            auto number = AsInt(element);
            if (!number)
                return Engine::Error("the list holds an element that is not a 32-bit integer");
            values.push_back(*number);
        }
        return values;
    }
    if (const auto* array = document.Resolve<ObjectArray>(items)) {
        // Boxed integers: every element must be one, so no null in between.
        if (array->length != static_cast<std::int64_t>(array->elements.size()))
            return Engine::Error("the list holds a null element");
        for (const auto& element : array->elements) {
            auto number = AsInt(element.value);
            if (!number)
                return Engine::Error("the list holds an element that is not a 32-bit integer");
            values.push_back(*number);
        }
        return values;
    }
    return Engine::Error("the list's items are not an array");
}

// The generic list as the runtime writes it (its array and its count, the
// array possibly longer), or a bare array of integers; null is an empty list.
Engine::ErrorOr<std::vector<int>> IntList(const Document& document, const Value& value) {
    if (std::holds_alternative<Null>(value))
        return std::vector<int>();
    const auto* list = document.Resolve<ClassObject>(value);
    if (!list)
        return IntElements(document, value);
    if (!list->name.starts_with(kListClassPrefix))
        return Engine::Error("member unlockedSkinItems is a " + list->name + ", not a list");
    const Value* items = list->Find("_items");
    if (!items)
        return Engine::Error("the list has no _items member");
    auto elements = IntElements(document, *items);
    if (!elements)
        return elements;
    if (const Value* size = list->Find("_size")) {
        auto count = AsInt(*size);
        if (!count || *count < 0 || static_cast<std::size_t>(*count) > elements.Value().size())
            return Engine::Error("the list's _size does not fit its items");
        elements.Value().resize(static_cast<std::size_t>(*count));
    }
    return elements;
}

Engine::ErrorOr<PlayerData> FromRecord(const Document& document, const ClassObject& object) {
    PlayerData record;
    auto read = [&]() -> Engine::ErrorOr<void> {
        if (auto r = ReadMember(object, "score", record.score, AsInt, "a 32-bit integer"); !r)
            return r;
        if (auto r = ReadMember(object, "highScore", record.highScore, AsInt, "a 32-bit integer");
            !r)
            return r;
        if (auto r = ReadMember(object, "cash", record.cash, AsFloat, "a number"); !r)
            return r;
        if (auto r = ReadMember(object, "selectedSkinID", record.selectedSkinID, AsInt,
                                "a 32-bit integer");
            !r)
            return r;
        return ReadMember(object, "soundSetting", record.soundSetting, AsBool, "a boolean");
    }();
    if (!read)
        return Engine::Error(read.ErrorText());
    if (const Value* list = object.Find("unlockedSkinItems")) {
        auto items = IntList(document, *list);
        if (!items)
            return Engine::Error(items.ErrorText());
        record.unlockedSkinItems = items.ReleaseValue();
    }
    return record;
}

// The file reader's error names the file; the caller of ReadFile names it
// already, so the error says "it" instead.
Engine::Error WithoutPath(const std::string& error, const fs::path& file) {
    const std::string named = "cannot read " + file.string() + ": ";
    if (error.starts_with(named))
        return Engine::Error("cannot read it: " + error.substr(named.size()));
    return Engine::Error(error);
}

} // namespace

void PlayerData::SaveData() {
    Write(*this);
}

bool PlayerData::operator==(const PlayerData& other) const {
    return score == other.score && highScore == other.highScore && cash == other.cash &&
           unlockedSkinItems == other.unlockedSkinItems && selectedSkinID == other.selectedSkinID &&
           soundSetting == other.soundSetting;
}

std::string PlayerData::Encode() const {
    Encoder out;
    out.WriteHeader(kRecordId);
    out.WriteLibrary(kLibraryId, kLibraryName);
    out.WriteClassWithMembersAndTypes(
        {kRecordId,
         kClassName,
         {"score", "highScore", "cash", "unlockedSkinItems", "selectedSkinID", "soundSetting"},
         {MemberType::Primitive(PrimitiveType::Int32), MemberType::Primitive(PrimitiveType::Int32),
          MemberType::Primitive(PrimitiveType::Single), MemberType::SystemClass(kIntListClass),
          MemberType::Primitive(PrimitiveType::Int32),
          MemberType::Primitive(PrimitiveType::Boolean)}},
        kLibraryId);
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{score});
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{highScore});
    out.WritePrimitive(PrimitiveType::Single, double{cash});
    out.WriteReference(kListId);
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{selectedSkinID});
    out.WritePrimitive(PrimitiveType::Boolean, soundSetting);

    // The list: its array exactly as long as its count, its version 0 (the
    // runtime checks the version only while a list is being walked).
    out.WriteSystemClassWithMembersAndTypes({kListId,
                                             kIntListClass,
                                             {"_items", "_size", "_version"},
                                             {MemberType::PrimitiveArray(PrimitiveType::Int32),
                                              MemberType::Primitive(PrimitiveType::Int32),
                                              MemberType::Primitive(PrimitiveType::Int32)}});
    out.WriteReference(kItemsId);
    out.WritePrimitive(PrimitiveType::Int32, static_cast<std::int64_t>(unlockedSkinItems.size()));
    out.WritePrimitive(PrimitiveType::Int32, std::int64_t{0});
    std::vector<Value> items(unlockedSkinItems.begin(), unlockedSkinItems.end());
    out.WritePrimitiveArray(kItemsId, PrimitiveType::Int32, items);
    out.WriteEnd();
    return out.Bytes();
}

Engine::ErrorOr<PlayerData> PlayerData::Decode(std::string_view bytes) {
    auto document = Decoder::Decode(bytes);
    if (!document)
        return Engine::Error(document.ErrorText());
    const auto* root = document.Value().Root();
    const auto* object = root ? std::get_if<ClassObject>(root) : nullptr;
    if (!object)
        return Engine::Error("the stream's root object is not a class record");
    if (!IsRecordClass(object->name))
        return Engine::Error("the stream holds a " + object->name + ", not a player record");
    return FromRecord(document.Value(), *object);
}

Engine::ErrorOr<PlayerData> PlayerData::ReadFile(const fs::path& file) {
    auto bytes = Platform::OwnerOnlyFile::Read(file, kMaxFileBytes);
    if (!bytes)
        return WithoutPath(bytes.ErrorText(), file);
    if (!bytes.Value())
        return Engine::Error(std::string("cannot open it: ") + std::strerror(ENOENT));
    if (bytes.Value()->size() > kMaxFileBytes)
        return Engine::Error("the file is larger than a player record can be");
    return Decode(*bytes.Value());
}

// Through a temporary file beside it, flushed to the disk before it takes
// the file's name: a crash leaves the old record or the new one.
Engine::ErrorOr<void> PlayerData::WriteFile(const fs::path& file) const {
    std::error_code ignored;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ignored); // a failure shows in the write
    return Platform::OwnerOnlyFile::Replace(file, Encode());
}
