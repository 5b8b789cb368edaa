#pragma once

#include "platform/engine/Delegate.h"

// What the game asks of an advert service. After a rewarded advert a service
// that shows adverts calls exactly one outcome: success when it was watched,
// failure otherwise.
class Ad {
public:
    using Outcome = Engine::Delegate<void()>;

    virtual ~Ad() = default;
    virtual void ShowDisplayAd() = 0;
    virtual void ShowBannerAd() = 0;
    virtual void HideBannerAd() = 0;
    virtual void ShowRewardedAd(Outcome success, Outcome failure) = 0;
};
