/*
 * Keeps settings as text in memory and converts them on the way in and out. Open parses the file
 * into mmapValues; the typed reads fetch a key's text through Find and parse it, and the typed
 * writes format a value and pass it to Store. Store changes only the map and sets mbChanged, and
 * the disk is written by Write, which Flush and Close call when that flag is set. Open has to come
 * first, since Find and Store refuse while mbOpen is false.
 */
#include "engine/QLSettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/QLError.h"

QLSettings gSettingsAccess;

namespace {

const char* const kSource = "engine/QLSettings";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Drops trailing blanks and equals signs.
void TrimEnd(std::string& text) {
    size_t end = text.size();
    while (end > 0 && (IsBlank(text[end - 1]) || text[end - 1] == '=')) --end;
    text.resize(end);
}

// Reads the number at the start of the text and ignores what follows: "12px" gives 12, and text
// without a leading number gives 0. strtol saturates at the limits of long instead of wrapping.
long LeadingLong(const std::string& text) {
    errno = 0;
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

QLSettings::QLSettings() : mbOpen(false), mbChanged(false) {}

QLSettings::~QLSettings() {
    if (mbOpen && mbChanged) Close();
}

int QLSettings::Open(const std::string& name) {
    if (mbOpen) mmapValues.clear();
    mbOpen = true;
    mbChanged = false;
    mstrFileName = name + ".cfg";
    if (mFile.Open(mstrFileName, QLFile::kRead) != QLFile::kNoError) return 1;

    auto take = [this](const std::string& line) {
        // A line without an equals sign (an empty one too) holds no entry.
        if (line.find('=') == std::string::npos) return;
        mmapValues.emplace(GetDescriptor(line), GetValue(line));  // the first line of a key wins
    };
    // Lives outside the read loop so that a line split between two 4096-byte reads is joined again
    // before it is parsed.
    std::string line;
    char buffer[4096];
    int got;
    while ((got = mFile.Serialize2(buffer, sizeof buffer, false)) > 0) {
        for (int i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                take(line);
                line.clear();
            } else {
                line.push_back(buffer[i]);
            }
        }
    }
    // Editors may leave the last line without its line feed.
    take(line);
    mFile.Close();
    return 1;
}

// Takes the text between the leading blanks and the first equals sign, then trims its end, which
// removes the padding that Write adds: "volume   = 80" gives "volume".
std::string QLSettings::GetDescriptor(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t end = line.find_first_of("=\n", i);
    std::string key = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    TrimEnd(key);
    return key;
}

// Only the first equals sign splits the line, so "path = a=b" gives "a=b". Equals signs at the
// very end go with the blanks: "x = a==" gives "a".
std::string QLSettings::GetValue(const std::string& line) {
    size_t i = line.find('=');
    if (i == std::string::npos) return std::string();
    ++i;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t end = line.find('\n', i);
    std::string value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    TrimEnd(value);
    return value;
}

// Builds the whole text before opening the file. Each key is padded to the longest one, so beside
// "volume" the key "fps" gets three extra spaces before " = ".
bool QLSettings::Write() {
    size_t longest = 0;
    for (const auto& [key, value] : mmapValues) longest = std::max(longest, key.size());
    std::string text;
    for (const auto& [key, value] : mmapValues) {
        text += key;
        text.append(longest - key.size(), ' ');
        text += " = ";
        text += value;
        text += '\n';
    }

    if (mFile.Open(mstrFileName, QLFile::kWrite) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to write the settings file \"%s\": it cannot be created",
                mstrFileName.c_str());
        return false;
    }
    bool written = text.empty() || mFile.Serialize(text.data(), static_cast<int>(text.size())) == QLFile::kNoError;
    // Close stands first in the condition so that the file is closed even after a failed write; a
    // failure of either makes the result false.
    written = mFile.Close() == 0 && written;
    if (!written)
        QLError(false, kSource, __LINE__, "Unable to write the settings file \"%s\": write error", mstrFileName.c_str());
    return written;
}

int QLSettings::Flush() {
    if (!mbChanged) return 1;
    return Write() ? 1 : 0;
}

int QLSettings::Close() {
    if (!mbChanged) return 1;
    if (!Write()) return 0;
    mmapValues.clear();
    mbOpen = false;
    mbChanged = false;
    return 1;
}

// The pointer refers into mmapValues and holds until that entry is removed or the map is cleared.
// Null means a missing key or settings that are not open; the typed reads then return false and
// leave the caller's value, such as a preset default, untouched.
const std::string* QLSettings::Find(const std::string& key) const {
    if (!mbOpen) return nullptr;
    auto it = mmapValues.find(key);
    return it == mmapValues.end() ? nullptr : &it->second;
}

bool QLSettings::ReadLongValue(const std::string& key, int& value) {
    const std::string* text = Find(key);
    if (text == nullptr) return false;
    const long parsed = LeadingLong(*text);
    // long may be wider than int, so a large number is limited instead of losing its upper bits:
    // "99999999999" reads as 2147483647.
    value = static_cast<int>(std::clamp<long>(parsed, INT_MIN, INT_MAX));
    return true;
}

bool QLSettings::ReadStringValue(const std::string& key, std::string& value) {
    const std::string* text = Find(key);
    if (text == nullptr) return false;
    value = *text;
    return true;
}

bool QLSettings::ReadFloatValue(const std::string& key, float& value) {
    const std::string* text = Find(key);
    if (text == nullptr) return false;
    value = std::strtof(text->c_str(), nullptr);
    return true;
}

// The two words must match exactly; other text counts as a number that is true above zero. So "2"
// is true, while "0", "-1" and "yes" are false.
bool QLSettings::ReadBoolValue(const std::string& key, bool& value) {
    const std::string* text = Find(key);
    if (text == nullptr) return false;
    if (*text == "true")
        value = true;
    else if (*text == "false")
        value = false;
    else
        value = LeadingLong(*text) > 0;
    return true;
}

bool QLSettings::Store(const std::string& key, const std::string& text) {
    if (!mbOpen) return false;
    // Each entry is one line split at its first equals sign.
    if (key.find_first_of("=\n") != std::string::npos || text.find('\n') != std::string::npos) {
        QLError(false, kSource, __LINE__, "Settings \"%s\": the key \"%s\" or its value cannot be stored in one line",
                mstrFileName.c_str(), key.c_str());
        return false;
    }
    // Adds the key or replaces its text in memory; the file keeps its old content until Flush or
    // Close.
    mmapValues[key] = text;
    mbChanged = true;
    return true;
}

bool QLSettings::WriteLongValue(const std::string& key, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%li", value);
    return Store(key, text);
}

bool QLSettings::WriteStringValue(const std::string& key, const std::string& value) { return Store(key, value); }

bool QLSettings::WriteFloatValue(const std::string& key, float value) {
    char text[64];  // the largest float has 39 digits before the point
    // "%f" gives six decimals, so 0.5 is stored as "0.500000". With a sign, 39 digits, the point,
    // six decimals and the terminator the longest finite value takes 48 bytes.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return Store(key, text);
}

bool QLSettings::WriteBoolValue(const std::string& key, bool value) { return Store(key, value ? "true" : "false"); }
