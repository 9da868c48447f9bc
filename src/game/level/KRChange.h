// A request an element hands to the engine instead of acting itself:
// change the pointer, play a sound at a point, start or stop a sound
// source. Records chain into a list the engine walks once per element and
// frame; every element owns one and reuses it each frame. Nothing here
// owns the records it links.
#pragma once

#include <cstdint>

#include "game/sound/KRmaterial.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"

class KRSoundSource;

class KRChange {
public:
    // Kinds the engine carries out; a rectangle request keeps kind 0.
    static constexpr uint32_t kKindNone = 0;
    static constexpr uint32_t kKindPointer = 1;
    static constexpr uint32_t kKindSoundStart = 4;
    static constexpr uint32_t kKindSoundStop = 5;

    KRChange() = default;

    // Each setter stores its request and the next record, replacing what
    // the record held; true when the record was empty (kind 0) before.
    bool SetAsMouseChange(uint16_t pointer, uint32_t value, const KRChange* next);
    bool SetAsSound(uint16_t sound, const QLGeoPoint2D& point, KRmaterial material, const KRChange* next);
    bool SetAsSound(KRSoundSource* source, const KRChange* next);
    bool SetAsSoundStop(KRSoundSource* source, const KRChange* next);
    // Leaves the kind as it is.
    bool SetAsRectangle(const QLGeoBoundingBox2D& box, const KRChange* next);

    void Clear();
    // True when the record had no next record before.
    bool AddLinkedElement(const KRChange* next);
    const KRChange* GetNextElement() const { return mpNext; }

    const KRChange* mpNext = nullptr;
    uint32_t mulKind = kKindNone;
    uint16_t muwPointer = 0;
    uint32_t mulPointerValue = 0;
    QLGeoBoundingBox2D mboxRectangle;
    uint8_t mbAtPoint = 0;  // 1: a sound effect at mpointSound; 0: mpSoundSource
    KRSoundSource* mpSoundSource = nullptr;
    uint16_t muwSound = 0;
    KRmaterial mulMaterial = KRmaterialDefault;
    QLGeoPoint2D mpointSound;
};
