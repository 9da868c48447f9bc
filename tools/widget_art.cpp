// widget_art: paints the pictures of the heads-up display's widgets and
// writes the description from which qlres makes the interface resource
// file.
//   widget_art OUT_DIR
// writes OUT_DIR/*.16 (16-bit pictures) and OUT_DIR/default.txt; then
//   qlres make OUT_DIR/default.txt .../data/interface/default.res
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

namespace {

namespace fs = std::filesystem;

struct Rgb {
    uint8_t r, g, b;
};

constexpr uint16_t kKey = 0x07C0;  // the surfaces' default colour key
constexpr uint16_t kShadowKey = 0x001F;  // drawn at half strength by the shadow renderer

uint16_t Pack(Rgb c) { return PictureSixteenWriter::Rgb565(c.r, c.g, c.b); }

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
        for (char ch : text) {
            const auto found = Glyphs().find(ch);
            if (found != Glyphs().end())
                for (int row = 0; row < 5; ++row)
                    for (int column = 0; column < 3; ++column)
                        if (found->second[row * 3 + column] == '#')
                            for (int dy = 0; dy < scale; ++dy)
                                for (int dx = 0; dx < scale; ++dx)
                                    Put(x + column * scale + dx, y + row * scale + dy, Pack(c));
            x += 4 * scale;
        }
    }
    const PictureSixteenWriter& Picture() const { return mPicture; }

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

// The six character buttons (radio buttons over the gauge renderer) and
// the pictures of their lost health: a plate with the character's portrait,
// and the same plate in blood red with the portrait hurt.
void Characters(Writer& writer) {
    const struct {
        uint32_t id;
        Rgb colour;
        Likeness face;
    } characters[] = {
        // Brannock: broad, bald, a full brown beard, a grey-green coat.
        {2, kCharacterColours[0], {{196, 150, 118}, {96, 60, 34}, {84, 96, 80}, {120, 100, 60}, Likeness::kBald, true, false, false, 8.5f}},
        // Pellam: lean, a brown cap, a purple scarf.
        {4, kCharacterColours[1], {{214, 170, 136}, {70, 48, 30}, {92, 74, 60}, {128, 64, 128}, Likeness::kCap, false, false, false, 7.0f}},
        // Tobin: young, fair shaggy hair, a green jacket.
        {6, kCharacterColours[2], {{232, 190, 158}, {222, 190, 96}, {64, 110, 56}, {200, 180, 120}, Likeness::kShort, false, false, false, 7.0f}},
        // Ysolde: long red hair, a rust-orange dress.
        {8, kCharacterColours[3], {{236, 196, 170}, {180, 64, 30}, {170, 92, 44}, {226, 200, 150}, Likeness::kLong, false, false, true, 6.5f}},
        // Quintaro: older, grey hair and moustache, dark leather.
        {10, kCharacterColours[4], {{170, 120, 88}, {176, 176, 170}, {70, 52, 40}, {150, 130, 100}, Likeness::kShort, false, true, false, 7.5f}},
        // Lirae: black hair in a bun, pale, a teal cloak.
        {12, kCharacterColours[5], {{238, 214, 196}, {30, 26, 34}, {40, 110, 112}, {190, 200, 190}, Likeness::kBun, false, false, true, 6.5f}},
    };
    for (const auto& character : characters) {
        for (uint32_t lost = 0; lost < 2; ++lost) {
            const uint32_t id = character.id + lost;
            std::string line = "radio " + std::to_string(id);
            for (uint32_t state = 0; state < 7; ++state) {
                Canvas canvas(48, 56);
                const Rgb base = lost ? Shade(kBlood, 0.9f) : character.colour;
                const bool sunk = state == 3 || state >= 5;
                canvas.Panel(0, 0, 48, 56, Face(base, state), sunk);
                canvas.Rect(5, 5, 43, 39, Shade(Face(base, state), 0.35f));  // the portrait's frame
                Portrait(canvas, 6 + (sunk ? 1 : 0), 6 + (sunk ? 1 : 0), character.face, lost != 0, state == 0);
                if (state == 3 || state >= 4) canvas.Rect(6, 44, 42, 48, kBrass);  // selected mark
                line += " " + std::to_string(state) + "=" +
                        writer.Save(canvas, "character_" + std::to_string(id) + "_" + std::to_string(state));
            }
            writer.Line(line);
        }
    }
}

// The skills' action buttons (pictures 18 to 49): the skill's word on the
// character's colour, every state of a radio button.
void ActionButtons(Writer& writer) {
    const struct {
        uint32_t first;
        int character;
        std::vector<const char*> words;
    } characters[] = {
        {18, 0, {"COLT", "HIT", "KNIFE", "THROW", "WATCH"}},
        {23, 1, {"COLT", "RIFLE", "FLASK", "HEAL", "CROW", "BALLOON"}},
        {29, 2, {"COLT", "DYNAMITE", "TIE", "SNAKE", "TNT"}},
        {34, 3, {"COLT", "QUEEN", "SEDUCE", "MIRROR", "KICK"}},
        {39, 4, {"COLT", "TEQUILA", "SIESTA", "TURNHIT", "STONE", "GATLING"}},
        {45, 5, {"COLT", "WHISTLE", "LUMINA", "PEANUTS", "SORREL"}},
    };
    for (const auto& character : characters)
        for (size_t i = 0; i < character.words.size(); ++i)
            Button(writer, "radio", character.first + static_cast<uint32_t>(i), 7, 34, 30,
                   Shade(kCharacterColours[character.character], 1.2f), character.words[i]);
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

// The upper panel's pictures (panel n is picture n - 1): the six
// characters, their skills' panels, then the four looks of the group
// panel.
void UpperPannel(Writer& writer) {
    const char* const names[6] = {"BRANNOCK", "PELLAM", "TOBIN", "YSOLDE", "QUINTARO", "LIRAE"};
    const struct {
        uint32_t pannel;
        int character;
        const char* skill;
    } skills[] = {
        {7, 0, "COLT"},      {8, 0, "HIT"},        {9, 0, "KNIFE"},    {10, 0, "THROW"},  {11, 0, "WATCH"},
        {12, 1, "COLT"},     {13, 1, "RIFLE"},     {14, 1, "BALLOON"}, {15, 1, "FLASK"},  {16, 1, "HEAL"},
        {17, 1, "SCARECROW"}, {18, 2, "COLT"},     {19, 2, "DYNAMITE"}, {20, 2, "TIE"},   {21, 2, "SNAKE"},
        {22, 2, "TNT"},      {23, 3, "COLT"},      {24, 3, "QUEEN"},   {25, 3, "SEDUCE"}, {26, 3, "MIRROR"},
        {27, 3, "KICK"},     {28, 4, "COLT"},      {29, 4, "GATLING"}, {30, 4, "TEQUILA"}, {31, 4, "SIESTA"},
        {32, 4, "TURN HIT"}, {33, 4, "STONE"},     {34, 5, "COLT"},    {35, 5, "WHISTLE"}, {36, 5, "LUMINA"},
        {37, 5, "PEANUTS"},  {38, 5, "SORREL"},
    };
    std::string line = "collection 1";
    auto add = [&](uint32_t pannel, Rgb face, const std::string& title, const std::string& word) {
        Canvas canvas(180, 118);
        canvas.Panel(0, 0, 180, 118, kWood, false);
        canvas.Panel(8, 8, 172, 110, face, true);
        canvas.Text(title, 90, 34, 2, kInk);
        if (!word.empty()) canvas.Text(word, 90, 72, 3, Shade(face, 0.3f));
        line += " " + writer.Save(canvas, "pannel_" + std::to_string(pannel));
    };
    for (int i = 0; i < 6; ++i) add(static_cast<uint32_t>(i + 1), Shade(kCharacterColours[i], 1.4f), names[i], "");
    for (const auto& skill : skills)
        add(skill.pannel, Shade(kCharacterColours[skill.character], 1.4f), names[skill.character], skill.skill);
    // The group panel: normal, highlighted, selected, disabled.
    for (uint32_t look = 0; look < 4; ++look)
        add(39 + look, look == 3 ? kGreyFace : Face(kPaper, look == 0 ? 1 : look == 1 ? 2 : 3), "SQUAD", "COLT");
    writer.Line(line);
}

// A collection of `count` pictures, each labelled with its index.
void Collection(Writer& writer, uint32_t id, uint32_t count, int w, int h, Rgb face, bool number) {
    std::string line = "collection " + std::to_string(id);
    for (uint32_t index = 0; index < count; ++index) {
        Canvas canvas(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        canvas.Panel(0, 0, w, h, face, false);
        if (number) canvas.Text(std::to_string(index), w / 2, h / 2, 1, kInk);
        line += " " + writer.Save(canvas, "collection_" + std::to_string(id) + "_" + std::to_string(index));
    }
    writer.Line(line);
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
// resources leaves showing.
void DecorationFrame(Writer& writer) {
    Canvas canvas(180, 118);
    for (int y = kFaceTop; y < kFaceBottom; ++y)
        canvas.Rect(kFaceLeft, y, kFaceRight, y + 1,
                    Shade(Rgb{60, 56, 84}, 0.8f + 0.5f * static_cast<float>(y - kFaceTop) / (kFaceBottom - kFaceTop)));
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
    const Likeness squad[6] = {
        {{196, 150, 118}, {96, 60, 34}, {84, 96, 80}, {120, 100, 60}, Likeness::kBald, true, false, false, 8.5f},
        {{214, 170, 136}, {70, 48, 30}, {92, 74, 60}, {128, 64, 128}, Likeness::kCap, false, false, false, 7.0f},
        {{232, 190, 158}, {222, 190, 96}, {64, 110, 56}, {200, 180, 120}, Likeness::kShort, false, false, false, 7.0f},
        {{236, 196, 170}, {180, 64, 30}, {170, 92, 44}, {226, 200, 150}, Likeness::kLong, false, false, true, 6.5f},
        {{170, 120, 88}, {176, 176, 170}, {70, 52, 40}, {150, 130, 100}, Likeness::kShort, false, true, false, 7.5f},
        {{238, 214, 196}, {30, 26, 34}, {40, 110, 112}, {190, 200, 190}, Likeness::kBun, false, false, true, 6.5f},
    };
    constexpr uint32_t kIds[] = {194, 195, 196, 197, 198, 199, 223, 224, 225, 226, 227, 228,
                                 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 255};
    const Rgb skins[4] = {{222, 180, 144}, {186, 134, 98}, {150, 104, 74}, {234, 200, 176}};
    const Rgb hairs[5] = {{40, 30, 24}, {110, 70, 40}, {160, 150, 140}, {200, 170, 100}, {90, 40, 24}};
    const Likeness::Hair cuts[4] = {Likeness::kCap, Likeness::kShort, Likeness::kBald, Likeness::kLong};
    for (size_t n = 0; n < std::size(kIds); ++n) {
        if (n < 6) {
            SpeakerPortrait(writer, kIds[n], squad[n]);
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
        canvas.Text("MAP", 30, 12, 2, kInk);
        line += " " + writer.Save(canvas, "minimap_button_" + std::to_string(look));
    }
    Canvas plate(34, 14);
    plate.Panel(0, 0, 34, 14, kPaper, false);
    plate.Text("MAP", 17, 7, 1, kInk);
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: widget_art OUT_DIR\n");
        return 2;
    }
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
    Button(writer, "button", 96, 4, 30, 16, kBrass, "VIEW");
    Button(writer, "button", 50, 4, 30, 22, kPaper, "12");
    Button(writer, "button", 56, 4, 24, 20, kBrass, "+");
    Button(writer, "button", 57, 4, 24, 20, kBrass, "-");
    Button(writer, "button", 58, 4, 16, 14, kBrass, "^");
    BeaconButtons(writer);
    // The scroll arrows stand at rows 9 and 40 of the bar, which ends at
    // row 58: 18 rows high, the lower one ends on the screen's last row.
    Button(writer, "toggle", 52, 5, 32, 18, kWood, "^");
    Button(writer, "toggle", 51, 5, 32, 18, kWood, "v");
    Button(writer, "toggle", 53, 5, 22, 22, kBrass, "L");
    ActionButtons(writer);
    // The reload panel: the action and counter gauges over their fill
    // pictures, picture n for reload mode n, the ammunition counter and the
    // reload activator.
    Collection(writer, 100, 16, 32, 27, kWood, true);
    Collection(writer, 209, 16, 32, 27, kBrass, true);
    Collection(writer, 99, 16, 14, 27, kWood, false);
    Collection(writer, 210, 16, 14, 27, kBlood, false);
    AmmunitionCounter(writer);
    Collection(writer, 101, 16, 32, 27, Shade(kBrass, 1.3f), true);
    // The upper panel: its 42 pictures (the characters, their skills and
    // weapons, then the four looks of the multi-weapon button), the
    // decoration frame, the characters' hurt variants and the speakers'
    // portraits (five mouths each), all of the window's size.
    UpperPannel(writer);
    DecorationFrame(writer);
    Collection(writer, 249, 6, 180, 118, kBlood, true);
    SpeakerPortraits(writer);
    DialogueFrame(writer);

    if (!writer.Finish()) return 1;
    return 0;
}
