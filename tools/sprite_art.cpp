// sprite_art: paints the demo level's animated effects and writes each as
// a readable sprite description (palette, painted frames, one row) for
// qlksprite.
//   sprite_art OUT_DIR
// writes OUT_DIR/fx_water.sprite (ripples on the ground; its cycle ends on
// an empty frame, which wipes the water's painting out of the level
// picture), fx_flag.sprite and fx_fire.sprite (above the ground; the
// fire's smoke is the shadow colour, which the game blends) and
// fx_embers.sprite (glowing embers on the ground). Each has the one
// profile "play" with animation 0. It also writes pellam.sprite, the
// character's animation file: standing (0), walking (3) and running (5) in
// 16 directions, a fall of several frames for each body row, and a
// one-frame row a direction for every other animation his orders play, in
// the profile "pellam" and, with the scarecrow on his back,
// "pellam_scarecrow". And objects.sprite, the level objects'
// animation file: a profile for each object (supplies, a barrel, a keg with
// its blast row 122, a watch, a tether, a Gatling gun facing each of its 16
// directions, a scarecrow, a flask with its flight, balloon, gas burst
// and splash rows, a hay bale and a water trough), lit from the left like
// the level, every row written for each of the 16 directions (an object
// set down faces the way of whoever set it down): Tobin's snake coiled,
// striking and dead, his dynamite tumbling through the air, blowing up or
// splashing, Lirae's lumina flashing and her peanuts scattered, a stone's
// splash; a tequila bottle ("bottle"), and a Gatling gun on a raised
// loft by night ("loft_gun", 16 directions, its seat behind it) and the
// same gun on its field carriage by day ("field_gun"). And fx_bottle.sprite, the bottle on a fence post that
// Level_01's script target shows (standing and shattered), and
// fx_lantern.sprite, a lit lantern. And fx_wall.sprite, a stretch of wall
// that collapses when Level_02's wall patch is blown (rows 148 to 150).
// And Level_03's vehicles (see "the vehicles" below).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::string>;

Rows Blank(int w, int h) { return Rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.')); }

// Rings of water widening on the ground, 2:1 like the ground's projection.
Rows Ripples(int w, int h, float phase) {
    Rows rows = Blank(w, h);
    const float a = w / 2.0f, b = h / 2.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - a) / a, dy = (y + 0.5f - b) / b;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 1.0f) continue;
            const float wave = std::fmod(r * 3.0f - phase + 3.0f, 1.0f);
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = wave < 0.2f ? 'w' : (wave < 0.5f ? 'b' : 'd');
        }
    return rows;
}

// A pole with a red cloth waving from its top.
Rows Flag(int w, int h, float phase) {
    Rows rows = Blank(w, h);
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)][1] = 'p';
    for (int x = 2; x < w; ++x) {
        const int shift = static_cast<int>(std::lround(1.5f * std::sin(phase + x * 0.6f)));
        for (int y = 2; y < 12; ++y) {
            const int yy = y + shift;
            if (yy >= 0 && yy < h) rows[static_cast<size_t>(yy)][static_cast<size_t>(x)] = (y == 6 || y == 7) ? 'y' : 'r';
        }
    }
    return rows;
}

// Flames narrowing upwards, under a puff of smoke (the shadow colour).
Rows Fire(int w, int h, int frame) {
    Rows rows = Blank(w, h);
    const float centre = w / 2.0f;
    for (int y = 0; y < h; ++y) {
        const float up = 1.0f - static_cast<float>(y) / h;  // 1 at the top
        if (up > 0.7f) {
            // Smoke drifting with the frame.
            for (int x = 0; x < w; ++x)
                if ((x + y + frame * 3) % 5 < 2 && std::fabs(x - centre - frame) < w * 0.35f)
                    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 's';
            continue;
        }
        const float half = (0.7f - up) * w * 0.6f + std::sin(y * 0.9f + frame * 2.1f) * 1.2f;
        for (int x = 0; x < w; ++x) {
            const float d = std::fabs(x + 0.5f - centre);
            if (d > half) continue;
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = d < half * 0.4f ? 'y' : (d < half * 0.75f ? 'o' : 'r');
        }
    }
    return rows;
}

// Embers on the ground: dots that glow in turn.
Rows Embers(int w, int h, int frame) {
    Rows rows = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
            if (dx * dx + dy * dy > 1.0f) continue;
            const int n = (x * 7 + y * 13) % 5;
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = n == frame % 5 ? 'y' : (n == (frame + 2) % 5 ? 'o' : 'c');
        }
    return rows;
}


// --- Pellam ------------------------------------------------------------------
//
// A small figure built of capsules in body space (forward, right, up, in
// pixels), turned to one of the 16 directions (0 up the screen, clockwise),
// projected as the level is (height straight up, ground depth squashed by
// sin 35 degrees) and painted through a depth buffer, then outlined.

constexpr int kPersonW = 64, kPersonH = 88;
constexpr int kFeetX = 32, kFeetY = 70;  // the hot spot: where the feet stand
constexpr int kLoftFace = 18;  // the rows the Gatling gun's loft hangs below a figure's frame
constexpr float kPi = 3.14159265f;

struct Vec {
    float f = 0, r = 0, u = 0;  // forward, right, up
};
Vec operator+(Vec a, Vec b) { return {a.f + b.f, a.r + b.r, a.u + b.u}; }
Vec operator*(Vec a, float k) { return {a.f * k, a.r * k, a.u * k}; }
Vec Lerp(Vec a, Vec b, float t) { return a + (b + a * -1.0f) * t; }

// Three shades of one material: lit, plain, shaded.
struct Material {
    char lit, plain, shade;
};
constexpr Material kSkin{'S', 's', 'z'}, kHat{'H', 'h', 'j'}, kCoat{'C', 'c', 'x'}, kTrousers{'T', 't', 'u'},
    kBoots{'B', 'b', 'n'}, kBag{'G', 'g', 'q'}, kRifle{'R', 'r', 'e'}, kHair{'A', 'a', 'i'},
    kSleeve{'V', 'v', 'w'}, kStraw{'Y', 'y', 'l'};
constexpr const char* kPersonPalette =
    "palette S 0xF6B5\npalette s 0xE54F\npalette z 0xA3EA\n"   // skin
    "palette H 0x8B47\npalette h 0x6A45\npalette j 0x4163\n"   // hat, felt brown
    "palette C 0x4D89\npalette c 0x3467\npalette x 0x2304\n"   // coat, green
    "palette T 0x7BCF\npalette t 0x5AEB\npalette u 0x3186\n"   // trousers, grey
    "palette B 0x4208\npalette b 0x2945\npalette n 0x18C3\n"   // boots
    "palette G 0xD5EF\npalette g 0xB48A\npalette q 0x8328\n"   // satchel, tan
    "palette R 0x9A64\npalette r 0x7182\npalette e 0x4101\n"   // rifle stock
    "palette A 0x5226\npalette a 0x3964\npalette i 0x28E3\n"   // hair
    "palette V 0x3366\npalette v 0x2AA4\npalette w 0x1982\n"   // sleeves, darker green
    "palette Y 0xFF2E\npalette y 0xE68A\npalette l 0xAC86\n"   // the scarecrow's straw
    "palette k 0x1082\n";                                      // outline

class Canvas {
public:
    explicit Canvas(int direction)
        : mRows(Blank(kPersonW, kPersonH)), mDepth(kPersonW * kPersonH, 1e9f), mpBehind(spBehind) {
        if (mpBehind != nullptr) mDepth = *mpBehind;
        const float a = direction * kPi / 8.0f;
        mForward[0] = std::sin(a);  // screen right
        mForward[1] = std::cos(a);  // into the screen
        mRight[0] = std::cos(a);
        mRight[1] = -std::sin(a);
    }

    // A capsule between two body points; its radius in pixels.
    void Limb(Vec a, Vec b, float radius, Material m) {
        const P pa = Project(a), pb = Project(b);
        const float minX = std::min(pa.x, pb.x) - radius - 1, maxX = std::max(pa.x, pb.x) + radius + 1;
        const float minY = std::min(pa.y, pb.y) - radius - 1, maxY = std::max(pa.y, pb.y) + radius + 1;
        const float dx = pb.x - pa.x, dy = pb.y - pa.y, len2 = dx * dx + dy * dy;
        for (int y = std::max(0, static_cast<int>(minY)); y <= std::min(kPersonH - 1, static_cast<int>(maxY)); ++y)
            for (int x = std::max(0, static_cast<int>(minX)); x <= std::min(kPersonW - 1, static_cast<int>(maxX));
                 ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                float t = len2 > 0 ? ((px - pa.x) * dx + (py - pa.y) * dy) / len2 : 0.0f;
                t = std::clamp(t, 0.0f, 1.0f);
                const float cx = pa.x + dx * t, cy = pa.y + dy * t;
                const float ox = px - cx, oy = py - cy, d2 = ox * ox + oy * oy;
                if (d2 > radius * radius) continue;
                const float depth = pa.depth + (pb.depth - pa.depth) * t - std::sqrt(radius * radius - d2);
                Plot(x, y, depth, Shade(m, ox, oy, radius));
            }
    }
    void Ball(Vec c, float radius, Material m) { Limb(c, c, radius, m); }
    // A flat disc lying on the ground plane at height c.u (a hat's brim).
    void Disc(Vec c, float radius, Material m) {
        const P pc = Project(c);
        const float ry = radius * kSquash;
        for (int y = static_cast<int>(pc.y - ry - 1); y <= static_cast<int>(pc.y + ry + 1); ++y)
            for (int x = static_cast<int>(pc.x - radius - 1); x <= static_cast<int>(pc.x + radius + 1); ++x) {
                if (x < 0 || y < 0 || x >= kPersonW || y >= kPersonH) continue;
                const float ox = (x + 0.5f - pc.x) / radius, oy = (y + 0.5f - pc.y) / ry;
                if (ox * ox + oy * oy > 1.0f) continue;
                // Farther on the ground plane is higher on the screen.
                const float depth = pc.depth - oy * ry / kSquash * kCos;
                Plot(x, y, depth, oy < -0.35f ? m.lit : (oy > 0.55f ? m.shade : m.plain));
            }
    }

    // While set, a new canvas starts with this depth (a carrier painted
    // before): what lies behind him stays unpainted, and no outline is
    // drawn over him. A carried body drawn after its carrier so shows only
    // where it is in front of him.
    static inline const std::vector<float>* spBehind = nullptr;
    // While set, an outlined canvas leaves its depth here.
    static inline std::vector<float>* spDepthLeft = nullptr;

    // A dark line round the figure, so it reads on any ground.
    Rows Outlined() const {
        if (spDepthLeft != nullptr) *spDepthLeft = mDepth;
        Rows out = mRows;
        for (int y = 0; y < kPersonH; ++y)
            for (int x = 0; x < kPersonW; ++x) {
                if (mRows[y][x] != '.') continue;
                if (mpBehind != nullptr && (*mpBehind)[static_cast<size_t>(y) * kPersonW + x] < 1e9f) continue;
                const bool edge = (x > 0 && mRows[y][x - 1] != '.') || (x + 1 < kPersonW && mRows[y][x + 1] != '.') ||
                                  (y > 0 && mRows[y - 1][x] != '.') || (y + 1 < kPersonH && mRows[y + 1][x] != '.');
                if (edge) out[y][x] = 'k';
            }
        return out;
    }

private:
    static constexpr float kSquash = 0.57357645f, kCos = 0.81915204f;
    struct P {
        float x, y, depth;
    };
    P Project(Vec v) const {
        const float wx = v.f * mForward[0] + v.r * mRight[0];
        const float wz = v.f * mForward[1] + v.r * mRight[1];  // into the screen
        return {kFeetX + wx, kFeetY - v.u - wz * kSquash, wz * kCos - v.u * kSquash};
    }
    static char Shade(Material m, float ox, float oy, float radius) {
        // Light from the upper left.
        const float lit = (-ox - oy) * 0.7071f / std::max(radius, 0.5f);
        return lit > 0.35f ? m.lit : (lit < -0.45f ? m.shade : m.plain);
    }
    void Plot(int x, int y, float depth, char c) {
        float& d = mDepth[static_cast<size_t>(y) * kPersonW + x];
        if (depth >= d) return;
        d = depth;
        mRows[y][x] = c;
    }

    Rows mRows;
    std::vector<float> mDepth;
    const std::vector<float>* mpBehind;
    float mForward[2];
    float mRight[2];
};

// Where the joints are in one pose; left is the figure's own left (r < 0).
struct Pose {
    Vec hip[2], knee[2], ankle[2], toe[2];
    Vec shoulder[2], elbow[2], hand[2];
    Vec pelvis, chest, head;
    bool lying = false;
    bool hanging = false;  // carried head down over a shoulder: the hat is lost
    int aim = 0;           // a firearm raised and aimed ahead: kAimPistol or kAimLong
    Vec muzzle;            // where the aimed firearm's muzzle is
};

// A two-bone leg or arm: the middle joint on the side given by `bend` (in
// the forward-up plane), the bones `upper` and `lower` long.
Vec Joint(Vec from, Vec to, float upper, float lower, float bend) {
    const float df = to.f - from.f, du = to.u - from.u;
    const float d = std::max(0.01f, std::sqrt(df * df + du * du));
    const float reach = std::min(d, upper + lower - 0.01f);
    const float along = (upper * upper - lower * lower + reach * reach) / (2 * reach);
    const float side = std::sqrt(std::max(0.0f, upper * upper - along * along));
    const float nf = df / d, nu = du / d;
    // The perpendicular turned toward `bend` (forward for knees, back for elbows).
    float pf = -nu, pu = nf;
    if (pf * bend < 0) pf = -pf, pu = -pu;
    return {from.f + nf * along + pf * side, Lerp(from, to, along / d).r, from.u + nu * along + pu * side};
}

constexpr float kThigh = 12.5f, kShin = 11.5f, kUpperArm = 8.5f, kForearm = 8.0f;

// A step of the gait: phase 0..1 over two steps; stride and lift of the
// feet, arm swing, body lean and bob differ between walking and running.
Pose Gait(float phase, float stride, float lift, float swing, float lean, float bob, float elbowBend) {
    Pose p;
    const float w = phase * 2 * kPi;
    const float hipU = 25.0f - bob * std::cos(2 * w) - (stride > 6 ? 1.5f : 0.0f);
    p.pelvis = {0, 0, hipU + 1};
    p.chest = {lean, 0, hipU + 13};
    p.head = {lean * 1.3f + 0.5f, 0, hipU + 21};
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        const float ws = w + s * kPi;
        p.hip[s] = {0, side * 3.3f, hipU};
        const float footF = stride * std::sin(ws);
        const float footU = 2.0f + lift * std::max(0.0f, std::cos(ws));
        p.ankle[s] = {footF - 0.5f, side * 3.0f, footU};
        p.knee[s] = Joint(p.hip[s], p.ankle[s], kThigh, kShin, +1);
        p.toe[s] = {footF + 3.0f, side * 3.0f, footU - 1.0f + (footU > 3 ? 0.8f : 0.0f)};
        p.shoulder[s] = {lean, side * 7.0f, hipU + 13.5f};
        const float handF = lean - swing * std::sin(ws) + elbowBend * 0.4f;
        const Vec hand{handF, side * 8.5f, hipU + 13.5f - (kUpperArm + kForearm) * (1.0f - elbowBend * 0.045f)};
        p.hand[s] = hand;
        p.elbow[s] = Joint(p.shoulder[s], hand, kUpperArm, kForearm, -1);
    }
    return p;
}

Pose Standing() { return Gait(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); }

// Kneeling on the right knee, hands on the left thigh.
Pose Kneeling() {
    Pose p;
    const float hipU = 13.0f;
    p.pelvis = {0, 0, hipU + 1};
    p.chest = {1.5f, 0, hipU + 13};
    p.head = {2.5f, 0, hipU + 21};
    p.hip[0] = {0, -3.3f, hipU};
    p.hip[1] = {0, 3.3f, hipU};
    p.knee[0] = {9.0f, -3.5f, 12.0f};
    p.ankle[0] = {8.0f, -3.5f, 2.0f};
    p.toe[0] = {11.0f, -3.5f, 1.0f};
    p.knee[1] = {2.0f, 3.5f, 1.5f};
    p.ankle[1] = {-9.0f, 3.5f, 2.0f};
    p.toe[1] = {-11.0f, 3.5f, 1.0f};
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        p.shoulder[s] = {1.5f, side * 7.0f, hipU + 13.5f};
        p.hand[s] = {8.5f, side * 2.5f, 14.0f};
        p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    }
    return p;
}

// Lying face down along the facing, arms forward.
Pose Lying() {
    Pose p;
    p.lying = true;
    p.pelvis = {-1, 0, 4};
    p.chest = {11, 0, 4.5f};
    p.head = {19, 0, 5};
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        p.hip[s] = {-2, side * 3.3f, 3};
        p.knee[s] = {-14, side * 3.8f, 2.5f};
        p.ankle[s] = {-25, side * 4.2f, 2.5f};
        p.toe[s] = {-26, side * 4.2f, 5};
        p.shoulder[s] = {12, side * 7.0f, 4};
        p.elbow[s] = {16, side * 8.0f, 2.5f};
        p.hand[s] = {21, side * 6.5f, 2.5f};
    }
    return p;
}

// Firing: the firearm raised to shoulder height and aimed straight ahead,
// its muzzle over the row's hand mark (20 ahead of the feet) at about the
// height a standing figure's shots leave from.
constexpr int kAimPistol = 1, kAimLong = 2;
const Vec kAimMuzzle{20.0f, 0.5f, 33.5f};

// The standing pose with the arms brought up to the gun: a pistol held out
// at arm's length in the right hand, a long gun's butt at the right
// shoulder with the left hand under its barrel.
Pose Aiming(int kind) {
    Pose p = Standing();
    p.aim = kind;
    p.muzzle = kAimMuzzle;
    p.chest.f += 0.6f;
    p.head.f += 0.8f;
    for (Vec& s : p.shoulder) s.f += 0.6f;
    if (kind == kAimPistol) {
        p.hand[1] = {14.5f, 1.0f, 34.0f};
    } else {
        p.hand[1] = {7.5f, 2.5f, 34.0f};
        p.hand[0] = {13.0f, 0.5f, 32.8f};
        p.elbow[0] = Joint(p.shoulder[0], p.hand[0], kUpperArm, kForearm, -1);
    }
    p.elbow[1] = Joint(p.shoulder[1], p.hand[1], kUpperArm, kForearm, -1);
    // The elbows swing out to the sides rather than down.
    p.elbow[1].r += 2.0f;
    if (kind == kAimLong) p.elbow[0].r -= 2.0f;
    return p;
}

// Firing lying down: propped on the elbows, the head up over the gun, the
// muzzle reaching out past the hat.
Pose LyingAiming(int kind) {
    Pose p = Lying();
    p.aim = kind;
    p.chest.u = 6.0f;
    p.head = {18.0f, 0, 8.0f};
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        p.shoulder[s] = {12.0f, side * 6.0f, 6.0f};
        p.elbow[s] = {15.0f, side * 5.5f, 1.5f};
    }
    if (kind == kAimPistol) {
        p.hand[1] = {22.0f, 1.5f, 4.5f};
        p.hand[0] = {21.0f, -0.5f, 3.5f};
        p.muzzle = {27.5f, 1.0f, 5.0f};
    } else {
        p.hand[1] = {17.0f, 2.0f, 4.5f};
        p.hand[0] = {22.0f, 0.5f, 4.0f};
        p.muzzle = {31.0f, 0.5f, 4.5f};
    }
    return p;
}

// The raised firearm of an aiming pose: `grip` its wood, `metal` its barrel.
void PaintAimedGun(Canvas& c, const Pose& p, Material grip, Material metal) {
    if (p.aim == kAimPistol) {
        c.Limb(p.hand[1] + Vec{-0.8f, 0, -1.8f}, p.hand[1] + Vec{0.4f, 0, 0.3f}, 1.1f, grip);
        c.Limb(p.hand[1] + Vec{0.2f, 0, 0.6f}, p.muzzle, 0.9f, metal);
    } else if (p.aim == kAimLong) {
        const Vec butt = p.shoulder[1] + (p.lying ? Vec{-1.5f, -2.5f, 0.5f} : Vec{0.8f, -2.5f, -1.2f});
        const Vec lock = p.hand[1] + Vec{1.5f, -0.5f, 0.4f};
        c.Limb(butt, lock, 1.7f, grip);
        c.Limb(lock, Lerp(lock, p.muzzle, 0.45f), 1.3f, grip);
        c.Limb(lock, p.muzzle, 0.9f, metal);
    }
}

// With `scarecrow`, he carries the scarecrow on his back: its pole and
// cross-bar, its straw head and arms, its old hat.
Rows PaintPellam(const Pose& p, int direction, bool scarecrow = false) {
    Canvas c(direction);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.hip[s], p.knee[s], 2.6f, kTrousers);
        c.Limb(p.knee[s], p.ankle[s], 2.3f, kTrousers);
        c.Limb(p.ankle[s], p.toe[s], 1.9f, kBoots);
        c.Limb(p.ankle[s] + Vec{0, 0, 2}, p.ankle[s], 2.2f, kBoots);
    }
    // The coat: a body of two capsules side by side (wider than deep), its
    // skirt down to mid thigh, and the sleeves.
    for (float side : {-2.6f, 2.6f}) {
        c.Limb(p.pelvis + Vec{0, side, 0}, p.chest + Vec{0, side, 0}, 4.2f, kCoat);
        if (!p.lying) c.Limb(p.pelvis + Vec{0, side * 1.2f, -1}, p.pelvis + Vec{0.5f, side * 1.3f, -7}, 3.6f, kCoat);
    }
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.shoulder[s], p.elbow[s], 2.1f, kSleeve);
        c.Limb(p.elbow[s], p.hand[s], 1.9f, kSleeve);
        c.Ball(p.hand[s], 1.7f, kSkin);
    }
    PaintAimedGun(c, p, kRifle, kBoots);
    // The rifle slung across the back, the healer's satchel on the right hip.
    const Vec back = (p.chest + p.pelvis * -1.0f) * (1.0f / 13.0f);  // up the spine
    const Vec behind = p.lying ? Vec{0, 0, 3.5f} : Vec{-4.5f, 0, 0};
    if (p.aim != kAimLong)
        c.Limb(p.pelvis + behind + Vec{0, -4, 0} + back * -3.0f, p.chest + behind + Vec{0, 4.5f, 0} + back * 4.0f,
               0.9f, kRifle);
    const Vec bag = p.lying ? Vec{0.0f, 7.0f, 3.5f} : Vec{0.5f, 7.2f, -3.0f};
    c.Limb(p.pelvis + bag, p.pelvis + bag + back * 3.0f, 2.8f, kBag);
    if (scarecrow) {
        const Vec out = p.lying ? Vec{0, 0, 6.5f} : Vec{-6.5f, 0, 0};
        const Vec foot = p.pelvis + out + back * -5.0f + Vec{0, 2.5f, 0};
        const Vec top = p.chest + out + back * 17.0f + Vec{0, -2.5f, 0};
        c.Limb(foot, top, 0.9f, kRifle);
        const Vec bar = Lerp(foot, top, 0.8f);
        c.Limb(bar + Vec{0, -7.5f, 0}, bar + Vec{0, 7.5f, 0}, 0.8f, kRifle);
        for (float side : {-1.0f, 1.0f})
            c.Limb(bar + Vec{0, side * 3.0f, 0}, bar + Vec{0, side * 8.5f, 0} + back * -1.5f, 1.3f, kStraw);
        const Vec head = top + back * 1.0f;
        c.Ball(head, 3.0f, kBag);
        c.Disc(head + back * 2.2f, 4.0f, kHat);
    }
    // Head, the hair behind the face, and the wide-brimmed hat.
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 1.8f, kSkin);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.7f, 0, 0};
    c.Ball(p.head + facing, 3.6f, kSkin);
    c.Ball(p.head + Vec{-1.1f, 0, 0.3f} + (p.lying ? Vec{0, 0, 1.2f} : Vec{}), 3.7f, kHair);
    const Vec crown = p.lying ? p.head + Vec{0.5f, 0, 3.0f} : p.head + Vec{0, 0, 3.2f};
    if (!p.hanging) {
        c.Disc(crown, 7.0f, kHat);
        c.Limb(crown, crown + Vec{-0.3f, 0, 3.2f}, 3.4f, kHat);
    }
    return c.Outlined();
}

// The walking and running cycles, eight frames each.
constexpr int kCycleFrames = 8;
Pose Walking(int frame) { return Gait(frame / float(kCycleFrames), 7.0f, 3.0f, 5.0f, 0.8f, 0.7f, 1.5f); }
Pose Running(int frame) { return Gait(frame / float(kCycleFrames), 9.5f, 5.5f, 6.0f, 3.5f, 1.4f, 9.0f); }

// The other animations his orders play, one frame a direction, by pose.
// Standing: the idle and turning rows, weapon work, doors, the ladder.
constexpr uint16_t kStandingRows[] = {1, 2, 4, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27,
                                      28, 29, 34, 36, 49, 50, 51, 52, 54, 55, 56, 57, 67, 68, 69, 82, 85, 87,
                                      90, 101, 112, 114, 118, 119, 134, 153, 184};
// Kneeling or crouching: healing, waking, picking up, reloading, the roll.
constexpr uint16_t kKneelingRows[] = {41, 53, 80, 83, 84, 111, 136, 138, 141, 142, 143, 144, 145, 146};
// Lying: the lying orders.
constexpr uint16_t kLyingRows[] = {7, 8, 26, 31, 137, 183};
// A body on the ground: hurt (30), knocked down (32), killed (33) or tied up
// (139). Lying along its facing, a body facing the viewer or away from him
// would show end on, short and upright like someone still standing: there
// it lies a quarter turn round, so that every body lies across the view.
// The first three are falls (see "the fall" below), resting on their last
// frame. Tied up is no fall: a body is tied, or set down tied, where it
// already lies, and its row is a rest held on its first frame or looped,
// so it keeps the lying frame alone.
constexpr uint16_t kFallRows[] = {30, 32, 33};
constexpr uint16_t kTiedRow = 139;

constexpr int kWalkStep = 2, kRunStep = 5;
// Crawling covers two units a frame held three ticks, a third of the walk's
// pace; the dive onto the belly moves four units ahead over its frames.
constexpr int kCrawlStep = 2, kDiveStep = 2;

// A painted figure's frame, and the 16 rows of one animation (one a
// direction, `frames` frames from `firstFrame` of each direction's set,
// `base` the first frame of the set), each with its action point (where
// the hands reach: the distance a walk to an object keeps) a short step
// ahead of the feet.
void PersonFrame(std::ostringstream& out, const Rows& rows) {
    out << "frame " << kPersonW << " " << kPersonH << " painted\n";
    for (const std::string& row : rows) out << "pixels " << row << "\n";
}
// A row's first line for direction `d`: its special point a step ahead.
void PersonRowHeader(std::ostringstream& out, uint16_t animation, int d) {
    const float angle = d * kPi / 8.0f;
    out << "row " << animation << " action=0 special=" << kFeetX + static_cast<int>(std::lround(std::sin(angle) * 20.0f))
        << "," << kFeetY - static_cast<int>(std::lround(std::cos(angle) * 11.0f)) << "\n";
}
void PersonRows(std::ostringstream& out, int perDirection, int base, uint16_t animation, int firstFrame, int frames,
                int duration, int step) {
    for (int d = 0; d < 16; ++d) {
        PersonRowHeader(out, animation, d);
        for (int i = 0; i < frames; ++i)
            out << "use " << base + d * perDirection + firstFrame + i << " " << duration << " " << step << "\n";
    }
}
// How many frames a description holds so far: the index of the next.
int FramesPainted(const std::ostringstream& out) {
    const std::string painted = out.str();
    int count = 0;
    for (size_t at = painted.find("frame "); at != std::string::npos; at = painted.find("frame ", at + 1))
        if (at == 0 || painted[at - 1] == '\n') ++count;
    return count;
}

// The direction whose lying frame shows a body that fell facing `d`.
int BodyAlong(int d) { return std::fabs(std::sin(d * kPi / 8.0f)) < 0.5f ? (d + 4) & 15 : d; }
// A body at rest: one lying frame a direction.
void BodyRows(std::ostringstream& out, int perDirection, int base, uint16_t animation) {
    for (int d = 0; d < 16; ++d) {
        PersonRowHeader(out, animation, d);
        out << "use " << base + BodyAlong(d) * perDirection + 2 << " 8 0\n";
    }
}

// --- the fall ------------------------------------------------------------------
// A man struck down goes limp from the knees up: struck, he is thrown back
// on his heels; his knees give; he drops onto them, the body tipping
// forward; he pitches onto the ground, and lies (the figure's lying
// frame). A body that lies a quarter turn round (BodyAlong) turns as it
// falls, a sixteenth a frame, and lands as it lies.
constexpr int kFallFrames = 4;
// Each frame's ticks less one; the lying frame's last.
constexpr int kFallDurations[kFallFrames + 1] = {2, 2, 3, 1, 4};

Pose Falling(int frame) {
    // The hips at (hipF, hipU), the body tipped `tilt` radians forward and
    // the head `nod` more; the knee on the ground where given (else bent
    // forward between hip and ankle), the hand from the shoulder. Sideways
    // (r) values are the left side's, away from the middle.
    struct Key {
        float hipF, hipU, tilt, nod;
        Vec knee, ankle, toe, hand;
    };
    static const Key kKeys[kFallFrames] = {
        // Struck: thrown back on his heels, the arms flung out.
        {0.5f, 24.0f, -0.15f, -0.3f, {}, {0.5f, 3.0f, 2.0f}, {3.5f, 3.0f, 1.0f}, {-3.0f, 3.5f, -13.5f}},
        // The knees give, the head drops, the arms hang.
        {-2.5f, 15.5f, 0.35f, 0.4f, {}, {0.5f, 3.0f, 2.0f}, {3.5f, 3.0f, 1.0f}, {1.5f, 0.5f, -15.0f}},
        // On his knees, the shins on the ground, the body tipping forward.
        {-2.5f, 13.0f, 0.55f, 0.45f, {3.0f, 3.6f, 2.5f}, {-8.0f, 3.8f, 2.5f}, {-10.5f, 3.8f, 1.5f},
         {3.0f, -1.0f, -15.0f}},
        // Pitching onto the ground, the hands thrown ahead, the legs slid back.
        {-1.0f, 9.0f, 1.15f, 0.2f, {-7.0f, 3.6f, 2.5f}, {-18.0f, 4.0f, 2.5f}, {-20.0f, 4.0f, 4.0f},
         {6.0f, -1.0f, -11.0f}},
    };
    const Key& k = kKeys[frame];
    const Vec up{std::sin(k.tilt), 0, std::cos(k.tilt)};
    const Vec hip{k.hipF, 0, k.hipU};
    Pose p;
    p.lying = k.tilt > 1.0f;  // the back up: the hat, rifle and bag lie as on the ground
    p.pelvis = hip + up * 1.0f;
    p.chest = hip + up * 13.0f;
    p.head = p.chest + Vec{std::sin(k.tilt + k.nod), 0, std::cos(k.tilt + k.nod)} * 8.0f;
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        auto sided = [side](Vec v) { return Vec{v.f, side * v.r, v.u}; };
        p.hip[s] = hip + Vec{0, side * 3.3f, 0};
        p.ankle[s] = sided(k.ankle);
        p.toe[s] = sided(k.toe);
        p.knee[s] = k.knee.u > 0.0f ? sided(k.knee) : Joint(p.hip[s], p.ankle[s], kThigh, kShin, +1);
        p.shoulder[s] = p.chest + up * 0.5f + Vec{0, side * 7.0f, 0};
        p.hand[s] = p.shoulder[s] + sided(k.hand);
        p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    }
    return p;
}
// The direction frame `frame` of a fall that began facing `d` is painted in.
int FallFacing(int d, int frame) { return BodyAlong(d) == d ? d : (d + frame) & 15; }

// The fall's frames of a figure after its others, kFallFrames a direction;
// the index of the first of them.
template <class Paint>
int FallFrames(std::ostringstream& out, Paint paint) {
    const int first = FramesPainted(out);
    for (int d = 0; d < 16; ++d)
        for (int i = 0; i < kFallFrames; ++i) PersonFrame(out, paint(Falling(i), FallFacing(d, i)));
    return first;
}
// A fall's rows over those frames (`falls` the first), each ending on the
// figure's lying frame.
void FallRows(std::ostringstream& out, int perDirection, int base, int falls, uint16_t animation) {
    for (int d = 0; d < 16; ++d) {
        PersonRowHeader(out, animation, d);
        for (int i = 0; i < kFallFrames; ++i)
            out << "use " << falls + d * kFallFrames + i << " " << kFallDurations[i] << " 0\n";
        out << "use " << base + BodyAlong(d) * perDirection + 2 << " " << kFallDurations[kFallFrames] << " 0\n";
    }
}
// Every row of a painted figure: standing, walking and running, then a
// single frame for every other animation by pose (`moreStanding` and
// `moreKneeling` after the standing and kneeling ones), long enough that an order reaches its action frame,
// but the falls, over the figure's fall frames from `falls`.
// The animations a figure painted on horseback has rows of its own for.
constexpr uint16_t kRiderAnimations[] = {16, 17, 18, 19, 20, 21, 114, 119, 138};
void PersonAllRows(std::ostringstream& out, int perDirection, int base, int falls,
                   std::span<const uint16_t> moreStanding = {},
                   std::span<const uint16_t> moreKneeling = {}, std::span<const uint16_t> paintedElsewhere = {},
                   bool riderRowsPainted = false) {
    auto rows = [&](uint16_t animation, int firstFrame, int frames, int duration, int step) {
        if (riderRowsPainted &&
            std::find(std::begin(kRiderAnimations), std::end(kRiderAnimations), animation) != std::end(kRiderAnimations))
            return;
        PersonRows(out, perDirection, base, animation, firstFrame, frames, duration, step);
    };
    rows(0, 0, 1, 8, 0);
    rows(3, 3, kCycleFrames, 1, kWalkStep);
    rows(5, 3 + kCycleFrames, kCycleFrames, 0, kRunStep);
    for (uint16_t a : kStandingRows)
        if (std::find(paintedElsewhere.begin(), paintedElsewhere.end(), a) == paintedElsewhere.end()) rows(a, 0, 1, 8, 0);
    for (uint16_t a : moreStanding) rows(a, 0, 1, 8, 0);
    for (uint16_t a : kKneelingRows)
        if (std::find(paintedElsewhere.begin(), paintedElsewhere.end(), a) == paintedElsewhere.end()) rows(a, 1, 1, 8, 0);
    for (uint16_t a : moreKneeling) rows(a, 1, 1, 8, 0);
    for (uint16_t a : kLyingRows)
        if (std::find(paintedElsewhere.begin(), paintedElsewhere.end(), a) == paintedElsewhere.end()) rows(a, 2, 1, 8, 0);
    for (uint16_t a : kFallRows) FallRows(out, perDirection, base, falls, a);
    BodyRows(out, perDirection, base, kTiedRow);
    // Getting down (6) through the kneel onto the belly, a little ahead, and
    // up again (10); a figure without crawling frames slides on its belly (9).
    rows(6, 0, 3, 2, kDiveStep);
    for (int d = 0; d < 16; ++d) {
        PersonRowHeader(out, 10, d);
        for (int f : {2, 1, 0}) out << "use " << base + d * perDirection + f << " 2 0\n";
    }
    if (std::find(paintedElsewhere.begin(), paintedElsewhere.end(), 9) == paintedElsewhere.end())
        rows(9, 2, 1, 2, kCrawlStep);
}

// The firing frames of a figure after its others, standing and lying a
// direction; the index of the first of them.
template <class Paint>
int AimFrames(std::ostringstream& out, Paint paint, int kind) {
    const int first = FramesPainted(out);
    for (int d = 0; d < 16; ++d) {
        PersonFrame(out, paint(Aiming(kind), d));
        PersonFrame(out, paint(LyingAiming(kind), d));
    }
    return first;
}

// The aimed firing rows over those frames, standing (28) and lying (8): one
// held frame a direction, as long as the frame each replaces.
constexpr uint16_t kAimRows[] = {28, 8};
void AimRows(std::ostringstream& out, int first) {
    PersonRows(out, 2, first, 28, 0, 1, 8, 0);
    PersonRows(out, 2, first, 8, 1, 1, 8, 0);
}

// Crawling on the belly, elbows and knees working in turn: the frames of a
// figure after its others, kCrawlFrames a direction; the index of the first.
constexpr int kCrawlFrames = 4;
Pose Crawling(int frame) {
    Pose p = Lying();
    const float w = frame * 2.0f * kPi / kCrawlFrames;
    for (int s = 0; s < 2; ++s) {
        const float reach = 4.0f * std::sin(w + s * kPi);
        p.elbow[s].f += reach;
        p.hand[s].f += reach * 1.5f;
        p.hand[s].u += std::max(0.0f, reach) * 0.4f;
        // The other side's knee draws up as this arm reaches.
        p.knee[s].f -= reach;
        p.knee[s].r += (s == 0 ? -1.0f : 1.0f) * std::max(0.0f, -reach) * 0.6f;
        p.ankle[s].f -= reach * 0.6f;
        p.toe[s].f -= reach * 0.6f;
    }
    p.chest.r += 0.6f * std::sin(w);
    p.head.r += 0.6f * std::sin(w);
    return p;
}
template <class Paint>
int CrawlFrames(std::ostringstream& out, Paint paint) {
    const int first = FramesPainted(out);
    for (int d = 0; d < 16; ++d)
        for (int i = 0; i < kCrawlFrames; ++i) PersonFrame(out, paint(Crawling(i), d));
    return first;
}
// The crawl (9) over those frames.
void CrawlRows(std::ostringstream& out, int first) { PersonRows(out, kCrawlFrames, first, 9, 0, kCrawlFrames, 2, kCrawlStep); }
// The firing rows and the crawl, for the figures that paint both.
constexpr uint16_t kAimAndCrawlRows[] = {28, 8, 9};

// --- carried bodies --------------------------------------------------------------
// A body carried over a shoulder draws itself just after its carrier, at his
// feet and facing his way: 108 over Brannock's right shoulder, 109 over
// Quintaro's right, 110 (a second body) over his left. Limp, folded at the
// waist on the shoulder: the legs down his front, where his hand holds
// them, the head and arms hanging down his back. Painted behind the carrier
// himself (his standing carry), so only what shows in front of him is
// drawn. Every figure that can be carried (the villain, the townsfolk, the
// squad) has the three rows, in its own clothes.

using PersonPainter = std::function<Rows(const Pose&, int)>;
// The carried frames of a figure after its others, three a direction; the
// index of the first of them.
int CarriedFrames(std::ostringstream& out, const PersonPainter& paint);
// Rows 108 to 110 over those frames (`base` the first).
void CarriedRows(std::ostringstream& out, int base);

// --- riders ----------------------------------------------------------------------
// The squad and the villain on horseback, drawn where the horse stands (the
// horse is its own sprite): astride, the walk's sway and the gallop's
// rise, getting off to the left, thrown off backwards, sliding off a horse
// without a saddle, and the leap from a height down into the saddle.

// The horse's back: the saddle this high above the ground.
constexpr float kRiderSaddle = 31.0f;
constexpr int kRiderGait = 4;  // a stride, as many frames as the horse's
// Per direction: seated, the walk, the gallop, getting off (3), thrown (3),
// the failed mount (3), the leap (8).
constexpr int kRiderSeated = 0, kRiderWalk = 1, kRiderGallop = kRiderWalk + kRiderGait,
              kRiderOff = kRiderGallop + kRiderGait, kRiderThrown = kRiderOff + 3, kRiderSlide = kRiderThrown + 3,
              kRiderLeap = kRiderSlide + 3, kRiderFrames = kRiderLeap + 8;
// Where one stands after getting off: beside the horse's left flank.
constexpr float kRiderStepOff = 16.0f;

// Astride: thighs along the flanks, shins down to the stirrups, the reins
// in both hands; `rise` lifts the seat, `lean` bends the back forward.
Pose Astride(float rise, float lean, float reins = 0.0f) {
    Pose p;
    const float hipU = kRiderSaddle + rise;
    p.pelvis = {0, 0, hipU + 1};
    p.chest = {lean, 0, hipU + 13};
    p.head = {lean * 1.3f + 0.5f, 0, hipU + 21};
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        p.hip[s] = {0, side * 3.6f, hipU};
        p.knee[s] = {7.5f, side * 7.5f, kRiderSaddle - 6.0f};
        p.ankle[s] = {3.5f, side * 8.0f, kRiderSaddle - 16.0f};
        p.toe[s] = {6.5f, side * 8.0f, kRiderSaddle - 17.0f};
        p.shoulder[s] = {lean, side * 7.0f, hipU + 13.5f};
        p.hand[s] = {lean + 9.0f + reins, side * 3.0f, hipU + 8.0f};
        p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    }
    return p;
}

// Each joint of `p` moved by `by`.
Pose Shifted(Pose p, Vec by) {
    for (Vec* v : {&p.pelvis, &p.chest, &p.head}) *v = *v + by;
    for (int s = 0; s < 2; ++s)
        for (Vec* v : {&p.hip[s], &p.knee[s], &p.ankle[s], &p.toe[s], &p.shoulder[s], &p.elbow[s], &p.hand[s]})
            *v = *v + by;
    return p;
}

// A blend of two poses, joint by joint.
Pose Between(const Pose& a, const Pose& b, float t) {
    Pose p = a;
    p.pelvis = Lerp(a.pelvis, b.pelvis, t);
    p.chest = Lerp(a.chest, b.chest, t);
    p.head = Lerp(a.head, b.head, t);
    for (int s = 0; s < 2; ++s) {
        p.hip[s] = Lerp(a.hip[s], b.hip[s], t);
        p.knee[s] = Lerp(a.knee[s], b.knee[s], t);
        p.ankle[s] = Lerp(a.ankle[s], b.ankle[s], t);
        p.toe[s] = Lerp(a.toe[s], b.toe[s], t);
        p.shoulder[s] = Lerp(a.shoulder[s], b.shoulder[s], t);
        p.elbow[s] = Lerp(a.elbow[s], b.elbow[s], t);
        p.hand[s] = Lerp(a.hand[s], b.hand[s], t);
    }
    p.lying = t < 0.5f ? a.lying : b.lying;
    return p;
}

// The walk sways the seat a little; the gallop lifts it out of the saddle
// and bends the rider over the neck.
Pose RidingWalk(int frame) {
    const float w = frame * 2 * kPi / kRiderGait;
    return Astride(0.8f * std::sin(2 * w), 1.0f, 0.8f * std::sin(w));
}
Pose RidingGallop(int frame) {
    const float w = frame * 2 * kPi / kRiderGait;
    return Astride(1.5f + 2.0f * std::max(0.0f, std::sin(w)), 4.5f, 2.0f);
}

// Getting off: the right leg swings over, then down on the left side.
Pose GettingOff(int frame) {
    const Pose seated = Astride(0.0f, 1.0f);
    const Pose beside = Shifted(Standing(), {0, -kRiderStepOff, 0});
    if (frame == 0) return Between(seated, beside, 0.2f);
    if (frame == 1) return Shifted(Between(seated, beside, 0.6f), {0, 0, 4.0f});
    return beside;
}

// Thrown off backwards: the body tips over the croup and lands behind.
Pose ThrownOff(int frame) {
    const Pose seated = Astride(2.0f, -4.0f, -4.0f);
    Pose lying = Lying();
    // Face up, head toward the horse's tail.
    for (Vec* v : {&lying.pelvis, &lying.chest, &lying.head}) v->f = -v->f - 10.0f;
    for (int s = 0; s < 2; ++s)
        for (Vec* v : {&lying.hip[s], &lying.knee[s], &lying.ankle[s], &lying.toe[s], &lying.shoulder[s],
                       &lying.elbow[s], &lying.hand[s]})
            v->f = -v->f - 10.0f;
    if (frame == 0) return seated;
    if (frame == 1) return Shifted(Between(seated, lying, 0.5f), {-4.0f, 0, 8.0f});
    return lying;
}

// A horse without a saddle: halfway up, then back down.
Pose SlidingOff(int frame) {
    const Pose seated = Astride(0.0f, 2.0f);
    const Pose beside = Shifted(Standing(), {0, -kRiderStepOff * 0.5f, 0});
    return frame == 1 ? Between(beside, seated, 0.6f) : beside;
}

// The leap: a crouch at the edge, the spring, rising with knees drawn up
// and arms out, over the top, falling with the legs opening for the
// saddle, and astride.
Pose Leaping(int frame) {
    const Pose stand = Standing();
    switch (frame) {
        case 0: return Shifted(Between(stand, Kneeling(), 0.45f), {0, 0, 0});
        case 1: {
            Pose p = Shifted(stand, {1.0f, 0, 2.0f});
            for (int s = 0; s < 2; ++s) p.hand[s] = p.shoulder[s] + Vec{2.0f, 0, 14.0f}, p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
            return p;
        }
        case 2:
        case 3:
        case 4: {
            Pose p = Between(stand, Astride(-kRiderSaddle + 12.0f, 2.0f), 0.5f + 0.15f * (frame - 2));
            for (int s = 0; s < 2; ++s) {
                const float side = s == 0 ? -1.0f : 1.0f;
                p.hand[s] = p.shoulder[s] + Vec{3.0f, side * 9.0f, 5.0f};
                p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
            }
            return p;
        }
        case 5:
        case 6: {
            Pose p = Astride(-kRiderSaddle + 8.0f + 2.0f * (frame - 5), 1.0f);
            for (int s = 0; s < 2; ++s) {
                p.hand[s] = p.shoulder[s] + Vec{5.0f, 0, 9.0f - 5.0f * (frame - 5)};
                p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
            }
            return p;
        }
        default:
            return Astride(0.0f, 1.0f);
    }
}

// The rider frames of a figure after its others, direction by direction;
// the index of the first of them (the frames painted before are counted,
// so the rider frames may follow any set of a figure's own).
template <class Paint>
int RiderFrames(std::ostringstream& out, Paint paint) {
    const int first = FramesPainted(out);
    for (int d = 0; d < 16; ++d) {
        PersonFrame(out, paint(Astride(0.0f, 1.0f), d));
        for (int i = 0; i < kRiderGait; ++i) PersonFrame(out, paint(RidingWalk(i), d));
        for (int i = 0; i < kRiderGait; ++i) PersonFrame(out, paint(RidingGallop(i), d));
        for (int i = 0; i < 3; ++i) PersonFrame(out, paint(GettingOff(i), d));
        for (int i = 0; i < 3; ++i) PersonFrame(out, paint(ThrownOff(i), d));
        for (int i = 0; i < 3; ++i) PersonFrame(out, paint(SlidingOff(i), d));
        for (int i = 0; i < 8; ++i) PersonFrame(out, paint(Leaping(i), d));
    }
    return first;
}

// The riding rows over those frames (`base` the first of them); the
// figure's PersonAllRows then leaves these animations out.
void RiderRows(std::ostringstream& out, int base) {
    struct RiderRow {
        uint16_t animation;
        int first, frames, duration, action;
        float aheadF, aheadR;  // the special point, in body units
    };
    const RiderRow rows[] = {
        {16, kRiderSeated, 1, 8, 0, 20.0f, 0.0f},
        {17, kRiderSeated, 3, 3, 1, 20.0f, 0.0f},   // the shot from the saddle
        {138, kRiderSeated, 3, 3, 1, 20.0f, 0.0f},  // reloading in the saddle
        {18, kRiderWalk, kRiderGait, 1, 0, 20.0f, 0.0f},
        {19, kRiderGallop, kRiderGait, 0, 0, 20.0f, 0.0f},
        {20, kRiderOff, 3, 4, 1, 0.0f, -kRiderStepOff},
        {21, kRiderThrown, 3, 5, 1, -20.0f, 0.0f},
        {114, kRiderSlide, 3, 4, 1, 20.0f, 0.0f},
        {119, kRiderLeap, 8, 3, 1, 20.0f, 0.0f},
    };
    for (const RiderRow& row : rows)
        for (int d = 0; d < 16; ++d) {
            const float a = d * kPi / 8.0f;
            const float wx = row.aheadF * std::sin(a) + row.aheadR * std::cos(a);
            const float wz = row.aheadF * std::cos(a) - row.aheadR * std::sin(a);
            out << "row " << row.animation << " action=" << row.action << " special="
                << kFeetX + static_cast<int>(std::lround(wx)) << ","
                << kFeetY - static_cast<int>(std::lround(wz * 0.57357645f)) << "\n";
            for (int i = 0; i < row.frames; ++i)
                out << "use " << base + d * kRiderFrames + row.first + i << " " << row.duration << " 0\n";
        }
}

std::string PellamDescription() {
    std::ostringstream out;
    out << "# pellam: painted by sprite_art; hot spot where his feet stand\n" << kPersonPalette;
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    // Frames: per direction standing, kneeling, lying, then the two cycles;
    // the whole set again with the scarecrow on his back.
    constexpr int kPerDirection = 3 + 2 * kCycleFrames;
    for (bool scarecrow : {false, true})
        for (int d = 0; d < 16; ++d) {
            frame(PaintPellam(Standing(), d, scarecrow));
            frame(PaintPellam(Kneeling(), d, scarecrow));
            frame(PaintPellam(Lying(), d, scarecrow));
            for (int i = 0; i < kCycleFrames; ++i) frame(PaintPellam(Walking(i), d, scarecrow));
            for (int i = 0; i < kCycleFrames; ++i) frame(PaintPellam(Running(i), d, scarecrow));
        }
    int riders[2] = {};
    for (bool scarecrow : {false, true})
        riders[scarecrow] = RiderFrames(out, [scarecrow](const Pose& p, int d) { return PaintPellam(p, d, scarecrow); });
    // Carried, with the scarecrow still strapped to his back in its profile.
    int carried[2] = {};
    for (bool scarecrow : {false, true})
        carried[scarecrow] =
            CarriedFrames(out, [scarecrow](const Pose& p, int d) { return PaintPellam(p, d, scarecrow); });
    // Firing, his Colt drawn and held out.
    int aims[2] = {};
    for (bool scarecrow : {false, true})
        aims[scarecrow] =
            AimFrames(out, [scarecrow](const Pose& p, int d) { return PaintPellam(p, d, scarecrow); }, kAimPistol);
    int crawls[2] = {};
    for (bool scarecrow : {false, true})
        crawls[scarecrow] = CrawlFrames(out, [scarecrow](const Pose& p, int d) { return PaintPellam(p, d, scarecrow); });
    int falls[2] = {};
    for (bool scarecrow : {false, true})
        falls[scarecrow] = FallFrames(out, [scarecrow](const Pose& p, int d) { return PaintPellam(p, d, scarecrow); });
    // Two profiles of the same rows: "pellam" and, for the sprite's other
    // profile while he carries the scarecrow, "pellam_scarecrow".
    for (bool scarecrow : {false, true}) {
        const int base = scarecrow ? 16 * kPerDirection : 0;
        out << "profile " << (scarecrow ? "pellam_scarecrow" : "pellam") << " hotspot=" << kFeetX << "," << kFeetY
            << "\n";
        RiderRows(out, riders[scarecrow]);
        CarriedRows(out, carried[scarecrow]);
        PersonAllRows(out, kPerDirection, base, falls[scarecrow], {}, {}, kAimAndCrawlRows, true);
        AimRows(out, aims[scarecrow]);
        CrawlRows(out, crawls[scarecrow]);
    }
    return out.str();
}

bool WritePellam(const fs::path& folder) {
    std::ofstream out(folder / "pellam.sprite");
    out << PellamDescription();
    return static_cast<bool>(out);
}

// --- Lirae and the animals ------------------------------------------------
//
// Lirae: slight, copper hair in a braid, a teal shawl over a cream shirt,
// brown breeches and boots; a dart pipe slung at her side. Her barrel rows
// show her peering out of an oak barrel. Her trained animal, and the two
// wild species of the demo levels (a flock bird and a small ground
// animal), share one file with a profile each.

constexpr Material kLiraeHair{'F', 'f', 'o'}, kLiraeShawl{'P', 'p', 'm'}, kLiraeShirt{'D', 'd', 'E'},
    kLiraeOak{'L', 'K', 'M'};
constexpr const char* kLiraePalette =
    "palette F 0xDB05\npalette f 0xB223\npalette o 0x7962\n"   // copper hair
    "palette P 0x3D59\npalette p 0x2C15\npalette m 0x1AAF\n"   // teal shawl
    "palette D 0xF79A\npalette d 0xDEB5\npalette E 0xAD50\n"   // cream shirt
    "palette L 0xB46A\npalette K 0x8B46\npalette M 0x5A23\n";  // oak staves

Rows PaintLirae(const Pose& p, int direction, bool barrel = false) {
    Canvas c(direction);
    if (barrel) {
        // The barrel: oak staves bound with two iron hoops; her head and
        // shoulders above its rim.
        const Vec foot{0, 0, 0};
        c.Limb(foot + Vec{0, 0, 2}, foot + Vec{0, 0, 13}, 9.0f, kLiraeOak);
        for (float u : {4.0f, 13.0f}) c.Limb(foot + Vec{0, 0, u}, foot + Vec{0, 0, u + 0.6f}, 9.6f, kBoots);
        c.Disc(foot + Vec{0, 0, 22.0f}, 8.0f, kLiraeOak);
        c.Ball(foot + Vec{0.4f, 0, 23.5f}, 4.4f, kLiraeShawl);
        c.Ball(foot + Vec{0.8f, 0, 28.0f}, 3.4f, kSkin);
        c.Ball(foot + Vec{-0.6f, 0, 29.1f}, 3.6f, kLiraeHair);
        return c.Outlined();
    }
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.hip[s], p.knee[s], 2.2f, kHat);
        c.Limb(p.knee[s], p.ankle[s], 2.0f, kBoots);
        c.Limb(p.ankle[s], p.toe[s], 1.7f, kBoots);
    }
    // The shirt, then the shawl over the shoulders, falling to the waist.
    for (float side : {-2.1f, 2.1f}) c.Limb(p.pelvis + Vec{0, side, 1}, p.chest + Vec{0, side, 0}, 3.5f, kLiraeShirt);
    const Vec front = p.lying ? Vec{0, 0, -2.0f} : Vec{1.0f, 0, 0};
    c.Limb(p.chest + front + Vec{0, -3.0f, 0.5f}, Lerp(p.chest, p.pelvis, 0.55f) + front, 3.2f, kLiraeShawl);
    c.Limb(p.chest + front + Vec{0, 3.0f, 0.5f}, Lerp(p.chest, p.pelvis, 0.55f) + front, 3.2f, kLiraeShawl);
    // The dart pipe at her right hip.
    c.Limb(p.pelvis + Vec{-1.0f, 3.6f, 2.5f}, p.pelvis + Vec{3.5f, 3.8f, -3.0f}, 0.7f, kRifle);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.shoulder[s], p.elbow[s], 1.7f, kLiraeShawl);
        c.Limb(p.elbow[s], p.hand[s], 1.5f, kLiraeShirt);
        c.Ball(p.hand[s], 1.4f, kSkin);
    }
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 1.6f, kSkin);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.6f, 0, 0};
    c.Ball(p.head + facing, 3.3f, kSkin);
    const Vec crown = p.lying ? Vec{-0.4f, 0, 1.4f} : Vec{-0.8f, 0, 1.0f};
    c.Ball(p.head + crown, 3.5f, kLiraeHair);
    // The braid down her back.
    const Vec back = p.lying ? Vec{0, 0, 0} : Vec{-2.8f, 0, 0};
    c.Limb(p.head + back + Vec{0, 0, -0.5f}, Lerp(p.head, p.chest, 0.9f) + back, 1.2f, kLiraeHair);
    return c.Outlined();
}

// Her own orders' rows: the whistle, the throws, sending and calling the
// animal; 81 stunned without her animal. Getting into the barrel and dying
// in it play the barrel's row 99; climbing out (100) strides clear of it.
constexpr uint16_t kLiraeStandingRows[] = {94, 95, 96, 97, 98, 127};

std::string LiraeDescription() {
    std::ostringstream out;
    out << "# lirae: painted by sprite_art; hot spot where her feet stand\n" << kPersonPalette << kLiraePalette;
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    // Frames: per direction standing, kneeling, lying, the two cycles, then
    // in the barrel.
    constexpr int kPerDirection = 4 + 2 * kCycleFrames;
    for (int d = 0; d < 16; ++d) {
        frame(PaintLirae(Standing(), d));
        frame(PaintLirae(Kneeling(), d));
        frame(PaintLirae(Lying(), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintLirae(Walking(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintLirae(Running(i), d));
        frame(PaintLirae(Standing(), d, true));
    }
    const int riders = RiderFrames(out, [](const Pose& p, int d) { return PaintLirae(p, d); });
    const int carried = CarriedFrames(out, [](const Pose& p, int d) { return PaintLirae(p, d); });
    const int crawls = CrawlFrames(out, [](const Pose& p, int d) { return PaintLirae(p, d); });
    const int falls = FallFrames(out, [](const Pose& p, int d) { return PaintLirae(p, d); });
    out << "profile lirae hotspot=" << kFeetX << "," << kFeetY << "\n";
    RiderRows(out, riders);
    CarriedRows(out, carried);
    static constexpr uint16_t kCrawlRow[] = {9};
    PersonAllRows(out, kPerDirection, 0, falls, kLiraeStandingRows, {}, kCrawlRow, true);
    CrawlRows(out, crawls);
    // Stunned without her animal she falls and lies as a body.
    FallRows(out, kPerDirection, 0, falls, 81);
    PersonRows(out, kPerDirection, 0, 99, 3 + 2 * kCycleFrames, 1, 8, 0);
    // Climbing out she takes four long strides clear of the barrel: the
    // row's distance is where her climb out leads.
    PersonRows(out, kPerDirection, 0, 100, 3, 4, 1, 6);
    return out.str();
}

bool WriteLirae(const fs::path& folder) {
    std::ofstream out(folder / "lirae.sprite");
    out << LiraeDescription();
    return static_cast<bool>(out);
}

// A four-legged body or a bird, by phase of its gait (0 to 1) and pose:
// 0 standing, 1 walking, 2 running, 3 dancing up on its hind legs, 4
// eating (head down), 5 crying (head up).
enum class Beast { Companion, Bird, Hare };
constexpr Material kFur{'A', 'a', 'i'}, kBelly{'G', 'g', 'q'}, kFeather{'T', 't', 'u'}, kBeak{'Y', 'y', 'l'},
    kHareFur{'H', 'h', 'j'}, kVest{'P', 'p', 'm'};

Rows PaintBeast(Beast beast, int direction, int pose, float phase) {
    Canvas c(direction);
    const float swing = std::sin(phase * 2.0f * kPi) * (pose == 2 ? 4.0f : pose == 1 ? 2.5f : 0.0f);
    const float bob = pose == 2 ? std::fabs(std::sin(phase * 2.0f * kPi)) * 3.0f : 0.0f;
    switch (beast) {
        case Beast::Companion: {
            // A small long-tailed climber in a red vest, Lirae's.
            const bool up = pose == 3;
            const Vec hips{-2.0f, 0, 6.0f + bob}, chest = up ? Vec{-0.5f, 0, 15.0f + bob} : Vec{4.0f, 0, 8.0f + bob};
            for (float side : {-1.5f, 1.5f}) {
                c.Limb(hips + Vec{0, side, 0}, Vec{-2.0f + swing * (side > 0 ? 1 : -1) * 0.4f, side, 0}, 1.1f, kFur);
                if (!up)
                    c.Limb(chest + Vec{0, side, 0}, Vec{4.0f - swing * (side > 0 ? 1 : -1) * 0.4f, side, 0}, 1.0f, kFur);
                else
                    c.Limb(chest + Vec{0, side, 0}, chest + Vec{2.0f, side * 3.5f, 3.0f}, 1.0f, kFur);
            }
            c.Limb(hips, chest, 3.4f, kVest);
            // The tail curling up behind.
            c.Limb(hips + Vec{-1.5f, 0, 0}, hips + Vec{-6.0f, 0, 4.0f}, 0.9f, kFur);
            c.Limb(hips + Vec{-6.0f, 0, 4.0f}, hips + Vec{-5.0f, 0, 8.5f}, 0.9f, kFur);
            const Vec head = chest + (pose == 4 ? Vec{3.0f, 0, -4.0f} : Vec{2.0f, 0, 3.5f});
            c.Ball(head, 3.0f, kFur);
            c.Ball(head + Vec{1.8f, 0, -0.6f}, 1.6f, kBelly);
            for (float side : {-2.6f, 2.6f}) c.Ball(head + Vec{-0.3f, side, 1.2f}, 1.1f, kBelly);
            break;
        }
        case Beast::Bird: {
            // A plump grey flock bird; running, its wings half open.
            const Vec body{0, 0, 4.5f + bob};
            for (float side : {-1.0f, 1.0f})
                c.Limb(body + Vec{0, side, -1.5f}, Vec{swing * 0.3f * side, side, 0}, 0.5f, kBeak);
            c.Limb(body + Vec{-3.0f, 0, 0.5f}, body + Vec{2.0f, 0, 0.5f}, 3.0f, kFeather);
            c.Limb(body + Vec{-3.0f, 0, 1.0f}, body + Vec{-6.5f, 0, 2.0f}, 1.2f, kFeather);
            if (pose == 2)
                for (float side : {-1.0f, 1.0f})
                    c.Limb(body + Vec{-0.5f, side * 2.0f, 1.5f}, body + Vec{-2.5f, side * 6.5f, 3.5f + swing * 0.5f},
                           1.0f, kFeather);
            const Vec head = body + (pose == 5 ? Vec{2.8f, 0, 4.5f} : pose == 4 ? Vec{3.8f, 0, -1.5f}
                                                                               : Vec{3.2f, 0, 3.0f});
            c.Ball(head, 1.9f, kFeather);
            c.Limb(head + Vec{1.6f, 0, 0}, head + Vec{3.2f, 0, pose == 5 ? 0.8f : -0.3f}, 0.5f, kBeak);
            break;
        }
        case Beast::Hare: {
            // A small brown ground animal with long ears.
            const float stretch = pose == 2 ? 1.0f + 0.4f * std::sin(phase * 2.0f * kPi) : 1.0f;
            const Vec hips{-2.5f * stretch, 0, 3.5f + bob}, chest{2.5f * stretch, 0, 4.0f + bob};
            for (float side : {-1.6f, 1.6f}) {
                c.Limb(hips + Vec{0, side, -1}, Vec{-3.0f - swing * 0.5f, side, 0}, 1.3f, kHareFur);
                c.Limb(chest + Vec{0, side * 0.8f, -1}, Vec{3.0f + swing * 0.5f, side * 0.8f, 0}, 0.7f, kHareFur);
            }
            c.Limb(hips, chest, 3.2f, kHareFur);
            c.Ball(hips + Vec{-2.6f, 0, 1.2f}, 1.3f, kBelly);
            const Vec head = chest + (pose == 5 ? Vec{1.8f, 0, 4.5f} : Vec{2.5f, 0, 2.5f});
            c.Ball(head, 2.2f, kHareFur);
            for (float side : {-0.9f, 0.9f}) c.Limb(head + Vec{-0.5f, side, 1.5f}, head + Vec{-2.5f, side * 1.4f, 6.5f}, 0.7f, kHareFur);
            break;
        }
    }
    return c.Outlined();
}

// The effect bank's cries (tools/demo/sounds.txt).
constexpr uint16_t kBirdCrySound = 1601;
constexpr uint16_t kHareCrySound = 1602;
constexpr uint16_t kCompanionChatterSound = 1603;

// Rows whose cycle of `frames` repeats `cycles` times, the first frame
// carrying the cry: the sprite plays a frame's sound as the frame comes.
void AnimalCryRows(std::ostringstream& out, int perDirection, int base, uint16_t animation, int firstFrame, int frames,
                   int cycles, int duration, int step, uint16_t sound) {
    for (int d = 0; d < 16; ++d) {
        const float angle = d * kPi / 8.0f;
        out << "row " << animation << " action=0 special="
            << kFeetX + static_cast<int>(std::lround(std::sin(angle) * 20.0f)) << ","
            << kFeetY - static_cast<int>(std::lround(std::cos(angle) * 11.0f)) << "\n";
        for (int c = 0; c < cycles; ++c)
            for (int i = 0; i < frames; ++i) {
                out << "use " << base + d * perDirection + firstFrame + i << " " << duration << " " << step;
                if (c == 0 && i == 0) out << " sound=" << sound;
                out << "\n";
            }
    }
}

std::string AnimalsDescription() {
    std::ostringstream out;
    out << "# animals: painted by sprite_art; hot spot where each one stands\n" << kPersonPalette
        << "palette P 0xC104\npalette p 0x9862\npalette m 0x6841\n";  // the companion's red vest
    int index = 0;
    auto frame = [&](const Rows& rows) {
        PersonFrame(out, rows);
        return index++;
    };
    constexpr int kBeastCycle = 4;
    // Per direction: standing, the walk and run cycles, dancing, eating, crying.
    constexpr int kPerDirection = 1 + 2 * kBeastCycle + 3;
    for (Beast beast : {Beast::Companion, Beast::Bird, Beast::Hare}) {
        const int base = index;
        for (int d = 0; d < 16; ++d) {
            frame(PaintBeast(beast, d, 0, 0));
            for (int i = 0; i < kBeastCycle; ++i) frame(PaintBeast(beast, d, 1, i / float(kBeastCycle)));
            for (int i = 0; i < kBeastCycle; ++i) frame(PaintBeast(beast, d, 2, i / float(kBeastCycle)));
            frame(PaintBeast(beast, d, 3, 0));
            frame(PaintBeast(beast, d, 4, 0));
            frame(PaintBeast(beast, d, 5, 0));
        }
        const char* name = beast == Beast::Companion ? "companion" : beast == Beast::Bird ? "bird" : "hare";
        out << "profile " << name << " hotspot=" << kFeetX << "," << kFeetY << "\n";
        auto rows = [&](uint16_t animation, int first, int frames, int duration, int step) {
            PersonRows(out, kPerDirection, base, animation, first, frames, duration, step);
        };
        rows(0, 0, 1, 8, 0);
        rows(3, 1, kBeastCycle, 2, 1);
        // The wild ones cry as they bolt, once every three strides; the
        // companion runs quietly.
        if (beast == Beast::Companion)
            rows(5, 1 + kBeastCycle, kBeastCycle, 1, 4);
        else
            AnimalCryRows(out, kPerDirection, base, 5, 1 + kBeastCycle, kBeastCycle, 3, 1, 4,
                          beast == Beast::Bird ? kBirdCrySound : kHareCrySound);
        // The companion's dance (74), eating a peanut (93) and its act
        // before a person (132), the dance and the cry in turn.
        rows(74, 1 + 2 * kBeastCycle, 1, 10, 0);
        rows(93, 2 + 2 * kBeastCycle, 1, 12, 0);
        // It chatters at the person it distracts.
        AnimalCryRows(out, kPerDirection, base, 132, 1 + 2 * kBeastCycle, 1, 1, 16, 0, kCompanionChatterSound);
        rows(133, 1, kBeastCycle, 3, 1);
        // A cry (the wild ones' restless call).
        const uint16_t cry = beast == Beast::Bird   ? kBirdCrySound
                             : beast == Beast::Hare ? kHareCrySound
                                                    : kCompanionChatterSound;
        AnimalCryRows(out, kPerDirection, base, 1, 3 + 2 * kBeastCycle, 1, 1, 8, 0, cry);
    }
    return out.str();
}

bool WriteAnimals(const fs::path& folder) {
    std::ofstream out(folder / "animals.sprite");
    out << AnimalsDescription();
    return static_cast<bool>(out);
}

// --- Horses ---------------------------------------------------------------------
//
// A chestnut saddle horse with a dark mane and tail, white socks on its
// hind legs, a red blanket under a leather saddle; by pose: standing,
// walking, galloping, rearing to throw its rider (130) and tossing its head
// (131). Its saddlebag, a green canvas roll strapped behind the saddle, is
// painted frame for frame in step with it (the horse's rows 0, 3, 5, 130,
// 131 give the bag's 0, 18, 19, 130, 131), lying on the ground (7, 21) and
// over Brannock's shoulder when he carries it off (108).
// Both share the horse's hot spot: the bag rides at the horse's map point.

constexpr Material kHorseCoat{'C', 'c', 'x'}, kHorseMane{'M', 'm', 'i'}, kHorseSock{'W', 'w', 'v'},
    kHorseHoof{'H', 'h', 'j'}, kHorseLeather{'L', 'l', 'g'}, kHorseBlanket{'R', 'r', 'q'},
    kHorseBag{'G', 'b', 'p'};
constexpr const char* kHorsePalette =
    "palette C 0xCBC7\npalette c 0xA2A5\npalette x 0x69A3\n"   // chestnut coat
    "palette M 0x59A4\npalette m 0x3902\npalette i 0x20A1\n"   // mane and tail
    "palette W 0xF79C\npalette w 0xD677\npalette v 0xA4D1\n"   // socks and blaze
    "palette H 0x4207\npalette h 0x2945\npalette j 0x18C3\n"   // hooves
    "palette L 0x92C5\npalette l 0x69E3\npalette g 0x4122\n"   // saddle leather
    "palette R 0xC9E6\npalette r 0x9104\npalette q 0x58A2\n"   // blanket
    "palette G 0x950B\npalette b 0x6BC8\npalette p 0x4285\n"   // saddlebag canvas
    "palette k 0x1082\n";                                      // outline

// Poses: 0 standing, 1 walking, 2 galloping, 3 rearing, 4 tossing its head.
enum HorsePose { kHorseStand, kHorseWalk, kHorseGallop, kHorseRear, kHorseToss };
constexpr int kHorseCycle = 4;
constexpr int kHorseRearFrames = 4, kHorseTossFrames = 2;
// Frames per direction: standing, the two cycles, rearing, tossing.
constexpr int kHorsePerDirection = 1 + 2 * kHorseCycle + kHorseRearFrames + kHorseTossFrames;

struct HorseFrame {
    HorsePose pose;
    float phase;  // 0 to 1 through its cycle
};

// Turns a body point up about the hind hips by the rearing angle.
Vec HorseTilt(Vec v, float angle) {
    const Vec pivot{-12.0f, 0, 20.0f};
    const float f = v.f - pivot.f, u = v.u - pivot.u;
    return {pivot.f + f * std::cos(angle) - u * std::sin(angle), v.r, pivot.u + f * std::sin(angle) + u * std::cos(angle)};
}

float HorseRearAngle(const HorseFrame& h) { return h.pose == kHorseRear ? std::sin(h.phase * kPi) * 0.65f : 0.0f; }
float HorseBob(const HorseFrame& h) {
    if (h.pose == kHorseGallop) return std::fabs(std::sin(h.phase * 2.0f * kPi)) * 3.0f;
    if (h.pose == kHorseWalk) return std::fabs(std::sin(h.phase * 2.0f * kPi)) * 0.8f;
    return 0.0f;
}

// The horse's body on a canvas; `bagOnly` paints its saddlebag alone.
void PaintHorseBody(Canvas& c, const HorseFrame& h, bool bagOnly) {
    const float tilt = HorseRearAngle(h), bob = HorseBob(h);
    auto at = [&](Vec v) { return HorseTilt(v + Vec{0, 0, bob}, tilt); };
    // Behind the saddle, strapped across the croup.
    const Vec bagCentre = at(Vec{-9.0f, 0, 32.5f});
    if (bagOnly) {
        c.Limb(bagCentre + Vec{0, -7.0f, 0}, bagCentre + Vec{0, 7.0f, 0}, 3.2f, kHorseBag);
        for (float side : {-4.0f, 4.0f})
            c.Limb(bagCentre + Vec{-0.3f, side, -0.2f}, bagCentre + Vec{-0.3f, side + 0.6f, -0.2f}, 3.5f, kHorseLeather);
        for (float side : {-7.5f, 7.5f}) c.Ball(bagCentre + Vec{0, side, -1.2f}, 1.4f, kHorseBag);
        return;
    }
    const float swing = h.pose == kHorseGallop ? 0.9f : h.pose == kHorseWalk ? 0.45f : 0.0f;
    const float t = h.phase * 2.0f * kPi;
    // Legs: front and hind pairs, each leg with its own phase.
    struct Leg {
        float f, r, offset;
        bool hind;
    };
    const Leg legs[4] = {{10.0f, -3.5f, 0.0f, false}, {10.0f, 3.5f, h.pose == kHorseGallop ? 0.4f : 0.5f, false},
                         {-12.0f, -3.5f, h.pose == kHorseGallop ? 0.15f : 0.25f, true},
                         {-12.0f, 3.5f, h.pose == kHorseGallop ? 0.55f : 0.75f, true}};
    for (const Leg& leg : legs) {
        const float a = std::sin(t + leg.offset * 2.0f * kPi) * swing;
        const float lift = std::max(0.0f, std::cos(t + leg.offset * 2.0f * kPi)) * swing * 4.0f;
        const Vec top{leg.f, leg.r, 21.0f};
        Vec knee{leg.f + a * 5.0f + (leg.hind ? -1.5f : 0.5f), leg.r, 11.0f + lift * 0.5f};
        Vec hoof{leg.f + a * 9.0f, leg.r, 1.6f + lift};
        if (!leg.hind && h.pose == kHorseRear) {
            // The forelegs fold up under the raised chest.
            knee = Vec{leg.f + 4.0f, leg.r, 14.0f + 2.0f * std::sin(h.phase * kPi)};
            hoof = Vec{leg.f + 1.0f, leg.r, 8.0f + 3.0f * std::sin(h.phase * 2.0f * kPi)};
        }
        // The hind legs stand on the ground whatever the tilt.
        const bool planted = leg.hind && h.pose == kHorseRear;
        const Vec pTop = at(top), pKnee = planted ? knee + Vec{0, 0, bob} : at(knee),
                  pHoof = planted ? hoof : at(hoof);
        c.Limb(pTop, pKnee, 2.6f, kHorseCoat);
        c.Limb(pKnee, pHoof, 1.5f, leg.hind ? kHorseSock : kHorseCoat);
        c.Ball(pHoof, 1.7f, kHorseHoof);
    }
    // The barrel, the chest and the croup.
    c.Limb(at(Vec{-13.0f, 0, 24.0f}), at(Vec{11.0f, 0, 25.0f}), 8.0f, kHorseCoat);
    c.Ball(at(Vec{-14.0f, 0, 25.5f}), 7.2f, kHorseCoat);
    // The tail, flying out behind at a gallop.
    const float tailLift = h.pose == kHorseGallop ? 6.0f + 2.0f * std::sin(t) : 0.0f;
    c.Limb(at(Vec{-20.0f, 0, 28.0f}), at(Vec{-24.0f, 0, 18.0f + tailLift}), 2.2f, kHorseMane);
    c.Limb(at(Vec{-24.0f, 0, 18.0f + tailLift}), at(Vec{-24.5f, 0, 9.0f + tailLift * 1.3f}), 1.8f, kHorseMane);
    // The neck and the head; the head tossed up for 131, stretched at a gallop.
    const float toss = h.pose == kHorseToss ? std::sin(h.phase * kPi + 0.5f) * 6.0f : 0.0f;
    const float reach = h.pose == kHorseGallop ? 3.0f : 0.0f;
    const Vec withers = at(Vec{12.0f, 0, 30.0f}), poll = at(Vec{20.0f + reach, 0, 42.0f - reach + toss});
    c.Limb(withers, poll, 4.6f, kHorseCoat);
    // The mane along the top of the neck.
    c.Limb(at(Vec{9.0f, 0, 33.5f}), at(Vec{18.5f + reach, 0, 45.5f - reach + toss}), 1.6f, kHorseMane);
    const Vec muzzle = poll + Vec{7.0f, 0, -7.5f + toss * 0.4f};
    c.Limb(poll, muzzle, 3.2f, kHorseCoat);
    c.Ball(muzzle, 2.4f, kHorseCoat);
    // The blaze down its face and the ears.
    c.Limb(poll + Vec{2.0f, 0, 0.8f}, muzzle + Vec{0.6f, 0, 0.6f}, 0.8f, kHorseSock);
    for (float side : {-1.4f, 1.4f}) c.Limb(poll + Vec{-1.0f, side, 2.0f}, poll + Vec{-1.5f, side, 5.0f}, 0.8f, kHorseCoat);
    // The blanket and the saddle on its back, the stirrups hanging.
    const Vec seat = at(Vec{-1.0f, 0, 32.0f});
    c.Limb(seat + Vec{-4.5f, 0, -0.5f}, seat + Vec{4.5f, 0, -0.5f}, 4.6f, kHorseBlanket);
    c.Limb(seat + Vec{-3.5f, 0, 1.0f}, seat + Vec{3.0f, 0, 1.0f}, 3.4f, kHorseLeather);
    c.Ball(seat + Vec{4.0f, 0, 3.0f}, 1.5f, kHorseLeather);
    for (float side : {-8.5f, 8.5f}) c.Limb(seat + Vec{0, side, -1.0f}, seat + Vec{0.5f, side, -10.0f}, 0.6f, kHorseLeather);
}

Rows PaintHorse(int direction, const HorseFrame& h, bool bagOnly) {
    Canvas c(direction);
    PaintHorseBody(c, h, bagOnly);
    return c.Outlined();
}

// The bag lying on the ground where it fell.
Rows PaintFallenBag(int direction) {
    Canvas c(direction);
    c.Limb(Vec{-1.0f, -6.0f, 3.0f}, Vec{-1.0f, 6.0f, 3.0f}, 3.0f, kHorseBag);
    for (float side : {-3.5f, 3.5f}) c.Limb(Vec{-1.3f, side, 3.0f}, Vec{-1.3f, side + 0.6f, 3.0f}, 3.3f, kHorseLeather);
    return c.Outlined();
}

// The bag over Brannock's right shoulder, hanging down his back, when he
// carries it off after a fall (drawn just after him, facing his way).
Rows PaintShoulderedBag(int direction) {
    Canvas c(direction);
    c.Limb(Vec{-2.5f, 5.5f, 49.0f}, Vec{-4.0f, 5.0f, 39.0f}, 3.0f, kHorseBag);
    c.Limb(Vec{-2.3f, 5.5f, 47.0f}, Vec{-2.8f, 5.5f, 46.0f}, 3.3f, kHorseLeather);
    c.Limb(Vec{-3.6f, 5.2f, 42.0f}, Vec{-3.9f, 5.2f, 41.0f}, 3.3f, kHorseLeather);
    c.Limb(Vec{0.5f, 5.5f, 50.5f}, Vec{-2.5f, 5.5f, 49.5f}, 0.8f, kHorseLeather);
    return c.Outlined();
}

std::vector<HorseFrame> HorseFrames() {
    std::vector<HorseFrame> frames{{kHorseStand, 0}};
    for (int i = 0; i < kHorseCycle; ++i) frames.push_back({kHorseWalk, i / float(kHorseCycle)});
    for (int i = 0; i < kHorseCycle; ++i) frames.push_back({kHorseGallop, i / float(kHorseCycle)});
    for (int i = 0; i < kHorseRearFrames; ++i) frames.push_back({kHorseRear, (i + 0.5f) / kHorseRearFrames});
    for (int i = 0; i < kHorseTossFrames; ++i) frames.push_back({kHorseToss, i / float(kHorseTossFrames)});
    return frames;
}

std::string HorsesDescription() {
    std::ostringstream out;
    out << "# horses: painted by sprite_art; hot spot where the horse stands\n" << kHorsePalette;
    const std::vector<HorseFrame> frames = HorseFrames();
    // The horse's frames, then the bag's in step, then the fallen bag and the
    // bag on Brannock's shoulder.
    for (bool bag : {false, true})
        for (int d = 0; d < 16; ++d)
            for (const HorseFrame& h : frames) PersonFrame(out, PaintHorse(d, h, bag));
    const int bagBase = 16 * kHorsePerDirection;
    const int fallenBase = 2 * 16 * kHorsePerDirection;
    for (int d = 0; d < 16; ++d) PersonFrame(out, PaintFallenBag(d));
    const int shoulderedBase = fallenBase + 16;
    for (int d = 0; d < 16; ++d) PersonFrame(out, PaintShoulderedBag(d));
    // Walk: 4 frames of 2 ticks, 3 units each; gallop: 4 frames of one
    // tick, 7 units each. A rider's rows 18 and 19 have as many frames.
    auto rows = [&](int base, uint16_t animation, int first, int count, int duration, int step) {
        PersonRows(out, kHorsePerDirection, base, animation, first, count, duration, step);
    };
    out << "profile horse hotspot=" << kFeetX << "," << kFeetY << "\n";
    rows(0, 0, 0, 1, 8, 0);
    rows(0, 3, 1, kHorseCycle, 2, 3);
    rows(0, 5, 1 + kHorseCycle, kHorseCycle, 1, 7);
    rows(0, 130, 1 + 2 * kHorseCycle, kHorseRearFrames, 4, 0);
    rows(0, 131, 1 + 2 * kHorseCycle + kHorseRearFrames, kHorseTossFrames, 5, 0);
    out << "profile saddlebag hotspot=" << kFeetX << "," << kFeetY << "\n";
    rows(bagBase, 0, 0, 1, 8, 0);
    rows(bagBase, 18, 1, kHorseCycle, 2, 0);
    rows(bagBase, 19, 1 + kHorseCycle, kHorseCycle, 1, 0);
    rows(bagBase, 130, 1 + 2 * kHorseCycle, kHorseRearFrames, 4, 0);
    rows(bagBase, 131, 1 + 2 * kHorseCycle + kHorseRearFrames, kHorseTossFrames, 5, 0);
    for (uint16_t lying : {1, 7, 21, 123}) PersonRows(out, 1, fallenBase, lying, 0, 1, 8, 0);
    PersonRows(out, 1, shoulderedBase, 108, 0, 1, 8, 0);
    return out.str();
}

bool WriteHorses(const fs::path& folder) {
    std::ofstream out(folder / "horses.sprite");
    out << HorsesDescription();
    return static_cast<bool>(out);
}

// --- Tobin -------------------------------------------------------------------
//
// The explosives man: young, bare-headed with shaggy fair hair, a green
// jacket, a red neckerchief and a bandolier of red dynamite sticks. His
// powder walk (64) carries a small keg in both hands, a thin trickle of
// black powder running from it to the ground.

constexpr Material kFair{'F', 'f', 'o'}, kScarf{'P', 'p', 'm'}, kPowder{'D', 'd', 'k'};
constexpr const char* kTobinPalette =
    "palette F 0xF72C\npalette f 0xDE28\npalette o 0xAC84\n"   // fair hair
    "palette P 0xE186\npalette p 0xB904\npalette m 0x7882\n"   // neckerchief and dynamite, red
    "palette D 0x3186\npalette d 0x2104\n";                     // gunpowder

// Hands together before his belly, holding the keg.
Pose CarryingKeg(Pose p) {
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        p.hand[s] = p.pelvis + Vec{6.5f, side * 3.2f, 6.0f};
        p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    }
    return p;
}

void PaintTobinOn(Canvas& c, const Pose& p, bool keg) {
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.hip[s], p.knee[s], 2.5f, kTrousers);
        c.Limb(p.knee[s], p.ankle[s], 2.2f, kTrousers);
        c.Limb(p.ankle[s], p.toe[s], 1.9f, kBoots);
        c.Limb(p.ankle[s] + Vec{0, 0, 2}, p.ankle[s], 2.2f, kBoots);
    }
    // A short jacket, no skirt.
    for (float side : {-2.4f, 2.4f}) c.Limb(p.pelvis + Vec{0, side, 1}, p.chest + Vec{0, side, 0}, 4.0f, kCoat);
    // The bandolier from the left shoulder to the right hip, with sticks.
    const Vec back = (p.chest + p.pelvis * -1.0f) * (1.0f / 13.0f);
    const Vec front = p.lying ? Vec{0, 0, -3.5f} : Vec{3.6f, 0, 0};
    const Vec from = p.chest + front + Vec{0, -5.0f, 0} + back * 1.0f;
    const Vec to = p.pelvis + front + Vec{0, 4.5f, 0} + back * 1.0f;
    c.Limb(from, to, 0.8f, kBag);
    for (float t : {0.25f, 0.45f, 0.65f}) {
        const Vec at = Lerp(from, to, t);
        c.Limb(at + back * -1.3f, at + back * 1.3f, 1.0f, kScarf);
    }
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.shoulder[s], p.elbow[s], 2.0f, kSleeve);
        c.Limb(p.elbow[s], p.hand[s], 1.8f, kSleeve);
        c.Ball(p.hand[s], 1.6f, kSkin);
    }
    PaintAimedGun(c, p, kRifle, kBoots);
    if (keg) {
        // The keg between his hands, tipped forward, and the powder falling.
        const Vec mid = Lerp(p.hand[0], p.hand[1], 0.5f) + Vec{1.5f, 0, 0};
        c.Limb(mid + Vec{-2.5f, 0, 1.5f}, mid + Vec{2.5f, 0, -1.0f}, 3.2f, kRifle);
        c.Limb(mid + Vec{-0.8f, 0, 0.6f}, mid + Vec{-0.2f, 0, 0.3f}, 3.4f, kBoots);
        const Vec spout = mid + Vec{3.5f, 0, -1.8f};
        // Grains falling, sparser as they spread.
        for (float u = spout.u - 1.5f; u > 0.5f; u -= 3.0f)
            c.Ball(Vec{spout.f + (spout.u - u) * 0.05f, spout.r, u}, 0.45f, kPowder);
    }
    // The neckerchief, the head and the shaggy fair hair.
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 1.8f, kSkin);
    c.Ball(neck + (p.lying ? Vec{0, 0, 0} : Vec{0.6f, 0, -0.4f}), 2.4f, kScarf);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.7f, 0, 0};
    c.Ball(p.head + facing, 3.5f, kSkin);
    const Vec crown = p.lying ? Vec{-0.5f, 0, 1.6f} : Vec{-0.9f, 0, 1.1f};
    c.Ball(p.head + crown, 3.8f, kFair);
    for (float side : {-2.2f, 2.2f}) c.Ball(p.head + crown + Vec{-1.2f, side, -1.0f}, 2.2f, kFair);
}

Rows PaintTobin(const Pose& p, int direction, bool keg = false) {
    Canvas c(direction);
    PaintTobinOn(c, p, keg);
    return c.Outlined();
}

// --- the Gatling gun on its field carriage ----------------------------------
//
// Painted alike on its own and in the frames of the man who mans it, so
// it neither moves nor changes as he takes it: two spoked wheels on an
// axle, the trail behind, the iron jacket over six barrels with a brass
// band, the brass-ringed breech and hopper, and the crank at its right.
struct GunColours {
    Material wood, iron, brass;
};
void PaintGatlingOn(Canvas& c, Vec foot, const GunColours& colours, bool crank) {
    auto at = [&](Vec v) { return foot + v; };
    for (float side : {-7.5f, 7.5f}) {
        constexpr float kWheel = 7.0f;
        for (int k = 0; k < 20; ++k) {
            const float a = k * kPi / 10.0f;
            c.Ball(at({kWheel * std::cos(a), side, kWheel + kWheel * std::sin(a)}), 1.0f, colours.wood);
        }
        for (int k = 0; k < 4; ++k) {
            const float a = k * kPi / 4.0f + 0.3f;
            c.Limb(at({kWheel * std::cos(a), side, kWheel + kWheel * std::sin(a)}),
                   at({-kWheel * std::cos(a), side, kWheel - kWheel * std::sin(a)}), 0.5f, colours.wood);
        }
        c.Ball(at({0, side, kWheel}), 1.4f, colours.iron);
    }
    c.Limb(at({0, -7.5f, 7}), at({0, 7.5f, 7}), 0.9f, colours.iron);    // the axle
    c.Limb(at({0, 0, 8}), at({-16, 0, 1.5f}), 1.8f, colours.wood);      // the trail
    c.Limb(at({-3, 0, 12}), at({17, 0, 13}), 3.2f, colours.iron);        // the jacket
    c.Ball(at({17, 0, 13}), 3.3f, colours.iron);                         // the muzzles
    c.Limb(at({9.5f, 0, 12.6f}), at({10.5f, 0, 12.7f}), 3.6f, colours.brass);  // a band
    c.Limb(at({-8, 0, 12}), at({-2, 0, 12}), 3.7f, colours.iron);        // the breech
    c.Limb(at({-2.5f, 0, 12}), at({-2, 0, 12}), 3.9f, colours.brass);    // its brass ring
    c.Limb(at({-4, 0, 15}), at({-4, 0, 19}), 1.5f, colours.brass);       // the hopper
    if (crank) {
        c.Limb(at({-4, 4.0f, 12}), at({-4, 7.5f, 12}), 0.7f, colours.iron);
        c.Limb(at({-4, 7.5f, 12}), at({-4, 7.5f, 9}), 0.7f, colours.wood);
    }
}

// --- Tobin at the Gatling gun ------------------------------------------------
//
// While he mans it the gun is his to draw (the gun object is out of play
// then): the gun on its field carriage, he 18 behind its foot, painted in
// his frame. The pair is painted 9 back so the muzzle stays in the frame;
// each frame's offset puts the gun's foot, where he stands while he mans
// it, on the hot spot. Firing, the crank turns and the muzzles flash.
// Two sets, one a profile: "tobin" at Level_02's gun on the mill's loft by
// night (its wood his rifle stock's, its iron his boots', its brass the
// straw, the loft round him), and "tobin_field" at a gun standing on a
// floor of the level's own, as Level_03's on the station's platform: no
// loft, the gun in the day colours of the objects' "field_gun" with its
// wheels' shadow.

Pose AtTheGun(int crank);  // the gunner's pose, shared with the villains
constexpr float kTobinGunSeat = 18.0f, kTobinGunBack = 9.0f;
constexpr int kTobinGunFrames = 4;  // a direction: at rest, three crank steps

Pose ShiftedPose(Pose p, Vec by) {
    for (int s = 0; s < 2; ++s) {
        p.hip[s] = p.hip[s] + by;
        p.knee[s] = p.knee[s] + by;
        p.ankle[s] = p.ankle[s] + by;
        p.toe[s] = p.toe[s] + by;
        p.shoulder[s] = p.shoulder[s] + by;
        p.elbow[s] = p.elbow[s] + by;
        p.hand[s] = p.hand[s] + by;
    }
    p.pelvis = p.pelvis + by;
    p.chest = p.chest + by;
    p.head = p.head + by;
    return p;
}

Rows PaintTobinAtGun(int crank, int direction, bool flash, const GunColours& colours) {
    Canvas c(direction);
    const Vec me{-kTobinGunBack, 0, 0};
    PaintTobinOn(c, ShiftedPose(AtTheGun(crank), me), false);
    const Vec foot = me + Vec{kTobinGunSeat, 0, 0};
    // His hand is on the crank: the gun's own is not drawn.
    PaintGatlingOn(c, foot, colours, false);
    if (flash) {
        // A tongue of fire and a puff of smoke at the muzzles.
        c.Ball(foot + Vec{22, 0, 13}, 2.6f, kStraw);
        c.Ball(foot + Vec{24.5f, 0, 13.5f}, 1.8f, kScarf);
        c.Ball(foot + Vec{21, 1.5f, 15}, 1.4f, kFair);
    }
    return c.Outlined();
}

// The loft the gun stands on in the demo, painted round him while he mans
// it (the gun object, its loft with it, is out of play then): its deck and
// face behind him, its posts, rail and hay bale in front, in his palette.
// The frame is wider than a figure's, the figure 10 in from its left.
void LoftDeck(Rows& rows, int ax, int ay);
void LoftFront(Rows& rows, int ax, int ay);
void Outline(Rows& rows);
void Put(Rows& rows, int x, int y, char c);
constexpr int kTobinGunW = kPersonW + 20, kTobinGunH = kPersonH + kLoftFace, kTobinGunIn = 10;
constexpr const char* kTobinLoftPalette =
    "palette O 0x6A85\npalette W 0x5A03\npalette X 0x4162\n"               // the loft's planks
    "palette J 0x8BE8\npalette K 0x7BA5\npalette L 0x6283\npalette Q 0x62CB\n";  // its hay and cord
Rows TobinLoft(bool front, int ax, int ay) {
    Rows rows = Blank(kTobinGunW, kTobinGunH);
    if (front)
        LoftFront(rows, ax, ay);
    else
        LoftDeck(rows, ax, ay);
    Outline(rows);
    for (std::string& row : rows)
        for (char& c : row) c = c == 'o' ? 'W' : c == 't' ? 'X' : c == 'V' ? 'J' : c;
    return rows;
}
void TobinOver(Rows& under, const Rows& over, int dx) {
    for (size_t y = 0; y < over.size() && y < under.size(); ++y)
        for (size_t x = 0; x < over[y].size(); ++x)
            if (over[y][x] != '.' && x + dx < under[y].size()) under[y][x + dx] = over[y][x];
}
// The gun's foot in his gun frame: 9 ahead of the painted figure's feet.
std::pair<int, int> TobinGunFoot(int direction) {
    const float a = direction * kPi / 8.0f;
    return {kTobinGunIn + kFeetX + static_cast<int>(std::lround(kTobinGunBack * std::sin(a))),
            kFeetY - static_cast<int>(std::lround(kTobinGunBack * std::cos(a) * 0.57357645f))};
}
constexpr GunColours kTobinLoftGun{kRifle, kBoots, kStraw};
Rows PaintTobinOnLoft(int crank, int direction, bool flash) {
    const auto [ax, ay] = TobinGunFoot(direction);
    Rows rows = TobinLoft(false, ax, ay);
    TobinOver(rows, PaintTobinAtGun(crank, direction, flash, kTobinLoftGun), kTobinGunIn);
    TobinOver(rows, TobinLoft(true, ax, ay), 0);
    return rows;
}
// The field gun's wood, iron and brass as the objects' file paints them,
// and the shadow key for its wheels' shadow.
constexpr GunColours kTobinFieldGun{{'1', '2', '3'}, {'4', '5', '6'}, {'7', '8', '9'}};
constexpr const char* kTobinFieldPalette =
    "palette 1 0xC48A\npalette 2 0xA3A6\npalette 3 0x7283\n"   // wood
    "palette 4 0x9CF3\npalette 5 0x6B6D\npalette 6 0x4228\n"   // iron
    "palette 7 0xF6A6\npalette 8 0xD583\npalette 9 0x9381\n"   // brass
    "palette 0 0x001F\n";                                       // shadow
Rows PaintTobinOnField(int crank, int direction, bool flash) {
    const auto [ax, ay] = TobinGunFoot(direction);
    Rows rows = Blank(kTobinGunW, kPersonH);
    // The carriage's shadow as the gun alone casts it.
    for (int y = -2; y <= 2; ++y)
        for (int x = -11; x <= 11; ++x)
            if (x * x / 121.0f + y * y / 4.0f <= 1.0f) Put(rows, ax + x - 2, ay + y + 1, '0');
    TobinOver(rows, PaintTobinAtGun(crank, direction, flash, kTobinFieldGun), kTobinGunIn);
    return rows;
}
void TobinGunFrame(std::ostringstream& out, const Rows& rows) {
    out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
    for (const std::string& row : rows) out << "pixels " << row << "\n";
}

// Manning it he stands where the gun stands: each frame is drawn so the
// gun's foot lies on the hot spot.
std::string TobinGunOffset(int direction) {
    const auto [ax, ay] = TobinGunFoot(direction);
    return " offset=" + std::to_string(kFeetX - ax) + "," + std::to_string(kFeetY - ay);
}

// 68 manning the gun (taking it, waiting at it: 229 plays it) and 154,
// the big gun's idle; 69 firing it (and the idle at it, 224) and 153 the
// big gun's fire: the crank turning with the muzzles flashing.
constexpr uint16_t kTobinGunRows[] = {68, 69, 153, 154};
// Each row's point is the gun's foot, his own place while he mans it,
// where the gun stands again when he leaves it.
std::string TobinGunRow(uint16_t animation) {
    return "row " + std::to_string(animation) + " action=0 special=" + std::to_string(kFeetX) + "," +
           std::to_string(kFeetY) + "\n";
}
void TobinGunRows(std::ostringstream& out, int base) {
    for (uint16_t animation : {68, 154})
        for (int d = 0; d < 16; ++d)
            out << TobinGunRow(animation) << "use " << base + d * kTobinGunFrames << " 8 0" << TobinGunOffset(d)
                << "\n";
    for (uint16_t animation : {69, 153})
        for (int d = 0; d < 16; ++d) {
            out << TobinGunRow(animation);
            for (int i = 1; i < kTobinGunFrames; ++i)
                out << "use " << base + d * kTobinGunFrames + i << " 2 0" << TobinGunOffset(d) << "\n";
        }
}

// His own orders' rows beyond the common ones: the snake set down and
// taken, the throw, lighting the trail, tying. The keg's row (63) is his
// own: see TobinKegRows.
constexpr uint16_t kTobinStandingRows[] = {60, 61, 62, 65, 66};

// Setting the keg down, his hands reach just before his feet: he stands
// close enough that the first powder mark he lays walking off lies within
// the fuse's reach of the keg.
void TobinKegRows(std::ostringstream& out, int perDirection) {
    for (int d = 0; d < 16; ++d) {
        const float angle = d * kPi / 8.0f;
        out << "row 63 action=0 special=" << kFeetX + static_cast<int>(std::lround(std::sin(angle) * 6.0f)) << ","
            << kFeetY - static_cast<int>(std::lround(std::cos(angle) * 3.0f)) << "\n";
        out << "use " << d * perDirection << " 8 0\n";
    }
}

std::string TobinDescription() {
    std::ostringstream out;
    out << "# tobin: painted by sprite_art; hot spot where his feet stand\n" << kPersonPalette << kTobinPalette
        << kTobinLoftPalette << kTobinFieldPalette;
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    // Frames: per direction standing, kneeling, lying, the two cycles, then
    // the powder walk.
    constexpr int kPerDirection = 3 + 3 * kCycleFrames;
    for (int d = 0; d < 16; ++d) {
        frame(PaintTobin(Standing(), d));
        frame(PaintTobin(Kneeling(), d));
        frame(PaintTobin(Lying(), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintTobin(Walking(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintTobin(Running(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintTobin(CarryingKeg(Walking(i)), d, true));
    }
    // At the Gatling gun: at rest, then the crank's three steps firing.
    for (int d = 0; d < 16; ++d)
        for (int i = 0; i < kTobinGunFrames; ++i) TobinGunFrame(out, PaintTobinOnLoft(i, d, i != 0));
    const int riders = RiderFrames(out, [](const Pose& p, int d) { return PaintTobin(p, d); });
    const int carried = CarriedFrames(out, [](const Pose& p, int d) { return PaintTobin(p, d); });
    const int aims = AimFrames(out, [](const Pose& p, int d) { return PaintTobin(p, d); }, kAimLong);
    const int crawls = CrawlFrames(out, [](const Pose& p, int d) { return PaintTobin(p, d); });
    // The same at the field gun, after the others so the loft's profile
    // keeps its frames' places.
    const int fieldGun = crawls + 16 * kCrawlFrames;
    for (int d = 0; d < 16; ++d)
        for (int i = 0; i < kTobinGunFrames; ++i) TobinGunFrame(out, PaintTobinOnField(i, d, i != 0));
    const int falls = FallFrames(out, [](const Pose& p, int d) { return PaintTobin(p, d); });
    std::vector<uint16_t> paintedElsewhere(std::begin(kTobinGunRows), std::end(kTobinGunRows));
    paintedElsewhere.insert(paintedElsewhere.end(), std::begin(kAimAndCrawlRows), std::end(kAimAndCrawlRows));
    // Two profiles of the same rows but the gun's: "tobin" at the loft's
    // gun, "tobin_field" at the field gun.
    for (bool field : {false, true}) {
        out << "profile " << (field ? "tobin_field" : "tobin") << " hotspot=" << kFeetX << "," << kFeetY << "\n";
        RiderRows(out, riders);
        CarriedRows(out, carried);
        PersonAllRows(out, kPerDirection, 0, falls, kTobinStandingRows, {}, paintedElsewhere, true);
        AimRows(out, aims);
        CrawlRows(out, crawls);
        TobinKegRows(out, kPerDirection);
        PersonRows(out, kPerDirection, 0, 64, 3 + 2 * kCycleFrames, kCycleFrames, 1, kWalkStep);
        TobinGunRows(out, field ? fieldGun : 16 * kPerDirection);
    }
    return out.str();
}

bool WriteTobin(const fs::path& folder) {
    std::ofstream out(folder / "tobin.sprite");
    out << TobinDescription();
    return static_cast<bool>(out);
}

// --- Ysolde -----------------------------------------------------------------
//
// The card sharp: a crimson riding dress with a dark bodice, long raven
// hair down her back and a silver hand mirror. She creeps (79) bent low
// with short steps; the mirror rows (76 to 78) hold it up before her face
// catching the light, the throw (72) flicks a card from an outstretched
// hand.

constexpr Material kDress{'D', 'd', 'f'}, kRaven{'N', 'O', 'p'}, kSilver{'M', 'm', 'E'};
constexpr const char* kYsoldePalette =
    "palette D 0xC128\npalette d 0x98C6\npalette f 0x6083\n"   // dress, crimson
    "palette N 0x3188\npalette O 0x2105\npalette p 0x1083\n"   // raven hair
    "palette M 0xFFFF\npalette m 0xCE9B\npalette E 0x8C71\n";  // the mirror's silver

// Bent low, the head and arms forward and down.
Pose Creeping(int frame) {
    Pose p = Walking(frame);
    const Vec lean{2.5f, 0, -4.0f};
    p.chest = p.chest + lean;
    p.head = p.head + lean + Vec{1.0f, 0, -0.5f};
    for (int s = 0; s < 2; ++s) {
        p.shoulder[s] = p.shoulder[s] + lean;
        p.hand[s] = p.hand[s] + lean + Vec{1.5f, 0, 1.0f};
        p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    }
    return p;
}

// The right hand up before her face (the mirror), or thrown forward (a card).
Pose RaisingHand(bool mirror) {
    Pose p = Standing();
    p.hand[1] = mirror ? p.head + Vec{4.5f, 1.5f, -0.5f} : p.shoulder[1] + Vec{14.0f, 1.0f, 1.5f};
    p.elbow[1] = Joint(p.shoulder[1], p.hand[1], kUpperArm, kForearm, -1);
    return p;
}

Rows PaintYsolde(const Pose& p, int direction, bool mirror = false) {
    Canvas c(direction);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.knee[s], p.ankle[s], 1.9f, kSkin);
        c.Limb(p.ankle[s], p.toe[s], 1.7f, kBoots);
    }
    // The skirt flares from the waist to below the knees.
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.pelvis + Vec{0, s == 0 ? -1.5f : 1.5f, 0}, p.knee[s] + Vec{0, 0, -1.5f}, 4.2f, kDress);
        c.Limb(p.hip[s], p.knee[s], 3.6f, kDress);
    }
    // The bodice, dark, narrow at the waist.
    for (float side : {-1.8f, 1.8f}) c.Limb(p.pelvis + Vec{0, side, 1}, p.chest + Vec{0, side, 0}, 3.4f, kRaven);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.shoulder[s], p.elbow[s], 1.7f, kDress);
        c.Limb(p.elbow[s], p.hand[s], 1.4f, kSkin);
        c.Ball(p.hand[s], 1.3f, kSkin);
    }
    PaintAimedGun(c, p, kRifle, kSilver);
    if (mirror) {
        // The mirror's back toward us, its rim catching the light.
        c.Ball(p.hand[1] + Vec{1.2f, 0, 1.5f}, 2.2f, kSilver);
        c.Limb(p.hand[1], p.hand[1] + Vec{0.6f, 0, 0.8f}, 0.7f, kRifle);
    }
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 1.5f, kSkin);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.6f, 0, 0};
    c.Ball(p.head + facing, 3.2f, kSkin);
    // Raven hair: crown and a long fall down the back.
    const Vec crown = p.lying ? Vec{-0.5f, 0, 1.4f} : Vec{-0.8f, 0, 1.0f};
    c.Ball(p.head + crown, 3.4f, kRaven);
    const Vec fall = p.lying ? Vec{-6.0f, 0, 0} : Vec{-2.2f, 0, -7.0f};
    c.Limb(p.head + crown + Vec{-1.0f, 0, 0}, p.head + fall, 2.6f, kRaven);
    return c.Outlined();
}

// Her own rows beyond the common ones: the card picked up, the strike,
// the stance taken, held and left.
constexpr uint16_t kYsoldeStandingRows[] = {41, 70, 71, 73, 74, 75};

std::string YsoldeDescription() {
    std::ostringstream out;
    out << "# ysolde: painted by sprite_art; hot spot where her feet stand\n" << kPersonPalette << kYsoldePalette;
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    // Frames: per direction standing, kneeling, lying, the walk, the run
    // and the creep, then the mirror up and the card thrown.
    constexpr int kPerDirection = 3 + 3 * kCycleFrames + 2;
    for (int d = 0; d < 16; ++d) {
        frame(PaintYsolde(Standing(), d));
        frame(PaintYsolde(Kneeling(), d));
        frame(PaintYsolde(Lying(), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintYsolde(Walking(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintYsolde(Running(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintYsolde(Creeping(i), d));
        frame(PaintYsolde(RaisingHand(true), d, true));
        frame(PaintYsolde(RaisingHand(false), d));
    }
    const int riders = RiderFrames(out, [](const Pose& p, int d) { return PaintYsolde(p, d); });
    const int carried = CarriedFrames(out, [](const Pose& p, int d) { return PaintYsolde(p, d); });
    const int aims = AimFrames(out, [](const Pose& p, int d) { return PaintYsolde(p, d); }, kAimPistol);
    const int crawls = CrawlFrames(out, [](const Pose& p, int d) { return PaintYsolde(p, d); });
    const int falls = FallFrames(out, [](const Pose& p, int d) { return PaintYsolde(p, d); });
    out << "profile ysolde hotspot=" << kFeetX << "," << kFeetY << "\n";
    RiderRows(out, riders);
    CarriedRows(out, carried);
    PersonAllRows(out, kPerDirection, 0, falls, kYsoldeStandingRows, {}, kAimAndCrawlRows, true);
    AimRows(out, aims);
    CrawlRows(out, crawls);
    PersonRows(out, kPerDirection, 0, 79, 3 + 2 * kCycleFrames, kCycleFrames, 2, kWalkStep / 2);
    const int mirror = 3 + 3 * kCycleFrames;
    for (uint16_t a : {76, 77, 78}) PersonRows(out, kPerDirection, 0, a, mirror, 1, 8, 0);
    PersonRows(out, kPerDirection, 0, 72, mirror + 1, 1, 8, 0);
    return out.str();
}

bool WriteYsolde(const fs::path& folder) {
    std::ofstream out(folder / "ysolde.sprite");
    out << YsoldeDescription();
    return static_cast<bool>(out);
}

// --- Brannock ----------------------------------------------------------------------
//
// The squad's leader, on Pellam's figure and gaits: a weathered red
// leather jacket over a sand shirt, dark trousers, a grey hat with a flat
// brim, a yellow neckerchief and a knife at his belt. Beyond the standing,
// walking and running rows he has his own: his hands up holding a body on
// his shoulder, which draws itself (42 walking with it; its first frame,
// standing, is held while he waits), the stab (35, 111 at a body on
// the ground), the punch (36, 112 at a lying man), the knife taken in hand
// (181), put away (182) and thrown (44), picking things up (39) and a body
// (41), and putting a body down (43).

constexpr Material kBrannockJacket{'C', 'c', 'x'}, kBrannockShirt{'V', 'v', 'w'}, kBrannockScarf{'Y', 'y', 'l'},
    kBrannockSteel{'M', 'm', 'o'};
constexpr const char* kBrannockPalette =
    "palette S 0xEDB2\npalette s 0xD4CD\npalette z 0x9B49\n"   // skin, sunburnt
    "palette H 0x9CD3\npalette h 0x7BCF\npalette j 0x4A69\n"   // hat, grey felt
    "palette C 0xB244\npalette c 0x8983\npalette x 0x5902\n"   // jacket, red leather
    "palette T 0x3A0B\npalette t 0x2988\npalette u 0x1905\n"   // trousers, dark
    "palette B 0x5A45\npalette b 0x3963\npalette n 0x20C2\n"   // boots
    "palette A 0xC58A\npalette a 0xA467\npalette i 0x6B04\n"   // hair and beard, fair
    "palette V 0xE6F2\npalette v 0xC5EC\npalette w 0x8C67\n"   // shirt sleeves, sand
    "palette Y 0xFEA0\npalette y 0xDD00\npalette l 0x9B40\n"   // neckerchief, yellow
    "palette M 0xE73C\npalette m 0xB5B6\npalette o 0x6B6D\n"   // the knife's blade
    "palette k 0x1082\n";                                      // outline

// What he holds: nothing, or the knife in his right hand. A body he
// carries draws itself over his shoulder.
enum class Holding { kNothing, kKnife };

Rows PaintBrannock(const Pose& p, int direction, Holding holding = Holding::kNothing) {
    Canvas c(direction);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.hip[s], p.knee[s], 2.7f, kTrousers);
        c.Limb(p.knee[s], p.ankle[s], 2.4f, kTrousers);
        c.Limb(p.ankle[s], p.toe[s], 2.0f, kBoots);
        c.Limb(p.ankle[s] + Vec{0, 0, 3}, p.ankle[s], 2.4f, kBoots);
    }
    // The jacket, short and broad, open over the shirt.
    for (float side : {-2.9f, 2.9f}) {
        c.Limb(p.pelvis + Vec{0, side, 0}, p.chest + Vec{0, side, 0}, 4.4f, kBrannockJacket);
        if (!p.lying) c.Limb(p.pelvis + Vec{0, side * 1.1f, 0}, p.pelvis + Vec{0.3f, side * 1.2f, -3}, 3.8f, kBrannockJacket);
    }
    if (!p.lying) c.Limb(p.pelvis + Vec{2.6f, 0, 3}, p.chest + Vec{2.8f, 0, -1}, 1.6f, kBrannockShirt);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.shoulder[s], p.elbow[s], 2.3f, kBrannockJacket);
        c.Limb(p.elbow[s], p.hand[s], 2.0f, kBrannockShirt);
        c.Ball(p.hand[s], 1.8f, kSkin);
    }
    PaintAimedGun(c, p, kBoots, kBrannockSteel);
    if (holding == Holding::kKnife) {
        // The blade points on from the forearm.
        const Vec along = p.hand[1] + p.elbow[1] * -1.0f;
        const float length = std::max(0.1f, std::sqrt(along.f * along.f + along.r * along.r + along.u * along.u));
        c.Limb(p.hand[1], p.hand[1] + along * (6.5f / length), 0.8f, kBrannockSteel);
    } else if (!p.lying) {
        // The sheathed knife at his left hip.
        c.Limb(p.pelvis + Vec{1.0f, -6.0f, 1.0f}, p.pelvis + Vec{0.5f, -6.5f, -5.0f}, 1.0f, kBoots);
    }
    // Neckerchief, head, beard and the flat-brimmed hat.
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 1.9f, kSkin);
    c.Ball(Lerp(p.chest, neck, 0.5f) + Vec{0.9f, 0, 0}, 2.8f, kBrannockScarf);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.7f, 0, 0};
    c.Ball(p.head + facing, 3.7f, kSkin);
    c.Ball(p.head + Vec{-1.1f, 0, 0.3f} + (p.lying ? Vec{0, 0, 1.2f} : Vec{}), 3.8f, kHair);
    if (!p.lying) c.Ball(p.head + Vec{2.2f, 0, -2.2f}, 2.0f, kHair);  // the beard
    const Vec crown = p.lying ? p.head + Vec{0.5f, 0, 3.0f} : p.head + Vec{0, 0, 3.1f};
    if (!p.hanging) {
        c.Disc(crown, 7.4f, kHat);
        c.Limb(crown, crown + Vec{-0.2f, 0, 2.6f}, 3.5f, kHat);
    }
    return c.Outlined();
}

// A standing pose with the right hand (and with `both` the left too) moved
// to a point in body space; the elbows bend back.
Pose Reaching(Vec right, Vec left = {}, bool both = false, float lean = 0.0f, float crouch = 0.0f) {
    Pose p = Standing();
    for (Vec* v : {&p.pelvis, &p.chest, &p.head, &p.hip[0], &p.hip[1], &p.shoulder[0], &p.shoulder[1]})
        v->u -= crouch;
    p.chest.f += lean;
    p.head.f += lean * 1.3f;
    for (int s = 0; s < 2; ++s) {
        p.shoulder[s].f += lean;
        p.knee[s] = Joint(p.hip[s], p.ankle[s], kThigh, kShin, +1);
    }
    p.hand[1] = right;
    if (both) p.hand[0] = left;
    for (int s = 0; s < 2; ++s) p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    return p;
}

// The stab: the knife drawn back, driven in, and held there.
Pose Stab(int frame) {
    const Vec hands[] = {{-3.0f, 8.5f, 33.0f}, {15.0f, 3.5f, 32.0f}, {12.0f, 4.5f, 31.0f}};
    return Reaching(hands[frame], {}, false, frame == 0 ? -1.0f : 2.5f);
}
// The stab at a body on the ground: kneeling, the knife driven down.
Pose StabDown(int frame) {
    Pose p = Kneeling();
    const Vec hands[] = {{6.0f, 6.0f, 26.0f}, {13.0f, 3.0f, 6.0f}, {12.0f, 3.0f, 9.0f}};
    p.hand[1] = hands[frame];
    p.elbow[1] = Joint(p.shoulder[1], p.hand[1], kUpperArm, kForearm, -1);
    return p;
}
// The punch: the left guards, the right fist drawn back, thrown, back.
Pose Punch(int frame) {
    const Vec hands[] = {{1.0f, 8.0f, 34.0f}, {16.0f, 2.5f, 35.0f}, {6.0f, 6.0f, 34.0f}};
    return Reaching(hands[frame], {7.0f, -3.5f, 36.0f}, true, frame == 1 ? 3.0f : 0.5f);
}
// The punch at a man on the ground: stooped, the fist driven down.
Pose PunchDown(int frame) {
    const Vec hands[] = {{4.0f, 7.0f, 30.0f}, {14.0f, 2.5f, 9.0f}, {10.0f, 4.0f, 18.0f}};
    return Reaching(hands[frame], {8.0f, -4.0f, 22.0f}, true, 6.0f, 5.0f);
}
// The throw: the knife raised behind his head, let go, the arm following.
Pose Throw(int frame) {
    const Vec hands[] = {{-5.0f, 7.5f, 44.0f}, {10.0f, 5.0f, 41.0f}, {12.0f, 2.0f, 27.0f}};
    return Reaching(hands[frame], {6.0f, -6.0f, 33.0f}, true, frame == 0 ? -2.0f : 3.0f);
}
// The knife ready in his hand, low and forward.
Pose KnifeReady() { return Reaching({9.0f, 6.5f, 27.0f}, {5.0f, -7.0f, 27.0f}, true, 1.0f); }
// Reaching down to the ground before him: stooping, then down on a knee.
Pose PickUp(int frame) {
    if (frame == 0) return Reaching({9.0f, 6.0f, 14.0f}, {8.0f, -5.0f, 16.0f}, true, 5.0f, 4.0f);
    Pose p = Kneeling();
    p.hand[1] = {12.0f, 4.0f, 2.5f};
    p.hand[0] = {12.0f, -4.0f, 2.5f};
    for (int s = 0; s < 2; ++s) p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    return p;
}
// Walking with a man over his shoulders: shorter steps, both hands up
// holding him.
Pose Carrying(int frame) {
    Pose p = Gait(frame / float(kCycleFrames), 5.0f, 2.0f, 0.0f, 1.5f, 0.6f, 1.5f);
    p.hand[1] = p.chest + Vec{4.5f, 5.0f, 2.5f};
    p.hand[0] = p.chest + Vec{-3.0f, -6.0f, 3.0f};
    for (int s = 0; s < 2; ++s) p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    return p;
}

// His own rows: an animation, the frames each direction plays (by index
// into his extra frames of a direction) and how long each shows, the
// action frame, the frame step (map units), and whether his special point
// lies ahead of him (where a body he puts down lands).
struct BrannockRow {
    uint16_t animation;
    std::vector<int> frames;
    int duration, action, step;
};

std::string BrannockDescription() {
    std::ostringstream out;
    out << "# brannock: painted by sprite_art; hot spot where his feet stand\n" << kBrannockPalette;
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    // Per direction: standing, kneeling, lying, the two cycles, then his own
    // frames: carrying (one standing, eight walking), stab (3), stab down
    // (3), punch (3), punch down (3), throw (3), knife ready (1), pick-up (2).
    constexpr int kBase = 3 + 2 * kCycleFrames;
    constexpr int kCarry = kBase, kStab = kCarry + 1 + kCycleFrames, kStabDown = kStab + 3, kPunch = kStabDown + 3,
                  kPunchDown = kPunch + 3, kThrow = kPunchDown + 3, kReady = kThrow + 3, kPick = kReady + 1,
                  kPerDirection = kPick + 2;
    for (int d = 0; d < 16; ++d) {
        frame(PaintBrannock(Standing(), d));
        frame(PaintBrannock(Kneeling(), d));
        frame(PaintBrannock(Lying(), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintBrannock(Walking(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintBrannock(Running(i), d));
        frame(PaintBrannock(Carrying(0), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintBrannock(Carrying(i), d));
        for (int i = 0; i < 3; ++i) frame(PaintBrannock(Stab(i), d, Holding::kKnife));
        for (int i = 0; i < 3; ++i) frame(PaintBrannock(StabDown(i), d, Holding::kKnife));
        for (int i = 0; i < 3; ++i) frame(PaintBrannock(Punch(i), d));
        for (int i = 0; i < 3; ++i) frame(PaintBrannock(PunchDown(i), d));
        for (int i = 0; i < 3; ++i) frame(PaintBrannock(Throw(i), d, i == 0 ? Holding::kKnife : Holding::kNothing));
        frame(PaintBrannock(KnifeReady(), d, Holding::kKnife));
        for (int i = 0; i < 2; ++i) frame(PaintBrannock(PickUp(i), d));
    }
    const int riders = RiderFrames(out, [](const Pose& p, int d) { return PaintBrannock(p, d); });
    const int carried = CarriedFrames(out, [](const Pose& p, int d) { return PaintBrannock(p, d); });
    const int aims = AimFrames(out, [](const Pose& p, int d) { return PaintBrannock(p, d); }, kAimPistol);
    const int crawls = CrawlFrames(out, [](const Pose& p, int d) { return PaintBrannock(p, d); });
    const int falls = FallFrames(out, [](const Pose& p, int d) { return PaintBrannock(p, d); });
    const std::vector<int> carryCycle = [] {
        std::vector<int> f;
        for (int i = 0; i < kCycleFrames; ++i) f.push_back(kCarry + 1 + i);
        return f;
    }();
    const BrannockRow own[] = {
        {42, carryCycle, 1, 0, kWalkStep},
        {35, {kStab, kStab + 1, kStab + 2}, 3, 1, 0},
        {111, {kStabDown, kStabDown + 1, kStabDown + 2}, 3, 1, 0},
        {36, {kPunch, kPunch + 1, kPunch + 2}, 3, 1, 0},
        {112, {kPunchDown, kPunchDown + 1, kPunchDown + 2}, 3, 1, 0},
        {44, {kThrow, kThrow + 1, kThrow + 2}, 3, 1, 0},
        {181, {kReady}, 8, 0, 0},
        {182, {kReady, kReady, 0}, 3, 1, 0},
        {39, {kPick, kPick + 1, kPick}, 3, 1, 0},
        {41, {kPick, kPick + 1, kCarry}, 4, 1, 0},
        {43, {kCarry, kPick + 1, kPick}, 4, 1, 0},
    };
    std::vector<uint16_t> painted;
    for (const BrannockRow& row : own) painted.push_back(row.animation);
    painted.insert(painted.end(), std::begin(kAimAndCrawlRows), std::end(kAimAndCrawlRows));
    out << "profile brannock hotspot=" << kFeetX << "," << kFeetY << "\n";
    RiderRows(out, riders);
    CarriedRows(out, carried);
    // One standing frame for his other orders: the watch laid down (38),
    // climbing (45, 46, 48), a tether handed over (123), a horse tied (147).
    static constexpr uint16_t kMoreStanding[] = {38, 45, 46, 48, 123, 147};
    PersonAllRows(out, kPerDirection, 0, falls, kMoreStanding, {}, painted, true);
    AimRows(out, aims);
    CrawlRows(out, crawls);
    for (const BrannockRow& row : own)
        for (int d = 0; d < 16; ++d) {
            const float angle = d * kPi / 8.0f;
            out << "row " << row.animation << " action=" << row.action << " special="
                << kFeetX + static_cast<int>(std::lround(std::sin(angle) * 20.0f)) << ","
                << kFeetY - static_cast<int>(std::lround(std::cos(angle) * 11.0f)) << "\n";
            for (int f : row.frames) out << "use " << d * kPerDirection + f << " " << row.duration << " " << row.step << "\n";
        }
    return out.str();
}

bool WriteBrannock(const fs::path& folder) {
    std::ofstream out(folder / "brannock.sprite");
    out << BrannockDescription();
    return static_cast<bool>(out);
}


// --- Quintaro -------------------------------------------------------------------
//
// The strongman, on the squad's figure made broader: a striped poncho of
// red wool over a cotton shirt, brown trousers, a straw sombrero with a
// wide brim, a black moustache. Beyond the standing, walking and running
// rows he has his own: his hands up holding the bodies on his shoulders,
// which draw themselves (42 walking with them, its first frame held while
// he waits), the Gatling gun carried at his hip (89
// walking with it, 67 and 68 standing), leaning into a cart (92 at its
// handle, 99 pushing), the stone thrown (124), bottles set down and picked
// up (86, 87), the gun, a body and a stone taken up (88, 41), bodies put
// down (43) and a man thrown out of a house (160, its shout on the heave).

constexpr Material kQuintaroPoncho{'C', 'c', 'x'}, kQuintaroStripe{'Y', 'y', 'l'}, kQuintaroShirt{'V', 'v', 'w'},
    kQuintaroSteel{'M', 'm', 'o'}, kQuintaroBrass{'G', 'g', 'q'}, kQuintaroStone{'R', 'r', 'e'},
    kQuintaroIron{'D', 'd', 'f'};
constexpr const char* kQuintaroPalette =
    "palette S 0xD48C\npalette s 0xB368\npalette z 0x7A25\n"   // skin, weathered brown
    "palette H 0xEF0F\npalette h 0xCDEA\npalette j 0x8C66\n"   // sombrero, straw
    "palette C 0xC163\npalette c 0x9902\npalette x 0x6081\n"   // poncho, red wool
    "palette Y 0xFE45\npalette y 0xE4E2\npalette l 0x9B20\n"   // the poncho's ochre stripes
    "palette V 0xF79C\npalette v 0xDED7\npalette w 0x9CD0\n"   // shirt, cotton
    "palette T 0x82C8\npalette t 0x6A26\npalette u 0x4163\n"   // trousers, brown
    "palette B 0x4A25\npalette b 0x3183\npalette n 0x2102\n"   // boots
    "palette A 0x2945\npalette a 0x18C3\npalette i 0x1082\n"   // hair and moustache, black
    "palette M 0xBDF7\npalette m 0x8C71\npalette o 0x4A49\n"   // the gun's steel
    "palette G 0xFEA6\npalette g 0xD542\npalette q 0x8B40\n"   // the gun's brass
    "palette D 0x9CF3\npalette d 0x6B6D\npalette f 0x4228\n"   // the Gatling gun's iron
    "palette R 0xAD55\npalette r 0x8410\npalette e 0x52AA\n"   // a stone
    "palette k 0x1082\n";                                      // outline

// What his hands hold while he is painted. The bodies he carries draw
// themselves, one over each shoulder.
enum class QuintaroLoad { kNothing, kGun, kGunFiring, kStone };

// A pose made broad: the shoulders and hands set wider, the chest deeper.
Pose QuintaroBuild(Pose p) {
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        p.shoulder[s].r += side * 2.0f;
        if (!p.lying) p.hand[s].r += side * 1.5f;
        p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm + 0.5f, kForearm + 0.5f, -1);
    }
    return p;
}

Rows PaintQuintaro(const Pose& pose, int direction, QuintaroLoad load = QuintaroLoad::kNothing) {
    const Pose p = QuintaroBuild(pose);
    Canvas c(direction);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.hip[s], p.knee[s], 3.2f, kTrousers);
        c.Limb(p.knee[s], p.ankle[s], 2.9f, kTrousers);
        c.Limb(p.ankle[s], p.toe[s], 2.3f, kBoots);
        c.Limb(p.ankle[s] + Vec{0, 0, 3}, p.ankle[s], 2.7f, kBoots);
    }
    // The shirt's sleeves and his big hands.
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.shoulder[s], p.elbow[s], 2.8f, kQuintaroShirt);
        c.Limb(p.elbow[s], p.hand[s], 2.5f, kQuintaroShirt);
        c.Ball(p.hand[s], 2.3f, kSkin);
    }
    PaintAimedGun(c, p, kBoots, kQuintaroSteel);
    // The poncho: a broad body falling from the shoulders to the hips,
    // its ochre stripes across the chest and near its hem.
    for (float side : {-4.2f, 0.0f, 4.2f}) {
        c.Limb(p.pelvis + Vec{0, side, p.lying ? 0.0f : -2.0f}, p.chest + Vec{0, side * 1.15f, 1.0f}, 5.0f,
               kQuintaroPoncho);
    }
    if (!p.lying) {
        for (float side : {-1.0f, 1.0f})
            c.Limb(p.chest + Vec{0, side * 8.0f, 1.5f}, p.chest + Vec{0.3f, side * 6.0f, -4.5f}, 3.2f, kQuintaroPoncho);
        c.Limb(p.chest + Vec{4.6f, -6.0f, -1.5f}, p.chest + Vec{4.6f, 6.0f, -1.5f}, 1.1f, kQuintaroStripe);
        c.Limb(p.pelvis + Vec{4.4f, -6.5f, 0.5f}, p.pelvis + Vec{4.4f, 6.5f, 0.5f}, 1.1f, kQuintaroStripe);
    }
    switch (load) {
        case QuintaroLoad::kGun:
        case QuintaroLoad::kGunFiring: {
            // The Gatling gun off its carriage, at his hip as the platform
            // shows it: the six barrels in their iron jacket with its brass
            // band, the breech behind with its brass ring, the feed hopper
            // on top and the crank at his right hand.
            const Vec breech = p.pelvis + Vec{7.5f, 0.5f, 6.0f};
            // Six barrels round the axis, held by a brass ring at the
            // muzzles and a band halfway.
            for (int k = 0; k < 6; ++k) {
                const float a = k * kPi / 3.0f;
                const Vec off{0, 1.9f * std::cos(a), 1.9f * std::sin(a)};
                c.Limb(breech + Vec{2.0f, 0, 0.3f} + off, breech + Vec{16.0f, 0, 1.2f} + off, 0.95f, kQuintaroIron);
            }
            c.Limb(breech + Vec{2.0f, 0, 0.3f}, breech + Vec{16.0f, 0, 1.2f}, 1.2f, kQuintaroIron);
            for (float along : {8.5f, 14.8f})
                c.Limb(breech + Vec{along, 0, 0.3f + along * 0.065f}, breech + Vec{along + 0.6f, 0, 0.34f + along * 0.065f},
                       2.95f, kQuintaroSteel);
            // The breech's housing, its brass ring, the tall feed hopper.
            c.Limb(breech + Vec{-4.5f, 0, 0}, breech + Vec{1.5f, 0, 0.3f}, 3.6f, kQuintaroIron);
            c.Limb(breech + Vec{1.2f, 0, 0.3f}, breech + Vec{2.0f, 0, 0.3f}, 3.8f, kQuintaroBrass);
            c.Limb(breech + Vec{-1.5f, 0, 3.0f}, breech + Vec{-1.5f, 0, 8.0f}, 1.6f, kQuintaroBrass);
            const bool turned = load == QuintaroLoad::kGunFiring;
            const Vec crank = breech + Vec{-1.5f, 3.9f, 0};
            const Vec handle = crank + (turned ? Vec{1.5f, 2.5f, -2.0f} : Vec{-1.5f, 2.5f, 2.0f});
            c.Limb(crank, handle, 0.7f, kQuintaroSteel);
            c.Ball(handle, 1.1f, kBoots);
            if (turned) {
                // A tongue of fire at the muzzles.
                c.Ball(breech + Vec{18.5f, 0, 1.4f}, 2.4f, kQuintaroStripe);
                c.Ball(breech + Vec{20.5f, 0, 1.6f}, 1.6f, kQuintaroBrass);
            }
            break;
        }
        case QuintaroLoad::kStone:
            c.Ball(p.hand[1] + Vec{0.5f, 0, 1.0f}, 2.2f, kQuintaroStone);
            break;
        case QuintaroLoad::kNothing:
            break;
    }
    // Head, moustache, hair and the sombrero: a wide straw brim, a tall
    // crown with its band.
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 2.4f, kSkin);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.7f, 0, 0};
    c.Ball(p.head + facing, 4.0f, kSkin);
    c.Ball(p.head + Vec{-1.2f, 0, 0.3f} + (p.lying ? Vec{0, 0, 1.2f} : Vec{}), 4.0f, kHair);
    if (!p.lying) c.Limb(p.head + Vec{3.4f, -2.0f, -1.6f}, p.head + Vec{3.4f, 2.0f, -1.6f}, 0.9f, kHair);
    const Vec crown = p.lying ? p.head + Vec{0.5f, 0, 3.2f} : p.head + Vec{0, 0, 3.4f};
    if (!p.hanging) {
        c.Disc(crown, 10.5f, kHat);
        c.Limb(crown, crown + Vec{-0.2f, 0, 1.2f}, 4.0f, kQuintaroStripe);
        c.Limb(crown + Vec{-0.2f, 0, 1.2f}, crown + Vec{-0.4f, 0, 5.0f}, 3.4f, kHat);
    }
    return c.Outlined();
}

// Walking with a body on each shoulder (or one on his right): both hands
// up before his shoulders, holding their legs.
Pose QuintaroCarrying(int frame) {
    Pose p = Carrying(frame);
    p.hand[0] = p.chest + Vec{4.5f, -5.0f, 2.5f};
    p.elbow[0] = Joint(p.shoulder[0], p.hand[0], kUpperArm, kForearm, -1);
    return p;
}

// His poses: walking with the gun at his hip, leaning into a cart's
// handle, the heave that throws a man out, the stone's throw.
Pose QuintaroGunWalk(int frame) {
    Pose p = Gait(frame / float(kCycleFrames), 5.5f, 2.0f, 0.0f, 1.0f, 0.5f, 1.5f);
    // His right hand on the crank, his left under the barrels.
    p.hand[1] = p.pelvis + Vec{6.0f, 4.2f, 5.5f};
    p.hand[0] = p.pelvis + Vec{13.0f, -1.5f, 4.0f};
    for (int s = 0; s < 2; ++s) p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    return p;
}
Pose QuintaroPush(int frame) {
    Pose p = Gait(frame / float(kCycleFrames), 5.0f, 2.0f, 0.0f, 5.0f, 0.4f, 1.5f);
    for (int s = 0; s < 2; ++s) {
        p.hand[s] = p.chest + Vec{11.0f, s == 0 ? -5.0f : 5.0f, -3.0f};
        p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    }
    return p;
}
Pose QuintaroHeave(int frame) {
    const Vec right[] = {{-2.0f, 7.0f, 20.0f}, {15.0f, 5.0f, 36.0f}, {12.0f, 6.0f, 28.0f}};
    const Vec left[] = {{-2.0f, -7.0f, 20.0f}, {15.0f, -5.0f, 36.0f}, {12.0f, -6.0f, 28.0f}};
    return Reaching(right[frame], left[frame], true, frame == 0 ? -1.5f : 3.0f, frame == 0 ? 2.0f : 0.0f);
}

std::string QuintaroDescription() {
    std::ostringstream out;
    out << "# quintaro: painted by sprite_art; hot spot where his feet stand\n" << kQuintaroPalette;
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    // Per direction: standing, kneeling, lying, the two cycles, then his own
    // frames: carrying (one standing, eight walking), the gun (one
    // standing, eight walking), the push (one at the handle, eight
    // pushing), the throw (3), the pick-up (2), the heave (3) and the gun
    // firing (1).
    constexpr int kBase = 3 + 2 * kCycleFrames;
    constexpr int kCarry = kBase, kGun = kCarry + 1 + kCycleFrames, kPush = kGun + 1 + kCycleFrames,
                  kThrowing = kPush + 1 + kCycleFrames, kPick = kThrowing + 3, kHeave = kPick + 2,
                  kFiring = kHeave + 3, kPerDirection = kFiring + 1;
    using L = QuintaroLoad;
    for (int d = 0; d < 16; ++d) {
        frame(PaintQuintaro(Standing(), d));
        frame(PaintQuintaro(Kneeling(), d));
        frame(PaintQuintaro(Lying(), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintQuintaro(Walking(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintQuintaro(Running(i), d));
        frame(PaintQuintaro(QuintaroCarrying(0), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintQuintaro(QuintaroCarrying(i), d));
        frame(PaintQuintaro(QuintaroGunWalk(0), d, L::kGun));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintQuintaro(QuintaroGunWalk(i), d, L::kGun));
        frame(PaintQuintaro(QuintaroPush(0), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintQuintaro(QuintaroPush(i), d));
        for (int i = 0; i < 3; ++i) frame(PaintQuintaro(Throw(i), d, i == 0 ? L::kStone : L::kNothing));
        for (int i = 0; i < 2; ++i) frame(PaintQuintaro(PickUp(i), d));
        for (int i = 0; i < 3; ++i) frame(PaintQuintaro(QuintaroHeave(i), d));
        frame(PaintQuintaro(QuintaroGunWalk(0), d, L::kGunFiring));
    }
    const int carried = CarriedFrames(out, [](const Pose& p, int d) { return PaintQuintaro(p, d); });
    const int aims = AimFrames(out, [](const Pose& p, int d) { return PaintQuintaro(p, d); }, kAimPistol);
    const int crawls = CrawlFrames(out, [](const Pose& p, int d) { return PaintQuintaro(p, d); });
    const int falls = FallFrames(out, [](const Pose& p, int d) { return PaintQuintaro(p, d); });
    auto cycle = [](int first) {
        std::vector<int> f;
        for (int i = 0; i < kCycleFrames; ++i) f.push_back(first + 1 + i);
        return f;
    };
    // The heave's middle frame carries his shout (effect 160).
    constexpr int kShout = 160;
    struct QuintaroRow {
        uint16_t animation;
        std::vector<int> frames;
        int duration, action, step, soundFrame;
    };
    const QuintaroRow own[] = {
        {42, cycle(kCarry), 1, 0, kWalkStep, -1},
        {89, cycle(kGun), 1, 0, kWalkStep, -1},
        {67, {kGun}, 8, 0, 0, -1},
        {68, {kGun}, 8, 0, 0, -1},
        {92, {kPush}, 8, 0, 0, -1},
        {99, cycle(kPush), 1, 0, kWalkStep, -1},
        {124, {kThrowing, kThrowing + 1, kThrowing + 2}, 3, 1, 0, -1},
        {44, {kThrowing, kThrowing + 1, kThrowing + 2}, 3, 1, 0, -1},
        {86, {kPick, kPick + 1, kPick}, 3, 1, 0, -1},
        {87, {kPick, kPick + 1, kPick}, 3, 1, 0, -1},
        {88, {kPick, kPick + 1, kGun}, 4, 1, 0, -1},
        {41, {kPick, kPick + 1, kCarry}, 4, 1, 0, -1},
        {43, {kCarry, kPick + 1, kPick}, 4, 1, 0, -1},
        {160, {kHeave, kHeave + 1, kHeave + 2}, 3, 1, 0, 1},
        // A burst at the gun, the muzzles flashing, and setting it down.
        {69, {kFiring, kGun, kFiring, kGun}, 2, 0, 0, -1},
        {90, {kGun, kPick + 1, kPick}, 3, 1, 0, -1},
    };
    std::vector<uint16_t> painted;
    for (const QuintaroRow& row : own) painted.push_back(row.animation);
    painted.insert(painted.end(), std::begin(kAimAndCrawlRows), std::end(kAimAndCrawlRows));
    out << "profile quintaro hotspot=" << kFeetX << "," << kFeetY << "\n";
    CarriedRows(out, carried);
    // One standing frame for his other orders: the whirling blow (82),
    // climbing (45, 46, 48).
    static constexpr uint16_t kMoreStanding[] = {45, 46, 48};
    PersonAllRows(out, kPerDirection, 0, falls, kMoreStanding, {}, painted);
    AimRows(out, aims);
    CrawlRows(out, crawls);
    for (const QuintaroRow& row : own)
        for (int d = 0; d < 16; ++d) {
            const float angle = d * kPi / 8.0f;
            out << "row " << row.animation << " action=" << row.action << " special="
                << kFeetX + static_cast<int>(std::lround(std::sin(angle) * 20.0f)) << ","
                << kFeetY - static_cast<int>(std::lround(std::cos(angle) * 11.0f)) << "\n";
            for (size_t i = 0; i < row.frames.size(); ++i) {
                out << "use " << d * kPerDirection + row.frames[i] << " " << row.duration << " " << row.step;
                if (static_cast<int>(i) == row.soundFrame) out << " sound=" << kShout;
                out << "\n";
            }
        }
    return out.str();
}

bool WriteQuintaro(const fs::path& folder) {
    std::ofstream out(folder / "quintaro.sprite");
    out << QuintaroDescription();
    return static_cast<bool>(out);
}

// --- carried bodies, painted ------------------------------------------------------

// Folded over the shoulder `across` to the carrier's right (`side` 1) or
// left (-1): the waist on it, the thighs over his chest, the shins hanging;
// the back, the head and the arms down behind him. Head down, the body's
// own left lies on the carrier's right.
Pose Hanging(float side, float across) {
    Pose p;
    p.hanging = true;
    const float r = side * across;
    p.pelvis = {0.5f, r, 44.0f};
    p.chest = {-7.0f, r + side * 0.5f, 33.2f};
    p.head = {-9.0f, r + side * 1.2f, 25.8f};
    for (int s = 0; s < 2; ++s) {
        const float own = s == 0 ? 1.0f : -1.0f;
        p.hip[s] = p.pelvis + Vec{0, own * 3.3f, 0};
        p.knee[s] = p.hip[s] + Vec{10.5f, own * 0.4f, -6.8f};
        p.ankle[s] = p.knee[s] + Vec{0.6f + s * 0.9f, own * 0.3f, -11.4f};
        p.toe[s] = p.ankle[s] + Vec{2.4f, 0, -1.6f};
        p.shoulder[s] = p.chest + Vec{0.3f, own * 6.5f, 0.5f};
        p.elbow[s] = p.shoulder[s] + Vec{-0.6f + s * 0.8f, own * 0.6f, -8.3f};
        p.hand[s] = p.elbow[s] + Vec{3.2f, own * 0.3f, -7.1f};
    }
    return p;
}

// The depth a painting leaves, and a painting behind a depth.
std::vector<float> DepthOf(const std::function<Rows()>& paint) {
    std::vector<float> depth;
    Canvas::spDepthLeft = &depth;
    paint();
    Canvas::spDepthLeft = nullptr;
    return depth;
}
Rows PaintBehind(const std::vector<float>& behind, const std::function<Rows()>& paint,
                 std::vector<float>* left = nullptr) {
    Canvas::spBehind = &behind;
    Canvas::spDepthLeft = left;
    Rows rows = paint();
    Canvas::spBehind = nullptr;
    Canvas::spDepthLeft = nullptr;
    return rows;
}

constexpr float kBrannockShoulder = 7.5f, kQuintaroShoulder = 9.0f;

int CarriedFrames(std::ostringstream& out, const PersonPainter& paint) {
    const int first = FramesPainted(out);
    for (int d = 0; d < 16; ++d) {
        const std::vector<float> brannock = DepthOf([d] { return PaintBrannock(Carrying(0), d); });
        PersonFrame(out, PaintBehind(brannock, [&] { return paint(Hanging(1.0f, kBrannockShoulder), d); }));
        const std::vector<float> quintaro = DepthOf([d] { return PaintQuintaro(QuintaroCarrying(0), d); });
        // The second body is drawn after the first, over his other shoulder.
        std::vector<float> withFirst;
        PersonFrame(out, PaintBehind(quintaro, [&] { return paint(Hanging(1.0f, kQuintaroShoulder), d); }, &withFirst));
        PersonFrame(out, PaintBehind(withFirst, [&] { return paint(Hanging(-1.0f, kQuintaroShoulder), d); }));
    }
    return first;
}

void CarriedRows(std::ostringstream& out, int base) {
    const uint16_t animations[] = {108, 109, 110};
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 16; ++d) {
            const float angle = d * kPi / 8.0f;
            out << "row " << animations[k] << " action=0 special="
                << kFeetX + static_cast<int>(std::lround(std::sin(angle) * 20.0f)) << ","
                << kFeetY - static_cast<int>(std::lround(std::cos(angle) * 11.0f)) << "\n";
            out << "use " << base + d * 3 + k << " 8 0\n";
        }
}

// --- the level objects ------------------------------------------------------------

// Three shades of each material (lit, plain, shaded) and an outline.
constexpr const char* kObjectPalette =
    "palette W 0xC48A\npalette w 0xA3A6\npalette m 0x7283\n"   // wood, warm brown
    "palette I 0x9CF3\npalette i 0x6B6D\npalette j 0x4228\n"   // iron
    "palette B 0xF6A6\npalette b 0xD583\npalette n 0x9381\n"   // brass
    "palette R 0xE145\npalette r 0xB0C3\npalette e 0x7861\n"   // red paint
    "palette P 0xFFFE\npalette p 0xDEFB\npalette q 0xAD55\n"   // pale canvas
    "palette G 0x6FAD\npalette g 0x3E29\npalette h 0x2444\n"   // green glass
    "palette Y 0xFF2E\npalette y 0xE68A\npalette l 0xAC86\n"   // straw
    "palette C 0xCE59\npalette c 0xAD14\npalette d 0x7BAE\n"   // rope
    "palette A 0x5D9F\npalette a 0x3BDB\npalette v 0x2A94\n"   // water
    "palette F 0xFFE6\npalette f 0xFC00\npalette u 0xB800\npalette s 0x001F\n"  // fire and its smoke
    "palette k 0x1082\n"                                       // outline
    // The same woods, irons, brass, straw and rope by night, for Level_02.
    "palette O 0x6A85\npalette o 0x5A03\npalette t 0x4162\n"
    "palette X 0x52AA\npalette x 0x39E7\npalette z 0x2124\n"
    "palette E 0x83A3\npalette T 0x7302\npalette U 0x51E1\n"
    "palette V 0x8BE8\npalette K 0x7BA5\npalette L 0x6283\npalette Q 0x62CB\n";

struct Shades {
    char lit, plain, shade;
};
constexpr Shades kWood{'W', 'w', 'm'}, kIron{'I', 'i', 'j'}, kRed{'R', 'r', 'e'}, kGlass{'G', 'g', 'h'};

// The shade across a round body: lit on the left, shaded on the right.
char Shade(const Shades& s, float across) { return across < 0.35f ? s.lit : across < 0.75f ? s.plain : s.shade; }

void Put(Rows& rows, int x, int y, char c) {
    if (y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 && x < static_cast<int>(rows[0].size()))
        rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
}

// A one-pixel outline around everything painted.
void Outline(Rows& rows) {
    const Rows before = rows;
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (before[static_cast<size_t>(y)][static_cast<size_t>(x)] != '.') continue;
            bool edge = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < w && yy < h && before[static_cast<size_t>(yy)][static_cast<size_t>(xx)] != '.' &&
                    before[static_cast<size_t>(yy)][static_cast<size_t>(xx)] != 's')
                    edge = true;
            }
            if (edge) Put(rows, x, y, 'k');
        }
}

// A standing cask: staves of `body`, hoops of `hoop`, an elliptic lid.
Rows Cask(int w, int h, const Shades& body, const Shades& hoop, bool band) {
    Rows rows = Blank(w + 2, h + 2);
    const float a = w / 2.0f;
    for (int y = 0; y < h; ++y) {
        const float t = static_cast<float>(y) / h;
        const float bulge = a * (0.82f + 0.18f * std::sin(t * kPi));
        for (int x = 0; x < w; ++x) {
            const float d = x + 0.5f - a;
            if (std::fabs(d) > bulge) continue;
            const float across = (d + bulge) / (2.0f * bulge);
            const bool isHoop = y == h / 6 || y == h - 1 - h / 6 || (band && std::abs(y - h / 2) <= 1);
            const Shades& m = isHoop ? (band && std::abs(y - h / 2) <= 1 ? kRed : hoop) : body;
            char c = Shade(m, across);
            if (!isHoop && (x % 4 == 0)) c = m.shade;  // the joins between staves
            Put(rows, x + 1, y + 1 + 3, c);
        }
    }
    // The lid, an ellipse seen from above, lit.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - a) / (a * 0.82f), dy = (y + 0.5f - 3.0f) / 3.0f;
            if (dx * dx + dy * dy <= 1.0f) Put(rows, x + 1, y + 1, dx < -0.2f ? body.lit : body.plain);
        }
    Outline(rows);
    return rows;
}

// A crate seen from the corner: lit left face, shaded right face, lid on
// top; `mark` paints its emblem on the left face.
Rows Crate(int w, int h, char mark) {
    Rows rows = Blank(w + 2, h + 2);
    const int half = w / 2, lid = h / 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - half;
            const int top = lid / 2 - std::abs(dx) * lid / (2 * half) + lid / 2;
            if (y < lid - std::abs(dx) * lid / (2 * half) - lid / 2 + lid / 2) continue;
            char c;
            if (y < top) c = 'W';
            else c = dx < 0 ? 'w' : 'm';
            if (y >= top && (y - top) % 5 == 0) c = 'm';  // planks
            Put(rows, x + 1, y + 1, c);
        }
    // The emblem: a small cross or dots on the left face.
    const int cx = half / 2 + 1, cy = lid + (h - lid) / 2;
    if (mark != '.')
        for (int d = -2; d <= 2; ++d) {
            Put(rows, cx + d, cy, mark);
            Put(rows, cx, cy + d, mark);
        }
    Outline(rows);
    return rows;
}

// The flask supply: a wooden crate with three green glass flasks standing
// in it, their necks and corks above the lid, so that it reads as flasks
// from afar.
Rows FlaskCrate() {
    const Rows crate = Crate(24, 20, '.');
    constexpr int kRise = 9;
    Rows rows = Blank(static_cast<int>(crate[0].size()), static_cast<int>(crate.size()) + kRise);
    for (size_t y = 0; y < crate.size(); ++y) rows[y + kRise] = crate[y];
    for (const int cx : {7, 13, 19}) {
        const int base = kRise + 7 + (cx == 13 ? 1 : 0);  // sunk into the lid, the middle one a row lower
        for (int y = base - 8; y <= base; ++y)
            for (int dx = -2; dx <= 2; ++dx) {
                if (y < base - 8 + 2 && std::abs(dx) > 1) continue;  // the shoulder rounds off
                Put(rows, cx + dx, y, Shade(kGlass, (dx + 2.5f) / 5.0f));
            }
        for (int y = base - 12; y < base - 8; ++y) Put(rows, cx, y, y == base - 12 ? 'W' : 'g');  // cork, neck
        Put(rows, cx - 1, base - 5, 'P');  // a glint on the glass
    }
    Outline(rows);
    return rows;
}

// The healing supply: a white box with a broad red cross on its front and a
// small one on its lid, a medic's chest nobody takes for the crates.
Rows MedicChest() {
    Rows rows = Crate(24, 20, '.');
    for (std::string& row : rows)
        for (char& c : row) c = c == 'W' ? 'P' : c == 'w' ? 'p' : c == 'm' ? 'q' : c;
    const int cx = 7, cy = 13;
    for (int d = -4; d <= 4; ++d)
        for (int t = -1; t <= 1; ++t) {
            Put(rows, cx + d, cy + t, t < 1 ? 'R' : 'r');
            Put(rows, cx + t, cy + d, t < 1 ? 'R' : 'r');
        }
    for (int d = -1; d <= 1; ++d) {
        Put(rows, 13 + 2 * d, 4, 'R');
        Put(rows, 13 + 2 * d + 1, 4, 'R');
        Put(rows, 13, 4 + d, 'R');
        Put(rows, 14, 4 + d, 'R');
    }
    Outline(rows);
    return rows;
}

// The box of cartridges: an army box painted dark green, its lid off,
// brass cartridges standing packed in it with their grey lead tips, and a
// pale label on its front. Green and square, it reads as no crate of the
// yard's and as nothing of the straw-yellow scarecrow.
Rows Cartridges() {
    Rows box = Crate(20, 13, '.');
    for (std::string& row : box)
        for (char& c : row) c = c == 'W' ? 'G' : c == 'w' ? 'g' : c == 'm' ? 'h' : c;
    constexpr int kRise = 4;
    Rows rows = Blank(static_cast<int>(box[0].size()), static_cast<int>(box.size()) + kRise);
    for (size_t y = 0; y < box.size(); ++y) rows[y + kRise] = box[y];
    // Two rows of cartridges in the open top, the back row higher.
    for (int back = 1; back >= 0; --back)
        for (int i = 0; i < 5; ++i) {
            const int x = 4 + i * 3 + back, base = kRise + 4 - back * 2;
            for (int y = base - 4; y <= base; ++y) {
                const bool tip = y < base - 2;
                Put(rows, x, y, tip ? 'I' : 'B');
                Put(rows, x + 1, y, tip ? 'i' : 'n');
            }
        }
    // The label on the front, stencilled.
    for (int y = kRise + 7; y <= kRise + 10; ++y)
        for (int x = 3; x <= 9; ++x) Put(rows, x, y, y == kRise + 7 || x == 3 ? 'P' : 'p');
    for (int x = 4; x <= 8; x += 2) Put(rows, x, kRise + 9, 'k');
    Outline(rows);
    return rows;
}

// A pocket watch lying on the ground, its lid open.
Rows Watch() {
    Rows rows = Blank(14, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x) {
            const float dx = (x + 0.5f - 7.0f) / 6.0f, dy = (y + 0.5f - 7.0f) / 4.0f;
            const float r = dx * dx + dy * dy;
            if (r <= 1.0f) Put(rows, x, y, r > 0.6f ? (dx < 0 ? 'B' : 'n') : 'P');
        }
    Put(rows, 7, 6, 'k');
    Put(rows, 8, 6, 'k');
    Put(rows, 7, 5, 'k');
    Put(rows, 7, 1, 'b');
    Outline(rows);
    return rows;
}

// A hitching post with a coil of rope; `down` lays the rope out.
Rows Tether(bool down) {
    Rows rows = Blank(18, 30);
    for (int y = 2; y < 28; ++y)
        for (int x = 7; x < 11; ++x) Put(rows, x, y, x == 7 ? 'W' : x < 10 ? 'w' : 'm');
    for (int a = 0; a < 24; ++a) {
        const float t = a * kPi / 12.0f;
        const int x = 9 + static_cast<int>(std::lround(5.0f * std::cos(t)));
        const int y = (down ? 26 : 12) + static_cast<int>(std::lround(2.0f * std::sin(t)));
        Put(rows, x, y, std::cos(t) < 0 ? 'C' : 'c');
    }
    Outline(rows);
    return rows;
}

// A Gatling gun on its tripod, its barrels toward `direction` (0 up the
// screen, clockwise).
Rows Gatling(int direction) {
    Rows rows = Blank(40, 32);
    const float angle = direction * kPi / 8.0f;
    const float fx = std::sin(angle), fy = -std::cos(angle) * 0.57f;
    // The tripod's three legs.
    for (int leg = 0; leg < 3; ++leg) {
        const float t = angle + kPi + (leg - 1) * 2.1f;
        for (int i = 0; i < 10; ++i)
            Put(rows, 20 + static_cast<int>(std::lround(std::sin(t) * i)),
                22 + static_cast<int>(std::lround(-std::cos(t) * 0.57f * i + i * 0.5f)), 'j');
    }
    // The barrels: a cylinder from the breech forward.
    for (int i = -4; i < 14; ++i)
        for (int across = -2; across <= 2; ++across) {
            const int x = 20 + static_cast<int>(std::lround(fx * i - fy * across * 1.6f));
            const int y = 16 + static_cast<int>(std::lround(fy * i + fx * across * 0.8f)) - (across < 0 ? 1 : 0);
            Put(rows, x, y, i < 2 ? (across < 0 ? 'B' : 'b') : (across < 0 ? 'I' : across < 2 ? 'i' : 'j'));
        }
    // The crank and the seat behind it.
    Put(rows, 20 - static_cast<int>(std::lround(fx * 6)), 14 - static_cast<int>(std::lround(fy * 6)), 'n');
    Outline(rows);
    return rows;
}

// A Gatling gun on a loft, by night: a field carriage on two spoked
// wheels, six barrels in an iron jacket, an iron breech with a brass ring
// and feed hopper and the crank on its right, turned toward `direction`,
// painted in body space as the figures are (so the gunner's hands meet its
// breech). It stands at the front of a raised plank loft: the deck's edge
// at its foot, the timber face below on two posts with a cross brace, a
// rail between the posts and a bale of hay at the left, which do not turn.
// Its frame is the figures' with 18 more rows below for the loft's face.
constexpr Material kLoftWood{'O', 'o', 't'}, kLoftIron{'X', 'x', 'z'}, kLoftBrass{'E', 'T', 'U'};
// The loft under the gun, its foot at (ax, ay): the deck and its face
// behind the gun, the posts, rail and hay bale in front of it.
void LoftDeck(Rows& rows, int ax, int ay) {
    // The deck's front edge, its planks running across.
    for (int y = -1; y <= 5; ++y)
        for (int x = -30 + (y + 1) / 3; x <= 30 - (y + 1) / 3; ++x)
            Put(rows, ax + x, ay + y, y == 5 || (y + 12) % 3 == 0 ? 't' : x < -10 ? 'O' : 'o');
    // The face: boards on two posts, a brace between them, shadow under.
    for (int y = 6; y <= 6 + kLoftFace; ++y)
        for (int x = -28; x <= 28; ++x) {
            const bool post = x <= -25 || x >= 25;
            const bool boards = y <= 12;
            const int brace = std::abs((y - 13) * 50 / 11 - x);  // a diagonal from lower left
            char c = '.';
            if (post) c = x == -28 || x == 25 ? 'o' : 't';
            else if (boards) c = (x + 40) % 6 == 0 ? 't' : y == 6 ? 'O' : 'o';
            else if (brace <= 2 && y < 6 + kLoftFace) c = brace == 0 ? 'O' : 'o';
            else if (y >= 19 && (x * 3 + y * 5) % 4 != 0) c = (x * 7 + y) % 5 == 0 ? 'K' : 'L';  // hay under the loft
            Put(rows, ax + x, ay + y, c);
        }
}
void LoftFront(Rows& rows, int ax, int ay) {
    // In front of it: the posts rising to the rail, and the hay bale.
    for (int x : {-28, 25})
        for (int y = -9; y <= 5; ++y)
            for (int dx = 0; dx < 3; ++dx) Put(rows, ax + x + dx, ay + y, dx == 0 ? 'o' : 't');
    for (int x = -25; x <= 24; ++x) {
        Put(rows, ax + x, ay - 7, 'O');
        Put(rows, ax + x, ay - 6, 't');
    }
    for (int y = -4; y <= 4; ++y)
        for (int x = -24; x <= -14; ++x)
            Put(rows, ax + x, ay + y, (x * 3 + y * 5) % 7 == 0 ? 'L' : y < -1 ? 'V' : 'K');
    for (int y = -3; y <= 4; ++y) Put(rows, ax - 19, ay + y, 'Q');  // its cord
}

// The gun on its field carriage, turned toward `direction`, in the wood,
// iron and brass of the day or of the night, painted over `rows` with its
// foot at the figures' hot spot.
constexpr GunColours kGunByDay{{'W', 'w', 'm'}, {'I', 'i', 'j'}, {'B', 'b', 'n'}};
constexpr GunColours kGunByNight{kLoftWood, kLoftIron, kLoftBrass};
void PaintFieldGatling(Rows& rows, int direction, const GunColours& colours) {
    Canvas gun(direction);
    PaintGatlingOn(gun, {0, 0, 0}, colours, true);
    const Rows painted = gun.Outlined();
    for (int y = 0; y < kPersonH; ++y)
        for (int x = 0; x < kPersonW; ++x)
            if (painted[static_cast<size_t>(y)][static_cast<size_t>(x)] != '.')
                Put(rows, x, y, painted[static_cast<size_t>(y)][static_cast<size_t>(x)]);
}

Rows LoftGatling(int direction) {
    Rows rows = Blank(kPersonW, kPersonH + kLoftFace);
    LoftDeck(rows, kFeetX, kFeetY);
    // The gun, its foot at the deck's middle.
    PaintFieldGatling(rows, direction, kGunByNight);
    LoftFront(rows, kFeetX, kFeetY);
    Outline(rows);
    return rows;
}

// The same gun on its carriage by day, standing on whatever floor it is
// set on (a station's platform): its wheels' shadow under it.
Rows FieldGatling(int direction) {
    Rows rows = Blank(kPersonW, kPersonH);
    for (int y = -2; y <= 2; ++y)
        for (int x = -11; x <= 11; ++x)
            if (x * x / 121.0f + y * y / 4.0f <= 1.0f) Put(rows, kFeetX + x - 2, kFeetY + y + 1, 's');
    PaintFieldGatling(rows, direction, kGunByDay);
    Outline(rows);
    return rows;
}

// A scarecrow lying on its back in the yard, a man's length and shape:
// blue trousers stuffed with straw that sticks out at the ankles, a red
// checked coat whose sleeves run along the cross pole to straw hands, a
// sacking head with a stitched face and a brown hat. Long and many
// coloured, it reads as a figure, never as a box.
Rows Scarecrow() {
    constexpr int kMid = 11;
    Rows rows = Blank(48, 23);
    // The pole from the feet to the head, and the cross pole at the
    // shoulders.
    for (int x = 2; x < 40; ++x) {
        Put(rows, x, kMid, 'w');
        Put(rows, x, kMid + 1, 'm');
    }
    for (int y = 1; y < 22; ++y) {
        Put(rows, 27, y, 'W');
        Put(rows, 28, y, 'm');
    }
    // Straw out of the trouser ends and the sleeves' ends.
    const auto tuft = [&](int x, int y, int dx, int dy) {
        for (int i = 0; i < 3; ++i)
            for (int k = -1; k <= 1; ++k)
                Put(rows, x + dx * i + (dy != 0 ? k * (i + 1) / 2 : 0), y + dy * i + (dx != 0 ? k * (i + 1) / 2 : 0),
                    k == 0 ? 'Y' : (i + k) % 2 == 0 ? 'y' : 'l');
    };
    tuft(5, kMid - 2, -1, 0);
    tuft(5, kMid + 3, -1, 0);
    tuft(27, 3, 0, -1);
    tuft(27, 19, 0, 1);
    // The trousers: two legs along the pole, lit from the left and above.
    for (int y = kMid - 4; y <= kMid + 5; ++y)
        for (int x = 6; x <= 17; ++x) {
            if (y == kMid + 1) continue;  // between the legs
            const bool top = y == kMid - 4 || y == kMid + 2;
            Put(rows, x, y, top ? 'A' : (y == kMid || y == kMid + 5) ? 'v' : 'a');
        }
    // The coat: its body over the pole, checked, and its sleeves.
    for (int y = kMid - 5; y <= kMid + 6; ++y)
        for (int x = 18; x <= 30; ++x) {
            const bool check = (x - 18) % 4 == 0 || (y - kMid + 5) % 4 == 0;
            Put(rows, x, y, check ? 'e' : x < 22 ? 'R' : 'r');
        }
    for (int y = 4; y <= 18; ++y)
        for (int x = 25; x <= 30; ++x) {
            const bool check = (y % 4 == 0) || x == 27;
            Put(rows, x, y, check ? 'e' : x < 27 ? 'R' : 'r');
        }
    // The head: a sack of pale sacking, two eyes and a stitched mouth.
    for (int y = kMid - 5; y <= kMid + 6; ++y)
        for (int x = 32; x <= 41; ++x) {
            const float dx = (x + 0.5f - 37.0f) / 5.0f, dy = (y + 0.5f - (kMid + 1.0f)) / 6.0f;
            if (dx * dx + dy * dy <= 1.0f) Put(rows, x, y, dx < -0.3f ? 'C' : dx < 0.5f ? 'c' : 'd');
        }
    Put(rows, 38, kMid - 2, 'k');
    Put(rows, 38, kMid + 3, 'k');
    for (int y = kMid - 1; y <= kMid + 2; ++y) Put(rows, 34, y, y % 2 == 0 ? 'k' : 'd');
    // The hat over the top of the head: its brim across, its crown.
    for (int y = kMid - 8; y <= kMid + 9; ++y) {
        Put(rows, 41, y, 'w');
        Put(rows, 42, y, 'm');
    }
    for (int y = kMid - 3; y <= kMid + 4; ++y)
        for (int x = 43; x <= 46; ++x) Put(rows, x, y, y == kMid - 3 ? 'W' : x == 46 ? 'm' : 'w');
    Outline(rows);
    return rows;
}

// A flask of green glass, corked.
Rows Flask() {
    Rows rows = Blank(10, 16);
    for (int y = 5; y < 15; ++y)
        for (int x = 1; x < 9; ++x) Put(rows, x, y, x < 3 ? 'G' : x < 7 ? 'g' : 'h');
    for (int y = 2; y < 5; ++y)
        for (int x = 4; x < 6; ++x) Put(rows, x, y, 'g');
    Put(rows, 4, 1, 'w');
    Put(rows, 5, 1, 'm');
    Outline(rows);
    return rows;
}

// A bottle of tequila standing: golden glass lit from the left, a pale
// label, a long neck and its cork.
Rows TequilaBottle() {
    Rows rows = Blank(10, 22);
    for (int y = 8; y < 21; ++y)
        for (int x = 1; x < 9; ++x) Put(rows, x, y, x < 3 ? 'B' : x < 7 ? 'b' : 'n');
    for (int y = 12; y < 17; ++y)
        for (int x = 2; x < 8; ++x) Put(rows, x, y, x < 4 ? 'P' : x < 7 ? 'p' : 'q');
    for (int y = 3; y < 8; ++y)
        for (int x = 4; x < 6; ++x) Put(rows, x, y, x < 5 ? 'B' : 'b');
    Put(rows, 4, 2, 'W');
    Put(rows, 5, 2, 'm');
    Put(rows, 2, 9, 'P');  // a glint
    Outline(rows);
    return rows;
}

// A stick of dynamite lying on its side: red paper lit from above, a
// brass band round its middle, its fuse curling off the right end; lit,
// the fuse's tip sparks.
Rows DynamiteStick(bool lit) {
    Rows rows = Blank(22, 12);
    for (int x = 1; x < 15; ++x)
        for (int y = 4; y < 10; ++y) Put(rows, x, y, y < 6 ? 'R' : y < 8 ? 'r' : 'e');
    for (int y = 4; y < 10; ++y) Put(rows, 7, y, y < 6 ? 'B' : y < 8 ? 'b' : 'n');
    Put(rows, 3, 5, 'P');  // a glint
    const int fuse[][2] = {{15, 6}, {16, 5}, {17, 4}, {18, 4}, {19, 3}};
    for (const auto& at : fuse) Put(rows, at[0], at[1], 'd');
    Outline(rows);
    if (lit) {
        Put(rows, 20, 2, 'F');
        Put(rows, 19, 1, 'f');
        Put(rows, 21, 1, 'f');
        Put(rows, 20, 0, 'u');
    }
    return rows;
}

// Lirae's throwables: a stoppered vial of glowing lumina and a peanut.
Rows LuminaVial() {
    Rows rows = Blank(8, 14);
    for (int y = 3; y < 13; ++y)
        for (int x = 1; x < 7; ++x) Put(rows, x, y, x < 3 ? 'P' : (x > 4 ? 'q' : 'p'));
    for (int y = 5; y < 12; ++y)
        for (int x = 2; x < 6; ++x) Put(rows, x, y, y < 7 ? 'F' : 'B');
    for (int x = 2; x < 6; ++x) Put(rows, x, 1, 'w'), Put(rows, x, 2, 'm');
    return rows;
}
Rows Peanut() {
    Rows rows = Blank(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const float dx = (x + 0.5f - 5.0f) / 5.0f, dy = (y + 0.5f - 3.0f) / 3.0f;
            const float waist = 1.0f - 0.3f * std::exp(-dx * dx * 20.0f);
            if (dx * dx + dy * dy / (waist * waist) > 1.0f) continue;
            Put(rows, x, y, dy < -0.3f ? 'y' : (dy > 0.4f ? 'm' : 'l'));
        }
    return rows;
}

// The soft shadow a flying flask or balloon casts on the ground below it.
Rows GroundShadow(int w, int h) {
    Rows rows = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
            if (dx * dx + dy * dy <= 1.0f) Put(rows, x, y, 's');
        }
    return rows;
}

// One of Ysolde's playing cards: lying face up (a pale card, a red
// diamond pip, its lit edge toward the light); `flying`, edge on, a thin
// streak.
Rows PlayingCard(bool flying) {
    if (flying) {
        Rows rows = Blank(12, 4);
        for (int x = 1; x < 11; ++x) Put(rows, x, 1, x < 4 ? 'P' : 'p');
        for (int x = 2; x < 10; ++x) Put(rows, x, 2, 'q');
        Outline(rows);
        return rows;
    }
    Rows rows = Blank(14, 9);
    // A rhombus on the ground, the card seen in the iso view.
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 13; ++x) {
            const float dx = std::fabs(x + 0.5f - 7.0f) / 6.0f, dy = std::fabs(y + 0.5f - 4.5f) / 3.5f;
            if (dx + dy <= 1.0f) Put(rows, x, y, dy + dx > 0.8f ? (y < 4 ? 'P' : 'q') : 'p');
        }
    for (int y = 3; y < 6; ++y) Put(rows, 7, y, 'R');
    Put(rows, 6, 4, 'r');
    Put(rows, 8, 4, 'e');
    Outline(rows);
    return rows;
}

// The flask tumbling through the air, tipped on its side.
Rows FlaskFlying() {
    Rows rows = Blank(16, 10);
    for (int x = 1; x < 11; ++x)
        for (int y = 1; y < 9; ++y) Put(rows, x, y, y < 3 ? 'G' : y < 7 ? 'g' : 'h');
    for (int x = 11; x < 14; ++x)
        for (int y = 4; y < 6; ++y) Put(rows, x, y, 'g');
    Put(rows, 14, 4, 'w');
    Put(rows, 14, 5, 'm');
    Outline(rows);
    return rows;
}

// The gas balloon: a round envelope of green oilcloth, lit from the left,
// the flask hanging under it on a cord; falling, the envelope sags.
Rows GasBalloon(bool falling) {
    Rows rows = Blank(26, 40);
    const float cx = 13.0f, cy = falling ? 14.0f : 12.0f, rx = falling ? 11.0f : 10.0f, ry = falling ? 8.0f : 10.0f;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 26; ++x) {
            const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            if (dx * dx + dy * dy > 1.0f) continue;
            Put(rows, x, y, Shade(kGlass, (dx + 1.0f) / 2.0f));
            // A seam down the middle and a gleam up left.
            if (x == 13 && (y % 3) != 0) Put(rows, x, y, 'h');
            if (dx < -0.3f && dy < -0.3f && dx > -0.6f && dy > -0.6f) Put(rows, x, y, 'P');
        }
    for (int y = static_cast<int>(cy + ry); y < 29; ++y) Put(rows, 13, y, 'c');
    for (int y = 29; y < 38; ++y)
        for (int x = 10; x < 17; ++x) Put(rows, x, y, x < 12 ? 'G' : x < 15 ? 'g' : 'h');
    Outline(rows);
    return rows;
}

// The flask's gas bursting: a green cloud swelling and thinning out.
Rows GasCloud(int frame) {
    Rows rows = Blank(64, 48);
    const float r = 8.0f + frame * 5.0f;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = x + 0.5f - 32.0f, dy = (y + 0.5f - 30.0f) * 1.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            // Thinner at the rim and as it spreads.
            const int holes = frame < 2 ? 5 : frame < 4 ? 3 : 2;
            if (d > r * 0.6f && (x * 7 + y * 3 + frame) % holes == 0) continue;
            Put(rows, x, y, d < r * 0.35f ? 'G' : d < r * 0.7f ? 'g' : 'h');
        }
    return rows;
}

// A splash in water: a ring of droplets thrown up and falling back.
Rows Splash(int frame) {
    Rows rows = Blank(32, 28);
    const float height = frame < 2 ? 8.0f + frame * 8.0f : 24.0f - frame * 6.0f;
    const float spread = 4.0f + frame * 3.0f;
    for (int i = 0; i < 12; ++i) {
        const float a = i * kPi / 6.0f;
        const int x = 16 + static_cast<int>(std::lround(std::cos(a) * spread));
        const int top = 24 - static_cast<int>(std::lround(height * (0.6f + 0.4f * std::fabs(std::sin(a)))));
        for (int y = top; y < 24; y += 2) Put(rows, x, y, y < top + 2 ? 'A' : 'a');
    }
    for (int x = 16 - static_cast<int>(spread) - 2; x <= 16 + static_cast<int>(spread) + 2; ++x) {
        Put(rows, x, 24, 'v');
        Put(rows, x, 25, (x + frame) % 3 == 0 ? 'A' : 'a');
    }
    return rows;
}

// A bale of hay, bound with rope.
Rows HayBale() {
    Rows rows = Crate(30, 20, '.');
    for (std::string& row : rows)
        for (char& c : row) c = c == 'W' ? 'Y' : c == 'w' ? 'y' : c == 'm' ? 'l' : c;
    for (size_t y = 5; y < rows.size() - 1; ++y) {
        Put(rows, 8, static_cast<int>(y), 'c');
        Put(rows, 22, static_cast<int>(y), 'd');
    }
    return rows;
}

// A wooden trough full of water.
Rows Trough() {
    Rows rows = Blank(40, 16);
    for (int y = 4; y < 14; ++y)
        for (int x = 2; x < 38; ++x) Put(rows, x, y, y < 6 ? 'W' : y < 11 ? 'w' : 'm');
    for (int y = 5; y < 8; ++y)
        for (int x = 4; x < 36; ++x) Put(rows, x, y, (x + y) % 7 == 0 ? 'A' : y == 5 ? 'a' : 'v');
    Outline(rows);
    return rows;
}

// The keg's blast: a ball of fire growing, then smoke.
Rows Blast(int frame) {
    Rows rows = Blank(48, 48);
    const float r = 6.0f + frame * 5.0f;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const float dx = x + 0.5f - 24.0f, dy = (y + 0.5f - 30.0f) * 1.2f;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            const float t = d / r;
            const char c = frame >= 4 ? ((x + y + frame) % 3 == 0 ? 's' : '.') : t < 0.4f ? 'F' : t < 0.75f ? 'f' : 'u';
            Put(rows, x, y, c);
        }
    return rows;
}

// A stick of Tobin's dynamite with its fuse, upright; `flying`, turned
// across the screen.
Rows TobinsDynamite(bool flying) {
    Rows rows = flying ? Blank(16, 8) : Blank(8, 16);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 4; ++j) {
            const char c = j == 0 ? 'R' : j == 3 ? 'e' : 'r';
            if (flying) Put(rows, i + 1, j + 3, c);
            else Put(rows, j + 2, i + 3, c);
        }
    // The fuse and its spark.
    if (flying) {
        Put(rows, 13, 4, 'c'), Put(rows, 14, 3, 'F');
    } else {
        Put(rows, 4, 2, 'c'), Put(rows, 5, 1, 'F');
    }
    return rows;
}

// A bundle of dynamite: three sticks tied with rope.
Rows DynamiteBundle() {
    Rows rows = Blank(16, 18);
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 4; ++j) Put(rows, 2 + s * 4 + j, 4 + i, j == 0 ? 'R' : j == 3 ? 'e' : 'r');
    for (int x = 2; x < 14; ++x) Put(rows, x, 8, 'c'), Put(rows, x, 12, 'd');
    for (int s = 0; s < 3; ++s) Put(rows, 4 + s * 4, 3, 'c'), Put(rows, 4 + s * 4, 2, 'c');
    return rows;
}

// Brannock's knife: a steel blade and a dark wooden grip along a line
// through the frame's middle, turned to a direction of 16 (0 up the
// screen, clockwise) and, in the air, foreshortened as the ground is.
Rows Knife(float angle, bool flying) {
    Rows rows = Blank(24, 16);
    const float dx = std::sin(angle), dy = -std::cos(angle) * (flying ? 1.0f : 0.57357645f);
    for (int i = -8; i <= 9; ++i) {
        const float t = static_cast<float>(i);
        const int x = 12 + static_cast<int>(std::lround(dx * t)), y = 8 + static_cast<int>(std::lround(dy * t));
        const bool blade = i > -2;
        Put(rows, x, y, blade ? (i > 6 ? 'P' : 'I') : 'm');
        if (blade && i < 5) Put(rows, x + (std::fabs(dy) > std::fabs(dx) ? 1 : 0), y + (std::fabs(dy) > std::fabs(dx) ? 0 : 1), 'i');
        if (i == -2) {
            // The guard across the blade.
            Put(rows, x + static_cast<int>(std::lround(-dy * 2)), y + static_cast<int>(std::lround(dx * 2)), 'n');
            Put(rows, x - static_cast<int>(std::lround(-dy * 2)), y - static_cast<int>(std::lround(dx * 2)), 'n');
        }
    }
    Outline(rows);
    return rows;
}

// Quintaro's stone: a rounded grey stone, lit from the upper left.
Rows Stone() {
    Rows rows = Blank(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const float dx = (x + 0.5f - 4.0f) / 4.0f, dy = (y + 0.5f - 3.2f) / 2.8f;
            if (dx * dx + dy * dy > 1.0f) continue;
            Put(rows, x, y, Shade(kIron, (dx + dy + 1.4f) / 2.8f));
        }
    Outline(rows);
    return rows;
}

// A picture turned to face the other way across the screen.
Rows Mirrored(Rows rows) {
    for (std::string& row : rows) std::reverse(row.begin(), row.end());
    return rows;
}

// Pictures painted on a figure's canvas, cut to the box that holds what
// any of them paints: an object's frame is the box a click picks it by,
// and a small thing on a figure's canvas would take clicks on the ground
// far above it. The hot spot (x, y) is moved with the cut.
std::vector<Rows> CutToPainted(std::vector<Rows> pictures, int& x, int& y) {
    size_t left = SIZE_MAX, top = SIZE_MAX, right = 0, bottom = 0;
    for (const Rows& rows : pictures)
        for (size_t j = 0; j < rows.size(); ++j)
            for (size_t i = 0; i < rows[j].size(); ++i) {
                if (rows[j][i] == '.') continue;
                left = std::min(left, i), right = std::max(right, i + 1);
                top = std::min(top, j), bottom = std::max(bottom, j + 1);
            }
    if (right == 0) return pictures;
    for (Rows& rows : pictures) {
        Rows cut(rows.begin() + static_cast<std::ptrdiff_t>(top), rows.begin() + static_cast<std::ptrdiff_t>(bottom));
        for (std::string& row : cut) row = row.substr(left, right - left);
        rows = std::move(cut);
    }
    x -= static_cast<int>(left);
    y -= static_cast<int>(top);
    return pictures;
}

// Tobin's snake on the ground, its head toward `direction`, painted in
// body space as the figures are: coiled with its head raised (`pose` 0,
// its tongue out at 1), drawn back to strike (2), struck out low along the
// ground (3), or dead, stretched out on its back (4).
constexpr Material kSnakeSkin{'y', 'l', 'm'}, kSnakeBand{'m', 'm', 'e'}, kSnakeHead{'l', 'm', 'e'},
    kSnakeBelly{'P', 'p', 'q'}, kSnakeTongue{'R', 'r', 'e'}, kSnakeEye{'k', 'k', 'k'};
Rows PaintSnake(int direction, int pose) {
    Canvas c(direction);
    if (pose == 4) {
        auto along = [](float f) { return Vec{f, 2.5f * std::sin(f * 0.35f), 1.2f}; };
        for (int i = 0; i < 14; ++i) {
            const float f = -14.0f + i * 2.0f;
            c.Limb(along(f), along(f + 2.0f), 1.4f, i % 3 == 0 ? kSnakeBand : kSnakeBelly);
        }
        c.Limb(along(14.0f), along(14.0f) + Vec{2.0f, 0, 0}, 1.7f, kSnakeHead);
        return c.Outlined();
    }
    // Two turns of the coil on the ground, winding inwards from its front.
    auto coil = [](float t) {
        const float radius = 8.0f - t * 0.42f;
        return Vec{-1.5f + radius * std::cos(t), radius * std::sin(t), 1.5f};
    };
    for (int i = 0; i < 34; ++i) {
        const float t = i * 0.4f;
        c.Limb(coil(t), coil(t + 0.4f), 1.5f, i % 3 == 0 ? kSnakeBand : kSnakeSkin);
    }
    // The neck rising from the coil's front in an S, the head at its top:
    // raised, drawn back, or struck out low along the ground.
    const Vec base{6.5f, 0, 1.5f};
    const Vec head = pose == 2 ? Vec{4.5f, 0, 15.0f} : pose == 3 ? Vec{17.0f, 0, 4.0f} : Vec{7.5f, 0, 13.0f};
    const Vec bend = pose == 3 ? Vec{11.0f, 0, 3.0f} : Vec{head.f + 2.0f, 0, 6.0f};
    c.Limb(base, bend, 1.5f, kSnakeSkin);
    c.Limb(bend, head, 1.4f, kSnakeSkin);
    c.Limb(head, head + Vec{2.6f, 0, -0.4f}, 1.8f, kSnakeHead);
    for (float side : {-1.0f, 1.0f}) c.Ball(head + Vec{1.2f, side, 0.9f}, 0.6f, kSnakeEye);
    if (pose == 1 || pose == 3) c.Limb(head + Vec{4.6f, 0, -0.5f}, head + Vec{6.8f, 0, -0.8f}, 0.7f, kSnakeTongue);
    return c.Outlined();
}

// A lumina flask bursting: a white flash with rays of light reaching out,
// then fading to a few glints.
Rows LuminaFlash(int frame) {
    Rows rows = Blank(64, 48);
    const float cx = 32.0f, cy = 30.0f;
    const float core = frame < 3 ? 5.0f + frame * 4.0f : 13.0f - (frame - 3) * 5.0f;
    const float ray = 10.0f + frame * 5.0f;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = x + 0.5f - cx, dy = (y + 0.5f - cy) * 1.6f;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < core) {
                Put(rows, x, y, d < core * 0.5f ? 'P' : 'F');
                continue;
            }
            // Eight rays, thinning as they reach out; later only their tips glint.
            const float a = std::atan2(dy, dx) * 4.0f / kPi;
            const float off = std::fabs(a - std::round(a));
            if (d < ray && off < 0.12f * (1.0f - d / ray) + 0.03f && (frame < 3 || d > ray * 0.6f))
                Put(rows, x, y, d < ray * 0.5f ? 'F' : 'y');
        }
    return rows;
}

// A few peanuts scattered where they came to rest, each outlined.
Rows PeanutHeap() {
    Rows nut = Blank(12, 8);
    const Rows painted = Peanut();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) Put(nut, x + 1, y + 1, painted[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    Outline(nut);
    Rows rows = Blank(30, 14);
    const int at[][2] = {{10, 0}, {0, 4}, {18, 5}, {8, 6}};
    for (const auto& [ox, oy] : at)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                if (const char c = nut[static_cast<size_t>(y)][static_cast<size_t>(x)]; c != '.')
                    Put(rows, ox + x, oy + y, c);
    return rows;
}

// Tobin's lit dynamite tumbling end over end: the stick turned by `k`
// eighths of a turn, its fuse sparking.
Rows DynamiteTumbling(int k) {
    Rows rows = Blank(16, 16);
    const float a = k * kPi / 4.0f, ax = std::cos(a), ay = std::sin(a);
    for (int i = -6; i < 6; ++i)
        for (int j = -1; j <= 2; ++j) {
            const int x = 8 + static_cast<int>(std::lround(ax * i - ay * j));
            const int y = 8 + static_cast<int>(std::lround(ay * i + ax * j));
            Put(rows, x, y, j == -1 ? 'R' : j == 2 ? 'e' : 'r');
        }
    const int fx = 8 + static_cast<int>(std::lround(ax * 7.0f)), fy = 8 + static_cast<int>(std::lround(ay * 7.0f));
    Put(rows, fx, fy, 'c');
    Put(rows, 8 + static_cast<int>(std::lround(ax * 8.0f)), 8 + static_cast<int>(std::lround(ay * 8.0f)), 'F');
    return rows;
}

std::string ObjectsDescription() {
    std::ostringstream out;
    out << "# objects: the level objects, painted by sprite_art; hot spot at each one's foot\n" << kObjectPalette;
    int index = 0;
    auto frame = [&](const Rows& rows) {
        out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
        for (const std::string& row : rows) out << "pixels " << row << "\n";
        return index++;
    };
    // `count` frames painted in turn; the index of the first.
    auto frames = [&](int count, const std::function<Rows(int)>& paint) {
        const int first = index;
        for (int i = 0; i < count; ++i) frame(paint(i));
        return first;
    };
    // The same, painted on a figure's canvas and cut to what they paint;
    // the hot spot (hotX, hotY) moves with the cut. (The guns keep their
    // whole canvas: the game places their gunners by it.)
    auto cutFrames = [&](int count, const std::function<Rows(int)>& paint, int& hotX, int& hotY) {
        std::vector<Rows> painted;
        for (int i = 0; i < count; ++i) painted.push_back(paint(i));
        painted = CutToPainted(std::move(painted), hotX, hotY);
        return frames(count, [&](int i) { return painted[static_cast<size_t>(i)]; });
    };
    // An object set down takes the direction of whoever set it down, and
    // plays the row of its animation for that direction: every animation
    // has a row for each of the 16, written by `uses` for the direction.
    auto rows = [&](uint16_t animation, int action, const std::function<std::string(int)>& uses) {
        for (int d = 0; d < 16; ++d) out << "row " << animation << " action=" << action << "\n" << uses(d);
    };
    auto use = [](int f, int duration, const std::string& more = "") {
        return "use " + std::to_string(f) + " " + std::to_string(duration) + " 0" + (more.empty() ? "" : " " + more) +
               "\n";
    };
    auto profile = [&](const char* name, const Rows& foot) {
        out << "profile " << name << " hotspot=" << foot[0].size() / 2 << "," << foot.size() - 2 << "\n";
    };
    // The same picture from every side.
    auto still = [&](const char* name, const Rows& picture, std::initializer_list<uint16_t> animations) {
        const int f = frame(picture);
        profile(name, picture);
        for (uint16_t animation : animations) rows(animation, 0, [&](int) { return use(f, 8); });
    };
    // A burst (`first` and `count` frames of `duration`) drawn from `offset`.
    auto burst = [&](int first, int count, int duration, const std::string& offset) {
        std::string uses;
        for (int i = 0; i < count; ++i) uses += use(first + i, duration, "offset=" + offset);
        return uses;
    };
    // A splash in water, painted once for every profile that splashes.
    int splash = -1;
    auto splashFrames = [&] {
        if (splash < 0) splash = frames(4, Splash);
        return splash;
    };
    still("supply_flask", FlaskCrate(), {123});
    still("supply_heal", MedicChest(), {123});
    still("cartridges", Cartridges(), {123});
    still("barrel", Cask(22, 28, kWood, kIron, false), {123});
    still("watch", Watch(), {123});
    // The scarecrow lies with its head the way Pellam faced.
    {
        const Rows scarecrow = Scarecrow();
        const int right = frame(scarecrow), left = frame(Mirrored(scarecrow));
        profile("scarecrow", scarecrow);
        rows(123, 0, [&](int d) { return use(d > 8 ? left : right, 8); });
    }
    still("bottle", TequilaBottle(), {123});
    // The dynamite stick: lying (0, 123); lit and thrown, either way (120, 121), its fuse sparking.
    {
        const Rows lying = DynamiteStick(false);
        const int rest = frame(lying), lit = frame(DynamiteStick(true));
        profile("dynamite_stick", lying);
        for (uint16_t animation : {0, 123}) rows(animation, 0, [&](int) { return use(rest, 8); });
        for (uint16_t animation : {120, 121}) rows(animation, 0, [&](int) { return use(lit, 3) + use(rest, 3); });
    }
    // The flask: at rest (123); flying (124) and as a balloon rising (128)
    // or falling (129), each frame followed by the shadow it casts; its gas
    // bursting (122) and its splash in water (140), which end the flight.
    {
        const Rows flask = Flask();
        const int rest = frame(flask);
        const int flying = frame(FlaskFlying()), flyingShadow = frame(GroundShadow(12, 6));
        const int balloon = frame(GasBalloon(false)), falling = frame(GasBalloon(true));
        const int balloonShadow = frame(GroundShadow(20, 8));
        const int cloud = frames(6, GasCloud);
        const int splashed = splashFrames();
        profile("flask", flask);
        rows(123, 0, [&](int) { return use(rest, 8); });
        rows(124, 0, [&](int) { return use(flying, 8) + use(flyingShadow, 8, "offset=-1,11"); });
        rows(128, 0, [&](int) { return use(balloon, 8, "offset=-8,-24") + use(balloonShadow, 8, "offset=-5,10"); });
        rows(129, 0, [&](int) { return use(falling, 8, "offset=-8,-24") + use(balloonShadow, 8, "offset=-5,10"); });
        rows(122, 3, [&](int) { return burst(cloud, 6, 4, "-27,-16"); });
        rows(140, 2, [&](int) { return burst(splashed, 4, 3, "-11,-10"); });
    }
    // Tobin's kit: the snake, a bundle of dynamite, and the stick at rest
    // (123), tumbling end over end through the air as thrown to the right
    // (120) or the left (121), each frame over its shadow, blowing up
    // (122) and splashing into water (140).
    {
        // The snake coiled (7, and at rest, 123), its tongue flicking out at
        // the hiss; striking (125); dead (33, whose last frame stays).
        int hotX = kFeetX, hotY = kFeetY;
        const int first = cutFrames(16 * 5, [](int i) { return PaintSnake(i / 5, i % 5); }, hotX, hotY);
        auto pose = [&](int d, int p) { return first + d * 5 + p; };
        out << "profile snake hotspot=" << hotX << "," << hotY << "\n";
        for (uint16_t animation : {7, 123})
            rows(animation, 1, [&](int d) { return use(pose(d, 0), 6) + use(pose(d, 1), 2) + use(pose(d, 0), 1); });
        rows(125, 2, [&](int d) {
            return use(pose(d, 2), 3) + use(pose(d, 3), 1) + use(pose(d, 3), 3) + use(pose(d, 2), 2);
        });
        rows(33, 0, [&](int d) { return use(pose(d, 1), 2) + use(pose(d, 4), 8); });
    }
    still("bundle", DynamiteBundle(), {123});
    {
        const Rows stick = TobinsDynamite(false);
        const int rest = frame(stick), flying = frame(TobinsDynamite(true)), shadow = frame(GroundShadow(10, 5));
        const int tumbling = frames(8, DynamiteTumbling), blast = frames(6, Blast);
        const int splashed = splashFrames();
        profile("dynamite", stick);
        rows(123, 0, [&](int) { return use(rest, 8); });
        rows(124, 0, [&](int) { return use(flying, 8) + use(shadow, 8, "offset=0,12"); });
        for (int way : {1, -1})
            rows(way > 0 ? 120 : 121, 0, [&](int) {
                std::string uses;
                for (int k = 0; k < 8; ++k)
                    uses += use(tumbling + (way > 0 ? k : (8 - k) % 8), 1, "offset=-4,-3") +
                            use(shadow, 1, "offset=0,12");
                return uses;
            });
        rows(122, 2, [&](int) { return burst(blast, 6, 3, "-20,-30"); });
        rows(140, 2, [&](int) { return burst(splashed, 4, 3, "-12,-10"); });
    }
    // Brannock's knife, turned the way it flew: lying (123), stuck in a
    // body (113), and in its flight (124).
    {
        const int lying = frames(16, [](int d) { return Knife(d * kPi / 8.0f, false); });
        const int flying = frames(16, [](int d) { return Knife(d * kPi / 8.0f, true); });
        out << "profile knife hotspot=12,8\n";
        rows(123, 0, [&](int d) { return use(lying + d, 8); });
        rows(113, 0, [&](int d) { return use(flying + d, 8); });
        rows(124, 0, [&](int d) { return use(flying + d, 2); });
    }
    // Ysolde's card: lying (123, 0) and spinning through the air (124)
    // over its shadow.
    {
        const Rows card = PlayingCard(false);
        const int rest = frame(card), flying = frame(PlayingCard(true)), shadow = frame(GroundShadow(8, 4));
        profile("card", card);
        for (uint16_t animation : {0, 123}) rows(animation, 0, [&](int) { return use(rest, 8); });
        rows(124, 0, [&](int) { return use(flying, 8) + use(shadow, 8, "offset=2,10"); });
    }
    // Lirae's lumina vial: at rest (7, 123), flying (124), its flash (122)
    // and its splash in water (140).
    {
        const Rows vial = LuminaVial();
        const int rest = frame(vial);
        const int flash = frames(5, LuminaFlash);
        const int splashed = splashFrames();
        profile("lumina", vial);
        for (uint16_t animation : {7, 123, 124}) rows(animation, 0, [&](int) { return use(rest, 8); });
        rows(122, 3, [&](int) { return burst(flash, 5, 2, "-28,-18"); });
        rows(140, 2, [&](int) { return burst(splashed, 4, 3, "-12,-12"); });
    }
    // Her peanuts: one flying (124, and at rest, 7 and 123), and the few
    // scattered where they came down (126).
    {
        const Rows nut = Peanut();
        const int rest = frame(nut), heap = frame(PeanutHeap());
        profile("peanut", nut);
        for (uint16_t animation : {7, 123, 124}) rows(animation, 0, [&](int) { return use(rest, 8); });
        rows(126, 0, [&](int) { return use(heap, 8, "offset=-10,-6"); });
    }
    still("haybale", HayBale(), {123});
    still("trough", Trough(), {123});
    // The tether: coiled (7) and laid out (0, 1, 21).
    {
        const int coiled = frame(Tether(false)), laid = frame(Tether(true));
        out << "profile tether hotspot=9,27\n";
        rows(7, 0, [&](int) { return use(coiled, 8); });
        for (uint16_t animation : {0, 1, 21, 123}) rows(animation, 0, [&](int) { return use(laid, 8); });
    }
    // The keg at rest, and its blast (122), which ends on the smoke.
    {
        const Rows keg = Cask(16, 18, kWood, kIron, true);
        const int rest = frame(keg);
        const int blast = frames(6, Blast);
        profile("keg", keg);
        rows(123, 0, [&](int) { return use(rest, 8); });
        rows(122, 2, [&](int) { return burst(blast, 6, 3, "-16,-24"); });
    }
    // A gun: a row of animation 0 for each of its 16 directions, its seat
    // (the action point) `seat` units behind its foot, squashed on y as
    // the ground is; left lying (7) or at rest (123), it stays turned its
    // way.
    auto gunProfile = [&](const char* name, Rows (*paint)(int), int hotX, int hotY, float seat) {
        const int first = frames(16, paint);
        out << "profile " << name << " hotspot=" << hotX << "," << hotY << "\n";
        for (uint16_t animation : {0, 7, 123})
            for (int d = 0; d < 16; ++d) {
                const float angle = d * kPi / 8.0f;
                const int sx = static_cast<int>(std::lround(-std::sin(angle) * seat));
                const int sy = static_cast<int>(std::lround(std::cos(angle) * seat * 0.625f));
                out << "row " << animation << " action=0 special=" << sx << "," << sy << "\n" << use(first + d, 8);
            }
    };
    gunProfile("gun", Gatling, 20, 22, 16.0f);
    // The gun on its loft, its seat 18 behind its foot.
    gunProfile("loft_gun", LoftGatling, kFeetX, kFeetY, 18.0f);
    // The same gun on its carriage by day, on a station's platform.
    gunProfile("field_gun", FieldGatling, kFeetX, kFeetY, 18.0f);
    // Quintaro's stone: lying (7, 123), flying (124) over its shadow, and
    // its splash in water (140).
    {
        const Rows stone = Stone();
        const int rest = frame(stone), shadow = frame(GroundShadow(8, 4));
        const int splashed = splashFrames();
        profile("stone", stone);
        for (uint16_t animation : {7, 123}) rows(animation, 0, [&](int) { return use(rest, 8); });
        rows(124, 0, [&](int) { return use(rest, 8) + use(shadow, 8, "offset=0,10"); });
        rows(140, 2, [&](int) { return burst(splashed, 4, 3, "-12,-20"); });
    }
    return out.str();
}

bool WriteObjects(const fs::path& folder) {
    std::ofstream out(folder / "objects.sprite");
    out << ObjectsDescription();
    return static_cast<bool>(out);
}

struct Effect {
    const char* name;
    const char* palette;
    std::vector<Rows> frames;
    std::vector<std::pair<int, int>> uses;  // frame index, duration
    bool emptyFrameLast;
};

bool Write(const fs::path& folder, const Effect& e) {
    std::ofstream out(folder / (std::string(e.name) + ".sprite"));
    out << "# " << e.name << ": painted by sprite_art\n" << e.palette;
    for (const Rows& rows : e.frames) {
        out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
        for (const std::string& row : rows) out << "pixels " << row << "\n";
    }
    if (e.emptyFrameLast) out << "frame 1 1 0x07C0  # empty: wipes a painted ground effect\n";
    out << "profile play\nrow 0\n";
    for (auto [frame, duration] : e.uses) out << "use " << frame << " " << duration << " 0\n";
    return static_cast<bool>(out);
}

}  // namespace

// The bottle on its fence post, lit from the left: a weathered post with a
// green glass bottle standing on it; shattered, a jagged stump of glass
// and shards lying on the post's top.
Rows FencePost(bool shattered) {
    Rows rows = Blank(14, 44);
    for (int y = 18; y < 43; ++y)
        for (int x = 3; x < 11; ++x) Put(rows, x, y, x < 5 ? 'W' : x < 9 ? 'w' : 'm');
    for (int x = 2; x < 12; ++x) Put(rows, x, 18, x < 5 ? 'W' : 'w');  // the cap, lit
    for (int y = 24; y < 40; y += 7) Put(rows, 7, y, 'm');             // grain
    if (!shattered) {
        for (int y = 7; y < 18; ++y)
            for (int x = 4; x < 10; ++x) Put(rows, x, y, x < 5 ? 'G' : x < 8 ? 'g' : 'h');
        for (int y = 2; y < 7; ++y)
            for (int x = 6; x < 8; ++x) Put(rows, x, y, x < 7 ? 'G' : 'g');
        Put(rows, 6, 1, 'W');  // the cork
        Put(rows, 7, 1, 'w');
        Put(rows, 5, 9, 'P');  // a glint
        Put(rows, 5, 10, 'P');
    } else {
        const int stump[] = {14, 12, 15, 13, 16, 14};
        for (int x = 4; x < 10; ++x)
            for (int y = stump[x - 4]; y < 18; ++y) Put(rows, x, y, x < 5 ? 'G' : x < 8 ? 'g' : 'h');
        for (auto [x, y] : {std::pair{2, 17}, std::pair{11, 17}, std::pair{1, 16}, std::pair{12, 15}})
            Put(rows, x, y, 'G');
    }
    Outline(rows);
    return rows;
}

// A lantern hanging from a bracket, its flame flickering by frame; the
// light falls on the glass around it.
Rows Lantern(int frame) {
    Rows rows = Blank(16, 26);
    for (int x = 0; x < 9; ++x) Put(rows, x, 1, 'i');  // the bracket
    Put(rows, 8, 2, 'i');
    Put(rows, 8, 3, 'i');
    for (int x = 5; x < 12; ++x) Put(rows, x, 4, 'I');  // the cap
    for (int y = 5; y < 18; ++y) {
        Put(rows, 5, y, 'i');
        Put(rows, 11, y, 'j');
        for (int x = 6; x < 11; ++x) Put(rows, x, y, 'y');  // lit glass
    }
    const int tall = 6 + frame % 3;
    for (int y = 0; y < tall; ++y)
        for (int x = 7; x < 10; ++x) {
            const int cy = 16 - y;
            const bool core = x == 8 && y < tall - 2;
            Put(rows, x + (y == tall - 1 && frame == 1 ? 1 : 0), cy, core ? 'F' : y < tall - 1 ? 'f' : 'u');
        }
    for (int x = 5; x < 12; ++x) Put(rows, x, 18, 'I');  // the base
    Outline(rows);
    return rows;
}

// fx_bottle: profile "bottle" (standing, animation 0; shattered, 3) for the
// script target, and "bottle_shattered" (its shattered frame alone);
// fx_lantern: profile "play", the lit lantern.
bool WriteBottleAndLantern(const fs::path& folder) {
    {
        std::ofstream out(folder / "fx_bottle.sprite");
        out << "# fx_bottle: painted by sprite_art; hot spot at the post's foot\n" << kObjectPalette;
        for (bool shattered : {false, true}) {
            const Rows rows = FencePost(shattered);
            out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
            for (const std::string& row : rows) out << "pixels " << row << "\n";
        }
        out << "profile bottle hotspot=7,43\nrow 0\nuse 0 8 0\nrow 3\nuse 1 8 0\n";
        out << "profile bottle_shattered hotspot=7,43\nrow 0\nuse 1 8 0\n";
        if (!out) return false;
    }
    std::ofstream out(folder / "fx_lantern.sprite");
    out << "# fx_lantern: painted by sprite_art\n" << kObjectPalette;
    for (int i = 0; i < 3; ++i) {
        const Rows rows = Lantern(i);
        out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
        for (const std::string& row : rows) out << "pixels " << row << "\n";
    }
    out << "profile play\nrow 0\nuse 0 3 0\nuse 1 2 0\nuse 2 3 0\n";
    return static_cast<bool>(out);
}

// --- the collapsing wall (Level_02's wall patch) -------------------------------------

// fx_wall: a 100-unit stretch of the mill yard's back wall, 90 high, seen
// from the yard (its foot runs down to the right, 2:1), lit from the left:
// standing (animation 148), crumbling into a heap under a cloud of dust
// (149, six frames) and the heap left (150). Frame k of the fall.
Rows CollapsingWall(int k) {
    constexpr int kWallW = 112, kWallH = 160;
    Rows rows = Blank(kWallW, kWallH);
    const float standing = std::max(0.0f, 90.0f * (1.0f - k / 5.0f));
    const float heap = 5.0f * std::min(k, 5);
    auto foot = [](int x) { return 100.0f + (x - 4) / 2.0f; };
    for (int x = 4; x <= 104; ++x) {
        const float base = foot(x);
        // The face: courses of stone 10 high, bonded, mortar dark.
        const float broken = standing - (k > 0 ? 6.0f * std::fabs(std::sin(x * 0.21f + k)) : 0.0f);
        for (int y = static_cast<int>(base - broken); y <= static_cast<int>(base); ++y) {
            const float z = base - y;
            const int course = static_cast<int>(z / 10.0f);
            const float along = x + (course % 2) * 9.0f;
            const bool mortar = std::fmod(z, 10.0f) < 1.2f || std::fmod(along, 18.0f) < 1.3f;
            const char lit = x < 30 ? 'A' : 'a';
            Put(rows, x, y, mortar ? 'k' : (std::fmod(along * 0.7f + z, 7.0f) < 1.0f ? 'a' : lit));
        }
        if (standing > 0 && k == 0) Put(rows, x, static_cast<int>(base - broken) - 1, 'A');  // the coping
        // The heap of fallen stones at the foot, higher in the middle.
        const float t = (x - 54.0f) / 54.0f;
        const float mound = heap * (1.0f - t * t) + (heap > 0 ? 2.0f * std::sin(x * 1.3f) : 0.0f);
        for (int y = static_cast<int>(base - mound); y <= static_cast<int>(base + heap * 0.3f); ++y)
            if (mound > 0) Put(rows, x, y, (x + y) % 4 == 0 ? 'k' : ((x * 3 + y) % 5 < 2 ? 'A' : 'g'));
    }
    // Stones in the air and the dust rising while the wall falls.
    if (k > 0 && k < 6) {
        for (int i = 0; i < 9; ++i) {
            const int sx = 10 + (i * 37 + k * 5) % 90;
            const int sy = static_cast<int>(foot(sx) - standing - 12 + k * 6 + (i * 13) % 20);
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 4; ++dx) Put(rows, sx + dx, sy + dy, dy == 0 ? 'A' : 'g');
        }
        const float cloud = 20.0f + 10.0f * k;
        for (int y = 0; y < kWallH; ++y)
            for (int x = 0; x < kWallW; ++x) {
                const float dx = (x - 56.0f) / (cloud * 1.4f), dy = (y - (foot(x) - 20.0f)) / cloud;
                if (dx * dx + dy * dy < 1.0f && (x * 7 + y * 3 + k) % (2 + k / 2) == 0)
                    Put(rows, x, y, 's');
            }
    }
    return rows;
}

// --- the lever by the rotten wall (Level_02's second wall patch) ---------------------

// fx_lever: a squat oak post by night with an iron lever through its head,
// thrown back (animation 0) or pulled down towards the wall (3), and an
// iron chain running from its foot; hot spot at the post's foot.
Rows WallLever(bool pulled) {
    Rows rows = Blank(26, 44);
    for (int y = 20; y < 43; ++y)
        for (int x = 9; x < 17; ++x) Put(rows, x, y, x < 11 ? 'O' : x < 15 ? 'o' : 't');
    for (int x = 8; x < 18; ++x) Put(rows, x, 20, x < 11 ? 'O' : 'o');  // the head's cap
    for (int y = 26; y < 40; y += 6) Put(rows, 13, y, 't');             // grain
    // The iron band round the head and the pivot pin.
    for (int x = 9; x < 17; ++x) Put(rows, x, 23, x < 11 ? 'X' : 'x');
    Put(rows, 12, 22, 'X');
    Put(rows, 13, 22, 'x');
    // The bar: up and back, or down and out over the wall side.
    const int tipX = pulled ? 3 : 19, tipY = pulled ? 30 : 2;
    for (int k = 0; k <= 20; ++k) {
        const float t = k / 20.0f;
        const int x = static_cast<int>(12.5f + (tipX - 12.5f) * t);
        const int y = static_cast<int>(22.0f + (tipY - 22.0f) * t);
        Put(rows, x, y, 'X');
        Put(rows, x + 1, y, 'x');
    }
    // The grip, worn bright.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) Put(rows, tipX + dx + 1, tipY + dy, dx < 0 ? 'X' : 'x');
    // The chain from the post's foot, slack or drawn tight.
    for (int k = 0; k < 8; ++k) Put(rows, 8 - k, 41 - (pulled ? k / 2 : 0), k % 2 == 0 ? 'x' : 'z');
    Outline(rows);
    return rows;
}

bool WriteWallLever(const fs::path& folder) {
    std::ofstream out(folder / "fx_lever.sprite");
    out << "# fx_lever: painted by sprite_art; hot spot at the post's foot\n" << kObjectPalette;
    for (bool pulled : {false, true}) {
        const Rows rows = WallLever(pulled);
        out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
        for (const std::string& row : rows) out << "pixels " << row << "\n";
    }
    out << "profile lever hotspot=12,42\nrow 0\nuse 0 8 0\nrow 3\nuse 1 8 0\n";
    return static_cast<bool>(out);
}

bool WriteCollapsingWall(const fs::path& folder) {
    std::ofstream out(folder / "fx_wall.sprite");
    out << "# fx_wall: painted by sprite_art; the frame's corner is the sprite point\n"
        << "palette A 0x6B90\npalette a 0x52AC\npalette k 0x2987\npalette g 0x424A\npalette s 0x001F\n";
    for (int k = 0; k <= 6; ++k) {
        const Rows rows = CollapsingWall(k);
        out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
        for (const std::string& row : rows) out << "pixels " << row << "\n";
    }
    out << "profile play\nrow 0\nuse 0 8 0\nrow 148\nuse 0 8 0\nrow 149\n";
    for (int k = 1; k <= 6; ++k) out << "use " << k << " 3 0\n";
    out << "row 150\nuse 6 8 0\n";
    return static_cast<bool>(out);
}

// --- the villain (Level_02's guards) -----------------------------------------------
namespace {

// An outlaw: a long dusty coat, a black hat, a red neckerchief and a rifle
// shouldered on his right, painted as Pellam is, on the same poses.
constexpr Material kDuster{'C', 'c', 'x'}, kOutlawHat{'H', 'h', 'j'}, kNeckerchief{'D', 'd', 'f'},
    kGunMetal{'M', 'm', 'o'};
constexpr const char* kVillainPalette =
    "palette S 0xE4F0\npalette s 0xC38B\npalette z 0x8246\n"   // skin, weathered
    "palette H 0x3186\npalette h 0x2104\npalette j 0x1082\n"   // hat, black felt
    "palette C 0x8B0C\npalette c 0x69E8\npalette x 0x4125\n"   // duster, dusty brown
    "palette T 0x5AB0\npalette t 0x41CC\npalette u 0x2928\n"   // trousers, faded blue
    "palette B 0x3A06\npalette b 0x2944\npalette n 0x18C2\n"   // boots
    "palette D 0xD186\npalette d 0xA8E4\npalette f 0x6842\n"   // neckerchief, red
    "palette R 0x9A64\npalette r 0x7182\npalette e 0x4101\n"   // rifle stock
    "palette M 0xC618\npalette m 0x9CD3\npalette o 0x5AEB\n"   // rifle barrel, bright
    "palette A 0x3984\npalette a 0x28E3\npalette i 0x1861\n"   // hair, dark
    "palette V 0x7AAA\npalette v 0x5987\npalette w 0x38A4\n"   // sleeves
    "palette k 0x0841\n";                                      // outline

// With `slung`, the rifle hangs across his back (his hands are on a gun).
Rows PaintVillain(const Pose& p, int direction, bool slung = false) {
    Canvas c(direction);
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.hip[s], p.knee[s], 2.6f, kTrousers);
        c.Limb(p.knee[s], p.ankle[s], 2.3f, kTrousers);
        c.Limb(p.ankle[s], p.toe[s], 1.9f, kBoots);
        c.Limb(p.ankle[s] + Vec{0, 0, 2}, p.ankle[s], 2.3f, kBoots);
    }
    // The duster: wider than Pellam's coat, its skirt down to the knees.
    for (float side : {-2.8f, 2.8f}) {
        c.Limb(p.pelvis + Vec{0, side, 0}, p.chest + Vec{0, side, 0}, 4.5f, kDuster);
        if (!p.lying) c.Limb(p.pelvis + Vec{0, side * 1.3f, -1}, p.pelvis + Vec{-0.5f, side * 1.5f, -12}, 3.9f, kDuster);
    }
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.shoulder[s], p.elbow[s], 2.2f, kSleeve);
        c.Limb(p.elbow[s], p.hand[s], 2.0f, kSleeve);
        c.Ball(p.hand[s], 1.7f, kSkin);
    }
    // The rifle on his right shoulder: the stock in his right hand, the
    // barrel raised past the shoulder, a dark line above his hat.
    const Vec back = (p.chest + p.pelvis * -1.0f) * (1.0f / 13.0f);
    if (slung) {
        const Vec behind{-4.8f, 0, 0};
        const Vec butt = p.pelvis + behind + Vec{0, 4.5f, 0} + back * -2.0f;
        const Vec lock = Lerp(butt, p.chest + behind + Vec{0, -4.5f, 0} + back * 5.0f, 0.45f);
        c.Limb(butt, lock, 1.6f, kRifle);
        c.Limb(lock, p.chest + behind + Vec{0, -4.5f, 0} + back * 5.0f, 1.0f, kGunMetal);
    } else if (p.aim != 0) {
        PaintAimedGun(c, p, kRifle, kGunMetal);
    } else {
        const Vec butt = p.hand[1] + Vec{0.5f, 0.8f, -1.5f};
        const Vec lock = p.lying ? p.hand[1] + Vec{6, 0, 0.5f} : p.shoulder[1] + Vec{0.8f, 1.6f, -1.0f};
        const Vec muzzle =
            p.lying ? p.hand[1] + Vec{17, -1, 1} : p.shoulder[1] + Vec{-2.5f, 1.8f, 12.0f} + back * 0.5f;
        c.Limb(butt, lock, 1.8f, kRifle);
        c.Limb(lock, muzzle, 1.2f, kGunMetal);
    }
    // The neckerchief, head, hair and a tall black hat with a wide brim.
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 1.8f, kSkin);
    c.Ball(Lerp(p.chest, neck, 0.5f) + Vec{0.8f, 0, 0}, 2.9f, kNeckerchief);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.7f, 0, 0};
    c.Ball(p.head + facing, 3.6f, kSkin);
    c.Ball(p.head + Vec{-1.1f, 0, 0.3f} + (p.lying ? Vec{0, 0, 1.2f} : Vec{}), 3.7f, kHair);
    const Vec crown = p.lying ? p.head + Vec{0.5f, 0, 3.0f} : p.head + Vec{0, 0, 3.0f};
    if (!p.hanging) {
        c.Disc(crown, 7.8f, kOutlawHat);
        c.Limb(crown, crown + Vec{-0.3f, 0, 4.2f}, 3.3f, kOutlawHat);
    }
    return c.Outlined();
}

// Beyond Pellam's rows, what the NPC and villain orders play: the bored
// idles, the alarm gestures and the drink standing, getting up kneeling.
constexpr uint16_t kVillainStandingRows[] = {13, 103, 104, 105, 106, 107, 117, 124};

// At the Gatling gun: braced behind its breech, feet apart, knees bent,
// the left hand on the breech's grip and the right on the crank at its
// right; `crank` turns the crank a third of a turn a step (0 at rest).
// The gun's seat lies 18 units behind its foot, so the breech is about
// 14 ahead of his feet and as high as his hips.
Pose AtTheGun(int crank) {
    Pose p;
    const float hipU = 22.5f, lean = 4.5f;
    p.pelvis = {0.5f, 0, hipU + 1};
    p.chest = {lean, 0, hipU + 12.5f};
    p.head = {lean + 1.8f, 0, hipU + 20.0f};
    const float stance[2] = {3.5f, -3.0f};  // the left foot forward
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? -1.0f : 1.0f;
        p.hip[s] = {0.5f, side * 3.3f, hipU};
        p.ankle[s] = {stance[s], side * 5.0f, 2.0f};
        p.knee[s] = Joint(p.hip[s], p.ankle[s], kThigh, kShin, +1);
        p.toe[s] = p.ankle[s] + Vec{3.0f, side * 0.5f, -1.0f};
        p.shoulder[s] = {lean, side * 7.0f, hipU + 13.0f};
    }
    p.hand[0] = {12.0f, -2.5f, 26.0f};
    const float a = crank * 2.0f * kPi / 3.0f;
    p.hand[1] = {11.0f + 2.5f * std::cos(a), 7.5f, 25.0f + 2.5f * std::sin(a)};
    for (int s = 0; s < 2; ++s) p.elbow[s] = Joint(p.shoulder[s], p.hand[s], kUpperArm, kForearm, -1);
    return p;
}

// The rows the Gatling gun's orders play: 68 manning it (taking it,
// waiting and idling at it), 69 firing it (the crank turning, the body
// jolting back a little), 16 directions each. Their frames follow the
// figure's other frames, `base` the first.
constexpr uint16_t kGunnerRows[] = {68, 69};
constexpr int kGunnerFrames = 4;  // a direction: at rest, three crank steps
void GunnerRows(std::ostringstream& out, int base) {
    for (int d = 0; d < 16; ++d) {
        out << "row 68 action=0\nuse " << base + d * kGunnerFrames << " 8 0\n";
    }
    for (int d = 0; d < 16; ++d) {
        out << "row 69 action=0\n";
        for (int i = 1; i < kGunnerFrames; ++i) out << "use " << base + d * kGunnerFrames + i << " 2 0\n";
    }
}

std::string VillainDescription() {
    std::ostringstream out;
    out << "# villain: painted by sprite_art; hot spot where his feet stand\n" << kVillainPalette;
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    constexpr int kPerDirection = 3 + 2 * kCycleFrames;
    for (int d = 0; d < 16; ++d) {
        frame(PaintVillain(Standing(), d));
        frame(PaintVillain(Kneeling(), d));
        frame(PaintVillain(Lying(), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintVillain(Walking(i), d));
        for (int i = 0; i < kCycleFrames; ++i) frame(PaintVillain(Running(i), d));
    }
    // At the Gatling gun, the rifle slung.
    for (int d = 0; d < 16; ++d)
        for (int i = 0; i < kGunnerFrames; ++i) frame(PaintVillain(AtTheGun(i), d, true));
    // On horseback, after the gunner's frames.
    const int riders = RiderFrames(out, [](const Pose& p, int d) { return PaintVillain(p, d); });
    // Carried, his rifle slung across his back.
    const int carried = CarriedFrames(out, [](const Pose& p, int d) { return PaintVillain(p, d, true); });
    const int aims = AimFrames(out, [](const Pose& p, int d) { return PaintVillain(p, d); }, kAimLong);
    const int falls = FallFrames(out, [](const Pose& p, int d) { return PaintVillain(p, d); });
    out << "profile villain hotspot=" << kFeetX << "," << kFeetY << "\n";
    RiderRows(out, riders);
    CarriedRows(out, carried);
    std::vector<uint16_t> paintedElsewhere(std::begin(kGunnerRows), std::end(kGunnerRows));
    paintedElsewhere.insert(paintedElsewhere.end(), std::begin(kAimRows), std::end(kAimRows));
    PersonAllRows(out, kPerDirection, 0, falls, kVillainStandingRows, {}, paintedElsewhere, true);
    AimRows(out, aims);
    // The careful walk of a search (133): the walk's frames, at half its pace.
    PersonRows(out, kPerDirection, 0, 133, 3, kCycleFrames, 2, kWalkStep / 2);
    GunnerRows(out, 16 * kPerDirection);
    return out.str();
}

bool WriteVillain(const fs::path& folder) {
    std::ofstream out(folder / "villain.sprite");
    out << VillainDescription();
    return static_cast<bool>(out);
}

}  // namespace

// --- the townsfolk ------------------------------------------------------------
//
// townsfolk.sprite: the civilians' animation file, two profiles built on
// Pellam's figure and gaits. "townsman": shirt sleeves, a red-brown
// waistcoat, blue trousers and a flat cap; "townswoman": a long skirt under
// a white apron, a shawl and a headscarf. Standing (0), walking (3) and
// running (5) in 16 directions, and a one-frame row a direction for every
// other animation a civilian's orders play.

namespace {

constexpr Material kShirt{'E', 'd', 'f'}, kWaistcoat{'M', 'm', 'o'}, kBlueCloth{'N', 'p', 'O'}, kCap{'L', 'I', 'J'},
    kSkirt{'D', 'P', 'Q'}, kApron{'F', 'X', 'Z'}, kShawl{'K', 'U', '1'}, kKerchief{'2', '3', '4'};

// An RGB colour as the sprite description's 16-bit 5-6-5 value.
std::string TownsPaletteEntry(char c, int r, int g, int b) {
    char text[32];
    std::snprintf(text, sizeof text, "palette %c 0x%04X\n", c, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return text;
}

std::string TownsfolkPalette() {
    std::string out =
        "palette S 0xF6B5\npalette s 0xE54F\npalette z 0xA3EA\n"   // skin, as Pellam's
        "palette A 0x5226\npalette a 0x3964\npalette i 0x28E3\n"   // hair
        "palette B 0x4208\npalette b 0x2945\npalette n 0x18C3\n"   // boots
        "palette k 0x1082\n";                                      // outline
    struct Entry {
        Material m;
        int r, g, b;
    };
    for (const Entry& e : {Entry{kShirt, 224, 214, 188}, Entry{kWaistcoat, 150, 62, 40},
                           Entry{kBlueCloth, 70, 92, 140}, Entry{kCap, 120, 112, 100}, Entry{kSkirt, 40, 70, 120},
                           Entry{kApron, 236, 232, 218}, Entry{kShawl, 176, 58, 70}, Entry{kKerchief, 226, 180, 64}}) {
        out += TownsPaletteEntry(e.m.lit, std::min(255, e.r * 5 / 4), std::min(255, e.g * 5 / 4),
                                 std::min(255, e.b * 5 / 4));
        out += TownsPaletteEntry(e.m.plain, e.r, e.g, e.b);
        out += TownsPaletteEntry(e.m.shade, e.r * 5 / 8, e.g * 5 / 8, e.b * 5 / 8);
    }
    return out;
}

// Legs, arms and hands shared by both: `legs` and `sleeves` their cloth
// (bare forearms below shirt sleeves).
void PaintTownsLimbs(Canvas& c, const Pose& p, Material legs, Material sleeves) {
    for (int s = 0; s < 2; ++s) {
        c.Limb(p.hip[s], p.knee[s], 2.5f, legs);
        c.Limb(p.knee[s], p.ankle[s], 2.2f, legs);
        c.Limb(p.ankle[s], p.toe[s], 1.9f, kBoots);
        c.Limb(p.ankle[s] + Vec{0, 0, 2}, p.ankle[s], 2.1f, kBoots);
        c.Limb(p.shoulder[s], p.elbow[s], 2.0f, sleeves);
        c.Limb(p.elbow[s], p.hand[s], 1.7f, sleeves.lit == kShirt.lit ? kSkin : sleeves);
        c.Ball(p.hand[s], 1.7f, kSkin);
    }
}

Rows PaintTownsman(const Pose& p, int direction) {
    Canvas c(direction);
    PaintTownsLimbs(c, p, kBlueCloth, kShirt);
    // The shirt under the waistcoat, which stops short of the shoulders.
    const Vec up = (p.chest + p.pelvis * -1.0f) * (1.0f / 13.0f);
    for (float side : {-2.5f, 2.5f}) {
        c.Limb(p.pelvis + Vec{0, side, 0}, p.chest + Vec{0, side, 0}, 4.0f, kShirt);
        c.Limb(p.pelvis + Vec{0, side * 1.05f, 0} + up * 1.0f, p.chest + Vec{0, side * 1.05f, 0} + up * -2.0f, 4.3f,
               kWaistcoat);
    }
    // The trousers' waist, a red neckerchief.
    c.Limb(p.pelvis + Vec{0, -3.5f, 0}, p.pelvis + Vec{0, 3.5f, 0}, 3.3f, kBlueCloth);
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    c.Limb(p.chest, neck, 1.8f, kSkin);
    c.Ball(Lerp(p.chest, neck, 0.5f) + (p.lying ? Vec{} : Vec{1.5f, 0, 0}), 2.0f, kShawl);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{0.7f, 0, 0};
    c.Ball(p.head + facing, 3.6f, kSkin);
    c.Ball(p.head + Vec{-1.1f, 0, 0.3f} + (p.lying ? Vec{0, 0, 1.2f} : Vec{}), 3.7f, kHair);
    // The flat cap: a crown over the hair and a peak to the front.
    const Vec crown = p.lying ? p.head + Vec{0.5f, 0, 2.6f} : p.head + Vec{-0.2f, 0, 2.6f};
    if (!p.hanging) {
        c.Ball(crown, 3.9f, kCap);
        c.Disc(crown + (p.lying ? Vec{0, 0, 0.5f} : Vec{2.8f, 0, -0.6f}), 2.8f, kCap);
    }
    return c.Outlined();
}

Rows PaintTownswoman(const Pose& p, int direction) {
    Canvas c(direction);
    PaintTownsLimbs(c, p, kBoots, kShawl);
    const bool upright = !p.lying && !p.hanging && p.pelvis.u > 18.0f;
    const Vec waist = Lerp(p.pelvis, p.chest, 0.2f);
    if (upright) {
        // A bell of a skirt from the waist, its hem swinging with the step.
        const float sway = (p.ankle[0].f + p.ankle[1].f) * 0.35f;
        const Vec hem{p.pelvis.f + sway, 0, 5.0f};
        c.Limb(waist, hem, 5.0f, kSkirt);
        for (int k = 0; k < 12; ++k) {
            const float a = k * kPi / 6.0f, cs = std::cos(a), sn = std::sin(a);
            c.Limb(waist + Vec{cs * 2.2f, sn * 2.8f, 0}, hem + Vec{cs * 6.5f, sn * 7.0f, 0}, 2.4f, kSkirt);
        }
        // The apron over its front.
        c.Limb(waist + Vec{3.4f, 0, 0}, hem + Vec{6.2f, 0, 3}, 2.8f, kApron);
    } else {
        // Kneeling or lying: the skirt over the thighs and shins.
        for (int s = 0; s < 2; ++s) {
            c.Limb(p.pelvis, p.knee[s], 4.6f, kSkirt);
            c.Limb(p.knee[s], Lerp(p.knee[s], p.ankle[s], 0.6f), 3.6f, kSkirt);
        }
    }
    // The bodice, the shawl round the shoulders and crossed on the chest.
    for (float side : {-2.3f, 2.3f}) c.Limb(waist + Vec{0, side, 0}, p.chest + Vec{0, side, 0}, 3.8f, kSkirt);
    const Vec neck = Lerp(p.chest, p.head, 0.45f);
    const Vec knot = Lerp(p.pelvis, p.chest, 0.6f) + (p.lying ? Vec{} : Vec{2.5f, 0, 0});
    c.Limb(p.shoulder[0], p.shoulder[1], 2.8f, kShawl);
    c.Limb(p.shoulder[0], knot, 2.4f, kShawl);
    c.Limb(p.shoulder[1], knot, 2.4f, kShawl);
    c.Limb(p.chest, neck, 1.7f, kSkin);
    const Vec facing = p.lying ? Vec{0, 0, 0} : Vec{1.2f, 0, -0.3f};
    c.Ball(p.head + facing, 3.4f, kSkin);
    // The headscarf over the crown and the back of the head, the face left
    // free, a bun showing behind it.
    c.Ball(p.head + Vec{-1.6f, 0, 1.4f} + (p.lying ? Vec{0, 0, 1.0f} : Vec{}), 3.6f, kKerchief);
    c.Ball(p.head + (p.lying ? Vec{-1.0f, 0, 4.5f} : Vec{-4.2f, 0, 0.2f}), 2.0f, kHair);
    return c.Outlined();
}

// The civilians' one-frame rows beyond Pellam's (a sprite's animations
// stop at 184): the idle look-round (13), chatting and glancing (65, 124),
// the sleepy idle (103) and hands up (105).
constexpr uint16_t kTownsStandingRows[] = {13, 65, 103, 105, 124};
constexpr uint16_t kTownsKneelingRows[] = {117};  // hiding, crouched

std::string TownsfolkDescription() {
    std::ostringstream out;
    out << "# townsfolk: painted by sprite_art; hot spot where the feet stand\n" << TownsfolkPalette();
    auto frame = [&](const Rows& rows) { PersonFrame(out, rows); };
    constexpr int kPerDirection = 3 + 2 * kCycleFrames;
    using Painter = Rows (*)(const Pose&, int);
    const std::pair<const char*, Painter> kinds[] = {{"townsman", PaintTownsman}, {"townswoman", PaintTownswoman}};
    for (const auto& [name, paint] : kinds)
        for (int d = 0; d < 16; ++d) {
            frame(paint(Standing(), d));
            frame(paint(Kneeling(), d));
            frame(paint(Lying(), d));
            for (int i = 0; i < kCycleFrames; ++i) frame(paint(Walking(i), d));
            for (int i = 0; i < kCycleFrames; ++i) frame(paint(Running(i), d));
        }
    int carried[2] = {};
    for (int kind = 0; kind < 2; ++kind) carried[kind] = CarriedFrames(out, kinds[kind].second);
    int falls[2] = {};
    for (int kind = 0; kind < 2; ++kind) falls[kind] = FallFrames(out, kinds[kind].second);
    for (int kind = 0; kind < 2; ++kind) {
        const int base = kind * 16 * kPerDirection;
        out << "profile " << kinds[kind].first << " hotspot=" << kFeetX << "," << kFeetY << "\n";
        CarriedRows(out, carried[kind]);
        PersonAllRows(out, kPerDirection, base, falls[kind], kTownsStandingRows, kTownsKneelingRows);
    }
    return out.str();
}

bool WriteTownsfolk(const fs::path& folder) {
    std::ofstream out(folder / "townsfolk.sprite");
    out << TownsfolkDescription();
    return static_cast<bool>(out);
}

// --- the vehicles (Level_03) --------------------------------------------------
//
// Level_03's rolling stock, one animation file each: the locomotive (black
// boiler, red wheels, a flared smoke stack, brass dome and bands, a cab),
// its tender heaped with coal, a passenger coach with lit windows and a
// door, the hand cart and its pumping handle (two parts drawn at one
// point), and the flat wagon carrying the big gun ("Level10_Big
// Gattling"). Each is modelled in body space (forward, right, up, in
// pixels) from boxes and cylinders, turned to each of the 16 directions,
// projected as the level is and painted through a depth buffer, lit from
// the left and above, then outlined. Profile "play": animation 0 rolling
// (four frames, the wheels turning or the handle pumping), animation 1
// standing (one frame), each a row for every direction from 0 (up the
// screen) clockwise; the hot spot is where the middle of the vehicle
// stands on the track. The locomotive's file also holds "smoke", a puff
// rising and thinning out. Hot spots and lengths along the track (buffer
// to buffer): the locomotive 64,78, 102 long (its middle 4 ahead of the
// frame's, the cow catcher in front); the tender 56,66, 56; the coach
// 72,82, 110; the hand cart and its handle 48,58, 40; the gun wagon 64,70,
// 80. Coupled, the tender's middle stands 75 behind the locomotive's and
// the coach's 89 behind the tender's (buffers touching).

struct VehicleShades {
    char c[4];  // highlight, lit, plain, shade
};

// The vehicles' palette: four shades a material, from dark RGB values.
struct VehicleColour {
    char c;
    int r, g, b;
};
constexpr VehicleColour kVehicleColours[] = {
    {'A', 110, 112, 120}, {'a', 62, 64, 70},   {'b', 38, 39, 44},   {'c', 20, 20, 24},    // black iron
    {'R', 236, 92, 64},   {'r', 192, 48, 36},  {'e', 138, 28, 24},  {'E', 84, 16, 16},    // red paint
    {'B', 255, 232, 140}, {'n', 222, 176, 72}, {'m', 164, 118, 40}, {'M', 100, 70, 24},   // brass
    {'W', 196, 150, 100}, {'w', 156, 112, 70}, {'o', 114, 80, 50},  {'O', 74, 50, 32},    // planks
    {'V', 168, 64, 60},   {'v', 128, 40, 40},  {'x', 92, 28, 30},   {'X', 58, 18, 20},    // coach maroon
    {'G', 255, 236, 160}, {'g', 250, 200, 96}, {'h', 210, 150, 60}, {'H', 150, 100, 40},  // lit windows
    {'P', 170, 168, 160}, {'p', 128, 126, 120}, {'q', 92, 90, 88},  {'Q', 60, 58, 58},    // roof grey
    {'C', 72, 72, 76},    {'y', 44, 44, 48},   {'z', 28, 28, 30},   {'Z', 14, 14, 16},    // coal
    {'S', 186, 190, 196}, {'s', 140, 144, 152}, {'t', 98, 102, 110}, {'T', 64, 66, 72},   // gun steel
    {'F', 196, 192, 190}, {'f', 156, 152, 152}, {'i', 116, 112, 116}, {'I', 80, 78, 84},  // coal smoke
    {'k', 16, 14, 14},
};
constexpr VehicleShades kIronV{{'A', 'a', 'b', 'c'}}, kRedV{{'R', 'r', 'e', 'E'}}, kBrassV{{'B', 'n', 'm', 'M'}},
    kPlankV{{'W', 'w', 'o', 'O'}}, kMaroonV{{'V', 'v', 'x', 'X'}}, kWindowV{{'G', 'g', 'h', 'H'}},
    kRoofV{{'P', 'p', 'q', 'Q'}}, kCoalV{{'C', 'y', 'z', 'Z'}}, kSteelV{{'S', 's', 't', 'T'}};

std::string VehiclePalette() {
    std::ostringstream out;
    for (const VehicleColour& c : kVehicleColours) {
        const int word = ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", word == 0x07C0 ? 0x07E0 : word);
        out << "palette " << c.c << " " << hex << "\n";
    }
    return out.str();
}

// A surface point's look: its material and, where a detail asks for it,
// a shade forced darker (a gap, a seam) or a material of its own.
using VehicleLook = std::function<const VehicleShades*(Vec point, Vec normal, int& darker)>;

class VehicleCanvas {
public:
    VehicleCanvas(int w, int h, int hotX, int hotY, int direction)
        : mW(w), mH(h), mHotX(hotX), mHotY(hotY), mRows(Blank(w, h)), mDepth(static_cast<size_t>(w) * h, 1e9f) {
        const float a = direction * kPi / 8.0f;
        mForward[0] = std::sin(a), mForward[1] = std::cos(a);
        mRight[0] = std::cos(a), mRight[1] = -std::sin(a);
    }

    // A box between two corners, one look for all its faces.
    void Box(Vec lo, Vec hi, const VehicleLook& look) {
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                Vec n{};
                (axis == 0 ? n.f : axis == 1 ? n.r : n.u) = side ? 1.0f : -1.0f;
                const float fixed = side ? Get(hi, axis) : Get(lo, axis);
                const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
                for (float s = Get(lo, a1); s <= Get(hi, a1); s += kStep)
                    for (float t = Get(lo, a2); t <= Get(hi, a2); t += kStep) {
                        Vec p{};
                        Set(p, axis, fixed), Set(p, a1, s), Set(p, a2, t);
                        Splat(p, n, look);
                    }
            }
    }
    void Box(Vec lo, Vec hi, const VehicleShades& m) { Box(lo, hi, Plain(m)); }

    // A cylinder along one body axis (0 forward, 1 right, 2 up), centred
    // on `c` in the other two, from `from` to `to` along it; the radius
    // may vary along it (0 to 1).
    void Cylinder(int axis, Vec c, float from, float to, const std::function<float(float)>& radius,
                  const VehicleLook& look, bool caps = true) {
        const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        for (float s = from; s <= to; s += kStep) {
            const float r = radius((s - from) / std::max(0.01f, to - from));
            const int steps = std::max(12, static_cast<int>(2 * kPi * r / kStep));
            for (int i = 0; i < steps; ++i) {
                const float angle = 2 * kPi * i / steps;
                Vec p = c, n{};
                Set(p, axis, s);
                Set(p, a1, Get(c, a1) + r * std::cos(angle)), Set(p, a2, Get(c, a2) + r * std::sin(angle));
                Set(n, a1, std::cos(angle)), Set(n, a2, std::sin(angle));
                Splat(p, n, look);
            }
        }
        if (!caps) return;
        for (int side = 0; side < 2; ++side) {
            const float at = side ? to : from, r = radius(side ? 1.0f : 0.0f);
            Vec n{};
            Set(n, axis, side ? 1.0f : -1.0f);
            for (float u = -r; u <= r; u += kStep)
                for (float v = -r; v <= r; v += kStep) {
                    if (u * u + v * v > r * r) continue;
                    Vec p = c;
                    Set(p, axis, at), Set(p, a1, Get(c, a1) + u), Set(p, a2, Get(c, a2) + v);
                    Splat(p, n, look);
                }
        }
    }

    // A spoked wheel on an axle across the vehicle (radius r, rim width
    // `width` along r from `side`), its spokes turned by `turn` radians.
    void Wheel(float f, float u, float r, float side, float width, float turn, const VehicleShades& m) {
        const Vec c{f, side, u};
        VehicleLook look = [=](Vec p, Vec n, int& darker) -> const VehicleShades* {
            if (std::fabs(n.r) < 0.5f) return &m;  // the tyre
            const float df = p.f - f, du = p.u - u, d = std::sqrt(df * df + du * du);
            if (d > r * 0.8f) return &kIronV;  // the steel tyre's face
            if (d < r * 0.25f) return &kBrassV;  // the hub
            const float angle = std::atan2(du, df) + turn;
            const float spoke = std::fabs(std::remainder(angle, kPi / 4));
            if (spoke * d > 1.2f) darker = 2;  // between the spokes
            return &m;
        };
        Cylinder(1, c, side, side + width, [r](float) { return r; }, look);
    }

    Rows Outlined() {
        Outline(mRows);
        return mRows;
    }
    Rows& Pixels() { return mRows; }

    static VehicleLook Plain(const VehicleShades& m) {
        return [&m](Vec, Vec, int&) { return &m; };
    }

private:
    static constexpr float kStep = 0.4f, kSquash = 0.57357645f, kCos = 0.81915204f;

    static float Get(Vec v, int axis) { return axis == 0 ? v.f : axis == 1 ? v.r : v.u; }
    static void Set(Vec& v, int axis, float value) { (axis == 0 ? v.f : axis == 1 ? v.r : v.u) = value; }

    void Splat(Vec p, Vec n, const VehicleLook& look) {
        const float wx = p.f * mForward[0] + p.r * mRight[0];
        const float wz = p.f * mForward[1] + p.r * mRight[1];  // into the screen
        // Faces turned away from the eye are hidden by the near ones.
        const float nz = n.f * mForward[1] + n.r * mRight[1], nx = n.f * mForward[0] + n.r * mRight[0];
        if (-nz * kSquash + n.u * kCos < -0.05f) return;
        const int x = static_cast<int>(std::floor(mHotX + wx)), y = static_cast<int>(std::floor(mHotY - p.u - wz * kSquash));
        if (x < 0 || y < 0 || x >= mW || y >= mH) return;
        const float depth = wz * kCos - p.u * kSquash;
        float& d = mDepth[static_cast<size_t>(y) * mW + x];
        if (depth >= d) return;
        d = depth;
        int darker = 0;
        const VehicleShades* m = look(p, n, darker);
        // Light from the left, the front and above.
        const float light = std::clamp(0.45f + 0.55f * (-0.55f * nx - 0.35f * nz + 0.75f * n.u), 0.0f, 1.2f);
        int shade = light > 0.95f ? 0 : light > 0.65f ? 1 : light > 0.35f ? 2 : 3;
        shade = std::min(3, shade + darker);
        mRows[static_cast<size_t>(y)][static_cast<size_t>(x)] = m->c[shade];
    }

    int mW, mH, mHotX, mHotY;
    Rows mRows;
    std::vector<float> mDepth;
    float mForward[2], mRight[2];
};

// The axle boxes, frames and buffers every wagon shares: a chassis from
// `front` to `back` (forward), its buffer beams red.
void Chassis(VehicleCanvas& c, float back, float front, float half) {
    c.Box({back, -half + 2, 6}, {front, half - 2, 11}, kIronV);
    c.Box({front - 2, -half, 6}, {front, half, 11}, kRedV);
    c.Box({back, -half, 6}, {back + 2, half, 11}, kRedV);
    for (float f : {back, front})
        for (float r : {-half + 4, half - 6}) c.Box({f + (f < 0 ? -3 : 0), r, 7}, {f + (f < 0 ? 0 : 3), r + 2, 10}, kIronV);
}

void WheelPair(VehicleCanvas& c, float f, float r, float half, float turn, const VehicleShades& m) {
    c.Wheel(f, r, r, -half, 3, turn, m);
    c.Wheel(f, r, r, half - 3, 3, turn, m);
}

// Frame k of 4 turns the wheels an eighth of a turn each.
Rows Locomotive(int direction, int k) {
    VehicleCanvas c(128, 112, 64, 78, direction);
    const float turn = k * kPi / 16;
    c.Box({-44, -11, 5}, {40, 11, 12}, kIronV);
    c.Box({44, -14, 5}, {47, 14, 12}, kRedV);  // the buffer beam
    // The cow catcher, stepped down before the buffer beam.
    for (int i = 0; i < 4; ++i) c.Box({47.0f + i * 2, -12.0f + i * 2, 1}, {49.0f + i * 2, 12.0f - i * 2, 9.0f - i * 2}, kRedV);
    for (float f : {-26.0f, -6.0f, 14.0f}) WheelPair(c, f, 9, 14, turn, kRedV);
    WheelPair(c, 34, 5, 13, turn * 1.8f, kRedV);
    // The side rods joining the driving wheels.
    for (float side : {-15.0f, 14.0f}) {
        const float du = 4 * std::sin(turn * 4), df = 4 * std::cos(turn * 4);
        c.Box({-27 + df, side, 8 + du}, {15 + df, side + 1, 10 + du}, kIronV);
    }
    // The boiler with its brass bands, the smoke box dark at its front.
    VehicleLook boiler = [](Vec p, Vec, int& darker) -> const VehicleShades* {
        for (float band : {-6.0f, 10.0f, 26.0f})
            if (std::fabs(p.f - band) < 1.0f) return &kBrassV;
        if (p.f > 30) darker = 1;
        return &kIronV;
    };
    c.Cylinder(0, {0, 0, 25}, -18, 44, [](float) { return 11.0f; }, boiler);
    // The smoke stack, flared at its top, the dome and the sand box.
    c.Cylinder(2, {37, 0, 0}, 34, 52, [](float t) { return t > 0.75f ? 4.0f + (t - 0.75f) * 14 : 3.6f; }, VehicleCanvas::Plain(kIronV));
    c.Cylinder(2, {12, 0, 0}, 34, 41, [](float t) { return 5.0f - 2.0f * t; }, VehicleCanvas::Plain(kBrassV));
    c.Cylinder(2, {-4, 0, 0}, 34, 38, [](float) { return 3.5f; }, VehicleCanvas::Plain(kIronV));
    c.Box({44, -2, 36}, {47, 2, 41}, kBrassV);  // the headlamp
    // The cab: black sides with a red band, windows, a grey roof.
    VehicleLook cab = [](Vec p, Vec n, int&) -> const VehicleShades* {
        if (p.u > 14 && p.u < 18) return &kRedV;
        if (std::fabs(n.r) > 0.5f && p.u > 29 && p.u < 40 && p.f > -38 && p.f < -24) return &kWindowV;
        if (n.f > 0.5f && p.u > 32 && p.u < 40 && std::fabs(p.r) > 4 && std::fabs(p.r) < 11) return &kWindowV;
        return &kIronV;
    };
    c.Box({-44, -14, 12}, {-18, 14, 46}, cab);
    c.Box({-47, -16, 46}, {-15, 16, 49}, kRoofV);
    return c.Outlined();
}

Rows Tender(int direction, int k) {
    VehicleCanvas c(112, 96, 56, 66, direction);
    const float turn = k * kPi / 16;
    Chassis(c, -28, 28, 14);
    for (float f : {-16.0f, 16.0f}) WheelPair(c, f, 7, 14, turn, kRedV);
    VehicleLook body = [](Vec p, Vec, int&) -> const VehicleShades* {
        return p.u > 27 || (p.u > 12 && p.u < 14) ? &kRedV : &kIronV;
    };
    c.Box({-26, -13, 11}, {26, 13, 30}, body);
    // The coal, heaped higher in the middle.
    for (int i = 0; i < 4; ++i) c.Box({-22.0f + i * 3, -11.0f + i * 2, 30}, {22.0f - i * 3, 11.0f - i * 2, 32.0f + i * 2}, kCoalV);
    return c.Outlined();
}

// The coach: a maroon body on two bogies, a row of lit windows each side,
// a door in the middle of each side with a brass handle, a curved roof.
Rows Waggon(int direction, int k) {
    VehicleCanvas c(144, 120, 72, 82, direction);
    const float turn = k * kPi / 16;
    Chassis(c, -55, 55, 14);
    for (float f : {-44.0f, -32.0f, 32.0f, 44.0f}) WheelPair(c, f, 6.5f, 13, turn, kRedV);
    VehicleLook body = [](Vec p, Vec n, int& darker) -> const VehicleShades* {
        if (std::fabs(n.r) > 0.5f) {
            if (p.f > -6 && p.f < 8) {  // the door
                if (p.f > 4 && p.f < 6 && p.u > 24 && p.u < 27) return &kBrassV;
                if (p.f < -5 || p.f > 7 || p.u > 41) darker = 2;
                if (p.u > 30 && p.u < 39 && p.f > -3 && p.f < 5) return &kWindowV;
                return &kMaroonV;
            }
            const float slot = std::fmod(p.f + 60, 15.0f);
            if (p.u > 27 && p.u < 38 && slot > 4 && slot < 13 && std::fabs(p.f) < 50) return &kWindowV;
            if (p.u < 14 || std::fabs(p.u - 24) < 0.6f) darker = 1;  // the panelling
        }
        return &kMaroonV;
    };
    c.Box({-52, -14, 11}, {52, 14, 44}, body);
    c.Cylinder(0, {0, 0, 38}, -54, 54, [](float) { return 15.5f; }, VehicleCanvas::Plain(kRoofV), true);
    // The end platforms' rails.
    for (float f : {-55.0f, 53.0f}) c.Box({f, -12, 11}, {f + 2, 12, 26}, kIronV);
    return c.Outlined();
}

// The hand cart: a plank deck on four small wheels, the handle's post in
// its middle. The handle (a part of its own) pumps on the post's top:
// frame k of 4 tilts it.
Rows HandCart(int direction, int k) {
    VehicleCanvas c(96, 80, 48, 58, direction);
    const float turn = k * kPi / 16;
    for (float f : {-13.0f, 13.0f}) WheelPair(c, f, 5, 12, turn, kIronV);
    VehicleLook deck = [](Vec p, Vec, int& darker) -> const VehicleShades* {
        if (std::fabs(std::fmod(p.r + 30, 5.0f)) < 0.5f) darker = 1;
        return &kPlankV;
    };
    c.Box({-20, -12, 7}, {20, 12, 10}, deck);
    c.Box({-2, -3, 10}, {2, 3, 24}, kIronV);
    c.Box({-4, -5, 10}, {4, 5, 12}, kRedV);
    return c.Outlined();
}

Rows HandCartHandle(int direction, int k) {
    VehicleCanvas c(96, 80, 48, 58, direction);
    const float tilt = 0.35f * std::sin(k * kPi / 2);
    // The beam along the cart, pivoting on the post's top, a bar across
    // each end for the hands.
    for (float s = -15; s <= 15; s += 0.5f) {
        const float f = s * std::cos(tilt), u = 26 + s * std::sin(tilt);
        c.Box({f - 0.5f, -1.5f, u - 1}, {f + 0.5f, 1.5f, u + 1}, kPlankV);
    }
    for (float end : {-15.0f, 15.0f}) {
        const float f = end * std::cos(tilt), u = 26 + end * std::sin(tilt);
        c.Cylinder(1, {f, 0, u}, -9, 9, [](float) { return 1.2f; }, VehicleCanvas::Plain(kIronV));
    }
    c.Box({-1.5f, -2, 24}, {1.5f, 2, 28}, kBrassV);  // the pivot
    return c.Outlined();
}

// The flat wagon with the big gun on its carriage: a plank deck with red
// sides, the gun's barrels bundled round their axis, its brass drum, its
// carriage wheels.
Rows BigGunWagon(int direction, int k) {
    VehicleCanvas c(128, 104, 64, 70, direction);
    const float turn = k * kPi / 16;
    Chassis(c, -40, 40, 14);
    for (float f : {-26.0f, 26.0f}) WheelPair(c, f, 7, 14, turn, kRedV);
    c.Box({-40, -15, 11}, {40, 15, 14}, kPlankV);
    c.Box({-40, -15, 14}, {40, -13, 17}, kRedV);
    c.Box({-40, 13, 14}, {40, 15, 17}, kRedV);
    // The carriage: its trail on the deck, two wooden wheels.
    c.Box({-18, -3, 14}, {4, 3, 18}, kPlankV);
    for (float side : {-10.0f, 8.0f}) c.Wheel(2, 24, 9, side, 2, 0.0f, kPlankV);
    c.Box({-2, -8, 20}, {8, 8, 27}, kSteelV);
    // The barrels round their axis, banded at the muzzle and the breech.
    VehicleLook barrels = [](Vec p, Vec, int& darker) -> const VehicleShades* {
        if (std::fabs(p.f - 30) < 1.2f || std::fabs(p.f - 6) < 1.5f) return &kBrassV;
        const float angle = std::atan2(p.u - 31, p.r);
        if (std::fabs(std::remainder(angle, kPi / 3)) < 0.18f) darker = 2;  // between the barrels
        return &kSteelV;
    };
    c.Cylinder(0, {0, 0, 31}, 0, 34, [](float t) { return t < 0.2f ? 5.5f : 4.0f; }, barrels);
    c.Cylinder(2, {8, 0, 0}, 35, 42, [](float) { return 4.0f; }, VehicleCanvas::Plain(kBrassV));  // the drum
    c.Box({-4, 6, 28}, {-2, 10, 30}, kIronV);  // the crank
    return c.Outlined();
}

// A puff of smoke rising from the stack, frame k of 6: it swells, drifts
// and thins to nothing.
Rows SmokePuff(int k) {
    Rows rows = Blank(40, 48);
    const float t = k / 5.0f, r = 5 + 11 * t, cy = 40 - 24 * t, cx = 20 + 4 * t;
    for (int blob = 0; blob < 4; ++blob) {
        const float bx = cx + (blob % 2 ? 0.5f : -0.5f) * r * 0.8f, by = cy + (blob / 2 ? 0.3f : -0.3f) * r * 0.7f;
        const float br = r * (0.6f + 0.1f * blob);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 40; ++x) {
                const float dx = (x + 0.5f - bx) / br, dy = (y + 0.5f - by) / br;
                if (dx * dx + dy * dy > 1) continue;
                // Thinner as it rises: holes open in it.
                const uint32_t hash = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                                      (static_cast<uint32_t>(k + 1) * 83492791u);
                if (static_cast<float>((hash >> 7) % 100) < t * 55) continue;
                const float lit = -dx * 0.6f - dy * 0.6f;
                Put(rows, x, y, lit > 0.45f ? 'F' : lit > 0 ? 'f' : lit > -0.4f ? 'i' : 'I');
            }
    }
    return rows;
}

bool WriteVehicle(const fs::path& folder, const std::string& name, Rows (*paint)(int, int), int hotX, int hotY,
                  bool smoke = false) {
    std::ofstream out(folder / (name + ".sprite"));
    out << "# " << name << ": painted by sprite_art; hot spot where its middle stands on the track\n"
        << VehiclePalette();
    int index = 0;
    auto frame = [&](const Rows& rows) {
        out << "frame " << rows[0].size() << " " << rows.size() << " painted\n";
        for (const std::string& row : rows) out << "pixels " << row << "\n";
        return index++;
    };
    int first[16];
    for (int d = 0; d < 16; ++d) {
        first[d] = frame(paint(d, 0));
        for (int k = 1; k < 4; ++k) frame(paint(d, k));
    }
    int puff = -1;
    if (smoke)
        for (int k = 0; k < 6; ++k) {
            const int f = frame(SmokePuff(k));
            if (puff < 0) puff = f;
        }
    out << "profile play hotspot=" << hotX << "," << hotY << "\n";
    for (int d = 0; d < 16; ++d) {
        out << "row 0 action=0\n";
        for (int k = 0; k < 4; ++k) out << "use " << first[d] + k << " 2 0\n";
    }
    for (int d = 0; d < 16; ++d) out << "row 1 action=0\nuse " << first[d] << " 8 0\n";
    if (smoke) {
        out << "profile smoke hotspot=20,44\nrow 0 action=0\n";
        for (int k = 0; k < 6; ++k) out << "use " << puff + k << " 3 0\n";
    }
    return static_cast<bool>(out);
}

bool WriteVehicles(const fs::path& folder) {
    return WriteVehicle(folder, "level03_locomotive", Locomotive, 64, 78, true) &&
           WriteVehicle(folder, "level03_tender", Tender, 56, 66) &&
           WriteVehicle(folder, "level03_waggon", Waggon, 72, 82) &&
           WriteVehicle(folder, "level03_handcart", HandCart, 48, 58) &&
           WriteVehicle(folder, "level03_handcarthandle", HandCartHandle, 48, 58) &&
           WriteVehicle(folder, "level10_big_gattling", BigGunWagon, 64, 70);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sprite_art OUT_DIR\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);

    Effect water{"fx_water", "palette w 0xDEFF\npalette b 0x4D9C\npalette d 0x2B16\n", {}, {}, true};
    for (int i = 0; i < 4; ++i) {
        water.frames.push_back(Ripples(48, 20, i / 4.0f));
        water.uses.emplace_back(i, 2);
    }
    water.uses.emplace_back(4, 4);
    Effect flag{"fx_flag", "palette p 0x6A02\npalette r 0xC904\npalette y 0xFFA0\n", {}, {}, false};
    for (int i = 0; i < 4; ++i) {
        flag.frames.push_back(Flag(20, 32, i * 1.57f));
        flag.uses.emplace_back(i, 2);
    }
    Effect fire{"fx_fire", "palette r 0xB800\npalette o 0xFC00\npalette y 0xFFE6\npalette s 0x001F\n", {}, {}, false};
    for (int i = 0; i < 3; ++i) {
        fire.frames.push_back(Fire(16, 24, i));
        fire.uses.emplace_back(i, 1);
    }
    Effect embers{"fx_embers", "palette c 0x5800\npalette o 0xD300\npalette y 0xFF60\n", {}, {}, false};
    for (int i = 0; i < 2; ++i) {
        embers.frames.push_back(Embers(24, 10, i * 2));
        embers.uses.emplace_back(i, 5);
    }
    for (const Effect* e : {&water, &flag, &fire, &embers})
        if (!Write(folder, *e)) {
            std::fprintf(stderr, "sprite_art: cannot write %s in %s\n", e->name, argv[1]);
            return 1;
        }
    if (!WritePellam(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write pellam in %s\n", argv[1]);
        return 1;
    }
    if (!WriteTobin(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write tobin in %s\n", argv[1]);
        return 1;
    }
    if (!WriteLirae(folder) || !WriteAnimals(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write lirae and the animals in %s\n", argv[1]);
        return 1;
    }
    if (!WriteBrannock(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write brannock in %s\n", argv[1]);
        return 1;
    }
    if (!WriteQuintaro(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write quintaro in %s\n", argv[1]);
        return 1;
    }
    if (!WriteYsolde(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write ysolde in %s\n", argv[1]);
        return 1;
    }
    if (!WriteBottleAndLantern(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write the bottle and the lantern in %s\n", argv[1]);
        return 1;
    }
    if (!WriteCollapsingWall(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write the collapsing wall in %s\n", argv[1]);
        return 1;
    }
    if (!WriteWallLever(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write the wall lever in %s\n", argv[1]);
        return 1;
    }
    if (!WriteObjects(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write objects in %s\n", argv[1]);
        return 1;
    }
    // The villain.
    if (!WriteVillain(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write the villain in %s\n", argv[1]);
        return 1;
    }
    // The townsfolk.
    if (!WriteTownsfolk(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write the townsfolk in %s\n", argv[1]);
        return 1;
    }
    // The vehicles of Level_03.
    if (!WriteVehicles(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write the vehicles in %s\n", argv[1]);
        return 1;
    }
    // The horses and their saddlebag.
    if (!WriteHorses(folder)) {
        std::fprintf(stderr, "sprite_art: cannot write the horses in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
