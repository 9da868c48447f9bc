// The NPC's drawing: the sprite rendered into its working surface and
// blitted, with the sound change of its current frame.
#include "engine/QLDrawManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/level/KRstate.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"

const KRChange* KRElementActorNPC::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                           const KRrawInput&, uint32_t) {
    KRSprite& sprite = *mpSprite;
    if (mbShown == 0) {
        sprite.UpdateBoundingBox();
        return nullptr;
    }
    const KRChange* result = nullptr;
    if (const uint16_t sound = sprite.GetCurrentSoundID()) {
        mChange.SetAsSound(sound, sprite.mPositionMap, static_cast<KRmaterial>(sprite.mulMaterial), nullptr);
        result = &mChange;
    }
    if (!sprite.IsOnScreen(view, zoom)) return result;
    // Inside a building the NPC is not drawn: its silhouette through the
    // walls is not shown.
    const KRSector* sector = sprite.mpSector;
    if (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0) return result;
    if (mulDrawSurface == kNoSurface) return result;
    if (!sprite.CreateTargetSprite(BodyRenderingInfo(mulDrawSurface, KRspriteRenderingInfo::kEdgeMap))) return result;
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    QLGeoBoundingBox2D source, destination;
    if (draw == nullptr || !sprite.GenerateBlitBox(view, zoom, source, destination)) return result;
    draw->Blit(mulDrawSurface, &source, surface, &destination, QLDrawManager::kBlitColorKey);
    return result;
}
