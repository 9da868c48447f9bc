/*
 * Fills and relinks one request record at a time: a setter notes whether the record was empty,
 * overwrites the fields its request needs, then hangs the given record behind it.
 */
#include "game/level/KRChange.h"

bool KRChange::SetAsMouseChange(uint16_t pointer, uint32_t value, const KRChange* next) {
    const bool wasEmpty = mulKind == kKindNone;
    mulKind = kKindPointer;
    muwPointer = pointer;
    mulPointerValue = value;
    mpNext = next;
    return wasEmpty;
}

bool KRChange::SetAsSound(uint16_t sound, const QLGeoPoint2D& point, KRmaterial material, const KRChange* next) {
    const bool wasEmpty = mulKind == kKindNone;
    mulKind = kKindSoundStart;
    mbAtPoint = 1;
    muwSound = sound;
    mulMaterial = material;
    mpointSound = point;
    mpNext = next;
    return wasEmpty;
}

bool KRChange::SetAsSound(KRSoundSource* source, const KRChange* next) {
    const bool wasEmpty = mulKind == kKindNone;
    mulKind = kKindSoundStart;
    // A point, sound and material left by an earlier request stay in the record; this flag tells
    // that the source counts instead.
    mbAtPoint = 0;
    mpSoundSource = source;
    mpNext = next;
    return wasEmpty;
}

bool KRChange::SetAsSoundStop(KRSoundSource* source, const KRChange* next) {
    const bool wasEmpty = mulKind == kKindNone;
    mulKind = kKindSoundStop;
    mbAtPoint = 0;
    mpSoundSource = source;
    mpNext = next;
    return wasEmpty;
}

// As the kind is not touched, two calls in a row on an empty record both return true.
bool KRChange::SetAsRectangle(const QLGeoBoundingBox2D& box, const KRChange* next) {
    mboxRectangle = box;
    mpNext = next;
    return mulKind == kKindNone;
}

// The other fields keep their old values, so they mean something only under a matching kind.
void KRChange::Clear() {
    mulKind = kKindNone;
    mpNext = nullptr;
}

bool KRChange::AddLinkedElement(const KRChange* next) {
    const bool hadNone = mpNext == nullptr;
    mpNext = next;
    return hadNone;
}
