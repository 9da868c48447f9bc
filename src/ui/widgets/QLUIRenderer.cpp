/*
 * Keeps a widget's box, resource and target surface, and looks up the resource's pictures for hit
 * tests and for derived renderers. The resource manager is taken at construction, the draw manager
 * at AttachHardware; before that call no point hits. The box and the resource may be set in either
 * order, because both setters size a box without width once a resource is known.
 */
#include "ui/widgets/QLUIRenderer.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "geometry/QLGeoVector2D.h"
#include "engine/QLResourceManager.h"

namespace {

const char* const kSource = "ui/widgets/QLUIRenderer";

}  // namespace

QLUIRenderer::QLUIRenderer() : mpResourceManager(QLResourceManager::mpResourceManager) {}

QLUIRenderer::~QLUIRenderer() = default;

uint32_t QLUIRenderer::AttachHardware(uint32_t surface) {
    mpDrawManager = QLDrawManager::mpDrawManager;
    mulSurface = surface;
    return surface;
}

bool QLUIRenderer::Picture(uint32_t resource, QLResourceWidgetID id, uint32_t& surface) const {
    surface = 0;
    // No resource is not asked for: the manager would log a miss at every
    // probe and pointer move.
    if (mpResourceManager == nullptr || resource == kNoResource) return false;
    return mpResourceManager->GetSurfaceForResource(resource, id, surface);
}

bool QLUIRenderer::SizeFromResource(uint32_t resource) {
    QLGeoVector2D size;
    if (mpResourceManager == nullptr || !mpResourceManager->GetDimension(resource, size)) {
        QLError(false, kSource, __LINE__, "Unable to retrieve the size of a resource");
        return false;
    }
    // The min corner stays and the max corner follows: min (10, 20) with a size of 64 by 32 gives
    // max (74, 52).
    const QLGeoPoint2D min = mBox.GetMin();
    mBox.Set(min, min + size);
    return true;
}

bool QLUIRenderer::SetResource(uint32_t resource) {
    mulResource = resource;
    if (!mBox.IsSomewhere()) return false;
    // Width alone decides; a box with a width keeps its height as it is.
    if (mBox.GetMax().x - mBox.GetMin().x != 0.0f || resource == kNoResource) return true;
    return SizeFromResource(resource);
}

void QLUIRenderer::SetPosition(const QLGeoBoundingBox2D& box) {
    mBox = box;
    if (mBox.GetMax().x - mBox.GetMin().x == 0.0f && mulResource != kNoResource) SizeFromResource(mulResource);
}

// The origin is added to the box rather than replacing its corner, so a second call shifts it
// again.
void QLUIRenderer::SetOrigin(const QLGeoPoint2D& origin) { mBox += QLGeoVector2D(origin.x, origin.y); }

bool QLUIRenderer::IsRealPoint(const QLGeoPoint2D& p) const {
    if (mpDrawManager == nullptr) return false;
    // The current state's picture, else the first of pictures 1 to 3 that
    // exists: a state without a picture still has a shape to hit.
    uint32_t surface = 0;
    Picture(mulResource, mCurrentID > 0 ? mCurrentID : QLResourceWidgetIDDisabled, surface);
    for (int32_t index = 1; surface == 0 && index <= 3; ++index)
        Picture(mulResource, static_cast<QLResourceWidgetID>(index), surface);
    if (surface == 0) return false;

    // Once the viewport is obtained, every path must reach the release below, which is why the
    // result is kept in a variable and not returned early.
    QLDrawViewport view;
    if (!mpDrawManager->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return false;
    // A box larger than its picture: the pixels beyond the picture miss.
    bool hit = false;
    // The bounds are checked before the casts, so the coordinates fit the picture; the casts drop
    // the fraction, and 3.7 reads pixel 3.
    if (p.x >= 0.0f && p.y >= 0.0f && p.x < view.musWidth && p.y < view.musHeight) {
        const uint16_t pixel = view.GetPixel(static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y));
        hit = pixel != view.musColorKey;
    }
    mpDrawManager->ReleaseSurfaceViewport(view);
    return hit;
}

uint32_t QLUIRenderer::GetWillBeRendered(QLResourceWidgetID id) {
    uint32_t surface = 0;
    return Picture(mulResource, id, surface) ? surface : 0;
}

void QLUIRenderer::DismissResource() {
    if (mpResourceManager != nullptr && mulResource != kNoResource) mpResourceManager->DismissResource(mulResource);
}

// Not virtual: a call through the base type ends here, even when the object is a derived renderer
// with its own Render.
bool QLUIRenderer::Render(QLResourceWidgetID) { return false; }
