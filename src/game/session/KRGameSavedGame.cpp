#include <algorithm>

#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRPlaceLog.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/level/KRSavedGameHeader.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/session/KRGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"

namespace {
constexpr const char* kSource = "game/session/KRGameSavedGame";
constexpr uint16_t kMarker = 0x7777;
// The quick-action buttons' normal look.
constexpr uint32_t kQuickNormal = 107;
// The bits that count as one selected each; 32 names nobody.
constexpr uint16_t kSelectionBits[7] = {1, 2, 4, 8, 16, 32, 64};
// The sentences of the interface's strings (table 202) that tell the
// player why a save gave way to another save or to the restart point, or
// why the game went back to the menus.
constexpr uint32_t kDamagedSaveLabel = 194;
constexpr uint32_t kRestartLabel = 195;
// Told after a load's fallback and after a briefing's half read alike.
constexpr const wchar_t* kRestartEnglish = L"The level starts again from its beginning.";
constexpr uint32_t kOtherLevelSaveLabel = 197;
constexpr uint32_t kNewerSaveLabel = 198;
constexpr uint32_t kOtherSaveLabel = 200;
constexpr uint32_t kNothingLoadedLabel = 201;
constexpr uint32_t kRestartFailedLabel = 203;
// When the level's other saves failed as well.
constexpr uint32_t kNoSaveReadLabel = 212;
constexpr uint32_t kNoSaveLoadedLabel = 213;

// The catalogue's entry of a save file named as the menus name it; null
// for another file or without an active profile.
KRDynamicSaveGame* CataloguedSave(const std::string& name) {
    KRPlayerProfile* profile = SavedGameProfile();
    return profile != nullptr ? profile->FindDynamicSaveGame(name) : nullptr;
}

// A save as the player knows it: as the menus show it when its header was
// read whole, the quick save by its name in the player's language
// whatever its file holds; otherwise the file's own name, not where the
// machine keeps it (also where the catalogue does not list the file).
std::wstring SaveTitle(const std::string& name, KRDynamicSaveGame* save) {
    if (save != nullptr) {
        save->ReflectFromSaveGameFile();
        if ((save->mbReflected && !save->mbDamaged) || name == KRGame::kQuickSave) return save->ShownTitle();
    }
    const std::string file = name.substr(name.find_last_of("/\\") + 1);
    return std::wstring(file.begin(), file.end());
}

// Sentences naming saves, as the message box shows them whole.
std::wstring Notice(const KRGameMenuInterface::Composer& compose, const std::vector<std::wstring>& names) {
    const KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
    return menu != nullptr ? menu->FitMessage(compose, names) : compose(names);
}

}  // namespace

bool KRGame::Serialize(QLFile& file, KRrawInput* input) {
    QLFieldTransfer t(file, "game");
    const bool reading = t.Reading();
    uint16_t action = !reading && input != nullptr && input->mubSuspendAction ? 0 : muwAction;
    if (!t.Field(muwHoverPannel) || !t.Field(muwReloadHover) || !t.Field(action) || !t.Field(muwActionPannel) ||
        !t.Field(muwSelection) || !t.Field(muwPannel) || !t.Field(muwReloadMode) || !t.Field(muwBlinkFrames) ||
        !t.Field(muwBlinkCount))
        return false;
    if (reading) muwAction = action;
    // A character no longer available leaves nobody selected.
    for (uint16_t bit : kCharacterBits)
        if ((muwSelection & bit) != 0 && (mpEngine == nullptr || !mpEngine->StateIsAvailable(bit))) {
            muwSelection = 0;
            break;
        }
    // Versions 256 to 270 have no blink states of the quick buttons.
    if (static_cast<uint32_t>(file.mlVersion) - 256u >= 15u)
        for (uint16_t* states : {muwQuickBlinkFrames, muwQuickBlink})
            for (int i = 0; i < 6; ++i)
                if (!t.Field(states[i])) return false;

    QLWidgetButton<QLUIRendererShadow>* quick[6] = {&mbuttonQuickBrannock, &mbuttonQuickPellam,
                                                    &mbuttonQuickTobin,    &mbuttonQuickYsolde,
                                                    &mbuttonQuickQuintaro, &mbuttonQuickLirae};
    if (!reading) {
        uint8_t script = gGlobalOptions.mbScriptOption;
        uint8_t start = mbuttonQuickStart.mbEnabled ? 1 : 0;
        if (!t.Field(script) || !t.Field(gGlobalOptions.mbSoundOption) || !t.Field(start)) return false;
        for (uint16_t bit : kCharacterBits) {
            uint8_t present = mpEngine != nullptr && mpEngine->StateHasQuickAction(bit) ? 1 : 0;
            if (!t.Field(present)) return false;
        }
        StopPlayTimeRecording();
        uint16_t marker = kMarker;
        if (!t.Field(marker) || !t.Field(mulPlayTime)) return false;
        StartPlayTimeRecording();
        return mPannel.Serialize(t.Pause());
    }

    uint8_t script = 0, sound = 0, start = 0;
    uint8_t present[6] = {};
    if (!t.Field(script) || !t.Field(sound) || !t.Field(start)) return false;
    for (uint8_t& byte : present)
        if (!t.Field(byte)) return false;
    uint16_t minutes = 0;
    uint32_t milliseconds = 0;
    if (!t.Field(minutes)) return false;
    // Old files hold whole minutes in place of the marker and the time.
    if (minutes == kMarker && !t.Field(milliseconds)) return false;
    if (script != gGlobalOptions.mbScriptOption)
        QLError(true, kSource, __LINE__,
                "HALT ! VERBOTEN ! : Inconsistent global options (script) in game & saved game !");
    gGlobalOptions.mbSoundOption = sound;
    mbuttonQuickStart.mbEnabled = start != 0;
    if (start == 0) ForgetClick(mbuttonQuickStart);
    for (int i = 0; i < 6; ++i) {
        if (present[i] != 0) {
            quick[i]->mbEnabled = true;
            quick[i]->SetResource(kQuickNormal);
        } else {
            ForgetClick(*quick[i]);
            quick[i]->mbEnabled = false;
        }
    }
    if (minutes == kMarker) {
        mulPlayTime = milliseconds;
        muwPlayMinutes = static_cast<uint16_t>(mulPlayTime / 60000);
    } else {
        muwPlayMinutes = minutes;
        mulPlayTime = uint32_t{minutes} * 60000;
    }

    // The selection display, rebuilt from what was read.
    if (mpEngine != nullptr) mpEngine->StateSelectActor(0);
    int selected = 0;
    uint16_t single = 0;
    for (uint16_t bit : kSelectionBits)
        if ((muwSelection & bit) != 0) {
            ++selected;
            single = bit;
        }
    if (selected == 1) {
        const int index = CharacterIndexOf(single);
        if (index >= 0 && mpEngine != nullptr) {
            mpEngine->StateSelectActor(single);
            ShowCharacterActions(index);
            SelectAction(single, TranslateActionIntoWidgetIndex(muwAction));
        }
        for (auto* button : ActionButtons()) button->mRenderer.ClearMixing();
        mPannel.SetWidget(true, 1);
    } else if (selected > 1) {
        mPannel.SetWidget(false, 0);
    } else {
        mPannel.SelectPannel(0);
    }
    return mPannel.Serialize(t.Pause());
}

std::string KRGame::RestartPointName() { return GetBriefingDirectory() + "Restart"; }

std::wstring KRGame::Sentence(uint32_t id, const wchar_t* english, const std::wstring& name) {
    std::wstring text;
    if (QLResourceManager::mpResourceManager != nullptr)
        QLResourceManager::mpResourceManager->GetStringForResource(202, id, text);
    // The strings' text is filled here, never handed to a formatter; it is
    // taken only with as many '%' as the English, the one "%s" among them.
    const std::wstring model = english;
    const auto marks = [](const std::wstring& t) { return std::count(t.begin(), t.end(), L'%'); };
    const bool named = model.find(L"%s") != std::wstring::npos;
    if (text.empty() || marks(text) != marks(model) || (named && text.find(L"%s") == std::wstring::npos)) text = model;
    if (named) text.replace(text.find(L"%s"), 2, name);
    return text;
}

KRGame::SaveRefusal KRGame::RefuseSavedGame(const std::string& name, const char* failure) {
    // The engine read the header's start as every reader of a save does.
    const KRSavedGameHeader& header = mpEngine->mSavedHeader;
    const SaveRefusal why = header.IsOfAnotherLevel(mpEngine->mstrLevelName) ? SaveRefusal::kOtherLevel
                            : header.IsWhole() && header.IsNewer()           ? SaveRefusal::kNewer
                                                                             : SaveRefusal::kDamaged;
    QLError(false, kSource, __LINE__, "%s ('%s' %s)", failure, SavedGameLogName(name).c_str(),
            why == SaveRefusal::kOtherLevel ? "belongs to another level"
            : why == SaveRefusal::kNewer    ? "was made by a newer version of the game"
                                            : "is damaged or cut short");
    // Not tried again in this run: the newest-save look-ups pass it over.
    // A newer version's file fails each time as a damaged one does.
    if (KRDynamicSaveGame* save = CataloguedSave(name); save != nullptr && why != SaveRefusal::kOtherLevel)
        save->MarkLoadFailed();
    return why;
}

KRDynamicSaveGame* KRGame::LoadOtherSavedGame(const std::string& failed, KRrawInput* record, const char* failure,
                                              unsigned& refused) {
    KRPlayerProfile* profile = SavedGameProfile();
    if (profile == nullptr) return nullptr;
    for (KRDynamicSaveGame* save : profile->GetLoadableSaveGames(profile->mulCurrentLevel)) {
        if (save->GetFileName() == failed) continue;
        if (mpEngine->ReadSavedGame(save->GetFileName(), record, KRReadReason::kFallback)) return save;
        RefuseSavedGame(save->GetFileName(), failure);
        ++refused;
    }
    return nullptr;
}

bool KRGame::LoadSavedGame(const std::string& name, KRReadReason reason, KRrawInput* record, const char* failure,
                           bool otherSaves) {
    if (mpEngine == nullptr) return false;
    // The engine logs why it failed; the player is told in sentences of the
    // menus' strings below.
    if (mpEngine->ReadSavedGame(name, record, reason)) return true;
    // Refused at its header, the file changed nothing of the level.
    const bool untouched = !mpEngine->mbLevelHalfRead;
    const SaveRefusal why = RefuseSavedGame(name, failure);
    if (name == RestartPointName()) {
        mwstrLoadFailure =
            Sentence(kRestartFailedLabel, L"The level \"%s\" could not be started again from its beginning.", LevelTitle());
        QLError(false, kSource, __LINE__, "The restart point of \"%s\" could not be loaded: back to the menus",
                mstrLevelName.c_str());
        KRPlaceLog::BackToTheMenus();
        return false;
    }
    const std::wstring title = SaveTitle(name, CataloguedSave(name));
    // Refused right after its level name: nothing of it was read, and the
    // level goes on as it was.
    if (why == SaveRefusal::kOtherLevel) {
        KRPlaceLog::GoesOnAsItWas();
        mwstrLoadNotice = Notice(
            [](const auto& names) {
                return Sentence(kOtherLevelSaveLabel,
                                L"The saved game \"%s\" belongs to another level and was not loaded.", names[0]);
            },
            {title});
        return true;
    }
    const auto refused = [why](const std::wstring& named) {
        return why == SaveRefusal::kNewer
                   ? Sentence(kNewerSaveLabel,
                              L"The saved game \"%s\" was made by a newer version of the game and could not be read.",
                              named)
                   : Sentence(kDamagedSaveLabel, L"The saved game \"%s\" is damaged or cut short.", named);
    };
    // In play, a file that changed nothing leaves the level going on, as
    // another level's does; a level just started looks for another save,
    // and a lost one cannot go on.
    if (untouched && !otherSaves && mpEngine->mbLostNow == 0) {
        KRPlaceLog::GoesOnAsItWas();
        mwstrLoadNotice = Notice([&refused](const auto& names) { return refused(names[0]); }, {title});
        return true;
    }
    // What was read so far is not a level: another save or the restart
    // point replaces it.
    unsigned others = 0;
    if (KRDynamicSaveGame* other = otherSaves ? LoadOtherSavedGame(name, record, failure, others) : nullptr) {
        KRPlaceLog::GoesOnFromSave(SavedGameLogName(other->GetFileName()));
        mwstrLoadNotice = Notice(
            [&refused](const auto& names) {
                return refused(names[0]) + L" " +
                       Sentence(kOtherSaveLabel, L"The game goes on from the saved game \"%s\".", names[1]);
            },
            {title, SaveTitle(other->GetFileName(), other)});
        return true;
    }
    // The box names the save tried first, and says when the level's others
    // failed as well.
    if (mpEngine->ReadSavedGame(RestartPointName(), nullptr, KRReadReason::kFallback)) {
        KRPlaceLog::StartsAgain();
        mwstrLoadNotice = Notice(
            [&refused, others](const auto& names) {
                return (others == 0 ? refused(names[0])
                                    : Sentence(kNoSaveReadLabel,
                                               L"None of the level's saved games could be read; the first tried "
                                               L"was \"%s\".",
                                               names[0])) +
                       L" " + Sentence(kRestartLabel, kRestartEnglish);
            },
            {title});
        return true;
    }
    mwstrLoadNotice.clear();
    mwstrLoadFailure = Notice(
        [others](const auto& names) {
            return others == 0 ? Sentence(kNothingLoadedLabel,
                                          L"The saved game \"%s\" could not be loaded, and the level could not be "
                                          L"started again from its beginning.",
                                          names[0])
                               : Sentence(kNoSaveLoadedLabel,
                                          L"Neither the level's saved games nor its beginning could be loaded; the "
                                          L"first save tried was \"%s\".",
                                          names[0]);
        },
        {title});
    QLError(false, kSource, __LINE__,
            "The saved game \"%s\" could not be loaded, nor the level's restart point: back to the menus",
            SavedGameLogName(name).c_str());
    KRPlaceLog::BackToTheMenus();
    return false;
}

bool KRGame::RestartInPlaceOfHalfRead(const char* failure) {
    if (!LoadSavedGame(RestartPointName(), KRReadReason::kFallback, nullptr, failure)) return false;
    KRPlaceLog::StartsAgain();
    mwstrLoadNotice = Sentence(kRestartLabel, kRestartEnglish);
    return true;
}

std::string KRGame::SaveFolder() { return SavedGameFolder(); }
