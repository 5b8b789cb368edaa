/*
 * Runs a registered method by name on a component, trying the entries under that name until one
 * accepts the component's type.
 */
#include "platform/engine/ui/SceneActions.h"

#include <memory>

#include "platform/engine/Runtime.h"

namespace Engine::UI {

SceneActions::Result SceneActions::Call(Component& target, std::string_view method,
                                        std::string_view argument) const {
    Result result = Result::NoSuchMethod;
    auto [begin, end] = m_Methods.equal_range(std::string(method));
    for (auto it = begin; it != end; ++it) {
        result = it->second(target, argument);
        // BadArgument ends the search too: the type matched, only the text did not parse.
        if (result != Result::NoSuchMethod)
            return result;
    }
    return result;
}

SceneActions& SceneActions::Of(Runtime& runtime) {
    return runtime.Services().GetOrAdd<SceneActions>();
}

} // namespace Engine::UI
