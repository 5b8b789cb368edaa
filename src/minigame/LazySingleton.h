#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"

namespace ZellerCasualGameKit {

// Base of a scene's single components. Instance() returns the stored one, or
// when none is stored or it has gone with its scene, the first T of the loaded
// scene (stored from then on); null when the scene has none. It never creates.
template <class T> class LazySingleton : public Engine::Component {
public:
    static T* Instance() {
        if (T* held = s_Instance.Get();
            held && !held->IsDestroyRequested() && !held->GetGameObject().IsDestroyRequested())
            return held;
        Engine::Runtime* runtime = Engine::Runtime::Current();
        T* found = runtime ? runtime->FindObjectOfType<T>() : nullptr;
        s_Instance = Engine::Ref<T>(found);
        return found;
    }

private:
    static inline Engine::Ref<T> s_Instance;
};

} // namespace ZellerCasualGameKit
