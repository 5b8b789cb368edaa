#include "minigame/AdsManager.h"

// No advert provider is wired in: every request returns at once, and no
// outcome is ever called.
void AdsManager::ShowDisplayAd() {}

void AdsManager::ShowBannerAd() {}

void AdsManager::HideBannerAd() {}

void AdsManager::ShowRewardedAd(Outcome, Outcome) {}
