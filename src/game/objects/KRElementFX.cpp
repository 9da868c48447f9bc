/*
 * Runs a visual effect: an animated sprite that is either drawn on the screen each refresh or
 * painted into the level picture. Loading creates a surface for rendering frames and, for ground
 * effects, a second one holding the piece of level picture beneath. Painting sets mbPainted; once
 * the sprite reaches an empty frame, the saved piece is copied back and the flag cleared. An
 * effect tied to a patch also drives it, since the end of its animation completes the patch's
 * pending change.
 */
#include "game/objects/KRElementFX.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRGraphicConfig.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"

namespace {
const char* const kSource = "game/objects/KRElementFX";

// Both tests also accept versions below 256. ReadLayer and WriteLayer must ask the same tests, or
// the bytes written would not be the bytes expected.
bool HasAlwaysDrawn(int32_t version) { return version >= KRElementFX::kFirstAlwaysDrawnVersion || version < 256; }
bool HasPainted(int32_t version) { return version >= KRElementFX::kFirstPaintedVersion || version < 256; }

KRElement* CreateEffect(KREngine&, uint16_t) { return new KRElementFX; }

// The patch reference: through the grid's patch list, or (no grid) an
// empty one.
bool SerializePatch(QLFile& file, KRPatch*& patch) {
    if (KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid) return grid->SerializePatchPointer(file, patch);
    // Without a grid the reference keeps its two bytes: 0xFFFF is written, and on reading the
    // value is dropped and the patch becomes null.
    uint16_t none = 0xFFFF;
    if (!file.mbRead) return QLSerializeField(file, none) >= 0 || file.ReportFailure(kSource, __LINE__);
    QLRecordReader reader(file, "patch reference");
    if (!reader.Read(none)) return false;
    patch = nullptr;
    return true;
}
}  // namespace

KRElementFX::KRElementFX() {
    mulType = KRelementTypeFX;
    mbInPlay = 1;
}

KRElementFX::~KRElementFX() {
    QLDrawManager* draw = DrawManager();
    // The manager is checked too, since there may be none left to delete the surface.
    if (draw != nullptr && mulRestoreSurface != kNoRestoreSurface) draw->DeleteSurface(mulRestoreSurface);
}

void KRElementFX::RegisterCreator() { KRElementFactory::Register(kKind, CreateEffect); }

QLDrawManager* KRElementFX::DrawManager() const {
    // The effect's own manager comes before the global one; the result may still be null, and the
    // callers test for that.
    return mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
}

bool KRElementFX::EffectsShown() {
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    const KRGraphicConfig* config = profiles != nullptr ? profiles->GetActiveGraphicConfig() : nullptr;
    // Effects count as shown when there is no profile manager or no active configuration.
    return config == nullptr || config->mbEffectsOption;
}

// --- the level record ----------------------------------------------------------

int KRElementFX::LoadStateFromFile(QLRecordReader& reader) {
    // Returns the size of the sprite's part plus the fixed tail of this record, or -1 on a short
    // read. The three bytes are read into locals first, so a cut record leaves the flags as they
    // were.
    const int sprite = mpSprite->LoadSpriteFromFile(reader, KRframeKindEffect);
    if (sprite < 0) return -1;
    uint8_t blend = 0, active = 0, always = 0;
    if (!reader.Read(blend) || !reader.Read(active) || !reader.Read(always)) return -1;
    mulBlendMode = blend;
    mbInPlay = active;
    mbAlwaysDrawn = always;

    // Must come before PrepareRestoreSurface, which places its box by the sprite position.
    mpSprite->ComputePositionSprite();
    if (QLDrawManager* draw = DrawManager()) {
        // A repeated load replaces the surface, so the old one is given back first. The new one
        // has room for the largest frame, and at least one pixel each way for a sprite without a
        // size.
        if (mulDrawSurface != kNoSurface) draw->DeleteSurface(mulDrawSurface);
        mulDrawSurface = draw->CreateSurface(std::max<uint16_t>(mpSprite->muwMaxWidth, 1),
                                             std::max<uint16_t>(mpSprite->muwMaxHeight, 1), 16);
    }
    // Masked parts of vehicles never paint into the background.
    if ((mulType & 7) == 0 && mpSprite->mPosition3D.z == 0.0f) PrepareRestoreSurface();
    return sprite + kRecordTail;
}

// Finds the part of the sprite's box that lies on the map and saves the level picture under it.
// The box is moved to map coordinates for clipping and then back: a sprite at (10, 20) with a box
// (0, 0) to (64, 32), on a map ending at x = 50, is clipped to (10, 20) to (50, 52) and ends as
// (0, 0) to (40, 32), a surface of 40 by 32.
void KRElementFX::PrepareRestoreSurface() {
    const QLGeoVector2D at(mpSprite->mPositionSprite);
    QLGeoBoundingBox2D box = mpSprite->GetGlobalBoundingBox();
    if (box.IsSomewhere()) box += at;
    const KRFastFindGrid* grid = GetGrid();
    if (grid != nullptr) box = box.Clip(grid->mMapBox);
    mboxRestore = box.IsSomewhere() ? box - at : QLGeoBoundingBox2D();

    // The upper limit keeps the casts to 16 bits in range: 65535.5 truncates to 65535, but 65536
    // no longer fits.
    const QLGeoPoint2D& low = mboxRestore.GetMin();
    const QLGeoPoint2D& high = mboxRestore.GetMax();
    // The surface spans the box from the sprite point: a box outside the
    // map, reaching before the sprite point or without a whole pixel gets
    // none, so it is drawn but never painted or wiped.
    if (!mboxRestore.IsSomewhere() || low.x < 0.0f || low.y < 0.0f || !(high.x >= 1.0f && high.y >= 1.0f) ||
        high.x >= 65536.0f || high.y >= 65536.0f) {
        QLError(false, kSource, __LINE__, "DAS GEHT NICHT ! KRElementFX has left time-space continuum !");
        return;
    }
    QLDrawManager* draw = DrawManager();
    if (draw == nullptr) return;
    const uint32_t surface = draw->CreateSurface(static_cast<uint16_t>(std::trunc(high.x)),
                                                 static_cast<uint16_t>(std::trunc(high.y)), 16);
    // A surface of 0 counts as a failure; mulRestoreSurface then stays as it was.
    if (surface == 0) return;
    mulRestoreSurface = surface;
    const KREngine* engine = KREngine::mpEngine;
    // The copy has to be taken before the effect is ever painted, since wiping puts back exactly
    // what was saved here.
    if (engine != nullptr && engine->mulLevelPictureSurface != 0) {
        const QLGeoBoundingBox2D placed = mboxRestore + at;
        draw->Blit(engine->mulLevelPictureSurface, &placed, mulRestoreSurface, &mboxRestore, 0);
    }
}

// --- drawing -------------------------------------------------------------------

bool KRElementFX::IsToBeDisplayed() const {
    // Hidden by its patch between changes.
    if (!mbInPlay || !mbShown) return false;
    // The player's effects option hides ground effects only. One that is always drawn, belongs to
    // a patch, lies above height 0 or has any of the low three type bits set is displayed
    // regardless.
    const bool groundEffect = !mbAlwaysDrawn && mpPatch == nullptr && mpSprite->mPosition3D.z == 0.0f &&
                              (mulType & 7) == 0;
    return !groundEffect || EffectsShown();
}

// Draws the effect for one refresh and returns the sound of the current frame, or null. The result
// points to a member of this object, so it holds only until a later refresh sets another sound.
// The sound is reported even when there is no manager to draw with.
const KRChange* KRElementFX::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput&,
                                     uint32_t) {
    if (!IsToBeDisplayed()) return nullptr;
    const KRChange* result = nullptr;
    if (const uint16_t sound = mpSprite->GetCurrentSoundID()) {
        mChange.SetAsSound(sound, mpSprite->mPositionMap, KRmaterialDefault, nullptr);
        result = &mChange;
    }
    QLDrawManager* draw = DrawManager();
    if (draw == nullptr) return result;
    // An empty frame after painting means the picture has to go. The saved background is put on
    // the target surface where the view shows it, and then into the level picture, so that both
    // lose the old frame in the same refresh.
    if (mbPainted && mulRestoreSurface != kNoRestoreSurface && mpSprite->IsEmptyFrame()) {
        const QLGeoBoundingBox2D placed = mboxRestore + QLGeoVector2D(mpSprite->mPositionSprite);
        QLGeoBoundingBox2D source, destination;
        if (view.IsIntersecting(placed) && GenerateRestoreBlitBox(view, zoom, source, destination))
            draw->Blit(mulRestoreSurface, &source, surface, &destination, 1);
        // Outside the test of the view: the level picture must be cleaned even when the place is
        // off screen.
        WipeBackground();
    } else if (mpSprite->IsOnScreen(view, zoom)) {
        DrawFrame(surface, zoom, view, false);
        if (mpPatch != nullptr && mpPatch->mbHighlight) HighlightPatch();
    }
    return result;
}

// Renders the current frame into the effect's own surface and copies the visible part to the
// target. False means nothing was copied, and BlitToBackground relies on that to set mbPainted
// only for a real painting.
bool KRElementFX::DrawFrame(uint32_t target, float zoom, const QLGeoBoundingBox2D& view, bool toMap) {
    QLDrawManager* draw = DrawManager();
    if (draw == nullptr || mulDrawSurface == kNoSurface) return false;
    KRspriteRenderingInfo info;
    info.mulSurface = mulDrawSurface;
    if (!mpSprite->CreateTargetSprite(info)) return false;
    QLGeoBoundingBox2D source, destination;
    if (!mpSprite->GenerateBlitBox(view, toMap ? 1.0f : zoom, source, destination)) return false;
    // The box is relative to the view's corner, but the level picture is addressed in map
    // coordinates. With the view starting at (300, 200), a destination at (20, 10) moves to (320,
    // 210).
    if (toMap) destination += QLGeoVector2D(view.GetMin());
    // Both the blend mode and the keying flag are needed; otherwise the frame is copied plainly.
    if (mulBlendMode == kBlendAlphaKey && mbAlphaKeying) {
        const uint16_t strength = KRFrameHolder::QuickActionStrengthOf(mpFrameHolder);
        draw->BlitAlphaKeying(mulDrawSurface, &source, target, &destination, muwKeyColour, strength, 1);
    } else {
        draw->Blit(mulDrawSurface, &source, target, &destination, 1);
    }
    return true;
}

void KRElementFX::BlitToBackground(uint32_t background, float zoom, const QLGeoBoundingBox2D& view, uint32_t) {
    if (!mbInPlay || !mbShown) return;
    if (mpPatch == nullptr && mpSprite->mPosition3D.z == 0.0f && !EffectsShown()) return;
    // The same test as in Refresh. Whichever method gets there first clears mbPainted, so the
    // other doesn't wipe again.
    if (mbPainted && mulRestoreSurface != kNoRestoreSurface && mpSprite->IsEmptyFrame()) {
        WipeBackground();
        return;
    }
    // A ground effect without a saved background could never be wiped.
    if (mulRestoreSurface == kNoRestoreSurface && mpSprite->mPosition3D.z == 0.0f) return;
    // A frame outside the view isn't painted, and mbPainted keeps its value.
    if (!mpSprite->IsOnScreen(view, zoom)) return;
    // Painted at zoom 1 whatever the view's zoom: the picture is the map.
    if (DrawFrame(background, zoom, view, true)) mbPainted = 1;
}

// Reverses the copy made by PrepareRestoreSurface, with source and destination exchanged. Callers
// must have checked that a restore surface exists. The flag is cleared even if no level picture
// was there to copy to.
void KRElementFX::WipeBackground() {
    QLDrawManager* draw = DrawManager();
    const KREngine* engine = KREngine::mpEngine;
    if (draw != nullptr && engine != nullptr && engine->mulLevelPictureSurface != 0) {
        const QLGeoBoundingBox2D placed = mboxRestore + QLGeoVector2D(mpSprite->mPositionSprite);
        draw->Blit(mulRestoreSurface, &mboxRestore, engine->mulLevelPictureSurface, &placed, 0);
    }
    mbPainted = 0;
}

// Needs a patch, which the caller has tested. The patch's own sector is left out while a change is
// pending, but the sector of the door it switches is shown either way.
void KRElementFX::HighlightPatch() const {
    if (!mpPatch->mbTransitionPending)
        if (const KRSectorPatch* sector = mpPatch->GetCurrentSector()) sector->DisplayAlpha(0x60D0, 96, false);
    if (mpPatch->mpSwitchedDoor != nullptr && mpPatch->mpSwitchedDoor->mpSectorDoor != nullptr)
        mpPatch->mpSwitchedDoor->mpSectorDoor->DisplayAlpha(0x60D0, 96, false);
}

void KRElementFX::RestoreBackground() {
    // Doesn't ask mbPainted: the saved piece is written back whenever there is one.
    if (mulRestoreSurface != kNoRestoreSurface) WipeBackground();
}

// Computes which part of the saved background is visible and where it goes on the screen. For a
// piece at (100, 50) to (140, 80) and a view starting at (120, 40), the source is (20, 0) to (40,
// 30) and the destination (0, 10) to (20, 40), doubled to (0, 20) to (40, 80) at zoom 2. False
// when nothing is visible.
bool KRElementFX::GenerateRestoreBlitBox(const QLGeoBoundingBox2D& view, float zoom, QLGeoBoundingBox2D& source,
                                         QLGeoBoundingBox2D& destination) const {
    if (!mboxRestore.IsSomewhere()) return false;
    const QLGeoBoundingBox2D placed = mboxRestore + QLGeoVector2D(mpSprite->mPositionSprite);
    const QLGeoBoundingBox2D c = view.Clip(placed);
    if (!c.IsSomewhere()) return false;
    const QLGeoPoint2D& v = view.GetMin();
    QLGeoVector2D o = c.GetMin() - placed.GetMin();
    if (zoom != 0.5f) {
        const QLGeoVector2D size = c.GetMax() - c.GetMin();
        source = QLGeoBoundingBox2D(o.x, o.y, o.x + size.x, o.y + size.y);
        const float f = zoom == 2.0f ? 2.0f : 1.0f;
        destination = QLGeoBoundingBox2D((c.GetMin().x - v.x) * f, (c.GetMin().y - v.y) * f,
                                         (c.GetMax().x - v.x) * f, (c.GetMax().y - v.y) * f);
    } else {
        // Half size: whole half pixels inward, the source one pixel on.
        const int a = static_cast<int>(c.GetMin().x - v.x), b = static_cast<int>(c.GetMin().y - v.y);
        const int cx = static_cast<int>(c.GetMax().x - v.x), d = static_cast<int>(c.GetMax().y - v.y);
        // The start is rounded up and the end down to whole half pixels: a strip from 5 to 20
        // becomes 3 to 9, while an end of 21 would give 10.
        destination = QLGeoBoundingBox2D(static_cast<float>((a + (a & 1)) >> 1), static_cast<float>((b + (b & 1)) >> 1),
                                         static_cast<float>((cx - (~cx & 1)) >> 1),
                                         static_cast<float>((d - (~d & 1)) >> 1));
        // An odd start was rounded up, so the source skips one pixel to match. In the strip from 5
        // to 20 it begins at 6 and spans 2 * 6 = 12 pixels, exactly twice the destination's width.
        o = QLGeoVector2D(std::floor(o.x) + static_cast<float>(a & 1), std::floor(o.y) + static_cast<float>(b & 1));
        const QLGeoVector2D half = destination.GetMax() - destination.GetMin();
        source = QLGeoBoundingBox2D(o.x, o.y, o.x + 2.0f * half.x, o.y + 2.0f * half.y);
    }
    // The check matters for thin strips at half size: one from 5 to 6 comes out as 3 to 2, with
    // its end before its start.
    return source.IsOK() && destination.IsOK();
}

// --- ticks and saved games -------------------------------------------------------

bool KRElementFX::Hourglass() {
    // Out of play the animation stands still, and a pending patch change doesn't advance either.
    // The result is true on every path.
    if (!mbInPlay) return true;
    if (mpPatch == nullptr) {
        mpSprite->PerformVirginIncrement(KRframeProgressionLoop);
        return true;
    }
    // Undoing plays the change backwards.
    const bool waiting = mpPatch->mbTransitionPending != 0;
    const KRframeProgression progression =
        waiting && mpPatch->mbApplied ? KRframeProgressionBackwards : KRframeProgressionLoop;
    // Only an animation that reports its end completes the change. The pending flag is cleared
    // first, so ApplyFinal finds the transition over and a later tick doesn't call it again for
    // the same change.
    if (mpSprite->PerformVirginIncrement(progression) == KRSprite::kEnded && waiting) {
        mpPatch->mbTransitionPending = 0;
        mpPatch->ApplyFinal();
    }
    return true;
}

// Makes the effect visible and restarts it on the given animation. The index is unsigned, so the
// single comparison covers all that lie outside the table.
void KRElementFX::ShowPatchAnimation(uint32_t animation, bool fromLast) {
    mbShown = 1;
    KRSprite& sprite = *mpSprite;
    if (animation < static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count())) {
        // The table gives the animation's first row and the direction is added to it: first row 8
        // and direction 3 select row 11.
        const uint16_t first = sprite.marrayRowOfAnimation[static_cast<int>(animation)];
        // An effect without that row keeps the one it plays.
        if (first != KRSprite::kNoRow) sprite.muwRow = static_cast<uint16_t>(first + sprite.muwDirection);
    }
    // Recorded even if no row was found, so the number and the row being played can differ.
    sprite.mulAnimation = animation;
    sprite.muwFrame = 0;
    sprite.ResetSpriteFrame(fromLast);
}

// This class's layer precedes the base element's in the file, for reading and writing alike.
bool KRElementFX::Serialize(QLFile& file) {
    if (!(file.mbRead ? ReadLayer(file) : WriteLayer(file))) return false;
    return KRElement::Serialize(file);
}

bool KRElementFX::ReadLayer(QLFile& file) {
    // Everything is read into locals and taken over only after the marker has matched, so a failed
    // read leaves this layer's members unchanged.
    KRPatch* patch = mpPatch;
    if (!SerializePatch(file, patch)) return false;
    const int32_t version = file.mlVersion;
    QLRecordReader reader(file, "effect " + std::to_string(mulCreationID));
    // The locals start from the present values, which therefore remain when the version carries no
    // such byte.
    uint8_t always = mbAlwaysDrawn, painted = mbPainted;
    uint16_t marker = 0;
    if (HasAlwaysDrawn(version) && !reader.Read(always)) return false;
    if (HasPainted(version) && !reader.Read(painted)) return false;
    if (!reader.Read(marker)) return false;
    // A shifted file must not load as a success.
    if (marker != kRecordMarker) return reader.Fail("Read error: File has shifted.");
    mpPatch = patch;
    mbAlwaysDrawn = always;
    mbPainted = painted;
    return true;
}

// Writes in the order ReadLayer expects: patch, the bytes the version has, marker. The chain stops
// at the first field that fails, and one report covers them all.
bool KRElementFX::WriteLayer(QLFile& file) {
    if (!SerializePatch(file, mpPatch)) return false;
    const int32_t version = file.mlVersion;
    uint16_t marker = kRecordMarker;
    const bool ok = (!HasAlwaysDrawn(version) || QLSerializeField(file, mbAlwaysDrawn) >= 0) &&
                    (!HasPainted(version) || QLSerializeField(file, mbPainted) >= 0) &&
                    QLSerializeField(file, marker) >= 0;
    return ok || file.ReportFailure(kSource, __LINE__);
}
