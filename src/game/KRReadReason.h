// Why a saved game is read: what the player did, or the fallback after a
// read that failed. Every read names one, and the place log tells it.
#pragma once

#include <cstdint>

enum class KRReadReason : uint8_t {
    // "Restart" of the in-game menu, the retry menu or a debriefing: the
    // level's restart point.
    kRestart,
    // "Restart briefing": the save made as the briefing began.
    kRestartBriefing,
    // "Skip briefing": the save made where the briefing's cut-scene ends.
    kSkipBriefing,
    // The quick-load key, in play or on a debriefing, or the command line's
    // quick load.
    kQuickLoad,
    // A save chosen in the load list opened over a level (its menus and
    // debriefings).
    kInGameList,
    // A save chosen in the load list opened from the campaign map.
    kMapList,
    // The campaign map's "Play episode": the level's newest save.
    kPlayEpisode,
    // Another save or the restart point, in place of a read that failed.
    kFallback,
};
