#pragma once

// A runtime set up for the UI toolkit: engine UI and toolkit types, a message
// bus, and resources from a scratch folder of the test's own (or the app's
// real resources and scenes). The screen and event system come on request.
// The toolkit's statics (pop-up queue and presenter, button window, debug
// log, dictionary) are put back as a fresh run has them, before and after.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/bus/MessageBus.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/UITypes.h"
#include "platform/prefs/MemoryPreferences.h"
#include "support/RuntimeRig.h"
#include "support/ScratchFolder.h"
#include "ui/DebugManager.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessageManager.h"
#include "ui/PupUpWindowManager.h"
#include "ui/UiTypes.h"

namespace TestSupport {

class ToolkitRig : public RuntimeRig {
public:
    enum class Content { Scratch, App };

    explicit ToolkitRig(Content content = Content::Scratch) {
        ResetToolkitStatics();
        if (content == Content::Scratch) {
            scratch.emplace("brindle-ui");
            resources = scratch->Path();
        } else {
            resources = BRINDLE_SOURCE_DIR "/resources";
            runtime.SetSceneDirectory(BRINDLE_SOURCE_DIR "/scenes");
        }
        runtime.GetResources().SetRoot(resources);
        runtime.GetAssets().SetRoot(resources);
        Engine::UI::RegisterUITypes(runtime.Types());
        Vantor::Utils::UiTypes::Register(runtime);
        bus = runtime.Services().Set(std::make_unique<Platform::MessageBus>());
    }

    ~ToolkitRig() { ResetToolkitStatics(); }

    static void ResetToolkitStatics() {
        Vantor::PopUpUI::PopUpMessageManager::messagesQueue.clear();
        Vantor::PopUpUI::PopUpMessageManager::currentMessage.reset();
        Vantor::PopUpUI::PopUpMessageManager::instance.Reset();
        Vantor::PopUpUI::PupUpWindowManager::instace.Reset();
        Vantor::Utils::DebugManager::s_Instance.Reset();
        Vantor::Localisation::LocalisationManager::dictionary.clear();
        Vantor::Localisation::LocalisationManager::CurrectLanguageCulture.reset();
        Vantor::Localisation::LocalisationManager::onLanguageChange.Clear();
    }

    // Writes a resource into the scratch folder.
    void WriteResource(const std::string& relative, const std::string& text) {
        if (scratch)
            scratch->Write(relative, text);
        else
            ADD_FAILURE() << "resources are the app's own; write to a scratch rig";
    }

    // A preference store in memory, as the app has one from its start.
    Platform::MemoryPreferences& UsePreferences() {
        auto memory = std::make_unique<Platform::MemoryPreferences>();
        prefs = memory.get();
        runtime.Services().Set<Platform::Preferences>(std::move(memory));
        return *prefs;
    }

    // A 1080 x 1920 screen for canvases and an event system for pointer input,
    // kept across scene changes as the app's own is.
    void UseScreen() {
        runtime.Services().Set(std::make_unique<Engine::UI::ScreenSize>());
        auto& events = Create("EventSystem");
        events.AddComponent<Engine::UI::EventSystem>();
        runtime.DontDestroyOnLoad(events);
    }

    // A rectangle without a graphic at (x, y) from the parent's top-left
    // corner, w x h canvas units.
    Engine::GameObject& Box(Engine::GameObject& parent, const std::string& name, float x, float y,
                            float w, float h) {
        Engine::GameObject& object = Create(name, &parent);
        Engine::RectTransform& rect = object.UseRectTransform();
        rect.anchorMin = rect.anchorMax = {0, 1};
        rect.pivot = {0, 1};
        rect.anchoredPosition = {x, -y};
        rect.sizeDelta = {w, h};
        return object;
    }

    std::optional<ScratchFolder> scratch;
    std::filesystem::path resources;
    Platform::MessageBus* bus{nullptr};
    Platform::MemoryPreferences* prefs{nullptr};
};

} // namespace TestSupport
