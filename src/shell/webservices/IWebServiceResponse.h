#pragma once

namespace Engine {
class FieldVisitor;
}

namespace Vantor::Framework::WebServices {

// An answer record of the web service: its members, listed once, are what the
// exact-name reader fills from the answer's keys.
class IWebServiceResponse {
public:
    virtual ~IWebServiceResponse() = default;

    virtual void VisitFields(Engine::FieldVisitor& visitor) = 0;
};

} // namespace Vantor::Framework::WebServices
