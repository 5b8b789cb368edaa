#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "ui/FadeCanvasGroupUI.h"

namespace Vantor::Framework {

// Changes scenes behind a full-screen faded cover on every ChangeScene post,
// and refuses requests that arrive while a change runs. Lives for the whole
// run: the change routine goes on after the old scene is gone.
class SceneManager : public Engine::Component {
public:
    Engine::Ref<Ruxa::Tools::FadeCanvasGroupUI> fadeCanvasGroupUI;
    bool isLoading{false};

    // The ChangeScene observer: starts a change, or posts ChangeSceneEnded
    // false at once while one runs.
    void StartLoadingNewScene(std::string sceneName);
    // The change routine.
    Engine::Routine LoadSceneAsynch(std::string sceneName);

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    float FadeIn();
    float FadeOut();
};

} // namespace Vantor::Framework
