#pragma once

#include <string>

namespace Engine {
class FieldVisitor;
}

namespace Orvane::Framework {

// The scene-name table. Only Main is used (by the Vantor start-up component);
// the scenes the app moves between are named by literals where they are posted.
struct SceneName {
    static inline const std::string Main = "1.Main";
    static inline const std::string QRScanner = "2.QR Scanner";
    static inline const std::string AR = "3.AR";
    static inline const std::string PresetAR = "Preset-AR";
    static inline const std::string PresetUI = "Preset-UI";

    static void VisitStatics(Engine::FieldVisitor& visitor);
};

} // namespace Orvane::Framework
