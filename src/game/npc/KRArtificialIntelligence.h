// The NPCs' artificial intelligence, a virtual base of every NPC. So far
// what a level file sets of it, the standard radius of the view polygons,
// and the detection entry it keeps per player character, which a
// character's death turns to the dead entry.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLArrayAutoDelete.h"
#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"
#include "game/level/KRnoise.h"

class KRAmbushPoint;
class KRCombatPoint;
class KRCoverLine;
class KRElement;
class KRRallyPoint;
class KRSeekPoint;
class KRSiestaPoint;
class QLFile;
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

    // The level-wide block of a saved game: the watch's noise, the
    // tactical points' statuses, the overall alerts, the card trail, the
    // random seed (reading reseeds vardrand with the saved one, writing
    // reseeds the running game with the time), the rotating colours, the
    // stimulus queue and a marker. False on a short read, a reference or
    // count that does not fit, or a wrong marker.
    static bool SerializeAllAI(QLFile& file);
    // The seek, combat and siesta points' statuses, in array order; the
    // counts are the level's, not the file's.
    static bool SerializePointStatuses(QLFile& file);
    // The static stimulus queue; empty until the stimuli come: a queue
    // read with any stimulus is refused.
    static bool SerializeStimulusQueue(QLFile& file);

    static uint32_t mCurrentOverallAlertStatus;
    static uint32_t mCurrentOverallVillainAlertStatus;
    // The cards thrown, oldest first; not owned.
    static QLList<KRElement*> mlistCardsHeap;
    static uint32_t mtimeSavedRandomSeedValue;
    // The calendar time in seconds that a save takes as its seed; tests
    // put their own in.
    static uint32_t (*mpfnSeedClock)();
    static uint32_t mvRotatingColorsVector1[3];
    static uint32_t mvRotatingColorsVector2[3];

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
