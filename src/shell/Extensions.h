#pragma once

#include <string>

namespace Vantor::Utils {

// Small static helpers of the framework.
class Extensions {
public:
    // Posts MessageType::ChangeScene with the scene name, on the message bus of
    // the running app; the scene manager decides whether the change starts.
    static void ChangeScene(const std::string& sceneName);
};

} // namespace Vantor::Utils
