// The game's start-up and outer loop between menus and levels.
#pragma once

#include <cstdint>
#include <string>

class QLResourceManager;

// Runs the game for the edition chosen at boot (vardello_boot_mode) until the
// player leaves from the main menu or the window is closed; 0 after a
// normal end.
uint16_t VardelloWinMain();

// The folder and name prefix of the edition's profiles and saved games: the
// preferences folder, with "Demo_" for the demo (2) and "Addon_" for the
// add-on (3).
std::string VardelloSavePrefix(int32_t edition);

// Adds the localisation search prefixes of an edition (1 full game, 2 demo,
// 3 add-on) and language code, then the English folder and the data folder
// itself, to QLFile's prefix list.
void VardelloAddLocalisationPaths(int32_t edition, int32_t language);

// Attaches the interface's resource files as start-up does: the menus' and
// the display's pictures, the string table (the English one behind a
// translation) and the characters' exclamations.
void VardelloAttachInterfaceResources(QLResourceManager& resources);

// Registers the creators of the level engine's managers whose classes lie
// above the engine (the sequence manager, the weapon catalogue, the
// psychology compendium, the gunpowder trail, the view-cone renderer and
// the preview projectile) and of the level file's element kinds (effects).
// Done at start-up; tests that want a whole engine call it too.
void VardelloRegisterEngineCreators();

// The launcher's own command-line words, which start-up does not read (the
// boot and the shell read the command line): the word at `index` of
// `count` arguments sets its option of gGlobalOptions and moves `index`
// past itself and its value; 1 for a known word, 0 for any other.
int EvaluateArg(char** arguments, int& index, int count);

// Splits `buffer` in place at every space (each becomes a zero byte) and
// returns a new array (delete[]) of pointers to its words, the buffer's
// start first; `count` receives the number of words.
char** ParseCommandLine(char* buffer, unsigned& count);
