/*
 * Holds one player's progress, play time, settings and name, and moves them to and from the
 * profile archive with a single routine for both directions. A profile's number becomes the
 * file-name prefix of its saves, and the free functions here send the game's own saves and skip
 * data through the active profile's prefix. Play time builds up in milliseconds between a start
 * and a stop call, with minutes derived from it. The levels reached decide which start entries are
 * offered, limited by the loaded campaign.
 */
#include "game/session/KRPlayerProfile.h"

#include <algorithm>

#include "game/session/KRCampaign.h"
#include "game/session/KRDefaultSaveGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr const char* kSource = "game/session/KRPlayerProfile";
}

std::vector<std::wstring> KRPlayerProfile::mvectorUnlockNames = {L"good show", L"quokkathunder"};
uint32_t KRPlayerProfile::mulUnlockLevel = 24;

std::string GetBriefingDirectory() { return "Briefing_"; }

namespace {

const std::string kSkipDataFolder = "Data\\Levels\\Briefing\\";

}  // namespace

KRPlayerProfile* SavedGameProfile() {
    // The cast gives null both when no manager is installed and when another implementation is, so
    // callers need only one null check.
    auto* profiles = dynamic_cast<KRPlayerProfileManager*>(KRPlayerProfileManagerInterface::mpProfileManager);
    return profiles != nullptr ? profiles->PeekActiveProfile() : nullptr;
}

// Callers append a file name directly to the result, because for a profile it is a name prefix
// such as "Profile_03_" rather than a bare folder.
std::string SavedGameFolder() {
    if (const KRPlayerProfile* profile = SavedGameProfile()) return profile->GetSaveGameDirectory();
    const std::string folder = KRPlayerProfileManager::GetProfilesDirectory();
    return !folder.empty() ? folder : zarsdlfw_get_pref_path();
}

std::string SkipDataSaveName(const std::string& skipData) {
    std::string name = skipData.compare(0, kSkipDataFolder.size(), kSkipDataFolder) == 0
                           ? skipData.substr(kSkipDataFolder.size())
                           : skipData;
    // Folders, drive marks and a carriage return kept from the script's
    // strings file make no part of a file name in the save folder.
    for (char& c : name) {
        // "Data\Levels\Briefing\a b.dat" loses its folder, its space becomes '_', and the result
        // is "Briefing_Skip_a_b.dat".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return GetBriefingDirectory() + "Skip_" + name;
}

std::string FindSkipData(const std::string& skipData) {
    if (skipData.empty()) return {};
    const std::string own = SavedGameFolder() + SkipDataSaveName(skipData);
    if (QLFile::Exists(own)) return own;
    if (QLFile::Exists(skipData)) return skipData;
    return {};
}

KRPlayerProfile::KRPlayerProfile() = default;

KRPlayerProfile::KRPlayerProfile(unsigned number, const std::wstring& name) : mulNumber(number), mwstrName(name) {}

std::string KRPlayerProfile::GetSaveGameDirectory() const {
    std::string digits = std::to_string(mulNumber);
    // 7 becomes "07" while 123 stays as it is; the size check also keeps the unsigned subtraction
    // from wrapping.
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return KRPlayerProfileManager::GetProfilesDirectory() + "Profile_" + digits + "_";
}

bool KRPlayerProfile::DeleteSaveGameDirectory() const {
    bool ok = DeleteCustomSaveFiles();
    const std::string prefix = GetSaveGameDirectory();
    for (const char* name : {"Current", "Restart"}) {
        const std::string path = prefix + GetBriefingDirectory() + name;
        // A failed delete counts only if the file is still there, so a profile without briefing
        // saves succeeds. The loop goes on after a failure to try the other file.
        if (!QLFile::Delete(path) && QLFile::Exists(path)) ok = false;
    }
    return ok;
}

void KRPlayerProfile::SetName(const std::wstring& name) {
    mwstrName = name;
    if (std::find(mvectorUnlockNames.begin(), mvectorUnlockNames.end(), name) != mvectorUnlockNames.end())
        mulLevelReached = std::max(mulLevelReached, mulUnlockLevel);
}

void KRPlayerProfile::SetCurrentLevelReached() {
    // The comparison must come before the increment. Winning level 3 with 3 reached gives 4 and 4;
    // replaying level 1 with 3 reached gives 2 and 3.
    if (mulCurrentLevel == mulLevelReached) ++mulLevelReached;
    ++mulCurrentLevel;
}

void KRPlayerProfile::StartPlayTimeRecording() const {
    mulRecordingStart = static_cast<uint32_t>(GetTickCountSUBST());
    mbRecording = true;
}

void KRPlayerProfile::StopPlayTimeRecording() {
    if (!mbRecording) return;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms. Minutes come from the whole total, so remainders carry over to the next recording.
    mulPlayMilliseconds += static_cast<uint32_t>(GetTickCountSUBST()) - mulRecordingStart;
    mulPlayMinutes = mulPlayMilliseconds / 60000;
    mbRecording = false;
}

QLList<KRSaveGame*> KRPlayerProfile::GetDefaultSaveGames() const {
    unsigned last = mulLevelReached;
    if (const KRCampaign* campaign = KRCampaign::mpCampaignManager) {
        // Only episodes the campaign has: a name that unlocks level 24 must
        // not list starts of episodes a small campaign lacks.
        const size_t episodes = campaign->mvectorEpisodes.size();
        if (episodes == 0) return {};
        // Level 24 reached in a campaign of 10 episodes gives 9, the last index. The empty
        // campaign has to return earlier, or the subtraction would wrap.
        if (last >= episodes) last = static_cast<unsigned>(episodes - 1);
    }
    return KRSaveGameManager::GetDefaultSaveGames(last);
}

bool KRPlayerProfile::Serialize(QLFile& file) {
    auto fail = [&file]() {
        return file.ReportFailure(kSource, __LINE__);
    };
    // The order of the fields is the archive's layout for reading and writing alike, so a change
    // here makes existing archives unreadable unless the manager's kVersion changes too.
    if (QLSerializeField(file, mulNumber) < 0 || QLSerializeField(file, mulCurrentLevel) < 0 ||
        QLSerializeField(file, mulLevelReached) < 0 || QLSerializeField(file, mulPlayMilliseconds) < 0)
        return fail();
    if (!mKeyConfig.Serialize(file) || !mKeyConfigSecond.Serialize(file) || !mSoundConfig.Serialize(file) ||
        !mGraphicConfig.Serialize(file))
        return false;

    uint32_t length = static_cast<uint32_t>(mwstrName.size());
    if (QLSerializeField(file, length) < 0) return fail();
    if (file.mbRead) {
        if (!QLRecordReader(file, file.mstrRecord).CheckCount(length, 2, "profile name")) return false;
        std::wstring name;
        bool cut = false;
        for (uint32_t i = 0; i < length; ++i) {
            uint16_t c = 0;
            if (QLSerializeField(file, c) < 0) return fail();
            if (c == 0) cut = true;
            // Characters after a zero are dropped but still read, since the save catalogue follows
            // directly: a length of 6 holding "Ann", a zero and two more keeps "Ann" and consumes
            // all six.
            if (!cut) name.push_back(static_cast<wchar_t>(c));
        }
        mwstrName = name;
        mulPlayMinutes = mulPlayMilliseconds / 60000;
    } else {
        for (wchar_t character : mwstrName) {
            uint16_t c = static_cast<uint16_t>(character);
            if (QLSerializeField(file, c) < 0) return fail();
        }
    }
    return KRSaveGameManager::Serialize(file);
}

bool KRPlayerProfile::SaveKeyProfile(const char* name) const {
    QLFile file;
    if (file.Open(name, QLFile::kWrite) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to write the key set %s", name);
        return false;
    }
    // Serialize may change its object, so this const method writes from a copy.
    KRKeyConfig keys = mKeyConfig;
    const bool ok = keys.Serialize(file);
    // Close stands first so that it runs even after a failed write, and its own error counts as
    // well.
    return file.Close() == QLFile::kNoError && ok;
}

bool KRPlayerProfile::SaveKeyProfileAsDefaultSetOne() const { return SaveKeyProfile(KRKeyConfig::PresetFileName(0)); }

bool KRPlayerProfile::SaveKeyProfileAsDefaultSetTwo() const { return SaveKeyProfile(KRKeyConfig::PresetFileName(1)); }
