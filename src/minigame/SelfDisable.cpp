/*
 * Runs a piece's timed life from each enabling to the next disabling. OnEnable frees the body and
 * queues the later steps, choosing between the AR and the normal course; OnDisable drops what is
 * still queued and makes the body kinematic again.
 */
#include "minigame/SelfDisable.h"

#include "minigame/GameManager.h"
#include "minigame/GameMode.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/physics/Rigidbody.h"

namespace {

bool InARMode() {
    GameManager* game = GameManager::Instance();
    const GameMode* mode = game ? game->gameMode.Get() : nullptr;
    return mode && mode->isARModeOn;
}

} // namespace

void SelfDisable::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "makeKinematicTime", makeKinematicTime);
    Engine::Field(v, "disableTime", disableTime);
}

void SelfDisable::Awake() {
    rbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
}

void SelfDisable::OnEnable() {
    Engine::Ref<SelfDisable> self(this);
    auto later = [self](void (SelfDisable::*step)()) {
        return [self, step] {
            if (SelfDisable* piece = self.Get())
                (piece->*step)();
        };
    };
    Engine::Rigidbody* body = rbody.Get();
    // Without a body, AR mode also takes the normal course below, where only the Disable timer is
    // set.
    if (InARMode() && body) {
        body->SetKinematic(false);
        Invoke(later(&SelfDisable::UnParent), UnParentDelay);
        return;
    }
    if (body) {
        body->SetKinematic(false);
        Invoke(later(&SelfDisable::MakeKinematic), makeKinematicTime);
    }
    // Counted from enabling, not from MakeKinematic: with the defaults the body stops at 2 seconds
    // and the object goes at 3.
    Invoke(later(&SelfDisable::Disable), disableTime);
}

void SelfDisable::OnDisable() {
    // A timer left over would fire into the piece's next use and end it early.
    CancelAllInvokes();
    if (Engine::Rigidbody* body = rbody.Get())
        body->SetKinematic(true);
}

void SelfDisable::MakeKinematic() {
    if (Engine::Rigidbody* body = rbody.Get())
        body->SetKinematic(true);
}

void SelfDisable::Disable() {
    GetGameObject().SetActive(false);
}

void SelfDisable::UnParent() {
    GetGameObject().SetParent(nullptr, true);
}
