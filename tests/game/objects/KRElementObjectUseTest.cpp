// Using objects: the pointer over them, a character's click that walks
// over and uses the object or records that as a quick action, the Gatling
// gun's seat and who mans it, Lirae's barrel, and a balloon shot down over
// water.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LogCapture.h"
#include "ObjectTestSupport.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "spatial/GridTestSupport.h"

namespace {

using MotionTest::Commands;

// Follows the use of an object from the mouse click down to the commands it launches. The fixture
// lays out the ground, a character and an object are put on it, MouseClicked is called with the
// click's flags, and the sequences in the manager are compared, mostly by their last command
// because the walk comes before it. A recorded click launches nothing and leaves its sequences in
// the character instead. Strikes and shots skip the click and go straight to Instruct.
class TestCharacter : public KRElementActorPC {
public:
    explicit TestCharacter(uint32_t type) { mulType = type; }
    uint16_t MyNumberIs() const override { return 0; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    // Only the first argument is kept: the tests expect 1 for an accepted click and 5 for a gun
    // that cannot be reached.
    void HeroSpeaking(uint16_t remark, uint16_t, uint16_t) override { mRemarks.push_back(remark); }
    // Answers from a plain pointer, so a test can put a character into a barrel without playing
    // the way in.
    KRElement* GetHidingBarrel() const override { return mpBarrel; }
    std::vector<uint16_t> mRemarks;
    KRElement* mpBarrel = nullptr;
};

struct Marker {
    uint16_t icon;
    bool running;
};
class RecordedTitbits : public KRTitbitsInterface {
public:
    ~RecordedTitbits() override { mpTitbitsInterface = nullptr; }
    bool AddTitbit(const QLGeoPoint3D&, uint16_t, KRtitbitKind, KRElement*, uint16_t value, KRElementActorPC*,
                   bool twin, int) override {
        // The value is the icon shown, and the twin flag tells whether the recorded action runs.
        mMarkers.push_back({value, twin});
        return true;
    }
    std::vector<Marker> mMarkers;
};

class ObjectUse : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // The yard; a room no door leads to; a pond and a lawn.
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 250);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        // The yard ends at y 250 and the room begins at 280, so the two do not touch and no route
        // joins them.
        mpRoom = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 150, 280, 250, 320);
        ASSERT_TRUE(mpGrid->AddSector(mpRoom, 0, true));
        auto* pond = GridTest::Rect<KRSectorMaterial>(KRsectorTypeMaterial, 300, 300, 400, 400);
        // The balloon test counts material 5 as water and the lawn's 2 as dry ground.
        pond->mulMaterial = 5;
        auto* lawn = GridTest::Rect<KRSectorMaterial>(KRsectorTypeMaterial, 100, 330, 200, 400);
        lawn->mulMaterial = 2;
        ASSERT_TRUE(mpGrid->AddSector(pond, 0, true));
        ASSERT_TRUE(mpGrid->AddSector(lawn, 0, true));
        // Comes last, when all four sectors are in the grid.
        ASSERT_TRUE(mpGrid->Finalize());
    }
    TestCharacter* Character(uint32_t type, QLGeoPoint2D at) {
        auto* character = new TestCharacter(type);
        mpEngine->marrayElements.InsertLast(character);
        character->mpFastFindGrid = mpGrid.get();
        character->mpSequenceManager = mpManager.get();
        MotionTest::AddBody(*character->mpSprite);
        character->mpSprite->mulPosture = 0;
        character->mpSprite->mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        character->mpSprite->SetPositionMap(at);
        character->mpSprite->ComputePositionAll();
        character->mpSprite->mpSector = mpGround;
        return character;
    }
    KRElementObject* Object(uint16_t type, QLGeoPoint2D at, uint32_t animation = 123) {
        KRElementObject* object = Make(type, at, animation);
        object->meAnimation = animation;
        object->mpSprite->mpSector = mpGround;
        return object;
    }
    // The commands of the sequences launched, one list each.
    std::vector<std::vector<uint32_t>> Launched() {
        std::vector<std::vector<uint32_t>> all;
        // The lists are copies in the manager's order, so a result taken before a later click
        // stays as it was and back() is the latest sequence.
        for (const KRSequence* sequence : mpManager->mlstSequences) all.push_back(Commands(*sequence));
        return all;
    }
    KRSectorMotionArea* mpGround = nullptr;
    KRSectorMotionArea* mpRoom = nullptr;
    KRrawInput mInput;
};

TEST_F(ObjectUse, ThePointerTellsTheKnifeAndTheBarrelApart) {
    const struct {
        uint16_t type;
        uint16_t cursor;
    } cases[] = {{8, 179}, {18, 254}, {20, 116}, {0, 116}};
    // The pointer is asked for without a character, so the type alone decides: 8 and 18 have one
    // of their own, while 20 and 0 share 116.
    for (const auto& c : cases) {
        const KRChange* change = Object(c.type, {50, 50})->MouseFocus(nullptr);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->muwPointer, c.cursor) << "type " << c.type;
    }
}

TEST_F(ObjectUse, AClickWalksOverAndUsesTheObjectWhileADoubleClickOnlyRuns) {
    TestCharacter* brannock = Character(KRelementTypeBrannock, {100, 100});
    KRElementObject* watch = Object(KRElementObject::kTypeWatch, {200, 100});
    EXPECT_EQ(watch->MouseClicked(mInput, {200, 100}, 0, brannock), nullptr);
    auto launched = Launched();
    ASSERT_EQ(launched.size(), 1u);
    // The commands before the last are the walk, whose length the test leaves open.
    EXPECT_EQ(launched[0].back(), 91u);
    EXPECT_EQ(brannock->mRemarks, std::vector<uint16_t>{1});

    // 0x08 is the flag of a double click.
    watch->MouseClicked(mInput, {200, 100}, 0x08, brannock);
    launched = Launched();
    ASSERT_GE(launched.size(), 1u);
    // Index 0 may still be the first click's sequence, which rightly ends in 91, so the search
    // begins behind it.
    for (size_t i = 1; i < launched.size(); ++i)
        EXPECT_NE(launched[i].back(), 91u) << "no second use is launched";
    EXPECT_EQ(brannock->mRemarks.size(), 1u);
}

TEST_F(ObjectUse, ARecordedDoubleClickKeepsARunningSeekAndTheUse) {
    RecordedTitbits titbits;
    TestCharacter* pellam = Character(KRelementTypePellam, {100, 100});
    KRElementObject* supply = Object(KRElementObject::kTypeHealingSupply, {200, 100});
    mInput.mubRecording = 1;
    supply->MouseClicked(mInput, {200, 100}, 0x08, pellam);
    // Recording covers a single click, which takes the flag back.
    EXPECT_EQ(mInput.mubRecording, 0);
    EXPECT_TRUE(Launched().empty());
    ASSERT_NE(pellam->mpQuickActionSequence, nullptr);
    const KRSequenceElement& seek = *pellam->mpQuickActionSequence->mlstElements[0];
    EXPECT_EQ(seek.meCommand, 81u);
    EXPECT_EQ(seek.meAnimation, 5u);
    EXPECT_EQ(seek.mpTarget, supply);
    // The way and the use are kept apart: the quick action holds the seek, and the use, here
    // command 125, waits in a sequence of its own. A recorded double click thus keeps the use that
    // an unrecorded one drops.
    ASSERT_NE(pellam->mpPostQuickSeekSequence, nullptr);
    EXPECT_EQ(pellam->mpPostQuickSeekSequence->mlstElements[0]->meCommand, 125u);
    ASSERT_EQ(titbits.mMarkers.size(), 1u);
    EXPECT_EQ(titbits.mMarkers[0].icon, 22);
    EXPECT_TRUE(titbits.mMarkers[0].running);
}

TEST_F(ObjectUse, TobinAndQuintaroManTheGunWithTheirOwnCommands) {
    KRElementObject* gun = Object(KRElementObject::kTypeGatling, {200, 100}, 0);
    const struct {
        uint32_t who;
        uint32_t command;
    } cases[] = {{KRelementTypeTobin, 61}, {KRelementTypeQuintaro, 129}};
    for (const auto& c : cases) {
        TestCharacter* character = Character(c.who, {100, 100});
        gun->MouseClicked(mInput, {200, 100}, 0, character);
        ASSERT_FALSE(Launched().empty());
        // The first character's sequence may still be in the manager, so the last command of the
        // latest sequence is read.
        EXPECT_EQ(Launched().back().back(), c.command);
        EXPECT_EQ(character->mRemarks, std::vector<uint16_t>{1});
    }
}

TEST_F(ObjectUse, AGunWhoseSeatsCannotBeReachedIsReportedAndRefused) {
    // The seat at the current direction lies off the ground; the rest
    // direction's seat lies in a room no door leads to.
    KRElementObject* gun = Object(KRElementObject::kTypeGatling, {200, 100}, 0);
    KRSprite& sprite = *gun->mpSprite;
    sprite.muwDirection = 3;
    gun->muwRestDirection = 0;
    // The rows of an animation follow one another by direction, from this one on. Copies are added
    // until all 16 directions exist, since the writes below would otherwise run past the end.
    const uint16_t first = sprite.marrayRowOfAnimation[0];
    while (sprite.marrayRows.Count() < first + 16) sprite.marrayRows.InsertLast(new KRspriteScript(*sprite.marrayRows[first]));
    for (int d = 0; d < 16; ++d) sprite.marrayRows[first + d]->mpointSpecial = QLGeoPoint2D(0, 0);
    // Seen from the gun at 200, 100 this seat lies at 1100, 100, far beyond the yard's edge at x
    // 500.
    sprite.marrayRows[first + 3]->mpointSpecial = QLGeoPoint2D(900, 0);
    // This one lies at 200, 300, inside the room that spans 150 to 250 by 280 to 320.
    sprite.marrayRows[first + 0]->mpointSpecial = QLGeoPoint2D(0, 200);
    gun->mpSprite->mpSector = mpRoom;
    TestCharacter* tobin = Character(KRelementTypeTobin, {100, 100});
    LogCapture log;
    gun->MouseClicked(mInput, {200, 100}, 0, tobin);
    // The refusal shows in three places: nothing is launched, the remark is 5 instead of 1, and
    // the log names the gun's map point.
    EXPECT_TRUE(Launched().empty());
    EXPECT_EQ(tobin->mRemarks, std::vector<uint16_t>{5});
    EXPECT_GT(log.Count("HALT STEHENBLEIBEN ! Gattling is not reachable (200.000000,100.000000) !"), 0u);
}

// A tether lying down (animation 1) is used from its use point: with G its
// ground point, M its map point and A its action point, a recorded seek
// stops |G - (M + A)| from it.
TEST_F(ObjectUse, ARecordedSeekOfALyingTetherStopsAtItsUsePoint) {
    TestCharacter* brannock = Character(KRelementTypeBrannock, {100, 100});
    KRElementObject* tether = Object(KRElementObject::kTypeTether, {200, 100});
    // Set after Object, which has put 123 there.
    tether->meAnimation = 1;
    KRSprite& sprite = *tether->mpSprite;
    sprite.mPosition3D = QLGeoVector3D(200, 110, 10);  // G - M = (0, 10)
    MotionTest::AddRows(sprite, 1);
    // The use point is read from the row of the current direction, so the rows for animation 1
    // have to exist first.
    sprite.marrayRows[sprite.marrayRowOfAnimation[1] + sprite.muwDirection]->mpointSpecial = QLGeoPoint2D(6, 4);
    mInput.mubRecording = 1;
    tether->MouseClicked(mInput, {200, 100}, 0, brannock);
    ASSERT_NE(brannock->mpQuickActionSequence, nullptr);
    const KRSequenceElement& seek = *brannock->mpQuickActionSequence->mlstElements[0];
    EXPECT_EQ(seek.meCommand, 81u);
    // M + A is 206, 104 and G is 200, 110, which leaves -6, 6 and a distance of about 8.49.
    EXPECT_NEAR(seek.mfDistance, std::hypot(-6.0f, 6.0f), 0.001f);
}

TEST_F(ObjectUse, LiraeInHerBarrelGetsOutAtOnceWithoutAWord) {
    KRElementObject* barrel = Object(KRElementObject::kTypeBarrel, {200, 100});
    TestCharacter* lirae = Character(KRelementTypeLirae, {200, 100});
    lirae->mpBarrel = barrel;
    barrel->MouseClicked(mInput, {200, 100}, 0, lirae);
    // A single sequence with nothing but 146: no walk comes before it, unlike the other uses.
    ASSERT_EQ(Launched().size(), 1u);
    EXPECT_EQ(Launched()[0], std::vector<uint32_t>{146});
    EXPECT_TRUE(lirae->mRemarks.empty());
    // With the pointer cleared the same click on the same barrel ends in 145, so the hiding place
    // alone makes the difference.
    lirae->mpBarrel = nullptr;
    barrel->MouseClicked(mInput, {200, 100}, 0, lirae);
    ASSERT_EQ(Launched().size(), 2u);
    EXPECT_EQ(Launched()[1].back(), 145u);
}

TEST_F(ObjectUse, ObjectsTakeTheStrikeAndShotsTheirTypeAllows) {
    KRElementObject* snake = Object(KRElementObject::kTypeSnake, {50, 50}, 7);
    KRElementObject* card = Object(KRElementObject::kTypeCard, {60, 60});
    const struct {
        KRElementObject* object;
        uint32_t command;
        int result;
        uint32_t animation;
    } cases[] = {{card, 47, 0, 123}, {card, 52, 0, 123}, {snake, 17, 1, 125}, {snake, 49, 1, 33}};
    // The cases share two objects and run in this order: the snake strikes first and is shot last,
    // and each animation carries over into the next case.
    for (const auto& c : cases) {
        KRSequenceElement element;
        element.AsQuickSequence(0, static_cast<KRcommand>(c.command), c.object, 0, false,
                                KRSequenceElement::kNoAnimation, false);
        // The result and the state go together, 1 with done and 0 with failed, and a refused
        // command leaves the card's animation at 123.
        EXPECT_EQ(c.object->Instruct(&element), c.result) << c.command;
        EXPECT_EQ(element.meState, c.result ? KRsequenceStateDone : KRsequenceStateFailed) << c.command;
        EXPECT_EQ(c.object->meAnimation, c.animation) << c.command;
    }
}

TEST_F(ObjectUse, ABalloonShotDownIsLostOnlyOverWater) {
    const struct {
        QLGeoVector3D at;
        bool lost;
    } cases[] = {{{350, 350, 80}, true}, {{150, 350, 80}, false}, {{-600, 350, 80}, false}};
    for (const auto& c : cases) {
        auto* balloon = Make<KRElementProjectile>(KRElementObject::kTypeBalloon, {50, 50});
        // The ground beneath counts and not the map point: 350, 350 lies in the pond, whereas 80
        // up its map point would be at y 270 and miss it. The third place is off the level and has
        // no material at all.
        balloon->mpSprite->mPosition3D = c.at;
        // Starts at the opposite of what is expected, so either outcome requires Instruct to write
        // it.
        balloon->mbLostInWater = c.lost ? 0 : 1;
        KRSequenceElement shot;
        shot.AsQuickSequence(0, static_cast<KRcommand>(47), balloon, 0, false, KRSequenceElement::kNoAnimation, false);
        EXPECT_EQ(balloon->Instruct(&shot), 1);
        EXPECT_EQ(balloon->meAnimation, 129u);
        EXPECT_EQ(balloon->mbLostInWater, c.lost ? 1 : 0) << c.at.x;
    }
}

}  // namespace
