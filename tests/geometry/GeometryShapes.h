// Builders for the poly-line and polygon tests: any storage form from a
// list of points, and a readable dump of a chain for failure messages.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/QLGeoPoint2D.h"

template <class Chain>
Chain MakeChain(std::initializer_list<QLGeoPoint2D> points) {
    Chain chain;
    for (const QLGeoPoint2D& p : points)
        chain.AddLast(p);
    return chain;
}

template <class Chain>
std::vector<QLGeoPoint2D> PointsOf(const Chain& chain) {
    std::vector<QLGeoPoint2D> points;
    for (unsigned i = 0; i < chain.Size(); ++i)
        points.push_back(chain.Get(i));
    return points;
}

template <class Chain>
::testing::AssertionResult HasPoints(const Chain& chain, std::initializer_list<QLGeoPoint2D> expected) {
    const std::vector<QLGeoPoint2D> actual = PointsOf(chain);
    const std::vector<QLGeoPoint2D> wanted(expected);
    if (actual == wanted)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "got";
    for (const QLGeoPoint2D& p : actual)
        text << " (" << p.x << ", " << p.y << ")";
    text << ", expected";
    for (const QLGeoPoint2D& p : wanted)
        text << " (" << p.x << ", " << p.y << ")";
    return ::testing::AssertionFailure() << text.str();
}

// The same ring of points, starting anywhere: clips start where the
// algorithm's walk happens to produce the first point.
template <class Chain>
::testing::AssertionResult SameRing(const Chain& chain, std::initializer_list<QLGeoPoint2D> expected) {
    const std::vector<QLGeoPoint2D> actual = PointsOf(chain);
    const std::vector<QLGeoPoint2D> wanted(expected);
    if (actual.size() == wanted.size()) {
        for (size_t shift = 0; shift < wanted.size() || wanted.empty(); ++shift) {
            bool same = true;
            for (size_t i = 0; same && i < wanted.size(); ++i)
                same = actual[(i + shift) % actual.size()] == wanted[i];
            if (same)
                return ::testing::AssertionSuccess();
            if (wanted.empty())
                break;
        }
    }
    return HasPoints(chain, expected);
}
