// qlres: authors and inspects resource files (".res").
//   qlres make DESCRIPTION OUT   builds a resource file from a description
//                                (see tools/formats/ResourceDescription.h)
//   qlres dump FILE              lists its records, checking every picture
//                                as the game reads it
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "ResourceDescription.h"
#include "ResourceWriter.h"
#include "platform/zarsdlfw.h"

namespace {

// Builds a resource file from a text description, or lists the records of an existing one. The
// listing is done by Dumper, whose helpers share one file position and move it forward field by
// field; Body picks the layout from the record's tag. Each helper returns false on failure, and
// that false travels up unchanged until Dump makes it status 1. Nothing is gathered first, so the
// records before a fault are already printed when it is reported.
int Usage() {
    std::fprintf(stderr,
                 "usage: qlres make DESCRIPTION OUT\n"
                 "       qlres dump FILE\n");
    return 2;
}

int Make(const char* description, const char* out) {
    Bytes text;
    std::string error;
    if (!ReadFileBytes(description, text, &error)) {
        std::fprintf(stderr, "qlres: %s\n", error.c_str());
        return 1;
    }
    // Made absolute first, since a bare file name such as "a.txt" has an empty parent path.
    const std::string folder = std::filesystem::absolute(description).parent_path().string();
    ResourceWriter writer;
    if (!ResourceDescription::Parse(std::string(text.begin(), text.end()), folder, writer, &error)) {
        std::fprintf(stderr, "qlres: %s: %s\n", description, error.c_str());
        return 1;
    }
    if (!writer.WriteTo(out, &error)) {
        std::fprintf(stderr, "qlres: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Reads the file field by field, each count checked against what is left.
class Dumper {
public:
    // Borrows the file, which must be open, stand at its first byte and outlive the dumper.
    explicit Dumper(QLFile& file) : mFile(file) {}

    bool Run() {
        uint32_t magic = 0, version = 0, count = 0;
        if (!U32(magic) || !U32(version) || !U32(count)) return Fail("shorter than its 12-byte header");
        if (magic != ResourceWriter::Tag("SRES")) return Fail("not a resource file (no \"SRES\")");
        std::printf("version %u, %u records\n", version, count);
        // Tested after the line above is printed, so the listing still shows which version was
        // refused.
        if (version != ResourceWriter::kVersion) return Fail("the game reads version 256 only");
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t tag = 0, id = 0, flags = 0;
            if (!U32(tag) || !U32(id) || !U32(flags)) return Fail("record cut short");
            // The line is left open for Body to finish. The precision cuts an escaped tag to four
            // characters.
            std::printf("%-4.4s %u flags 0x%X%s", TagText(tag).c_str(), id, flags,
                        (flags & ResourceWriter::kFlagDeferred) ? " deferred" : "");
            if (!Body(tag)) return false;
        }
        if (Left() != 0) std::printf("(%u bytes after the last record)\n", Left());
        return true;
    }

private:
    // Must consume the record's body exactly, because the next record is expected right where this
    // one ends.
    bool Body(uint32_t tag) {
        if (tag == ResourceWriter::Tag("PIC ")) {
            std::printf("\n");
            return Pictures(1);
        }
        if (tag == ResourceWriter::Tag("PICC")) {
            uint32_t count = 0;
            if (!U32(count)) return Fail("picture count cut short");
            std::printf(", %u pictures\n", count);
            // A picture takes at least its 12-byte header, so 100 bytes can hold 8 at most.
            // Dividing avoids a product that wraps: 357913942 * 12 would come out as 8 in 32 bits.
            return count <= Left() / 12 ? Pictures(count) : Fail("more pictures than bytes left");
        }
        // Zero states means the tag is no widget, and the tests below go on.
        if (const uint32_t states = ResourceWriter::WidgetStates(tag); states != 0) {
            uint32_t mask = 0;
            if (!U32(mask)) return Fail("state mask cut short");
            std::printf(", state mask 0x%X\n", mask);
            // Pictures are stored for the set bits alone, lowest first: with 4 states, mask 0x5 is
            // followed by the pictures of states 0 and 2.
            for (uint32_t state = 0; state < states; ++state)
                if ((mask & (1u << state)) && !Picture("state " + std::to_string(state))) return false;
            return true;
        }
        if (tag == ResourceWriter::Tag("CUR ")) {
            uint16_t cursorFlags = 0, x = 0, y = 0, length = 0;
            uint32_t count = 0;
            if (!U16(cursorFlags) || !U16(x) || !U16(y) || !U16(length) || !U32(count))
                return Fail("cursor fields cut short");
            std::printf(", cursor flags 0x%X, hot spot (%u, %u), frame length %u, %u frames\n", cursorFlags, x, y,
                        length, count);
            return count <= Left() / 12 ? Pictures(count) : Fail("more frames than bytes left");
        }
        if (tag == ResourceWriter::Tag("TEXT") || tag == ResourceWriter::Tag("WAVE")) {
            const bool text = tag == ResourceWriter::Tag("TEXT");
            uint16_t count = 0;
            if (!U16(count)) return Fail("entry count cut short");
            std::printf(", %u %s\n", count, text ? "strings" : "names");
            for (uint32_t i = 0; i < count; ++i) {
                uint16_t length = 0;
                if (!U16(length)) return Fail("entry cut short");
                // Strings count 16-bit units and names count bytes, so length 5 means 10 bytes or
                // 5. The check against Left() comes before the buffer is allocated.
                const uint32_t bytes = text ? length * 2u : length;
                if (bytes > Left()) return Fail("entry runs past the end of the file");
                std::string entry(bytes, '\0');
                if (bytes != 0 && mFile.Serialize(entry.data(), static_cast<int>(bytes)) != QLFile::kNoError)
                    return Fail("read error");
                std::printf("  %u: \"%s\"\n", i, text ? Utf8(entry).c_str() : Printable(entry).c_str());
            }
            return true;
        }
        return Fail("unknown record kind");
    }

    bool Pictures(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (!Picture("picture " + std::to_string(i))) return false;
        return true;
    }

    bool Picture(const std::string& what) {
        static const char* const kinds[] = {"raw", "zlib", "bzip2"};
        const uint32_t start = mFile.mulPosition;
        uint8_t header[12] = {};
        // Peeks at the header for the body kind, then returns to the start, because LoadFromStream
        // must read the picture from its first byte.
        if (Left() >= 12 && mFile.Serialize(header, 12) == QLFile::kNoError) mFile.Skip(static_cast<int>(start), 0);
        QLPictureSixteen picture;
        if (!picture.LoadFromStream(mFile)) return Fail(what + " is damaged");
        std::printf("  %s: %u x %u, %s body of %u bytes\n", what.c_str(), picture.GetWidth(), picture.GetHeight(),
                    kinds[header[4] % 3], picture.mulStoredSize);
        return true;
    }

    // UTF-16 units to UTF-8 as they stand (pairs joined), escapes for
    // control characters.
    static std::string Utf8(const std::string& units) {
        std::string out;
        // Steps over whole units; an odd last byte is dropped.
        for (size_t i = 0; i + 1 < units.size(); i += 2) {
            uint32_t code = static_cast<uint8_t>(units[i]) | static_cast<uint8_t>(units[i + 1]) << 8;
            if (code >= 0xD800 && code < 0xDC00 && i + 3 < units.size()) {
                const uint32_t low = static_cast<uint8_t>(units[i + 2]) | static_cast<uint8_t>(units[i + 3]) << 8;
                if (low >= 0xDC00 && low < 0xE000) {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step passes
                    // the low half; a half without its partner falls through to the three-byte
                    // form.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            // Quotes and backslashes are escaped too, so the quoted text in the listing stays
            // unambiguous.
            if (code < 0x20 || code == '"' || code == '\\') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
                out += escaped;
            } else if (code < 0x80) {
                out.push_back(static_cast<char>(code));
            } else if (code < 0x800) {
                // The lead byte holds the top bits and each later byte six more: 0xE9 becomes C3
                // A9.
                out.push_back(static_cast<char>(0xC0 | code >> 6));
                out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                out.push_back(static_cast<char>(0xE0 | code >> 12));
                out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xF0 | code >> 18));
                out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
        }
        return out;
    }

    // Unlike Utf8, escapes bytes from 0x7F up as well, so 0xE9 prints as \xE9. The unsigned loop
    // variable keeps such bytes from turning negative.
    static std::string Printable(const std::string& bytes) {
        std::string out;
        for (unsigned char c : bytes) {
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                out += escaped;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        return out;
    }

    static std::string TagText(uint32_t tag) {
        std::string bytes;
        // Lowest byte first, the order U32 read them in: 0x20434950 gives "PIC ".
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(tag >> (8 * i)));
        return Printable(bytes);
    }

    // Compares before subtracting, so a position past the end gives 0 and not a huge unsigned
    // number.
    uint32_t Left() const { return mFile.mulPosition < mFile.mulSize ? mFile.mulSize - mFile.mulPosition : 0; }

    bool U16(uint16_t& value) {
        uint8_t bytes[2];
        if (mFile.Serialize(bytes, 2) != QLFile::kNoError) return false;
        value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
        return true;
    }

    bool U32(uint32_t& value) {
        uint8_t bytes[4];
        if (mFile.Serialize(bytes, 4) != QLFile::kNoError) return false;
        // Built byte by byte, so the host's byte order does not matter. Each byte is widened
        // first, as shifting 0x80 or more by 24 would overflow an int.
        value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
        return true;
    }

    // Ends the open listing line on stdout before reporting. The position is where reading
    // stopped, which can lie past the start of the faulty field. The result is false so that
    // callers can return it directly.
    bool Fail(const std::string& why) {
        std::printf("\n");
        std::fprintf(stderr, "qlres: at byte %u: %s\n", mFile.mulPosition, why.c_str());
        return false;
    }

    QLFile& mFile;
};

int Dump(const char* path) {
    // A file named on the command line is no game data path: let the file
    // layer take it as it is.
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    // Both path settings must be in place before Open looks for the file.
    zarsdlfw_pref_path = absolute.parent_path().string() + "/";
    QLFile::AddAlternatePath("");
    QLFile file;
    if (file.Open(absolute.string(), QLFile::kRead) != QLFile::kNoError) {
        std::fprintf(stderr, "qlres: %s: cannot be opened\n", path);
        return 1;
    }
    std::printf("%s: ", path);
    Dumper dumper(file);
    return dumper.Run() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "make" && argc == 4) return Make(argv[2], argv[3]);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    return Usage();
}
