#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace Vantor::Utils {

// Exact-name JSON reading and writing of records.
class JsonManager {
public:
    // Thrown when text is malformed or does not fit the record.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Reads the text into `record` with the exact-name reader.
    template <class T> static T& DeserializedJson(T& record, std::string_view text) {
        if (auto result = Platform::Json::Read(text, record, Platform::JsonReadMode::Exact);
            !result)
            throw Error(result.ErrorText());
        return record;
    }
    // Reads the text into a new record.
    template <class T> static T DeserializedJson(std::string_view text) {
        T record{};
        DeserializedJson(record, text);
        return record;
    }

    // The record as JSON text with the member names as keys.
    template <class T> static std::string SerializedObject(T& record) {
        return Platform::Json::Write(record);
    }
};

} // namespace Vantor::Utils
