// What a background patch calls of the element that plays its change, an
// effect that lies above the spatial model (level/KRElementFXInterface
// extends this and objects/KRElementFX implements it).
#pragma once

#include <cstdint>

class KRElement;
class KRPatch;
class QLFile;

class KRPatchEffectInterface {
public:
    KRPatchEffectInterface() = default;
    KRPatchEffectInterface(const KRPatchEffectInterface&) = delete;
    KRPatchEffectInterface& operator=(const KRPatchEffectInterface&) = delete;
    virtual ~KRPatchEffectInterface() = default;

    // The patch whose change the effect plays; null for none.
    virtual void LinkPatch(KRPatch* patch) = 0;
    // Shown, playing `animation` from its first frame, or from its last.
    virtual void ShowPatchAnimation(uint32_t animation, bool fromLast) = 0;
    virtual void HidePatchEffect() = 0;
    // Wipes what the effect painted into the background.
    virtual void RestoreBackground() = 0;
    // The element's own saved section.
    virtual bool SerializePatchEffect(QLFile& file) = 0;
};

// The effect side of a level element; null for null and for an element
// that is no effect. Defined in level/.
KRPatchEffectInterface* KRPatchEffectOf(KRElement* element);
