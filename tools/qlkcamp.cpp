// qlkcamp: authors and checks campaign files and their pictures.
//   qlkcamp demo FOLDER [FONT_FOLDER]              the demo's campaigns, slide shows
//                                                  and loading pictures under FOLDER;
//                                                  with the DejaVu fonts' folder the
//                                                  slides carry captions, and the
//                                                  French campaigns and slides go
//                                                  under FOLDER/localisation/french
//   qlkcamp slides OUT WIDTH HEIGHT COUNT [raw|zlib|bzip2]
//                                                  COUNT test pictures back to back
//   qlkcamp check FILE.cpg                         reads a campaign as the game does
// Films are authored by qlkfilm; the demo campaigns name them (see DemoFilms).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CampaignWriter.h"
#include "Latin1.h"
#include "game/session/KRCampaign.h"
#include "PictureSixteenWriter.h"
#include "engine/QLFile.h"
#include "SlideShowWriter.h"
#include "TrueTypeText.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qlkcamp demo FOLDER [FONT_FOLDER]\n"
                 "       qlkcamp slides OUT WIDTH HEIGHT COUNT [raw|zlib|bzip2]\n"
                 "       qlkcamp check FILE.cpg\n");
    return 2;
}

bool ParseNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

bool ParseKind(const char* text, uint32_t& kind) {
    const std::string word = text;
    if (word == "raw") kind = PictureSixteenWriter::kRaw;
    else if (word == "zlib") kind = PictureSixteenWriter::kZlib;
    else if (word == "bzip2") kind = PictureSixteenWriter::kBzip2;
    else return false;
    return true;
}

struct Colour {
    double r, g, b;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint16_t Pack(const Colour& c) {
    auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
    return PictureSixteenWriter::Rgb565(byte(c.r), byte(c.g), byte(c.b));
}

// A landscape: a sky from `zenith` to `horizon`, a sun, and a ridge of
// mountains in `ground`, shifted by `phase` so each picture differs.
PictureSixteenWriter Landscape(uint16_t width, uint16_t height, const Colour& zenith, const Colour& horizon,
                               const Colour& ground, double phase) {
    PictureSixteenWriter picture(width, height);
    const double sunX = width * (0.25 + 0.5 * std::fmod(phase * 0.37, 1.0));
    const double sunY = height * 0.35;
    const double sunRadius = height * 0.08;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double ridge = height * (0.62 + 0.08 * std::sin(u * 9.0 + phase) + 0.04 * std::sin(u * 23.0 + 2 * phase));
            Colour c;
            if (y > ridge) {
                const double depth = (y - ridge) / (height - ridge + 1.0);
                c = Mix(ground, {ground.r * 0.4, ground.g * 0.4, ground.b * 0.4}, depth);
            } else {
                c = Mix(zenith, horizon, static_cast<double>(y) / ridge);
                const double d = std::hypot(x - sunX, y - sunY);
                if (d < sunRadius) c = Mix(c, {255, 236, 170}, 1.0 - d / sunRadius * 0.3);
            }
            picture.Set(static_cast<uint16_t>(x), static_cast<uint16_t>(y), Pack(c));
        }
    }
    return picture;
}

// The sand: smooth ridges and ripples in grey; its bright parts turn first.
PictureSixteenWriter Sand(uint16_t width, uint16_t height) {
    PictureSixteenWriter picture(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            double value = 0.5 + 0.22 * std::sin(u * 7.0 + std::sin(v * 5.0) * 2.0) +
                           0.14 * std::sin(v * 11.0 + u * 3.0) + 0.08 * std::sin((u + v) * 41.0) +
                           0.06 * std::sin(u * 97.0 - v * 53.0);
            value = std::fmin(1.0, std::fmax(0.0, value));
            const double grey = 255.0 * value;
            picture.Set(static_cast<uint16_t>(x), static_cast<uint16_t>(y), Pack({grey, grey, grey}));
        }
    }
    return picture;
}

// A caption along the bottom of a slide: a dark band, the text centred in
// it in a parchment colour.
void Caption(PictureSixteenWriter& picture, const TrueTypeText& font, const std::string& text) {
    constexpr float kSize = 24.0f;
    const int top = picture.Height() - 64, baseline = picture.Height() - 26;
    const auto unpack = [](uint16_t p) {
        return Colour{static_cast<double>((p >> 11) << 3), static_cast<double>(((p >> 5) & 63) << 2),
                      static_cast<double>((p & 31) << 3)};
    };
    for (int y = top; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            uint16_t& pixel = picture.Pixels()[static_cast<size_t>(y) * picture.Width() + static_cast<size_t>(x)];
            const double fade = std::fmin(1.0, (y - top) / 12.0);
            pixel = Pack(Mix(unpack(pixel), {12, 8, 6}, 0.7 * fade));
        }
    const float left = (picture.Width() - font.Width(text, kSize)) / 2.0f;
    font.Draw(text, kSize, left, baseline, [&](int x, int y, unsigned char coverage) {
        if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) return;
        uint16_t& pixel = picture.Pixels()[static_cast<size_t>(y) * picture.Width() + static_cast<size_t>(x)];
        pixel = Pack(Mix(unpack(pixel), {240, 226, 190}, coverage / 255.0));
    });
}

// A slide show of landscapes, each with its caption when a font is given.
bool WriteSlides(const std::string& path, const std::vector<std::string>& captions, const TrueTypeText* font,
                 const Colour& zenith, const Colour& horizon, const Colour& ground, double phase) {
    SlideShowWriter slides;
    std::string error;
    for (size_t i = 0; i < captions.size(); ++i) {
        PictureSixteenWriter picture = Landscape(640, 480, zenith, horizon, ground, phase + static_cast<double>(i) * 1.3);
        if (font != nullptr) Caption(picture, *font, captions[i]);
        if (!slides.Add(picture, PictureSixteenWriter::kBzip2, &error)) {
            std::fprintf(stderr, "qlkcamp: %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
    }
    if (!slides.WriteTo(path, &error)) {
        std::fprintf(stderr, "qlkcamp: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The Latin-1 bytes of a text of this file's own.
std::string Latin1(const std::string& utf8) {
    std::string out;
    Latin1FromUtf8(utf8, out);
    return out;
}

// What a language names: the episodes' titles and the slides' captions.
struct LanguageTexts {
    const char* folder;  // under the demo folder: "" or the localisation folder
    const char* pass;
    const char* ashes;
    const char* salt;
    const char* mill;
    const char* crossing;
    const char* train;
    std::vector<std::string> episode01, interlude, episode02, episode03, episode04, win, exit;
    // The demo edition's closing slide: it ends after the first level.
    std::vector<std::string> demoEnd;
};

const LanguageTexts kEnglish{
    "",
    "The Pass at Dawn",
    "Ashes on the Wind",
    "The Salt Road",
    "The Burning Mill",
    "The Last Crossing",
    "The Evening Train",
    {"Dawn over the pass of Vardello.", "Brannock's squad waits below the walls.", "Pellam goes ahead alone."},
    {"The wind carries ashes from the valley.", "Nobody speaks of the mill."},
    {"The salt road runs east, white and empty.", "The caravans no longer come.", "Someone watches the road."},
    {"At dusk the mill is burning.", "The smoke hides the hills.", "The squad goes in at nightfall."},
    {"The railway yard waits at the foot of the pass.", "Quintaro rides the evening train.",
     "The six of them together, for the last crossing."},
    {"The pass is free again.", "The squad rests at last."},
    {"The storm will come back. So will we."},
    {"Here the demo ends.", "The campaign goes on in ASHES OF THE PASS."},
};

const LanguageTexts kFrench{
    "localisation/french/",
    "Le Col à l'aube",
    "Cendres au vent",
    "La Route du sel",
    "Le Moulin en flammes",
    "La Dernière Traversée",
    "Le Train du soir",
    {"L'aube se lève sur le col de Vardello.", "L'escouade de Brannock attend sous les murs.",
     "Pellam part seul en avant."},
    {"Le vent porte les cendres de la vallée.", "Personne ne parle du moulin."},
    {"La route du sel file vers l'est, blanche et vide.", "Les caravanes ne viennent plus.",
     "Quelqu'un surveille la route."},
    {"Au crépuscule, le moulin brûle.", "La fumée cache les collines.", "L'escouade entre à la nuit tombée."},
    {"La gare de triage attend au pied du col.", "Quintaro voyage dans le train du soir.",
     "Les six ensemble, pour la dernière traversée."},
    {"Le col est libre à nouveau.", "L'escouade se repose enfin."},
    {"L'orage reviendra. Nous aussi."},
    {"Ici s'achève la démo.", "La campagne continue dans ASHES OF THE PASS."},
};

// The closing material of both campaigns; the demo's closing slide says the
// demo ends and where the whole campaign is played.
void FinalSection(CampaignWriter& campaign, const LanguageTexts& texts, const char* exitSlides) {
    campaign.Section("Final")
        .Key("halvorne", "logo_halvorne.bik")
        .Key("quillmark", "logo_quillmark.bik")
        .Key("demo", "rolling_demo.bik")
        .Key("outro", "outro.bik")
        .Key("title", Latin1(texts.crossing))
        .Key("credits", "credits.bik")
        .Key("slidewin", "Slides\\Win.pak")
        .Key("slideexit", exitSlides)
        .Key("slidedelay", "6");
}

// The campaign map shared by every episode, under "Data\Interface\Maps\".
constexpr const char* kMapName = "Vardello.16";

// An episode's section is named by its title: the load screen lists each
// episode's start under its section's name.
void Episode(CampaignWriter& campaign, const std::string& title, const std::string& level, const std::string& film,
             const std::string& slides, int x, int y) {
    campaign.Section(Latin1(title)).Key("title", Latin1(title));
    if (!level.empty()) campaign.Key("level", level);
    campaign.Key("cinematic", film).Key("slide", slides).Key("slidedelay", "4").Key("map", kMapName);
    if (x >= 0) campaign.Key("Xposition", std::to_string(x)).Key("Yposition", std::to_string(y));
}

// Where the episodes lie on the map, in the menus' 640 x 480 design space
// (the episode marker's top-left corner).
struct Site {
    int x, y;
};
constexpr Site kSites[] = {{120, 45}, {310, 180}, {400, 300}, {250, 395}};

// The campaign map: an old chart of the pass on parchment, the road from
// site to site and a dark plate behind the menu's button column.
// 1024 x 640: design point (x, y) lies at
// picture (x + 192, y + 80) whatever the screen height, since the picture
// is centred vertically and stretched only across the width.
PictureSixteenWriter CampaignMap() {
    constexpr int kWidth = 1024, kHeight = 640, kDesignX = 192, kDesignY = 80;
    const Colour parchment{214, 196, 150}, ink{74, 50, 30}, river{90, 120, 140}, plate{26, 20, 18};
    std::vector<Colour> pixels(static_cast<size_t>(kWidth) * kHeight);
    auto at = [&](int x, int y) -> Colour& { return pixels[static_cast<size_t>(y) * kWidth + x]; };
    auto blend = [&](int x, int y, const Colour& c, double a) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && a > 0.0) at(x, y) = Mix(at(x, y), c, std::fmin(a, 1.0));
    };
    // Parchment, stained and darker towards the edges.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = static_cast<double>(x) / kWidth, v = static_cast<double>(y) / kHeight;
            const double stain = 0.06 * std::sin(u * 13.0 + std::sin(v * 7.0) * 3.0) + 0.04 * std::sin(v * 29.0 + u * 5.0);
            const double edge = std::fmin(std::fmin(u, 1.0 - u) * 6.0, std::fmin(v, 1.0 - v) * 5.0);
            at(x, y) = Mix(Mix(parchment, ink, 0.12 + stain), {40, 26, 14}, 0.55 * (1.0 - std::fmin(1.0, edge)));
        }
    // Mountains: rows of inked peaks along two ranges that close in on the
    // pass in the middle.
    for (int row = 0; row < 14; ++row)
        for (int peak = 0; peak < 22; ++peak) {
            const double px = 60.0 + peak * 44.0 + (row % 2) * 22.0;
            const double side = std::fabs(px - kWidth / 2.0) / (kWidth / 2.0);
            const double py = 120.0 + row * 30.0 + 40.0 * std::sin(peak * 1.7 + row);
            if (side < 0.22 || py > 560.0) continue;  // the pass itself stays open
            const double size = 10.0 + 8.0 * side;
            for (int t = 0; t <= 40; ++t) {
                const double f = t / 40.0;
                // Two flanks of the peak.
                blend(static_cast<int>(px - size + f * size), static_cast<int>(py - f * size * 1.2), ink, 0.8);
                blend(static_cast<int>(px + f * size), static_cast<int>(py - size * 1.2 + f * size * 1.2), ink, 0.8);
            }
        }
    // A river winding down the pass.
    for (int y = 0; y < kHeight; ++y) {
        const double cx = kWidth / 2.0 + 60.0 * std::sin(y / 70.0) + 20.0 * std::sin(y / 23.0);
        for (int dx = -3; dx <= 3; ++dx) blend(static_cast<int>(cx) + dx, y, river, 0.7 - std::abs(dx) * 0.15);
    }
    // The road from site to site, dashed, and a ringed dot at each site.
    for (size_t i = 0; i + 1 < std::size(kSites); ++i) {
        const double x0 = kSites[i].x + kDesignX + 12, y0 = kSites[i].y + kDesignY + 12;
        const double x1 = kSites[i + 1].x + kDesignX + 12, y1 = kSites[i + 1].y + kDesignY + 12;
        const double length = std::hypot(x1 - x0, y1 - y0);
        for (double d = 0; d < length; d += 0.5)
            if (std::fmod(d, 14.0) < 8.0)
                for (int w = -1; w <= 1; ++w)
                    blend(static_cast<int>(x0 + (x1 - x0) * d / length) + w, static_cast<int>(y0 + (y1 - y0) * d / length),
                          {120, 30, 20}, 0.8);
    }
    for (const Site& site : kSites) {
        const double cx = site.x + kDesignX + 12, cy = site.y + kDesignY + 12;
        for (int y = -16; y <= 16; ++y)
            for (int x = -16; x <= 16; ++x) {
                const double d = std::hypot(x, y);
                if (d <= 15.0 && d >= 13.0) blend(static_cast<int>(cx) + x, static_cast<int>(cy) + y, ink, 0.9);
                if (d <= 5.0) blend(static_cast<int>(cx) + x, static_cast<int>(cy) + y, ink, 0.9);
            }
    }
    // The plate behind the six buttons (design (467, 264)-(620, 465)).
    for (int y = 264 - 12 + kDesignY; y < 465 + 12 + kDesignY; ++y)
        for (int x = 467 - 12 + kDesignX; x < 620 + 12 + kDesignX; ++x) {
            const bool rim = x < 467 - 9 + kDesignX || x >= 620 + 9 + kDesignX || y < 264 - 9 + kDesignY ||
                             y >= 465 + 9 + kDesignY;
            blend(x, y, rim ? Colour{200, 160, 78} : plate, rim ? 1.0 : 0.9);
        }
    PictureSixteenWriter picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture.Set(static_cast<uint16_t>(x), static_cast<uint16_t>(y), Pack(at(x, y)));
    return picture;
}

// The campaigns and the slide shows in one language under `root`.
bool CampaignsAndSlides(const std::filesystem::path& root, const LanguageTexts& texts, const TrueTypeText* font) {
    std::string error;
    // The demo campaign lists "Level_00" to "Level_03", the interlude after
    // the first: the demo edition plays "Level_00" and ends after the
    // interlude with its closing slide. The full game's campaign puts the
    // interlude after the second.
    CampaignWriter demo;
    demo.Comment(" Vardello demo campaign");
    Episode(demo, texts.pass, "Level_00", "episode01.bik", "Slides\\Episode01.pak", kSites[0].x, kSites[0].y);
    Episode(demo, texts.ashes, "", "interlude.bik", "Slides\\Interlude.pak", -1, -1);
    Episode(demo, texts.salt, "Level_01", "episode02.bik", "Slides\\Episode02.pak", kSites[1].x, kSites[1].y);
    // The mill yard at night, with its guards.
    Episode(demo, texts.mill, "Level_02", "episode03.bik", "Slides\\Episode03.pak", kSites[2].x, kSites[2].y);
    // The railway yard, all six characters together.
    Episode(demo, texts.train, "Level_03", "episode04.bik", "Slides\\Episode04.pak", kSites[3].x, kSites[3].y);
    FinalSection(demo, texts, "Slides\\DemoEnd.pak");

    CampaignWriter full;
    full.Comment(" Vardello campaign");
    Episode(full, texts.pass, "Level_00", "episode01.bik", "Slides\\Episode01.pak", kSites[0].x, kSites[0].y);
    Episode(full, texts.salt, "Level_01", "episode02.bik", "Slides\\Episode02.pak", kSites[1].x, kSites[1].y);
    Episode(full, texts.ashes, "", "interlude.bik", "Slides\\Interlude.pak", -1, -1);
    Episode(full, texts.mill, "Level_02", "episode03.bik", "Slides\\Episode03.pak", kSites[2].x, kSites[2].y);
    Episode(full, texts.train, "Level_03", "episode04.bik", "Slides\\Episode04.pak", kSites[3].x, kSites[3].y);
    FinalSection(full, texts, "Slides\\Exit.pak");

    std::error_code ec;
    std::filesystem::create_directories(root / "data/configuration", ec);
    std::filesystem::create_directories(root / "data/interface/slides", ec);
    if (!demo.WriteTo((root / "data/configuration/demo.cpg").string(), &error) ||
        !full.WriteTo((root / "data/configuration/malvaro.cpg").string(), &error)) {
        std::fprintf(stderr, "qlkcamp: %s\n", error.c_str());
        return false;
    }

    const auto captions = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& line : lines) out.push_back(Latin1(line));
        return out;
    };
    const std::filesystem::path slides = root / "data/interface/slides";
    const Colour dawn{70, 60, 120}, dawnHorizon{240, 150, 90}, rock{90, 60, 40};
    const Colour day{60, 120, 200}, dayHorizon{200, 220, 230}, salt{200, 190, 160};
    const Colour dusk{40, 20, 50}, duskHorizon{200, 80, 40}, ash{60, 50, 50};
    return WriteSlides((slides / "episode01.pak").string(), captions(texts.episode01), font, dawn, dawnHorizon, rock,
                       0.0) &&
           WriteSlides((slides / "interlude.pak").string(), captions(texts.interlude), font, dusk, duskHorizon, ash,
                       1.0) &&
           WriteSlides((slides / "episode02.pak").string(), captions(texts.episode02), font, day, dayHorizon, salt,
                       2.0) &&
           WriteSlides((slides / "episode03.pak").string(), captions(texts.episode03), font, dusk, duskHorizon, rock,
                       3.0) &&
           WriteSlides((slides / "episode04.pak").string(), captions(texts.episode04), font, day, dayHorizon, ash,
                       6.0) &&
           WriteSlides((slides / "win.pak").string(), captions(texts.win), font, day, dayHorizon, rock, 4.0) &&
           WriteSlides((slides / "exit.pak").string(), captions(texts.exit), font, dusk, duskHorizon, ash, 5.0) &&
           WriteSlides((slides / "demoend.pak").string(), captions(texts.demoEnd), font, dawn, dawnHorizon, rock,
                       7.0);
}

int Demo(const std::string& folder, const char* fontFolder) {
    namespace fs = std::filesystem;
    const fs::path root(folder);
    std::string error;

    TrueTypeText font;
    if (fontFolder != nullptr && !font.Load((fs::path(fontFolder) / "DejaVuSerif.ttf").string(), &error)) {
        std::fprintf(stderr, "qlkcamp: %s\n", error.c_str());
        return 1;
    }
    const TrueTypeText* captions = fontFolder != nullptr ? &font : nullptr;
    if (!CampaignsAndSlides(root, kEnglish, captions)) return 1;
    // The French texts only where they can be drawn.
    if (captions != nullptr && !CampaignsAndSlides(root / kFrench.folder, kFrench, captions)) return 1;

    const Colour day{60, 120, 200}, dayHorizon{200, 220, 230}, salt{200, 190, 160};
    const Colour dusk{40, 20, 50}, duskHorizon{200, 80, 40}, ash{60, 50, 50};
    if (!CampaignMap().WriteTo((root / "data/interface/maps/vardello.16").string(), PictureSixteenWriter::kZlib,
                               &error)) {
        std::fprintf(stderr, "qlkcamp: %s\n", error.c_str());
        return 1;
    }

    // The loading pictures at the game's start-up screen size.
    SlideShowWriter loading;
    if (!loading.Add(Landscape(1024, 768, dusk, duskHorizon, ash, 0.5), PictureSixteenWriter::kBzip2, &error) ||
        !loading.Add(Landscape(1024, 768, day, dayHorizon, salt, 0.5), PictureSixteenWriter::kBzip2, &error) ||
        !loading.Add(Sand(1024, 768), PictureSixteenWriter::kBzip2, &error) ||
        !loading.WriteTo((root / "data/interface/loading.pak").string(), &error)) {
        std::fprintf(stderr, "qlkcamp: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Slides(int argc, char** argv) {
    long width = 0, height = 0, count = 0;
    uint32_t kind = PictureSixteenWriter::kBzip2;
    if (!ParseNumber(argv[3], 1, 65535, width) || !ParseNumber(argv[4], 1, 65535, height) ||
        !ParseNumber(argv[5], 1, 1000, count)) {
        std::fprintf(stderr, "qlkcamp: width and height must be 1 to 65535, the count 1 to 1000\n");
        return 2;
    }
    if (argc == 7 && !ParseKind(argv[6], kind)) return Usage();
    SlideShowWriter slides;
    std::string error;
    for (long i = 0; i < count; ++i) {
        PictureSixteenWriter picture(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        picture.FillTestPattern();
        // Each picture its own: a band of grey at its index.
        for (uint16_t y = 0; y < picture.Height(); ++y)
            for (uint16_t x = 0; x < std::min<uint16_t>(picture.Width(), static_cast<uint16_t>(8 * (i + 1))); ++x)
                picture.Set(x, y, 0xFFFF);
        if (!slides.Add(picture, kind, &error)) {
            std::fprintf(stderr, "qlkcamp: %s\n", error.c_str());
            return 1;
        }
    }
    if (!slides.WriteTo(argv[2], &error)) {
        std::fprintf(stderr, "qlkcamp: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Check(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) fs::current_path(file.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "qlkcamp: %s: %s\n", path.c_str(), ec.message().c_str());
        return 1;
    }
    // The game's file layer reads names in lower case, as here.
    QLFile::AddAlternatePath("");
    KRCampaign campaign;
    if (!campaign.AttachCampaignFile(file.filename().string())) return 1;
    std::printf("%zu episodes\n", campaign.mvectorEpisodes.size());
    for (size_t i = 0; i < campaign.mvectorEpisodes.size(); ++i) {
        const KRCampaignInfo& e = campaign.mvectorEpisodes[i];
        std::printf("%zu [%s] title \"%s\" level \"%s\" cinematic \"%s\" slide \"%s\" delay %u map \"%s\" at (%g, %g)\n",
                    i, e.mstrName.c_str(), e.mstrTitle.c_str(), e.mstrLevel.c_str(), e.mstrCinematic.c_str(),
                    e.mstrSlide.c_str(), static_cast<unsigned>(e.muwSlideDelay), e.mstrMap.c_str(),
                    static_cast<double>(e.mpointMapPosition.x), static_cast<double>(e.mpointMapPosition.y));
    }
    std::printf("final: halvorne \"%s\" quillmark \"%s\" demo \"%s\" outro \"%s\" credits \"%s\" slidewin \"%s\" "
                "slideexit \"%s\" delay %u\n",
                campaign.mstrLogoHalvorne.c_str(), campaign.mstrLogoQuillmark.c_str(), campaign.mstrDemo.c_str(),
                campaign.mstrOutro.c_str(), campaign.mstrCredits.c_str(), campaign.mstrSlideWin.c_str(),
                campaign.mstrSlideExit.c_str(), static_cast<unsigned>(campaign.muwSlideDelay));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "demo" && (argc == 3 || argc == 4)) return Demo(argv[2], argc == 4 ? argv[3] : nullptr);
    if (command == "slides" && (argc == 6 || argc == 7)) return Slides(argc, argv);
    if (command == "check" && argc == 3) return Check(argv[2]);
    return Usage();
}
