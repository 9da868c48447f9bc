// Sprite playback: the frame progressions, starting an animation, the
// action point, replacements, the frame sound and flights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "LogCapture.h"
#include "game/actors/KROrder.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"
#include "platform/zarsdlfw.h"

namespace {

// PerformAction tells one order from another by this id, so a test needs no more than an id to
// stand for an order.
struct Order : KROrder {
    explicit Order(uint32_t id) { mulID = id; }
};

// Appends a row of the given durations for an animation.
void AddRow(KRSprite& sprite, uint32_t animation, std::vector<uint16_t> durations, uint16_t action = 0,
            std::vector<uint16_t> sounds = {}) {
    // The row is handed over to the sprite's array by pointer; the tests do not delete it
    // themselves.
    auto* row = new KRspriteScript;
    row->Resize(static_cast<uint16_t>(durations.size()));
    for (size_t i = 0; i < durations.size(); ++i) {
        row->marrayFrameIDs[i] = static_cast<uint32_t>(i);
        row->marrayDurations[i] = durations[i];
        row->marraySteps[i] = 2;
        row->marraySoundIDs[i] = i < sounds.size() ? sounds[i] : 0;
    }
    row->muwActionFrame = action;
    row->ComputeAverageSpeed();
    const uint16_t index = static_cast<uint16_t>(sprite.marrayRows.Count());
    sprite.marrayRows.InsertLast(row);
    // The table keeps the first row of an animation. Further rows added right after it for the
    // same animation serve as its directions 1, 2 and so on.
    if (sprite.marrayRowOfAnimation[animation] == KRSprite::kNoRow) sprite.marrayRowOfAnimation[animation] = index;
}

// (frame, wait, ended) after each call.
struct Step {
    uint16_t frame, wait;
    bool ended;
};

// Records the state after each call, so entry 0 is what the first increment shows, not the state
// that the reset left.
std::vector<Step> Play(KRSprite& sprite, KRframeProgression progression, int calls) {
    std::vector<Step> steps;
    for (int i = 0; i < calls; ++i) {
        const bool ended = sprite.IncrementFrame(progression);
        steps.push_back({sprite.muwFrame, sprite.muwWait, ended});
    }
    return steps;
}

TEST(KRSpritePlayback, ProgressionZeroShowsEachFrameDPlusOneTicks) {
    KRSprite sprite;
    AddRow(sprite, 3, {1, 1, 1});
    // After a reset the first increment shows frame 0 rather than stepping past it. With duration
    // 1 each frame then lasts two calls, waits 0 and 1, so three frames take six calls. The end is
    // reported on call 5, the last tick of the last frame, and call 6 is back on frame 0.
    sprite.ResetSpriteFrame(false);
    const std::vector<Step> steps = Play(sprite, KRframeProgressionLoop, 7);
    const uint16_t frames[] = {0, 0, 1, 1, 2, 2, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(steps[i].frame, frames[i]) << "tick " << i;
        EXPECT_EQ(steps[i].ended, i == 5) << "tick " << i;
    }
    EXPECT_EQ(steps[0].wait, 0) << "the first step shows frame 0";

    KRSprite quick;
    AddRow(quick, 3, {0});
    quick.ResetSpriteFrame(false);
    EXPECT_TRUE(quick.IncrementFrame(KRframeProgressionLoop)) << "duration 0 on the last frame ends at once";
}

TEST(KRSpritePlayback, TheOtherProgressions) {
    struct Case {
        const char* name;
        KRframeProgression progression;
        std::vector<uint16_t> durations;
        bool toLast;
        std::vector<uint16_t> frames;
        int endsAt;  // the call that reports the end, -1 for none
    };
    // Durations of 0 make each call a step, so the frame lists show the order alone. The exception
    // is "one per call", where durations of 5 prove that they are ignored; it also moves to frame
    // 1 on the first call. "Two per step" reports an end with four frames, but with three it wraps
    // from 2 to 0 without one.
    const Case cases[] = {
        {"hold last", KRframeProgressionHoldLast, {0, 0, 0}, false, {0, 1, 2, 2, 2}, -1},
        {"hold before last", KRframeProgressionHoldBeforeLast, {0, 0, 0}, false, {0, 1, 1, 1}, -1},
        {"backwards", KRframeProgressionBackwards, {0, 0, 0}, true, {2, 1, 0, 2}, 2},
        {"one per call wraps at the end", KRframeProgressionOnePerCall, {5, 5, 5}, false, {1, 2, 0, 1}, 2},
        {"two per step", KRframeProgressionTwoPerStep, {0, 0, 0, 0}, false, {0, 2, 0}, 1},
        {"two per step, odd count wraps", KRframeProgressionTwoPerStep, {0, 0, 0}, false, {0, 2, 0, 2}, -1},
        {"still", KRframeProgressionStill, {0, 0}, true, {1, 1}, -1},
        {"last", KRframeProgressionLast, {0, 0}, false, {1, 1}, -1},
    };
    for (const Case& c : cases) {
        KRSprite sprite;
        AddRow(sprite, 3, c.durations);
        // For "backwards" and "still" the reset goes to the last frame: the first counts down from
        // it, and the second stays on it.
        sprite.ResetSpriteFrame(c.toLast);
        const std::vector<Step> steps = Play(sprite, c.progression, static_cast<int>(c.frames.size()));
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(steps[i].frame, c.frames[i]) << c.name << ", call " << i;
            EXPECT_EQ(steps[i].ended, static_cast<int>(i) == c.endsAt) << c.name << ", call " << i;
            // A frame number equal to the row's length would be used to index the row's arrays
            // past their end.
            EXPECT_LT(steps[i].frame, c.durations.size()) << c.name;
        }
    }
}

TEST(KRSpritePlayback, ProgressionSevenTurnsOnItsActionFrame) {
    KRSprite sprite;
    AddRow(sprite, 3, {0, 0, 0}, 1);
    sprite.ResetSpriteFrame(false);
    sprite.muwDirection = 4;
    sprite.IncrementFrame(KRframeProgressionTurning);  // frame 0
    sprite.IncrementFrame(KRframeProgressionTurning);  // onto the action frame
    ASSERT_EQ(sprite.muwFrame, 1);
    for (int tick = 1; tick <= 8; ++tick) {
        sprite.IncrementFrame(KRframeProgressionTurning);
        EXPECT_EQ(sprite.muwFrame, 1);
        // Each tick turns by 2 of the 16 directions, and the mask wraps values below 0: tick 3
        // gives 4 - 6 = -2, and -2 & 15 = 14. After 8 ticks the sprite faces 4 again, a full turn.
        EXPECT_EQ(sprite.muwDirection, (4 - 2 * tick) & 15) << "tick " << tick;
        EXPECT_EQ(sprite.muwDesiredDirection, sprite.muwDirection);
    }
    // Frame 2 is the last and has duration 0, so this call may already report the end; the check
    // accepts either answer and leaves the frame to the next line.
    EXPECT_TRUE(sprite.IncrementFrame(KRframeProgressionTurning) || sprite.muwFrame == 2);
    EXPECT_EQ(sprite.muwFrame, 2) << "left on the 9th";

    // An action frame that is the last wraps to 0.
    KRSprite last;
    AddRow(last, 3, {0, 0}, 1);
    // The frame and wait are set by hand to start on the action frame. Nine calls are the eight of
    // the turn and one that leaves it.
    last.muwFrame = 1;
    last.muwWait = 0;
    for (int i = 0; i < 9; ++i) last.IncrementFrame(KRframeProgressionTurning);
    EXPECT_EQ(last.muwFrame, 0);
}

TEST(KRSpritePlayback, ProgressionFourHoldsItsFirstFrameAsTheDrawSays) {
    // Which draws of the seeded generator hold: the sprite must follow them.
    std::srand(1234);
    std::vector<bool> holds;
    for (int i = 0; i < 20; ++i) holds.push_back(vardrand() > 130);
    // The same seed repeats the same draws. The comparison holds only while each increment from
    // frame 0 takes exactly one draw; a second one would put the sprite out of step with the list.
    std::srand(1234);
    KRSprite sprite;
    AddRow(sprite, 3, {0, 0});
    for (bool hold : holds) {
        sprite.muwFrame = 0;
        sprite.muwWait = 0;
        sprite.IncrementFrame(KRframeProgressionRandomStart);
        EXPECT_EQ(sprite.muwFrame, hold ? 0 : 1);
    }
}

TEST(KRSpritePlayback, PerformActionStartsGoesOnAndEnds) {
    KRSprite sprite;
    AddRow(sprite, 3, {1, 1, 1}, 1);
    AddRow(sprite, 3, {1, 1, 1}, 1);  // direction 1
    AddRow(sprite, 5, {0});
    sprite.muwDirection = 1;
    Order first(10), second(11);
    EXPECT_EQ(sprite.PerformAction(&first, 3, KRframeProgressionLoop, true), KRSprite::kStarted);
    EXPECT_EQ(sprite.muwRow, 1) << "the animation's row for the direction";
    std::vector<int> results;
    // Here 1 is a start, 2 going on, 0 the action point and 3 the end. The call before the loop
    // started because the order was new, and the first one in the loop because the animation was.
    // Then frame 0 takes two calls (2, 2), frame 1 two (0, 2) and frame 2 two (2, 3).
    for (int i = 0; i < 7; ++i) results.push_back(sprite.PerformAction(&first, 3, KRframeProgressionLoop, true));
    // The action point of frame 1 is its first tick.
    EXPECT_EQ(results, (std::vector<int>{1, 2, 2, 0, 2, 2, 3})) << "the id alone restarted; then the animation";
    // The same animation under another order id counts as a new action, so it starts again.
    EXPECT_EQ(sprite.PerformAction(&second, 3, KRframeProgressionLoop, true), KRSprite::kStarted);

    LogCapture log;
    EXPECT_EQ(sprite.PerformAction(nullptr, 9, KRframeProgressionLoop, false), KRSprite::kNoRowForIt);
    EXPECT_EQ(log.Count("Trying to play non-existing animation 9 of sprite"), 1u);

    // A row of one short frame has no action point; nor has one long frame
    // whose action frame lies past it (found by fuzz_sprite).
    KRSprite one;
    AddRow(one, 5, {1});
    AddRow(one, 6, {4}, 3);
    for (int i = 0; i < 6; ++i) EXPECT_NE(one.PerformAction(nullptr, 5, KRframeProgressionLoop, false), 0);
    // This takes an animation, not a row. 0xFFFF means that no action frame is pending, as action
    // frame 3 does not exist in a row of one frame.
    one.InitializeActionDone(6);
    EXPECT_EQ(one.muwActionFrame, 0xFFFF);
}

// A fire row of one held frame (action frame 0): each order that plays it
// in turn, without a restart and with the row held as the idle between
// them, reaches the action point once, on its second tick, then the end.
TEST(KRSpritePlayback, AOneFrameFireRowActsOnceForEachOrder) {
    KRSprite sprite;
    AddRow(sprite, 28, {8}, 0);
    // The idle: the row held on its frame.
    EXPECT_EQ(sprite.PerformAction(nullptr, 28, KRframeProgressionFirst, false), KRSprite::kStarted);
    for (int i = 0; i < 3; ++i) sprite.PerformAction(nullptr, 28, KRframeProgressionFirst, false);
    for (uint32_t id : {40u, 41u}) {
        Order order(id);
        std::vector<int> results;
        // The limit keeps the test from hanging if the end is never reported; the check of the
        // last result then fails instead.
        for (int tick = 0; tick < 30; ++tick) {
            const int result = sprite.PerformAction(&order, 28, KRframeProgressionLoop, false);
            results.push_back(result);
            if (result == KRSprite::kEnded) break;
        }
        EXPECT_EQ(std::count(results.begin(), results.end(), KRSprite::kActionPoint), 1) << "order " << id;
        ASSERT_EQ(results.back(), KRSprite::kEnded) << "order " << id;
        EXPECT_EQ(results[1], KRSprite::kActionPoint) << "order " << id;
        // Held again as the idle until the next order.
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(sprite.PerformAction(nullptr, 28, KRframeProgressionFirst, false), KRSprite::kActionPoint);
    }
}

TEST(KRSpritePlayback, ReplacementsChain) {
    KRSprite sprite;
    AddRow(sprite, 1, {0});
    AddRow(sprite, 2, {0});
    AddRow(sprite, 3, {0});
    // The second call also redirects the earlier replacement that led to 2, so 1 now leads
    // straight to 3. GetReplacement(2) still gives 2, so the new target applies to what was being
    // replaced and not to animation 2 itself.
    sprite.ReplaceAnim(1, 2);
    sprite.ReplaceAnim(2, 3);
    EXPECT_EQ(sprite.GetReplacement(1), 3u) << "a plays as c";
    EXPECT_EQ(sprite.GetReplacement(2), 2u) << "b itself is not replaced";
    sprite.PerformAction(nullptr, 1, KRframeProgressionLoop, false);
    // Row 2 is the row of animation 3, the end of the chain.
    EXPECT_EQ(sprite.muwRow, 2);
    sprite.RestoreAnim(1);
    sprite.PerformAction(nullptr, 1, KRframeProgressionLoop, false);
    EXPECT_EQ(sprite.muwRow, 0);
    sprite.RestoreAnim(7);  // nothing to restore
}

TEST(KRSpritePlayback, EachFrameSoundIsReportedOnce) {
    KRSprite sprite;
    // Call 0 shows frame 0 with sound 5, and call 1 is its second tick, already reported. Calls 2
    // and 3 show frames 1 and 2, which share sound 6, so the second is silent. Call 4 shows frame
    // 3, which has no sound.
    AddRow(sprite, 3, {1, 0, 0, 0}, 0, {5, 6, 6, 0});
    sprite.ResetSpriteFrame(false);
    std::vector<uint16_t> heard;
    for (int i = 0; i < 5; ++i) {
        sprite.IncrementFrame(KRframeProgressionLoop);
        // Asking also clears the sound, which is why the second question in the same tick gets 0.
        heard.push_back(sprite.GetCurrentSoundID());
        EXPECT_EQ(sprite.GetCurrentSoundID(), 0) << "asked twice in one tick";
    }
    EXPECT_EQ(heard, (std::vector<uint16_t>{5, 0, 6, 0, 0})) << "two frames of duration 0 with one sound: once";
}

TEST(KRSpritePlayback, AFallShorterThanFourLandsAtOnce) {
    KRSprite sprite;
    AddRow(sprite, 32, {2, 2, 2});
    sprite.mPosition3D = QLGeoVector3D(10.0f, 23.0f, 3.0f);
    sprite.mulPositionValidity = 1;
    sprite.ComputePositionAll();
    // A static count shared by all sprites. The display order bias checked below is minus this
    // number, so the two have to be changed together.
    KRLineDisplayOrder::mulNumberOfZones = 4;
    KRposition target;
    target.mfX = 40.0f;
    target.mfY = 20.0f;
    target.muwLevel = 2;
    sprite.ReadyForTakeOff(32, target, nullptr, QLGeoBoundingBox2D(), KRflightstyleFall);
    // With no ticks of flight, the first call of PerformFlight already lands the sprite: it takes
    // the target's position and level and reports the end.
    EXPECT_EQ(sprite.mwFlightTicks, 0);
    Order jump(5);
    EXPECT_EQ(sprite.PerformFlight(&jump, 32, KRframeProgressionHoldBeforeLast, KRflightstyleFall, true),
              KRSprite::kEnded);
    EXPECT_EQ(sprite.mPositionMap, QLGeoPoint2D(40.0f, 20.0f));
    EXPECT_EQ(sprite.muwLevel, 2);
    EXPECT_TRUE(sprite.mbAntiCollision);
    EXPECT_EQ(sprite.mlDisplayOrderBias, -4);
    // Puts the shared count back for the tests that follow. The checks above are non-fatal, so
    // this line is reached even when one fails; a fatal one would return before it.
    KRLineDisplayOrder::mulNumberOfZones = 0;

    // Timed by the row: 1 + (2 + 1) + (2 + 1) ticks of flight.
    KRSprite timed;
    AddRow(timed, 32, {2, 2, 2});
    timed.mPosition3D = QLGeoVector3D(0.0f, 0.0f, 0.0f);
    timed.mulPositionValidity = 1;
    target.mfX = 70.0f;
    target.mfY = 0.0f;
    // The first two frames give 3 ticks each and the start one more, 7 in all; the last frame's
    // duration is not counted. The way to x = 70 is therefore covered in steps of 70 / 7 = 10.
    timed.ReadyForTakeOff(32, target, nullptr, QLGeoBoundingBox2D(), KRflightstyleAnimation);
    EXPECT_FLOAT_EQ(timed.mIncrement3D.x, 10.0f);
}

}  // namespace
