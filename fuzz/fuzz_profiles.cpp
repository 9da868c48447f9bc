// The profile archive "Profiles": loaded by a profile manager (a damaged
// archive is kept aside and defaults made), then saved and loaded again by
// a second manager, which must read back every profile the first one held.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzFolder.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/KRglobalOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    gGlobalOptions.mstrSavePrefix = FuzzFolder::PrefPath();
    // A newer archive is kept aside under a name of its version's: without
    // this the copies would pile up over a long run.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder::PrefPath(), error))
        std::filesystem::remove(entry.path(), error);
    FuzzFolder::Write(KRPlayerProfileManager::GetArchivePath(), data, size);
    KRPlayerProfileManager first;
    first.Load();
    if (first.GetProfileCount() == 0 || first.GetActiveProfile() == nullptr) std::abort();
    if (!first.Save()) std::abort();
    KRPlayerProfileManager second;
    if (!second.Load() || second.GetProfileCount() != first.GetProfileCount()) std::abort();
    for (unsigned i = 0; i < first.GetProfileCount(); ++i) {
        const KRPlayerProfile* a = first.GetProfile(i);
        const KRPlayerProfile* b = second.GetProfile(i);
        if (a->GetName() != b->GetName() || a->mulNumber != b->mulNumber ||
            a->mulLevelReached != b->mulLevelReached || a->mKeyConfig.mauwKeys != b->mKeyConfig.mauwKeys ||
            a->GetCustomSaveGameCount() != b->GetCustomSaveGameCount())
            std::abort();
    }
    if (first.GetPlayerProfileIndex(first.GetActiveProfile()) != second.GetPlayerProfileIndex(second.GetActiveProfile()))
        std::abort();
    return 0;
}
