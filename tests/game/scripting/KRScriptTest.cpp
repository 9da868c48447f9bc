// The script services' shared state: the element table and its indices,
// the handle check against stale, forged and null words, the script
// strings of the ".stf" file, the globals, the random number, This, the
// argument checks, the tables emptied between levels, and the natives a
// compiled script calls.
#include "game/scripting/KRScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "LevelDescription.h"
#include "LevelWriter.h"
#include "ScriptServiceFixture.h"
#include "game/KRglobalOptions.h"
#include "game/scripting/VMCoreCustom.h"
#include "platform/zarsdlfw.h"
#include "script/VMHandleRegistry.h"

namespace {

class KRScriptTest : public ScriptServiceFixture {
protected:
    void SetUp() override {
        ScriptServiceFixture::SetUp();
        mOptions = gGlobalOptions;
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
        gGlobalOptions.mstrLevelName = "Level_07";
    }
    void TearDown() override {
        gGlobalOptions = mOptions;
        ScriptServiceFixture::TearDown();
    }

    std::vector<std::string> Strings() const {
        return std::vector<std::string>(KRScript::marrayString.begin(), KRScript::marrayString.end());
    }

    KRglobalOptions mOptions;
};

TEST_F(KRScriptTest, TheElementTableNamesTheLevelFilesElementsThenTheEnginesByIndex) {
    TestHuman* first = Add<TestHuman>(KRelementTypeHuman);
    KRScript::AddElement(nullptr);  // a record that made no element keeps its place
    TestObject* second = Add<TestObject>(KRelementTypeObject);
    TestObject* thrown = Add<TestObject>(KRelementTypeProjectile, false);  // made during play

    EXPECT_EQ(KRScript::GetNumberOfActorsInEngine(), 3);
    EXPECT_EQ(first->mwScriptIndex, 0);
    EXPECT_EQ(second->mwScriptIndex, 2);
    EXPECT_EQ(KRScript::GetActorIndex(Word(second)), 2);
    EXPECT_EQ(KRScript::GetActorIndex(Word(thrown)), KRScript::kNoScriptIndex);
    EXPECT_TRUE(mLog.empty());

    struct Case {
        int32_t index;
        const KRElement* element;
    };
    const Case cases[] = {
        {-1, nullptr},  {0, first},      {1, nullptr},          {2, second},
        {3, first},  // the table's size: the engine's first element
        {5, thrown}, {6, nullptr},  {-2, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(KRScript::GetActor(c.index), Word(c.element)) << c.index;
    // -1 is none on purpose; only the two indices outside both tables report.
    int reports = 0;
    for (const std::string& line : mLog) reports += line.find("Trying to acces an invalid actor ID.") != std::string::npos;
    EXPECT_EQ(reports, 2);
}

TEST_F(KRScriptTest, StaleForgedAndNullWordsAreRefusedWithTheServicesMessage) {
    TestHuman* live = Add<TestHuman>(KRelementTypeHuman);
    TestHuman* gone = Add<TestHuman>(KRelementTypeHuman);
    const int32_t stale = Word(gone);
    mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(gone));
    KRScript::marrayElement.Delete(KRScript::marrayElement.Find(gone));
    delete gone;
    // Registered, but in neither table: the characters' throwable templates.
    auto* outside = new TestObject(KRelementTypeObject);
    mpEngine->marrayTemplates.InsertLast(outside);

    struct Case {
        const char* name;
        int32_t word;
    };
    const Case refused[] = {
        {"null", 0},
        {"stale", stale},
        {"forged number", static_cast<int32_t>(VMHandleRegistry::MakeHandle(VMhandleKind::Element, 99999))},
        {"forged kind", static_cast<int32_t>(Word(live) ^ 0x30000000)},
        {"a raw number", 7},
        {"outside the tables", Word(outside)},
    };
    for (const Case& c : refused) {
        ClearLog();
        EXPECT_EQ(KRScript::GetActorIndex(c.word), -1) << c.name;
        EXPECT_TRUE(Logged("Script Error: Trying to get index of invalid actor element.")) << c.name;
        EXPECT_FALSE(KRScript::ActorExists(c.word)) << c.name;
        EXPECT_FALSE(KRScript::CheckActorNPC(c.word, "JoinArmy")) << c.name;
        EXPECT_TRUE(Logged("Script Error in method JoinArmy: Invalid actor.")) << c.name;
    }
    EXPECT_TRUE(KRScript::ActorExists(Word(live)));
}

TEST_F(KRScriptTest, NullAndEqualityCompareWordsAlone) {
    const int32_t live = Word(Add<TestHuman>(KRelementTypeHuman));
    EXPECT_TRUE(KRScript::IsNull(0));
    EXPECT_FALSE(KRScript::IsNull(live));
    for (int32_t word : {0, live, 12345, -1}) EXPECT_TRUE(KRScript::IsActorEqual(word, word)) << word;
    EXPECT_FALSE(KRScript::IsActorEqual(live, 0));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(KRScriptTest, PrototypeFilterEventAsksOnlyAScriptedNPC) {
    const int32_t npc = Word(Add<TestNPC>(KRelementTypeVillain));
    const int32_t pc = Word(Add<TestPC>(KRelementTypeTobin));
    EXPECT_FALSE(KRScript::PrototypeFilterEvent(pc, npc, 3));
    EXPECT_TRUE(Logged("Script Error in method PrototypeFilterEvent: Actor must be NPC."));
    ClearLog();
    EXPECT_FALSE(KRScript::PrototypeFilterEvent(npc, pc, 3)) << "no script to ask";
    EXPECT_TRUE(mLog.empty());
}

TEST_F(KRScriptTest, ArgumentChecksReportWithTheMethodsName) {
    const int32_t npc = Word(Add<TestNPC>(KRelementTypeVillain));
    const int32_t pc = Word(Add<TestPC>(KRelementTypeTobin));
    EXPECT_TRUE(KRScript::CheckActorNPC(npc, "JoinArmy"));
    EXPECT_FALSE(KRScript::CheckActorNPC(pc, "SetSoldierSeesSoldier (argument 1)"));
    EXPECT_TRUE(Logged("Script Error in method SetSoldierSeesSoldier (argument 1): Actor must be NPC."));

    struct Case {
        int32_t value, lowest, highest;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {3, 0, 5, true, nullptr},
        {0, 0, 0, true, nullptr},
        {6, 0, 5, false, "Script Error in method GetArmy: Integer is 6, must be between 0 and 5."},
        {-1, 0, 5, false, "Script Error in method GetArmy: Integer is 4294967295, must be between 0 and 5."},
        {0, 1, 0, false, "Script Error in method GetArmy: No possible integer value. (Empty list?)"},
        // Only the low 16 bits of the bounds tell an empty range.
        {0, 0x10000, 0, false, "Script Error in method GetArmy: Integer is 0, must be between 65536 and 0."},
    };
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(KRScript::CheckInt(c.value, c.lowest, c.highest, "GetArmy"), c.ok) << c.value;
        if (c.message != nullptr) {
            EXPECT_TRUE(Logged(c.message)) << (mLog.empty() ? "" : mLog.front());
        }
    }
}

TEST_F(KRScriptTest, RandMasksTheDraw) {
    std::srand(7);
    const int32_t draw = vardrand();
    std::srand(7);
    EXPECT_EQ(KRScript::Rand(-1), draw);
    EXPECT_EQ(KRScript::Rand(0), 0);
    for (int i = 0; i < 200; ++i) {
        const int32_t r = KRScript::Rand(10);
        EXPECT_TRUE(r == 0 || r == 2 || r == 8 || r == 10) << r;
    }
}

TEST_F(KRScriptTest, GlobalsGrowByInitGlobalWithinTheirCap) {
    QLArray<int>& globals = mpEngine->marrayScriptGlobals;
    globals.SetChanged(false);
    KRScript::InitGlobal(3, 5);
    ASSERT_EQ(globals.Count(), 19);
    EXPECT_TRUE(globals.IsChanged());
    for (int i = 0; i < 19; ++i) EXPECT_EQ(globals[i], i == 3 ? 5 : 0) << i;
    KRScript::SetGlobal(18, -4);
    EXPECT_EQ(KRScript::GetGlobal(18), -4);
    EXPECT_TRUE(mLog.empty());

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Case refused[] = {
        {"InitGlobal negative", [] { KRScript::InitGlobal(-1, 1); },
         "Script Error: InitGlobal of global -1, which is not between 0 and 65535."},
        {"InitGlobal past the cap", [] { KRScript::InitGlobal(65536, 1); },
         "Script Error: InitGlobal of global 65536, which is not between 0 and 65535."},
        {"SetGlobal past the array", [] { KRScript::SetGlobal(19, 1); },
         "Script Error: SetGlobal of global 19, which no InitGlobal has made (19 globals)."},
        {"GetGlobal negative", [] { EXPECT_EQ(KRScript::GetGlobal(-1), 0); },
         "Script Error: GetGlobal of global -1, which no InitGlobal has made (19 globals)."},
    };
    for (const Case& c : refused) {
        ClearLog();
        c.call();
        EXPECT_TRUE(Logged(c.message)) << c.name;
        EXPECT_EQ(globals.Count(), 19) << c.name;
    }
    KRScript::InitGlobal(KRScript::kMaxGlobalIndex, 9);
    EXPECT_EQ(KRScript::GetGlobal(KRScript::kMaxGlobalIndex), 9);
}

TEST_F(KRScriptTest, ThisNamesTheInnermostSetterOrNone) {
    TestNPC* npc = Add<TestNPC>(KRelementTypeVillain);
    TestHuman* actor = Add<TestHuman>(KRelementTypeHuman);
    EXPECT_EQ(KRScript::This(), 0);
    {
        KRScript::ThisScope outer(npc);
        EXPECT_EQ(KRScript::This(), Word(npc));
        {
            KRScript::ThisScope inner(actor);
            EXPECT_EQ(KRScript::This(), Word(actor));
        }
        EXPECT_EQ(KRScript::This(), Word(npc));
    }
    EXPECT_EQ(KRScript::This(), 0);
}

TEST_F(KRScriptTest, StringsAreTheLinesOfTheStfFile) {
    using LevelWriter::StringsDamage;
    const std::vector<std::string> written = {"Hello", "", "# not a comment"};
    const std::string longLine(10000, 'L');
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> strings;
    };
    const Case cases[] = {
        {"as written", LevelWriter::ScriptStrings(written), written},
        {"an empty file", {}, {}},
        {"an unterminated last line is dropped",
         LevelWriter::DamagedScriptStrings({"A", "B", "C"}, StringsDamage::UnterminatedLast), {"A", "B"}},
        {"carriage returns stay", LevelWriter::DamagedScriptStrings({"A", "B"}, StringsDamage::CarriageReturns),
         {"A\r", "B\r"}},
        {"a zero byte ends its string", LevelWriter::DamagedScriptStrings({"AAzz", "B"}, StringsDamage::ZeroByte),
         {"AA", "B"}},
        {"lines longer than 4095 bytes", LevelWriter::DamagedScriptStrings({"x", "B"}, StringsDamage::LongLine),
         {longLine, "B"}},
        // The first line feed ends a string that a zero byte emptied; the
        // rest has no line feed.
        {"every byte value", LevelWriter::DamagedScriptStrings({}, StringsDamage::Binary), {""}},
    };
    for (const Case& c : cases) {
        KRScript::marrayString.Destroy();
        WriteFile("data/levels/level_07.stf", std::string(c.file.begin(), c.file.end()));
        EXPECT_TRUE(KRScript::LoadStringForScript()) << c.name;
        EXPECT_EQ(Strings(), c.strings) << c.name;
    }
    // The table is filled on, not replaced: the engine empties it.
    EXPECT_TRUE(KRScript::LoadStringForScript());
    EXPECT_EQ(KRScript::marrayString.Count(), 2);
    EXPECT_TRUE(mLog.empty());

    gGlobalOptions.mstrLevelName = "Level_99";
    EXPECT_FALSE(KRScript::LoadStringForScript());
    EXPECT_TRUE(Logged("Unable to read string for the script, unable to open the file"));
    EXPECT_EQ(KRScript::marrayString.Count(), 2);
}

TEST_F(KRScriptTest, ALevelDescriptionCarriesItsScriptStrings) {
    Bytes level;
    std::vector<std::string> strings;
    std::string error;
    ASSERT_TRUE(LevelDescription::Parse("string First # kept\nhunk DLGS\n  string\nstring  two spaces\n", level,
                                        &error, &strings))
        << error;
    EXPECT_EQ(strings, (std::vector<std::string>{"First # kept", "", " two spaces"}));
    const Bytes file = LevelWriter::ScriptStrings(strings);
    WriteFile("data/levels/level_07.stf", std::string(file.begin(), file.end()));
    ASSERT_TRUE(KRScript::LoadStringForScript());
    EXPECT_EQ(Strings(), strings);
}

TEST_F(KRScriptTest, ASecondLevelStartsWithOnlyItsOwnStringsElementsAndHandles) {
    WriteFile("data/levels/level_07.stf", "first\n");
    ASSERT_TRUE(KRScript::LoadStringForScript());
    const int32_t oldLocation = KRScript::GetActorLocation(Word(Add<TestHuman>(KRelementTypeHuman)));
    ASSERT_NE(oldLocation, 0);

    mpEngine.reset();
    EXPECT_EQ(KRScript::marrayElement.Count(), 0);
    EXPECT_EQ(KRScript::marrayString.Count(), 0);
    EXPECT_EQ(KRScript::mlistLocationStorage.Count(), 0);

    mpEngine = std::make_unique<KREngine>();
    WriteFile("data/levels/level_07.stf", "second\n");
    ASSERT_TRUE(KRScript::LoadStringForScript());
    TestHuman* next = Add<TestHuman>(KRelementTypeHuman);
    EXPECT_EQ(Strings(), std::vector<std::string>{"second"});
    EXPECT_EQ(KRScript::GetNumberOfActorsInEngine(), 1);
    EXPECT_EQ(KRScript::GetActor(0), Word(next));
    EXPECT_EQ(next->mwScriptIndex, 0);
    // Only the second level's objects are registered; the first level's
    // location names nothing any more.
    EXPECT_EQ(VMHandleRegistry::Count(), 1);
    ClearLog();
    EXPECT_EQ(KRScript::GetDistance(oldLocation, oldLocation), 0);
    EXPECT_TRUE(Logged("Script Error: 1st argument of GetDistance is no point"));
}

// Calls the natives of a compiled script: the word pushed first is the
// native's first argument, and its result comes back through
// NativeGetReturn.
const char* const kNativeScript = R"(
.class Test
.function GetFirst retval 4 temp 4
    begin 0 4
    seti T0 0
    nativeparam T0
    nativecall 16
    nativegetreturn T0
    retval T0
.function RandAll retval 4 temp 4
    begin 0 4
    seti T0 -1
    nativeparam T0
    nativecall 177
    nativegetreturn T0
    retval T0
.function Self retval 4 temp 4
    begin 0 4
    nativecall 123
    nativegetreturn T0
    retval T0
.function Forged retval 4 temp 4
    begin 0 4
    seti T0 3
    nativeparam T0
    nativecall 198
    nativegetreturn T0
    retval T0
)";

TEST_F(KRScriptTest, CompiledScriptsReachTheServicesThroughTheirNatives) {
    ASSERT_TRUE(Load(kNativeScript));
    TestHuman* first = Add<TestHuman>(KRelementTypeHuman);
    VMCoreCustom machine;
    ASSERT_TRUE(machine.InitializeExtensions());
    ASSERT_TRUE(machine.Bind("Test"));
    auto call = [&](const char* function) {
        int32_t value = -99;
        machine.Call(function);
        machine.GetReturnValue(value);
        return value;
    };
    EXPECT_EQ(call("GetFirst"), Word(first));
    std::srand(3);
    const int32_t draw = vardrand();
    std::srand(3);
    EXPECT_EQ(call("RandAll"), draw);
    EXPECT_EQ(call("Self"), 0);
    {
        KRScript::ThisScope scope(first);
        EXPECT_EQ(call("Self"), Word(first));
    }
    // Every native has its service now: a word naming no location is
    // refused by the service, and the call gives 0.
    ClearLog();
    EXPECT_EQ(call("Forged"), 0);
    EXPECT_FALSE(Logged("is not available"));
    EXPECT_TRUE(Logged("Script Error: wrong handle"));
}

}  // namespace
