// Shared helpers of the geometry tests: exact point checks and the log
// capture used to read QLError reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "geometry/QLGeoPoint2D.h"

inline ::testing::AssertionResult SamePoint(const QLGeoPoint2D& actual, float x, float y) {
    if (actual.x == x && actual.y == y)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of (" << x << ", " << y
                                         << ")";
}

