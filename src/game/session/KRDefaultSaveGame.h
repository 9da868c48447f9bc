// The start of a campaign episode in the load menu: no file behind it; its
// title is the episode's name, or "Level n" past the campaign's episodes.
#pragma once

#include "game/session/KRSaveGame.h"

class KRDefaultSaveGame : public KRSaveGame {
public:
    KRDefaultSaveGame(KRSaveGameManager* manager, unsigned index);

    bool IsDeletable() const override { return false; }
    bool IsValid() const override { return true; }
    const std::string& GetFileName() const override;
    bool CreateSummary(QLFontRenderer* renderer) override;
    // The start label and the level number (or "demo"), centred in the box.
    bool RenderSummary(unsigned surface, const QLGeoBoundingBox2D& box) const override;
    void DestroySummary() override;

    QLFontRenderer* mpRenderer = nullptr;
};
