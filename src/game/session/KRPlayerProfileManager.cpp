/*
 * Owns the list of player profiles and the choice of the active one, and keeps both in a single
 * archive file. Loading moves an archive it cannot use to another name, rescues the profiles that
 * precede any damage, and makes a default profile when none is left. Saving writes the fields in
 * exactly the order in which loading reads them. Profile numbers come from a counter stored in the
 * archive, because each profile's save files are named by its number. Adding or activating a
 * profile changes memory only, so a save must follow; deleting one saves by itself.
 */
#include "game/session/KRPlayerProfileManager.h"

#include "game/KRglobalOptions.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "platform/RFILE.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
constexpr const char* kSource = "game/session/KRPlayerProfileManager";
}  // namespace

KRPlayerProfileManager KRPlayerProfileManager::mInstance;

// Names are appended directly to this, so any separator has to be part of the option's text.
std::string KRPlayerProfileManager::GetProfilesDirectory() { return gGlobalOptions.mstrSavePrefix; }

bool KRPlayerProfileManager::KeepArchiveAside(const std::string& suffix) {
    const std::string path = GetArchivePath();
    const std::string aside = path + suffix;
    // An earlier copy with the same suffix makes way for this one, so only the latest is kept per
    // suffix.
    QLFile::Delete(aside);
    if (!QLFile::Rename(path, aside)) {
        QLError(false, kSource, __LINE__, "Unable to keep the profile archive aside as '%s'", aside.c_str());
        return false;
    }
    QLError(false, kSource, __LINE__, "The old profile archive is kept as '%s'.", aside.c_str());
    return true;
}

bool KRPlayerProfileManager::Load() {
    QLFile file;
    const std::string path = GetArchivePath();
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        std::error_code error;
        // If the existence check itself fails, the archive is treated as present, so that it is
        // moved aside and not mistaken for a first start.
        if (!std::filesystem::exists(path, error) && !error) {
            // A first start.
            QLNote(kSource, __LINE__, "No profile archive yet at '%s': making the default profile.", path.c_str());
            return CreateDefaultProfiles();
        }
        // There but unreadable: kept aside rather than replaced.
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        // errno is read straight after the failed fopen, before another call can change it.
        const char* reason = probe != nullptr ? "it cannot be read" : std::strerror(errno);
        if (probe != nullptr) std::fclose(probe);
        QLError(false, kSource, __LINE__, "Unable to open the profile archive '%s' (%s): making the default profile.",
                path.c_str(), reason);
        // This must come before the default profile is made, which saves to the same path.
        KeepArchiveAside(".bak");
        return CreateDefaultProfiles();
    }
    // An archive cut inside its magic or version is damaged like one cut
    // further on; a wrong magic or version is another file's.
    file.mstrRecord = "archive header";
    bool damaged = false;
    uint32_t magic = 0;
    uint32_t version = 0;
    // The version is read only after a matching magic; a wrong magic is no read failure and falls
    // to the next branch. A cut header goes on as damaged with no profiles, and ends in the
    // default profile below.
    if (QLSerializeField(file, magic) < 0 || (magic == kMagic && QLSerializeField(file, version) < 0)) {
        file.ReportFailure(kSource, __LINE__);
        damaged = true;
    } else if (magic != kMagic) {
        // The file is closed before it is renamed, since Windows can refuse to rename an open
        // file.
        file.Close();
        QLError(false, kSource, __LINE__, "Warning : invalid profile archive file. Recreating the archive.");
        KeepArchiveAside(".bak");
        return CreateDefaultProfiles();
    } else if (version != kVersion) {
        file.Close();
        QLError(false, kSource, __LINE__, "Warning : invalid profile archive version. Recreating the archive.");
        // A newer game's archive gets a name of its own so no later loss of
        // ours can replace it.
        KeepArchiveAside(version > kVersion ? ".v" + std::to_string(version) + ".bak" : std::string(".bak"));
        return CreateDefaultProfiles();
    }

    mlistProfiles.Destroy();
    // The pointer refers to an entry of the list just emptied, so it has to go with it.
    mpActiveProfile = nullptr;
    uint32_t count = 0;
    int32_t active = -1;
    if (!damaged && (QLSerializeField(file, mulNextProfileNumber) < 0 || QLSerializeField(file, count) < 0)) {
        file.ReportFailure(kSource, __LINE__);
        damaged = true;
        count = 0;
    }
    // Profiles are allocated one at a time, so a wrong count reserves nothing in advance. If the
    // third of 5 is cut, the loop stops with two kept and the message says 2 of 5.
    for (uint32_t i = 0; i < count && !damaged; ++i) {
        file.mstrRecord = "profile " + std::to_string(i);
        auto* profile = new KRPlayerProfile();
        if (!profile->Serialize(file)) {
            // The list does not hold this profile yet, so it must be deleted here.
            delete profile;
            damaged = true;
            break;
        }
        mlistProfiles.InsertLast(profile);
    }
    file.mstrRecord = "active profile";
    if (!damaged && QLSerializeField(file, active) < 0) {
        file.ReportFailure(kSource, __LINE__);
        damaged = true;
    }
    file.Close();

    if (damaged) {
        QLError(false, kSource, __LINE__, "The profile archive '%s' is damaged: %u of %u profiles could be read.",
                path.c_str(), GetProfileCount(), count);
        // An index of -1 or one past the end leaves no active profile here; EnsureActiveProfile
        // then takes the first.
        KeepArchiveAside(".bak");
    } else if (active >= 0 && static_cast<uint32_t>(active) < GetProfileCount()) {
        mpActiveProfile = mlistProfiles[active];
    }
    // A damaged number must not hand out numbers of profiles read, or a new
    // profile would take over their save files.
    for (KRPlayerProfile* profile : mlistProfiles)
        if (profile->mulNumber >= mulNextProfileNumber) mulNextProfileNumber = profile->mulNumber + 1;
    if (mlistProfiles.IsEmpty()) return CreateDefaultProfiles();
    EnsureActiveProfile();
    // The profiles read from a damaged archive are written back at once:
    // the damaged file is only kept aside.
    if (damaged) return Save();
    return true;
}

bool KRPlayerProfileManager::Save() const {
    const std::string path = GetArchivePath();
    // Set once WriteNamed calls the writer, which lets the message tell a refused path from
    // profiles that could not be written.
    bool opened = false;
    const bool ok = QLFile::WriteNamed(path, [&](QLFile& file) {
        opened = true;
        // The serializer takes references it may also read into, so constants and members of this
        // const method pass through local copies.
        uint32_t magic = kMagic;
        uint32_t version = kVersion;
        uint32_t next = mulNextProfileNumber;
        uint32_t count = GetProfileCount();
        bool written = QLSerializeField(file, magic) >= 0 && QLSerializeField(file, version) >= 0 &&
                       QLSerializeField(file, next) >= 0 && QLSerializeField(file, count) >= 0;
        for (KRPlayerProfile* profile : mlistProfiles)
            if (written) written = profile->Serialize(file);
        // The active profile is stored as its position in the list, with -1 for none, so the
        // profiles must be written in list order.
        int32_t active = mpActiveProfile != nullptr ? GetPlayerProfileIndex(mpActiveProfile) : -1;
        return written && QLSerializeField(file, active) >= 0;
    });
    if (!ok)
        QLError(false, kSource, __LINE__, "Unable to save the profile archive '%s': %s", path.c_str(),
                !RFILE_last_failure.empty() ? RFILE_last_failure.c_str()
                : opened                    ? "the profiles could not be written"
                                            : "the path is refused");
    return ok;
}

bool KRPlayerProfileManager::CreateDefaultProfiles() {
    mpActiveProfile = AddProfile(L"Cade Brannock");
    return Save();
}

KRPlayerProfile* KRPlayerProfileManager::AddProfile(const std::wstring& name) {
    // With the counter at 4 the new profile gets 4 and the counter moves to 5. Deleting a profile
    // does not give its number back, so a later one does not pick up save files left behind.
    auto* profile = new KRPlayerProfile(mulNextProfileNumber++, name);
    mlistProfiles.InsertLast(profile);
    return profile;
}

bool KRPlayerProfileManager::EnsureActiveProfile() {
    // The list is searched by address without touching the profile, so a stale pointer is replaced
    // by the first entry.
    if (mpActiveProfile != nullptr && HasProfile(mpActiveProfile)) return true;
    if (mlistProfiles.IsEmpty()) return CreateDefaultProfiles();
    mpActiveProfile = mlistProfiles[0];
    return true;
}

bool KRPlayerProfileManager::DeleteProfile(unsigned index) {
    KRPlayerProfile* profile = GetProfile(index);
    return profile != nullptr && DeleteProfile(profile);
}

bool KRPlayerProfileManager::DeleteProfile(KRPlayerProfile* profile) {
    // A null or unknown profile is refused here, before it is used.
    const int position = GetPlayerProfileIndex(profile);
    if (position < 0) return false;
    // The files go first, because their names are built from the profile's number. A file that
    // remains does not stop the removal; it only makes the result false.
    const bool filesDeleted = profile->DeleteSaveGameDirectory();
    if (!filesDeleted) QLError(false, kSource, __LINE__, "Some save files of the profile could not be deleted.");
    // Noted before the list entry is deleted, after which the pointer must not be used.
    const bool wasActive = mpActiveProfile == profile;
    mlistProfiles.Delete(position);
    if (wasActive) mpActiveProfile = nullptr;
    // CreateDefaultProfiles saves by itself.
    if (mlistProfiles.IsEmpty()) return CreateDefaultProfiles() && filesDeleted;
    EnsureActiveProfile();
    // Save stands first so that the archive is written even when some files remained.
    return Save() && filesDeleted;
}

int KRPlayerProfileManager::GetPlayerProfileIndex(const KRPlayerProfile* profile) const {
    int position = 0;
    for (KRPlayerProfile* entry : mlistProfiles) {
        if (entry == profile) return position;
        ++position;
    }
    return -1;
}

KRPlayerProfile* KRPlayerProfileManager::GetProfile(unsigned index) const {
    return index < GetProfileCount() ? mlistProfiles[static_cast<int>(index)] : nullptr;
}

bool KRPlayerProfileManager::HasProfile(const std::wstring& name) const {
    for (KRPlayerProfile* profile : mlistProfiles)
        if (profile->GetName() == name) return true;
    return false;
}

bool KRPlayerProfileManager::HasProfile(const KRPlayerProfile* profile) const {
    return GetPlayerProfileIndex(profile) >= 0;
}

KRPlayerProfile* KRPlayerProfileManager::GetActiveProfile() const {
    // Callers that can do without an active profile use PeekActiveProfile instead, as
    // SavedGameProfile does.
    if (mpActiveProfile == nullptr)
        QLError(true, kSource, __LINE__, "There is no active player profile ! The profile archive file may be corrupted.");
    return mpActiveProfile;
}

// An index out of range leaves no active profile until EnsureActiveProfile picks one.
void KRPlayerProfileManager::SetActiveProfile(unsigned index) { mpActiveProfile = GetProfile(index); }
