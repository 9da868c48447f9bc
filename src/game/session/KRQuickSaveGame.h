// The quick save ("quicksave" in the profile prefix). Its level comes from
// the level name in the file's header ("Level_05" is episode 4).
#pragma once

#include "game/session/KRDynamicSaveGame.h"

class KRQuickSaveGame : public KRDynamicSaveGame {
public:
    explicit KRQuickSaveGame(KRSaveGameManager* manager);

    bool IsDeletable() const override { return false; }
    // Re-reads the header, then takes the level from the level name (letters,
    // "_", up to two digits); kNoLevel when the name has no number.
    void ReflectFromSaveGameFile() override;
};
