// One visible part of a vehicle: an effect drawn with the level's
// occluding masks over it, animated at a pace its vehicle sets (frames
// last their duration times the factor) and standing still while the
// vehicle is halted. Parts never paint into the background.
#pragma once

#include <cstdint>

#include "game/objects/KRElementFX.h"

class KRElementMobile;

class KRElementFXMasked : public KRElementFX {
public:
    // A factor that keeps the current frame for good.
    static constexpr float kFrozenFactor = 1000000.0f;

    KRElementFXMasked();

    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    // Draws the masked frame unless the debug display shows the vehicle's
    // outlines instead; the change record when a frame starts a sound.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;
    // One tick of the animation at the factor's pace; nothing while the
    // owner is halted. True.
    bool Hourglass() override;
    // The factor, then the element; no marker of its own.
    bool Serialize(QLFile& file) override;
    // An opaque pixel of the current frame lies at the map point.
    bool IsPixelOfSprite(const QLGeoPoint2D& point) const;

    float mfAnimationFactor = 1.0f;
    KRElementMobile* mpOwner = nullptr;  // not owned
};
