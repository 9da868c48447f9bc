// A player's sound settings: four volume levels (0..9, scaled by 1/9 by the
// sound system), how much the player characters talk, and two flag bytes.
// Each player profile keeps one in the profile archive.
#pragma once

#include <cstdint>

class QLFile;

class KRSoundConfig {
public:
    KRSoundConfig() = default;

    // Argument order is speech, effects, dialogue, music.
    void SetVolume(uint16_t speech, uint16_t effects, uint16_t dialogue, uint16_t music);
    void GetVolume(uint16_t& speech, uint16_t& effects, uint16_t& dialogue, uint16_t& music) const;
    uint16_t GetAmountOfSpeaking() const { return muwAmountOfSpeaking; }
    void SetAmountOfSpeaking(uint16_t amount) { muwAmountOfSpeaking = amount; }

    // The 12-byte record: two flag bytes, then the dialogue, speech,
    // effects and music volumes and the amount of speaking (u16 each).
    // False, with a report, at the first failed access; the fields read so
    // far keep their new values.
    bool Serialize(QLFile& file);

    static constexpr uint32_t kDiskSize = 12;

    uint16_t muwMusicVolume = 9;
    uint16_t muwDialogueVolume = 9;
    uint16_t muwEffectsVolume = 9;
    uint16_t muwSpeechVolume = 9;
    uint16_t muwAmountOfSpeaking = 9;
    uint8_t mubFirstFlag = 0;
    uint8_t mubSecondFlag = 0;  // a change makes the sound manager restart its mixer use
};
