#pragma once

#include <functional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "ui/LerpAnimation.h"

namespace Ruxa::Tools {

// Fades a canvas group in and out with its own animator, tells callers how
// long a fade takes, switches extra objects on before a fade-in and off after
// a complete fade-out, and lets input through only while nearly hidden.
class FadeCanvasGroupUI : public Engine::Component {
public:
    using Callback = std::function<void()>;

    Engine::Ref<Engine::UI::CanvasGroup> canvasGroup;
    bool visible{false};
    float minAlphaValue{0.0f};
    float maxAlphaValue{1.0f};
    float fadeDuration{0.5f};
    bool blocksRaycastsWhenVisible{true};
    std::vector<Engine::Ref<Engine::GameObject>> objectsToDisable;
    Engine::Ref<LerpAnimation> lerpAnim;
    Engine::RoutineHandle fadeRoutine;

    // Each returns the fade's length in seconds; a new fade or immediate change
    // ends the one running (whose callback then never runs).
    float FadeIn();
    float FadeOut(Callback callback);
    float FadeOut(float duration, Callback callback);
    void FadeInUITrigger();
    void FadeOutUITrigger();
    void ShowImmediately();
    void HideImmediately();
    void SetAtivateObjects(bool value);

    // The group's opacity now (the target of the state when there is no group).
    float Opacity() const;

    // First active: creates the animator, finds the group, applies `visible`.
    void Awake() override;
    // Input blocking by opacity bands.
    void Update() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    Engine::Routine FadeInRoutine();
    Engine::Routine FadeOutRoutine(float duration, Callback callback);
    void StopFade();
    void SetOpacity(float alpha);
    LerpAnimation& Animator();
};

} // namespace Ruxa::Tools
