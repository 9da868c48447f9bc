/*
 * Keeps the character profiles in an owned list that one load fills and lookups by ID then walk.
 * The constructor publishes the object through a static pointer and the destructor withdraws it,
 * so a lookup through that pointer needs a live object and a finished load. A reload deletes the
 * old profiles first, so pointers handed out earlier must not be kept across it.
 */
#include "game/characters/KRPsychoanalyst.h"

#include "engine/QLCountedRecordFile.h"
#include "engine/QLError.h"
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
    // The test keeps an older object's end from clearing the pointer when a newer one has already
    // taken it over.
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
    static const QLCountedRecordFile::Names kNames{kSource, "Unable to locate character profile file",
                                                       "character profiles", "profile"};
    return QLCountedRecordFile::Load(GetCompendiumPath(), kVersion, kNames, [this](QLRecordReader& reader, uint16_t) {
        auto* profile = new KRCharacterProfile;
        const bool read = profile->LoadStateFromFile(reader);
        // Inserted whatever the read returned, so the list owns a half-read profile too and
        // DeleteProfiles frees it.
        mlistProfiles.InsertLast(profile);
        return read;
    });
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
