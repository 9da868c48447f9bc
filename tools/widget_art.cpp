// widget_art: paints the pictures of the heads-up display's widgets and
// writes the description from which qlres makes the interface resource
// file.
//   widget_art OUT_DIR [LANGUAGE]
// writes OUT_DIR/*.16 (16-bit pictures) and OUT_DIR/default.txt; then
//   qlres make OUT_DIR/default.txt .../data/interface/default.res
// LANGUAGE "french" paints the words on the widgets in French (the French
// resource file's pictures); the default is English.
// Every state of a widget has its own look (grey disabled, warm at rest,
// bright under the pointer, dark and sunk when pushed), outside corners
// are the colour key so that the pixel hit test follows the shape, and
// labels are drawn in a small pixel font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PictureDescriptionWriter.h"
#include "PictureSixteenWriter.h"
#include "SkillIcons.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    uint8_t r, g, b;
};

constexpr uint16_t kKey = 0x07C0;  // the surfaces' default colour key
constexpr uint16_t kShadowKey = 0x001F;  // drawn at half strength by the shadow renderer

uint16_t Pack(Rgb c) { return PictureSixteenWriter::Rgb565(c.r, c.g, c.b); }
// A painted colour moved off the two keys it might pack to.
uint16_t PackWord(Rgb c) {
    const uint16_t value = Pack(c);
    return value == kKey || value == kShadowKey ? static_cast<uint16_t>(value ^ 0x0800) : value;
}

Rgb Shade(Rgb c, float f) {
    auto channel = [f](uint8_t v) {
        const float out = f >= 1.0f ? v + (255 - v) * (f - 1.0f) : v * f;
        return static_cast<uint8_t>(std::clamp(out, 0.0f, 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// 3 x 5 glyphs, rows top to bottom, '#' set.
const std::map<char, const char*>& Glyphs() {
    static const std::map<char, const char*> glyphs = {
        {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"}, {'2', "###..#####..###"}, {'3', "###..####..####"},
        {'4', "#.##.####..#..#"}, {'5', "####..###..####"}, {'6', "####..####.####"}, {'7', "###..#..#..#..#"},
        {'8', "####.#####.####"}, {'9', "####.####..####"}, {'A', ".#.#.#####.##.#"}, {'B', "##.#.###.#.###."},
        {'C', "####..#..#..###"}, {'D', "##.#.##.##.###."}, {'E', "####..####..###"}, {'F', "####..####..#.."},
        {'G', "####..#.##.####"}, {'H', "#.##.#####.##.#"}, {'I', "###.#..#..#.###"}, {'K', "#.##.###.#.##.#"},
        {'L', "#..#..#..#..###"}, {'M', "#.########.##.#"}, {'N', "##.#.##.##.##.#"}, {'O', "####.##.##.####"},
        {'P', "####.#####..#.."}, {'Q', "####.##.####..#"}, {'R', "##.#.###.#.##.#"}, {'S', "####..###..####"},
        {'T', "###.#..#..#..#."}, {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."}, {'W', "#.##.########.#"},
        {'Y', "#.##.#.#..#..#."}, {'Z', "###..#.#.#..###"}, {'+', "....#.###.#...."}, {'-', "......###......"},
        {'<', "..#.#.#...#...#"}, {'>', "#...#...#.#.#.."}, {'^', ".#.#.#........."}, {'v', "......#.#.#...."},
    };
    return glyphs;
}

// The accented capitals (Latin-1) of the French words: the plain letter
// with its mark, 3 x 2, one row above it.
struct AccentedGlyph {
    char letter;
    const char* mark;
};
const std::map<char, AccentedGlyph>& AccentedGlyphs() {
    static const std::map<char, AccentedGlyph> accented = {
        {'\xC9', {'E', "..#.#."}},  // acute
        {'\xC8', {'E', "#...#."}},  // grave
    };
    return accented;
}

class Canvas {
public:
    Canvas(uint16_t width, uint16_t height) : mPicture(width, height) {
        std::fill(mPicture.Pixels().begin(), mPicture.Pixels().end(), kKey);
    }
    int Width() const { return mPicture.Width(); }
    int Height() const { return mPicture.Height(); }

    void Put(int x, int y, uint16_t value) {
        if (x >= 0 && y >= 0 && x < Width() && y < Height())
            mPicture.Set(static_cast<uint16_t>(x), static_cast<uint16_t>(y), value);
    }
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, Pack(c));
    }
    // A rounded panel with a dark rim and a bevel: light on the top-left
    // edge, dark on the bottom-right, swapped when sunk.
    void Panel(int x0, int y0, int x1, int y1, Rgb face, bool sunk) {
        const Rgb light = Shade(face, 1.45f), dark = Shade(face, 0.55f), rim = Shade(face, 0.3f);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const bool cornerX = x == x0 || x == x1 - 1, cornerY = y == y0 || y == y1 - 1;
                if (cornerX && cornerY) continue;  // rounded: the corner stays transparent
                Rgb c = face;
                if (cornerX || cornerY) c = rim;
                else if (x == x0 + 1 || y == y0 + 1) c = sunk ? dark : light;
                else if (x == x1 - 2 || y == y1 - 2) c = sunk ? light : dark;
                Put(x, y, Pack(c));
            }
    }
    void Disc(int cx, int cy, int radius, uint16_t value) {
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x)
                if (x * x + y * y <= radius * radius) Put(cx + x, cy + y, value);
    }
    // Text in the pixel font at `scale`, centred on (cx, cy).
    void Text(const std::string& text, int cx, int cy, int scale, Rgb c) {
        const int width = static_cast<int>(text.size()) * 4 * scale - scale;
        int x = cx - width / 2;
        const int y = cy - 5 * scale / 2;
        const auto pattern = [&](const char* rows, int height, int top) {
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < 3; ++column)
                    if (rows[row * 3 + column] == '#')
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                Put(x + column * scale + dx, top + row * scale + dy, Pack(c));
        };
        for (char ch : text) {
            const auto accented = AccentedGlyphs().find(ch);
            if (accented != AccentedGlyphs().end()) {
                pattern(accented->second.mark, 2, y - 3 * scale);
                ch = accented->second.letter;
            }
            const auto found = Glyphs().find(ch);
            if (found != Glyphs().end()) pattern(found->second, 5, y);
            x += 4 * scale;
        }
    }
    const PictureSixteenWriter& Picture() const { return mPicture; }
    bool IsKey(int x, int y) const { return mPicture.Pixels()[static_cast<size_t>(y) * Width() + x] == kKey; }
    Rgb Get(int x, int y) const {
        const uint16_t v = mPicture.Pixels()[static_cast<size_t>(y) * Width() + x];
        return {static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31), static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63),
                static_cast<uint8_t>((v & 31) * 255 / 31)};
    }
    // Colour c over the pixel at `alpha`; over the key the colour takes the
    // pixel once it covers at least half of it.
    void Blend(int x, int y, Rgb c, float alpha) {
        if (x < 0 || y < 0 || x >= Width() || y >= Height() || alpha <= 0.0f) return;
        alpha = std::min(alpha, 1.0f);
        if (IsKey(x, y) || mPicture.Pixels()[static_cast<size_t>(y) * Width() + x] == kShadowKey) {
            if (alpha >= 0.5f) Put(x, y, PackWord(c));
            return;
        }
        const Rgb under = Get(x, y);
        const auto mix = [alpha](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>(std::lround(a + (b - a) * alpha));
        };
        Put(x, y, PackWord(Rgb{mix(under.r, c.r), mix(under.g, c.g), mix(under.b, c.b)}));
    }
    // An icon with its top left corner at (x0, y0).
    void Icon(const IconImage& icon, int x0, int y0) {
        for (int y = 0; y < icon.Size(); ++y)
            for (int x = 0; x < icon.Size(); ++x) {
                const IconPixel& p = icon.At(x, y);
                const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
                Blend(x0 + x, y0 + y, Rgb{byte(p.r), byte(p.g), byte(p.b)}, p.a);
            }
    }

private:
    PictureSixteenWriter mPicture;
};

const Rgb kWood{150, 104, 60};
const Rgb kBrass{196, 160, 72};
const Rgb kInk{40, 24, 12};
const Rgb kPaper{236, 222, 186};
const Rgb kGreyFace{120, 116, 108};
const Rgb kBlood{150, 30, 24};
constexpr int kDots = 12;
// The six characters' colours, in the order Brannock, Pellam, Tobin,
// Ysolde, Quintaro, Lirae.
const Rgb kCharacterColours[6] = {{70, 110, 160}, {150, 80, 150}, {90, 140, 70},
                                  {200, 120, 60}, {110, 100, 90}, {60, 150, 150}};

// The words painted on the widgets, as the English art writes them, and
// the French art's for them (Latin-1 capitals); a word without one (a
// name) is the same in French.
const std::map<std::string, std::string>& FrenchWords() {
    static const std::map<std::string, std::string> words = {
        {"MAP", "CARTE"},        {"VIEW", "VUE"},           {"SQUAD", "ESCOUADE"},      {"FISTS", "POINGS"},
        {"KNIFE", "COUTEAU"},    {"THROW", "LANCER"},       {"WATCH", "MONTRE"},        {"RIFLE", "FUSIL"},
        {"BALLOON", "BALLON"},   {"FLASK", "FLASQUE"},      {"HEAL", "SOIGNER"},        {"SCARECROW", "\xC9POUVANTAIL"},
        {"TIE", "LIGOTER"},      {"SNAKE", "SERPENT"},      {"KEG", "TONNEAU"},         {"CARDS", "CARTES"},
        {"CHARM", "CHARME"},     {"MIRROR", "MIROIR"},      {"KICK", "COUP DE PIED"},   {"SIESTA", "SIESTE"},
        {"TURN HIT", "MOULINET"}, {"STONE", "PIERRE"},      {"WHISTLE", "SIFFLET"},     {"PEANUTS", "CACAHU\xC8TES"},
        {"SORREL", "ALEZAN"},
    };
    return words;
}

// The language the words are painted in, chosen on the command line.
bool gFrench = false;

// A word of the English art in the chosen language.
std::string Word(const std::string& english) {
    if (!gFrench) return english;
    const auto found = FrenchWords().find(english);
    return found != FrenchWords().end() ? found->second : english;
}

// The pictures and the description's lines for them.
class Writer : public PictureDescriptionWriter {
public:
    explicit Writer(fs::path folder) : PictureDescriptionWriter(std::move(folder), "widget_art") {}

    std::string Save(const Canvas& canvas, const std::string& name) {
        return PictureDescriptionWriter::Save(canvas.Picture(), name);
    }
    bool Finish() {
        return PictureDescriptionWriter::Finish(
            "default.txt", "# The heads-up display's widget pictures, painted by widget_art.\ncompression zlib\n");
    }
};

// The face of a state: 0 disabled, 1 normal, 2 focused, 3 pushed or on,
// 4 on and focused, 5 on and pushed, 6 on and selected-pushed.
Rgb Face(Rgb base, uint32_t state) {
    switch (state) {
        case 0: return kGreyFace;
        case 2: return Shade(base, 1.3f);
        case 3: return Shade(base, 0.75f);
        case 4: return Shade(base, 1.15f);
        case 5: return Shade(base, 0.9f);
        case 6: return Shade(base, 0.65f);
        default: return base;
    }
}

// A labelled widget of `states` pictures, each w x h.
void Button(Writer& writer, const char* kind, uint32_t id, uint32_t states, int w, int h, Rgb base,
            const std::string& label) {
    std::string line = std::string(kind) + " " + std::to_string(id);
    for (uint32_t state = 0; state < states; ++state) {
        Canvas canvas(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        const bool sunk = state == 3 || state >= 5;
        canvas.Panel(0, 0, w, h, Face(base, state), sunk);
        // Twice the size where the label still fits.
        const int wide = static_cast<int>(label.size()) * 8 - 2;
        const int scale = std::min(w, h) >= 24 && wide <= w - 4 ? 2 : 1;
        const Rgb ink = state == 0 ? Shade(kGreyFace, 0.5f) : kInk;
        canvas.Text(label, w / 2 + (sunk ? 1 : 0), h / 2 + (sunk ? 1 : 0), scale, ink);
        line += " " + std::to_string(state) + "=" +
                writer.Save(canvas, std::string(kind) + "_" + std::to_string(id) + "_" + std::to_string(state));
    }
    writer.Line(line);
}

// The locker's two looks, of the same size and states: with the selection
// marks shown (53) a green ring lies under the "L", as under a selected
// character; with the marks off (54) the ring is a grey broken one.
void LockerButtons(Writer& writer) {
    constexpr int kSize = 22;
    const Rgb green{90, 210, 80};
    for (const uint32_t id : {53u, 54u}) {
        const bool marks = id == 53;
        std::string line = "toggle " + std::to_string(id);
        for (uint32_t state = 0; state < 5; ++state) {
            Canvas canvas(kSize, kSize);
            const bool sunk = state == 3;
            const int shift = sunk ? 1 : 0;
            canvas.Panel(0, 0, kSize, kSize, Face(kBrass, state), sunk);
            const Rgb ink = state == 0 ? Shade(kGreyFace, 0.5f) : kInk;
            canvas.Text("L", 11 + shift, 8 + shift, 1, ink);
            const Rgb ring = state == 0 ? Shade(kGreyFace, 0.7f) : marks ? green : Shade(kGreyFace, 0.85f);
            for (int step = 0; step < 48; ++step) {
                if (!marks && step % 6 >= 3) continue;  // broken: the marks are off
                const float t = static_cast<float>(step) / 48.0f * 6.2831853f;
                const int x = 11 + shift + static_cast<int>(std::lround(6.0f * std::cos(t)));
                const int y = 16 + shift + static_cast<int>(std::lround(2.5f * std::sin(t)));
                canvas.Put(x, y, Pack(ring));
            }
            if (!marks && state != 0)
                for (int d = -4; d <= 4; ++d) canvas.Put(11 + shift + d, 16 + shift - d / 2, Pack(kBlood));
            line += " " + std::to_string(state) + "=" +
                    writer.Save(canvas, "locker_" + std::to_string(id) + "_" + std::to_string(state));
        }
        writer.Line(line);
    }
}

// A round button with a blue drop shadow that the shadow renderer lays at
// half strength over the level.
void ShadowButton(Writer& writer, uint32_t id, const std::string& label, Rgb base) {
    std::string line = "button " + std::to_string(id);
    for (uint32_t state = 0; state < 4; ++state) {
        Canvas canvas(22, 22);
        canvas.Disc(12, 12, 9, kShadowKey);
        canvas.Disc(state == 3 ? 11 : 10, state == 3 ? 11 : 10, 9, Pack(Shade(Face(base, state), 0.3f)));
        canvas.Disc(state == 3 ? 11 : 10, state == 3 ? 11 : 10, 8, Pack(Face(base, state)));
        canvas.Text(label, state == 3 ? 11 : 10, state == 3 ? 11 : 10, 1, kInk);
        line += " " + std::to_string(state) + "=" +
                writer.Save(canvas, "quick_" + std::to_string(id) + "_" + std::to_string(state));
    }
    writer.Line(line);
}

void Plate(Writer& writer, uint32_t id, int w, int h, Rgb face, const std::string& label) {
    Canvas canvas(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    canvas.Panel(0, 0, w, h, face, false);
    if (!label.empty()) canvas.Text(label, w / 2, h / 2, 1, kInk);
    writer.Line("picture " + std::to_string(id) + " " + writer.Save(canvas, "picture_" + std::to_string(id)));
}

// How a character looks on its card: skin, hair and its cut, beard,
// clothes.
struct Likeness {
    Rgb skin, hair, clothes, trim;
    enum Hair { kShort, kBald, kLong, kBun, kCap } cut;
    bool beard, moustache, woman;
    float headWidth;  // half width in pixels
};

// A head-and-shoulders portrait painted into the card's window (x0, y0,
// 36 x 32): lit from the left, hair, eyes, mouth and beard drawn over the
// shaded head. Hurt: a red cast, a bandage and a bruise. Greyed when the
// card is disabled.
void Portrait(Canvas& canvas, int x0, int y0, const Likeness& face, bool hurt, bool grey) {
    constexpr int kW = 36, kH = 32;
    auto finish = [&](Rgb c) {
        if (hurt) c = {static_cast<uint8_t>(std::min(255, c.r * 9 / 10 + 40)), static_cast<uint8_t>(c.g * 6 / 10),
                       static_cast<uint8_t>(c.b * 6 / 10)};
        if (grey) {
            const uint8_t v = static_cast<uint8_t>((c.r * 3 + c.g * 5 + c.b * 2) / 10 / 2 + 70);
            c = {v, v, v};
        }
        return Pack(c);
    };
    const float hx = 18.0f, hy = 14.0f, rw = face.headWidth, rh = face.headWidth * 1.25f;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            // A dusk-blue backdrop, lighter behind the head.
            const float glow = std::max(0.0f, 1.0f - std::hypot(fx - hx, fy - hy) / 22.0f);
            Rgb c = Shade(Rgb{52, 58, 78}, 0.8f + 0.6f * glow);
            // Shoulders and chest.
            const float sx = (fx - hx) / 17.0f, sy = (fy - 37.0f) / 15.0f;
            if (sx * sx + sy * sy < 1.0f) {
                c = Shade(face.clothes, 1.15f - 0.5f * (fx / kW));
                if (std::fabs(fx - hx) < 3.5f && fy > 25) c = Shade(face.trim, 1.0f);  // collar or scarf
            }
            // The neck.
            if (std::fabs(fx - hx) < rw * 0.45f && fy > hy + rh * 0.6f && fy < 27 && !(sx * sx + sy * sy < 1.0f && fy > 26))
                c = Shade(face.skin, 0.7f);
            // Long hair falls behind the shoulders.
            const float u = (fx - hx) / rw, v = (fy - hy) / rh;
            if (face.cut == Likeness::kLong && std::fabs(u) < 1.25f && v > -1.1f && fy < 29 && std::fabs(u) > 0.6f)
                c = Shade(face.hair, 0.8f - 0.15f * u);
            // The head, shaded as a ball lit from the upper left.
            if (u * u + v * v < 1.0f) {
                const float light = 1.05f - 0.35f * u - 0.15f * v;
                c = Shade(face.skin, light);
                if (std::fabs(u) > 0.85f) c = Shade(face.skin, light * 0.8f);
            }
            // Hair on top, by its cut.
            const bool top = u * u + (v + 0.15f) * (v + 0.15f) < 1.08f && v < -0.35f + 0.1f * std::sin(fx * 1.7f);
            switch (face.cut) {
                case Likeness::kShort: if (top) c = Shade(face.hair, 1.0f - 0.3f * u); break;
                case Likeness::kLong:
                    if (top || (u * u + v * v < 1.15f && std::fabs(u) > 0.72f && v < 0.6f)) c = Shade(face.hair, 1.05f - 0.3f * u);
                    break;
                case Likeness::kBun:
                    if (top || std::hypot(fx - hx, fy - (hy - rh - 1.5f)) < 3.5f) c = Shade(face.hair, 1.0f - 0.3f * u);
                    break;
                case Likeness::kCap:
                    if (u * u + (v + 0.1f) * (v + 0.1f) < 1.15f && v < -0.3f) c = Shade(face.trim, 0.95f - 0.3f * u);
                    if (std::fabs(v + 0.3f) < 0.09f && std::fabs(u) < 1.3f) c = Shade(face.trim, 0.6f);  // the brim
                    break;
                case Likeness::kBald:
                    if (u * u + v * v < 1.0f && std::fabs(u) > 0.82f && v > -0.4f && v < 0.1f) c = Shade(face.hair, 0.9f);
                    break;
            }
            // Beard and moustache.
            if (face.beard && u * u + v * v < 1.02f && v > 0.25f) c = Shade(face.hair, 0.95f - 0.25f * u);
            if (face.moustache && std::fabs(u) < 0.5f && std::fabs(v - 0.38f) < 0.08f) c = Shade(face.hair, 0.8f);
            canvas.Put(x0 + x, y0 + y, finish(c));
        }
    // Eyes, brows, nose and mouth.
    const int ex = static_cast<int>(hx), ey = static_cast<int>(hy);
    const int gap = static_cast<int>(face.headWidth * 0.42f + 0.5f);
    for (int side : {-1, 1}) {
        canvas.Put(x0 + ex + side * gap - (side < 0 ? 1 : 0), y0 + ey, finish(Rgb{245, 240, 230}));
        canvas.Put(x0 + ex + side * gap - (side < 0 ? 0 : -1) - (side < 0 ? 0 : 1), y0 + ey, finish(Rgb{30, 26, 30}));
        for (int i = 0; i < 3; ++i)
            canvas.Put(x0 + ex + side * gap - 1 + i, y0 + ey - 2, finish(Shade(face.hair, face.woman ? 0.6f : 0.45f)));
    }
    canvas.Put(x0 + ex, y0 + ey + 2, finish(Shade(face.skin, 0.72f)));
    canvas.Put(x0 + ex + 1, y0 + ey + 3, finish(Shade(face.skin, 0.72f)));
    for (int i = -2; i <= 2; ++i)
        canvas.Put(x0 + ex + i, y0 + ey + 5 + (face.beard ? 0 : 0),
                   finish(face.woman ? Rgb{170, 70, 70} : (face.beard ? Shade(face.hair, 0.4f) : Shade(face.skin, 0.5f))));
    if (hurt) {
        // A bandage round the brow and a bruise under one eye.
        for (int x = ex - static_cast<int>(face.headWidth); x <= ex + static_cast<int>(face.headWidth); ++x)
            for (int y = ey - 5; y <= ey - 4; ++y) canvas.Put(x0 + x, y0 + y, Pack(grey ? Rgb{180, 180, 180} : Rgb{226, 218, 204}));
        canvas.Put(x0 + ex + 3, y0 + ey - 5, Pack(grey ? Rgb{90, 90, 90} : Rgb{190, 20, 20}));
        canvas.Put(x0 + ex + 4, y0 + ey - 4, Pack(grey ? Rgb{90, 90, 90} : Rgb{160, 16, 16}));
        canvas.Put(x0 + ex - gap, y0 + ey + 2, Pack(grey ? Rgb{80, 80, 80} : Rgb{110, 40, 70}));
    }
}

// The squad as on their cards: Brannock, Pellam, Tobin, Ysolde, Quintaro,
// Lirae.
const Likeness& SquadLikeness(int character) {
    static const Likeness squad[6] = {
        // Brannock: broad, bald, a full brown beard, a grey-green coat.
        {{196, 150, 118}, {96, 60, 34}, {84, 96, 80}, {120, 100, 60}, Likeness::kBald, true, false, false, 8.5f},
        // Pellam: lean, a brown cap, a purple scarf.
        {{214, 170, 136}, {70, 48, 30}, {92, 74, 60}, {128, 64, 128}, Likeness::kCap, false, false, false, 7.0f},
        // Tobin: young, fair shaggy hair, a green jacket.
        {{232, 190, 158}, {222, 190, 96}, {64, 110, 56}, {200, 180, 120}, Likeness::kShort, false, false, false, 7.0f},
        // Ysolde: long red hair, a rust-orange dress.
        {{236, 196, 170}, {180, 64, 30}, {170, 92, 44}, {226, 200, 150}, Likeness::kLong, false, false, true, 6.5f},
        // Quintaro: older, grey hair and moustache, dark leather.
        {{170, 120, 88}, {176, 176, 170}, {70, 52, 40}, {150, 130, 100}, Likeness::kShort, false, true, false, 7.5f},
        // Lirae: black hair in a bun, pale, a teal cloak.
        {{238, 214, 196}, {30, 26, 34}, {40, 110, 112}, {190, 200, 190}, Likeness::kBun, false, false, true, 6.5f},
    };
    return squad[character];
}

// The six character buttons (radio buttons over the gauge renderer) and
// the pictures of their lost health: a plate with the character's portrait,
// and the same plate in blood red with the portrait hurt.
void Characters(Writer& writer) {
    const uint32_t ids[6] = {2, 4, 6, 8, 10, 12};
    for (int i = 0; i < 6; ++i) {
        for (uint32_t lost = 0; lost < 2; ++lost) {
            const uint32_t id = ids[i] + lost;
            std::string line = "radio " + std::to_string(id);
            for (uint32_t state = 0; state < 7; ++state) {
                Canvas canvas(48, 56);
                const Rgb base = lost ? Shade(kBlood, 0.9f) : kCharacterColours[i];
                const bool sunk = state == 3 || state >= 5;
                canvas.Panel(0, 0, 48, 56, Face(base, state), sunk);
                canvas.Rect(5, 5, 43, 39, Shade(Face(base, state), 0.35f));  // the portrait's frame
                Portrait(canvas, 6 + (sunk ? 1 : 0), 6 + (sunk ? 1 : 0), SquadLikeness(i), lost != 0, state == 0);
                if (state == 3 || state >= 4) canvas.Rect(6, 44, 42, 48, kBrass);  // selected mark
                line += " " + std::to_string(state) + "=" +
                        writer.Save(canvas, "character_" + std::to_string(id) + "_" + std::to_string(state));
            }
            writer.Line(line);
        }
    }
}

// The skills' icons, in the order of their action buttons' pictures (18 to
// 49): Brannock, Pellam (his second button's two forms: the rifle at 24,
// the balloon at 28), Tobin, Ysolde, Quintaro (the Gatling gun at 44),
// Lirae.
struct ButtonSkill {
    uint32_t picture;
    int character;
    SkillIcon icon;
};
const ButtonSkill kButtonSkills[] = {
    {18, 0, SkillIcon::Colt},  {19, 0, SkillIcon::Fist},     {20, 0, SkillIcon::Knife},
    {21, 0, SkillIcon::ThrowingKnife}, {22, 0, SkillIcon::Watch},
    {23, 1, SkillIcon::Colt},  {24, 1, SkillIcon::Rifle},    {25, 1, SkillIcon::Flask},
    {26, 1, SkillIcon::Heal},  {27, 1, SkillIcon::ScareCrow}, {28, 1, SkillIcon::Balloon},
    {29, 2, SkillIcon::Colt},  {30, 2, SkillIcon::Dynamite}, {31, 2, SkillIcon::Rope},
    {32, 2, SkillIcon::Snake}, {33, 2, SkillIcon::Keg},
    {34, 3, SkillIcon::Colt},  {35, 3, SkillIcon::Card},     {36, 3, SkillIcon::Heart},
    {37, 3, SkillIcon::Mirror}, {38, 3, SkillIcon::Boot},
    {39, 4, SkillIcon::Colt},  {40, 4, SkillIcon::Tequila},  {41, 4, SkillIcon::Siesta},
    {42, 4, SkillIcon::TurnHit}, {43, 4, SkillIcon::Stone},  {44, 4, SkillIcon::Gatling},
    {45, 5, SkillIcon::Colt},  {46, 5, SkillIcon::Whistle},  {47, 5, SkillIcon::Lumina},
    {48, 5, SkillIcon::Peanuts}, {49, 5, SkillIcon::Animal},
};

// The round skill button (34 x 30, the disc of radius kButtonRadius round
// (17, 15)), which the upper panel shows through its holes.
constexpr float kButtonCentreX = 17.0f, kButtonCentreY = 15.0f, kButtonRadius = 14.5f;
// The five action buttons' places on the upper panel.
constexpr int kActionOrigins[5][2] = {{99, 0}, {87, 35}, {66, 67}, {35, 90}, {0, 103}};
// The upper panel's medallion and the band of skill buttons round it, by
// their radii from the screen's corner.
constexpr float kMedallion = 99.0f, kBandOuter = 134.0f;

// A skill's action button in the seven looks of a radio button: 0
// disabled (grey, the icon faded), 1 at rest (a brass rim round a face in
// the character's colour, lit from the top left), 2 under the pointer
// (brighter), 3 armed (an ember rim, sunk), 4 armed under the pointer, 5
// and 6 armed and pushed.
void ActionButtons(Writer& writer) {
    for (const ButtonSkill& skill : kButtonSkills) {
        std::string line = "radio " + std::to_string(skill.picture);
        for (uint32_t state = 0; state < 7; ++state) {
            Canvas canvas(34, 30);
            const bool disabled = state == 0, lit = state == 2 || state == 4, armed = state >= 3;
            const bool sunk = state == 3 || state >= 5;
            const Rgb face = disabled ? Rgb{70, 68, 64} : Shade(kCharacterColours[skill.character], lit ? 0.95f : 0.7f);
            const Rgb rim = disabled ? Rgb{110, 106, 100} : armed ? (lit ? Rgb{255, 170, 70} : Rgb{236, 110, 40})
                                                                     : (lit ? Shade(kBrass, 1.35f) : kBrass);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 34; ++x) {
                    const float dx = x + 0.5f - kButtonCentreX, dy = y + 0.5f - kButtonCentreY;
                    const float d = std::hypot(dx, dy);
                    if (d > kButtonRadius) continue;
                    // Light from the top left on a raised face, from the
                    // bottom right on a sunk one.
                    const float light = (sunk ? 1.0f : -1.0f) * (dx + dy) / (2.0f * kButtonRadius);
                    Rgb c = Shade(face, 1.0f + 0.35f * light);
                    if (d > kButtonRadius - 2.5f) c = Shade(rim, 1.0f + 0.3f * -light);
                    else if (d > kButtonRadius - 3.5f) c = Shade(rim, 0.35f);
                    canvas.Put(x, y, PackWord(c));
                }
            if (armed && !disabled)
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 34; ++x) {
                        const float d = std::hypot(x + 0.5f - kButtonCentreX, y + 0.5f - kButtonCentreY);
                        if (d < kButtonRadius - 3.5f) canvas.Blend(x, y, Rgb{255, 200, 90}, 0.18f * (1.0f - d / 11.0f));
                    }
            const int shift = sunk ? 1 : 0;
            canvas.Icon(PaintSkillIcon(skill.icon, 20, disabled), 7 + shift, 5 + shift);
            line += " " + std::to_string(state) + "=" +
                    writer.Save(canvas, "radio_" + std::to_string(skill.picture) + "_" + std::to_string(state));
        }
        writer.Line(line);
    }
}

// The watch beacon's buttons: the left one with the index of the last
// candidate shown (60 + i, 60 and 59 without), the right one with the
// number of candidates (71 + n, 71 for ten and more, 70 without).
void BeaconButtons(Writer& writer) {
    Button(writer, "button", 59, 4, 16, 16, kBrass, "<");
    Button(writer, "button", 60, 4, 16, 16, Shade(kBrass, 1.2f), "<");
    for (uint32_t i = 1; i <= 9; ++i) Button(writer, "button", 60 + i, 4, 16, 16, Shade(kBrass, 1.2f), std::to_string(i));
    Button(writer, "button", 70, 4, 16, 16, kBrass, ">");
    Button(writer, "button", 71, 4, 16, 16, Shade(kBrass, 1.2f), ">");
    for (uint32_t n = 1; n <= 9; ++n) Button(writer, "button", 71 + n, 4, 16, 16, Shade(kBrass, 1.2f), std::to_string(n));
}


// The upper panel is a quarter medallion in the screen's corner: a field
// (radius kMedallion) in the character's colour, lit from the top left,
// ringed in brass, and a band of dark walnut round it (to kBandOuter) with a
// hole for each of the five action buttons, which the panel window draws
// before its picture, so the skills show as buttons on the band.

void PanelBase(Canvas& canvas, Rgb field, Rgb rim, bool band) {
    const Rgb walnut{82, 52, 30};
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f, r = std::hypot(fx, fy);
            if (r > (band ? kBandOuter : kMedallion + 3.0f)) continue;
            float hole = 1e9f;
            for (const auto& origin : kActionOrigins)
                hole = std::min(hole, std::hypot(fx - origin[0] - kButtonCentreX, fy - origin[1] - kButtonCentreY));
            if (band && hole <= kButtonRadius) continue;
            Rgb c;
            if (r <= kMedallion) {
                const float light = 1.0f - (fx + fy) / (2.0f * kMedallion);
                c = Shade(field, 0.7f + 0.5f * light);
            } else if (r <= kMedallion + 3.0f) {
                c = Shade(rim, r < kMedallion + 1.5f ? 1.25f : 0.8f);
            } else if (r >= kBandOuter - 3.0f) {
                c = Shade(rim, r > kBandOuter - 1.5f ? 0.7f : 1.2f);
            } else {
                // The wood's grain runs round the band.
                const float angle = std::atan2(fy, fx);
                const float grain = 0.12f * std::sin(r * 1.3f + 3.0f * std::sin(angle * 7.0f)) +
                                    0.06f * std::sin(angle * 41.0f + r * 0.4f);
                c = Shade(walnut, 0.95f + grain + 0.25f * (1.0f - angle / 1.5708f));
            }
            // A brass bezel round each hole.
            if (band && hole <= kButtonRadius + 2.0f) c = Shade(rim, hole <= kButtonRadius + 1.0f ? 0.5f : 1.1f);
            canvas.Put(x, y, PackWord(c));
        }
}

// A plaque at (x0, y0)-(x1, y1) with a word in the pixel font, dark on
// brass.
void Plaque(Canvas& canvas, int x0, int y0, int x1, int y1, const std::string& word) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const bool edge = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
            canvas.Put(x, y, PackWord(edge ? Shade(kBrass, 0.45f) : Shade(kBrass, 1.15f - 0.3f * (y - y0) / (y1 - y0))));
        }
    canvas.Text(word, (x0 + x1) / 2, (y0 + y1) / 2, 1, kInk);
}

// The character's portrait, twice the card's size, in a round cameo at
// (cx, cy), ringed in brass.
void Cameo(Canvas& canvas, int character, bool hurt, int cx, int cy, int radius) {
    Canvas card(36, 32);
    Portrait(card, 0, 0, SquadLikeness(character), hurt, false);
    for (int y = cy - radius - 2; y <= cy + radius + 2; ++y)
        for (int x = cx - radius - 2; x <= cx + radius + 2; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (d > radius + 2.0f) continue;
            if (d > radius) {
                canvas.Put(x, y, PackWord(Shade(kBrass, d > radius + 1.0f ? 0.6f : 1.2f)));
                continue;
            }
            const int sx = std::clamp((x - (cx - 36)) / 2, 0, 35), sy = std::clamp((y - (cy - 30)) / 2, 0, 31);
            if (!card.IsKey(sx, sy)) canvas.Put(x, y, PackWord(card.Get(sx, sy)));
        }
}

const char* const kSquadNames[6] = {"BRANNOCK", "PELLAM", "TOBIN", "YSOLDE", "QUINTARO", "LIRAE"};

// A character's own panel: the cameo and the name; hurt, the portrait
// bandaged and the field washed red.
Canvas CharacterPanel(int character, bool hurt) {
    Canvas canvas(180, 118);
    const Rgb field = hurt ? Rgb{150, 40, 32} : Shade(kCharacterColours[character], 0.9f);
    PanelBase(canvas, field, kBrass, true);
    Cameo(canvas, character, hurt, 34, 33, 29);
    Plaque(canvas, 4, 68, 56, 80, Word(kSquadNames[character]));
    return canvas;
}

// The upper panel's pictures (panel n is picture n - 1): the six
// characters; their skills' panels, the skill's icon large with its name;
// then the four looks of the group panel (normal, under the pointer,
// selected, disabled), a medallion with the squad and the revolver that
// the whole squad fires.
void UpperPannel(Writer& writer) {
    const struct {
        uint32_t pannel;
        int character;
        SkillIcon icon;
        const char* skill;
    } skills[] = {
        {7, 0, SkillIcon::Colt, "COLT"},       {8, 0, SkillIcon::Fist, "FISTS"},
        {9, 0, SkillIcon::Knife, "KNIFE"},     {10, 0, SkillIcon::ThrowingKnife, "THROW"},
        {11, 0, SkillIcon::Watch, "WATCH"},    {12, 1, SkillIcon::Colt, "COLT"},
        {13, 1, SkillIcon::Rifle, "RIFLE"},    {14, 1, SkillIcon::Balloon, "BALLOON"},
        {15, 1, SkillIcon::Flask, "FLASK"},    {16, 1, SkillIcon::Heal, "HEAL"},
        {17, 1, SkillIcon::ScareCrow, "SCARECROW"}, {18, 2, SkillIcon::Colt, "COLT"},
        {19, 2, SkillIcon::Dynamite, "DYNAMITE"}, {20, 2, SkillIcon::Rope, "TIE"},
        {21, 2, SkillIcon::Snake, "SNAKE"},    {22, 2, SkillIcon::Keg, "KEG"},
        {23, 3, SkillIcon::Colt, "COLT"},      {24, 3, SkillIcon::Card, "CARDS"},
        {25, 3, SkillIcon::Heart, "CHARM"},    {26, 3, SkillIcon::Mirror, "MIRROR"},
        {27, 3, SkillIcon::Boot, "KICK"},      {28, 4, SkillIcon::Colt, "COLT"},
        {29, 4, SkillIcon::Gatling, "GATLING"}, {30, 4, SkillIcon::Tequila, "TEQUILA"},
        {31, 4, SkillIcon::Siesta, "SIESTA"},  {32, 4, SkillIcon::TurnHit, "TURN HIT"},
        {33, 4, SkillIcon::Stone, "STONE"},    {34, 5, SkillIcon::Colt, "COLT"},
        {35, 5, SkillIcon::Whistle, "WHISTLE"}, {36, 5, SkillIcon::Lumina, "LUMINA"},
        {37, 5, SkillIcon::Peanuts, "PEANUTS"}, {38, 5, SkillIcon::Animal, "SORREL"},
    };
    std::string line = "collection 1";
    for (int i = 0; i < 6; ++i)
        line += " " + writer.Save(CharacterPanel(i, false), "pannel_" + std::to_string(i + 1));
    for (const auto& skill : skills) {
        Canvas canvas(180, 118);
        PanelBase(canvas, Shade(kCharacterColours[skill.character], 0.9f), kBrass, true);
        canvas.Icon(PaintSkillIcon(skill.icon, 54), 8, 6);
        Plaque(canvas, 4, 68, 56, 80, Word(skill.skill));
        line += " " + writer.Save(canvas, "pannel_" + std::to_string(skill.pannel));
    }
    for (uint32_t look = 0; look < 4; ++look) {
        Canvas canvas(180, 118);
        const Rgb rim = look == 3 ? Rgb{120, 116, 108} : look == 2 ? Rgb{236, 110, 40}
                                                                   : look == 1 ? Shade(kBrass, 1.35f) : kBrass;
        PanelBase(canvas, look == 3 ? kGreyFace : Shade(kPaper, look == 1 ? 0.8f : 0.65f), rim, false);
        canvas.Icon(PaintSkillIcon(SkillIcon::Squad, 40, look == 3), 6, 4);
        canvas.Icon(PaintSkillIcon(SkillIcon::Colt, 38, look == 3), 40, 26);
        Plaque(canvas, 4, 68, 56, 80, Word("SQUAD"));
        line += " " + writer.Save(canvas, "pannel_" + std::to_string(39 + look));
    }
    writer.Line(line);
}

// The characters' panels hurt (249), flashed when a character is hit.
void HurtPanels(Writer& writer) {
    std::string line = "collection 249";
    for (int i = 0; i < 6; ++i) line += " " + writer.Save(CharacterPanel(i, true), "pannel_hurt_" + std::to_string(i));
    writer.Line(line);
}

// The reload panel's pictures, one a reload mode (0 none, then 1 Brannock's
// revolver, 2 Tobin's, 3 his dynamite, 4 Tobin at the Gatling gun, 5
// Pellam's revolver, 6 his rifle, 7 his flasks, 8 his healing, 9 Ysolde's
// revolver, 10 her cards, 11 Quintaro's revolver, 12 his Gatling gun, 13
// his tequila, 14 his stones, 15 Lirae's revolver, 16 her luminas, 17 her
// peanuts): the item's icon on a wooden plate (100) and the same glowing
// hot (209), which the gauge shows from the top by the share still to
// cool or to reload; the counter's tube (99) and its fill (210); and the
// activator (101), a ring of arrows round the item that a click reloads.
void ReloadPictures(Writer& writer) {
    constexpr int kModes = 18;
    const SkillIcon icons[kModes] = {SkillIcon::Colt,    SkillIcon::Colt,  SkillIcon::Colt,    SkillIcon::Dynamite,
                                     SkillIcon::Gatling, SkillIcon::Colt,  SkillIcon::Rifle,   SkillIcon::Flask,
                                     SkillIcon::Heal,    SkillIcon::Colt,  SkillIcon::Card,    SkillIcon::Colt,
                                     SkillIcon::Gatling, SkillIcon::Tequila, SkillIcon::Stone, SkillIcon::Colt,
                                     SkillIcon::Lumina,  SkillIcon::Peanuts};
    std::string cool = "collection 100", hot = "collection 209", tube = "collection 99", fill = "collection 210",
                ring = "collection 101";
    for (int mode = 0; mode < kModes; ++mode) {
        const std::string n = std::to_string(mode);
        for (bool glowing : {false, true}) {
            Canvas canvas(32, 27);
            canvas.Panel(0, 0, 32, 27, glowing ? Rgb{150, 50, 30} : kWood, false);
            if (mode != 0) canvas.Icon(PaintSkillIcon(icons[mode], 23, glowing), 5, 2);
            if (glowing)
                for (int y = 1; y < 26; ++y)
                    for (int x = 1; x < 31; ++x) canvas.Blend(x, y, Rgb{255, 90, 40}, 0.35f);
            (glowing ? hot : cool) += " " + writer.Save(canvas, std::string(glowing ? "reload_hot_" : "reload_") + n);
        }
        for (bool full : {false, true}) {
            Canvas canvas(14, 27);
            canvas.Panel(0, 0, 14, 27, Shade(kWood, 0.6f), true);
            canvas.Rect(4, 3, 10, 24, full ? Rgb{236, 190, 80} : Rgb{40, 30, 24});
            if (full)
                for (int y = 5; y < 24; y += 4) canvas.Rect(4, y, 10, y + 1, Shade(kBrass, 0.55f));
            (full ? fill : tube) += " " + writer.Save(canvas, std::string(full ? "counter_full_" : "counter_") + n);
        }
        Canvas activator(32, 27);
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 32; ++x) {
                const float dx = x + 0.5f - 16.0f, dy = y + 0.5f - 13.5f, d = std::hypot(dx, dy);
                const float angle = std::atan2(dy, dx);
                // Two arcs, each ending in an arrow's head.
                const float along = std::fmod(angle + 6.2832f, 3.1416f);
                if (d >= 10.0f && d <= 12.5f && along > 0.5f) activator.Put(x, y, PackWord(Shade(kBrass, 1.3f)));
                if (along < 0.5f && d >= 8.5f && d <= 14.0f && along > (d - 8.5f) / 11.0f)
                    activator.Put(x, y, PackWord(Shade(kBrass, 1.3f)));
            }
        ring += " " + writer.Save(activator, "reload_activator_" + n);
    }
    for (const std::string* collection : {&cool, &hot, &tube, &fill, &ring}) writer.Line(*collection);
}

// The dialogue's portrait window. The dialogue panel stands at (16, 9) on
// the screen; the left piece of its frame leaves this box in the colour
// key, and the upper panel, whose frame box is its 180 x 118 frame picture
// laid from the screen's origin, draws the speaker's face there, so the
// face shows through beside the text with the mouth of the moment.
constexpr int kDialogueLeft = 16, kDialogueTop = 9, kDialogueHeight = 135;
constexpr int kFaceLeft = 26, kFaceTop = 19, kFaceRight = 96, kFaceBottom = 113;
constexpr int kFrameBorder = 7;

// Wood with its grain running along `along`, varied across it by `across`.
Rgb DialogueWood(float along, float across, float light) {
    const float grain = 0.92f + 0.06f * std::sin(across * 1.9f + std::sin(along * 0.05f) * 2.0f) +
                        0.04f * std::sin(across * 0.43f + 1.0f);
    return Shade(kWood, light * grain);
}

// The dialogue frame's moulding at depth d (0 at the outer edge) of a
// border whose grain runs along `along`.
Rgb DialogueMoulding(int d, float along) {
    switch (d) {
        case 0: return Shade(kWood, 0.3f);
        case 1: return Shade(kWood, 1.4f);
        case 5: return Shade(kWood, 0.7f);
        case 6: return Shade(kWood, 0.35f);
        default: return DialogueWood(along, static_cast<float>(d), 1.1f);
    }
}

// Behind the text: dark stained wood, a shade lighter at the top.
Rgb DialogueTextGround(int y) {
    const float t = static_cast<float>(y - kFrameBorder) / (kDialogueHeight - 2 * kFrameBorder);
    return Shade(Rgb{52, 36, 24}, 1.05f - 0.25f * t);
}

// The three pieces of the dialogue panel's frame (190), all 135 high: the
// left one (90 wide) with the portrait window and a brass plate under it,
// the one-pixel column repeated under the text, and the right end (17).
void DialogueFrame(Writer& writer) {
    std::string line = "collection 190";
    const int widths[3] = {90, 1, 17};
    for (int index = 0; index < 3; ++index) {
        const int w = widths[index], h = kDialogueHeight;
        Canvas canvas(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int top = y, bottom = h - 1 - y;
                const int left = index == 0 ? x : kFrameBorder, right = index == 2 ? w - 1 - x : kFrameBorder;
                const int across = std::min({top, bottom, left, right});
                Rgb c;
                if (across < kFrameBorder) {
                    const bool sideways = left == across || right == across;
                    c = DialogueMoulding(across, sideways ? static_cast<float>(y) : static_cast<float>(x + 16 * index));
                } else if (index == 1 || (index == 2 && x < 9)) {
                    c = DialogueTextGround(y);
                } else if (index == 2) {
                    c = x == 9 ? Shade(kWood, 0.35f) : DialogueWood(static_cast<float>(y), static_cast<float>(x), 1.0f);
                } else if (x >= 86) {
                    // The left piece's edge against the text.
                    c = x == 86 ? Shade(kWood, 1.3f) : x == 89 ? Shade(kWood, 0.35f) : DialogueWood(y, x, 1.0f);
                } else {
                    c = DialogueWood(static_cast<float>(y), static_cast<float>(x), 1.0f);
                }
                canvas.Put(x, y, Pack(c));
            }
        if (index == 0) {
            // The window, sunk into the wood: dark above and left, light
            // below and right; the key inside.
            const int x0 = kFaceLeft - kDialogueLeft, y0 = kFaceTop - kDialogueTop;
            const int x1 = kFaceRight - kDialogueLeft, y1 = kFaceBottom - kDialogueTop;
            canvas.Rect(x0 - 3, y0 - 3, x1 + 3, y1 + 3, Shade(kWood, 0.3f));
            canvas.Rect(x0 - 2, y1, x1 + 2, y1 + 2, Shade(kWood, 1.35f));
            canvas.Rect(x1, y0 - 2, x1 + 2, y1 + 2, Shade(kWood, 1.35f));
            canvas.Rect(x0 - 2, y0 - 2, x1, y0, Shade(kWood, 0.55f));
            canvas.Rect(x0 - 2, y0 - 2, x0, y1, Shade(kWood, 0.55f));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) canvas.Put(x, y, kKey);
            // A brass plate with two rivets.
            canvas.Panel(x0 + 4, y1 + 6, x1 - 4, y1 + 19, kBrass, false);
            canvas.Rect(x0 + 12, y1 + 12, x1 - 12, y1 + 13, Shade(kBrass, 0.6f));
            for (int side : {x0 + 8, x1 - 9}) {
                canvas.Disc(side, y1 + 12, 2, Pack(Shade(kBrass, 0.5f)));
                canvas.Put(side - 1, y1 + 11, Pack(Shade(kBrass, 1.5f)));
            }
        }
        line += " " + writer.Save(canvas, "dialogue_frame_" + std::to_string(index));
    }
    writer.Line(line);
}

// The upper panel's decoration frame (95): the window's size, the key but
// for a dusk backdrop in the portrait window, which a face missing from the
// resources leaves showing; it keeps within the panel's medallion, so that
// none of it shows round the skill buttons.
void DecorationFrame(Writer& writer) {
    Canvas canvas(180, 118);
    for (int y = kFaceTop; y < kFaceBottom; ++y)
        for (int x = kFaceLeft; x < kFaceRight; ++x)
            if (std::hypot(x + 0.5f, y + 0.5f) <= kMedallion)
                canvas.Put(x, y, Pack(Shade(Rgb{60, 56, 84}, 0.8f + 0.5f * static_cast<float>(y - kFaceTop) /
                                                                      (kFaceBottom - kFaceTop))));
    writer.Line("collection 95 " + writer.Save(canvas, "decoration_frame"));
}

// A speaker's face in the portrait window, mouth 0 (closed) to 4 (wide
// open): head and shoulders against an evening sky, lit from the left.
void SpeakerFace(Canvas& canvas, const Likeness& face, int mouth) {
    constexpr int kW = kFaceRight - kFaceLeft, kH = kFaceBottom - kFaceTop;
    const float hx = kW / 2.0f, hy = 42.0f, rw = face.headWidth * 2.3f, rh = rw * 1.22f;
    auto put = [&](int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < kW && y < kH) canvas.Put(kFaceLeft + x, kFaceTop + y, Pack(c));
    };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float t = fy / kH;
            const Rgb sky{static_cast<uint8_t>(58 + 120 * t), static_cast<uint8_t>(62 + 46 * t),
                          static_cast<uint8_t>(96 - 26 * t)};
            const float glow = std::max(0.0f, 1.0f - std::hypot(fx - hx, fy - hy) / 46.0f);
            Rgb c = Shade(sky, 0.85f + 0.45f * glow);
            // Shoulders and chest, the collar or scarf at the throat.
            const float sx = (fx - hx) / 40.0f, sy = (fy - (kH + 12.0f)) / 34.0f;
            const bool body = sx * sx + sy * sy < 1.0f;
            if (body) {
                c = Shade(face.clothes, 1.2f - 0.6f * (fx / kW));
                if (std::fabs(fx - hx) < 9.0f - 0.25f * (fy - 72.0f) && fy > 70.0f) c = Shade(face.trim, 1.05f - 0.3f * (fx / kW));
                if (std::fabs(std::fabs(fx - hx) - (9.0f - 0.25f * (fy - 72.0f))) < 0.8f && fy > 70.0f)
                    c = Shade(face.clothes, 0.5f);
            }
            const float u = (fx - hx) / rw, v = (fy - hy) / rh;
            // The neck.
            if (std::fabs(fx - hx) < rw * 0.42f && v > 0.5f && fy < 80.0f && !(body && fy > 76.0f))
                c = Shade(face.skin, 0.7f - 0.1f * (fx - hx) / rw);
            // Long hair falls behind the shoulders.
            if (face.cut == Likeness::kLong) {
                const float lu = u / 1.35f, lv = (v - 0.3f) / 1.5f;
                if (lu * lu + lv * lv < 1.0f && std::fabs(u) > 0.45f)
                    c = Shade(face.hair, 0.78f - 0.2f * u + 0.07f * std::sin(fx * 1.1f + fy * 0.2f));
            }
            // Ears.
            if (face.cut != Likeness::kLong && std::hypot((std::fabs(fx - hx) - rw * 0.98f) / 3.0f, (fy - hy - 2.0f) / 5.0f) < 1.0f)
                c = Shade(face.skin, 0.85f - 0.2f * u);
            // The head, a ball lit from the upper left, darker at its rim.
            const float r = u * u + v * v;
            if (r < 1.0f) {
                c = Shade(face.skin, 1.08f - 0.32f * u - 0.12f * v - 0.25f * r * r);
                if (v > 0.35f && v < 0.55f && std::fabs(u) < 0.55f) c = Shade(face.skin, 1.0f - 0.3f * u - 0.15f * r);
            }
            // Hair by its cut.
            const bool top = u * u + (v + 0.12f) * (v + 0.12f) < 1.1f && v < -0.38f + 0.08f * std::sin(fx * 0.9f);
            const Rgb hair = Shade(face.hair, 1.05f - 0.3f * u + 0.08f * std::sin(fx * 1.3f + fy * 0.4f));
            switch (face.cut) {
                case Likeness::kShort: if (top) c = hair; break;
                case Likeness::kLong:
                    if (top || (r < 1.18f && std::fabs(u) > 0.74f && v < 0.7f)) c = hair;
                    break;
                case Likeness::kBun:
                    if (top || std::hypot(fx - hx, fy - (hy - rh - 3.0f)) < 7.0f) c = hair;
                    break;
                case Likeness::kCap:
                    if (u * u + (v + 0.1f) * (v + 0.1f) < 1.18f && v < -0.32f) c = Shade(face.trim, 0.95f - 0.3f * u);
                    if (std::fabs(v + 0.32f) < 0.06f && std::fabs(u) < 1.35f) c = Shade(face.trim, 0.55f);  // the brim
                    break;
                case Likeness::kBald:
                    if (r < 1.0f && std::fabs(u) > 0.84f && v > -0.45f && v < 0.15f) c = Shade(face.hair, 0.9f);
                    break;
            }
            // Beard and moustache.
            if (face.beard && r < 1.04f && v > 0.22f + 0.06f * std::fabs(u)) c = Shade(face.hair, 1.0f - 0.3f * u + 0.06f * std::sin(fx * 2.1f));
            if (face.moustache && std::fabs(u) < 0.46f - 0.2f * (v - 0.4f) && std::fabs(v - 0.42f) < 0.07f) c = Shade(face.hair, 0.85f);
            put(x, y, c);
        }
    // Eyes with their whites, brows, the nose's shadow.
    const int ex = static_cast<int>(hx), ey = static_cast<int>(hy + rh * 0.05f);
    const int gap = static_cast<int>(rw * 0.4f + 0.5f);
    const Rgb brow = Shade(face.hair, face.woman ? 0.6f : 0.45f);
    for (int side : {-1, 1}) {
        const int cx = ex + side * gap;
        for (int i = -2; i <= 2; ++i) put(cx + i, ey, Rgb{240, 236, 226});
        for (int i = -1; i <= 1; ++i) put(cx + i, ey - 1, Rgb{226, 220, 210});
        put(cx, ey, Rgb{34, 30, 36});
        put(cx + 1, ey, Rgb{60, 70, 90});
        put(cx, ey - 1, Rgb{50, 44, 50});
        for (int i = -3; i <= 3; ++i) put(cx + i, ey - 4 + (std::abs(i) == 3 ? 1 : 0), brow);
        if (face.woman) put(cx + side * 3, ey - 1, Rgb{30, 24, 28});  // lashes
    }
    const Rgb shadow = Shade(face.skin, 0.7f);
    for (int y = ey + 1; y < ey + static_cast<int>(rh * 0.32f); ++y) put(ex + 2, y, shadow);
    put(ex, ey + static_cast<int>(rh * 0.32f), shadow);
    put(ex + 1, ey + static_cast<int>(rh * 0.32f), shadow);
    put(ex + 3, ey + static_cast<int>(rh * 0.32f), shadow);
    // The mouth: closed, then ever wider open.
    static constexpr int kOpen[5] = {0, 1, 2, 4, 6};
    const int my = static_cast<int>(hy + rh * 0.52f), half = static_cast<int>(rw * 0.28f + 0.5f);
    const Rgb lip = face.woman ? Rgb{176, 64, 66} : Shade(face.skin, 0.62f);
    const int open = kOpen[std::clamp(mouth, 0, 4)];
    if (open == 0) {
        for (int i = -half; i <= half; ++i) put(ex + i, my, Shade(lip, 0.75f));
    } else {
        for (int y = 0; y < open; ++y) {
            const int inset = (y == 0 || y == open - 1) && open > 2 ? 1 : 0;
            for (int i = -half + inset; i <= half - inset; ++i) put(ex + i, my + y, Rgb{62, 22, 22});
        }
        if (open >= 4)
            for (int i = -half + 2; i <= half - 2; ++i) put(ex + i, my, Rgb{228, 222, 206});  // teeth
        for (int i = -half + 1; i <= half - 1; ++i) {
            put(ex + i, my - 1, lip);
            put(ex + i, my + open, Shade(lip, 1.15f));
        }
    }
}

// One speaker's collection: the face with its five mouths, in the
// portrait window of the upper panel's frame box; the key elsewhere.
void SpeakerPortrait(Writer& writer, uint32_t id, const Likeness& face) {
    std::string line = "collection " + std::to_string(id);
    for (int mouth = 0; mouth < 5; ++mouth) {
        Canvas canvas(180, 118);
        SpeakerFace(canvas, face, mouth);
        line += " " + writer.Save(canvas, "portrait_" + std::to_string(id) + "_" + std::to_string(mouth));
    }
    writer.Line(line);
}

// The dialogues' speakers: 0 to 5 the squad as on their cards (Brannock,
// Pellam, Tobin, Ysolde, Quintaro, Lirae), the others townsfolk and
// villains each with a face of his own.
void SpeakerPortraits(Writer& writer) {
    constexpr uint32_t kIds[] = {194, 195, 196, 197, 198, 199, 223, 224, 225, 226, 227, 228,
                                 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 255};
    const Rgb skins[4] = {{222, 180, 144}, {186, 134, 98}, {150, 104, 74}, {234, 200, 176}};
    const Rgb hairs[5] = {{40, 30, 24}, {110, 70, 40}, {160, 150, 140}, {200, 170, 100}, {90, 40, 24}};
    const Likeness::Hair cuts[4] = {Likeness::kCap, Likeness::kShort, Likeness::kBald, Likeness::kLong};
    for (size_t n = 0; n < std::size(kIds); ++n) {
        if (n < 6) {
            SpeakerPortrait(writer, kIds[n], SquadLikeness(static_cast<int>(n)));
            continue;
        }
        const size_t k = n - 6;
        const Rgb clothes{static_cast<uint8_t>(60 + (k * 53) % 140), static_cast<uint8_t>(50 + (k * 31) % 110),
                          static_cast<uint8_t>(40 + (k * 71) % 120)};
        const Likeness::Hair cut = cuts[k % 4];
        const Likeness face{skins[k % 4], hairs[(k * 3) % 5], clothes, Shade(clothes, 0.6f), cut,
                            k % 3 == 1 && cut != Likeness::kLong, k % 2 == 0, cut == Likeness::kLong,
                            6.8f + static_cast<float>(k % 3) * 0.7f};
        SpeakerPortrait(writer, kIds[n], face);
    }
}

// The ammunition counter (221): the counts 0-20, then the same counts
// half a step up, the number raised over a half-filled brass notch.
void AmmunitionCounter(Writer& writer) {
    constexpr int kCounts = 21, kW = 18, kH = 27;
    std::string line = "collection 221";
    for (int index = 0; index < 2 * kCounts; ++index) {
        const int count = index % kCounts;
        const bool half = index >= kCounts;
        Canvas canvas(kW, kH);
        canvas.Panel(0, 0, kW, kH, kPaper, false);
        canvas.Text(std::to_string(count), kW / 2, half ? kH / 2 - 4 : kH / 2, 1, kInk);
        if (half) {
            canvas.Rect(4, kH - 8, kW - 4, kH - 4, Shade(kPaper, 0.6f));
            canvas.Rect(4, kH - 8, kW / 2, kH - 4, kBrass);
        }
        line += " " + writer.Save(canvas, "collection_221_" + std::to_string(index));
    }
    writer.Line(line);
}

// The minimap: its button (normal, highlighted) and the plate drawn over
// the open map's corner (185), and its twelve dots (186): a horse, the
// characters, villains and civilians each alive, killed and stunned, an
// animal, an object.
void Minimap(Writer& writer) {
    std::string line = "collection 185";
    for (uint32_t look = 0; look < 2; ++look) {
        Canvas canvas(60, 24);
        canvas.Panel(0, 0, 60, 24, Face(kBrass, look == 0 ? 1 : 2), false);
        canvas.Text(Word("MAP"), 30, 12, 2, kInk);
        line += " " + writer.Save(canvas, "minimap_button_" + std::to_string(look));
    }
    Canvas plate(34, 14);
    plate.Panel(0, 0, 34, 14, kPaper, false);
    plate.Text(Word("MAP"), 17, 7, 1, kInk);
    line += " " + writer.Save(plate, "minimap_plate");
    writer.Line(line);

    const Rgb colours[kDots] = {{150, 100, 50},  {60, 220, 60},   {40, 70, 40},   {200, 230, 60},
                                 {230, 40, 30},   {90, 20, 16},    {250, 150, 40}, {110, 170, 250},
                                 {30, 50, 110},   {60, 230, 230},  {200, 170, 120}, {250, 250, 250}};
    line = "collection 186";
    for (int dot = 0; dot < kDots; ++dot) {
        Canvas canvas(5, 5);
        canvas.Disc(2, 2, 2, Pack(Shade(colours[dot], 0.4f)));
        canvas.Disc(2, 2, 1, Pack(colours[dot]));
        line += " " + writer.Save(canvas, "minimap_dot_" + std::to_string(dot));
    }
    writer.Line(line);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "french")) {
        std::fprintf(stderr, "usage: widget_art OUT_DIR [french]\n");
        return 2;
    }
    gFrench = argc == 3;
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    Writer writer(folder);

    Characters(writer);
    Minimap(writer);
    ShadowButton(writer, 107, "Q", kBrass);
    ShadowButton(writer, 108, "R", Shade(kBlood, 1.4f));
    Button(writer, "button", 170, 4, 20, 20, kBrass, ">");
    Plate(writer, 17, 40, 24, kWood, "");
    Plate(writer, 14, 36, 32, kWood, "");
    Plate(writer, 55, 30, 44, kWood, "");
    Button(writer, "button", 96, 4, 30, 16, kBrass, Word("VIEW"));
    Button(writer, "button", 50, 4, 30, 22, kPaper, "12");
    Button(writer, "button", 56, 4, 24, 20, kBrass, "+");
    Button(writer, "button", 57, 4, 24, 20, kBrass, "-");
    Button(writer, "button", 58, 4, 16, 14, kBrass, "^");
    BeaconButtons(writer);
    // The scroll arrows stand at rows 9 and 40 of the bar, which ends at
    // row 58: 18 rows high, the lower one ends on the screen's last row.
    Button(writer, "toggle", 52, 5, 32, 18, kWood, "^");
    Button(writer, "toggle", 51, 5, 32, 18, kWood, "v");
    LockerButtons(writer);
    ActionButtons(writer);
    // The reload panel: the action and counter gauges over their fill
    // pictures, picture n for reload mode n, the ammunition counter and the
    // reload activator.
    ReloadPictures(writer);
    AmmunitionCounter(writer);
    // The upper panel: its 42 pictures (the characters, their skills and
    // weapons, then the four looks of the multi-weapon button), the
    // decoration frame, the characters' hurt variants and the speakers'
    // portraits (five mouths each), all of the window's size.
    UpperPannel(writer);
    DecorationFrame(writer);
    HurtPanels(writer);
    SpeakerPortraits(writer);
    DialogueFrame(writer);

    if (!writer.Finish()) return 1;
    return 0;
}
