// The ground mark under each selected character: a colour picture blended
// through an opacity picture, both cut by the level's foreground masks.
#pragma once

#include <cstdint>

class KRFrameHolder;
class QLGeoBoundingBox2D;
class QLGeoPoint2D;
class KRSprite;
class QLDrawManager;
class QLResourceManager;

class KRSelectionMark {
public:
    KRSelectionMark();
    virtual ~KRSelectionMark();
    KRSelectionMark(const KRSelectionMark&) = delete;
    KRSelectionMark& operator=(const KRSelectionMark&) = delete;

    // The two frames of collection 81 (opacity, then colour) and a surface
    // of their size for each; the mark is centred on its point. 0.
    int LoadFromResource(QLResourceManager* resources);
    // Draws the mark centred on a map point of a layer, blended through
    // its opacity picture, with the masks in front of it cut out. 0.
    int DrawAt(unsigned surface, float zoom, const QLGeoBoundingBox2D& view, const QLGeoPoint2D& mapPoint,
               uint16_t layer, bool);

    KRSprite* mpSprite;
    QLDrawManager* mpDrawManager;
    KRFrameHolder* mpFrameHolder;
    uint32_t mulColourSurface = 0;
    uint32_t mulOpacitySurface = 0;
    uint16_t muwFirstFrame = 0;  // the opacity frame; the colour frame follows
    uint16_t muwFrameCount = 0;
};
