/*
 * Builds profile archives, key sets and savegame headers as bytes, and turns such bytes back into
 * readable text. The Append and Build methods write the fields back to back with no offsets, so
 * their order is the format, and a field added or moved there must change in the matching dump
 * too. The dumps share Reader, which carries the position and a flag for reads past the end.
 * Truncated and BitFlipped make damaged copies of any such bytes.
 */
#include "ProfileWriter.h"

#include <cstring>
#include <sstream>

#include "ui/input/QLKeyCodes.h"

namespace {
// Stores the float's bit pattern, not its rounded value: 1.0f goes out as 0x3F800000.
// DumpProfileArchive undoes this with the same memcpy.
void AppendFloat(Bytes& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendU32(out, bits);
}

// A bounded little-endian reader for the dumps.
struct Reader {
    const Bytes& bytes;
    size_t at = 0;
    bool ok = true;
    // Reads size bytes, at most 4, lowest first: 34 12 gives 0x1234. A read that does not fit
    // clears ok, returns 0 and leaves the position alone, and later reads return 0 as long as ok
    // stays false. Callers can therefore read several fields and test ok once.
    uint32_t Take(int size) {
        // Compares with what is left rather than adding to at; at never passes the end, so the
        // subtraction cannot wrap.
        if (!ok || bytes.size() - at < static_cast<size_t>(size)) {
            ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= uint32_t{bytes[at + static_cast<size_t>(i)]} << (8 * i);
        at += static_cast<size_t>(size);
        return value;
    }
    size_t Left() const { return bytes.size() - at; }
};

// Gives one character for each unit, with ? for those outside ASCII, so a surrogate pair shows as
// two.
std::string Narrow(const std::vector<uint16_t>& units) {
    std::string text;
    for (uint16_t u : units) text += u < 128 ? static_cast<char>(u) : '?';
    return text;
}

bool DumpKeys(Reader& in, std::ostringstream& out) {
    const uint32_t count = in.Take(2);
    out << "  keys (" << count << "):";
    for (uint32_t i = 0; i < count && in.ok; ++i) out << ' ' << in.Take(2);
    // The marker and preset are optional, so the position is kept before looking for them. If the
    // next two bytes are not 0x7777 they belong to the following field, and the position goes back
    // to read them again there.
    const size_t mark = in.at;
    const uint32_t marker = in.Take(2);
    if (in.ok && marker == 0x7777) {
        out << " preset " << in.Take(2) << '\n';
    } else {
        in.ok = true;
        in.at = mark;
        out << " (no marker)\n";
    }
    return in.ok;
}
}  // namespace

void KeySetRecord::Append(Bytes& out) const {
    AppendU16(out, static_cast<uint16_t>(codes.size()));
    for (uint16_t code : codes) AppendU16(out, code);
    // Without the marker the preset is not written either; DumpKeys tells the two forms apart by
    // the 0x7777.
    if (marker) {
        AppendU16(out, 0x7777);
        AppendU16(out, preset);
    }
}

KeySetRecord KeySetRecord::Preset(int which) {
    // Slot by slot: the six characters (Brannock, Tobin, Pellam, Ysolde,
    // Quintaro, Lirae), the five skills, select all and none, the display's
    // up and down arrows and clock, start and delete the quick actions, the
    // view mode (held), next watcher, selection marks, suspend (held), the
    // modifier (held), the minimap, zoom in and out (held), the menu, quick
    // save and load, the dialogue and pause.
    static const uint16_t kFirst[31] = {
        kKeyDigit1,     kKeyDigit1 + 1, kKeyDigit1 + 2, kKeyDigit1 + 3, kKeyDigit1 + 4, kKeyDigit1 + 5,
        kKeyF1,         kKeyF1 + 1,     kKeyF1 + 2,     kKeyF1 + 3,     kKeyF1 + 4,     kKeyA,
        kKeyD,          kKeyPageUp,     kKeyPageDown,   kKeyC,          kKeyQ,          kKeyDelete,
        kKeyV,          kKeyN,          kKeyO,          kKeyControl,    kKeyLeftShift,  kKeyM,
        kKeyPadPlus,    kKeyPadMinus,   kKeyEscape,     kKeyF1 + 6,     kKeyF1 + 7,     kKeySpace,
        kKeyP};
    // The same with the characters on the function keys and the skills on
    // the number row.
    static const uint16_t kSecond[31] = {
        kKeyF1,         kKeyF1 + 1,     kKeyF1 + 2,     kKeyF1 + 3,     kKeyF1 + 4,     kKeyF1 + 5,
        kKeyDigit1,     kKeyDigit1 + 1, kKeyDigit1 + 2, kKeyDigit1 + 3, kKeyDigit1 + 4, kKeyA,
        kKeyZ,          kKeyPageUp,     kKeyPageDown,   kKeyC,          kKeyQ,          kKeyDelete,
        kKeyTab,        kKeyN,          kKeyO,          kKeyAlt,        kKeyLeftShift,  kKeyM,
        kKeyEquals,     kKeyMinus,      kKeyEscape,     kKeyF1 + 8,     kKeyF12,        kKeyReturn,
        kKeyP};
    KeySetRecord record;
    const uint16_t* codes = which == 0 ? kFirst : kSecond;
    record.codes.assign(codes, codes + 31);
    // Preset(0) is stored as 2 and Preset(1) as 3. Any other value also takes the second table but
    // stores its own number plus 2.
    record.preset = static_cast<uint16_t>(which + 2);
    return record;
}

// For ASCII only: each char is widened by itself with no decoding, and where char is signed a byte
// above 127 would become a unit such as 0xFFE9.
std::vector<uint16_t> ProfileRecord::Units(const std::string& ascii) {
    return std::vector<uint16_t>(ascii.begin(), ascii.end());
}

void ProfileRecord::Append(Bytes& out) const {
    AppendU32(out, number);
    AppendU32(out, currentLevel);
    AppendU32(out, levelReached);
    AppendU32(out, playMilliseconds);
    keys.Append(out);
    keysSecond.Append(out);
    out.push_back(soundFlags[0]);
    out.push_back(soundFlags[1]);
    for (uint16_t v : {dialogue, speech, effects, music, amountOfSpeaking}) AppendU16(out, v);
    for (uint8_t v : {effectsOption, alphaKeyingOption, titbitOption, viewConeOption}) out.push_back(v);
    AppendFloat(out, width);
    AppendFloat(out, height);
    // Counts units, not bytes: a name of two units writes 2 and then four bytes.
    AppendU32(out, static_cast<uint32_t>(name.size()));
    for (uint16_t u : name) AppendU16(out, u);
    AppendU32(out, nextSaveNumber);
    AppendU32(out, static_cast<uint32_t>(saves.size()));
    for (const auto& [level, file] : saves) {
        AppendU32(out, level);
        AppendU32(out, static_cast<uint32_t>(file.size()));
        AppendText(out, file);
    }
}

Bytes ProfileArchive::Build() const {
    Bytes out;
    AppendU32(out, magic);
    AppendU32(out, version);
    AppendU32(out, nextProfileNumber);
    AppendU32(out, static_cast<uint32_t>(profiles.size()));
    for (const ProfileRecord& profile : profiles) profile.Append(out);
    AppendU32(out, static_cast<uint32_t>(active));
    return out;
}

Bytes SaveHeader::Build() const {
    Bytes out;
    AppendU32(out, magic);
    AppendU32(out, version);
    // The count includes the zero byte pushed after the name, so a level name of 5 characters is
    // stored with the count 6.
    AppendU16(out, static_cast<uint16_t>(levelName.size() + 1));
    AppendText(out, levelName);
    out.push_back(0);
    // The thumbnail has the same layout as a .16 picture: width, height, kind, body size, then
    // 16-bit pixels. 64 x 48 gives a body of 6,144 bytes.
    AppendU16(out, thumbnailWidth);
    AppendU16(out, thumbnailHeight);
    AppendU32(out, 0);  // raw body
    const uint32_t body = uint32_t{thumbnailWidth} * thumbnailHeight * 2;
    AppendU32(out, body);
    // A fill of 0 or more paints one colour. A negative one gives a pattern that changes from
    // pixel to pixel and wraps at 16 bits: pixel 1,772 is 65,564, stored as 28.
    for (uint32_t i = 0; i < body / 2; ++i)
        AppendU16(out, static_cast<uint16_t>(thumbnailFill >= 0 ? static_cast<uint32_t>(thumbnailFill) : i * 37));
    for (uint16_t v : stamp) AppendU16(out, v);
    AppendU16(out, static_cast<uint16_t>(title.size()));
    for (uint16_t u : title) AppendU16(out, u);
    AppendU16(out, 0x7777);
    AppendU32(out, 0);
    return out;
}

Bytes Truncated(const Bytes& bytes, size_t size) {
    // A size beyond the end gives the whole copy.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

// Bits count from the lowest of the first byte, so bit 10 flips bit 2 of byte 1. A bit past the
// end leaves the copy unchanged.
Bytes BitFlipped(const Bytes& bytes, size_t bit) {
    Bytes copy = bytes;
    if (bit / 8 < copy.size()) copy[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    return copy;
}

bool DumpProfileArchive(const Bytes& bytes, std::string& text) {
    Reader in{bytes};
    std::ostringstream out;
    const uint32_t magic = in.Take(4);
    const uint32_t version = in.Take(4);
    if (!in.ok || magic != 0x50524F46) {
        text = "not a profile archive";
        return false;
    }
    out << "profile archive, version " << version << '\n';
    out << "next profile number " << in.Take(4) << '\n';
    const uint32_t count = in.Take(4);
    out << "profiles " << count << '\n';
    // The count comes from the file and may be damaged; testing ok ends the loop once the bytes
    // run out.
    for (uint32_t p = 0; p < count && in.ok; ++p) {
        out << "profile " << in.Take(4);
        out << ": level " << in.Take(4);
        out << ", reached " << in.Take(4);
        out << ", play ms " << in.Take(4) << '\n';
        DumpKeys(in, out);
        DumpKeys(in, out);
        out << "  sound flags " << in.Take(1) << ' ' << in.Take(1);
        out << ", dialogue " << in.Take(2) << ", speech " << in.Take(2) << ", effects " << in.Take(2);
        out << ", music " << in.Take(2) << ", speaking " << in.Take(2) << '\n';
        out << "  graphic options " << in.Take(1) << ' ' << in.Take(1) << ' ' << in.Take(1) << ' ' << in.Take(1);
        uint32_t w = in.Take(4), h = in.Take(4);
        float fw, fh;
        std::memcpy(&fw, &w, 4);
        std::memcpy(&fh, &h, 4);
        out << ", resolution " << fw << " x " << fh << '\n';
        const uint32_t length = in.Take(4);
        // Each unit takes two bytes. Halving what is left, instead of doubling length, keeps a
        // huge length from wrapping round and passing the test.
        if (length > in.Left() / 2) in.ok = false;
        std::vector<uint16_t> name;
        for (uint32_t i = 0; i < length && in.ok; ++i) name.push_back(static_cast<uint16_t>(in.Take(2)));
        out << "  name \"" << Narrow(name) << "\"\n";
        out << "  next save number " << in.Take(4);
        const uint32_t saves = in.Take(4);
        out << ", saves " << saves << '\n';
        for (uint32_t s = 0; s < saves && in.ok; ++s) {
            const uint32_t level = in.Take(4);
            const uint32_t size = in.Take(4);
            // Must come before the text is copied, since the string below is built straight from
            // the bytes and not through Take.
            if (size > in.Left()) in.ok = false;
            if (!in.ok) break;
            out << "    level " << level << ": " << std::string(bytes.begin() + static_cast<std::ptrdiff_t>(in.at),
                                                                  bytes.begin() + static_cast<std::ptrdiff_t>(in.at + size))
                << '\n';
            in.at += size;
        }
    }
    // Read back as signed, so an active value of -1 is shown as -1 and not as 4294967295.
    const int32_t active = static_cast<int32_t>(in.Take(4));
    if (!in.ok) {
        // The text gathered so far is kept, so the dump shows how far the archive could be read.
        text = out.str() + "cut short at byte " + std::to_string(in.at) + '\n';
        return false;
    }
    out << "active " << active << '\n';
    text = out.str();
    return true;
}

bool DumpSaveHeader(const Bytes& bytes, std::string& text) {
    Reader in{bytes};
    std::ostringstream out;
    if (in.Take(4) != 0x4B525347 || !in.ok) {
        text = "not a savegame file";
        return false;
    }
    out << "savegame, version " << in.Take(4) << '\n';
    const uint32_t n = in.Take(2);
    if (n > in.Left()) in.ok = false;
    if (in.ok) {
        // The c_str() ends the text at its first zero byte, which drops the terminator counted in
        // n.
        out << "level \"" << std::string(bytes.begin() + static_cast<std::ptrdiff_t>(in.at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(in.at + n)).c_str()
            << "\"\n";
        in.at += n;
    }
    const uint32_t w = in.Take(2), h = in.Take(2), kind = in.Take(4), body = in.Take(4);
    out << "thumbnail " << w << " x " << h << ", kind " << kind << ", " << body << " bytes\n";
    if (body > in.Left()) in.ok = false;
    if (in.ok) in.at += body;
    uint32_t stamp[8];
    // All eight values are read to reach the title, though entries 2 and 7 are not printed.
    for (uint32_t& v : stamp) v = in.Take(2);
    out << "time " << stamp[3] << '/' << stamp[1] << '/' << stamp[0] << ' ' << stamp[4] << ':' << stamp[5] << ':'
        << stamp[6] << '\n';
    const uint32_t t = in.Take(2);
    std::vector<uint16_t> title;
    // t comes from 16 bits, so t * 2 is at most 131,070 and cannot wrap.
    if (t * 2 > in.Left()) in.ok = false;
    for (uint32_t i = 0; i < t && in.ok; ++i) title.push_back(static_cast<uint16_t>(in.Take(2)));
    out << "title \"" << Narrow(title) << "\"\n";
    text = out.str();
    if (!in.ok) text += "cut short\n";
    return in.ok;
}

bool DumpKeySet(const Bytes& bytes, std::string& text) {
    Reader in{bytes};
    std::ostringstream out;
    out << "key set\n";
    // DumpKeys has to run first, as it moves the position; bytes left over after the set make the
    // result false.
    const bool ok = DumpKeys(in, out) && in.Left() == 0;
    text = out.str();
    if (!ok) text += "damaged or not a key set\n";
    return ok;
}
