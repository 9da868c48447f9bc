/*
 * Answers queued requests for walking routes around obstacles, on a worker thread or in the
 * caller's own, and keeps the graph of obstacle corners the searches run on. AddPathRequest queues
 * a request by priority, ProcessPathRequests posts the queue's first entry, SearchPosted copies it
 * and runs FindPath, and a later ProcessPathRequests call hands out the route with its request.
 * FindPath seeds the open list with nodes the start can reach, follows links towards the goal,
 * then builds the route backwards from the goal. The graph, the route and the status are static,
 * and mVarpathfinder guards the hand-over between the threads. The worker has to be stopped or
 * suspended before the graph is replaced.
 */
#include "game/spatial/KRPathFinder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLEvent.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "geometry/QLGeoIntersection2D.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRSequenceManagerInterface.h"

namespace {

const char* const kSource = "game/spatial/KRPathFinder";
// Written after the last request and compared when reading back, so that a field read with the
// wrong width shows up there instead of passing as plausible data.
constexpr uint16_t kMarker = 0x7777;
// A walk around a corner visits every place in four steps.
constexpr int kWalkSteps = 4;

// The sign tells on which side of a the vector b lies: a = (10, 0) with b = (3, 4) gives 40, with
// b = (3, -4) it gives -40. Parallel vectors give 0.
float Det(const QLGeoVector2D& a, const QLGeoVector2D& b) { return a.x * b.y - a.y * b.x; }

// Whether every bit of the condition is set in the switches.
bool ConditionHolds(uint32_t condition) { return (condition & ~KRPathFinder::mulCurrentState) == 0; }

// The mask of a node for the search's size index; 0 when the node has
// none for it.
uint8_t MaskOf(const KRpathGraphNode* node, uint16_t sizeIndex) {
    // A mask of 0 takes the node out of the search for that size: LinkSource skips it, and
    // FindPathNodes finds no corner to test against the goal.
    return sizeIndex < node->mArrayPlaceMasks.Count() ? node->mArrayPlaceMasks[sizeIndex] : 0;
}

// The list holds one entry per size index, and an entry may be null where ResolveGraphIndices met
// an unusable configuration. An index past the end gives null as well, so callers treat both as a
// link this size cannot take.
const KRpathLinkConfiguration* ConfigurationOf(const KRpathGraphLink* link, uint16_t sizeIndex) {
    if (sizeIndex >= link->mListConfigurations.Count()) return nullptr;
    int i = 0;
    for (const KRpathLinkConfiguration* configuration : link->mListConfigurations)
        if (i++ == sizeIndex) return configuration;
    return nullptr;
}

// Where a walk around a node ended.
struct WalkResult {
    bool found = false;
    uint8_t start = 0;
    uint8_t place = 0;
    bool forward = true;
};

// The walk with one start b toward the targets, through the allowed
// places. `sameOnly`: once the forward cursor chose, the backward cursor
// of that turn replaces the choice only on the same place.
WalkResult WalkOne(uint8_t b, uint8_t targets, uint8_t allowed, bool sameOnly) {
    // Two cursors leave b in opposite directions and move one corner per turn, so the first hit is
    // also the shortest way round. A cursor stops for good at a corner outside `allowed`, and that
    // test comes before the target test, so a target that is not allowed is not reached.
    WalkResult result;
    result.start = b;
    uint8_t forward = b, backward = b;
    bool forwardRuns = true, backwardRuns = true;
    for (int turn = 0; turn < kWalkSteps && (forwardRuns || backwardRuns); ++turn) {
        if (forwardRuns) {
            forward = KRPathFinder::NextDockingPlace(forward, true);
            if ((forward & allowed) == 0) {
                forwardRuns = false;
            } else if (forward & targets) {
                result = {true, b, forward, true};
            }
        }
        if (backwardRuns) {
            backward = KRPathFinder::NextDockingPlace(backward, false);
            if ((backward & allowed) == 0) {
                backwardRuns = false;
            } else if (backward & targets) {
                // On a tie the backward cursor wins unless sameOnly forbids it. From b = 1 with
                // targets 10 (2 and 8), the first turn reaches 2 forward and 8 backward: the
                // result is 8 without sameOnly and stays 2 with it. If both cursors meet on one
                // corner, the backward direction is kept either way.
                if (!result.found || !sameOnly || result.place == backward) result = {true, b, backward, false};
            }
        }
        if (result.found) return result;
    }
    return result;
}

// The walk with several starts: the start and direction that reach a
// target through the fewest places that are not targets.
WalkResult WalkSeveral(uint8_t starts, uint8_t targets, uint8_t allowed) {
    WalkResult result;
    // Larger than any count a walk can reach in four steps, so the first hit is taken whatever its
    // count.
    int best = 5;
    for (uint8_t s : {1, 2, 4, 8}) {
        if ((starts & s) == 0) continue;
        uint8_t cursor[2] = {s, s};
        bool runs[2] = {true, true};
        int count[2] = {0, 0};
        bool found = false;
        for (int turn = 0; turn < kWalkSteps && !found && (runs[0] || runs[1]); ++turn) {
            for (int d = 0; d < 2; ++d) {
                if (!runs[d]) continue;
                cursor[d] = KRPathFinder::NextDockingPlace(cursor[d], d == 0);
                if ((cursor[d] & allowed) == 0) {
                    runs[d] = false;
                } else if (cursor[d] & targets) {
                    found = true;
                    // The strict comparison settles ties: the lower start bit wins over a higher
                    // one, and forward over backward, because they are tried in that order.
                    if (count[d] < best) {
                        best = count[d];
                        result = {true, s, cursor[d], d == 0};
                    }
                } else {
                    ++count[d];
                }
            }
        }
    }
    return result;
}

// Adds, each at the front, the docking points from the walk's start up to
// its place, the place last.
void AddWalk(const KRpathGraphNode* node, const WalkResult& walk, QLGeoPolyLine2DList& path) {
    const QLGeoVector2D& hd = KRPathFinder::mCurrentHalfDiagonal;
    uint8_t place = walk.start;
    // The route is built from the goal back to the start, so the walk's start, the corner nearest
    // the goal, goes in first. A forward walk from 1 to 4 adds 1, 2 and then 4, which leaves 4 in
    // front as the corner the walker meets first.
    for (int step = 0; step < kWalkSteps && place != walk.place; ++step) {
        path.AddFirst(KRPathFinder::DockingPoint(node, place, hd));
        place = KRPathFinder::NextDockingPlace(place, walk.forward);
    }
    path.AddFirst(KRPathFinder::DockingPoint(node, walk.place, hd));
}

// Steps 1, 2, 4 and 5 of the route around a node toward the targets: the
// chosen place, 0 when nothing was added.
uint8_t PassAround(const KRpathGraphNode* node, uint8_t places, uint8_t targets, bool lastNode,
                   QLGeoPolyLine2DList& path) {
    if (places == 0) return 0;
    const QLGeoVector2D& hd = KRPathFinder::mCurrentHalfDiagonal;
    const uint8_t allowed = MaskOf(node, KRPathFinder::muwCurrentHalfDiagonal);
    const uint8_t common = places & targets;
    // One corner shared by both sets needs no walk around the node: places 6 (2 and 4) with
    // targets 12 (4 and 8) share just 4. With two or more shared corners the choice is left to the
    // walk below.
    if (KRPathFinder::NumberOfPlaces(common) == 1) {
        path.AddFirst(KRPathFinder::DockingPoint(node, common, hd));
        return common;
    }
    if (!lastNode && places > 15) {
        path.AddFirst(KRPathFinder::DockingPoint(node, targets, hd));
        return targets;
    }
    // Example with places 1, targets 4 and allowed 7: the backward cursor stops at once on 8, the
    // forward one passes 2 and reaches 4, so the route gets the three docking points of 1, 2 and
    // 4.
    const WalkResult walk = KRPathFinder::NumberOfPlaces(places) == 1 ? WalkOne(places, targets, allowed, lastNode)
                                                                      : WalkSeveral(places, targets, allowed);
    if (!walk.found) {
        // No target place around the corner: the route cannot be built.
        KRPathFinder::mbRouteBroken = true;
        return 0;
    }
    AddWalk(node, walk, path);
    return walk.place;
}

}  // namespace

// Wakes the worker out of MainLoop. Whoever triggers it changes the status first, because the
// worker decides what to do from the status alone.
QLEvent geventWakeUp("Wake up");
// Held for each change of mubStatus, for setting the posted request and copying it, and for
// reading the finished route. The queue itself is not touched by the worker, which sees just the
// one request mlpPathRequest points to.
std::mutex mVarpathfinder;

QLArray<QLGeoVector2D> KRPathFinder::mListHalfDiagonals;
KRPathFinder::GraphLayers KRPathFinder::mListPathGraphLayers;
KRPathFinder::GraphLayers KRPathFinder::mListAlternativePathGraphLayers;
QLList<KRpathGraphNode*> KRPathFinder::listAllNodes;
QLList<KRpathGraphLink*> KRPathFinder::mListLinkArrays;
QLList<KRpathLinkConfiguration*> KRPathFinder::mListConfigurationArrays;
KRPathFinder::MoveLayers* KRPathFinder::mlpListMoveLayers = nullptr;
KRPathFinder::MoveLayers* KRPathFinder::mlpListAlternativeMoveLayers = nullptr;
QLArray<KRPathFinder::SectorToArea> KRPathFinder::mListSectorConversion;
KRFastFindGrid* KRPathFinder::mlpFastFindGrid = nullptr;
// Sixteen switches of two bits each, where 01 and 10 are the two positions. A node's or link's
// condition names the bits it needs, and a condition of 0 holds in any state.
uint32_t KRPathFinder::mulCurrentState = 0;

uint16_t KRPathFinder::muwCurrentLayer = 0;
KRPathFinder::AreaGroups* KRPathFinder::mlpCurrentPathGraphArea = nullptr;
KRmotionArea* KRPathFinder::mlpCurrentMotionArea = nullptr;
uint16_t KRPathFinder::muwCurrentHalfDiagonal = 0;
QLGeoVector2D KRPathFinder::mCurrentHalfDiagonal;
KRpathOpenList KRPathFinder::mListOpenNodes;
// The same value as a node's untouched total estimate in ResetGraph, so before a first hit on the
// goal it does not hold back routes of a smaller cost.
float KRPathFinder::mfShortestDistanceFound = 2e10f;
KRpathGraphNode* KRPathFinder::mlpEndNode = nullptr;
// How many times a search may improve its result before it stops; with 1 the first node that
// reaches the goal ends it. It has to be at least 1, since FindPathNodes counts a copy down before
// comparing it with 0.
uint16_t KRPathFinder::muwNumberOfAttempts = 1;
// Taken over from the request by SearchPosted before each FindPath call. It opens the
// straight-line way out there, which an ordinary request does not get.
bool KRPathFinder::mbSearchExtracted = false;
bool KRPathFinder::mbRouteBroken = false;

std::atomic<uint8_t> KRPathFinder::mubStatus{KRPathFinder::kOff};
KRpathRequest* KRPathFinder::mlpPathRequest = nullptr;
QLGeoPolyLine2DList KRPathFinder::mPath;
std::atomic<uint8_t> KRPathFinder::mbIgnoreNextPath{0};
std::atomic<bool> KRPathFinder::mbStopSearch{false};
void (*KRPathFinder::mpfnSearchStep)() = nullptr;
std::atomic<bool> KRPathFinder::mbLockstep{false};
std::atomic<bool> KRPathFinder::mbWorkerless{false};
std::condition_variable KRPathFinder::mAnswered;

// ---------------------------------------------------------------- life

KRPathFinder::KRPathFinder() {
    // The graph, the move layers and the status are static, so a new path finder first drops what
    // an earlier one left. This also means that two path finders cannot exist side by side.
    FreeGraph();
    ClearMoveLayers();
    delete mlpListMoveLayers;
    delete mlpListAlternativeMoveLayers;
    mlpListMoveLayers = new MoveLayers;
    mlpListAlternativeMoveLayers = new MoveLayers;
    mlpFastFindGrid = KRFastFindGrid::mpFastFindGrid;
    SetStatus(kOff);
    mbIgnoreNextPath = 0;
    mulCurrentState = 0;
    muwNumberOfAttempts = 1;
    mlpPathRequest = nullptr;
}

// TurnOff joins the worker, and it has to come first: a search under way reads the graph and the
// move layers that the lines after it delete.
KRPathFinder::~KRPathFinder() {
    // The engine deletes the path finder without stopping it first.
    TurnOff();
    DeleteRequests();
    mlpPathRequest = nullptr;
    FreeGraph();
    ClearMoveLayers();
    delete mlpListMoveLayers;
    delete mlpListAlternativeMoveLayers;
    mlpListMoveLayers = nullptr;
    mlpListAlternativeMoveLayers = nullptr;
}

// Deletes the areas but keeps the two layer arrays themselves, which the constructor and the
// destructor delete separately. The null test covers the first construction, when neither array
// exists yet.
void KRPathFinder::ClearMoveLayers() {
    for (MoveLayers* layers : {mlpListMoveLayers, mlpListAlternativeMoveLayers}) {
        if (layers == nullptr) continue;
        for (QLArray<KRmotionArea*>& areas : *layers)
            for (KRmotionArea* area : areas) delete area;
        layers->Destroy();
    }
}

// Nodes, links and configurations were allocated as arrays, and the layer, area and group lists
// merely point into them. They are therefore freed through the three array lists, and the pointers
// of the current search are cleared so that nothing refers to the freed graph.
void KRPathFinder::FreeGraph() {
    // The open list clears its nodes' counts: before the nodes go.
    mListOpenNodes.Destroy();
    for (KRpathGraphNode* nodes : listAllNodes) delete[] nodes;
    for (KRpathGraphLink* links : mListLinkArrays) delete[] links;
    for (KRpathLinkConfiguration* configurations : mListConfigurationArrays) delete[] configurations;
    listAllNodes.Destroy();
    mListLinkArrays.Destroy();
    mListConfigurationArrays.Destroy();
    mListPathGraphLayers.Destroy();
    mListAlternativePathGraphLayers.Destroy();
    mListSectorConversion.Destroy();
    mListHalfDiagonals.Destroy();
    mlpCurrentPathGraphArea = nullptr;
    mlpCurrentMotionArea = nullptr;
    mlpEndNode = nullptr;
    mPath.Delete();
}

// With the pointer cleared under the lock, SearchPosted finds null and takes nothing, while a
// search already running works on its own copy. The requests can then be deleted without holding
// the lock.
void KRPathFinder::DeleteRequests() {
    {
        // The posted request is the queue's first.
        std::lock_guard<std::mutex> lock(mVarpathfinder);
        mlpPathRequest = nullptr;
    }
    for (KRpathRequest* request : mListRequests) delete request;
    mListRequests.Destroy();
}

// ---------------------------------------------------------------- graph

// The graph reader's working state, kept between its sections.
struct KRPathFinder::GraphLoad {
    // Each group's node array with its count, for the links' positions.
    struct Group {
        KRpathGraphNode* nodes;
        uint16_t count;
    };

    explicit GraphLoad(QLRecordReader& reader) : file(reader) {}

    QLRecordReader& file;
    uint16_t sizes = 0;
    // Indexed by layer, area and group. ReadLinkNode checks the four numbers of a link's end
    // against it before turning them into a node pointer.
    std::vector<std::vector<std::vector<Group>>> groups;
    // Link indices of each node, resolved once the links are read.
    std::vector<std::pair<KRpathGraphNode*, std::vector<uint16_t>>> nodeLinks;
    uint16_t linkCount = 0;
    KRpathGraphLink* links = nullptr;
    // Configuration indices by link, in size index order. They wait here because the
    // configurations follow the links in the record.
    std::vector<std::vector<uint16_t>> linkConfigurations;
    uint16_t configurationCount = 0;
    KRpathLinkConfiguration* configurations = nullptr;
};

// Returns the bytes consumed, or -1 once the reader has reported. The sections must be read in
// this order: the number of sizes fixes the length of node and link entries, links point at nodes,
// and indices are resolved when all three tables exist. After a failure the part already stored
// remains until FreeGraph. The move layers must be filled beforehand, because the graph's counts
// are compared with them.
int KRPathFinder::LoadGraphFromFile(QLRecordReader& file) {
    const uint64_t begin = file.Consumed();
    if (!mListHalfDiagonals.IsEmpty() || !mListPathGraphLayers.IsEmpty())
        return file.Fail("a second path graph"), -1;
    if (mlpListMoveLayers == nullptr) return file.Fail("no path finder takes the path graph"), -1;

    GraphLoad load(file);
    if (!ReadSizeIndices(load) || !ReadGraphLayers(load) || !ReadGraphLinks(load) ||
        !ReadLinkConfigurations(load) || !ResolveGraphIndices(load))
        return -1;
    BuildSectorConversion();
    return static_cast<int>(file.Consumed() - begin);
}

bool KRPathFinder::ReadSizeIndices(GraphLoad& load) {
    QLRecordReader& file = load.file;
    uint16_t& sizes = load.sizes;
    if (!file.Read(sizes) || !file.CheckCount(sizes, 8, "size indices")) return false;
    for (uint16_t i = 0; i < sizes; ++i) {
        float hx = 0, hy = 0;
        if (!file.Read(hx) || !file.Read(hy)) return false;
        // These half extents are the distance from a node to its docking points, so they must be
        // finite and lie between 1 and 4096, both ends included.
        if (!std::isfinite(hx) || !std::isfinite(hy) || hx < 1.0f || hy < 1.0f || hx > 4096.0f || hy > 4096.0f)
            return file.Fail("size index %u has half extents (%g, %g)", i, hx, hy);
        mListHalfDiagonals.InsertLast(QLGeoVector2D(hx, hy));
    }
    return true;
}

bool KRPathFinder::ReadGraphLayers(GraphLoad& load) {
    QLRecordReader& file = load.file;
    uint16_t layers = 0;
    if (!file.Read(layers)) return false;
    // FindPath uses one layer and one area number for both the graph and the motion obstacles, so
    // the two must have the same shape. The areas of a layer are compared in the same way below.
    if (layers != mlpListMoveLayers->Count())
        return file.Fail("the path graph has %u layers, the motion obstacles %d", layers, mlpListMoveLayers->Count());
    for (uint16_t layer = 0; layer < layers; ++layer) {
        uint16_t areas = 0;
        if (!file.Read(areas)) return false;
        if (areas != (*mlpListMoveLayers)[layer].Count())
            return file.Fail("layer %u of the path graph has %u areas, the motion obstacles %d", layer, areas,
                             (*mlpListMoveLayers)[layer].Count());
        mListPathGraphLayers.InsertLast(LayerAreas());
        // The alternative layers mirror the shape of the graph but start without nodes.
        // ResortGroup later moves nodes between the two lists of the same position.
        mListAlternativePathGraphLayers.InsertLast(LayerAreas());
        load.groups.emplace_back();
        for (uint16_t area = 0; area < areas; ++area) {
            uint16_t count = 0;
            if (!file.Read(count) || !file.CheckCount(count, 2, "obstacle groups")) return false;
            mListPathGraphLayers[layer].InsertLast(AreaGroups());
            mListAlternativePathGraphLayers[layer].InsertLast(AreaGroups());
            load.groups[layer].emplace_back();
            for (uint16_t group = 0; group < count; ++group)
                if (!ReadObstacleGroup(load, layer, area, group)) return false;
        }
    }
    return true;
}

bool KRPathFinder::ReadObstacleGroup(GraphLoad& load, uint16_t layer, uint16_t area, uint16_t group) {
    QLRecordReader& file = load.file;
    uint16_t nodes = 0;
    // The size matches the bytes of a node entry without its links: 2 for the mask count, one per
    // mask, 12 for the six coordinates and 2 for the link count, which makes 16 plus the number of
    // sizes.
    if (!file.Read(nodes) || !file.CheckCount(nodes, 16u + load.sizes, "nodes")) return false;
    mListPathGraphLayers[layer][area].InsertLast(NodeList());
    mListAlternativePathGraphLayers[layer][area].InsertLast(NodeList());
    KRpathGraphNode* array = nodes > 0 ? new KRpathGraphNode[nodes] : nullptr;
    // Registered before its nodes are read, so that FreeGraph also frees an array whose reading
    // broke off halfway.
    if (array != nullptr) listAllNodes.InsertLast(array);
    load.groups[layer][area].push_back({array, nodes});
    NodeList& list = mListPathGraphLayers[layer][area][group];
    for (uint16_t n = 0; n < nodes; ++n) {
        KRpathGraphNode& node = array[n];
        if (!ReadGraphNode(load, node)) return false;
        list.InsertLast(&node);
    }
    return true;
}

bool KRPathFinder::ReadGraphNode(GraphLoad& load, KRpathGraphNode& node) {
    QLRecordReader& file = load.file;
    const uint16_t sizes = load.sizes;
    uint16_t masks = 0;
    if (!file.Read(masks)) return false;
    if (masks != sizes) return file.Fail("a node has %u place masks for %u size indices", masks, sizes);
    for (uint16_t m = 0; m < masks; ++m) {
        uint8_t mask = 0;
        if (!file.Read(mask)) return false;
        // The four bits 1, 2, 4 and 8 stand for the corners around a node where a body of that
        // size may be, so 15 means all four.
        if (mask > 15) return file.Fail("a node has the place mask %u", mask);
        node.mArrayPlaceMasks.InsertLast(mask);
    }
    int16_t x = 0, y = 0, bx = 0, by = 0, ax = 0, ay = 0;
    uint16_t links = 0;
    if (!file.Read(x) || !file.Read(y) || !file.Read(bx) || !file.Read(by) || !file.Read(ax) || !file.Read(ay) ||
        !file.Read(links) || !file.CheckCount(links, 2, "node links"))
        return false;
    node.mPoint = QLGeoPoint2D(x, y);
    node.mSideVectorB = QLGeoVector2D(bx, by);
    node.mSideVectorA = QLGeoVector2D(ax, ay);
    node.mulCondition = 0;
    // The links are not read yet at this point, so their indices are kept with the node's address,
    // which stays valid because the node array does not move.
    std::vector<uint16_t> indices(links);
    for (uint16_t& index : indices)
        if (!file.Read(index)) return false;
    load.nodeLinks.emplace_back(&node, std::move(indices));
    return true;
}

bool KRPathFinder::ReadGraphLinks(GraphLoad& load) {
    QLRecordReader& file = load.file;
    const uint16_t sizes = load.sizes;
    uint16_t& linkCount = load.linkCount;
    // The size is that of one link entry: 16 bytes for two node positions of four numbers, 4 for
    // the length and 2 for the configuration count, plus 2 for each size index.
    if (!file.Read(linkCount) || !file.CheckCount(linkCount, 22u + 2u * sizes, "links")) return false;
    load.links = linkCount > 0 ? new KRpathGraphLink[linkCount] : nullptr;
    if (load.links != nullptr) mListLinkArrays.InsertLast(load.links);
    load.linkConfigurations.resize(linkCount);
    for (uint16_t i = 0; i < linkCount; ++i) {
        KRpathGraphLink& link = load.links[i];
        uint16_t configurations = 0;
        if (!ReadLinkNode(load, link.mpTargetNode) || !ReadLinkNode(load, link.mpSourceNode) ||
            !file.Read(link.mfLength) || !file.Read(configurations))
            return false;
        // Costs must not fall along a route, or parents could loop.
        if (!std::isfinite(link.mfLength) || link.mfLength < 0.0f)
            return file.Fail("link %u has the length %g", i, link.mfLength);
        if (configurations != sizes)
            return file.Fail("link %u has %u configurations for %u size indices", i, configurations, sizes);
        link.mulCondition = 0;
        load.linkConfigurations[i].resize(configurations);
        for (uint16_t& index : load.linkConfigurations[i])
            if (!file.Read(index)) return false;
    }
    return true;
}

// An empty group has the count 0 and a null array, so any position in it is refused here before
// the array is touched.
bool KRPathFinder::ReadLinkNode(GraphLoad& load, KRpathGraphNode*& out) {
    QLRecordReader& file = load.file;
    const auto& groups = load.groups;
    uint16_t layer = 0, area = 0, group = 0, position = 0;
    if (!file.Read(layer) || !file.Read(area) || !file.Read(group) || !file.Read(position)) return false;
    if (layer >= groups.size() || area >= groups[layer].size() || group >= groups[layer][area].size() ||
        position >= groups[layer][area][group].count)
        return file.Fail("a link names node %u of group %u, area %u, layer %u, which does not exist", position, group,
                         area, layer);
    out = &groups[layer][area][group].nodes[position];
    return true;
}

bool KRPathFinder::ReadLinkConfigurations(GraphLoad& load) {
    QLRecordReader& file = load.file;
    uint16_t& configurationCount = load.configurationCount;
    if (!file.Read(configurationCount) || !file.CheckCount(configurationCount, 1, "link configurations"))
        return false;
    load.configurations = configurationCount > 0 ? new KRpathLinkConfiguration[configurationCount] : nullptr;
    if (load.configurations != nullptr) mListConfigurationArrays.InsertLast(load.configurations);
    for (uint16_t i = 0; i < configurationCount; ++i) {
        KRpathLinkConfiguration& configuration = load.configurations[i];
        if (!file.Read(configuration.mubUsable)) return false;
        // An unusable configuration consists of this one byte in the record. Reading on would take
        // the next configuration's bytes for its places.
        if (configuration.mubUsable == KRpathLinkConfiguration::kUnusable) continue;
        uint16_t sources = 0, targets = 0;
        if (!file.Read(configuration.mubTargetPlaces) || !file.Read(sources)) return false;
        for (uint16_t p = 0; p < sources; ++p) {
            uint8_t place = 0;
            if (!file.Read(place)) return false;
            configuration.mListSourcePlaces.InsertLast(place);
        }
        if (!file.Read(targets)) return false;
        for (uint16_t p = 0; p < targets; ++p) {
            uint8_t place = 0;
            if (!file.Read(place)) return false;
            configuration.mListTargetPlaces.InsertLast(place);
        }
        // The two lists are pairs by position: leaving at source i means arriving at target i.
        // PassAroundNode and DrawGraph step through both with a single loop over the targets,
        // which needs equal lengths.
        if (sources != targets)
            return file.Fail("link configuration %u has %u source and %u target places", i, sources, targets);
    }
    return true;
}

bool KRPathFinder::ResolveGraphIndices(GraphLoad& load) {
    QLRecordReader& file = load.file;
    for (uint16_t i = 0; i < load.linkCount; ++i) {
        for (uint16_t index : load.linkConfigurations[i]) {
            if (index >= load.configurationCount)
                return file.Fail("link %u names configuration %u of %u", i, index, load.configurationCount);
            KRpathLinkConfiguration* configuration = &load.configurations[index];
            // An unusable configuration is stored as null instead of being left out, because the
            // position in this list is the size index that ConfigurationOf looks up.
            load.links[i].mListConfigurations.InsertLast(
                configuration->mubUsable == KRpathLinkConfiguration::kUnusable ? nullptr : configuration);
        }
    }
    for (auto& [node, indices] : load.nodeLinks) {
        for (uint16_t index : indices) {
            if (index >= load.linkCount) return file.Fail("a node names link %u of %u", index, load.linkCount);
            // Routes are built back through the links' source nodes.
            if (load.links[index].mpSourceNode != node)
                return file.Fail("link %u leaves a node other than the one that lists it", index);
            node->mListLinks.InsertLast(&load.links[index]);
        }
    }
    return true;
}

// The sector-to-area table: a running count of obstacle groups.
void KRPathFinder::BuildSectorConversion() {
    // The key is the number of obstacle groups before the area, and it runs on across layers while
    // the area number starts again at 0. Areas with 2, 3 and 1 groups in the first layer get the
    // keys 0, 2 and 5, and the next layer begins at 6.
    uint16_t key = 0;
    for (int layer = 0; layer < mListPathGraphLayers.Count(); ++layer) {
        for (int area = 0; area < mListPathGraphLayers[layer].Count(); ++area) {
            mListSectorConversion.InsertLast({key, static_cast<uint16_t>(area)});
            key = static_cast<uint16_t>(key + mListPathGraphLayers[layer][area].Count());
        }
    }
}

// The sector must equal a key exactly, and the first matching entry counts. A sector that is not a
// key is reported and treated as area 0, so the caller still gets an index and has to check it
// against its own layer, as FindPath does.
uint16_t KRPathFinder::ConvertSector(uint16_t sector) {
    for (const SectorToArea& entry : mListSectorConversion)
        if (entry.muwKey == sector) return entry.muwArea;
    QLError(false, kSource, __LINE__, "ConvertSector failed (sector %d)", sector);
    return 0;
}

// The pointers are simply replaced and the former ones are not deleted here. The path finder
// deletes whatever move layers are set when it is destroyed, so the arrays passed in belong to it
// from this call on.
void KRPathFinder::SetObstacles(KRFastFindGrid* grid, MoveLayers* moveLayers, MoveLayers* alternativeMoveLayers) {
    mlpFastFindGrid = grid;
    mlpListMoveLayers = moveLayers;
    mlpListAlternativeMoveLayers = alternativeMoveLayers;
}

// Wipes the last search from the nodes of the current area, so the area has to be set before the
// call. Old costs would keep cheaper links from being accepted, and an old parent link would lead
// the route into an earlier search. Without an area just the open list and the search results are
// cleared.
void KRPathFinder::ResetGraph() {
    mlpEndNode = nullptr;
    mListOpenNodes.Destroy();
    mfShortestDistanceFound = 2e10f;
    if (mlpCurrentPathGraphArea == nullptr) return;
    for (NodeList& group : *mlpCurrentPathGraphArea) {
        for (KRpathGraphNode* node : group) {
            node->mbEstimated = 0;
            node->mfCostFromStart = 1e10f;
            node->mfEstimateToGoal = 1e10f;
            node->mfTotalEstimate = 2e10f;
            node->mpParentLink = nullptr;
            node->mubGoalTest = 0;
        }
    }
}

// Both loops run from the end, so deleting entry i does not shift the entries still to be visited.
// A link set aside by the first loop is looked at again by the second, fails the same test and
// stays where it is.
void KRPathFinder::ResortLinks(KRpathGraphNode* node) {
    for (int i = node->mListLinks.Count() - 1; i >= 0; --i) {
        KRpathGraphLink* link = node->mListLinks[i];
        if (ConditionHolds(link->mulCondition)) continue;
        node->mListLinks.Delete(i);
        node->mListDisabledLinks.InsertLast(link);
    }
    for (int i = node->mListDisabledLinks.Count() - 1; i >= 0; --i) {
        KRpathGraphLink* link = node->mListDisabledLinks[i];
        if (!ConditionHolds(link->mulCondition)) continue;
        node->mListDisabledLinks.Delete(i);
        node->mListLinks.InsertLast(link);
    }
}

// A node that is set aside keeps its links as they were sorted last. They are sorted again when
// the node comes back, because the switches may have changed in the meantime.
void KRPathFinder::ResortGroup(NodeList& enabled, NodeList& alternative) {
    for (int i = enabled.Count() - 1; i >= 0; --i) {
        KRpathGraphNode* node = enabled[i];
        if (ConditionHolds(node->mulCondition)) {
            ResortLinks(node);
        } else {
            enabled.Delete(i);
            alternative.InsertLast(node);
        }
    }
    for (int i = alternative.Count() - 1; i >= 0; --i) {
        KRpathGraphNode* node = alternative[i];
        if (!ConditionHolds(node->mulCondition)) continue;
        alternative.Delete(i);
        enabled.InsertLast(node);
        ResortLinks(node);
    }
}

void KRPathFinder::InitializeState() {
    // Sets the low bit of each pair, which puts all sixteen switches in position 01. It must run
    // before the first SetState: from the constructor's 0 a switch would subtract from an empty
    // pair and borrow through the pairs above it.
    mulCurrentState = 0x55555555;
    for (int layer = 0; layer < mListPathGraphLayers.Count(); ++layer)
        for (int area = 0; area < mListPathGraphLayers[layer].Count(); ++area)
            for (int group = 0; group < mListPathGraphLayers[layer][area].Count(); ++group)
                ResortGroup(mListPathGraphLayers[layer][area][group],
                            mListAlternativePathGraphLayers[layer][area][group]);
}

void KRPathFinder::SetState(uint16_t layer, uint16_t area, uint16_t index) {
    if (index >= 16) return;
    // Flips the pair between 01 and 10. For index 3 the low bit is 64: a pair worth 64 becomes 128
    // by adding, and the next call turns 128 back into 64 by subtracting. The switch is global,
    // but just the nodes of the given area are sorted again.
    const uint32_t low = 1u << (2 * index);
    if (mulCurrentState & low)
        mulCurrentState += low;
    else
        mulCurrentState -= low;
    if (layer >= mListPathGraphLayers.Count() || area >= mListPathGraphLayers[layer].Count()) return;
    for (int group = 0; group < mListPathGraphLayers[layer][area].Count(); ++group)
        ResortGroup(mListPathGraphLayers[layer][area][group], mListAlternativePathGraphLayers[layer][area][group]);
}

void KRPathFinder::ExecuteCommand(const KRpathCommand& command) {
    if (command.mubKind == 0) SetState(command.muwLayer, command.muwArea, command.muwSwitch);
}

// Where the centre of a body stands when it touches the node with one corner. For a node at (100,
// 100) and half extents (10, 5), place 1 is (90, 95), 2 is (110, 95), 4 is (110, 105) and 8 is
// (90, 105). The place has to be a single bit, not a mask of several.
QLGeoPoint2D KRPathFinder::DockingPoint(const KRpathGraphNode* node, uint8_t place, const QLGeoVector2D& hd) {
    const QLGeoPoint2D& p = node->mPoint;
    switch (place) {
        case 1: return QLGeoPoint2D(p.x - hd.x, p.y - hd.y);
        case 2: return QLGeoPoint2D(p.x + hd.x, p.y - hd.y);
        case 4: return QLGeoPoint2D(p.x + hd.x, p.y + hd.y);
        case 8: return QLGeoPoint2D(p.x - hd.x, p.y + hd.y);
        default: return QLGeoPoint2D(0.0f, 0.0f);
    }
}

// A value above 15 counts as no place at all, so it does not pass for a single corner in
// PassAround.
int KRPathFinder::NumberOfPlaces(uint8_t mask) {
    if (mask > 15) return 0;
    return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1) + ((mask >> 3) & 1);
}

// Forward runs 1, 2, 4, 8 and back to 1, backward the other way round. Neighbours in this order
// share a side of the node, so a step moves along one axis.
uint8_t KRPathFinder::NextDockingPlace(uint8_t place, bool forward) {
    switch (place) {
        case 1: return forward ? 2 : 8;
        case 2: return forward ? 4 : 1;
        case 4: return forward ? 8 : 2;
        case 8: return forward ? 1 : 4;
        default: return place;
    }
}

int KRPathFinder::DrawGraph(const QLGeoBoundingBox2D& view, float zoom, uint16_t sizeIndex) {
    // The search walks the same lists while the worker works.
    const uint8_t status = mubStatus.load();
    if (status != kOff && status != kIdle && status != kDone) return 0;
    if (sizeIndex >= mListHalfDiagonals.Count()) return 0;
    const QLGeoVector2D hd = mListHalfDiagonals[sizeIndex];
    const QLGeoVector2D origin(view.GetMin());
    int drawn = 0;
    for (LayerAreas& areas : mListPathGraphLayers)
        for (AreaGroups& groups : areas)
            for (NodeList& nodes : groups)
                for (KRpathGraphNode* node : nodes)
                    for (KRpathGraphLink* link : node->mListLinks) {
                        const KRpathLinkConfiguration* configuration = ConfigurationOf(link, sizeIndex);
                        if (configuration == nullptr) continue;
                        auto source = configuration->mListSourcePlaces.begin();
                        for (uint8_t target : configuration->mListTargetPlaces) {
                            // The source iterator advances with the target loop, since both lists
                            // pair up by position.
                            const QLGeoSegment2D leg(DockingPoint(link->mpSourceNode, *source++, hd),
                                                     DockingPoint(link->mpTargetNode, target, hd));
                            const QLGeoIntersection2D clipped = view.Clip(leg);
                            if (clipped.GetType() != QLGeoIntersection2D::kSegment) continue;
                            // Legs are counted before the draw manager is looked at, so the return
                            // value is the number of visible legs even when nothing can be drawn.
                            ++drawn;
                            if (mpDrawManager == nullptr) continue;
                            // From map to screen: with the view's corner at (100, 50) and zoom 2,
                            // the map point (150, 80) is drawn at (100, 60).
                            const QLGeoPoint2D from = (clipped.GetSegment().p1 - origin) * zoom;
                            const QLGeoPoint2D to = (clipped.GetSegment().p2 - origin) * zoom;
                            mpDrawManager->DrawLine(0, from, to, 0x4BBA);
                        }
                    }
    return drawn;
}

int KRPathFinder::DrawNodes(const QLGeoBoundingBox2D& view, float zoom, uint16_t sizeIndex) {
    const uint8_t status = mubStatus.load();
    if (status != kOff && status != kIdle && status != kDone) return 0;
    const QLGeoVector2D origin(view.GetMin());
    static const struct {
        uint8_t place;
        float dx, dy;
    } kTicks[] = {{1, -10, -10}, {2, 10, -10}, {8, -10, 10}, {4, 10, 10}};
    int drawn = 0;
    for (LayerAreas& areas : mListPathGraphLayers)
        for (AreaGroups& groups : areas)
            for (NodeList& nodes : groups)
                for (KRpathGraphNode* node : nodes) {
                    // Skips the node along with its ticks if its point is outside the view. The
                    // ticks are 10 map units long in x and y whatever the body size, so they show
                    // which corners are allowed and not where the docking points are.
                    if (!view.IsInside_p(node->mPoint)) continue;
                    const uint8_t mask = MaskOf(node, sizeIndex);
                    for (const auto& tick : kTicks) {
                        if ((mask & tick.place) == 0) continue;
                        const QLGeoSegment2D segment(node->mPoint, node->mPoint + QLGeoVector2D(tick.dx, tick.dy));
                        const QLGeoIntersection2D clipped = view.Clip(segment);
                        if (clipped.GetType() != QLGeoIntersection2D::kSegment) continue;
                        ++drawn;
                        if (mpDrawManager == nullptr) continue;
                        const QLGeoPoint2D from = (clipped.GetSegment().p1 - origin) * zoom;
                        const QLGeoPoint2D to = (clipped.GetSegment().p2 - origin) * zoom;
                        mpDrawManager->DrawLine(0, from, to, 0xFFFF);
                    }
                }
    return drawn;
}

// ---------------------------------------------------------------- search

int KRPathFinder::FindPath(uint16_t layer, uint16_t sector, uint16_t sizeIndex, QLGeoPoint2D start,
                           QLGeoPoint2D goal) {
    // Returns 1 with the route in mPath, or 0 with mPath empty. It runs without the lock, so
    // nobody else may use mPath or the graph until the status leaves kWorking.
    mPath.Delete();
    mlpEndNode = nullptr;
    mbRouteBroken = false;
    const uint16_t area = ConvertSector(sector);
    // A request may name what the graph does not hold: no route.
    if (mlpListMoveLayers == nullptr || layer >= mListPathGraphLayers.Count() ||
        area >= mListPathGraphLayers[layer].Count() || layer >= mlpListMoveLayers->Count() ||
        area >= (*mlpListMoveLayers)[layer].Count() || sizeIndex >= mListHalfDiagonals.Count() ||
        mlpFastFindGrid == nullptr) {
        mlpCurrentPathGraphArea = nullptr;
        mlpCurrentMotionArea = nullptr;
        // With the current area set to null this merely empties the open list and resets the best
        // distance, so nothing of the previous search remains.
        ResetGraph();
        return 0;
    }
    muwCurrentLayer = layer;
    mlpCurrentPathGraphArea = &mListPathGraphLayers[layer][area];
    mlpCurrentMotionArea = (*mlpListMoveLayers)[layer][area];
    muwCurrentHalfDiagonal = sizeIndex;
    mCurrentHalfDiagonal = mListHalfDiagonals[sizeIndex];
    ResetGraph();

    if (!ObjectPositionAutorized(goal)) return 0;
    // A body that was moved out of an obstacle may go straight to the goal if nothing is in
    // between. The route then consists of the goal alone, without the start that the longer way
    // below puts in front.
    if (mbSearchExtracted && IsReachableFast(start, goal) && IsReachableGrid(start, goal)) {
        mPath.AddLast(goal);
        return 1;
    }
    LinkSource(start, goal);
    KRpathGraphNode* end = FindPathNodes(goal);
    mlpEndNode = end;
    if (end == nullptr) return 0;

    // Built back to front: for a route over nodes A and B the goal goes in first, then the corners
    // of B, then those of A, and the start last. `places` carries the corners from which the leg
    // already built can leave the node at hand.
    mPath.AddFirst(goal);
    uint8_t places = end->mubEndPlaces;
    KRpathGraphNode* node = end;
    // Parents cannot loop (lengths are never negative); the bound only
    // guards against what the loader cannot see.
    int guard = 1 << 20;
    while (node->mpParentLink != nullptr && guard-- > 0) {
        places = PassAroundNode(node->mpParentLink, places, mPath);
        node = node->mpParentLink->mpSourceNode;
    }
    PassAroundLastNode(node, node->mubStartPlaces, places, mPath);
    mPath.AddFirst(start);
    // The guard falls below 0 just when the loop gave up with a parent still left. In both cases
    // the points collected so far do not join the start to the goal, so the route is thrown away.
    if (mbRouteBroken || guard < 0) {
        mPath.Delete();
        return 0;
    }

    // Drops points that can be cut off. For A, B, C, D with a free line from A to C, B is deleted
    // and i stays 2, which is now D, so A to D is tried next. If the line is blocked, the window
    // moves on by one point. Routes of fewer than four points are left as they are.
    if (mPath.Size() >= 4) {
        QLGeoPoint2D p0 = mPath.Get(0);
        QLGeoPoint2D p1 = mPath.Get(1);
        unsigned i = 2;
        while (i < mPath.Size()) {
            const QLGeoPoint2D p2 = mPath.Get(i);
            // The tested line is shortened by 1/20000 of its length at each end: for 2000 units
            // that is 0.1. The points of the route itself do not move.
            const QLGeoVector2D w = 0.00005f * (p2 - p0);
            if (IsReachableGrid(p0 + w, p2 - w)) {
                mPath.Delete(i - 1);
                p1 = p2;
            } else {
                p0 = p1;
                p1 = p2;
                ++i;
            }
        }
    }
    return 1;
}

void KRPathFinder::LinkSource(const QLGeoPoint2D& start, const QLGeoPoint2D& goal) {
    if (mlpCurrentPathGraphArea == nullptr) return;
    // Limits the nodes a route may begin with, not the search after them. A start at (100, 100)
    // and a goal at (500, 300) give a box from (-100, -100) to (700, 500).
    const QLGeoBoundingBox2D box(std::min(start.x, goal.x) - 200.0f, std::min(start.y, goal.y) - 200.0f,
                                 std::max(start.x, goal.x) + 200.0f, std::max(start.y, goal.y) + 200.0f);
    const QLGeoVector2D& hd = mCurrentHalfDiagonal;
    for (NodeList& group : *mlpCurrentPathGraphArea) {
        for (KRpathGraphNode* node : group) {
            const uint8_t mask = MaskOf(node, muwCurrentHalfDiagonal);
            if (mask == 0 || !box.IsInside_p(node->mPoint) || !IsUsefulLink(start, node) ||
                !IsReachableFast(start, node->mPoint))
                continue;
            // Collects the corners that the start can reach directly. They are kept in the node,
            // because FindPath needs them at the very end to choose where the route meets its
            // first node.
            uint8_t qualifying = 0;
            for (uint8_t p : {1, 2, 4, 8}) {
                if ((mask & p) == 0) continue;
                if ((IsGoodDockingPlace(start, node, p, hd, false) || IsGoodDockingPlace(start, node, p, hd, true)) &&
                    IsReachableGrid(start, DockingPoint(node, p, hd)))
                    qualifying |= p;
            }
            if (qualifying == 0) continue;
            node->mubStartPlaces = qualifying;
            // Costs are measured to the node's point and not to the docking corner, as one value
            // per node serves all its corners. The parent link stays null, which marks the node as
            // the beginning of a route when FindPath goes back.
            node->mfCostFromStart = (node->mPoint - start).Norm();
            node->mfEstimateToGoal = (goal - node->mPoint).Norm();
            node->mfTotalEstimate = node->mfCostFromStart + node->mfEstimateToGoal;
            node->mpParentLink = nullptr;
            node->mbEstimated = 1;
            AddToListOpenNodes(node);
        }
    }
}

KRpathGraphNode* KRPathFinder::FindPathNodes(const QLGeoPoint2D& goal) {
    // No node is within reach of the start, so there is nothing to follow.
    if (mListOpenNodes.IsEmpty()) return nullptr;
    uint16_t attempts = muwNumberOfAttempts;
    KRpathGraphNode* result = nullptr;
    const QLGeoVector2D& hd = mCurrentHalfDiagonal;
    while (!mListOpenNodes.IsEmpty()) {
        if (mpfnSearchStep != nullptr) mpfnSearchStep();
        // A cancelled request, or a worker told to stop, drops its search.
        if (mbIgnoreNextPath.load(std::memory_order_relaxed) || mbStopSearch.load(std::memory_order_relaxed))
            return nullptr;
        KRpathGraphNode* node = mListOpenNodes.TakeFirst();
        const uint8_t mask = MaskOf(node, muwCurrentHalfDiagonal);
        // Mask 5 is the corners 1 and 4, mask 10 the corners 2 and 8: two opposite corners without
        // a permitted neighbour. Such a node is neither tested against the goal nor are its links
        // followed, so a branch ends there.
        const bool passOnly = mask == 5 || mask == 10;
        // A node queued twice is tested against the goal once.
        if (node->mubGoalTest == 0) {
            uint8_t places = 0;
            if (!passOnly && IsReachableFast(goal, node->mPoint)) {
                for (uint8_t p : {1, 2, 4, 8}) {
                    if ((mask & p) == 0) continue;
                    if ((IsGoodDockingPlace(goal, node, p, hd, false) || IsGoodDockingPlace(goal, node, p, hd, true)) &&
                        IsReachableGrid(goal, DockingPoint(node, p, hd)))
                        places |= p;
                }
            }
            // The flag is stored together with the corners, so a node from which no corner reaches
            // the goal also counts as tested. The low four bits give the corners back.
            node->mubGoalTest = static_cast<uint8_t>(KRpathGraphNode::kGoalTested | places);
        }
        const uint8_t found = node->mubGoalTest & 0x0F;
        if (found != 0) {
            // The goal is in direct reach from here, so the total estimate is the cost so far plus
            // the straight rest of the way. A later hit replaces the result only when it is
            // shorter.
            if (mfShortestDistanceFound > node->mfTotalEstimate) {
                mfShortestDistanceFound = node->mfTotalEstimate;
                node->mubEndPlaces = found;
                result = node;
                --attempts;
            }
            if (attempts == 0) return result;
        }
        if (passOnly) continue;
        for (KRpathGraphLink* link : node->mListLinks) {
            if (ConfigurationOf(link, muwCurrentHalfDiagonal) == nullptr) continue;
            KRpathGraphNode* target = link->mpTargetNode;
            const float g = node->mfCostFromStart + link->mfLength;
            // A link is taken when it makes the target cheaper and its cost is still below the
            // best route. With a best route of 500, a link leading to a cost of 520 is dropped,
            // since lengths are not negative and going on could not shorten it.
            if (target->mfCostFromStart > g && mfShortestDistanceFound > g) {
                target->mpParentLink = link;
                target->mfCostFromStart = g;
                // The straight distance to the goal does not change during a search, so it is
                // computed once per node, however often its cost improves.
                if (!target->mbEstimated) target->mfEstimateToGoal = (goal - target->mPoint).Norm();
                target->mfTotalEstimate = g + target->mfEstimateToGoal;
                target->mbEstimated = 1;
                AddToListOpenNodes(target);
            }
        }
    }
    return result;
}

void KRPathFinder::AddToListOpenNodes(KRpathGraphNode* node) { mListOpenNodes.Add(node); }

bool KRPathFinder::IsUsefulLink(const QLGeoPoint2D& p, const KRpathGraphNode* node) {
    const float hx = mCurrentHalfDiagonal.x, hy = mCurrentHalfDiagonal.y;
    const QLGeoPoint2D corners[] = {{p.x - hx, p.y - hy}, {p.x + hx, p.y - hy}, {p.x + hx, p.y + hy}, {p.x - hx, p.y + hy}};
    // One body corner strictly on the positive side of either side vector is enough. If all four
    // lie on the other side or on the lines, the node is of no use as the first one from p.
    for (const QLGeoPoint2D& corner : corners) {
        const QLGeoVector2D c = corner - node->mPoint;
        if (Det(node->mSideVectorA, c) > 0 || Det(node->mSideVectorB, c) > 0) return true;
    }
    return false;
}

bool KRPathFinder::IsGoodDockingPlace(const QLGeoPoint2D& p, const KRpathGraphNode* node, uint8_t place,
                                      const QLGeoVector2D& hd, bool second) {
    // Of the four quarters around the docking point two are good, one for each value of `second`.
    // For a node at (100, 100), half extents (10, 10) and place 1 the point is (90, 90): (50, 150)
    // passes as first and (150, 50) as second. From (50, 50), where no corner has to be rounded,
    // and from (150, 150), across the node, neither holds.
    const QLGeoPoint2D d = DockingPoint(node, place, hd);
    switch (place) {
        case 1: return second ? (p.x > d.x && p.y <= d.y) : (p.x <= d.x && p.y > d.y);
        case 2: return second ? (p.x >= d.x && p.y > d.y) : (p.x < d.x && p.y <= d.y);
        case 4: return second ? (p.x < d.x && p.y >= d.y) : (p.x >= d.x && p.y < d.y);
        case 8: return second ? (p.x <= d.x && p.y < d.y) : (p.x > d.x && p.y >= d.y);
        default: return false;
    }
}

uint8_t KRPathFinder::PassAroundNode(const KRpathGraphLink* link, uint8_t places, QLGeoPolyLine2DList& path) {
    // Handles the node the link arrives at, as the route is followed backwards: `places` is where
    // it has to be left, the configuration's target places are where the link may arrive. The
    // result is the set of corners of the source node from which the link can start.
    const KRpathLinkConfiguration* configuration = ConfigurationOf(link, muwCurrentHalfDiagonal);
    if (configuration == nullptr) {
        mbRouteBroken = true;
        return 0;
    }
    const uint8_t chosen = PassAround(link->mpTargetNode, places, configuration->mubTargetPlaces, false, path);
    if (chosen == 0) return 0;
    uint8_t sources = 0;
    auto source = configuration->mListSourcePlaces.begin();
    for (uint8_t target : configuration->mListTargetPlaces) {
        // Several pairs can share one target, so their sources are joined. With sources 1, 2, 2
        // and targets 4, 4, 8, the chosen corner 4 gives 3 (1 and 2), and the chosen corner 8
        // gives 2.
        if (target == chosen) sources |= *source;
        ++source;
    }
    return sources;
}

void KRPathFinder::PassAroundLastNode(const KRpathGraphNode* node, uint8_t startPlaces, uint8_t places,
                                      QLGeoPolyLine2DList& path) {
    // A place set above 15 names no place.
    if (places > 15) return;
    // The roles are those of any other node, with the corners LinkSource found reachable from the
    // start taking the place of a link's target places.
    PassAround(node, places, startPlaces, true, path);
}

float KRPathFinder::EstimateDistance(const QLGeoPoint2D& a, const QLGeoPoint2D& b) { return (b - a).Norm(); }

// ---------------------------------------------------------------- worker

void KRPathFinder::SetStatus(uint8_t status) {
    // The status is atomic and can be read without the lock. Writing it under the lock keeps a
    // change from slipping between another thread's test of the status and the step that depends
    // on it.
    std::lock_guard<std::mutex> lock(mVarpathfinder);
    mubStatus = status;
}

namespace {
// Held by the worker from taking a request to handing its route over, so
// that Suspend can wait for a search under way.
std::mutex gSearching;
}  // namespace

void KRPathFinder::MainLoop() {
    for (;;) {
        const uint8_t status = mubStatus.load();
        if (status == kOff) return;
        if (status != kPosted) {
            geventWakeUp.WaitForEvent();
            continue;
        }
        // Taken before the request is looked at, so once Suspend has obtained this mutex no search
        // is running. It is released at the end of each pass of the loop.
        std::unique_lock<std::mutex> searching(gSearching);
        if (!SearchPosted()) {
            // Released before waiting; otherwise Suspend would block until the next event.
            searching.unlock();
            // Nothing to take: wait for the next post rather than spin.
            if (mubStatus.load() == kPosted) geventWakeUp.WaitForEvent();
            continue;
        }
        mAnswered.notify_all();
    }
}

bool KRPathFinder::SearchPosted() {
    KRpathRequest request;
    {
        std::lock_guard<std::mutex> lock(mVarpathfinder);
        // Stopped or suspended since the caller looked: nothing to take.
        if (mubStatus != kPosted || mlpPathRequest == nullptr) return false;
        mubStatus = kWorking;
        // A copy, so the search does not depend on the request's later life: the queue's owner may
        // change its command or delete it while the search runs without the lock.
        request = *mlpPathRequest;
    }
    mbSearchExtracted = request.mbExtracted != 0;
    // The result is not looked at. A search without a route also ends in kDone, and whoever
    // fetches the answer sees an empty path.
    FindPath(request.muwLayer, request.muwSector, request.muwSizeIndex, request.mStart, request.mGoal);
    std::lock_guard<std::mutex> lock(mVarpathfinder);
    // Only a search still wanted hands its route over.
    if (mubStatus == kWorking) mubStatus = kDone;
    return true;
}

int KRPathFinder::TurnOn() {
    if (mThread.joinable()) {
        QLError(false, kSource, __LINE__, "The path finder's worker is already running.");
        return 0;
    }
    // The flag and the status are set before the thread starts. With the old flag its first search
    // would break off, and on kOff MainLoop would return at once. In workerless mode there is no
    // thread, and WaitForAnswer does the searching.
    mbStopSearch = false;
    SetStatus(kIdle);
    if (!mbWorkerless.load()) mThread = std::thread(&KRPathFinder::MainLoop);
    return 1;
}

void KRPathFinder::TurnOff() {
    // The order matters: the status tells the worker to leave, the stop flag cuts a search short,
    // and the event wakes it if it waits. Only then can the join end. The flag is cleared again so
    // that it does not stop later searches.
    SetStatus(kOff);
    if (mThread.joinable()) mbStopSearch = true;
    // Whatever it was doing, the worker finds 0 after its next wait.
    geventWakeUp.TriggerEvent();
    if (mThread.joinable()) mThread.join();
    mbStopSearch = false;
}

void KRPathFinder::Suspend() {
    // Set before waiting, so that the worker takes no new request once it has dropped the present
    // one. SearchPosted leaves this status alone when it ends, since it no longer finds kWorking.
    SetStatus(kSuspended);
    // The worker itself must not wait here: it holds gSearching during a search and would block on
    // its own lock.
    if (!mThread.joinable() || mThread.get_id() == std::this_thread::get_id()) return;
    // A load replaces what a search under way reads: the search is cut
    // short and waited for.
    mbStopSearch = true;
    { std::lock_guard<std::mutex> wait(gSearching); }
    mbStopSearch = false;
}

void KRPathFinder::Resume() {
    // Goes to idle and not back to posted. A request interrupted by Suspend is still first in the
    // queue, and the next ProcessPathRequests call posts it again.
    SetStatus(kIdle);
    geventWakeUp.TriggerEvent();
}

bool KRPathFinder::AddPathRequest(KRpathRequest* request) {
    // On true the queue owns the request and deletes it or hands it out later. On false it was not
    // queued and still belongs to the caller.
    if (request == nullptr) return false;
    if (request->muwSizeIndex >= mListHalfDiagonals.Count()) {
        QLError(false, kSource, __LINE__, "Path request refused: size index %d is not in the path graph (%d).",
                request->muwSizeIndex, mListHalfDiagonals.Count());
        return false;
    }
    KRActorInterface* actor = KRActorInterfaceOf(request->mpActor);
    if (actor != nullptr && mlpFastFindGrid != nullptr) {
        QLGeoBoundingBox2D box = actor->GetMoveBoxMap();
        if (mlpFastFindGrid->IsPositionAutorized(box, request->muwLayer)) {
            request->mbExtracted = 0;
        } else {
            // The actor's box is not at a permitted position, so a permitted one is looked for and
            // its centre becomes the start of the route. The actor itself is not moved here.
            // Without a permitted position the request is refused.
            request->mbExtracted = 1;
            if (!mlpFastFindGrid->FindAutorizedPosition(box, request->muwLayer)) {
                const QLGeoPoint2D at = actor->GetPositionMap();
                QLError(false, kSource, __LINE__,
                        "UNERH\xC3\x96RT : Path request impossible, character cannot be extracted from its obstacle "
                        "(%f,%f) !",
                        at.x, at.y);
                return false;
            }
            request->mStart = box.GetCenter();
        }
    } else {
        request->mbExtracted = 0;
    }

    // With at most one entry there is no order to find among the waiting ones, so the request goes
    // to the end whatever its priority.
    const int n = mListRequests.Count();
    if (n <= 1) {
        mListRequests.InsertLast(request);
        return true;
    }
    int i = n - 1;
    for (auto it = --mListRequests.end(); i >= 1; --it, --i) {
        // Lower numbers go first, and equal ones keep their order of arrival. With priorities 1,
        // 2, 3, 3 in the queue, a new 2 passes both 3s and goes in behind the existing 2. The
        // first entry is not compared, as it may already be with the worker.
        if ((*it)->mubPriority <= request->mubPriority) {
            mListRequests.Insert(request, i + 1);
            return true;
        }
    }
    const uint8_t status = mubStatus.load();
    // A cancelled first entry keeps its place until its ignored hand-out:
    // the flag belongs to it, and a request put before it would be dropped
    // in its stead, its actor waiting for ever.
    const bool held = status == kPosted || status == kDone || status == kWorking || mbIgnoreNextPath.load() != 0;
    if (held)
        mListRequests.Insert(request, 1);
    else
        mListRequests.InsertFirst(request);
    return true;
}

void KRPathFinder::CancelPathRequest(KRElementActor* actor) {
    // The first entry stays in the queue and is merely flagged, because it may be posted or being
    // searched. The flag ends its search early and makes ProcessPathRequests return 0 for it. Of
    // the later entries the first one of this actor is deleted, and the loop ends there because
    // the list has changed under it.
    if (mListRequests.IsEmpty()) return;
    if ((*mListRequests.begin())->mpActor == actor) mbIgnoreNextPath = 1;
    int i = 0;
    for (KRpathRequest* request : mListRequests) {
        if (i > 0 && request->mpActor == actor) {
            mListRequests.Delete(i);
            delete request;
            return;
        }
        ++i;
    }
}

void KRPathFinder::ForgetSequenceElements(const std::unordered_set<const KRSequenceElement*>& gone) {
    // The worker copies the posted request under the same lock.
    std::lock_guard<std::mutex> lock(mVarpathfinder);
    // The requests stay in the queue and are still searched; they just no longer point to an
    // element that is about to go.
    for (KRpathRequest* request : mListRequests)
        if (gone.count(request->mpSequenceElement) != 0) request->mpSequenceElement = nullptr;
}

void KRPathFinder::ForgetTargets(const std::unordered_set<const KRElement*>& gone) {
    std::lock_guard<std::mutex> lock(mVarpathfinder);
    for (KRpathRequest* request : mListRequests)
        if (gone.count(request->mpTarget) != 0) request->mpTarget = nullptr;
}

void KRPathFinder::PostNext(const QLGeoBoundingBox2D& view) {
    // Brings the waiting requests into line with what the view shows, then posts the first.
    // Callers make sure that no request is posted or being searched, as the first place may change
    // here.
    const int n = mListRequests.Count();
    if (n == 0) return;
    std::vector<KRpathRequest*> queue(mListRequests.begin(), mListRequests.end());
    bool changed = false;
    // A cancelled first entry is posted first, for the flag to drop it.
    const int held = mbIgnoreNextPath.load() != 0 ? 1 : 0;
    int k = held;
    for (int i = n - 1; i >= held; --i) {
        KRpathRequest* request = queue[i];
        // Priorities 0 and 1 do not depend on the view. The scan comes from the back, so it stops
        // at the last of them, and everything up to that entry keeps its place.
        if (request->mubPriority <= 1) {
            k = i + 1;
            break;
        }
        // Above 1 the priority follows the view: 2 for a start inside it, 3 for one outside. From
        // the priorities 1, 2 (outside) and 3 (inside) come 1, 3 and 2, and the sort below then
        // swaps the last two requests.
        const bool inView = view.IsInside_p(request->mStart);
        if (request->mubPriority == 3 && inView) {
            request->mubPriority = 2;
            changed = true;
        } else if (request->mubPriority != 3 && !inView) {
            request->mubPriority = 3;
            changed = true;
        }
    }
    if (changed) {
        for (int last = n - 1; last > k; --last) {
            bool swapped = false;
            for (int i = k; i < last; ++i) {
                // Swapping on strictly smaller values keeps requests of equal priority in their
                // order of arrival.
                if (queue[i + 1]->mubPriority < queue[i]->mubPriority) {
                    std::swap(queue[i], queue[i + 1]);
                    swapped = true;
                }
            }
            if (!swapped) break;
        }
        mListRequests.Destroy();
        for (KRpathRequest* request : queue) mListRequests.InsertLast(request);
    }
    {
        std::lock_guard<std::mutex> lock(mVarpathfinder);
        // The pointer and the status change under one lock, so the worker cannot see kPosted with
        // the pointer of an earlier request. The event comes after both.
        mlpPathRequest = queue[0];
        mubStatus = kPosted;
    }
    geventWakeUp.TriggerEvent();
}

void KRPathFinder::WaitForAnswer() {
    // The search runs right here in the caller's thread, so its answer is ready when
    // ProcessPathRequests reads the status next. If nothing is posted, SearchPosted returns
    // without doing anything.
    if (mbWorkerless.load()) {
        SearchPosted();
        return;
    }
    // Without a worker nothing would answer.
    if (!mbLockstep.load() || !mThread.joinable()) return;
    std::unique_lock<std::mutex> lock(mVarpathfinder);
    // The condition is tested before the first wait and after each wake-up, so an answer given
    // before this call is not missed and a chance wake-up does not count as one. Idle, off and
    // suspended end the wait at once.
    const bool answered = mAnswered.wait_for(lock, std::chrono::seconds(kLockstepAnswerSeconds), [] {
        const uint8_t status = mubStatus.load();
        return status != kPosted && status != kWorking;
    });
    if (answered) return;
    lock.unlock();
    // A search that never ends would hold every frame from here on: the
    // frames go on without waiting, and the one who turned lockstep on
    // sees it off.
    mbLockstep = false;
    QLError(true, kSource, __LINE__, "The path finder gave no route within %d s in lockstep; lockstep is off.",
            kLockstepAnswerSeconds);
}

int KRPathFinder::ProcessPathRequests(KRpathRequest** out, QLGeoPolyLine2DList& path,
                                      const QLGeoBoundingBox2D& view) {
    // Handles at most one answer per call. `out` is written only when an answer is taken, so a
    // caller that wants to tell a cancelled request from no answer at all has to clear it
    // beforehand.
    WaitForAnswer();
    const uint8_t status = mubStatus.load();
    if (status == kIdle) {
        if (!mListRequests.IsEmpty()) PostNext(view);
        return 0;
    }
    if (status != kDone) return 0;
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(mVarpathfinder);
        // Tested again under the lock, since the status may have changed after the first look, for
        // instance by a stop from another thread.
        if (mubStatus != kDone) return 0;
        path.Delete();
        for (const QLGeoPoint2D& point : mPath.GetPoints()) path.AddLast(point);
        mubStatus = kIdle;
        mlpPathRequest = nullptr;
        // 1 means the answer is still wanted, not that there is a route: a failed search gives 1
        // with an empty path. A cancelled request gives 0 but is still handed out below, so that
        // it leaves the queue.
        result = mbIgnoreNextPath ? 0 : 1;
        mbIgnoreNextPath = 0;
    }
    if (mListRequests.IsEmpty()) {
        if (out != nullptr) *out = nullptr;
        return result;
    }
    // The answer belongs to the queue's first entry, because AddPathRequest and CancelPathRequest
    // leave that entry in place from posting to hand-out.
    KRpathRequest* first = *mListRequests.begin();
    mListRequests.DeleteFirst();
    // The request now belongs to the caller, who has to delete it. Without a place to put it, it
    // is deleted here.
    if (out != nullptr)
        *out = first;
    else
        delete first;
    // Posted right away, so that the worker can search while the caller deals with this answer.
    if (!mListRequests.IsEmpty()) PostNext(view);
    return result;
}

uint16_t KRPathFinder::GetPath(QLGeoPolyLine2DList& path) {
    // Copies the last route without taking its request from the queue. A finished status returns
    // to idle, so the next ProcessPathRequests call posts that same request again.
    std::lock_guard<std::mutex> lock(mVarpathfinder);
    path.Delete();
    for (const QLGeoPoint2D& point : mPath.GetPoints()) path.AddLast(point);
    // A search under way or a stop keeps its status.
    if (mubStatus == kDone) mubStatus = kIdle;
    return static_cast<uint16_t>(path.Size());
}

bool KRPathFinder::CheckSequenceElementPresent(uint32_t id) const {
    KRSequenceManagerInterface* manager = KRSequenceManagerInterface::mpSequenceManagerInterface;
    if (manager == nullptr) return false;
    bool first = true;
    for (const KRpathRequest* request : mListRequests) {
        // A cancelled first request is still in the queue but no longer counts as waiting.
        const bool counts = !first || !mbIgnoreNextPath;
        first = false;
        if (counts && request->mpSequenceElement != nullptr &&
            manager->GetSequenceElementID(request->mpSequenceElement) == id)
            return true;
    }
    return false;
}

KRpathRequest* KRPathFinder::FirstRequestOf(KRElementActor* actor) {
    for (KRpathRequest* request : mListRequests)
        if (request->mpActor == actor) return request;
    return nullptr;
}

void KRPathFinder::ChangeGait(KRElementActor* actor, uint32_t plain, uint32_t targeted, uint16_t posture) {
    // Changes just the actor's first request in the queue. A search that has already taken its
    // copy goes on with the old size.
    KRpathRequest* request = FirstRequestOf(actor);
    if (request == nullptr) return;
    KRActorInterface* position = KRActorInterfaceOf(actor);
    // The posture decides the body size, and with it the corners and links the search may use. If
    // the actor has no position interface, the request keeps its size.
    const uint16_t sizeIndex = position != nullptr ? position->GetPathFinderIndex(posture) : request->muwSizeIndex;
    // The worker copies the posted request under the lock.
    std::lock_guard<std::mutex> lock(mVarpathfinder);
    // Commands 195 to 197 are the forms with a target, and they are replaced by another of these.
    // MakeRunning turns 195 into 196 but 3 into 5.
    const bool withTarget = request->mulCommand >= 195 && request->mulCommand <= 197;
    request->mulCommand = withTarget ? targeted : plain;
    request->muwSizeIndex = sizeIndex;
}

// The numbers are the command without a target, the one with a target and the posture; crawling is
// the one with a posture other than 0.
void KRPathFinder::MakeRunning(KRElementActor* actor) { ChangeGait(actor, 5, 196, 0); }
void KRPathFinder::MakeWalking(KRElementActor* actor) { ChangeGait(actor, 3, 195, 0); }
void KRPathFinder::MakeCrawling(KRElementActor* actor) { ChangeGait(actor, 9, 197, 2); }

int KRPathFinder::Serialize(QLFile& file) {
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    KRSequenceManagerInterface* manager = KRSequenceManagerInterface::mpSequenceManagerInterface;
    if (engine == nullptr || manager == nullptr) {
        QLError(false, kSource, __LINE__, "The path requests are saved and read within a level only.");
        return 0;
    }
    uint16_t marker = kMarker;
    if (file.mbRead) {
        // The worker has to be gone before the queue is replaced. If reading fails further down,
        // the method returns with the worker still off, up to the point where TurnOn is called.
        TurnOff();
        QLRecordReader reader(file, "path requests");
        uint8_t ignore = 0;
        uint16_t count = 0;
        if (!reader.Read(ignore)) return 0;
        mbIgnoreNextPath = ignore;
        DeleteRequests();
        if (!reader.Read(count)) return 0;
        for (uint16_t i = 0; i < count; ++i) {
            auto* request = new KRpathRequest;
            float gx = 0, gy = 0, sx = 0, sy = 0;
            KRElementActor* actor = nullptr;
            KRElement* target = nullptr;
            KRSequenceElement* element = nullptr;
            // The order of the fields is the one the writing branch uses, references last; a
            // change here has to be made there as well.
            if (!reader.Read(request->mulCommand) || !reader.Read(request->mubOrderFlag) ||
                !reader.Read(request->mbExtracted) || !reader.Read(request->mulOrderParameter) ||
                !reader.Read(request->mubPriority) || !reader.Read(request->muwSector) ||
                !reader.Read(request->muwSizeIndex) || !reader.Read(request->muwLayer) ||
                !reader.Read(request->muwSpare) || !reader.Read(gx) || !reader.Read(gy) || !reader.Read(sx) ||
                !reader.Read(sy) || !engine->ReadActorReference(reader, actor) ||
                !engine->ReadElementReference(reader, target) ||
                !manager->ReadSequenceElementPointer(reader, &element)) {
                // The request is not in the queue yet, so nothing else would free it. If the
                // reader has not reported anything itself, one of the references could not be
                // resolved, and that is reported here.
                delete request;
                if (!reader.Failed()) reader.Fail("a path request's references name nothing");
                return 0;
            }
            request->mGoal = QLGeoPoint2D(gx, gy);
            request->mStart = QLGeoPoint2D(sx, sy);
            request->mpActor = actor;
            request->mpTarget = target;
            request->mpSequenceElement = element;
            mListRequests.InsertLast(request);
        }
        // Routes are not saved, only requests. The status becomes idle, so the first request is
        // posted and searched anew on the next ProcessPathRequests call.
        TurnOn();
        if (!reader.Read(marker)) return 0;
        if (marker != kMarker) {
            reader.Fail("Read error: File has shifted.");
            return 0;
        }
        return 1;
    }

    uint8_t ignore = mbIgnoreNextPath;
    uint16_t count = static_cast<uint16_t>(mListRequests.Count());
    // The count is stored in 16 bits. The full number is tested before anything is written, so a
    // queue that is too long leaves no half-written section.
    if (mListRequests.Count() > 0xFFFF) {
        QLError(false, kSource, __LINE__, "%d path requests do not fit a saved game.", mListRequests.Count());
        return 0;
    }
    if (QLSerializeField(file, ignore) < 0 || QLSerializeField(file, count) < 0) return file.ReportFailure(kSource, __LINE__);
    for (KRpathRequest* request : mListRequests) {
        // The points go out as four plain floats, goal before start, as the reading branch expects
        // them.
        float gx = request->mGoal.x, gy = request->mGoal.y, sx = request->mStart.x, sy = request->mStart.y;
        if (QLSerializeField(file, request->mulCommand) < 0 || QLSerializeField(file, request->mubOrderFlag) < 0 ||
            QLSerializeField(file, request->mbExtracted) < 0 ||
            QLSerializeField(file, request->mulOrderParameter) < 0 ||
            QLSerializeField(file, request->mubPriority) < 0 || QLSerializeField(file, request->muwSector) < 0 ||
            QLSerializeField(file, request->muwSizeIndex) < 0 || QLSerializeField(file, request->muwLayer) < 0 ||
            QLSerializeField(file, request->muwSpare) < 0 || QLSerializeField(file, gx) < 0 ||
            QLSerializeField(file, gy) < 0 || QLSerializeField(file, sx) < 0 || QLSerializeField(file, sy) < 0)
            return file.ReportFailure(kSource, __LINE__);
        if (!engine->WriteActorReference(file, request->mpActor) ||
            !engine->WriteElementReference(file, request->mpTarget) ||
            !manager->SerializeSequenceElementPointer(file, &request->mpSequenceElement))
            return 0;
    }
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
    return 1;
}
