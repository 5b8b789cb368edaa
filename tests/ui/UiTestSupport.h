#pragma once

// A headless runtime with a captured log and a scratch resources folder, and
// the statics of the pop-up and localisation classes put back between tests.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/bus/MessageBus.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "ui/UiTypes.h"

namespace UiTest {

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
        Vantor::Utils::UiTypes::Register(runtime);
        bus = runtime.Services().Set(std::make_unique<Platform::MessageBus>());
    }
    ~RuntimeFixture() override { std::filesystem::remove_all(resources); }

    void WriteResource(const std::string& relative, const std::string& text) {
        auto file = resources / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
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
