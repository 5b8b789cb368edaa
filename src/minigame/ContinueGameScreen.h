#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/UIEvent.h"

// The continue screen: counts down while shown, the loading image's fill
// showing the time left, and gives up (the failure calls) when time runs out.
// Its advert button would continue the game after a watched advert.
class ContinueGameScreen : public Engine::Component {
public:
    float timeInSeconds{5.0f};
    Engine::Ref<Engine::UI::Image> loadingImg;
    Engine::UI::UIEvent<void()> successCallback;
    Engine::UI::UIEvent<void()> failureCallback;

    // Closes the screen and asks the advert service for a rewarded advert.
    void ShowAd();
    // Deactivates the screen, which stops the countdown.
    void CloseScreen();
    void OnAdSuccess();
    void OnAdfailed();

    // Starts the countdown.
    void OnEnable() override;
    // Stops it.
    void OnDisable() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Routine Countdown();

    Engine::RoutineHandle m_Countdown;
};
