// Lirae: a dart weapon that poisons rather than wounds, doses of lumina
// and peanuts to throw, a trained animal she sends out and calls back,
// and barrels to hide in. Her own commands become her orders here; how
// the orders play is in KRLiraeExecute.cpp.
//
// Her action flags: 2 the whistle, 3 lumina, 4 peanuts, 5 the animal.
// Posture 3 is inside a barrel; action state 9 means her animal is away.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"
#include "game/sprite/KRposture.h"
#include "geometry/QLGeoPoint3D.h"

class KRLirae : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -7;
    static constexpr uint16_t kKind = 0x0006;
    static constexpr uint16_t kRecordMarker = 0x7777;
    static constexpr uint32_t kAnimalAway = 9;
    // Throw ranges, squared (isometric measure: y scaled by 1.33).
    static constexpr float kLuminaRangeSquared = 83088.0625f;
    static constexpr float kPeanutRangeSquared = 53176.36f;
    // Her action flags.
    static constexpr uint16_t kActionWhistle = 2;
    static constexpr uint16_t kActionLumina = 3;
    static constexpr uint16_t kActionPeanut = 4;
    static constexpr uint16_t kActionAnimal = 5;

    // Type bits 1551, profile -7 with its dart firearm and a full magazine.
    KRLirae();
    ~KRLirae() override = default;

    // The level file's kind 0x0006 is built as Lirae.
    static void RegisterCreator();

    uint16_t MyNumberIs() const override { return 5; }

    // commands: translation, transitions and validity (gating, priorities
    // and transition words are her table's rows)
    void Translate(KRSequenceElement* element, KRcommand command) override;
    bool MakePostureTransition(uint16_t flags, KRSequenceElement* element) override;
    bool MakeActionTransition(uint16_t flags, KRSequenceElement* element) override;
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override;
    // Woken with her animal away she is back waiting for it.
    void SetConcussionOfTheBrain(uint16_t level, bool forcing) override;
    // Hidden in the barrel at once (the level script's).
    void SetInBarrel(KRElement* barrel);

    // Her flag and counts, the barrel and a marker, then the player
    // character's layer. False (reported) on a failed transfer or a wrong
    // marker.
    bool Serialize(QLFile& file) override;

    // What the level file links to her.
    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetSecondItem(KRElement* item) override;
    void SetSecondCount(uint16_t count) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;

    // order execution (KRLiraeExecute.cpp)
    int32_t Execute(KROrder* order) override;
    // One dose, or one peanut for her animal, from her hand to the target.
    void ThrowLumina(const QLGeoPoint3D& target);
    void ThrowPeanuts(const QLGeoPoint3D& target);
    // The barrel she hides in, for her body points and for a click on it
    // (one operation for both bases).
    KRElement* GetHidingBarrel() const override { return mpBarrel; }

    // Fields, in the order of the class's table (her animal and whether it
    // is with her are the player character's mpAnimal and mbHasAnimal).
    uint16_t muwLuminaDoses = 0;
    KRElement* mpLuminaTemplate = nullptr;  // not owned
    uint16_t muwPeanuts = 0;
    KRElement* mpPeanutTemplate = nullptr;  // not owned
    KRElement* mpBarrel = nullptr;          // the barrel object she hides in; not owned

protected:
    std::span<const KRcharacterCommand> OwnCommands() const override;

private:
    bool InBarrel() const { return GetPosture() == KRpostureInBarrel && mpBarrel != nullptr; }
    bool IsRunningElementValid(bool strict);
    // Whether the aim lies within the squared range from her hand.
    bool ThrowInRange(const QLGeoPoint3D& aim, float rangeSquared) const;
    // Shots and blows shake the barrel she hides in.
    void ShakeBarrel(KRSequenceElement* element, KRcommand command);
    // Takes her place at the barrel and is drawn after it.
    void TakeBarrelPlace();
    QLGeoPoint2D ReleasePoint() const;
    int32_t ExecuteThrow(KROrder* order, uint32_t kind);
    int32_t ExecuteSendAnimal(KROrder* order);
    int32_t ExecuteCallAnimal(KROrder* order);
    int32_t ExecuteLeaveBarrel(KROrder* order);
    int32_t ExecuteEnterBarrel(KROrder* order);
    int32_t ExecutePickUp(KROrder* order, uint32_t kind);
};
