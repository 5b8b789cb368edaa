/*
 * Moves a canvas group's alpha between minAlphaValue and maxAlphaValue, either at once or through
 * a routine that copies a LerpAnimation's value frame by frame. Fades and immediate changes go
 * through StopFade first, so one routine at a time drives the opacity. A new fade starts from the
 * present opacity, which avoids a jump when it interrupts another. Update works separately: it
 * reads the resulting alpha and sets whether the group blocks raycasts.
 */
#include "ui/FadeCanvasGroupUI.h"

#include "platform/engine/Runtime.h"

namespace Ruxa::Tools {

namespace {
constexpr float kHiddenOpacity = 0.001f;
constexpr float kBlockingBand = 0.1f;
} // namespace

void FadeCanvasGroupUI::Awake() {
    // The animator is made before the group check, so it exists even when Awake returns early.
    Animator();
    if (!canvasGroup)
        canvasGroup = GetComponent<Engine::UI::CanvasGroup>();
    if (!canvasGroup) {
        GetRuntime().GetLog().Warning("Canvas Group missing :: " + Name());
        return;
    }
    if (visible)
        ShowImmediately();
    else
        HideImmediately();
}

LerpAnimation& FadeCanvasGroupUI::Animator() {
    if (!lerpAnim)
        lerpAnim = GetGameObject().AddComponent<LerpAnimation>();
    return *lerpAnim;
}

float FadeCanvasGroupUI::Opacity() const {
    if (auto* group = canvasGroup.Get())
        return group->alpha;
    return visible ? maxAlphaValue : minAlphaValue;
}

void FadeCanvasGroupUI::SetOpacity(float alpha) {
    // Without a group (already warned about) the fade still runs its state,
    // extra objects and callback; there is just nothing to make transparent.
    if (auto* group = canvasGroup.Get())
        group->alpha = alpha;
}

// Leaves the opacity where it is. The animator may run on, but its values go unread until the next
// SmoothStep restarts it.
void FadeCanvasGroupUI::StopFade() {
    if (fadeRoutine)
        StopRoutine(fadeRoutine);
    fadeRoutine.Reset();
}

float FadeCanvasGroupUI::FadeIn() {
    StopFade();
    fadeRoutine = StartRoutine(FadeInRoutine());
    return fadeDuration;
}

float FadeCanvasGroupUI::FadeOut(Callback callback) {
    return FadeOut(fadeDuration, std::move(callback));
}

float FadeCanvasGroupUI::FadeOut(float duration, Callback callback) {
    StopFade();
    fadeRoutine = StartRoutine(FadeOutRoutine(duration, std::move(callback)));
    return duration;
}

void FadeCanvasGroupUI::FadeInUITrigger() {
    FadeIn();
}

void FadeCanvasGroupUI::FadeOutUITrigger() {
    FadeOut(fadeDuration, nullptr);
}

void FadeCanvasGroupUI::ShowImmediately() {
    StopFade();
    SetAtivateObjects(true);
    SetOpacity(maxAlphaValue);
    visible = true;
}

void FadeCanvasGroupUI::HideImmediately() {
    StopFade();
    SetOpacity(minAlphaValue);
    visible = false;
    // Tested after visible is cleared, because without a group Opacity() answers from that flag.
    // With minAlphaValue 0.2 the group stays faintly visible, so the extra objects stay on.
    if (Opacity() < kHiddenOpacity)
        SetAtivateObjects(false);
}

void FadeCanvasGroupUI::SetAtivateObjects(bool value) {
    for (const auto& slot : objectsToDisable)
        if (Engine::GameObject* object = slot.Get())
            object->SetActive(value);
}

Engine::Routine FadeCanvasGroupUI::FadeInRoutine() {
    SetAtivateObjects(true);
    LerpAnimation& animator = Animator();
    animator.SmoothStep(Opacity(), maxAlphaValue, fadeDuration);
    while (animator.isAnimate) {
        SetOpacity(animator.currentValue);
        co_await Engine::NextFrame();
    }
    // The step that reaches the end clears isAnimate, so the loop exits without applying its
    // value; this sets the exact final opacity.
    SetOpacity(maxAlphaValue);
    visible = true;
}

Engine::Routine FadeCanvasGroupUI::FadeOutRoutine(float duration, Callback callback) {
    LerpAnimation& animator = Animator();
    animator.SmoothStep(Opacity(), minAlphaValue, duration);
    while (animator.isAnimate) {
        SetOpacity(animator.currentValue);
        co_await Engine::NextFrame();
    }
    SetOpacity(minAlphaValue);
    visible = false;
    if (Opacity() < kHiddenOpacity)
        SetAtivateObjects(false);
    // Runs last, so the callback finds visible already false and the extra objects already
    // switched.
    if (callback)
        callback();
}

void FadeCanvasGroupUI::Update() {
    auto* group = canvasGroup.Get();
    if (!group || !blocksRaycastsWhenVisible)
        return;
    // Two bands, in this order; when they overlap the second wins.
    if (group->alpha > maxAlphaValue - kBlockingBand)
        group->blocksRaycasts = true;
    // With limits 0 and 1, alpha above 0.9 blocks and alpha below 0.1 stops blocking; at 0.5
    // neither test holds and the earlier setting stays.
    if (group->alpha < minAlphaValue + kBlockingBand)
        group->blocksRaycasts = false;
}

void FadeCanvasGroupUI::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "canvasGroup", canvasGroup);
    Engine::Field(visitor, "visible", visible);
    Engine::Field(visitor, "minAlphaValue", minAlphaValue);
    Engine::Field(visitor, "maxAlphaValue", maxAlphaValue);
    Engine::Field(visitor, "fadeDuration", fadeDuration);
    Engine::Field(visitor, "blocksRaycastsWhenVisible", blocksRaycastsWhenVisible);
    Engine::Field(visitor, "objectsToDisable", objectsToDisable);
    Engine::Field(visitor, "lerpAnim", lerpAnim);
}

} // namespace Ruxa::Tools
