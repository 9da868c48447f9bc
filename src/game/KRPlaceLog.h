// Where the game is, as the player sees it, told in the log each time it
// changes: the screen that opens (a menu, a list, a box, a film, a slide
// show), the level that loads, whose play begins, goes on and ends, its
// briefing, and each read of a saved game with its outcome and the
// fallback taken. Plain sentences at the information level, for a
// player's report and for scripts/soak, which reads them to know where the
// game is: keep their wording. Main thread only.
#pragma once

#include <string>

class KRPlaceLog {
public:
    // A screen by the name the player knows it by ("the main menu"); told
    // only when something else was told since.
    static void Screen(const std::string& what);
    static void LevelLoading(const std::string& level);
    static void LevelLoaded(const std::string& level, bool loaded);
    // Play in the level: the first call after its load tells that play
    // begins, later ones that it goes on after a screen or a read.
    static void Play(const std::string& level);
    static void LevelEnds(const std::string& level, const char* why);
    static void Briefing(const std::string& level, bool begins);
    // A saved game's read: its start, then one outcome.
    static void Reading(const std::string& file);
    static void ReadWhole(const std::string& file);
    static void ReadRefused(const std::string& file);
    static void ReadInPart(const std::string& file);
    // What a failed read gave way to, in a sentence ending with a period.
    static void Fallback(const std::string& sentence);

private:
    static void Tell(const std::string& place, const std::string& sentence);
    static std::string msPlace;
    static bool mbPlayBegun;
};
