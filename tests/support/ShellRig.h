#pragma once

// A runtime as the app sets it up (bus, preferences, the real resources and
// scenes, every shell and UI type), with the scene-flow messages recorded in
// the order they were posted.

#include <string>
#include <vector>

#include "shell/ShellTypes.h"
#include "shell/messages/MessageType.h"
#include "support/ToolkitRig.h"

namespace TestSupport {

class ShellRig : public ToolkitRig {
public:
    using MessageType = Vantor::Framework::MessageType;

    struct Post {
        int id;
        std::string text;
        bool flag{false};
        long frame;
    };

    ShellRig() : ToolkitRig(Content::App) {
        UsePreferences();
        Vantor::Framework::ShellTypes::Register(runtime);
        Record(MessageType::ChangeScene);
        Record(MessageType::ChangeSceneStarted);
        RecordFlag(MessageType::ChangeSceneEnded);
    }

    std::vector<Post> PostsOf(int id) const {
        std::vector<Post> found;
        for (const auto& p : posts)
            if (p.id == id)
                found.push_back(p);
        return found;
    }

    std::vector<Post> posts;

private:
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

} // namespace TestSupport
