// The NPC's drawing: the sprite rendered into its working surface and
// blitted, with the sound change of its current frame; its outline while
// it is hidden or inside a building, and the outline of an NPC the
// pointer designates.
#include "game/level/KRrawInput.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"

namespace {
// Above 100: copied opaque.
constexpr uint16_t kNPCDrawOpaque = 101;
}  // namespace

void KRElementActorNPC::MarkForDeathIfNPC(KRElement* element) {
    if (auto* npc = dynamic_cast<KRElementActorNPC*>(element)) npc->MarkForDeath();
}

const KRChange* KRElementActorNPC::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                           const KRrawInput&, uint32_t) {
    KRSprite& sprite = *mpSprite;
    // A designation lasts the frame it was made in, drawn or not.
    const bool marked = mbMarkedForDeath != 0;
    mbMarkedForDeath = 0;
    if (mbInPlay == 0 || mbShown == 0) {
        // Out of sight only its fading outline shows.
        RefreshHulk();
        if (mslHulkTicksLeft != 0 && sprite.IsOnScreen(view, zoom))
            ShowHulk(view, zoom, muwMinimapColour1, muwMinimapColour1, false);
        else
            sprite.UpdateBoundingBox();
        return nullptr;
    }
    const KRChange* result = nullptr;
    if (const uint16_t sound = sprite.GetCurrentSoundID()) {
        mChange.SetAsSound(sound, sprite.mPositionMap, static_cast<KRmaterial>(sprite.mulMaterial), nullptr);
        result = &mChange;
    }
    if (!sprite.IsOnScreen(view, zoom)) return result;
    // Inside a building only the whole outline shows through the walls.
    const KRSector* sector = sprite.mpSector;
    if (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0) {
        // A body carried in shows with its carrier's outline.
        if (!IsBeingCarried()) ShowHulk(view, zoom, muwMinimapColour1, muwMinimapColour1, true);
        return result;
    }
    if (mulDrawSurface == kNoSurface) return result;
    const bool silhouette = mslHulkTicksLeft != 0;
    uint32_t flags = KRspriteRenderingInfo::kNextFrame;
    if (marked || silhouette) flags |= KRspriteRenderingInfo::kEdgeMap;
    if (!sprite.CreateTargetSprite(BodyRenderingInfo(mulDrawSurface, flags))) return result;
    BlitDrawSurface(surface, zoom, view);
    if (marked) {
        BlitOutline(surface, zoom, view, muwMinimapColour1, kNPCDrawOpaque);
    } else if (silhouette) {
        const int16_t alpha = mswHulkAlpha < 0 ? 0 : (mswHulkAlpha > 100 ? 100 : mswHulkAlpha);
        BlitOutline(surface, zoom, view, muwMinimapColour1, static_cast<uint16_t>(alpha));
    }
    return result;
}
