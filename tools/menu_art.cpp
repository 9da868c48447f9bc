// menu_art: paints the pictures of the front-end menus and adds them to a
// resource description, from which qlres makes the interface resource file.
//   menu_art OUT_DIR BASE_DESCRIPTION [FONT_DIR]
// writes OUT_DIR/menu_*.16, the debriefing pictures OUT_DIR/debriefing/*.sxt
// and OUT_DIR/interface.txt: the lines of
// BASE_DESCRIPTION (the heads-up display's pictures, same folder) followed by
// the menus' records; then
//   qlres make OUT_DIR/interface.txt .../data/interface/default.res
// Text is drawn with the DejaVu fonts (FONT_DIR, default the system's
// folder).
//
// Pictures use three kinds of pixel: colours, the surfaces' colour key
// (never drawn) and the shadow key 31 (drawn translucent by the
// alpha-keyed blits).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "PictureDescriptionWriter.h"
#include "PictureSixteenWriter.h"
#include "ShapeCoverage.h"
#include "TrueTypeText.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kKey = 0x07C0;        // the surfaces' default colour key
constexpr uint16_t kShadowKey = 0x001F;  // blended by the alpha-keyed blits

constexpr int kBackgroundWidth = 1024;
constexpr int kBackgroundHeight = 640;

// Design coordinates (640 x 480) land at this offset on a 1024 x 640
// background, whatever the screen height: the picture is centred vertically.
constexpr int kDesignX = 192;
constexpr int kDesignY = 80;

struct Colour {
    float r, g, b;
};

Colour Mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Colour Scale(Colour c, float f) { return {c.r * f, c.g * f, c.b * f}; }

const Colour kBrass{200, 160, 78};
const Colour kBrassLight{246, 214, 130};
const Colour kBrassDark{96, 70, 30};
const Colour kInkPanel{26, 20, 18};
const Colour kParchment{214, 196, 154};
const Colour kEmber{230, 96, 40};

// Deterministic noise so every build paints the same pictures.
float Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0f;
}

class Image {
public:
    enum Kind : uint8_t { kColour, kKeyed, kShadow };

    Image(int width, int height, Kind fill = kKeyed)
        : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height, Colour{0, 0, 0}),
          mKinds(static_cast<size_t>(width) * height, fill) {}

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }

    void Set(int x, int y, Colour c) {
        if (!Inside(x, y)) return;
        mPixels[Index(x, y)] = c;
        mKinds[Index(x, y)] = kColour;
    }
    void SetKind(int x, int y, Kind kind) {
        if (Inside(x, y)) mKinds[Index(x, y)] = kind;
    }
    Kind KindAt(int x, int y) const { return mKinds[Index(x, y)]; }
    Colour At(int x, int y) const { return mPixels[Index(x, y)]; }

    // Coverage over what lies there; over a key pixel the colour takes the
    // pixel once it covers at least half of it.
    void Blend(int x, int y, Colour c, float alpha) {
        if (!Inside(x, y) || alpha <= 0.0f) return;
        alpha = std::min(alpha, 1.0f);
        const size_t i = Index(x, y);
        if (mKinds[i] != kColour) {
            if (alpha >= 0.5f) Set(x, y, c);
            return;
        }
        mPixels[i] = Mix(mPixels[i], c, alpha);
    }
    void Fill(int x0, int y0, int x1, int y1, Colour c, float alpha = 1.0f) {
        for (int y = std::max(0, y0); y < std::min(mHeight, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(mWidth, x1); ++x) Blend(x, y, c, alpha);
    }
    void FillKind(int x0, int y0, int x1, int y1, Kind kind) {
        for (int y = std::max(0, y0); y < std::min(mHeight, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(mWidth, x1); ++x) SetKind(x, y, kind);
    }

    // RGB565, keeping the two key values for the pixels that mean them:
    // a painted colour that happens to pack to a key is moved off it.
    PictureSixteenWriter Picture() const {
        PictureSixteenWriter picture(static_cast<uint16_t>(mWidth), static_cast<uint16_t>(mHeight));
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                const size_t i = Index(x, y);
                uint16_t value = kKey;
                if (mKinds[i] == kShadow) {
                    value = kShadowKey;
                } else if (mKinds[i] == kColour) {
                    const Colour c = mPixels[i];
                    value = PictureSixteenWriter::Rgb565(byte(c.r), byte(c.g), byte(c.b));
                    if (value == kKey || value == kShadowKey) value ^= 0x0800;
                }
                picture.Set(static_cast<uint16_t>(x), static_cast<uint16_t>(y), value);
            }
        return picture;
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * mWidth + x; }
    int mWidth, mHeight;
    std::vector<Colour> mPixels;
    std::vector<Kind> mKinds;
};

// Rounded-rectangle coverage with a radius of at least half a pixel: below
// that the distance test would halve every inside pixel.
float RoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    return RoundRectCoverage(x, y, x0, y0, x1, y1, std::max(radius, 0.5f));
}

// A dark plate with a brass rim and a fine inner line; `shade` is the
// plate's opacity over what lies under it.
void Plate(Image& image, int x0, int y0, int x1, int y1, float radius, Colour face, float shade, Colour rim,
           float border = 2.0f) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float outer = RoundRect(x, y, x0, y0, x1, y1, radius);
            if (outer <= 0.0f) continue;
            const float inner = RoundRect(x, y, x0 + border, y0 + border, x1 - border, y1 - border,
                                                  std::max(0.0f, radius - border));
            // A soft fall of light from the top.
            const float t = static_cast<float>(y - y0) / std::max(1, y1 - y0);
            image.Blend(x, y, Scale(face, 1.25f - 0.45f * t), outer * shade);
            image.Blend(x, y, rim, outer * (1.0f - inner));
            const float line = RoundRect(x, y, x0 + border + 3, y0 + border + 3, x1 - border - 3,
                                                 y1 - border - 3, std::max(0.0f, radius - border - 3));
            const float lineInner = RoundRect(x, y, x0 + border + 4, y0 + border + 4, x1 - border - 4,
                                                      y1 - border - 4, std::max(0.0f, radius - border - 4));
            image.Blend(x, y, Scale(rim, 0.7f), 0.5f * (line - lineInner));
        }
}

void Disc(Image& image, float cx, float cy, float radius, Colour c, float alpha = 1.0f) {
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            image.Blend(x, y, c, alpha * std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
        }
}

// A line of the given width, antialiased.
void Line(Image& image, float x0, float y0, float x1, float y1, float width, Colour c, float alpha = 1.0f) {
    const float length = std::hypot(x1 - x0, y1 - y0);
    const int left = static_cast<int>(std::min(x0, x1) - width - 1), right = static_cast<int>(std::max(x0, x1) + width + 1);
    const int top = static_cast<int>(std::min(y0, y1) - width - 1), bottom = static_cast<int>(std::max(y0, y1) + width + 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            float t = length > 0 ? ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (length * length) : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float d = std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0)));
            image.Blend(x, y, c, alpha * std::clamp(width / 2 - d + 0.5f, 0.0f, 1.0f));
        }
}

class Font {
public:
    bool Load(const std::string& path) {
        std::string error;
        if (!mText.Load(path, &error)) {
            std::fprintf(stderr, "menu_art: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    // Centred on `centre`, baseline at `baseline`, with a dark shadow.
    void DrawCentred(Image& image, const std::string& text, float size, float centre, int baseline, Colour c,
                     float shadow = 2.0f) const {
        const float left = centre - mText.Width(text, size) / 2.0f;
        if (shadow > 0.0f) Draw(image, text, size, left + shadow, baseline + static_cast<int>(shadow), {0, 0, 0}, 0.7f);
        Draw(image, text, size, left, baseline, c, 1.0f);
    }

private:
    void Draw(Image& image, const std::string& text, float size, float left, int baseline, Colour c,
              float alpha) const {
        mText.Draw(text, size, left, baseline,
                   [&](int x, int y, unsigned char coverage) { image.Blend(x, y, c, alpha * coverage / 255.0f); });
    }

    TrueTypeText mText;
};

struct Fonts {
    Font serifBold, serif;
};

// The pictures and the description's lines for them.
class Writer : public PictureDescriptionWriter {
public:
    explicit Writer(fs::path folder) : PictureDescriptionWriter(std::move(folder), "menu_art") {}

    using PictureDescriptionWriter::Save;
    std::string Save(const Image& image, const std::string& name) { return Save(image.Picture(), name); }

    bool Finish(const std::string& base) {
        return PictureDescriptionWriter::Finish(
            "interface.txt", base + "\n# The front-end menus' pictures, painted by menu_art.\ncompression zlib\n");
    }
};

// --- backgrounds -----------------------------------------------------------

struct Sky {
    Colour zenith, horizon, far, near;
    int seed;
};

// A mountain pass at dusk: a sky, three ridges closing in on a notch in the
// middle, drifting ash, and a darkening towards the edges.
Image Pass(const Sky& sky) {
    Image image(kBackgroundWidth, kBackgroundHeight, Image::kColour);
    const int w = image.Width(), h = image.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            Colour c = Mix(sky.zenith, sky.horizon, std::pow(v, 1.4f));
            // Ridges, far to near: low in the middle of the pass, high at
            // the sides, each nearer one darker.
            const float notch = std::fabs(u - 0.5f);
            for (int layer = 0; layer < 3; ++layer) {
                const float ridge = 0.58f + 0.11f * layer - (0.55f + 0.08f * layer) * notch +
                                    0.02f * std::sin(u * (17.0f + 9 * layer) + sky.seed + layer) +
                                    0.01f * std::sin(u * (61.0f + 13 * layer) + 2.0f * layer);
                if (v > ridge) {
                    const Colour rock = Mix(sky.far, sky.near, layer / 2.0f);
                    c = Mix(rock, Scale(rock, 0.55f), std::clamp((v - ridge) * 3.0f, 0.0f, 1.0f));
                }
            }
            // Ash and embers drifting across the pass.
            const float speck = Hash(x, y, sky.seed);
            if (speck > 0.9985f) c = Mix(c, kEmber, 0.8f);
            else if (speck > 0.996f) c = Mix(c, {200, 200, 200}, 0.35f);
            // Vignette.
            const float dx = u - 0.5f, dy = v - 0.45f;
            c = Scale(c, std::clamp(1.05f - 0.9f * (dx * dx + dy * dy), 0.45f, 1.0f));
            image.Set(x, y, c);
        }
    return image;
}

// Design box to background box.
void DesignPlate(Image& image, int x0, int y0, int x1, int y1, float shade = 0.78f) {
    Plate(image, x0 + kDesignX, y0 + kDesignY, x1 + kDesignX, y1 + kDesignY, 10.0f, kInkPanel, shade, kBrass, 2.5f);
}

std::string Background(Writer& writer, Image image, const std::string& name) {
    return writer.Save(image.Picture(), name);
}

// The main menu: the game's name over the pass, a plate for the profile
// summary (design (60, 175)-(400, 400)) and one behind the five buttons
// (design (467, 299)-(620, 465)).
void MainMenu(Writer& writer, const Fonts& fonts) {
    Image image = Pass({{28, 18, 40}, {210, 96, 50}, {92, 58, 62}, {30, 20, 24}, 1});
    fonts.serifBold.DrawCentred(image, "VARDELLO", 72.0f, kBackgroundWidth / 2.0f, 118, kBrassLight, 3.0f);
    fonts.serif.DrawCentred(image, "Ashes of the Pass", 28.0f, kBackgroundWidth / 2.0f, 158, kParchment);
    Line(image, 362, 176, 662, 176, 1.5f, kBrass, 0.8f);
    DesignPlate(image, 50, 165, 410, 410);
    DesignPlate(image, 458, 289, 629, 475);
    writer.Line("picture 240 deferred " + Background(writer, std::move(image), "menu_240"));
}

// The player menu: the heading stays free at the top; one plate behind the
// ten profile fields (design (20, 152)-(442, 467)) and one behind the four
// buttons (design (467, 334)-(620, 470)).
void PlayerMenu(Writer& writer) {
    Image image = Pass({{14, 20, 44}, {70, 90, 140}, {44, 52, 78}, {16, 18, 28}, 2});
    DesignPlate(image, 8, 140, 452, 479, 0.6f);
    DesignPlate(image, 458, 324, 629, 479);
    writer.Line("picture 203 deferred " + Background(writer, std::move(image), "menu_203"));
}

// The movie menu: a plate under the list box (design (20, 65)-(449, 468))
// and one behind the two buttons (design (467, 404)-(620, 465)).
void MovieMenu(Writer& writer) {
    Image image = Pass({{30, 28, 30}, {140, 120, 100}, {70, 62, 58}, {24, 22, 22}, 3});
    DesignPlate(image, 10, 56, 455, 477);
    DesignPlate(image, 458, 394, 629, 475);
    writer.Line("picture 243 deferred " + Background(writer, std::move(image), "menu_243"));
}

// The load and save screens: a plate under the list box (design (20, 12)-
// (449, 431)) with the title field below it, a frame round the summary box
// (design (465, 12)-(625, 132)) and a plate behind the three buttons (design
// (467, 369)-(620, 465)).
void SaveGameMenu(Writer& writer) {
    Image image = Pass({{22, 26, 36}, {180, 120, 70}, {60, 58, 70}, {20, 20, 26}, 4});
    DesignPlate(image, 10, 4, 459, 475, 0.6f);
    DesignPlate(image, 459, 5, 631, 139);
    DesignPlate(image, 458, 359, 629, 475);
    writer.Line("picture 248 deferred " + Background(writer, std::move(image), "menu_248"));
}

// --- pictures of the screens -------------------------------------------------

// The confirmation box: the question goes into (131, 15)-(379, 96) and two
// 87 x 28 buttons at (127, 121) and (293, 121); the plates under them are
// painted here, the captions are the buttons'. The message box (picture
// 262) is the same panel with one plate, at (211, 121), and its seal says
// "!" where the question's says "?".
Image BoxPanel(std::initializer_list<int> plates, const Fonts& fonts, const char* sign) {
    Image image(510, 170);
    Plate(image, 0, 0, 510, 170, 0.0f, kInkPanel, 1.0f, kBrass, 3.0f);  // square: every pixel drawn
    Plate(image, 124, 11, 386, 101, 6.0f, Scale(kInkPanel, 0.6f), 1.0f, kBrassDark, 1.5f);
    for (int x : plates) Plate(image, x - 2, 119, x + 89, 151, 6.0f, {70, 50, 34}, 1.0f, kBrass, 2.0f);
    // One seal, left of the text.
    Disc(image, 62.0f, 58.0f, 34.0f, kBrassDark);
    Disc(image, 62.0f, 58.0f, 31.0f, kBrass);
    Disc(image, 62.0f, 58.0f, 26.0f, {120, 34, 26});
    fonts.serifBold.DrawCentred(image, sign, 40.0f, 62.0f, 72, kBrassLight, 1.5f);
    return image;
}

// The episodes' debriefing pictures (OUT_DIR/debriefing/victory.sxt and
// gameover1.sxt, and the French ones under OUT_DIR/french/debriefing): a
// banner over the sepia copy of the last game picture, blended at 60 per
// cent outside its shadow-key corners.
bool DebriefingPictures(const fs::path& folder, const Fonts& fonts) {
    struct Banner {
        const char* language;  // the folder under OUT_DIR
        const char* file;
        const char* word;      // Latin-1
        Colour seal;
    };
    for (const Banner& banner : {Banner{"", "victory.sxt", "VICTORY", {60, 110, 50}},
                                 Banner{"", "gameover1.sxt", "DEFEAT", {140, 30, 24}},
                                 Banner{"french", "victory.sxt", "VICTOIRE", {60, 110, 50}},
                                 Banner{"french", "gameover1.sxt", "D\xC9" "FAITE", {140, 30, 24}}}) {
        const fs::path out = folder / banner.language / "debriefing";
        std::error_code ec;
        fs::create_directories(out, ec);
        const int w = 240, h = 120;
        Image image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.SetKind(x, y, Image::kShadow);
        Plate(image, 4, 14, w - 4, h - 14, 14.0f, kInkPanel, 1.0f, kBrass, 3.0f);
        Disc(image, 42.0f, h / 2.0f, 26.0f, kBrassDark);
        Disc(image, 42.0f, h / 2.0f, 23.0f, kBrass);
        Disc(image, 42.0f, h / 2.0f, 18.0f, banner.seal);
        Line(image, 80, h / 2.0f + 18, w - 20, h / 2.0f + 18, 1.5f, kBrass, 0.8f);
        fonts.serifBold.DrawCentred(image, banner.word, 30.0f, 150.0f, h / 2 + 10, kBrassLight, 2.0f);
        std::string error;
        if (!image.Picture().WriteTo((out / banner.file).string(), PictureSixteenWriter::kZlib,
                                     &error)) {
            std::fprintf(stderr, "menu_art: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

void ConfirmationBox(Writer& writer, const Fonts& fonts) {
    writer.Line("picture 259 deferred " + writer.Save(BoxPanel({127, 293}, fonts, "?"), "menu_259"));
    writer.Line("picture 262 deferred " + writer.Save(BoxPanel({211}, fonts, "!"), "menu_262"));
}

// The episode marker of the campaign map: a red seal in a brass ring; the
// map screen draws it colour-keyed, so the corners stay the map's.
void EpisodeMarker(Writer& writer) {
    Image image(24, 24);
    Disc(image, 12.0f, 12.0f, 11.0f, {40, 26, 14});
    Disc(image, 12.0f, 12.0f, 9.0f, kBrassDark);
    Disc(image, 12.0f, 12.0f, 8.0f, kBrass);
    Disc(image, 12.0f, 12.0f, 5.5f, {180, 30, 24});
    Disc(image, 10.5f, 10.5f, 2.0f, {255, 170, 140}, 0.8f);
    writer.Line("picture 213 " + writer.Save(image, "menu_213"));
}

// The panel behind the six in-game buttons, 161 x 206 from (463, 265): a
// field of the shadow key, which the menu blends at 40 per cent over the
// level, in a thin brass rim open along the top, where the first caption
// is written; a brass
// divider under the third button parts the two groups of three. The
// defeat's debriefing shows the panel's top 161 x 98 behind its three
// buttons: the divider closes that part as its bottom edge.
void MenuPanel(Writer& writer) {
    constexpr int w = 161, h = 206, divider = 96;
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (RoundRect(x, y, 0, 0, w, h, 6.0f) >= 0.5f) image.SetKind(x, y, Image::kShadow);
    const auto rim = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const float outer = RoundRect(x, y, 0, y0, w, y1, 6.0f);
                const float inner = RoundRect(x, y, 2, y0 + 2, w - 2, y1 - 2, 4.0f);
                if (outer - inner >= 0.5f) image.Set(x, y, Mix(kBrassLight, kBrassDark, static_cast<float>(y) / h));
            }
    };
    // The two framed halves meet at the divider, two rows of brass.
    rim(0, divider + 2);
    rim(divider, h);
    // The first caption is written from the panel's top row: the top edge
    // keeps only its corners.
    for (int y = 0; y < 3; ++y)
        for (int x = 14; x < w - 14; ++x) image.SetKind(x, y, Image::kShadow);
    for (int x = 3; x < w - 3; ++x) image.Set(x, divider + 2, Scale(kBrassDark, 0.6f));
    // Small studs where the divider meets the sides.
    for (float cx : {4.0f, w - 4.0f}) {
        Disc(image, cx, divider + 1.0f, 3.0f, kBrassDark);
        Disc(image, cx, divider + 1.0f, 2.0f, kBrassLight);
    }
    writer.Line("picture 241 " + writer.Save(image, "menu_241"));
}

// The seven pieces of the objective frame. The frame's lines run 16 pixels
// in from the left and 9 down from the top; the top-left piece is an
// ornament that reaches past both. Inside the lines the pieces hold the
// shadow key (the frame's tinted field), outside the colour key.
void ObjectiveFrame(Writer& writer) {
    constexpr int kEdge = 6;
    const Colour rim = kBrass, rimDark = kBrassDark;
    auto edgeColour = [&](int along) {
        // Light outer line, brass body, dark inner line.
        if (along == 0) return kBrassLight;
        if (along == kEdge - 1) return rimDark;
        return rim;
    };
    std::string line = "collection 251";
    // 0: left edge, one row.
    {
        Image piece(kEdge, 1);
        for (int x = 0; x < kEdge; ++x) piece.Set(x, 0, edgeColour(x));
        line += " " + writer.Save(piece, "menu_251_0");
    }
    // 1: right edge, one row.
    {
        Image piece(kEdge, 1);
        for (int x = 0; x < kEdge; ++x) piece.Set(x, 0, edgeColour(kEdge - 1 - x));
        line += " " + writer.Save(piece, "menu_251_1");
    }
    // 2: top and bottom edge, one column (the bottom's orientation).
    {
        Image piece(1, kEdge);
        for (int y = 0; y < kEdge; ++y) piece.Set(0, y, edgeColour(kEdge - 1 - y));
        line += " " + writer.Save(piece, "menu_251_2");
    }
    // 3: top-left ornament, 40 x 40, drawn at (0, 0): the lines meet at
    // (16, 9) under a brass boss.
    {
        Image piece(40, 40);
        piece.FillKind(16 + kEdge, 9 + kEdge, 40, 40, Image::kShadow);
        for (int y = 9; y < 40; ++y)
            for (int x = 0; x < kEdge; ++x) piece.Set(16 + x, y, edgeColour(x));
        for (int x = 16; x < 40; ++x)
            for (int y = 0; y < kEdge; ++y) piece.Set(x, 9 + y, edgeColour(y));
        Disc(piece, 19.0f, 12.0f, 11.0f, rimDark);
        Disc(piece, 19.0f, 12.0f, 9.5f, rim);
        Disc(piece, 19.0f, 12.0f, 5.0f, {150, 36, 26});
        line += " " + writer.Save(piece, "menu_251_3");
    }
    // Corners 4 (bottom right), 5 (bottom left), 6 (top right), 16 x 16.
    auto corner = [&](bool right, bool bottom, const std::string& name) {
        constexpr int n = 16;
        Image piece(n, n, Image::kShadow);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int fromSide = right ? n - 1 - x : x;
                const int fromEnd = bottom ? n - 1 - y : y;
                if (fromSide < kEdge) piece.Set(x, y, edgeColour(fromSide));
                else if (fromEnd < kEdge) piece.Set(x, y, edgeColour(fromEnd));
                // The outer corner is cut round.
                const int cx = right ? n - 1 - x : x, cy = bottom ? n - 1 - y : y;
                if (cx + cy < 3) piece.SetKind(x, y, Image::kKeyed);
            }
        Disc(piece, right ? n - 4.0f : 4.0f, bottom ? n - 4.0f : 4.0f, 3.5f, kBrassLight);
        return writer.Save(piece, name);
    };
    line += " " + corner(true, true, "menu_251_4");
    line += " " + corner(false, true, "menu_251_5");
    line += " " + corner(true, false, "menu_251_6");
    writer.Line(line);
}

// --- widget resources -------------------------------------------------------

// The input field (422 x 27): 0 disabled, 1 idle, 2 under the pointer,
// 3 selected or editing, 4 pressed, 5 the caret.
void InputField(Writer& writer) {
    const int w = 422, h = 27;
    struct Look {
        Colour face, rim;
        float border;
    };
    const Look looks[] = {
        {{44, 42, 40}, {90, 86, 78}, 1.5f},        // disabled
        {{34, 26, 22}, kBrassDark, 1.5f},          // idle
        {{52, 40, 30}, kBrass, 1.5f},              // under the pointer
        {{66, 44, 26}, kBrassLight, 2.0f},         // selected or editing
        {{22, 16, 12}, kBrass, 2.0f},              // pressed
    };
    std::string line = "inputfield 201";
    for (int state = 0; state < 5; ++state) {
        Image image(w, h);
        Plate(image, 0, 0, w, h, 5.0f, looks[state].face, 1.0f, looks[state].rim, looks[state].border);
        line += " " + std::to_string(state) + "=" + writer.Save(image, "menu_201_" + std::to_string(state));
    }
    // The menus draw the caret 3 pixels above the text box, which is the
    // field's height: the picture's keyed top rows make up for that, and
    // the bar stands inside the frame (field rows 4 to 23).
    Image caret(2, h);
    caret.Fill(0, 7, 2, h, kBrassLight);
    line += " 5=" + writer.Save(caret, "menu_201_5");
    writer.Line(line);
}

// The list box's scroll bar (0 top, 1 middle, 2 bottom) and knob (3 top,
// 4 middle, 5 bottom). The renderer stretches the middles.
void ListBox(Writer& writer) {
    const int bar = 16, knob = 10;
    auto groove = [&](int height, bool top, bool bottom) {
        Image image(bar, height);
        for (int y = 0; y < height; ++y)
            for (int x = 2; x < bar - 2; ++x) image.Set(x, y, x == 2 || x == bar - 3 ? kBrassDark : Colour{20, 16, 14});
        if (top) {
            image.Fill(2, 0, bar - 2, 3, kBrass);
            for (int r = 0; r < 5; ++r) image.Fill(bar / 2 - r, 6 + r, bar / 2 + r, 7 + r, kBrass);  // an arrow up
        }
        if (bottom) {
            image.Fill(2, height - 3, bar - 2, height, kBrass);
            for (int r = 0; r < 5; ++r) image.Fill(bar / 2 - r, height - 7 - r, bar / 2 + r, height - 6 - r, kBrass);
        }
        return image;
    };
    auto knobPart = [&](int height, bool top, bool bottom) {
        Image image(knob, height, Image::kColour);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < knob; ++x) {
                Colour c = Mix(kBrassLight, kBrassDark, static_cast<float>(x) / (knob - 1));
                if ((top && y == 0) || (bottom && y == height - 1)) c = kBrassDark;
                image.Set(x, y, c);
            }
        if (top) image.SetKind(0, 0, Image::kKeyed), image.SetKind(knob - 1, 0, Image::kKeyed);
        if (bottom) image.SetKind(0, height - 1, Image::kKeyed), image.SetKind(knob - 1, height - 1, Image::kKeyed);
        return image;
    };
    std::string line = "slider 247";
    line += " 0=" + writer.Save(groove(16, true, false), "menu_247_0");
    line += " 1=" + writer.Save(groove(8, false, false), "menu_247_1");
    line += " 2=" + writer.Save(groove(16, false, true), "menu_247_2");
    line += " 3=" + writer.Save(knobPart(4, true, false), "menu_247_3");
    line += " 4=" + writer.Save(knobPart(4, false, false), "menu_247_4");
    line += " 5=" + writer.Save(knobPart(4, false, true), "menu_247_5");
    writer.Line(line);
}

// --- the options screens ------------------------------------------------------

// The options hub: the title over the pass at the top of the left half,
// and a plate behind the four buttons (design (467, 334)-(620, 465)).
void OptionsHub(Writer& writer) {
    Image image = Pass({{20, 24, 36}, {160, 110, 70}, {64, 60, 66}, {20, 20, 26}, 4});
    DesignPlate(image, 60, 4, 410, 52, 0.55f);
    DesignPlate(image, 458, 324, 629, 475);
    writer.Line("picture 215 deferred " + Background(writer, std::move(image), "menu_215"));
}

// The shortcut screen: a plate under the key list (design (25, 12)-(449,
// 468)) and one under the preset's label and the five buttons.
void ShortcutScreen(Writer& writer) {
    Image image = Pass({{26, 16, 30}, {120, 70, 90}, {60, 44, 60}, {20, 14, 22}, 5});
    DesignPlate(image, 14, 4, 454, 477, 0.7f);
    DesignPlate(image, 458, 4, 636, 477, 0.7f);
    writer.Line("picture 244 deferred " + Background(writer, std::move(image), "menu_244"));
}

// The check plaques of the graphics screen (180 x 28), whose caption the
// screen writes at the left: a dark bar with a brass box at the right end,
// empty when off and holding an ember lozenge when on. Pictures: 0
// disabled, 1 off, 2 off under the pointer, 3 on, 4 to 6 on under the
// pointer or pushed.
void CheckPlaques(Writer& writer) {
    const int w = 180, h = 28;
    std::string line = "radio 216";
    for (int id = 0; id < 7; ++id) {
        const bool disabled = id == 0, on = id >= 3, lit = id == 2 || id == 4 || id == 5;
        Image image(w, h);
        image.Fill(0, 0, w, h, Scale(kInkPanel, 0.8f));
        const Colour rim = disabled ? Colour{90, 86, 78} : lit ? kBrassLight : kBrassDark;
        Plate(image, 0, 0, w, h, 6.0f, disabled ? Colour{44, 42, 40} : lit ? Colour{48, 38, 30} : kInkPanel, 1.0f,
              rim, 1.5f);
        // The box.
        const int bx = w - 26, by = 5, size = 18;
        image.Fill(bx, by, bx + size, by + size, disabled ? Colour{70, 68, 64} : kBrassDark);
        image.Fill(bx + 2, by + 2, bx + size - 2, by + size - 2, {14, 10, 8});
        if (on) {
            const float cx = bx + size / 2.0f, cy = by + size / 2.0f;
            for (int y = by + 2; y < by + size - 2; ++y)
                for (int x = bx + 2; x < bx + size - 2; ++x) {
                    const float d = std::fabs(x + 0.5f - cx) + std::fabs(y + 0.5f - cy);
                    if (d < 6.5f) image.Blend(x, y, Mix(kBrassLight, kEmber, d / 6.5f), std::min(1.0f, 6.5f - d));
                }
        }
        line += " " + std::to_string(id) + "=" + writer.Save(image, "menu_216_" + std::to_string(id));
    }
    writer.Line(line);
}

// The segments of the sound screen's sliders (41 x 18; ten make a row of
// 410): a brass-framed groove, and a glowing lamp where the level stands.
// Pictures: 0 disabled, 1 idle, 2 under the pointer, 3 pushed, 4 lit, 5 lit
// under the pointer, 6 lit and pushed.
void SliderSegments(Writer& writer) {
    const int w = 41, h = 18;
    std::string line = "radio 261";
    for (int id = 0; id < 7; ++id) {
        const bool lit = id >= 4, hover = id == 2 || id == 5, pushed = id == 3 || id == 6;
        Image image(w, h);
        image.Fill(0, 0, w, h, {18, 14, 12});
        image.Fill(0, 0, w, 1, kBrassDark);
        image.Fill(0, h - 1, w, h, kBrassDark);
        image.Fill(w - 1, 0, w, h, {40, 30, 20});
        // The groove, a little deeper when pushed.
        const Colour groove = pushed ? Colour{30, 22, 16} : hover ? Colour{70, 54, 34} : Colour{46, 36, 26};
        image.Fill(3, 6, w - 4, h - 6, groove);
        if (lit) {
            for (int y = 2; y < h - 2; ++y)
                for (int x = 3; x < w - 4; ++x) {
                    const float v = std::fabs(y + 0.5f - h / 2.0f) / (h / 2.0f - 2);
                    image.Blend(x, y, Mix(kBrassLight, kEmber, v), (hover ? 1.0f : 0.9f) * (1.0f - 0.5f * v));
                }
        }
        if (id == 0) image.Fill(0, 0, w, h, {60, 58, 54}, 0.6f);
        line += " " + std::to_string(id) + "=" + writer.Save(image, "menu_261_" + std::to_string(id));
    }
    writer.Line(line);
}

// --- the cursor ---------------------------------------------------------------

// An arrow with a drop shadow of the shadow key (drawn at half strength
// over the screen) and a glint that runs down its edge, frame by frame.
void Cursor(Writer& writer) {
    const float arrow[][2] = {{1, 1}, {1, 18}, {5, 14}, {8.5f, 21}, {11.5f, 19.5f}, {8, 13}, {13.5f, 13}};
    constexpr int kCorners = sizeof(arrow) / sizeof(arrow[0]);
    auto inside = [&](float x, float y, float dx, float dy) {
        bool in = false;
        for (int i = 0, j = kCorners - 1; i < kCorners; j = i++) {
            const float xi = arrow[i][0] + dx, yi = arrow[i][1] + dy, xj = arrow[j][0] + dx, yj = arrow[j][1] + dy;
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    constexpr int kFrames = 4;
    std::string line = "cursor 110 flags=2 hotspot=1,1 framelength=5";
    for (int frame = 0; frame < kFrames; ++frame) {
        Image image(24, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                if (inside(px, py, 0, 0)) {
                    const bool rim = !inside(px - 1, py, 0, 0) || !inside(px + 1, py, 0, 0) ||
                                     !inside(px, py - 1, 0, 0) || !inside(px, py + 1, 0, 0);
                    image.Set(x, y, rim ? Colour{34, 22, 12} : Mix(kBrassLight, kBrass, py / 22.0f));
                } else if (inside(px, py, 2, 2)) {
                    image.SetKind(x, y, Image::kShadow);
                }
            }
        // The glint travels down the left edge.
        const float gy = 4.0f + frame * 3.5f;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (image.KindAt(x, y) == Image::kColour && image.At(x, y).r > 100) {
                    const float d = std::fabs(y + 0.5f - gy) + 0.5f * std::fabs(x - 3.0f);
                    if (d < 2.5f) image.Blend(x, y, {255, 250, 230}, 0.8f * (1.0f - d / 2.5f));
                }
        line += " " + writer.Save(image, "menu_cursor_" + std::to_string(frame));
    }
    writer.Line(line);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: menu_art OUT_DIR BASE_DESCRIPTION [FONT_DIR]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path fontFolder = argc == 4 ? argv[3] : "/usr/share/fonts/truetype/dejavu";
    Bytes base;
    std::string error;
    if (!ReadFileBytes(argv[2], base, &error)) {
        std::fprintf(stderr, "menu_art: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    Fonts fonts;
    if (!fonts.serifBold.Load((fontFolder / "DejaVuSerif-Bold.ttf").string()) ||
        !fonts.serif.Load((fontFolder / "DejaVuSerif.ttf").string()))
        return 1;

    Writer writer(folder);
    Cursor(writer);
    MainMenu(writer, fonts);
    PlayerMenu(writer);
    MovieMenu(writer);
    SaveGameMenu(writer);
    ConfirmationBox(writer, fonts);
    EpisodeMarker(writer);
    MenuPanel(writer);
    ObjectiveFrame(writer);
    InputField(writer);
    ListBox(writer);
    OptionsHub(writer);
    ShortcutScreen(writer);
    CheckPlaques(writer);
    SliderSegments(writer);
    if (!DebriefingPictures(folder, fonts)) return 1;
    if (!writer.Finish(std::string(base.begin(), base.end()))) {
        std::fprintf(stderr, "menu_art: cannot write %s\n", (folder / "interface.txt").string().c_str());
        return 1;
    }
    return 0;
}
