/*
 * Builds a runtime for shell tests. Construction swaps the log's sinks for a capturing one, points
 * resources, assets and scenes at the source tree, installs the services, registers the types and
 * then subscribes to three scene-change messages. From then on each of those messages becomes a
 * Post in `posts`, which PostsOf filters by id. Make works apart from that, building components on
 * objects in the same runtime.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bus/MessageBus.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/UITypes.h"
#include "platform/prefs/MemoryPreferences.h"
#include "shell/messages/MessageType.h"
#include "shell/ShellTypes.h"
#include "ui/UiTypes.h"

namespace ShellTest {

// A runtime as the app sets it up (bus, preferences, the real resources, every
// shell and UI type), with the log captured and the scene-flow messages
// recorded in the order they were posted.
struct ShellRig {
    using MessageType = Vantor::Framework::MessageType;

    // `text` is filled for the string messages and `flag` for the bool one; the other of the two
    // keeps its empty or false value. `frame` is the frame count when the observer ran.
    struct Post {
        int id;
        std::string text;
        bool flag{false};
        long frame;
    };

    Engine::Runtime runtime;
    std::shared_ptr<Engine::CaptureLogSink> log = std::make_shared<Engine::CaptureLogSink>();
    // Borrowed, like `prefs`: the unique_ptr is handed to the runtime's services, so nothing here
    // may delete either.
    Platform::MessageBus* bus{nullptr};
    Platform::MemoryPreferences* prefs{nullptr};
    std::vector<Post> posts;

    ShellRig() {
        // Done first, so that whatever the setup below logs is captured as well.
        runtime.GetLog().ClearSinks();
        runtime.GetLog().AddSink(log);
        runtime.GetResources().SetRoot(BRINDLE_SOURCE_DIR "/resources");
        runtime.GetAssets().SetRoot(BRINDLE_SOURCE_DIR "/resources");
        runtime.SetSceneDirectory(BRINDLE_SOURCE_DIR "/scenes");
        bus =
            runtime.Services().Set<Platform::MessageBus>(std::make_unique<Platform::MessageBus>());
        // The raw pointer is taken before the move, which leaves `memory` null.
        auto memory = std::make_unique<Platform::MemoryPreferences>();
        prefs = memory.get();
        runtime.Services().Set<Platform::Preferences>(std::move(memory));
        Engine::UI::RegisterUITypes(runtime.Types());
        Vantor::Framework::ShellTypes::Register(runtime);
        Vantor::Utils::UiTypes::Register(runtime);
        Record(MessageType::ChangeScene);
        Record(MessageType::ChangeSceneStarted);
        RecordFlag(MessageType::ChangeSceneEnded);
    }

    // Creates an inactive object with T, lets `configure` set its fields as a
    // scene file would, then activates it (Awake runs then).
    template <class T, class F>
    T& Make(const std::string& name, F configure, Engine::GameObject* parent = nullptr) {
        Engine::GameObject& object = runtime.CreateGameObject(name, parent);
        object.SetActive(false);
        T* component = object.AddComponent<T>();
        configure(*component);
        object.SetActive(true);
        return *component;
    }
    // For components whose default field values will do.
    template <class T> T& Make(const std::string& name) {
        return Make<T>(name, [](T&) {});
    }

    std::vector<Post> PostsOf(int id) const {
        std::vector<Post> found;
        for (const auto& p : posts)
            if (p.id == id)
                found.push_back(p);
        return found;
    }

private:
    // The observer captures `this`, so the rig has to stay at one address: a copy would leave the
    // messages going to the old object.
    void Record(int id) {
        bus->AddObserver<std::string>(
            id, Engine::Delegate<void(std::string)>([this, id](std::string s) {
                posts.push_back(Post{id, std::move(s), false, runtime.GetTime().FrameCount()});
            }));
    }
    void RecordFlag(int id) {
        bus->AddObserver<bool>(id, Engine::Delegate<void(bool)>([this, id](bool b) {
                                   posts.push_back(Post{id, {}, b, runtime.GetTime().FrameCount()});
                               }));
    }
};

} // namespace ShellTest
