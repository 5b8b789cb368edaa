#pragma once

// The runtime rig with one screen size, the engine's UI types, canvases built
// in code and a pointer driven through Engine::Input the way the driver drives
// it.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/UITypes.h"
#include "support/RuntimeRig.h"

namespace TestSupport {

class UiRig : public RuntimeRig {
public:
    explicit UiRig(glm::vec2 screen = {1080, 1920}) {
        runtime.Services().Set(
            std::make_unique<Engine::UI::ScreenSize>(Engine::UI::ScreenSize{screen}));
        Engine::UI::RegisterUITypes(runtime.Types());
        eventSystem =
            runtime.CreateGameObject("EventSystem").AddComponent<Engine::UI::EventSystem>();
    }

    Engine::Input& Input() { return runtime.GetInput(); }

    Engine::GameObject& MakeCanvas(const std::string& name, int sortingOrder = 0) {
        Engine::GameObject& object = runtime.CreateGameObject(name);
        object.UseRectTransform();
        object.AddComponent<Engine::UI::Canvas>()->sortingOrder = sortingOrder;
        return object;
    }

    // A rectangle at (x, y) from the parent's top-left corner, in canvas
    // units, w x h, with an Image unless told otherwise.
    Engine::GameObject& MakeBox(Engine::GameObject& parent, const std::string& name, float x,
                                float y, float w, float h, bool image = true) {
        Engine::GameObject& object = runtime.CreateGameObject(name, &parent);
        Engine::RectTransform& rt = object.UseRectTransform();
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.pivot = {0, 1};
        rt.anchoredPosition = {x, -y};
        rt.sizeDelta = {w, h};
        if (image)
            object.AddComponent<Engine::UI::Image>();
        return object;
    }

    static Engine::RectTransform& Rect(Engine::GameObject& object) {
        return static_cast<Engine::RectTransform&>(object.GetTransform());
    }
    static glm::vec2 Centre(Engine::GameObject& object) {
        const Engine::ScreenRect& r = Rect(object).screenRect;
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    // Frames so that new objects start and canvases lay out.
    void Settle(int frames = 2) { runtime.StepFrames(frames); }

    // As the driver taps: pointer to the point, press for a frame, release in the next.
    void Tap(glm::vec2 point) {
        Input().SetPointerPosition(point);
        Input().PressButton(0);
        runtime.Step();
        Input().ReleaseButton(0);
        runtime.Step();
    }
    void TapCentre(Engine::GameObject& object) { Tap(Centre(object)); }

    void MovePointer(glm::vec2 point) {
        Input().SetPointerPosition(point);
        runtime.Step();
    }
    void Press(glm::vec2 point) {
        Input().SetPointerPosition(point);
        Input().PressButton(0);
        runtime.Step();
    }
    void Release() {
        Input().ReleaseButton(0);
        runtime.Step();
    }
    // Press at from, move to `to` in equal steps (one frame each), release.
    void Drag(glm::vec2 from, glm::vec2 to, int steps = 4) {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            MovePointer(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        Release();
    }
    void PressKey(Engine::Key key) {
        Input().PressKey(key);
        runtime.Step();
        Input().ReleaseKey(key);
    }
    void TypeText(const std::string& text) {
        Input().AddText(text);
        runtime.Step();
    }

    Engine::UI::EventSystem* eventSystem{nullptr};
};

} // namespace TestSupport
