// Save-file headers as the catalogue reads them: the input is both the
// profile's quick save and a numbered save listed in its catalogue; the
// headers are reflected, the entries ordered and their time shown, and
// the thumbnail read as the summary does (there is no screen, so no
// surface is made). The new save's time stamp is taken from a clock that
// stands still.
#include <cstdint>
#include <string>

#include "FuzzFolder.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRQuickSaveGame.h"
#include "game/KRglobalOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::StillTime();
    FuzzFolder::Enter();
    gGlobalOptions.mstrSavePrefix = FuzzFolder::PrefPath();
    KRPlayerProfile profile(3, L"Fuzz");
    KRCustomSaveGame* custom = profile.AddCustomSaveGame(0);
    FuzzFolder::Write(profile.GetQuickSaveGame()->GetPath(), data, size);
    FuzzFolder::Write(custom->GetPath(), data, size);

    KRCustomSaveGame* listed = profile.GetCustomSaveGame(0);
    profile.RemoveCustomSaveGameFromIndex(listed);
    profile.AddCustomSaveGameToIndex(listed);
    KRQuickSaveGame* quick = profile.GetQuickSaveGame();
    quick->ReflectFromSaveGameFile();
    profile.GetDynamicSaveGames(quick->mulLevel);
    if (KRDynamicSaveGame* latest = profile.GetLatestDynamicSaveGame()) {
        latest->GetTimeWideString();
        latest->CreateSummary(nullptr);
        latest->DestroySummary();
    }
    return 0;
}
