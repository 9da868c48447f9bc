// A vehicle of the level: a cart, a wagon or a train on a fixed path. So
// far what the grid's moving-element queries read: its layer, its sight
// obstacles with the box that covers them, its moving obstacle sector and
// the repulsive lines and points made from it. Motion, records, drawing and
// sounds come with the vehicles.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/level/KRElement.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRSector.h"
#include "geometry/QLGeoBoundingBox2D.h"

class KRDoor;
class KRLine;

class KRElementMobile : public KRElement, public KRMobileInterface {
public:
    // The moving sector is an obstacle sector.
    static constexpr uint32_t kMovingSectorType = 66;

    KRElementMobile();
    // Deletes its sight obstacles, repulsive lines and points.
    ~KRElementMobile() override;

    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    // The railroad sector the vehicle runs on and its two display-order
    // lines, among `totalZones` display zones; false for a vehicle
    // without one (so far every vehicle).
    virtual bool CreateRailroadSector(uint16_t totalZones, KRSector*& sector, KRLine*& first, KRLine*& second);

    // Turns the vehicle's sprites to the direction (its low 4 bits) at once
    // and restarts their rows; so far the vehicle's own sprite.
    void SetDirectionInstantlyAllSprites(uint16_t direction);

    // What the grid reads.
    KRElement* GetMobileElement() override { return this; }
    uint16_t GetMobileLayer() const override;
    const QLGeoBoundingBox2D& GetSightObstacleBox() const override { return mboxSightObstacles; }
    const QLGeoBoundingBox2D& GetMovingSectorBox() const override { return mSectorMoving.mBoundingBox; }
    const KRSector& GetMovingSector() const override { return mSectorMoving; }
    KRMobileInterface* AsMobile() override { return this; }
    const QLArray<KRRepulsivePoint*>& GetMobileRepulsivePoints() const override { return marrayRepulsivePoints; }
    const QLArray<KRRepulsiveLine*>& GetMobileRepulsiveLines() const override { return marrayRepulsiveLines; }
    const QLArray<KRSightObstacle*>& GetMobileSightObstacles() const override { return marraySightObstacles; }
    // Only a locomotive has sound sources; they come with the vehicles' kinds.
    void InitializeSound() override {}
    bool IsFrozen() const override { return mbFrozen != 0; }

    QLArray<KRSightObstacle*> marraySightObstacles;  // owned
    KRSector mSectorMoving{kMovingSectorType};
    QLArray<KRRepulsivePoint*> marrayRepulsivePoints;  // owned
    QLArray<KRRepulsiveLine*> marrayRepulsiveLines;    // owned
    QLGeoBoundingBox2D mboxSightObstacles;             // the union of the obstacles' boxes
    uint8_t mubNumberOfDisplayZones = 0;
    uint8_t mbFrozen = 0;  // set and cleared by commands
    QLArray<KRElement*> marrayParts;  // its masked effects; the engine's array owns them

    // A building door that rides with the vehicle: it joins the train doors
    // and carries the train-door flag.
    void AddTrainDoor(KRDoor* door);
    QLList<KRDoor*> mlistTrainDoors;  // not owned
};
