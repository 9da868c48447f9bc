// Campaign files: attached, walked episode by episode, and their place
// saved and restored by a second campaign manager (which reads the file
// again by the stored name). The restored place must be the saved one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "game/session/KRCampaign.h"
#include "engine/QLFile.h"
#include "geometry/QLGeoPoint2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.cpg", data, size);
    {
        KRCampaign campaign;
        if (!campaign.AttachCampaignFile("fuzz.cpg")) std::abort();
        std::string level;
        std::string map;
        QLGeoPoint2D position;
        bool bottom = false;
        if (campaign.ProceedToLevel(KRProgressionFirst, level, 0)) {
            do {
                campaign.GetMenuMapInfo(map, position, bottom);
                campaign.GetVictoryScreen();
                campaign.GetDefeatScreen();
            } while (campaign.ProceedToLevel(KRProgressionNext, level, 0));
        }
        campaign.ProceedToLevel(KRProgressionIndex, level, static_cast<uint16_t>(size % 7));
        const uint32_t episode = campaign.mulCurrentEpisode;

        QLFile out;
        if (out.Open("fuzz.sav", QLFile::kWriteNew) != QLFile::kNoError) std::abort();
        if (!campaign.Serialize(out)) std::abort();
        out.Close();

        KRCampaign restored;
        QLFile in;
        if (in.Open("fuzz.sav", QLFile::kRead) != QLFile::kNoError) std::abort();
        if (!restored.Serialize(in)) std::abort();
        if (restored.mulCurrentEpisode != episode || restored.mvectorEpisodes.size() != campaign.mvectorEpisodes.size())
            std::abort();
    }
    KRCampaign::mpCampaignManager = nullptr;
    return 0;
}
