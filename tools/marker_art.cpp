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
// hovered: 111 over a squad member, 116 over a body to carry, 252 over a
// body Pellam can heal. Blended parts are painted in the shadow key, which
// the level turns into its shadow colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "PictureDescriptionWriter.h"
#include "PictureSixteenWriter.h"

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

// An ellipse ring on the ground, 2:1 like the ground's projection.
PictureSixteenWriter Ring(uint16_t w, uint16_t h, float thickness, uint16_t colour) {
    PictureSixteenWriter picture = Blank(w, h);
    const float a = w / 2.0f, b = h / 2.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - a) / a, dy = (y + 0.5f - b) / b;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r <= 1.0f && r >= 1.0f - thickness) picture.Pixels()[y * w + x] = colour;
        }
    return picture;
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
// and a drop shadow: 111 a ring with four ticks (a squad member), 116 a
// hand-like hook lifting a bar (a body to carry), 252 a red cross on a
// white disc (a body to heal).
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
    } else if (id == 116) {
        for (int x = 3; x < 20; ++x)
            for (int y = 15; y < 18; ++y) set(x, y);
        for (int y = 3; y < 15; ++y)
            for (int x = 10; x < 13; ++x) set(x, y);
        for (int x = 6; x < 17; ++x) set(x, 3), set(x, 4);
    } else {
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = x + 0.5f - 11.0f, dy = y + 0.5f - 11.0f;
                if (dx * dx + dy * dy <= 10.0f * 10.0f) set(x, y);
            }
    }
    const uint16_t colour = id == 111   ? PictureSixteenWriter::Rgb565(165, 255, 82)
                            : id == 116 ? PictureSixteenWriter::Rgb565(230, 200, 120)
                                        : PictureSixteenWriter::Rgb565(250, 250, 250);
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
    const PictureSixteenWriter opacity = Ring(48, 24, 0.3f, 0xFFFF);
    const PictureSixteenWriter colour = Ring(48, 24, 0.3f, PictureSixteenWriter::Rgb565(90, 230, 90));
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
    writer.Line("collection 94 " + writer.Save(Ring(32, 16, 0.35f, kShadow), "ground_mark"));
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
    row(219, 5, "puff_cart", [](int f) { return Puff(16, f); });
    row(220, 5, "puff_horse", [](int f) { return Puff(12, f); });
    row(222, 5, "puff_walk", [](int f) { return Puff(8, f); });
    row(260, 4, "lock", Lock);
    row(200, 5, "rain", Rain);
    for (int id : {111, 116, 252})
        writer.Line("cursor " + std::to_string(id) + " flags=2 hotspot=11,11 " +
                    writer.Save(CharacterCursor(id), "cursor_" + std::to_string(id)));
    if (!writer.Finish("interface.txt", std::string(base.begin(), base.end()) +
                                            "\n# The level's ground marks and marker icons, painted by marker_art.\n")) {
        std::fprintf(stderr, "marker_art: cannot write %s\n", (folder / "interface.txt").string().c_str());
        return 1;
    }
    return 0;
}
