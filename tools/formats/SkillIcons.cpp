/*
 * Draws small square icons from code alone, each one a short list of flat shapes laid one over
 * another. PaintSkillIcon hands over to Paint, which makes one Painter, runs the case of the asked
 * icon and returns what Finish makes of it. The shape methods turn their arguments into an inside
 * test and pass it to Fill, which samples it and blends the colour into the Painter's image.
 * Finish comes last because its outline goes round the union of the shapes, not round each of
 * them.
 */
#include "SkillIcons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

// Named, so that the writers' library compiled as one unit keeps these
// painting helpers apart from the other files' own.
namespace skill_icons {

// Channels run from 0 to 255 as floats, so repeated blending does not round. Opacity is passed
// beside the colour, not in it.
struct Col {
    float r, g, b;
};

// Below 1 the factor scales towards black, above 1 it moves the colour towards white by f - 1. A
// red of 140 at 1.3 becomes 140 + 115 * 0.3 = 174.5. Factors from 0 to 2 keep the channels within
// 0 to 255.
Col Lit(Col c, float f) {
    if (f >= 1.0f) return {c.r + (255 - c.r) * (f - 1.0f), c.g + (255 - c.g) * (f - 1.0f), c.b + (255 - c.b) * (f - 1.0f)};
    return {c.r * f, c.g * f, c.b * f};
}

// Shared by many icons, so a change here shows in all that use the colour. kInk is also the
// outline that Finish puts under every icon.
const Col kSteel{170, 176, 186}, kDarkSteel{90, 94, 104}, kWood{140, 86, 44}, kDarkWood{92, 54, 26};
const Col kBrass{222, 180, 80}, kWhite{245, 242, 232}, kRed{206, 40, 32}, kSkin{226, 176, 136};
const Col kGreen{90, 170, 70}, kStraw{226, 196, 100}, kInk{34, 24, 18}, kSky{170, 210, 240};

// Shapes in unit coordinates (0-1 across the icon, y down), each filled by
// the share of 4 x 4 samples of a pixel that fall inside.
class Painter {
public:
    explicit Painter(int size) : mImage(size) {}

    // Visits every pixel for every shape, so the cost is 16 tests a pixel whatever the shape's
    // size: 16384 calls for a 32 pixel icon. What lies outside 0-1 is simply never sampled and so
    // is clipped.
    void Fill(const std::function<bool(float, float)>& inside, Col c, float alpha = 1.0f) {
        const int n = mImage.Size();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both
                // directions, evenly spread about its centre.
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside((x + (sx + 0.5f) / 4.0f) / n, (y + (sy + 0.5f) / 4.0f) / n) ? 1 : 0;
                if (hits == 0) continue;
                // The share of hits acts as opacity: 6 of 16 gives 0.375. Two shapes that only
                // touch, each covering half a pixel, leave it at 0.75 and not 1, so parts that
                // should look joined have to overlap.
                Over(mImage.At(x, y), c, alpha * hits / 16.0f);
            }
    }
    void Disc(float cx, float cy, float r, Col c, float alpha = 1.0f) {
        Fill([=](float u, float v) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r; }, c, alpha);
    }
    void Ellipse(float cx, float cy, float rx, float ry, Col c, float angle = 0.0f) {
        const float ca = std::cos(angle), sa = std::sin(angle);
        Fill(
            [=](float u, float v) {
                // Turns the sample into the ellipse's own axes. With y down a positive angle turns
                // the shape clockwise on the screen, so the fist's thumb at -0.5 rises to the
                // right.
                const float du = (u - cx) * ca + (v - cy) * sa, dv = -(u - cx) * sa + (v - cy) * ca;
                return du * du / (rx * rx) + dv * dv / (ry * ry) <= 1.0f;
            },
            c);
    }
    void Ring(float cx, float cy, float r0, float r1, Col c) {
        Fill(
            [=](float u, float v) {
                // Takes the inner and outer radius, where Arc takes the middle of the band and its
                // width: 0.05 and 0.09 here equal 0.07 and 0.04 there.
                const float d = std::hypot(u - cx, v - cy);
                return d >= r0 && d <= r1;
            },
            c);
    }
    // The band of a ring from angle a0 to a1 (radians, 0 to the right,
    // clockwise on the screen).
    void Arc(float cx, float cy, float r, float width, float a0, float a1, Col c) {
        Fill(
            [=](float u, float v) {
                const float d = std::hypot(u - cx, v - cy);
                if (std::fabs(d - r) > width / 2) return false;
                // atan2 gives -pi to pi, and whole turns are added until the angle reaches a0. For
                // an arc from 3.14 to 6.28 a sample straight above the centre goes from -1.57 to
                // 4.71 and is inside. Since turns are only added, a0 must not lie below -pi.
                float a = std::atan2(v - cy, u - cx);
                while (a < a0) a += 6.2831853f;
                // The angle is at least a0 by now, so an a1 below a0 paints nothing. The ends are
                // cut along the radius, not rounded.
                return a <= a1;
            },
            c);
    }
    // The corners must come in rising order; swapped ones match no sample and paint nothing.
    void Rect(float x0, float y0, float x1, float y1, Col c) {
        Fill([=](float u, float v) { return u >= x0 && u <= x1 && v >= y0 && v <= y1; }, c);
    }
    // A stroke with round ends.
    void Line(float x0, float y0, float x1, float y1, float width, Col c) {
        Fill(
            [=](float u, float v) {
                // len is the squared length, which the projection below needs as it is, without a
                // root.
                const float dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
                // Finds the nearest point of the segment. Clamping it to the ends is what makes
                // them round, so a stroke reaches half its width beyond its points: from 0.04 to
                // 0.96 at width 0.04 it covers 0.02 to 0.98. Equal end points give a dot instead
                // of a division by zero.
                const float t = len > 0 ? std::clamp(((u - x0) * dx + (v - y0) * dy) / len, 0.0f, 1.0f) : 0.0f;
                const float ex = x0 + t * dx - u, ey = y0 + t * dy - v;
                return ex * ex + ey * ey <= width * width / 4;
            },
            c);
    }
    void Poly(std::vector<std::pair<float, float>> points, Col c) {
        Fill(
            [points](float u, float v) {
                // Even-odd rule: each edge crossed to the right of the sample flips the answer.
                // The points may run either way round, and the last joins the first by itself
                // because j starts at the last index.
                bool in = false;
                for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const auto [xi, yi] = points[i];
                    const auto [xj, yj] = points[j];
                    // The first test passes only when the edge's ends lie on different sides of v,
                    // so level edges never reach the division, and a corner shared by two edges is
                    // not counted twice.
                    if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) in = !in;
                }
                return in;
            },
            c);
    }

    // A dark outline one pixel wide round whatever was painted, then dimmed
    // when asked.
    IconImage Finish(bool dim) const {
        const int n = mImage.Size();
        // Written apart from mImage, because the outline reads the neighbours' alpha; done in
        // place, the ink would spread on from pixel to pixel.
        IconImage out(n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float around = 0.0f;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // Neighbours beyond the border are skipped, so a shape that runs to the
                        // icon's edge has no outline on that side.
                        if (nx >= 0 && ny >= 0 && nx < n && ny < n) around = std::max(around, mImage.At(nx, ny).a);
                    }
                // The strongest alpha among the pixel and its neighbours sets the ink, which lies
                // beneath the paint. An empty pixel beside an opaque one becomes ink at 0.9, an
                // opaque pixel hides it, and a half covered one ends at 0.5 + 0.9 * 0.5 = 0.95.
                IconPixel p{kInk.r, kInk.g, kInk.b, around * 0.9f};
                const IconPixel& top = mImage.At(x, y);
                Over(p, {top.r, top.g, top.b}, top.a);
                if (dim) {
                    // The weights add up to 1, so the grey stays between 30 for black and about
                    // 170 for white: dimmed icons lose contrast at both ends as well as colour.
                    const float grey = (p.r * 0.3f + p.g * 0.5f + p.b * 0.2f) * 0.55f + 30.0f;
                    p.r = p.g = p.b = grey;
                    p.a *= 0.85f;
                }
                out.At(x, y) = p;
            }
        return out;
    }

private:
    // Blends c over the pixel with colours that are not multiplied by their alpha, hence the
    // division by the joint alpha. White at 0.5 over a pixel of alpha 0.5 gives alpha 0.75 and a
    // white share of 0.5 / 0.75, two thirds.
    static void Over(IconPixel& p, Col c, float alpha) {
        if (alpha <= 0.0f) return;
        const float a = alpha + p.a * (1.0f - alpha);
        if (a <= 0.0f) return;
        p.r = (c.r * alpha + p.r * p.a * (1.0f - alpha)) / a;
        p.g = (c.g * alpha + p.g * p.a * (1.0f - alpha)) / a;
        p.b = (c.b * alpha + p.b * p.a * (1.0f - alpha)) / a;
        // Set last, since the three channels above still need the old alpha.
        p.a = a;
    }

    IconImage mImage;
};

// Runs from the handle's end (x0, y0) to the tip (x1, y1). The widths are fixed and do not follow
// the length, so a shorter knife looks stouter. The two points must differ, or the division by len
// fails.
void Knife(Painter& p, float x0, float y0, float x1, float y1) {
    // Blade from the guard at 40 % to the tip, handle behind.
    const float gx = x0 + (x1 - x0) * 0.4f, gy = y0 + (y1 - y0) * 0.4f;
    const float nx = -(y1 - y0), ny = x1 - x0, len = std::hypot(nx, ny), w = 0.07f;
    // The normal is scaled to length 1 by len. The blade is a triangle set unevenly on the axis:
    // for a knife pointing right it reaches 0.07 below the axis at the guard and 0.028 above it.
    p.Poly({{gx + nx / len * w, gy + ny / len * w}, {x1, y1}, {gx - nx / len * w * 0.4f, gy - ny / len * w * 0.4f}},
           kSteel);
    // Stops 15 % short of the tip, where the blade is too narrow for the stroke.
    p.Line(gx, gy, x1 - (x1 - gx) * 0.15f, y1 - (y1 - gy) * 0.15f, 0.03f, kWhite);
    p.Line(x0, y0, gx, gy, 0.12f, kDarkWood);
    // Drawn last to cover the joint of blade and handle.
    p.Line(gx + nx / len * 0.1f, gy + ny / len * 0.1f, gx - nx / len * 0.1f, gy - ny / len * 0.1f, 0.06f, kBrass);
}

void Revolver(Painter& p) {
    p.Rect(0.06f, 0.30f, 0.62f, 0.42f, kSteel);                               // barrel
    p.Rect(0.06f, 0.26f, 0.10f, 0.30f, kDarkSteel);                           // front sight
    // Has to follow the barrel, whose right end from 0.44 to 0.62 it hides.
    p.Rect(0.44f, 0.24f, 0.74f, 0.50f, kDarkSteel);                           // cylinder
    p.Line(0.48f, 0.31f, 0.70f, 0.31f, 0.03f, kSteel);
    p.Line(0.48f, 0.42f, 0.70f, 0.42f, 0.03f, kSteel);
    p.Poly({{0.70f, 0.26f}, {0.82f, 0.20f}, {0.84f, 0.26f}, {0.76f, 0.32f}}, kDarkSteel);  // hammer
    p.Poly({{0.66f, 0.44f}, {0.82f, 0.42f}, {0.95f, 0.86f}, {0.74f, 0.90f}}, kWood);       // grip
    p.Line(0.76f, 0.55f, 0.86f, 0.80f, 0.03f, kDarkWood);
    // The ring's top at 0.47 reaches into the cylinder, which ends at 0.50, so no gap shows
    // between them.
    p.Ring(0.58f, 0.56f, 0.05f, 0.09f, kDarkSteel);                          // trigger guard
}

void Bottle(Painter& p, Col glass, Col label) {
    p.Poly({{0.32f, 0.40f}, {0.44f, 0.30f}, {0.44f, 0.10f}, {0.56f, 0.10f}, {0.56f, 0.30f}, {0.68f, 0.40f},
            {0.68f, 0.92f}, {0.32f, 0.92f}},
           glass);
    p.Rect(0.43f, 0.05f, 0.57f, 0.12f, kDarkWood);
    p.Rect(0.32f, 0.55f, 0.68f, 0.75f, label);
    // Follows the label so that the shine runs across it as well as the glass.
    p.Line(0.38f, 0.44f, 0.38f, 0.86f, 0.04f, Lit(glass, 1.5f));
}

void Barrel(Painter& p, float top) {
    p.Ellipse(0.5f, (top + 0.92f) / 2, 0.34f, (0.92f - top) / 2, kWood);
    // Squares off the ellipse's ends, while the ellipse still bulges 0.04 past it on both sides.
    p.Rect(0.20f, top + 0.04f, 0.80f, 0.88f, kWood);
    for (float y : {top + 0.12f, 0.80f}) p.Rect(0.17f, y, 0.83f, y + 0.06f, kDarkSteel);
    p.Line(0.36f, top + 0.10f, 0.36f, 0.84f, 0.03f, Lit(kWood, 1.3f));
    p.Ellipse(0.5f, top + 0.04f, 0.30f, 0.06f, kDarkWood);
}

void Spark(Painter& p, float cx, float cy, float r) {
    p.Disc(cx, cy, r, {255, 170, 40});
    p.Disc(cx, cy, r * 0.5f, {255, 250, 200});
    // Six rays 60 degrees apart, reaching 1.8 times r from the centre. They start at the centre
    // and so cross the bright core.
    for (int i = 0; i < 6; ++i) {
        const float a = i * 1.0472f;
        p.Line(cx, cy, cx + std::cos(a) * r * 1.8f, cy + std::sin(a) * r * 1.8f, 0.025f, {255, 210, 80});
    }
}

void Head(Painter& p, float cx, float cy, float r, Col shirt) {
    // Everything scales with r. The shoulders begin at cy + 0.9 r, just under the chin, so the
    // face drawn next overlaps them.
    p.Ellipse(cx, cy + r * 2.0f, r * 1.5f, r * 1.1f, shirt);
    p.Disc(cx, cy, r, kSkin);
    p.Ellipse(cx, cy - r * 0.55f, r * 1.05f, r * 0.5f, kDarkWood);
}

IconImage Paint(SkillIcon icon, int size, bool dim) {
    Painter p(size);
    // Within a case the order of the calls is the order of depth, the rearmost shape first.
    switch (icon) {
        case SkillIcon::Colt: Revolver(p); break;
        case SkillIcon::Fist:
            p.Rect(0.30f, 0.78f, 0.72f, 0.95f, kDarkWood);                      // cuff
            p.Ellipse(0.5f, 0.55f, 0.30f, 0.28f, kSkin);
            for (int i = 0; i < 4; ++i) p.Ellipse(0.30f + i * 0.135f, 0.34f, 0.085f, 0.11f, Lit(kSkin, 1.08f));
            // Four fingers have three gaps, so this starts at 1: the creases at 0.365, 0.50 and
            // 0.635 fall about midway between the knuckles.
            for (int i = 1; i < 4; ++i) p.Line(0.23f + i * 0.135f, 0.27f, 0.23f + i * 0.135f, 0.44f, 0.02f, Lit(kSkin, 0.6f));
            p.Ellipse(0.30f, 0.58f, 0.14f, 0.08f, Lit(kSkin, 0.9f), -0.5f);     // thumb
            break;
        case SkillIcon::Knife: Knife(p, 0.18f, 0.86f, 0.88f, 0.10f); break;
        case SkillIcon::ThrowingKnife:
            // Drawn before the knife, whose handle then covers the right end of the middle streak.
            for (int i = 0; i < 3; ++i) p.Line(0.06f, 0.40f + i * 0.12f, 0.30f, 0.40f + i * 0.12f, 0.03f, kWhite);
            Knife(p, 0.30f, 0.52f, 0.96f, 0.52f);
            break;
        case SkillIcon::Watch:
            p.Ring(0.5f, 0.12f, 0.04f, 0.08f, kBrass);
            p.Rect(0.45f, 0.14f, 0.55f, 0.24f, kBrass);
            // The smaller white disc on top leaves a brass rim 0.07 wide.
            p.Disc(0.5f, 0.58f, 0.36f, kBrass);
            p.Disc(0.5f, 0.58f, 0.29f, kWhite);
            // Twelve marks 30 degrees apart.
            for (int i = 0; i < 12; ++i) {
                const float a = i * 0.5236f;
                p.Disc(0.5f + std::cos(a) * 0.24f, 0.58f + std::sin(a) * 0.24f, 0.018f, kInk);
            }
            p.Line(0.5f, 0.58f, 0.5f, 0.38f, 0.04f, kInk);
            p.Line(0.5f, 0.58f, 0.64f, 0.64f, 0.04f, kInk);
            break;
        case SkillIcon::Rifle:
            p.Line(0.04f, 0.30f, 0.66f, 0.50f, 0.06f, kSteel);                  // barrel
            p.Poly({{0.60f, 0.44f}, {0.96f, 0.58f}, {0.96f, 0.82f}, {0.74f, 0.74f}, {0.58f, 0.56f}}, kWood);
            p.Line(0.30f, 0.26f, 0.56f, 0.34f, 0.09f, kDarkSteel);              // scope
            p.Disc(0.30f, 0.26f, 0.06f, kSky);
            p.Ring(0.62f, 0.60f, 0.04f, 0.07f, kDarkSteel);
            break;
        case SkillIcon::Flask:
            p.Rect(0.42f, 0.08f, 0.58f, 0.22f, kDarkSteel);
            p.Poly({{0.26f, 0.30f}, {0.40f, 0.20f}, {0.60f, 0.20f}, {0.74f, 0.30f}, {0.74f, 0.86f}, {0.66f, 0.94f},
                    {0.34f, 0.94f}, {0.26f, 0.86f}},
                   kSteel);
            p.Rect(0.30f, 0.48f, 0.70f, 0.70f, kDarkWood);
            p.Line(0.34f, 0.34f, 0.34f, 0.86f, 0.05f, kWhite);
            break;
        case SkillIcon::Heal:
            p.Disc(0.5f, 0.5f, 0.44f, kWhite);
            p.Rect(0.40f, 0.18f, 0.60f, 0.82f, kRed);
            p.Rect(0.18f, 0.40f, 0.82f, 0.60f, kRed);
            break;
        case SkillIcon::ScareCrow:
            // The pole and crossbar come first, so that shirt, head and hat hide their middle.
            p.Line(0.5f, 0.20f, 0.5f, 0.98f, 0.08f, kDarkWood);
            p.Line(0.10f, 0.46f, 0.90f, 0.46f, 0.07f, kDarkWood);
            p.Poly({{0.28f, 0.40f}, {0.72f, 0.40f}, {0.66f, 0.76f}, {0.34f, 0.76f}}, {160, 60, 50});   // shirt
            // The straw splays outwards: 0.12 goes to 0.08 and 0.88 to 0.92.
            for (float x : {0.12f, 0.88f}) p.Line(x, 0.46f, x + (x < 0.5f ? -0.04f : 0.04f), 0.58f, 0.04f, kStraw);
            p.Disc(0.5f, 0.28f, 0.12f, {214, 184, 130});                                             // sack head
            p.Ellipse(0.5f, 0.16f, 0.26f, 0.06f, kStraw);                                            // hat brim
            p.Poly({{0.38f, 0.16f}, {0.44f, 0.04f}, {0.56f, 0.04f}, {0.62f, 0.16f}}, kStraw);
            p.Disc(0.45f, 0.28f, 0.02f, kInk);
            p.Disc(0.55f, 0.28f, 0.02f, kInk);
            break;
        case SkillIcon::Balloon:
            // The string starts inside the balloon, which is painted over its upper end.
            p.Line(0.5f, 0.66f, 0.42f, 0.98f, 0.03f, kWhite);
            p.Ellipse(0.5f, 0.38f, 0.30f, 0.34f, kRed);
            p.Poly({{0.45f, 0.70f}, {0.55f, 0.70f}, {0.5f, 0.64f}}, kRed);
            p.Ellipse(0.40f, 0.26f, 0.07f, 0.11f, {250, 160, 150}, -0.4f);
            break;
        case SkillIcon::Dynamite:
            p.Poly({{0.18f, 0.66f}, {0.62f, 0.22f}, {0.80f, 0.40f}, {0.36f, 0.84f}}, kRed);
            p.Line(0.24f, 0.66f, 0.62f, 0.28f, 0.03f, {240, 120, 100});
            // The fuse leaves from the middle of the stick's upper end, halfway between (0.62,
            // 0.22) and (0.80, 0.40).
            p.Line(0.71f, 0.31f, 0.80f, 0.14f, 0.03f, kInk);
            Spark(p, 0.82f, 0.12f, 0.06f);
            break;
        case SkillIcon::Rope:
            // Each coil lies 0.05 further right, is slightly larger and is darker than the one it
            // covers, with factors 0.95, 0.83 and 0.71.
            for (int i = 0; i < 3; ++i) p.Ring(0.44f + i * 0.05f, 0.50f, 0.20f + i * 0.02f, 0.27f + i * 0.02f, Lit(kStraw, 0.95f - i * 0.12f));
            p.Line(0.74f, 0.62f, 0.92f, 0.92f, 0.07f, kStraw);
            break;
        // The braces keep the local colour inside this case; without them the later labels would
        // jump past its initialisation, which does not compile.
        case SkillIcon::Snake: {
            Col scales{110, 150, 60};
            p.Arc(0.36f, 0.66f, 0.20f, 0.12f, 0.0f, 3.14f, scales);
            // Half the width, 0.06, exceeds the radius of 0.04, so no hole is left: this is the
            // upper half of a solid disc of radius 0.10.
            p.Arc(0.60f, 0.66f, 0.04f, 0.12f, 3.14f, 6.28f, scales);
            p.Arc(0.56f, 0.40f, 0.22f, 0.12f, -1.2f, 2.0f, scales);
            p.Ellipse(0.40f, 0.20f, 0.12f, 0.08f, Lit(scales, 0.9f), 0.3f);
            p.Disc(0.37f, 0.18f, 0.02f, {250, 220, 60});
            p.Line(0.28f, 0.22f, 0.18f, 0.20f, 0.02f, kRed);
            p.Line(0.18f, 0.20f, 0.14f, 0.16f, 0.02f, kRed);
            p.Line(0.18f, 0.20f, 0.14f, 0.24f, 0.02f, kRed);
            break;
        }
        case SkillIcon::Keg:
            Barrel(p, 0.20f);
            p.Line(0.5f, 0.18f, 0.66f, 0.06f, 0.03f, kInk);
            Spark(p, 0.68f, 0.06f, 0.05f);
            break;
        case SkillIcon::Card:
            p.Poly({{0.24f, 0.14f}, {0.70f, 0.08f}, {0.80f, 0.86f}, {0.34f, 0.92f}}, kWhite);
            // Two discs and a triangle make the heart. The right side sits slightly higher than
            // the left to follow the card's tilt.
            p.Disc(0.46f, 0.44f, 0.09f, kRed);
            p.Disc(0.60f, 0.42f, 0.09f, kRed);
            p.Poly({{0.38f, 0.48f}, {0.69f, 0.45f}, {0.56f, 0.68f}}, kRed);
            break;
        case SkillIcon::Heart:
            p.Disc(0.34f, 0.36f, 0.20f, {220, 50, 90});
            p.Disc(0.66f, 0.36f, 0.20f, {220, 50, 90});
            // Starts below the discs' centres, where they still reach out to about 0.16 and 0.84,
            // so the sides run on almost without a step.
            p.Poly({{0.15f, 0.44f}, {0.85f, 0.44f}, {0.5f, 0.90f}}, {220, 50, 90});
            p.Disc(0.28f, 0.30f, 0.06f, {255, 170, 190});
            break;
        case SkillIcon::Mirror:
            // The handle's upper end lies under the frame, which is painted next.
            p.Line(0.36f, 0.62f, 0.12f, 0.92f, 0.12f, kWood);
            p.Disc(0.58f, 0.40f, 0.34f, kSteel);
            p.Disc(0.58f, 0.40f, 0.27f, kSky);
            p.Line(0.44f, 0.30f, 0.56f, 0.20f, 0.05f, kWhite);
            break;
        case SkillIcon::Boot:
            p.Poly({{0.30f, 0.06f}, {0.62f, 0.06f}, {0.62f, 0.60f}, {0.92f, 0.70f}, {0.94f, 0.86f}, {0.30f, 0.86f}},
                   kWood);
            p.Rect(0.28f, 0.84f, 0.44f, 0.96f, kDarkWood);                      // heel
            p.Rect(0.28f, 0.06f, 0.64f, 0.14f, kDarkWood);
            p.Line(0.36f, 0.24f, 0.56f, 0.24f, 0.03f, Lit(kWood, 1.3f));
            p.Line(0.28f, 0.80f, 0.14f, 0.78f, 0.03f, kSteel);                  // spur
            p.Disc(0.12f, 0.78f, 0.05f, kSteel);
            break;
        case SkillIcon::Tequila: Bottle(p, {200, 200, 120}, {200, 60, 40}); break;
        case SkillIcon::Siesta:
            p.Ellipse(0.44f, 0.66f, 0.42f, 0.12f, kStraw);
            p.Ellipse(0.44f, 0.52f, 0.18f, 0.16f, kStraw);
            p.Rect(0.27f, 0.58f, 0.61f, 0.64f, kRed);
            // Two letters Z from one set of strokes: s = 0 gives size 0.14 at (0.66, 0.10), s = 1
            // gives size 0.10 at (0.80, 0.26).
            for (float s : {0.0f, 1.0f}) {
                const float x = 0.66f + s * 0.14f, y = 0.10f + s * 0.16f, w = 0.14f - s * 0.04f;
                p.Line(x, y, x + w, y, 0.04f, kWhite);
                p.Line(x + w, y, x, y + w, 0.04f, kWhite);
                p.Line(x, y + w, x + w, y + w, 0.04f, kWhite);
            }
            break;
        case SkillIcon::TurnHit:
            // Sweeps clockwise over the top and ends near (0.63, 0.84), where the arrowhead sits.
            p.Arc(0.5f, 0.5f, 0.36f, 0.06f, -2.6f, 1.2f, kWhite);
            p.Poly({{0.62f, 0.86f}, {0.78f, 0.70f}, {0.82f, 0.92f}}, kWhite);
            p.Line(0.24f, 0.76f, 0.70f, 0.22f, 0.10f, kWood);
            p.Disc(0.70f, 0.22f, 0.08f, kDarkWood);
            break;
        case SkillIcon::Stone:
            p.Poly({{0.18f, 0.56f}, {0.30f, 0.30f}, {0.58f, 0.22f}, {0.82f, 0.38f}, {0.86f, 0.66f}, {0.62f, 0.82f},
                    {0.30f, 0.80f}},
                   {140, 132, 122});
            p.Poly({{0.30f, 0.36f}, {0.56f, 0.28f}, {0.64f, 0.40f}, {0.38f, 0.48f}}, {190, 184, 174});
            break;
        case SkillIcon::Gatling:
            // Strokes 0.05 wide set 0.07 apart leave narrow gaps, which the outline of Finish
            // darkens.
            for (int i = 0; i < 3; ++i) p.Line(0.08f, 0.30f + i * 0.07f, 0.60f, 0.30f + i * 0.07f, 0.05f, kSteel);
            p.Rect(0.54f, 0.22f, 0.76f, 0.52f, kBrass);
            p.Disc(0.82f, 0.37f, 0.08f, kDarkSteel);
            p.Line(0.64f, 0.52f, 0.40f, 0.94f, 0.06f, kDarkWood);
            p.Line(0.64f, 0.52f, 0.88f, 0.94f, 0.06f, kDarkWood);
            p.Line(0.64f, 0.52f, 0.64f, 0.94f, 0.06f, kDarkWood);
            break;
        case SkillIcon::Whistle:
            p.Ellipse(0.40f, 0.60f, 0.24f, 0.20f, kSteel);
            p.Rect(0.40f, 0.40f, 0.86f, 0.56f, kSteel);
            p.Disc(0.40f, 0.60f, 0.08f, kDarkSteel);
            p.Ring(0.86f, 0.48f, 0.02f, 0.04f, kDarkSteel);
            // The arcs share one centre and face upwards, as -pi / 2 points up; their radii are
            // 0.12, 0.20 and 0.28.
            for (int i = 0; i < 3; ++i) p.Arc(0.62f, 0.36f, 0.12f + i * 0.08f, 0.03f, -2.2f, -1.0f, kWhite);
            break;
        case SkillIcon::Lumina:
            // The rays begin at 0.22, inside the disc of radius 0.24 that covers their inner ends.
            for (int i = 0; i < 8; ++i) {
                const float a = i * 0.7854f;
                p.Line(0.5f + std::cos(a) * 0.22f, 0.5f + std::sin(a) * 0.22f, 0.5f + std::cos(a) * 0.44f,
                       0.5f + std::sin(a) * 0.44f, 0.05f, {255, 230, 120});
            }
            p.Disc(0.5f, 0.5f, 0.24f, {255, 210, 80});
            p.Disc(0.46f, 0.46f, 0.13f, {255, 252, 220});
            break;
        case SkillIcon::Peanuts:
            for (auto [cx, cy, a] : {std::tuple{0.36f, 0.42f, 0.6f}, std::tuple{0.62f, 0.62f, -0.5f}}) {
                // The offset from the nut's middle to each lobe, turned by its tilt; the smaller
                // disc between them forms the waist.
                const float ca = std::cos(a) * 0.14f, sa = std::sin(a) * 0.14f;
                p.Disc(cx - ca, cy - sa, 0.15f, {210, 170, 110});
                p.Disc(cx + ca, cy + sa, 0.15f, {210, 170, 110});
                p.Disc(cx, cy, 0.11f, {210, 170, 110});
                p.Line(cx - ca * 0.5f, cy - sa * 0.5f - 0.05f, cx + ca * 0.5f, cy + sa * 0.5f - 0.05f, 0.02f,
                       {160, 120, 70});
            }
            break;
        case SkillIcon::Animal: {
            const Col fur{150, 100, 60};
            // The ears go first, so that the head overlaps their inner sides.
            p.Disc(0.20f, 0.36f, 0.13f, fur);
            p.Disc(0.80f, 0.36f, 0.13f, fur);
            p.Disc(0.20f, 0.36f, 0.07f, kSkin);
            p.Disc(0.80f, 0.36f, 0.07f, kSkin);
            p.Disc(0.5f, 0.48f, 0.32f, fur);
            p.Ellipse(0.5f, 0.58f, 0.22f, 0.20f, kSkin);
            p.Disc(0.40f, 0.46f, 0.05f, kInk);
            p.Disc(0.60f, 0.46f, 0.05f, kInk);
            p.Disc(0.5f, 0.62f, 0.04f, kDarkWood);
            break;
        }
        case SkillIcon::Eye:
            p.Ellipse(0.5f, 0.5f, 0.44f, 0.26f, kWhite);
            p.Disc(0.5f, 0.5f, 0.18f, {60, 120, 200});
            p.Disc(0.5f, 0.5f, 0.08f, kInk);
            p.Disc(0.45f, 0.44f, 0.04f, kWhite);
            break;
        case SkillIcon::Flame:
            p.Line(0.06f, 0.86f, 0.50f, 0.86f, 0.08f, {50, 44, 40});
            p.Poly({{0.50f, 0.92f}, {0.30f, 0.66f}, {0.48f, 0.10f}, {0.76f, 0.56f}, {0.70f, 0.92f}}, {240, 110, 30});
            p.Poly({{0.52f, 0.90f}, {0.42f, 0.70f}, {0.54f, 0.40f}, {0.64f, 0.70f}}, {255, 220, 90});
            break;
        case SkillIcon::HandCart:
            p.Line(0.04f, 0.88f, 0.96f, 0.88f, 0.04f, kDarkSteel);
            p.Rect(0.12f, 0.50f, 0.88f, 0.68f, kWood);
            p.Disc(0.28f, 0.76f, 0.10f, kDarkSteel);
            p.Disc(0.72f, 0.76f, 0.10f, kDarkSteel);
            p.Line(0.5f, 0.50f, 0.5f, 0.30f, 0.06f, kDarkSteel);
            p.Line(0.22f, 0.18f, 0.78f, 0.42f, 0.06f, kSteel);
            break;
        case SkillIcon::Barrel: Barrel(p, 0.10f); break;
        case SkillIcon::Roll:
            // Runs clockwise over the top, from just above the left side to just above the right,
            // where the arrowhead follows.
            p.Arc(0.5f, 0.56f, 0.32f, 0.10f, 3.3f, 6.1f, kWhite);
            p.Poly({{0.72f, 0.40f}, {0.96f, 0.52f}, {0.76f, 0.70f}}, kWhite);
            break;
        case SkillIcon::Record:
            p.Disc(0.5f, 0.5f, 0.42f, kWhite);
            p.Disc(0.5f, 0.5f, 0.30f, {220, 30, 30});
            break;
        case SkillIcon::Squad:
            // The outer two come first, so the larger middle figure stands in front of their
            // shoulders.
            Head(p, 0.22f, 0.40f, 0.13f, {84, 96, 80});
            Head(p, 0.78f, 0.40f, 0.13f, {128, 64, 128});
            Head(p, 0.50f, 0.30f, 0.15f, {64, 110, 56});
            break;
        case SkillIcon::Lock:
            // Each entry is a corner and the signs that point from it towards the middle: from x =
            // 0.92 with -1 the stroke runs to 0.66.
            for (auto [x, y, sx, sy] : {std::tuple{0.08f, 0.08f, 1.0f, 1.0f}, std::tuple{0.92f, 0.08f, -1.0f, 1.0f},
                                        std::tuple{0.08f, 0.92f, 1.0f, -1.0f}, std::tuple{0.92f, 0.92f, -1.0f, -1.0f}}) {
                p.Line(x, y, x + sx * 0.26f, y, 0.07f, kBrass);
                p.Line(x, y, x, y + sy * 0.26f, 0.07f, kBrass);
            }
            p.Disc(0.5f, 0.5f, 0.08f, kRed);
            break;
        case SkillIcon::TakeBack:
            Knife(p, 0.12f, 0.90f, 0.62f, 0.40f);
            p.Line(0.80f, 0.90f, 0.80f, 0.22f, 0.07f, {120, 230, 90});
            p.Poly({{0.66f, 0.30f}, {0.80f, 0.06f}, {0.94f, 0.30f}}, {120, 230, 90});
            break;
        case SkillIcon::Hand: {
            // A riding glove of tan leather, lit from the left: each finger
            // and the thumb a shaded stroke under a lit one set left of it.
            const Col leather{214, 160, 92};
            // The last entry is the thumb.
            const struct {
                float x0, y0, x1, y1;
            } fingers[] = {{0.34f, 0.54f, 0.30f, 0.18f}, {0.46f, 0.50f, 0.45f, 0.08f},
                           {0.58f, 0.50f, 0.61f, 0.12f}, {0.69f, 0.56f, 0.76f, 0.27f},
                           {0.34f, 0.72f, 0.11f, 0.50f}};
            p.Rect(0.30f, 0.80f, 0.76f, 0.98f, Lit(leather, 0.55f));
            p.Ellipse(0.52f, 0.66f, 0.23f, 0.19f, Lit(leather, 0.72f));
            p.Ellipse(0.50f, 0.65f, 0.20f, 0.16f, leather);
            for (const auto& f : fingers) {
                p.Line(f.x0, f.y0, f.x1, f.y1, 0.12f, Lit(leather, 0.72f));
                // On an upright finger this leaves about 0.035 of shade on the right and 0.005 on
                // the left. Both strokes of a finger are done before the next one starts, so its
                // shade falls on the finger before it.
                p.Line(f.x0 - 0.015f, f.y0, f.x1 - 0.015f, f.y1 + 0.01f, 0.08f, Lit(leather, 1.15f));
            }
            p.Line(0.32f, 0.84f, 0.74f, 0.84f, 0.03f, Lit(leather, 0.85f));
            break;
        }
    }
    return p.Finish(dim);
}

}  // namespace skill_icons

IconImage PaintSkillIcon(SkillIcon icon, int size, bool dim) { return skill_icons::Paint(icon, size, dim); }
