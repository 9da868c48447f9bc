#include "ScenePainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace scene {
namespace {

// Plain, so that a large picture of them is cleared at once.
struct Colour {
    float r, g, b;
};
Colour operator*(Colour c, float f) { return {c.r * f, c.g * f, c.b * f}; }
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour Mix(Colour a, Colour b, float t) { return a * (1.0f - t) + b * t; }

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}
float Random(int x, int y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xFFFF) / 65535.0f; }

// A tileable fractal noise, 0 to 1, sampled bilinearly: one table for the
// whole picture keeps painting fast.
class Noise {
public:
    Noise() {
        constexpr int kSize = 256;
        std::vector<float> base(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) mTable[y * kSize + x] = 0;
        float amplitude = 0.5f, total = 0;
        for (int cell : {16, 8, 4, 2}) {
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const int cx = x / cell, cy = y / cell, cells = kSize / cell;
                    float fx = static_cast<float>(x % cell) / cell, fy = static_cast<float>(y % cell) / cell;
                    fx = fx * fx * (3 - 2 * fx);
                    fy = fy * fy * (3 - 2 * fy);
                    auto v = [&](int i, int j) { return Random((cx + i) % cells, (cy + j) % cells, cell); };
                    base[y * kSize + x] = (v(0, 0) * (1 - fx) + v(1, 0) * fx) * (1 - fy) + (v(0, 1) * (1 - fx) + v(1, 1) * fx) * fy;
                }
            for (int i = 0; i < kSize * kSize; ++i) mTable[i] += base[i] * amplitude;
            total += amplitude;
            amplitude *= 0.7f;
        }
        // Spread evenly over 0 to 1 by rank, so a threshold picks the share
        // of the ground it says.
        std::vector<int> order(mTable.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return mTable[a] < mTable[b]; });
        for (size_t rank = 0; rank < order.size(); ++rank)
            mTable[order[rank]] = static_cast<float>(rank) / static_cast<float>(order.size() - 1);
        (void)total;
    }
    float At(float x, float y) const {
        const float fx = std::floor(x), fy = std::floor(y);
        const int ix = static_cast<int>(fx) & 255, iy = static_cast<int>(fy) & 255;
        const float tx = x - fx, ty = y - fy;
        const int jx = (ix + 1) & 255, jy = (iy + 1) & 255;
        const float a = mTable[iy * 256 + ix], b = mTable[iy * 256 + jx];
        const float c = mTable[jy * 256 + ix], d = mTable[jy * 256 + jx];
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }

private:
    std::array<float, 256 * 256> mTable{};
};

const Noise& TheNoise() {
    static const Noise noise;
    return noise;
}
float N(float x, float y) { return TheNoise().At(x, y); }

// Even-odd scan of a polygon at pixel centres, calling f(x, y) inside.
template <class F>
void Scan(const Polygon& polygon, int width, int height, F&& f) {
    if (polygon.size() < 3) return;
    float top = 1e9f, bottom = -1e9f;
    for (const Point& p : polygon) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    const int y0 = std::max(0, static_cast<int>(std::floor(top))), y1 = std::min(height - 1, static_cast<int>(std::ceil(bottom)));
    std::vector<float> crossings;
    for (int y = y0; y <= y1; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        crossings.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point& a = polygon[i];
            const Point& b = polygon[(i + 1) % polygon.size()];
            if ((a.y <= cy) == (b.y <= cy)) continue;
            crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5f)));
            const int to = std::min(width - 1, static_cast<int>(std::ceil(crossings[i + 1] - 0.5f)) - 1);
            for (int x = from; x <= to; ++x) f(x, y);
        }
    }
}

float SignedArea(const Polygon& p) {
    float area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

float Perimeter(const Polygon& p) {
    float length = 0;
    for (size_t i = 0; i < p.size(); ++i)
        length += std::hypot(p[(i + 1) % p.size()].x - p[i].x, p[(i + 1) % p.size()].y - p[i].y);
    return length;
}

bool Inside(const Polygon& polygon, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Two-pass chamfer distance (in pixels) to the nearest pixel where `inside`
// differs, for the pixels where it is set.
std::vector<float> Distance(const std::vector<uint8_t>& inside, int w, int h, float cap) {
    std::vector<float> d(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) d[i] = inside[i] ? cap : 0.0f;
    auto relax = [&](int x, int y, int dx, int dy, float cost) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
        float& here = d[static_cast<size_t>(y) * w + x];
        here = std::min(here, d[static_cast<size_t>(ny) * w + nx] + cost);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside[static_cast<size_t>(y) * w + x]) {
                relax(x, y, -1, 0, 1), relax(x, y, 0, -1, 1), relax(x, y, -1, -1, 1.414f), relax(x, y, 1, -1, 1.414f);
            }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x)
            if (inside[static_cast<size_t>(y) * w + x]) {
                relax(x, y, 1, 0, 1), relax(x, y, 0, 1, 1), relax(x, y, 1, 1, 1.414f), relax(x, y, -1, 1, 1.414f);
            }
    return d;
}

// Separable box blur, `passes` times.
void Blur(std::vector<float>& v, int w, int h, int radius, int passes) {
    std::vector<float> line(static_cast<size_t>(std::max(w, h)));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            float* row = &v[static_cast<size_t>(y) * w];
            float sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += row[std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                line[x] = sum * scale;
                sum += row[std::min(x + radius + 1, w - 1)] - row[std::max(x - radius, 0)];
            }
            std::copy(line.begin(), line.begin() + w, row);
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += v[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + x];
            for (int y = 0; y < h; ++y) {
                line[y] = sum * scale;
                sum += v[static_cast<size_t>(std::min(y + radius + 1, h - 1)) * w + x] -
                       v[static_cast<size_t>(std::max(y - radius, 0)) * w + x];
            }
            for (int y = 0; y < h; ++y) v[static_cast<size_t>(y) * w + x] = line[y];
        }
    }
}

// The isometric grid's axes: s runs down-right (2, 1), t up-right (2, -1),
// one unit a pixel step of x.
// A level seen square on lays its boards and stones along the picture's
// axes instead (s down, t across).
bool gSquareGround = false;
float AxisS(float x, float y) { return gSquareGround ? y * 1.6f : (x + 2 * y) / 2; }
float AxisT(float x, float y) { return gSquareGround ? x : (x - 2 * y) / 2; }

// Ground textures in the day's colours; the night grade comes after.
enum Ground : uint8_t { kWild = 10, kEarth = 11 };

Colour Cobbles(float x, float y) {
    const float s = AxisS(x, y) / 9.0f, t = AxisT(x, y) / 9.0f;
    const float row = std::floor(t);
    const float shifted = s + (static_cast<int>(row) & 1 ? 0.5f : 0.0f);
    const float column = std::floor(shifted);
    const float fs = shifted - column, ft = t - row;
    const float edge = std::min(std::min(fs, 1 - fs) * 1.6f, std::min(ft, 1 - ft) * 2.2f);
    const int cs = static_cast<int>(column), ct = static_cast<int>(row);
    const float tint = 0.78f + 0.34f * Random(cs, ct, 7);
    const Colour stone = Mix(Colour{126, 120, 110}, Colour{118, 110, 92}, Random(cs, ct, 8)) * tint;
    const Colour mortar{58, 54, 46};
    if (edge < 0.12f) return mortar * (0.85f + 0.3f * N(x * 0.5f, y * 0.5f));
    // Rounded: lit towards the upper left, darker towards the lower right.
    const float bevel = 1.0f + 0.30f * (0.5f - fs) + 0.22f * (ft - 0.5f);
    const float rim = std::min(1.0f, (edge - 0.12f) * 6.0f);
    return Mix(mortar, stone * bevel * (0.9f + 0.2f * N(x * 0.7f, y * 0.7f)), rim);
}

Colour Planks(float x, float y, bool dark) {
    const float s = AxisS(x, y) / 7.0f, t = AxisT(x, y);
    const int board = static_cast<int>(std::floor(s));
    const float along = t + Random(board, 0, 11) * 90.0f;
    const int piece = static_cast<int>(std::floor(along / 90.0f));
    const float fs = s - std::floor(s), ft = along / 90.0f - std::floor(along / 90.0f);
    const Colour base = dark ? Colour{104, 74, 48} : Colour{138, 100, 62};
    const float tint = 0.82f + 0.3f * Random(board, piece, 12);
    const float grain = 0.85f + 0.3f * N(t * 0.05f + board * 17.0f, s * 3.0f);
    if (fs < 0.12f || ft * 90.0f < 1.5f) return base * 0.45f;
    return base * tint * grain * (fs < 0.25f ? 1.1f : 1.0f);
}

Colour Grass(float x, float y, bool wild) {
    const float patch = N(x / 23.0f, y / 23.0f), fine = N(x / 4.0f + 50, y / 4.0f);
    const float blade = N(x * 0.8f + 90, y * 0.45f);
    Colour c = Mix(Colour{54, 92, 40}, Colour{92, 108, 48}, patch * patch);
    if (wild) c = Mix(c, Colour{70, 80, 44}, 0.35f * N(x / 9.0f + 7, y / 9.0f));
    c = c * (0.74f + 0.34f * fine) * (0.86f + 0.28f * blade);
    // Darker clumps where the grass grows thick.
    const float clump = N(x / 7.0f + 20, y / 5.0f + 3);
    if (clump > 0.7f) c = c * (1.0f - (clump - 0.7f) * 1.2f);
    return c;
}

Colour Earth(float x, float y);

Colour DryGrass(float x, float y) {
    const float patch = N(x / 19.0f + 31, y / 19.0f), streak = N(x * 0.8f + 13, y * 0.4f);
    const float earth = N(x / 11.0f + 3, y / 11.0f + 60);
    Colour c = Mix(Colour{130, 114, 72}, Colour{92, 96, 56}, patch) * (0.7f + 0.5f * streak);
    return earth > 0.68f ? Mix(c, Earth(x, y), 0.7f) : c;
}

Colour Earth(float x, float y) {
    const float patch = N(x / 31.0f + 70, y / 31.0f + 11), fine = N(x / 3.0f + 5, y / 3.0f + 9);
    Colour c = Mix(Colour{112, 88, 60}, Colour{132, 106, 72}, patch) * (0.8f + 0.3f * fine);
    // Wheel-worn darker streaks along the grid, and pebbles.
    c = c * (0.92f + 0.12f * N(AxisS(x, y) / 40.0f, AxisT(x, y) / 3.0f));
    const int cx = static_cast<int>(std::floor(x / 7)), cy = static_cast<int>(std::floor(y / 7));
    if (Random(cx, cy, 31) > 0.9f) {
        const float px = cx * 7 + 1.5f + 4 * Random(cx, cy, 32), py = cy * 7 + 1.5f + 4 * Random(cx, cy, 33);
        const float d = std::hypot(x - px, (y - py) * 1.4f);
        if (d < 1.6f) return Colour{124, 114, 98} * (y < py ? 1.1f : 0.75f);
    }
    return c;
}

Colour GroundTexture(uint8_t kind, float x, float y) {
    switch (kind) {
        case kStone: return Cobbles(x, y);
        case kWood: return Planks(x, y, false);
        case kWood2: return Planks(x, y, true);
        case kFreshGrass: return Grass(x, y, false);
        case kDryGrass: return DryGrass(x, y);
        case kBush: return Grass(x, y, true) * 0.8f;
        case kEarth: return Earth(x, y);
        case kWater: return Colour{70, 74, 62};  // the bed; the water is laid over it
        default: return Grass(x, y, true);
    }
}

// The light: from the left and the front; faces turned that way are lit.
constexpr float kLightX = -0.8f, kLightY = 0.6f;
// The ground offset of a cast shadow per pixel of height.
constexpr float kShadowX = 0.9f, kShadowY = 0.22f;

struct Picture {
    int w = 0, h = 0;
    std::vector<Colour> pixels;
    // Light added after the night grade: windows and fires, a few pixels.
    std::unordered_map<size_t, Colour> glow;
    Colour& At(int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; }
    void Glow(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            Colour& g = glow.try_emplace(static_cast<size_t>(y) * w + x, Colour{0, 0, 0}).first->second;
            g = g + c;
        }
    }
};

// A soft round light on the ground (squashed for the isometric view).
void GroundGlow(Picture& picture, Point at, float radius, Colour c) {
    for (int y = static_cast<int>(at.y - radius / 2); y <= static_cast<int>(at.y + radius / 2); ++y)
        for (int x = static_cast<int>(at.x - radius); x <= static_cast<int>(at.x + radius); ++x) {
            const float d = std::hypot((x - at.x) / radius, (y - at.y) * 2 / radius);
            if (d < 1) picture.Glow(x, y, c * ((1 - d) * (1 - d)));
        }
}

enum class Look { kWall, kFence, kBuilding, kTree };

Look LookOf(const Solid& solid) {
    if (solid.material == kBush) return Look::kTree;
    const float thickness = std::fabs(SignedArea(solid.outline)) / std::max(1.0f, Perimeter(solid.outline) / 2);
    const float top = *std::max_element(solid.tops.begin(), solid.tops.end());
    if (thickness < 30) return top < 45 || solid.material == kWood || solid.material == kWood2 ? Look::kFence : Look::kWall;
    return Look::kBuilding;
}

struct DoorOnFace {
    float centre = 0;  // along the face
};

// A vertical face's colour at `along` (pixels along its ground edge) and
// `z` (pixels up from its foot), before lighting.
Colour FaceTexture(Look look, float along, float z, float length, float height, bool& window, uint32_t seed) {
    window = false;
    switch (look) {
        case Look::kFence: {
            const int board = static_cast<int>(std::floor(along / 9));
            const float fa = along / 9 - board;
            const Colour wood = Colour{112, 82, 52} * (0.8f + 0.35f * Random(board, 0, seed));
            if (fa < 0.12f) return wood * 0.4f;
            if (std::fabs(z - height * 0.3f) < 2.5f || std::fabs(z - height * 0.75f) < 2.5f) return wood * 0.7f;
            return wood * (0.85f + 0.25f * N(along * 0.3f, z * 0.05f + board));
        }
        case Look::kWall: {
            const int course = static_cast<int>(std::floor(z / 13));
            const float shifted = along + (course & 1 ? 14 : 0);
            const int block = static_cast<int>(std::floor(shifted / 28));
            const float fz = z / 13 - course, fa = shifted / 28 - block;
            const Colour stone = Mix(Colour{132, 122, 106}, Colour{112, 108, 100}, Random(block, course, seed)) *
                                 (0.8f + 0.3f * Random(block, course, seed + 1));
            if (fz < 0.14f || fa < 0.06f) return Colour{64, 60, 52};
            const float moss = z < 14 ? (1 - z / 14) * N(along * 0.2f, z * 0.2f) : 0;
            return Mix(stone * (0.88f + 0.24f * N(along * 0.25f, z * 0.25f)) * (fz > 0.8f ? 1.08f : 1.0f),
                       Colour{70, 86, 50}, moss * 0.6f);
        }
        case Look::kBuilding: {
            if (z < 16) {  // a stone plinth
                const int block = static_cast<int>(std::floor((along + (z < 8 ? 0 : 11)) / 22));
                const float fa = (along + (z < 8 ? 0 : 11)) / 22 - block;
                if (fa < 0.07f || std::fabs(z - 8) < 1) return Colour{60, 56, 50};
                return Colour{118, 112, 102} * (0.8f + 0.3f * Random(block, z < 8, seed));
            }
            // Timber corner posts and a beam under the eaves.
            if (along < 6 || along > length - 6 || z > height - 9 || std::fabs(z - 17) < 1.5f)
                return Colour{82, 58, 38} * (0.85f + 0.2f * N(along * 0.4f, z * 0.1f));
            // Windows every 64 pixels, above the door's height.
            const float slot = std::fmod(along - 8, 64.0f);
            const float sill = height * 0.42f;
            if (length > 70 && along > 28 && along < length - 28 && slot > 24 && slot < 44 && z > sill && z < sill + 30) {
                const float wz = z - sill, wa = slot - 24;
                if (wz < 2 || wz > 28 || wa < 2 || wa > 18) return Colour{70, 50, 32};  // the frame
                if (std::fabs(wa - 10) < 1 || std::fabs(wz - 15) < 1) return Colour{50, 36, 24};  // the bars
                window = true;
                return Colour{40, 40, 46};
            }
            const float stain = N(along * 0.04f + seed, z * 0.04f);
            return Mix(Colour{182, 170, 146}, Colour{150, 140, 118}, stain) * (0.92f + 0.12f * N(along * 0.5f, z * 0.5f));
        }
        case Look::kTree: break;
    }
    return {};
}

Colour DoorTexture(float along, float z, float width, float height) {
    const float fa = along / width;
    if (z > height - 3 || fa < 0.07f || fa > 0.93f) return Colour{66, 62, 56};  // the frame
    if (std::fabs(z - height * 0.25f) < 2 || std::fabs(z - height * 0.72f) < 2) return Colour{46, 46, 50};  // iron bands
    const float board = along / 8 - std::floor(along / 8);
    const Colour wood{96, 64, 40};
    if (board < 0.12f) return wood * 0.5f;
    return wood * (0.85f + 0.25f * N(along * 0.5f, z * 0.06f));
}

Colour RoofTexture(float x, float y, bool planks, bool tiles) {
    if (planks) return Planks(x, y, true) * 0.95f;
    if (!tiles) return Colour{150, 140, 124} * (0.85f + 0.25f * N(x * 0.3f, y * 0.3f));  // a wall's coping
    const float t = AxisT(x, y) / 8, s = AxisS(x, y) / 11;
    const float row = std::floor(t), fs = s + (static_cast<int>(row) & 1 ? 0.5f : 0) - std::floor(s + (static_cast<int>(row) & 1 ? 0.5f : 0));
    const float ft = t - row;
    const Colour tile = Colour{150, 72, 52} * (0.82f + 0.3f * Random(static_cast<int>(std::floor(s)), static_cast<int>(row), 41));
    if (ft < 0.15f || fs < 0.08f) return tile * 0.5f;
    return tile * (0.8f + 0.3f * ft);
}

struct Drawable {
    float front = 0;  // the largest ground y: drawn from the back to the front
    std::function<void()> draw;
};

class Painter {
public:
    Painter(const Scene& scene) : mScene(scene) {
        gSquareGround = scene.square;
        mPicture.w = scene.width, mPicture.h = scene.height;
        mPicture.pixels.resize(static_cast<size_t>(scene.width) * scene.height);
        mCoverage.resize(scene.solids.size());
    }

    Painted Run(uint16_t minimapWidth, uint16_t minimapHeight) {
        PaintGround();
        // The beds and sleepers of every track, then the rails, so that a
        // turnout's rails run unbroken over the line it leaves.
        for (const Track& track : mScene.tracks) PaintTrack(track, false);
        for (const Track& track : mScene.tracks) PaintTrack(track, true);
        PaintShadows();
        PaintObjects();
        for (const Point& lantern : mScene.lanterns) PaintLantern(lantern);
        for (const Point& fire : mScene.fires) GroundGlow(mPicture, fire, 170, Colour{170, 90, 30});
        return Finish(minimapWidth, minimapHeight);
    }

private:
    int W() const { return mPicture.w; }
    int H() const { return mPicture.h; }

    void PaintGround() {
        const int w = W(), h = H();
        std::vector<uint8_t> kind(static_cast<size_t>(w) * h, kWild);
        for (const Polygon& area : mScene.ground) Scan(area, w, h, [&](int x, int y) { kind[static_cast<size_t>(y) * w + x] = kEarth; });
        for (const Zone& zone : mScene.zones)
            Scan(zone.polygon, w, h, [&](int x, int y) { kind[static_cast<size_t>(y) * w + x] = zone.material; });
        // The water's depth and the shore's distance, measured only in a
        // box round the water.
        int bx0 = w, by0 = h, bx1 = 0, by1 = 0;
        for (const Zone& zone : mScene.zones)
            if (zone.material == kWater)
                for (const Point& p : zone.polygon) {
                    bx0 = std::min(bx0, static_cast<int>(p.x) - 24), by0 = std::min(by0, static_cast<int>(p.y) - 24);
                    bx1 = std::max(bx1, static_cast<int>(p.x) + 24), by1 = std::max(by1, static_cast<int>(p.y) + 24);
                }
        bx0 = std::max(bx0, 0), by0 = std::max(by0, 0), bx1 = std::min(bx1, w), by1 = std::min(by1, h);
        const int bw = std::max(0, bx1 - bx0), bh = std::max(0, by1 - by0);
        std::vector<uint8_t> water(static_cast<size_t>(bw) * bh), dry(water.size());
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                const bool wet = kind[static_cast<size_t>(y + by0) * w + x + bx0] == kWater;
                water[static_cast<size_t>(y) * bw + x] = wet, dry[static_cast<size_t>(y) * bw + x] = !wet;
            }
        const std::vector<float> depth = Distance(water, bw, bh, 60);
        const std::vector<float> shore = Distance(dry, bw, bh, 20);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                // Ragged, soft borders: the material is looked up at two
                // jittered points and the textures are blended.
                const float jx = (N(fx / 2 + 3, fy / 2) - 0.5f) * 10 + (N(fx / 9 + 9, fy / 9) - 0.5f) * 44;
                const float jy = (N(fx / 2, fy / 2 + 40) - 0.5f) * 6 + (N(fx / 9, fy / 9 + 90) - 0.5f) * 26;
                const int ax = std::clamp(x + static_cast<int>(jx), 0, w - 1), ay = std::clamp(y + static_cast<int>(jy), 0, h - 1);
                const int bx = std::clamp(x - static_cast<int>(jx * 0.5f), 0, w - 1),
                          by = std::clamp(y - static_cast<int>(jy * 0.5f), 0, h - 1);
                const uint8_t a = kind[static_cast<size_t>(ay) * w + ax], b = kind[static_cast<size_t>(by) * w + bx];
                Colour c = GroundTexture(a, fx, fy);
                if (b != a) c = Mix(c, GroundTexture(b, fx, fy), 0.5f);
                const bool near = x >= bx0 && x < bx1 && y >= by0 && y < by1;
                const size_t i = near ? static_cast<size_t>(y - by0) * bw + (x - bx0) : 0;
                if (near && water[i]) {
                    c = Water(fx, fy, depth[i]);
                } else if (near && shore[i] < 14) {
                    // Wet mud and reeds along the shore.
                    const float wet = 1 - shore[i] / 14;
                    c = Mix(c, Colour{62, 56, 42}, wet * 0.8f);
                    if (shore[i] > 3 && Random(x / 2, y / 6, 51) > 0.93f) c = Colour{80, 104, 52};
                }
                // A fine grain over everything.
                mPicture.At(x, y) = c * (0.9f + 0.2f * Random(x, y, 3));
            }
        for (const Polygon& area : mScene.upper) mUpper.push_back(area);
    }

    static Colour Water(float x, float y, float depth) {
        const float d = std::min(depth / 45.0f, 1.0f);
        Colour c = Mix(Colour{84, 104, 96}, Colour{26, 46, 70}, std::sqrt(d));
        if (depth < 3) return Mix(Colour{120, 126, 118}, c, depth / 3);  // the foam line at the edge
        // Ripples running along the grid and the rain's rings.
        const float ripple = std::sin((AxisS(x, y) + N(x / 14, y / 14) * 20) * 0.35f);
        if (ripple > 0.86f) c = c * 1.3f;
        if (Random(static_cast<int>(x) / 4, static_cast<int>(y) / 3, 61) > 0.985f) c = c * 1.45f;
        return c;
    }

    void PaintShadows() {
        const int w = W(), h = H();
        std::vector<float> shadow(static_cast<size_t>(w) * h, 0.0f);
        auto mark = [&](const Polygon& p) { Scan(p, w, h, [&](int x, int y) { shadow[static_cast<size_t>(y) * w + x] = 1; }); };
        for (const Solid& solid : mScene.solids) {
            const Polygon& o = solid.outline;
            if (o.size() < 3) continue;
            if (LookOf(solid) == Look::kTree) {
                const Point c = Centre(o);
                const float top = *std::max_element(solid.tops.begin(), solid.tops.end());
                const float r = CanopyRadius(solid);
                Polygon ellipse;
                for (int i = 0; i < 24; ++i) {
                    const float a = static_cast<float>(i) * 6.2832f / 24;
                    ellipse.push_back({c.x + top * 0.7f * kShadowX + r * std::cos(a), c.y + top * 0.7f * kShadowY + r * 0.55f * std::sin(a)});
                }
                mark(ellipse);
                continue;
            }
            Polygon cast;
            for (size_t i = 0; i < o.size(); ++i)
                cast.push_back({o[i].x + solid.tops[i] * kShadowX, o[i].y + solid.tops[i] * kShadowY});
            mark(o);
            mark(cast);
            for (size_t i = 0; i < o.size(); ++i) {
                const size_t j = (i + 1) % o.size();
                mark({o[i], o[j], cast[j], cast[i]});
            }
        }
        for (const Polygon& rock : mScene.obstacles)
            for (const Boulder& b : UnderASolid(rock) ? std::vector<Boulder>{} : Boulders(rock)) {
                const float height = b.peak * (InBush(rock) ? 0.5f : 1.0f);
                Polygon ellipse;
                for (int i = 0; i < 24; ++i) {
                    const float a = static_cast<float>(i) * 6.2832f / 24;
                    ellipse.push_back({b.x + height * kShadowX * 0.7f + b.rx * 0.95f * std::cos(a),
                                       b.y + height * kShadowY * 0.7f + b.ry * 0.95f * std::sin(a)});
                }
                mark(ellipse);
            }
        Blur(shadow, w, h, 4, 2);
        for (size_t i = 0; i < shadow.size(); ++i) mPicture.pixels[i] = mPicture.pixels[i] * (1 - 0.55f * shadow[i]);
    }

    static Point Centre(const Polygon& p) {
        Point c;
        for (const Point& v : p) c.x += v.x / p.size(), c.y += v.y / p.size();
        return c;
    }
    static float CanopyRadius(const Solid& solid) {
        const float top = *std::max_element(solid.tops.begin(), solid.tops.end());
        return std::max(26.0f, top * 0.38f);
    }
    static void Bounds(const Polygon& p, float& x0, float& y0, float& x1, float& y1) {
        x0 = y0 = 1e9f, x1 = y1 = -1e9f;
        for (const Point& v : p) x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    static float RockHeight(const Polygon& rock) {
        float x0, y0, x1, y1;
        Bounds(rock, x0, y0, x1, y1);
        return std::min(x1 - x0, (y1 - y0) * 2) * 0.3f;
    }
    // A motion obstacle whose middle lies in a sight obstacle's footprint
    // is that solid's ground (a building's, a platform's), not a rock.
    bool UnderASolid(const Polygon& obstacle) const {
        const Point c = Centre(obstacle);
        for (const Solid& solid : mScene.solids)
            if (solid.outline.size() >= 3 && Inside(solid.outline, c.x, c.y)) return true;
        return false;
    }
    bool InBush(const Polygon& obstacle) const {
        const Point c = Centre(obstacle);
        for (const Zone& zone : mScene.zones)
            if (zone.material == kBush && Inside(zone.polygon, c.x, c.y)) return true;
        return false;
    }

    void Put(int x, int y, Colour c, int solid = -1) {
        if (x < 0 || y < 0 || x >= W() || y >= H()) return;
        mPicture.At(x, y) = c;
        if (solid >= 0) {
            Coverage& cover = mCoverage[static_cast<size_t>(solid)];
            const int cx = x - cover.x, cy = y - cover.y;
            if (cx >= 0 && cy >= 0 && cx < cover.width && cy < cover.height) cover.pixels[static_cast<size_t>(cy) * cover.width + cx] = 1;
        }
    }

    void PaintObjects() {
        std::vector<Drawable> drawables;
        for (size_t i = 0; i < mScene.solids.size(); ++i) {
            const Solid& solid = mScene.solids[i];
            if (solid.outline.size() < 3) continue;
            float x0, y0, x1, y1;
            Bounds(solid.outline, x0, y0, x1, y1);
            const float top = *std::max_element(solid.tops.begin(), solid.tops.end());
            const float reach = LookOf(solid) == Look::kTree ? CanopyRadius(solid) * 1.3f : 0;
            Coverage& cover = mCoverage[i];
            cover.x = std::max(0, static_cast<int>(std::floor(x0 - reach)) - 1);
            cover.y = std::max(0, static_cast<int>(std::floor(y0 - top - reach)) - 1);
            cover.width = std::min(W(), static_cast<int>(std::ceil(x1 + reach)) + 2) - cover.x;
            cover.height = std::min(H(), static_cast<int>(std::ceil(y1)) + 2) - cover.y;
            cover.width = std::max(cover.width, 0), cover.height = std::max(cover.height, 0);
            cover.pixels.assign(static_cast<size_t>(cover.width) * cover.height, 0);
            drawables.push_back({y1, [this, i] {
                                     if (IsTower(mScene.solids[i])) DrawTower(static_cast<int>(i));
                                     else if (LookOf(mScene.solids[i]) == Look::kTree) DrawTree(static_cast<int>(i));
                                     else DrawSolid(static_cast<int>(i));
                                 }});
        }
        for (const Polygon& obstacle : mScene.obstacles) {
            if (UnderASolid(obstacle)) continue;
            float x0, y0, x1, y1;
            Bounds(obstacle, x0, y0, x1, y1);
            const bool bush = InBush(obstacle);
            drawables.push_back({y1, [this, obstacle, bush] { bush ? DrawBushes(obstacle) : DrawRock(obstacle); }});
        }
        std::stable_sort(drawables.begin(), drawables.end(), [](const Drawable& a, const Drawable& b) { return a.front < b.front; });
        for (const Drawable& d : drawables) d.draw();
    }

    // A raised outline: its visible faces from the back to the front, lit
    // by their turn to the light, then its top.
    void DrawSolid(int index) {
        const Solid& solid = mScene.solids[static_cast<size_t>(index)];
        const Polygon& o = solid.outline;
        const Look look = LookOf(solid);
        const float orientation = SignedArea(o) > 0 ? 1.0f : -1.0f;
        const float height = *std::max_element(solid.tops.begin(), solid.tops.end());
        struct Face {
            size_t i, j;
            float mid;
        };
        std::vector<Face> faces;
        for (size_t i = 0; i < o.size(); ++i) {
            const size_t j = (i + 1) % o.size();
            const float dx = o[j].x - o[i].x;
            const float ny = orientation > 0 ? -dx : dx;
            if (ny > 0 && std::fabs(dx) >= 1) faces.push_back({i, j, (o[i].y + o[j].y) / 2});
        }
        std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.mid < b.mid; });
        for (const Face& face : faces) {
            const Point a = o[face.i], b = o[face.j];
            const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
            const float nx = (orientation > 0 ? dy : -dy) / length, ny = (orientation > 0 ? -dx : dx) / length;
            const float lit = 0.58f + 0.55f * std::max(0.0f, nx * kLightX + ny * kLightY) / std::hypot(kLightX, kLightY);
            // Doors whose middle lies on this face.
            std::vector<float> doors;
            for (const Door& door : mScene.doors) {
                const float t = ((door.middle.x - a.x) * dx + (door.middle.y - a.y) * dy) / (length * length);
                if (t < 0 || t > 1) continue;
                const float px = a.x + t * dx, py = a.y + t * dy;
                if (std::hypot(door.middle.x - px, door.middle.y - py) < 40) doors.push_back(t * length);
            }
            const int xa = static_cast<int>(std::ceil(std::min(a.x, b.x))), xb = static_cast<int>(std::floor(std::max(a.x, b.x)));
            for (int x = xa; x <= xb; ++x) {
                const float t = std::clamp((static_cast<float>(x) - a.x) / dx, 0.0f, 1.0f);
                const float ground = a.y + t * dy;
                const float bottom = solid.bottoms[face.i] + t * (solid.bottoms[face.j] - solid.bottoms[face.i]);
                const float top = solid.tops[face.i] + t * (solid.tops[face.j] - solid.tops[face.i]);
                const float along = t * length;
                for (int y = static_cast<int>(std::ceil(ground - top)); y <= static_cast<int>(ground - bottom); ++y) {
                    const float z = ground - static_cast<float>(y);
                    bool window = false;
                    Colour c = FaceTexture(look, along, z, length, top - bottom, window, static_cast<uint32_t>(index * 7 + face.i));
                    for (float centre : doors) {
                        const float half = 22, tall = std::min(78.0f, (top - bottom) * 0.8f);
                        if (std::fabs(along - centre) < half && z < tall) {
                            c = DoorTexture(along - centre + half, z, 2 * half, tall);
                            window = false;
                        }
                    }
                    // Darker at the foot, lit by the face's turn.
                    c = c * lit * (0.78f + 0.22f * std::min(1.0f, z / 24));
                    Put(x, y, c, index);
                    if (window) mPicture.Glow(x, y, Colour{250, 170, 70} * (0.75f + 0.25f * N(x * 0.3f, y * 0.3f)));
                }
                // Light from the windows falls on the ground before the face.
                if (look == Look::kBuilding) {
                    const float slot = std::fmod(along - 8, 64.0f);
                    if (length > 70 && along > 28 && along < length - 28 && std::fabs(slot - 34) < 0.5f)
                        GroundGlow(mPicture, {static_cast<float>(x), ground + 30}, 64, Colour{56, 38, 16});
                }
            }
        }
        // The top: tiles on a building, planks where a walkable layer lies
        // on it, coping on a wall.
        const Polygon cap = [&] {
            Polygon p = o;
            for (size_t i = 0; i < p.size(); ++i) p[i].y -= solid.tops[i];
            return p;
        }();
        const Point centre = Centre(cap);
        bool walked = false;
        for (const Polygon& area : mUpper) walked = walked || Inside(area, centre.x, centre.y);
        Scan(cap, W(), H(), [&](int x, int y) {
            Colour c = RoofTexture(static_cast<float>(x), static_cast<float>(y), walked || look == Look::kFence,
                                   look == Look::kBuilding);
            Put(x, y, c * 1.02f, index);
        });
        (void)height;
    }

    // A railway track: the ballast bed with its sloping shoulders, the
    // sleepers across it, then the two rails, their heads catching the light.
    void PaintTrack(const Track& track, bool rails) {
        const float half = track.gauge / 2, bed = half + 16, sleeper = half + 8;
        for (size_t k = 0; k + 1 < track.points.size(); ++k) {
            const Point a = track.points[k], b = track.points[k + 1];
            const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
            if (length < 1) continue;
            const float ux = dx / length, uy = dy / length;
            const float nx = -uy, ny = ux;  // across the track
            const int x0 = static_cast<int>(std::min(a.x, b.x) - bed - 2), x1 = static_cast<int>(std::max(a.x, b.x) + bed + 2);
            const int y0 = static_cast<int>(std::min(a.y, b.y) - bed - 2), y1 = static_cast<int>(std::max(a.y, b.y) + bed + 2);
            for (int y = std::max(0, y0); y <= std::min(H() - 1, y1); ++y)
                for (int x = std::max(0, x0); x <= std::min(W() - 1, x1); ++x) {
                    const float px = x + 0.5f - a.x, py = y + 0.5f - a.y;
                    const float along = px * ux + py * uy, across = px * nx + py * ny;
                    // Joints between segments: each segment reaches half a
                    // bed past its ends, so bends close up.
                    if (along < -bed * 0.5f || along > length + bed * 0.5f) continue;
                    const float ragged = bed + 3 * (N(x / 3.0f + 17, y / 3.0f) - 0.5f);
                    if (std::fabs(across) > ragged) continue;
                    Colour& c = mPicture.At(x, y);
                    if (rails) {
                        // The rails: a bright head, a dark web, a shadow.
                        if (along < 0 || along > length) continue;
                        for (float side : {-half, half}) {
                            const float d = across - side;
                            if (d > -1.5f && d < -0.3f) c = Colour{196, 192, 186};
                            else if (d >= -0.3f && d < 1.2f) c = Colour{88, 70, 58};
                            else if (d >= 1.2f && d < 2.6f) c = c * 0.6f;
                        }
                        continue;
                    }
                    // Ballast: grey-brown stones, darker down the shoulders.
                    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                    const float stone = N(fx / 1.6f + 40, fy / 1.6f + 11), big = N(fx / 4.0f + 3, fy / 4.0f + 70);
                    Colour ballast = Mix(Colour{118, 112, 104}, Colour{96, 86, 74}, big) * (0.7f + 0.5f * stone);
                    if (Random(x, y, 91) > 0.93f) ballast = ballast * 1.25f;
                    const float shoulder = std::clamp((std::fabs(across) - sleeper) / (ragged - sleeper), 0.0f, 1.0f);
                    ballast = Mix(ballast, ballast * (across > 0 ? 0.72f : 0.9f), shoulder);
                    c = std::fabs(across) > ragged - 2 ? Mix(c, ballast, 0.5f) : ballast;
                    // Sleepers every 15 pixels along, 7 wide.
                    const float spacing = 15, t = std::fmod(along + 1000 * spacing, spacing);
                    if (std::fabs(across) < sleeper && t < 7) {
                        const int index = static_cast<int>(std::floor((along + 1000 * spacing) / spacing));
                        const Colour wood = Colour{92, 66, 44} * (0.78f + 0.3f * Random(index, static_cast<int>(k), 93));
                        const float grain = 0.85f + 0.25f * N(across * 0.9f + index * 13, t * 0.3f);
                        c = wood * grain * (t < 1 ? 1.15f : t > 5.5f ? 0.6f : 1.0f);
                        if (std::fabs(std::fabs(across) - half) < 3 && t > 1 && t < 6) c = Colour{60, 58, 56};  // the plates
                    } else if (std::fabs(across) < sleeper + 2 && t >= 7 && t < 8.5f) {
                        c = c * 0.75f;  // the sleeper's shade on the stones
                    }
                }
        }
        if (!rails) return;
        // Buffer stops at both ends, but where the track leaves another: a
        // timber beam painted red and white.
        for (int side = 0; side < 2 && track.points.size() >= 2; ++side) {
            const size_t last = track.points.size() - 1;
            const Point& end = track.points[side == 0 ? 0 : last];
            const Point& next = track.points[side == 0 ? 1 : last - 1];
            if (OnAnotherTrack(track, end)) continue;
            const float dx = next.x - end.x, dy = next.y - end.y, length = std::max(1.0f, std::hypot(dx, dy));
            const float cx = end.x + dx / length * 4, cy = end.y + dy / length * 4;
            for (int y = static_cast<int>(cy - half - 6); y <= static_cast<int>(cy + half + 6); ++y)
                for (int z = 0; z < 14; ++z)
                    for (int x = static_cast<int>(cx - 3); x <= static_cast<int>(cx + 3); ++x) {
                        const int sy = y - z;
                        if (sy < 0 || sy >= H() || x < 0 || x >= W()) continue;
                        const bool top = z == 13, stripe = ((y + 200) / 6) % 2 == 0;
                        Colour c = z < 8 ? Colour{86, 62, 40} : stripe ? Colour{178, 52, 40} : Colour{214, 206, 190};
                        mPicture.At(x, sy) = c * (top ? 1.15f : x < cx ? 1.0f : 0.75f);
                    }
        }
    }

    // An unlit lantern, 16 x 26 from its top left corner: an iron bracket
    // from the wall, the cap, dark glass between two uprights, the base.
    void PaintLantern(Point at) {
        const Colour iron{46, 42, 40}, glass{58, 62, 60};
        const auto put = [&](int x, int y, Colour c) {
            const int px = static_cast<int>(at.x) + x, py = static_cast<int>(at.y) + y;
            if (px >= 0 && py >= 0 && px < W() && py < H()) mPicture.At(px, py) = c;
        };
        for (int x = 0; x < 9; ++x) put(x, 1, iron);
        put(8, 2, iron);
        put(8, 3, iron);
        for (int x = 5; x < 12; ++x) put(x, 4, iron * 1.3f);
        for (int y = 5; y < 18; ++y) {
            put(5, y, iron * 1.2f);
            put(11, y, iron * 0.8f);
            for (int x = 6; x < 11; ++x) put(x, y, glass * (x == 7 && y < 12 ? 1.5f : 1.0f));
        }
        for (int x = 5; x < 12; ++x) put(x, 18, iron * 1.3f);
    }

    bool OnAnotherTrack(const Track& track, Point p) const {
        for (const Track& other : mScene.tracks) {
            if (&other == &track) continue;
            for (size_t k = 0; k + 1 < other.points.size(); ++k) {
                const Point a = other.points[k], b = other.points[k + 1];
                const float dx = b.x - a.x, dy = b.y - a.y, l2 = std::max(1.0f, dx * dx + dy * dy);
                const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f);
                if (std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy) < other.gauge) return true;
            }
        }
        return false;
    }

    bool IsTower(const Solid& solid) const {
        const Point c = Centre(solid.outline);
        for (const Point& tower : mScene.towers)
            if (std::hypot(tower.x - c.x, tower.y - c.y) < 30) return true;
        return false;
    }

    // A water tower: four timber legs with cross braces, a round tank of
    // staves bound by iron hoops, a conical roof and the spout swung up.
    void DrawTower(int index) {
        const Solid& solid = mScene.solids[static_cast<size_t>(index)];
        float x0, y0, x1, y1;
        Bounds(solid.outline, x0, y0, x1, y1);
        const float top = *std::max_element(solid.tops.begin(), solid.tops.end());
        const float cx = (x0 + x1) / 2, foot = y1, r = std::max(20.0f, (x1 - x0) / 2 + 6);
        const float tankBottom = top * 0.5f, tankTop = top * 0.85f;
        const Colour timber{96, 70, 46};
        // The legs and their braces.
        for (float lx : {x0 + 3, x1 - 3, x0 + 10, x1 - 10}) {
            const float back = (lx == x0 + 10 || lx == x1 - 10) ? 8 : 0;
            for (int z = 0; z < static_cast<int>(tankBottom) + 2; ++z)
                for (int dx = -2; dx <= 2; ++dx)
                    Put(static_cast<int>(lx) + dx, static_cast<int>(foot - back - z),
                        timber * (dx < 0 ? 1.1f : 0.7f) * (back > 0 ? 0.7f : 1.0f), index);
        }
        for (int i = 0; i < 3; ++i) {
            const float z0 = tankBottom * (0.15f + 0.3f * i), z1 = z0 + tankBottom * 0.3f;
            for (float t = 0; t <= 1; t += 0.01f) {
                const float x = x0 + 3 + (x1 - x0 - 6) * t;
                Put(static_cast<int>(x), static_cast<int>(foot - (z0 + (z1 - z0) * t)), timber * 0.9f, index);
                Put(static_cast<int>(x), static_cast<int>(foot - (z1 - (z1 - z0) * t)), timber * 0.8f, index);
            }
        }
        // The tank: a cylinder lit from the left.
        for (int z = static_cast<int>(tankBottom); z <= static_cast<int>(tankTop); ++z)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
                const float u = (x - cx) / r;
                if (std::fabs(u) > 1) continue;
                const float bulge = std::sqrt(1 - u * u) * r * 0.3f;
                const float lit = std::clamp(0.95f - 0.55f * u, 0.35f, 1.1f);
                const int stave = static_cast<int>(std::floor((std::asin(u) + 1.6f) * 9));
                Colour c = Colour{124, 92, 60} * (0.85f + 0.25f * Random(stave, 0, 95)) * lit;
                if (std::fmod((std::asin(u) + 1.6f) * 9, 1.0f) < 0.1f) c = c * 0.6f;
                const float zz = static_cast<float>(z) - tankBottom, height = tankTop - tankBottom;
                if (std::fabs(zz - height * 0.2f) < 1.5f || std::fabs(zz - height * 0.55f) < 1.5f ||
                    std::fabs(zz - height * 0.88f) < 1.5f)
                    c = Colour{70, 66, 64} * lit;  // the hoops
                Put(x, static_cast<int>(foot - 8 + bulge - z), c, index);
            }
        // The roof: a flat cone of shingles over the tank.
        const float roofBase = foot - 8 - tankTop, roofTip = roofBase - r * 0.7f;
        for (int y = static_cast<int>(roofTip); y <= static_cast<int>(roofBase + r * 0.3f); ++y)
            for (int x = static_cast<int>(cx - r - 4); x <= static_cast<int>(cx + r + 4); ++x) {
                const float u = (x - cx) / (r + 4);
                if (std::fabs(u) > 1) continue;
                const float edge = roofBase + std::sqrt(1 - u * u) * r * 0.3f;
                const float slope = roofTip + (roofBase - roofTip) * std::fabs(u);
                if (y < slope || y > edge) continue;
                const float lit = std::clamp(1.0f - 0.5f * u, 0.4f, 1.1f);
                Colour c = Colour{84, 76, 70} * lit * (0.85f + 0.25f * N(x / 2.0f, y / 1.5f));
                if ((y + static_cast<int>(std::fabs(u) * 6)) % 5 == 0) c = c * 0.75f;
                Put(x, y, c, index);
            }
        // The spout, swung up along the tank's right side.
        for (int i = 0; i < 26; ++i) {
            const float x = cx + r * 0.6f + i * 0.55f, y = foot - 8 - tankBottom - 4 - i * 0.2f;
            for (int w = -1; w <= 1; ++w) Put(static_cast<int>(x), static_cast<int>(y) + w, Colour{62, 58, 56} * (w < 0 ? 1.2f : 0.8f), index);
        }
    }

    // A rock: a heap of lumpy boulders within its outline, drawn row by row
    // from the back, lit from the left and above, with lichen on top.
    struct Boulder {
        float x, y, rx, ry, peak;
    };
    static std::vector<Boulder> Boulders(const Polygon& outline) {
        float x0, y0, x1, y1;
        Bounds(outline, x0, y0, x1, y1);
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
        const float peak = RockHeight(outline);
        return {{cx + 0.1f * rx, cy - 0.1f * ry, rx * 0.8f, ry * 0.55f, peak},
                {cx - 0.45f * rx, cy + 0.1f * ry, rx * 0.5f, ry * 0.45f, peak * 0.7f},
                {cx - 0.5f * rx, cy + 0.6f * ry, rx * 0.38f, ry * 0.3f, peak * 0.4f},
                {cx + 0.5f * rx, cy + 0.55f * ry, rx * 0.4f, ry * 0.32f, peak * 0.45f},
                {cx + 0.1f * rx, cy + 0.72f * ry, rx * 0.22f, ry * 0.18f, peak * 0.2f},
                {cx - 0.4f * rx, cy - 0.55f * ry, rx * 0.4f, ry * 0.32f, peak * 0.55f}};
    }
    static float RockHeightAt(const std::vector<Boulder>& boulders, float x, float y) {
        float best = -1;
        for (const Boulder& b : boulders) {
            const float u = (x - b.x) / b.rx, v = (y - b.y) / b.ry;
            const float angle = std::atan2(v, u);
            const float edge = 0.62f + 0.38f * N(std::cos(angle) * 4 + b.x * 0.1f, std::sin(angle) * 4 + b.y * 0.1f);
            const float d = std::sqrt(u * u + v * v) / edge;
            if (d >= 1) continue;
            // Lumps and facets break the dome.
            const float lumps = 0.75f + 0.35f * N(x / 9, y / 9) + 0.15f * N(x / 3, y / 3);
            best = std::max(best, b.peak * std::pow(1 - d * d, 0.7f) * lumps);
        }
        return best;
    }

    void DrawRock(const Polygon& outline) {
        float x0, y0, x1, y1;
        Bounds(outline, x0, y0, x1, y1);
        const std::vector<Boulder> boulders = Boulders(outline);
        const float peak = RockHeight(outline);
        auto height = [&](float x, float y) { return std::max(0.0f, RockHeightAt(boulders, x, y)); };
        for (int y = static_cast<int>(y0); y <= static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                const float h = RockHeightAt(boulders, fx, fy);
                if (h < 0) continue;
                const float gx = height(fx + 2, fy) - height(fx - 2, fy), gy = height(fx, fy + 2) - height(fx, fy - 2);
                // The surface's normal against a light from the left, the
                // front and above.
                const float nx = -gx, ny = -gy, nz = 4.0f, n = std::sqrt(nx * nx + ny * ny + nz * nz);
                const float lit = std::max(0.0f, (-0.6f * nx + 0.35f * ny + 0.72f * nz) / n);
                // Chiselled: the light in a few steps, the steps broken by noise.
                const float facet = std::floor(lit * 4 + 0.9f * N(fx / 4 + 60, fy / 4)) / 4;
                // Darker low down and in the clefts between the boulders.
                const float low = 0.55f + 0.45f * std::min(1.0f, h / (0.35f * peak));
                const float shade = (0.3f + 0.8f * std::clamp(facet, 0.0f, 1.1f)) * low;
                Colour stone = Mix(Colour{128, 122, 112}, Colour{98, 94, 90}, N(fx / 6, fy / 6)) * shade;
                stone = stone * (0.85f + 0.3f * N(fx / 2.5f + 7, fy / 2.5f));
                if (std::fabs(N(fx / 14 + 9, fy / 9) - 0.5f) < 0.008f) stone = stone * 0.55f;  // cracks
                if (h > peak * 0.5f && lit > 0.7f && N(fx / 8 + 30, fy / 8) > 0.6f)
                    stone = Mix(stone, Colour{100, 116, 66} * shade, 0.55f);  // lichen
                const int top = static_cast<int>(fy - h);
                for (int sy = top; sy <= y; ++sy) {
                    // Below the surface point a steep side: the same stone,
                    // weathered in streaks and darker towards the ground.
                    const float down = static_cast<float>(sy - top);
                    if (down < 1.5f) {
                        Put(x, sy, stone);
                        continue;
                    }
                    const float grain = 0.8f + 0.35f * N(fx / 3 + 40, static_cast<float>(sy) / 9);
                    Put(x, sy, stone * grain * std::max(0.45f, 0.95f - down / (h + 1) * 0.45f));
                }
            }
    }

    // Leafy balls, shaded as spheres.
    void Ball(float cx, float cy, float r, Colour leaf, int solid) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
                const float u = (x - cx) / r, v = (y - cy) / r;
                const float rough = 0.9f + 0.18f * N(x / 3.0f + cx, y / 3.0f);
                if (u * u + v * v > rough * rough) continue;
                const float nz = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
                const float light = std::clamp(0.45f + 0.5f * (-0.55f * u - 0.6f * v + 0.6f * nz), 0.25f, 1.2f);
                const float leaves = 0.7f + 0.5f * N(x / 2.0f + 11, y / 2.0f + cy);
                Put(x, y, leaf * light * leaves, solid);
            }
    }

    void DrawTree(int index) {
        const Solid& solid = mScene.solids[static_cast<size_t>(index)];
        const Point c = Centre(solid.outline);
        const float top = *std::max_element(solid.tops.begin(), solid.tops.end());
        const float r = CanopyRadius(solid);
        for (int y = static_cast<int>(c.y - top * 0.6f); y <= static_cast<int>(c.y); ++y)
            for (int x = static_cast<int>(c.x - 5); x <= static_cast<int>(c.x + 5); ++x) {
                const float u = (x - c.x) / 5;
                Put(x, y, Colour{86, 62, 42} * (0.95f - 0.4f * u) * (0.8f + 0.3f * N(x * 0.5f, y * 0.1f)), index);
            }
        const Colour leaf{58, 92, 44};
        const float h = c.y - top * 0.72f;
        for (int i = 0; i < 7; ++i) {
            const float a = static_cast<float>(i) * 2.4f;
            const float d = i == 6 ? 0 : r * 0.55f;
            Ball(c.x + d * std::cos(a), h + d * 0.7f * std::sin(a), r * (i == 6 ? 0.75f : 0.55f), leaf * (0.9f + 0.2f * Random(i, index, 71)), index);
        }
    }

    void DrawBushes(const Polygon& outline) {
        float x0, y0, x1, y1;
        Bounds(outline, x0, y0, x1, y1);
        const int count = std::max(2, static_cast<int>((x1 - x0) * (y1 - y0) / 900));
        std::vector<Point> at;
        for (int i = 0; i < count * 3 && static_cast<int>(at.size()) < count; ++i) {
            const Point p{x0 + (x1 - x0) * Random(i, 1, 81), y0 + (y1 - y0) * Random(i, 2, 81)};
            if (Inside(outline, p.x, p.y)) at.push_back(p);
        }
        std::sort(at.begin(), at.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
        for (const Point& p : at) Ball(p.x, p.y - 12, 17, Colour{52, 86, 46}, -1);
    }

    Painted Finish(uint16_t minimapWidth, uint16_t minimapHeight) {
        const int w = W(), h = H();
        // The time of day: a night level dark and cool, so rain, the
        // flash's grey and the characters read against it.
        const float f = mScene.night ? 0.32f + 0.4f * std::min(100, static_cast<int>(mScene.brightness)) / 100.0f : 1.0f;
        // Dusk: the low sun warms what it lights and the shade turns violet.
        const Colour grade = mScene.night  ? Colour{0.78f * f, 0.9f * f, 1.12f * f}
                             : mScene.dusk ? Colour{1.06f, 0.84f, 0.7f}
                                           : Colour{1, 1, 1};
        const Colour lift = mScene.night ? Colour{2, 4, 9} : mScene.dusk ? Colour{10, 4, 16} : Colour{0, 0, 0};
        static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        Painted out;
        out.picture = PictureSixteenWriter(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        std::vector<Colour>& graded = mPicture.pixels;
        for (Colour& p : graded) p = {p.r * grade.r + lift.r, p.g * grade.g + lift.g, p.b * grade.b + lift.b};
        for (const auto& [i, g] : mPicture.glow) graded[i] = graded[i] + g;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Colour c = graded[static_cast<size_t>(y) * w + x];
                const float d = (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
                auto q = [&](float v, float step) { return static_cast<uint8_t>(std::clamp(v + d * step, 0.0f, 255.0f)); };
                out.picture.Set(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                PictureSixteenWriter::Rgb565(q(c.r, 8), q(c.g, 4), q(c.b, 8)));
            }
        // The minimap: a box-filtered reduction, lifted so the night reads.
        out.minimap = PictureSixteenWriter(minimapWidth, minimapHeight);
        const float boost = mScene.night ? 1.7f : 1.0f;
        for (int my = 0; my < minimapHeight; ++my)
            for (int mx = 0; mx < minimapWidth; ++mx) {
                const int sx0 = mx * w / minimapWidth, sx1 = std::max(sx0 + 1, (mx + 1) * w / minimapWidth);
                const int sy0 = my * h / minimapHeight, sy1 = std::max(sy0 + 1, (my + 1) * h / minimapHeight);
                Colour sum{0, 0, 0};
                for (int sy = sy0; sy < sy1; ++sy)
                    for (int sx = sx0; sx < sx1; ++sx) sum = sum + graded[static_cast<size_t>(sy) * w + sx];
                sum = sum * (boost / static_cast<float>((sx1 - sx0) * (sy1 - sy0)));
                auto c = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
                out.minimap.Set(static_cast<uint16_t>(mx), static_cast<uint16_t>(my), PictureSixteenWriter::Rgb565(c(sum.r), c(sum.g), c(sum.b)));
            }
        out.solids = std::move(mCoverage);
        return out;
    }

    const Scene& mScene;
    Picture mPicture;
    std::vector<Polygon> mUpper;
    std::vector<Coverage> mCoverage;
};

}  // namespace

Painted Paint(const Scene& scene, uint16_t minimapWidth, uint16_t minimapHeight) {
    Painter painter(scene);
    return painter.Run(minimapWidth, minimapHeight);
}

}  // namespace scene
