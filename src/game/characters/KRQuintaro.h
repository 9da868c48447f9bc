// Quintaro: the strongman. He carries one or two bodies at once, takes up
// the Gatling gun and fires it, pushes carts, throws stones at a head,
// sets down tequila the enemy comes to notice, takes his siesta and deals
// the whirling blow. His own commands become his orders here; how the
// orders play, the stone throw, the instant drop, the end of a push and
// his seek moves are in KRQuintaroExecute.cpp.
//
// His action flags: 2 the tequila, 3 the siesta, 4 the whirling blow,
// 5 the stone.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector3D.h"

class KRElementObject;
class KRElementProjectile;

class KRQuintaro : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -6;
    static constexpr uint16_t kKind = 0x0005;
    static constexpr uint16_t kBottleKind = 0x1103;
    static constexpr uint16_t kStoneKind = 0x110D;
    // Bytes of his saved layer before the player character's: the two
    // counts, two references and the marker.
    static constexpr int kRecordSize = 14;
    // His action flags.
    static constexpr uint16_t kActionTequila = 2;
    static constexpr uint16_t kActionSiesta = 3;
    static constexpr uint16_t kActionWhirl = 4;
    static constexpr uint16_t kActionStone = 5;
    // How far a stone flies (isometric squared length, 461.2 squared).
    static constexpr float kStoneRangeSquared = 212705.44f;
    // The carrying row, the gun's idle and the bodies' idles on his
    // shoulders (alone, and the second).
    static constexpr uint32_t kCarryIdle = 42;
    // While his sprite plays it, his second body crosses zone borders with him.
    static constexpr uint32_t kZoneSecondBodyAnimation = 11;
    static constexpr uint32_t kGunIdle = 68;
    static constexpr uint32_t kFirstBodyIdle = 109;
    static constexpr uint32_t kSecondBodyIdle = 110;

    // Type bits 0x50F, profile -6 with its firearm and a full magazine.
    KRQuintaro();
    // His templates belong to the level.
    ~KRQuintaro() override = default;

    // The level file's kind 0x0005 is built as Quintaro.
    static void RegisterCreator();

    uint16_t MyNumberIs() const override { return 4; }
    // commands: translation, transitions and validity (gating, priorities
    // and transition words are his table's rows)
    void Translate(KRSequenceElement* element, KRcommand command) override;
    // At the gun he puts it down first; carrying, he drops the bodies (one
    // body stays up for a command that allows carrying); in his siesta he
    // gets up.
    bool MakePostureTransition(uint16_t flags, KRSequenceElement* element) override;
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override;
    // Whether a stone reaches the aim point from his hand.
    bool IsStoneInRange(const QLGeoPoint3D& aim) const;
    // The facing of a push along a path from `first` to `last`: the
    // opposite of the path's way. A path without length keeps `current`.
    static uint16_t PushDirection(const QLGeoPoint2D& first, const QLGeoPoint2D& last, uint16_t current);

    // His two counts, the bodies as references and a marker, then the
    // player character's layer. False (reported) on a failed transfer, a
    // reference that does not fit, a wrong marker, a second body without a
    // first or one body in both places.
    bool Serialize(QLFile& file) override;

    // What the level file links to him: the bottle template with its
    // count, the stone template (his second item) with its count.
    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetSecondItem(KRElement* item) override;
    void SetSecondCount(uint16_t count) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;
    KRElementActorHuman* GetCarriedBody() override { return mpCarriedBody; }
    KRElementActorHuman* GetSecondCarriedBody() override { return mpSecondBody; }
    bool IsDoubleTransporting() const override { return mpSecondBody != nullptr; }
    // His body, and the second one while his sprite plays animation 11.
    int GetZoneFollowers(KRElementActor* (&followers)[2]) override;

    // order execution (KRQuintaroExecute.cpp)
    int32_t Execute(KROrder* order) override;
    // A stone from his hand at the target's eyes, or at the point without
    // a target.
    void ThrowStone(const QLGeoPoint3D& aim, KRElementActor* target);
    // Both bodies down at once where he stands.
    void DropCorpseInstantly() override;
    // A push that ends halts the cart.
    void SendCondolationCard(KRSequenceElement* element) override;
    int32_t PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) override;
    int32_t PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind) override;
    // The arc of a throw over that displacement: 30 near, 20 far.
    static float StoneArc(const QLGeoVector3D& displacement);

    // Fields, in the order of the class's table.
    int16_t mswBottleCount = 0;
    int16_t mswStoneCount = 0;
    KRElementObject* mpBottle = nullptr;          // the level's; not owned
    KRElementProjectile* mpStone = nullptr;       // the level's; not owned
    KRElementActorHuman* mpCarriedBody = nullptr;  // on his shoulders; not owned
    KRElementActorHuman* mpSecondBody = nullptr;   // carried with the first; not owned

    // The throw-out's shout, read from its row once for the whole run; 0
    // until then.
    static uint16_t muwThrowOutSound;

protected:
    std::span<const KRcharacterCommand> OwnCommands() const override;

private:
    // the command rows of more than an order (KRQuintaro.cpp)
    void TranslateTurn(KRSequenceElement* element, KRcommand argument);
    void TranslateGatlingFire(KRSequenceElement* element);
    void TranslatePickUpBody(KRSequenceElement* element);
    void TranslateSetBottleDown(KRSequenceElement* element, bool lying);
    void TranslateTakeUpGatling(KRSequenceElement* element);
    void TranslateThrowStone(KRSequenceElement* element);
    void TranslatePushCart(KRSequenceElement* element);

    // order execution (KRQuintaroExecute.cpp)
    bool IsRunningElementValid();
    // Each body he carries keeps to his place (and his shadow zone).
    void BodiesFollow(bool takeShadow);
    // The end of a leg of a move: the door passed or the arrival. 3.
    int32_t EndOfLeg();
    // The hidden outline of him, his bodies and `extra` starts again in a
    // building.
    void RestartOutlinesInBuilding(KRElementActorHuman* extra);
    KROrder* NextLeg() const;
    int32_t ExecuteIdle(KROrder* order, uint32_t kind);
    int32_t ExecutePickUpBody(KROrder* order);
    int32_t ExecuteCarry(KROrder* order, uint32_t kind);
    int32_t ExecuteGunWalk(KROrder* order, uint32_t kind);
    int32_t ExecuteCarryWait(KROrder* order);
    int32_t ExecuteDropBodies(KROrder* order);
    int32_t ExecuteDropIntoBuilding(KROrder* order);
    int32_t ExecuteSetBottleDown(KROrder* order, uint32_t kind);
    int32_t ExecutePickUpBottle(KROrder* order, uint32_t kind);
    // The reach both bottle orders open with, lying or standing; the
    // reach's result.
    int32_t ReachForBottle(KROrder* order, bool lying, uint32_t standingAnimation);
    int32_t ExecuteTakeGun(KROrder* order, uint32_t kind);
    int32_t ExecutePickUpStone(KROrder* order, uint32_t kind);
    int32_t ExecuteThrow(KROrder* order);
    int32_t ExecutePush(KROrder* order);
    int32_t ExecuteThrowOut(KROrder* order);
    // Puts a new bottle down at the point; false (reported) without a
    // template.
    bool PlaceBottle(const QLGeoPoint2D& point);
    // Both bodies forgotten; he stands with idle 0.
    void EndCarry();
};
