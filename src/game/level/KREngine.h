// The level engine: one per running level, reached through
// KREngine::mpEngine. So far it owns the element registry, counts ticks,
// answers the key colour and resolves the element references of saved
// sections; the managers, the level file, the tick and the drawing come
// in later steps.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "game/level/KRstate.h"

class KRElement;
class KRFastFindGrid;
class KRFrameHolder;
class KRSequenceManager;
class QLDrawManager;
class QLFile;
class QLRecordReader;

class KREngine {
public:
    static constexpr uint16_t kDefaultKeyColour = 0x03FF;

    // Becomes the live engine and restarts the creation numbers at 0.
    KREngine();
    // Deletes every element of both arrays.
    virtual ~KREngine();
    KREngine(const KREngine&) = delete;
    KREngine& operator=(const KREngine&) = delete;

    // The live engine; null when none.
    static KREngine* mpEngine;

    // The answer to a state code; 0 for the codes not answered yet.
    uint32_t StateGet(KRstate state) const;

    // An element reference of a saved section: the creation number,
    // 0xFFFFFFFF for none, resolved among the elements and then the
    // templates of the live engine; a number that names no element reads
    // as none. The overload of each element class (with its type check,
    // KRElementReference.h) is declared here and defined in its folder.
    static bool SerializeElementPointer(QLFile& file, KRElement*& element);
    // The reading form, for sections read through a record reader.
    static bool ReadElementPointer(QLRecordReader& reader, KRElement*& element);

    QLArray<KRElement*> marrayElements;   // owned; in drawing order once sorted
    QLArray<KRElement*> marrayTemplates;  // owned; the characters' throwable templates

    // The managers elements cache at construction; none until their steps.
    QLDrawManager* mpDrawManager = nullptr;
    KRFastFindGrid* mpFastFindGrid = nullptr;
    KRFrameHolder* mpFrameHolder = nullptr;
    KRSequenceManager* mpSequenceManager = nullptr;

    uint32_t mulTick = 0;
    uint16_t muwKeyColour = kDefaultKeyColour;  // RGB565 key of alpha-keyed blits
};
