// A zone that runs level-script events: its class is bound when the level
// loads (with level scripts on), and actors entering or leaving it raise
// the zone's EnterZone and ExitZone with the actor as This. The zone's own
// machine runs its events; the occupants are the actors inside.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/scripting/IZoneScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRObjectScript.h"
#include "game/spatial/KRSector.h"

class KRElement;
class KRElementActor;

class KRSectorScript : public KRSector, public KRObjectScript, public IZoneScript, public VMCoreCustom {
public:
    KRSectorScript();
    ~KRSectorScript() override = default;

    // The polygon, u16 level, i16 motion-area number, the has-script byte,
    // then with a script u16 length L and L bytes of class name: the
    // polygon's bytes + 5, or + 7 + L with a name; -1 after the reader
    // reported. With level scripts on, binds the class and runs its
    // Initialize; off, the name is skipped and the zone has no script.
    int LoadFromFile(QLRecordReader& parent);
    int LoadFromFile(QLFile& file);

    // Adds the actor to the occupants (an actor already there is reported
    // and kept once) and raises EnterZone. Leave removes it (an actor not
    // there is reported) and raises ExitZone. The actor's followers (a
    // horse's rider, the bodies Brannock and Quintaro carry) enter and
    // leave with it, each with its own.
    void Enter(KRElementActor* actor);
    void Leave(KRElementActor* actor);
    // The element stands on the zone's level, in its motion area and
    // inside its polygon (edges included).
    bool IsReallyInside(KRElement* element) const;

    // The occupants as element references (none for a reference that names
    // no actor, which is dropped), with level scripts on the machine's
    // member variables, then the marker. False on a stream error, a wrong
    // marker or too many occupants for the bytes left (all reported).
    bool Serialize(QLFile& file);

    // The zone's class is bound and its events run.
    bool HasRunningScript() const { return mbHasScript != 0 && mbScriptBound; }

    uint16_t muwLevel = 0;
    int16_t mswSectorNumber = 0;
    QLList<KRElementActor*> mlistOccupants;

private:
    bool mbScriptBound = false;

private:
    // The actor, then each follower with its own, to a bounded depth.
    void Cross(KRElementActor* actor, bool entering, int depth);
    // One actor's part of Enter and Leave, without its followers.
    void EnterOne(KRElementActor* actor);
    void LeaveOne(KRElementActor* actor);
};
