/*
 * Keeps a list of fading ground marks and draws them all through one shared sprite.
 * LoadFromResource has to come first: it fills the sprite's row, centres its move box on the
 * origin and creates the surface the marks are composed on. AddGroundMark relies on that box to
 * turn a centre into a corner, and RefreshMark places the sprite at each mark in turn, blits it
 * and rebuilds the list from the marks that still have strength. Serialize saves the list alone,
 * not the sprite or the surface.
 */
#include "game/sprite/KRGroundMark.h"

#include <algorithm>
#include <cmath>

#include "engine/QLArray.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KREngineInterface.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "game/sprite/KRspriteScript.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"

namespace {
const char* const kSource = "game/sprite/KRGroundMark";
// Bytes of one saved mark: three 16-bit fields and two 4-byte coordinates, 6 + 8 = 14.
constexpr uint64_t kMarkSize = 14;
}  // namespace

KRGroundMark::KRGroundMark()
    : mpSprite(new KRSprite()), mpDrawManager(QLDrawManager::mpDrawManager), mpFrameHolder(KRFrameHolder::mpFrameHolder) {}

KRGroundMark::~KRGroundMark() {
    if (mulSurface != 0 && mpDrawManager != nullptr) mpDrawManager->DeleteSurface(mulSurface);
    delete mpSprite;
    mlistMarks.Destroy();
}

// The managers are looked up again here because they may not have existed when the constructor
// ran. The result is 0 on failure too, so it tells the caller nothing; RefreshMark checks for
// itself whether there is something to draw.
int KRGroundMark::LoadFromResource(QLResourceManager* resources) {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    muwShadowColour = engine != nullptr ? engine->GetShadowColour() : KRFrameHolder::kDefaultShadowColour;
    if (mpFrameHolder == nullptr) mpFrameHolder = KRFrameHolder::mpFrameHolder;
    if (mpDrawManager == nullptr) mpDrawManager = QLDrawManager::mpDrawManager;
    if (mpFrameHolder == nullptr || resources == nullptr) return 0;
    QLArray<QLGeoVector2D> offsets;
    uint16_t count = 0;
    const uint16_t first = mpFrameHolder->AddRowFromResource(resources, kCollection, count, offsets);
    if (count == 0) return 0;
    mpSprite->InitializeScriptFromLoadedFrame(first, count, 2, 0, offsets);
    mpSprite->muwRow = 0;
    mpSprite->muwFrame = 0;
    const uint16_t width = mpFrameHolder->GetSpriteWidth(first);
    const uint16_t height = mpFrameHolder->GetSpriteHeight(first);
    if (mpDrawManager != nullptr) {
        // A second load replaces the surface, so the old one is given back first.
        if (mulSurface != 0) mpDrawManager->DeleteSurface(mulSurface);
        mulSurface = mpDrawManager->CreateSurface(width, height, 16);
    }
    // A 40 by 20 frame gets the box (-20, -10) to (20, 10). With the hot spot at zero, the
    // sprite's map and sprite positions are the same point, which RefreshMark uses.
    mpSprite->mMoveBox = QLGeoBoundingBox2D(-width / 2.0f, -height / 2.0f, width / 2.0f, height / 2.0f);
    mpSprite->mHotSpot = QLGeoVector2D(0.0f, 0.0f);
    return 0;
}

int KRGroundMark::AddGroundMark(const QLGeoPoint2D& point, uint16_t level) {
    const QLGeoBoundingBox2D* box = mpSprite->GetMoveBox(mpSprite->mulPosture);
    KRGroundInfo mark;
    // The box's maximum is half the frame size, so a click at (100, 50) with a 40 by 20 frame
    // stores the corner (80, 40).
    mark.mPoint = point - QLGeoVector2D(box->GetMax().x, box->GetMax().y);
    mark.muwAlpha = kStrength;
    mark.muwFrame = 0;
    mark.muwLevel = level;
    mlistMarks.InsertFirst(mark);
    return 1;
}

// A mark is drawn first and weakened afterwards. Starting at 75 it is drawn at 75, 70 and so on
// down to 20, then three more times at the least strength while its own value is 15, 10 and 5; the
// fifteenth call brings it to 0 and drops it.
int KRGroundMark::RefreshMark(unsigned target, float zoom, const QLGeoBoundingBox2D& view) {
    KRSprite& sprite = *mpSprite;
    const bool drawable = mpDrawManager != nullptr && mulSurface != 0 && sprite.GetRows().Count() > 0 &&
                          sprite.GetRows()[0] != nullptr && sprite.GetRows()[0]->GetFrameCount() > 0;
    QLList<KRGroundInfo> kept;
    for (KRGroundInfo& mark : mlistMarks) {
        // Whole coordinates keep the frame on the pixel grid.
        sprite.mPositionSprite = QLGeoPoint2D(std::floor(mark.mPoint.x), std::floor(mark.mPoint.y));
        sprite.mulPositionValidity = KRSprite::kValidSprite;
        sprite.muwLevel = mark.muwLevel;
        if (drawable) {
            // A stored frame beyond the row shows its last frame.
            const uint16_t frames = sprite.GetRows()[0]->GetFrameCount();
            sprite.muwRow = 0;
            // `drawable` guarantees at least one frame, so frames - 1 cannot wrap.
            sprite.muwFrame = std::min<uint16_t>(mark.muwFrame, static_cast<uint16_t>(frames - 1));
            if (sprite.IsOnScreen(view, zoom)) {
                sprite.mPositionMap = sprite.mPositionSprite;
                sprite.mulPositionValidity |= KRSprite::kValidMap;
                KRspriteRenderingInfo info;
                info.mulSurface = mulSurface;
                info.mbHiddenMasks = 1;
                info.mbApplyMasks = 1;
                info.mulMaskQuery = KRspriteRenderingInfo::kMasksOfCharacter;
                QLGeoBoundingBox2D source, destination;
                if (sprite.CreateTargetSprite(info) && sprite.GenerateBlitBox(view, zoom, source, destination)) {
                    const int16_t strength = std::max<int16_t>(static_cast<int16_t>(mark.muwAlpha), kLeastStrength);
                    mpDrawManager->BlitAlphaKeying(mulSurface, &source, target, &destination, muwShadowColour,
                                                   static_cast<uint16_t>(strength), 1);
                }
            }
        }
        // Fading happens outside the drawing branch, so marks off screen or without a surface
        // expire at the same pace. A stored value above 0x7FFF is negative here and is dropped at
        // once.
        const int strength = static_cast<int16_t>(mark.muwAlpha) - kFade;
        if (strength <= 0) continue;
        mark.muwAlpha = static_cast<uint16_t>(strength);
        // Appending while walking from the front keeps the newest mark first.
        kept.InsertLast(mark);
    }
    mlistMarks = std::move(kept);
    return 1;
}

bool KRGroundMark::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "ground marks");
        uint32_t count = 0;
        if (!reader.Read(count) || !reader.CheckCount(count, kMarkSize, "ground marks")) return false;
        // Marks are collected in a local list and moved into place after the end marker has
        // matched, so a failed read leaves the current marks untouched.
        QLList<KRGroundInfo> marks;
        for (uint32_t i = 0; i < count; ++i) {
            KRGroundInfo mark;
            if (!reader.Read(mark.muwAlpha) || !reader.Read(mark.muwFrame) || !reader.Read(mark.muwLevel) ||
                !reader.Read(mark.mPoint.x) || !reader.Read(mark.mPoint.y))
                return false;
            marks.InsertLast(mark);
        }
        uint16_t marker = 0;
        if (!reader.Read(marker)) return false;
        if (marker != kMarker) return reader.Fail("Read error: File has shifted.");
        mlistMarks = std::move(marks);
        return true;
    }
    uint32_t count = static_cast<uint32_t>(mlistMarks.Count());
    if (QLSerializeField(file, count) < 0) return file.ReportFailure(kSource, __LINE__);
    // The field order must match the reading branch above, since the record carries no field
    // names.
    for (KRGroundInfo& mark : mlistMarks)
        if (QLSerializeField(file, mark.muwAlpha) < 0 || QLSerializeField(file, mark.muwFrame) < 0 ||
            QLSerializeField(file, mark.muwLevel) < 0 || QLSerializeField(file, mark.mPoint.x) < 0 ||
            QLSerializeField(file, mark.mPoint.y) < 0)
            return file.ReportFailure(kSource, __LINE__);
    uint16_t marker = kMarker;
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}
