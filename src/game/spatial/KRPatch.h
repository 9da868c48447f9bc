// A background patch: a rectangle of the level picture that the game swaps
// for another at run time, with the walkable and obstacle sectors, sight
// obstacles and masks that hold in each of the two states, an optional
// effect element that plays the change, an optional door whose locks
// change with it and a trigger area that applies it when a player
// character walks in.
//
// Life: read by LoadFromFile and handed to the grid (AddPatch), which
// keeps it in its patch list and deletes it; its sectors then belong to
// the grid's sector table, its masks, obstacles and door to the grid. The
// patch owns its picture surface and its lists.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"

class KRDoor;
class KRElement;
class KRElementActor;
class KRFastFindGrid;
class KRLine;
class KRMask;
class KRPatchEffectInterface;
class KRSector;
class KRSectorPatch;
class KRSightObstacle;
class QLDrawManager;
class QLFile;
class QLPicture;
class QLRecordReader;

class KRPatch {
public:
    // The effect's animations: the unapplied look, the change, the applied
    // look.
    static constexpr uint32_t kAnimationUnapplied = 148;
    static constexpr uint32_t kAnimationTransition = 149;
    static constexpr uint32_t kAnimationApplied = 150;
    // The hunk's one version.
    static constexpr uint32_t kVersion = 10;
    // Saved games from this version on carry the highlight byte.
    static constexpr int32_t kFirstHighlightVersion = 261;

    KRPatch();
    // Frees the picture surface and the lists, not what they name.
    ~KRPatch();
    KRPatch(const KRPatch&) = delete;
    KRPatch& operator=(const KRPatch&) = delete;

    // One patch record of the "PAT " hunk. The bytes read, or -1 after a
    // report naming file and hunk: a cut record, an element, mask or
    // obstacle index beyond its list, a layer the grid lacks, or a
    // rectangle that is empty or leaves the background. A refused record
    // keeps no sector.
    int LoadFromFile(QLRecordReader& hunk, KRFastFindGrid* grid);

    // Starts applying (or undoing); a transition still running is
    // completed first. 1 when the patch changes, 0 when an irreversible
    // applied patch ignores it.
    int Apply();
    // Completes a change: the state flips and the items switch.
    void ApplyFinal();
    // The background rectangle and the patch picture change places; the
    // view surface shows the change at once where the view meets it.
    void SwapBackground();
    KRPatch* SwapObjects(bool applied);
    // The switched door's locks and the alternative ones change places.
    void SwapDoors();
    // Back to the unapplied state at once.
    KRPatch* ForceReset();
    // The actors in the trigger area.
    void Enter(KRElementActor* actor);
    void Leave(KRElementActor* actor);
    // The patch's part of the grid's saved section; false after a failed
    // transfer or a wrong marker (reported).
    bool Serialize(QLFile& file);

    // The patch rectangle on the background, in map units.
    QLGeoBoundingBox2D GetRectangle() const;
    // The sector the patch shows now: the applied walkable one while
    // applied, else the unapplied one.
    KRSectorPatch* GetCurrentSector() const;

    uint8_t mbApplied = 0;
    uint8_t mbIrreversible = 0;
    uint8_t mbUsable = 0;
    uint8_t mbUsableAtStart = 0;
    uint8_t mbNoTriggerLines = 0;
    uint8_t mbHasElement = 0;
    uint8_t mbShowUnapplied = 0;
    uint8_t mbAnimateTransition = 0;
    uint8_t mbShowApplied = 0;
    uint8_t mbTransitionPending = 0;
    QLGeoPoint2D mPosition;
    // The picture's surface; while applied it holds the background it
    // covers. 0 without a draw manager.
    uint32_t mulSurface = 0;
    KRElement* mpElement = nullptr;
    QLList<KRMask*> mlistMasksUnapplied;
    QLList<KRMask*> mlistMasksApplied;
    QLList<KRSightObstacle*> mlistObstaclesUnapplied;
    QLList<KRSightObstacle*> mlistObstaclesApplied;
    QLList<KRSector*> mlistSectorsUnapplied;
    QLList<KRSector*> mlistSectorsApplied;
    QLList<KRLine*> mlistLinesUnapplied;
    QLList<KRLine*> mlistLinesApplied;
    uint16_t muwLayer = 0;
    uint16_t muwParameter = 0;
    QLGeoPoint2D mReferencePoint;
    KRSectorPatch* mpTriggerSector = nullptr;
    KRSectorPatch* mpSecondTriggerSector = nullptr;
    KRSectorPatch* mpSectorUnapplied = nullptr;
    KRSectorPatch* mpSectorApplied = nullptr;
    KRDoor* mpSwitchedDoor = nullptr;
    // Squad lock, lock-pickable, villain lock, others lock.
    uint8_t mubAlternativeDoorFlags[4] = {};
    QLList<KRElementActor*> mlistOccupants;
    uint8_t mbHighlight = 0;
    // The picture's size in pixels.
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;

private:
    KRPatchEffectInterface* Effect() const;
    QLDrawManager* LiveDrawManager() const;
    // The element shown with an animation from its first frame, or hidden.
    void ShowEffect(bool show, uint32_t animation);
    void HideEffect();
    // Reads one sector record of the given type into a new patch sector;
    // null for an empty one (deleted) or after a report.
    bool ReadSector(QLRecordReader& hunk, uint32_t type, KRSectorPatch*& sector);
    // Draws the decoded picture into the patch surface, inside it only.
    void DrawPicture(QLPicture& picture);
    // The level record's parts in order; each false after the reader's
    // report.
    struct Record;
    static bool ReadFields(QLRecordReader& hunk, Record& r);
    static bool CheckFields(QLRecordReader& hunk, const KRFastFindGrid& grid, Record& r);
    static bool ReadPicture(QLRecordReader& hunk, const KRFastFindGrid& grid, Record& r);
    static bool ReadMasks(QLRecordReader& hunk, KRFastFindGrid& grid, Record& r);
    static bool ReadSightObstacles(QLRecordReader& hunk, KRFastFindGrid& grid, Record& r);
    bool ReadSectors(QLRecordReader& hunk, Record& r);
    // The whole record taken by the patch.
    void TakeFields(const Record& r);
    void TakeElement(const Record& r);
    void TakeMasksAndObstacles(const Record& r);
    void TakeWalkableSectors(const Record& r);
    void TakeObstacleSectors(const Record& r, const KRFastFindGrid& grid);
    void TakeTriggerSectors(const Record& r);

    QLDrawManager* mpDrawManager = nullptr;  // the surface's, not owned
};
