// Shared helpers of the geometry tests: exact point checks and the log
// capture used to read QLError reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLGeoPoint2D.h"

inline ::testing::AssertionResult SamePoint(const QLGeoPoint2D& actual, float x, float y) {
    if (actual.x == x && actual.y == y)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of (" << x << ", " << y
                                         << ")";
}

// Collects the lines QLError logs while it is alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Lines() const { return mLines; }

private:
    std::vector<std::string> mLines;
};
