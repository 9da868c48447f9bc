// qlksprite: authors and inspects sprite animation files (".krf").
//   qlksprite make DESCRIPTION OUT.krf   builds a file from a description
//                                        (see tools/formats/SpriteWriter.h)
//   qlksprite dump FILE.krf              prints the header, the profiles and
//                                        each row's animation, frame count
//                                        and average speed
#include <cstdio>
#include <cstring>
#include <string>

#include "SpriteWriter.h"
#include "engine/QLRecordReader.h"
#include "game/sprite/KRspriteScript.h"

namespace {

// Turns a text description into a binary sprite file, or walks such a file and prints what it
// holds. Each command returns the exit status that main passes on: 0 for success, 1 for a file
// that cannot be read, parsed or written, 2 for a command line that matches neither command. The
// dump reads strictly forward through one reader, so fields it does not print must still be
// skipped at their exact size, or what follows is misread. It prints as it goes, so a failure
// leaves the earlier lines on the screen.
int Usage() {
    std::fprintf(stderr,
                 "usage: qlksprite make DESCRIPTION OUT.krf\n"
                 "       qlksprite dump FILE.krf\n");
    return 2;
}

int Make(const char* description, const char* out) {
    Bytes text;
    std::string error;
    if (!ReadFileBytes(description, text, &error)) {
        std::fprintf(stderr, "qlksprite: %s\n", error.c_str());
        return 1;
    }
    SpriteWriter writer;
    // The output is written after the whole description has parsed, so a faulty description leaves
    // an existing file untouched.
    if (!SpriteWriter::FromDescription(std::string(text.begin(), text.end()), writer, error)) {
        std::fprintf(stderr, "qlksprite: %s: %s\n", description, error.c_str());
        return 1;
    }
    if (!WriteFileBytes(out, writer.File(), &error)) {
        std::fprintf(stderr, "qlksprite: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Dump(const char* path) {
    Bytes bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, &error)) {
        std::fprintf(stderr, "qlksprite: %s\n", error.c_str());
        return 1;
    }
    QLRecordReader r(bytes.data(), bytes.size(), path);
    uint16_t version = 0, frames = 0, width = 0, height = 0;
    if (!r.Read(version) || !r.Read(frames) || !r.Skip(2) || !r.Read(width) || !r.Read(height) || !r.Skip(20))
        return 1;
    std::printf("version 0x%04x, %u frames, largest %u x %u\n", version, frames, width, height);
    for (unsigned i = 0; i < frames; ++i) {
        r.SetRecordName("frame " + std::to_string(i));
        uint32_t size = 0;
        // The size leaves out the 6 skipped bytes: a frame of size 100 takes 4 + 6 + 100 = 110
        // bytes.
        if (!r.Read(size) || !r.Skip(6) || !r.Skip(size)) return 1;
    }
    r.SetRecordName("profiles");
    uint16_t profiles = 0;
    if (!r.Read(profiles)) return 1;
    std::printf("%u profiles\n", profiles);
    for (unsigned p = 0; p < profiles; ++p) {
        std::string name;
        uint16_t a = 0, b = 0;
        int32_t hotX = 0, hotY = 0;
        r.SetRecordName("profile " + std::to_string(p));
        if (!r.ReadFixedText(name, 32) || !r.Read(a) || !r.Skip(32) || !r.Read(b) || !r.Skip(20) || !r.Read(hotX) ||
            !r.Read(hotY) || !r.Skip(20))
            return 1;
        // The cast avoids overflow of a signed product; the result then keeps its low 16 bits, so
        // 300 x 300 = 90000 gives 24464 rows.
        const uint16_t rows = static_cast<uint16_t>(static_cast<uint32_t>(a) * b);
        std::printf("profile \"%s\": %u rows (%u x %u), hot spot (%d, %d)\n", name.c_str(), rows, a, b, hotX, hotY);
        for (unsigned i = 0; i < rows; ++i) {
            r.SetRecordName("profile \"" + name + "\", row " + std::to_string(i));
            uint16_t count = 0, action = 0, animation = 0;
            // One frame entry takes 14 bytes, and the count is checked against that before Resize,
            // so a damaged count cannot size the arrays.
            if (!r.Skip(4) || !r.Read(count) || !r.Read(action) || !r.Skip(12) || !r.Read(animation) || !r.Skip(32) ||
                !r.CheckCount(count, 14, "frames"))
                return 1;
            KRspriteScript row;
            row.Resize(count);
            for (unsigned j = 0; j < count; ++j) {
                uint16_t index = 0;
                if (!r.Read(index) || !r.Read(row.marrayDurations[j]) || !r.Read(row.marraySteps[j]) || !r.Skip(8))
                    return 1;
                // The index is not used to look anything up here, so one out of range is reported
                // and the dump goes on.
                if (index >= frames) std::printf("  (frame %u of row %u names frame %u of %u)\n", j, i, index, frames);
            }
            row.ComputeAverageSpeed();
            std::printf("  row %u: animation %u, %u frames, action %u, average speed %g\n", i, animation, count,
                        action, row.mfAverageSpeed);
        }
    }
    if (r.Left() != 0) std::printf("%llu bytes follow the profiles\n", static_cast<unsigned long long>(r.Left()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return Make(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
    return Usage();
}
