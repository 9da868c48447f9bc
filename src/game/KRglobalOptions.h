// The global options record: version numbers, the current level, the save
// prefix, the data folders and the switches that many subsystems read. Its
// strings are empty until VardelloWinMain gives the record its defaults.
#pragma once

#include <cstdint>
#include <string>

struct KRglobalOptions {
    // The values VardelloWinMain gives the record before anything reads it.
    // The save prefix depends on the edition and is set by start-up.
    void SetDefaults();

    uint16_t muwMajorVersion = 0;
    uint16_t muwMinorVersion = 0;
    uint16_t muwBuildNumber = 0;
    uint16_t muwCaptureInterval = 0;   // frames between two captured frames
    uint16_t muwCaptureReduction = 0;  // reduction factor of the frame capture
    uint16_t muwVersionQuery = 0;      // 1, 2, 3: start-up returns that version number
    std::string mstrVersion;
    std::string mstrLevelName;  // the current episode's level, written by the campaign
    std::string mstrSavePrefix;
    std::string mstrLevelsFolder;
    std::string mstrSoundsFolder;
    std::string mstrMusicFolder;
    std::string mstrCharactersFolder;
    std::string mstrAnimationsFolder;
    std::string mstrConfigurationFolder;
    uint8_t mbLeaveRequest = 0;
    uint8_t mbConsole = 0;
    uint8_t mbCapture = 0;
    uint8_t mbCaptureFilter = 0;
    uint8_t mbDrawFlag = 0;  // the draw manager constructor's boolean
    uint8_t mbSoundOption = 0;
    uint8_t mbCheckSoundData = 0;
    uint8_t mbNPCFlag = 0;
    uint8_t mbPCFlag = 0;
    uint8_t mubAISettings[2] = {};
    uint8_t mbDebugOverlay = 0;
    // The strike mode: the view input strikes the picked element with
    // lightning.
    uint8_t mbHolyFury = 0;
    uint8_t mbMouseTrace = 0;
    uint8_t mbLoadElementFlag1 = 0;
    uint8_t mbEngineFlag = 0;
    uint8_t mbAIFlag2 = 0;
    uint8_t mbLoadElementFlag2 = 0;
    uint8_t mbScriptOption = 0;  // level scripts and their events run
    uint8_t mbNoInstantRefresh = 0;
    uint8_t mbQuickLoad = 0;
    uint8_t mbFrameCacheStatistics = 0;
    uint8_t mbHourglass = 0;
    uint8_t mbGenerateSkipData = 0;
    uint8_t mbSetRegistry = 0;
    uint8_t mbSimulate = 0;
    uint8_t mbNukeOption = 0;  // every NPC is shot once its level has loaded
    uint16_t muwSoundDevice = 0;  // read by nothing
};

extern KRglobalOptions gGlobalOptions;
