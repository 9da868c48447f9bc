/*
 * Builds sprite animation files and the sprite parts of level records, either from calls or from a
 * text description. Pictures are packed to words, optionally damaged, and kept as frames in the
 * order they are added; that order gives the index a frame use refers to. Records, Stream and File
 * then write the same stored frames in different wrappings. FromDescription drives the same calls
 * from text and attaches rows and frame uses to the latest profile. The part functions at the end
 * are independent of the stored frames.
 */
#include "SpriteWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "LittleEndianWriter.h"

// Each row becomes its first and last opaque column, both inclusive, then every pixel between
// them. Transparent pixels inside that span are stored as they are: a row of five pixels with
// colours A at column 2 and B at column 4 gives 2, 4, A, transparent, B.
std::vector<uint16_t> SpriteWriter::Pack(const Picture& picture) {
    std::vector<uint16_t> words;
    for (int y = 0; y < picture.height; ++y) {
        const uint16_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        int first = -1, last = -1;
        for (int x = 0; x < picture.width; ++x) {
            if (row[x] == kTransparent) continue;
            if (first < 0) first = x;
            last = x;
        }
        // An empty row still needs its two words, since a reader finds the rows only by walking
        // them in order.
        if (first < 0) {
            words.push_back(kNoPixel);
            words.push_back(kNoPixel);
            continue;
        }
        words.push_back(static_cast<uint16_t>(first));
        words.push_back(static_cast<uint16_t>(last));
        words.insert(words.end(), row + first, row + last + 1);
    }
    return words;
}

void SpriteWriter::AddFrame(const Picture& picture, Damage damage) {
    AddPacked(picture.width, picture.height, Pack(picture), damage);
}

// Applies the damage in two stages: changes to the words come before the size is taken, so the
// size field covers them, and changes to the bytes come after it, so the size field no longer
// matches the data.
void SpriteWriter::AddPacked(uint16_t width, uint16_t height, const std::vector<uint16_t>& packed, Damage damage) {
    std::vector<uint16_t> words = packed;
    if (damage == Damage::LastAtWidth) {
        // Keep the row's pixel count in step with its new end, so the end
        // is the only fault.
        size_t i = 0;
        for (int row = 0; row < height && i + 1 < words.size(); ++row) {
            const uint16_t first = words[i], last = words[i + 1];
            // A row without pixels holds just its two words, so the walk steps over them to the
            // next row.
            if (last == kNoPixel || first > last) {
                i += 2;
                continue;
            }
            // Columns are inclusive, so an end equal to the width lies one past the picture. With
            // width 4 and a row from 1 to 2, the end becomes 4 and 4 - 2 = 2 transparent words go
            // in after the row's two pixels, making the four that columns 1 to 4 need.
            words[i + 1] = width;
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(i + 2 + last - first + 1),
                         static_cast<size_t>(width - last), kTransparent);
            break;
        }
    }
    if (damage == Damage::SizeNotRows) words.push_back(0);
    LittleEndianWriter data;
    for (uint16_t w : words) data.U16(w);
    Frame frame{width, height, static_cast<uint32_t>(data.Size()), data.bytes()};
    if (damage == Damage::AboveTwoMiB) {
        frame.size = 2 * 1024 * 1024 + 2;
        frame.data.clear();
    }
    // The size field was set from the full data above, so it still promises twice the bytes that
    // remain.
    if (damage == Damage::Truncated) frame.data.resize(frame.data.size() / 2);
    mFrames.push_back(std::move(frame));
}

Bytes SpriteWriter::Records() const {
    LittleEndianWriter out;
    // The zero word after the height exists only in this layout; Stream leaves it out and puts a
    // frame count in front instead.
    for (const Frame& frame : mFrames) out.U32(frame.size).U16(frame.width).U16(frame.height).U16(0).Raw(frame.data);
    return out.bytes();
}

Bytes SpriteWriter::Stream() const {
    LittleEndianWriter out;
    out.U16(static_cast<uint16_t>(mFrames.size()));
    for (const Frame& frame : mFrames) out.U32(frame.size).U16(frame.width).U16(frame.height).Raw(frame.data);
    return out.bytes();
}

// Writes the header, the frame records, a 16-bit profile count and then each profile with its rows
// nested behind it. The blocks of zeros hold the fixed record sizes, so a field added to a record
// must take its bytes from them.
Bytes SpriteWriter::File(FileDamage damage) const {
    LittleEndianWriter w;
    uint16_t width = 0, height = 0;
    // The header carries the largest width and the largest height separately, so they may come
    // from different frames: 10 x 4 and 6 x 8 give 10 x 8. Without frames both are 0.
    for (const Frame& f : mFrames) {
        width = std::max(width, f.width);
        height = std::max(height, f.height);
    }
    w.U16(damage == FileDamage::Version ? 0x0201 : 0x0200).U16(static_cast<uint16_t>(mFrames.size())).U16(0);
    w.U16(width).U16(height).Raw(Bytes(20, 0));
    w.Raw(Records());
    w.U16(static_cast<uint16_t>(mProfiles.size()));
    for (const Profile& p : mProfiles) {
        // One nonzero factor is enough for both to be written as given, so 0 and 3 stay 0 and 3.
        // The rows that follow are always those in the list, whatever the factors say.
        const bool given = p.factorA != 0 || p.factorB != 0;
        w.FixedText(p.name, 32).U16(given ? p.factorA : static_cast<uint16_t>(p.rows.size())).Raw(Bytes(32, 0));
        w.U16(given ? p.factorB : 1).Raw(Bytes(20, 0)).I32(p.hotX).I32(p.hotY).Raw(Bytes(20, 0));
        for (const Row& r : p.rows) {
            w.U32(0).U16(static_cast<uint16_t>(r.frames.size())).U16(r.action).U16(0);
            w.I32(r.specialX).I32(r.specialY).U16(0).U16(r.animation).Raw(Bytes(32, 0));
            for (const FrameUse& f : r.frames)
                w.U16(f.index).U16(f.duration).U16(f.step).I16(f.offsetX).I16(f.offsetY).U16(f.sound).U16(0);
        }
    }
    Bytes bytes = w.bytes();
    // Seven bytes are half of a 14-byte frame use, which is what ends the file when the last row
    // has one. Even a file with no frames and no profiles has 32 bytes, so the subtraction cannot
    // wrap.
    if (damage == FileDamage::Truncated) bytes.resize(bytes.size() - 7);
    return bytes;
}

namespace {

// The trailing %c catches leftovers: "5,7" converts two items and passes, "5,7x" converts three
// and fails, "5" converts one and fails. Both numbers are decimal.
bool Pair(const std::string& word, const char* key, long& a, long& b) {
    const std::string prefix = std::string(key) + "=";
    if (word.compare(0, prefix.size(), prefix) != 0) return false;
    char tail = 0;
    return std::sscanf(word.c_str() + prefix.size(), "%ld,%ld%c", &a, &b, &tail) == 2;
}

// Works like Pair, but %li also takes hexadecimal and octal, so 0x10 is 16 and 010 is 8.
bool One(const std::string& word, const char* key, long& a) {
    const std::string prefix = std::string(key) + "=";
    if (word.compare(0, prefix.size(), prefix) != 0) return false;
    char tail = 0;
    return std::sscanf(word.c_str() + prefix.size(), "%li%c", &a, &tail) == 1;
}

}  // namespace

// Reads the text line by line and adds to out as it goes, without clearing it first. After an
// error, out keeps whatever the earlier lines added.
bool SpriteWriter::FromDescription(const std::string& text, SpriteWriter& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Captures the line counter by reference, so the message names the line being read at the time
    // of the failure.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    std::map<char, uint16_t> palette{{'.', kTransparent}};
    std::unique_ptr<Picture> painting;  // a painted frame waiting for its rows
    int paintedRows = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Comments go before the words are split, so '#' cannot serve as a palette character.
        // Lines left empty are skipped, even between the rows of a painted frame.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        const std::string& item = words[0];
        // While a painted frame is open, only its pixel rows are accepted, so the palette cannot
        // change halfway through a picture.
        if (painting != nullptr) {
            if (item != "pixels" || words.size() != 2 || words[1].size() != painting->width)
                return fail("pixels ROW of " + std::to_string(painting->width) + " palette characters");
            for (int x = 0; x < painting->width; ++x) {
                const auto found = palette.find(words[1][static_cast<size_t>(x)]);
                if (found == palette.end()) return fail(std::string("no palette colour for ") + words[1][x]);
                painting->At(x, paintedRows) = found->second;
            }
            // The frame joins the others only once its last row is in; clearing the pointer
            // returns the loop to ordinary items.
            if (++paintedRows == painting->height) {
                out.AddFrame(*painting);
                painting.reset();
            }
            continue;
        }
        if (item == "palette") {
            char* end = nullptr;
            const long colour = words.size() == 3 ? std::strtol(words[2].c_str(), &end, 0) : -1;
            // The word count must be tested first: with a wrong count strtol never runs and end is
            // still null when the later test would read through it.
            if (words.size() != 3 || words[1].size() != 1 || *end != '\0' || colour < 0 || colour > 0xFFFF)
                return fail("palette CHARACTER COLOUR");
            palette[words[1][0]] = static_cast<uint16_t>(colour);
            continue;
        }
        if (item == "frame" && words.size() == 4 && words[3] == "painted") {
            const long w = std::strtol(words[1].c_str(), nullptr, 0), h = std::strtol(words[2].c_str(), nullptr, 0);
            // A word that is no number converts to 0 and so fails the lower bound.
            if (w < 1 || h < 1 || w > 1024 || h > 1024) return fail("frame WIDTH HEIGHT painted, sizes 1 to 1024");
            painting = std::make_unique<Picture>(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
            paintedRows = 0;
            continue;
        }
        std::vector<long> numbers;
        size_t i = 1;
        // Takes the plain numbers up to the first word with '=' and leaves i there, where the row
        // and use branches go on with their options. For "row 3 action=2" the numbers are {3} and
        // i is 2.
        for (; i < words.size() && words[i].find('=') == std::string::npos; ++i) {
            char* end = nullptr;
            const long v = std::strtol(words[i].c_str(), &end, 0);
            // A profile is exempt because its first word is a name; its branch reads the words
            // again and ignores these numbers.
            if (item != "profile" && (*end != '\0' || end == words[i].c_str())) return fail("not a number: " + words[i]);
            numbers.push_back(v);
        }
        if (item == "frame") {
            if (numbers.size() < 2 || numbers.size() > 3 || numbers[0] < 1 || numbers[1] < 1 || numbers[0] > 1024 ||
                numbers[1] > 1024)
                return fail("frame WIDTH HEIGHT [COLOUR], sizes 1 to 1024");
            out.AddFrame(Picture(static_cast<uint16_t>(numbers[0]), static_cast<uint16_t>(numbers[1]),
                                 static_cast<uint16_t>(numbers.size() == 3 ? numbers[2] : 0xF800)));
        } else if (item == "profile") {
            if (words.size() < 2 || words[1].find('=') != std::string::npos) return fail("profile NAME");
            // One less than the 32 bytes File gives the name.
            if (words[1].size() > 31) return fail("a profile name has at most 31 characters");
            Profile p;
            p.name = words[1];
            for (size_t k = 2; k < words.size(); ++k) {
                long a = 0, b = 0;
                if (Pair(words[k], "hotspot", a, b)) {
                    p.hotX = static_cast<int32_t>(a);
                    p.hotY = static_cast<int32_t>(b);
                } else if (Pair(words[k], "factors", a, b)) {
                    p.factorA = static_cast<uint16_t>(a);
                    p.factorB = static_cast<uint16_t>(b);
                } else {
                    // A known key with a malformed value also ends here, since Pair fails for
                    // both: "hotspot=5" is reported as unknown.
                    return fail("unknown: " + words[k]);
                }
            }
            out.mProfiles.push_back(p);
        } else if (item == "row") {
            if (out.mProfiles.empty()) return fail("a row before any profile");
            if (numbers.size() != 1 || numbers[0] < 0 || numbers[0] > 0xFFFF) return fail("row ANIMATION");
            Row r;
            r.animation = static_cast<uint16_t>(numbers[0]);
            for (; i < words.size(); ++i) {
                long a = 0, b = 0;
                if (One(words[i], "action", a))
                    r.action = static_cast<uint16_t>(a);
                else if (Pair(words[i], "special", a, b)) {
                    r.specialX = static_cast<int32_t>(a);
                    r.specialY = static_cast<int32_t>(b);
                } else
                    return fail("unknown: " + words[i]);
            }
            out.mProfiles.back().rows.push_back(r);
        } else if (item == "use") {
            // Looks only at the latest profile, so a use directly after a profile line fails even
            // when an earlier profile has rows.
            if (out.mProfiles.empty() || out.mProfiles.back().rows.empty()) return fail("a frame use before any row");
            if (numbers.size() != 3) return fail("use INDEX DURATION STEP");
            FrameUse f;
            f.index = static_cast<uint16_t>(numbers[0]);
            f.duration = static_cast<uint16_t>(numbers[1]);
            f.step = static_cast<uint16_t>(numbers[2]);
            for (; i < words.size(); ++i) {
                long a = 0, b = 0;
                if (Pair(words[i], "offset", a, b)) {
                    f.offsetX = static_cast<int16_t>(a);
                    f.offsetY = static_cast<int16_t>(b);
                } else if (One(words[i], "sound", a))
                    f.sound = static_cast<uint16_t>(a);
                else
                    return fail("unknown: " + words[i]);
            }
            out.mProfiles.back().rows.back().frames.push_back(f);
        } else {
            return fail("unknown item: " + item);
        }
    }
    // The text ended inside a painted frame; with a height of 4 and one row read, the message says
    // 3 rows are lacking.
    if (painting != nullptr) return fail("a painted frame lacks " + std::to_string(painting->height - paintedRows) + " rows");
    return true;
}

namespace {

void Name(LittleEndianWriter& w, const std::string& text) {
    w.U16(static_cast<uint16_t>(text.size())).Raw(text.data(), text.size());
}

}  // namespace

// An effect's part ends after the two names, with no flag. Otherwise altFile alone decides the
// flag, and altProfile is ignored when altFile is empty. Names "a" and "b" take 6 bytes for an
// effect and 7 for an actor without an alternate.
Bytes SpriteWriter::FilePart(const std::string& file, const std::string& profile, bool effect,
                             const std::string& altFile, const std::string& altProfile) {
    LittleEndianWriter w;
    Name(w, file);
    Name(w, profile);
    if (!effect) {
        const bool alternate = !altFile.empty();
        w.U8(alternate ? 1 : 0);
        if (alternate) {
            Name(w, altFile);
            Name(w, altProfile);
        }
    }
    return w.bytes();
}

Bytes SpriteWriter::ActorPart(const ActorPlace& p) {
    LittleEndianWriter w;
    w.U8(p.index);
    for (uint16_t v : p.box) w.U16(v);
    w.U8(p.altIndex);
    for (uint16_t v : p.altBox) w.U16(v);
    w.I16(p.x).I16(p.y).U16(p.level).U16(p.sector).U16(p.area).U8(p.material).U8(p.direction);
    return w.bytes();
}

Bytes SpriteWriter::EffectPart(int16_t x, int16_t y, uint16_t z) {
    LittleEndianWriter w;
    w.I16(x).I16(y).U16(z);
    return w.bytes();
}

Bytes SpriteWriter::ObjectPart(bool placed, uint16_t value, int16_t x, int16_t y, uint16_t level, uint16_t sector,
                               uint16_t area, uint16_t direction, uint16_t animation) {
    LittleEndianWriter w;
    // The flag is inverted: 0 means placed and the position follows, 1 means the part ends after
    // the value and the position arguments are ignored.
    w.U8(placed ? 0 : 1).U16(value);
    if (placed) w.I16(x).I16(y).U16(level).U16(sector).U16(area).U16(direction).U16(animation);
    return w.bytes();
}
