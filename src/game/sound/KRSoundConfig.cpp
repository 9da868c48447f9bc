/*
 * Holds a player's volumes as plain numbers and moves them to or from a file with one routine for
 * both directions; no range is checked here, neither when setting nor when reading.
 */
#include "game/sound/KRSoundConfig.h"

#include "engine/QLFile.h"
#include "engine/QLFileField.h"

void KRSoundConfig::SetVolume(uint16_t speech, uint16_t effects, uint16_t dialogue, uint16_t music) {
    muwSpeechVolume = speech;
    muwEffectsVolume = effects;
    muwDialogueVolume = dialogue;
    muwMusicVolume = music;
}

void KRSoundConfig::GetVolume(uint16_t& speech, uint16_t& effects, uint16_t& dialogue, uint16_t& music) const {
    speech = muwSpeechVolume;
    effects = muwEffectsVolume;
    dialogue = muwDialogueVolume;
    music = muwMusicVolume;
}

bool KRSoundConfig::Serialize(QLFile& file) {
    // The chain stops at the first negative result, and its order is the record's layout, which
    // differs from the argument order of SetVolume.
    const bool ok = QLSerializeField(file, mubFirstFlag) >= 0 && QLSerializeField(file, mubSecondFlag) >= 0 &&
                    QLSerializeField(file, muwDialogueVolume) >= 0 && QLSerializeField(file, muwSpeechVolume) >= 0 &&
                    QLSerializeField(file, muwEffectsVolume) >= 0 && QLSerializeField(file, muwMusicVolume) >= 0 &&
                    QLSerializeField(file, muwAmountOfSpeaking) >= 0;
    if (!ok) file.ReportFailure("game/sound/KRSoundConfig", __LINE__);
    return ok;
}
