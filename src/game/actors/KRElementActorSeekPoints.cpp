// The AI's seek points as the actors' seeking sees them: the farthest one
// the actor can reach.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/sprite/KRSprite.h"

// Returns null when no point qualifies. With limit 300 and reachable points at distances 250 and
// 400 the first is chosen; without the one at 250, the second search finds the other.
KRSeekPoint* KRElementActor::GetFarestSeekPoint(const QLGeoPoint2D& from, uint16_t limit) {
    const QLArrayAutoDelete<KRSeekPoint*>& points = KREngine::SeekPoints();
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    const KRSprite& sprite = *mpSprite;
    KRSeekPoint* best = nullptr;
    // Points at a distance of 10 or less are never chosen.
    float bestDistance = 10.0f;
    for (int i = 0; i < points.Count(); ++i) {
        KRSeekPoint* point = points[i];
        const KRposition& at = point->mPosition;
        const float d = (at - from).MaxNorm();
        // Tested before the path search, which then runs only for points that would beat the best
        // so far; of equal distances the first stays.
        if (d <= bestDistance || d > limit) continue;
        bool reachable = at.mpSector == sprite.mpSector;
        if (!reachable && grid != nullptr) {
            QLList<KRDoor*> doors;
            reachable = grid->FindPathDoors(doors, this, sprite.mPositionMap, sprite.mpSector, sprite.muwLevel,
                                            QLGeoPoint2D(at.mfX, at.mfY), at.mpSector, at.muwLevel);
        }
        if (!reachable) continue;
        best = point;
        bestDistance = d;
    }
    // The retry's limit of 10000 fails this test, so there is only one.
    if (best == nullptr && limit <= 9999) return GetFarestSeekPoint(from, 10000);
    return best;
}
