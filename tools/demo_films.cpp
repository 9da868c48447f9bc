// demo_films: paints the demo folder's films and writes them as Ogg files.
//   demo_films OUT_DIR [FONT_DIR [LANGUAGE]]
// writes OUT_DIR/NAME.ogv for the logo films (the game's title, the maker's
// mark), the rolling demo, each episode (a moving scene over its landscape
// with its name), the outro (a closing scene) and the credits (our own
// text, scrolling). 160 x 120 at 25 pictures a second, with a quiet tone:
// small and quick to write. Text is drawn with the DejaVu fonts (FONT_DIR,
// default the system's folder). LANGUAGE "french" writes the films whose
// words are translated, in French, for the French folder; the logos, which
// show only names, stay the English folder's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FilmWriter.h"
#include "Latin1.h"
#include "TrueTypeText.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Colour {
    double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

const Colour kBrassLight{246, 214, 130};
const Colour kParchment{214, 196, 154};
const Colour kEmber{230, 96, 40};

// One picture being painted.
class Canvas {
public:
    explicit Canvas(std::vector<uint8_t>& rgb) : mRgb(rgb) {}

    void Blend(int x, int y, Colour c, double alpha) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0.0) return;
        uint8_t* p = &mRgb[(static_cast<size_t>(y) * kWidth + x) * 3];
        const Colour now = Mix({double(p[0]), double(p[1]), double(p[2])}, c, alpha);
        p[0] = static_cast<uint8_t>(std::lround(now.r));
        p[1] = static_cast<uint8_t>(std::lround(now.g));
        p[2] = static_cast<uint8_t>(std::lround(now.b));
    }
    void Set(int x, int y, Colour c) { Blend(x, y, c, 1.0); }

    // A sky from `top` to `bottom`, and ridges of mountains scrolled by
    // `shift` pixels (the nearer ridges faster).
    void Landscape(Colour top, Colour bottom, Colour ridge, double shift, int seed) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) Set(x, y, Mix(top, bottom, double(y) / kHeight));
        for (int layer = 0; layer < 3; ++layer) {
            const double speed = 0.4 + layer * 0.5;
            const Colour shade = Mix(ridge, {8, 6, 10}, layer / 2.5);
            for (int x = 0; x < kWidth; ++x) {
                const double u = x + shift * speed;
                const double h = 52.0 + layer * 16.0 + 10.0 * std::sin(u / (23.0 - layer * 4) + seed + layer) +
                                 5.0 * std::sin(u / 9.0 + seed * 2.0 + layer * 3.0);
                for (int y = static_cast<int>(h); y < kHeight; ++y) Set(x, y, shade);
            }
        }
    }

    // Text (UTF-8) centred on `centre` with its baseline on `baseline`, at
    // `alpha`; a line too long for the picture is drawn smaller to fit.
    void Text(const TrueTypeText& font, const std::string& utf8, double size, double centre, int baseline, Colour c,
              double alpha) {
        std::string text;
        Latin1FromUtf8(utf8, text);
        constexpr double kRoom = kWidth - 8;
        const double natural = font.Width(text, static_cast<float>(size));
        if (natural > kRoom) size *= kRoom / natural;
        const double left = centre - font.Width(text, static_cast<float>(size)) / 2.0;
        for (int pass = 0; pass < 2; ++pass)
            font.Draw(text, static_cast<float>(size), static_cast<float>(left + (pass == 0 ? 1 : 0)),
                      baseline + (pass == 0 ? 1 : 0), [&](int x, int y, unsigned char coverage) {
                          Blend(x, y, pass == 0 ? Colour{0, 0, 0} : c, alpha * coverage / 255.0 * (pass == 0 ? 0.7 : 1.0));
                      });
    }

private:
    std::vector<uint8_t>& mRgb;
};

// Fades in over the first `in` pictures and out over the last `out`.
double Fade(int index, int frames, int in, int out) {
    double a = 1.0;
    if (in > 0) a = std::min(a, double(index) / in);
    if (out > 0) a = std::min(a, double(frames - 1 - index) / out);
    return std::clamp(a, 0.0, 1.0);
}

struct Fonts {
    TrueTypeText serif, serifBold, sans;
};

struct Film {
    std::string name;
    int frames;
    std::function<void(Canvas&, int index, int frames)> paint;
};

// An episode: its landscape drifting by, a rider's ember crossing it, and
// the episode's name.
Film Episode(const Fonts& fonts, const std::string& name, const std::string& title, Colour top, Colour bottom,
             Colour ridge, int seed, int frames) {
    return {name, frames, [&fonts, title, top, bottom, ridge, seed](Canvas& c, int i, int n) {
                c.Landscape(top, bottom, ridge, i * 1.5, seed);
                const int x = 10 + (i * (kWidth - 20)) / std::max(1, n - 1);
                const int y = 92 + static_cast<int>(2.0 * std::sin(i * 0.8));
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (dx * dx + dy * dy <= 5) c.Set(x + dx, y + dy, kEmber);
                c.Text(fonts.serif, title, 15, kWidth / 2.0, 30, kBrassLight, Fade(i, n, 8, 8));
            }};
}

// The words of the films in one language (UTF-8).
struct FilmTexts {
    const char* tale;  // the rolling demo
    // The episodes' titles, as their campaign names them.
    const char *pass, *ashes, *salt, *mill, *train;
    const char* quiet;  // the outro's closing line
    // The four places the squad went through, in the outro and the credits.
    std::vector<const char*> places;
    // The credits' lines, the places' where a line is null.
    std::vector<const char*> credits;
};

const FilmTexts kEnglish{
    "A tale of the pass",
    "The Pass at Dawn",
    "Ashes on the Wind",
    "The Salt Road",
    "The Burning Mill",
    "The Evening Train",
    "The pass is quiet again",
    {"The walls below the pass", "The farmyard at dusk", "The mill yard at night", "The railway yard"},
    {"VARDELLO", "Ashes of the Pass", "", "Made by", "the Zarhollow developers", "", "The levels", nullptr, "",
     "Demo art and films", "painted by our tools", "", "Fonts: DejaVu", "", "Thank you for playing"},
};

const FilmTexts kFrench{
    "Une histoire du col",
    "Le Col à l'aube",
    "Cendres au vent",
    "La Route du sel",
    "Le Moulin en flammes",
    "Le Train du soir",
    "Le col a retrouvé le calme",
    {"Les murs sous le col", "La ferme au crépuscule", "La cour du moulin la nuit", "La gare de triage"},
    {"VARDELLO", "Ashes of the Pass", "", "Réalisé par", "les développeurs de Zarhollow", "", "Les niveaux", nullptr,
     "", "Dessins et films de la démo", "peints par nos outils", "", "Polices : DejaVu", "", "Merci d'avoir joué"},
};

// The logos show names only: the game's title and the maker's.
std::vector<Film> Logos(const Fonts& fonts) {
    std::vector<Film> films;
    // The game's title rising out of the dark over the pass.
    films.push_back({"logo_halvorne", 25, [&fonts](Canvas& c, int i, int n) {
                         c.Landscape({12, 8, 18}, Mix({12, 8, 18}, {150, 70, 40}, i / double(n)), {40, 24, 30},
                                     0.0, 1);
                         const double a = Fade(i, n, 10, 0);
                         c.Text(fonts.serifBold, "VARDELLO", 26, kWidth / 2.0, 52 + static_cast<int>(8 * (1 - a)),
                                kBrassLight, a);
                         c.Text(fonts.serif, "Ashes of the Pass", 11, kWidth / 2.0, 68, kParchment, Fade(i, n, 16, 0));
                     }});
    // The maker's mark: a quill's stroke drawn across a ring, then the name.
    films.push_back({"logo_quillmark", 25, [&fonts](Canvas& c, int i, int n) {
                         for (int y = 0; y < kHeight; ++y)
                             for (int x = 0; x < kWidth; ++x) c.Set(x, y, Mix({20, 18, 16}, {8, 8, 8}, y / 120.0));
                         const double drawn = std::min(1.0, (i + 1) / 14.0);
                         for (int s = 0; s <= 200 * drawn; ++s) {
                             const double t = s / 200.0 * 2.0 * 3.14159265;
                             c.Set(80 + static_cast<int>(22 * std::cos(t)), 48 + static_cast<int>(22 * std::sin(t)),
                                   kBrassLight);
                             const double q = s / 200.0;
                             c.Set(66 + static_cast<int>(30 * q), 64 - static_cast<int>(34 * q * q), kParchment);
                         }
                         c.Text(fonts.sans, "ZARHOLLOW", 12, kWidth / 2.0, 96, kBrassLight, Fade(i, n, 0, 0) *
                                std::clamp((i - 12) / 8.0, 0.0, 1.0));
                     }});
    return films;
}

// The films with words of a language.
std::vector<Film> Films(const Fonts& fonts, const FilmTexts& texts) {
    std::vector<Film> films;
    films.push_back(Episode(fonts, "rolling_demo", texts.tale, {30, 20, 40}, {200, 110, 60}, {60, 40, 50}, 4, 50));
    films.push_back(Episode(fonts, "episode01", texts.pass, {40, 50, 90}, {230, 150, 90}, {70, 60, 80}, 1, 50));
    films.push_back(Episode(fonts, "interlude", texts.ashes, {50, 44, 44}, {120, 100, 90}, {40, 36, 36}, 2, 25));
    films.push_back(Episode(fonts, "episode02", texts.salt, {120, 150, 180}, {230, 220, 190}, {150, 130, 110}, 3, 50));
    films.push_back(Episode(fonts, "episode03", texts.mill, {30, 10, 10}, {200, 70, 30}, {50, 20, 20}, 5, 50));
    // The railway yard at evening: a steel-blue sky over a dusty plain.
    films.push_back(Episode(fonts, "episode04", texts.train, {50, 70, 110}, {220, 170, 110}, {90, 70, 50}, 7, 50));
    // The closing scene: the sun setting behind the pass, the ember at rest.
    // Eight seconds: the closing line, then each place for two seconds.
    films.push_back({"outro", 200, [&fonts, &texts](Canvas& c, int i, int n) {
                         const double t = i / double(n - 1);
                         c.Landscape(Mix({60, 40, 80}, {10, 8, 20}, t), Mix({240, 150, 80}, {60, 30, 40}, t),
                                     {40, 30, 40}, 0.0, 6);
                         const int sunY = 50 + static_cast<int>(30 * t);
                         for (int dy = -9; dy <= 9; ++dy)
                             for (int dx = -9; dx <= 9; ++dx)
                                 if (dx * dx + dy * dy <= 81 && sunY + dy < 60) c.Blend(80 + dx, sunY + dy, {255, 200, 120}, 0.8);
                         c.Text(fonts.serif, texts.quiet, 11, kWidth / 2.0, 24, kParchment, Fade(i, n, 10, 10));
                         // The four places the squad went through, one after the other.
                         const int place = std::min(3, i * 4 / n);
                         c.Text(fonts.sans, texts.places[static_cast<size_t>(place)], 8, kWidth / 2.0, 108,
                                kBrassLight, Fade(i - place * n / 4, n / 4, 6, 6));
                     }});
    // Our own credits, scrolling up at a pace one can read until the last
    // line stands in the middle, which then stays for two seconds.
    {
        std::vector<std::string> lines;
        for (const char* line : texts.credits) {
            if (line != nullptr) lines.emplace_back(line);
            else lines.insert(lines.end(), texts.places.begin(), texts.places.end());
        }
        const int count = static_cast<int>(lines.size());
        static constexpr int kSpacing = 12, kFirst = 132, kLast = 66, kHold = 50;
        static constexpr double kSpeed = 1.5;
        const int scroll = static_cast<int>((kFirst + (count - 1) * kSpacing - kLast) / kSpeed);
        films.push_back({"credits", scroll + kHold, [&fonts, lines, scroll](Canvas& c, int i, int) {
                             for (int y = 0; y < kHeight; ++y)
                                 for (int x = 0; x < kWidth; ++x) c.Set(x, y, {10, 8, 12});
                             const int top = kFirst - static_cast<int>(std::lround(std::min(i, scroll) * kSpeed));
                             for (size_t k = 0; k < lines.size(); ++k)
                                 c.Text(k == 0 ? fonts.serifBold : fonts.sans, lines[k], k == 0 ? 14 : 9, kWidth / 2.0,
                                        top + static_cast<int>(k) * kSpacing, k == 0 ? kBrassLight : kParchment, 1.0);
                         }});
    }
    return films;
}

}  // namespace

int main(int argc, char** argv) {
    const bool french = argc == 4 && std::string(argv[3]) == "french";
    if (argc < 2 || argc > 4 || (argc == 4 && !french)) {
        std::fprintf(stderr, "usage: demo_films OUT_DIR [FONT_DIR [french]]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string faces = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
    Fonts fonts;
    std::string error;
    if (!fonts.serif.Load(faces + "/DejaVuSerif.ttf", &error) ||
        !fonts.serifBold.Load(faces + "/DejaVuSerif-Bold.ttf", &error) ||
        !fonts.sans.Load(faces + "/DejaVuSans.ttf", &error)) {
        std::fprintf(stderr, "demo_films: %s\n", error.c_str());
        return 1;
    }
    std::vector<Film> films = Films(fonts, french ? kFrench : kEnglish);
    if (!french) {
        std::vector<Film> logos = Logos(fonts);
        films.insert(films.begin(), logos.begin(), logos.end());
    }
    for (const Film& film : films) {
        FilmOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.frames = film.frames;
        options.toneAmplitude = 0.1;
        options.picture = [&film](int index, std::vector<uint8_t>& rgb) {
            Canvas canvas(rgb);
            film.paint(canvas, index, film.frames);
        };
        if (!FilmWriter::WriteTo(folder + "/" + film.name + ".ogv", options, &error)) {
            std::fprintf(stderr, "demo_films: %s: %s\n", film.name.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
