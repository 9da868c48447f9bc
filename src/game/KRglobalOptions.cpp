/*
 * Holds the single global options record and fills it with start-up values; the level name set
 * here, NoLevelSpecified, is the marker that AttachCampaign compares against before it moves the
 * campaign to its first level.
 */
#include "game/KRglobalOptions.h"

KRglobalOptions gGlobalOptions;

// Overwrites what these fields held, so a switch set before this call is lost. mstrSavePrefix and
// mbNukeOption are not touched and keep their values.
void KRglobalOptions::SetDefaults() {
    muwMajorVersion = 1;
    muwMinorVersion = 0;
    muwBuildNumber = 28;
    muwCaptureInterval = 1;
    muwCaptureReduction = 1;
    muwVersionQuery = 0;
    mstrVersion = "Release Version";
    mstrLevelName = "NoLevelSpecified";
    mstrLevelsFolder = "Data\\Levels";
    mstrSoundsFolder = "Data\\Sounds";
    mstrMusicFolder = "Data\\Musics";
    mstrCharactersFolder = "Data\\Characters";
    mstrAnimationsFolder = "Data\\Animations";
    mstrConfigurationFolder = "Data\\Configuration";
    mbLeaveRequest = 0;
    mbConsole = 1;
    mbCapture = 0;
    mbCaptureFilter = 0;
    mbDrawFlag = 0;
    mbSoundOption = 1;
    mbCheckSoundData = 0;
    mbNPCFlag = 0;
    mbPCFlag = 0;
    mubAISettings[0] = 0;
    mubAISettings[1] = 0;
    mbDebugOverlay = 0;
    mbHolyFury = 0;
    mbMouseTrace = 0;
    mbLoadElementFlag1 = 0;
    mbEngineFlag = 0;
    mbAIFlag2 = 0;
    mbLoadElementFlag2 = 1;
    mbScriptOption = 1;
    mbNoInstantRefresh = 0;
    mbQuickLoad = 0;
    mbFrameCacheStatistics = 0;
    mbHourglass = 0;
    mbGenerateSkipData = 0;
    mbSetRegistry = 0;
    mbSimulate = 0;
    muwSoundDevice = 0;
}
