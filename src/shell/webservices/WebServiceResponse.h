#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Field.h"
#include "shell/webservices/IWebServiceResponse.h"

namespace Vantor::Framework::WebServices {

// The fields every answer of the web service carries (keys "Result", "Message").
class WebServiceResponse : public IWebServiceResponse {
public:
    std::int32_t Result{0};
    std::string Message;

    void VisitFields(Engine::FieldVisitor& visitor) override {
        Engine::Field(visitor, "Result", Result);
        Engine::Field(visitor, "Message", Message);
    }
};

} // namespace Vantor::Framework::WebServices
