/*
 * Keeps moving bodies off a point by choosing how far from it their step should end. SetForce
 * shapes the ring in which the push fades, and SetActionField narrows the directions it covers.
 * IsDeviating measures a position's distance and tests it; ComputeDeviation derives a target
 * distance q from such a measure and finds the step of unchanged length that ends there.
 */
#include "game/spatial/KRRepulsivePoint.h"

#include <cmath>

void KRRepulsivePoint::SetForce(float inner, float width) {
    mfInnerRadius = inner;
    mfRange = inner + width;
    mfRampSlope = 1.0f / (mfRange - inner);
    mfRampOffset = -mfRampSlope * inner;
}

void KRRepulsivePoint::SetActionField(QLGeoVector2D const& start, QLGeoVector2D const& end) {
    mulType &= ~static_cast<uint32_t>(kPointEverywhere);
    mFieldStart = start;
    mFieldEnd = end;
    mbReflexField = start.Det(end) < 0.0f ? 1 : 0;
}

bool KRRepulsivePoint::IsDeviating(QLGeoPoint2D const& p, float& distance) const {
    const QLGeoVector2D v = p - *this;
    distance = v.Norm();
    if (distance > mfRange) return false;
    if (mulType & kPointEverywhere) return true;
    const float a = mFieldStart.Det(v);
    const float b = mFieldEnd.Det(v);
    // A reflex field is tested by its gap. In both forms the start edge belongs to the field and
    // the end edge does not.
    if (mbReflexField) return !(a < 0.0f && b >= 0.0f);
    return a >= 0.0f && b < 0.0f;
}

bool KRRepulsivePoint::ComputeDeviation(QLGeoVector2D& deviation, QLGeoVector2D const& displacement,
                                        QLGeoPoint2D const& current, QLGeoPoint2D const& candidate, float step,
                                        float candidateDistance, float radius) const {
    const float c = candidateDistance;
    const QLGeoVector2D toPoint = *this - current;
    const double e = std::sqrt(static_cast<double>(toPoint.x) * toPoint.x + static_cast<double>(toPoint.y) * toPoint.y);
    double q = 0.0;
    if (c - radius - mfInnerRadius < 0.0f) {
        // The candidate is in the hard zone: a step further out than the
        // nearer of the two when the body is in it already, else onto its edge.
        if (e - radius - mfInnerRadius < 0.0)
            q = 0.99 * step + (c > e ? e : c);
        else
            q = static_cast<double>(mfInnerRadius) + radius;
    } else if (c - radius - mfRange < 0.0f) {
        const double t = (static_cast<double>(c) - radius) * mfRampSlope + mfRampOffset;
        // With inner 10, width 20, radius 5 and c = 25, t is 0.5, so e = 29 gives q = 27.
        q = (1.0 - t) * e + c * t;
    } else {
        return false;
    }
    if (e < 1e-15) return false;
    const double ox = toPoint.x / e, oy = toPoint.y / e;
    const float stepSquared = step * step;
    const float qf = static_cast<float>(q);
    // By the law of cosines, u is the part of the step towards the point: step 5 with e = q = 20
    // gives 0.625.
    const double u = ((stepSquared - qf * qf) / e + e) * 0.5;
    // No step of this length can end at distance q.
    if (std::fabs(u) > step) return false;
    const double w = std::sqrt(stepSquared - u * u);
    const QLGeoVector2D o(static_cast<float>(ox), static_cast<float>(oy));
    if (displacement.Det(o) > 0.0f)
        deviation = QLGeoVector2D(static_cast<float>(u * ox + w * oy), static_cast<float>(u * oy - w * ox));
    else
        deviation = QLGeoVector2D(static_cast<float>(u * ox - w * oy), static_cast<float>(u * oy + w * ox));
    return true;
}
