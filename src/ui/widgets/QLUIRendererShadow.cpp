/*
 * Looks up the picture for the widget's state, records its surface in the current slot and blits
 * it over the widget box with the shadow key and level.
 */
#include "ui/widgets/QLUIRendererShadow.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"

namespace {

const char* const kSource = "ui/widgets/QLUIRendererShadow";

}  // namespace

bool QLUIRendererShadow::Render(QLResourceWidgetID id) {
    mCurrentID = id;
    if (id == QLResourceWidgetIDNone || mulResource == kNoResource) {
        CurrentSlot() = 0;
        return false;
    }
    uint32_t surface = 0;
    // A failed lookup leaves the slot as it was, while a lookup that yields surface 0 clears it,
    // draws nothing and still succeeds.
    if (!Picture(mulResource, id, surface)) {
        QLError(false, kSource, __LINE__, "Unable to retrieve a resource for the bitmap renderer");
        return false;
    }
    CurrentSlot() = surface;
    if (surface != 0 && mpDrawManager != nullptr)
        mpDrawManager->BlitAlphaKeying(surface, nullptr, mulSurface, &mBox, muwShadowKey, muwShadowLevel,
                                       QLDrawManager::kBlitColorKey);
    return true;
}
