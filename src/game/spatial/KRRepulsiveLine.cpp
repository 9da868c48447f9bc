/*
 * Pushes moving bodies away from a motion line by replacing their steps. SetForce prepares the
 * ramp and InitializeNormal the unit axes, so both must have run before a step is tested.
 * IsDeviating yields the kind of signed distance that ComputeDeviation takes for the candidate and
 * turns into one move across the line and one along it.
 */
#include "game/spatial/KRRepulsiveLine.h"

#include <cmath>

void KRRepulsiveLine::SetForce(float inner, float width) {
    mfRange = inner + width;
    mfInnerDistance = inner;
    // The ramp is 0 at the inner distance and 1 at the range: inner 10 and width 20 give slope
    // 0.05 and offset -0.5, so distance 20 yields 0.5.
    mfRampSlope = 1.0f / (mfRange - inner);
    mfRampOffset = -mfRampSlope * inner;
}

void KRRepulsiveLine::InitializeNormal() {
    mDirection = (p2 - p1).GetNormalized();
    mNormal = mDirection.GetNormal((mulType & kLineNormalSide) != 0);
}

bool KRRepulsiveLine::IsDeviating(QLGeoPoint2D const& p, float& distance) const {
    distance = (p - p1) * mNormal;
    return ((mulType & kLineTwoSided) != 0 || distance >= 0.0f) && std::fabs(distance) < mfRange && IsBetween(p);
}

bool KRRepulsiveLine::ComputeDeviation(QLGeoVector2D& deviation, QLGeoVector2D const& displacement,
                                       QLGeoPoint2D const& current, QLGeoPoint2D const& candidate, float step,
                                       float candidateDistance, float radius) const {
    const float h = (current - p1) * mNormal;
    const float c = candidateDistance;
    const float o = mfInnerDistance + radius;
    // q is the move against the normal, so the body ends at signed distance h - q.
    double q = 0.0;
    if (c > 0.0f) {
        if (c < o) {
            // Inside the hard zone: push out at 95 % of the step, or stop on its edge.
            q = h < o ? -0.95 * step : static_cast<double>(h) - o;
        } else if (c < mfRange + radius) {
            // At t = 0 the body keeps its current distance, at t = 1 it gets the candidate's.
            const double t = (static_cast<double>(c) - radius) * mfRampSlope + mfRampOffset;
            q = h - ((1.0 - t) * h + static_cast<double>(c) * t);
        } else {
            return false;
        }
    } else {
        if (c > -o) {
            q = h > -o ? 0.95 * step : static_cast<double>(h) + o;
        } else if (-c < mfRange + radius) {
            const double t = (-static_cast<double>(c) - radius) * mfRampSlope + mfRampOffset;
            q = h - ((1.0 - t) * h + static_cast<double>(c) * t);
        } else {
            return false;
        }
    }
    // A larger q does not fit in the step and would make the root's argument negative.
    if (std::fabs(q) > step) return false;
    const float stepSquared = step * step;
    const double w = std::sqrt(stepSquared - q * q);
    const QLGeoVector2D n(mNormal), d(mDirection);
    if (displacement * mDirection > 0.0f) {
        deviation = QLGeoVector2D(static_cast<float>(-q * n.x + w * d.x), static_cast<float>(-q * n.y + w * d.y));
    } else {
        deviation = QLGeoVector2D(static_cast<float>(-(q * n.x + w * d.x)), static_cast<float>(-(q * n.y + w * d.y)));
    }
    return true;
}

void KRRepulsiveLine::Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour) {
    DrawClipped(manager, *this, viewBox, zoom, colour);
    const QLGeoPoint2D middle = (p1 + QLGeoVector2D(p2)) * 0.5f;
    DrawClipped(manager, QLGeoSegment2D(middle, middle + 4.0f * mNormal), viewBox, zoom, colour);
}
