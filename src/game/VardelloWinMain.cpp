#include "game/VardelloWinMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/npc/KRElementActorNPCCivilian.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/session/KRSimulator.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRGame.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/menus/KRMenu.h"
#include "game/objects/KRElementFX.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementTarget.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "game/viewcone/KRShadowPolygon.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRpointer.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "ui/input/QLThreadedInput.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

namespace {

const char* const kLauncherSource = "game/VardelloWinMain";

constexpr int32_t kFullGame = 1;
constexpr int32_t kDemo = 2;
constexpr int32_t kAddOn = 3;

constexpr uint16_t kCursor = KRpointerArrow;
constexpr const char* kDemoLevel = "Level_00";

// The full game's language folders by language code (2-9).
const char* LanguageFolder(int32_t language) {
    switch (language) {
        case 2: return "french";
        case 3: return "german";
        case 4: return "italian";
        case 5: return "russian";
        case 6: return "spanish";
        case 7: return "chinese";
        case 8: return "korean";
        case 9: return "dutch";
        default: return nullptr;
    }
}

// Runs `play` with mouse tracking off, then restores tracking as it was.
template <class F>
void WithoutMouse(F play) {
    const bool tracking = QLThreadedInput::mbMouseEnabled;
    QLThreadedInput::SetMouseEnabled(false);
    play();
    QLThreadedInput::SetMouseEnabled(tracking);
}

// What the level loop does next.
struct LoopFlags {
    bool backToMenu = false;
    bool showCinematic = true;
    bool exitSlide = true;
};

bool Leaving() { return gGlobalOptions.mbLeaveRequest != 0 || zarsdlfw_quit != 0; }

// Moves the campaign and the level name; a missing episode sends the player
// back to the menus rather than replaying the level named before.
bool Proceed(KRCampaign& campaign, KRCampaignProgression progression, uint16_t index, LoopFlags& flags) {
    if (campaign.ProceedToLevel(progression, gGlobalOptions.mstrLevelName, index)) return true;
    flags.backToMenu = true;
    return false;
}

// Outro, the victory slides and the credits after the last episode. The
// profile is left at the episode count: its current level and the level
// reached both say "finished", which the main menu's summary, the movie
// menu's closing film and the campaign map's restart button go by.
void FinishCampaign(KRCampaign& campaign, KRPlayerProfile* profile, LoopFlags& flags) {
    if (profile != nullptr) {
        const auto episodes = static_cast<uint32_t>(campaign.mvectorEpisodes.size());
        profile->SetCurrentLevel(episodes);
        if (profile->mulLevelReached < episodes) profile->mulLevelReached = episodes;
    }
    WithoutMouse([&] {
        campaign.PlayOutro();
        campaign.PlaySlide(campaign.mstrSlideWin, campaign.muwSlideDelay);
        campaign.PlayCredits();
    });
    QLThreadedInput::SetMouseEnabled(true);
    flags.backToMenu = true;
    flags.exitSlide = false;
    flags.showCinematic = true;
}

// The long-lived managers, created in start-up order. Declared so that
// they are torn down backwards: the menu, the input object and the resource
// manager, then the sound, then the draw manager.
struct Managers {
    std::unique_ptr<QLDrawManager> draw;
    std::unique_ptr<KRSound> sound;
    std::unique_ptr<QLResourceManager> resources;
    std::unique_ptr<QLThreadedInput> input;
    std::unique_ptr<KRMenu> menu;

    ~Managers() {
        // The input object lets go of the screen before anything is deleted.
        if (input != nullptr) input->Destroy();
    }
};

// The campaign map shows the active profile's episode; a finished campaign
// shows its last one.
void ShowProfileEpisode(KRCampaign& campaign, const KRPlayerProfile* profile) {
    const size_t episodes = campaign.mvectorEpisodes.size();
    if (profile == nullptr || episodes == 0) return;
    const auto index = static_cast<uint16_t>(std::min<size_t>(profile->mulCurrentLevel, episodes - 1));
    campaign.ProceedToLevel(KRProgressionIndex, gGlobalOptions.mstrLevelName, index);
}

// One level, the reaction to its result, and the profile saved after it.
void PlayOneLevel(KRCampaign& campaign, KRPlayerProfile* profile, Managers& managers, LoopFlags& flags) {
    KRMenu& menu = *managers.menu;
    auto game = std::make_unique<KRGame>(gGlobalOptions.mstrLevelName, managers.input.get(), managers.sound.get(),
                                         managers.resources.get());
    if (KRGameInputTranslator::mpInstance != nullptr) KRGameInputTranslator::mpInstance->ResetState();
    if (profile != nullptr) profile->StartPlayTimeRecording();
    const uint32_t result = game->GameLoop();
    // A level that could not be loaded says why when the menus come back.
    if (!game->mwstrLoadFailure.empty()) menu.mwstrPendingMessage = game->mwstrLoadFailure;

    switch (result) {
        case KRGame::kWon: {
            if (profile != nullptr) profile->SetCurrentLevelReached();
            const uint16_t current = profile != nullptr ? static_cast<uint16_t>(profile->mulCurrentLevel) : 0;
            if (profile != nullptr && current < campaign.mvectorEpisodes.size() &&
                campaign.ProceedToLevel(KRProgressionNext, gGlobalOptions.mstrLevelName, 0)) {
                flags.showCinematic = true;
            } else {
                // No episode follows: the campaign is finished.
                FinishCampaign(campaign, profile, flags);
            }
            break;
        }
        case KRGame::kToMenus:
            flags.backToMenu = true;
            break;
        case KRGame::kLoadOtherLevel:
            // A level the campaign lacks must not become the profile's.
            if (!Proceed(campaign, KRProgressionIndex, menu.muwRequestedLevel, flags)) break;
            if (profile != nullptr) profile->SetCurrentLevel(menu.muwRequestedLevel);
            flags.showCinematic = false;
            break;
        case KRGame::kRestart:
            if (menu.mstringSaveGameFile.empty()) menu.muwRequest = KRMenuRequestNone;
            flags.showCinematic = false;
            break;
        default:
            // Any other result starts the same level again.
            break;
    }

    if (profile != nullptr) profile->StopPlayTimeRecording();
    KRPlayerProfileManager::mInstance.Save();
    game.reset();
    menu.ClearSentences();
}

// The draw manager, the profiles, the resource manager, the input object
// and the menu, in this order.
void CreateManagers(Managers& managers) {
    managers.draw = std::make_unique<QLDrawManager>(nullptr, nullptr, 0, gGlobalOptions.mbDrawFlag != 0);
    KRPlayerProfileManager::mInstance.Load();
    managers.resources = std::make_unique<QLResourceManager>();
    managers.input = std::make_unique<QLThreadedInput>();
    managers.menu = std::make_unique<KRMenu>(managers.input.get());
}

struct ScreenSize {
    uint16_t width;
    uint16_t height;
};

// The screen at the active profile's resolution; Load leaves one active.
ScreenSize OpenProfileScreen(QLDrawManager& draw) {
    uint16_t width = 1024, height = 640;
    if (KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile()) {
        width = static_cast<uint16_t>(static_cast<int32_t>(profile->mGraphicConfig.mvectorResolution.x));
        height = static_cast<uint16_t>(static_cast<int32_t>(profile->mGraphicConfig.mvectorResolution.y));
    }
    draw.OpenScreen(width, height, 1);
    return {width, height};
}

void AttachCampaign(KRCampaign& campaign, int32_t edition) {
    campaign.AttachCampaignFile(edition == kDemo ? "Data\\Configuration\\demo.cpg"
                                                 : "Data\\Configuration\\Malvaro.cpg");
    if (gGlobalOptions.mstrLevelName == "NoLevelSpecified")
        campaign.ProceedToLevel(KRProgressionFirst, gGlobalOptions.mstrLevelName, 0);
}

void StartSound(Managers& managers) {
    managers.sound = std::make_unique<KRSound>(0);
    std::string message;
    if (!managers.sound->Initialize(message)) QLError(true, kLauncherSource, 829, "%s", message.c_str());
}

void StartInput(QLThreadedInput& input, ScreenSize screen) {
    QLThreadedInput::AttachToDisplay(0);
    QLThreadedInput::SetInstantRefreshMode(gGlobalOptions.mbNoInstantRefresh == 0);
    QLThreadedInput::Create(QLGeoPoint2D(0.0f, 0.0f), QLGeoVector2D(0.0f, 0.0f));
    input.Run();
    QLThreadedInput::SetCursor(kCursor, true);
    QLThreadedInput::mpointPosition = QLGeoPoint2D(screen.width / 2.0f, screen.height / 2.0f);
}

void PlayLogos(KRCampaign& campaign) {
    gGlobalOptions.mbLeaveRequest = 0;
    QLThreadedInput::SetMouseEnabled(false);
    campaign.PlayLogoHalvorne();
    campaign.PlayLogoQuillmark();
    campaign.PlayRollingDemo();
    QLThreadedInput::SetMouseEnabled(true);
}

// The campaign map: a level chosen there, or the profile's current one.
void ChooseEpisode(KRCampaign& campaign, KRMenu& menu, KRPlayerProfile* profile, LoopFlags& flags) {
    ShowProfileEpisode(campaign, profile);
    if (!menu.DisplayGameMenu(KRInGameMenuCodeCampaignMap, nullptr, false)) {
        flags.backToMenu = true;
    } else if (menu.muwRequest == KRMenuRequestStartLevel || menu.muwRequest == KRMenuRequestLoadGame) {
        if (Proceed(campaign, KRProgressionIndex, menu.muwRequestedLevel, flags) && profile != nullptr)
            profile->SetCurrentLevel(menu.muwRequestedLevel);
        if (menu.mstringSaveGameFile.empty()) menu.muwRequest = KRMenuRequestNone;
        flags.showCinematic = false;
    } else {
        const uint16_t current = profile != nullptr ? static_cast<uint16_t>(profile->mulCurrentLevel) : 0;
        Proceed(campaign, KRProgressionIndex, current, flags);
    }
}

// An episode without a level is passed as a won one would be, so that the
// profile keeps in step with the campaign; past the last episode the
// campaign is finished.
void PassEpisodeWithoutLevel(KRCampaign& campaign, KRPlayerProfile* profile, LoopFlags& flags) {
    if (profile != nullptr) profile->SetCurrentLevelReached();
    if (!campaign.ProceedToLevel(KRProgressionNext, gGlobalOptions.mstrLevelName, 0))
        FinishCampaign(campaign, profile, flags);
    KRPlayerProfileManager::mInstance.Save();
}

// The level loop: each episode's film and slides, then its level, until the
// player goes back to the menus or leaves.
void PlayEpisodes(KRCampaign& campaign, KRPlayerProfile* profile, Managers& managers, LoopFlags& flags,
                  int32_t edition) {
    while (!flags.backToMenu && !Leaving()) {
        WithoutMouse([&] {
            if (flags.showCinematic) campaign.IfAnyCinematicPlayIt();
            campaign.IfAnySlidePlayIt();
        });
        if (Leaving()) return;
        if (edition == kDemo && gGlobalOptions.mstrLevelName != kDemoLevel) {
            // The demo plays only its first level.
            gGlobalOptions.mbLeaveRequest = 1;
            flags.backToMenu = true;
            return;
        }
        if (gGlobalOptions.mstrLevelName.empty()) {
            PassEpisodeWithoutLevel(campaign, profile, flags);
            continue;
        }
        PlayOneLevel(campaign, profile, managers, flags);
    }
}

}  // namespace

void VardelloAttachInterfaceResources(QLResourceManager& resources) {
    resources.AttachResourceFile("Data\\Interface\\default.res");
    resources.AttachResourceFile("Data\\Interface\\Texts.res");
    // Behind a translation, the English texts stand in for what it lacks.
    resources.AttachFallbackStrings("Data\\Interface\\Texts.res");
    resources.AttachResourceFile("Data\\Sounds\\Expressions\\Expressions.res");
}

std::string VardelloSavePrefix(int32_t edition) {
    std::string prefix = zarsdlfw_get_pref_path();
    if (edition == kAddOn) prefix += "Addon_";
    else if (edition == kDemo) prefix += "Demo_";
    return prefix;
}

void VardelloAddLocalisationPaths(int32_t edition, int32_t language) {
    // A language's own folders hold a translation: what it lacks comes from
    // the English copy behind it.
    const auto translation = [](const std::string& prefix) {
        QLFile::AddAlternatePath(prefix);
        QLFile::MarkTranslationPath(prefix);
    };
    if (edition == kFullGame) {
        if (const char* folder = LanguageFolder(language)) translation(std::string("localisation\\") + folder + "\\");
    } else if (edition == kDemo) {
        if (language == 2 || language == 3 || language == 6) {
            const std::string folder = LanguageFolder(language);
            translation("localisation_demo\\" + folder + "\\");
            translation("localisation\\" + folder + "\\");
        }
        QLFile::AddAlternatePath("demo\\");
    } else if (edition == kAddOn) {
        QLFile::AddAlternatePath("localisation_addon\\english\\");
        QLFile::AddAlternatePath("addon\\");
    }
    QLFile::AddAlternatePath("localisation\\english\\");
    QLFile::AddAlternatePath("");
}

void VardelloRegisterEngineCreators() {
    KRSequenceManager::RegisterEngineCreator();
    KRArmsTrader::RegisterEngineCreator();
    KRPsychoanalyst::RegisterEngineCreator();
    KRPowderMark::RegisterEngineCreator();
    KRShadowPolygon::RegisterEngineCreator();
    KRElementProjectile::RegisterEngineCreator();
    // The level file's element kinds.
    KRElementFX::RegisterCreator();
    KRElementObject::RegisterCreator();
    KRElementTarget::RegisterCreator();
    KRBrannock::RegisterCreator();
    KRPellam::RegisterCreator();
    KRTobin::RegisterCreator();
    KRYsolde::RegisterCreator();
    KRLirae::RegisterCreator();
    KRQuintaro::RegisterCreator();
    KRElementActorAnimal::RegisterCreator();
    KRElementActorHorse::RegisterCreator();
    // Civilians.
    KRElementActorNPCCivilian::RegisterCreator();
    // The villains' kind.
    KRElementActorNPCVillain::RegisterCreator();
    // The input simulator the engine calls while the option is set.
    KRSimulator::RegisterEngineCreator();
}

int EvaluateArg(char** arguments, int& index, int count) {
    if (arguments == nullptr || index < 0 || index >= count || arguments[index] == nullptr) return 0;
    const std::string word = arguments[index];
    if (word == "-SOUNDDEVICE") {
        // A value is read only when one follows.
        if (index + 1 < count && arguments[index + 1] != nullptr) {
            gGlobalOptions.muwSoundDevice = static_cast<uint16_t>(std::strtoul(arguments[index + 1], nullptr, 10));
            index += 2;
        } else {
            index += 1;
        }
        return 1;
    }
    static const struct {
        const char* word;
        uint8_t KRglobalOptions::* flag;
    } kFlags[] = {{"-CHECKSOUNDDATA", &KRglobalOptions::mbCheckSoundData},
                  {"-GENERATESKIPDATA", &KRglobalOptions::mbGenerateSkipData},
                  {"-SETREG", &KRglobalOptions::mbSetRegistry},
                  {"-SIMULATE", &KRglobalOptions::mbSimulate}};
    for (const auto& entry : kFlags) {
        if (word != entry.word) continue;
        gGlobalOptions.*entry.flag = 1;
        index += 1;
        return 1;
    }
    static const char* const kQueries[] = {"-GETMAJORVER", "-GETMINORVER", "-GETBUILDVER"};
    for (uint16_t query = 1; query <= 3; ++query) {
        if (word != kQueries[query - 1]) continue;
        gGlobalOptions.muwVersionQuery = query;
        index += 1;
        return 1;
    }
    return 0;
}

char** ParseCommandLine(char* buffer, unsigned& count) {
    count = 0;
    if (buffer == nullptr) return new char*[1]{nullptr};
    count = 1;
    for (const char* c = buffer; *c != '\0'; ++c)
        if (*c == ' ') ++count;
    char** words = new char*[count];
    words[0] = buffer;
    unsigned next = 1;
    for (char* c = buffer; *c != '\0'; ++c) {
        if (*c != ' ') continue;
        *c = '\0';
        words[next++] = c + 1;
    }
    return words;
}

uint16_t VardelloWinMain() {
    KRCampaign campaign;
    VardelloRegisterEngineCreators();
    gGlobalOptions.SetDefaults();
    const int32_t edition = vardello_boot_mode;
    gGlobalOptions.mstrSavePrefix = VardelloSavePrefix(edition);

    if (gGlobalOptions.mbSetRegistry) return 0;
    switch (gGlobalOptions.muwVersionQuery) {
        case 3: return gGlobalOptions.muwBuildNumber;
        case 2: return gGlobalOptions.muwMinorVersion;
        case 1: return gGlobalOptions.muwMajorVersion;
        default: break;
    }

    // Tells a player (and the start-up tests) what was chosen at boot.
    std::printf("Vardello: edition %d, language %d.\n", static_cast<int>(edition),
                static_cast<int>(zarsdlfw_get_language()));
    std::fflush(stdout);

    VardelloAddLocalisationPaths(edition, zarsdlfw_get_language());

    Managers managers;
    CreateManagers(managers);
    KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
    KRMenu& menu = *managers.menu;
    const ScreenSize screen = OpenProfileScreen(*managers.draw);
    AttachCampaign(campaign, edition);
    StartSound(managers);
    VardelloAttachInterfaceResources(*managers.resources);
    StartInput(*managers.input, screen);
    PlayLogos(campaign);

    LoopFlags flags;
    for (;;) {
        gGlobalOptions.mbLeaveRequest = menu.DisplayMainMenu() ? 0 : 1;
        KRPlayerProfile* profile = profiles.GetActiveProfile();
        if (Leaving()) break;

        flags.backToMenu = false;
        flags.showCinematic = true;
        ChooseEpisode(campaign, menu, profile, flags);
        PlayEpisodes(campaign, profile, managers, flags, edition);
        if (Leaving()) break;
    }

    QLThreadedInput::SetMouseEnabled(false);
    if (flags.exitSlide) campaign.PlaySlide(campaign.mstrSlideExit, campaign.muwSlideDelay);
    return 0;
}
