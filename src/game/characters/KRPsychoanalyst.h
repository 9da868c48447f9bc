// The compendium of the persons' psychology profiles, one per level
// engine: every profile of the configuration folder's "Characters.dat",
// refilled at each level load. The playable characters take theirs by the
// IDs -2 to -7, each villain by the ID its record names.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLList.h"
#include "game/level/KRPsychoanalystInterface.h"

class KRCharacterProfile;

class KRPsychoanalyst : public KRPsychoanalystInterface {
public:
    static constexpr uint16_t kVersion = 4;

    // The compendium of the running level; null outside one.
    static KRPsychoanalyst* mpTheOnlyPsychoanalistInTown;

    KRPsychoanalyst();
    ~KRPsychoanalyst() override;
    KRPsychoanalyst(const KRPsychoanalyst&) = delete;
    KRPsychoanalyst& operator=(const KRPsychoanalyst&) = delete;

    // Deletes the profiles of the last load and reads the file; false when
    // it or its header is missing. A record cut short still enters the
    // compendium, and nothing is read after it.
    bool LoadCompendiumOfPsychologyFromFile() override;
    // The first profile with this ID; null, reported, when none has it.
    KRCharacterProfile* GetCharacterFromCompendium(uint32_t id) const;

    // "<configuration folder>\Characters.dat".
    static std::string GetCompendiumPath();

    int GetNumberOfProfiles() const { return mlistProfiles.Count(); }

    // Lets the level engine make its compendium.
    static void RegisterEngineCreator();

private:
    void DeleteProfiles();

    QLList<KRCharacterProfile*> mlistProfiles;  // owned, in file order
};
