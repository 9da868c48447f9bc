/*
 * Reads the lines of a patch hunk, already split into tokens, into a Hunk and then turns that Hunk
 * into bytes. ParseLine is called once per line in file order: a "patch" line appends an entry,
 * and the other lines change the last entry, so their order matters. Body runs after the last
 * line, gives a plain picture to each record that has none and passes the records to
 * LevelWriter::PatchHunkBody. The helpers report failure by returning false, and ParseLine adds
 * the reason in `why`.
 */
#include "LevelPatchDescription.h"

#include <cstdlib>
#include <limits>
#include <sstream>

namespace LevelPatchDescription {

namespace {

// The whole text must be one number from low to high; on failure `value` is left alone. Empty text
// is refused first because strtoll would read it as 0 with nothing left over. Base 0 picks the
// base from the prefix, so "0x10" is 16 and "010" is 8.
bool ParsePatchNumber(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || number < low || number > high) return false;
    value = number;
    return true;
}

// The limits of T are the accepted range, so the cast cannot lose bits: as uint16_t, "65535"
// passes while "65536" and "-1" fail.
template <class T>
bool ParsePatchValue(const std::string& text, T& value) {
    long long number = 0;
    if (!ParsePatchNumber(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), number)) return false;
    value = static_cast<T>(number);
    return true;
}

// N,N,... of one type, exactly `count` of them.
template <class T>
bool ParsePatchValues(const std::string& text, std::vector<T>& values, size_t count) {
    // Callers reuse one vector for several lists, so old values must go first. After a failure it
    // may hold the parts read so far.
    values.clear();
    std::istringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) {
        T value{};
        if (!ParsePatchValue(part, value)) return false;
        values.push_back(value);
    }
    return values.size() == count;
}

// Reads the tokens from index `from` on, one X,Y point each, replacing what the polygon held. With
// no tokens left it succeeds with an empty polygon; no minimum number of points is checked.
bool ParsePatchPolygon(const std::vector<std::string>& tokens, size_t from, std::vector<LevelWriter::Point16>& polygon) {
    polygon.clear();
    for (size_t i = from; i < tokens.size(); ++i) {
        std::vector<int16_t> v;
        if (!ParsePatchValues(tokens[i], v, 2)) return false;
        polygon.push_back({v[0], v[1]});
    }
    return true;
}

}  // namespace

// `tokens` must hold at least the keyword, which is read unchecked. The failing returns use the
// comma operator: they set `why`, then yield false.
bool ParseLine(const std::vector<std::string>& tokens, Hunk& hunk, std::string& why) {
    const std::string& keyword = tokens[0];
    if (keyword == "patch") {
        // Built apart and appended only once the whole line has parsed, so a bad "patch" line
        // leaves the hunk as it was.
        Patch patch;
        LevelWriter::Patch& r = patch.record;
        std::vector<uint16_t> v;
        if (tokens.size() < 3 || !ParsePatchValues(tokens[1], v, 2)) return why = "patch X,Y W,H ...", false;
        r.x = v[0], r.y = v[1];
        if (!ParsePatchValues(tokens[2], v, 2)) return why = "patch X,Y W,H ...", false;
        r.width = v[0], r.height = v[1];
        for (size_t i = 3; i < tokens.size(); ++i) {
            const std::string& token = tokens[i];
            // Without "=", find gives npos, so the key is the whole token and the value is empty.
            // That suits flags such as "unusable", while a bare "layer" fails because an empty
            // number is refused.
            const size_t equals = token.find('=');
            const std::string key = token.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : token.substr(equals + 1);
            bool ok = true;
            if (key == "layer") ok = ParsePatchValue(value, r.layer);
            else if (key == "parameter") ok = ParsePatchValue(value, r.parameter);
            else if (key == "unusable") r.usable = 0;
            else if (key == "irreversible") r.reversible = 0;
            else if (key == "notrigger") r.noTriggerLines = 1;
            else if (key == "element") {
                // `v` is free again here, since the position and size were copied out of it above.
                ok = ParsePatchValues(value, v, 4);
                if (ok) {
                    r.hasElement = true;
                    r.element = v[0];
                    r.showUnapplied = static_cast<uint8_t>(v[1]);
                    r.animate = static_cast<uint8_t>(v[2]);
                    r.showApplied = static_cast<uint8_t>(v[3]);
                }
            } else if (key == "reference") {
                std::vector<int16_t> p;
                ok = ParsePatchValues(value, p, 2);
                if (ok) r.referenceX = p[0], r.referenceY = p[1];
            } else if (key == "colour") {
                std::vector<uint8_t> c;
                ok = ParsePatchValues(value, c, 3);
                if (ok) patch.colour[0] = c[0], patch.colour[1] = c[1], patch.colour[2] = c[2];
            } else if (key == "blown") {
                // Only the obstacle's index is kept. Body does not look at it, so a caller that
                // wants the painted picture must put it in the record before calling Body.
                uint16_t index = 0;
                ok = ParsePatchValue(value, index);
                if (ok) patch.blown = index;
            } else {
                return why = "unknown patch option \"" + key + "\"", false;
            }
            if (!ok) return why = "bad patch option \"" + key + "\"", false;
        }
        hunk.patches.push_back(patch);
        return true;
    }
    // Guards the back() below, which needs at least one patch. It also catches an unknown keyword
    // that comes before the first patch.
    if (hunk.patches.empty()) return why = "\"" + keyword + "\" before its patch", false;
    LevelWriter::Patch& r = hunk.patches.back().record;
    // `sided` says that the second token names a state, and `applied` says which one. Trigger
    // lines have no such word and ignore both.
    const bool applied = tokens.size() >= 2 && tokens[1] == "applied";
    const bool sided = tokens.size() >= 2 && (applied || tokens[1] == "unapplied");
    if (keyword == "masks") {
        if (!sided) return why = "masks unapplied|applied LAYER/INDEX...", false;
        // Entries are appended, so several "masks" lines for one state add up, unlike polygon
        // lines, where the last one wins. Entries before a bad one stay in the list.
        auto& list = applied ? r.masksApplied : r.masksUnapplied;
        for (size_t i = 2; i < tokens.size(); ++i) {
            // For example "2/15" splits at the slash into layer 2 and index 15.
            const size_t slash = tokens[i].find('/');
            uint16_t layer = 0, index = 0;
            if (slash == std::string::npos || !ParsePatchValue(tokens[i].substr(0, slash), layer) ||
                !ParsePatchValue(tokens[i].substr(slash + 1), index))
                return why = "a mask is LAYER/INDEX", false;
            list.emplace_back(layer, index);
        }
        return true;
    }
    if (keyword == "obstacles") {
        if (!sided) return why = "obstacles unapplied|applied INDEX...", false;
        auto& list = applied ? r.obstaclesApplied : r.obstaclesUnapplied;
        for (size_t i = 2; i < tokens.size(); ++i) {
            uint16_t index = 0;
            if (!ParsePatchValue(tokens[i], index)) return why = "a sight obstacle is its index", false;
            list.push_back(index);
        }
        return true;
    }
    if (keyword == "walkable" || keyword == "obstacle") {
        if (!sided) return why = keyword + " unapplied|applied POLYGON", false;
        // Two choices, keyword and state, select one of four polygons.
        auto& polygon = keyword == "walkable" ? (applied ? r.walkableApplied : r.walkableUnapplied)
                                              : (applied ? r.obstacleApplied : r.obstacleUnapplied);
        if (!ParsePatchPolygon(tokens, 2, polygon)) return why = keyword + " unapplied|applied X,Y...", false;
        return true;
    }
    if (keyword == "trigger" || keyword == "second") {
        // Points start at token 1 here, as there is no state word to skip.
        if (!ParsePatchPolygon(tokens, 1, keyword == "trigger" ? r.trigger : r.secondTrigger))
            return why = keyword + " X,Y...", false;
        return true;
    }
    return why = "unknown PAT line \"" + keyword + "\"", false;
}

Bytes Body(const Hunk& hunk, std::optional<uint32_t> version) {
    std::vector<LevelWriter::Patch> records;
    for (const Patch& patch : hunk.patches) {
        // Works on a copy, so the hunk stays unchanged and Body can be called again.
        LevelWriter::Patch record = patch.record;
        // A picture already in the record is kept. Otherwise its size follows from the blocks at
        // 64 pixels each: a patch of 3 by 2 blocks gets a picture of 192 by 128 in the patch's
        // colour.
        if (record.picture.empty())
            record.picture = LevelWriter::JpegPlain(static_cast<uint16_t>(record.width * 64u),
                                                    static_cast<uint16_t>(record.height * 64u), patch.colour[0],
                                                    patch.colour[1], patch.colour[2]);
        records.push_back(std::move(record));
    }
    return LevelWriter::PatchHunkBody(records, version.value_or(10));
}

}  // namespace LevelPatchDescription
