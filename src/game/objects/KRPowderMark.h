// The gunpowder trail Tobin lays and lights, one per level engine. So far
// the trail's sprite and pictures, its marks and flame as state, and its
// saved part; laying, lighting, burning and drawing come with the trail.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/level/KRPowderMarkInterface.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class KRElementObject;
class KRFrameHolder;
class KRSector;
class KRSequence;
class KRSoundSource;
class KRSprite;
class QLDrawManager;

class KRPowderMark : public KRPowderMarkInterface {
public:
    static constexpr unsigned kCollection = 82;
    static constexpr uint32_t kNoSurface = 0xFFFFFFFF;

    // The trail of the running level; null outside one.
    static KRPowderMark* mpPowderMark;

    KRPowderMark();
    ~KRPowderMark() override;
    KRPowderMark(const KRPowderMark&) = delete;
    KRPowderMark& operator=(const KRPowderMark&) = delete;

    // The marks' row (collection 82: live, then three burning frames), a
    // drawing surface of its largest frame, a box and a hot spot centred
    // on the mark's point. 0.
    int LoadFromResource(QLResourceManager* resources) override;

    // One mark of the trail.
    struct Mark {
        uint16_t muwLayer = 0;
        uint16_t muwState = 0;  // 0 live, 1-3 burning, 4 burnt or cut
        int16_t mwIndex = 0;    // its place in the list when laid
        KRSector* mpSector = nullptr;  // the grid's; not owned
        QLGeoPoint2D mPoint;
        QLGeoPoint3D mPoint3D;
        QLList<Mark*> mlistLinks;  // the neighbours the flame passes to; not owned
    };

    // The saved part: the flame, the marks with their links, the flame
    // front and fuse sounds by index, the source object. Reading clears the
    // trail first; a link or flame index outside the marks reads as none
    // and is dropped. False on a short read or a wrong marker.
    bool Serialize(QLFile& file) override;
    // Deletes every mark; the flames and fuse sounds are forgotten (the
    // sound manager owns the sources).
    void ClearMark();

    // Lets the level engine make its trail.
    static void RegisterEngineCreator();

    KRSprite* mpSprite;
    uint32_t mulDrawSurface = kNoSurface;
    QLDrawManager* mpDrawManager;
    KRFrameHolder* mpFrameHolder;
    // The explosive the trail leads to; none once it exploded. Not owned.
    KRElementObject* mpSourceObject = nullptr;
    QLList<Mark*> mlistMarks;  // owned; in laying order
    uint8_t mbBurning = 0;
    uint16_t muwDwellCount = 0;
    int16_t mwDwellMark = -1;
    KRSequence* mpSequence = nullptr;  // saved; nothing sets it
    QLList<Mark*> mlistFlames;         // the flame front; not owned
    uint16_t muwFlameMark = 0xFFFF;
    uint16_t muwEndMark = 0;
    uint8_t mbInterrupted = 0;
    QLList<KRSoundSource*> mlistFuseSounds;  // not owned
};
