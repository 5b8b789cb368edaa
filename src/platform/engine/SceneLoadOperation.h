#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class GameObject;

// An asynchronous scene load (Runtime::LoadSceneAsync). The file is read and
// every object built in the frame after the request; the old scene is replaced
// in the frame after that. A broken file is refused whole: the current scene
// stays and Error() says why.
class SceneLoadOperation {
public:
    enum class Status { Queued, Built, Done, Failed };

    explicit SceneLoadOperation(std::string sceneName) : m_SceneName(std::move(sceneName)) {}

    const std::string& SceneName() const { return m_SceneName; }
    Status GetStatus() const { return m_Status; }
    // Done or failed.
    bool IsDone() const { return m_Status == Status::Done || m_Status == Status::Failed; }
    bool Succeeded() const { return m_Status == Status::Done; }
    const std::string& Error() const { return m_Error; }
    // 0 while queued, 0.5 once built, 1 when done.
    float Progress() const;

private:
    friend class Runtime;

    std::string m_SceneName;
    std::string m_Text; // set when loading from text instead of a file
    bool m_FromText{false};
    Status m_Status{Status::Queued};
    std::string m_Error;
    long m_RequestFrame{0};
    std::vector<std::unique_ptr<GameObject>> m_Staged;
};

} // namespace Engine
