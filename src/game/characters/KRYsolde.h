// Ysolde: the strike, playing cards thrown and picked up, the seduction
// stance, the mirror raised, flashed and lowered, and creeping. Her own
// commands become her orders here; how the orders play is in
// KRYsoldeExecute.cpp.
//
// Her action flags: 2 the cards, 3 the stance, 4 the mirror, 5 the strike.
#pragma once

#include <array>
#include <cstdint>

#include "game/characters/KRElementActorPC.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class KRYsolde : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -5;
    static constexpr uint16_t kKind = 0x0004;
    static constexpr uint16_t kRecordMarker = 0x7777;
    // Bytes of her saved layer before the player character's.
    static constexpr int kRecordSize = 12;
    // Her walk when someone near would hear her steps.
    static constexpr uint32_t kCreepAnimation = 79;
    static constexpr uint32_t kSeekWalkAnimation = 195;
    // Her action flags.
    static constexpr uint16_t kActionCards = 2;
    static constexpr uint16_t kActionStance = 3;
    static constexpr uint16_t kActionMirror = 4;
    static constexpr uint16_t kActionStrike = 5;

    // Type bits 1039, profile -5 with its firearm and a full magazine.
    KRYsolde() {
        mulType = KRelementTypeYsolde;
        TakeEquipment(kProfileID);
    }
    // Her card template belongs to the level.
    ~KRYsolde() override = default;

    // The level file's kind 0x0004 is built as Ysolde.
    static void RegisterCreator();

    uint16_t MyNumberIs() const override { return 3; }
    bool IsReallyCreeping() override { return mbReallyCreeping != 0; }
    // Creeping is on from the level's start; the ground does not matter.
    void SwitchCreepMode(uint32_t /*material*/) override { mbCreepMode = 1; }
    // The mirror's five aiming weights for the cursor at a and her at b.
    const std::array<uint16_t, 5>& CalculateBlurVector(const QLGeoPoint2D& a, const QLGeoPoint2D& b);

    // commands: translation, transitions and validity (gating, priorities
    // and transition words are her table's rows)
    void Translate(KRSequenceElement* element, KRcommand command) override;
    bool MakeActionTransition(uint16_t flags, KRSequenceElement* element) override;
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override;

    // The card count, both flags, the count again, the card template and a
    // marker, then the player character's layer. False (reported) on a
    // failed transfer or a wrong marker.
    bool Serialize(QLFile& file) override;

    // What the level file links to her.
    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;

    // order execution (KRYsoldeExecute.cpp)
    int32_t Execute(KROrder* order) override;
    // A seek at walking pace creeps when someone would hear her.
    int32_t PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) override;
    // One card from her hand toward the target; nothing without a template.
    void ThrowCard(const QLGeoPoint3D& target);

    // Fields, in the order of the class's table.
    int16_t mswCardCount = 0;
    KRElement* mpCardTemplate = nullptr;  // not owned
    uint8_t mbCreepMode = 0;
    uint8_t mbReallyCreeping = 0;
    std::array<uint16_t, 5> marrayBlurWeights{};

protected:
    std::span<const KRcharacterCommand> OwnCommands() const override;

private:
    bool StandsInShadow() const;
    bool IsRunningElementValid(bool strict = true);
    // Someone near would hear her walk; with `strictly`, only an active
    // one outside buildings counts.
    bool WouldBeHeard(bool strictly) const;
    int32_t Creep(KROrder* order, KROrder* next);
    int32_t ExecutePickUp(KROrder* order, uint32_t kind);
    int32_t ExecuteStrike(KROrder* order);
    int32_t ExecuteThrow(KROrder* order);
    int32_t ExecuteFlash(KROrder* order);
    int32_t ExecuteHeld(KROrder* order, uint32_t kind);
};
