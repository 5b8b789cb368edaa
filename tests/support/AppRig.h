#pragma once

// The toolkit rig set up as the app sets itself up: the app's resources and
// scenes, a screen, preferences, an in-memory credential store, the simulated
// device, every component type of the tree, the settings asset and the
// start-up scene loaded. Header-only: only tests that link the app's
// libraries (shell, back-end client, menu, theme, device) include it.

#include <memory>
#include <string>

#include "data/SavedData.h"
#include "menu/MenuTypes.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/engine/theme/ThemeTypes.h"
#include "platform/engine/ui/ScreenSize.h"
#include "rest/RestManager.h"
#include "shell/AppSettings.h"
#include "shell/ShellTypes.h"
#include "support/ToolkitRig.h"

namespace TestSupport {

class AppRig : public ToolkitRig {
public:
    AppRig() : ToolkitRig(Content::App) {
        runtime.Services().Set(std::make_unique<Engine::UI::ScreenSize>());
        UsePreferences();
        runtime.Services().Set<Platform::CredentialStore>(
            std::make_unique<Platform::MemoryCredentialStore>());
        runtime.Services().Set<Platform::Device>(std::make_unique<Platform::SimulatedDevice>());
        Engine::UI::RegisterThemeTypes(runtime.Types());
        Vantor::Framework::ShellTypes::Register(runtime);
        Orvane::Framework::Managers::RestManager::Register(runtime.Types());
        Brindle::Framework::Data::SavedData::RegisterStatics(runtime.Types());
        Brindle::Framework::UI::MenuTypes::Register(runtime);
        std::string error;
        EXPECT_TRUE(runtime.GetAssets().Load<Vantor::Settings::AppSettings>(
            "settings/AppSettings.json", &error))
            << error;
        EXPECT_TRUE(runtime.LoadSceneNow("Start-up", &error)) << error;
        runtime.StepFrames(2);
    }
};

} // namespace TestSupport
