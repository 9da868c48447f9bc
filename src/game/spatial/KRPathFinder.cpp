#include "game/spatial/KRPathFinder.h"

KRPathFinder::MoveLayers* KRPathFinder::mlpListMoveLayers = nullptr;
KRPathFinder::MoveLayers* KRPathFinder::mlpListAlternativeMoveLayers = nullptr;

KRPathFinder::KRPathFinder() {
    ClearMoveLayers();
    delete mlpListMoveLayers;
    delete mlpListAlternativeMoveLayers;
    mlpListMoveLayers = new MoveLayers;
    mlpListAlternativeMoveLayers = new MoveLayers;
}

KRPathFinder::~KRPathFinder() {
    ClearMoveLayers();
    delete mlpListMoveLayers;
    delete mlpListAlternativeMoveLayers;
    mlpListMoveLayers = nullptr;
    mlpListAlternativeMoveLayers = nullptr;
}

void KRPathFinder::ClearMoveLayers() {
    for (MoveLayers* layers : {mlpListMoveLayers, mlpListAlternativeMoveLayers}) {
        if (layers == nullptr) continue;
        for (QLArray<KRmotionArea*>& areas : *layers)
            for (KRmotionArea* area : areas) delete area;
        layers->Destroy();
    }
}
