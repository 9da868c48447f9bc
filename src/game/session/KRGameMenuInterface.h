// What the game loop opens of the menus, which lie above it: the in-game
// menu, the debriefings and the pause screen, and the request a screen
// leaves. KRMenu implements it and is the one instance while it lives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/KRReadReason.h"

class KRrawInput;
class QLFile;

// What the last screen left for its caller; every consumer writes
// KRMenuRequestNone back after acting on it.
enum KRMenuRequest : uint16_t {
    KRMenuRequestNone = 0,
    KRMenuRequestLoadGame = 1,
    KRMenuRequestSaveTitle = 2,
    KRMenuRequestSkipBriefing = 3,
    KRMenuRequestStartLevel = 4,
    KRMenuRequestGraphicsChanged = 5,
};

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
    // What a saved game holds of the menus: the level's objectives.
    virtual bool SerializeObjectives(QLFile& file) = 0;
    // When the save menu asked for this save (pending request 2), its
    // title, and the request is cleared; otherwise false, nothing changed.
    virtual bool TakeSaveTitle(std::wstring& title) = 0;
    // The pending request to load a saved game (1): its file name, empty
    // for the restart point; the request stays until ClearLoadRequest.
    virtual bool GetLoadRequest(std::string& name) const = 0;
    // Why the last load request (1) reads its save: the list it was chosen
    // in, the quick-load key or "Play episode".
    virtual KRReadReason GetLoadReason() const = 0;
    virtual void ClearLoadRequest() = 0;
    // The pending request (a KRMenuRequest) with the level and the file it
    // names; ClearRequest writes KRMenuRequestNone back.
    virtual uint16_t GetRequest(uint16_t& level, std::string& file) const = 0;
    virtual void ClearRequest() = 0;
    // The end of a level: after a victory always true; after a defeat false
    // gives up, true goes on by the request left (a load or a restart), or,
    // with none, from the restart point the screen has read.
    virtual bool DisplayDebriefing(bool victory) = 0;
    // Holds the game until the pause key comes again; 1.
    virtual uint16_t DisplayPauseMenu() = 0;
    // A message box over the screen, until its button closes it.
    virtual void DisplayMessage(const std::wstring& text) = 0;
    // The sentence `compose` makes of `names` (the titles of saves), as the
    // message box shows it whole; without a box, as made.
    using Composer = std::function<std::wstring(const std::vector<std::wstring>& names)>;
    virtual std::wstring FitMessage(const Composer& compose, const std::vector<std::wstring>& names) const {
        return compose(names);
    }
};
