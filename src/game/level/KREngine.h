// The level engine: one per running level, reached through
// KREngine::mpEngine. So far it owns the element registry, counts ticks,
// answers the key colour and the night settings (which the frame store
// reads through KREngineInterface) and resolves the element references of
// saved sections; the managers, the level file, the tick and the drawing
// come in later steps.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "game/level/KRstate.h"
#include "game/spatial/KREngineInterface.h"

class KRElement;
class KRElementActor;
class KRElementMobile;
class KRElementObject;
class KRElementProjectile;
class KRFastFindGrid;
class KRFrameHolder;
class KRSequenceManager;
class QLDrawManager;
class QLFile;
class QLRecordReader;

class KREngine : public KREngineInterface {
public:
    static constexpr uint16_t kDefaultKeyColour = 0x03FF;

    // Becomes the live engine and restarts the creation numbers and the
    // serial numbers of sectors and sight obstacles at 0.
    KREngine();
    // Deletes every element of both arrays.
    virtual ~KREngine();
    KREngine(const KREngine&) = delete;
    KREngine& operator=(const KREngine&) = delete;

    // The live engine; null when none.
    static KREngine* mpEngine;

    // The answer to a state code; 0 for the codes not answered yet.
    uint32_t StateGet(KRstate state) const;

    // What the spatial model and the sprites read.
    bool IsNight() const override { return mbNight != 0; }
    uint8_t GetNightBrightness() const override { return static_cast<uint8_t>(StateGet(KRstateNight)); }
    uint16_t GetShadowColour() const override { return static_cast<uint16_t>(StateGet(KRstateKeyColour)); }
    uint32_t GetTick() const override { return mulTick; }
    bool WriteActorReference(QLFile& file, KRElementActor* actor) override;
    bool ReadActorReference(QLRecordReader& reader, KRElementActor*& actor) override;
    bool WriteElementReference(QLFile& file, KRElement* element) override;
    bool ReadElementReference(QLRecordReader& reader, KRElement*& element) override;
    // Defined with the projectiles.
    bool WriteProjectileReference(QLFile& file, KRElementProjectile* projectile) override;
    bool ReadProjectileReference(QLRecordReader& reader, KRElementProjectile*& projectile) override;
    int GetNumberOfElements() const override { return marrayElements.Count(); }
    KRElement* GetElement(int index) const override {
        return index >= 0 && index < marrayElements.Count() ? marrayElements[index] : nullptr;
    }
    int GetNumberOfActors() const override { return marrayActors.Count(); }
    KRElementActor* GetActor(int index) const override {
        return index >= 0 && index < marrayActors.Count() ? marrayActors[index] : nullptr;
    }
    // The vehicles (defined with them).
    int GetNumberOfMobiles() const override { return marrayMobiles.Count(); }
    KRMobileInterface* GetMobile(int index) const override;
    // None until the characters' move boxes come with their sprites.
    bool GetFirstCharacterMoveBoxes(QLGeoBoundingBox2D&, QLGeoBoundingBox2D&) const override { return false; }

    // An element reference of a saved section: the creation number,
    // 0xFFFFFFFF for none, resolved among the elements and then the
    // templates of the live engine; a number that names no element reads
    // as none. The overload of each element class (with its type check,
    // KRElementReference.h) is declared here and defined in its folder.
    static bool SerializeElementPointer(QLFile& file, KRElement*& element);
    // The reading form, for sections read through a record reader.
    static bool ReadElementPointer(QLRecordReader& reader, KRElement*& element);
    // Defined in actors/.
    static bool SerializeElementPointer(QLFile& file, KRElementActor*& actor);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementActor*& actor);
    static bool SerializeElementPointer(QLFile& file, KRElementObject*& element);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementObject*& element);
    static bool SerializeElementPointer(QLFile& file, KRElementProjectile*& element);
    static bool ReadElementPointer(QLRecordReader& reader, KRElementProjectile*& element);

    QLArray<KRElement*> marrayElements;   // owned; in drawing order once sorted
    QLArray<KRElement*> marrayTemplates;  // owned; the characters' throwable templates
    QLArray<KRElementActor*> marrayActors;    // the actors in level-file order; level records index it
    QLArray<KRElementMobile*> marrayMobiles;  // the vehicles in creation order

    // The managers elements cache at construction; none until their steps.
    QLDrawManager* mpDrawManager = nullptr;
    KRFastFindGrid* mpFastFindGrid = nullptr;
    KRFrameHolder* mpFrameHolder = nullptr;
    KRSequenceManager* mpSequenceManager = nullptr;

    uint32_t mulTick = 0;
    uint32_t mulLevelPictureSurface = 0;  // the background picture's surface
    uint16_t muwKeyColour = kDefaultKeyColour;  // RGB565 key of alpha-keyed blits, the shadow colour
    uint8_t mbNight = 0;                         // a night level
    uint8_t mubNightBrightness = 0;              // percent kept of sprite colours at night
};
