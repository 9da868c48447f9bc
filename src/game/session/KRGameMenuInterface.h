// What the game loop opens of the menus, which lie above it: the in-game
// menu. KRMenu implements it and is the one instance while it lives.
#pragma once

#include <cstdint>

class KRrawInput;

// The situation DisplayGameMenu serves.
enum KRInGameMenuCode : int32_t {
    KRInGameMenuCodeCampaignMap = 0,
    KRInGameMenuCodePlay = 1,
    KRInGameMenuCodeBriefing = 2,
    KRInGameMenuCodeRetry = 3,
};

class KRGameMenuInterface {
public:
    // The menu object; null when none exists (the loop then leaves the
    // level at a menu request).
    static KRGameMenuInterface* mpGameMenu;

    KRGameMenuInterface() { mpGameMenu = this; }
    virtual ~KRGameMenuInterface() {
        if (mpGameMenu == this) mpGameMenu = nullptr;
    }
    KRGameMenuInterface(const KRGameMenuInterface&) = delete;
    KRGameMenuInterface& operator=(const KRGameMenuInterface&) = delete;

    // False: leave the level.
    virtual bool DisplayGameMenu(KRInGameMenuCode code, KRrawInput* rawInput, bool showAllSentences) = 0;
};
