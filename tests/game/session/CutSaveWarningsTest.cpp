// A saved game cut anywhere fails to read, and every warning its read logs
// where it ran out says where, in the readers' one form: "FILE, RECORD,
// offset N: ... M left", naming the cut file, the offset and the bytes left
// from it adding up to the size the cut left. A log so tells each cut's
// place, and the soak tells its own cuts from a fault by it. Only the
// read's outcome lines name no offset, and no read logs those alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CutReadLines.h"
#include "FileBytes.h"
#include "SavesInPrefsTest.h"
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

    // The warnings of each cut read that neither say where it ran out, in
    // the readers' form with the cut's size, nor tell its outcome; and each
    // cut read that has no line saying where it ran out.
    std::vector<std::string> LinesNamingNoPlace(const std::string& level) {
        KREngine& engine = Played(level);
        const std::string save = KRGame::SaveFolder() + "whole";
        EXPECT_TRUE(engine.WriteSavedGame("whole", &mRecord));
        std::vector<KREngine::SavedRow> rows;
        engine.mpSavedRows = &rows;
        EXPECT_TRUE(engine.ReadSavedGame("whole", &mRecord, KRReadReason::kQuickLoad));
        engine.mpSavedRows = nullptr;
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes(save, bytes));
        std::vector<std::string> found;
        for (const uint64_t cut : Cuts(rows, bytes.size())) {
            const Bytes cutBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_TRUE(WriteFileBytes(KRGame::SaveFolder() + "cut", cutBytes));
            mLog.Clear();
            EXPECT_FALSE(engine.ReadSavedGame("cut", &mRecord, KRReadReason::kQuickLoad)) << cut;
            bool saidWhere = false;
            for (const std::string& line : mLog.LinesAtLeast(SDL_LOG_PRIORITY_WARN)) {
                if (SaysWhereTheCutStopped(line, NamesTheCut, cut))
                    saidWhere = true;
                else if (!IsOutcome(line))
                    found.push_back("cut at " + std::to_string(cut) + ": " + line);
            }
            if (!saidWhere) found.push_back("cut at " + std::to_string(cut) + ": no line says where the read ran out");
        }
        return found;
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

}  // namespace
