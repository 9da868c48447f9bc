/*
 * Reads a campaign's text file into a list of episodes plus the campaign-wide texts, tracks which
 * episode is current, and shows the films and slide shows named there. AttachCampaignFile comes
 * first: it pulls lines from ReadIniLine, which leaves section, key and value in members, and
 * passes them to ApplyFinalKey or ApplyEpisodeKey. The shared state is mulCurrentEpisode:
 * ProceedToLevel moves it, Serialize stores and restores it with the file name, and the getters
 * and players read it. It may equal the number of episodes, meaning a finished campaign, so
 * readers check it before indexing.
 */
#include "game/session/KRCampaign.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFilmPlayer.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLInputMouseState.h"
#include "engine/QLPictureSixteen.h"
#include "ui/input/QLThreadedInput.h"
#include "game/KRPlaceLog.h"
#include "game/Toolbox.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"

// Set by the constructor to the newest campaign. It is null before the first one exists and after
// the one it points to is destroyed.
KRCampaign* KRCampaign::mpCampaignManager = nullptr;

namespace {

const char* const kSource = "game/session/KRCampaign";

// These folders are put in front of names taken from the campaign file. The names must pass
// IsDataName first, or the joined path could lead elsewhere.
const char* const kCinematicsFolder = "Data\\Cinematics\\";
const char* const kInterfaceFolder = "Data\\Interface\\";
const char* const kDebriefingFolder = "Data\\Interface\\Debriefing\\";

// Numbers of the campaign file convert like a 32-bit strtol.
int32_t ParseNumber(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, strtol itself doesn't stop at the 32-bit limits, so they are applied
    // here: "3000000000" gives 2147483647. Text without leading digits gives 0, and "12px" gives
    // 12.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Keeps the low 16 bits without clamping: 70000 becomes 4464 and -1 becomes 65535.
uint16_t LowSixteen(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF); }

// Writes the low byte first whatever the machine's own byte order, so saved files can move between
// machines: 258 is stored as 2, 1. GetU16 is its exact inverse.
void PutU16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Same low-byte-first order as PutU16, four bytes long; GetU32 reads it back.
void PutU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t GetU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t GetU32(const uint8_t* bytes) {
    // Each byte is widened to unsigned before its shift. As a plain int, a top byte of 128 or more
    // shifted by 24 would land in the sign bit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Serialize returns whatever this returns, so a failed read or write is reported and ends the call
// in one statement.
bool ReportSerialize(QLFile& file) {
    return file.ReportFailure(kSource, __LINE__);
}

// The getters for the victory and defeat screens return references, so the empty answer has to
// outlive the call. This static object provides it; a local one would leave the caller with a
// dangling reference.
const KRCampaignInfo& NoEpisode() {
    static const KRCampaignInfo none;
    return none;
}

}  // namespace

// ------------------------------------------------------------ construction

KRCampaign::KRCampaign()
    : mulCurrentEpisode(0),
      muwSlideDelay(10),
      muwCreditScrollPosition(0),
      mulCreditSurface(0),
      mpCreditRenderer(nullptr) {
    mpCampaignManager = this;
}

KRCampaign::~KRCampaign() {
    // The menus reach the campaign through this pointer: it must not outlive it.
    if (mpCampaignManager == this) mpCampaignManager = nullptr;
}

// Finds the first episode whose level has this name, ignoring case, and returns its index, or -1
// if there is none. An empty name matches nothing, even though episodes without a level hold an
// empty one.
int KRCampaign::FindEpisodeOfLevel(const std::string& level) const {
    const auto same = [&level](const std::string& other) {
        // The sizes must be compared first, since std::equal reads as many characters from level
        // as other has.
        return other.size() == level.size() &&
               std::equal(other.begin(), other.end(), level.begin(), [](char a, char b) {
                   // Without the cast, a negative char passed to tolower would be undefined
                   // behaviour.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (size_t i = 0; i < mvectorEpisodes.size(); ++i)
        if (!level.empty() && same(mvectorEpisodes[i].mstrLevel)) return static_cast<int>(i);
    return -1;
}

// Tells whether a name stays below the folder it will be appended to. Names starting with a
// separator, names with a drive colon and names with a ".." component are refused; an empty name
// is accepted, so callers that need a file check for that themselves.
bool KRCampaign::IsDataName(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // Walks the components between separators of either kind. "maps\..\a" splits into "maps", ".."
    // and "a" and is refused, while "a..b" is one component and passes. A trailing separator
    // leaves start equal to the size, which compare still accepts; a larger start would make it
    // throw.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// ------------------------------------------------------------ the file

std::string KRCampaign::Place() const {
    // Gives the reports their position in the campaign file. The line number counts blank and
    // comment lines too, so it agrees with a text editor.
    const std::string section = mbReadingSection ? "section [" + mstrCurrentSection + "]" : "before any section";
    return mstrReading + ", " + section + ", line " + std::to_string(mulLine);
}

void KRCampaign::ReportLine(const char* problem) const {
    QLError(false, kSource, __LINE__, "%s: %s; the line is skipped", Place().c_str(), problem);
}

// Reads on until it has a section line or a key line and returns which one it was, or kEndOfFile.
// Comments, blank lines and malformed lines are passed over inside the loop. The text found is
// left in mstrCurrentSection, or in mstrCurrentKey and mstrCurrentValue, and stays valid until the
// next call overwrites it.
int KRCampaign::ReadIniLine(QLFile& file) {
    std::string line;
    for (;;) {
        line.clear();
        bool any = false;
        char c = 0;
        // Reads byte by byte until a line feed or a failed read. The flag any separates an empty
        // line from the end: a last line without a line feed is still handled, and only a pass
        // that read nothing returns kEndOfFile.
        while (file.Serialize(&c, 1) == QLFile::kNoError) {
            any = true;
            if (c == '\n') break;
            line.push_back(c);
        }
        if (!any) return kEndOfFile;
        ++mulLine;
        // The line feed is already gone; a carriage return before it goes on
        // its own, so files with either line end read alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        // A semicolon starts a comment only in the first column; after a leading space the line is
        // treated as a key line.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.size() < 2) {
                ReportLine("a section line needs a name between \"[\" and \"]\"; its key lines are skipped too");
                // Makes AttachCampaignFile drop the key lines that follow. Otherwise they would
                // change the episode of the section before.
                mbSectionRefused = true;
                continue;
            }
            mbSectionRefused = false;
            mbReadingSection = true;
            // Cuts off the first and the last character without looking at the last, so the
            // closing bracket has to end the line: "[Final]" has 7 characters and yields the 5 of
            // "Final".
            mstrCurrentSection = line.substr(1, line.size() - 2);
            return kSectionLine;
        }
        const size_t equals = line[0] == '=' ? 0 : line.find('=', 1);
        if (equals == std::string::npos) {
            ReportLine("a key line needs \"=\" between its key and its value");
            continue;
        }
        std::string key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        // Skips the whole run of equals signs and spaces, so a value can't begin with either,
        // though it may contain them later on. For "level = town" the sign is at 6, the key is
        // trimmed to "level" and the value starts at 8. Spaces at the end of the value are kept.
        size_t value = equals;
        while (value < line.size() && (line[value] == '=' || line[value] == ' ')) ++value;
        mstrCurrentKey = key;
        mstrCurrentValue = line.substr(value);
        return kKeyLine;
    }
}

// On refusal the caller leaves the field as it was, so an earlier accepted value survives a bad
// line.
bool KRCampaign::AcceptName(const std::string& key, const std::string& value) const {
    if (IsDataName(value)) return true;
    QLError(false, kSource, __LINE__, "%s: the %s \"%s\" leaves the data folder; the line is skipped",
            Place().c_str(), key.c_str(), value.c_str());
    return false;
}

void KRCampaign::ApplyFinalKey(const std::string& key, const std::string& value) {
    // The two arrays run in parallel: the key at a position fills the member at the same position.
    // A new key must be added to both at the same place. Keys are compared with exact case, and
    // unknown ones are ignored without a report.
    std::string* const names[] = {&mstrOutro, &mstrCredits, &mstrSlideWin, &mstrSlideExit,
                                  &mstrLogoHalvorne, &mstrLogoQuillmark, &mstrDemo};
    const char* const keys[] = {"outro", "credits", "slidewin", "slideexit", "halvorne", "quillmark", "demo"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        if (key == keys[i]) {
            if (AcceptName(key, value)) *names[i] = value;
            return;
        }
    }
    if (key == "title")
        mstrTitle = value;
    else if (key == "slidedelay")
        muwSlideDelay = LowSixteen(ParseNumber(value));
}

// Sets one field of the episode; a key given twice keeps its last accepted value. As in
// ApplyFinalKey, case counts, so "Xposition" must be written just so, and unknown keys pass
// silently.
void KRCampaign::ApplyEpisodeKey(KRCampaignInfo& episode, const std::string& key, const std::string& value) {
    if (key == "cinematic") {
        if (AcceptName(key, value)) episode.mstrCinematic = value;
    } else if (key == "slide") {
        if (AcceptName(key, value)) episode.mstrSlide = value;
    } else if (key == "slidedelay") {
        episode.muwSlideDelay = LowSixteen(ParseNumber(value));
    } else if (key == "title") {
        episode.mstrTitle = value;
    } else if (key == "level") {
        if (AcceptName(key, value)) episode.mstrLevel = value;
    } else if (key == "map") {
        if (AcceptName(key, value)) episode.mstrMap = value;
    } else if (key == "Xposition") {
        episode.mpointMapPosition.x = static_cast<float>(ParseNumber(value));
    } else if (key == "Yposition") {
        episode.mpointMapPosition.y = static_cast<float>(ParseNumber(value));
    } else if (key == "text") {
        // Any value other than exactly "bottom" sets this to false.
        episode.mbTextAtBottom = value == "bottom";
    } else if (key == "victory") {
        // The file gives just the bare name. For example, "win1" is stored as
        // "Data\Interface\Debriefing\win1.sxt", so users of the getter receive a complete path.
        if (AcceptName(key, value)) episode.mstrVictoryScreen = kDebriefingFolder + value + ".sxt";
    } else if (key == "defeat") {
        if (AcceptName(key, value)) episode.mstrDefeatScreen = kDebriefingFolder + value + ".sxt";
    }
}

bool KRCampaign::AttachCampaignFile(const std::string& name) {
    mstrFileName = name;
    mulCurrentEpisode = 0;
    QLFile file;
    if (file.Open(name, QLFile::kRead) != QLFile::kNoError) {
        QLError(true, kSource, __LINE__, "Unable to open campaign file %s", name.c_str());
        return false;
    }
    mstrReading = name;
    mulLine = 0;
    mbSectionRefused = false;
    mbReadingSection = false;
    // Inside this function the enum hides the member function Place. ReportLine isn't affected,
    // because it calls the member from its own scope.
    enum class Place { None, Final, Episode } place = Place::None;
    int kind;
    while ((kind = ReadIniLine(file)) != kEndOfFile) {
        if (kind == kSectionLine) {
            if (mstrCurrentSection == "Final") {
                // Empties the texts so that nothing from an earlier Final section mixes with this
                // one.
                for (std::string* text : {&mstrCredits, &mstrOutro, &mstrTitle, &mstrLogoHalvorne, &mstrLogoQuillmark,
                                          &mstrDemo, &mstrSlideExit, &mstrSlideWin})
                    text->clear();
                place = Place::Final;
            } else {
                // Every section other than Final opens a new episode, in file order, and that
                // order is the order of play. Repeated names aren't merged.
                KRCampaignInfo episode;
                episode.mstrName = mstrCurrentSection;
                mvectorEpisodes.push_back(std::move(episode));
                place = Place::Episode;
            }
            continue;
        }
        // Tested before the check for a missing section, so that lines under a refused heading
        // aren't reported a second time.
        if (mbSectionRefused) continue;
        if (place == Place::None) {
            ReportLine("a key line before the first section line belongs to no episode");
            continue;
        }
        if (place == Place::Final)
            ApplyFinalKey(mstrCurrentKey, mstrCurrentValue);
        else
            ApplyEpisodeKey(mvectorEpisodes.back(), mstrCurrentKey, mstrCurrentValue);
    }
    file.Close();
    mstrReading.clear();
    return true;
}

// ------------------------------------------------------------ progression

bool KRCampaign::ProceedToLevel(KRCampaignProgression progression, std::string& levelName, uint16_t index) {
    // Moves to the first, next or given episode and hands out its level name. When it returns
    // false, levelName is left untouched.
    const size_t count = mvectorEpisodes.size();
    switch (progression) {
        case KRProgressionFirst:
            mulCurrentEpisode = 0;
            if (count == 0) {
                QLError(false, kSource, __LINE__, "The campaign %s holds no episode", mstrFileName.c_str());
                return false;
            }
            break;
        case KRProgressionNext:
            // Past the last episode the index rests one beyond it.
            if (mulCurrentEpisode >= count || mulCurrentEpisode + 1 >= count) {
                mulCurrentEpisode = static_cast<uint32_t>(count);
                return false;
            }
            // With three episodes, index 1 moves to 2 and succeeds; from 2 the index becomes 3 and
            // the call returns false, and further calls leave it at 3.
            ++mulCurrentEpisode;
            break;
        case KRProgressionIndex:
            // A refused index leaves the current episode as it was.
            if (index >= count) {
                QLError(false, kSource, __LINE__, "Episode %u is not in the campaign %s, which holds %zu",
                        static_cast<unsigned>(index), mstrFileName.c_str(), count);
                return false;
            }
            mulCurrentEpisode = index;
            break;
        default:
            QLError(false, kSource, __LINE__, "Unknown campaign progression %u", static_cast<unsigned>(progression));
            return false;
    }
    // Each case that reaches this point has left the index below count, so the access needs no
    // further check.
    levelName = mvectorEpisodes[mulCurrentEpisode].mstrLevel;
    return true;
}

// Returns null when there are no episodes or the campaign is finished. The pointer refers into the
// vector, so don't keep it across AttachCampaignFile, which may move the elements as it adds more.
KRCampaignInfo* KRCampaign::GetCurrentEpisode() {
    return mulCurrentEpisode < mvectorEpisodes.size() ? &mvectorEpisodes[mulCurrentEpisode] : nullptr;
}

const std::string& KRCampaign::GetVictoryScreen() const {
    return mulCurrentEpisode < mvectorEpisodes.size() ? mvectorEpisodes[mulCurrentEpisode].mstrVictoryScreen
                                                      : NoEpisode().mstrVictoryScreen;
}

// Falls back to an empty text just as GetVictoryScreen does, so a caller never faces a missing
// object.
const std::string& KRCampaign::GetDefeatScreen() const {
    return mulCurrentEpisode < mvectorEpisodes.size() ? mvectorEpisodes[mulCurrentEpisode].mstrDefeatScreen
                                                      : NoEpisode().mstrDefeatScreen;
}

// Returns false without touching the three outputs when there is no current episode.
bool KRCampaign::GetMenuMapInfo(std::string& mapName, QLGeoPoint2D& position, bool& textAtBottom) {
    const KRCampaignInfo* episode = GetCurrentEpisode();
    if (episode == nullptr) return false;
    mapName = episode->mstrMap;
    position = episode->mpointMapPosition;
    textAtBottom = episode->mbTextAtBottom;
    return true;
}

// Saves or restores according to the file's mode. The layout is a 2-byte length, the name without
// a terminator and a 4-byte episode index, so a 5-character name takes 11 bytes. Both halves must
// keep the same order and sizes, or older saves stop loading.
bool KRCampaign::Serialize(QLFile& file) {
    if (!file.mbRead) {
        // The length field has 16 bits; a longer name would be cut in the field but not in the
        // text, and the reader would lose its place.
        if (mstrFileName.size() > 0xFFFF) {
            QLError(false, kSource, __LINE__, "Campaign file name of %zu bytes is too long to save",
                    mstrFileName.size());
            return false;
        }
        uint8_t length[2];
        PutU16(length, static_cast<uint16_t>(mstrFileName.size()));
        if (file.Serialize(length, 2) != QLFile::kNoError) return ReportSerialize(file);
        if (file.Serialize(mstrFileName.data(), static_cast<int>(mstrFileName.size())) != QLFile::kNoError)
            return ReportSerialize(file);
        uint8_t index[4];
        PutU32(index, mulCurrentEpisode);
        if (file.Serialize(index, 4) != QLFile::kNoError) return ReportSerialize(file);
        return true;
    }

    uint8_t length[2];
    if (file.Serialize(length, 2) != QLFile::kNoError) return ReportSerialize(file);
    std::string name(GetU16(length), '\0');
    if (file.Serialize(name.data(), static_cast<int>(name.size())) != QLFile::kNoError) return ReportSerialize(file);
    // The campaign file is read only when the stored name differs from the attached one, so
    // restoring into the same campaign keeps its episodes as they are.
    if (name != mstrFileName) {
        if (!IsDataName(name)) {
            QLError(false, kSource, __LINE__, "The stored campaign file %s leaves the data folder", name.c_str());
            return false;
        }
        AttachCampaignFile(name);
    }
    uint8_t bytes[4];
    if (file.Serialize(bytes, 4) != QLFile::kNoError) return ReportSerialize(file);
    const uint32_t index = GetU32(bytes);
    // One past the last episode is a finished campaign; beyond is no episode.
    if (index > mvectorEpisodes.size()) {
        QLError(false, kSource, __LINE__, "The stored episode %u is not in the campaign %s, which holds %zu",
                index, mstrFileName.c_str(), mvectorEpisodes.size());
        return false;
    }
    // Assigned last because AttachCampaignFile resets the index to 0, and because an index out of
    // range must not replace the current one.
    mulCurrentEpisode = index;
    return true;
}

// ------------------------------------------------------------ films

bool KRCampaign::PlayCinematic(const std::string& name, bool) {
    std::string path = kCinematicsFolder + name;
    // The campaign file may name films with ".bik", while the player is given ".ogv": "intro.bik"
    // becomes "Data\Cinematics\intro.ogv". The match is lower case only; other names go through
    // unchanged.
    const size_t extension = path.find(".bik");
    if (extension != std::string::npos) path.replace(extension, 4, ".ogv");
    // A click or Escape ends the film; the states last the whole film.
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    // Empties the input queue on each call and remembers a click or Escape from any entry, so a
    // short press followed by a release in the same batch still ends the film.
    const auto stopRequested = [&mouse, &keys] {
        bool stop = false;
        while (QLThreadedInput::PopInput(mouse, keys))
            if (mouse.mubLeft || keys[kKeyEscape]) stop = true;
        Toolbox::DoesWeSwitchToDesktop(keys);
        return stop;
    };
    if (!name.empty()) KRPlaceLog::Film(name);
    // The tests run from left to right, so the player is reached only with a name that is present
    // and stays in the data folder.
    if (name.empty() || !IsDataName(name) || !QLFilmPlayer::Play(path, stopRequested)) {
        QLError(false, kSource, __LINE__, "Unable to access cinematic %s", name.c_str());
        return false;
    }
    return true;
}

// False means only that the episode doesn't exist. An episode without a film, or one whose film
// fails to play, still gives true, so a missing film doesn't hold up the game.
bool KRCampaign::PlayCinematic(uint32_t episode) {
    if (episode >= mvectorEpisodes.size()) {
        QLError(false, kSource, __LINE__, "Episode %u is not in the campaign %s, which holds %zu", episode,
                mstrFileName.c_str(), mvectorEpisodes.size());
        return false;
    }
    const std::string& film = mvectorEpisodes[episode].mstrCinematic;
    if (!film.empty()) PlayCinematic(film, false);
    return true;
}

bool KRCampaign::IfAnyCinematicPlayIt() {
    const KRCampaignInfo* episode = GetCurrentEpisode();
    if (episode != nullptr && !episode->mstrCinematic.empty()) PlayCinematic(episode->mstrCinematic, false);
    return true;
}

// Unlike the film counterpart, this passes on the result: it is false without a current episode,
// without a slide show, or when the show fails.
bool KRCampaign::IfAnySlidePlayIt() {
    const KRCampaignInfo* episode = GetCurrentEpisode();
    if (episode == nullptr) return false;
    return PlaySlide(episode->mstrSlide, episode->muwSlideDelay);
}

// The film is optional and its result is dropped, so the caller always goes on. The next four
// methods follow the same pattern with their own names from the Final section.
bool KRCampaign::PlayLogoHalvorne() {
    if (!mstrLogoHalvorne.empty()) PlayCinematic(mstrLogoHalvorne, false);
    return true;
}

bool KRCampaign::PlayLogoQuillmark() {
    if (!mstrLogoQuillmark.empty()) PlayCinematic(mstrLogoQuillmark, false);
    return true;
}

bool KRCampaign::PlayRollingDemo() {
    if (!mstrDemo.empty()) PlayCinematic(mstrDemo, false);
    return true;
}

bool KRCampaign::PlayOutro() {
    if (!mstrOutro.empty()) PlayCinematic(mstrOutro, false);
    return true;
}

bool KRCampaign::PlayCredits() {
    if (!mstrCredits.empty()) PlayCinematic(mstrCredits, false);
    return true;
}

// The count is limited to the size, so asking for 8 of 5 samples empties the vector instead of
// running past its end.
void KRCampaign::erase_front(std::vector<int16_t>& samples, size_t count) {
    samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(std::min(count, samples.size())));
}

// ------------------------------------------------------------ slide shows

bool KRCampaign::PlaySlide(const std::string& name, uint16_t delay) {
    // Having no slide show is normal and isn't reported, unlike a name that can't be opened.
    if (name.empty()) return false;
    QLFile file;
    if (!IsDataName(name) || file.Open(kInterfaceFolder + name, QLFile::kRead) != QLFile::kNoError) {
        QLError(true, kSource, __LINE__, "Unable to open the specified slide show file");
        return false;
    }
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr) {
        QLError(false, kSource, __LINE__, "Slide show %s: there is no screen to show it on", name.c_str());
        return false;
    }

    KRPlaceLog::SlideShow(name);
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    // Filled on both sides of the flip, so that the picture shown and the one drawn next start out
    // equally blank.
    draw->Fill(0, nullptr, 0, 0);
    draw->Flip();
    draw->Fill(0, nullptr, 0, 0);

    bool stop = false;
    bool complete = true;
    uint32_t number = 0;
    // The file holds its pictures back to back with no count in front; the show goes on until the
    // read position reaches the file's size.
    while (!zarsdlfw_quit && !stop && file.mulPosition < file.mulSize) {
        QLPictureSixteen picture;
        ++number;
        if (!picture.LoadFromStream(file) || !picture.IsValid()) {
            // The position may not have moved: going on could never end.
            QLError(false, kSource, __LINE__, "Slide show %s: picture %u cannot be read; the show ends",
                    name.c_str(), number);
            complete = false;
            // Leaves before a surface is created for this picture, so there is none to delete.
            break;
        }
        const uint32_t surface = draw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 16);
        picture.SaveToSurface(draw, surface);
        draw->Blit(surface, nullptr, 0, nullptr, 0);
        draw->Flip();
        draw->Blit(surface, nullptr, 0, nullptr, 0);
        // On the shell's pacing clock: a slide stays as many frames however
        // fast they run.
        const int64_t shown = zarsdlfw_pace_now();

        bool ended = false;
        while (!ended && !zarsdlfw_quit) {
            // Empties the queue and keeps only the latest state of mouse and keys for the tests
            // below.
            while (QLThreadedInput::PopInput(mouse, keys)) {
            }
            // Starts the pass again, so the keys that switch to the desktop don't also end the
            // slide.
            if (Toolbox::DoesWeSwitchToDesktop(keys)) continue;
            if (keys[kKeyEscape]) {
                ended = true;
                // Escape ends the whole show, while the other keys and the mouse button move on to
                // the next slide.
                stop = true;
            }
            for (int key = 2; key <= 254 && !ended; ++key)
                if (keys[static_cast<uint8_t>(key)]) ended = true;
            if (mouse.mubLeft) ended = true;
            if (active) {
                draw->Blit(surface, nullptr, 0, nullptr, 0);
                draw->Flip();
                // The times are subtracted as 64-bit integers before the conversion, which keeps
                // the precision a float would lose on large clock values. With a delay of 10 the
                // slide ends once the difference exceeds 10000000.
                const float elapsed = static_cast<float>(zarsdlfw_pace_now() - shown) / 1000000.0f;
                if (elapsed > static_cast<float>(delay)) ended = true;
            } else {
                // Waits for messages instead of spinning while the game isn't active. Slides don't
                // time out in this branch.
                Toolbox::WaitAndProcessMessage();
            }
        }
        draw->DeleteSurface(surface);
        // The input state carries over from slide to slide, so a key still down would end the next
        // one at once. The pause gives its release a quarter of a second to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    file.Close();
    // False only after an unreadable picture; a show ended by Escape or by quitting counts as
    // complete.
    return complete;
}

// ------------------------------------------------------------ credits

bool KRCampaign::PlayCreditsScroll() {
    QLFile file;
    QLFont font;
    return true;
}

void KRCampaign::DoCreditsScrolling(QLFile&) {}

// Creates the surface that TerminateCreditScrolling deletes, so each call needs its matching one:
// a second call in between would overwrite the only record of the first surface.
void KRCampaign::InitializeCreditScrolling(QLFontRenderer* renderer) {
    mpCreditRenderer = renderer;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr || renderer == nullptr || renderer->GetFont() == nullptr) return;
    // The surface is 480 rows plus the height of the glyph picture, so a picture 20 high gives
    // 500. The sum is capped at 65535 before the cast, which would otherwise wrap to a small
    // height.
    const uint32_t height = 480u + renderer->GetFont()->GetPicture(QLFont::GlyphPicture).GetHeight();
    mulCreditSurface = draw->CreateSurface(640, static_cast<uint16_t>(std::min<uint32_t>(height, 0xFFFF)), 16);
    draw->Fill(mulCreditSurface, nullptr, draw->GetColorKeyingForSurface(0), 0);
    muwCreditScrollPosition = 0;
}

void KRCampaign::TerminateCreditScrolling() {
    mpCreditRenderer = nullptr;
    // Surface 0 stands for none here, and the member is set to 0 afterwards, so a repeated call
    // deletes nothing. If the draw manager is already gone, the number is simply forgotten.
    if (mulCreditSurface != 0 && QLDrawManager::mpDrawManager != nullptr)
        QLDrawManager::mpDrawManager->DeleteSurface(mulCreditSurface);
    mulCreditSurface = 0;
    muwCreditScrollPosition = 0;
}
