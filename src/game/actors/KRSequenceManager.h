// The manager of the actors' command sequences. So far the references to
// sequence elements in saved games, and the single commands launched by
// the lower folders, which it keeps; it holds no sequences yet, so only
// "none" can be written or read.
#pragma once

#include "engine/QLListAutoDelete.h"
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
    int32_t GetSequenceElementState(const KRSequenceElement* element) const override;
    KRSequenceElement* CreatePhysicsOperation(uint16_t step, uint32_t command, KRElement* subject,
                                              const QLGeoPoint2D& point, KRElement* source, uint16_t value1,
                                              uint16_t value2, uint16_t value3, uint16_t value4) override;
    // Keeps the command (step 1) until sequences come to run it; answers
    // no sequence.
    KRSequence* LaunchSequenceElement(KRSequenceElement* element) override;

    // Lets the level engine make its manager.
    static void RegisterEngineCreator();

    QLListAutoDelete<KRSequenceElement*> mlstLaunchedElements;  // owned
};
