// A character in the walk level: a walk from room A to room B through the
// character, human and actor layers, and a delayed blow that knocks it
// out once.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "actors/ActorWalkFixture.h"
#include "game/characters/KRElementActorPC.h"
#include "game/spatial/KRDoor.h"

namespace {

// A character that can be instantiated and stepped without any input or display: the mouse, focus
// and refresh overrides return null or false. Execute is the exception, since it notes the kind of
// the order and then runs the real character code, so the tests still exercise the true layers.
class WalkHero : public KRElementActorPC {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    uint16_t MyNumberIs() const override { return 0; }
    int32_t Execute(KROrder* order) override {
        // The kind is noted before the call is forwarded, and a null order is logged as the idle
        // animation, so mKinds gains one entry per call.
        mKinds.push_back(order != nullptr ? order->meKind : meIdleAnimation);
        return KRElementActorPC::Execute(order);
    }
    std::vector<uint32_t> mKinds;
};

class PCWalk : public ActorWalkFixture {
protected:
    // A character standing at the point in the sector, with the walker's
    // rows.
    WalkHero* Hero(int16_t x, int16_t y, uint16_t sector) {
        auto* hero = new WalkHero;
        hero->mbImmortal = 0;
        return Place(hero, x, y, sector);
    }
};

TEST_F(PCWalk, ACharacterWalksThroughTheDoorsAndEndsIdle) {
    WalkHero* hero = Hero(100, 100, 0);
    KRSector* roomB = mpGrid->GetSector(2);
    auto* sequence = new KRSequence;
    uint16_t counter = 1;
    ASSERT_TRUE(sequence->AppendMoveToSequence(counter, hero, 3, {100, 100}, mpGrid->GetSector(0), 0, {500, 120},
                                               roomB, 0, nullptr, 0.0f, false, false));
    mpManager->LaunchSequence(sequence);
    std::vector<KRDoor*> doors;
    int tick = 0;
    // The cap of 1000 ticks turns a stuck walk into a failed assertion rather than an endless
    // loop. The loop stops as soon as the sequence is marked for deletion, before the manager runs
    // again, because its elements are still read below.
    for (; tick < 1000 && !sequence->IsToBeDeleted(); ++tick) {
        ++mpEngine->mulTick;
        mpManager->Hourglass();
        hero->Hourglass();
        KRSprite& sprite = *hero->mpSprite;
        // Only a change of door is stored, and null is skipped without resetting the comparison.
        // Door A for several ticks, null, A again, then B gives {A, B}, while going back to A
        // after B would add a third entry.
        if (sprite.mpDoor != nullptr && (doors.empty() || doors.back() != sprite.mpDoor)) doors.push_back(sprite.mpDoor);
    }
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "still walking after " << tick << " ticks";
    for (const KRSequenceElement* element : sequence->mlstElements)
        EXPECT_EQ(element->meState, KRsequenceStateDone) << "command " << element->meCommand;
    EXPECT_EQ(doors, (std::vector<KRDoor*>{mpGrid->mArrayDoors[0], mpGrid->mArrayDoors[1]}));
    EXPECT_EQ(hero->mpSprite->mpSector, roomB);
    EXPECT_EQ(hero->mpSprite->mPositionMap, QLGeoPoint2D(500, 120));
    EXPECT_EQ(hero->GetPosture(), 0u);
    EXPECT_EQ(hero->meActionState, 0u);
    EXPECT_EQ(hero->mbActionsDisabled, 0);
    EXPECT_EQ(hero->marrayActionAvailable[1], 1);
    // The character's layer handed the walk down: its orders were the walk's.
    EXPECT_NE(std::find(hero->mKinds.begin(), hero->mKinds.end(), 3u), hero->mKinds.end());
}

TEST_F(PCWalk, ADelayedBlowKnocksOutOnItsThirdTickOnce) {
    WalkHero* hero = Hero(100, 100, 0);
    hero->muwAlertDelay = 3;
    hero->muwAlertStrength = 80;
    // Rescans the manager's list on each call. The manager's Hourglass is never run in this test,
    // so the count is of blows launched, not of blows carried out.
    auto launched = [this] {
        std::vector<const KRSequenceElement*> blows;
        for (const KRSequence* sequence : mpManager->mlstSequences)
            for (const KRSequenceElement* element : sequence->mlstElements)
                if (element->meCommand == KRcommandConcussion) blows.push_back(element);
        return blows;
    };
    for (int tick = 1; tick <= 6; ++tick) {
        hero->Hourglass();
        const auto blows = launched();
        // With a delay of 3, ticks 1 and 2 must show no blow and ticks 3 to 6 exactly one, so a
        // second launch on a later tick would fail here.
        ASSERT_EQ(blows.size(), tick < 3 ? 0u : 1u) << "tick " << tick;
        if (!blows.empty()) {
            EXPECT_EQ(blows[0]->mulValue, 80u);
        }
    }
}

}  // namespace
