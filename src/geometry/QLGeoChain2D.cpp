#include "geometry/QLGeoChain2D.h"

#include <algorithm>
#include <cmath>

void QLGeoChain2D::SortEvents(std::vector<Event>& events) {
    // Along the line, events at the same place latest first. Many events
    // are sorted; a few, or any with a NaN (from coordinates beyond float
    // range, which has no place in a sort), go one by one before the first
    // earlier event not below them, as the walk has always placed them.
    constexpr size_t kFew = 16;
    if (events.size() > kFew &&
        std::none_of(events.begin(), events.end(), [](const Event& e) { return std::isnan(e.t); })) {
        std::reverse(events.begin(), events.end());
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.t < b.t; });
        return;
    }
    for (auto last = events.begin(); last != events.end(); ++last) {
        auto at = events.begin();
        while (at != last && at->t < last->t)
            ++at;
        std::rotate(at, last, last + 1);
    }
}

QLList<QLGeoSegment2D> QLGeoChain2D::EventsToSegments(std::vector<Event>& events, const QLGeoLine2D& l, double tMin,
                                                      double tMax) {
    // A stretch of boundary along the line: touched from one side it stays
    // as it is; crossed, it counts as one crossing at the end that keeps
    // the stretch inside the neighbouring inside interval. Events are read
    // in pairs from the front; kept ones are written behind.
    size_t from = 0;
    size_t to = 0;
    while (from + 1 < events.size()) {
        if (!events[from].collinear) {
            events[to++] = events[from++];
        } else if (events[from].side == events[from + 1].side) {
            events[to++] = events[from++];
            events[to++] = events[from++];
        } else {
            // At an even place the stretch's first end stays, else its last.
            Event kept = events[to % 2 == 0 ? from : from + 1];
            kept.collinear = false;
            events[to++] = kept;
            from += 2;
        }
    }
    while (from < events.size())
        events[to++] = events[from++];
    events.resize(to);

    // An exit followed at once by an entry at the same place, or a stretch
    // between them, joins the two inside intervals.
    if (events.size() >= 3) {
        from = 1;
        to = 1;
        while (from + 1 < events.size()) {
            const bool join = events[from].point == events[from + 1].point ||
                              (events[from].collinear && events[from + 1].collinear);
            if (!join) {
                events[to++] = events[from];
                events[to++] = events[from + 1];
            }
            from += 2;
        }
        while (from < events.size())
            events[to++] = events[from++];
        events.resize(to);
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
