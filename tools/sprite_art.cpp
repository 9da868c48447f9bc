// sprite_art: paints the demo level's animated effects and writes each as
// a readable sprite description (palette, painted frames, one row) for
// qlksprite.
//   sprite_art OUT_DIR
// writes OUT_DIR/fx_water.sprite (ripples on the ground; its cycle ends on
// an empty frame, which wipes the water's painting out of the level
// picture), fx_flag.sprite and fx_fire.sprite (above the ground; the
// fire's smoke is the shadow colour, which the game blends) and
// fx_embers.sprite (glowing embers on the ground). Each has the one
// profile "play" with animation 0.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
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
    return 0;
}
