// A saved game that fails to read leaves nothing of itself behind, on the
// demo data's levels: the next read (the restart point the game falls back
// to, or a good save) gives the level that file read alone gives, compared
// reference by reference through the identifiers they name
// (LevelReferences.h), and nothing the failed read made is written through
// once play has freed it. A damaged part that a read can do without is
// passed over instead, and the read and the saves after it go on whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "SavesInPrefsTest.h"
#include "LevelReferences.h"
#include "game/KRcommand.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/scripting/KRScript.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRpathRequest.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"
#include "script/VMHandleRegistry.h"

namespace {

class KREngineFailedReadTest : public SavesInPrefsTest {
protected:
    KREngine& Level(const std::string& name) {
        KRGame& game = Game(name);
        EXPECT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
        return *game.mpEngine;
    }

    // Pellam selected and sent walking off, then `ticks` ticks.
    void WalkPellam(KREngine& engine, int ticks) {
        engine.StateSelectActor(2);
        const QLGeoPoint2D start = engine.mpPellam->mpSprite->mPositionMap;
        engine.PerformGroupMove(mRecord, QLGeoPoint2D(start.x - 90.0f, start.y + 40.0f), 3);
        for (int tick = 0; tick < ticks; ++tick) engine.PerformHourglass();
    }

    // The element `play` makes, null when none.
    template <class Play>
    static KRElement* Made(KREngine& engine, Play&& play) {
        const std::set<KRElement*> placed(engine.marrayElements.begin(), engine.marrayElements.end());
        play();
        for (KRElement* element : engine.marrayElements)
            if (placed.count(element) == 0) return element;
        return nullptr;
    }
    // Tobin's stick of dynamite thrown a little way off.
    static KRElement* ThrowStick(KREngine& engine) {
        auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(engine.mpTobin));
        if (tobin == nullptr) return nullptr;
        const QLGeoVector3D& from = tobin->mpSprite->mPosition3D;
        return Made(engine, [&] { tobin->ThrowDynamite(QLGeoPoint3D(from.x + 120.0f, from.y + 40.0f, from.z)); });
    }

    static std::string Path(const std::string& name) { return KRGame::SaveFolder() + name; }
    static Bytes Saved(const std::string& name) {
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes(Path(name), bytes));
        return bytes;
    }
    // The save's first `size` bytes as "cut".
    static void WriteCut(const Bytes& save, uint64_t size) {
        ASSERT_TRUE(WriteFileBytes(Path("cut"), Bytes(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(size))));
    }
    // The rows of a save, as a whole read of it maps them.
    std::vector<KREngine::SavedRow> ReadRows(KREngine& engine, const std::string& name, KRrawInput* input) {
        std::vector<KREngine::SavedRow> rows;
        engine.mpSavedRows = &rows;
        EXPECT_TRUE(engine.ReadSavedGame(name, input, KRReadReason::kInGameList)) << name;
        engine.mpSavedRows = nullptr;
        return rows;
    }
    // Saved as the game saves under `name`, the restart point beside it;
    // the save's rows.
    std::vector<KREngine::SavedRow> SaveWithRestartPoint(KREngine& engine, const std::string& name) {
        EXPECT_TRUE(engine.WriteSavedGame(name, &mRecord));
        EXPECT_TRUE(engine.WriteSavedGame(KRGame::RestartPointName(), nullptr));
        return ReadRows(engine, name, &mRecord);
    }
    // Saved as "unthrown" before anything is thrown.
    std::vector<KREngine::SavedRow> SaveUnthrown(KREngine& engine) { return SaveWithRestartPoint(engine, "unthrown"); }
    // The first element's row, before any NPC's or character's.
    static std::string FirstElementRow(const std::vector<KREngine::SavedRow>& rows) {
        const auto first = std::find_if(rows.begin(), rows.end(),
                                        [](const KREngine::SavedRow& r) { return r.mstrName.rfind("element ", 0) == 0; });
        EXPECT_NE(first, rows.end());
        return first != rows.end() ? first->mstrName : "";
    }
    // The middle of the row named `name`.
    static uint64_t MiddleOf(const std::vector<KREngine::SavedRow>& rows, const std::string& name) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.mstrName == name; });
        EXPECT_NE(row, rows.end()) << name;
        return row != rows.end() ? row->mullOffset + row->mullLength / 2 : 0;
    }

    // The two levels' references alike, else the first line where they part.
    static testing::AssertionResult SameReferences(const std::vector<std::string>& found,
                                                   const std::vector<std::string>& expected) {
        if (found == expected) return testing::AssertionSuccess();
        size_t at = 0;
        while (at < found.size() && at < expected.size() && found[at] == expected[at]) ++at;
        return testing::AssertionFailure() << "line " << at << ": \"" << (at < found.size() ? found[at] : "(none)")
                                           << "\" where the file alone gives \""
                                           << (at < expected.size() ? expected[at] : "(none)") << "\"";
    }

    // The first reference to something the level no longer holds.
    static std::string FirstGone(const std::vector<std::string>& references) {
        for (const std::string& line : references)
            if (line.find(": gone") != std::string::npos) return line;
        return "";
    }

    // Reads the save cut at `cut`: the read fails and deletes `made` (when
    // given), and neither it nor the game's fallback to the restart point
    // leaves a reference to anything gone. What the read makes again may
    // take the deleted element's address and number, so `made` is told
    // apart by its instance.
    void ReadCutAndFallBack(KREngine& engine, const Bytes& save, uint64_t cut, const KRElement* made = nullptr,
                            const char* what = "") {
        WriteCut(save, cut);
        const uint64_t instance = made != nullptr ? made->mullInstance : 0;
        EXPECT_FALSE(engine.ReadSavedGame("cut", &mRecord, KRReadReason::kInGameList));
        if (made != nullptr) {
            EXPECT_TRUE(std::none_of(engine.marrayElements.begin(), engine.marrayElements.end(),
                                     [&](const KRElement* e) { return e->mullInstance == instance; }))
                << "the read deleted " << what;
        }
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
        ASSERT_TRUE(mGame->LoadSavedGame("cut", KRReadReason::kInGameList, &mRecord, "STRENG VERBOTEN : Load failed !"));
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
    }

    struct Counters {
        uint32_t creation, order, sequence, element;
        bool operator==(const Counters&) const = default;
    };
    static Counters TakeCounters() {
        return {gulCreationCounter, KROrder::mulNextID, KRSequence::mulNextID, KRSequenceElement::mulNextID};
    }

    // The camera's travel frame by frame to its end, which releases its
    // waiter.
    void ArriveCamera(KREngine& engine) {
        // The level's opening dialogue holds the camera: skipped, as the
        // player skips it.
        engine.mDialogue.SkipDialogue();
        for (int frame = 0; frame < 400 && engine.mpointCameraTarget.x != -1.0f; ++frame) {
            engine.PerformManageKeyScrolling(mRecord);
            engine.Draw(mRecord);
        }
        EXPECT_EQ(engine.mpointCameraTarget.x, -1.0f) << "the camera arrived";
    }

    KRrawInput mRecord{};
};

// A save cut at the middle and at the last byte of each of its rows is
// read through the game's load, which falls back to the restart point once
// the read has gone past the header (before, the level goes on); the
// level is then the restart point's, though the identifiers overlap: both
// files are of one start, Pellam sent walking, the save 12 ticks on, the
// restart point 7, when the commands the animals run later are made but
// wait to go, run by nobody yet.
TEST_F(KREngineFailedReadTest, ACutSaveGivesWayToTheRestartPointWithNothingOfItsOwn) {
    KREngine& engine = Level("Level_01");
    WalkPellam(engine, 0);
    ASSERT_TRUE(engine.WriteSavedGame("start", nullptr));
    for (int tick = 0; tick < 12; ++tick) engine.PerformHourglass();
    ASSERT_TRUE(engine.WriteSavedGame("played", &mRecord));
    ASSERT_TRUE(engine.ReadSavedGame("start", nullptr, KRReadReason::kInGameList));
    for (int tick = 0; tick < 7; ++tick) engine.PerformHourglass();
    ASSERT_FALSE(engine.mpSequenceManager->mlstToGo.IsEmpty()) << "the animals' commands wait to go";
    ASSERT_TRUE(engine.WriteSavedGame(KRGame::RestartPointName(), nullptr));
    ASSERT_TRUE(engine.ReadSavedGame(KRGame::RestartPointName(), nullptr, KRReadReason::kRestart));
    const std::vector<std::string> restart = LevelReferences(engine);

    const Bytes played = Saved("played");
    std::set<uint64_t> cuts;
    for (const KREngine::SavedRow& row : ReadRows(engine, "played", &mRecord)) {
        if (row.mullLength == 0) continue;
        for (const uint64_t cut : {row.mullOffset + row.mullLength / 2, row.mullOffset + row.mullLength - 1}) {
            if (!cuts.insert(cut).second) continue;
            SCOPED_TRACE(row.mstrName + ", cut at " + std::to_string(cut));
            WriteCut(played, cut);
            // Refused in its header, the file changed nothing: the level
            // goes on as it was.
            const std::vector<std::string> before = LevelReferences(engine);
            ASSERT_TRUE(mGame->LoadSavedGame("cut", KRReadReason::kInGameList, &mRecord, "STRENG VERBOTEN : Load failed !"));
            ASSERT_TRUE(SameReferences(LevelReferences(engine), row.mstrName == "header" ? before : restart));
        }
    }
}

// A failed path request, filed as the tick files one, and a request
// queued for the path finder are saved; the save is read cut past the
// failed requests' row: nothing then names what the read deleted, and the
// identifier counters are as before it. Play goes on, the tick settling
// and deleting the request the cut read made, and a good read afterwards
// gives the good file's level.
TEST_F(KREngineFailedReadTest, PlayAfterAFailedReadLeavesTheNextReadNothingToWriteThrough) {
    KREngine& engine = Level("Level_01");
    WalkPellam(engine, 12);
    const auto running = std::find_if(engine.marrayActors.begin(), engine.marrayActors.end(), [](KRElementActor* a) {
        return a != nullptr && a->mpRunningElement != nullptr;
    });
    ASSERT_NE(running, engine.marrayActors.end()) << "somebody runs a command";
    KRElementActor* actor = *running;
    auto* request = new KRpathRequest;
    request->mpActor = actor;
    request->mpSequenceElement = actor->mpRunningElement;
    request->mStart = actor->mpSprite->mPositionMap;
    request->mGoal = request->mStart + QLGeoVector2D(300.0f, 0.0f);
    request->mulFailureTick = engine.mulTick;
    engine.mlstFailedPathRequests.InsertLast(request);
    auto* queued = new KRpathRequest(*request);
    queued->muwSizeIndex = actor->mpSprite->GetPathFinderIndex(actor->mpRunningElement->meSubjectPosture);
    ASSERT_TRUE(engine.mpPathFinder->AddPathRequest(queued));
    ASSERT_TRUE(engine.WriteSavedGame("good", &mRecord));
    const std::vector<KREngine::SavedRow> rows = ReadRows(engine, "good", &mRecord);
    const std::vector<std::string> good = LevelReferences(engine);
    ASSERT_EQ(engine.mlstFailedPathRequests.Count(), 1);
    ASSERT_NE(engine.mlstFailedPathRequests[0]->mpSequenceElement, nullptr);

    const Bytes bytes = Saved("good");
    for (const char* row : {"minimap", "created elements", "sequence", "AI"}) {
        SCOPED_TRACE(row);
        WriteCut(bytes, MiddleOf(rows, row));
        const Counters before = TakeCounters();
        EXPECT_FALSE(engine.ReadSavedGame("cut", &mRecord, KRReadReason::kInGameList));
        EXPECT_TRUE(engine.mbLevelHalfRead);
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
        EXPECT_TRUE(TakeCounters() == before) << "the identifier counters as before the read";
        for (int tick = 0; tick < 110; ++tick) engine.PerformHourglass();
        ASSERT_TRUE(engine.ReadSavedGame("good", &mRecord, KRReadReason::kInGameList));
        EXPECT_TRUE(SameReferences(LevelReferences(engine), good));
    }
}

// A save whose creation counter leaves play no room is a damaged one: at
// the script handles' last number, past it (a high bit set), or all ones,
// which would wrap. It reads whole, as the level it saved, the counter set
// past its elements, and says so. Tobin then throws a stick of dynamite,
// which takes a handle, and the save made then reads whole.
TEST_F(KREngineFailedReadTest, ACreationCounterLeavingNoRoomCostsNoLaterSave) {
    KREngine& engine = Level("Level_02");
    const uint32_t counter = gulCreationCounter;
    const std::vector<KREngine::SavedRow> rows = SaveWithRestartPoint(engine, "good");
    const std::vector<std::string> good = LevelReferences(engine);
    const Bytes bytes = Saved("good");
    // The level state row: the tick, the ticks since the thunder, the
    // seconds played, then the counter.
    const auto state = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.mstrName == "level state"; });
    ASSERT_NE(state, rows.end());
    const uint64_t at = state->mullOffset + 12;
    ASSERT_LE(at + 4, bytes.size());
    ASSERT_EQ(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24,
              counter);
    for (const uint32_t damaged : {VMHandleRegistry::kMaxNumber, counter | 0x10000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(damaged);
        Bytes save = bytes;
        for (int i = 0; i < 4; ++i) save[at + i] = static_cast<uint8_t>(damaged >> (8 * i));
        ASSERT_TRUE(WriteFileBytes(Path("damaged"), save));
        EXPECT_TRUE(engine.ReadSavedGame("damaged", &mRecord, KRReadReason::kInGameList));
        EXPECT_EQ(mLog.Count("leaves no room for the elements play makes"), 1u);
        EXPECT_TRUE(SameReferences(LevelReferences(engine), good));

        KRElement* const made = ThrowStick(engine);
        ASSERT_NE(made, nullptr) << "the stick";
        EXPECT_NE(VMHandleRegistry::GetHandle(VMhandleKind::Element, made), 0u) << "the stick takes a handle";
        ASSERT_TRUE(engine.WriteSavedGame("thrown", &mRecord));
        EXPECT_TRUE(engine.ReadSavedGame("thrown", &mRecord, KRReadReason::kInGameList));
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
        mLog.Clear();
    }
}

// A made element's number is where the counter goes on: one damaged to the
// top of the handles (in its entry and its record alike) would leave the
// elements thrown next none. Only that save is refused.
TEST_F(KREngineFailedReadTest, ACreatedElementNumberedAtTheTopIsRefused) {
    KREngine& engine = Level("Level_02");
    KRElement* const made = ThrowStick(engine);
    ASSERT_NE(made, nullptr) << "the stick";
    const uint32_t stick = made->mulCreationID;
    const uint16_t kind = made->muwKind;
    const std::vector<KREngine::SavedRow> rows = SaveWithRestartPoint(engine, "thrown");
    const Bytes bytes = Saved("thrown");
    // The stick's entry: its kind, then its number.
    const auto created =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.mstrName == "created elements"; });
    ASSERT_NE(created, rows.end());
    const Bytes entry = {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8), static_cast<uint8_t>(stick),
                         static_cast<uint8_t>(stick >> 8), static_cast<uint8_t>(stick >> 16),
                         static_cast<uint8_t>(stick >> 24)};
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(created->mullOffset);
    const auto at = std::search(begin, begin + static_cast<std::ptrdiff_t>(created->mullLength), entry.begin(), entry.end());
    ASSERT_NE(at, begin + static_cast<std::ptrdiff_t>(created->mullLength)) << "the stick's entry";
    // Its record, which holds its number again.
    const std::string name = "element " + std::to_string(stick) + " (kind " + std::to_string(kind);
    const auto record =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.mstrName.starts_with(name); });
    ASSERT_NE(record, rows.end());
    const size_t number = static_cast<size_t>(at - bytes.begin()) + 2;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(record->mullOffset);
    const auto last = first + static_cast<std::ptrdiff_t>(record->mullLength);
    const auto found = std::search(first, last, entry.begin() + 2, entry.end());
    ASSERT_NE(found, last) << "its number in its record";
    const size_t again = static_cast<size_t>(found - bytes.begin());
    for (const uint32_t damaged : {VMHandleRegistry::kMaxNumber, VMHandleRegistry::kMaxNumber - 3}) {
        SCOPED_TRACE(damaged);
        Bytes save = bytes;
        for (size_t i = 0; i < 4; ++i)
            save[number + i] = save[again + i] = static_cast<uint8_t>(damaged >> (8 * i));
        ASSERT_TRUE(WriteFileBytes(Path("damaged"), save));
        mLog.Clear();
        EXPECT_FALSE(engine.ReadSavedGame("damaged", &mRecord, KRReadReason::kInGameList));
        EXPECT_EQ(mLog.Count("a created element numbered too near the last handle"), 1u)
            << testing::PrintToString(mLog.Lines());
    }
    // The save as written still reads whole.
    EXPECT_TRUE(engine.ReadSavedGame("thrown", &mRecord, KRReadReason::kInGameList));
}

// Brannock's knife left in the lane's building (as a victim knifed passing
// its door leaves it), then Tobin's stick of dynamite thrown; the save's
// building then names the stick as its knife, as a damaged or hand-edited
// file may. The grid's row, where buildings are read, comes before the
// created elements' row, which deletes the stick and makes it again: the
// read takes none for the knife and says so, and no reference is left to
// the stick it deleted; the stick made again is the level's.
TEST_F(KREngineFailedReadTest, ABuildingsKnifeNamingAnElementMadeInPlayIsReadAsNone) {
    KREngine& engine = Level("Level_02");
    auto* brannock = dynamic_cast<KRBrannock*>(KRElementOf(engine.mpBrannock));
    ASSERT_NE(brannock, nullptr);
    KRElementProjectile* knife = brannock->mpKnife;
    ASSERT_NE(knife, nullptr);
    ASSERT_FALSE(engine.mpFastFindGrid->mArrayBuildings.IsEmpty());
    KRSectorBuilding* building = engine.mpFastFindGrid->mArrayBuildings[0];
    building->mpKnife = knife;
    knife->mbInPlay = 0;
    KRElement* const made = ThrowStick(engine);
    ASSERT_NE(made, nullptr) << "the stick";
    const uint32_t stick = made->mulCreationID;
    const std::vector<KREngine::SavedRow> rows = SaveWithRestartPoint(engine, "knifed");

    // The building's knife: its number, then the record's marker, in the
    // grid's row.
    Bytes save = Saved("knifed");
    const auto grid = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.mstrName == "grid"; });
    ASSERT_NE(grid, rows.end());
    const uint32_t number = knife->mulCreationID;
    const Bytes reference = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                             static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24), 0x77, 0x77};
    std::vector<size_t> found;
    for (size_t i = grid->mullOffset; i + reference.size() <= grid->mullOffset + grid->mullLength; ++i)
        if (std::equal(reference.begin(), reference.end(), save.begin() + static_cast<std::ptrdiff_t>(i)))
            found.push_back(i);
    ASSERT_EQ(found.size(), 1u) << "the building's knife, alone";
    for (size_t i = 0; i < 4; ++i) save[found[0] + i] = static_cast<uint8_t>(stick >> (8 * i));
    ASSERT_TRUE(WriteFileBytes(Path("named"), save));

    mLog.Clear();
    ASSERT_TRUE(engine.ReadSavedGame("named", &mRecord, KRReadReason::kInGameList));
    EXPECT_EQ(building->mpKnife, nullptr);
    EXPECT_EQ(mLog.Count("element " + std::to_string(stick) + " is made in play and made again further on; none is taken."),
              1u)
        << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
    EXPECT_NE(std::find_if(engine.marrayElements.begin(), engine.marrayElements.end(),
                           [&](const KRElement* element) { return element->mulCreationID == stick; }),
              engine.marrayElements.end())
        << "the stick made again";
}

// The camera's travel of a cut-scene waits in a sequence element; when that
// sequence goes (ended in play, or deleted by a read that then failed),
// the travel's end releases nobody.
TEST_F(KREngineFailedReadTest, TheCameraWaiterGoesWithItsSequence) {
    KREngine& engine = Level("Level_01");
    KRSequenceManager& manager = *engine.mpSequenceManager;
    // As the script records a travel, from the map's corner to its middle.
    const QLGeoPoint2D goal(engine.mvMapSize.x / 2.0f, engine.mvMapSize.y / 2.0f);
    const auto travel = [&] {
        engine.mpointView = QLGeoPoint2D(0.0f, 0.0f);
        KRSequence* sequence = manager.LaunchSequenceElement(
            manager.CreatePhysicsOperation(1, KRcommandCameraMove, nullptr, goal, nullptr, 30, 0, 0, 0));
        engine.PerformHourglass();
        EXPECT_TRUE(engine.mpCameraWaiter != nullptr && manager.Exists(engine.mpCameraWaiter));
        return sequence;
    };

    // Ended in play, and cleaned up by the tick that clears the finished
    // sequences (one in 256); the level's script may have set a waiter of
    // its own since.
    ASSERT_TRUE(manager.TerminateSequence(travel()));
    do engine.PerformHourglass();
    while ((engine.mulTick & 0xFF) != 1);
    EXPECT_TRUE(engine.mpCameraWaiter == nullptr || manager.Exists(engine.mpCameraWaiter));
    ArriveCamera(engine);

    // Deleted by a read cut between the sequences and the waiter's row.
    travel();
    ASSERT_TRUE(engine.WriteSavedGame("waiting", &mRecord));
    const std::vector<KREngine::SavedRow> rows = ReadRows(engine, "waiting", &mRecord);
    const std::vector<std::string> waiting = LevelReferences(engine);
    ASSERT_NE(engine.mpCameraWaiter, nullptr);
    WriteCut(Saved("waiting"), MiddleOf(rows, "dialogue"));
    EXPECT_FALSE(engine.ReadSavedGame("cut", &mRecord, KRReadReason::kInGameList));
    EXPECT_EQ(engine.mpCameraWaiter, nullptr);
    ArriveCamera(engine);
    ASSERT_TRUE(engine.ReadSavedGame("waiting", &mRecord, KRReadReason::kInGameList));
    EXPECT_TRUE(SameReferences(LevelReferences(engine), waiting));
}

// A failed request whose target is an element made in play (Tobin's stick
// of dynamite in flight): the read names the stick it makes again, not the
// one it deletes, and the next save writes it.
TEST_F(KREngineFailedReadTest, AFailedRequestsTargetMadeInPlayIsTheOneTheReadMakes) {
    KREngine& engine = Level("Level_02");
    auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(engine.mpTobin));
    ASSERT_NE(tobin, nullptr);
    KRElement* const made = ThrowStick(engine);
    ASSERT_NE(made, nullptr);
    auto* request = new KRpathRequest;
    request->mpActor = tobin;
    request->mpTarget = made;
    request->mulCommand = 195;
    request->mStart = tobin->mpSprite->mPositionMap;
    request->mGoal = made->mpSprite->mPositionMap;
    request->mulFailureTick = engine.mulTick;
    engine.mlstFailedPathRequests.InsertLast(request);
    ASSERT_TRUE(engine.WriteSavedGame("thrown", &mRecord));
    const std::vector<std::string> saved = LevelReferences(engine);

    ASSERT_TRUE(engine.ReadSavedGame("thrown", &mRecord, KRReadReason::kInGameList));
    EXPECT_TRUE(SameReferences(LevelReferences(engine), saved));
    EXPECT_TRUE(engine.WriteSavedGame("again", &mRecord));
}

// Tobin's stick of dynamite saved under a creation number among the
// level's own elements (a damaged save): sorted among them, the next read
// would not delete it, and no save, the restart point neither, would read
// after it. The read refuses it, and the game's load goes on from the
// restart point, which reads again after it.
TEST_F(KREngineFailedReadTest, AMadeElementNumberedAmongTheLevelsIsRefused) {
    KREngine& engine = Level("Level_02");
    SaveUnthrown(engine);
    ASSERT_NE(ThrowStick(engine), nullptr);
    ASSERT_TRUE(engine.WriteSavedGame("thrown", &mRecord));
    const std::vector<KREngine::SavedRow> rows = ReadRows(engine, "thrown", &mRecord);
    const auto created = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.mstrName == "created elements"; });
    ASSERT_NE(created, rows.end());
    Bytes save = Saved("thrown");
    // The count, the first entry's kind, then its number.
    const size_t number = static_cast<size_t>(created->mullOffset) + 4 + 2;
    ASSERT_LT(number + 4, save.size());
    for (size_t i = 0; i < 4; ++i) save[number + i] = i == 0 ? 1 : 0;
    ASSERT_TRUE(WriteFileBytes(Path("numbered"), save));

    ASSERT_TRUE(mGame->LoadSavedGame("numbered", KRReadReason::kInGameList, &mRecord, "STRENG VERBOTEN : Load failed !"));
    EXPECT_FALSE(mGame->mwstrLoadNotice.empty()) << "refused, and the restart point read in its place";
    EXPECT_TRUE(engine.ReadSavedGame(KRGame::RestartPointName(), nullptr, KRReadReason::kRestart));
    EXPECT_TRUE(engine.ReadSavedGame("thrown", &mRecord, KRReadReason::kInGameList));
}

// Saved before anything is thrown; then Tobin throws a stick of dynamite
// and a route to the stick is queued. The save read cut past the created
// elements' row deletes the stick and fails: no queued request names it,
// nor an NPC that saw it thrown, and the game's fallback to the restart
// point reads on.
TEST_F(KREngineFailedReadTest, AFailedReadLeavesNoRequestAimedAtWhatItDeleted) {
    KREngine& engine = Level("Level_02");
    auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(engine.mpTobin));
    ASSERT_NE(tobin, nullptr);
    const std::vector<KREngine::SavedRow> rows = SaveUnthrown(engine);
    const Bytes unthrown = Saved("unthrown");
    // The first element's row; then rows past them all.
    for (const std::string& row : {FirstElementRow(rows), std::string("selection"), std::string("watch and follow"),
                                   std::string("sequence"), std::string("AI")}) {
        SCOPED_TRACE(row);
        KRElement* const made = ThrowStick(engine);
        ASSERT_NE(made, nullptr) << "the stick";
        auto* request = new KRpathRequest;
        request->mpActor = tobin;
        request->mpTarget = made;
        request->mulCommand = 195;
        request->mStart = tobin->mpSprite->mPositionMap;
        request->mGoal = made->mpSprite->mPositionMap;
        ASSERT_TRUE(engine.mpPathFinder->AddPathRequest(request));
        ASSERT_EQ(FirstGone(LevelReferences(engine)), "");

        ReadCutAndFallBack(engine, unthrown, MiddleOf(rows, row), made, "the stick");
    }
}

// The watch beacon put on the ground an NPC looks at gathers him as the
// frame is drawn, and the walk sees him among its candidates. Tobin then
// throws a stick; the save read cut in its selection row, past the created
// elements' row that deletes the stick and makes it again, fails: the
// beacon names nothing gone, nor after the game's fallback to the restart
// point, which gives back the watcher.
TEST_F(KREngineFailedReadTest, TheBeaconsWatchersAreWalkedThroughAFailedRead) {
    KREngine& engine = Level("Level_02");
    const auto found = std::find_if(engine.marrayElements.begin(), engine.marrayElements.end(), [](KRElement* e) {
        const auto* n = dynamic_cast<KRElementActorNPC*>(e);
        return n != nullptr && n->mbUnconscious == 0 && n->mswLifePoints > 0;
    });
    ASSERT_NE(found, engine.marrayElements.end());
    const KRElementActorNPC& npc = *static_cast<KRElementActorNPC*>(*found);
    const QLGeoPoint2D spot = npc.mpSprite->mPositionMap + npc.mView.mViewDirection * 60.0f;
    engine.mBeacon.Move(QLGeoVector3D(spot.x, spot.y, 0.0f), npc.mpSprite->muwLevel, nullptr);
    engine.Draw(mRecord);
    ASSERT_GE(engine.mBeacon.mlistCandidates.Find(*found), 0) << "the NPC sees the beacon";
    const std::string watcher = "beacon candidate: element " + std::to_string(npc.mulCreationID);
    const auto walked = [&] {
        const std::vector<std::string> lines = LevelReferences(engine);
        return std::find(lines.begin(), lines.end(), watcher) != lines.end();
    };
    EXPECT_TRUE(walked());

    KRElement* const made = ThrowStick(engine);
    ASSERT_NE(made, nullptr) << "the stick";
    const uint32_t number = made->mulCreationID;
    const std::vector<KREngine::SavedRow> rows = SaveWithRestartPoint(engine, "watched");
    // The stick the whole read made again.
    KRElement* const stick = ConvertToPointer(number, engine.marrayElements, engine.marrayTemplates);
    ASSERT_NE(stick, nullptr);
    ReadCutAndFallBack(engine, Saved("watched"), MiddleOf(rows, "selection"), stick, "the stick");
    EXPECT_TRUE(walked()) << "the restart point's watcher";
}

// A save whose beacon names what is no NPC of the level (Tobin's stick,
// made in play; Tobin; no element) is refused as damaged in the beacon's
// row, and the game's load falls back to the restart point; nothing names
// what the read deleted.
TEST_F(KREngineFailedReadTest, ABeaconCandidateThatIsNoNpcOfTheLevelIsRefused) {
    KREngine& engine = Level("Level_02");
    auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(engine.mpTobin));
    ASSERT_NE(tobin, nullptr);
    ASSERT_TRUE(engine.WriteSavedGame(KRGame::RestartPointName(), nullptr));
    enum class Named { kStick, kTobin, kNone };
    const struct {
        const char* what;
        Named named;
        const char* problem;
    } cases[] = {
        {"the stick", Named::kStick, "is no NPC of the level"},
        {"Tobin", Named::kTobin, "is no NPC of the level"},
        {"no element", Named::kNone, "names no element of the level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KRElement* const made = ThrowStick(engine);
        ASSERT_NE(made, nullptr) << "the stick";
        KRElement* named = c.named == Named::kStick ? made : c.named == Named::kTobin ? tobin : nullptr;
        const QLGeoVector3D& from = tobin->mpSprite->mPosition3D;
        engine.mBeacon.Move(QLGeoVector3D(from.x, from.y + 60.0f, 0.0f), tobin->mpSprite->muwLevel, nullptr);
        engine.mBeacon.mlistCandidates.InsertLast(named);
        ASSERT_TRUE(engine.WriteSavedGame("beacon", &mRecord));
        engine.mBeacon.SetActive(false);
        mLog.Clear();

        EXPECT_FALSE(engine.ReadSavedGame("beacon", &mRecord, KRReadReason::kInGameList));
        EXPECT_EQ(mLog.Count(", beacon, offset ", c.problem), 1u) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.Count("the beacon part failed"), 1u);
        EXPECT_TRUE(engine.mbLevelHalfRead);
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
        ASSERT_TRUE(mGame->LoadSavedGame("beacon", KRReadReason::kInGameList, &mRecord, "STRENG VERBOTEN : Load failed !"));
        EXPECT_FALSE(mGame->mwstrLoadNotice.empty()) << "refused, and the restart point read in its place";
        EXPECT_EQ(engine.mBeacon.GetNumberOfCandidates(), 0);
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
    }
}

// Saved before anything is thrown; then Ysolde throws a card, records
// picking it up as her quick action and is sent to pick it up: her walk,
// the pick-up and its order aim at the card. The save read cut past the
// created elements' row (before Ysolde's record, or past every element's
// and before the sequences' row) deletes the card and fails: no sequence,
// order or recorded action names it, and the game's fallback to the
// restart point reads on.
TEST_F(KREngineFailedReadTest, AFailedReadLeavesNoSequenceAimedAtWhatItDeleted) {
    KREngine& engine = Level("Level_02");
    auto* ysolde = dynamic_cast<KRYsolde*>(KRElementOf(engine.mpYsolde));
    ASSERT_NE(ysolde, nullptr);
    const std::vector<KREngine::SavedRow> rows = SaveUnthrown(engine);
    const Bytes unthrown = Saved("unthrown");
    // The first element's row, before Ysolde's; then rows past them all.
    for (const std::string& row : {FirstElementRow(rows), std::string("selection"), std::string("watch and follow")}) {
        SCOPED_TRACE(row);
        const QLGeoVector3D& from = ysolde->mpSprite->mPosition3D;
        KRElement* const card =
            Made(engine, [&] { ysolde->ThrowCard(QLGeoPoint3D(from.x - 120.0f, from.y - 60.0f, from.z)); });
        ASSERT_NE(card, nullptr) << "the card";
        for (int tick = 0; tick < 60; ++tick) engine.PerformHourglass();
        mRecord.mubRecording = 1;
        card->MouseClicked(mRecord, card->mpSprite->mPositionMap, 0, ysolde);
        ASSERT_NE(ysolde->mpPostQuickSeekSequence, nullptr) << "the pick-up recorded";
        card->MouseClicked(mRecord, card->mpSprite->mPositionMap, 0, ysolde);
        engine.PerformHourglass();
        const std::vector<std::string> aimed = LevelReferences(engine);
        ASSERT_NE(std::find_if(aimed.begin(), aimed.end(),
                               [](const std::string& line) {
                                   return line.rfind("order ", 0) == 0 && line.find("target: element") != std::string::npos;
                               }),
                  aimed.end())
            << "an order aims at the card";
        ASSERT_EQ(FirstGone(aimed), "");

        ReadCutAndFallBack(engine, unthrown, MiddleOf(rows, row), card, "the card");
    }
}

// Saved before anything is thrown; then Tobin throws a stick of dynamite,
// and an NPC looks at it as it breaks off a walk, which keeps that view to
// take up again when the walk resumes. The save read cut before the NPC's
// record deletes the stick and fails: neither the view nor the one kept
// with the walk names it, and the game's fallback to the restart point
// reads on.
TEST_F(KREngineFailedReadTest, AFailedReadLeavesNoViewKeptWithAWalkOnWhatItDeleted) {
    KREngine& engine = Level("Level_02");
    ASSERT_FALSE(engine.mlistNPC.IsEmpty());
    KRElementActorNPC* npc = engine.mlistNPC[0];
    const std::vector<KREngine::SavedRow> rows = SaveUnthrown(engine);
    const Bytes unthrown = Saved("unthrown");
    KRElement* const made = ThrowStick(engine);
    ASSERT_NE(made, nullptr) << "the stick";
    npc->SetViewTarget(made, false);
    KRposition there;
    there.mfX = made->mpSprite->mPositionMap.x;
    there.mfY = made->mpSprite->mPositionMap.y;
    there.mpSector = made->mpSprite->mpSector;
    npc->SaveGotoCommand(there, 0);
    ASSERT_EQ(npc->mSavedGoto.mView.mpTargetElement, made) << "the walk keeps the view on the stick";
    ASSERT_EQ(FirstGone(LevelReferences(engine)), "");

    ReadCutAndFallBack(engine, unthrown, MiddleOf(rows, FirstElementRow(rows)), made, "the stick");
}

// An NPC struck after the save keeps no attacker once the save is read:
// the file holds none, and the NPC it loads was never struck.
TEST_F(KREngineFailedReadTest, AReadLeavesNoNpcTheAttackerOfPlayAfterTheSave) {
    KREngine& engine = Level("Level_02");
    ASSERT_TRUE(engine.WriteSavedGame("unstruck", &mRecord));
    ASSERT_TRUE(engine.ReadSavedGame("unstruck", &mRecord, KRReadReason::kInGameList));
    const std::vector<std::string> unstruck = LevelReferences(engine);
    const auto npc = std::find_if(engine.marrayElements.begin(), engine.marrayElements.end(), [](KRElement* e) {
        const auto* n = dynamic_cast<KRElementActorNPC*>(e);
        return n != nullptr && n->mbUnconscious == 0 && n->mswLifePoints > 10;
    });
    ASSERT_NE(npc, engine.marrayElements.end());
    auto* struck = static_cast<KRElementActorNPC*>(*npc);
    struck->GotHit(1, engine.mpTobin, false);
    ASSERT_EQ(struck->mpAttacker, KRElementOf(engine.mpTobin)) << "struck, and still standing";

    ASSERT_TRUE(engine.ReadSavedGame("unstruck", &mRecord, KRReadReason::kInGameList));
    EXPECT_EQ(struck->mpAttacker, nullptr);
    EXPECT_TRUE(SameReferences(LevelReferences(engine), unstruck));
}

// The sound row replaces every sound source; Level_03's locomotive gets its
// running and brake sounds back only in its own row, past the created
// elements. Its save, the train's sounds in it, read cut between the two
// (in the created elements' row, the first element's and the locomotive's)
// leaves no reference to a source it freed, nor does the game's fallback
// to the restart point, after which the train plays on with its sounds.
TEST_F(KREngineFailedReadTest, AFailedReadLeavesNoVehicleSoundItFreed) {
    KREngine& engine = Level("Level_03");
    const auto found = std::find_if(engine.marrayMobiles.begin(), engine.marrayMobiles.end(), [](KRElementMobile* m) {
        return m->mpRunningSoundA != nullptr && m->mpRunningSoundB != nullptr && m->mpBrakeSound != nullptr;
    });
    ASSERT_NE(found, engine.marrayMobiles.end()) << "a vehicle with its sounds";
    const KRElementMobile& train = **found;
    for (int tick = 0; tick < 25; ++tick) engine.PerformHourglass();
    const std::vector<KREngine::SavedRow> rows = SaveWithRestartPoint(engine, "train");
    const Bytes save = Saved("train");
    const std::string trainRow =
        "element " + std::to_string(train.mulCreationID) + " (kind " + std::to_string(train.muwKind) + ")";
    for (const std::string& row : {std::string("created elements"), FirstElementRow(rows), trainRow}) {
        SCOPED_TRACE(row);
        ReadCutAndFallBack(engine, save, MiddleOf(rows, row));
        EXPECT_NE(train.mpRunningSoundA, nullptr) << "the restart point's sounds";
        EXPECT_NE(train.mpBrakeSound, nullptr);
        for (int tick = 0; tick < 25; ++tick) engine.PerformHourglass();
    }
}

// Tobin's trail on Level_03, laid mark by mark under him and lit: each
// flame has its fuse sound, which the trail gets back only in its own row,
// past the elements and the sequences. Its save read cut between the sound
// row and the trail's leaves no reference to a fuse it freed, nor does the
// game's fallback to the restart point, after which the trail burns on.
TEST_F(KREngineFailedReadTest, AFailedReadLeavesNoFuseSoundItFreed) {
    KREngine& engine = Level("Level_03");
    auto* trail = dynamic_cast<KRPowderMark*>(engine.mpPowderMark.get());
    ASSERT_NE(trail, nullptr);
    const KRSprite& tobin = *KRElementOf(engine.mpTobin)->mpSprite;
    constexpr int kMarks = 30;
    for (int i = 0; i < kMarks; ++i)
        trail->AddPowderMark(QLGeoPoint3D(tobin.mPositionMap.x - 6.0f * static_cast<float>(i), tobin.mPositionMap.y, 0.0f),
                             tobin.mpSector, tobin.muwLevel, true);
    trail->Start(kMarks - 1);
    for (int tick = 0; tick < 3; ++tick) engine.PerformHourglass();
    ASSERT_NE(trail->mbBurning, 0);
    ASSERT_FALSE(trail->mlistFuseSounds.IsEmpty());
    ASSERT_NE(trail->mlistFuseSounds[0], nullptr) << "the flame's fuse sounds";
    const std::vector<KREngine::SavedRow> rows = SaveWithRestartPoint(engine, "burning");
    const Bytes save = Saved("burning");
    for (const std::string& row : {std::string("created elements"), FirstElementRow(rows), std::string("selection"),
                                   std::string("sequence"), std::string("ground mark")}) {
        SCOPED_TRACE(row);
        ReadCutAndFallBack(engine, save, MiddleOf(rows, row));
        EXPECT_NE(trail->mbBurning, 0) << "the restart point's trail";
        EXPECT_FALSE(trail->mlistFuseSounds.IsEmpty());
        for (int tick = 0; tick < 2; ++tick) engine.PerformHourglass();
    }
}

// A save whose trail names a source it does not own, read whole: the
// train's running sound, or one fuse twice. The burn's end deletes every
// fuse; it leaves the train nothing freed to play and deletes no fuse twice.
class KREngineWholeReadFuseTest : public KREngineFailedReadTest {
protected:
    // Lights a trail under Tobin, saves it with `extra` (the first fuse
    // when none) added to its fuses, reads that save and ticks until the
    // burn ends.
    void SaveWithFuseAndBurnOut(KREngine& engine, KRSoundSource* extra) {
        auto* trail = dynamic_cast<KRPowderMark*>(engine.mpPowderMark.get());
        ASSERT_NE(trail, nullptr);
        const KRSprite& tobin = *KRElementOf(engine.mpTobin)->mpSprite;
        constexpr int kMarks = 30;
        for (int i = 0; i < kMarks; ++i)
            trail->AddPowderMark(
                QLGeoPoint3D(tobin.mPositionMap.x - 6.0f * static_cast<float>(i), tobin.mPositionMap.y, 0.0f),
                tobin.mpSector, tobin.muwLevel, true);
        trail->Start(kMarks - 1);
        for (int tick = 0; tick < 3; ++tick) engine.PerformHourglass();
        ASSERT_FALSE(trail->mlistFuseSounds.IsEmpty());
        trail->mlistFuseSounds.InsertLast(extra != nullptr ? extra : trail->mlistFuseSounds[0]);
        ASSERT_TRUE(engine.WriteSavedGame("fuses", &mRecord));
        trail->mlistFuseSounds.Delete(trail->mlistFuseSounds.Count() - 1);
        ASSERT_TRUE(engine.ReadSavedGame("fuses", &mRecord, KRReadReason::kInGameList));
        int ticks = 0;
        for (; ticks < 400 && trail->mbBurning; ++ticks) engine.PerformHourglass();
        ASSERT_EQ(trail->mbBurning, 0) << "the burn ends";
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
        for (int tick = 0; tick < 100; ++tick) engine.PerformHourglass();
        EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
    }
};

TEST_F(KREngineWholeReadFuseTest, ATrailNamingTheTrainsRunningSoundLeavesItToTheTrain) {
    KREngine& engine = Level("Level_03");
    for (int tick = 0; tick < 25; ++tick) engine.PerformHourglass();
    const auto found = std::find_if(engine.marrayMobiles.begin(), engine.marrayMobiles.end(),
                                    [](KRElementMobile* m) { return m->mpRunningSoundA != nullptr; });
    ASSERT_NE(found, engine.marrayMobiles.end()) << "a vehicle with its sounds";
    const KRElementMobile& train = **found;
    SaveWithFuseAndBurnOut(engine, train.mpRunningSoundA);
    EXPECT_NE(train.mpRunningSoundA, nullptr);
}

TEST_F(KREngineWholeReadFuseTest, ATrailNamingOneFuseTwiceDeletesItOnce) {
    KREngine& engine = Level("Level_03");
    SaveWithFuseAndBurnOut(engine, nullptr);
}

// A save whose train names its running sound as its brake too, and the
// clock as its second running sound: read whole, the train keeps its first
// running sound and takes neither of the others, and plays on.
TEST_F(KREngineWholeReadFuseTest, AVehicleNamingAClaimedSourceReadsItAsNone) {
    KREngine& engine = Level("Level_03");
    for (int tick = 0; tick < 25; ++tick) engine.PerformHourglass();
    const auto found = std::find_if(engine.marrayMobiles.begin(), engine.marrayMobiles.end(),
                                    [](KRElementMobile* m) { return m->mpRunningSoundA != nullptr; });
    ASSERT_NE(found, engine.marrayMobiles.end()) << "a vehicle with its sounds";
    KRElementMobile& train = **found;
    ASSERT_NE(engine.mpSound->GetClockSource(), nullptr);
    KRSoundSource* const running = train.mpRunningSoundA;
    KRSoundSource* const second = train.mpRunningSoundB;
    KRSoundSource* const brake = train.mpBrakeSound;
    train.mpRunningSoundB = engine.mpSound->GetClockSource();
    train.mpBrakeSound = running;
    ASSERT_TRUE(engine.WriteSavedGame("claimed", &mRecord));
    train.mpRunningSoundB = second;
    train.mpBrakeSound = brake;
    ASSERT_TRUE(engine.ReadSavedGame("claimed", &mRecord, KRReadReason::kInGameList));
    EXPECT_NE(train.mpRunningSoundA, nullptr);
    EXPECT_EQ(train.mpRunningSoundB, nullptr);
    EXPECT_EQ(train.mpBrakeSound, nullptr);
    for (int tick = 0; tick < 100; ++tick) engine.PerformHourglass();
    EXPECT_EQ(FirstGone(LevelReferences(engine)), "");
}

}  // namespace
