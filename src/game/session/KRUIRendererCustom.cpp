/*
 * Draws the two-picture gauge without opacity: the widget's own picture sinks from the top as the
 * value falls, and the second shows in the space it leaves. LostFraction and Parts also serve the
 * alpha-constant gauge, so changing either alters both.
 */
#include "game/session/KRUIRendererCustom.h"

#include <cmath>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kSource = "game/session/KRUIRendererCustom";

}  // namespace

float KRUIRendererCustom::LostFraction(float value, float maximum) {
    // Written as a negation so that a NaN maximum is caught along with zero and negative ones; the
    // gauge then counts as having lost nothing.
    if (!(maximum > 0.0f)) return 0.0f;
    const float lost = 1.0f - value / maximum;
    // A value above the maximum, such as 150 of 100, gives -0.5 and is held to 0; a negative value
    // is held to 1 below.
    if (std::isnan(lost) || lost < 0.0f) return 0.0f;
    return lost > 1.0f ? 1.0f : lost;
}

// Both parts start from the box's own corner, not the screen's, and share the cut, so they meet
// without gap or overlap: height 80 with 0.25 lost gives 0 to 20 and 20 to 80.
void KRUIRendererCustom::Parts(const QLGeoBoundingBox2D& box, float lost, QLGeoBoundingBox2D& top,
                               QLGeoBoundingBox2D& bottom) {
    const float width = box.GetMax().x - box.GetMin().x;
    const float height = box.GetMax().y - box.GetMin().y;
    const float cut = lost * height;
    top = QLGeoBoundingBox2D(0.0f, 0.0f, width, cut);
    bottom = QLGeoBoundingBox2D(0.0f, cut, width, height);
}

bool KRUIRendererCustom::Render(QLResourceWidgetID id) {
    mCurrentID = id;
    uint32_t main = 0;
    uint32_t second = 0;
    if (!Picture(mulResource, id, main) || !Picture(mulSecondResource, id, second)) {
        QLError(false, kSource, __LINE__, "Unable to retrieve a resource for the custom renderer");
        return false;
    }
    if (mpDrawManager == nullptr) return true;
    // The disabled state ignores the value: with nothing lost the top part has no height, and the
    // main picture is drawn whole.
    const float lost = id == QLResourceWidgetIDDisabled ? 0.0f : LostFraction(mfValue, mfMaximum);
    QLGeoBoundingBox2D top, bottom;
    Parts(mBox, lost, top, bottom);
    const QLGeoVector2D at(mBox.GetMin().x, mBox.GetMin().y);
    // A part without height, or a state without a picture (surface 0
    // would stand for the screen), is left out.
    auto draw = [&](uint32_t surface, const QLGeoBoundingBox2D& part) {
        if (surface == 0 || !(part.GetMax().y - part.GetMin().y > 0.0f)) return;
        const QLGeoBoundingBox2D target = part + at;
        mpDrawManager->Blit(surface, &part, mulSurface, &target, QLDrawManager::kBlitColorKey);
    };
    draw(second, top);
    draw(main, bottom);
    return true;
}
