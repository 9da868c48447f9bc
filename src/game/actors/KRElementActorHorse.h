// Horses: an animal of species 0 that people mount, ride, tie up in a
// parking, jump onto from a balcony and lead in a line of followers. While
// ridden or loaded the horse is the one that moves, keeping its rider and
// its attached object in step with its own frames. Data, tick, commands,
// repulsion and records here; the order execution and the parking in
// KRElementActorHorseRiding.cpp, the jump test in KRElementActorHorseJump.cpp,
// the pointer and the clicks in KRElementActorHorseMouse.cpp.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActorAnimal.h"
#include "game/spatial/KRposition.h"

class KRElementActorHuman;
class KRElementActorNPC;
class KRElementObject;
class QLGeoPoint3D;

class KRElementActorHorse : public KRElementActorAnimal {
public:
    // The level file's kind.
    static constexpr uint16_t kHorseKind = 0x0201;
    // The saved games from which the user-input byte is absent.
    static bool HasUserInputByte(int32_t version) { return version < 256 || version > 286; }
    // The saved games that carry the awaited rider.
    static bool HasAwaitedRider(int32_t version) { return version > 269 || version < 256; }

    // Type bits 259, species 0, in the engine's horse list, radii 10.
    KRElementActorHorse();
    // Leaves the engine's horse list.
    ~KRElementActorHorse() override;

    // The level file's kind 0x0201.
    static void RegisterCreator();

    // element slots
    const KRChange* MouseFocus(KRElement* clicker) override;
    const KRChange* MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t flags,
                                 KRElement* clicker) override;
    bool IsFocusable(const QLGeoPoint2D& point, KRElement* clicker, KRfocus focus) const override;
    bool Hourglass() override;
    // The animal's record, then the two surfaces and the new home.
    int LoadStateFromFile(QLRecordReader& record) override;
    // The horse layer, the marker 0x7777, then the animal's. False
    // (reported) on a failed transfer, a damaged reference or a wrong marker.
    bool Serialize(QLFile& file) override;
    void SendCondolationCard(KRSequenceElement* element) override;
    void GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>& lines,
                             KRPositionInterface* asker) override;
    KRpriority DeterminePriority(KRSequenceElement* element) override;
    void Translate(KRSequenceElement* element, KRcommand command) override;
    void GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                            uint16_t& final) override;
    int32_t Execute(KROrder* order) override;
    void PostProcessPath(KRSequenceElement* element) override;
    int32_t PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) override;
    // The animal's wait in reach, with the object and the rider on its back
    // kept standing in step (KRElementActorHorseRiding.cpp).
    int32_t PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind) override;
    bool IsTiedUp() const override { return mbTiedUp != 0; }
    bool HasRider() const override { return mpRider != nullptr; }
    bool HasAttachedObject() const override { return mpAttachedObject != nullptr; }
    bool IsClaimed() const override { return mpClaimedBy != nullptr; }

    // Whether the character can jump onto the horse from where it stands:
    // the take-off point on the balcony edge (map) and the landing point,
    // written only when it can.
    bool IsJumpable(KRElementActorHuman* character, QLGeoPoint2D& takeOff, QLGeoPoint3D& landing) const;
    // Where the run from a point to the take-off point ends: the take-off
    // point lies on the edge that bounds the balcony's floor, which no walk
    // ends on, so the run stops just inside it.
    static QLGeoPoint2D JumpRunEnd(const QLGeoPoint2D& from, const QLGeoPoint2D& takeOff);
    // Tied up exactly when it stands in a horse parking.
    void TieUpIffInParkingArea();
    // Level start: the parking it stands in, and the tie.
    void InitParking();
    // The script's will: a horse with it takes no follower.
    void SetUltimateWill(bool will);
    // The old follower is untied and stopped; the new one (none allowed)
    // follows and is tied up, unless the will forbids it or the link would
    // make a circle.
    void SetFollower(KRElementActorHorse* follower);
    // The object links itself at level load: it sits on the horse, which
    // is tied up.
    void AttachObject(KRElementObject* object);
    // The horse whose follower this one is; none.
    KRElementActorHorse* GetLeader() const;
    // After a saved game is read: a line of followers that closes on
    // itself (a damaged save) is cut before this horse's follower, so that
    // every line ends. The number of horses bounds the walk.
    void RefuseFollowerCircle(int horses);

    // Fields, in the order of the class's table.
    uint8_t mbTiedUp = 0;
    KRElementActorHuman* mpRider = nullptr;        // not owned
    KRElementObject* mpAttachedObject = nullptr;   // not owned
    KRElementActorHuman* mpClaimedBy = nullptr;    // an NPC on its way to it; not owned
    KRElementActorHorse* mpFollower = nullptr;     // not owned
    KRposition mpositionParking;
    uint8_t mbHasParking = 0;
    uint8_t mbStrolling = 0;
    uint8_t mbUltimateWill = 0;
    uint8_t mbForbiddenForAI = 0;
    uint8_t mbUserInputPossible = 1;
    uint16_t muwFleeCooldown = 0;
    KRElement* mpAwaitedRider = nullptr;  // the character last sent to it; not owned

    // Set while a rider walks up to mount it (a recorded mount).
    uint8_t mbRiderApproach = 0;
    // Set while it waits for someone walking up to it (a knife coming).
    uint8_t mbWaiting = 0;

private:
    // Tobin's snake close in front: the flight, and the cooldown.
    void TestSnake();
    // The rider thrown by a released object.
    void ThrowRiderOff();
    // Keeping the object and the rider in step (KRElementActorHorseRiding.cpp).
    void SyncObject(uint32_t animation);
    void SyncRider(uint32_t animation);
    void CheckRiderFrames(uint32_t horseAnimation, uint32_t riderAnimation, bool gallop);
    void MaybeLeaveMarker();
    int32_t ExecuteStand(KROrder* order);
    int32_t ExecuteRide(KROrder* order, uint32_t kind, bool gallop);
    int32_t ExecuteThrow(KROrder* order);
    int32_t ExecuteSecondAction(KROrder* order);
    int32_t ExecuteEnterParking(KROrder* order);
    int32_t ExecuteTurnOnSpot(KROrder* order);
    int32_t ExecuteRailroad(KROrder* order);
    // The rider falling off: its per-tick step backwards.
    QLGeoVector2D mvThrowStep;
};

// The horse behind an element: null for null and for any other class.
KRElementActorHorse* KRElementActorHorseOf(KRElement* element);
