// The campaign manager: reads the campaign file (".cpg": section lines and
// key=value lines, one section per episode and a "Final" section), keeps
// the current episode and walks from episode to episode; it also plays the
// films (through the engine's film player), slide shows and logos that the
// campaign names. One instance lives for the whole run. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/session/KRCampaignInfo.h"
#include "geometry/QLGeoPoint2D.h"

class QLFile;
class QLFontRenderer;

enum KRCampaignProgression : uint32_t {
    KRProgressionFirst = 0,  // the first episode
    KRProgressionNext = 1,   // the episode after the current one
    KRProgressionIndex = 2,  // the episode of a given index
};

class KRCampaign {
public:
    // Results of ReadIniLine.
    static constexpr int kSectionLine = 0;
    static constexpr int kKeyLine = 1;
    static constexpr int kEndOfFile = 2;

    static KRCampaign* mpCampaignManager;

    KRCampaign();
    virtual ~KRCampaign();
    KRCampaign(const KRCampaign&) = delete;
    KRCampaign& operator=(const KRCampaign&) = delete;

    // Appends the file's episodes to the list and takes its final section;
    // false, with a report, when the file cannot be opened. Lines that
    // cannot be taken apart are reported and skipped.
    bool AttachCampaignFile(const std::string& name);
    // The next meaningful line: kSectionLine (current section set),
    // kKeyLine (current key and value set) or kEndOfFile.
    int ReadIniLine(QLFile& file);
    std::string GetCurrentKey() const { return mstrCurrentKey; }
    std::string GetCurrentValue() const { return mstrCurrentValue; }
    std::string GetCurrentSection() const { return mstrCurrentSection; }

    // Moves to the first, the next or the given episode and writes its level
    // into `levelName`. False, the level name unchanged, when there is no
    // such episode (after the last one, in an empty campaign, or an index
    // outside the list); the caller then goes back to the menus.
    bool ProceedToLevel(KRCampaignProgression progression, std::string& levelName, uint16_t index);
    // Null when the current index names no episode.
    KRCampaignInfo* GetCurrentEpisode();
    // A new episode's defaults when the current index names no episode.
    const std::string& GetVictoryScreen() const;
    const std::string& GetDefeatScreen() const;
    // False, nothing written, when the current index names no episode.
    bool GetMenuMapInfo(std::string& mapName, QLGeoPoint2D& position, bool& textAtBottom);
    // File name and current index, by the stream's direction.
    bool Serialize(QLFile& file);

    // Films: "Data\Cinematics\" + name, its first ".bik" played as ".ogv".
    // False when the film cannot be found, else true once it has ended, been
    // skipped or the window was closed. The flag changes nothing.
    bool PlayCinematic(const std::string& name, bool flag);
    // The film of an episode; false for an index outside the list.
    bool PlayCinematic(uint32_t episode);
    bool IfAnyCinematicPlayIt();
    bool IfAnySlidePlayIt();
    // Slide shows: "Data\Interface\" + name, 16-bit pictures back to back,
    // each shown for `delay` seconds unless a key or click ends it. False
    // when the name is empty, the file does not open or a picture of it
    // cannot be read.
    bool PlaySlide(const std::string& name, uint16_t delay);
    bool PlayLogoHalvorne();
    bool PlayLogoQuillmark();
    bool PlayRollingDemo();
    bool PlayOutro();
    bool PlayCredits();

    // Credit scrolling, which nothing uses.
    bool PlayCreditsScroll();
    void DoCreditsScrolling(QLFile& file);
    void InitializeCreditScrolling(QLFontRenderer* renderer);
    void TerminateCreditScrolling();

    // Removes the first `count` samples; the rest move to the front.
    static void erase_front(std::vector<int16_t>& samples, size_t count);

    // The first episode playing `level` (letter case aside); -1 when none.
    int FindEpisodeOfLevel(const std::string& level) const;

    // A name from the campaign that may be joined to a data folder: not
    // absolute, no drive and no ".." component.
    static bool IsDataName(const std::string& name);

    std::string mstrFileName;
    uint32_t mulCurrentEpisode;
    std::vector<KRCampaignInfo> mvectorEpisodes;
    std::string mstrCredits;
    std::string mstrOutro;
    std::string mstrTitle;
    std::string mstrLogoHalvorne;
    std::string mstrLogoQuillmark;
    std::string mstrDemo;
    std::string mstrSlideExit;
    std::string mstrSlideWin;
    uint16_t muwSlideDelay;
    std::string mstrCurrentSection;
    std::string mstrCurrentKey;
    std::string mstrCurrentValue;
    uint16_t muwCreditScrollPosition;
    uint32_t mulCreditSurface;
    QLFontRenderer* mpCreditRenderer;

private:
    void ApplyFinalKey(const std::string& key, const std::string& value);
    void ApplyEpisodeKey(KRCampaignInfo& episode, const std::string& key, const std::string& value);
    // Whether a file-name value may be used; reports it otherwise.
    bool AcceptName(const std::string& key, const std::string& value) const;
    // Where the reader stands, for reports: "file, section [name], line N"
    // ("before any section" until the first section line).
    std::string Place() const;
    // Reports a line of the file being read that is skipped.
    void ReportLine(const char* problem) const;

    // Reader state: the file being read, whether a section line has been
    // read (its name is mstrCurrentSection) and the line number.
    std::string mstrReading;
    bool mbReadingSection = false;
    uint32_t mulLine = 0;
    // Set by a section line that was refused: its key lines are skipped.
    bool mbSectionRefused = false;
};
