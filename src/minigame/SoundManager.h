#pragma once

#include "minigame/ZellerSoundManger.h"
#include "platform/engine/Ref.h"

// The game's sound manager: the kit's one plus the player's sound on/off
// setting, kept in the player record and applied as the master volume.
class SoundManager : public ZellerCasualGameKit::ZellerSoundManger {
public:
    static inline Engine::Ref<SoundManager> m_instance;
    bool isSoundOn{true};

    // The stored one, or, when none is stored or it has gone, the first
    // SoundManager of the loaded scene (stored from then on); may be null.
    static SoundManager* Instance();

    // The sound button: plays the UI sound, flips the setting, applies it and
    // saves it in the player record.
    void toggleSoundOnOff();
    // Master volume 1 when on, else 0; the sound button's picture follows.
    void applySoundSetting();

    // Reads the setting from the player record and applies it.
    void Start() override;
    void VisitFields(Engine::FieldVisitor& v) override;
};
