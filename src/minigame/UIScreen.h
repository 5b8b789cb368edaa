#pragma once

#include <string>

#include "platform/engine/Field.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace ZellerCasualGameKit {

// One screen of a screen manager: the name it is opened by and its root.
struct UIScreen {
    std::string screenName;
    Engine::Ref<Engine::GameObject> screenGameObj;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "screenName", screenName);
        Engine::Field(v, "screenGameObj", screenGameObj);
    }
};

} // namespace ZellerCasualGameKit
