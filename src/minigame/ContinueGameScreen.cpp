/*
 * Ties a countdown to the screen's enabled state and passes the result to authored callbacks.
 * Enabling starts the countdown and disabling stops it. Running out of time closes the screen and
 * calls failure, while the advert button closes it and leaves the result to the outcomes handed to
 * the advert service.
 */
#include "minigame/ContinueGameScreen.h"

#include "minigame/AdsManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

void ContinueGameScreen::OnEnable() {
    m_Countdown = StartRoutine(Countdown());
}

void ContinueGameScreen::OnDisable() {
    StopRoutine(m_Countdown);
    m_Countdown.Reset();
}

Engine::Routine ContinueGameScreen::Countdown() {
    float timeLeft = timeInSeconds;
    // A time of zero or less skips the loop and fails at once, which also keeps the division below
    // from dividing by zero.
    while (timeLeft > 0.0f) {
        co_await Engine::EndOfFrame();
        timeLeft -= GetRuntime().GetTime().DeltaTime();
        if (Engine::UI::Image* image = loadingImg.Get())
            image->fillAmount = timeLeft / timeInSeconds;
    }
    CloseScreen();
    failureCallback.Invoke();
}

void ContinueGameScreen::ShowAd() {
    // Closing first stops the countdown, so it cannot run out and call failure while an advert is
    // pending.
    CloseScreen();
    if (AdsManager* ads = AdsManager::Instance())
        ads->ShowRewardedAd(Ad::Outcome(this, &ContinueGameScreen::OnAdSuccess),
                            Ad::Outcome(this, &ContinueGameScreen::OnAdfailed));
}

void ContinueGameScreen::CloseScreen() {
    GetGameObject().SetActive(false);
}

void ContinueGameScreen::OnAdSuccess() {
    successCallback.Invoke();
}

void ContinueGameScreen::OnAdfailed() {
    failureCallback.Invoke();
}

void ContinueGameScreen::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "timeInSeconds", timeInSeconds);
    Engine::Field(v, "loadingImg", loadingImg);
    Engine::Field(v, "successCallback", successCallback);
    Engine::Field(v, "failureCallback", failureCallback);
}
