// The watch beacon the player plants on a spot of the level: the NPCs that
// see the spot become watch candidates, which the player steps through to
// show each one's view cone. Its picture row is the number of watchers
// (0 to 9, row 10 for ten or more).
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector3D.h"

class KRElement;
class QLGeoBoundingBox2D;
class KRFrameHolder;
class KRSightObstacle;
class KRSprite;
class QLDrawManager;
class QLFile;
class QLResourceManager;

class KRBeacon {
public:
    static constexpr uint16_t kMarker = 0x7777;
    static constexpr uint32_t kNoSurface = 0xFFFFFFFF;
    static constexpr int kRows = 11;

    KRBeacon();
    virtual ~KRBeacon();
    KRBeacon(const KRBeacon&) = delete;
    KRBeacon& operator=(const KRBeacon&) = delete;

    // The frames of collections 84 to 93 (rows 0 to 9) and 83 (row 10) and
    // the surfaces of their size. 0.
    int LoadFromResource(QLResourceManager* resources);
    // Places the beacon: active, no candidate yet.
    bool Move(const QLGeoVector3D& point, uint16_t layer, KRSightObstacle* obstacle);
    // Draws the current row (the watchers' count) with the masks in front
    // of it cut out, and the orange outline when it was asked for, then
    // advances the animation; nothing while hidden or off screen.
    void Draw(unsigned surface, float zoom, const QLGeoBoundingBox2D& view);
    // Once per element pass: every NPC of the array that sees the beacon's
    // spot and is not yet a candidate becomes one, then the beacon draws.
    // The newest candidate when this call added any, else null.
    KRElement* Update(unsigned surface, float zoom, const QLGeoBoundingBox2D& view, QLArray<KRElement*>& elements);
    // Hiding forgets the candidates.
    bool SetActive(bool active);
    KRElement* GetNextCandidate();
    KRElement* GetPreviousCandidate();
    // The number shown for the watcher last handed out, 0 before any.
    uint16_t GetIndexOfLastReturnedCandidate() const;
    // Within 40 map units of the beacon.
    bool IsFocused(const QLGeoPoint2D& mapPoint) const;
    const QLGeoVector3D& GetPosition() const;
    const QLGeoPoint2D& GetPositionMap() const;
    const QLGeoPoint2D& GetPositionScreen() const { return GetPositionMap(); }
    KRSightObstacle* GetObstacle() const { return mpObstacle; }
    float GetDisplayOrder() const;
    int16_t GetPriorityOrder() const;
    // The saved record; false on a stream error, a count past the bytes
    // left, a candidate that is no NPC of the level or a wrong marker.
    bool Serialize(QLFile& file);
    // Drops the candidates among `gone` (elements a read deletes).
    void ForgetElements(const std::unordered_set<const KRElement*>& gone);

    int GetNumberOfCandidates() const { return mlistCandidates.Count(); }
    bool IsActive() const { return mbActive != 0; }

    uint8_t mbActive = 0;
    uint16_t muwCursor = 0;
    uint16_t muwLastReturned = 0;
    uint16_t muwReserved1 = 0;
    uint16_t muwReserved2 = 0;
    uint32_t mulBeaconSurface = kNoSurface;
    uint32_t mulOutlineSurface = kNoSurface;
    uint8_t mbOutlineRequested = 0;
    QLList<KRElement*> mlistCandidates;
    uint8_t mbCandidateReturned = 0;
    KRSprite* mpSprite;
    KRFrameHolder* mpFrameHolder;
    QLDrawManager* mpDrawManager;
    uint16_t muwKeyColour = 0x03FF;
    KRSightObstacle* mpObstacle = nullptr;
    static constexpr uint16_t kOutlineColour = 0xFCE8;
    // Each row's run of frames in the frame store.
    uint16_t muwRowFirst[kRows] = {};
    uint16_t muwRowCount[kRows] = {};
    uint16_t muwCurrentRow = 0;

private:
    void ForgetCandidates();
    // What Update takes: an NPC among the level's elements.
    static bool IsLevelNPC(KRElement* element);
    // Keeps the cursor and last index below the count (0 with none).
    void ClampIndices();
};
