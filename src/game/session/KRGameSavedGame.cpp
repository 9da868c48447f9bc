#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/level/KRSavedGameHeader.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"

namespace {
constexpr const char* kSource = "code/Game/KRGame";
constexpr uint16_t kMarker = 0x7777;
// The quick-action buttons' normal look.
constexpr uint32_t kQuickNormal = 107;
// The bits that count as one selected each; 32 names nobody.
constexpr uint16_t kSelectionBits[7] = {1, 2, 4, 8, 16, 32, 64};
// The sentences of the interface's strings (table 202) that tell the
// player why a save was not loaded.
constexpr uint32_t kDamagedSaveLabel = 194;
constexpr uint32_t kRestartLabel = 195;
constexpr uint32_t kOtherLevelSaveLabel = 197;
constexpr uint32_t kNewerSaveLabel = 198;

std::wstring NoticeSentence(uint32_t id, const wchar_t* english) {
    std::wstring text;
    if (QLResourceManager::mpResourceManager != nullptr)
        QLResourceManager::mpResourceManager->GetStringForResource(202, id, text);
    return text.empty() ? std::wstring(english) : text;
}

// A sentence naming the save by its file's own name, not where the machine
// keeps it, in place of its "%s".
std::wstring NoticeNamingSave(uint32_t id, const wchar_t* english, const std::string& name) {
    std::wstring text = NoticeSentence(id, english);
    const std::string file = name.substr(name.find_last_of("/\\") + 1);
    if (const size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, std::wstring(file.begin(), file.end()));
    return text;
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

bool KRGame::LoadSavedGame(const std::string& name, KRrawInput* record, const char* failure) {
    if (mpEngine == nullptr) return false;
    // The engine logs why it failed; the player is told in a sentence of
    // the menus' strings below.
    if (mpEngine->Serialize(name, record, false)) return true;
    // The engine read the header's start as every reader of a save does.
    const KRSavedGameHeader& header = mpEngine->mSavedHeader;
    const bool otherLevel = header.IsOfAnotherLevel(mpEngine->mstrLevelName);
    const bool newer = !otherLevel && header.IsWhole() && header.IsNewer();
    QLError(false, kSource, __LINE__, "%s ('%s' %s)", failure, name.c_str(),
            otherLevel ? "belongs to another level"
            : newer    ? "was made by a newer version of the game"
                       : "is damaged or cut short");
    // Refused right after its level name: nothing of it was read, and the
    // level goes on as it was.
    if (otherLevel && name != RestartPointName()) {
        mwstrLoadNotice = NoticeNamingSave(kOtherLevelSaveLabel,
                                           L"The saved game \"%s\" belongs to another level and was not loaded.", name);
        return true;
    }
    // What was read so far is not a level: the restart point replaces it.
    if (name != RestartPointName() && mpEngine->Serialize(RestartPointName(), nullptr, false)) {
        mwstrLoadNotice =
            newer ? NoticeNamingSave(kNewerSaveLabel,
                                     L"The saved game \"%s\" was made by a newer version of the game and could not "
                                     L"be read.",
                                     name)
                  : NoticeNamingSave(kDamagedSaveLabel, L"The saved game \"%s\" is damaged or cut short.", name);
        mwstrLoadNotice += L" " + NoticeSentence(kRestartLabel, L"The level starts again from its beginning.");
        return true;
    }
    mstrLoadFailure = "The saved game \"" + name + "\" could not be loaded, nor the level's restart point";
    QLError(false, kSource, __LINE__, "%s: back to the menus", mstrLoadFailure.c_str());
    return false;
}

std::string KRGame::SaveFolder() { return SavedGameFolder(); }
