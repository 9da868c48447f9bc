/*
 * Turns a line-based description of weapons or characters into a little-endian catalog file, and
 * such a file back into a description. Parse fills a CatalogFile through the key parsers, and
 * Build writes a 4-byte header and then the records through their Append methods. DumpCatalog
 * reads the same byte offsets that Append produces, so a change to a record's layout has to be
 * made in both places. DamagedCatalogs takes finished bytes and derives cut, altered and
 * bit-flipped copies from them.
 */
#include "CatalogWriter.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "LittleEndianWriter.h"

namespace {

constexpr size_t kNameSize = 16;

// A whole number within [low, high].
bool Number(const std::string& text, long long low, long long high, long long& value) {
    // Without this test an empty text would pass as 0, since strtoll then stops at the terminator
    // and reports no error.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise refuse
    // a good number.
    errno = 0;
    // Base 0 lets the prefix choose the notation: "16", "0x10" and "020" all give 16.
    value = std::strtoll(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// The range comes from the field's own type, so -1 is refused for a uint16_t and accepted for an
// int16_t. T's limits must fit in a long long. On failure `out` keeps its old value.
template <class T>
bool NumberOf(const std::string& text, T& out) {
    long long value = 0;
    if (!Number(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value)) return false;
    out = static_cast<T>(value);
    return true;
}

// Comma-separated bytes, exactly as many as the array holds.
template <size_t N>
bool Bytes8(const std::string& text, std::array<uint8_t, N>& out) {
    std::stringstream stream(text);
    std::string item;
    size_t i = 0;
    while (std::getline(stream, item, ',')) {
        // The test of i comes first, so a surplus item is refused before out[i] could reach past
        // the array. An empty item, as in "1,,2", fails as a number. Items already stored stay in
        // `out` after a failure.
        if (i == N || !NumberOf(item, out[i])) return false;
        ++i;
    }
    // Too few items fail here: "1,2,3,4" for an array of five leaves i at 4.
    return i == N;
}

template <size_t N>
std::string List(const std::array<uint8_t, N>& values) {
    std::string text;
    for (size_t i = 0; i < N; ++i) text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

// Reads a name field that has no terminator when all 16 bytes are used. Spaces and bytes outside
// printable ASCII become '?', and an empty name becomes "-", because the description splits its
// items at white space and a name has to stay one word.
std::string NameOf(const uint8_t* bytes) {
    std::string name;
    for (size_t i = 0; i < kNameSize && bytes[i] != 0; ++i)
        name += bytes[i] > ' ' && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
    return name.empty() ? "-" : name;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// False stands for an unknown key as well as for a bad value, and Parse reports both with one
// message. A key given twice keeps its last value.
bool ParseFirearm(const std::string& key, const std::string& value, FirearmRecord& r) {
    if (key == "range") return NumberOf(value, r.range);
    if (key == "pointblank") return NumberOf(value, r.pointBlank);
    if (key == "magazine") return NumberOf(value, r.magazine);
    if (key == "bullets") return NumberOf(value, r.bullets);
    if (key == "dispersion") return NumberOf(value, r.dispersion);
    if (key == "maxheat") return NumberOf(value, r.maxHeat);
    if (key == "heatup") return NumberOf(value, r.heatUp);
    if (key == "cooling") return NumberOf(value, r.cooling);
    if (key == "high") return Bytes8(value, r.high);
    if (key == "medium") return Bytes8(value, r.medium);
    if (key == "low") return Bytes8(value, r.low);
    return false;
}

bool ParseCharacter(const std::string& key, const std::string& value, CharacterRecord& r) {
    if (key == "weapon") return NumberOf(value, r.weapon);
    if (key == "speech") return NumberOf(value, r.speech);
    if (key == "properties") return Bytes8(value, r.properties);
    if (key == "hobbies") return Bytes8(value, r.hobbies);
    return false;
}

}  // namespace

void FirearmRecord::Append(Bytes& out) const {
    LittleEndianWriter w;
    w.I32(id).FixedText(name, kNameSize);
    w.U16(range).I16(pointBlank).U16(magazine).U16(bullets).I16(dispersion);
    w.U16(maxHeat).U16(heatUp).U16(cooling);
    // The file interleaves the three lists, one low, high, medium triple for each index, though
    // the description gives each list whole. These 15 bytes start at offset 36 and bring the
    // record to 51.
    for (size_t b = 0; b < 5; ++b) w.U8(low[b]).U8(high[b]).U8(medium[b]);
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
}

void CharacterRecord::Append(Bytes& out) const {
    LittleEndianWriter w;
    w.U32(id).FixedText(name, kNameSize);
    for (uint8_t p : properties) w.U8(p);
    // The 7 property bytes end at offset 27, so speech lies at 27 and weapon at 29, both
    // unaligned; the hobbies fill 33 to 40.
    w.U16(speech).I32(weapon);
    for (uint8_t h : hobbies) w.U8(h);
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
}

Bytes CatalogFile::Build() const {
    const size_t records = kind == kWeapons ? firearms.size() : characters.size();
    LittleEndianWriter w;
    // A count given in the description replaces the real number of records, so a header can be
    // made that disagrees with the data after it.
    w.U16(version).U16(count.value_or(static_cast<uint16_t>(records)));
    Bytes bytes = w.bytes();
    for (const FirearmRecord& r : firearms) r.Append(bytes);
    for (const CharacterRecord& r : characters) r.Append(bytes);
    return bytes;
}

bool CatalogFile::Parse(const std::string& description, CatalogFile& file, std::string* error) {
    // Starts from a fresh file, so nothing of an earlier parse remains. After a failure `file`
    // holds whatever was read before the bad line.
    file = CatalogFile();
    std::istringstream lines(description);
    std::string line;
    int number = 0;
    bool kindSeen = false;
    auto fail = [&](const std::string& problem) {
        if (error != nullptr) *error = "line " + std::to_string(number) + ": " + problem;
        return false;
    };
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // description.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        // The kind has to come before all other items, because the check of each record against
        // the file's kind depends on it.
        if (!kindSeen) {
            if (word != "weapons" && word != "characters") return fail("the file's kind (weapons or characters) first");
            file.kind = word == "weapons" ? kWeapons : kCharacters;
            kindSeen = true;
            continue;
        }
        if (word == "version" || word == "count") {
            std::string value;
            uint16_t n = 0;
            if (!(words >> value) || !NumberOf(value, n)) return fail(word + " needs a number of 0 to 65535");
            if (word == "version")
                file.version = n;
            else
                file.count = n;
            continue;
        }
        const bool firearm = word == "firearm";
        if (!firearm && word != "character") return fail("unknown item \"" + word + "\"");
        if (firearm != (file.kind == kWeapons))
            return fail("a " + word + " in a " + (file.kind == kWeapons ? "weapons" : "characters") + " file");
        std::string id, name;
        if (!(words >> id >> name)) return fail(word + " needs an ID and a name");
        if (name.size() > kNameSize) return fail("the name \"" + name + "\" is longer than 16 characters");
        FirearmRecord weapon;
        CharacterRecord character;
        long long value = 0;
        // The range spans signed and unsigned 32-bit numbers, so an ID may be written either way:
        // -1 and 4294967295 both end up as the bytes FF FF FF FF.
        if (!Number(id, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), value))
            return fail("the ID \"" + id + "\" is no 32-bit number");
        weapon.id = static_cast<int32_t>(static_cast<uint32_t>(value));
        character.id = static_cast<uint32_t>(value);
        weapon.name = character.name = name;
        std::string pair;
        while (words >> pair) {
            // Only the first '=' splits the pair; a further one stays in the value, where the
            // number parsers refuse it.
            const size_t equals = pair.find('=');
            if (equals == std::string::npos) return fail("\"" + pair + "\" is no key=value");
            const std::string key = pair.substr(0, equals), text = pair.substr(equals + 1);
            if (!(firearm ? ParseFirearm(key, text, weapon) : ParseCharacter(key, text, character)))
                return fail("bad key or value \"" + pair + "\"");
        }
        if (firearm)
            file.firearms.push_back(weapon);
        else
            file.characters.push_back(character);
    }
    if (!kindSeen) return fail("no kind line (weapons or characters)");
    return true;
}

// Returns false when the header or a record is cut short; `text` then still holds all that was
// read before, with a '#' note that Parse would skip as a comment.
bool DumpCatalog(const Bytes& bytes, CatalogFile::Kind kind, std::string& text) {
    const bool weapons = kind == CatalogFile::kWeapons;
    const size_t size = weapons ? FirearmRecord::kSize : CharacterRecord::kSize;
    text = weapons ? "weapons\n" : "characters\n";
    if (bytes.size() < 4) {
        text += "# the header is cut short\n";
        return false;
    }
    const uint16_t version = U16(bytes.data()), count = U16(bytes.data() + 2);
    text += "version " + std::to_string(version) + "\n";
    text += "count " + std::to_string(count) + "\n";
    // Goes by the header's count, not by the file's size, so a count that is too large ends at the
    // first record that does not fit.
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 4 + i * size;
        if (at + size > bytes.size()) {
            text += "# record " + std::to_string(i) + " is cut short: " + std::to_string(bytes.size() - std::min(at, bytes.size())) +
                    " of " + std::to_string(size) + " bytes\n";
            return false;
        }
        const uint8_t* p = bytes.data() + at;
        std::ostringstream line;
        if (weapons) {
            line << "firearm " << static_cast<int32_t>(U32(p)) << ' ' << NameOf(p + 4) << " range=" << U16(p + 20)
                 << " pointblank=" << static_cast<int16_t>(U16(p + 22)) << " magazine=" << U16(p + 24)
                 << " bullets=" << U16(p + 26) << " dispersion=" << static_cast<int16_t>(U16(p + 28))
                 << " maxheat=" << U16(p + 30) << " heatup=" << U16(p + 32) << " cooling=" << U16(p + 34);
            std::array<uint8_t, 5> low{}, high{}, medium{};
            for (size_t b = 0; b < 5; ++b) {
                // Same triple order as in FirearmRecord::Append: low, high, medium from offset 36.
                // The printed line names high first.
                low[b] = p[36 + 3 * b];
                high[b] = p[37 + 3 * b];
                medium[b] = p[38 + 3 * b];
            }
            line << " high=" << List(high) << " medium=" << List(medium) << " low=" << List(low);
        } else {
            std::array<uint8_t, 7> properties{};
            std::array<uint8_t, 8> hobbies{};
            for (size_t k = 0; k < 7; ++k) properties[k] = p[20 + k];
            for (size_t k = 0; k < 8; ++k) hobbies[k] = p[33 + k];
            // The ID is printed as signed although the record holds it unsigned; Parse maps a
            // negative number back to the same 32 bits.
            line << "character " << static_cast<int32_t>(U32(p)) << ' ' << NameOf(p + 4)
                 << " weapon=" << static_cast<int32_t>(U32(p + 29)) << " speech=" << U16(p + 27)
                 << " properties=" << List(properties) << " hobbies=" << List(hobbies);
        }
        text += line.str() + "\n";
    }
    // Left-over bytes are only noted and the dump still succeeds, as when the count is lower than
    // the number of records present.
    if (bytes.size() > 4 + count * size)
        text += "# " + std::to_string(bytes.size() - 4 - count * size) + " bytes after the last record, not read\n";
    return true;
}

std::vector<std::pair<std::string, Bytes>> DamagedCatalogs(const Bytes& bytes, size_t recordSize) {
    std::vector<std::pair<std::string, Bytes>> damaged;
    auto cut = [&](const std::string& name, size_t size) {
        // A cut that would not shorten the file is left out, so small inputs give fewer copies.
        if (size < bytes.size()) damaged.emplace_back(name, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)));
    };
    cut("cut-version", 1);
    cut("cut-count", 3);
    cut("cut-first-record", 4 + recordSize / 2);
    // Needs data beyond the first record. With records of 51 bytes it removes the last 17, leaving
    // the final record incomplete.
    if (bytes.size() > 4 + recordSize) cut("cut-last-record", bytes.size() - recordSize / 3);
    if (bytes.size() >= 4) {
        Bytes large = bytes;
        // Bytes 2 and 3 are the count, which becomes 65535 while the records stay as they are.
        large[2] = large[3] = 0xFF;
        damaged.emplace_back("large-count", large);
        Bytes version = bytes;
        version[0] = 3;
        version[1] = 0;
        damaged.emplace_back("version-3", version);
    }
    // Bit 17 is bit 1 of byte 2, in the count, so a count of 1 becomes 3. The second lies in the
    // middle of the first record, and the third is bit 3 of the last byte. For empty input the
    // last subtraction wraps to a huge number, which the range check below skips.
    for (size_t bit : {size_t{17}, 8 * (4 + recordSize / 2) + 3, 8 * bytes.size() - 5}) {
        if (bit / 8 >= bytes.size()) continue;
        Bytes flipped = bytes;
        flipped[bit / 8] = static_cast<uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
        damaged.emplace_back("flip-" + std::to_string(bit), flipped);
    }
    return damaged;
}
