// A motion line that also pushes moving bodies away: within its inner
// distance fully, then less and less out to its range. The anti-collision
// step asks it whether a candidate position is pushed and for a
// replacement step that slides along the line.
#pragma once

#include "game/spatial/KRMotionLine.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

class KRRepulsiveLine : public KRMotionLine {
public:
    KRRepulsiveLine() { mulType |= kLineMotion | kLineRepulsive; }
    KRRepulsiveLine(float inner, float width) : KRRepulsiveLine() { SetForce(inner, width); }
    KRRepulsiveLine(QLGeoPoint2D const& first, QLGeoPoint2D const& second, float inner, float width)
        : KRRepulsiveLine(inner, width) {
        p1 = first;
        p2 = second;
    }

    void SetForce(float inner, float width);
    // The unit direction and the normal, on the side type bit 0x1 chooses.
    // Whoever sets the end points calls it.
    void InitializeNormal();

    // `distance` receives p's signed distance from the line (positive on
    // the normal's side). True when p lies within the range on a side the
    // line repels and projects onto the segment.
    bool IsDeviating(QLGeoPoint2D const& p, float& distance) const;
    // A replacement for a step of length `step` from `current` to
    // `candidate` (at signed distance `candidateDistance`) for a body of
    // `radius`: the same length, sliding along the line the way the body
    // went, pushed out of or stopped at the hard zone, or scaled in the
    // ramp. False when the line gives none.
    bool ComputeDeviation(QLGeoVector2D& deviation, QLGeoVector2D const& displacement, QLGeoPoint2D const& current,
                          QLGeoPoint2D const& candidate, float step, float candidateDistance, float radius) const;

    // The segment, then a tick of 4 along the normal from its middle.
    void Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour) override;

    float mfRange = 0.0f;
    float mfInnerDistance = 0.0f;
    float mfRampSlope = 0.0f;
    float mfRampOffset = 0.0f;
    QLGeoVector2D mNormal;
    QLGeoVector2D mDirection;
};
