// A level engine for the lower folders' programs that run without one (the
// frame store's tests and fuzz target): night settings it is given, the
// elements, background and view it is handed, and no actors, vehicles,
// references, selection or animals.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/spatial/KREngineInterface.h"

// Answers the interface from public fields that the program sets directly, with fixed "none" or
// "false" answers for the rest. Nothing here changes the fields by itself except
// AddBadPathToDisplay, which appends to its list.
class StubEngine : public KREngineInterface {
public:
    bool IsNight() const override { return mbNight; }
    uint8_t GetNightBrightness() const override { return mubNightBrightness; }
    uint16_t GetShadowColour() const override { return muwShadowColour; }
    // Time stands still until the program changes mulTick.
    uint32_t GetTick() const override { return mulTick; }
    // The reference calls all report failure. The reading ones leave their output argument as it
    // was, so a caller must check the result before using it.
    bool WriteActorReference(QLFile&, KRElementActor*) override { return false; }
    bool ReadActorReference(QLRecordReader&, KRElementActor*&) override { return false; }
    bool WriteProjectileReference(QLFile&, KRElementProjectile*) override { return false; }
    bool ReadProjectileReference(QLRecordReader&, KRElementProjectile*&) override { return false; }
    bool WriteCharacterReference(QLFile&, KRElementActorPC*) override { return false; }
    bool ReadCharacterReference(QLRecordReader&, KRElementActorPC*&) override { return false; }
    bool WriteElementReference(QLFile&, KRElement*) override { return false; }
    bool ReadElementReference(QLRecordReader&, KRElement*&) override { return false; }
    int GetNumberOfElements() const override { return static_cast<int>(mvectorElements.size()); }
    KRElement* GetElement(int index) const override {
        // The range is checked before the cast to size_t, so -1 gives null instead of a huge
        // index. With two elements, 0 and 1 are valid and 2 gives null.
        return index >= 0 && index < GetNumberOfElements() ? mvectorElements[static_cast<size_t>(index)] : nullptr;
    }
    int GetNumberOfActors() const override { return 0; }
    KRElementActor* GetActor(int) const override { return nullptr; }
    int GetNumberOfMobiles() const override { return 0; }
    KRMobileInterface* GetMobile(int) const override { return nullptr; }
    // Leaves both boxes untouched, as there is no character to measure.
    bool GetFirstCharacterMoveBoxes(QLGeoBoundingBox2D&, QLGeoBoundingBox2D&) const override { return false; }
    uint16_t GetNumberOfPathFinderIndices() const override { return 0; }
    bool IsSelected(const KRElementActorPC*) const override { return false; }
    bool IsFollowing(const KRElement*) const override { return false; }
    void ApplyAnimalAlert(const QLGeoPoint3D&, uint16_t) override {}
    void AddBadPathToDisplay(const QLArray<KRWaypoint*>* path, uint16_t index) override {
        // Keeps the pointer, not a copy of the path, so the array must still exist when a test
        // looks through mvectorBadPaths.
        mvectorBadPaths.emplace_back(path, index);
    }
    uint32_t GetBackgroundSurface() const override { return mulBackground; }
    uint32_t GetViewSurface() const override { return mulView; }
    // All five outputs are written even when the result is false. Whether there is a view depends
    // on mulView alone, not on the size.
    bool GetView(float& x, float& y, float& width, float& height, float& zoom) const override {
        x = mfViewX;
        y = mfViewY;
        width = mfViewWidth;
        height = mfViewHeight;
        zoom = mfZoom;
        return mulView != 0;
    }

    bool mbNight = false;
    // Independent of mbNight: switching night on leaves the brightness at 0 until it is set too.
    uint8_t mubNightBrightness = 0;
    uint16_t muwShadowColour = 0x03FF;
    uint32_t mulTick = 0;
    // The level's elements (not owned), its background and view.
    std::vector<KRElement*> mvectorElements;
    uint32_t mulBackground = 0;
    // Zero means no view, and makes GetView return false.
    uint32_t mulView = 0;
    // The size starts at zero, so a program that sets mulView must also set the width and height
    // for GetView to describe an area that is not empty.
    float mfViewX = 0.0f, mfViewY = 0.0f, mfViewWidth = 0.0f, mfViewHeight = 0.0f, mfZoom = 1.0f;
    // The bad legs reported, in order.
    std::vector<std::pair<const QLArray<KRWaypoint*>*, uint16_t>> mvectorBadPaths;
};
