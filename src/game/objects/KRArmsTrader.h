// The weapon catalogue, one per level engine: every firearm of the
// configuration folder's "Weapons.dat", refilled at each level load, and
// the four special firearms (-2 the sniper rifle, -3 the mounted gun, -4
// the big vehicle's gun, -5 unused).
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLList.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/level/KRArmsTraderInterface.h"

class KRFirearm;

class KRArmsTrader : public KRArmsTraderInterface, public KRWeaponCatalogInterface {
public:
    static constexpr uint16_t kVersion = 4;
    static constexpr int16_t kSniperRifle = -2;
    // The sniper rifle's range, whatever its record says.
    static constexpr int32_t kSniperRifleRange = 1500;

    // The catalogue of the running level; null outside one.
    static KRArmsTrader* mpTheOnlyArmstraderInTown;

    KRArmsTrader();
    ~KRArmsTrader() override;
    KRArmsTrader(const KRArmsTrader&) = delete;
    KRArmsTrader& operator=(const KRArmsTrader&) = delete;

    // Deletes the firearms of the last load and reads the file; false when
    // it or its header is missing. A record cut short still enters the
    // catalogue, and nothing is read after it.
    bool LoadWeaponCatalogFromFile() override;
    // The first firearm with this ID; when none has it, reported, the
    // first firearm of the catalogue (null when it is empty).
    KRFirearm* GetFirearmFromCatalog(uint32_t id) const override;
    // The special firearm -5 to -2; null for any other ID or one the last
    // load lacked.
    KRFirearm* QuickGetSpecialFirearm(int16_t id) const override;
    void AdjustRangesForNightLevels(int) {}

    // "<configuration folder>\Weapons.dat".
    static std::string GetCatalogPath();

    int GetNumberOfFirearms() const { return mlistFirearms.Count(); }

    // Lets the level engine make its catalogue.
    static void RegisterEngineCreator();

private:
    void DeleteFirearms();

    QLList<KRFirearm*> mlistFirearms;  // owned, in file order
    // Slots of the IDs -2, -3, -4, -5.
    KRFirearm* mapSpecialFirearms[4] = {};
};
