#pragma once

#include "platform/engine/Component.h"

namespace Tarrow::UI {

// On a widget authored off-screen (to keep the editor view tidy): moves its
// layout rectangle to (0, 0) when created, and may hide it.
class UIImageRelocateOnStart : public Engine::Component {
public:
    bool deactivateOnStart{false};

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

} // namespace Tarrow::UI
