/*
 * Reads a serialised object stream into a flat table of objects keyed by id. Run checks the
 * header, then reads records until the end record; ReadObjectRecord sends each object record to
 * its reader, and every object ends up in Store. Objects written inside others are reached by
 * recursion through ReadValueRecord and leave a Reference in their place. Since a reference may
 * point to an object that comes later, references are gathered on the way and checked at the end.
 * Methods return false on failure, with the reason kept in m_Error.
 */
#include "platform/nrbf/Decoder.h"

#include <limits>
#include <utility>

namespace Platform::Nrbf {

namespace {

// Deep enough for any real object graph written inline, shallow enough that
// a stream of nested records cannot exhaust the stack.
constexpr int kMaxDepth = 64;
// Bounds the loops over an array's dimensions before their lengths are known.
constexpr std::int32_t kMaxRank = 32;
constexpr std::int64_t kMaxElements = std::numeric_limits<std::int32_t>::max();
// The library given to system classes, whose records carry no library id.
constexpr const char* kSystemLibrary = "mscorlib";

// Tag 4 and those from 17 up are refused, so a tag may be cast to PrimitiveType only after this
// test.
bool IsPrimitiveTag(std::uint8_t tag) {
    return (tag >= 1 && tag <= 3) || (tag >= 5 && tag <= 16);
}

// The fewest bytes an element of the type takes in the stream.
std::size_t SmallestSize(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        return 8;
    // One byte each, or of variable length with at least one: a character, or a decimal written as
    // a length-prefixed string. The result is never 0, as ReadPrimitiveElements divides by it.
    default:
        return 1;
    }
}

// Counts one level of nesting for as long as it lives, so that each return path of
// ReadObjectRecord, failures included, gives the level back.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_Depth(depth) { ++m_Depth; }
    ~DepthGuard() { --m_Depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_Depth;
};

} // namespace

// The shape of a class, shared by its instances: a later record can name the id of an earlier
// object in place of repeating names and types.
struct Decoder::ClassLayout {
    std::string name;
    std::string library;
    std::vector<std::string> memberNames;
    // One per member when the record carried member types, else empty: then
    // every member's value is a record of its own.
    std::vector<MemberType> memberTypes;
};

// The objects are moved out only after Run has succeeded, so a Document never holds a half-read
// stream or a reference without its object.
Engine::ErrorOr<Document> Decoder::Decode(std::string_view bytes) {
    Decoder decoder(bytes);
    if (!decoder.Run())
        return Engine::Error(decoder.m_Error);
    return Document(decoder.m_RootId, std::move(decoder.m_Objects));
}

// Each member or element kept costs at least one unit; an honest stream
// spends at most one a byte (null runs aside, which cost nothing here).
Decoder::Decoder(std::string_view bytes) : m_In(bytes), m_Budget(bytes.size() * 4 + 4096) {}

Decoder::~Decoder() = default;

// Keeps the first message, which is the one nearest the cause, and returns false so that callers
// can fail in a single statement.
bool Decoder::Fail(const std::string& message) {
    if (m_Error.empty())
        m_Error = message + " (at byte " + std::to_string(m_In.Offset()) + ")";
    return false;
}

bool Decoder::Truncated(const char* what) {
    return Fail(std::string("the stream ends inside ") + what);
}

// Draws on a budget set from the stream's length: 1000 bytes allow 8096 units. Callers charge
// before they store, so a short stream cannot grow into a large table.
bool Decoder::Charge(std::size_t units) {
    if (units > m_Budget)
        return Fail("the stream holds more members and elements than its length allows");
    m_Budget -= units;
    return true;
}

bool Decoder::Run() {
    if (!ReadHeader())
        return false;
    for (;;) {
        const auto tag = m_In.Byte();
        if (m_In.Failed())
            return Truncated("its records: there is no end record");
        const auto type = static_cast<RecordType>(tag);
        // The end record stops the reading; bytes after it are not looked at.
        if (type == RecordType::MessageEnd)
            break;
        if (type == RecordType::BinaryLibrary) {
            if (!ReadLibrary())
                return false;
            continue;
        }
        // ReadValueRecord needs the id for its reference; here at the top level it is not used,
        // because Store has already filed the object.
        std::int32_t id = 0;
        if (!ReadObjectRecord(type, id))
            return false;
    }
    return CheckReferences();
}

bool Decoder::ReadHeader() {
    const auto tag = m_In.Byte();
    if (m_In.Failed())
        return Fail("the stream is empty");
    if (tag != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
        return Fail("not a serialised object stream: it does not open with a header record");
    m_RootId = m_In.Int32();
    (void)m_In.Int32(); // the header id: only remote calls use it
    const auto major = m_In.Int32();
    const auto minor = m_In.Int32();
    // A single test covers the four numbers, as a failed reader goes on giving zeros. It stands
    // before the version test, so that a short header is not reported as a wrong version.
    if (m_In.Failed())
        return Truncated("the header record");
    if (major != 1 || minor != 0)
        return Fail("format version " + std::to_string(major) + "." + std::to_string(minor) +
                    " is not 1.0");
    return true;
}

// Reads the object whose tag has just been consumed and gives back its id. Nesting runs from here
// through ReadClass or an array reader to ReadValueRecord and back, so a depth check at this one
// place bounds the whole recursion.
bool Decoder::ReadObjectRecord(RecordType type, std::int32_t& id) {
    const DepthGuard guard(m_Depth);
    if (m_Depth > kMaxDepth)
        return Fail("objects are nested more than " + std::to_string(kMaxDepth) + " deep");
    switch (type) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembers:
    case RecordType::ClassWithMembers:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
        return ReadClass(type, id);
    case RecordType::BinaryObjectString:
        return ReadString(id);
    case RecordType::BinaryArray:
        return ReadBinaryArray(id);
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString:
        return ReadArraySingle(type, id);
    case RecordType::MethodCall:
    case RecordType::MethodReturn:
        return Fail("a remote call record, which has no place in a file");
    default:
        return Fail("record type " + std::to_string(static_cast<int>(type)) +
                    " where an object record must stand");
    }
}

bool Decoder::ReadLibrary() {
    const auto id = m_In.Int32();
    auto name = m_In.LengthPrefixedString();
    if (m_In.Failed())
        return Truncated("a library record");
    // emplace does not replace an existing entry, so a false `second` means that the id was taken.
    if (!m_Libraries.emplace(id, std::move(name)).second)
        return Fail("library id " + std::to_string(id) + " is defined twice");
    return true;
}

// Reads a class instance in one of two ways: with a layout taken from an earlier object, or with a
// layout spelled out in the record. Both then read the member values in the same manner.
bool Decoder::ReadClass(RecordType type, std::int32_t& id) {
    std::shared_ptr<const ClassLayout> layout;
    if (type == RecordType::ClassWithId) {
        id = m_In.Int32();
        const auto metadataId = m_In.Int32();
        if (m_In.Failed())
            return Truncated("a class record");
        auto found = m_Layouts.find(metadataId);
        if (found == m_Layouts.end())
            return Fail("a class record refers to the class of object " +
                        std::to_string(metadataId) + ", which no earlier record defined");
        layout = found->second;
        m_Layouts.emplace(id, layout); // a later record may name this one's class too
    } else {
        auto fresh = std::make_shared<ClassLayout>();
        if (!ReadClassInfo(*fresh, id))
            return false;
        const bool typed = type == RecordType::SystemClassWithMembersAndTypes ||
                           type == RecordType::ClassWithMembersAndTypes;
        if (typed && !ReadMemberTypes(*fresh))
            return false;
        const bool system = type == RecordType::SystemClassWithMembers ||
                            type == RecordType::SystemClassWithMembersAndTypes;
        // The library id stands after the member types, so this step cannot move up. System
        // classes have no such id, and reading one would swallow the first bytes of the member
        // values.
        if (system)
            fresh->library = kSystemLibrary;
        else if (!ReadLibraryName(fresh->library))
            return false;
        layout = fresh;
        // Filed before the members are read, because a member may hold another instance of the
        // same class that names this id, as the nodes of a linked list do.
        m_Layouts[id] = layout;
    }
    ClassObject object;
    object.name = layout->name;
    object.library = layout->library;
    // The lengths of the names count as well as the object: a record that reuses a layout is only
    // a few bytes long, yet it copies the full class and library names.
    if (!Charge(1 + object.name.size() + object.library.size()) ||
        !ReadMembers(*layout, object.members))
        return false;
    // Comes after the members, so objects nested in this one are already in the table. An id used
    // twice is caught here.
    return Store(id, std::move(object));
}

// Reads the part that opens each class record with its own layout: object id, class name, and the
// names of the members in the order in which their values will follow.
bool Decoder::ReadClassInfo(ClassLayout& layout, std::int32_t& id) {
    id = m_In.Int32();
    layout.name = m_In.LengthPrefixedString();
    const auto count = m_In.Int32();
    if (m_In.Failed())
        return Truncated("a class record");
    // Every name takes at least its length byte.
    if (count < 0 || static_cast<std::size_t>(count) > m_In.Remaining())
        return Fail("class " + layout.name + " claims " + std::to_string(count) +
                    " members, more than the bytes left");
    for (std::int32_t i = 0; i < count; ++i) {
        layout.memberNames.push_back(m_In.LengthPrefixedString());
        if (m_In.Failed())
            return Truncated("the member names of a class record");
    }
    return true;
}

bool Decoder::ReadBinaryType(BinaryType& type) {
    const auto tag = m_In.Byte();
    if (m_In.Failed())
        return Truncated("a member type");
    // The tag is compared before the cast, so that the enum holds only values up to
    // PrimitiveArray, the highest one accepted.
    if (tag > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
        return Fail("unknown member type " + std::to_string(tag));
    type = static_cast<BinaryType>(tag);
    return true;
}

// Reads what follows a type tag, which depends on the tag: a primitive type, a class name, or a
// class name with a library id. The remaining types have nothing more in the stream.
bool Decoder::ReadAdditionalInfo(MemberType& type) {
    switch (type.binaryType) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray:
        return ReadPrimitiveType(type.primitive);
    case BinaryType::SystemClass:
        type.className = m_In.LengthPrefixedString();
        break;
    case BinaryType::Class:
        type.className = m_In.LengthPrefixedString();
        // Only the class's own record needs its library; this one is a hint.
        type.libraryId = m_In.Int32();
        break;
    default:
        return true;
    }
    return !m_In.Failed() || Truncated("a member type");
}

// Two passes, because the stream holds the tags of all members first and their details after them.
// For an Int32 member and a class member the order is tag, tag, primitive type, class name,
// library id.
bool Decoder::ReadMemberTypes(ClassLayout& layout) {
    layout.memberTypes.resize(layout.memberNames.size());
    for (auto& type : layout.memberTypes)
        if (!ReadBinaryType(type.binaryType))
            return false;
    for (auto& type : layout.memberTypes)
        if (!ReadAdditionalInfo(type))
            return false;
    return true;
}

bool Decoder::ReadLibraryName(std::string& name) {
    const auto id = m_In.Int32();
    if (m_In.Failed())
        return Truncated("a class record");
    // The library record must have come earlier in the stream; unlike object references, library
    // ids are resolved at once.
    auto found = m_Libraries.find(id);
    if (found == m_Libraries.end())
        return Fail("a class record names library " + std::to_string(id) +
                    ", which no library record defined");
    name = found->second;
    return true;
}

// Gives each member name its value, in layout order. `nulls` holds how many members a run of nulls
// still covers, so one record may serve several turns of the loop.
bool Decoder::ReadMembers(const ClassLayout& layout, std::vector<Member>& members) {
    const std::size_t count = layout.memberNames.size();
    std::int64_t nulls = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& name = layout.memberNames[i];
        // Charged for null members too, since each keeps a copy of its name.
        if (!Charge(1 + name.size()))
            return false;
        Value value = Null{};
        if (nulls > 0) {
            --nulls;
        } else if (!layout.memberTypes.empty() &&
                   layout.memberTypes[i].binaryType == BinaryType::Primitive) {
            // A member declared as primitive has its bare value in the stream, without a record
            // tag.
            if (!ReadPrimitive(layout.memberTypes[i].primitive, value))
                return false;
        } else {
            if (!ReadValueRecord(value, nulls))
                return false;
            // The run includes the present member. With 5 members and a run of 3 at index 1, 4 are
            // left, so it fits: index 1 takes one null, indexes 2 and 3 take the rest, and index 4
            // reads a new record.
            if (nulls > static_cast<std::int64_t>(count - i))
                return Fail("a run of nulls covers more members than class " + layout.name +
                            " has");
            if (nulls > 0)
                --nulls;
        }
        members.push_back({name, std::move(value)});
    }
    return true;
}

// Reads one value written as a record. `nulls` stays 0 for a single value, a lone null included,
// and is at least 1 for a run, which the caller must spread over its own slots.
bool Decoder::ReadValueRecord(Value& value, std::int64_t& nulls) {
    nulls = 0;
    for (;;) {
        const auto tag = m_In.Byte();
        if (m_In.Failed())
            return Truncated("a member value");
        const auto type = static_cast<RecordType>(tag);
        switch (type) {
        case RecordType::BinaryLibrary:
            if (!ReadLibrary())
                return false;
            continue; // a library record stands before the object that needs it
        case RecordType::MemberPrimitiveTyped: {
            PrimitiveType primitive{};
            return ReadPrimitiveType(primitive) && ReadPrimitive(primitive, value);
        }
        case RecordType::MemberReference: {
            const auto id = m_In.Int32();
            if (m_In.Failed())
                return Truncated("a reference record");
            // The object may not have been read yet, so only its id is noted, for CheckReferences.
            m_References.push_back(id);
            value = Reference{id};
            return true;
        }
        case RecordType::ObjectNull:
            value = Null{};
            return true;
        case RecordType::ObjectNullMultiple256:
        case RecordType::ObjectNullMultiple:
            // The two records differ in the width of the count: one byte for the first, four for
            // the second.
            nulls = type == RecordType::ObjectNullMultiple ? m_In.Int32() : m_In.Byte();
            if (m_In.Failed())
                return Truncated("a null record");
            // A count of 0 would look to the caller like a single null, and a negative one has no
            // meaning.
            if (nulls < 1)
                return Fail("a run of " + std::to_string(nulls) + " nulls");
            value = Null{};
            return true;
        default: {
            std::int32_t id = 0;
            if (!ReadObjectRecord(type, id))
                return false;
            // An object written in place is already filed by Store, so its reference needs no
            // later check.
            value = Reference{id};
            return true;
        }
        }
    }
}

bool Decoder::ReadPrimitiveType(PrimitiveType& type) {
    const auto tag = m_In.Byte();
    if (m_In.Failed())
        return Truncated("a primitive type");
    if (!IsPrimitiveTag(tag))
        return Fail("primitive type " + std::to_string(tag) + " where a primitive must stand");
    type = static_cast<PrimitiveType>(tag);
    return true;
}

// Widens the value to one of a few kinds: signed integers to 64 bits signed, unsigned ones to 64
// bits unsigned, and Single to double. Characters and decimals stay text, and TimeSpan and
// DateTime stay raw 64-bit numbers. The explicit types choose the alternative that Value will
// hold.
bool Decoder::ReadPrimitive(PrimitiveType type, Value& value) {
    switch (type) {
    case PrimitiveType::Boolean:
        value = m_In.Byte() != 0;
        break;
    case PrimitiveType::Byte:
        value = std::uint64_t{m_In.Byte()};
        break;
    case PrimitiveType::Char:
        value = m_In.Utf8Char();
        break;
    case PrimitiveType::Decimal:
        value = m_In.LengthPrefixedString();
        break;
    case PrimitiveType::Double:
        value = m_In.Double();
        break;
    case PrimitiveType::Int16:
        value = std::int64_t{m_In.Int16()};
        break;
    case PrimitiveType::Int32:
        value = std::int64_t{m_In.Int32()};
        break;
    case PrimitiveType::Int64:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        value = m_In.Int64();
        break;
    case PrimitiveType::SByte:
        // Goes through int8_t to keep the sign: FF becomes -1, not 255.
        value = std::int64_t{static_cast<std::int8_t>(m_In.Byte())};
        break;
    case PrimitiveType::Single:
        value = double{m_In.Single()};
        break;
    case PrimitiveType::UInt16:
        value = std::uint64_t{m_In.UInt16()};
        break;
    case PrimitiveType::UInt32:
        value = std::uint64_t{m_In.UInt32()};
        break;
    case PrimitiveType::UInt64:
        value = m_In.UInt64();
        break;
    default:
        return Fail("primitive type " + std::to_string(static_cast<int>(type)) +
                    " has no value in place");
    }
    // One test after the switch is enough, since the reader's failed flag stays set whichever case
    // ran.
    return !m_In.Failed() || Fail("a primitive value runs past the end or is malformed");
}

bool Decoder::ReadPrimitiveElements(PrimitiveType type, std::int64_t count, PrimitiveArray& array) {
    // Tested before the reserve, so a false count cannot claim memory: with 100 bytes left, at
    // most 25 Int32 elements are believed. `count` must not be negative, which both callers
    // ensure.
    if (count > static_cast<std::int64_t>(m_In.Remaining() / SmallestSize(type)))
        return Fail("an array of " + std::to_string(count) + " elements, more than the bytes left");
    if (!Charge(static_cast<std::size_t>(count)))
        return false;
    array.type = type;
    array.elements.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        Value value;
        if (!ReadPrimitive(type, value))
            return false;
        array.elements.push_back(std::move(value));
    }
    return true;
}

// Keeps only the elements that are not null, each with its index, next to the full length. An
// array of 1000 that opens with a run of 998 nulls stores just the elements 998 and 999.
bool Decoder::ReadObjectElements(std::int64_t count, ObjectArray& array) {
    array.length = count;
    for (std::int64_t i = 0; i < count;) {
        Value value;
        std::int64_t nulls = 0;
        if (!ReadValueRecord(value, nulls))
            return false;
        if (nulls > 0) {
            // Written as a comparison with what is left, so that `i` never passes `count`.
            if (nulls > count - i)
                return Fail("a run of nulls runs past the end of its array");
            i += nulls;
            continue;
        }
        // A run of nulls has left the loop body by now, so only values with a record of their own
        // are charged.
        if (!Charge(1))
            return false;
        if (!std::holds_alternative<Null>(value))
            array.elements.push_back({i, std::move(value)});
        ++i;
    }
    return true;
}

bool Decoder::ReadArraySingle(RecordType type, std::int32_t& id) {
    id = m_In.Int32();
    const auto length = m_In.Int32();
    if (m_In.Failed())
        return Truncated("an array record");
    if (length < 0)
        return Fail("an array of negative length");
    if (type == RecordType::ArraySinglePrimitive) {
        PrimitiveArray array;
        // The order counts: the first call fills in array.type, which the second then takes as an
        // argument.
        if (!ReadPrimitiveType(array.type) || !ReadPrimitiveElements(array.type, length, array))
            return false;
        return Store(id, std::move(array));
    }
    ObjectArray array;
    if (!ReadObjectElements(length, array))
        return false;
    return Store(id, std::move(array));
}

// Reads an array of any rank as one flat list in stream order. The product of the lengths is the
// element count, so 3 by 4 reads 12 elements; the lengths themselves and the lower bounds are not
// kept.
bool Decoder::ReadBinaryArray(std::int32_t& id) {
    id = m_In.Int32();
    const auto shape = m_In.Byte();
    const auto rank = m_In.Int32();
    if (m_In.Failed())
        return Truncated("an array record");
    if (shape > 5)
        return Fail("unknown array shape " + std::to_string(shape));
    if (rank < 1 || rank > kMaxRank)
        return Fail("an array of rank " + std::to_string(rank));
    std::int64_t total = 1;
    for (std::int32_t i = 0; i < rank; ++i) {
        const auto length = m_In.Int32();
        if (length < 0)
            return Fail("an array of negative length");
        total *= length; // at most 2^31 times 2^31: no overflow
        // Tested after each factor, so the product entering the next round is again below 2^31.
        if (total > kMaxElements)
            return Fail("an array of more than " + std::to_string(kMaxElements) + " elements");
    }
    const bool offsets = shape >= 3; // the three shapes with lower bounds
    // The lower bounds are read only to step over them, as the element type comes next.
    for (std::int32_t i = 0; offsets && i < rank; ++i)
        (void)m_In.Int32();
    // Also covers the lengths above: a failed read there gives 0, which passes the sign test and
    // makes the total 0 until the failure is seen here.
    if (m_In.Failed())
        return Truncated("an array record");
    MemberType element;
    if (!ReadBinaryType(element.binaryType) || !ReadAdditionalInfo(element))
        return false;
    // Only primitive elements are stored bare; the other kinds come as records and may include
    // runs of nulls.
    if (element.binaryType == BinaryType::Primitive) {
        PrimitiveArray array;
        if (!ReadPrimitiveElements(element.primitive, total, array))
            return false;
        return Store(id, std::move(array));
    }
    ObjectArray array;
    if (!ReadObjectElements(total, array))
        return false;
    return Store(id, std::move(array));
}

bool Decoder::ReadString(std::int32_t& id) {
    id = m_In.Int32();
    StringObject string{m_In.LengthPrefixedString()};
    if (m_In.Failed())
        return Truncated("a string record");
    return Store(id, std::move(string));
}

// Files a finished object under its id. Ids must be unique, as a reference could otherwise mean
// either of two objects.
bool Decoder::Store(std::int32_t id, Object object) {
    if (!m_Objects.emplace(id, std::move(object)).second)
        return Fail("object id " + std::to_string(id) + " is used twice");
    return true;
}

// Runs after the end record, when the table is complete, so that references forward, backward or
// in a circle are all judged alike. The root is checked in the same way, as the Document is
// entered through it.
bool Decoder::CheckReferences() {
    for (const auto id : m_References)
        if (!m_Objects.contains(id))
            return Fail("a member refers to object " + std::to_string(id) +
                        ", which the stream does not hold");
    if (!m_Objects.contains(m_RootId))
        return Fail("the header names object " + std::to_string(m_RootId) +
                    " as the root, which the stream does not hold");
    return true;
}

} // namespace Platform::Nrbf
