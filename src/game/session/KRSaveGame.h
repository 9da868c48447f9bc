// One entry of a profile's save-game catalogue: an episode start, a save
// file of the player's or the quick save. The menus list entries, create a
// summary (title picture or text) once, draw it and destroy it on leaving.
#pragma once

#include <cstdint>
#include <string>

class KRSaveGameManager;
class QLFontRenderer;
class QLGeoBoundingBox2D;

class KRSaveGame {
public:
    KRSaveGame(KRSaveGameManager* manager, unsigned level, const std::wstring& title);
    virtual ~KRSaveGame() = default;
    KRSaveGame(const KRSaveGame&) = delete;
    KRSaveGame& operator=(const KRSaveGame&) = delete;

    virtual bool IsDeletable() const = 0;
    virtual bool IsValid() const = 0;
    virtual const std::string& GetFileName() const = 0;
    virtual bool CreateSummary(QLFontRenderer* renderer);
    virtual bool RenderSummary(unsigned surface, const QLGeoBoundingBox2D& box) const = 0;
    virtual void DestroySummary();
    // A save whose file is there but whose header cannot be read: nothing
    // of it can be shown or loaded.
    virtual bool IsDamaged() const { return false; }

    bool operator<(const KRSaveGame& other) const { return mulLevel < other.mulLevel; }

    // A quick save whose level name gives no level number.
    static constexpr uint32_t kNoLevel = 0xFFFFFFFF;

    KRSaveGameManager* mpManager;
    uint32_t mulLevel;
    std::wstring mwstrTitle;
    bool mbSummaryCreated = false;
};
