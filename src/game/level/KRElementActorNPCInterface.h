// What the level engine and the actors ask of a non-player human, which
// lies above them (npc/) and implements this: whether it sees a point,
// which the watch beacon asks of every NPC while it looks for watchers;
// its AI's state and the element the AI is after, by which an actor knows
// it is attacked; the AI's mourning of a dead character and the standard
// view radius, which the characters read. KRElementActorNPCInterfaceOf
// (defined with the NPCs) reaches it from an NPC.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/QLArray.h"
#include "engine/QLList.h"

class KRCombatPoint;
class KRElement;
class KRElementActor;
class KRElementActorNPC;
class KRElementActorPC;
class KRFastFindGrid;
class KRSightObstacle;
class QLGeoPoint2D;
class QLGeoPoint3D;
struct KRposition;
class QLGeoBoundingBox2D;

class KRElementActorNPCInterface {
public:
    KRElementActorNPCInterface() = default;
    KRElementActorNPCInterface(const KRElementActorNPCInterface&) = delete;
    KRElementActorNPCInterface& operator=(const KRElementActorNPCInterface&) = delete;
    virtual ~KRElementActorNPCInterface() = default;

    // The NPC sees the eye point, standing on the obstacle (or none).
    virtual bool IsDetecting(const QLGeoPoint3D& eye, KRSightObstacle* obstacle) = 0;
    virtual uint32_t GetAIState() const = 0;
    // The substate, which tells an NPC firing at its target (152, 156, 157)
    // or taking it prisoner (175, 176, 178).
    virtual uint32_t GetAISubstate() const = 0;
    virtual const KRElement* GetAITarget() const = 0;
    // The character of that list index died: what the AI had detected of
    // it becomes the dead character's entry.
    virtual void CondoleOn(uint8_t index) = 0;
    // A civilian lying dead that no order had killed: the level is lost.
    virtual bool IsCivilianKilledAgainstOrders() const = 0;

    // View cones: draws the NPC's cone in its alert colour onto the
    // surface the element pass draws on (the NPC overrides it).
    virtual void ShowDetectionPolygon(QLGeoBoundingBox2D& /*box*/, float /*zoom*/, unsigned int /*surface*/,
                                      bool /*flag*/, QLArray<KRElement*>& /*elements*/) {}

    // The standard radius of the NPCs' view polygons (defined in npc/).
    static uint16_t GetStandardViewPolygonRadius();
    // The level's hearing factor, which scales what NPCs hear (defined in
    // npc/).
    static float GetHearingFactor();
    // The AI's freeze switch: NPCs and the horses they ride stand still.
    static bool IsAIFrozen();
    // The AI's detection test (the console's switch): the characters are
    // drawn see-through.
    static bool IsDetectionTestMode();

    // Noises and sights the NPCs react to (defined in npc/).
    // A noise every NPC hears, or a bang (type 19) that deafens them.
    static void MakeNoise(uint32_t type, const KRposition& position, float height, KRElementActor* source);
    // The noise of a shot, by the shooter's kind and, for a villain, by
    // whether it fired the shot-trail firearm.
    static void MakeShotNoise(KRElementActor* shooter, bool shotTrailFirearm);
    // A blow or shot of a character on a civilian: the civilians that see
    // the striker, and the victim, react.
    static void CheckViolation(KRElement* striker, KRElement* victim);
    // The card trail (defined in npc/): a card came to rest, and joins it
    // once; a card was picked up.
    static void PutCardOnHeap(KRElement* card);
    static void DeleteCardFromHeap(KRElement* card);
    // Every NPC comes to know of an object set down in the level, or
    // forgets one taken back; anything but an object is ignored (defined
    // in npc/).
    static void AddObjectForAllNPC(KRElement* object);
    static void DeleteObjectForAllNPC(KRElement* object);
    // The NPCs and the AI's shared lists let go of these elements, made in
    // play, which a read deletes (defined in npc/).
    static void ForgetElementsForAllNPC(const std::unordered_set<const KRElement*>& gone);

    // Seen parts and dazzles (defined in npc/).
    // The alert colour (0xRRGGBB) of the watched NPC, for the outline of
    // what it sees of a character.
    static uint32_t GetWatchedAlertColor(const KRElement* watcher);
    // A mirror held up at the spot, and a lumina's flash of that radius,
    // dazzle the NPCs that face them.
    static void ApplyMirror(const QLGeoPoint2D& spot, KRElementActor* holder, KRFastFindGrid* grid);
    static void ApplyLumina(KRElement* projectile, uint16_t radius);
    // Debug overlays of the AI: the NPC's attitude (0 to 4); the AI's
    // switches, card trail and hiding places, the base colour of an alert
    // level (0 calm, 1 suspicious, 2 alarmed; other levels leave the
    // outputs alone) and the view the AI's own drawing reads (defined in
    // npc/).
    virtual uint32_t GetAttitude() const { return 0; }
    static bool IsAttributeDisplayOn();
    static bool IsHidePointDisplayOn();
    static void SetDebugView(const QLGeoBoundingBox2D& view, float zoom);
    static const QLList<KRElement*>& GetCardsHeap();
    static const QLArray<KRCombatPoint*>& GetHidingPlaces();
    static void GetStandardAlertColor(uint8_t& red, uint8_t& green, uint8_t& blue, uint32_t level);

    // A character held at gunpoint: the menacer thinks about a stimulus of
    // that kind at once; a hostile NPC forgets its entry for the character
    // of that list index (the NPCs override both).
    virtual void ReceiveStimulus(uint32_t /*kind*/) {}
    // Whether the NPC notices that object now (the snake's hiss).
    virtual bool NoticesObject(KRElement* /*object*/) { return false; }
    // The NPC would hear the character walk with steps of that radius
    // (Ysolde creeps rather than be heard).
    virtual bool CanHearWhenWalking(KRElementActorPC* /*character*/, uint16_t /*radius*/) { return false; }
    virtual void ForgetCharacterEntry(uint8_t /*index*/) {}
    // How deaf covering noises and bangs left it; the call lets the
    // deafness wear off by the ticks gone since.
    virtual uint16_t GetDeafness() { return 0; }
    // A villain's shot (the villains override these): how far it sees,
    // what the shot told it of its line of fire (the clear-shot flag its
    // AI weighs before firing on from where it stands), and a bullet that
    // struck, which it cheers.
    virtual uint16_t GetViewDistance() const { return 0; }
    virtual void SetClearShot(bool /*clear*/) {}
    virtual void CheerHit() {}
};

// The NPC's interface; null for none.
KRElementActorNPCInterface* KRElementActorNPCInterfaceOf(KRElementActorNPC* npc);

// The NPC as an actor, which the area effects of actors/ walk, and as an
// element; null for null (defined with the NPCs).
KRElementActor* KRElementActorOf(KRElementActorNPC* npc);
KRElement* KRElementOf(KRElementActorNPC* npc);
