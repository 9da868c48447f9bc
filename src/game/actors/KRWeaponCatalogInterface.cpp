/*
 * Holds the running catalogue's pointer and clears it when that catalogue dies.
 */
#include "game/actors/KRWeaponCatalogInterface.h"

KRWeaponCatalogInterface* KRWeaponCatalogInterface::mpWeaponCatalog = nullptr;

KRWeaponCatalogInterface::~KRWeaponCatalogInterface() {
    if (mpWeaponCatalog == this) mpWeaponCatalog = nullptr;
}
