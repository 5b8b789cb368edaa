#pragma once

#include <string_view>

#include "platform/engine/ErrorOr.h"
#include "platform/engine/Field.h"
#include "platform/json/Json.h"

namespace Vantor::Framework::WebServices {

// Turns answer texts into records with the exact-name reader: the keys equal
// the member names, letter case included; an enumeration takes its name or
// its number.
class WebServiceResponseController {
public:
    // The record read from the text; an error for text that is not a JSON
    // object or has a value of the wrong kind.
    template <class T> Engine::ErrorOr<T> CreateResponseObject(std::string_view text) const {
        T record{};
        Fields<T> fields{record};
        if (auto read = Platform::Json::Read(text, fields, Platform::JsonReadMode::Exact); !read)
            return Engine::Error(read.ErrorText());
        return record;
    }

private:
    // Answer records implement IWebServiceResponse, so they are polymorphic;
    // the reader walks plain records, which this view of the field list is.
    template <class T> struct Fields {
        T& record;
        void VisitFields(Engine::FieldVisitor& visitor) { record.VisitFields(visitor); }
    };
};

} // namespace Vantor::Framework::WebServices
