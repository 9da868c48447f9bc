// What the level engine calls of its weapon catalogue, which lies above it
// (objects/) and implements this.
#pragma once

class KRArmsTraderInterface {
public:
    virtual ~KRArmsTraderInterface() = default;

    // Refills the catalogue from the configuration folder's weapon file;
    // false when the file or its header could not be read.
    virtual bool LoadWeaponCatalogFromFile() = 0;
};
