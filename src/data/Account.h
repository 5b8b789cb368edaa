/*
 * Carries the account summary that RestManager::GetAccount hands to AccountPanel; VisitFields ties
 * each member to a key of the same name, and unread members stay 0 or empty.
 */
#pragma once

#include <string>

#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// The signed-in user's account summary; read leniently.
struct Account {
    std::int32_t id{0};
    std::string username;
    std::int32_t achievementPoints{0};
    std::string level;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "id", id);
        Engine::Field(v, "username", username);
        Engine::Field(v, "achievementPoints", achievementPoints);
        Engine::Field(v, "level", level);
    }
};

} // namespace Brindle::Framework::Data
