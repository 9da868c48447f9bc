// Seeking: reaching a target, re-planning when it moves, the pace that
// follows it, and turning toward something.
#include <gtest/gtest.h>

#include "MotionTestSupport.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "spatial/GridTestSupport.h"

namespace {

using MotionTest::Commands;
using MotionTest::Order;

// Gives every seek test one open room to walk in. Placed puts actors into it and Seeking gives one
// of them a running seek leg, after which the tests drive the seeker by calling Hourglass once per
// tick.
class Seek : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        room = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 400, 400);
        ASSERT_TRUE(mpGrid->AddSector(room, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    MotionActor* Placed(QLGeoPoint2D at) {
        MotionActor* actor = Actor(at);
        // The sector is assigned directly, since the actor is put down at its place instead of
        // walking into the room.
        actor->mpSprite->mpSector = room;
        return actor;
    }
    // The seeker runs a seek leg of `kind` toward the target.
    KRSequenceElement* Seeking(MotionActor* seeker, MotionActor* target, uint32_t kind, int32_t counter) {
        // Seek state lives on the actor, not on the leg. mSeekTargetPoint remembers where the
        // target stood when the path was planned, and later movement is measured from there; the
        // counter sets how many ticks pass before that is looked at.
        seeker->mpSeekTarget = target;
        seeker->mfSeekDistance = 20.0f;
        seeker->mlWaitCounter = counter;
        seeker->mSeekTargetPoint = target->mpSprite->mPositionMap;
        return Running(seeker, {Order(kind, target->mpSprite->mPositionMap)}, KRcommandSeek);
    }
    // Builds a one-element idle sequence that is not launched here. The caller hands it to
    // SetPostSeekSequence, and from then on the actor holds it until the target is reached or
    // another one replaces it.
    static KRSequence* PostSeek(KRElement* subject) {
        auto* sequence = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, KRcommandIdle, subject, 0, false, KRSequenceElement::kNoAnimation, false);
        element->AppendToSequence(sequence);
        return sequence;
    }

    KRSectorMotionArea* room = nullptr;
};

// The target is 60 away and the seek distance is 20, so the leg ends before the two positions
// meet. Reaching it moves the post-seek sequence from the actor to the manager, which is why the
// actor's pointer turning null ends the loop.
TEST_F(Seek, AStillTargetIsReachedOnTheFirstPath) {
    MotionActor* seeker = Placed({100, 100});
    MotionActor* target = Placed({160, 100});
    Seeking(seeker, target, 195, 25);
    KRSequence* after = PostSeek(seeker);
    seeker->SetPostSeekSequence(after);
    for (int tick = 0; tick < 60 && seeker->mpPostSeekSequence != nullptr; ++tick) seeker->Hourglass();
    EXPECT_EQ(seeker->mpPostSeekSequence, nullptr);
    EXPECT_EQ(seeker->mpSeekTarget, nullptr) << "forgotten once reached";
    EXPECT_EQ(seeker->mResults.back(), 3);
    ASSERT_EQ(mpManager->mlstSequences.Count(), 2) << "the leg's and the post-seek's: no re-plan";
    EXPECT_EQ(mpManager->mlstSequences[1], after);
    EXPECT_LT((seeker->mpSprite->mPositionMap - target->mpSprite->mPositionMap).Norm(), 20.0f);
}

// The target was at x = 300 when planned. At 310 it has moved exactly 10, which is not enough even
// with the counter run down from 1 to -1; at 310.5 the next tick plans a new path, ends the old
// leg and makes the new path's second element its relay.
TEST_F(Seek, ATargetMovingMoreThanTenIsPlannedAgainOnceTheCounterRunsOut) {
    MotionActor* seeker = Placed({100, 100});
    MotionActor* target = Placed({300, 100});
    KRSequenceElement* leg = Seeking(seeker, target, 195, 1);
    target->mpSprite->SetPositionMap({310, 100});
    seeker->Hourglass();
    seeker->Hourglass();
    EXPECT_EQ(mpManager->mlstSequences.Count(), 1) << "10 is no move";
    EXPECT_EQ(seeker->mlWaitCounter, -1);
    target->mpSprite->SetPositionMap({310.5f, 100});
    seeker->Hourglass();
    EXPECT_EQ(leg->meState, KRsequenceStateDone) << "handed over";
    ASSERT_EQ(mpManager->mlstSequences.Count(), 2);
    const KRSequence& path = *mpManager->mlstSequences[1];
    EXPECT_EQ(Commands(path), (std::vector<uint32_t>{2, 23}));
    EXPECT_EQ(path.mlstElements[1]->meAnimation, 195u);
    EXPECT_EQ(path.mlstElements[1]->mPoint, QLGeoPoint2D(310.5f, 100));
    EXPECT_EQ(leg->mpRelay, path.mlstElements[1]);
    EXPECT_EQ(seeker->mSeekTargetPoint, QLGeoPoint2D(310.5f, 100));
}

// The kind that was asked for is not what gets played: the seeker plays 3 or 5 depending on what
// the target is doing. Asked for 196 with a target standing at 0, it still plays 3 and moves.
TEST_F(Seek, WithoutPostSeekThePaceFollowsTheTarget) {
    struct Case {
        const char* name;
        uint32_t asked, targetKind, played;
    };
    const Case cases[] = {
        {"crawling asked, target walking", 197, 3, 3},
        {"walking asked, target running", 195, 5, 5},
        {"target running a scripted move", 195, 199, 5},
        {"target standing", 196, 0, 3},
    };
    for (const Case& c : cases) {
        MotionActor* seeker = Placed({100, 100});
        MotionActor* target = Placed({300, 100});
        target->meIdleAnimation = c.targetKind;
        Seeking(seeker, target, c.asked, 25);
        seeker->Hourglass();
        EXPECT_EQ(seeker->mpSprite->mulAnimation, c.played) << c.name;
        EXPECT_GT(seeker->mpSprite->mPositionMap.x, 100.0f) << c.name;
    }
}

// At 10 apart the target is already within the seek distance of 20. With no post-seek sequence to
// start, the seeker stands with animation 0, the leg keeps running and the target is kept, so the
// seek can go on if it moves off.
TEST_F(Seek, AnInReachTargetIsWaitedForWithoutPostSeek) {
    MotionActor* seeker = Placed({100, 100});
    MotionActor* target = Placed({110, 100});
    KRSequenceElement* leg = Seeking(seeker, target, 195, 25);
    seeker->Hourglass();
    EXPECT_EQ(seeker->mResults.back(), 2);
    EXPECT_EQ(seeker->mpSprite->mulAnimation, 0u);
    EXPECT_EQ(leg->meState, KRsequenceStateRunning);
    EXPECT_EQ(seeker->mpSeekTarget, target);
}

// Directions count clockwise from up, four to a quarter turn: a point to the right gives 4 and one
// below gives 8. Either an element or a point can be given, with null for the other.
TEST_F(Seek, TurningTowardAPointOrAnElement) {
    MotionActor* actor = Placed({100, 100});
    MotionActor* above = Placed({100, 40});
    QLGeoPoint2D below(100, 150), right(150, 100);
    EXPECT_EQ(actor->TurnSprite(nullptr, &below), 8);
    EXPECT_EQ(actor->mpSprite->muwDesiredDirection, 8);
    EXPECT_EQ(actor->TurnSprite(nullptr, &right), 4);
    EXPECT_EQ(actor->TurnSprite(above, nullptr), 0);
    EXPECT_EQ(actor->mpSprite->muwDirection, 0) << "the turn itself comes with the orders";
}

// Setting a new sequence deletes the held one, so setting the same pointer again must be
// recognised; otherwise the actor would be left holding a deleted sequence.
TEST_F(Seek, APostSeekSequenceReplacesTheOneBefore) {
    MotionActor* actor = Placed({100, 100});
    actor->SetPostSeekSequence(PostSeek(actor));
    KRSequence* second = PostSeek(actor);
    actor->SetPostSeekSequence(second);  // the first is deleted
    actor->SetPostSeekSequence(second);  // the same one stays
    EXPECT_EQ(actor->mpPostSeekSequence, second);
    actor->SetPostSeekSequence(nullptr);
}

}  // namespace
