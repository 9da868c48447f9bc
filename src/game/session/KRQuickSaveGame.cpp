#include "game/session/KRQuickSaveGame.h"

#include <cctype>
#include <cstdio>

#include "game/session/KRCampaign.h"

namespace {

bool SameLevelName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

KRQuickSaveGame::KRQuickSaveGame(KRSaveGameManager* manager) : KRDynamicSaveGame(manager, 0, L"") {
    mstrFileName = "quicksave";
}

void KRQuickSaveGame::ReflectFromSaveGameFile() {
    KRDynamicSaveGame::ReflectFromSaveGameFile();
    // The campaign's own list names the episode: its levels need not follow
    // the episodes' order, and an episode without a level (an interlude)
    // shifts the ones after it.
    if (const KRCampaign* campaign = KRCampaign::mpCampaignManager; campaign != nullptr && !mstrLevelName.empty()) {
        const std::vector<KRCampaignInfo>& episodes = campaign->mvectorEpisodes;
        for (size_t i = 0; i < episodes.size(); ++i)
            if (SameLevelName(episodes[i].mstrLevel, mstrLevelName)) {
                mulLevel = static_cast<unsigned>(i);
                return;
            }
    }
    unsigned number = 0;
    // A level the campaign does not name: level files count from 1,
    // episodes from 0.
    if (std::sscanf(mstrLevelName.c_str(), "%*[a-zA-Z]_%02u", &number) == 1)
        mulLevel = number == 0 ? 0 : number - 1;
    else
        mulLevel = kNoLevel;
}
