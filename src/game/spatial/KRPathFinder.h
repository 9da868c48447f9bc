// The path finder. So far the class-wide tables the motion hunk fills: the
// motion areas of each layer (area b of a layer is area b of the path
// graph) and a second set of per-layer tables that stays empty. The graph,
// the search and the worker thread come with path finding.
#pragma once

#include "engine/QLArray.h"
#include "game/spatial/KRmotionArea.h"

class KRPathFinder {
public:
    using MoveLayers = QLArray<QLArray<KRmotionArea*>>;

    // Creates both tables, empty.
    KRPathFinder();
    // Frees both tables with their motion areas.
    ~KRPathFinder();
    KRPathFinder(const KRPathFinder&) = delete;
    KRPathFinder& operator=(const KRPathFinder&) = delete;

    // Deletes every motion area and empties both tables.
    static void ClearMoveLayers();

    static MoveLayers* mlpListMoveLayers;
    static MoveLayers* mlpListAlternativeMoveLayers;
};
