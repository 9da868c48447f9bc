// A numbered save of the player's ("Save_007.dat"), listed in the archive.
#pragma once

#include "game/session/KRDynamicSaveGame.h"

class KRCustomSaveGame : public KRDynamicSaveGame {
public:
    // Empty entry, filled by Serialize when the archive is read.
    explicit KRCustomSaveGame(KRSaveGameManager* manager);
    KRCustomSaveGame(KRSaveGameManager* manager, unsigned level, unsigned number);

    bool IsDeletable() const override { return true; }

    // The archive record: u32 level, u32 name length F, F bytes of name.
    // Reading accepts only names the catalogue makes itself (a stored name
    // is joined to the profile prefix and then read or deleted) and re-reads
    // the file's header. False, with a report, on a failed access or a
    // refused name.
    bool Serialize(QLFile& file);

    // Lower level first; equal levels by time stamp.
    bool operator<(const KRCustomSaveGame& other) const;

    // "Save_" + the number as at least three digits + ".dat".
    static std::string MakeFileName(unsigned number);
    static bool IsCatalogueFileName(const std::string& name);
};
