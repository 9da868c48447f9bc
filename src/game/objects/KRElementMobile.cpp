/*
 * Loads a vehicle from its level record, makes its sounds and carries its state to and from saved
 * games. Loading reads the parts, obstacles and sector in coordinates relative to the start
 * waypoint, then the placement that names this waypoint, and only then shifts everything there and
 * runs the waypoint's program. MoveCarried does that shift both for loading and for restoring.
 * Saving and restoring run through the same Serialize steps, which pass most of the vehicle's
 * values through a SavedRecord that ApplySavedRecord copies over on reading.
 */
#include "game/objects/KRElementMobile.h"

#include <array>
#include <string>

#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRsequenceState.h"
#include "game/level/KREngine.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"

namespace {
// Stands for no source in a saved index. The manager's id is a signed 16-bit number, so usable ids
// end at 32767 and cannot collide with it.
constexpr uint16_t kNoSoundSource = 0xFFFF;
// Repulsion of the vehicle's outline for walkers.
constexpr float kMobileRepulsionInner = 0.0f;
constexpr float kMobileRepulsionWidth = 15.0f;

// A missing source, a missing sound or manager and a negative id all come out as the same index,
// so a vehicle without sounds can still be saved.
uint16_t MobileSoundIndex(const KRSoundSource* source) {
    const KRSound* sound = KRSound::mpSound;
    if (source == nullptr || sound == nullptr || sound->mpSourceManager == nullptr) return kNoSoundSource;
    const int16_t id = sound->mpSourceManager->GetIDForSoundSource(source);
    return id < 0 ? kNoSoundSource : static_cast<uint16_t>(id);
}

// The reverse of MobileSoundIndex; the no-source index is turned away before the manager is asked
// for it.
KRSoundSource* MobileSoundSource(uint16_t index) {
    const KRSound* sound = KRSound::mpSound;
    if (index == kNoSoundSource || sound == nullptr || sound->mpSourceManager == nullptr) return nullptr;
    return sound->mpSourceManager->GetSoundSource(index);
}
}  // namespace

uint32_t KRElementMobile::mulSoundTime = 0;

// The sound roles as a table of member pointers, so that HoldsSoundSource and ForgetSoundSources
// cover the same fields. A new role has to be added here as well, or a restored source could be
// claimed twice without being noticed.
const std::array<KRElementMobile::SoundField, 3>& KRElementMobile::SoundFields() {
    static const std::array<SoundField, 3> fields = {{
        {"running sound A", &KRElementMobile::mpRunningSoundA},
        {"running sound B", &KRElementMobile::mpRunningSoundB},
        {"brake sound", &KRElementMobile::mpBrakeSound},
    }};
    return fields;
}

bool KRElementMobile::HoldsSoundSource(const KRSoundSource* source) const {
    // Null is answered before the search, since an empty role would otherwise match it and pass
    // for a held source.
    if (source == nullptr) return false;
    for (const SoundField& field : SoundFields())
        if (this->*field.source == source) return true;
    return false;
}

void KRElementMobile::ForgetSoundSources() {
    for (const SoundField& field : SoundFields()) this->*field.source = nullptr;
}

KRElementMobile::KRElementMobile() {
    mulType = KRelementTypeMobile;
    mbInPlay = 1;
}

// Deletes what loading made for the vehicle alone: obstacles, repulsion and path. The parts are
// not deleted here, because the engine takes those of a vehicle it keeps and LoadStateFromFile has
// already deleted those of one that failed. The sound sources belong to the sound's manager.
KRElementMobile::~KRElementMobile() {
    for (KRSightObstacle* obstacle : marraySightObstacles) delete obstacle;
    for (KRRepulsiveLine* line : marrayRepulsiveLines) delete line;
    for (KRRepulsivePoint* point : marrayRepulsivePoints) delete point;
    delete mpPath;
    mlistWarnedAnimals.Destroy();
    mlistTrainDoors.Destroy();
}

// This getter and the three after it answer from the sprite, so there is no second copy to keep in
// step when the vehicle moves.
uint16_t KRElementMobile::GetMobileLayer() const { return mpSprite->muwLevel; }

uint16_t KRElementMobile::GetMobileDirection() const { return mpSprite->muwDirection; }

int32_t KRElementMobile::GetMobileDisplayOrderBias() const { return mpSprite->mlDisplayOrderBias; }

QLGeoPoint2D KRElementMobile::GetMobileMapPoint() const { return mpSprite->mPositionMap; }

// An index outside the list, negative ones included, gives null instead of a read past the array.
KRMobileInterface* KREngine::GetMobile(int index) const {
    return index >= 0 && index < marrayMobiles.Count() ? marrayMobiles[index] : nullptr;
}

// The parts ask this in their Refresh and draw nothing while it is true. Without an engine the
// answer is false and they are drawn as usual.
bool KRElementMobile::DebugDisplayOn() {
    const KREngine* engine = KREngine::mpEngine;
    return engine != nullptr && engine->mbDisplaySectors != 0;
}

// --- the level record ----------------------------------------------------------------

namespace {
// A waypoint's vehicle program lies within its data: the head, the choice
// tables it names and the command lists they name. False with the problem.
bool MobileProgramIsSound(const KRWaypoint& waypoint, std::string& problem) {
    // A waypoint with a script or without data has no vehicle program to check, so it passes.
    if (waypoint.mbHasScript || waypoint.muwDataSize == 0 || waypoint.mpData == nullptr) return true;
    const uint8_t* data = waypoint.mpData;
    const uint32_t size = waypoint.muwDataSize;
    // Reads a little-endian pair without any check of its own; each use below comes after a size
    // test that covers both bytes.
    auto u16 = [&](uint32_t at) { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); };
    // Five bytes are the two of the entry count and the three of one entry. Two entries need 2 + 3
    // * 2 = 8 bytes, which the second size test sees to.
    if (size < 5) return problem = "a program head shorter than one entry", false;
    const uint16_t entries = u16(0);
    if (entries < 1 || entries > 2) return problem = "a program with " + std::to_string(entries) + " entries", false;
    if (size < 2u + 3u * entries) return problem = "a program head past its data", false;
    for (uint16_t e = 0; e < entries; ++e) {
        // An entry is one byte followed by a two-byte table offset, so the offset of entry 1
        // stands at 2 + 3 + 1 = 6. Offsets count from the start of the data, not from the entry.
        const uint32_t table = u16(2 + 3 * e + 1);
        if (table + 2 > size) return problem = "a choice table offset past the data", false;
        const uint32_t choices = u16(table);
        if (table + 2 + 3 * choices > size) return problem = "a choice count past the data", false;
        for (uint32_t c = 0; c < choices; ++c) {
            // A choice has the same shape as an entry. In a table at 8 the first choice keeps its
            // list offset at 8 + 2 + 1 = 11, and with two choices the table ends at 16.
            const uint32_t list = u16(table + 2 + 3 * c + 1);
            if (list + 2 > size) return problem = "a command list offset past the data", false;
            // The stored length leaves out its own two bytes: a list at 16 with length 10 needs 16
            // + 2 + 10 = 28 bytes of data.
            if (list + 2 + u16(list) > size) return problem = "a command list length past the data", false;
        }
    }
    return true;
}
}  // namespace

// ReadRecord may stop at any step, so the parts made up to then are cleaned up here in one place.
// The obstacles, repulsion and path of a failed load stay with the vehicle until its destructor.
int KRElementMobile::LoadStateFromFile(QLRecordReader& reader) {
    const int length = ReadRecord(reader);
    if (length >= 0) return length;
    // The engine takes the parts only from a vehicle it keeps.
    for (KRElementFXMasked* part : marrayParts) delete part;
    marrayParts.Destroy();
    return -1;
}

int KRElementMobile::ReadRecord(QLRecordReader& reader) {
    // 1. The parts, the sight obstacles and the moving sector.
    uint16_t parts = 0;
    if (!reader.Read(parts) || !reader.CheckCount(parts, 2, "parts")) return -1;
    for (unsigned i = 0; i < parts; ++i) {
        // Read only to get past it; the part's own record follows.
        uint16_t skipped = 0;
        if (!reader.Read(skipped)) return -1;
        auto* part = new KRElementFXMasked;
        part->mpOwner = this;
        // The part enters the array before it is read, so that a failed read leaves it where
        // LoadStateFromFile finds and deletes it. The obstacles below are stored early in the same
        // way, for the destructor.
        marrayParts.InsertLast(part);
        if (part->LoadStateFromFile(reader) < 0) return -1;
    }
    uint16_t obstacles = 0;
    if (!reader.Read(obstacles) || !reader.CheckCount(obstacles, 2, "sight obstacles")) return -1;
    for (unsigned i = 0; i < obstacles; ++i) {
        auto* obstacle = new KRSightObstacle;
        marraySightObstacles.InsertLast(obstacle);
        if (obstacle->LoadFromFile(reader) < 0) return -1;
        // The box grows around the obstacles while they are still relative to the waypoint.
        // MoveCarried later shifts both by the same vector, so it keeps enclosing them.
        mboxSightObstacles.Expand(obstacle->mBoundingBox);
    }
    mSectorMoving.mulType = kMovingSectorType;
    if (mSectorMoving.LoadFromFile(reader) < 0) return -1;
    QLList<KRRepulsiveLine*> lines;
    QLList<KRRepulsivePoint*> points;
    // The local lists only hand the pointers over to the arrays that the destructor frees. Lines
    // and points are built from the outline before it is moved, which is why MoveCarried has to
    // shift them along with the sector.
    KRFastFindGrid::CreateRepulsiveLines(lines, &mSectorMoving);
    KRFastFindGrid::CreateRepulsivePoints(points, &mSectorMoving);
    for (KRRepulsiveLine* line : lines) {
        line->SetForce(kMobileRepulsionInner, kMobileRepulsionWidth);
        marrayRepulsiveLines.InsertLast(line);
    }
    for (KRRepulsivePoint* point : points) {
        point->SetForce(kMobileRepulsionInner, kMobileRepulsionWidth);
        marrayRepulsivePoints.InsertLast(point);
    }
    // 2 and 3. The placement fields, the path and the sight obstacle.
    if (!ReadPlacement(reader)) return -1;
    // ReadPlacement has refused a missing or empty path and a start index outside it, so both can
    // be used here without another test.
    const KRWaypoint& start = *(*mpPath->mpWaypoints)[muwStartWaypoint];
    // 4. Everything read relative to the start waypoint goes there.
    const QLGeoPoint2D at(start.mswX, start.mswY);
    // The waypoint's position as a shift: with the waypoint at (400, 300), a part read at (-20,
    // 10) goes to (380, 310).
    const QLGeoVector2D v(at.x, at.y);
    mpSprite->SetPositionMap(at);
    mpSprite->ComputePositionAll();
    MoveCarried(v);
    // MoveCarried leaves this point out, because a saved game restores it as a full position, so
    // loading has to shift it separately.
    mInteractionPoint += v;
    // 5. The parts.
    for (KRElementFXMasked* part : marrayParts) {
        KRSprite& sprite = *part->mpSprite;
        sprite.mulPosture = 0;
        sprite.mMoveBox = QLGeoBoundingBox2D(-50.0f, -50.0f, 50.0f, 50.0f);
        sprite.SetPositionMap(sprite.mPositionMap + v);
        sprite.SetObstacle(mpSprite->mpSightObstacle);
        sprite.muwLevel = start.muwLevel;
        sprite.mpSector = start.mpSector;
        sprite.ComputePositionAll();
        sprite.ComputeDisplayOrder(nullptr, true);
        // One zero offset for each part keeps the two arrays the same length, which SerializeJolts
        // insists on when a game is restored.
        marrayJoltOffsets.InsertLast(QLGeoVector2D(0.0f, 0.0f));
    }
    // 6 to 8. The start program; an interactive vehicle waits for its
    // pusher whatever the program set.
    ExecuteWayPoint();
    if (mbInteractive) mbHalted = 1;
    // Comes last, once the program and the interactive halt have settled the vehicle's state.
    SetPartsAnimationFactor();
    return static_cast<int>(reader.Consumed());
}

// The flag bytes decide which fields follow them in the record: the chimney numbers come only with
// a locomotive, the interaction point only with an interactive vehicle, the track width and rail
// only with a rails byte other than zero. Reading one field too many or too few would shift
// everything after it.
bool KRElementMobile::ReadPlacement(QLRecordReader& reader) {
    uint8_t locomotive = 0, jolting = 0, interactive = 0, onRails = 0;
    if (!reader.Read(locomotive)) return false;
    mbLocomotive = locomotive;
    if (locomotive) {
        int16_t a = 0, b = 0, c = 0;
        if (!reader.Read(a) || !reader.Read(b) || !reader.Read(c)) return false;
        // The third number is kept as the third coordinate and also added to the second: 5, -40
        // and 30 give (5, -10, 30).
        mChimneyPoint = QLGeoVector3D(a, static_cast<float>(b + c), c);
    }
    if (!reader.Read(jolting) || !reader.Read(interactive)) return false;
    mbJolting = jolting;
    mbInteractive = interactive;
    if (interactive) {
        int16_t x = 0, y = 0;
        if (!reader.Read(x) || !reader.Read(y)) return false;
        mInteractionPoint = QLGeoPoint2D(x, y);
    }
    uint16_t pathIndex = 0, start = 0, stop = 0;
    if (!reader.Read(pathIndex) || !reader.Read(start) || !reader.Read(stop) || !reader.Read(onRails)) return false;
    mubNumberOfDisplayZones = onRails;
    if (onRails) {
        uint32_t halfWidth = 0;
        uint16_t rail = 0;
        if (!reader.Read(halfWidth) || !reader.Read(rail)) return false;
        mfTrackHalfWidth = static_cast<float>(halfWidth);
        // Kept one higher than in the record, so rail 0 there becomes 1 here.
        muwRailNumber = static_cast<uint16_t>(rail + 1);
    }
    muwStopWaypoint = stop;
    // A vehicle stands at its start waypoint: without one it cannot be
    // placed.
    mpPath = new KRPath;
    mpPath->Init(pathIndex);
    if (mpPath->mpWaypoints == nullptr || mpPath->mpWaypoints->IsEmpty())
        return reader.Fail("the vehicle's path %u does not exist", pathIndex);
    const int count = mpPath->mpWaypoints->Count();
    // Both limits apply: on a path of 300 waypoints, start 260 exists but is refused, and 255 is
    // the highest one accepted.
    if (start >= count || start > 255)
        return reader.Fail("the start waypoint %u lies outside the path %u of %d waypoints", start, pathIndex, count);
    // The whole path is checked here, before ReadRecord calls ExecuteWayPoint, so a program whose
    // offsets leave its data stops the load instead of being run.
    for (int i = 0; i < count; ++i) {
        std::string problem;
        if (!MobileProgramIsSound(*(*mpPath->mpWaypoints)[i], problem))
            return reader.Fail("waypoint %d of the path %u: %s", i, pathIndex, problem.c_str());
    }
    mpPath->SetCurrentWaypointIndex(start);
    muwStartWaypoint = start;
    mpCurrentWaypoint = (*mpPath->mpWaypoints)[start];
    mpSprite->muwLevel = mpCurrentWaypoint->muwLevel;
    mpSprite->mpSector = mpCurrentWaypoint->mpSector;
    uint16_t obstacleIndex = 0;
    if (!reader.Read(obstacleIndex)) return false;
    KRSightObstacle* obstacle = nullptr;
    // Index 0 means no obstacle and passes silently. An index the grid does not know, or a missing
    // grid, costs a warning but not the vehicle.
    if (obstacleIndex != 0) {
        const KRFastFindGrid* grid = GetGrid();
        obstacle = grid != nullptr ? grid->FindSightObstacle(obstacleIndex) : nullptr;
        if (obstacle == nullptr) reader.Warn("the sight obstacle %u does not exist; the vehicle stands in none",
                                             obstacleIndex);
    }
    mpSprite->SetObstacle(obstacle);
    return true;
}

// Shifts the things that travel with the vehicle but are not sprites. The shift is relative and
// adds up over calls, so callers pass the distance from where these things stand now, not a target
// position. The sprites and the interaction point are left to the callers.
void KRElementMobile::MoveCarried(const QLGeoVector2D& v) {
    mboxSightObstacles += v;
    mSectorMoving += v;
    mSectorMoving.mBoundingBox += v;
    for (KRSightObstacle* obstacle : marraySightObstacles) obstacle->Translate(v);
    for (KRRepulsiveLine* line : marrayRepulsiveLines) {
        line->p1 += v;
        line->p2 += v;
    }
    for (KRRepulsivePoint* point : marrayRepulsivePoints) *point += v;
    // The third chimney coordinate stays as it is, since the shift lies in the map plane.
    mChimneyPoint.x += v.x;
    mChimneyPoint.y += v.y;
}

// --- sounds, doors, commands -----------------------------------------------------------

void KRElementMobile::InitializeSound() {
    // With the sound off its manager takes no source: made then, they
    // would belong to no one.
    KRSound* sound = KRSound::mpSound;
    if (!mbLocomotive || sound == nullptr || !sound->mbActive) return;
    auto make = [sound](uint32_t sample, uint32_t kind, uint16_t far) {
        auto* source = new KRSoundSource;
        source->mulSampleID = sample;
        source->mulKind = kind;
        source->muwNearRadius = 120;
        source->muwFarRadius = far;
        source->muwNearVolume = KRSoundSource::kMaxVolume;
        source->muwFarVolume = 0;
        source->muwNoiseCovering = 0;
        source->mvectorPoints.assign(1, QLGeoPoint2D(0.0f, 0.0f));
        // The sound's manager owns what it took; without one nothing is made.
        if (sound == nullptr || !sound->CreateSoundSource(source)) {
            // A source the sound did not take has no owner, so it is deleted here and the role
            // stays empty.
            delete source;
            return static_cast<KRSoundSource*>(nullptr);
        }
        return source;
    };
    // The two running sources share sample, kind and radius and differ only in the role they fill;
    // the brake source is continuous and has a smaller far radius.
    mpRunningSoundA = make(kRunningSample, KRsoundSourceOnce, 800);
    mpRunningSoundB = make(kRunningSample, KRsoundSourceOnce, 800);
    mpBrakeSound = make(kBrakeSample, KRsoundSourceContinuous, 640);
}

void KRElementMobile::AddTrainDoor(KRDoor* door) {
    if (door == nullptr) return;
    mlistTrainDoors.InsertLast(door);
    door->mbTrainDoor = 1;
}

// Acts on the stop and start commands alone. Any other command returns before SetState, so its
// element is not marked done for something that did not happen.
void KRElementMobile::ExecuteImmediately(KRSequenceElement* element) {
    if (element == nullptr) return;
    const uint32_t command = static_cast<uint32_t>(element->meCommand);
    if (command == KRcommandStopMobile)
        mbHalted = 1;
    else if (command == KRcommandStartMobile)
        mbHalted = 0;
    else
        return;
    element->SetState(KRsequenceStateDone, 1);
}

// --- the saved record ------------------------------------------------------------------

// What a record read holds until all of it has been read: the vehicle
// changes only after the whole record was good.
struct KRElementMobile::SavedRecord {
    uint8_t halted = 0;
    QLArray<QLGeoVector2D> offsets;
    uint32_t animation = 0;
    QLGeoPoint2D interaction;
    KRElementActor* hooked = nullptr;
    int32_t smokeCountdown = 0;
    int32_t smokeInterval = 0;
    // The sprite's offset as it was before reading. ApplySavedRecord needs it beside the saved
    // one, to move the carried things by the difference.
    QLGeoVector2D fresh;
    QLGeoVector2D displacement;
    // Distance in bytes from the start of the waypoint's data, since a pointer would mean nothing
    // in a later run; -1 means no program position.
    int32_t cursor = -1;
    int16_t left = 0;
    KRWaypoint* waypoint = nullptr;
    uint32_t wait = 0;
    float speed = 0.0f;
    float target = 0.0f;
    float acceleration = 0.0f;
    QLGeoPoint2D front;
    QLGeoPoint2D rear;
};

// One routine serves both directions: the present values are copied into the record first, a save
// writes them and a load overwrites them. The order of the calls is the file format, with the
// parts before the vehicle's own fields and the base element at the end.
bool KRElementMobile::Serialize(QLFile& file) {
    for (KRElementFXMasked* part : marrayParts)
        if (!part->Serialize(file)) return false;
    const bool reading = file.mbRead;
    const int32_t version = file.mlVersion;
    QLFieldTransfer transfer(file, "vehicle " + std::to_string(mulCreationID));
    SavedRecord record;
    if (!SerializeJolts(transfer, record)) return false;
    record.animation = mulCurrentAnimation;
    record.interaction = mInteractionPoint;
    if (!transfer.Field(record.animation) || !transfer.Field(record.interaction.x) ||
        !transfer.Field(record.interaction.y))
        return false;
    record.hooked = mpHookedActor;
    if (!KREngine::SerializeElementPointer(transfer.Pause(), record.hooked)) return false;
    record.smokeCountdown = mlSmokeCountdown;
    record.smokeInterval = mlSmokeInterval;
    if (!transfer.Field(record.smokeCountdown) || !transfer.Field(record.smokeInterval)) return false;
    if (!SerializeDisplacement(transfer, record)) return false;
    if (!SerializeProgram(transfer, record)) return false;
    record.wait = mulWaitTicks;
    record.speed = mfSpeed;
    record.target = mfTargetSpeed;
    record.acceleration = mfAcceleration;
    record.front = mFrontPoint;
    record.rear = mRearPoint;
    if (!transfer.Field(record.wait) || !transfer.Field(record.speed) || !transfer.Field(record.target) ||
        !transfer.Field(record.acceleration) || !transfer.Field(record.front.x) || !transfer.Field(record.front.y) ||
        !transfer.Field(record.rear.x) || !transfer.Field(record.rear.y))
        return false;
    // Versions 256 to 261 hold neither warned animals nor sounds, so 258 skips both blocks. The
    // test for versions below 262 inside can then only mean those below 256, such as 250, which
    // hold both. From 262 on the sounds are there, and the animals only from
    // kFirstWarnedAnimalsVersion.
    const bool oldShort = version >= 256 && version <= 261;
    if (!oldShort) {
        if (version < 262 || version >= kFirstWarnedAnimalsVersion)
            if (!SerializeWarnedAnimals(transfer)) return false;
        if (!SerializeSounds(transfer)) return false;
    }
    if (reading) ApplySavedRecord(record);
    return KRElement::Serialize(transfer.Pause());
}

bool KRElementMobile::SerializeJolts(QLFieldTransfer& transfer, SavedRecord& record) {
    const bool reading = transfer.Reading();
    record.halted = mbHalted;
    uint32_t jolts = static_cast<uint32_t>(marrayJoltOffsets.Count());
    if (!transfer.Field(record.halted) || !transfer.Count(jolts, 8)) return false;
    // One offset a part: any other count belongs to another vehicle.
    if (jolts != static_cast<uint32_t>(marrayParts.Count()))
        return transfer.Fail("the jolt offsets do not match the vehicle's parts");
    for (uint32_t i = 0; i < jolts; ++i) {
        QLGeoVector2D offset = reading ? QLGeoVector2D(0.0f, 0.0f) : marrayJoltOffsets[static_cast<int>(i)];
        if (!transfer.Field(offset.x) || !transfer.Field(offset.y)) return false;
        // Gathered apart from marrayJoltOffsets, which is replaced in one go by ApplySavedRecord
        // when reading.
        record.offsets.InsertLast(offset);
    }
    return true;
}

// The sprite's position from the start waypoint.
bool KRElementMobile::SerializeDisplacement(QLFieldTransfer& transfer, SavedRecord& record) {
    const KRWaypoint* start = mpPath != nullptr && mpPath->mpWaypoints != nullptr &&
                                      muwStartWaypoint < mpPath->mpWaypoints->Count()
                                  ? (*mpPath->mpWaypoints)[muwStartWaypoint]
                                  : nullptr;
    // Without a usable start waypoint the origin is (0, 0) and the offset equals the map position.
    // Saving and restoring must measure from the same origin for the offsets to agree.
    const QLGeoPoint2D origin = start != nullptr ? QLGeoPoint2D(start->mswX, start->mswY) : QLGeoPoint2D(0, 0);
    // Measured while the sprite and the carried things still stand together; after the sprite has
    // moved, the difference would no longer fit them.
    record.fresh = mpSprite->mPositionMap - origin;
    record.displacement = record.fresh;
    return transfer.Field(record.displacement.x) && transfer.Field(record.displacement.y);
}

// The path's status, then the current waypoint's program cursor.
bool KRElementMobile::SerializeProgram(QLFieldTransfer& transfer, SavedRecord& record) {
    if (mpPath == nullptr) return transfer.Fail("the vehicle has no path");
    // The status goes first, because the waypoint is picked further down by the path's
    // mubCurrentWaypoint.
    if (!mpPath->SerializeStatus(transfer.Pause())) return false;
    uint8_t hasWaypoint = mpCurrentWaypoint != nullptr ? 1 : 0;
    int32_t& cursor = record.cursor;
    int16_t& left = record.left;
    left = mswProgramBytesLeft;
    // Turns the pointer into a distance: a cursor at mpData + 40 is saved as 40, and
    // ApplySavedRecord adds it to the waypoint's data again.
    if (mpCurrentWaypoint != nullptr && mpProgramCursor != nullptr)
        cursor = static_cast<int32_t>(mpProgramCursor - mpCurrentWaypoint->mpData);
    if (!transfer.Field(hasWaypoint)) return false;
    // These two fields exist in the file only behind a set flag, so a vehicle without a waypoint
    // has a shorter record.
    if (hasWaypoint && (!transfer.Field(cursor) || !transfer.Field(left))) return false;
    KRWaypoint*& waypoint = record.waypoint;
    waypoint = mpCurrentWaypoint;
    if (transfer.Reading()) {
        waypoint = nullptr;
        if (hasWaypoint) {
            if (mpPath->mpWaypoints == nullptr || mpPath->mubCurrentWaypoint >= mpPath->mpWaypoints->Count())
                return transfer.Fail("the current waypoint lies outside the vehicle's path");
            waypoint = (*mpPath->mpWaypoints)[mpPath->mubCurrentWaypoint];
            // The cursor and the bytes after it must lie in the program.
            if (cursor != -1 && (cursor < 0 || left < 0 || waypoint->mpData == nullptr ||
                                 static_cast<int64_t>(cursor) + left > waypoint->muwDataSize))
                return transfer.Fail("the program cursor lies outside the waypoint's program");
        }
    }
    return true;
}

bool KRElementMobile::SerializeWarnedAnimals(QLFieldTransfer& transfer) {
    const bool reading = transfer.Reading();
    uint32_t count = static_cast<uint32_t>(mlistWarnedAnimals.Count());
    if (!transfer.Count(count, 4)) return false;
    // Filled aside and copied over after the last read, so a list that breaks off leaves the
    // vehicle's own list as it was.
    QLList<KRElementActorAnimal*> animals;
    if (reading) {
        for (uint32_t i = 0; i < count; ++i) {
            KRElementActorAnimal* animal = nullptr;
            if (!KREngine::SerializeElementPointer(transfer.Pause(), animal)) return false;
            // An animal that reads as null is dropped, so the restored list may be shorter than
            // the count in the file.
            if (animal != nullptr) animals.InsertLast(animal);
        }
    } else {
        for (KRElementActorAnimal* animal : mlistWarnedAnimals)
            if (!KREngine::SerializeElementPointer(transfer.Pause(), animal)) return false;
    }
    if (reading) mlistWarnedAnimals = animals;
    return true;
}

// Runs on reading only. It holds no step that can fail, because the counts and the program cursor
// were checked while the record was filled.
void KRElementMobile::ApplySavedRecord(const SavedRecord& record) {
    mbHalted = record.halted;
    marrayJoltOffsets = record.offsets;
    mulCurrentAnimation = record.animation;
    mInteractionPoint = record.interaction;
    mpHookedActor = record.hooked;
    mlSmokeCountdown = record.smokeCountdown;
    mlSmokeInterval = record.smokeInterval;
    // Moves by the difference only: things standing at offset (10, 0) with a saved offset of (40,
    // 5) go (30, 5) further. The sprite itself is not moved here.
    MoveCarried(QLGeoVector2D(record.displacement.x - record.fresh.x, record.displacement.y - record.fresh.y));
    mpCurrentWaypoint = record.waypoint;
    // Either no waypoint or a cursor of -1 leaves the vehicle without a program position; without
    // a waypoint the bytes left are zeroed too.
    mpProgramCursor = record.waypoint != nullptr && record.cursor >= 0 ? record.waypoint->mpData + record.cursor
                                                                         : nullptr;
    mswProgramBytesLeft = record.waypoint != nullptr ? record.left : 0;
    mulWaitTicks = record.wait;
    mfSpeed = record.speed;
    mfTargetSpeed = record.target;
    mfAcceleration = record.acceleration;
    mFrontPoint = record.front;
    mRearPoint = record.rear;
}

// The sources are saved as indexes into the manager's list, not as data. Saving ends after the
// last field; the rest of the method claims the sources that the indexes name.
bool KRElementMobile::SerializeSounds(QLFieldTransfer& transfer) {
    const int32_t version = transfer.Pause().mlVersion;
    uint16_t a = MobileSoundIndex(mpRunningSoundA), b = MobileSoundIndex(mpRunningSoundB);
    uint16_t brake = MobileSoundIndex(mpBrakeSound);
    uint8_t next = mubNextRunningSound, playing = mbBrakeSoundPlaying;
    if (!transfer.Field(a)) return false;
    if (version >= kFirstTwoRunningSoundsVersion) {
        if (!transfer.Field(b) || !transfer.Field(next)) return false;
    } else {
        b = a;
    }
    if (!transfer.Field(brake) || !transfer.Field(playing)) return false;
    if (!transfer.Reading()) return true;
    // An index that names no source reads as none, and so does one the
    // file gives a source already claimed: the clock, one another element
    // plays (the sound row cleared them all, so what they hold was read
    // here), or this vehicle's in another role. Before two running sounds
    // were saved, the second is the first.
    ForgetSoundSources();
    const KRSound* sound = KRSound::mpSound;
    const KREngine* engine = KREngine::mpEngine;
    auto take = [&](uint16_t index) -> KRSoundSource* {
        KRSoundSource* source = MobileSoundSource(index);
        // HoldsSoundSource sees the roles filled so far, which is why the old pointers are
        // forgotten first and each result is stored before the next call.
        if (source == nullptr || (sound != nullptr && source == sound->GetClockSource()) || HoldsSoundSource(source) ||
            (engine != nullptr && engine->PlaysSoundSource(source)))
            return nullptr;
        return source;
    };
    mpRunningSoundA = take(a);
    // A file that gives index 3 to both running sounds leaves the second empty. The older form has
    // to copy the pointer, since take would refuse a source that the first role already holds.
    mpRunningSoundB = version >= kFirstTwoRunningSoundsVersion ? take(b) : mpRunningSoundA;
    mpBrakeSound = take(brake);
    mubNextRunningSound = next;
    // Compares with the flag from before the reading, so mbBrakeSoundPlaying may only be set
    // afterwards. An unchanged state neither starts nor stops the source, and without a brake
    // source just the flag is taken over.
    if (playing != mbBrakeSoundPlaying && mpBrakeSound != nullptr) {
        if (KRSound* sound = KRSound::mpSound) {
            if (playing)
                sound->ActivateSoundSource(mpBrakeSound);
            else
                sound->DeactivateSoundSource(mpBrakeSound);
        }
    }
    mbBrakeSoundPlaying = playing;
    return true;
}
