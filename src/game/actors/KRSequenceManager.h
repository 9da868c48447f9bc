// The manager of the actors' command sequences. So far the references to
// sequence elements in saved games; it holds no sequences yet, so only
// "none" can be written or read.
#pragma once

#include "game/spatial/KRSequenceManagerInterface.h"

class KRSequenceManager : public KRSequenceManagerInterface {
public:
    // Registers itself as the spatial model's sequence manager.
    KRSequenceManager();
    ~KRSequenceManager() override;
    KRSequenceManager(const KRSequenceManager&) = delete;
    KRSequenceManager& operator=(const KRSequenceManager&) = delete;

    bool SerializeSequenceElementPointer(QLFile& file, KRSequenceElement** element) override;
    bool ReadSequenceElementPointer(QLRecordReader& reader, KRSequenceElement** element) override;
    uint32_t GetSequenceElementID(const KRSequenceElement* element) const override;
};
