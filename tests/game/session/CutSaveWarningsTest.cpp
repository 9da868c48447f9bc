// A saved game cut anywhere fails to read, and its read logs exactly one
// line where it ran out, which says where in the readers' one form: "FILE,
// RECORD, offset N: ... M left", naming the cut file, the offset and the
// bytes left from it adding up to the size the cut left. A log so tells
// each cut's place, and the soak tells its own cuts from a fault by it.
// Only the read's outcome lines name no offset, and no read logs those
// alone. A reader that reads on past the cut (a script target reads its
// effect after its script variables, whatever those answered) adds no line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CutReadLines.h"
#include "FileBytes.h"
#include "SavesInPrefsTest.h"
#include "ScbAssembler.h"
#include "ScbWriter.h"
#include "game/characters/KRTobin.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {

// A read's outcome, which says that it failed, not where, in the forms
// the soak knows: a part of the saved game failed, a class's record failed,
// the game's load or its fallback failed.
bool IsOutcome(const std::string& line) {
    static const std::regex outcomes[] = {
        std::regex(R"(^game/session/KREngineSavedGame\(\d+\): .*: the [\w ]+ part failed$)"),
        std::regex(R"(^(FATAL )?game/[\w/]+\(\d+\): Serialization failed$)"),
        std::regex(R"(^game/session/KRGameSavedGame\(\d+\): (STRENG VERBOTEN : Load failed !|.*could not be loaded))"),
    };
    for (const std::regex& outcome : outcomes)
        if (std::regex_search(line, outcome)) return true;
    return false;
}

// The cut save, by its name in the preferences folder.
bool NamesTheCut(const std::string& file) {
    return file.size() >= 3 && file.compare(file.size() - 3, 3, "cut") == 0;
}

class CutSaveWarningsTest : public SavesInPrefsTest {
protected:
    // The level played a little, as a player leaves it for a quick save:
    // Pellam walking off, and on "Level_02" Tobin's stick of dynamite in
    // flight, the guards on their rounds.
    KREngine& Played(const std::string& level) {
        KRGame& game = Game(level);
        EXPECT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
        KREngine& engine = *game.mpEngine;
        engine.StateSelectActor(2);
        const QLGeoPoint2D start = engine.mpPellam->mpSprite->mPositionMap;
        engine.PerformGroupMove(mRecord, QLGeoPoint2D(start.x - 90.0f, start.y + 40.0f), 3);
        for (int tick = 0; tick < 20; ++tick) engine.PerformHourglass();
        if (auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(engine.mpTobin))) {
            const QLGeoVector3D& from = tobin->mpSprite->mPosition3D;
            tobin->ThrowDynamite(QLGeoPoint3D(from.x + 120.0f, from.y + 40.0f, from.z));
            for (int tick = 0; tick < 3; ++tick) engine.PerformHourglass();
        }
        return engine;
    }

    // Where the save is cut: one byte into each of its rows, at the
    // middle and at the last byte, and through the body after its header
    // (the thumbnail) every 5 bytes, which meets fields of every width at
    // every alignment.
    static std::set<uint64_t> Cuts(const std::vector<KREngine::SavedRow>& rows, uint64_t size) {
        std::set<uint64_t> cuts;
        for (const KREngine::SavedRow& row : rows) {
            if (row.mullLength == 0) continue;
            for (const uint64_t at : {row.mullOffset + 1, row.mullOffset + row.mullLength / 2,
                                      row.mullOffset + row.mullLength - 1})
                if (at < size) cuts.insert(at);
        }
        const uint64_t body = rows.size() > 1 ? rows[1].mullOffset : 0;
        for (uint64_t at = body + 1; at < size; at += 5) cuts.insert(at);
        return cuts;
    }

    // The engine's save "whole", its bytes, and its rows as a read maps them.
    Bytes SavedWhole(KREngine& engine, std::vector<KREngine::SavedRow>& rows) {
        EXPECT_TRUE(engine.WriteSavedGame("whole", &mRecord));
        engine.mpSavedRows = &rows;
        EXPECT_TRUE(engine.ReadSavedGame("whole", &mRecord, KRReadReason::kQuickLoad));
        engine.mpSavedRows = nullptr;
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes(KRGame::SaveFolder() + "whole", bytes));
        return bytes;
    }

    // Reads `bytes` cut at each of `cuts`: the warnings of each cut read
    // that neither say where it ran out, in the readers' form with the
    // cut's size, nor tell its outcome; and each cut read without exactly
    // one line saying where it ran out.
    std::vector<std::string> CutReadFindings(KREngine& engine, const Bytes& bytes, const std::set<uint64_t>& cuts) {
        std::vector<std::string> found;
        for (const uint64_t cut : cuts) {
            const Bytes cutBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_TRUE(WriteFileBytes(KRGame::SaveFolder() + "cut", cutBytes));
            mLog.Clear();
            EXPECT_FALSE(engine.ReadSavedGame("cut", &mRecord, KRReadReason::kQuickLoad)) << cut;
            std::vector<std::string> where;
            for (const std::string& line : mLog.LinesAtLeast(SDL_LOG_PRIORITY_WARN)) {
                if (SaysWhereTheCutStopped(line, NamesTheCut, cut))
                    where.push_back(line);
                else if (!IsOutcome(line))
                    found.push_back("cut at " + std::to_string(cut) + ": " + line);
            }
            if (where.size() != 1) {
                std::string lines;
                for (const std::string& line : where) lines += "\n    " + line;
                found.push_back("cut at " + std::to_string(cut) + ": " + std::to_string(where.size()) +
                                " lines say where the read ran out, not one" + lines);
            }
        }
        return found;
    }

    std::vector<std::string> LinesNamingNoPlace(const std::string& level) {
        KREngine& engine = Played(level);
        std::vector<KREngine::SavedRow> rows;
        const Bytes bytes = SavedWhole(engine, rows);
        return CutReadFindings(engine, bytes, Cuts(rows, bytes.size()));
    }

    KRrawInput mRecord{};
};

TEST_F(CutSaveWarningsTest, TheWallsBelowThePass) {
    const std::vector<std::string> found = LinesNamingNoPlace("Level_00");
    EXPECT_TRUE(found.empty()) << ListedLines(found);
}

TEST_F(CutSaveWarningsTest, TheMillYard) {
    const std::vector<std::string> found = LinesNamingNoPlace("Level_02");
    EXPECT_TRUE(found.empty()) << ListedLines(found);
}

// The mill yard's script as a modder writes one, with member variables: the
// level's own machine ("StartUp"), the gate's zone and the lever's target
// each hold 8 bytes of them, besides the shared block every save holds (the
// compiled script gives that one no size). The level's start sets the
// machine's and the zone's to values no save holds by chance; the target
// keeps its zeros.
constexpr int32_t kMachineValues[] = {1128415552, 0x5EED0001};
constexpr int32_t kZoneValues[] = {0x5EED0002, 0x5EED0003};

std::string VariablesScript() {
    const std::string zero = "    seti T0 0\n    retval T0\n";
    const auto setting = [&](const int32_t (&values)[2]) {
        return "    seti H0 " + std::to_string(values[0]) + "\n    seti H4 " + std::to_string(values[1]) + "\n" + zero;
    };
    std::string script = ".class StartUp size 8\n.function Initialize params 1 retval 4 temp 4\n    begin 0 4\n" +
                         setting(kMachineValues);
    for (const char* event : {"Briefing params 0", "HourGlass params 1", "CheckVictoryCondition params 1"})
        script += std::string(".function ") + event + " retval 4 temp 4\n    begin 0 4\n" + zero;
    script += ".class Gate size 8\n.function Initialize retval 4 temp 4\n    begin 0 4\n" + setting(kZoneValues);
    for (const char* zone : {"MillDoor", "Cellar", "Gravel", "Loft"})
        script += std::string(".class ") + zone + "\n.function Initialize retval 4 temp 4\n    begin 0 4\n" + zero;
    script += ".class Lever size 8\n";
    for (const char* event :
         {"Clicked", "Hit", "Stabbed", "Shooted", "Dagger", "Blasted", "ReallyBlasted", "Gazed", "Blinded"})
        script += std::string(".function ") + event + " params 1 retval 4 temp 4\n    begin 0 4\n" + zero;
    return script;
}

// A script object's saved variables: the member block's size and its 8
// bytes, then the shared block's size, 0.
Bytes SavedVariables(const int32_t (&values)[2]) {
    Bytes bytes;
    for (const int32_t word : {8, values[0], values[1], 0})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
    return bytes;
}

// Where `part` lies in `bytes`: its one place, or none when it lies at
// none or at more than one.
std::optional<uint64_t> OnePlace(const Bytes& bytes, const Bytes& part) {
    std::optional<uint64_t> place;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), part.begin(), part.end())) != bytes.end(); ++at) {
        if (place) return std::nullopt;
        place = static_cast<uint64_t>(at - bytes.begin());
    }
    return place;
}

// The save cut at each place of a script object's variables, their start
// and end among them: the member block's size, its bytes, the shared
// block's size. Each read logs one line, where it ran out, whichever
// object's they are: the level's machine and the zone stop at their failed
// variables, the target reads its effect on. The shared block's size is
// never read from the member block's bytes.
TEST_F(CutSaveWarningsTest, ScriptVariablesCutAtEveryPlace) {
    ScbWriter writer;
    std::string error;
    ASSERT_TRUE(ScbAssembler::Assemble(VariablesScript(), writer, &error) &&
                writer.WriteTo((mRoot / "data/levels/level_02.scb").string(), &error))
        << error;
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    ASSERT_TRUE(gGlobalOptions.mbScriptOption);
    KREngine& engine = *game.mpEngine;
    std::vector<KREngine::SavedRow> rows;
    const Bytes bytes = SavedWhole(engine, rows);

    const std::optional<uint64_t> machine = OnePlace(bytes, SavedVariables(kMachineValues));
    const std::optional<uint64_t> zone = OnePlace(bytes, SavedVariables(kZoneValues));
    ASSERT_TRUE(machine && zone) << "the level's start set the machine's and the gate zone's variables";
    // The target's record: its animation, mode, refused mask and knife,
    // then its variables.
    const auto target = std::find_if(rows.begin(), rows.end(), [](const KREngine::SavedRow& row) {
        return row.mstrName.find("(kind 2048)") != std::string::npos;
    });
    ASSERT_NE(target, rows.end());
    const uint64_t lever = target->mullOffset + 14;
    ASSERT_LE(lever + 16, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(lever),
                           bytes.begin() + static_cast<std::ptrdiff_t>(lever + 16),
                           SavedVariables({0, 0}).begin()));

    for (const auto& [what, start] : {std::pair<const char*, uint64_t>{"the level's machine", *machine},
                                      {"the gate's zone", *zone},
                                      {"the lever's target", lever}}) {
        SCOPED_TRACE(what);
        std::set<uint64_t> cuts;
        for (uint64_t at = start; at <= start + 16; ++at) cuts.insert(at);
        const std::vector<std::string> found = CutReadFindings(engine, bytes, cuts);
        EXPECT_TRUE(found.empty()) << ListedLines(found);
    }
}

}  // namespace
