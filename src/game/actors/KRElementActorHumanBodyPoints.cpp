// The points on a human's body that sight, shots, throws and markers use:
// eyes, feet, belt, hand, firing point, stars and the three detection
// points, from the position, the posture, the facing and the frame's hand
// mark. The level drawn at twice the scale doubles every height and the
// lying body's offsets.
#include "game/actors/KRElementActorHuman.h"

#include "game/IsOneOf.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRposture.h"

// The two tables trace a flattened circle in sixteen steps, 16 units half-wide in x and 9.18 in y.
// Index 0 points to negative y and index 4 to positive x. Entries eight apart are exact opposites,
// which lets a negative factor stand for the other end of the body.
const float gpCrawlingOffsetsX[16] = {0.0f,  6.1f,   11.3f,  14.8f,  16.0f,  14.8f,  11.3f,  6.1f,
                                      0.0f,  -6.1f,  -11.3f, -14.8f, -16.0f, -14.8f, -11.3f, -6.1f};
const float gpCrawlingOffsetsY[16] = {-9.18f, -8.49f, -6.48f, -3.5f,  0.0f,  3.5f,  6.48f,  8.49f,
                                      9.18f,  8.49f,  6.48f,  3.5f,  0.0f, -3.5f, -6.48f, -8.49f};

namespace {

// Most of the point methods leave early for a posture above this, so the point stays at the
// sprite's own position with no height added.
constexpr uint32_t kLastBodyPosture = 14;

bool IsLying(uint32_t posture) { return posture == KRpostureLying || posture == KRpostureDead; }

QLGeoPoint3D At(const QLGeoVector3D& position) { return QLGeoPoint3D(position.x, position.y, position.z); }

// A height of the normal scale, doubled at the double scale.
float Height(float normal, bool doubleScale) { return doubleScale ? 2.0f * normal : normal; }

// The point moved along the lying body's axis, toward the head for +1.
void AlongBody(QLGeoPoint3D& point, uint16_t direction, float factor) {
    // The mask wraps the direction into the sixteen entries, so sums beyond 15 are fine here.
    point.x += gpCrawlingOffsetsX[direction & 15] * factor;
    point.y += gpCrawlingOffsetsY[direction & 15] * factor;
}

}  // namespace

// Without an engine the normal scale applies. The Level25 methods don't ask this and pass true
// themselves.
bool KRElementActorHuman::IsDoubleScale() const {
    return KREngine::mpEngine != nullptr && KREngine::mpEngine->mbAlternateBodyPoints != 0;
}

// Scales the table offsets to the length of the lying body. For direction 4 the head lies 32 units
// along x at the double scale, 8 with the compact box and 16 otherwise. The double scale is
// decided first, so the box plays no part there.
float KRElementActorHuman::CrawlingFactor(bool doubleScale) const {
    if (doubleScale) return 2.0f;
    // The test by which the position takes its compact box for the lying
    // postures.
    const uint32_t posture = GetPosture();
    // This compares addresses, not contents: the sprite must hand back its own mMoveBox, and an
    // equal box stored elsewhere doesn't count.
    if (IsLying(posture) && mpSprite->GetMoveBox(posture) == &mpSprite->mMoveBox) return 0.5f;
    return 1.0f;
}

QLGeoPoint2D KRElementActorHuman::HandMarkMap(uint16_t row) const {
    const QLArray<KRspriteScript*>& rows = mpSprite->GetRows();
    // The range test must come before the indexing. A row that is out of range or empty falls back
    // to the sprite's position, so callers get a usable point either way.
    if (row >= rows.Count() || rows[row] == nullptr) return mpSprite->mPositionSprite;
    return mpSprite->mPositionSprite + QLGeoVector2D(mpSprite->GetPoint(row));
}

// --- eyes, feet, belt -----------------------------------------------------------------

void KRElementActorHuman::EyesAt(QLGeoPoint3D& point, uint32_t posture, bool doubleScale) const {
    point = At(mpSprite->mPosition3D);
    // Posture 15 means the current one. It has to be replaced before the next test, which would
    // otherwise drop it as beyond the body postures.
    if (posture == 15) posture = GetPosture();
    if (posture > kLastBodyPosture) return;
    if (posture == KRpostureRiding) {
        point.z += Height(46.0f, doubleScale);
    } else if (IsLying(posture)) {
        // Lying in direction 4 at factor 1, the eyes end 16 units along x from the position and 2
        // up; at the double scale, 32 along and 4 up.
        AlongBody(point, mpSprite->muwDirection, CrawlingFactor(doubleScale));
        point.z += Height(2.0f, doubleScale);
    } else {
        point.z += Height(32.0f, doubleScale);
    }
}

void KRElementActorHuman::FeetAt(QLGeoPoint3D& point, bool doubleScale) const {
    point = At(mpSprite->mPosition3D);
    const uint32_t posture = GetPosture();
    if (posture > kLastBodyPosture) return;
    if (posture == KRpostureRiding) {
        point.z += Height(16.0f, doubleScale);
    } else if (posture == KRpostureCarried) {
        point.z += Height(20.0f, doubleScale);
    } else {
        // The negated factor puts the feet as far behind the position as EyesAt puts the head
        // before it, so both must use the same factor.
        if (IsLying(posture)) AlongBody(point, mpSprite->muwDirection, -CrawlingFactor(doubleScale));
        point.z += Height(2.0f, doubleScale);
    }
}

// A lying body's belt gets no offset along the axis, because the position is the midpoint between
// head and feet.
void KRElementActorHuman::BeltAt(QLGeoPoint3D& point, bool doubleScale) const {
    point = At(mpSprite->mPosition3D);
    const uint32_t posture = GetPosture();
    if (posture > kLastBodyPosture) return;
    float height = 16.0f;
    if (posture == KRpostureRiding || posture == KRpostureCarried)
        height = 30.0f;
    else if (IsLying(posture))
        height = 2.0f;
    else if (IsOneOf(posture, {3, 5, 7, 10}))
        height = 8.0f;
    point.z += Height(height, doubleScale);
}

void KRElementActorHuman::ComputeEyesPoint(QLGeoPoint3D& point, uint32_t posture) const {
    EyesAt(point, posture, IsDoubleScale());
}
void KRElementActorHuman::ComputeEyesPointLevel25(QLGeoPoint3D& point, uint32_t posture) const {
    EyesAt(point, posture, true);
}
void KRElementActorHuman::ComputeFeetPoint(QLGeoPoint3D& point) const { FeetAt(point, IsDoubleScale()); }
void KRElementActorHuman::ComputeFeetPointLevel25(QLGeoPoint3D& point) const { FeetAt(point, true); }
void KRElementActorHuman::ComputeBeltPoint(QLGeoPoint3D& point) const { BeltAt(point, IsDoubleScale()); }
void KRElementActorHuman::ComputeBeltPointLevel25(QLGeoPoint3D& point) const { BeltAt(point, true); }

// Passes 15 so that EyesAt looks up the current posture itself.
QLGeoPoint3D KRElementActorHuman::EyesPoint() const {
    QLGeoPoint3D eyes;
    ComputeEyesPoint(eyes, 15);
    return eyes;
}

// --- hand and firing point ----------------------------------------------------------

void KRElementActorHuman::HandAt(QLGeoPoint3D& point, uint16_t row, uint32_t posture, bool doubleScale) const {
    // Only the height depends on the scale; the mark is used as it comes. With z at 10 and a mark
    // at y 50, a hand at the default height gets y 60 and z 30, or z 50 at the double scale.
    const QLGeoPoint2D mark = HandMarkMap(row);
    const float z = mpSprite->mPosition3D.z;
    point.x = mark.x;
    // The mark is a map point, so the height is added to y to get the y of the 3D point. StarsAt
    // converts its mark the same way.
    point.y = mark.y + z;
    // Carried, or beyond the body postures: the caller's height stays.
    if (posture == KRpostureCarried || posture > kLastBodyPosture) return;
    float height = 20.0f;
    if (posture == KRpostureRiding)
        height = 34.0f;
    else if (IsLying(posture))
        height = 2.0f;
    else if (IsOneOf(posture, {3, 5, 7, 10}))
        height = 32.0f;
    point.z = z + Height(height, doubleScale);
}

namespace {
// The row of an animation for a direction; none when the sprite lacks it.
uint16_t RowFor(const KRSprite& sprite, uint32_t animation, uint16_t direction) {
    if (animation >= static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count())) return KRSprite::kNoRow;
    const uint16_t first = sprite.marrayRowOfAnimation[static_cast<int>(animation)];
    // An animation's rows follow one another by direction, so first row 40 and direction 5 give
    // 45. The missing row is tested before the addition, which would turn it into some other
    // number. The direction isn't wrapped here.
    return first == KRSprite::kNoRow ? KRSprite::kNoRow : static_cast<uint16_t>(first + direction);
}
}  // namespace

void KRElementActorHuman::ComputeHandPoint(QLGeoPoint3D& point) const {
    HandAt(point, mpSprite->muwRow, GetPosture(), IsDoubleScale());
}
// Gives the hand for a pose the human need not be in. Posture 15 isn't replaced by the current one
// here, as it is for the eyes: it counts as beyond the body postures and leaves the point's z as
// the caller set it.
void KRElementActorHuman::ComputeHandPoint(QLGeoPoint3D& point, uint16_t direction, uint32_t animation,
                                           uint32_t posture) const {
    HandAt(point, RowFor(*mpSprite, animation, direction), posture, IsDoubleScale());
}
void KRElementActorHuman::ComputeHandPointLevel25(QLGeoPoint3D& point) const {
    HandAt(point, mpSprite->muwRow, GetPosture(), true);
}
void KRElementActorHuman::ComputeHandPointLevel25(QLGeoPoint3D& point, uint16_t direction, uint32_t animation,
                                                  uint32_t posture) const {
    HandAt(point, RowFor(*mpSprite, animation, direction), posture, true);
}

// Only the height changes with the posture; x and y stay at the position. There is no upper limit
// on the posture here, so unlisted ones, 15 included, get 32.
void KRElementActorHuman::FirearmAt(QLGeoPoint3D& point, uint32_t posture, bool doubleScale) const {
    point = At(mpSprite->mPosition3D);
    float height = 32.0f;
    if (posture == KRpostureRiding)
        height = 46.0f;
    else if (posture == KRpostureLying)
        height = 2.0f;
    else if (posture == KRpostureAtGatling)
        height = 20.0f;
    point.z += Height(height, doubleScale);
}

void KRElementActorHuman::ComputeFirearmPoint(QLGeoPoint3D& point) const {
    FirearmAt(point, GetPosture(), IsDoubleScale());
}
// The direction and animation are accepted but have no effect, since the firing point doesn't use
// the frame's hand mark.
void KRElementActorHuman::ComputeFirearmPoint(QLGeoPoint3D& point, uint16_t, uint32_t, uint32_t posture) const {
    FirearmAt(point, posture, IsDoubleScale());
}
void KRElementActorHuman::ComputeFirearmPointLevel25(QLGeoPoint3D& point) const {
    FirearmAt(point, GetPosture(), true);
}
void KRElementActorHuman::ComputeFirearmPointLevel25(QLGeoPoint3D& point, uint16_t, uint32_t,
                                                     uint32_t posture) const {
    FirearmAt(point, posture, true);
}

// --- stars and detection ------------------------------------------------------------

void KRElementActorHuman::StarsAt(QLGeoPoint3D& point, bool doubleScale) const {
    const uint32_t posture = GetPosture();
    const uint32_t animation = GetCurrentAction();
    const float z = mpSprite->mPosition3D.z;
    // These cases take the frame's hand mark at the position's own height. The two animations
    // count only at the normal scale; at the double scale they go on to the eyes.
    if (IsLying(posture) || (!doubleScale && posture != KRpostureCarried && (animation == 243 || animation == 32))) {
        const QLGeoPoint2D mark = HandMarkMap(mpSprite->muwRow);
        point = QLGeoPoint3D(mark.x, mark.y + z, z);
        return;
    }
    if (posture == KRpostureCarried) {
        // The body lies across the carrier's shoulder, turned by how it is
        // carried.
        uint16_t direction = mpSprite->muwDirection;
        if (animation == 108)
            direction = static_cast<uint16_t>(direction + 8);
        else if (animation == 109)
            direction = static_cast<uint16_t>(direction + 4);
        else if (animation == 110)
            direction = static_cast<uint16_t>(direction + 12);
        point = At(mpSprite->mPosition3D);
        // The turns above are a half, a quarter and three quarters of the circle. Direction 10
        // with animation 110 gives 22, which wraps to 6 and moves the point by 5.65 in x and 3.24
        // in y at the normal scale.
        AlongBody(point, direction & 15, doubleScale ? 1.0f : 0.5f);
        point.z += Height(32.0f, doubleScale);
        return;
    }
    // Lying and carried bodies have returned by now, so this gives the riding height, the default
    // height, or the bare position beyond the body postures.
    EyesAt(point, 15, doubleScale);
}

void KRElementActorHuman::ComputeStarsPoint(QLGeoPoint3D& point) const { StarsAt(point, IsDoubleScale()); }
void KRElementActorHuman::ComputeStarsPointLevel25(QLGeoPoint3D& point) const { StarsAt(point, true); }

void KRElementActorHuman::DetectionAt(QLGeoPoint3D& centre, QLGeoPoint3D& head, QLGeoPoint3D& feet,
                                      bool doubleScale) const {
    const uint32_t posture = GetPosture();
    QLGeoPoint3D base = At(mpSprite->mPosition3D);
    if (posture == KRpostureInBarrel) {
        // Someone in a barrel is detected where the barrel stands. Without a barrel or its sprite,
        // the human's own position serves.
        if (const KRElement* barrel = GetHidingBarrel(); barrel != nullptr && barrel->mpSprite != nullptr)
            base = At(barrel->mpSprite->mPosition3D);
    }
    // All three points are set before the posture test, so an early return still leaves them valid
    // and equal.
    centre = head = feet = base;
    if (posture > kLastBodyPosture) return;
    float c = 16.0f, h = 32.0f, f = 2.0f;
    if (posture == KRpostureRiding) {
        // The riding heights match those in BeltAt, EyesAt and FeetAt; a change to one belongs in
        // the other as well.
        c = 30.0f, h = 46.0f, f = 16.0f;
    } else if (IsLying(posture)) {
        c = h = f = 2.0f;
        const float factor = CrawlingFactor(doubleScale);
        // Head and feet move apart along the body while the centre stays at the base, all three at
        // the same height.
        AlongBody(head, mpSprite->muwDirection, factor);
        AlongBody(feet, mpSprite->muwDirection, -factor);
    } else if (posture == KRpostureInBarrel) {
        c = h = f = 25.0f;
    } else if (IsOneOf(posture, {5, 7, 10})) {
        c = 8.0f, h = 16.0f, f = 2.0f;
    } else if (posture == KRpostureCarried) {
        c = 30.0f, h = 25.0f, f = 20.0f;
    }
    // The scale is applied once, here, so the heights above are all for the normal scale: 16, 32
    // and 2 become 32, 64 and 4.
    centre.z += Height(c, doubleScale);
    head.z += Height(h, doubleScale);
    feet.z += Height(f, doubleScale);
}

void KRElementActorHuman::ComputeDetectionPoints(QLGeoPoint3D& centre, QLGeoPoint3D& head, QLGeoPoint3D& feet) const {
    // The double scale goes through the Level25 method instead of calling DetectionAt directly, so
    // a change made there takes effect here too.
    if (IsDoubleScale()) {
        ComputeDetectionPointsLevel25(centre, head, feet);
        return;
    }
    DetectionAt(centre, head, feet, false);
}

void KRElementActorHuman::ComputeDetectionPointsLevel25(QLGeoPoint3D& centre, QLGeoPoint3D& head,
                                                        QLGeoPoint3D& feet) const {
    DetectionAt(centre, head, feet, true);
}
