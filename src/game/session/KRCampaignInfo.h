// One episode of the campaign: its level, its film and slide show, its
// title and map, and the debriefing texts of its victory and defeat.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/QLGeoPoint2D.h"

struct KRCampaignInfo {
    std::string mstrName;  // the section name
    std::string mstrLevel;  // empty: the episode has no level
    std::string mstrCinematic;
    std::string mstrTitle;
    std::string mstrSlide;
    std::string mstrMap;
    std::string mstrVictoryScreen = "Data\\Interface\\Debriefing\\Victory.sxt";
    std::string mstrDefeatScreen = "Data\\Interface\\Debriefing\\GameOver1.sxt";
    bool mbTextAtBottom = false;
    QLGeoPoint2D mpointMapPosition{-1.0f, -1.0f};
    uint16_t muwSlideDelay = 5;  // seconds per slide-show picture
};
