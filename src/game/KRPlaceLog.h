// Where the game is, as the player sees it, told in the log each time it
// changes: the screen that opens (a menu, a list, a box, a film, a slide
// show), the level that loads, whose play begins, goes on and ends, its
// briefing, and each read of a saved game with its outcome and the
// fallback taken. Plain sentences at the information level, for a
// player's report and for scripts/soak, which reads them to know where the
// game is: keep their wording. Every sentence is written here; callers pass
// names, never sentences. Main thread only.
#pragma once

#include <string>

#include "game/KRReadReason.h"

class KRPlaceLog {
public:
    // A screen by the name the player knows it by ("the main menu"); told
    // only when something else was told since.
    static void Screen(const std::string& what);
    // A film or a slide show, by its data-folder name.
    static void Film(const std::string& name);
    static void SlideShow(const std::string& name);
    static void LevelLoading(const std::string& level);
    static void LevelLoaded(const std::string& level, bool loaded);
    // Play in the level: the first call after its load tells that play
    // begins, later ones that it goes on after a screen or a read.
    static void Play(const std::string& level);
    // How a level's play ends.
    enum class LevelEnd { kWon, kStartsAgain, kOtherLevelSave, kBackToTheMenus };
    static void LevelEnds(const std::string& level, LevelEnd how);
    static void Briefing(const std::string& level, bool begins);
    // A saved game's read: its start with why it is read, then one
    // outcome. A save is named as every line of its read names it
    // (SavedGameLogName): by its name inside the preferences folder, the
    // game's own files by their data-folder name, never by a path that holds
    // the player's home folder.
    static void Reading(const std::string& save, KRReadReason why);
    static void ReadWhole(const std::string& save);
    static void ReadRefused(const std::string& save);
    static void ReadInPart(const std::string& save);
    // What a failed read gave way to.
    static void GoesOnAsItWas();
    static void GoesOnFromSave(const std::string& save);
    static void StartsAgain();
    static void BackToTheMenus();

private:
    static void Tell(const std::string& place, const std::string& sentence);
    // A save's name between quotes, as every read's sentence shows it.
    static std::string Quoted(const std::string& save);
    static std::string msPlace;
    static bool mbPlayBegun;
};
