// The quick save ("quicksave" in the profile prefix). Its level is the
// episode of the running campaign whose level the file's header names; a
// level the campaign does not name is numbered from its name ("Level_05"
// is episode 4).
#pragma once

#include "game/session/KRDynamicSaveGame.h"

class KRQuickSaveGame : public KRDynamicSaveGame {
public:
    // The title every save not named on the save screen stores.
    static constexpr const wchar_t* kStoredTitle = L"Quick Save";

    explicit KRQuickSaveGame(KRSaveGameManager* manager);

    bool IsDeletable() const override { return false; }
    // Re-reads the header, then takes the level from the campaign's episode
    // of that level name, else from the name (letters, "_", up to two
    // digits); kNoLevel when the name has no number.
    void ReflectFromSaveGameFile() override;
    // Its name in the player's language (string 211 of the menus' table),
    // whatever its header holds or whether it can be read.
    std::wstring ShownTitle() const override;
};
