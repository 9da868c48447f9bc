#include "geometry/QLGeoChain2D.h"

void QLGeoChain2D::InsertEvent(std::vector<Event>& events, const Event& event) {
    auto at = events.begin();
    while (at != events.end() && at->t < event.t)
        ++at;
    events.insert(at, event);
}

QLList<QLGeoSegment2D> QLGeoChain2D::EventsToSegments(std::vector<Event>& events, const QLGeoLine2D& l, double tMin,
                                                      double tMax) {
    // A stretch of boundary along the line: touched from one side it stays
    // as it is; crossed, it counts as one crossing at the end that keeps
    // the stretch inside the neighbouring inside interval.
    for (size_t k = 0; k + 1 < events.size();) {
        if (!events[k].collinear) {
            ++k;
            continue;
        }
        if (events[k].side == events[k + 1].side) {
            k += 2;
            continue;
        }
        events.erase(events.begin() + static_cast<std::ptrdiff_t>(k % 2 == 0 ? k + 1 : k));
        events[k].collinear = false;
        ++k;
    }

    // An exit followed at once by an entry at the same place, or a stretch
    // between them, joins the two inside intervals.
    if (events.size() >= 3) {
        for (size_t j = 1; j + 1 < events.size();) {
            if (events[j].point == events[j + 1].point || (events[j].collinear && events[j + 1].collinear))
                events.erase(events.begin() + static_cast<std::ptrdiff_t>(j),
                             events.begin() + static_cast<std::ptrdiff_t>(j) + 2);
            else
                j += 2;
        }
    }

    QLList<QLGeoSegment2D> result;
    for (size_t k = 0; k + 1 < events.size(); k += 2) {
        QLGeoPoint2D start = events[k].point;
        double tStart = events[k].t;
        QLGeoPoint2D end = events[k + 1].point;
        double tEnd = events[k + 1].t;
        if (tStart < tMin) {
            start = l.p1;
            tStart = tMin;
        }
        if (tEnd > tMax) {
            end = l.p2;
            tEnd = tMax;
        }
        if (tEnd >= tStart)
            result.InsertLast(QLGeoSegment2D(start, end));
    }
    return result;
}

QLList<QLGeoIntersection2D> QLGeoChain2D::SegmentsToIntersections(const QLList<QLGeoSegment2D>& segments) {
    QLList<QLGeoIntersection2D> result;
    for (const QLGeoSegment2D& s : segments) {
        if (s.p1 == s.p2)
            result.InsertLast(QLGeoIntersection2D(s.p1));
        else
            result.InsertLast(QLGeoIntersection2D(s));
    }
    return result;
}

QLList<QLGeoIntersection2D> QLGeoChain2D::FragmentsToIntersections(
    const QLListAutoDelete<QLGeoPolyLine2DList*>& fragments, const QLList<unsigned int>& indices) {
    const uint16_t firstIndex = indices.IsEmpty() ? 0 : static_cast<uint16_t>(indices[0]);
    QLList<QLGeoIntersection2D> result;
    for (const QLGeoPolyLine2DList* fragment : fragments) {
        QLGeoIntersection2D r;
        const unsigned size = fragment != nullptr ? fragment->Size() : 0;
        if (size == 1 || (size == 2 && fragment->Get(0) == fragment->Get(1)))
            r.SetPoint(fragment->Get(0));
        else if (size == 2)
            r.SetSegment(QLGeoSegment2D(fragment->Get(0), fragment->Get(1)));
        else if (size > 2)
            r.SetPolyLine(*fragment);
        r.SetFirstIndex(firstIndex);
        result.InsertLast(r);
    }
    return result;
}

void QLGeoChain2D::ClipAgainstHalfplane(const QLGeoPolygon2DList& input, const QLGeoVector2D& normal,
                                        const QLGeoPoint2D& point, QLGeoPolygon2DList& output) {
    // Read the input first: output may be the input itself.
    const unsigned n = input.Size();
    std::vector<QLGeoPoint2D> vertices;
    vertices.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        vertices.push_back(input.Get(i));
    output.Delete();
    if (n == 0)
        return;

    auto crossing = [](const QLGeoPoint2D& w, const QLGeoPoint2D& c, float sW, float sC) {
        const double f = -static_cast<double>(sW) / static_cast<double>(sC - sW);
        return QLGeoPoint2D(w.x + static_cast<float>((c.x - w.x) * f), w.y + static_cast<float>((c.y - w.y) * f));
    };
    QLGeoPoint2D w = vertices[n - 1];
    float sW = normal * (w - point);
    for (const QLGeoPoint2D& c : vertices) {
        const float sC = normal * (c - point);
        if (sC > 0.0f) {
            if (sW < 0.0f)
                output.AddLast(crossing(w, c, sW, sC));
            output.AddLast(c);
        } else if (sC < 0.0f) {
            if (sW > 0.0f)
                output.AddLast(crossing(w, c, sW, sC));
        } else {
            output.AddLast(c);  // on the line: written once
        }
        w = c;
        sW = sC;
    }
}
