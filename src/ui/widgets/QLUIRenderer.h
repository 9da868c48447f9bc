// The object that draws one widget: its screen box, the widget resource
// that holds its pictures, and what it last drew into each buffer of the
// double-buffered screen, so that the refresh loop redraws only what
// changed. Widgets hold their renderer by value and call it directly: a
// derived renderer replaces an operation by declaring one of the same
// name. Only the destructor and AttachHardware are virtual.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "engine/QLResourceWidgetID.h"

class QLDrawManager;
class QLResourceManager;

class QLUIRenderer {
public:
    static constexpr uint32_t kNoResource = 0xFFFFFFFF;
    // A slot value that never equals a surface: redraw at the next refresh.
    static constexpr uint32_t kRedrawAlways = 0xFFFFFFFF;

    QLUIRenderer();
    virtual ~QLUIRenderer();
    QLUIRenderer(const QLUIRenderer&) = delete;
    QLUIRenderer& operator=(const QLUIRenderer&) = delete;

    // Takes the draw manager singleton and the target surface.
    virtual uint32_t AttachHardware(uint32_t surface);

    // Stores the resource; a box without width takes the size of the
    // resource's first picture. False when the box is empty or cannot be
    // sized.
    bool SetResource(uint32_t resource);
    // Replaces the box, sizing it from the resource when it has no width.
    void SetPosition(const QLGeoBoundingBox2D& box);
    QLGeoBoundingBox2D& GetPosition() { return mBox; }
    void SetOrigin(const QLGeoPoint2D& origin);
    // Whether the picture shown has a pixel other than its surface's colour
    // key at `p`, relative to the box's min corner.
    bool IsRealPoint(const QLGeoPoint2D& p) const;
    // The surface picture `id` would draw; 0 for none.
    uint32_t GetWillBeRendered(QLResourceWidgetID id);
    // Frees the resource's surfaces; they are loaded again on next use.
    void DismissResource();
    // Draws nothing.
    bool Render(QLResourceWidgetID id);

    QLResourceManager* mpResourceManager;
    QLGeoBoundingBox2D mBox;
    QLDrawManager* mpDrawManager = nullptr;
    uint32_t mulSurface = 0;
    uint32_t mulWidgetID = 0;  // the owning widget's id
    std::wstring mText;        // the owning widget's name
    uint32_t mulResource = kNoResource;
    QLResourceWidgetID mCurrentID = QLResourceWidgetIDDisabled;
    // What the last Render of each frame parity drew: a surface, 0 for
    // nothing, kRedrawAlways for a draw to repeat.
    uint32_t mulLastRendered[2] = {0, 0};
    uint32_t mulFrame = 0;  // bit 0 picks the slot

protected:
    uint32_t& CurrentSlot() { return mulLastRendered[mulFrame & 1]; }
    // The surface of picture `id` of `resource` (0 when the set has none
    // there); false when the resource cannot be had.
    bool Picture(uint32_t resource, QLResourceWidgetID id, uint32_t& surface) const;
    // Gives a box without width the size of the resource's first picture;
    // false, with a report, when the resource has none.
    bool SizeFromResource(uint32_t resource);
};
