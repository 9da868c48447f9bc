// qlkfilm: authors a small Ogg film (Theora pictures of a moving square,
// Vorbis tone) for tests, benchmarks and the demo data.
//   qlkfilm OUT.ogv [--size WxH] [--frames N] [--fps N] [--quality Q]
//                   [--rate HZ] [--channels N] [--tone HZ] [--seconds S]
//                   [--no-video] [--no-audio]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FilmWriter.h"

namespace {

// Hands back exit status 2, which main also returns for a bad value, so a command line that cannot
// be used differs from a film that could not be written (1).
int Usage() {
    std::fprintf(stderr,
                 "usage: qlkfilm OUT.ogv [--size WxH] [--frames N] [--fps N] [--quality Q]\n"
                 "                       [--rate HZ] [--channels N] [--tone HZ] [--seconds S]\n"
                 "                       [--no-video] [--no-audio]\n");
    return 2;
}

// Takes a whole decimal number from 0 to 1000000 and leaves value alone on failure. The end
// pointer must reach the terminator, so "25" passes while "25fps" and an empty text do not.
bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 1000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Both comparisons are false for NaN, and infinity fails the upper bound, so strtod's special
// words are refused along with negative numbers. value is overwritten even on failure; main then
// stops.
bool ParseDouble(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0 && value < 3600.0;
}

}  // namespace

int main(int argc, char** argv) {
    // The output comes first; a leading dash there means an option was given in its place.
    if (argc < 2 || argv[1][0] == '-') return Usage();
    FilmOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--no-video") {
            options.video = false;
        } else if (arg == "--no-audio") {
            options.audio = false;
        } else if (next == nullptr) {
            // The switches without a value were tested above, so they may stand last; any other
            // last word lacks its value.
            return Usage();
        } else {
            ++i;
            if (arg == "--size") {
                unsigned w = 0, h = 0;
                char tail = 0;
                // The extra %c catches trailing characters: "320x240" converts two items and
                // passes, "320x240p" converts three and fails.
                ok = std::sscanf(next, "%ux%u%c", &w, &h, &tail) == 2 && w <= 4096 && h <= 4096;
                options.width = static_cast<int>(w);
                options.height = static_cast<int>(h);
            } else if (arg == "--frames") {
                ok = ParseInt(next, options.frames);
            } else if (arg == "--fps") {
                ok = ParseInt(next, options.fpsNumerator);
                options.fpsDenominator = 1;
            } else if (arg == "--quality") {
                ok = ParseInt(next, options.quality);
            } else if (arg == "--rate") {
                ok = ParseInt(next, options.sampleRate);
            } else if (arg == "--channels") {
                ok = ParseInt(next, options.channels);
            } else if (arg == "--tone") {
                ok = ParseDouble(next, options.toneHz);
            } else if (arg == "--seconds") {
                ok = ParseDouble(next, options.audioSeconds);
            } else {
                return Usage();
            }
        }
        if (!ok) {
            std::fprintf(stderr, "qlkfilm: bad value for %s\n", arg.c_str());
            return 2;
        }
    }
    std::string error;
    if (!FilmWriter::WriteTo(argv[1], options, &error)) {
        std::fprintf(stderr, "qlkfilm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
