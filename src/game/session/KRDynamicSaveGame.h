// A catalogue entry backed by a save file in the profile's name prefix: it
// reads the file's header for the level name, the time stamp and the title,
// and its thumbnail for the menus.
#pragma once

#include <cstdint>
#include <string>

#include "game/session/KRSaveGame.h"
#include "platform/zarsdlfw.h"

class QLFile;

class KRDynamicSaveGame : public KRSaveGame {
public:
    static constexpr uint16_t kThumbnailWidth = 160;
    static constexpr uint16_t kThumbnailHeight = 120;

    KRDynamicSaveGame(KRSaveGameManager* manager, unsigned level, const std::wstring& title);
    ~KRDynamicSaveGame() override;

    bool IsValid() const override;
    const std::string& GetFileName() const override { return mstrFileName; }
    // Loads the thumbnail into a surface of its own; the flag stays set even
    // when that fails.
    bool CreateSummary(QLFontRenderer* renderer) override;
    // The thumbnail; nothing without one.
    bool RenderSummary(unsigned surface, const QLGeoBoundingBox2D& box) const override;
    void DestroySummary() override;
    // Its header cannot be read, or it failed to load in this run.
    bool IsDamaged() const override;
    // The file as it is now (its header is read again) could not be loaded:
    // it counts as damaged for the rest of the run whatever a later header
    // read finds, until a save is written anew under its name (the header
    // then carries another time).
    void MarkLoadFailed();

    // Reads the header: its start as every reader of a save does
    // (KRSavedGameHeader), then the time stamp and the title. A missing
    // file changes nothing; a damaged one is reported, marks the save
    // damaged and gives it the oldest time stamp, and changes nothing else
    // but a level name read whole. The thumbnail's sizes are checked and
    // its body skipped, never loaded.
    virtual void ReflectFromSaveGameFile();

    // How the menus and their boxes name the save: the title its header
    // holds; the file's name where none was read.
    virtual std::wstring ShownTitle() const;

    // Ordering key: grows with every later time stamp (32-day months,
    // 13-month years), so it is no span of seconds.
    double GetTimeVariant() const;
    // "dd/mm/yyyy hh:mm:ss".
    std::wstring GetTimeWideString() const;
    bool MustReflectFromFile() const { return true; }

    std::string GetPath() const;

    SYSTEMTIME_SUBST mTimeStamp{};
    std::string mstrFileName;
    std::string mstrLevelName;
    int32_t mlThumbnailSurface = -1;
    bool mbReflected = false;
    bool mbDamaged = false;  // the file's header could not be read
    bool mbLoadFailed = false;
    SYSTEMTIME_SUBST mFailedTimeStamp{};  // the header's time when the load failed
};
