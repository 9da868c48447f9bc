// What the actors and the characters read of the weapon catalogue, which
// lies above them (objects/): the firearm of an ID. Constructing the
// catalogue makes it the running one; its destructor clears that.
#pragma once

#include <cstdint>

class KRFirearm;

class KRWeaponCatalogInterface {
public:
    // The running catalogue; null outside a level.
    static KRWeaponCatalogInterface* mpWeaponCatalog;

    KRWeaponCatalogInterface() = default;
    KRWeaponCatalogInterface(const KRWeaponCatalogInterface&) = delete;
    KRWeaponCatalogInterface& operator=(const KRWeaponCatalogInterface&) = delete;
    virtual ~KRWeaponCatalogInterface();

    // The firearm of that ID; a missing ID is reported and gives the first
    // firearm, an empty catalogue none.
    virtual KRFirearm* GetFirearmFromCatalog(uint32_t id) const = 0;
    // The special firearm -5 to -2 (the rifle is -2); none when missing.
    virtual KRFirearm* QuickGetSpecialFirearm(int16_t id) const = 0;
};
