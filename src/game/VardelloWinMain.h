// The game's start-up and outer loop between menus and levels.
#pragma once

#include <cstdint>

// Runs the game for the edition chosen at boot; 0 after a normal end.
uint16_t VardelloWinMain();
