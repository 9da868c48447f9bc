// The gunpowder trail Tobin lays and lights, one per level engine: its
// marks, the flame that runs along them one link per tick toward the
// explosive at its source, the fuse sounds that follow the flame, the
// click that sends a character to light it, its drawing and saved part.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/level/KRPowderMarkInterface.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"

class KRElement;
class KRElementObject;
class KRFrameHolder;
class KRrawInput;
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

    // Marks closer than this (the larger of |dx| and |dy|) are neighbours,
    // and a burning mark this close sets the source object off.
    static constexpr float kNeighbourDistance = 10.0f;
    // A click picks a mark within 10, a light spot within 5.
    static constexpr float kClickDistanceSquared = 100.0f;
    static constexpr float kSpotDistanceSquared = 25.0f;
    // Successive light-spot tests on one mark before it catches fire.
    static constexpr uint16_t kDwellToLight = 21;
    static constexpr uint16_t kStateBurnt = 4;
    static constexpr uint32_t kFuseSound = 114;

    int AddPowderMark(const QLGeoPoint3D& point, KRSector* sector, uint16_t layer, bool live) override;
    void DropStartTrail(KRElement* character) override;
    // Links each mark to its neighbours along the trail and across the
    // places where the trail crosses itself.
    void UpdateNeighbours();
    void Start(uint16_t index) override;
    // The light spot resting on a mark; true when it found one.
    bool BurnTest(const QLGeoPoint2D& point) override;
    bool IsFocused(const QLGeoPoint2D& point, uint16_t& index) const override;
    bool GetMarkPlace(uint16_t index, QLGeoPoint3D& point, uint16_t& layer) const override;
    // The click on a mark: the character walks there and lights it, or the
    // walk and the lighting become its quick action. False when no mark
    // is near or no way leads there.
    bool MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t flags, KRElement* character);
    // Half the mark frame's size: clicks and the light spot are measured
    // from the mark's point moved by it.
    QLGeoVector2D HalfMarkSize() const;
    // Cuts the trail at a mark and the two before it.
    void Interrupt(uint16_t index);
    // Null when the index names no mark.
    QLGeoPoint3D* GetFlamePoint();
    QLGeoPoint3D* GetEndOfTracePoint();
    bool TraceExists() const;
    bool Hourglass() override;
    int RefreshMark(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view) override;
    void SetSourceObject(KRElement* object) override;
    KRElement* GetSourceObject() const override;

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
