// A script target: an animated element of the level that tells the level
// script what happens to it (clicked, hit, stabbed, shot, a knife thrown
// into it, reached by a blast, gas or light). It runs its own script
// machine bound to the class its level record names; the record's flags
// say which events it takes, and the script may refuse characters their
// click. Brannock's knife may stick in it until he clicks it back.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/level/KRElementTargetInterface.h"
#include "game/objects/KRElementFX.h"
#include "game/scripting/IElementTargetScript.h"
#include "game/scripting/VMCoreCustom.h"

class KRElementActorPC;
class KRElementProjectile;
class QLGeoPoint3D;

class KRElementTarget : public KRElementFX,
                        public IElementTargetScript,
                        public VMCoreCustom,
                        public KRElementTargetInterface {
public:
    static constexpr uint16_t kKind = 0x0800;
    // Flags of the level record: the events it takes.
    static constexpr uint32_t kStabbable = 0x01;
    static constexpr uint32_t kTakesKnife = 0x02;
    static constexpr uint32_t kShootable = 0x04;
    static constexpr uint32_t kHittable = 0x08;
    static constexpr uint32_t kClickable = 0x40;
    // The longest script class name a record may give.
    static constexpr uint16_t kMaxScriptName = 32;

    // Every target that exists, in order of construction; not owning.
    static QLList<KRElementTarget*> mlistInstance;

    KRElementTarget();
    ~KRElementTarget() override;
    KRElementTarget(const KRElementTarget&) = delete;
    KRElementTarget& operator=(const KRElementTarget&) = delete;

    // Makes the level file's kind 0x0800 build targets.
    static void RegisterCreator();

    const KRChange* MouseFocus(KRElement* actor) override;
    // A walk to the target and the click on it (or their record as a quick
    // action); Brannock takes back a knife that sticks in it.
    const KRChange* MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t clicks,
                                 KRElement* actor) override;
    // Accepted for the focus and an opaque pixel of its frame at the point.
    bool IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus focus) const override;
    // The flags and the refused characters alone.
    bool AcceptsFocus(KRElement* actor, KRfocus focus) const;
    // One tick of its animation in the animation mode while active.
    bool Hourglass() override;
    // The effect record, then map point, layer, sector, sight obstacle,
    // flags and the script class name. The bytes read, or -1 after a
    // report naming the file.
    int LoadStateFromFile(QLRecordReader& reader) override;
    // Animation, mode, refused mask, knife, the script's variables, then
    // the effect layer.
    bool Serialize(QLFile& file) override;
    // Plays animations (32, 34) and raises the script events of the
    // commands its flags take; always 1.
    int Instruct(KRSequenceElement* element) override;

    // The targets within the radius of the point (strictly) hear of a gas
    // cloud, a blast (dynamite: Blasted, anything else: ReallyBlasted) or
    // a light.
    static void GasAlert(const QLGeoPoint3D& point, uint16_t radius, KRElement* source);
    static void BlastAlert(const QLGeoPoint3D& point, uint16_t radius, KRElement* source);
    static void LightAlert(const QLGeoPoint3D& point, uint16_t radius, KRElement* source);

    // A knife sticks in the target (and vanishes into it); none: it is
    // taken back.
    void SetKnife(KRElementProjectile* knife) override;
    bool IsKnifeStuck() const override { return mpKnife != nullptr; }
    // The character may no longer click the target.
    void AddPCOnUnWantedList(KRElementActorPC* character);
    // The character's bit of the refused mask.
    uint16_t ConvertPCIntoPlayableCode(KRElementActorPC* character) const;

    uint32_t mulAnimation = 0;
    // The frame progression its animation steps with: 0 loops, 8 plays once.
    uint32_t mulAnimationMode = 0;
    uint32_t mulFlags = 0;
    uint16_t muwRefused = 0;
    KRElementProjectile* mpKnife = nullptr;  // not owned

private:
    // The character's bit of the refused mask by its type bits.
    static uint16_t PlayableCodeOf(uint32_t type);
    // Whether a script event may be raised now.
    static bool ScriptsOn();
    // Plays the animation from its first frame in the mode.
    void StartAnimation(uint32_t animation, uint32_t mode);
    // The click that walks the character over to it.
    void ClickByWalking(KRrawInput& input, KRElementActor* actor, uint32_t speed, bool takesKnife);
    enum class Area { Gas, Blast, Light };
    static void Alert(Area area, const QLGeoPoint3D& point, uint16_t radius, KRElement* source);
};

// The saved game orders elements by creation with this: a's creation
// number before b's (as signed numbers).
bool WasCreatedBefore(KRElement* a, KRElement* b);
