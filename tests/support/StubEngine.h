// A level engine for the lower folders' programs that run without one (the
// frame store's tests and fuzz target): night settings it is given, and no
// elements, actors, vehicles, references, selection or animals.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/spatial/KREngineInterface.h"

class StubEngine : public KREngineInterface {
public:
    bool IsNight() const override { return mbNight; }
    uint8_t GetNightBrightness() const override { return mubNightBrightness; }
    uint16_t GetShadowColour() const override { return muwShadowColour; }
    uint32_t GetTick() const override { return mulTick; }
    bool WriteActorReference(QLFile&, KRElementActor*) override { return false; }
    bool ReadActorReference(QLRecordReader&, KRElementActor*&) override { return false; }
    bool WriteProjectileReference(QLFile&, KRElementProjectile*) override { return false; }
    bool ReadProjectileReference(QLRecordReader&, KRElementProjectile*&) override { return false; }
    bool WriteCharacterReference(QLFile&, KRElementActorPC*) override { return false; }
    bool ReadCharacterReference(QLRecordReader&, KRElementActorPC*&) override { return false; }
    bool WriteElementReference(QLFile&, KRElement*) override { return false; }
    bool ReadElementReference(QLRecordReader&, KRElement*&) override { return false; }
    int GetNumberOfElements() const override { return 0; }
    KRElement* GetElement(int) const override { return nullptr; }
    int GetNumberOfActors() const override { return 0; }
    KRElementActor* GetActor(int) const override { return nullptr; }
    int GetNumberOfMobiles() const override { return 0; }
    KRMobileInterface* GetMobile(int) const override { return nullptr; }
    bool GetFirstCharacterMoveBoxes(QLGeoBoundingBox2D&, QLGeoBoundingBox2D&) const override { return false; }
    uint16_t GetNumberOfPathFinderIndices() const override { return 0; }
    bool IsSelected(const KRElementActorPC*) const override { return false; }
    bool IsFollowing(const KRElement*) const override { return false; }
    void ApplyAnimalAlert(const QLGeoPoint3D&, uint16_t) override {}
    void AddBadPathToDisplay(const QLArray<KRWaypoint*>* path, uint16_t index) override {
        mvectorBadPaths.emplace_back(path, index);
    }

    bool mbNight = false;
    uint8_t mubNightBrightness = 0;
    uint16_t muwShadowColour = 0x03FF;
    uint32_t mulTick = 0;
    // The bad legs reported, in order.
    std::vector<std::pair<const QLArray<KRWaypoint*>*, uint16_t>> mvectorBadPaths;
};
