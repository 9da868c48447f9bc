#include <algorithm>

#include "game/level/KRElement.h"
#include "game/level/KREngine.h"

bool KREngine::SortForEngine() {
    std::sort(marrayElements.begin(), marrayElements.end(), PredEngine);
    return true;
}
