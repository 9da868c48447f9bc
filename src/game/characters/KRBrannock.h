// Brannock: the squad's leader. He fights with his fists and his knife
// (stabbed close, thrown at range), carries a body on his shoulder, lays
// down his musical watch to draw the enemy to it, takes hold of a tether
// and ties a horse up. His own commands become his orders here; how the
// orders play, the knife throw and his seek moves are in
// KRBrannockExecute.cpp.
//
// His action flags: 2 the punch, 3 the stab and tying a horse, 4 the
// knife taken, put away and thrown, 5 the watch.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class KRElementObject;
class KRElementProjectile;

class KRBrannock : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -2;
    static constexpr uint16_t kKind = 0x0001;
    static constexpr uint16_t kWatchKind = 0x1105;
    static constexpr uint16_t kKnifeKind = 0x1107;
    // Bytes of his saved layer before the player character's: the two
    // flags, two references and the marker.
    static constexpr int kRecordSize = 12;
    // How far the knife flies (isometric length), and at night outside a
    // shadow.
    static constexpr float kThrowRange = 345.9f;
    static constexpr float kThrowRangeNight = 172.95f;
    // His action flags.
    static constexpr uint16_t kActionPunch = 2;
    static constexpr uint16_t kActionStab = 3;
    static constexpr uint16_t kActionKnife = 4;
    static constexpr uint16_t kActionWatch = 5;
    // The knife in hand idles on its own row.
    static constexpr uint32_t kKnifeIdle = 181;
    static constexpr uint32_t kCarryIdle = 42;

    // Type bits 271, profile -2 with its firearm and a full magazine; on
    // the double-scale level his firearm loses its point-blank chance.
    KRBrannock();
    // His equipment belongs to the level.
    ~KRBrannock() override = default;

    // The level file's kind 0x0001 is built as Brannock.
    static void RegisterCreator();

    uint16_t MyNumberIs() const override { return 0; }
    // commands: translation, transitions and validity (gating, priorities
    // and transition words are his table's rows)
    void Translate(KRSequenceElement* element, KRcommand command) override;
    // Carrying, he drops the body first (into the building through the
    // element's door when the command goes in); holding, he puts the
    // object down.
    bool MakePostureTransition(uint16_t flags, KRSequenceElement* element) override;
    // The knife in hand is put away first.
    bool MakeActionTransition(uint16_t flags, KRSequenceElement* element) override;
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override;
    // A body a carrier picks up lets Brannock's knife stuck in it lie where
    // it is (placed from the body's current row point or not); the body no
    // longer holds it. Only a non-player human holds the knife.
    static void LeaveKnifeOfBody(KRElement* body, KRBrannock* brannock, bool fromCurrentRowPoint);
    // Whether the knife would reach the target from his eyes: in range (the
    // shorter one on a night level outside a shadow sector) and a free line.
    bool IsKnifeThrowInRange(KRElement* target) const;

    // His two flags, the carried body and held object as references and a
    // marker, then the player character's layer. False (reported) on a
    // failed transfer, a reference that does not fit or a wrong marker.
    bool Serialize(QLFile& file) override;

    // What the level file links to him: the watch and the knife, carried
    // while out of play.
    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;
    KRElementActorHuman* GetCarriedBody() override { return mpCarriedBody; }
    // The body on his shoulder goes where he goes.
    int GetZoneFollowers(KRElementActor* (&followers)[2]) override;
    // His knife lying in a building he enters is his again.
    void TakeKnifeBack() override { mubHasKnife = 1; }

    // order execution (KRBrannockExecute.cpp)
    int32_t Execute(KROrder* order) override;
    // The knife leaves his hand toward the target.
    void ThrowKnife(KRElement* target);
    void DropCorpseInstantly() override;
    int32_t PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) override;
    int32_t PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind) override;
    // The knife's damage after a flight of that length (isometric), in
    // the short night range or not; 0 past the range.
    static uint16_t KnifeDamage(float length, bool shortRange);

    // Fields, in the order of the class's table.
    KRElementObject* mpWatch = nullptr;              // the level's; not owned
    KRElementObject* mpHeldObject = nullptr;         // a tether in his hand; not owned
    KRElementProjectile* mpKnife = nullptr;          // the level's; not owned
    KRElementActorHuman* mpCarriedBody = nullptr;    // on his shoulder; not owned
    uint8_t mubHasWatch = 0;                         // in his pocket, not placed
    uint8_t mubHasKnife = 0;                         // in his pocket, not thrown nor lying

protected:
    std::span<const KRcharacterCommand> OwnCommands() const override;

private:
    // The point his knife aims at on the target.
    static QLGeoPoint3D KnifeAimPoint(KRElement* target);
    // Night without a shadow sector at the target's map point.
    static bool IsShortThrow(KRElement* target);

    // order execution (KRBrannockExecute.cpp)
    bool IsRunningElementValid();
    // The desired direction toward the element's target (the screen's
    // squash).
    void FaceTarget();
    // The body and the held object keep to his place.
    void BodyFollows(bool takeShadow);
    void HeldObjectFollows();
    void HeldObjectInStep();
    // The end of a leg of a move: the door passed or the arrival. 3.
    int32_t EndOfLeg();
    // The hidden outline of him and the body starts again in a building.
    void RestartOutlinesInBuilding();
    void TakeWatchBack();
    // The order with the common steps: the test and facing on the first
    // tick, the turn, the animation and its starting states; the deed is
    // the caller's at result 0 (after a second test when `checkDeed`).
    int32_t PlayOwnOrder(KROrder* order, uint32_t animation, bool face, bool fast, uint32_t posture,
                         uint32_t actionState);
    int32_t ExecuteStab(KROrder* order, uint32_t kind);
    int32_t ExecutePunch(KROrder* order, uint32_t kind);
    int32_t ExecutePlaceWatch(KROrder* order, uint32_t animation, uint32_t posture);
    int32_t ExecutePickUp(KROrder* order);
    int32_t ExecutePickUpBody(KROrder* order);
    int32_t ExecuteCarry(KROrder* order, uint32_t kind);
    int32_t ExecuteDropBody(KROrder* order);
    int32_t ExecuteDropIntoBuilding(KROrder* order);
    int32_t ExecuteClimb(KROrder* order, uint32_t kind);
    int32_t ExecuteHandOver(KROrder* order);
    int32_t ExecuteTieHorse(KROrder* order);
    int32_t ExecuteIdle(KROrder* order, uint32_t kind);
    int32_t ExecuteWalk(KROrder* order);
    int32_t ExecuteTakeWatchBackLying(KROrder* order);
    int32_t ExecuteTakeKnifeBackLying(KROrder* order);
    int32_t ExecuteTurnOnTheSpot(KROrder* order);
    int32_t ExecuteRailroad(KROrder* order);
    int32_t ExecuteKnifeInHand(KROrder* order);
    int32_t ExecutePutKnifeAway(KROrder* order);
    int32_t ExecuteKnifeThrow(KROrder* order);
    // Puts the held object down beside him; false, still held, when no
    // place is free (at once, it then lies at his feet).
    bool PutHeldObjectDown(bool instant);
};
