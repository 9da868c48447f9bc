#include "game/characters/KRPsychoanalyst.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/level/KRManagerFactory.h"

namespace {
const char* const kSource = "game/characters/KRPsychoanalyst";
}

KRPsychoanalyst* KRPsychoanalyst::mpTheOnlyPsychoanalistInTown = nullptr;

KRPsychoanalyst::KRPsychoanalyst() { mpTheOnlyPsychoanalistInTown = this; }

KRPsychoanalyst::~KRPsychoanalyst() {
    DeleteProfiles();
    if (mpTheOnlyPsychoanalistInTown == this) mpTheOnlyPsychoanalistInTown = nullptr;
}

void KRPsychoanalyst::DeleteProfiles() {
    for (KRCharacterProfile* profile : mlistProfiles) delete profile;
    mlistProfiles.Destroy();
}

std::string KRPsychoanalyst::GetCompendiumPath() {
    const std::string& folder = gGlobalOptions.mstrConfigurationFolder;
    return (folder.empty() ? std::string("Data\\Configuration") : folder) + "\\Characters.dat";
}

bool KRPsychoanalyst::LoadCompendiumOfPsychologyFromFile() {
    DeleteProfiles();
    const std::string path = GetCompendiumPath();
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to locate character profile file %s", path.c_str());
        return false;
    }
    QLRecordReader reader(file, "header", path);
    uint16_t version = 0, count = 0;
    if (!reader.Read(version)) return false;
    file.mlVersion = version;
    if (version != kVersion)
        QLError(false, kSource, __LINE__, "Version Check Failed on %s (file version %u, expected version %u).",
                "character profiles", version, kVersion);
    if (!reader.Read(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        reader.SetRecordName("profile " + std::to_string(i));
        auto* profile = new KRCharacterProfile;
        const bool read = profile->LoadStateFromFile(reader);
        mlistProfiles.InsertLast(profile);
        // A damaged count must not make records from nothing.
        if (!read) break;
    }
    file.Close();
    return true;
}

KRCharacterProfile* KRPsychoanalyst::GetCharacterFromCompendium(uint32_t id) const {
    for (KRCharacterProfile* profile : mlistProfiles)
        if (profile->mulID == id) return profile;
    QLError(false, kSource, __LINE__, "Character could not be found in catalog.");
    return nullptr;
}

void KRPsychoanalyst::RegisterEngineCreator() {
    KRManagerFactory::Register<KRPsychoanalystInterface, KRPsychoanalyst>();
}
