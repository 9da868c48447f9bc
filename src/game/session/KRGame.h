// One level's game object. Until the level engine exists it is a stand-in:
// its game loop shows that the level cannot be played yet and lets the
// player choose the result the real loop would return.
#pragma once

#include <cstdint>
#include <string>

class KRSound;
class QLFontRenderer;
class QLResourceManager;
class QLThreadedInput;

class KRGame {
public:
    // Results of GameLoop, as the outer loop reads them.
    static constexpr int kRestart = 1;
    static constexpr int kWon = 2;
    static constexpr int kToMenus = 5;
    static constexpr int kChosenLevel = 6;

    // The game object of the running level; null between levels.
    static KRGame* mpInstance;

    KRGame(const std::string& levelName, QLThreadedInput* input, KRSound* sound, QLResourceManager* resources);
    virtual ~KRGame();
    KRGame(const KRGame&) = delete;
    KRGame& operator=(const KRGame&) = delete;

    // Shows the level's screen until a key chooses: Escape or Return 5 (back
    // to the menus), W 2 (won), R 1 (start again), a digit N 6 with
    // muwChosenLevel set to N. Closing the window gives 5.
    int GameLoop();

    std::string mstrLevelName;
    QLThreadedInput* mpThreadedInput;
    KRSound* mpSound;
    QLResourceManager* mpResourceManager;
    // The level's play time in whole minutes, shown by the in-game menu.
    uint16_t muwMinutesPlayed = 0;
    // The episode a digit chose (result 6); the outer loop hands it to the
    // menu as its requested level.
    uint16_t muwChosenLevel = 0;

private:
    // The key's result, or 0 for a key that chooses nothing.
    int ResultOfKey(uint8_t code);
    void Draw(QLFontRenderer* renderer) const;
};
