/*
 * Turns typed characters into a command line and carries out the cheat or display switch the line
 * names. HandleCharacter collects characters in mszLine, and Return hands the line to
 * ExecuteCommand, which splits it in place, compares the words with each known command in turn and
 * changes the bound engine, a class-wide flag or the game instance. Replies go through Print into
 * the transcript and, when an engine with a draw manager is bound, onto the screen. Without an
 * engine, typing and editing still work, but a command line is simply emptied.
 */
#include "game/session/KRConsole.h"

#include <cctype>
#include <cstring>

#include "engine/QLDrawManager.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRElementObject.h"
#include "game/session/KRGame.h"

namespace {
// The Gatling gun's object type.
constexpr uint16_t kConsoleGatlingObject = 12;
constexpr uint16_t kConsoleStock = 1000;
constexpr uint16_t kConsoleGatlingAmmunition = 10000;
constexpr int16_t kConsoleLife = 50;

// Flips a byte between 0 and 1; the value before.
bool ConsoleToggle(uint8_t& flag) {
    // A non-zero byte counts as on, so a flag holding 2 also goes to 0. Since the old value is
    // returned, true at the call sites means the switch has just been turned off.
    const bool was = flag != 0;
    flag = was ? 0 : 1;
    return was;
}

// The words match a command of `count` words exactly, or a one-word
// command by its first word whatever follows.
bool ConsoleMatches(signed char** words, unsigned count, std::initializer_list<const char*> command) {
    // For longer commands this test also keeps the loop inside the word array. A one-word command
    // needs only words[0], which ParseCommandLine supplies even for an empty line. So "ZEUS NOW"
    // still matches ZEUS, while "HOLLOW MAN X" has three words and does not match HOLLOW MAN.
    if (command.size() > 1 && count != command.size()) return false;
    unsigned k = 0;
    for (const char* word : command)
        if (std::strcmp(reinterpret_cast<const char*>(words[k++]), word) != 0) return false;
    return true;
}
}  // namespace

// mszLine has no initialiser of its own, so it is zeroed here to be a valid empty string before
// the first key arrives.
KRConsole::KRConsole() { std::memset(mszLine, 0, sizeof(mszLine)); }

void KRConsole::Print(const char* line) {
    mTranscript.emplace_back(line);
    // One line is added per call, so dropping one is enough to stay at the limit: the 65th line
    // pushes out the first.
    if (mTranscript.size() > kTranscriptLines) mTranscript.erase(mTranscript.begin());
    if (mpEngine != nullptr && mpEngine->mpDrawManager != nullptr) mpEngine->mpDrawManager->PrintConsole("%s", line);
}

void KRConsole::ShowEditLine() {
    // Counts each request, even when no draw manager is there to show the line.
    ++mulEditLineShown;
    if (mpEngine != nullptr && mpEngine->mpDrawManager != nullptr)
        mpEngine->mpDrawManager->DisplayEditLineConsole("%s", mszLine);
}

void KRConsole::ShowWindow(bool shown) {
    if (mpEngine != nullptr && mpEngine->mpDrawManager != nullptr) mpEngine->mpDrawManager->DisplayConsole(shown);
}

bool KRConsole::HandleCharacter(char c) {
    // As a signed value, bytes from 128 up become negative, fail the test for printable characters
    // and end up ignored like other control codes.
    const auto code = static_cast<signed char>(c);
    if (code > 31) {
        // A full line refuses more, so it stays intact.
        if (muwLength >= kLineSize - 1) return true;
        mszLine[muwLength++] = static_cast<char>(std::toupper(static_cast<unsigned char>(code)));
        // The terminator is renewed after each character so the line can be shown at once. The
        // last accepted character goes to index 130 and its terminator to 131, the final element
        // of the buffer.
        mszLine[muwLength] = 0;
        ShowEditLine();
        return true;
    }
    if (code == 8) {
        // At length zero there is nothing to remove, and decrementing would wrap the unsigned
        // length to 65535.
        if (muwLength != 0) mszLine[--muwLength] = 0;
        ShowEditLine();
        return true;
    }
    if (code == 13) {
        // Return on an empty line is how the player closes the console; false tells the caller so.
        if (muwLength == 0) {
            ShowWindow(false);
            return false;
        }
        ExecuteCommand();
        // A command may have ended the level, as DORRIK does by setting mbWonNow, and then the
        // console closes instead of offering a new line.
        if (mpEngine != nullptr && (mpEngine->mbWonNow || mpEngine->mbLostNow)) {
            ShowWindow(false);
            return false;
        }
        // ExecuteCommand has emptied the buffer by now, so this shows a blank line.
        ShowEditLine();
        return true;
    }
    return true;
}

signed char** KRConsole::ParseCommandLine(signed char* line, unsigned& count) {
    count = 1;
    // Counting comes first because the second pass overwrites the blanks. "SHOW ME ALL" has two
    // blanks and gives three words; a trailing blank adds an empty last word.
    for (signed char* p = line; *p != 0; ++p)
        if (*p == ' ') ++count;
    // The array belongs to the caller, but its entries point into `line` and are valid only while
    // that buffer is left alone.
    auto** words = new signed char*[count];
    unsigned k = 0;
    words[k++] = line;
    for (signed char* p = line; *p != 0; ++p) {
        if (*p == ' ') {
            *p = 0;
            words[k++] = p + 1;
        } else {
            *p = static_cast<signed char>(std::toupper(static_cast<unsigned char>(*p)));
        }
    }
    return words;
}

bool KRConsole::ExecuteCommand() {
    unsigned count = 0;
    signed char** words = ParseCommandLine(reinterpret_cast<signed char*>(mszLine), count);
    KREngine* engine = mpEngine;
    auto is = [&](std::initializer_list<const char*> command) { return ConsoleMatches(words, count, command); };
    // An unbound console still runs through to the clean-up at the end, so the line is emptied and
    // the word array freed.
    if (engine == nullptr) {
        // Unbound, the console has nothing to act on.
    } else if (is({"DORRIK"})) {
        Print("You Win !!");
        engine->mbWonNow = 1;
    } else if (is({"ZEUS"})) {
        Print(engine->OhLordChangeYourMind() ? "Mine is the vengeance, says the Lord!" : "The Lord pardons...");
    } else if (is({"SUPERSONIC"})) {
        Print("noise");
        if (ConsoleToggle(engine->mbNoiseDisplay)) {
            Print("Noise display disabled.");
        } else {
            Print("Noise display enabled.");
            Print("  White circles: Noises");
            Print("  Black circles: Deafness because of covering noises, explosions etc...");
            Print("  A NPC can hear a nois when he resp. his black circle is entirely within a white circle.");
        }
    } else if (is({"HOLLOW", "MAN"})) {
        const bool was = KRArtificialIntelligence::mbDetectionTestMode;
        // This flag is a static member, so it is not tied to the engine this console is bound to.
        KRArtificialIntelligence::mbDetectionTestMode = !was;
        Print(was ? "invisibility Off." : "Invisibility On.");
    } else if (is({"JACKAL"})) {
        // The reply is printed even when the lookup finds no interface and no stock is set.
        if (KRElementActorPCInterface* pellam = KRElementActorPCInterfaceOf(engine->mpPellam))
            pellam->SetStock(KRpropertySniperBullets, kConsoleStock);
        Print("Do not waste these bullets.");
    } else if (is({"VANTROSK"})) {
        if (KRElementActorPCInterface* lirae = KRElementActorPCInterfaceOf(engine->mpLirae))
            lirae->SetStock(KRpropertyPeanut, kConsoleStock);
        Print("Never have enought of these peanuts.");
    } else if (is({"SHOW", "ME", "ALL"})) {
        Print(ConsoleToggle(engine->mbDisplayObstacles) ? "You're wise." : "Obstacles shown.");
    } else if (is({"POWERMAN"})) {
        Print("I've got a big gun...");
        for (KRElement* element : engine->marrayElements) {
            // Empty slots and elements whose low two type bits are not 1 are passed over before
            // the costlier cast is tried.
            if (element == nullptr || (element->mulType & 3) != 1) continue;
            auto* object = dynamic_cast<KRElementObject*>(element);
            if (object != nullptr && object->GetObjectType() == kConsoleGatlingObject)
                object->SetQuantity(kConsoleGatlingAmmunition);
        }
    } else if (is({"BEHIND", "THE", "ENNEMY", "HORSE"})) {
        // Life points are assigned, not added, so a character above 50 drops to 50. Anything the
        // cast does not recognise as human is left out.
        for (KRElementActorPC* character : {engine->mpBrannock, engine->mpPellam, engine->mpTobin, engine->mpYsolde,
                                            engine->mpQuintaro, engine->mpLirae})
            if (auto* human = dynamic_cast<KRElementActorHuman*>(KRElementOf(character)))
                human->mswLifePoints = kConsoleLife;
    } else if (is({"WHATS", "MY", "DESTINY"})) {
        Print(ConsoleToggle(engine->mbShowAllBriefings) ? "Display all shorts briefings off." : "Carved in stone...");
    } else if (is({"EPITAPH"})) {
        if (ConsoleToggle(engine->mbShowVictoryTexts)) {
            Print("Victory condition display off.");
        } else {
            // Switching on restarts the texts at index 1, whereas the hints below restart at 0.
            engine->muwVictoryTextIndex = 1;
            Print("Our last words.");
        }
    } else if (is({"MEDIC"})) {
        if (ConsoleToggle(engine->mbShowHints)) {
            Print("Hint display off.");
        } else {
            engine->muwHintIndex = 0;
            Print("Hint display on.");
        }
    } else if (is({"OSKAVO", "PLENDIR"})) {
        // Not a toggle: typing the command again sets the index back to 0.
        engine->mbPlayAllDialogues = 1;
        engine->muwPlayAllDialoguesIndex = 0;
        Print("You know, I can talk for hours.");
    } else if (is({"TIMELESS"})) {
        // The switch lives in the game instance, not the engine; without an instance nothing
        // changes and nothing is printed.
        if (KRGame* game = KRGame::mpInstance) {
            const bool was = game->mbTimeless;
            game->mbTimeless = !was;
            Print(was ? "Alternate pause mode disabled." : "Alternate pause mode enabled.");
        }
    }
    // Reached by unknown commands too, which get no reply. Clearing must wait until the
    // comparisons are done, because the words point into mszLine.
    muwLength = 0;
    std::memset(mszLine, 0, sizeof(mszLine));
    delete[] words;
    return true;
}

void KRConsole::DisplayHelp() {
    static const char* const kHelp[] = {
        "Vardello Console Help File.",
        "",
        "Available command in this release:",
        "- ASSERTFALSE, guess what.",
        "- ALCHEMIST, get lots of flasks.",
        "- BIG BROTHER, display some actor infos.",
        "- BOMBERMAN, get lots of dynamite.",
        "- ZUB KRATHMOR, stun all oponents.",
        "- DIES IRAE, use '?'-cursor for divine intervention against enemies.",
        "- DISPLAY <character>, display information about a playable character.",
        "- DUCKANDCOVER, display hide points.",
        "- QUORVELIN, show all(!) 3D-obstacles.",
        ("- ELEVATION, displays bonds (yellow, red when crossed), character elevation (blue) and character movement "
         "(white)."),
        "- ZYLOR, show the graph of the pathfinder.",
        "- FIREWORK, get lots of luminas.",
        "- FREEZE, freeze / unfrost all NPCs in the level.",
        "- FREEZEHIM, freeze / unfrost the currently selected NPC.",
        "- FURYINTHESLAUGHTERHOUSE, display all horse parkings",
        "- GOLDENEYE, makes all player characters invisible for other characters.",
        "- HELP: Displays the winning numbers of next saturday's lottery in Germany  ;)",
        "- HIGHLANDER, all playable characters become imune to kill.",
        "- HOURGLASS (only available in debug mode), stop at the begin of the selected NPC's hourglass method.",
        "- YOSK PALVERIC DROMMEL, get a lot of snipper bullets.",
        "- LOGMOUSE, turn on/off the logging of the mouse movement.",
        "- MOTION, show all motion obstacles & doors.",
        "- MURUROA, get a new TNT barrel and a lot of powder.",
        "- NOISE, display ranges of walk noise of the PCs.",
        "- NUKE, kill all opponent in the level.",
        "- PARTISAN, get a lot of gattling ammunition.",
        "- PATCH, apply level patching.",
        "- POKER, get lots of cards.",
        "- PROJECTION, show all 3D-projection areas.",
        "- RAILROAD, display Railroads & Co.",
        "- SHADOW, display free shadow polygon.",
        "- SHADOWREPORT, write extremely complicated report about the construction of the shadow polygon to log file.",
        "- STATUS FRAMECACHE, get information about the current sprite caching system.",
        "- STATUS HARDWARE, get information about the hardware used.",
        "- STONEHENGE, get lots of stones.",
        "- VELMORAN OZZIK, stun all oponent.",
        "- WAKEUP, when the currently selected NPC is sleeping, he wakes up.",
        "- WHATSUP, display AI information.",
        "",
    };
    // Each entry becomes one transcript line; the 42 of them fit within the 64 kept, leaving room
    // for 22 earlier ones.
    for (const char* line : kHelp) Print(line);
}
