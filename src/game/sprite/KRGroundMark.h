// The short-lived marks on the ground where the player has just sent
// characters: each fades out over the next fifteen drawn frames. One per
// level run, held by the level engine, drawn before the elements.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "geometry/QLGeoPoint2D.h"

class KRFrameHolder;
class KRSprite;
class QLDrawManager;
class QLFile;
class QLGeoBoundingBox2D;
class QLResourceManager;

// One mark: its frame's top-left corner on the map, its strength, frame
// and level.
struct KRGroundInfo {
    QLGeoPoint2D mPoint;
    uint16_t muwAlpha = 0;  // compared as signed
    uint16_t muwFrame = 0;
    uint16_t muwLevel = 0;
};

class KRGroundMark {
public:
    static constexpr unsigned kCollection = 94;
    static constexpr uint16_t kStrength = 75;
    static constexpr uint16_t kFade = 5;
    static constexpr uint16_t kLeastStrength = 20;
    static constexpr uint16_t kMarker = 0x7777;

    KRGroundMark();
    virtual ~KRGroundMark();
    KRGroundMark(const KRGroundMark&) = delete;
    KRGroundMark& operator=(const KRGroundMark&) = delete;

    // The frames of collection 94 as the sprite's one row, and a surface of
    // the first frame's size. 0.
    int LoadFromResource(QLResourceManager* resources);
    // A new mark centred on `point`, newest first. 1.
    int AddGroundMark(const QLGeoPoint2D& point, uint16_t level);
    // Draws every mark on screen at its strength (at least 20) and takes 5
    // from each, drawn or not; a mark at 0 or less is gone. 1.
    int RefreshMark(unsigned target, float zoom, const QLGeoBoundingBox2D& view);
    // The saved section: u32 count, per mark strength, frame, level and the
    // point, then 0x7777. False after a failed transfer, a count beyond the
    // bytes left or a wrong end marker; the marks are then left as they were.
    bool Serialize(QLFile& file);

    KRSprite* mpSprite;  // owned
    uint32_t mulSurface = 0;
    QLDrawManager* mpDrawManager;
    KRFrameHolder* mpFrameHolder;
    QLList<KRGroundInfo> mlistMarks;  // newest first
    uint16_t muwShadowColour = 0x03FF;
};
