#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"

namespace Engine::UI {

// A call a scene file wires to a widget's notification: a method of a
// component, by the name it was registered under in SceneActions, with an
// optional argument written as text ("true", "3", "0.5", "Main-New").
struct SceneCall {
    Ref<Component> target{};
    std::string method;
    std::string argument;

    void VisitFields(FieldVisitor& v) {
        Field(v, "target", target);
        Field(v, "method", method);
        Field(v, "argument", argument);
    }

    // Runs each call whose target is alive; a call that cannot run (unknown
    // method, bad argument) is logged as a warning and skipped.
    static void InvokeAll(const std::vector<SceneCall>& calls);
};

} // namespace Engine::UI
