#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/ErrorOr.h"
#include "platform/json/RecordReader.h"
#include "platform/json/RecordWriter.h"

namespace Platform {

// Reading and writing of records through their field list.
//
//     Product product;
//     if (auto result = Json::Read(text, product, JsonReadMode::Exact); !result)
//         log.Error(result.ErrorText());
class Json {
public:
    // Parses complete JSON text; trailing garbage, bad UTF-8 and nesting deeper
    // than MaxDepth are errors.
    static Engine::ErrorOr<void> Parse(std::string_view text, nlohmann::ordered_json& out);

    // Reads a record (or a list of records, for a top-level array) from text.
    template <class T>
    static Engine::ErrorOr<void> Read(std::string_view text, T& target, JsonReadMode mode) {
        nlohmann::ordered_json json;
        if (auto parsed = Parse(text, json); !parsed)
            return parsed;
        return ReadValue(json, target, mode);
    }

    template <class T>
    static Engine::ErrorOr<void> ReadValue(const nlohmann::ordered_json& json, T& target,
                                           JsonReadMode mode) {
        RecordReader reader(mode);
        reader.ReadValue(json, target);
        if (!reader.Error().empty())
            return Engine::Error(reader.Error());
        return {};
    }

    template <class T> static nlohmann::ordered_json ToJson(T& value) {
        return RecordWriter::Write(value);
    }

    // Compact JSON text; bytes that are not UTF-8 are replaced, never thrown on.
    template <class T> static std::string Write(T& value) { return Dump(ToJson(value)); }

    static std::string Dump(const nlohmann::ordered_json& json);

    static constexpr int MaxDepth = 256;
};

} // namespace Platform
