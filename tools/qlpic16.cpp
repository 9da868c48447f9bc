// qlpic16: authors and inspects the engine's 16-bit picture files.
//   qlpic16 make OUT WIDTH HEIGHT [raw|zlib|bzip2]   a test pattern
//   qlpic16 convert IN OUT [raw|zlib|bzip2]          from PNG, TGA, BMP, JPEG...
//   qlpic16 info FILE                                reads it as the game does
// The body kind defaults to bzip2, as the game saves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stb_image.h>

#include "PictureSixteenWriter.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "platform/zarsdlfw.h"

namespace {

// Fills a picture with a pattern or with pixels from another image and saves it, or loads a saved
// one and describes it. The two writing commands share the same end: a filled PictureSixteenWriter
// goes to Write, which turns a failure into status 1. Bad arguments give 2. The commands index
// argv without checking, so main must match the argument count before calling them.
int Usage() {
    std::fprintf(stderr,
                 "usage: qlpic16 make OUT WIDTH HEIGHT [raw|zlib|bzip2]\n"
                 "       qlpic16 convert IN OUT [raw|zlib|bzip2]\n"
                 "       qlpic16 info FILE\n");
    return 2;
}

// Matches the exact lower-case word; on any other it leaves kind alone and returns false.
bool ParseKind(const char* text, uint32_t& kind) {
    const std::string word = text;
    if (word == "raw") kind = PictureSixteenWriter::kRaw;
    else if (word == "zlib") kind = PictureSixteenWriter::kZlib;
    else if (word == "bzip2") kind = PictureSixteenWriter::kBzip2;
    else return false;
    return true;
}

// Takes a whole decimal number from 1 to 65535: "64x" fails because parsing stops at the x, and a
// number too big for long comes back clamped and fails the range.
bool ParseSize(const char* text, uint16_t& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 1 || number > 65535) return false;
    value = static_cast<uint16_t>(number);
    return true;
}

int Write(const PictureSixteenWriter& writer, const char* out, uint32_t kind) {
    std::string error;
    if (!writer.WriteTo(out, kind, &error)) {
        std::fprintf(stderr, "qlpic16: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Make(int argc, char** argv) {
    uint16_t width = 0, height = 0;
    uint32_t kind = PictureSixteenWriter::kBzip2;
    if (!ParseSize(argv[3], width) || !ParseSize(argv[4], height)) {
        std::fprintf(stderr, "qlpic16: width and height must be 1 to 65535\n");
        return 2;
    }
    if (argc == 6 && !ParseKind(argv[5], kind)) return Usage();
    PictureSixteenWriter writer(width, height);
    writer.FillTestPattern();
    return Write(writer, argv[2], kind);
}

int Convert(int argc, char** argv) {
    uint32_t kind = PictureSixteenWriter::kBzip2;
    if (argc == 5 && !ParseKind(argv[4], kind)) return Usage();
    int width = 0, height = 0, channels = 0;
    // Asking for 3 channels makes stb_image convert grey or alpha images too, so pixel 10 lies at
    // bytes 30 to 32 whatever the file held.
    stbi_uc* rgb = stbi_load(argv[2], &width, &height, &channels, 3);
    if (rgb == nullptr) {
        std::fprintf(stderr, "qlpic16: %s: %s\n", argv[2], stbi_failure_reason());
        return 1;
    }
    // Must come before the casts below, where a width of 65536 would turn into 0.
    if (width > 65535 || height > 65535) {
        std::fprintf(stderr, "qlpic16: %s: %d x %d pixels is larger than 65535 x 65535\n", argv[2], width, height);
        stbi_image_free(rgb);
        return 1;
    }
    PictureSixteenWriter writer(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    for (size_t i = 0; i < writer.Pixels().size(); ++i)
        writer.Pixels()[i] = PictureSixteenWriter::Rgb565(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    // The pixels are converted by now, so the buffer can go before the file is written.
    stbi_image_free(rgb);
    return Write(writer, argv[3], kind);
}

int Info(const char* path) {
    // A file named on the command line is no game data path: let the file
    // layer take it as it is.
    std::filesystem::path absolute = std::filesystem::absolute(path);
    // Both settings must stand before the first load. The slash is added because parent_path()
    // leaves it off.
    zarsdlfw_pref_path = absolute.parent_path().string() + "/";
    QLFile::AddAlternatePath("");
    QLPictureSixteen picture;
    if (!picture.LoadFromFile(absolute.string())) {
        std::fprintf(stderr, "qlpic16: %s: not a readable 16-bit picture\n", path);
        return 1;
    }
    static const char* const kinds[] = {"raw", "zlib", "bzip2"};
    // The body kind is byte 4 of the header, so the file is opened a second time to read it; 1
    // prints as zlib.
    QLFile file(absolute.string(), QLFile::kRead);
    uint8_t header[12] = {};
    file.Serialize(header, sizeof header);
    std::printf("%u x %u, %s body of %u bytes\n", picture.GetWidth(), picture.GetHeight(), kinds[header[4]],
                picture.mulStoredSize);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "make" && (argc == 5 || argc == 6)) return Make(argc, argv);
    if (command == "convert" && (argc == 4 || argc == 5)) return Convert(argc, argv);
    if (command == "info" && argc == 3) return Info(argv[2]);
    return Usage();
}
