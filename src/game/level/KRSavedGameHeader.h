// The start of every saved game's header: the magic "GSRK", the version
// and the level name. The engine, the save catalogue and the game's load
// read it here alike, so that they agree on what a file is: a file that
// begins otherwise is no saved game, a field cut short makes it damaged,
// any version is taken (an older one lacks fields its sections skip), and
// an empty level name is a whole header that names no level.
#pragma once

#include <cstdint>
#include <string>

class QLRecordReader;

class KRSavedGameHeader {
public:
    static constexpr uint32_t kMagic = 0x4B525347;  // "KRSG": the file begins "GSRK"
    static constexpr uint32_t kVersion = 295;       // the version this game writes

    enum class Result {
        kUnread,         // nothing was read: the file could not be opened
        kWhole,          // magic, version and level name
        kNotASavedGame,  // another magic: not reported here, each reader says it its own way
        kCutShort,       // a field ends past the file, reported in the reader's form
    };

    // Reads the magic, the version and the level name (u16 n, then n bytes;
    // the name is what precedes the first zero) from the reader's position.
    // False unless the result is kWhole.
    bool Read(QLRecordReader& reader);

    bool IsWhole() const { return meResult == Result::kWhole; }
    // Read with a warning: its sections skip what it lacks.
    bool IsOlder() const { return mulVersion < kVersion; }
    // Read as this game's own, without remark.
    bool IsNewer() const { return mulVersion > kVersion; }
    // A whole header of another level's file: a running level reads nothing
    // after its name. An empty name is no level's.
    bool IsOfAnotherLevel(const std::string& level) const { return IsWhole() && mstrLevelName != level; }

    Result meResult = Result::kUnread;
    uint32_t mulVersion = 0;
    std::string mstrLevelName;
};
