#pragma once

#include "minigame/Ad.h"
#include "minigame/LazySingleton.h"

// The advert service of this app: it shows no advert and reports no outcome,
// so a caller waiting for one waits for ever (the continue screen's advert
// button, the shop's cash for an advert).
class AdsManager : public ZellerCasualGameKit::LazySingleton<AdsManager>, public Ad {
public:
    void ShowDisplayAd() override;
    void ShowBannerAd() override;
    void HideBannerAd() override;
    void ShowRewardedAd(Outcome success, Outcome failure) override;
};
