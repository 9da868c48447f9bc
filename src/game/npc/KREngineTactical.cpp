// The level engine's reader of the tactical hunk: its records go to the
// NPCs' class-wide lists, the surround rings to the engine and the horse
// parkings to the parking registry.
#include "engine/QLError.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRCoverLine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHorseParking.h"
#include "game/spatial/KRHotCorner.h"
#include "game/spatial/KRParkingAttendant.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/spatial/KRSeekPointDirection.h"
#include "game/spatial/KRSiestaPoint.h"

namespace {

const char* const kSource = "game/npc/KREngineTactical";

enum TacticalType : uint8_t {
    kRally = 0,
    kSurround = 1,
    kCover = 2,
    kAmbush = 3,
    kSiesta = 4,
    kCorner = 5,
    kSeek = 6,
    kParking = 7,
};
// A corner's body is its 16-bit count and three points of four 16-bit fields: 2 + 3 * 8 = 26
// bytes. A parking's is six 16-bit values, 12 bytes. The type byte is counted by the caller, not
// here.
constexpr int kCornerSize = 26;
constexpr int kParkingSize = 12;

// Reads a record of a fixed-size kind into a new object appended to `list`.
template <class Record, class List>
int ReadInto(QLRecordReader& hunk, List& list) {
    auto* record = new Record;
    // The record enters the list only after a complete read. On failure it is deleted here, so the
    // list never holds a half-read object, and the -1 ends the whole load.
    const int bytes = record->LoadFromFile(hunk);
    if (bytes < 0) {
        delete record;
        return -1;
    }
    list.InsertLast(record);
    return bytes;
}

// A tactical corner: three points whatever its count says; two hot
// corners, from each wall end toward the corner.
int ReadCorner(QLRecordReader& hunk, KRFastFindGrid* grid) {
    uint16_t count = 0;
    if (!hunk.Read(count)) return -1;
    KRposition points[3];
    for (KRposition& point : points) {
        uint16_t x = 0, y = 0, sector = 0;
        if (!hunk.Read(x) || !hunk.Read(y) || !hunk.Read(sector) || !hunk.Read(point.muwLevel)) return -1;
        point.mfX = x;
        point.mfY = y;
        // The comma expression reports the failure and then yields -1 as the result.
        if (grid == nullptr) return hunk.Fail("a tactical corner without a grid"), -1;
        point.mpSector = grid->GetRecordSector(hunk, sector, "A tactical corner");
        if (point.mpSector == nullptr) return -1;
    }
    // A wrong count is only reported. Three points have been read by now whatever it says, so the
    // size returned below stays right and the next record starts at the proper byte.
    if (count != 3)
        QLError(true, kSource, __LINE__, "VERBOTEN : Tactical corner points should have 3 points (%d,%d) !",
                static_cast<int>(points[2].mfX), static_cast<int>(points[2].mfY));
    // The middle point is the corner itself and serves both hot corners: one is set from points[0]
    // to points[1], the other from points[2] to points[1].
    for (const KRposition* end : {&points[0], &points[2]}) {
        auto* corner = new KRHotCorner;
        corner->SetPositions(*end, points[1]);
        KRArtificialIntelligence::marrayCombatPoints.InsertLast(corner);
    }
    return kCornerSize;
}

int ReadParking(QLRecordReader& hunk, KRFastFindGrid* grid, KRParkingAttendant& attendant) {
    uint16_t values[6] = {};
    for (uint16_t& value : values)
        if (!hunk.Read(value)) return -1;
    if (grid == nullptr) return hunk.Fail("a horse parking without a grid"), -1;
    // The sector is looked up just to reject a bad reference; the parking itself is given the
    // number, not the pointer.
    if (grid->GetRecordSector(hunk, values[4], "A horse parking") == nullptr) return -1;
    auto* parking = new KRHorseParking;
    if (!parking->Init(values[0], values[1], values[2], values[3], values[4], values[5])) {
        // A line of length 0 has no direction: the parking is left out.
        hunk.Warn("a horse parking from (%u, %u) to (%u, %u) has no length; it is left out", values[0], values[1],
                  values[2], values[3]);
        // The twelve bytes were consumed although no parking came of them, so the normal size is
        // returned and the load goes on with the next record.
        delete parking;
        return kParkingSize;
    }
    attendant.marrayParkings.InsertLast(parking);
    return kParkingSize;
}

}  // namespace

// Empties what the tactical loader fills, across its three owners: this engine, the NPCs'
// class-wide lists and the parking registry. A new kind of record needs its list cleared here or
// in the AI's namesake, or a second load would add to the first.
void KREngine::DestroyTacticalLists() {
    marraySectorsSurround.Destroy();
    KRArtificialIntelligence::DestroyTacticalLists();
    mParkingAttendant.marrayParkings.Destroy();
}

// Returns the number of bytes consumed, or -1 on failure. A hunk of one corner and one parking
// gives 6 + (1 + 26) + (1 + 12) = 46.
int KREngine::LoadTacticalInfosFromFile(QLRecordReader& hunk) {
    uint32_t version = 0;
    uint16_t count = 0;
    if (!hunk.Read(version)) return -1;
    if (version != 2)
        return hunk.Fail("Version Check Failed on %s (file version %u, expected version %u).", "Hunk tactical infos",
                         version, 2u),
               -1;
    if (!hunk.Read(count)) return -1;
    // The old lists go only once the version and count are read, so a hunk of another version
    // leaves them as they were. A record failing later leaves the lists with the records read
    // before it.
    DestroyTacticalLists();
    // One byte is the least a record can take, as an unknown type has nothing but its type byte.
    if (!hunk.CheckCount(count, 1, "tactical records")) return -1;
    KRFastFindGrid* grid = mpFastFindGrid;
    // The four bytes of the version and the two of the count.
    int bytes = 6;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        if (!hunk.Read(type)) return -1;
        int body = 0;
        switch (type) {
            case kRally:
                body = ReadInto<KRRallyPoint>(hunk, KRArtificialIntelligence::marrayRallyPoints);
                break;
            case kSurround:
                body = ReadInto<KRSectorSurround>(hunk, marraySectorsSurround);
                break;
            case kCover:
                body = ReadInto<KRCoverLine>(hunk, KRArtificialIntelligence::mlistCoverLines);
                break;
            case kAmbush:
                body = ReadInto<KRAmbushPoint>(hunk, KRArtificialIntelligence::marrayAmbushPoints);
                break;
            case kSiesta:
                body = ReadInto<KRSiestaPoint>(hunk, KRArtificialIntelligence::marraySiestaPoints);
                break;
            case kCorner:
                body = ReadCorner(hunk, grid);
                break;
            case kSeek: {
                // This record is a local that ends with the case, unlike the other kinds, whose
                // objects go into a list. AddSeekPointDirection must therefore not hold on to its
                // address.
                KRSeekPointDirection record;
                body = record.LoadFromFile(hunk);
                if (body >= 0) KRArtificialIntelligence::AddSeekPointDirection(&record);
                break;
            }
            case kParking:
                body = ReadParking(hunk, grid, mParkingAttendant);
                break;
            default:
                // No body: the next byte is the next record's type.
                break;
        }
        if (body < 0) return -1;
        // The type byte and the body; an unknown type adds just 1.
        bytes += 1 + body;
    }
    return bytes;
}

const QLArrayAutoDelete<KRSeekPoint*>& KREngine::SeekPoints() { return KRArtificialIntelligence::marraySeekPoints; }
