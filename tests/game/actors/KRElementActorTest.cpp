// The actor's data: construction and deletion in the engine's list, the
// state queries, and its layer of the saved record.
#include <cstring>
#include <memory>

#include "ActorTestSupport.h"
#include "LogCapture.h"

namespace {

using KRElementActorTest = ActorTest;

// Offsets in the record of a version with the last-order identifier.
constexpr size_t kDistance = 19, kDistanceAgain = 25, kMenacer = 77, kPostSeek = 101, kPointCount = 102;

// Stores the value with its lowest byte first, so 0x0102 becomes 02 01 00 00. The vector is not
// grown, so the caller must leave four bytes from the given offset.
void PutU32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies the four bytes instead of casting the pointer, because the offsets used here, 19 and 25,
// are not aligned for a float. At least four bytes must remain from the offset.
float FloatAt(const Bytes& bytes, size_t at) {
    float value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

TEST_F(KRElementActorTest, ConstructionSetsTheDefaultsAndJoinsTheEngine) {
    // The changed flag is cleared first, so finding it set below can only come from the actor
    // joining the list.
    mpEngine->marrayActors.SetChanged(false);
    auto* actor = Make<Placed<KRElementActor>>(KRelementTypeActor);
    EXPECT_EQ(mpEngine->marrayActors.Count(), 1);
    EXPECT_EQ(mpEngine->marrayActors[0], actor);
    EXPECT_TRUE(mpEngine->marrayActors.IsChanged());
    EXPECT_EQ(actor->mpPathFinder, mpEngine->mpPathFinder);
    EXPECT_EQ(actor->mlLastOrderID, -1);
    EXPECT_EQ(actor->mubHitProbability, 255);
    EXPECT_EQ(actor->mbSelectable, 1);
    EXPECT_EQ(actor->mbNewOrder, 1);
    EXPECT_EQ(actor->mMaterialCheckPoint, QLGeoPoint2D(19841984.0f, 19841984.0f));
    EXPECT_EQ(actor->mpRunningElement, nullptr);
}

// Deletes the middle of three actors, which shows that the list closes the gap and keeps its
// order: c moves from index 2 to index 1 and a stays at 0.
TEST_F(KRElementActorTest, DeletingOneActorLeavesTheOthersListed) {
    auto* a = new TestActor;
    auto* b = new TestActor;
    auto* c = new TestActor;
    mpEngine->marrayActors.SetChanged(false);
    delete b;
    ASSERT_EQ(mpEngine->marrayActors.Count(), 2);
    EXPECT_EQ(mpEngine->marrayActors[0], a);
    EXPECT_EQ(mpEngine->marrayActors[1], c);
    EXPECT_TRUE(mpEngine->marrayActors.IsChanged());
    delete a;
    delete c;
    EXPECT_EQ(mpEngine->marrayActors.Count(), 0);
}

TEST_F(KRElementActorTest, StateQueries) {
    TestActor* actor = Make();
    EXPECT_EQ(actor->GetCommand(), KRcommandIdle);
    KRSequenceElement* running = Command(actor, KRcommandPassDoor);
    // The element belongs to the test, and the actor only gets a bare pointer to it. That pointer
    // has to be cleared before this owner deletes the element at the end of the test.
    std::unique_ptr<KRSequenceElement> owner(running);
    actor->mpRunningElement = running;
    EXPECT_EQ(actor->GetCommand(), KRcommandPassDoor);
    EXPECT_TRUE(actor->IsVeryVeryBusy()) << "passing a door";
    // With the door command gone the actor counts as free again, so the posture set next is the
    // only reason left for the busy answer.
    running->meCommand = KRcommandMove;
    EXPECT_FALSE(actor->IsVeryVeryBusy());
    actor->mpSprite->mulPosture = 8;
    EXPECT_TRUE(actor->IsVeryVeryBusy()) << "in the air";
    actor->mpRunningElement = nullptr;

    // The actor stands at (100, 100).
    struct Goal {
        QLGeoPoint2D goal;
        bool moving;
    };
    // A goal of (0, 0) counts as no goal, and a goal equal to the position means the actor has
    // arrived. Only the third case, 30 to the right of the actor, is motion.
    for (const Goal& g : {Goal{{0, 0}, false}, Goal{{100, 100}, false}, Goal{{130, 100}, true}}) {
        actor->mpSprite->mGoalMap = g.goal;
        EXPECT_EQ(actor->IsInMotion(), g.moving) << g.goal.x;
    }

    actor->meIdleAnimation = 84;
    // Not every animation is accepted: 2 leaves the 84 in place, while 117 replaces it.
    actor->SetInitialAnimation(2);
    EXPECT_EQ(actor->meIdleAnimation, 84u);
    actor->SetInitialAnimation(117);
    EXPECT_EQ(actor->meIdleAnimation, 117u);

    actor->SetStates(KRpostureDead, 0);
    // Posture and action state are handled separately. The request for posture 0 is dropped
    // because the actor is dead, yet the action state 6 of the same call is taken.
    actor->SetStates(0, 6);
    EXPECT_EQ(actor->GetPosture(), 14u) << "the dead keep their posture";
    EXPECT_EQ(actor->meActionState, 6u);
}

TEST_F(KRElementActorTest, TheMoveBoxOnTheMapIsThePostureBoxAtThePosition) {
    TestActor* actor = Make();
    KRSprite& sprite = *actor->mpSprite;
    sprite.mMoveBox = QLGeoBoundingBox2D(-8.0f, -3.0f, 8.0f, 3.0f);
    sprite.mAlternateMoveBox = QLGeoBoundingBox2D(-12.0f, -2.0f, 12.0f, 2.0f);
    sprite.SetPositionMap(QLGeoPoint2D(100.0f, 50.0f));
    // The box is worked out at each call from the sprite's current posture and position, so the
    // same interface pointer gives the other box after the posture changes. Upright, the left edge
    // is -8 + 100 = 92 and the top is -3 + 50 = 47; in posture 2 they are -12 + 100 = 88 and -2 +
    // 50 = 48.
    const KRActorInterface* asPathFinderSeesIt = KRActorInterfaceOf(actor);
    QLGeoBoundingBox2D box = asPathFinderSeesIt->GetMoveBoxMap();
    EXPECT_EQ(box.GetMin(), QLGeoPoint2D(92.0f, 47.0f));
    EXPECT_EQ(box.GetMax(), QLGeoPoint2D(108.0f, 53.0f));
    sprite.SetPosture(static_cast<KRposture>(2));
    box = asPathFinderSeesIt->GetMoveBoxMap();
    EXPECT_EQ(box.GetMin(), QLGeoPoint2D(88.0f, 48.0f)) << "lying, the other box";
    EXPECT_EQ(box.GetMax(), QLGeoPoint2D(112.0f, 52.0f));
}

TEST_F(KRElementActorTest, UnderAttackWhenAnNPCAttacksIt) {
    TestActor* actor = Make();
    TestActor* other = Make();
    EXPECT_FALSE(actor->IsUnderAttack()) << "no NPC at all";
    TestNPC* npc = Make<TestNPC>();
    // The query looks for attackers in the engine's NPC list, so the NPC has to be in it before
    // the cases run.
    mpEngine->mlistNPC.InsertLast(npc);
    // The attacking substates of its AI (states 10 and 5 hold them).
    struct Case {
        uint32_t state, substate;
        const KRElement* target;
        bool attacked;
    };
    // State, substate and target must all match. Substate 153 in state 10 is no attack, nor is 194
    // in state 5, and an attacking substate such as 156 counts only when the target is this very
    // actor.
    const Case cases[] = {
        {10, 152, actor, true},  {10, 156, actor, true},  {10, 157, actor, true},   {10, 175, actor, true},
        {10, 176, actor, true},  {10, 178, actor, true},  {5, 194, actor, false},   {10, 153, actor, false},
        {10, 156, other, false}, {10, 156, nullptr, false},
    };
    for (const Case& c : cases) {
        npc->mulAIState = c.state;
        npc->mulSubstate = c.substate;
        npc->mpTarget = c.target;
        EXPECT_EQ(actor->IsUnderAttack(), c.attacked) << c.substate;
    }
}

// --- the record ---------------------------------------------------------------------

class ActorRecord : public ActorTest {
protected:
    // The actor layer's bytes: the whole record less the element's.
    Bytes Layer(KRElementActor* actor, int32_t version = kVersion) {
        // The element's layer is written last, so cutting its length off the end of the whole
        // record leaves the actor's own bytes. If the actor ever wrote anything after calling the
        // base class, this helper would cut at the wrong place.
        const Bytes whole = Written([&](QLFile& f) { return actor->Serialize(f); }, version);
        const Bytes element = Written([&](QLFile& f) { return actor->KRElement::Serialize(f); }, version);
        EXPECT_GE(whole.size(), element.size());
        return Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(element.size()));
    }
    Bytes Whole(KRElementActor* actor, int32_t version = kVersion) {
        return Written([&](QLFile& f) { return actor->Serialize(f); }, version);
    }
    bool Read(KRElementActor* actor, const Bytes& bytes, int32_t version = kVersion) {
        return ReadBack(bytes, [&](QLFile& f) { return actor->Serialize(f); }, version);
    }
};

TEST_F(ActorRecord, ItsSizeByVersion) {
    TestActor* actor = Make();
    actor->mlLastOrderID = 77;
    actor->meActionState = 4;
    // The last-order identifier takes four bytes and is absent only in versions 256 and 257 of
    // those tried: 255 has it, and so do 258 and 295. A plain comparison with one version number
    // would therefore not do.
    for (int32_t version : {295, 258, 255}) EXPECT_EQ(Layer(actor, version).size(), 106u) << version;
    for (int32_t version : {256, 257}) {
        const Bytes layer = Layer(actor, version);
        ASSERT_EQ(layer.size(), 102u) << version;
        EXPECT_EQ(layer[0], 4) << "the action state comes first";
    }
    // Read at 256 the record leaves the last order as it was.
    const Bytes old = Whole(actor, 256);
    // Both fields get values other than the 77 and 4 they had at writing. Afterwards the 4 proves
    // that the record was read, and the -1 that the identifier was not touched.
    actor->mlLastOrderID = -1;
    actor->meActionState = 0;
    ASSERT_TRUE(Read(actor, old, 256));
    EXPECT_EQ(actor->mlLastOrderID, -1);
    EXPECT_EQ(actor->meActionState, 4u);
}

TEST_F(ActorRecord, TheMaterialDistanceIsWrittenTwiceAndReadTwice) {
    TestActor* actor = Make();
    actor->mfMaterialBoundaryDistance = 3.5f;
    // This field lies behind both copies of the distance. If reading skipped one copy, every later
    // field would be taken four bytes off and this 3 would not come back.
    actor->mlExecuteResult = 3;
    Bytes whole = Whole(actor);
    EXPECT_EQ(FloatAt(whole, kDistance), 3.5f);
    EXPECT_EQ(FloatAt(whole, kDistanceAgain), 3.5f);
    // The second copy stands; the field after it is read where it lies.
    const float second = 8.25f;
    std::memcpy(&whole[kDistanceAgain], &second, 4);
    actor->mlExecuteResult = 0;
    ASSERT_TRUE(Read(actor, whole));
    EXPECT_EQ(actor->mfMaterialBoundaryDistance, 8.25f);
    EXPECT_EQ(actor->mlExecuteResult, 3);
}

TEST_F(ActorRecord, EveryFieldComesBack) {
    auto* area = GridTest::Rect<KRSector>(GridTest::kMotionArea, 0, 0, 500, 500);
    // The grid's array is made just long enough for the sector to sit at the index equal to its
    // own number, where a saved sector reference can find it again.
    mGrid.mArraySectors.Resize(area->mswNumber + 1);
    mGrid.mArraySectors[area->mswNumber] = area;
    TestActor* actor = Make();
    TestActor* vehicle = Make();
    TestNPC* menacer = Make<TestNPC>();
    KRSequenceElement* running = Launched(actor, KRcommandMove);
    running->InsertOrderAsLast(Order(3));

    actor->mlLastOrderID = 12;
    actor->meActionState = 2;
    actor->meIdleAnimation = 217;
    actor->meHeldAnimation = 33;
    actor->mbMenaced = 1;
    actor->mbBodyBlocksDoor = 1;
    actor->mbMenaceObeyed = 1;
    actor->mfMaterialBoundaryDistance = 6.5f;
    actor->mbNewOrder = 0;
    actor->mbSelectable = 0;
    actor->mlExecuteResult = 4;
    actor->mubHitProbability = 40;
    actor->mlWaitCounter = -1;
    actor->muwAlertDelay = 30;
    // 300 does not fit in one byte; saved too narrow it would come back as 300 - 256 = 44.
    actor->muwAlertStrength = 300;
    actor->muwSeekParameter = 9;
    actor->mbRailroadStepAside = 1;
    actor->mbOnRailroad = 1;
    actor->mfSeekDistance = 2.5f;
    actor->mbRerouteAtDoors = 1;
    actor->mbSeekingPoint = 1;
    actor->mbDoorPassed = 1;
    actor->mRailroadResumePoint = QLGeoPoint2D(1, 2);
    actor->mSeekTargetPoint = QLGeoPoint2D(3, 4);
    actor->mMaterialCheckPoint = QLGeoPoint2D(5, 6);
    actor->mpMenacer = menacer;
    actor->mpSeekTarget = vehicle;
    actor->mpRailroadVehicle = vehicle;
    actor->mpMaterialSector = area;
    actor->mpSeekSector = area;
    actor->mpRunningElement = running;
    actor->mpCurrentOrder = running->mlstOrders[0];
    // Unlike the other pointers, this sequence is written into the actor's record itself, so the
    // layer grows by one sequence record and one element record.
    actor->mpPostSeekSequence = new KRSequence;
    Command(actor, 85)->AppendToSequence(actor->mpPostSeekSequence);
    actor->mlstStepAsidePoints.InsertLast(QLGeoPoint2D(7, 8));
    actor->mlstStepAsidePoints.InsertLast(QLGeoPoint2D(9, 10));
    const Bytes whole = Whole(actor);
    // The fixed part is 106 bytes, and the two step-aside points add 8 bytes each, two floats per
    // point.
    EXPECT_EQ(Layer(actor).size(), 106u + 2 * 8 + static_cast<size_t>(KRSequence::kRecordSize) +
                                        KRSequenceElement::kRecordSizeWithoutLinks);

    // A blank actor of the same creation number reads it.
    TestActor blank;
    blank.mulCreationID = actor->mulCreationID;
    ASSERT_TRUE(Read(&blank, whole));
    // Reading leaves the pointers to other objects unresolved until this call, so the pointer
    // checks below must come after it.
    ASSERT_TRUE(mpManager->SetAllPreSerializedPointers());
    EXPECT_EQ(blank.mlLastOrderID, 12);
    EXPECT_EQ(blank.meActionState, 2u);
    EXPECT_EQ(blank.meIdleAnimation, 217u);
    EXPECT_EQ(blank.meHeldAnimation, 33u);
    EXPECT_EQ(blank.mbMenaced + blank.mbBodyBlocksDoor + blank.mbMenaceObeyed, 3);
    EXPECT_EQ(blank.mfMaterialBoundaryDistance, 6.5f);
    EXPECT_EQ(blank.mbNewOrder, 0);
    EXPECT_EQ(blank.mbSelectable, 0);
    EXPECT_EQ(blank.mlExecuteResult, 4);
    EXPECT_EQ(blank.mubHitProbability, 40);
    EXPECT_EQ(blank.mlWaitCounter, -1);
    EXPECT_EQ(blank.muwAlertDelay, 30);
    EXPECT_EQ(blank.muwAlertStrength, 300);
    EXPECT_EQ(blank.muwSeekParameter, 9);
    EXPECT_EQ(blank.mbRailroadStepAside + blank.mbOnRailroad, 2);
    EXPECT_EQ(blank.mfSeekDistance, 2.5f);
    EXPECT_EQ(blank.mbRerouteAtDoors + blank.mbSeekingPoint + blank.mbDoorPassed, 3);
    EXPECT_EQ(blank.mRailroadResumePoint, QLGeoPoint2D(1, 2));
    EXPECT_EQ(blank.mSeekTargetPoint, QLGeoPoint2D(3, 4));
    EXPECT_EQ(blank.mMaterialCheckPoint, QLGeoPoint2D(5, 6));
    EXPECT_EQ(blank.mpMenacer, menacer);
    EXPECT_EQ(blank.mpSeekTarget, vehicle);
    EXPECT_EQ(blank.mpRailroadVehicle, vehicle);
    EXPECT_EQ(blank.mpMaterialSector, area);
    EXPECT_EQ(blank.mpSeekSector, area);
    EXPECT_EQ(blank.mpRunningElement, running);
    // The order must be the very object in the running element's list and not an equal copy, hence
    // the comparison of addresses.
    EXPECT_EQ(blank.mpCurrentOrder, running->mlstOrders[0]);
    // The sequence is built anew on reading, so its content is compared and not its address.
    ASSERT_NE(blank.mpPostSeekSequence, nullptr);
    ASSERT_EQ(blank.mpPostSeekSequence->mlstElements.Count(), 1);
    EXPECT_EQ(blank.mpPostSeekSequence->mlstElements[0]->meCommand, 85u);
    ASSERT_EQ(blank.mlstStepAsidePoints.Count(), 2);
    EXPECT_EQ(blank.mlstStepAsidePoints[1], QLGeoPoint2D(9, 10));
}

TEST_F(ActorRecord, AMenacerThatIsNoNPCReadsAsNone) {
    TestActor* actor = Make();
    TestActor* impostor = Make();
    Bytes whole = Whole(actor);
    // The saved reference is a creation number, here replaced by that of a plain actor. The object
    // exists but has the wrong class: the pointer stays null and one line is logged, yet the
    // record as a whole is still accepted.
    PutU32(whole, kMenacer, impostor->mulCreationID);
    LogCapture log;
    ASSERT_TRUE(Read(actor, whole));
    EXPECT_EQ(actor->mpMenacer, nullptr);
    EXPECT_EQ(log.Count("is not of the class NPC"), 1u);
}

TEST_F(ActorRecord, DamagedRecordsReadAsFalse) {
    TestActor* actor = Make();
    actor->mlstStepAsidePoints.InsertLast(QLGeoPoint2D(7, 8));
    const Bytes whole = Whole(actor);
    const size_t layer = Layer(actor).size();
    LogCapture log;
    // With one step-aside point the layer is 106 + 8 = 114 bytes, so each length from 0 to 113 is
    // tried. A fresh actor reads each cut, so nothing half read carries over to the next.
    for (size_t cut = 0; cut < layer; ++cut) {
        SCOPED_TRACE(cut);
        TestActor blank;
        blank.mulCreationID = actor->mulCreationID;
        EXPECT_FALSE(Read(&blank, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))));
    }
    struct Damage {
        const char* what;
        size_t at;
        uint8_t value;
        const char* report;
    };
    // Each entry changes one byte of a good record. The second one hits the high byte of the point
    // count, which turns 1 into 0x4001, or 16385 points, far more than the remaining bytes can
    // hold.
    const Damage damages[] = {
        {"wrong marker", layer - 1, 0x66, "File has shifted"},
        {"a point count beyond the bytes left", kPointCount + 1, 0x40, "exceed"},
        {"a post-seek flag of 2", kPostSeek, 2, "post-seek flag"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes bad = whole;
        bad[d.at] = d.value;
        // Cleared for each case, so the count of 1 below belongs to this damage alone.
        log.Clear();
        EXPECT_FALSE(Read(actor, bad));
        EXPECT_EQ(log.Count(d.report), 1u);
    }
}

}  // namespace
