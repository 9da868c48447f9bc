// marker_art: paints the level's ground marks (the selection mark, the
// watch beacon) and adds their records to a resource description.
//   marker_art OUT_DIR BASE_DESCRIPTION
// writes OUT_DIR/*.16 and OUT_DIR/interface.txt: the base description
// followed by collection 81 (the selection mark: its opacity picture, then
// its colour picture), collection 82 (the gunpowder trail's flame, four
// flickering frames), collections 83 to 93 (the beacon: 84 to 93 for 0 to
// 9 watchers, 83 for ten or more, each a short pulsing row), the ground
// mark of a move order (94) and the marker icons: impacts (97), stars in
// five strengths (106 to 102), the 40 order icons (109, frame 30 the aiming
// overlay), puffs of carts, horses and walkers (219, 220, 222) and the lock
// on a followed actor (260), and the five 64 x 64 rain tiles of a
// thunderstorm (collection 200); and the pointers a character asks for when
// hovered: 111 over a squad member, 116 (an open hand) over a body to
// carry or a thing to take up or use, 252 over a body Pellam can heal; the pointers of the ground, lifts and doors: 112
// no way and 182 with the modifier key, 181 the arrow with the modifier,
// 114 a ladder, 140 and 141 a lock Pellam can or cannot pick, 154 and 171
// an open and a locked door with the listening gauge (eleven frames),
// 155 to 157 and 172 to 174 an open and a locked building holding
// civilians, villains or nobody, 205 and 206 a forbidden door and one a
// special authorisation opens; Ysolde's mirror reflecting (165) and
// blocked (175); over a horse, 256 mount it, 187 lead it behind one's own
// horse and 253 Brannock's knife at it; each skill's aiming pointer (32 x 32,
// a reticle on the spot aimed at with the skill's icon: green in reach, red
// and struck through out of it), the recorded and the rolling shot (207,
// 208), the skill that acts where clicked (164), the watch's seven duration
// steps (147-153), the view mode (115), the follow lock (258), the powder
// trail (132), the hand cart (144), the knife to take back (179) and Lirae's
// barrel (254). Blended parts are painted in the shadow key, which the level
// turns into its shadow colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "PictureDescriptionWriter.h"
#include "PictureSixteenWriter.h"
#include "SkillIcons.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kKey = 0x07C0;     // transparent in resource pictures
constexpr uint16_t kShadow = 0x001F;  // blended at the marker's strength

// 3 x 5 digits, rows top to bottom, '#' set.
const char* const kDigits[10] = {"####.##.##.####", ".#.##..#..#.###", "###..#####..###", "###..####..####",
                                 "#.##.####..#..#", "####..###..####", "####..####.####", "###..#..#..#..#",
                                 "####.#####.####", "####.####..####"};

PictureSixteenWriter Blank(uint16_t w, uint16_t h) {
    PictureSixteenWriter picture(w, h);
    for (uint16_t& p : picture.Pixels()) p = kKey;
    return picture;
}

// An ellipse ring on the ground, 2:1 like the ground's projection, whose
// band has edges of another colour on both sides (`edge` the colour of the
// edges, `band` of the middle): a bright band edged in dark reads on any
// ground.
PictureSixteenWriter EdgedRing(uint16_t w, uint16_t h, float thickness, uint16_t edge, uint16_t band) {
    PictureSixteenWriter picture = Blank(w, h);
    const float a = w / 2.0f, b = h / 2.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - a) / a, dy = (y + 0.5f - b) / b;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 1.0f || r < 1.0f - thickness) continue;
            const float within = (1.0f - r) / thickness;  // 0 at the outside, 1 at the inside
            picture.Pixels()[y * w + x] = within < 0.25f || within > 0.8f ? edge : band;
        }
    return picture;
}

// An ellipse ring on the ground, 2:1 like the ground's projection.
PictureSixteenWriter Ring(uint16_t w, uint16_t h, float thickness, uint16_t colour) {
    return EdgedRing(w, h, thickness, colour, colour);
}

void Digit(PictureSixteenWriter& picture, int digit, int cx, int cy, int scale, uint16_t colour) {
    const uint16_t w = picture.Width();
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column) {
            if (kDigits[digit][row * 3 + column] != '#') continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const int x = cx - 3 * scale / 2 + column * scale + dx;
                    const int y = cy - 5 * scale / 2 + row * scale + dy;
                    if (x >= 0 && y >= 0 && x < w && y < picture.Height()) picture.Pixels()[y * w + x] = colour;
                }
        }
}

// A beacon frame: a post over a ground ring, the count on its flag; the
// flag's brightness pulses with the frame.
PictureSixteenWriter Beacon(int count, int frame) {
    constexpr uint16_t w = 32, h = 48;
    PictureSixteenWriter picture = Blank(w, h);
    const uint8_t glow = static_cast<uint8_t>(160 + 30 * frame);
    const uint16_t flag = PictureSixteenWriter::Rgb565(glow, count == 0 ? glow : 60, 40);
    const uint16_t post = PictureSixteenWriter::Rgb565(90, 70, 50);
    for (int y = 6; y < 44; ++y) picture.Pixels()[y * w + 15] = picture.Pixels()[y * w + 16] = post;
    for (int y = 4; y < 20; ++y)
        for (int x = 17; x < 30; ++x) picture.Pixels()[y * w + x] = flag;
    if (count < 10) Digit(picture, count, 23, 12, 2, 0x0000);
    else {
        Digit(picture, 1, 20, 12, 1, 0x0000);
        Digit(picture, 0, 25, 12, 1, 0x0000);
    }
    const PictureSixteenWriter ring = Ring(w, 10, 0.35f, PictureSixteenWriter::Rgb565(240, 200, 60));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < w; ++x)
            if (ring.Pixels()[y * w + x] != kKey) picture.Pixels()[(38 + y) * w + x] = ring.Pixels()[y * w + x];
    return picture;
}

// A flame frame of the burning gunpowder trail: a teardrop whose tip
// sways with the frame, yellow at the heart and red at the rim.
PictureSixteenWriter Flame(int frame) {
    constexpr uint16_t w = 16, h = 20;
    PictureSixteenWriter picture = Blank(w, h);
    const float sway = 1.5f * std::sin(frame * 1.6f);
    for (int y = 0; y < h; ++y) {
        const float t = static_cast<float>(y) / (h - 1);  // 0 at the tip, 1 at the base
        const float half = 6.0f * std::sqrt(t) * (1.2f - 0.5f * t);
        const float centre = w / 2.0f + sway * (1.0f - t);
        for (int x = 0; x < w; ++x) {
            const float d = std::fabs(x + 0.5f - centre);
            if (d > half) continue;
            const float heart = half > 0.0f ? 1.0f - d / half : 0.0f;
            picture.Pixels()[y * w + x] =
                PictureSixteenWriter::Rgb565(255, static_cast<uint8_t>(80 + 170 * heart * t), static_cast<uint8_t>(40 * heart));
        }
    }
    return picture;
}

// A filled disc of radius r at (cx, cy).
void Disc(PictureSixteenWriter& picture, float cx, float cy, float r, uint16_t colour) {
    const uint16_t w = picture.Width();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r) picture.Pixels()[y * w + x] = colour;
        }
}

// An impact: a burst growing over six frames.
PictureSixteenWriter Impact(int frame) {
    PictureSixteenWriter picture = Blank(12, 12);
    const uint16_t spark = PictureSixteenWriter::Rgb565(250, 220 - 25 * frame, 80);
    for (int i = 0; i <= frame; ++i) {
        const int r = 1 + i;
        for (int k = -r; k <= r; ++k) {
            picture.Pixels()[6 * 12 + std::clamp(6 + k, 0, 11)] = spark;
            picture.Pixels()[std::clamp(6 + k, 0, 11) * 12 + 6] = spark;
        }
    }
    return picture;
}

// Stars over a head: `count` stars around an ellipse, turning with the frame.
PictureSixteenWriter Stars(int count, int frame) {
    PictureSixteenWriter picture = Blank(24, 12);
    for (int i = 0; i < count; ++i) {
        const float angle = 6.2831853f * (static_cast<float>(i) / count + frame / 16.0f);
        Disc(picture, 12 + 9 * std::cos(angle), 6 + 3.5f * std::sin(angle), 1.6f, PictureSixteenWriter::Rgb565(250, 240, 60));
    }
    return picture;
}

// An order icon: a blended plate with the icon's number; frame 30 is the
// aiming overlay, a ring with a cross.
PictureSixteenWriter OrderIcon(int icon) {
    PictureSixteenWriter picture = Blank(20, 14);
    if (icon == 30) {
        picture = Ring(20, 14, 0.2f, PictureSixteenWriter::Rgb565(250, 60, 60));
        for (int x = 4; x < 16; ++x) picture.Pixels()[7 * 20 + x] = PictureSixteenWriter::Rgb565(250, 60, 60);
        return picture;
    }
    for (uint16_t& p : picture.Pixels()) p = kShadow;
    Digit(picture, icon / 10, 6, 7, 2, 0xFFFF);
    Digit(picture, icon % 10, 14, 7, 2, 0xFFFF);
    return picture;
}

// A puff of dust growing and thinning out.
PictureSixteenWriter Puff(int size, int frame) {
    PictureSixteenWriter picture = Blank(static_cast<uint16_t>(size), static_cast<uint16_t>(size));
    Disc(picture, size / 2.0f, size / 2.0f, 2.0f + frame * (size / 2.0f - 2.0f) / 4.0f, kShadow);
    return picture;
}

// A cart's puff, a vehicle's smoke: three billows of soot swelling as it
// rises, thinning out to nothing (every other pixel gone in the last
// frames). The puff is blended by its own blue channel inverted, so soot
// is painted with little blue: dense and dark at the billows' cores, paler
// and thinner at their rims, lit from the upper left and greying as it
// rises.
PictureSixteenWriter SmokePuff(int frame) {
    PictureSixteenWriter picture = Blank(16, 16);
    const float grow = frame / 4.0f;
    const struct {
        float x, y, r;
    } billows[] = {{8, 10 - 3 * grow, 3 + 3 * grow},
                   {5 + grow, 8 - 4 * grow, 2 + 2.5f * grow},
                   {11 - grow, 7 - 4 * grow, 2 + 2 * grow}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The depth into the nearest billow (1 at a core, 0 at a rim)
            // and the light on it, from the upper left.
            float depth = -1.0f, light = 0.0f;
            for (const auto& b : billows) {
                const float dx = x + 0.5f - b.x, dy = y + 0.5f - b.y;
                const float d = 1.0f - std::sqrt(dx * dx + dy * dy) / b.r;
                if (d > depth) {
                    depth = d;
                    light = std::clamp(-(dx + dy) / (2.0f * b.r), -0.5f, 0.5f);
                }
            }
            if (depth < 0.0f) continue;
            const float pale = std::clamp(0.55f - 0.55f * depth + 0.1f * grow + 0.2f * light, 0.0f, 0.85f);
            const uint8_t r = static_cast<uint8_t>(52 + 140 * pale), g = static_cast<uint8_t>(48 + 136 * pale);
            const uint8_t blue = static_cast<uint8_t>(40 + 150 * pale);
            picture.Pixels()[y * 16 + x] = PictureSixteenWriter::Rgb565(r, g, blue);
        }
    if (frame >= 3)
        for (int y = 0; y < 16; ++y)
            for (int x = (y + frame) % 2; x < 16; x += 2) picture.Pixels()[y * 16 + x] = kKey;
    return picture;
}

// The lock on a followed actor: a ring that pulses.
PictureSixteenWriter Lock(int frame) {
    return Ring(32, 16, 0.2f + 0.05f * frame, PictureSixteenWriter::Rgb565(90, 200, 250));
}

}  // namespace

// Slanted streaks of falling rain; each variant scatters them differently,
// so tiles that change picture every other tick look like falling drops.
PictureSixteenWriter Rain(int variant) {
    PictureSixteenWriter picture = Blank(64, 64);
    uint32_t seed = 2654435761u * static_cast<uint32_t>(variant + 1);
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % range;
    };
    const uint16_t drop = PictureSixteenWriter::Rgb565(170, 190, 215);
    for (int streak = 0; streak < 14; ++streak) {
        const int x0 = static_cast<int>(next(64)), y0 = static_cast<int>(next(64));
        const int length = 5 + static_cast<int>(next(6));
        for (int i = 0; i < length; ++i) {
            const int x = (x0 - i / 3 + 64) % 64, y = (y0 + i) % 64;
            picture.Pixels()[static_cast<size_t>(y) * 64 + x] = drop;
        }
    }
    return picture;
}

// The pointers over a character, 24 x 24 with the hot spot in the middle
// and a drop shadow: 111 a ring with four ticks (a squad member), 252 a
// red cross on a white disc (a body to heal).
PictureSixteenWriter CharacterCursor(int id) {
    constexpr uint16_t w = 24;
    PictureSixteenWriter picture = Blank(w, w);
    PictureSixteenWriter shape = Blank(w, w);
    const uint16_t ink = 0x0001;  // any colour but the key: a shape's pixel
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < w) shape.Pixels()[y * w + x] = ink;
    };
    if (id == 111) {
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = x + 0.5f - 11.0f, dy = y + 0.5f - 11.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (r <= 8.0f && r >= 6.0f) set(x, y);
            }
        for (int k = 0; k < 4; ++k) {
            set(11, k);
            set(11, 21 - k);
            set(k, 11);
            set(21 - k, 11);
        }
    } else {
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = x + 0.5f - 11.0f, dy = y + 0.5f - 11.0f;
                if (dx * dx + dy * dy <= 10.0f * 10.0f) set(x, y);
            }
    }
    const uint16_t colour =
        id == 111 ? PictureSixteenWriter::Rgb565(165, 255, 82) : PictureSixteenWriter::Rgb565(250, 250, 250);
    // The shadow first, two pixels down and right; the shape over it.
    for (int y = 0; y + 2 < w; ++y)
        for (int x = 0; x + 2 < w; ++x)
            if (shape.Pixels()[y * w + x] != kKey) picture.Pixels()[(y + 2) * w + x + 2] = kShadow;
    for (int i = 0; i < w * w; ++i)
        if (shape.Pixels()[i] != kKey) picture.Pixels()[i] = colour;
    if (id == 252) {
        const uint16_t red = PictureSixteenWriter::Rgb565(220, 30, 30);
        for (int y = 5; y < 18; ++y)
            for (int x = 9; x < 14; ++x) picture.Pixels()[y * w + x] = picture.Pixels()[x * w + y] = red;
    }
    return picture;
}


// The pointers of the ground and of doors, 24 x 24 with a drop shadow (the
// aiming pointers 32 x 32): strokes of a colour each, painted in order over
// the shadow of them all.
class PointerPainter {
public:
    explicit PointerPainter(int size = 24) : mSize(size), mPicture(Blank(static_cast<uint16_t>(size), static_cast<uint16_t>(size))), mShape(static_cast<size_t>(size) * size, 0) {}

    int Size() const { return mSize; }
    void Colour(uint16_t colour) { mColour = colour; }
    void Dot(int x, int y) {
        if (x < 0 || y < 0 || x >= mSize || y >= mSize) return;
        mShape[y * mSize + x] = 1;
        mPicture.Pixels()[y * mSize + x] = mColour;
    }
    void Rect(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Dot(x, y);
    }
    // A line `thick` pixels wide.
    void Line(float x0, float y0, float x1, float y1, float thick) {
        for (int y = 0; y < mSize; ++y)
            for (int x = 0; x < mSize; ++x) {
                const float px = x + 0.5f, py = y + 0.5f, dx = x1 - x0, dy = y1 - y0;
                const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                const float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
                if (ex * ex + ey * ey <= thick * thick / 4.0f) Dot(x, y);
            }
    }
    void Ring(float cx, float cy, float inner, float outer) {
        for (int y = 0; y < mSize; ++y)
            for (int x = 0; x < mSize; ++x) {
                const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, r = std::sqrt(dx * dx + dy * dy);
                if (r >= inner && r <= outer) Dot(x, y);
            }
    }
    // An icon with its top left corner at (x0, y0): the pixels it covers
    // at least half.
    void Icon(const IconImage& icon, int x0, int y0) {
        for (int y = 0; y < icon.Size(); ++y)
            for (int x = 0; x < icon.Size(); ++x) {
                const IconPixel& pixel = icon.At(x, y);
                if (pixel.a < 0.5f) continue;
                const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
                uint16_t colour = PictureSixteenWriter::Rgb565(byte(pixel.r), byte(pixel.g), byte(pixel.b));
                if (colour == kKey || colour == kShadow) colour ^= 0x0800;
                Colour(colour);
                Dot(x0 + x, y0 + y);
            }
    }
    // The shadow two pixels down and right, under every stroke.
    PictureSixteenWriter Finish() const {
        PictureSixteenWriter picture = mPicture;
        for (int y = 0; y + 2 < mSize; ++y)
            for (int x = 0; x + 2 < mSize; ++x) {
                const int below = (y + 2) * mSize + x + 2;
                if (mShape[y * mSize + x] && !mShape[below]) picture.Pixels()[below] = kShadow;
            }
        return picture;
    }

private:
    int mSize;
    PictureSixteenWriter mPicture;
    std::vector<uint8_t> mShape;
    uint16_t mColour = 0xFFFF;
};

const uint16_t kPointerRed = PictureSixteenWriter::Rgb565(220, 40, 30);
const uint16_t kPointerGreen = PictureSixteenWriter::Rgb565(90, 210, 80);
const uint16_t kPointerWood = PictureSixteenWriter::Rgb565(150, 95, 45);
const uint16_t kPointerBrass = PictureSixteenWriter::Rgb565(230, 190, 80);
const uint16_t kPointerWhite = PictureSixteenWriter::Rgb565(245, 245, 235);

// The little plus of the modifier key, bottom right.
void ModifierBadge(PointerPainter& p) {
    p.Colour(kPointerWhite);
    p.Rect(18, 15, 19, 22);
    p.Rect(15, 18, 22, 19);
}

// A no-way sign: a red ring crossed by a bar.
PictureSixteenWriter NoWay(bool modifier) {
    PointerPainter p;
    p.Colour(kPointerRed);
    p.Ring(11, 11, 6.5f, 9.5f);
    p.Line(5.5f, 16.5f, 16.5f, 5.5f, 3.0f);
    if (modifier) ModifierBadge(p);
    return p.Finish();
}

// The plain arrow, hot spot at its tip (1, 1), with the modifier's plus.
PictureSixteenWriter ArrowWithModifier() {
    PointerPainter p;
    p.Colour(kPointerBrass);
    for (int y = 1; y <= 16; ++y) p.Rect(1, y, 1 + (y - 1) * 2 / 3, y);
    p.Line(5, 12, 9, 20, 3.0f);
    ModifierBadge(p);
    return p.Finish();
}

// A ladder with an arrow up and down beside it.
PictureSixteenWriter Ladder() {
    PointerPainter p;
    p.Colour(kPointerWood);
    p.Rect(5, 1, 6, 22);
    p.Rect(13, 1, 14, 22);
    for (int y = 3; y < 22; y += 4) p.Rect(7, y, 12, y);
    p.Colour(kPointerWhite);
    p.Rect(19, 4, 19, 19);
    p.Line(19.5f, 2, 16.5f, 6, 1.5f);
    p.Line(19.5f, 2, 22.5f, 6, 1.5f);
    p.Line(19.5f, 21, 16.5f, 17, 1.5f);
    p.Line(19.5f, 21, 22.5f, 17, 1.5f);
    return p.Finish();
}

// Ysolde's mirror: a silver hand mirror on its handle; reflecting, with
// rays of light from its glass; blocked, dull and crossed out.
PictureSixteenWriter HandMirror(bool reflecting) {
    PointerPainter p;
    p.Colour(kPointerWood);
    p.Line(8, 15, 3, 21, 3.0f);
    p.Colour(PictureSixteenWriter::Rgb565(170, 170, 180));
    p.Ring(11, 11, 4.5f, 6.0f);
    p.Colour(reflecting ? PictureSixteenWriter::Rgb565(235, 245, 255) : PictureSixteenWriter::Rgb565(90, 95, 110));
    p.Ring(11, 11, 0.0f, 4.5f);
    if (reflecting) {
        p.Colour(PictureSixteenWriter::Rgb565(255, 236, 120));
        p.Line(17, 5, 22, 1, 1.5f);
        p.Line(18, 9, 23, 8, 1.5f);
        p.Line(14, 4, 16, 0, 1.5f);
        p.Colour(kPointerWhite);
        p.Rect(9, 8, 10, 9);
    } else {
        p.Colour(kPointerRed);
        p.Line(15, 15, 22, 22, 2.5f);
        p.Line(22, 15, 15, 22, 2.5f);
    }
    return p.Finish();
}

// A padlock whose body's top left corner is (x, y + 4).
void Padlock(PointerPainter& p, int x, int y, uint16_t colour) {
    p.Colour(colour);
    p.Ring(x + 4.0f, y + 4.0f, 2.0f, 3.5f);
    p.Rect(x, y + 4, x + 8, y + 10);
    p.Colour(0x0000);
    p.Rect(x + 4, y + 6, x + 4, y + 8);
}

// A door in its frame; `gauge` tenths of the listening bar under it (-1 none).
void DoorShape(PointerPainter& p, int gauge) {
    p.Colour(kPointerWood);
    p.Rect(5, 1, 15, 17);
    p.Colour(PictureSixteenWriter::Rgb565(90, 55, 25));
    p.Rect(5, 1, 5, 17);
    p.Rect(15, 1, 15, 17);
    p.Rect(5, 1, 15, 1);
    p.Colour(kPointerBrass);
    p.Rect(12, 9, 13, 10);
    if (gauge < 0) return;
    p.Colour(PictureSixteenWriter::Rgb565(60, 60, 60));
    p.Rect(1, 20, 22, 22);
    p.Colour(kPointerGreen);
    if (gauge > 0) p.Rect(2, 21, 1 + gauge * 2, 21);
}

// A door whose gauge fills frame by frame: the listening progress picks
// the frame.
PictureSixteenWriter ListeningDoor(bool locked, int gauge) {
    PointerPainter p;
    DoorShape(p, gauge);
    if (locked) Padlock(p, 14, 8, kPointerBrass);
    return p.Finish();
}

// A lock and a pick: green when Pellam can pick it, red crossed when not.
PictureSixteenWriter PickLock(bool pickable) {
    PointerPainter p;
    Padlock(p, 4, 4, kPointerBrass);
    p.Colour(PictureSixteenWriter::Rgb565(200, 200, 210));
    p.Line(12, 12, 21, 21, 1.5f);
    p.Line(21, 21, 22, 18, 1.5f);
    if (pickable) {
        p.Colour(kPointerGreen);
        p.Ring(17, 6, 3.0f, 4.5f);
    } else {
        p.Colour(kPointerRed);
        p.Line(14, 2, 21, 9, 2.0f);
        p.Line(21, 2, 14, 9, 2.0f);
    }
    return p.Finish();
}

// A door barred (forbidden) or with a green key (a special authorisation).
PictureSixteenWriter SpecialDoor(bool authorised) {
    PointerPainter p;
    DoorShape(p, -1);
    if (authorised) {
        p.Colour(kPointerGreen);
        p.Ring(17, 16, 1.5f, 3.5f);
        p.Line(13.5f, 16, 7, 16, 2.0f);
        p.Rect(8, 17, 8, 19);
        p.Rect(10, 17, 10, 18);
    } else {
        p.Colour(kPointerRed);
        p.Line(3, 3, 18, 18, 3.0f);
        p.Line(18, 3, 3, 18, 3.0f);
    }
    return p.Finish();
}

// A house with who is inside: 0 villains (a red figure), 1 civilians (a
// blue one), 2 nobody (an empty doorway); padlocked when locked.
PictureSixteenWriter Occupants(int kind, bool locked) {
    PointerPainter p;
    p.Colour(kPointerWood);
    for (int y = 1; y <= 8; ++y) p.Rect(11 - y, y, 11 + y, y);
    p.Colour(PictureSixteenWriter::Rgb565(200, 180, 150));
    p.Rect(4, 9, 18, 21);
    if (kind == 2) {
        p.Colour(PictureSixteenWriter::Rgb565(40, 30, 20));
        p.Rect(8, 12, 14, 21);
    } else {
        p.Colour(kind == 0 ? kPointerRed : PictureSixteenWriter::Rgb565(60, 110, 230));
        p.Ring(11, 12, 0.0f, 2.5f);
        p.Rect(9, 15, 13, 19);
        p.Rect(9, 20, 10, 21);
        p.Rect(12, 20, 13, 21);
    }
    if (locked) Padlock(p, 14, 12, kPointerBrass);
    return p.Finish();
}

// --- the pointers over a horse -----------------------------------------------

const uint16_t kHorseIron = PictureSixteenWriter::Rgb565(200, 205, 215);
const uint16_t kHorseNail = PictureSixteenWriter::Rgb565(60, 60, 70);

// A horseshoe, open at the bottom, with its nail holes.
void Horseshoe(PointerPainter& p, float cx, float cy, float inner, float outer, uint16_t colour) {
    p.Colour(colour);
    for (int y = 0; y < p.Size(); ++y)
        for (int x = 0; x < p.Size(); ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, r = std::sqrt(dx * dx + dy * dy);
            // The heels stop short of closing the shoe.
            if (r >= inner && r <= outer && !(dy > inner * 0.55f && std::fabs(dx) < inner)) p.Dot(x, y);
        }
    p.Colour(kHorseNail);
    for (const float a : {-2.4f, -1.6f, -0.8f, 0.0f, 0.8f, 1.6f, 2.4f}) {
        const float r = (inner + outer) / 2.0f;
        p.Dot(static_cast<int>(cx + r * std::sin(a)), static_cast<int>(cy - r * std::cos(a)));
    }
}

// 256: mount the horse; 187: lead it behind one's own (the shoe and an
// arrow); 253: Brannock's knife at a horse without its load (the blade
// over a loop of rope).
PictureSixteenWriter HorsePointer(int id) {
    PointerPainter p;
    if (id == 256) {
        Horseshoe(p, 11.5f, 11.0f, 5.5f, 9.0f, kPointerBrass);
    } else if (id == 187) {
        Horseshoe(p, 8.5f, 9.0f, 4.0f, 6.8f, kHorseIron);
        p.Colour(kPointerGreen);
        p.Line(9.0f, 19.0f, 19.0f, 19.0f, 2.5f);
        p.Line(15.0f, 15.5f, 20.0f, 19.0f, 2.5f);
        p.Line(15.0f, 22.5f, 20.0f, 19.0f, 2.5f);
    } else {
        p.Colour(kPointerWood);
        p.Ring(14.0f, 15.0f, 3.5f, 5.5f);
        p.Line(14.0f, 20.0f, 10.0f, 23.0f, 2.0f);
        p.Colour(kHorseIron);
        p.Line(3.0f, 3.0f, 13.0f, 13.0f, 3.0f);
        p.Colour(kPointerWood);
        p.Line(13.0f, 13.0f, 17.0f, 17.0f, 3.5f);
    }
    return p.Finish();
}

// --- the aiming pointers -------------------------------------------------------

const uint16_t kAimInReach = PictureSixteenWriter::Rgb565(130, 235, 90);
const uint16_t kAimOutOfReach = PictureSixteenWriter::Rgb565(235, 60, 40);
const uint16_t kAimOutline = PictureSixteenWriter::Rgb565(20, 16, 12);

// The reticle round the hot spot (15, 15) of a 32 x 32 pointer: a ring with
// four ticks in `colour` over a dark outline, a dot on the spot itself.
void Reticle(PointerPainter& p, uint16_t colour) {
    p.Colour(kAimOutline);
    p.Ring(15.5f, 15.5f, 4.0f, 8.0f);
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        p.Line(15.5f + dx * 7.0f, 15.5f + dy * 7.0f, 15.5f + dx * 12.5f, 15.5f + dy * 12.5f, 3.5f);
    p.Colour(colour);
    p.Ring(15.5f, 15.5f, 5.0f, 7.0f);
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        p.Line(15.5f + dx * 8.0f, 15.5f + dy * 8.0f, 15.5f + dx * 12.0f, 15.5f + dy * 12.0f, 1.5f);
    p.Rect(15, 15, 15, 15);
}

// A skill's aiming pointer: the reticle on the spot aimed at, green with
// the skill's icon in colour when the target is in reach, red, struck
// through and with the icon faded when it is not.
PictureSixteenWriter AimPointer(SkillIcon icon, bool inReach) {
    PointerPainter p(32);
    Reticle(p, inReach ? kAimInReach : kAimOutOfReach);
    if (!inReach) {
        p.Colour(kAimOutline);
        p.Line(9.0f, 22.0f, 22.0f, 9.0f, 4.0f);
        p.Colour(kAimOutOfReach);
        p.Line(9.5f, 21.5f, 21.5f, 9.5f, 2.0f);
    }
    p.Icon(PaintSkillIcon(icon, 14, !inReach), 18, 18);
    return p.Finish();
}

// The same reticle in another colour, with a badge icon: a shot recorded
// as a quick action (orange, a red dot), a shot after a roll aside (the
// curved arrow).
PictureSixteenWriter BadgedReticle(uint16_t colour, SkillIcon badge) {
    PointerPainter p(32);
    Reticle(p, colour);
    p.Icon(PaintSkillIcon(badge, 14), 18, 18);
    return p.Finish();
}

// A pointer that is the icon alone, centred on the hot spot (11, 11).
PictureSixteenWriter IconPointer(SkillIcon icon) {
    PointerPainter p;
    p.Icon(PaintSkillIcon(icon, 22), 0, 0);
    return p.Finish();
}

// The skill that acts where it is clicked: the brass arrow, tip at (1, 1),
// with a spark beside it.
PictureSixteenWriter SkillArrow() {
    PointerPainter p;
    p.Colour(kPointerBrass);
    for (int y = 1; y <= 16; ++y) p.Rect(1, y, 1 + (y - 1) * 2 / 3, y);
    p.Line(5, 12, 9, 20, 3.0f);
    p.Colour(PictureSixteenWriter::Rgb565(255, 240, 150));
    p.Line(17.0f, 9.0f, 17.0f, 21.0f, 2.0f);
    p.Line(11.0f, 15.0f, 23.0f, 15.0f, 2.0f);
    p.Line(13.0f, 11.0f, 21.0f, 19.0f, 1.2f);
    p.Line(21.0f, 11.0f, 13.0f, 19.0f, 1.2f);
    return p.Finish();
}

// The watch's duration at step 0 to 6: the pocket watch with the step's
// digit beside it; the longer the wait, the more of its rim is lit.
PictureSixteenWriter WatchStep(int step) {
    PointerPainter p;
    p.Icon(PaintSkillIcon(SkillIcon::Watch, 18), 0, 2);
    p.Colour(kPointerGreen);
    for (int i = 0; i <= step; ++i) {
        const float a = -1.5708f + i * 6.2832f / 7.0f;
        p.Rect(9 + static_cast<int>(std::lround(std::cos(a) * 10.0f)), 12 + static_cast<int>(std::lround(std::sin(a) * 10.0f)),
               9 + static_cast<int>(std::lround(std::cos(a) * 10.0f)), 12 + static_cast<int>(std::lround(std::sin(a) * 10.0f)));
    }
    const char* glyph = kDigits[step];
    p.Colour(kAimOutline);
    p.Rect(15, 11, 23, 23);
    p.Colour(kPointerWhite);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            if (glyph[row * 3 + column] == '#') p.Rect(16 + column * 2, 12 + row * 2, 17 + column * 2, 13 + row * 2);
    return p.Finish();
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: marker_art OUT_DIR BASE_DESCRIPTION\n");
        return 2;
    }
    const fs::path folder = argv[1];
    Bytes base;
    std::string error;
    if (!ReadFileBytes(argv[2], base, &error)) {
        std::fprintf(stderr, "marker_art: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    PictureDescriptionWriter writer(folder, "marker_art");

    // The selection mark: the opacity picture (white where it shows), then
    // the colour picture, the same size.
    // A bright green band edged in black, to be seen at once on the night's
    // dark ground as on a lit one.
    const PictureSixteenWriter opacity = Ring(48, 24, 0.36f, 0xFFFF);
    const PictureSixteenWriter colour = EdgedRing(48, 24, 0.36f, PictureSixteenWriter::Rgb565(8, 28, 8),
                                                  PictureSixteenWriter::Rgb565(150, 255, 120));
    writer.Line("collection 81 " + writer.Save(opacity, "selection_opacity") + " " +
                writer.Save(colour, "selection_colour"));

    std::string flame = "collection 82";
    for (int frame = 0; frame < 4; ++frame) flame += " " + writer.Save(Flame(frame), "powder_flame_" + std::to_string(frame));
    writer.Line(flame);

    for (int count = 0; count <= 10; ++count) {
        const uint32_t id = count < 10 ? 84 + count : 83;
        std::string line = "collection " + std::to_string(id);
        for (int frame = 0; frame < 3; ++frame)
            line += " " + writer.Save(Beacon(count, frame),
                                      "beacon_" + std::to_string(count) + "_" + std::to_string(frame));
        writer.Line(line);
    }
    // The move order's mark: a bright yellow band between two blended dark
    // edges, which fade with it.
    writer.Line("collection 94 " +
                writer.Save(EdgedRing(32, 16, 0.45f, kShadow, PictureSixteenWriter::Rgb565(255, 226, 90)), "ground_mark"));
    const auto row = [&](uint32_t id, int frames, const std::string& name, auto paint) {
        std::string line = "collection " + std::to_string(id);
        for (int frame = 0; frame < frames; ++frame)
            line += " " + writer.Save(paint(frame), name + "_" + std::to_string(frame));
        writer.Line(line);
    };
    row(97, 6, "impact", Impact);
    for (int strength = 1; strength <= 5; ++strength)
        row(107 - strength, 4, "stars_" + std::to_string(strength), [&](int f) { return Stars(strength, f); });
    row(109, 40, "order", OrderIcon);
    row(219, 5, "puff_cart", [](int f) { return SmokePuff(f); });
    row(220, 5, "puff_horse", [](int f) { return Puff(12, f); });
    row(222, 5, "puff_walk", [](int f) { return Puff(8, f); });
    row(260, 4, "lock", Lock);
    row(200, 5, "rain", Rain);
    for (int id : {111, 252})
        writer.Line("cursor " + std::to_string(id) + " flags=2 hotspot=11,11 " +
                    writer.Save(CharacterCursor(id), "cursor_" + std::to_string(id)));
    // The pointers of the ground, lifts and doors.
    const auto pointer = [&](int id, const std::string& hotspot, const PictureSixteenWriter& picture) {
        writer.Line("cursor " + std::to_string(id) + " flags=2 hotspot=" + hotspot + " " +
                    writer.Save(picture, "cursor_" + std::to_string(id)));
    };
    pointer(112, "11,11", NoWay(false));
    pointer(182, "11,11", NoWay(true));
    pointer(181, "1,1", ArrowWithModifier());
    pointer(114, "11,11", Ladder());
    pointer(140, "11,11", PickLock(true));
    pointer(141, "11,11", PickLock(false));
    // Ysolde's mirror: reflecting at the spot, or blocked (out of reach, in
    // a shadow, the light's path cut).
    pointer(165, "11,11", HandMirror(true));
    pointer(175, "11,11", HandMirror(false));
    // Over a horse: mount it, lead it behind one's own, Brannock's knife.
    for (const int id : {256, 187, 253}) pointer(id, "11,11", HorsePointer(id));
    pointer(205, "11,11", SpecialDoor(false));
    pointer(206, "11,11", SpecialDoor(true));
    // By the occupants: villains, civilians, nobody.
    const int open[3] = {156, 155, 157}, locked[3] = {173, 172, 174};
    for (int kind = 0; kind < 3; ++kind) {
        pointer(open[kind], "11,11", Occupants(kind, false));
        pointer(locked[kind], "11,11", Occupants(kind, true));
    }
    // The skills' aiming pointers, in reach and out of it.
    const struct {
        int inReach, outOfReach;
        SkillIcon icon;
    } aims[] = {
        {113, 176, SkillIcon::Colt},     {117, 180, SkillIcon::Rifle},   {118, 119, SkillIcon::Keg},
        {120, 121, SkillIcon::Card},     {122, 123, SkillIcon::Lumina},  {124, 125, SkillIcon::Fist},
        {126, 127, SkillIcon::Snake},    {128, 129, SkillIcon::Peanuts}, {130, 131, SkillIcon::Knife},
        {134, 135, SkillIcon::Dynamite}, {136, 137, SkillIcon::ScareCrow}, {138, 139, SkillIcon::Watch},
        {142, 143, SkillIcon::Boot},     {145, 146, SkillIcon::Tequila}, {160, 161, SkillIcon::Heal},
        {162, 163, SkillIcon::Flask},    {166, 167, SkillIcon::Stone},   {168, 169, SkillIcon::Animal},
        {177, 178, SkillIcon::ThrowingKnife}, {183, 184, SkillIcon::Rope},
    };
    for (const auto& aim : aims) {
        pointer(aim.inReach, "15,15", AimPointer(aim.icon, true));
        pointer(aim.outOfReach, "15,15", AimPointer(aim.icon, false));
    }
    pointer(207, "15,15", BadgedReticle(PictureSixteenWriter::Rgb565(250, 160, 60), SkillIcon::Record));
    pointer(208, "15,15", BadgedReticle(kAimInReach, SkillIcon::Roll));
    pointer(164, "1,1", SkillArrow());
    for (int step = 0; step <= 6; ++step) pointer(147 + step, "9,12", WatchStep(step));
    // The view mode, the follow lock, the powder trail, the hand cart,
    // Brannock's knife to take back and Lirae's barrel.
    pointer(115, "11,11", IconPointer(SkillIcon::Eye));
    pointer(258, "11,11", IconPointer(SkillIcon::Lock));
    pointer(132, "11,11", IconPointer(SkillIcon::Flame));
    pointer(144, "11,11", IconPointer(SkillIcon::HandCart));
    pointer(179, "11,11", IconPointer(SkillIcon::TakeBack));
    pointer(254, "11,11", IconPointer(SkillIcon::Barrel));
    // Over a body to carry or a thing to use or take up (the Gatling gun,
    // a supply): an open hand.
    pointer(116, "11,11", IconPointer(SkillIcon::Hand));
    // The door pointers carry the listening gauge: eleven frames, a tenth
    // more of the bar each.
    for (const int id : {154, 171}) {
        std::string line = "cursor " + std::to_string(id) + " flags=2 hotspot=11,11 framelength=20";
        for (int gauge = 0; gauge <= 10; ++gauge)
            line += " " + writer.Save(ListeningDoor(id == 171, gauge),
                                      "cursor_" + std::to_string(id) + "_" + std::to_string(gauge));
        writer.Line(line);
    }
    if (!writer.Finish("interface.txt", std::string(base.begin(), base.end()) +
                                            "\n# The level's ground marks and marker icons, painted by marker_art.\n")) {
        std::fprintf(stderr, "marker_art: cannot write %s\n", (folder / "interface.txt").string().c_str());
        return 1;
    }
    return 0;
}
