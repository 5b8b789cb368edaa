// A save file of outside bytes. The decoder must refuse or decode it without
// a bad read, a hang or a huge allocation; what it decodes must keep its
// promises (every reference names an object, arrays hold their elements in
// order inside their length); a player record read from it must write and
// read back as the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "minigame/PlayerData.h"
#include "platform/nrbf/Decoder.h"

namespace {

using namespace Platform::Nrbf;

void CheckValue(const Document& document, const Value& value) {
    if (std::holds_alternative<Reference>(value) && !document.Resolve(value))
        std::abort();
}

void CheckObject(const Document& document, const Object& object) {
    if (const auto* record = std::get_if<ClassObject>(&object)) {
        for (const auto& member : record->members)
            CheckValue(document, member.value);
    } else if (const auto* array = std::get_if<ObjectArray>(&object)) {
        std::int64_t next = 0;
        for (const auto& element : array->elements) {
            if (element.index < next || element.index >= array->length)
                std::abort();
            next = element.index + 1;
            CheckValue(document, element.value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto document = Decoder::Decode(bytes)) {
        if (!document.Value().Root())
            std::abort();
        for (const auto& [id, object] : document.Value().Objects())
            CheckObject(document.Value(), object);
    }
    if (auto record = PlayerData::Decode(bytes)) {
        auto again = PlayerData::Decode(record.Value().Encode());
        // NaN cash is the one value that never equals itself.
        if (!again ||
            (again.Value() != record.Value() && record.Value().cash == record.Value().cash))
            std::abort();
    }
    return 0;
}
