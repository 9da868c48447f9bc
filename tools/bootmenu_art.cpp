// bootmenu_art: authors the boot menu's fifteen pictures and the start-up
// sound into a data folder.
//   bootmenu_art OUT_DIR [FONT_DIR]
// writes OUT_DIR/bootmenu/*.png and OUT_DIR/data/sounds/fx_1023.wav. Text is
// drawn with the DejaVu fonts (FONT_DIR, default the system's folder).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "PngWriter.h"
#include "ShapeCoverage.h"
#include "TrueTypeText.h"
#include "WavWriter.h"

namespace {

// The colour channels run from 0 to 255 but alpha from 0 to 1. Three values in braces give an
// opaque colour.
struct Colour {
    float r, g, b, a = 1.0f;
};

// t = 0 gives x and t = 1 gives y, alpha included. t is not clamped, so the callers keep it in
// that range. Halfway between reds of 84 and 214 lies 149.
Colour Mix(Colour x, Colour y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Clamps first, because a value outside 0 to 255 would not survive the cast to a byte.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

// Straight-alpha "over" of one colour with extra coverage onto a pixel.
void Blend(PngImage& image, int x, int y, Colour c, float coverage = 1.0f) {
    // Pixels outside the picture are dropped, so text and shadows may run over an edge without a
    // check by the caller.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    // Leaving here also means that outA below is above zero.
    if (a <= 0.0f) return;
    uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
    // A picture with three channels counts as opaque, which makes outA 1 and the formula a plain
    // mix.
    const float da = image.channels == 4 ? p[3] / 255.0f : 1.0f;
    const float outA = a + da * (1.0f - a);
    // Weights both colours by their alpha and divides by the resulting alpha, so the stored colour
    // stays unpremultiplied. White at 0.5 on a fully transparent pixel gives outA 0.5 and 255 *
    // 0.5 / 0.5 = 255: the empty pixel does not darken it.
    auto channel = [&](int i, float src) {
        const float dst = p[i];
        p[i] = ToByte(outA > 0.0f ? (src * a + dst * da * (1.0f - a)) / outA : 0.0f);
    };
    channel(0, c.r);
    channel(1, c.g);
    channel(2, c.b);
    if (image.channels == 4) p[3] = ToByte(outA * 255.0f);
}

// Replaces the pixel, alpha too, instead of mixing. There is no bounds check, so x and y must lie
// inside the picture; the callers loop over its own size.
void Set(PngImage& image, int x, int y, Colour c) {
    uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    if (image.channels == 4) p[3] = ToByte(c.a * 255.0f);
}

// x1 and y1 are exclusive, and the rectangle is cut to the picture: a grain two pixels wide at
// column 1919 of 1920 fills one column. Going through Blend lets a colour with alpha tint what is
// already there.
void FillRect(PngImage& image, int x0, int y0, int x1, int y1, Colour c) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) Blend(image, x, y, c);
}

// A rounded plate with a vertical gradient and a border of `border` pixels.
void Plate(PngImage& image, int x0, int y0, int x1, int y1, float radius, Colour top, Colour bottom, Colour edge,
           float border) {
    for (int y = y0; y < y1; ++y) {
        // The first row gets t = 0 and the last t = 1, as 129 / 129 for a plate 130 high. The max
        // keeps a plate of a single row from dividing by zero.
        const Colour fill = Mix(top, bottom, static_cast<float>(y - y0) / std::max(1, y1 - y0 - 1));
        for (int x = x0; x < x1; ++x) {
            const float outer = RoundRectCoverage(x, y, x0, y0, x1, y1, radius);
            if (outer <= 0.0f) continue;
            // The same shape drawn in by the border on each side. Where it covers fully, the edge
            // weight outer * (1 - inner) is 0; between the two outlines it equals outer.
            const float inner = RoundRectCoverage(x, y, x0 + border, y0 + border, x1 - border, y1 - border,
                                                  std::max(0.0f, radius - border));
            Blend(image, x, y, fill, outer);
            // Goes over the fill. A fill with alpha 0 is skipped by Blend, so such a plate becomes
            // a bare ring; Frame and the inner line in Button depend on that.
            Blend(image, x, y, edge, outer * (1.0f - inner));
        }
    }
}

class Font {
public:
    // Prints the reason itself, so main just has to stop when this returns false.
    bool Load(const std::string& path) {
        std::string error;
        if (!mText.Load(path, &error)) {
            std::fprintf(stderr, "bootmenu_art: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    // Rounds up to whole pixels, so centred text can sit up to half a pixel left of its exact
    // place.
    int Width(const std::string& text, float size) const {
        return static_cast<int>(std::ceil(mText.Width(text, size)));
    }

    // Draws `text` with its baseline at `baseline`, starting at `left`.
    void Draw(PngImage& image, const std::string& text, float size, float left, int baseline, Colour c) const {
        // Coverage comes back per pixel as 0 to 255. Scaled to 0 to 1 it multiplies the colour's
        // alpha, which gives the glyphs smooth edges.
        mText.Draw(text, size, left, baseline,
                   [&](int x, int y, unsigned char coverage) { Blend(image, x, y, c, coverage / 255.0f); });
    }

    // Centred on `centre`, with a soft dark shadow for legibility.
    void DrawCentred(PngImage& image, const std::string& text, float size, int centre, int baseline, Colour c,
                     float shadow = 2.0f) const {
        const float left = centre - Width(text, size) / 2.0f;
        // The shadow is drawn first so that the text covers it. It is moved right and down by the
        // same setting, and 0 leaves it out.
        if (shadow > 0.0f) Draw(image, text, size, left + shadow, baseline + static_cast<int>(shadow), {0, 0, 0, 0.6f});
        Draw(image, text, size, left, baseline, c);
    }

private:
    TrueTypeText mText;
};

// The four faces must be loaded before a picture is drawn; main returns early if one of them
// fails.
struct Fonts {
    Font serifBold, serif, sansBold, sans;
};

// Deterministic noise so every build authors the same pictures.
struct Random {
    uint32_t state;
    float Next() {
        // Unsigned arithmetic wraps at 2^32, and that wrap is the generator's modulus.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits and divides by 2^24, so the result is at least 0 and below 1. A
        // float holds 24 bits exactly, so nothing rounds up to 1.
        return (state >> 8) / 16777216.0f;
    }
};

// Height of a mountain ridge at x: layered sines with a pass cut into it.
float Ridge(float x, float base, float amplitude, float seed, float passX, float passDepth, float passWidth) {
    float h = base;
    // Rows count downwards, so subtracting raises the ridge. The three weights add up to 1, which
    // keeps the waves within amplitude of base.
    h -= amplitude * (0.55f * std::sin(x * 0.0041f + seed) + 0.30f * std::sin(x * 0.0113f + seed * 2.1f) +
                      0.15f * std::sin(x * 0.0297f + seed * 3.7f));
    const float d = (x - passX) / passWidth;
    // Adding lowers the line again: by the full passDepth at passX, and by about 0.37 of it at
    // passWidth to either side.
    h += passDepth * std::exp(-d * d);
    return h;
}

// Paints from back to front: sky, ridges, ash, title, panels, labels. The steps draw over each
// other, so their order decides what stays visible.
PngImage Background(const Fonts& fonts) {
    const int W = 1920, H = 1080;
    PngImage image(W, H, 3);
    const Colour skyTop{18, 14, 30}, skyMid{84, 40, 52}, horizon{214, 116, 60};
    const Colour glow{255, 176, 96};
    const float passX = 1380.0f;
    for (int y = 0; y < H; ++y) {
        // t reaches 0.65 at row 416, where the sky has become skyMid, and 1 at row 640. From there
        // down the min holds the horizon colour.
        const float t = static_cast<float>(y) / 640.0f;
        Colour sky = t < 0.65f ? Mix(skyTop, skyMid, t / 0.65f) : Mix(skyMid, horizon, std::min(1.0f, (t - 0.65f) / 0.35f));
        for (int x = 0; x < W; ++x) {
            const float dx = (x - passX) / 520.0f, dy = (y - 660.0f) / 300.0f;
            // An oval glow centred on (1380, 660). There g is 1 and 55 per cent of the glow colour
            // is mixed in; outwards it fades smoothly.
            const float g = std::exp(-(dx * dx + dy * dy) * 1.6f);
            Set(image, x, y, Mix(sky, glow, g * 0.55f));
        }
    }
    // Three ridges, far to near, darker as they come closer.
    struct Layer {
        float base, amplitude, seed, depth;
        Colour colour;
    };
    const Layer layers[] = {
        {560, 120, 0.7f, 150, {96, 52, 62}},
        {700, 150, 2.3f, 120, {54, 32, 44}},
        {860, 110, 4.1f, 60, {26, 18, 26}},
    };
    for (const Layer& layer : layers) {
        for (int x = 0; x < W; ++x) {
            // The three ridges share passX, so their cuts line up into one pass.
            const float top = Ridge(static_cast<float>(x), layer.base, layer.amplitude, layer.seed, passX, layer.depth, 180.0f);
            // The row that holds the ridge line is covered just by the part below the line: top =
            // 500.25 gives row 500 a coverage of 0.75. This smooths the edge against the layer
            // behind.
            for (int y = std::max(0, static_cast<int>(top)); y < H; ++y)
                Blend(image, x, y, layer.colour, y == static_cast<int>(top) ? 1.0f - (top - std::floor(top)) : 1.0f);
        }
    }
    // Drifting ash and a few embers.
    Random random{20240611u};
    for (int i = 0; i < 1400; ++i) {
        // The order of the Next calls is part of the picture. Ash takes one number more than an
        // ember, for its alpha, so an added or moved call shifts every grain after it.
        const int x = static_cast<int>(random.Next() * W), y = static_cast<int>(random.Next() * H);
        const bool ember = random.Next() < 0.08f;
        const Colour c = ember ? Colour{255, 150, 60, 0.85f} : Colour{200, 190, 185, 0.25f + 0.35f * random.Next()};
        const int size = random.Next() < 0.2f ? 2 : 1;
        FillRect(image, x, y, x + size, y + size, c);
    }
    // Title over the pass.
    fonts.serifBold.DrawCentred(image, "VARDELLO", 150, 1430, 250, {244, 206, 140}, 4);
    fonts.serif.DrawCentred(image, "Ashes of the Pass", 64, 1430, 340, {236, 214, 180}, 3);

    // Darkened panels behind the two editions and their language flags.
    const Colour shade{10, 8, 12, 0.55f};
    // The same shade at top and bottom gives a flat plate, and its alpha of 0.55 lets the
    // landscape show through.
    Plate(image, 140, 134, 940, 344, 18, shade, shade, {200, 150, 90, 0.6f}, 2);
    Plate(image, 196, 352, 1010, 598, 18, shade, shade, {200, 150, 90, 0.6f}, 2);
    fonts.sans.DrawCentred(image, "Demo language", 21, 846, 220, {236, 214, 180}, 1);
    fonts.sans.DrawCentred(image, "Language", 21, 284, 418, {236, 214, 180}, 1);

    fonts.sans.DrawCentred(image, "Left Alt + Return switches between window and full screen", 20, 1500, 1050,
                           {200, 180, 160}, 1);
    return image;
}

struct ButtonStyle {
    Colour top, bottom, edge, text, subtext;
};

const ButtonStyle kUnselected{{84, 60, 44}, {44, 30, 24}, {160, 118, 74}, {232, 212, 176}, {196, 176, 146}};
const ButtonStyle kSelected{{176, 96, 44}, {104, 48, 22}, {255, 214, 120}, {255, 246, 214}, {255, 226, 176}};

PngImage Button(int width, int height, const ButtonStyle& style, const Font& bigFont,
                const std::string& title, float titleSize, const Font* smallFont, const std::string& subtitle,
                float subtitleSize) {
    // Plate leaves the corners outside its rounding untouched, so the picture needs an alpha
    // channel for them.
    PngImage image(width, height, 4);
    Plate(image, 0, 0, width, height, 16, style.top, style.bottom, style.edge, 4);
    // A thin inner line gives the plate some depth.
    Plate(image, 8, 8, width - 8, height - 8, 10, {0, 0, 0, 0}, {0, 0, 0, 0}, {style.edge.r, style.edge.g, style.edge.b, 0.35f}, 1);
    const int centre = width / 2;
    // Without a small font the button has one line of text, and the subtitle and its size are not
    // read.
    if (smallFont != nullptr) {
        // For a button 130 high the two baselines fall on rows 67 and 104.
        bigFont.DrawCentred(image, title, titleSize, centre, static_cast<int>(height * 0.52f), style.text, 2);
        smallFont->DrawCentred(image, subtitle, subtitleSize, centre, static_cast<int>(height * 0.80f), style.subtext, 1);
    } else {
        // The baseline goes below the middle by 0.36 of the text size, which puts capitals about
        // midway: 45 + 14.4 gives row 59 for a button 90 high and text of size 40.
        bigFont.DrawCentred(image, title, titleSize, centre, static_cast<int>(height / 2 + titleSize * 0.36f), style.text, 2);
    }
    return image;
}

// Resamples a picture to `width` columns (linear, on premultiplied alpha).
PngImage StretchWidth(const PngImage& source, int width) {
    PngImage out(width, source.height, source.channels);
    const int c = source.channels;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < width; ++x) {
            // Maps pixel centres to pixel centres. From 600 to 640 columns, x = 320 gives 320.5 *
            // 0.9375 - 0.5 = 299.97, so nearly the whole weight goes to column 300. The two ends
            // come out at -0.03 and 599.03 and are clamped into the row.
            const float sx = std::clamp((x + 0.5f) * source.width / width - 0.5f, 0.0f, source.width - 1.0f);
            // In the last column the right neighbour would lie past the row, so the column is its
            // own neighbour.
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, source.width - 1);
            const float t = sx - x0;
            const uint8_t* p0 = &source.pixels[(static_cast<size_t>(y) * source.width + x0) * c];
            const uint8_t* p1 = &source.pixels[(static_cast<size_t>(y) * source.width + x1) * c];
            const float a0 = c == 4 ? p0[3] / 255.0f : 1.0f, a1 = c == 4 ? p1[3] / 255.0f : 1.0f;
            const float a = a0 + (a1 - a0) * t;
            uint8_t* q = &out.pixels[(static_cast<size_t>(y) * width + x) * c];
            // Mixes colours weighted by alpha, then divides the alpha out again. Halfway between
            // an opaque 200 and a fully transparent 0 this gives 100 / 0.5 = 200, so empty pixels
            // do not darken the rounded edges. Alpha 0 has no colour to recover and gets 0.
            for (int i = 0; i < 3; ++i) q[i] = ToByte(a > 0.0f ? (p0[i] * a0 + (p1[i] * a1 - p0[i] * a0) * t) / a : 0.0f);
            if (c == 4) q[3] = ToByte(a * 255.0f);
        }
    return out;
}

// Flags: 56 x 48, the flag above and its two-letter code below.
enum class Stripes { Horizontal, Vertical };

// The number beside a colour is the band's share of the flag, not a size in pixels.
void StripedFlag(PngImage& image, Stripes direction, const std::vector<std::pair<Colour, int>>& bands) {
    const int x0 = 4, y0 = 3, w = 48, h = 30;
    int total = 0;
    for (const auto& band : bands) total += band.second;
    int start = 0;
    for (const auto& band : bands) {
        // Bounds come from the running sum and not from rounded widths, so the bands meet without
        // gaps and the last one ends on the flag's edge. Shares of 1, 2 and 1 over 30 rows give
        // the bounds 0, 7, 22 and 30.
        const int end = start + band.second;
        if (direction == Stripes::Horizontal)
            FillRect(image, x0, y0 + h * start / total, x0 + w, y0 + h * end / total, band.first);
        else
            FillRect(image, x0 + w * start / total, y0, x0 + w * end / total, y0 + h, band.first);
        start = end;
    }
}

// index must be 0 to 5, as it also picks the two-letter code. Its order is tied to the file names
// in main, so a new flag has to be added in both places.
PngImage Flag(int index, const Font& font) {
    PngImage image(56, 48, 4);
    const Colour white{246, 246, 246}, red{206, 32, 40}, blue{0, 70, 160}, green{0, 146, 70};
    const Colour black{20, 20, 20}, gold{255, 204, 0}, yellow{250, 196, 0}, rusRed{213, 43, 30}, rusBlue{0, 57, 166};
    // One pixel larger on each side than the 48 x 30 field painted over it, which leaves a thin
    // rim.
    FillRect(image, 3, 2, 53, 34, {16, 12, 10});  // dark outline
    switch (index) {
        case 0:  // English: red cross on white
            FillRect(image, 4, 3, 52, 33, white);
            // Columns 24 to 32 are centred on 28 and rows 14 to 22 on 18, the middle of the field.
            FillRect(image, 24, 3, 32, 33, red);
            FillRect(image, 4, 14, 52, 22, red);
            break;
        case 1: StripedFlag(image, Stripes::Vertical, {{{0, 85, 164}, 1}, {white, 1}, {{239, 65, 53}, 1}}); break;
        case 2: StripedFlag(image, Stripes::Horizontal, {{black, 1}, {{221, 0, 0}, 1}, {gold, 1}}); break;
        case 3: StripedFlag(image, Stripes::Horizontal, {{{170, 21, 27}, 1}, {yellow, 2}, {{170, 21, 27}, 1}}); break;
        case 4: StripedFlag(image, Stripes::Vertical, {{green, 1}, {white, 1}, {{206, 43, 55}, 1}}); break;
        default: StripedFlag(image, Stripes::Horizontal, {{white, 1}, {rusBlue, 1}, {rusRed, 1}}); break;
    }
    (void)blue;
    static const char* const codes[] = {"EN", "FR", "DE", "ES", "IT", "RU"};
    font.DrawCentred(image, codes[index], 12, 28, 46, {250, 240, 220}, 1);
    return image;
}

// The frame over the selected flag: a gold ring with a dark rim, open inside.
PngImage Frame() {
    PngImage image(56, 48, 4);
    // The dark ring goes down first. The gold one, set in by a pixel, then covers its inner part
    // and leaves one dark pixel outside.
    Plate(image, 0, 0, 56, 48, 7, {0, 0, 0, 0}, {0, 0, 0, 0}, {20, 12, 6, 0.9f}, 4);
    Plate(image, 1, 1, 55, 47, 6, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 208, 90}, 3);
    return image;
}

// The cursor: 50 x 50 with its hot spot in the middle, an arrow pointing up
// and left. The keyed green is see-through.
PngImage Cursor() {
    PngImage image(50, 50, 4);
    const Colour key{0, 248, 0};
    // Set and not Blend is used for the whole cursor: an edge pixel mixed with the green would no
    // longer equal the key and would stay visible as a fringe.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) Set(image, x, y, key);
    // Arrow outline in local coordinates from the tip at (25, 25).
    auto inside = [](int dx, int dy, int grow) {
        if (dx < -grow || dy < -grow) return false;
        // The head widens along the diagonal down to row 8, where dx may reach 8, and narrows
        // again to 4 at row 16. A grow of 1 loosens the limits for the outline.
        const bool head = dy <= 16 + grow && dx <= dy + grow && dx * 2 <= 24 - dy + grow * 3;
        const bool tail = dx >= 5 - grow && dx <= 12 + grow && dy >= 10 - grow && dy <= 22 + grow && dy - dx >= 2 - grow &&
                          dy - dx <= 12 + grow;
        return head || tail;
    };
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const int dx = x - 25, dy = y - 25;
            // The body is tested first so the outline cannot overwrite it. The outline also takes
            // the grown shape moved one pixel right and one down, which makes it thicker on those
            // sides.
            if (inside(dx, dy, 0))
                Set(image, x, y, {250, 238, 210});
            else if (inside(dx, dy, 1) || inside(dx - 1, dy, 1) || inside(dx, dy - 1, 1))
                Set(image, x, y, {20, 14, 10});
        }
    return image;
}

// The start-up sound: a short two-note bell chime, stereo, 44.1 kHz.
std::vector<int16_t> Chime(int rate) {
    const float seconds = 1.4f;
    const int frames = static_cast<int>(rate * seconds);
    // Two values per frame, left before right; main passes the matching channel count to the
    // writer.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    struct Note {
        float start, frequency, pan;
    };
    // Three strikes that overlap. pan is the right channel's share: 0.35 sends 0.65 to the left
    // and 0.35 to the right.
    const Note notes[] = {{0.0f, 659.25f, 0.35f}, {0.16f, 987.77f, 0.65f}, {0.32f, 1318.5f, 0.5f}};
    const float pi = 3.14159265f;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / rate;
        float left = 0, right = 0;
        for (const Note& note : notes) {
            const float u = t - note.start;
            if (u < 0) continue;
            // Ramps up over 4 ms, because a sudden start would be heard as a click.
            const float attack = std::min(1.0f, u / 0.004f);
            const float envelope = attack * std::exp(-u * 4.2f);
            // A bell: the fundamental with softer, faster-fading partials.
            const float v = std::sin(2 * pi * note.frequency * u) +
                            0.35f * std::exp(-u * 6.0f) * std::sin(2 * pi * note.frequency * 2.0f * u) +
                            0.12f * std::exp(-u * 9.0f) * std::sin(2 * pi * note.frequency * 3.01f * u);
            left += v * envelope * (1.0f - note.pan);
            right += v * envelope * note.pan;
        }
        // Fades to silence over the last 50 ms, since the notes have not quite died away when the
        // samples end.
        const float fadeOut = std::min(1.0f, (seconds - t) / 0.05f);
        // These notes stay below about 19900, so the clamp is a guard: with a higher gain it would
        // keep the cast to 16 bits in range.
        samples[static_cast<size_t>(i) * 2] = static_cast<int16_t>(std::clamp(left * 9000.0f * fadeOut, -32767.0f, 32767.0f));
        samples[static_cast<size_t>(i) * 2 + 1] = static_cast<int16_t>(std::clamp(right * 9000.0f * fadeOut, -32767.0f, 32767.0f));
    }
    return samples;
}

bool Write(const std::string& path, const PngImage& image) {
    std::string error;
    if (WritePng(path, image, &error)) return true;
    std::fprintf(stderr, "bootmenu_art: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage returns 2; a failure to load or write returns 1.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bootmenu_art OUT_DIR [FONT_DIR]\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    const std::string fontDir = std::string(argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu") + "/";

    Fonts fonts;
    // Stops at the first face that fails, before a picture is written.
    if (!fonts.serifBold.Load(fontDir + "DejaVuSerif-Bold.ttf") || !fonts.serif.Load(fontDir + "DejaVuSerif.ttf") ||
        !fonts.sansBold.Load(fontDir + "DejaVuSans-Bold.ttf") || !fonts.sans.Load(fontDir + "DejaVuSans.ttf"))
        return 1;

    const std::string dir = out + "bootmenu/";
    // Once a write has failed, ok stays false and the && also skips drawing the pictures that
    // follow.
    bool ok = Write(dir + "background.png", Background(fonts));
    ok = ok && Write(dir + "cursor.png", Cursor());
    ok = ok && Write(dir + "frame48.png", Frame());
    for (int selected = 0; selected < 2 && ok; ++selected) {
        // Style and file suffix are chosen by the same flag; size and text are the same for both
        // looks.
        const ButtonStyle& style = selected ? kSelected : kUnselected;
        const std::string suffix = selected ? "_selected.png" : "_unselected.png";
        ok = ok && Write(dir + "demo" + suffix,
                         Button(560, 130, style, fonts.sansBold, "PLAY THE DEMO", 44, &fonts.sans, "The first missions", 22));
        // The menu draws the full-game picture 40 pixels narrower than it is,
        // so it is authored 600 wide and stretched to 640.
        ok = ok && Write(dir + "ashen" + suffix, StretchWidth(Button(600, 170, style, fonts.serifBold, "ASHES OF THE PASS",
                                                                     48, &fonts.sans, "Play the full game", 24),
                                                              640));
        ok = ok && Write(dir + "exit" + suffix, Button(300, 90, style, fonts.sansBold, "EXIT", 40, nullptr, "", 0));
    }
    // Must stay in the order of the cases and codes in Flag, which gets the same index.
    static const char* const flags[] = {"unglish48.png", "french48.png",  "german48.png",
                                        "spanish48.png", "italian48.png", "russian48.png"};
    for (int i = 0; i < 6 && ok; ++i) ok = Write(dir + flags[i], Flag(i, fonts.sansBold));
    if (!ok) return 1;

    const int rate = 44100;
    std::string error;
    // Chime and the writer take the same rate, so that the pitch comes out right. The sound is
    // written last, after the pictures have succeeded.
    if (!WavWriter(2, rate).WriteTo(out + "data/sounds/fx_1023.wav", Chime(rate), &error)) {
        std::fprintf(stderr, "bootmenu_art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
