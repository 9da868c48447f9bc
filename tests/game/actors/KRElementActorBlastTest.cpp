// The actors' area effects: how knock-out alerts combine, the whirl's
// timing and the knock-over of a flying body. Blasts are tested with the
// objects that explode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlacedCharacter.h"
#include "TestBrainNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "actors/MotionTestSupport.h"

namespace {

// The elements launched so far, in order.
std::vector<const KRSequenceElement*> Launched(const KRSequenceManager& manager) {
    // Flattens the manager's list in two levels: sequences in launch order, then each one's
    // elements in their own order. A size of 1 therefore means one sequence with a single element,
    // which is how the tests below count hits.
    std::vector<const KRSequenceElement*> elements;
    for (const KRSequence* sequence : manager.mlstSequences)
        for (const KRSequenceElement* element : sequence->mlstElements) elements.push_back(element);
    return elements;
}

class ActorBlast : public MotionFixture {
protected:
    // A playable character of the engine's list at a 3D point.
    PlacedCharacter* Character(QLGeoVector3D at, uint32_t type = KRelementTypePC) {
        // The character goes into both the general element array and the playable list. The
        // sprite's two positions are written directly, so nothing derives one from the other. The
        // map point is plain x and y, which fits because the tests place everyone at z 0.
        auto* character = new PlacedCharacter(type);
        mpEngine->marrayElements.InsertLast(character);
        mpEngine->mlistPC.InsertLast(character);
        character->mpSequenceManager = mpManager.get();
        character->mpSprite->mPosition3D = at;
        character->mpSprite->mPositionMap = QLGeoPoint2D(at.x, at.y);
        return character;
    }
};

TEST_F(ActorBlast, AlertsKeepTheEarlierTimeAndAlwaysTakeTheNewerStrength) {
    // With the projectile's values (100, 5, 0.2): distance 40 gives delay
    // 13 and strength 180, distance 99 delay 24 and strength 3.
    const struct {
        uint16_t pending;
        float distance;
        uint16_t delay;
        uint16_t strength;
    } cases[] = {{8, 40, 8, 180}, {0, 40, 13, 180}, {20, 40, 13, 180}, {0, 99, 24, 3}};
    // The delays fit 5 plus 0.2 for each unit of distance, cut to a whole number: 5 + 8 = 13 at
    // 40, and 5 + 19.8 = 24 at 99. The strengths fit 3 for each unit left to the radius: 60 gives
    // 180, 1 gives 3. A pending delay of 0 means no alert, so it does not count as earlier.
    for (const auto& c : cases) {
        PlacedCharacter* victim = Character({c.distance, 0, 0});
        victim->muwAlertDelay = c.pending;
        // A strength that no case expects, so a value left from before the wave would show.
        victim->muwAlertStrength = 77;
        KRElementActor::ABCAlert(QLGeoPoint3D(0, 0, 0), 100, 5, 0.2f);
        EXPECT_EQ(victim->muwAlertDelay, c.delay) << "pending " << c.pending << " at " << c.distance;
        EXPECT_EQ(victim->muwAlertStrength, c.strength) << "pending " << c.pending << " at " << c.distance;
        // Each case starts from an empty list of characters, so an earlier victim takes no part in
        // the next wave.
        mpEngine->mlistPC.Destroy();
    }
    // Out of reach, out of play, and a wave of no size: untouched.
    PlacedCharacter* far = Character({100, 0, 0});
    PlacedCharacter* away = Character({10, 0, 0});
    away->mbInPlay = 0;
    KRElementActor::ABCAlert(QLGeoPoint3D(0, 0, 0), 100, 5, 0.2f);
    // Made only after the wave of size 100, which would have struck him. He meets just the wave of
    // radius 0, at distance 0.
    PlacedCharacter* onTop = Character({0, 0, 0});
    KRElementActor::ABCAlert(QLGeoPoint3D(0, 0, 0), 0, 5, 0.2f);
    for (const PlacedCharacter* untouched : {far, away, onTop}) {
        EXPECT_EQ(untouched->muwAlertDelay, 0);
        EXPECT_EQ(untouched->muwAlertStrength, 0);
    }
}

// The waits fit 9 plus half the sectors swept, counted downward from the facing: 0 sectors give 9,
// 8 give 13, and 15 give 16.5, cut to 16. That is why the victim one sector above the facing is
// reached last.
TEST_F(ActorBlast, TheWhirlReachesTheVictimsInTurnAsItSweepsPast) {
    // The whirler faces the first victim (wait 9); the second stands
    // opposite (wait 13), the third one sector past his facing (wait 16).
    auto sector = [](QLGeoVector2D v) { return static_cast<uint16_t>(v.GetSector0to15(1.0f)); };
    const QLGeoVector2D ahead(30, 0);
    const uint16_t facing = sector(ahead);
    QLGeoVector2D past(0, 0);
    // Tries whole degrees until a vector of length 30 falls in the sector after the facing. The
    // mask with 15 wraps sector 15 round to 0, and a filled vector ends the loop.
    for (int degree = 0; degree < 360 && past.x == 0 && past.y == 0; ++degree) {
        const QLGeoVector2D v(30.0f * std::cos(degree * 0.0174533f), 30.0f * std::sin(degree * 0.0174533f));
        if (sector(v) == ((facing + 1) & 15)) past = v;
    }
    PlacedCharacter* quintaro = Character({200, 200, 0}, KRelementTypeQuintaro);
    quintaro->mpSprite->muwDirection = facing;
    const struct {
        QLGeoVector2D offset;
        uint32_t wait;
    } cases[] = {{ahead, 9}, {QLGeoVector2D(-30, 0), 13}, {past, 16}};
    std::vector<PlacedCharacter*> victims;
    for (const auto& c : cases) victims.push_back(Character({200 + c.offset.x, 200 + c.offset.y, 0}));
    Character({200, 260, 0});  // beyond the radius 50
    // This one and the next are well within the radius, so only the posture and the in-play flag
    // can keep them out.
    Character({200, 230, 0})->mpSprite->mulPosture = KRpostureDead;
    Character({230, 200, 0})->mbInPlay = 0;
    KRElementActor::WhirlingQuintaroIsBack(quintaro, 50, 20, 60);
    // Three sequences for three victims. The whirler is in the playable list too, so the count
    // also shows that he does not strike himself.
    ASSERT_EQ(mpManager->mlstSequences.Count(), 3);
    for (size_t i = 0; i < victims.size(); ++i) {
        const KRSequence& sequence = *mpManager->mlstSequences[static_cast<int>(i)];
        ASSERT_EQ(sequence.mlstElements.Count(), 2);
        const KRSequenceElement& wait = *sequence.mlstElements[0];
        const KRSequenceElement& hit = *sequence.mlstElements[1];
        EXPECT_EQ(wait.meCommand, 11u);
        EXPECT_EQ(wait.mulValue, cases[i].wait) << "victim " << i;
        EXPECT_EQ(hit.meCommand, 45u);
        EXPECT_EQ(hit.muwStep, 2);
        EXPECT_EQ(hit.mpSubject, victims[i]);
        EXPECT_EQ(hit.mpTarget, quintaro);
        EXPECT_EQ(hit.muwParameter1, 20);
        EXPECT_EQ(hit.muwParameter2, 60);
        // The direction handed to the hit points from the whirler to the victim, the same sector
        // that set the wait.
        EXPECT_EQ(hit.muwParameter3, sector(cases[i].offset));
    }
}

TEST_F(ActorBlast, AFlyingBodyKnocksOverOnlyThoseJustAheadOfIt) {
    PlacedCharacter* flyer = Character({100, 100, 0});
    // The flight is the step from the previous to the current map point, here (5, 0). Its dot
    // product with the offset to a bystander chooses the victims: (10, 0) gives 50, while the one
    // behind gives -50.
    flyer->mpSprite->mPreviousPositionMap = QLGeoPoint2D(95, 100);
    flyer->mpSprite->mPositionMap = QLGeoPoint2D(100, 100);
    PlacedCharacter* ahead = Character({110, 100, 0});
    Character({100, 110, 0});  // beside the flight: dot product 0
    Character({90, 100, 0});   // behind
    // His offset (8, 2) gives a dot product of 40, so he would be knocked over if he were not
    // passed as the one to spare.
    PlacedCharacter* spared = Character({108, 102, 0});
    flyer->ApplyDominoEffect(spared);
    const auto launched = Launched(*mpManager);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->meCommand, 45u);
    EXPECT_EQ(launched[0]->mpSubject, ahead);
    EXPECT_EQ(launched[0]->mpTarget, flyer);
    EXPECT_EQ(launched[0]->muwParameter1, 3);
    EXPECT_EQ(launched[0]->muwParameter2, 20);
    // A body that did not move this tick knocks nobody.
    flyer->mpSprite->mPreviousPositionMap = flyer->mpSprite->mPositionMap;
    // Nobody is spared this time, so only the missing movement can hold the effect back.
    flyer->ApplyDominoEffect(nullptr);
    EXPECT_EQ(Launched(*mpManager).size(), 1u);
}

// An NPC that keeps the stimuli it is handed at once.
class StruckNPC : public TestBrainNPC {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    // Only notes the kind, so a stimulus sets off no reaction that could launch further sequences
    // and upset the count.
    void ReceiveStimulus(uint32_t kind) override { mStimuli.push_back(kind); }
    std::vector<uint32_t> mStimuli;
};

TEST_F(ActorBlast, AStoneStrikesTheNPCsWhoseEyesItPassesAndStartsTheirKnockOutTimer) {
    mpEngine->mpQuintaro = Character({0, 0, 0}, KRelementTypeQuintaro);
    auto npc = [&](QLGeoVector3D at) {
        auto* made = new StruckNPC;
        mpEngine->marrayElements.InsertLast(made);
        // Inserts only an NPC that is not yet in the list, since a second entry could have the
        // same one struck twice.
        if (mpEngine->mlistNPC.Find(made) < 0) mpEngine->mlistNPC.InsertLast(made);
        made->mpSprite->mPosition3D = at;
        made->mpSprite->mPositionMap = QLGeoPoint2D(at.x, at.y);
        return made;
    };
    StruckNPC* struck = npc({100, 100, 0});
    StruckNPC* below = npc({300, 100, 0});
    QLGeoPoint3D eye;
    struck->ComputeEyesPoint(eye, struck->GetPosture());
    // The second NPC is tested with the stone at the feet. That shows something only if the eyes
    // stand clearly higher, so this is checked first.
    ASSERT_GT(eye.z - struck->mpSprite->mPosition3D.z, 15.0f) << "the eyes stand above the feet";

    auto* stone = new KRElementProjectile;
    mpEngine->marrayElements.InsertLast(stone);
    stone->SetObjectType(15);
    stone->mpSprite->muwDirection = 5;
    // At the first one's eyes; at the second one's feet, well below them.
    stone->mpSprite->mPosition3D = QLGeoVector3D(eye.x + 10.0f, eye.y, eye.z - 10.0f);
    // The stone need not touch the eye point: 10 to the side and 10 below it still count as a hit.
    KRElementActor::CheckForProjectileVictims(stone);
    stone->mpSprite->mPosition3D = below->mpSprite->mPosition3D;
    KRElementActor::CheckForProjectileVictims(stone);

    const auto launched = Launched(*mpManager);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->meCommand, 45u);
    EXPECT_EQ(launched[0]->mpSubject, struck);
    EXPECT_EQ(launched[0]->mpTarget, nullptr);
    EXPECT_EQ(launched[0]->muwParameter1, 30);
    EXPECT_EQ(launched[0]->muwParameter2, 20);
    // The stone's own direction, set to 5 above, is handed on as the direction of the hit.
    EXPECT_EQ(launched[0]->muwParameter3, 5);
    EXPECT_EQ(struck->mStimuli, std::vector<uint32_t>{17});
    EXPECT_TRUE(below->mStimuli.empty());

    // Without Quintaro in the level a stone strikes nobody.
    mpEngine->mpQuintaro = nullptr;
    // Right at the eyes, where the stone would strike if Quintaro were still there.
    stone->mpSprite->mPosition3D = QLGeoVector3D(eye.x, eye.y, eye.z);
    KRElementActor::CheckForProjectileVictims(stone);
    EXPECT_EQ(Launched(*mpManager).size(), 1u);
}

}  // namespace
