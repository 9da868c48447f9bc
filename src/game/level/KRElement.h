// The base of everything placed in a level: player characters, people and
// animals, horses, objects and projectiles, effects, script targets and
// vehicles. It gives each element its creation number (which names it in
// saved games, pointer fields and scripts), its kind code and type bits,
// its change record and its sprite, and declares the operations through
// which the engine ticks, draws, focuses, loads and saves every element
// without knowing its class. An element can be built only while an engine
// exists: it caches the engine's managers and key colour.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/level/KRChange.h"
#include "game/level/KRfocus.h"
#include "game/spatial/KRElementInterface.h"
#include "game/sprite/KRposture.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"

class KRElementActor;
class KRFastFindGrid;
class KRFrameHolder;
struct KRGraphicConfig;
class KRPathFinder;
class KRPositionInterface;
class KRRepulsiveLine;
class KRRepulsivePoint;
class KRSequenceElement;
class KRSequenceManager;
class KRSprite;
class KRrawInput;
class QLDrawManager;
class QLFile;
class QLRecordReader;

// The next creation number; every new engine starts it again at 0.
extern uint32_t gulCreationCounter;

// Type bits (mulType): the low byte a set of class bits, the second byte a
// sub-kind. Each constructor of a class chain writes the complete value.
enum KRelementType : uint32_t {
    KRelementTypeElement = 0,
    KRelementTypeFX = 0,
    KRelementTypeObject = 1,
    KRelementTypeMobile = 2,
    KRelementTypeActor = 3,
    KRelementTypeAnimal = 3,
    KRelementTypeFXMasked = 4,
    KRelementTypeProjectile = 5,
    KRelementTypeHuman = 7,
    KRelementTypeNPC = 7,
    KRelementTypeCivilian = 7,
    KRelementTypeTarget = 8,
    KRelementTypePC = 0x0F,
    KRelementTypeVillain = 0x17,
    KRelementTypeHorse = 0x103,
    KRelementTypeLiraeAnimal = 0x203,
    KRelementTypeBrannock = 0x10F,
    KRelementTypePellam = 0x20F,
    KRelementTypeTobin = 0x30F,
    KRelementTypeYsolde = 0x40F,
    KRelementTypeQuintaro = 0x50F,
    KRelementTypeLirae = 0x60F,
};

class KRElement : public KRElementInterface {
public:
    static constexpr uint32_t kNoSurface = 0xFFFFFFFF;
    static constexpr uint32_t kNoShadowZone = 0xFFFFFFFF;
    static constexpr uint16_t kNoSector = 0xFFFF;
    // Ends each class layer's saved record.
    static constexpr uint16_t kRecordMarker = 0x7777;

    // The engine's tests on type bits.
    static constexpr bool IsMobileType(uint32_t type) { return (type & 3) == 2; }
    static constexpr bool IsMaskedEffectType(uint32_t type) { return (type & 7) == 4; }
    static constexpr bool IsNPCType(uint32_t type) { return (type & 0xF) == 7; }
    static constexpr bool IsPCType(uint32_t type) { return (type & 0xF) == 0xF; }
    static constexpr bool IsVillainType(uint32_t type) { return (type & 0x1F) == 0x17; }

    KRElement();
    KRElement(const KRElement&) = delete;
    KRElement& operator=(const KRElement&) = delete;

    // Virtual operations, in slot order.
    ~KRElement() override;
    virtual bool IsQuintaroNPC() { return false; }
    virtual bool IsImmortal() const { return false; }
    virtual bool IsEngineLocked() const { return false; }
    virtual bool IsTransporting() const { return false; }
    virtual bool IsDoubleTransporting() const { return false; }
    virtual uint16_t GetAnimalSize() const { return 3; }
    virtual uint16_t GetListIndex() const { return 42; }
    virtual QLGeoVector2D GetMotionDirection() { return QLGeoVector2D(0.0f, 0.0f); }
    // The element's change chain for a pointer over it, or none.
    virtual const KRChange* MouseFocus(KRElement* focuser) = 0;
    virtual const KRChange* MouseClicked(KRrawInput& input, const QLGeoPoint2D& mapPoint, uint16_t clicks,
                                         KRElement* clicker) = 0;
    virtual bool IsFocusable(const QLGeoPoint2D& mapPoint, KRElement* asker, KRfocus mode) const = 0;
    // Draws the element; the engine carries out the chain it returns.
    virtual const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& viewBox,
                                    const KRrawInput& input, uint32_t flags) = 0;
    // One tick; false when the element leaves play.
    virtual bool Hourglass() = 0;
    // Map units per tick: the sprite's current row.
    virtual float GetAverageSpeed() const;
    // Where the element can be seen: the sprite's 3D point, three times.
    virtual void ComputeDetectionPoints(QLGeoPoint3D& first, QLGeoPoint3D& second, QLGeoPoint3D& third) const;
    // Reads the element's record of the level file through a reader over
    // the rest of its hunk; the bytes consumed, or -1 when refused.
    virtual int LoadStateFromFile(QLRecordReader& record) = 0;
    // The base record, then the sprite's (by the stream's mode and version).
    virtual bool Serialize(QLFile& file);
    virtual void SendCondolationCard(KRSequenceElement*) {}
    // Lets go of these elements, made in play, which a read deletes.
    virtual void ForgetElements(const std::unordered_set<const KRElement*>& gone);
    virtual int Instruct(KRSequenceElement*) { return 0; }
    virtual void ExecuteImmediately(KRSequenceElement*) {}
    virtual bool IsDangerousAsMenacer(KRElementActor*) { return false; }
    virtual void Kill() {}
    virtual bool IsObviouslyHostile() { return false; }
    void GetRepulsiveObjects(QLList<KRRepulsivePoint*>&, QLList<KRRepulsiveLine*>&, KRPositionInterface*) override {}
    virtual void SetShadowZone(uint32_t zone) { mulShadowZone = zone; }
    virtual uint32_t GetShadowZone() { return kNoShadowZone; }
    virtual uint32_t InitializeShadowZone() { return kNoShadowZone; }

    // The sprite's box on the map.
    QLGeoBoundingBox2D* GetBoundingBox();
    // The sprite's sector number; kNoSector without one.
    uint16_t GetSectorNumber() const override;
    // The sprite's level and map point; what the spatial model reads.
    uint16_t GetLevel() const override;
    QLGeoPoint2D GetMapPoint() const override;
    KRElement* GetElement() override { return this; }
    uint32_t GetTypeBits() const override { return mulType; }
    float GetRadius() const override;
    bool IsInPlay() const override { return mbInPlay != 0; }
    KRPositionInterface* GetPositionInterface() override;
    KRSprite* GetSprite() const override { return mpSprite; }
    uint32_t GetSpriteAnimation() const override;
    int32_t GetDisplayOrderBias() const override;
    void SetDisplayOrderBias(int32_t bias) override;
    // Makes the grid's sector of that number the sprite's sector (with
    // the grid's sector table).
    void SetSector(uint16_t number);
    // The element's own grid, else the level's.
    KRFastFindGrid* GetGrid() const;
    void ComputeDirection() {}
    // Places this element where `other` is (riders, carried bodies, thrown
    // objects; with the sprites' rows and display-order lines).
    void CopyPositionMapEtc(const KRElement* other, bool fromCurrentRowPoint);
    // Nothing changes on a dead element. Death calls Kill, except while the
    // level loads and during the first tick (tick counter below 2).
    void SetPosture(KRposture posture);
    // Drawing order: display order, then depth, then creation number. A
    // depth that is not a number comes after every number, so the order
    // stays a strict weak order and the engine's sort stays defined.
    bool operator<(const KRElement& other) const;
    // Display order, then depth; no caller relies on it.
    bool operator>(const KRElement& other) const;
    void SetGraphicConfig(const KRGraphicConfig& config);
    // Tells the railroad sectors under the element that it entered them
    // (with the railroads).
    void UpdateRailroads();

    // Takes the creation number a saved game gives it; scripts then name it
    // by that number's handle.
    void Renumber(uint32_t number);

    uint32_t mulCreationID;
    // Which object this is over the process's life, never given twice: a
    // read that makes an element again takes its creation number back and
    // may take the freed element's address too, but not this.
    const uint64_t mullInstance;
    uint16_t muwKind = 0;
    uint32_t mulType = KRelementTypeElement;
    uint8_t mbInPlay = 1;
    uint8_t mbShown = 1;  // cleared while hidden (inside a building, by a patch)
    KRChange mChange;
    KRSprite* mpSprite;  // owned
    uint32_t mulDrawSurface = kNoSurface;   // owned
    uint32_t mulDrawSurface2 = kNoSurface;  // owned
    KRSequenceManager* mpSequenceManager = nullptr;
    QLDrawManager* mpDrawManager = nullptr;
    KRFastFindGrid* mpFastFindGrid = nullptr;
    KRFrameHolder* mpFrameHolder = nullptr;
    KRPathFinder* mpPathFinder = nullptr;  // set by the actors
    uint8_t mbRelocate = 0;
    QLGeoPoint2D mpointRelocate;
    uint8_t mbOutOfGame = 0;
    int16_t mwScriptIndex = -1;
    uint32_t mulShadowZone = kNoShadowZone;
    uint16_t muwMinimapDot = 1;
    uint8_t mbAlphaKeying = 1;
    uint16_t muwKeyColour;
    uint16_t muwMinimapColour2 = 0;
    uint16_t muwMinimapColour3 = 0;
    uint16_t muwMinimapColour1 = 0;
    // An object this element carries (a level file's kind 0x110B names its
    // owner); not owned.
    KRElement* mpCarriedObject = nullptr;
    uint8_t mbCarryingObject = 0;

private:
    bool ReadRecord(QLRecordReader& reader, int32_t version);
    bool WriteRecord(QLFile& file, int32_t version);
};

// The element of that creation number in `first`, else in `second`; null
// when neither holds it. Empty entries are skipped.
KRElement* ConvertToPointer(uint32_t creationID, QLArray<KRElement*>& first, QLArray<KRElement*>& second);

// The engine's sort predicate: whether a is drawn before b.
bool PredEngine(KRElement* a, KRElement* b);
