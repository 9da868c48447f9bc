// The script services over the view and the level's flow, called as a
// compiled script calls them, through their natives: the zoom, the
// camera's jumps and scrolls, hints, the minimap dots, the sound sources,
// the outlines, the skip data, objectives and the early victory check.
#include "game/scripting/KRScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NativeCallFixture.h"
#include "engine/QLDrawManager.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/menus/KRMenu.h"
#include "game/objects/KRElementTarget.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPointScript.h"
#include "script/QLSimpleVirtualMachine.h"
#include "script/VMHandleRegistry.h"

namespace {

// The fixture supplies the engine, the element helpers and the log that the tests read back.
// Native stands in for the compiled script: it takes a native's number and its argument words and
// hands back the result word.
class KRScriptLevelServicesTest : public NativeCallFixture {};

// The natives' numbers.
enum : int {
    // An unscoped enum, so a value converts to the int that Native and Case::native take. A wrong
    // number would still compile and would simply call another service.
    kStartDialog = 0,
    kScrollTo = 1,
    kScrollSlowlyTo = 2,
    kJumpTo = 3,
    kZoom = 4,
    kPrintConsole = 6,
    kDisplayConsole = 7,
    kSuspend = 110,
    kResume = 111,
    kGetSource = 112,
    kActivate = 113,
    kDeactivate = 114,
    kDestroy = 115,
    kHint = 170,
    kHideHint = 171,
    kSkipData = 173,
    kAddSentence = 180,
    kDoneSentence = 181,
    kVictoryText = 182,
    kSelectPC = 187,
    kGetOutline = 191,
    kSetOutline = 192,
    kMinimap = 193,
    kForceVictory = 197,
    kSetPCAsUnwanted = 184,
};

// The cases share one engine and run in table order, so some rest on what an earlier one left: the
// refused jump expects the corner (100, 56) of the jump before it, and the illegal dot expects the
// 400 set two dots earlier. Moving or removing a case can break those after it.
TEST_F(KRScriptLevelServicesTest, TheViewServicesAsAScriptCallsThem) {
    KREngine& engine = *mpEngine;
    TestObject* object = Add<TestObject>(KRelementTypeObject);
    TestHuman* human = Add<TestHuman>(KRelementTypeHuman);
    // A marker colour, so that a case can tell colours left alone from colours overwritten.
    object->muwMinimapColour1 = object->muwMinimapColour2 = object->muwMinimapColour3 = 0x1234;
    const uint16_t green = QLDrawManager::CreateColor(165, 255, 82);
    // The points are chosen for the clamping. At zoom 1 the centre lies 400 and 300 from the
    // corner, so x = 100 would put the corner at -300, which becomes 0, while y = 700 gives 400
    // untouched.
    const int32_t left = Point(100.0f, 700.0f);
    // Here 1950 - 400 = 1550 would show ground past the map, so the corner stops at 2000 - 800 =
    // 1200.
    const int32_t right = Point(1950.0f, 700.0f);
    const int32_t middle = Point(300.0f, 700.0f);
    // At zoom 0.5 the centre is 800 and 600 from the corner (101, 57).
    const int32_t odd = Point(901.0f, 657.0f);
    // Holds the engine by reference, so it compares the view as it stands when a case's check
    // runs, not as it was here.
    auto view = [&engine](float x, float y) { return engine.mpointView == QLGeoPoint2D(x, y); };

    struct Case {
        const char* name;
        // Prepares the state for this case alone; null when the state left by the previous cases
        // will do.
        std::function<void()> before;
        int native;
        std::vector<Arg> args;
        int32_t result;
        // Checks the effect on the engine or the element, and puts back what the case changed when
        // later cases need the old value.
        std::function<bool()> after;
        const char* message;  // null: nothing reported
    };
    const Case cases[] = {
        {"a zoom of 1.5 is refused", nullptr, kZoom, {F(1.5f)}, 0, [&] { return engine.mfZoomRequested == 1.0f; },
         "Wanted zoom level is incorrect"},
        {"a zoom of 0.5 is the target", nullptr, kZoom, {F(0.5f)}, 1,
         [&] { return engine.mfZoomRequested == 0.5f && engine.mfZoom == 1.0f; }, nullptr},
        {"a jump near the left edge", [&] { engine.mbViewValid = 1; }, kJumpTo, {I(left)}, 1,
         [&] { return view(0.0f, 400.0f) && engine.mbViewValid == 0; }, nullptr},
        {"a jump near the right edge", nullptr, kJumpTo, {I(right)}, 1, [&] { return view(1200.0f, 400.0f); },
         nullptr},
        {"a jump on a map narrower than the view",
         [&] {
             // With 600 the map is narrower than even the 800 seen at zoom 1, so no corner could
             // keep the view inside it.
             engine.mvMapSize.x = 600.0f;
             // Starts away from 1, so that the zoom of 1 found afterwards must come from the jump
             // itself.
             engine.mfZoom = 0.5f;
         },
         kJumpTo, {I(middle)}, 1,
         [&] {
             // The corner goes to the origin on both axes, although y = 700 alone would have
             // allowed another place. The answer is kept in a variable because the map size must
             // be restored before returning.
             const bool ok = view(0.0f, 0.0f) && engine.mfZoom == 1.0f;
             // The later scroll to the right edge needs the full width again for its 1200.
             engine.mvMapSize.x = 2000.0f;
             return ok;
         },
         nullptr},
        {"zoom 0.5 keeps the corner even", [&] { engine.mfZoom = 0.5f; }, kJumpTo, {I(odd)}, 1,
         [&] {
             // 901 - 800 = 101 and 657 - 600 = 57 are both odd and come down to 100 and 56.
             const bool ok = view(100.0f, 56.0f);
             // The jump leaves this zoom in place, unlike the one on the narrow map, so it is
             // reset here for the scrolls, whose corners are worked out at zoom 1.
             engine.mfZoom = 1.0f;
             return ok;
         },
         nullptr},
        {"a jump to no point", nullptr, kJumpTo, {I(Word(object))}, 0, [&] { return view(100.0f, 56.0f); },
         "Script Error: SetCameraJumpTo to a location which is not a point."},
        {"a scroll at speed 2", nullptr, kScrollTo, {I(right)}, 1,
         [&] {
             // The target is the clamped corner, while the target centre keeps the script's own
             // point unclamped.
             return engine.mpointCameraTarget == QLGeoPoint2D(1200.0f, 400.0f) && engine.mfCameraTravelSpeed == 2.0f &&
                    engine.mpointCameraTargetCentre == QLGeoPoint2D(1950.0f, 700.0f);
         },
         nullptr},
        {"a slow scroll", nullptr, kScrollSlowlyTo, {I(left), F(0.25f)}, 1,
         [&] {
             return engine.mpointCameraTarget == QLGeoPoint2D(0.0f, 400.0f) && engine.mfCameraTravelSpeed == 0.25f;
         },
         nullptr},
        {"hint 0 shows the first hint", nullptr, kHint, {I(0)}, 0,
         [&] { return engine.muwHint == 1 && engine.mbHintShown == 1; }, nullptr},
        {"hiding it shows none", nullptr, kHideHint, {}, 0, [&] { return engine.mbHintShown == 0; }, nullptr},
        {"dot 111 on an object", nullptr, kMinimap, {I(Word(object)), I(111)}, 0,
         [&] { return object->muwMinimapDot == 1 && object->muwMinimapColour1 == 0x1234; },
         "Script Error: Minimap display codes 111, 222, 333 only valid for humans."},
        {"dot 400 keeps the colours", nullptr, kMinimap, {I(Word(object)), I(400)}, 0,
         [&] {
             // Code 400 is stored as it is, whereas 111 on the same object was reported and became
             // dot 1.
             return object->muwMinimapDot == 400 && object->muwMinimapColour1 == 0x1234 &&
                    object->muwMinimapColour3 == 0x1234;
         },
         nullptr},
        {"dot 111 on a human", nullptr, kMinimap, {I(Word(human)), I(111)}, 0,
         [&] {
             return human->muwMinimapDot == 111 && human->muwMinimapColour1 == green &&
                    human->muwMinimapColour2 == green && human->muwMinimapColour3 == green;
         },
         nullptr},
        {"an illegal dot", nullptr, kMinimap, {I(Word(object)), I(103)}, 0,
         [&] { return object->muwMinimapDot == 400; },
         "Script Error: Trying to customize minimap display with illegal dot ID."},
        {"a dot of no element", nullptr, kMinimap, {I(12345), I(100)}, 0, [] { return true; },
         "Script Error: Trying to customize minimap display of invalid actor."},
        {"the victory text", nullptr, kVictoryText, {I(4)}, 0, [&] { return engine.mulVictoryDefeatText == 4u; },
         nullptr},
        {"an early victory check", nullptr, kForceVictory, {}, 0,
         [&] { return engine.mbVictoryCheckRequested == 1; }, nullptr},
        {"the console prints nothing", nullptr, kPrintConsole, {I(3)}, 0, [] { return true; }, nullptr},
        {"nor shows", nullptr, kDisplayConsole, {}, 0, [] { return true; }, nullptr},
    };
    for (const Case& c : cases) {
        if (c.before) c.before();
        // Cleared after the preparation, so only reports made by the native itself count.
        ClearLog();
        EXPECT_EQ(Native(c.native, c.args), c.result) << c.name;
        EXPECT_TRUE(c.after()) << c.name;
        if (c.message != nullptr) {
            // The log may be empty when this fails, so front() is guarded. In the other branch the
            // message is built only on failure, when the log has an entry.
            EXPECT_TRUE(Logged(c.message)) << c.name << ": " << (mLog.empty() ? "nothing" : mLog.front());
        } else {
            EXPECT_TRUE(mLog.empty()) << c.name << ": " << mLog.front();
        }
    }
}

TEST_F(KRScriptLevelServicesTest, AFoundSoundSourceOutlivesTheSoundsRestButNotItsDestruction) {
    KRSound sound(0);  // without sound data: its own reports are not the services'
    mpEngine->mpSound = &sound;
    sound.mbActive = 1;
    auto* clock = new KRSoundSource;
    auto* well = new KRSoundSource;
    // A script's number is one less than the slot: 1 finds the well in slot 2, and 0 meets the
    // empty slot 1.
    sound.mpSourceManager->mvectorSources = {clock, nullptr, well};
    ClearLog();

    const int32_t found = Native(kGetSource, {I(1)});
    ASSERT_NE(found, 0);
    EXPECT_EQ(Native(kActivate, {I(found)}), 1);
    EXPECT_EQ(well->mbSwitchedOn, 1);
    EXPECT_EQ(Native(kSuspend, {}), 1);
    // Suspending clears the source's active flag, which is separate from the switch that
    // activating and deactivating set.
    EXPECT_EQ(well->mbActive, 0);
    EXPECT_EQ(Native(kResume, {}), 1);
    EXPECT_EQ(well->mbActive, 1);
    EXPECT_EQ(Native(kDeactivate, {I(found)}), 1);
    EXPECT_EQ(well->mbSwitchedOn, 0);
    EXPECT_TRUE(mLog.empty()) << testing::PrintToString(mLog);

    // While the level's sound rests, any number gives the last one found.
    sound.mbActive = 0;
    // No slot answers to 7, so the word can only be the remembered one.
    EXPECT_EQ(Native(kGetSource, {I(7)}), found);

    // An empty slot and a number past the table are reported and forgotten.
    sound.mbActive = 1;
    // 0 reaches the empty slot, 2 reaches slot 3 just past the table, and -5 falls before it.
    for (int32_t number : {0, 2, -5}) {
        ClearLog();
        EXPECT_EQ(Native(kGetSource, {I(number)}), 0) << number;
        EXPECT_TRUE(Logged("Trying to get a sound source that has already been destroyed !")) << number;
    }
    // The log is cleared on each pass, so this looks at the reports for -5 alone.
    EXPECT_TRUE(Logged("Invalid sound source ID !"));

    // Once destroyed, neither the slot nor a script's old word names it.
    EXPECT_EQ(Native(kGetSource, {I(1)}), found);
    EXPECT_EQ(Native(kDestroy, {I(found)}), 1);
    EXPECT_EQ(sound.mpSourceManager->mvectorSources[2], nullptr);
    sound.mbActive = 0;
    EXPECT_EQ(Native(kGetSource, {I(1)}), 0);
    // With the sound active again, the refusal below comes from the old word and not from the
    // resting sound.
    sound.mbActive = 1;
    ClearLog();
    EXPECT_EQ(Native(kActivate, {I(found)}), 0);
    EXPECT_TRUE(Logged("Script Error: ActivateSoundSource of a sound source that does not exist."));
    // The sound is a local and dies before the fixture does, so the engine must not keep its
    // address.
    mpEngine->mpSound = nullptr;
}

TEST_F(KRScriptLevelServicesTest, OutlinesSkipDataAndObjectives) {
    KRGameInputTranslator translator;
    EXPECT_EQ(Native(kGetOutline, {}), 1);
    EXPECT_EQ(Native(kSetOutline, {I(0)}), 0);
    EXPECT_EQ(Native(kGetOutline, {}), 0);
    // The stored flag is the reverse of the script's value: outline 0 sets it to 1.
    EXPECT_EQ(translator.mbOutlineOff, 1);
    // Any value but 0 would be too weak a test with 1; 2 shows that the getter answers 1 and not
    // the number given.
    Native(kSetOutline, {I(2)});
    EXPECT_EQ(Native(kGetOutline, {}), 1);

    // The skip data: a script string under the briefing folder, never a
    // path out of it.
    for (const char* string : {"Briefing_07.dat\r", "..\\..\\Saves\\x.dat", "/etc/passwd", "C:\\x", "a/../../b"})
        KRScript::marrayString.InsertLast(string);
    mpEngine->mstrSavedText = "kept";
    struct Case {
        int32_t number;
        const char* path;
        const char* message;
    };
    // The accepted string comes last because it overwrites the "kept" that the refused ones must
    // leave. Number 5 is the first past the strings, and the carriage return of string 0 stays in
    // the path.
    const Case cases[] = {
        {5, "kept", "Skip data cannot be generated. Auf Wiedersehen !"},
        {-1, "kept", "Skip data cannot be generated. Auf Wiedersehen !"},
        {1, "kept", "leaves the briefing folder"},
        {2, "kept", "leaves the briefing folder"},
        {3, "kept", "leaves the briefing folder"},
        {4, "kept", "leaves the briefing folder"},
        {0, "Data\\Levels\\Briefing\\Briefing_07.dat\r", nullptr},
    };
    for (const Case& c : cases) {
        ClearLog();
        Native(kSkipData, {I(c.number)});
        EXPECT_EQ(mpEngine->mstrSavedText, c.path) << c.number;
        if (c.message != nullptr) { EXPECT_TRUE(Logged(c.message)) << c.number; }
    }

    // Objectives index the level's sentence table; one past it is skipped.
    KRMenu menu(nullptr);
    mpEngine->mDialogue.marrayMenuTexts.InsertLast(40);
    mpEngine->mDialogue.marrayMenuTexts.InsertLast(41);
    ClearLog();
    // Only 1 and 0 are added, in that order; 2 is one past the table and -1 adds no entry either.
    for (int32_t id : {1, 2, -1, 0}) Native(kAddSentence, {I(id)});
    EXPECT_TRUE(Logged("Script Error: AddSentence of sentence 2, which the level's 2 sentences lack; it is skipped."));
    // The argument is a sentence number, not a place in the menu's list: sentence 0 was added
    // second, so the second entry is marked done.
    Native(kDoneSentence, {I(0)});
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(menu.mlistSentences.Count(), 2);
    EXPECT_EQ(menu.mlistSentences[0]->mulSentenceId, 1u);
    EXPECT_EQ(menu.mlistSentences[0]->mulDone, 0u);
    EXPECT_EQ(menu.mlistSentences[1]->mulSentenceId, 0u);
    EXPECT_EQ(menu.mlistSentences[1]->mulDone, 1u);
}

// A script target refuses the characters the script names; anything but a
// target, or a character that is not a playable one, is refused with its
// report and changes nothing.
TEST_F(KRScriptLevelServicesTest, AScriptTargetRefusesTheCharacterTheScriptNames) {
    // Built by hand, so it is entered both in the engine's elements and in the script's own, which
    // the natives' words refer to.
    auto* target = new KRElementTarget;
    mpEngine->marrayElements.InsertLast(target);
    KRScript::AddElement(target);
    auto* ysolde = Add<TestPC>(KRelementTypeYsolde);
    auto* tobin = Add<TestPC>(KRelementTypeTobin);
    auto* npc = Add<TestNPC>(KRelementTypeCivilian);
    Native(kSetPCAsUnwanted, {I(Word(target)), I(Word(ysolde))});
    Native(kSetPCAsUnwanted, {I(Word(target)), I(Word(tobin))});
    // The second call must add to the first, so the expected mask is the two characters' codes
    // joined by OR.
    const uint16_t both = target->ConvertPCIntoPlayableCode(ysolde) | target->ConvertPCIntoPlayableCode(tobin);
    // Guards the comparison below, which would prove little if the code were 0.
    EXPECT_NE(target->ConvertPCIntoPlayableCode(ysolde), 0);
    EXPECT_EQ(target->muwRefused, both);

    ClearLog();
    Native(kSetPCAsUnwanted, {I(Word(npc)), I(Word(ysolde))});
    EXPECT_TRUE(Logged("Script Error: The first parameter of SetPCAsUnwantedFor must be a target."));
    Native(kSetPCAsUnwanted, {I(Word(target)), I(Word(npc))});
    EXPECT_TRUE(Logged("Script Error: The second parameter of SetPCAsUnwantedFor must be a valid PC."));
    Native(kSetPCAsUnwanted, {I(Word(target)), I(0)});
    // One check covers all three refused calls, the last with a word of 0 for the character: the
    // mask still holds just the two codes.
    EXPECT_EQ(target->muwRefused, both);
}

}  // namespace
