/*
 * Turns the line-based text description into records of a ResourceWriter, which the caller then
 * builds or saves. Parse walks the lines once: a "|" line is collected for the open text or wave
 * table, and the next line of another sort, or the end of the text, hands that table over. The
 * other records are complete on their own line, with MakePicture turning a picture token into a
 * finished stream. Work stops at the first problem, and records added before it stay in the
 * writer.
 */
#include "ResourceDescription.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Base 0 lets strtoull take decimal, 0x for hexadecimal and a leading 0 for octal, so "010" gives
// 8. Signs are refused first because strtoull would wrap "-1" round to a huge value. The limit is
// tested in 64 bits before narrowing, so 4294967296 is refused rather than turned into 0. `value`
// is written only on success.
bool ParseNumber(const std::string& text, uint32_t limit, uint32_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || number > limit) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

// The split is at the first x, so a width cannot be written in hexadecimal: "0x10x20" leaves "0"
// before the split and is refused. Both outputs keep their old values on failure.
bool ParseSize(const std::string& text, uint16_t& width, uint16_t& height) {
    const size_t x = text.find('x');
    uint32_t w = 0, h = 0;
    if (x == std::string::npos || !ParseNumber(text.substr(0, x), 65535, w) ||
        !ParseNumber(text.substr(x + 1), 65535, h) || w == 0 || h == 0)
        return false;
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    return true;
}

// One picture token as a complete 16-bit picture stream.
bool MakePicture(const std::string& token, const std::string& folder, uint32_t kind, Bytes& stream,
                 std::string& problem) {
    // Only the first colon ends the form, so a file path may hold more of them.
    const size_t colon = token.find(':');
    const std::string form = token.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : token.substr(colon + 1);
    if (form == "file") {
        // An absolute path replaces the folder, as the / of std::filesystem does. `kind` plays no
        // part here, so a compression line does not change pictures taken from files.
        const std::filesystem::path path = std::filesystem::path(folder) / rest;
        if (!ReadFileBytes(path.string(), stream, &problem)) return false;
        return true;
    }
    uint16_t width = 0, height = 0;
    std::string size = rest;
    uint32_t colour = 0;
    if (form == "solid") {
        const size_t second = rest.find(':');
        // The added "0x" makes ParseNumber read the digits as hexadecimal. With no digits strtoull
        // stops at the x, so an empty colour is refused; fewer than six digits count from the
        // right, so "FF" is pure blue.
        if (second == std::string::npos || !ParseNumber("0x" + rest.substr(second + 1), 0xFFFFFF, colour)) {
            problem = "solid pictures are solid:WxH:RRGGBB";
            return false;
        }
        size = rest.substr(0, second);
    } else if (form != "pattern") {
        problem = "\"" + token + "\" is no picture (pattern:WxH, solid:WxH:RRGGBB or file:PATH)";
        return false;
    }
    if (!ParseSize(size, width, height)) {
        problem = "\"" + size + "\" is no size WxH of 1 to 65535 pixels";
        return false;
    }
    PictureSixteenWriter picture(width, height);
    // The casts keep the low eight bits of each shift: FF8000 gives red 0xFF, green 0x80 and blue
    // 0x00 before Rgb565 packs them.
    if (form == "pattern")
        picture.FillTestPattern();
    else
        std::fill(picture.Pixels().begin(), picture.Pixels().end(),
                  PictureSixteenWriter::Rgb565(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                               static_cast<uint8_t>(colour)));
    return picture.Build(kind, stream, &problem);
}

// Works byte by byte, which leaves UTF-8 intact because the bytes of a multi-byte character are
// never a backslash. On failure `out` holds the part done so far.
bool Unescape(const std::string& text, std::string& out, std::string& problem) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // Steps onto the character after the backslash; the loop's own increment then passes it,
        // so "\\\\n" in the text gives one backslash and an n.
        if (++i == text.size()) {
            problem = "a backslash ends the line";
            return false;
        }
        switch (text[i]) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case '0': out.push_back('\0'); break;
            case '\\': out.push_back('\\'); break;
            default: problem = std::string("unknown escape \\") + text[i]; return false;
        }
    }
    return true;
}

// Finding a keyword here is also Parse's test for a widget record. Each tag must be one that
// WidgetStates knows, since Parse subtracts 1 from that count.
const std::map<std::string, std::string> kWidgets = {
    {"button", "BTTN"}, {"toggle", "TOGL"}, {"inputfield", "NPTF"}, {"slider", "SLID"}, {"radio", "RDO "}};

}  // namespace

// A false result must be heeded by the caller: a syntax error found here is not recorded in the
// writer, whose Build could still succeed with the records added so far.
bool ResourceDescription::Parse(const std::string& text, const std::string& folder, ResourceWriter& writer,
                                std::string* error) {
    uint32_t kind = PictureSixteenWriter::kBzip2;
    // The table whose "|" lines are being read.
    std::string table;
    uint32_t tableId = 0;
    std::vector<std::string> entries;
    std::string problem;

    // Adds the open table as one record and closes it. The entries are gathered first because the
    // record's body starts with their count. A conversion failure names the string by its place in
    // the table, as the current line is by then the one that ended the table.
    auto flushTable = [&]() {
        bool ok = true;
        if (table == "text") {
            std::vector<std::u16string> strings(entries.size());
            for (size_t i = 0; ok && i < entries.size(); ++i)
                if (!ResourceWriter::Utf16(entries[i], strings[i])) {
                    problem = "string " + std::to_string(i + 1) + " is not UTF-8";
                    ok = false;
                }
            ok = ok && writer.AddStrings(tableId, strings);
        } else if (table == "wave") {
            ok = writer.AddSamples(tableId, entries);
        }
        table.clear();
        entries.clear();
        // A conversion failure has already set `problem`; otherwise the reason lies with the
        // writer.
        if (!ok && problem.empty()) problem = writer.Error();
        return ok;
    };

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // getline removes only the newline, so text with CRLF endings would leave a carriage
        // return in the last token or string.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // Tested before comments and before splitting into words, so a string may contain # and
        // keeps its inner and trailing spaces.
        if (start != std::string::npos && line[start] == '|') {
            if (table.empty()) return fail("a \"|\" line outside a text or wave table");
            std::string entry = line.substr(start + 1);
            if (!entry.empty() && entry[0] == ' ') entry.erase(0, 1);
            std::string plain;
            if (!Unescape(entry, plain, problem)) return fail(problem);
            entries.push_back(plain);
            continue;
        }
        // Blank lines and comments close a table too, so this comes before they are skipped. A "|"
        // line after one of them is refused as outside a table.
        if (!table.empty() && !flushTable()) return fail(problem);
        if (start == std::string::npos || line[start] == '#') continue;

        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        const std::string& keyword = tokens[0];
        if (keyword == "compression") {
            if (tokens.size() != 2) return fail("compression raw|zlib|bzip2");
            if (tokens[1] == "raw") kind = PictureSixteenWriter::kRaw;
            else if (tokens[1] == "zlib") kind = PictureSixteenWriter::kZlib;
            else if (tokens[1] == "bzip2") kind = PictureSixteenWriter::kBzip2;
            else return fail("compression raw|zlib|bzip2");
            // The writer is told as well, so pictures it encodes itself later use the same kind as
            // those made here.
            writer.SetPictureKind(kind);
            continue;
        }
        uint32_t id = 0;
        if (tokens.size() < 2 || !ParseNumber(tokens[1], 0xFFFFFFFF, id))
            return fail("\"" + keyword + "\" needs a resource id");
        if (keyword == "text" || keyword == "wave") {
            if (tokens.size() != 2) return fail("the strings of a table follow on \"|\" lines");
            // Nothing is added yet. A table with no "|" lines still becomes a record, with a count
            // of 0.
            table = keyword;
            tableId = id;
            continue;
        }

        uint32_t flags = 0;
        std::vector<Bytes> pictures;
        uint32_t mask = 0;
        uint32_t cursorFlags = 0, hotX = 0, hotY = 0, frameLength = 0;
        const auto widget = kWidgets.find(keyword);
        const bool cursor = keyword == "cursor";
        // Checked before the tokens are read, so a misspelt keyword is reported as such and not as
        // a bad picture.
        if (keyword != "picture" && keyword != "collection" && widget == kWidgets.end() && !cursor)
            return fail("unknown record \"" + keyword + "\"");
        for (size_t i = 2; i < tokens.size(); ++i) {
            const std::string& token = tokens[i];
            const size_t equals = token.find('=');
            const std::string key = token.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : token.substr(equals + 1);
            // Options are matched before pictures. One that the record does not take, such as
            // "deferred" on a cursor, falls through to the picture branches and is refused there.
            if (token == "deferred" && !cursor) {
                flags |= ResourceWriter::kFlagDeferred;
            } else if (token == "depth2" && widget != kWidgets.end()) {
                flags |= ResourceWriter::kFlagDepth2;
            } else if (cursor && key == "flags" && equals != std::string::npos) {
                if (!ParseNumber(value, 0xFFFF, cursorFlags)) return fail("flags=N, N up to 65535");
            } else if (cursor && key == "framelength" && equals != std::string::npos) {
                if (!ParseNumber(value, 0xFFFF, frameLength)) return fail("framelength=N, N up to 65535");
            } else if (cursor && key == "hotspot" && equals != std::string::npos) {
                const size_t comma = value.find(',');
                if (comma == std::string::npos || !ParseNumber(value.substr(0, comma), 0xFFFF, hotX) ||
                    !ParseNumber(value.substr(comma + 1), 0xFFFF, hotY))
                    return fail("hotspot=X,Y");
            } else if (widget != kWidgets.end()) {
                uint32_t state = 0;
                const uint32_t states = ResourceWriter::WidgetStates(ResourceWriter::Tag(widget->second));
                // The limit is the highest state, so a button with 4 states takes 0 to 3 and the
                // shifts below stay within the mask.
                if (equals == std::string::npos || !ParseNumber(key, states - 1, state))
                    return fail("widget pictures are STATE=PIC with STATE 0 to " + std::to_string(states - 1));
                if (mask & (1u << state)) return fail("state " + key + " is given twice");
                Bytes stream;
                if (!MakePicture(value, folder, kind, stream, problem)) return fail(problem);
                // Pictures go in state order whatever the order of the line.
                const uint32_t before = static_cast<uint32_t>(std::popcount(mask & ((1u << state) - 1)));
                pictures.insert(pictures.begin() + before, stream);
                mask |= 1u << state;
            } else {
                Bytes stream;
                if (!MakePicture(token, folder, kind, stream, problem)) return fail(problem);
                pictures.push_back(stream);
            }
        }
        // Only "picture" fixes the number of pictures; the other kinds may be given none.
        bool ok = true;
        if (keyword == "picture") {
            if (pictures.size() != 1) return fail("a picture record holds exactly one picture");
            ok = writer.AddPictureStreams("PIC ", id, flags, 0, pictures);
        } else if (keyword == "collection") {
            ok = writer.AddPictureStreams("PICC", id, flags, 0, pictures);
        } else if (cursor) {
            ok = writer.AddCursorStreams(id, static_cast<uint16_t>(cursorFlags), static_cast<uint16_t>(hotX),
                                         static_cast<uint16_t>(hotY), static_cast<uint16_t>(frameLength), pictures);
        } else {
            ok = writer.AddPictureStreams(widget->second, id, flags, mask, pictures);
        }
        if (!ok) return fail(writer.Error());
    }
    // A table that runs to the end of the text has no following line to close it.
    if (!table.empty() && !flushTable()) return fail(problem);
    return true;
}
