// An effect: an animated sprite placed in the level that does nothing but
// play (water, fire, smoke, flags). One lying on the ground (height 0)
// belongs to the background: it can be painted into the level picture,
// for which it keeps a copy of the background under it, so that an empty
// frame of its row wipes the painting out again. An effect may belong to
// a level patch, whose change it plays: it runs the change's row backwards
// while the patch is undone and completes the patch at the row's end.
#pragma once

#include <cstdint>

#include "game/level/KRElement.h"
#include "game/level/KRElementFXInterface.h"

class KRPatch;
class QLDrawManager;

class KRElementFX : public KRElement, public KRElementFXInterface {
public:
    static constexpr uint32_t kBlendAlphaKey = 1;
    static constexpr uint32_t kNoRestoreSurface = 0xFFFFFFFF;
    // Saved games before these versions lack the layer's bytes (versions
    // below 256 hold both).
    static constexpr int32_t kFirstPaintedVersion = 267;
    static constexpr int32_t kFirstAlwaysDrawnVersion = 284;
    // The record's three bytes after the sprite part.
    static constexpr int kRecordTail = 3;

    KRElementFX();
    // Releases the restore surface.
    ~KRElementFX() override;

    // Makes the level file's kind 0x1001 build effects.
    static void RegisterCreator();

    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    // Draws the effect into `surface`; the element's change record when a
    // frame starts a sound, else null.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;
    // One tick of the animation; true.
    bool Hourglass() override;
    // The effect record: the sprite part, then blend mode, active and
    // always-drawn bytes. The bytes read, or -1 after a report naming the
    // file (the sprite's own refusals included).
    int LoadStateFromFile(QLRecordReader& reader) override;
    // The patch, always-drawn and painted bytes by version, the marker,
    // then the element. False after a failed transfer or a wrong marker.
    bool Serialize(QLFile& file) override;

    void BlitToBackground(uint32_t background, float zoom, const QLGeoBoundingBox2D& view, uint32_t) override;
    // Copies the saved background back over the painting at once.
    void RestoreBackground() override;
    // The patch's calls.
    void LinkPatch(KRPatch* patch) override { mpPatch = patch; }
    void ShowPatchAnimation(uint32_t animation, bool fromLast) override;
    void HidePatchEffect() override { mbShown = 0; }
    bool SerializePatchEffect(QLFile& file) override { return Serialize(file); }
    // Source (in the restore surface) and destination (on screen) of the
    // part of the restore box that the view shows at the zoom.
    bool GenerateRestoreBlitBox(const QLGeoBoundingBox2D& view, float zoom, QLGeoBoundingBox2D& source,
                                QLGeoBoundingBox2D& destination) const;
    // The drawing condition of Refresh.
    bool IsToBeDisplayed() const;

    uint32_t mulBlendMode = kBlendAlphaKey;
    KRPatch* mpPatch = nullptr;
    QLGeoBoundingBox2D mboxRestore;  // relative to the sprite point
    uint8_t mbPainted = 0;
    uint32_t mulRestoreSurface = kNoRestoreSurface;  // owned
    uint8_t mbAlwaysDrawn = 0;

protected:
    // The first display flag of the active profile; on without one.
    static bool EffectsShown();
    QLDrawManager* DrawManager() const;
    // Unpacks the current frame and draws it into `target` through the
    // boxes of the view at the zoom: blended at the frame store's
    // strength or keyed. `toMap` moves the destination into map
    // coordinates. True when something was drawn.
    bool DrawFrame(uint32_t target, float zoom, const QLGeoBoundingBox2D& view, bool toMap);

private:
    // Fills the patch's current area and its door's area while the level
    // view highlights the patch.
    void HighlightPatch() const;
    // The restore box and surface of a ground effect, with the background
    // under it.
    void PrepareRestoreSurface();
    // Copies the restore surface back into the level picture and clears
    // painted.
    void WipeBackground();
    bool ReadLayer(QLFile& file);
    bool WriteLayer(QLFile& file);
};
