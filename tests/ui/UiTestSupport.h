#pragma once

// A headless runtime with a captured log and a scratch resources folder, and
// the statics of the pop-up and localisation classes put back between tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/bus/MessageBus.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/UITypes.h"
#include "ui/UiTypes.h"

namespace UiTest {

// An object the test needs; a missing one ends the test binary loudly.
template <class T> T& Live(const Engine::Ref<T>& ref) {
    T* object = ref.Get();
    if (!object) {
        ADD_FAILURE() << "an object the test needs is gone";
        std::abort();
    }
    return *object;
}

class RuntimeFixture : public testing::Test {
protected:
    RuntimeFixture() {
        runtime.GetLog().ClearSinks();
        runtime.GetLog().AddSink(log);
        resources = std::filesystem::temp_directory_path() /
                    ("brindle-ui-" + std::to_string(::getpid()) + "-" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(resources);
        std::filesystem::create_directories(resources);
        runtime.GetResources().SetRoot(resources);
        runtime.GetAssets().SetRoot(resources);
        Engine::UI::RegisterUITypes(runtime.Types());
        Vantor::Utils::UiTypes::Register(runtime);
        bus = runtime.Services().Set(std::make_unique<Platform::MessageBus>());
    }
    ~RuntimeFixture() override { std::filesystem::remove_all(resources); }

    void WriteResource(const std::string& relative, const std::string& text) {
        auto file = resources / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // A 1080 x 1920 screen for canvases and an event system for pointer input.
    void UseScreen() {
        runtime.Services().Set(std::make_unique<Engine::UI::ScreenSize>());
        auto& events = Create("EventSystem");
        events.AddComponent<Engine::UI::EventSystem>();
        runtime.DontDestroyOnLoad(events);
    }

    // A rectangle at (x, y) from the parent's top-left corner, w x h canvas units.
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

    Engine::GameObject& Create(const std::string& name, Engine::GameObject* parent = nullptr) {
        return runtime.CreateGameObject(name, parent);
    }

    Engine::Runtime runtime;
    std::shared_ptr<Engine::CaptureLogSink> log{std::make_shared<Engine::CaptureLogSink>()};
    std::filesystem::path resources;
    Platform::MessageBus* bus{nullptr};
};

} // namespace UiTest
