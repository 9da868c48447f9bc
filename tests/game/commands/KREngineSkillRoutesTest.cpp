// The skills' routing on a squad that carries everything: every click of
// every action code reaching counting handlers, arming and leaving, the
// right click equal to each named cancel, and the handlers' shared steps
// (the long press issued once, the remembered target, launching and
// storing).
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "TestBrainNPC.h"
#include "LogCapture.h"
#include "level/EngineTestActor.h"
#include "spatial/GridTestSupport.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRaction.h"
#include "game/level/KRskillRoute.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRFastFindGrid.h"

namespace {

// Plays frames of input into a KREngine on a clock that moves only when a test moves it, and
// records which handler each click reaches. After Count() the engine reads a table whose handlers
// note their row and kind while the route values stay the game's own, so the notes show the
// routing itself; Expected holds the answers. Tests that skip Count() run the game's real
// handlers. The input record, the clock and the armed action carry over from frame to frame, so
// the skill is armed again before a fresh click.
int64_t gNow = 0;

// A character with every skill's stock, so that no skill is disarmed for
// want of it.
template <class T>
class Stocked : public EngineTestCharacter<T> {
public:
    Stocked() { this->mbInPlay = 1; }
    uint16_t GetStock(KRpersistentProperty) const override { return 1; }
    bool HasSkillObject(KRskillItem) const override { return true; }
    bool IsSkillItemCarried(KRskillItem) const override { return true; }
};

// A person under the pointer, focusable when the test says so.
class Target : public EngineTestActor<TestBrainNPC> {
public:
    Target() : EngineTestActor<TestBrainNPC>(KRelementTypeCivilian) {}
};

// In the order the handlers stand in a KRskillRoute initializer: pre-action, action, drag, cancel.
enum Kind { kPre, kAction, kDrag, kUn };
using Routed = std::pair<int, Kind>;  // row, handler

// An engine whose handlers count: each row's four handlers note the row.
class CountingEngine : public KREngine {
public:
    // Row and kind are template arguments because a member pointer carries no data of its own;
    // each pair needs a distinct function to know which slot it was called from.
    template <int Row, Kind K>
    int Count(KRrawInput&, const QLGeoPoint2D&) {
        mCalls.emplace_back(Row, K);
        return 0;
    }
    // A Hit that issues through the shared steps.
    int Hit(KRrawInput& input, const QLGeoPoint2D& point) {
        // Asks for the target to be remembered, then drops the call if this long press has already
        // been issued on him. The null test comes first, so IsRepeatedLongPress never sees a
        // missing target. mIssued therefore lists issued orders, not calls.
        KRElement* target = FindSkillTarget(input, point, KRfocusGeneral, true);
        if (target == nullptr || IsRepeatedLongPress(input, target)) return 0;
        mIssued.push_back(target);
        return 0;
    }
    std::vector<Routed> mCalls;
    std::vector<KRElement*> mIssued;
};

template <int Row, Kind K>
KRskillHandler Counter() {
    // Converts a member of the derived class to the engine's handler type. The call is defined
    // only on an object that really is a CountingEngine, so this table must not be given to a
    // plain KREngine.
    return static_cast<KRskillHandler>(&CountingEngine::Count<Row, K>);
}

// The game's routes, with counting handlers in every row.
template <std::size_t... Rows>
std::array<KRskillRoute, KRskillRoute::kCount> CountingRoutes(std::index_sequence<Rows...>) {
    // Expands to one route per row. Row 3, for example, gets the four counters numbered 3 and the
    // routes value of the game's own row 3, so a change in the game's table shows up in the tests.
    return {KRskillRoute{Counter<Rows, kPre>(), Counter<Rows, kAction>(), Counter<Rows, kDrag>(),
                         Counter<Rows, kUn>(), KREngine::kSkillRoutes[Rows].routes}...};
}

class KREngineSkillRoutesTest : public ::testing::Test {
protected:
    KREngineSkillRoutesTest() {
        KRSequenceManager::RegisterEngineCreator();
        mpEngine = std::make_unique<CountingEngine>();
        mpEngine->mpfnNow = [] { return gNow; };
        mpEngine->mfZoom = 1.0f;
        gNow = 100000;
        GridTest::Prepare(mGrid, 8, 8, 1);
        EXPECT_TRUE(mGrid.Finalize());
        mpEngine->mpFastFindGrid = &mGrid;
        mpEngine->mpBrannock = Add(new Stocked<KRBrannock>);
        mpEngine->mpPellam = Add(new Stocked<KRPellam>);
        mpEngine->mpTobin = Add(new Stocked<KRTobin>);
        mpEngine->mpYsolde = Add(new Stocked<KRYsolde>);
        mpEngine->mpQuintaro = Add(new Stocked<KRQuintaro>);
        mpEngine->mpLirae = Add(new Stocked<KRLirae>);
        mpEngine->mlistSelection.InsertLast(mpEngine->mpBrannock);
    }
    ~KREngineSkillRoutesTest() override {
        // The grid is a member of the fixture and outlives this body, so the engine lets go of it
        // before being destroyed here. The registered creators are cleared last, once the engine
        // is gone.
        mpEngine->mpFastFindGrid = nullptr;
        mpEngine.reset();
        KRManagerFactory::UnregisterAll();
    }
    template <class T>
    T* Add(T* element) {
        mpEngine->marrayElements.InsertLast(element);
        return element;
    }
    void Count() {
        mRoutes = CountingRoutes(std::make_index_sequence<KRskillRoute::kCount>());
        // The engine holds a pointer into mRoutes, not a copy, so a row changed afterwards takes
        // effect at once. Calling Count() again would overwrite such a change.
        mpEngine->mpSkillRoutes = mRoutes.data();
    }
    // One frame at a map point, after `milliseconds`.
    void Frame(uint16_t clicks, uint32_t milliseconds = 20, float x = 100.0f, float y = 100.0f) {
        gNow += milliseconds;
        mRecord.mCursor = QLGeoPoint2D(x, y);
        mRecord.muwClicks = clicks;
        mpEngine->PerformEvaluateInput(mRecord);
    }
    // The skill armed on an idle frame; what that called is forgotten.
    void Arm(uint16_t action, bool recording) {
        // A plain click may have sent Brannock away from the selection.
        if (mpEngine->mlistSelection.IsEmpty()) mpEngine->mlistSelection.InsertLast(mpEngine->mpBrannock);
        mRecord.muwAction = action;
        mRecord.mubRecording = recording ? 1 : 0;
        // The engine takes up the record's action on this frame. The full second keeps the next
        // click from pairing with an earlier one as a double click.
        Frame(0, 1000);
        ASSERT_EQ(mpEngine->muwCurrentAction, action);
        // A click still pending from the previous case must not be carried out in this one.
        mpEngine->mbClickPending = 0;
        mpEngine->mCalls.clear();
    }
    std::vector<Routed> Calls() {
        std::vector<Routed> calls = std::move(mpEngine->mCalls);
        mpEngine->mCalls.clear();
        return calls;
    }

    LogCapture mLog;
    KRFastFindGrid mGrid;
    std::unique_ptr<CountingEngine> mpEngine;
    std::array<KRskillRoute, KRskillRoute::kCount> mRoutes{};
    // One record serves the whole test. The engine may write to it as well, so Arm sets the action
    // and the recording flag anew each time.
    KRrawInput mRecord;
};

bool In(int code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}

bool IsFirearm(int code) { return In(code, {1, 29, 30}); }

enum Click { kSingle, kDouble, kPress, kHeldShort, kHeldLong, kRight };

// Who each click reaches, by action code, as the skills' table gives it.
std::vector<Routed> Expected(int code, bool recording, Click click) {
    switch (click) {
        case kSingle:
            // A recorded click with any firearm goes to row 1: code 30 gives {1, kAction}, not
            // {30, kAction}. Unrecorded, the firearms act on the press instead, so the plain click
            // is empty.
            if (IsFirearm(code)) return recording ? std::vector<Routed>{{1, kAction}} : std::vector<Routed>{};
            if (In(code, {0, 2, 4})) return {};
            return {{code, kAction}};
        case kDouble:
            // Codes left out of both lines, such as 15 or 29, get nothing from a double click; row
            // 1 answers only while recording.
            if (code == 1 && recording) return {{1, kAction}};
            if (In(code, {3, 5, 7, 9, 10, 11, 12, 13, 14, 16, 17, 22, 23})) return {{code, kAction}};
            return {};
        case kPress:
            // Calls are compared in order. Any firearm pressed unrecorded reaches row 1 and then
            // row 29, even code 30, whose own action comes only on the held frames.
            if (code == 1) return recording ? std::vector<Routed>{{1, kDrag}} : std::vector<Routed>{{1, kAction}, {29, kAction}};
            if (IsFirearm(code))
                return recording ? std::vector<Routed>{{1, kDrag}, {code, kDrag}}
                                 : std::vector<Routed>{{1, kAction}, {29, kAction}};
            return {};
        case kHeldShort:
        case kHeldLong:
            // Rows 29 and 30 answer both held frames; the lines after this are reached only by the
            // other codes, which need the longer hold.
            if (code == 29 || code == 30) return {{code, recording ? kDrag : kAction}};
            if (click == kHeldShort) return {};
            if (In(code, {3, 7, 9, 16, 17, 22, 28})) return {{code, kAction}};
            if (In(code, {19, 24}) || (recording && In(code, {1, 10}))) return {{code, kDrag}};
            return {};
        case kRight:
            if (code == 0) return {};
            return {{code, kUn}};
    }
    return {};
}

TEST_F(KREngineSkillRoutesTest, EveryClickOfEveryCodeReachesItsHandler) {
    Count();
    const char* const names[] = {"single", "double", "press", "held 50 ms", "held 150 ms", "right"};
    for (bool recording : {false, true}) {
        for (int code = 0; code < KRskillRoute::kCount; ++code) {
            SCOPED_TRACE(testing::Message() << "action " << code << (recording ? ", recording" : ""));
            // Calls() empties the notes, so each check sees just what was called since the one
            // before or since Arm.
            auto check = [&](Click click) {
                EXPECT_EQ(Calls(), Expected(code, recording, click)) << names[click];
            };
            Arm(static_cast<uint16_t>(code), recording);
            Frame(KRrawInput::kClickLeft);
            check(kSingle);
            Arm(static_cast<uint16_t>(code), recording);
            Frame(KRrawInput::kClickLeftDouble);
            check(kDouble);
            Arm(static_cast<uint16_t>(code), recording);
            // One press held over three frames, at 0, 50 and 110 ms from its start. Code 3, for
            // example, must stay silent until the last. Arming again in between would let go of
            // the button and restart the hold.
            Frame(KRrawInput::kClickLeftHeld, 20);
            check(kPress);
            Frame(KRrawInput::kClickLeftHeld, 50);
            check(kHeldShort);
            Frame(KRrawInput::kClickLeftHeld, 60);
            check(kHeldLong);
            Frame(0);
            Arm(static_cast<uint16_t>(code), recording);
            Frame(KRrawInput::kClickRight);
            check(kRight);
            mRecord.muwAction = KRactionNone;
            Frame(0, 1000);
        }
    }
}

TEST_F(KREngineSkillRoutesTest, ArmingCallsTheRowsPreActionAndLeavingTheFirearmOrKnifeItsCancel) {
    Count();
    for (int code = 1; code < KRskillRoute::kCount; ++code) {
        SCOPED_TRACE(code);
        mRecord.muwAction = static_cast<uint16_t>(code);
        // Frame rather than Arm, which would throw away the very call being checked.
        Frame(0, 1000);
        EXPECT_EQ(Calls(), (std::vector<Routed>{{code, kPre}}));
        mRecord.muwAction = KRactionNone;
        mRecord.muwClicks = 0;
        Frame(0, 1000);
        // Those cancels disarm on a record of their own: the frame's
        // clicks stay.
        if (In(code, {1, 16, 29, 30})) {
            // Rows 1, 16, 29 and 30 have their cancel called though nobody right-clicked; the
            // others are left silently.
            EXPECT_EQ(Calls(), (std::vector<Routed>{{code, kUn}}));
        } else {
            EXPECT_EQ(Calls(), std::vector<Routed>{});
        }
    }
}

TEST_F(KREngineSkillRoutesTest, LiraeWithHerWeaponDrawnClicksPlainlyInTheSorrelMode) {
    Count();
    mpEngine->mpLirae->mulWeaponStance = 9;
    Arm(KRactionSorrel, false);
    Frame(KRrawInput::kClickLeft);
    Frame(0);
    Frame(KRrawInput::kClickLeftHeld);
    Frame(KRrawInput::kClickLeftHeld, 200);
    EXPECT_EQ(Calls(), std::vector<Routed>{}) << "neither the click nor the long press sends the animal";
    // Changed in the middle of the hold, with no release: the next held frame reaches row 28, so
    // the stance is judged frame by frame and not fixed at the press.
    mpEngine->mpLirae->mulWeaponStance = 0;
    Frame(KRrawInput::kClickLeftHeld, 200);
    EXPECT_EQ(Calls(), (std::vector<Routed>{{28, kAction}}));
}

// No Count() here: the game's handlers have to run for their effects to be compared.
TEST_F(KREngineSkillRoutesTest, TheRightClickOfEachSkillEqualsItsNamedCancel) {
    using Cancel = int (KREngine::*)(KRrawInput&, const QLGeoPoint2D&);
    struct Case {
        uint16_t action;
        Cancel cancel;
    };
    const Case cases[] = {
        {KRactionDynamite, &KREngine::ManageInputUnActionDynamite},
        {KRactionFlask, &KREngine::ManageInputUnActionFlask},
        {KRactionBalloon, &KREngine::ManageInputUnActionBalloon},
        {KRactionQueen, &KREngine::ManageInputUnActionQueen},
        {KRactionLumina, &KREngine::ManageInputUnActionLumina},
        {KRactionPeanuts, &KREngine::ManageInputUnActionPeanuts},
        {KRactionStone, &KREngine::ManageInputUnActionStone},
        {KRactionHit, &KREngine::ManageInputUnActionHit},
        {KRactionKnife, &KREngine::ManageInputUnActionKnife},
        {KRactionHeal, &KREngine::ManageInputUnActionHeal},
        {KRactionScareCrow, &KREngine::ManageInputUnActionScareCrow},
        {KRactionTequila, &KREngine::ManageInputUnActionTequila},
        {KRactionSnake, &KREngine::ManageInputUnActionSnake},
        {KRactionTie, &KREngine::ManageInputUnActionTie},
        {KRactionWatch, &KREngine::ManageInputUnActionWatch},
        {KRactionTNT, &KREngine::ManageInputUnActionTNT},
        {KRactionKicking, &KREngine::ManageInputUnActionKicking},
        {KRactionTurnHit, &KREngine::ManageInputUnActionTurnHit},
        {KRactionWhistle, &KREngine::ManageInputUnActionWhistle},
        {KRactionSniper, &KREngine::ManageInputUnActionSniper},
        {KRactionMirror, &KREngine::ManageInputUnActionMirror},
    };
    // Every character is selected and walking; the state a cancel leaves.
    struct State {
        uint16_t action, recordAction;
        uint8_t preview, hoverConsumed, watchMode;
        std::vector<bool> stopped;
        std::vector<uint32_t> launched;
        bool operator==(const State&) const = default;
    };
    KRElementActorPC* const squad[] = {mpEngine->mpBrannock, mpEngine->mpPellam,   mpEngine->mpTobin,
                                       mpEngine->mpYsolde,   mpEngine->mpQuintaro, mpEngine->mpLirae};
    for (KRElementActorPC* character : squad)
        if (character != mpEngine->mpBrannock) mpEngine->mlistSelection.InsertLast(character);
    auto cancel = [&](const Case& c, bool rightClick) {
        Arm(c.action, false);
        std::vector<KRSequenceElement> walks(6);
        for (int i = 0; i < 6; ++i) {
            walks[i].mePriority = 8;
            walks[i].meState = KRsequenceStateRunning;
            // These elements live only as long as this call, so each character's pointer to one is
            // reset below before the vector goes.
            squad[i]->mpRunningElement = &walks[i];
        }
        // The same starting values for both ways of cancelling, set after Arm because its frame
        // may change them.
        mpEngine->mbPreviewShown = 1;
        mpEngine->mbHoverConsumed = 0;
        mRecord.mubWatchMode = 1;
        // The manager may still hold sequences from earlier cancels. With 4 before and 6 after,
        // only numbers 4 and 5 are read.
        const int launchedBefore = mpEngine->mpSequenceManager->mlstSequences.Count();
        if (rightClick) {
            Frame(KRrawInput::kClickRight);
        } else {
            (mpEngine.get()->*c.cancel)(mRecord, QLGeoPoint2D(100.0f, 100.0f));
        }
        State state{mpEngine->muwCurrentAction, mRecord.muwAction, mpEngine->mbPreviewShown,
                    mpEngine->mbHoverConsumed, mRecord.mubWatchMode, {}, {}};
        for (int i = 0; i < 6; ++i) {
            state.stopped.push_back(walks[i].meState == KRsequenceStateStopped);
            squad[i]->mpRunningElement = nullptr;
        }
        const auto& sequences = mpEngine->mpSequenceManager->mlstSequences;
        for (int i = launchedBefore; i < sequences.Count(); ++i)
            for (KRSequenceElement* element : sequences[i]->mlstElements) state.launched.push_back(element->meCommand);
        return state;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const State direct = cancel(c, false);
        // Without this the comparison could pass with both ways leaving the skill armed.
        EXPECT_EQ(direct.action, 0);
        EXPECT_EQ(cancel(c, true), direct);
    }
}

TEST_F(KREngineSkillRoutesTest, ALongPressOverOneTargetIssuesOnceAndSwallowsItsRelease) {
    Count();
    // Must follow Count(), which fills the whole table. Just this slot is replaced; the game's
    // routes for the row stay.
    mRoutes[KRactionHit].action = static_cast<KRskillHandler>(&CountingEngine::Hit);
    auto* first = Add(new Target);
    auto* second = Add(new Target);
    first->mbFocusable = true;
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording);
        mpEngine->mIssued.clear();
        Arm(KRactionHit, recording);
        Frame(0);
        // Held frames at 0, 60, 120 and 180 ms from the press: the hold goes on past the point
        // where the order is issued, yet the list keeps a single entry.
        for (int i = 0; i < 4; ++i) Frame(KRrawInput::kClickLeftHeld, 60);
        EXPECT_EQ(mpEngine->mIssued, std::vector<KRElement*>{first}) << "held over one target";
        // Both are now focusable and the search yields second, so an unrecorded hold that meets a
        // new target issues again.
        second->mbFocusable = true;
        Frame(KRrawInput::kClickLeftHeld, 60);
        // While recording the rest of the press is not handled.
        EXPECT_EQ(mpEngine->mIssued.size(), recording ? 1u : 2u);
        Frame(KRrawInput::kClickLeft);
        EXPECT_EQ(mpEngine->mIssued.size(), recording ? 1u : 2u) << "the release issues nothing";
        // The release uses up the swallowing; a flag left set would eat the next click too.
        EXPECT_EQ(mpEngine->mbSwallowClick, 0);
        EXPECT_EQ(mpEngine->mbNoDrag, 0);
        Frame(KRrawInput::kClickLeft, 1000);
        EXPECT_EQ(mpEngine->mIssued.back(), second) << "the next click issues again";
        second->mbFocusable = false;
    }
}

TEST_F(KREngineSkillRoutesTest, ARecordedDoubleClickReusesTheRememberedTargetAndFindingNothingForgetsIt) {
    auto* target = Add(new Target);
    target->mbFocusable = true;
    KREngine& engine = *mpEngine;
    KRrawInput click;
    click.muwClicks = KRrawInput::kClickLeft;
    const QLGeoPoint2D point(100.0f, 100.0f);
    EXPECT_EQ(engine.FindSkillTarget(click, point, KRfocusKnifeStab), target);
    EXPECT_EQ(engine.mpRememberedTarget, nullptr) << "only when asked to remember";
    EXPECT_EQ(engine.FindSkillTarget(click, point, KRfocusKnifeStab, true), target);
    EXPECT_EQ(engine.mpRememberedTarget, target);
    // A long press on him in the Hit mode makes him the press's target.
    Arm(KRactionHit, false);
    // The first held frame starts the press; the second, 150 ms later, makes it a long one.
    Frame(KRrawInput::kClickLeftHeld, 1000);
    Frame(KRrawInput::kClickLeftHeld, 150);
    ASSERT_EQ(engine.mpDragTarget, target);
    Frame(KRrawInput::kClickLeft);

    // From here nothing under the pointer can be focused, so a target returned below can come only
    // from memory.
    target->mbFocusable = false;
    KRrawInput twice;
    twice.muwClicks = KRrawInput::kClickLeftDouble;
    twice.mubRecording = 1;
    EXPECT_EQ(engine.FindSkillTarget(twice, point, KRfocusKnifeStab, true), target)
        << "recorded, the double click needs no target under the pointer";
    EXPECT_EQ(KREngine::SkillGait(twice), KREngine::kGaitRun);
    twice.mubRecording = 0;
    // The same click unrecorded has no such fallback: it returns null and clears the press's
    // target along with the remembered one.
    EXPECT_EQ(engine.FindSkillTarget(twice, point, KRfocusKnifeStab, true), nullptr);
    EXPECT_EQ(engine.mpRememberedTarget, nullptr);
    EXPECT_EQ(engine.mpDragTarget, nullptr);

    // A double click that is not recorded only makes the character run.
    EXPECT_TRUE(engine.SkillOnlyRuns(twice, engine.mpBrannock));
    twice.mubRecording = 1;
    EXPECT_FALSE(engine.SkillOnlyRuns(twice, engine.mpBrannock));
    EXPECT_FALSE(engine.SkillOnlyRuns(click, engine.mpBrannock));
}

TEST_F(KREngineSkillRoutesTest, ASkillIsLaunchedWithAnAcknowledgementOrRefusedOrStoredWithItsMarker) {
    KREngine& engine = *mpEngine;
    auto& pellam = static_cast<Stocked<KRPellam>&>(*engine.mpPellam);
    auto* patient = Add(new Target);
    auto seek = [&](const KRrawInput& input) {
        // A new pair of sequences on each call, since a launched or stored one is no longer the
        // test's to reuse.
        auto* after = new KRSequence;
        KREngine::AppendHoldStill(after, 1, patient, 20);
        return engine.BuildSkillSeek(input, &pellam, patient, KREngine::SkillGait(input), 30.0f, after);
    };

    KRrawInput input;
    input.muwClicks = KRrawInput::kClickLeft;
    EXPECT_TRUE(engine.LaunchSkill(&pellam, seek(input), true));
    ASSERT_EQ(engine.mpSequenceManager->mlstSequences.Count(), 1);
    const KRSequenceElement* element = engine.mpSequenceManager->mlstSequences[0]->mlstElements[0];
    EXPECT_EQ(element->meCommand, KRcommandSeek);
    EXPECT_EQ(element->mpTarget, patient);
    ASSERT_NE(pellam.mpPostSeekSequence, nullptr) << "the post-seek sequence goes with the seek";
    EXPECT_EQ(pellam.mpPostSeekSequence->mlstElements[0]->meCommand, KRcommandIdle);
    EXPECT_FALSE(engine.LaunchSkill(&pellam, new KRSequence, false)) << "no path";
    EXPECT_EQ(pellam.mLines, (std::vector<uint16_t>{1, 5}));
    EXPECT_EQ(engine.mpSequenceManager->mlstSequences.Count(), 1);

    engine.muwCurrentAction = KRactionHeal;
    input.muwAction = KRactionHeal;
    // The gait comes from the click: a double click gives a run, hence two markers below instead
    // of one.
    input.muwClicks = KRrawInput::kClickLeftDouble;
    input.mubRecording = 1;
    engine.StoreSkillQuickAction(input, &pellam, seek(input), 1, patient, QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0);
    EXPECT_TRUE(engine.StateHasQuickAction(2));
    // The run gets its twin marker.
    ASSERT_EQ(engine.mTitbits.mlistTitbits.Count(), 2);
    const KRtitbitInfo& marker = engine.mTitbits.mlistTitbits[0];
    EXPECT_EQ(marker.mulKind, KRtitbitQuickAction);
    EXPECT_EQ(marker.muwValue, 1);
    EXPECT_EQ(marker.mpElement, patient);
    EXPECT_EQ(input.mubRecording, 0);
    EXPECT_EQ(engine.muwCurrentAction, 0) << "disarmed";
    EXPECT_EQ(input.muwAction, 0);

    // Starting values the call must change: the counter goes from 12 to -100, the preview from
    // shown to hidden.
    engine.mlHoverCounter = 12;
    engine.mbPreviewShown = 1;
    engine.FreezePreviewAfterThrow();
    EXPECT_EQ(engine.mlHoverCounter, -100);
    EXPECT_EQ(engine.mbPreviewShown, 0);
    EXPECT_EQ(engine.mbHoverConsumed, 1);
}

}  // namespace
