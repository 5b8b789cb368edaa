/*
 * Runs a widget's scene-wired calls in list order, looking each method up by name through the
 * SceneActions of the target's own runtime. Failures end as warnings in that runtime's log, so one
 * bad call does not stop the ones after it.
 */
#include "platform/engine/ui/SceneCall.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/SceneActions.h"

namespace Engine::UI {

void SceneCall::InvokeAll(const std::vector<SceneCall>& calls) {
    // A copy: a call may change the widget that holds the list.
    const std::vector<SceneCall> snapshot = calls;
    for (const SceneCall& call : snapshot) {
        Component* target = call.target.Get();
        // Tested just before each call, not once for the list, since an earlier call may have
        // destroyed a later target. An empty method name is skipped without a warning.
        if (!target || target->IsDestroyRequested() || call.method.empty())
            continue;
        Runtime& runtime = target->GetRuntime();
        switch (SceneActions::Of(runtime).Call(*target, call.method, call.argument)) {
        case SceneActions::Result::Called:
            break;
        case SceneActions::Result::NoSuchMethod:
            runtime.GetLog().Warning("Scene call: no method '" + call.method +
                                     "' is registered for " + target->TypeName() + " on " +
                                     target->GetGameObject().Path());
            break;
        case SceneActions::Result::BadArgument:
            runtime.GetLog().Warning("Scene call: " + target->TypeName() + "." + call.method +
                                     " cannot take the argument '" + call.argument + "'");
            break;
        }
    }
}

} // namespace Engine::UI
