// Judges the log of a read of a file cut short: a line that says where the
// read ran out does so in the readers' one form, "FILE, RECORD, offset N:
// ... M left", naming the cut file, with the offset and the bytes left from
// it adding up to the size the cut left. The soak tells its own cuts from a
// fault by the same rule.
#pragma once

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

// Whether `line` ("source(line): message", as LogCapture keeps it) says
// where a read ran out of a file that `namesTheCut` takes for the cut one,
// stopped at `cut`, its size.
inline bool SaysWhereTheCutStopped(const std::string& line, const std::function<bool(const std::string&)>& namesTheCut,
                                   uint64_t cut) {
    static const std::regex where(R"(^(.*?): ([^,]*), .*?, offset (\d+): .*?(\d+) (bytes )?left\)?$)");
    std::smatch parts;
    return std::regex_search(line, parts, where) && namesTheCut(parts[2]) &&
           std::stoull(parts[3]) + std::stoull(parts[4]) == cut;
}

// The lines, counted and one to a row, for a failure's message.
inline std::string ListedLines(const std::vector<std::string>& lines) {
    std::string text = std::to_string(lines.size()) + " lines:";
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}
