// The path finder: routes for actors around the obstacles of a level.
//
// Its static data is a graph of obstacle corners (nodes) and legs between
// them (links), per layer, motion area and obstacle group, parameterised
// by the size index of the moving body. The graph and the search state
// are class statics (one path finder per running level); the object holds
// the request queue and the worker thread that runs the searches.
//
// Threads: the main thread owns the queue and posts one request at a
// time; the worker copies what it needs of the posted request when it
// takes it (status 2 -> 4, under mVarpathfinder), searches on the copy
// and stores 3 when done. The status is changed only under the mutex, and
// the worker never replaces 0 (stop) or 5 (suspended). In lockstep the
// main thread waits for the 3 before it takes the route.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/spatial/KRmotionArea.h"
#include "game/spatial/KRpathCommand.h"
#include "game/spatial/KRpathGraphLink.h"
#include "game/spatial/KRpathGraphNode.h"
#include "game/spatial/KRpathLinkConfiguration.h"
#include "game/spatial/KRpathOpenList.h"
#include "game/spatial/KRpathRequest.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"

class KRElement;
class KRElementActor;
class KRFastFindGrid;
class QLDrawManager;
class QLEvent;
class QLFile;
class QLRecordReader;

// Wakes the path finder's worker; auto-reset.
extern QLEvent geventWakeUp;
// Guards the worker's status and the hand-over of requests and routes.
extern std::mutex mVarpathfinder;

class KRPathFinder {
public:
    using MoveLayers = QLArray<QLArray<KRmotionArea*>>;
    using NodeList = QLList<KRpathGraphNode*>;
    using AreaGroups = QLArray<NodeList>;      // by obstacle group
    using LayerAreas = QLArray<AreaGroups>;    // by area
    using GraphLayers = QLArray<LayerAreas>;   // by layer

    // One entry of the sector-to-area table.
    struct SectorToArea {
        uint16_t muwKey = 0;
        uint16_t muwArea = 0;
    };

    // Worker statuses.
    enum : uint8_t { kOff = 0, kIdle = 1, kPosted = 2, kDone = 3, kWorking = 4, kSuspended = 5 };

    // Docking places (bits of a place mask).
    enum : uint8_t { kPlace1 = 1, kPlace2 = 2, kPlace4 = 4, kPlace8 = 8 };

    // Empty queue, status 0, one attempt, switches 0; creates both empty
    // motion-area tables and takes the grid.
    KRPathFinder();
    // Stops and joins the worker, deletes the queued requests and frees the
    // graph and the motion-area tables.
    ~KRPathFinder();
    KRPathFinder(const KRPathFinder&) = delete;
    KRPathFinder& operator=(const KRPathFinder&) = delete;

    // Deletes every motion area and empties both tables.
    static void ClearMoveLayers();

    // ---- The graph

    // Reads the graph part of the motion hunk, after the motion obstacles:
    // the bytes consumed, or -1 after the reader reported a damaged graph
    // (counts, indices or positions that do not fit).
    static int LoadGraphFromFile(QLRecordReader& file);
    // The area of a motion-area sector's serial number; 0 (reported) when
    // the table holds none.
    static uint16_t ConvertSector(uint16_t sector);
    static void SetObstacles(KRFastFindGrid* grid, MoveLayers* moveLayers, MoveLayers* alternativeMoveLayers);
    // Forgets the search state of the current area.
    static void ResetGraph();
    // Switches: every switch to its first state; toggle one; a command.
    static void InitializeState();
    static void SetState(uint16_t layer, uint16_t area, uint16_t index);
    static void ExecuteCommand(const KRpathCommand& command);
    // Frees the graph and empties every table (not the motion areas).
    static void FreeGraph();

    void SetDrawManager(QLDrawManager* manager) { mpDrawManager = manager; }
    // Debug drawing of the links and of the nodes' places for one size
    // index; only while the worker is not searching. Each answers the
    // number of lines it drew (or would draw without a draw manager).
    int DrawGraph(const QLGeoBoundingBox2D& view, float zoom, uint16_t sizeIndex);
    int DrawNodes(const QLGeoBoundingBox2D& view, float zoom, uint16_t sizeIndex);

    static QLGeoPoint2D DockingPoint(const KRpathGraphNode* node, uint8_t place, const QLGeoVector2D& halfDiagonal);
    static int NumberOfPlaces(uint8_t mask);
    static uint8_t NextDockingPlace(uint8_t place, bool forward);

    // ---- The search (worker thread)

    // One search; 1 when mPath holds a route, 0 otherwise (empty route).
    static int FindPath(uint16_t layer, uint16_t sector, uint16_t sizeIndex, QLGeoPoint2D start, QLGeoPoint2D goal);
    static KRpathGraphNode* FindPathNodes(const QLGeoPoint2D& goal);
    static void LinkSource(const QLGeoPoint2D& start, const QLGeoPoint2D& goal);
    static void AddToListOpenNodes(KRpathGraphNode* node);
    static bool IsUsefulLink(const QLGeoPoint2D& point, const KRpathGraphNode* node);
    static bool IsReachableFast(const QLGeoPoint2D& a, const QLGeoPoint2D& b);
    static bool IsReachableGrid(QLGeoPoint2D a, QLGeoPoint2D b);
    // The two sides of the corridor the body's box (mCurrentHalfDiagonal)
    // sweeps from a to b, where b is not left of a: F from a's end, L back
    // to it.
    struct CorridorSides {
        QLGeoSegment2D F, L;
    };
    static CorridorSides CorridorSidesOf(const QLGeoPoint2D& a, const QLGeoPoint2D& b);
    static bool ObjectPositionAutorized(const QLGeoPoint2D& point);
    static bool IsGoodDockingPlace(const QLGeoPoint2D& point, const KRpathGraphNode* node, uint8_t place,
                                   const QLGeoVector2D& halfDiagonal, bool secondVariant);
    static uint8_t PassAroundNode(const KRpathGraphLink* link, uint8_t places, QLGeoPolyLine2DList& path);
    static void PassAroundLastNode(const KRpathGraphNode* node, uint8_t startPlaces, uint8_t places,
                                   QLGeoPolyLine2DList& path);
    static float EstimateDistance(const QLGeoPoint2D& a, const QLGeoPoint2D& b);
    static void SetNumberOfAttempts(uint16_t attempts) { muwNumberOfAttempts = attempts; }

    // ---- Requests and the worker (main thread)

    // 1 once the worker runs; 0 (reported) when one runs already.
    int TurnOn();
    // Stops the worker from any status and joins it.
    void TurnOff();
    // The worker waits until Resume; a search under way is done again.
    void Suspend();
    void Resume();
    // Queues a request by priority. False (reported) when its size index
    // is not in the graph or its actor cannot be moved out of an obstacle:
    // the request is not queued and stays the caller's.
    bool AddPathRequest(KRpathRequest* request);
    // The first waiting request of the actor is deleted; the one being
    // served is handed back with the result flag 0.
    void CancelPathRequest(KRElementActor* actor);
    // The queued requests asked by these elements, which are deleted, are
    // answered to nobody: their routes are handed back without an asker.
    void ForgetSequenceElements(const std::unordered_set<const KRSequenceElement*>& gone);
    // The queued requests aimed at these elements, which are deleted, keep
    // their routes but lose their target.
    void ForgetTargets(const std::unordered_set<const KRElement*>& gone);
    // Once per frame: hands back a finished route (the request in *out,
    // which the caller deletes; answers the result flag) and posts the
    // next request. In lockstep it first waits for the worker's answer to
    // the request posted before.
    int ProcessPathRequests(KRpathRequest** out, QLGeoPolyLine2DList& path, const QLGeoBoundingBox2D& view);
    uint16_t GetPath(QLGeoPolyLine2DList& path);
    uint8_t GetStatus() const { return mubStatus.load(); }
    bool CheckSequenceElementPresent(uint32_t id) const;
    void MakeRunning(KRElementActor* actor);
    void MakeWalking(KRElementActor* actor);
    void MakeCrawling(KRElementActor* actor);
    // The saved-game section: 1, or 0 on a file error or a damaged section
    // (reported).
    int Serialize(QLFile& file);

    const QLList<KRpathRequest*>& GetRequests() const { return mListRequests; }

    // ---- Class statics

    static QLArray<QLGeoVector2D> mListHalfDiagonals;  // (hx, hy) per size index
    static GraphLayers mListPathGraphLayers;             // enabled nodes
    static GraphLayers mListAlternativePathGraphLayers;  // nodes the switches disable
    static QLList<KRpathGraphNode*> listAllNodes;        // node arrays, freed with the graph
    static QLList<KRpathGraphLink*> mListLinkArrays;     // link arrays
    static QLList<KRpathLinkConfiguration*> mListConfigurationArrays;
    static MoveLayers* mlpListMoveLayers;
    static MoveLayers* mlpListAlternativeMoveLayers;
    static QLArray<SectorToArea> mListSectorConversion;
    static KRFastFindGrid* mlpFastFindGrid;
    static uint32_t mulCurrentState;

    // Search state.
    static uint16_t muwCurrentLayer;
    static AreaGroups* mlpCurrentPathGraphArea;
    static KRmotionArea* mlpCurrentMotionArea;
    static uint16_t muwCurrentHalfDiagonal;
    static QLGeoVector2D mCurrentHalfDiagonal;
    static KRpathOpenList mListOpenNodes;
    static float mfShortestDistanceFound;
    static KRpathGraphNode* mlpEndNode;
    static uint16_t muwNumberOfAttempts;
    // The searched request's start was moved out of an obstacle: the
    // worker's copy, taken with the request.
    static bool mbSearchExtracted;
    // Set when a walk around a node found no target place: no route.
    static bool mbRouteBroken;

    // Shared with the main thread.
    static std::atomic<uint8_t> mubStatus;
    static KRpathRequest* mlpPathRequest;
    static QLGeoPolyLine2DList mPath;
    static std::atomic<uint8_t> mbIgnoreNextPath;
    // Set while TurnOff waits for the worker: a search under way stops.
    static std::atomic<bool> mbStopSearch;
    // Lockstep: each route comes back at the frame after its request was
    // posted, however long the worker took, so that a level plays the same
    // on a loaded machine as on an idle one. The game never turns it on;
    // the played tests do, which drive frames faster than a player sees
    // them. Set it only between levels. A wait that sees no answer within
    // kLockstepAnswerSeconds (a search takes milliseconds) reports it and
    // turns lockstep off.
    static void SetLockstep(bool on) { mbLockstep = on; }
    static std::atomic<bool> mbLockstep;
    static constexpr int kLockstepAnswerSeconds = 5;
    // Signalled by the worker when it stores 3, under mVarpathfinder.
    static std::condition_variable mAnswered;
    // Without a worker: TurnOn starts no thread, and the request posted is
    // searched in the caller's thread at the next ProcessPathRequests, so
    // that a route comes back at the frame after its request, as in
    // lockstep. The game never turns it on; the fuzz targets do, where the
    // code a thread runs would count towards whichever input runs as it
    // does. Set it only while no worker runs.
    static void SetWorkerless(bool on) { mbWorkerless = on; }
    static std::atomic<bool> mbWorkerless;
    // Called by the search before each node it takes; null in the game.
    // Tests hold a search there to act on a worker that is surely working.
    // Set it only while no worker runs.
    static void (*mpfnSearchStep)();

private:
    // The graph file's sections in order; each false after the reader's
    // report.
    struct GraphLoad;
    static bool ReadSizeIndices(GraphLoad& load);
    static bool ReadGraphLayers(GraphLoad& load);
    static bool ReadObstacleGroup(GraphLoad& load, uint16_t layer, uint16_t area, uint16_t group);
    static bool ReadGraphNode(GraphLoad& load, KRpathGraphNode& node);
    static bool ReadGraphLinks(GraphLoad& load);
    // A link's end: the node at a position of a group already read.
    static bool ReadLinkNode(GraphLoad& load, KRpathGraphNode*& out);
    static bool ReadLinkConfigurations(GraphLoad& load);
    // Link and configuration indices become pointers.
    static bool ResolveGraphIndices(GraphLoad& load);
    static void BuildSectorConversion();
    static void MainLoop();
    // Takes the posted request, searches it and hands its route over, for
    // the worker and for a caller without one; false when none was posted.
    static bool SearchPosted();
    static void SetStatus(uint8_t status);
    // In lockstep, until the worker has answered the request posted, or
    // for kLockstepAnswerSeconds at most; without a worker, the search.
    void WaitForAnswer();
    static void ResortGroup(NodeList& enabled, NodeList& alternative);
    static void ResortLinks(KRpathGraphNode* node);
    // Re-rates by visibility, sorts the waiting part and posts the first.
    void PostNext(const QLGeoBoundingBox2D& view);
    // The first queued request of the actor, or none.
    KRpathRequest* FirstRequestOf(KRElementActor* actor);
    void ChangeGait(KRElementActor* actor, uint32_t plain, uint32_t targeted, uint16_t posture);
    void DeleteRequests();

    std::thread mThread;
    QLList<KRpathRequest*> mListRequests;
    QLDrawManager* mpDrawManager = nullptr;
};
