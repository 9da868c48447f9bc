// Another squad member ordered onto a character: Pellam walks over and
// heals it (then it stands up), the carriers walk over and pick it up, a
// double click runs, and a quick action being recorded keeps the seek and
// the interaction instead of launching them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../actors/MotionTestSupport.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

using MotionTest::Commands;

// The type is set on construction because a click is answered by the type of the selected
// character: the same class plays healer, carrier and patient.
class TestCharacter : public KRElementActorPC {
public:
    explicit TestCharacter(uint32_t type) { mulType = type; }
    uint16_t MyNumberIs() const override { return 0; }
};

class PCMouseTest : public MotionFixture {
protected:
    // Characters are wired by hand like game elements, but the sector is the one the test passes
    // in. Two characters given the same sector can reach each other; with two separate ones there
    // is no way between them.
    TestCharacter* Character(uint32_t type, QLGeoPoint2D at, KRSector* sector) {
        auto* character = new TestCharacter(type);
        mpEngine->marrayElements.InsertLast(character);
        character->mpFastFindGrid = mpGrid.get();
        character->mpSequenceManager = mpManager.get();
        MotionTest::AddBody(*character->mpSprite);
        character->mpSprite->mulPosture = 0;
        character->mpSprite->mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        character->mpSprite->SetPositionMap(at);
        character->mpSprite->ComputePositionAll();
        character->mpSprite->mpSector = sector;
        return character;
    }
    // The fixture owns the sectors. They are held by pointer, so an address handed out earlier
    // stays valid when the vector grows.
    KRSectorMotionArea* Area() {
        mAreas.push_back(std::make_unique<KRSectorMotionArea>());
        return mAreas.back().get();
    }
    // The commands of the sequence launched, or none.
    std::vector<uint32_t> Launched() {
        // Reads the whole sequence of the first waiting element, not just that element. The list
        // is not emptied between clicks, so a test that expects nothing must ask before the click
        // that launches something.
        if (mpManager->mlstToGo.IsEmpty()) return {};
        return Commands(*mpManager->mlstToGo[0]->mpSequence);
    }
    // Needs a launched sequence: it indexes the first waiting element without looking whether
    // there is one, so tests assert on Launched first.
    const KRSequenceElement& Last() {
        const KRSequence& sequence = *mpManager->mlstToGo[0]->mpSequence;
        return *sequence.mlstElements[sequence.mlstElements.Count() - 1];
    }

    std::vector<std::unique_ptr<KRSectorMotionArea>> mAreas;
    KRrawInput mInput;
};

TEST_F(PCMouseTest, PellamWalksOverHealsAndTheCharacterStandsUp) {
    KRSectorMotionArea* room = Area();
    TestCharacter* pellam = Character(KRelementTypePellam, {10, 10}, room);
    TestCharacter* wounded = Character(KRelementTypeTobin, {60, 10}, room);
    EXPECT_EQ(wounded->MouseClicked(mInput, {60, 10}, 0, pellam), nullptr);
    const std::vector<uint32_t> commands = Launched();
    ASSERT_GE(commands.size(), 3u);
    // How many commands the walk takes is left open; only the last two are fixed. They are
    // therefore read from the end: the heal, then the standing up.
    EXPECT_EQ(commands[commands.size() - 2], 116u);
    EXPECT_EQ(commands.back(), 70u);
    const KRSequenceElement& stand = Last();
    EXPECT_EQ(stand.mpSubject, wounded);
    EXPECT_EQ(stand.mpTarget, nullptr);
    const KRSequenceElement& heal = *mpManager->mlstToGo[0]->mpSequence->mlstElements[static_cast<int>(commands.size()) - 2];
    EXPECT_EQ(heal.mpSubject, pellam);
    EXPECT_EQ(heal.mpTarget, wounded);
    // The standing up has the wounded character as its subject but sits one step later in the same
    // sequence, so it waits for the heal to be done.
    EXPECT_EQ(stand.muwStep, heal.muwStep + 1);
    EXPECT_FALSE(pellam->CanHeroSay(1)) << "Pellam acknowledged";
}

TEST_F(PCMouseTest, PellamWithNoWayThereSaysSoAndNothingIsLaunched) {
    TestCharacter* pellam = Character(KRelementTypePellam, {10, 10}, Area());
    TestCharacter* wounded = Character(KRelementTypeTobin, {300, 10}, Area());
    wounded->MouseClicked(mInput, {300, 10}, 0, pellam);
    EXPECT_TRUE(Launched().empty());
    // A remark that has just been spoken cannot be said again at once, and the test uses that to
    // see which one was chosen: 5 is taken, while 1, the acknowledgement, is still free.
    EXPECT_FALSE(pellam->CanHeroSay(5));
    EXPECT_TRUE(pellam->CanHeroSay(1));
}

TEST_F(PCMouseTest, TheCarriersPickUpWithoutStandingUpAndOthersDoNothing) {
    KRSectorMotionArea* room = Area();
    TestCharacter* body = Character(KRelementTypeYsolde, {60, 10}, room);
    TestCharacter* brannock = Character(KRelementTypeBrannock, {10, 10}, room);
    TestCharacter* tobin = Character(KRelementTypeTobin, {10, 20}, room);
    body->MouseClicked(mInput, {60, 10}, 0, tobin);
    EXPECT_TRUE(Launched().empty());
    // The refusals come first, Tobin by his type and Brannock by his posture. Only then is the
    // posture set back to 0, so the last click differs from the one before in that alone.
    brannock->mpSprite->mulPosture = 11;  // carrying a body already
    body->MouseClicked(mInput, {60, 10}, 0, brannock);
    EXPECT_TRUE(Launched().empty());
    brannock->mpSprite->mulPosture = 0;
    body->MouseClicked(mInput, {60, 10}, 0, brannock);
    ASSERT_FALSE(Launched().empty());
    EXPECT_EQ(Launched().back(), 79u);
    EXPECT_EQ(Last().mpTarget, body);
}

TEST_F(PCMouseTest, ADoubleClickRunsUnlessRecording) {
    KRSectorMotionArea* room = Area();
    TestCharacter* pellam = Character(KRelementTypePellam, {10, 10}, room);
    TestCharacter* wounded = Character(KRelementTypeTobin, {60, 10}, room);
    // The posture is chosen so that running leaves a trace, idle animation 19. The double click
    // itself launches no new sequence, so there would be nothing else to observe.
    pellam->mpSprite->mulPosture = 1;  // crouching: running changes the idle animation
    wounded->MouseClicked(mInput, {60, 10}, 0x08, pellam);
    EXPECT_EQ(pellam->meIdleAnimation, 19u);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(PCMouseTest, RecordingKeepsTheSeekAndTheHealAsPellamsQuickAction) {
    KRSectorMotionArea* room = Area();
    TestCharacter* pellam = Character(KRelementTypePellam, {10, 10}, room);
    TestCharacter* wounded = Character(KRelementTypeTobin, {60, 10}, room);
    wounded->mpSprite->muwLevel = 0;
    mInput.mubRecording = 1;
    wounded->MouseClicked(mInput, {60, 10}, 0x08, pellam);
    EXPECT_EQ(mInput.mubRecording, 0) << "the recording is over";
    EXPECT_TRUE(Launched().empty());
    ASSERT_NE(pellam->mpQuickActionSequence, nullptr);
    // The action is kept in two parts: the walk, as one seek command holding point and sector, and
    // the interaction to follow it. Only the second part names the wounded character as target.
    EXPECT_EQ(Commands(*pellam->mpQuickActionSequence), std::vector<uint32_t>{81});
    const KRSequenceElement& seek = *pellam->mpQuickActionSequence->mlstElements[0];
    EXPECT_EQ(seek.mpSubject, pellam);
    EXPECT_EQ(seek.mPoint, QLGeoPoint2D(60, 10));
    EXPECT_EQ(seek.mpSector, room);
    EXPECT_EQ(seek.meAnimation, 5u) << "a double click records a run";
    ASSERT_NE(pellam->mpPostQuickSeekSequence, nullptr);
    EXPECT_EQ(Commands(*pellam->mpPostQuickSeekSequence), std::vector<uint32_t>{116});
    EXPECT_EQ(pellam->mpPostQuickSeekSequence->mlstElements[0]->mpTarget, wounded);
    // Recording again replaces both.
    mInput.mubRecording = 1;
    wounded->MouseClicked(mInput, {60, 10}, 0, pellam);
    EXPECT_EQ(pellam->mpQuickActionSequence->mlstElements[0]->meAnimation, 3u);
}

}  // namespace
