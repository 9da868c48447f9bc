/*
 * Holds the weapon catalogue, which owns its firearms in a list and keeps a second way to four of
 * them through slots indexed by ID. A load empties both, then reads the file record by record,
 * filling the list and the matching slots. The newest catalogue is reachable through static
 * pointers, so other code needs no reference to it.
 */
#include "game/objects/KRArmsTrader.h"

#include "engine/QLCountedRecordFile.h"
#include "engine/QLError.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRManagerFactory.h"
#include "game/objects/KRFirearm.h"

namespace {
const char* const kSource = "game/objects/KRArmsTrader";
}

KRArmsTrader* KRArmsTrader::mpTheOnlyArmstraderInTown = nullptr;

KRArmsTrader::KRArmsTrader() {
    mpTheOnlyArmstraderInTown = this;
    mpWeaponCatalog = this;
}

KRArmsTrader::~KRArmsTrader() {
    DeleteFirearms();
    // A newer catalogue may have taken the pointer over already; it must not be cleared then.
    if (mpTheOnlyArmstraderInTown == this) mpTheOnlyArmstraderInTown = nullptr;
}

void KRArmsTrader::DeleteFirearms() {
    for (KRFirearm* firearm : mlistFirearms) delete firearm;
    mlistFirearms.Destroy();
    // The slots point into the list: a later file lacking one of the IDs
    // must not leave it pointing at a deleted firearm.
    for (KRFirearm*& slot : mapSpecialFirearms) slot = nullptr;
}

std::string KRArmsTrader::GetCatalogPath() {
    const std::string& folder = gGlobalOptions.mstrConfigurationFolder;
    return (folder.empty() ? std::string("Data\\Configuration") : folder) + "\\Weapons.dat";
}

bool KRArmsTrader::LoadWeaponCatalogFromFile() {
    // Deletes every firearm of the previous load, so pointers obtained from the catalogue before
    // this call are dead after it.
    DeleteFirearms();
    static const QLCountedRecordFile::Names kNames{kSource, "Unable to locate weapon profile file",
                                                       "weapon profiles", "firearm"};
    return QLCountedRecordFile::Load(GetCatalogPath(), kVersion, kNames, [this](QLRecordReader& reader, uint16_t) {
        auto* firearm = new KRFirearm;
        const bool read = firearm->LoadStateFromFile(reader);
        // Inserted even after a failed read, which makes the list its owner and spares a separate
        // delete.
        mlistFirearms.InsertLast(firearm);
        // Narrowing to 16 bits lets an ID stored as 65534 count as -2. The slot is -2 - id: -2
        // goes to slot 0 and -5 to slot 3.
        const auto id = static_cast<int16_t>(firearm->mlID);
        if (id >= -5 && id <= -2) mapSpecialFirearms[-2 - id] = firearm;
        if (id == kSniperRifle) firearm->mlRange = kSniperRifleRange;
        return read;
    });
}

KRFirearm* KRArmsTrader::GetFirearmFromCatalog(uint32_t id) const {
    // Compared as unsigned 32-bit numbers, so a stored -2 is found under 4294967294.
    for (KRFirearm* firearm : mlistFirearms)
        if (static_cast<uint32_t>(firearm->mlID) == id) return firearm;
    QLError(false, kSource, __LINE__, "Firearm could not be found in catalog.");
    return mlistFirearms.IsEmpty() ? nullptr : *mlistFirearms.begin();
}

KRFirearm* KRArmsTrader::QuickGetSpecialFirearm(int16_t id) const {
    return id >= -5 && id <= -2 ? mapSpecialFirearms[-2 - id] : nullptr;
}

void KRArmsTrader::RegisterEngineCreator() { KRManagerFactory::Register<KRArmsTraderInterface, KRArmsTrader>(); }
