// The NPC as a body: the notices at a fall's end, what a building shows
// when Brannock or Quintaro enters, focus by mode, the pointer over a body
// and the click that picks it up.
#include <gtest/gtest.h>

#include "NPCTestSupport.h"
#include "PlacedElement.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRChange.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/sprite/KRSprite.h"

namespace {

// A player character whose transport answers come from a flag the test sets. Both transport
// questions read the same flag, so a test cannot make one true without the other.
class Character : public Placed<KRElementActorPC> {
public:
    using Placed<KRElementActorPC>::Placed;
    uint16_t MyNumberIs() const override { return 0; }
    bool IsTransporting() const override { return mbTransporting; }
    bool IsDoubleTransporting() const override { return mbTransporting; }
    bool mbTransporting = false;
};

class KRElementActorNPCClickTest : public NPCTest {
protected:
    // Puts a new character of the given type among the engine's elements. Each call makes a fresh
    // one, so sequences or flags set on an earlier carrier do not carry over.
    Character* Carrier(uint32_t type) {
        auto* character = new Character(type);
        mpEngine->marrayElements.InsertLast(character);
        return character;
    }
    // An NPC knocked down: lying in idle animation 211.
    Brain* Body() {
        // Both fields are set together because the tests tell a body from a standing NPC; one left
        // as NPC() makes it is refused wherever a body is needed.
        Brain* npc = NPC();
        npc->mbUnconscious = 1;
        npc->meIdleAnimation = 211;
        return npc;
    }
    // Find gives an index, negative when the body is absent, so an entry at index 0 must count as
    // noticed too.
    static bool Notices(const Brain* npc, Brain* body) { return npc->mlistComradesToNotice.Find(body) >= 0; }
};

TEST_F(KRElementActorNPCClickTest, AnUnconsciousNPCAtAFallsEndIsNoticedByTheOthers) {
    Brain* fallen = NPC();
    Brain* other = NPC();
    Brain* third = NPC();
    // Hurt on a lift while standing elsewhere: the fall ends at once.
    KROrder order;
    order.meKind = 226;
    KRElementActorHuman& body = *fallen;
    fallen->mbNewOrder = 1;
    body.Execute(&order);
    EXPECT_FALSE(Notices(other, fallen)) << "a conscious NPC asks nothing";
    fallen->mbUnconscious = 1;
    // The order is marked new again, so the second run differs from the first in the NPC's
    // consciousness alone.
    fallen->mbNewOrder = 1;
    body.Execute(&order);
    EXPECT_TRUE(Notices(other, fallen));
    EXPECT_TRUE(Notices(third, fallen));
    EXPECT_FALSE(Notices(fallen, fallen));

    // After a hurt fall any NPC is noticed again; a plain human asks nothing.
    KRElementActorHuman& hurt = *third;
    // This NPC was never knocked out in the test, so the second notice cannot depend on
    // unconsciousness as the one at the fall's end does.
    hurt.NoticeMeAgain();
    EXPECT_TRUE(Notices(other, third));
    auto* human = new Placed<KRElementActorHuman>(KRelementTypeHuman);
    mpEngine->marrayElements.InsertLast(human);
    // Unconscious like the fallen NPC above, so what keeps this one out of the lists is that it is
    // a plain human.
    human->mbUnconscious = 1;
    human->FallEndNotices();
    human->NoticeMeAgain();
    // The two are the fallen NPC and the third one. Either call on the plain human adding an entry
    // would make it three.
    EXPECT_EQ(other->mlistComradesToNotice.Count(), 2);
}

// What an NPC holds falls with it: at the fall's end it lies where the NPC
// fell, in play again and at rest, and the NPC holds nothing.
TEST_F(KRElementActorNPCClickTest, WhatAFallenNPCHeldLiesWhereItFell) {
    Brain* fallen = NPC();
    // The object is given no position of its own, so finding it at (150, 120) shows that it took
    // the NPC's.
    fallen->mpSprite->SetPositionMap(QLGeoPoint2D(150, 120));
    fallen->mpSprite->ComputePositionAll();
    auto* held = new Placed<KRElementObject>(KRelementTypeObject);
    mpEngine->marrayElements.InsertLast(held);
    // Out of play and in animation 7, the object starts with values unlike the expected 1 and 123,
    // so the checks below cannot pass unless the fall changes them.
    held->mbInPlay = 0;
    held->SetObjectAnimation(7);
    // The pointer and the flag together say that the NPC holds something, and the fall's end has
    // to clear both.
    fallen->mpCarriedObject = held;
    fallen->mbCarryingObject = 1;
    KROrder order;
    order.meKind = 226;
    fallen->mbNewOrder = 1;
    static_cast<KRElementActorHuman&>(*fallen).Execute(&order);
    EXPECT_EQ(held->mpSprite->mPositionMap, QLGeoPoint2D(150, 120));
    EXPECT_EQ(held->mbInPlay, 1);
    EXPECT_EQ(held->GetObjectAnimation(), 123u);
    EXPECT_EQ(fallen->mpCarriedObject, nullptr);
    EXPECT_EQ(fallen->mbCarryingObject, 0);
}

// Six occupants start hidden, and the flags are read back after each entry. Someone who is not a
// carrier comes first and must reveal nobody; then Brannock and Quintaro must each reveal the same
// three: the knocked-out human, the corpse and the stabbed NPC.
TEST_F(KRElementActorNPCClickTest, BrannockOrQuintaroEnteringShowsTheBodiesInside) {
    KRSectorBuilding house;
    auto* knockedOut = new Placed<KRElementActorHuman>(KRelementTypeHuman);
    mpEngine->marrayElements.InsertLast(knockedOut);
    knockedOut->mbUnconscious = 1;
    auto* carried = new Placed<KRElementActorHuman>(KRelementTypeHuman);
    mpEngine->marrayElements.InsertLast(carried);
    carried->mbUnconscious = 1;
    // Unconscious like the first occupant, but action state 6 marks this one as being carried, so
    // it stays hidden.
    carried->meActionState = 6;
    Brain* corpse = NPC();
    corpse->mswLifePoints = 0;
    corpse->mbCorpseInBuilding = 1;
    Brain* stabbed = NPC(KRelementTypeVillain);
    KRElementProjectile knife;
    // The knife alone qualifies this NPC: the test neither kills it nor knocks it out.
    stabbed->mpKnife = &knife;
    Brain* awake = NPC();
    Brain* lying = NPC();
    lying->mbUnconscious = 1;
    // Unconscious as well, yet with animation 14 this NPC is expected to stay hidden.
    lying->mpSprite->mulAnimation = 14;
    for (KRElementActor* occupant : {static_cast<KRElementActor*>(knockedOut), static_cast<KRElementActor*>(carried),
                                     static_cast<KRElementActor*>(corpse), static_cast<KRElementActor*>(stabbed),
                                     static_cast<KRElementActor*>(awake), static_cast<KRElementActor*>(lying)}) {
        occupant->mbShown = 0;
        house.mlistOccupants.InsertLast(occupant);
    }
    // Captures by reference, so each call reads the flags as they are then. The six columns follow
    // the order in which the occupants were added.
    auto shown = [&] {
        return std::vector<int>{knockedOut->mbShown, carried->mbShown, corpse->mbShown,
                                stabbed->mbShown,    awake->mbShown,   lying->mbShown};
    };
    house.Enter(Carrier(KRelementTypePellam));
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 0, 0, 0})) << "only the two who carry bodies";
    for (uint32_t type : {KRelementTypeBrannock, KRelementTypeQuintaro}) {
        // Hides everyone again, otherwise Quintaro's round would pass on what Brannock's entry had
        // already shown.
        for (KRElementActor* occupant : house.mlistOccupants) occupant->mbShown = 0;
        house.Enter(Carrier(type));
        EXPECT_EQ(shown(), (std::vector<int>{1, 0, 1, 1, 0, 0})) << type;
    }
    // The knife is a local and ends with this test, so the NPC must not keep pointing to it.
    stabbed->mpKnife = nullptr;
    house.mlistOccupants.Destroy();
}

// One carrier condition is changed at a time, then a table checks the modes by the NPC's state,
// then the watch mode. Brannock's transport flag stays set from the middle on, so the later
// acceptances also show that full hands do not matter to those modes.
TEST_F(KRElementActorNPCClickTest, FocusByModeWaitsForABodyAndTheRightCarrier) {
    Character* brannock = Carrier(KRelementTypeBrannock);
    Character* quintaro = Carrier(KRelementTypeQuintaro);
    Character* pellam = Carrier(KRelementTypePellam);
    Brain* body = Body();
    Brain* standing = NPC();
    const auto use = static_cast<KRfocus>(1);
    EXPECT_TRUE(body->AcceptsFocus(brannock, use));
    EXPECT_TRUE(body->AcceptsFocus(quintaro, static_cast<KRfocus>(4)));
    EXPECT_FALSE(body->AcceptsFocus(pellam, use));
    EXPECT_FALSE(body->AcceptsFocus(nullptr, use));
    EXPECT_FALSE(standing->AcceptsFocus(brannock, use)) << "not lying as a body";
    brannock->mbTransporting = true;
    EXPECT_FALSE(body->AcceptsFocus(brannock, use)) << "Brannock carries something";
    quintaro->mbTransporting = true;
    EXPECT_TRUE(body->AcceptsFocus(quintaro, use)) << "Quintaro with one body on his back";
    // The flag answers yes to double transport as well, and Quintaro was still accepted with it;
    // posture 11 is what makes him refuse a further body.
    quintaro->mpSprite->mulPosture = 11;
    EXPECT_FALSE(body->AcceptsFocus(quintaro, use)) << "Quintaro already carrying two";

    // Dead, knocked out, awake: modes 3, 5, 11 and 12.
    Brain* dead = NPC();
    dead->mpSprite->mulPosture = 14;
    dead->mswLifePoints = 0;
    struct Case {
        uint32_t mode;
        bool dead, body, standing;
    };
    // Modes 3 and 5 take the living, lying or standing; 11 takes the body alone, 12 the standing
    // NPC alone, and 13 none of the three.
    for (const Case& c : {Case{3, false, true, true}, Case{5, false, true, true}, Case{11, false, true, false},
                          Case{12, false, false, true}, Case{13, false, false, false}}) {
        EXPECT_EQ(dead->AcceptsFocus(brannock, static_cast<KRfocus>(c.mode)), c.dead) << c.mode;
        EXPECT_EQ(body->AcceptsFocus(brannock, static_cast<KRfocus>(c.mode)), c.body) << c.mode;
        EXPECT_EQ(standing->AcceptsFocus(brannock, static_cast<KRfocus>(c.mode)), c.standing) << c.mode;
    }

    // The watch: an NPC with a view; bodies only with the debug display.
    standing->mView.mubViewStatus = 0;
    EXPECT_FALSE(standing->AcceptsFocus(brannock, KRfocusWatch));
    standing->mView.mubViewStatus = 2;
    EXPECT_TRUE(standing->AcceptsFocus(brannock, KRfocusWatch));
    EXPECT_FALSE(body->AcceptsFocus(brannock, KRfocusWatch));
    KRArtificialIntelligence::mbDebugDisplay = 1;
    EXPECT_TRUE(body->AcceptsFocus(brannock, KRfocusWatch));
    // The flag is static, so it is cleared before the other debug flag is tried; each must be
    // enough by itself, and neither may leak into later tests.
    KRArtificialIntelligence::mbDebugDisplay = 0;
    gGlobalOptions.mbDebugOverlay = 1;
    EXPECT_TRUE(body->AcceptsFocus(brannock, KRfocusWatch)) << "the game's debug display too";
    gGlobalOptions.mbDebugOverlay = 0;

    // Hidden or carried: never.
    standing->mbShown = 0;
    EXPECT_FALSE(standing->AcceptsFocus(brannock, static_cast<KRfocus>(0)));
    body->mpSprite->mulPosture = 6;
    EXPECT_FALSE(body->AcceptsFocus(brannock, static_cast<KRfocus>(0)));
}

TEST_F(KRElementActorNPCClickTest, TheMirrorTakesAnNPCByItsEyes) {
    Brain* npc = NPC();
    npc->mpSprite->SetPositionMap(QLGeoPoint2D(100, 100));
    npc->mpSprite->ComputePositionAll();
    QLGeoPoint3D eyes;
    npc->ComputeEyesPoint(eyes, 15);
    // Height moves a point up the screen, so the map spot of the eyes is y less z.
    const QLGeoPoint2D spot(eyes.x, eyes.y - eyes.z);
    EXPECT_TRUE(npc->IsFocusable(spot, nullptr, KRfocusMirror));
    // The reach is a box, not a circle: 15 aside and 15 up is about 21 away and still accepted,
    // while 16 straight down is refused.
    EXPECT_TRUE(npc->IsFocusable(QLGeoPoint2D(spot.x + 15, spot.y - 15), nullptr, KRfocusMirror));
    EXPECT_FALSE(npc->IsFocusable(QLGeoPoint2D(spot.x, spot.y + 16), nullptr, KRfocusMirror));
}

TEST_F(KRElementActorNPCClickTest, ThePointerOverABodyShowsTheKnifeToBrannockOnly) {
    Character* brannock = Carrier(KRelementTypeBrannock);
    Character* quintaro = Carrier(KRelementTypeQuintaro);
    Brain* body = Body();
    EXPECT_EQ(NPC()->MouseFocus(brannock), nullptr) << "not a body";
    EXPECT_EQ(body->MouseFocus(nullptr), nullptr);
    // Stops the test here on null, since the next line reads through the pointer.
    ASSERT_NE(body->MouseFocus(brannock), nullptr);
    EXPECT_EQ(body->MouseFocus(brannock)->muwPointer, 116);
    KRElementProjectile knife;
    body->mpKnife = &knife;
    EXPECT_EQ(body->MouseFocus(brannock)->muwPointer, 179);
    EXPECT_EQ(body->MouseFocus(quintaro)->muwPointer, 116);
    body->mpKnife = nullptr;
}

// A recorded click fills two sequences: the quick action whose first element goes to the body, and
// the one kept for after the seek, which starts with the pick-up. The knife changes Brannock's
// command from 79 to 95; Quintaro keeps 79 despite it, with parameter 0xFFFF.
TEST_F(KRElementActorNPCClickTest, ARecordedClickSeeksTheBodyThenPicksItUp) {
    Brain* body = Body();
    KRElementProjectile knife;
    struct Case {
        uint32_t type;
        bool knife;
        uint32_t command;
        uint16_t parameter;
    };
    for (const Case& c : {Case{KRelementTypeBrannock, false, 79, 0}, Case{KRelementTypeBrannock, true, 95, 0},
                          Case{KRelementTypeQuintaro, true, 79, 0xFFFF}}) {
        Character* carrier = Carrier(c.type);
        body->mpKnife = c.knife ? &knife : nullptr;
        KRrawInput input;
        input.mubRecording = 1;
        body->MouseClicked(input, QLGeoPoint2D(), 0, carrier);
        // Recording the click uses up the recording state. The refused click at the end leaves it
        // at 1.
        EXPECT_EQ(input.mubRecording, 0);
        ASSERT_NE(carrier->mpQuickActionSequence, nullptr);
        const KRSequenceElement* seek = carrier->mpQuickActionSequence->mlstElements[0];
        EXPECT_EQ(seek->meCommand, static_cast<KRcommand>(81));
        EXPECT_EQ(seek->mpTarget, body);
        ASSERT_NE(carrier->mpPostQuickSeekSequence, nullptr);
        const KRSequenceElement* pickUp = carrier->mpPostQuickSeekSequence->mlstElements[0];
        EXPECT_EQ(pickUp->meCommand, static_cast<KRcommand>(c.command)) << c.type;
        EXPECT_EQ(pickUp->mpSubject, carrier);
        EXPECT_EQ(pickUp->mpTarget, body);
        EXPECT_EQ(pickUp->muwParameter1, c.parameter) << c.type;
    }
    body->mpKnife = nullptr;

    // Not a body: nothing recorded.
    Character* brannock = Carrier(KRelementTypeBrannock);
    KRrawInput input;
    input.mubRecording = 1;
    NPC()->MouseClicked(input, QLGeoPoint2D(), 0, brannock);
    EXPECT_EQ(brannock->mpQuickActionSequence, nullptr);
    EXPECT_EQ(input.mubRecording, 1);
}

}  // namespace
