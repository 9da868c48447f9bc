// Paints a level's background in the pre-rendered isometric look from the
// level's own shapes, so the art agrees with the geometry: the ground by
// material, walls, fences and buildings raised from their outlines by
// their heights (lit and shaded faces, roofs, doors, windows, cast
// shadows), water with depth and a shore, rocks, trees and bushes, and a
// palette for the time of day. Map points are background pixels; a point
// at height h is drawn h pixels up the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "PictureSixteenWriter.h"

namespace scene {

struct Point {
    float x = 0, y = 0;
};
using Polygon = std::vector<Point>;

// The ground materials of the material hunk (the sound system's numbers).
enum Material : uint8_t {
    kStone = 0,  // cobbles
    kWood = 1,
    kWood2 = 2,
    kFreshGrass = 3,
    kDryGrass = 4,
    kWater = 5,
    kBush = 6,
};

// A sight obstacle: its outline on the ground and the heights of its
// vertices; its material tells trees (bush) and wooden fences apart.
struct Solid {
    Polygon outline;
    std::vector<float> bottoms, tops;
    uint8_t material = kStone;
};

struct Zone {
    uint8_t material = kStone;
    Polygon polygon;
};

struct Door {
    Point first, middle, second;
};

// A railway track along a line of points: a bed of ballast, timber
// sleepers across it and two steel rails `gauge` pixels apart.
struct Track {
    Polygon points;
    float gauge = 28;
};

struct Scene {
    uint16_t width = 0, height = 0;
    bool night = false;
    uint8_t brightness = 100;              // percent, for a night level
    std::vector<Polygon> ground;            // the walkable areas of layer 0
    std::vector<Polygon> upper;             // the walkable areas of the upper layers
    std::vector<Polygon> obstacles;         // the motion obstacles of layer 0: rocks, or bushes in a bush zone
    std::vector<Zone> zones;                // the ground's material zones
    std::vector<Solid> solids;
    std::vector<Door> doors;
    std::vector<Polygon> lifts;
    std::vector<Point> fires;               // warm light on the ground
    std::vector<Track> tracks;              // painted over the ground, under the shadows
    std::vector<Point> towers;              // the solid standing here is a water tower
    std::vector<Point> lanterns;            // an unlit lantern's top left corner
    bool dusk = false;                      // a low, warm evening light
    bool square = false;                    // seen square on: boards and stones along x and y
};

// The pixels a solid covers in the painted picture: its box and one flag a
// pixel, row by row.
struct Coverage {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

struct Painted {
    PictureSixteenWriter picture{1, 1};
    PictureSixteenWriter minimap{1, 1};
    std::vector<Coverage> solids;  // one for each of the scene's solids
};

Painted Paint(const Scene& scene, uint16_t minimapWidth, uint16_t minimapHeight);

}  // namespace scene
