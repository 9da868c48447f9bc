// A point that pushes moving bodies away: from a sector's corner (within
// its action field, between the normals of the two edges) or in every
// direction from a thing that moves.
#pragma once

#include <cstdint>

#include "game/spatial/KRPoint.h"
#include "geometry/QLGeoVector2D.h"

class KRRepulsivePoint : public KRPoint {
public:
    KRRepulsivePoint() : KRPoint(static_cast<KRpointType>(kPointRepulsive | kPointEverywhere)) {}
    explicit KRRepulsivePoint(QLGeoPoint2D& position)
        : KRPoint(position, static_cast<KRpointType>(kPointRepulsive | kPointEverywhere)) {}
    KRRepulsivePoint(float inner, float width) : KRRepulsivePoint() { SetForce(inner, width); }
    KRRepulsivePoint(QLGeoPoint2D& position, float inner, float width) : KRRepulsivePoint(position) {
        SetForce(inner, width);
    }

    void SetForce(float inner, float width);
    // Repels only between the two vectors from now on.
    void SetActionField(QLGeoVector2D const& start, QLGeoVector2D const& end);

    // `distance` receives p's distance from the point. True when p lies
    // within the range and inside the action field (anywhere without one).
    bool IsDeviating(QLGeoPoint2D const& p, float& distance) const;
    // A replacement for a step of length `step` from `current` to
    // `candidate` (at `candidateDistance` from the point) for a body of
    // `radius`: the same length, turning the way the body already turned,
    // ending out of the hard zone or, in the ramp, between the current and
    // the candidate distance. False when the point gives none.
    bool ComputeDeviation(QLGeoVector2D& deviation, QLGeoVector2D const& displacement, QLGeoPoint2D const& current,
                          QLGeoPoint2D const& candidate, float step, float candidateDistance, float radius) const;

    QLGeoVector2D mFieldStart;
    QLGeoVector2D mFieldEnd;
    float mfRange = 0.0f;
    float mfRampSlope = 0.0f;
    float mfRampOffset = 0.0f;
    float mfInnerRadius = 0.0f;
    uint8_t mbReflexField = 0;  // the field spans more than a half-plane
};
