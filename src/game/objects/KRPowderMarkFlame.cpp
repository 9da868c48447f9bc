// Laying the trail, linking its marks, lighting it and the flame's tick
// with its fuse sounds; the light spot's dwell test, the cut and the
// points the hostile characters look at.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/QLError.h"
#include "game/KRglobalOptions.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr const char* kFlameSource = "game/objects/KRPowderMarkFlame";
constexpr int kStartMarks = 10;
// A fuse is heard near the flame and fades out by 240.
constexpr uint16_t kFuseNear = 80;
constexpr uint16_t kFuseFar = 240;

bool FlameNeighbours(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    return (a - b).MaxNorm() < KRPowderMark::kNeighbourDistance;
}

void FlameLink(KRPowderMark::Mark* a, KRPowderMark::Mark* b) {
    a->mlistLinks.InsertLast(b);
    // The test keeps a mark linked with itself, as in a trail of one mark, from getting the entry
    // twice.
    if (a != b) b->mlistLinks.InsertLast(a);
}

// The fuses sound only with sound on and a running sound manager, which
// then owns the sources.
KRSound* FlameSound() {
    KRSound* sound = KRSound::mpSound;
    return gGlobalOptions.mbSoundOption && sound != nullptr && sound->mbActive ? sound : nullptr;
}

}  // namespace

// Appends a mark at the tail, so mwIndex is its place in mlistMarks and muwEndMark names the
// newest mark. A mark that is not live starts as kStateBurnt; Hourglass spreads only to marks in
// state 0 and passes it by.
int KRPowderMark::AddPowderMark(const QLGeoPoint3D& point, KRSector* sector, uint16_t layer, bool live) {
    auto* mark = new Mark;
    mark->mPoint3D = point;
    mark->mPoint3D.x += 2.0f * static_cast<float>(vardrand()) / 32767.0f;
    mark->mPoint3D.y += 2.0f * static_cast<float>(vardrand()) / 32767.0f;
    // Height is subtracted from y: a mark at (100, 200, 30) is projected to (100, 170).
    mark->mPoint = QLGeoPoint2D(mark->mPoint3D.x, mark->mPoint3D.y - mark->mPoint3D.z);
    mark->muwLayer = layer;
    mark->mpSector = sector;
    mark->mwIndex = static_cast<int16_t>(mlistMarks.Count());
    mark->muwState = live ? 0 : kStateBurnt;
    muwEndMark = static_cast<uint16_t>(mark->mwIndex);
    mlistMarks.InsertLast(mark);
    return 1;
}

// Lays kStartMarks spent marks in a line from the keg towards the character, one unit apart. With
// the character offset by (30, 40), length is 50 and d is (0.6, 0.8), so the tenth mark falls at
// (6, 8) from the keg before its random shift.
void KRPowderMark::DropStartTrail(KRElement* character) {
    // Without the keg or the character there is nowhere to start from.
    if (mpSourceObject == nullptr || character == nullptr) return;
    const KRSprite& keg = *mpSourceObject->mpSprite;
    QLGeoVector2D d = character->mpSprite->mPositionMap - keg.mPositionMap;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // On the same spot there is no direction; the zero vector avoids a division by zero and piles
    // the marks up at the keg.
    d = length > 0.0f ? QLGeoVector2D(d.x / length, d.y / length) : QLGeoVector2D(0.0f, 0.0f);
    QLGeoPoint3D p(keg.mPosition3D.x + d.x, keg.mPosition3D.y + d.y, keg.mPosition3D.z);
    for (int i = 0; i < kStartMarks; ++i) {
        AddPowderMark(p, keg.mpSector, keg.muwLevel, false);
        p.x += d.x;
        p.y += d.y;
    }
}

// Links consecutive marks that are near enough, then joins the trail where it crosses itself, so
// that a flame can jump to the other strand. If segment 0-1 crosses segment 3-4, marks 0 and 1 are
// each linked with 3 and 4.
void KRPowderMark::UpdateNeighbours() {
    std::vector<Mark*> marks(mlistMarks.begin(), mlistMarks.end());
    const int n = static_cast<int>(marks.size());
    if (n == 0) return;
    for (int i = 0; i + 1 < n; ++i) marks[i]->mlistLinks.Destroy();
    Mark* a = marks[0];
    for (int i = 1; i <= n - 2; ++i) {
        Mark* b = marks[i];
        if (FlameNeighbours(a->mPoint, b->mPoint)) {
            FlameLink(a, b);
            const QLGeoSegment2D ab(a->mPoint, b->mPoint);
            // The segment from marks[i] to marks[i + 1] is left out: it shares b with ab and would
            // touch it without a real crossing.
            Mark* c = marks[i + 1];
            for (int j = i + 2; j < n; ++j) {
                Mark* d = marks[j];
                if (FlameNeighbours(c->mPoint, d->mPoint) && ab.IsIntersecting(QLGeoSegment2D(c->mPoint, d->mPoint))) {
                    for (Mark* x : {a, b})
                        for (Mark* y : {c, d}) FlameLink(x, y);
                }
                c = d;
            }
        }
        a = b;
    }
    Mark* e = marks[n - 1];
    if (FlameNeighbours(a->mPoint, e->mPoint)) FlameLink(a, e);
}

void KRPowderMark::Start(uint16_t index) {
    // A damaged save may name a mark the trail no longer has.
    if (index >= mlistMarks.Count()) {
        QLError(false, kFlameSource, __LINE__, "The powder trail has no mark %u to light.", index);
        return;
    }
    // The links must be current before the flame spreads, as AddPowderMark makes none.
    UpdateNeighbours();
    mbBurning = 1;
    muwDwellCount = 0;
    muwFlameMark = index;
    Mark* mark = mlistMarks[index];
    mark->muwState = 1;
    mbInterrupted = 0;
    mlistFlames.InsertLast(mark);
    if (mpSourceObject != nullptr && mpSourceObject->IsInPlay()) mpSourceObject->YouWillNotKillAnyAnimalsWillYou();
}

// Moves the fire one link per call: the flames listed at entry burn out and light their unlit
// neighbours, which are appended and wait for the next call. Without sound the spreading is the
// same. Both ways out return true.
bool KRPowderMark::Hourglass() {
    if (mbBurning == 0) return true;
    const int flames = mlistFlames.Count();
    KRSound* sound = FlameSound();
    if (sound != nullptr) {
        // Sources are made on demand, one per flame, and kept for reuse; those beyond the current
        // flame count are only deactivated.
        while (mlistFuseSounds.Count() < flames) {
            auto* fuse = new KRSoundSource;
            fuse->mulKind = KRsoundSourceContinuous;
            fuse->mulSampleID = kFuseSound;
            fuse->muwNearRadius = kFuseNear;
            fuse->muwFarRadius = kFuseFar;
            fuse->muwNearVolume = KRSoundSource::kMaxVolume;
            fuse->mvectorPoints.assign(1, QLGeoPoint2D(0.0f, 0.0f));
            sound->CreateSoundSource(fuse);
            mlistFuseSounds.InsertLast(fuse);
        }
        int k = 0;
        for (KRSoundSource* fuse : mlistFuseSounds) {
            if (fuse != nullptr) {
                if (k >= flames && fuse->mbActive) sound->DeactivateSoundSource(fuse);
                if (k < flames && !fuse->mbActive) sound->ActivateSoundSource(fuse);
            }
            ++k;
        }
    }
    bool caught = false;
    int k = 0;
    for (auto it = mlistFlames.begin(); k < flames; ++it, ++k) {
        Mark* flame = *it;
        const uint16_t state = flame->muwState;
        // The old state is read first, then the mark is burnt before its links are followed, so a
        // link to itself cannot relight it.
        flame->muwState = kStateBurnt;
        if (sound != nullptr && k < mlistFuseSounds.Count()) {
            if (KRSoundSource* fuse = mlistFuseSounds[k]) {
                fuse->mvectorPoints.assign(1, flame->mPoint);
                fuse->mbChanged = 1;
            }
        }
        if (mpSourceObject != nullptr && mpSourceObject->IsInPlay() &&
            FlameNeighbours(mpSourceObject->mpSprite->mPositionMap, flame->mPoint)) {
            KRElementObject* keg = mpSourceObject;
            // Cleared before Explode, so later flames find no keg to set off again.
            mpSourceObject = nullptr;
            keg->Explode();
        }
        for (Mark* next : flame->mlistLinks) {
            if (next->muwState != 0) continue;
            // Flame states run 1, 2, 3, 1 along the trail. Setting the state at once also keeps a
            // mark reached over two links from entering mlistFlames twice.
            next->muwState = state == 3 ? 1 : static_cast<uint16_t>(state + 1);
            // The front is the lowest index reached: lit at 20, the flame spreads to 19 and 21 and
            // muwFlameMark becomes 19.
            if (static_cast<uint16_t>(next->mwIndex) < muwFlameMark) muwFlameMark = static_cast<uint16_t>(next->mwIndex);
            mlistFlames.InsertLast(next);
            caught = true;
        }
    }
    if (flames > 0) mlistFlames.Delete(0, flames - 1);
    if (!caught) {
        mbBurning = 0;
        if (sound != nullptr) {
            for (KRSoundSource* fuse : mlistFuseSounds) sound->DeleteSoundSource(fuse, "The powder trail's fuses out");
        }
        mlistFuseSounds.Destroy();
    }
    return true;
}

QLGeoVector2D KRPowderMark::HalfMarkSize() const {
    // Before its pictures are loaded a mark has no size.
    if (mpSprite->GetRows().Count() == 0) return QLGeoVector2D(0.0f, 0.0f);
    return QLGeoVector2D(mpSprite->GetCurrentSpriteWidth() * 0.5f, mpSprite->GetCurrentSpriteHeight() * 0.5f);
}

// Counts how often the light falls on the same mark. The first hit on another mark stores its
// index and sets the count to 0, so a kDwellToLight of 5 would light it on the sixth hit. A call
// that touches no mark leaves both values as they are.
bool KRPowderMark::BurnTest(const QLGeoPoint2D& point) {
    const QLGeoVector2D half = HalfMarkSize();
    // Newest first, so among overlapping marks the later one wins.
    for (int j = mlistMarks.Count() - 1; j >= 0; --j) {
        const Mark& mark = *mlistMarks[j];
        if (mark.muwState > 3) continue;
        const float dx = mark.mPoint.x + half.x - point.x;
        const float dy = mark.mPoint.y + half.y - point.y;
        if (dx * dx + dy * dy >= kSpotDistanceSquared) continue;
        if (mwDwellMark == j) {
            if (++muwDwellCount >= kDwellToLight) Start(static_cast<uint16_t>(j));
        } else {
            muwDwellCount = 0;
            mwDwellMark = static_cast<int16_t>(j);
        }
        return true;
    }
    return false;
}

bool KRPowderMark::IsFocused(const QLGeoPoint2D& point, uint16_t& index) const {
    const QLGeoVector2D half = HalfMarkSize();
    for (int j = mlistMarks.Count() - 1; j >= 0; --j) {
        const Mark& mark = *mlistMarks[j];
        if (mark.muwState > 3) continue;
        const float dx = mark.mPoint.x + half.x - point.x;
        const float dy = mark.mPoint.y + half.y - point.y;
        if (dx * dx + dy * dy < kClickDistanceSquared) {
            index = static_cast<uint16_t>(j);
            return true;
        }
    }
    return false;
}

bool KRPowderMark::GetMarkPlace(uint16_t index, QLGeoPoint3D& point, uint16_t& layer) const {
    if (index >= mlistMarks.Count()) return false;
    const Mark& mark = *mlistMarks[index];
    point = mark.mPoint3D;
    layer = mark.muwLayer;
    return true;
}

// Burns out the mark and up to two before it, so the flame cannot spread to them: index 1 covers
// marks 1 and 0, and with 10 marks index 11 covers just mark 9.
void KRPowderMark::Interrupt(uint16_t index) {
    const int count = mlistMarks.Count();
    for (int i = index; i >= 0 && i >= index - 2; --i)
        if (i < count) mlistMarks[i]->muwState = kStateBurnt;
    mbInterrupted = 1;
}

QLGeoPoint3D* KRPowderMark::GetFlamePoint() {
    // Points into the mark itself, so it holds only as long as the mark does.
    return muwFlameMark < mlistMarks.Count() ? &mlistMarks[muwFlameMark]->mPoint3D : nullptr;
}

QLGeoPoint3D* KRPowderMark::GetEndOfTracePoint() {
    return muwEndMark < mlistMarks.Count() ? &mlistMarks[muwEndMark]->mPoint3D : nullptr;
}

bool KRPowderMark::TraceExists() const {
    // muwEndMark is the newest mark's index, so a single mark does not count as a trace.
    return mlistMarks.Count() > 0 && muwEndMark != 0 && mpSourceObject != nullptr && mpSourceObject->IsInPlay();
}

// An element that is no KRElementObject becomes null, the same as having no source.
void KRPowderMark::SetSourceObject(KRElement* object) { mpSourceObject = dynamic_cast<KRElementObject*>(object); }

KRElement* KRPowderMark::GetSourceObject() const { return mpSourceObject; }
