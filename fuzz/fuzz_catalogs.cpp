// The weapon catalogue and the psychology compendium: the first input byte
// picks the file (even "Weapons.dat", odd "Characters.dat"), the rest is
// its contents, loaded as a level load loads it. Whatever the bytes, no
// more records enter than the bytes began, every lookup is answered from
// the list, and the special slots point at firearms of the last load.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzFolder.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRFirearm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzFolder::Enter();
    static const bool folder = std::filesystem::create_directories("data/configuration") || true;
    (void)folder;
    gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    const size_t bytes = size - 1;
    // The whole records the bytes hold after the header, and the one after
    // them, which enters however short it is.
    const auto most = [bytes](size_t record) { return bytes < 4 ? 0 : (bytes - 4) / record + 1; };
    if (data[0] % 2 == 0) {
        FuzzFolder::Write("data/configuration/weapons.dat", data + 1, bytes);
        KRArmsTrader trader;
        // A first load, so the second must let go of its special slots.
        trader.LoadWeaponCatalogFromFile();
        trader.LoadWeaponCatalogFromFile();
        if (static_cast<size_t>(trader.GetNumberOfFirearms()) > most(KRFirearm::kRecordSize))
            std::abort();
        for (int16_t id = -5; id <= -2; ++id) {
            KRFirearm* special = trader.QuickGetSpecialFirearm(id);
            if (special == nullptr) continue;
            if (static_cast<int16_t>(special->mlID) != id) std::abort();
            if (id == -2 && special->mlRange != KRArmsTrader::kSniperRifleRange) std::abort();
            // Reaches the firearm: ASan stops on one the load deleted.
            (void)special->CalculateRandomBulletDamage(static_cast<uint32_t>(special->mlRange), 10);
        }
        if (KRFirearm* first = trader.GetFirearmFromCatalog(0xFFFFFFFF)) {
            for (uint32_t distance : {0u, 1u, 50u, 1000u})
                (void)first->CalculateRandomBulletDamage(static_cast<uint32_t>(first->mlRange), distance);
            (void)first->CalculateRandomBulletDamage(0, 0);
        }
    } else {
        FuzzFolder::Write("data/configuration/characters.dat", data + 1, bytes);
        KRPsychoanalyst compendium;
        compendium.LoadCompendiumOfPsychologyFromFile();
        if (static_cast<size_t>(compendium.GetNumberOfProfiles()) > most(KRCharacterProfile::kRecordSize))
            std::abort();
        if (KRCharacterProfile* profile = compendium.GetCharacterFromCompendium(static_cast<uint32_t>(-4)))
            if (profile->mulID != static_cast<uint32_t>(-4)) std::abort();
    }
    return 0;
}
