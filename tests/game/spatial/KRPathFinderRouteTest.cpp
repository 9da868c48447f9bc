// The search's answers recorded before it was made faster, compared after:
// every request on the large obstacle field (bench_pathfinder's level) and
// on the small square level gives the same result and the same points, bit
// for bit, and the swept-box test gives the same answers for a table of
// corridors. Set VARDELLO_RECORD_ROUTES to a file name to write the table
// anew (only from code whose routes are known good).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ObstacleFieldLevel.h"
#include "ObstacleFieldRoutes.h"
#include "PathFinderTestSupport.h"

namespace {

// One search's result: found, the number of points and a hash of their
// bits (FNV-1a, 64 bits).
std::string RouteDigest(int found) {
    uint64_t hash = 14695981039346656037ull;
    const QLGeoPolyLine2DList& path = KRPathFinder::mPath;
    for (unsigned i = 0; i < path.Size(); ++i)
        for (float f : {path.Get(i).x, path.Get(i).y}) {
            uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xFF;
                hash *= 1099511628211ull;
            }
        }
    char line[64];
    std::snprintf(line, sizeof line, "%d %u %016" PRIx64, found, path.Size(), hash);
    return line;
}

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Recorder {
    // Compares with the recorded table, or keeps the lines to write it.
    void Check(const char* table, const char* name, const std::vector<std::string>& lines) {
        if (std::getenv("VARDELLO_RECORD_ROUTES") != nullptr) {
            out << "inline constexpr char " << name << "[] = R\"(\n";
            for (const std::string& line : lines) out << line << "\n";
            out << ")\";\n";
            return;
        }
        const std::vector<std::string> recorded = Lines(table);
        ASSERT_EQ(recorded.size(), lines.size()) << name;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], recorded[i]) << name << ", entry " << i;
    }
    ~Recorder() {
        if (const char* file = std::getenv("VARDELLO_RECORD_ROUTES")) std::ofstream(file) << out.str();
    }
    std::ostringstream out;
};

TEST(KRPathFinderRouteTest, EveryRequestGivesTheRecordedRoute) {
    Recorder recorder;
    {
        ObstacleFieldLevel level;
        KRPathFinder::mbSearchExtracted = false;
        KRPathFinder::SetNumberOfAttempts(1);
        std::vector<std::string> routes;
        for (const ObstacleFieldLevel::Request& r : level.requests)
            routes.push_back(RouteDigest(KRPathFinder::FindPath(r.layer, 0, 0, r.start, r.goal)));
        // More attempts search on past the first end found.
        KRPathFinder::SetNumberOfAttempts(3);
        for (size_t i = 0; i < level.requests.size(); i += 4) {
            const ObstacleFieldLevel::Request& r = level.requests[i];
            routes.push_back(RouteDigest(KRPathFinder::FindPath(r.layer, 0, 0, r.start, r.goal)));
        }
        KRPathFinder::SetNumberOfAttempts(1);
        recorder.Check(kObstacleFieldRoutes, "kObstacleFieldRoutes", routes);

        // Corridors of every direction (a quarter horizontal, a quarter
        // vertical, a quarter short), some leaving the map, for two body
        // sizes; one bit each.
        ObstacleFieldLevel::Random random;
        std::vector<std::string> reach;
        std::string bits;
        for (int i = 0; i < 4000; ++i) {
            KRPathFinder::muwCurrentLayer = static_cast<uint16_t>(i % 3);
            KRPathFinder::mCurrentHalfDiagonal = i % 5 == 0 ? QLGeoVector2D(20, 5) : QLGeoVector2D(10, 10);
            QLGeoPoint2D a = random.Point(4300, -100);
            QLGeoPoint2D b = random.Point(4300, -100);
            if (i % 4 == 1) b.y = a.y;
            if (i % 4 == 2) b.x = a.x;
            if (i % 4 == 3) {
                const QLGeoPoint2D step = random.Point(400, -200);
                b = a + QLGeoVector2D(step.x, step.y);
            }
            if (i % 97 == 0) b = a;
            bits += KRPathFinder::IsReachableGrid(a, b) ? '1' : '0';
            if (bits.size() == 100) reach.push_back(bits), bits.clear();
        }
        KRPathFinder::mCurrentHalfDiagonal = QLGeoVector2D(10, 10);
        recorder.Check(kObstacleFieldReach, "kObstacleFieldReach", reach);
    }
    {
        // The square level: starts and goals anywhere, inside the obstacle
        // and its walls too, searched plainly and as extracted.
        PathTest::Level level;
        KRPathFinder::SetNumberOfAttempts(1);
        ObstacleFieldLevel::Random random;
        std::vector<std::string> routes;
        for (int i = 0; i < 300; ++i) {
            KRPathFinder::mbSearchExtracted = i % 3 == 0;
            const QLGeoPoint2D start = random.Point(512);
            const QLGeoPoint2D goal = random.Point(512);
            routes.push_back(RouteDigest(KRPathFinder::FindPath(0, 0, 0, start, goal)));
        }
        KRPathFinder::mbSearchExtracted = false;
        recorder.Check(kSquareLevelRoutes, "kSquareLevelRoutes", routes);
    }
}

}  // namespace
