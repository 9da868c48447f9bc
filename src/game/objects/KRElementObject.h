// A still element of a level that is not an actor: the characters'
// equipment, items and supplies lying in the level, Lirae's barrel, a
// horse's tether, the Gatling gun and decoration. Its object type (0-23)
// decides what it is and does. Made by the level loader (kind 0x0301 plain,
// kinds 0x1101-0x1117 typed) or at run time as a copy of a template
// (`Create`). The level record, the save record, focus and drawing and
// the gun's arc are here; use (KRElementObjectUse.cpp) and the tick,
// explosions and animals (KRElementObjectTick.cpp) have topic files.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/KRcommand.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector3D.h"

class KRElementActor;
class KRElementActorAnimal;
class KRFastFindGrid;
class KRSightObstacle;

class KRElementObject : public KRElement, public KRElementObjectInterface {
public:
    // The object types that mean something to the code.
    enum : uint16_t {
        kTypePlain = 0,
        kTypeBottle = 1,
        kTypeWatch = 2,
        kTypeScarecrow = 3,
        kTypeCard = 4,
        kTypeKeg = 5,
        kTypeDynamite = 6,
        kTypeSnake = 7,
        kTypeKnife = 8,
        kTypeFlask = 9,
        kTypeBalloon = 10,
        kTypeTether = 11,
        kTypeGatling = 12,
        kTypePeanuts = 13,
        kTypeLumina = 14,
        kTypeStone = 15,
        kTypeFlaskSupply = 16,
        kTypeDynamiteSupply = 17,
        kTypeBarrel = 18,
        kTypeLuminaSupply = 19,
        kTypeHealingSupply = 20,
        kTypePeanutSupply = 21,
        kTypeCartridgeSupply = 22,
        kTypeBottleSupply = 23,
    };
    // The resting row, and the keg's blast.
    static constexpr uint32_t kRestingAnimation = 123;
    static constexpr uint32_t kBlastAnimation = 122;
    // The snake's rows: coiled and waiting (the row it is let loose in),
    // striking, dying.
    static constexpr uint32_t kSnakeWaitingAnimation = 7;
    static constexpr uint32_t kSnakeStrikingAnimation = 125;
    static constexpr uint32_t kSnakeDyingAnimation = 33;
    // The plain object's level kind; the typed ones follow from 0x1101.
    static constexpr uint16_t kPlainKind = 0x0301;
    // The Gatling gun's record holds its arc after the quantity.
    static constexpr int kRecordTail = 2;
    static constexpr int kGatlingRecordTail = 6;
    // The special firearm whose magazine fills the Gatling gun.
    static constexpr int16_t kGatlingFirearm = -3;

    KRElementObject();
    // The alerted animals are not owned.
    ~KRElementObject() override;

    // Makes the level file's kinds 0x0301 and 0x1101-0x1117 build objects
    // (projectiles for the flying kinds), each typed before its record is
    // read.
    static void RegisterCreator();

    // Virtual operations, in slot order.
    // The number of playable characters: the first list index after theirs.
    uint16_t GetListIndex() const override;
    const KRChange* MouseFocus(KRElement* actor) override;
    // Builds and launches, or records as a quick action, the clicking
    // character's use of the object. Always none.
    const KRChange* MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t clicks,
                                 KRElement* actor) override;
    bool IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus focus) const override;
    // Draws the object; the change record when its frame starts a sound.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;
    // One tick; false once spent.
    bool Hourglass() override;
    // The sprite part of an object, the quantity, a Gatling gun's arc.
    // The bytes read, or -1 after a report.
    int LoadStateFromFile(QLRecordReader& reader) override;
    // The object's layer, the marker, then the element's. False after a
    // failed transfer, a failed reference or a wrong marker.
    bool Serialize(QLFile& file) override;
    // The commands aimed at the object: 1 done, 0 failed.
    int Instruct(KRSequenceElement* element) override;
    void GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>& lines,
                             KRPositionInterface* mover) override;
    uint32_t GetShadowZone() override;
    uint32_t InitializeShadowZone() override;

    // The object type's number and resting animation (7 for the snake and
    // the tether); the frame is dropped when the animation changes.
    void SetObjectType(uint16_t type);
    // Makes this untyped object a copy of `from` (a thrower's projectile
    // from its template): kind, type, active flag, surfaces of the same
    // sizes and the sprite's rows, at map point (0, 0); the caller places
    // it. False, and nothing changed, when this object already has a type.
    bool Create(bool active, const KRElementObject& from);
    uint16_t GetObjectType() const override { return muwObjectType; }
    uint32_t GetObjectAnimation() const override { return meAnimation; }
    uint16_t GetQuantity() const override { return muwCount; }
    void SetQuantity(uint16_t quantity) override { muwCount = quantity; }
    void SetObjectAnimation(uint32_t animation) override;
    bool IsArmed() const override { return mbArmed != 0; }
    void SetArmed(bool armed) override { mbArmed = armed ? 1 : 0; }
    void WarnAnimals() override { YouWillNotKillAnyAnimalsWillYou(); }
    void GiveAnimalsAllClear() override { GiveAllClearToAllAnimals(); }
    bool IsKnotted() const override { return mbTied != 0; }
    void SetKnotted(bool knotted) override { mbTied = knotted ? 1 : 0; }
    void SetCountdown(uint16_t ticks) override { muwCountdown = ticks; }
    // Whether something landing at the impact point (on the obstacle, or
    // the ground without one) is lost in water.
    static bool IsLostInWater(const KRFastFindGrid* grid, const QLGeoPoint3D& impact, const KRSightObstacle* obstacle);

    // A direction the Gatling gun may face: true when it lies in the arc,
    // else false with the direction moved to the nearer end (a tie goes to
    // the start).
    bool CheckAndSetValidPositionForGattling(int16_t& direction) const override;

    // The TNT keg's blast: the people, targets, NPCs and animals around,
    // and the background patches under it.
    void Explode();
    // Applies the background patches whose areas hold the object.
    void ApplyPatchesOfBlast();
    // Warns the animals in an explosive's danger box and remembers them.
    void YouWillNotKillAnyAnimalsWillYou();
    // The all clear to every animal warned, once per warning.
    void GiveAllClearToAllAnimals();
    // The hostile characters that notice the object hear it hiss.
    void Sssssssssssssssssss();
    // The object stands elsewhere than at the start of its last tick (a
    // stick of dynamite in flight).
    bool MovedThisTick() const;
    // Where the object stood as its tick began; kept by every tick.
    QLGeoVector3D mPositionTickAgo{0.0f, 0.0f, 0.0f};

    // Fields, in the save record's terms.
    uint8_t mbSpent = 0;  // the tick then takes it out of play
    uint8_t mbTied = 0;   // a tether: the horse is tied up
    uint8_t mbArmed = 0;  // a keg set up to explode
    uint16_t muwArcStart = 0;
    uint16_t muwArcEnd = 0;  // + 16 when below the start
    uint16_t muwRestDirection = 0;
    // The sprite's link: for a tether the list index of its horse; -1 none.
    int16_t mwOwnerIndex = -1;
    uint16_t muwCount = 0;  // its quantity: a template's stock, a supply's size
    uint16_t muwObjectType = kTypePlain;
    uint32_t mulReserved = 0;
    uint32_t meAnimation = kRestingAnimation;
    const KRElementObject* mpTemplate = nullptr;  // the template it was copied from; not owned
    KRElementActor* mpVictim = nullptr;           // the snake's last; not owned
    KRElementActor* mpHolder = nullptr;           // who mans the gun; not owned
    KRElementActor* mpPreviousHolder = nullptr;
    uint16_t muwCountdown = 0;  // the watch's ticks until its music
    uint8_t mbNoiseOn = 0;      // the watch's music noise is published
    QLList<KRElementActorAnimal*> mlistAlertedAnimals;  // not owned; twice when warned twice
    uint16_t muwCardLifetime = 0;
    float mfTrailValue = 0.0f;
    uint16_t muwSnakeRest = 0;  // ticks before the snake may strike again
    KRRepulsivePoint mRepulsivePoint;
    uint16_t muwReserved = 0;

protected:
    // Plays an animation's row from its first frame.
    void StartAnimation(uint32_t animation);

private:
    bool ReadLayer(QLFile& file);
    bool WriteLayer(QLFile& file);
    void HourglassWatch();
    void HourglassSnake();
    // Computes the zone at the sprite's 3D point; -1 off the map or in none.
    uint32_t ComputeShadowZone() const;
    // Whether the box (the clicking character's) finds a place at the
    // object; the centre of the place found.
    bool FindApproachPoint(KRElement* actor, QLGeoPoint2D& point) const;
    void ClickGatling(KRrawInput& input, KRElementActor* actor, uint32_t speed);
    void ClickBarrel(KRrawInput& input, KRElementActor* actor, uint32_t speed);
    // The common use: walk to the approach point (or the given point) and
    // the use command, or their record as a quick action.
    void UseByWalking(KRrawInput& input, KRElementActor* actor, uint32_t speed, KRcommand command, float distance,
                      float seekDistance, uint16_t icon);
    void FallAsBalloon();

    // The posture the shadow-zone cache saw last.
    uint32_t mulShadowPosture = 0xFFFFFFFF;
};
