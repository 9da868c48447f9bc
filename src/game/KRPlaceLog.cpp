#include "game/KRPlaceLog.h"

#include "engine/QLError.h"

std::string KRPlaceLog::msPlace;
bool KRPlaceLog::mbPlayBegun = false;

void KRPlaceLog::Tell(const std::string& place, const std::string& sentence) {
    msPlace = place;
    QLInform("%s", sentence.c_str());
}

void KRPlaceLog::Screen(const std::string& what) {
    const std::string place = "screen " + what;
    if (place != msPlace) Tell(place, "On screen: " + what + ".");
}

void KRPlaceLog::LevelLoading(const std::string& level) {
    mbPlayBegun = false;
    Tell("loading", "Loading the level \"" + level + "\".");
}

void KRPlaceLog::LevelLoaded(const std::string& level, bool loaded) {
    Tell("loaded", loaded ? "The level \"" + level + "\" is loaded." : "Loading the level \"" + level + "\" failed.");
}

void KRPlaceLog::Play(const std::string& level) {
    const std::string place = "play " + level;
    if (place == msPlace) return;
    Tell(place, (mbPlayBegun ? "Play goes on in the level \"" : "Play begins in the level \"") + level + "\".");
    mbPlayBegun = true;
}

void KRPlaceLog::LevelEnds(const std::string& level, const char* why) {
    Tell("ended", "The level \"" + level + "\" ends: " + why + ".");
}

void KRPlaceLog::Briefing(const std::string& level, bool begins) {
    // Told without leaving play: the briefing is part of the level.
    QLInform("The briefing of the level \"%s\" %s.", level.c_str(), begins ? "begins" : "ends");
}

void KRPlaceLog::Reading(const std::string& file) { Tell("reading", "Reading the saved game \"" + file + "\"."); }

void KRPlaceLog::ReadWhole(const std::string& file) {
    Tell("read", "The saved game \"" + file + "\" was read whole.");
}

void KRPlaceLog::ReadRefused(const std::string& file) {
    Tell("read", "The saved game \"" + file + "\" was refused at its start: nothing of it was read.");
}

void KRPlaceLog::ReadInPart(const std::string& file) {
    Tell("read", "The saved game \"" + file + "\" was read in part.");
}

void KRPlaceLog::Fallback(const std::string& sentence) { Tell("read", sentence); }
