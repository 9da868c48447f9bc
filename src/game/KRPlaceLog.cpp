/*
 * Turns game events into log sentences and remembers in msPlace a short key for the last one told
 * through Tell. Screen and Play compare their key with it and stay silent on a repeat, so they can
 * be called again and again for the same place. The other events are told on each call, and those
 * that go through Tell replace the key, which lets the next Screen or Play speak again.
 */
#include "game/KRPlaceLog.h"

#include "engine/QLError.h"

std::string KRPlaceLog::msPlace;
bool KRPlaceLog::mbPlayBegun = false;

// The sentence goes in as an argument, not as the format, so a percent sign in a level or save
// name is printed as it stands.
void KRPlaceLog::Tell(const std::string& place, const std::string& sentence) {
    msPlace = place;
    QLInform("%s", sentence.c_str());
}

std::string KRPlaceLog::Quoted(const std::string& save) { return "\"" + save + "\""; }

// Two calls in a row with "the main menu" log one line; if Play speaks between them, the second
// call is logged too.
void KRPlaceLog::Screen(const std::string& what) {
    const std::string place = "screen " + what;
    if (place != msPlace) Tell(place, "On screen: " + what + ".");
}

// Clearing the flag here makes the next Play say "begins" even when the same level is loaded
// again.
void KRPlaceLog::LevelLoading(const std::string& level) {
    mbPlayBegun = false;
    Tell("loading", "Loading the level \"" + level + "\".");
}

void KRPlaceLog::LevelLoaded(const std::string& level, bool loaded) {
    Tell("loaded", loaded ? "The level \"" + level + "\" is loaded." : "Loading the level \"" + level + "\" failed.");
}

// Calls for one level with a menu screen between them log "Play begins", the screen, then "Play
// goes on". The flag is set only after the sentence is built, since the sentence depends on its
// old value.
void KRPlaceLog::Play(const std::string& level) {
    const std::string place = "play " + level;
    if (place == msPlace) return;
    Tell(place, (mbPlayBegun ? "Play goes on in the level \"" : "Play begins in the level \"") + level + "\".");
    mbPlayBegun = true;
}

void KRPlaceLog::Film(const std::string& name) { Screen("the film " + Quoted(name)); }

void KRPlaceLog::SlideShow(const std::string& name) { Screen("the slide show " + Quoted(name)); }

void KRPlaceLog::LevelEnds(const std::string& level, LevelEnd how) {
    const char* why = "back to the menus";
    switch (how) {
        case LevelEnd::kWon: why = "won"; break;
        case LevelEnd::kStartsAgain: why = "it starts again"; break;
        case LevelEnd::kOtherLevelSave: why = "for a saved game of another level"; break;
        case LevelEnd::kBackToTheMenus: break;
    }
    Tell("ended", "The level \"" + level + "\" ends: " + why + ".");
}

// msPlace keeps its value here, so a Play call for the same level after the briefing logs nothing
// new.
void KRPlaceLog::Briefing(const std::string& level, bool begins) {
    // Told without leaving play: the briefing is part of the level.
    QLInform("The briefing of the level \"%s\" %s.", level.c_str(), begins ? "begins" : "ends");
}

void KRPlaceLog::Reading(const std::string& save, KRReadReason why) {
    const char* reason = "fallback";
    switch (why) {
        case KRReadReason::kRestart: reason = "restart"; break;
        case KRReadReason::kRestartBriefing: reason = "restart briefing"; break;
        case KRReadReason::kSkipBriefing: reason = "skip briefing"; break;
        case KRReadReason::kQuickLoad: reason = "quick load"; break;
        case KRReadReason::kInGameList: reason = "in-game list"; break;
        case KRReadReason::kMapList: reason = "campaign map list"; break;
        case KRReadReason::kPlayEpisode: reason = "play episode"; break;
        case KRReadReason::kFallback: reason = "fallback"; break;
    }
    Tell("reading", "Reading the saved game " + Quoted(save) + " for " + reason + ".");
}

void KRPlaceLog::ReadWhole(const std::string& save) {
    Tell("read", "The saved game " + Quoted(save) + " was read whole.");
}

void KRPlaceLog::ReadRefused(const std::string& save) {
    Tell("read", "The saved game " + Quoted(save) + " was refused at its start: nothing of it was read.");
}

void KRPlaceLog::ReadInPart(const std::string& save) {
    Tell("read", "The saved game " + Quoted(save) + " was read in part.");
}

// The outcomes of a read share the key "read", which differs from any "play" key, so the next Play
// reports that play goes on.
void KRPlaceLog::GoesOnAsItWas() { Tell("read", "The level goes on as it was."); }

void KRPlaceLog::GoesOnFromSave(const std::string& save) {
    Tell("read", "The game goes on from the saved game " + Quoted(save) + ".");
}

void KRPlaceLog::StartsAgain() { Tell("read", "The level starts again from its beginning."); }

void KRPlaceLog::BackToTheMenus() { Tell("read", "Nothing could be read: back to the menus."); }
