#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ErrorOr.h"
#include "platform/nrbf/ByteReader.h"
#include "platform/nrbf/Document.h"

namespace Platform::Nrbf {

// Reads one stream of the binary object-serialisation format, from its
// header record to its end record, into a Document. Every record a file can
// hold is understood (class records with or without member types, shared
// class metadata, every array and null record, library records anywhere a
// record may stand); remote call records are refused. Damaged, truncated or
// hostile bytes give an error naming the byte where reading stopped: counts
// are checked against the bytes left before anything is sized by them, and
// the members and elements kept are bounded by the stream's length, so
// memory stays a small multiple of the input.
class Decoder {
public:
    static Engine::ErrorOr<Document> Decode(std::string_view bytes);

    ~Decoder();

private:
    struct ClassLayout;

    explicit Decoder(std::string_view bytes);

    bool Run();
    bool ReadHeader();
    bool ReadObjectRecord(RecordType type, std::int32_t& id);
    bool ReadLibrary();
    bool ReadClass(RecordType type, std::int32_t& id);
    bool ReadClassInfo(ClassLayout& layout, std::int32_t& id);
    bool ReadMemberTypes(ClassLayout& layout);
    bool ReadBinaryType(BinaryType& type);
    bool ReadAdditionalInfo(MemberType& type);
    bool ReadLibraryName(std::string& name);
    bool ReadMembers(const ClassLayout& layout, std::vector<Member>& members);
    bool ReadValueRecord(Value& value, std::int64_t& nulls);
    bool ReadPrimitive(PrimitiveType type, Value& value);
    bool ReadPrimitiveType(PrimitiveType& type);
    bool ReadPrimitiveElements(PrimitiveType type, std::int64_t count, PrimitiveArray& array);
    bool ReadObjectElements(std::int64_t count, ObjectArray& array);
    bool ReadArraySingle(RecordType type, std::int32_t& id);
    bool ReadBinaryArray(std::int32_t& id);
    bool ReadString(std::int32_t& id);
    bool Store(std::int32_t id, Object object);
    bool Charge(std::size_t units);
    bool CheckReferences();
    bool Truncated(const char* what);
    bool Fail(const std::string& message);

    ByteReader m_In;
    std::int32_t m_RootId{0};
    std::map<std::int32_t, Object> m_Objects;
    std::map<std::int32_t, std::shared_ptr<const ClassLayout>> m_Layouts;
    std::map<std::int32_t, std::string> m_Libraries;
    std::vector<std::int32_t> m_References;
    std::size_t m_Budget{0};
    int m_Depth{0};
    std::string m_Error;
};

} // namespace Platform::Nrbf
