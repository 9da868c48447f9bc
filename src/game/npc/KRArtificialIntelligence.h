// The NPCs' artificial intelligence, a virtual base of every NPC. So far
// what a level file sets of it, the standard radius of the view polygons,
// and the detection entry it keeps per player character, which a
// character's death turns to the dead entry.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLArrayAutoDelete.h"
#include "engine/QLListAutoDelete.h"
#include "game/level/KRnoise.h"

class KRAmbushPoint;
class KRCombatPoint;
class KRCoverLine;
class KRRallyPoint;
class KRSeekPoint;
class KRSiestaPoint;
struct KRSeekPointDirection;

class KRArtificialIntelligence {
public:
    // Detection entries: 0 not detected; 3 the character is dead.
    static constexpr uint32_t kNotDetected = 0;
    static constexpr uint32_t kDetectedDead = 3;

    KRArtificialIntelligence() = default;
    KRArtificialIntelligence(const KRArtificialIntelligence&) = delete;
    KRArtificialIntelligence& operator=(const KRArtificialIntelligence&) = delete;
    virtual ~KRArtificialIntelligence() = default;

    // A detected character of that list index becomes dead; an undetected
    // one (or an index without an entry) stays as it is.
    void CondoleOn(uint8_t index);

    static uint16_t muwStandardViewPolygonRadius;
    // Where Brannock's watch plays its music (type 13) or that none plays
    // (21); the watch publishes it.
    static KRnoise& mnoiseWatchMusic;
    // The AI's debug drawing, flipped by the debug key.
    static uint8_t mbDebugDisplay;

    // Merges the record into the last seek point near it (searching from
    // the last to the first), or appends a new point made from it with its
    // index.
    static void AddSeekPointDirection(KRSeekPointDirection* record);
    // Empties every tactical list of the level, deleting the records.
    static void DestroyTacticalLists();

    // The level's tactical records (the tactical hunk), owned.
    static QLArrayAutoDelete<KRRallyPoint*> marrayRallyPoints;
    static QLListAutoDelete<KRCoverLine*> mlistCoverLines;
    static QLArrayAutoDelete<KRAmbushPoint*> marrayAmbushPoints;
    static QLArrayAutoDelete<KRSiestaPoint*> marraySiestaPoints;
    static QLArrayAutoDelete<KRCombatPoint*> marrayCombatPoints;
    static QLArrayAutoDelete<KRSeekPoint*> marraySeekPoints;

    // Indexed by the characters' list index.
    std::vector<uint32_t> mvectorDetection;
};
