#include "game/session/KRQuickSaveGame.h"

#include <cstdio>

KRQuickSaveGame::KRQuickSaveGame(KRSaveGameManager* manager) : KRDynamicSaveGame(manager, 0, L"") {
    mstrFileName = "quicksave";
}

void KRQuickSaveGame::ReflectFromSaveGameFile() {
    KRDynamicSaveGame::ReflectFromSaveGameFile();
    unsigned number = 0;
    // Level files count from 1, episodes from 0.
    if (std::sscanf(mstrLevelName.c_str(), "%*[a-zA-Z]_%02u", &number) == 1)
        mulLevel = number == 0 ? 0 : number - 1;
    else
        mulLevel = kNoLevel;
}
