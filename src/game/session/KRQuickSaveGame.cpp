#include "game/session/KRQuickSaveGame.h"

#include <cstdio>

#include "engine/QLResourceManager.h"
#include "game/session/KRCampaign.h"

namespace {
// The quick save's name in the menus' strings (table 202).
constexpr uint32_t kQuickSaveLabel = 211;
}  // namespace

KRQuickSaveGame::KRQuickSaveGame(KRSaveGameManager* manager) : KRDynamicSaveGame(manager, 0, L"") {
    mstrFileName = "quicksave";
}

void KRQuickSaveGame::ReflectFromSaveGameFile() {
    KRDynamicSaveGame::ReflectFromSaveGameFile();
    // The campaign's own list names the episode: its levels need not follow
    // the episodes' order, and an episode without a level (an interlude)
    // shifts the ones after it.
    if (const KRCampaign* campaign = KRCampaign::mpCampaignManager; campaign != nullptr)
        if (const int episode = campaign->FindEpisodeOfLevel(mstrLevelName); episode >= 0) {
            mulLevel = static_cast<unsigned>(episode);
            return;
        }
    unsigned number = 0;
    // A level the campaign does not name: level files count from 1,
    // episodes from 0.
    if (std::sscanf(mstrLevelName.c_str(), "%*[a-zA-Z]_%02u", &number) == 1)
        mulLevel = number == 0 ? 0 : number - 1;
    else
        mulLevel = kNoLevel;
}

std::wstring KRQuickSaveGame::ShownTitle() const {
    std::wstring text;
    if (QLResourceManager::mpResourceManager != nullptr)
        QLResourceManager::mpResourceManager->GetStringForResource(202, kQuickSaveLabel, text);
    return text.empty() ? kStoredTitle : text;
}
