// One atomic step an actor executes tick by tick: play an animation at a
// point, move to a point, wait, pass a door. A subject's translation fills
// an element's list with orders; the element owns them.
#pragma once

#include <cstdint>

#include "game/sprite/KROrderInterface.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRElement;
class KRSequenceElement;
class QLFile;
class QLRecordReader;

class KROrder : public KROrderInterface {
public:
    // The kind of a fresh order: no order yet. Inserting it deletes it.
    static constexpr uint32_t kNoOrder = 186;
    // The kind of an idle animation still to be chosen.
    static constexpr uint32_t kIdleToChoose = 187;
    // Bytes of the saved record.
    static constexpr int kRecordSize = 52;

    // Kind 186, the first-tick flag set, the next identifier.
    KROrder();
    // The copy takes a new identifier and a clear completion mark.
    KROrder(const KROrder& other);
    KROrder& operator=(const KROrder&) = delete;
    ~KROrder() override = default;

    uint32_t GetOrderID() const override { return mulID; }
    // What the sprite's moves read.
    uint32_t GetKind() const override { return meKind; }
    float GetParameter() const override { return mfParameter; }
    QLGeoPoint2D GetTargetPoint() const override { return mPoint; }
    bool IsBackwards() const override { return mbOption2 != 0; }
    // A fresh order turns toward its goal.
    bool TurnsTowardGoal() const override { return mbFirstTick != 0; }
    KRElement* GetTargetElement() const override { return mpTarget; }
    KRElement* GetSubject() const override;
    // A reused order gets the next identifier, so the actor's tick takes it
    // for a new one.
    void NewID() { mulID = mulNextID++; }

    // The saved record; on reading the order belongs to `owner` and joins
    // the manager's loaded orders. False (reported) on a failed transfer,
    // a short record or a wrong end marker.
    bool Serialize(QLFile& file, KRSequenceElement* owner);
    bool Read(QLRecordReader& reader, KRSequenceElement* owner);
    bool Write(QLFile& file);
    // The class counter.
    static bool SerializeStaticStuff(QLFile& file);

    float mfParameter = 0.0f;
    QLGeoVector3D mVector3D{0.0f, 0.0f, 0.0f};
    QLGeoPoint2D mPoint;
    QLGeoVector2D mVector;
    uint32_t meKind = kNoOrder;
    uint8_t mbOption1 = 0;
    uint8_t mbOption2 = 0;  // handed to the sprite's motion
    uint8_t mbFirstTick = 1;
    uint8_t mbOption3 = 0;
    uint8_t mbOption4 = 0;
    uint8_t mbOption5 = 0;
    uint8_t mbCompleted = 0;  // the action frame was reached; not saved
    KRElement* mpTarget = nullptr;
    uint32_t mulID;
    KRSequenceElement* mpOwner = nullptr;

    // Never reset while the program runs; saved with games.
    static uint32_t mulNextID;
};
