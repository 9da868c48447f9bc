// The gunpowder trail Tobin lays and lights, one per level engine. So far
// the trail's sprite and pictures; the marks, the flame, the drawing and
// the saved part come with the trail.
#pragma once

#include <cstdint>

#include "game/level/KRPowderMarkInterface.h"

class KRElementObject;
class KRFrameHolder;
class KRSprite;
class QLDrawManager;

class KRPowderMark : public KRPowderMarkInterface {
public:
    static constexpr unsigned kCollection = 82;
    static constexpr uint32_t kNoSurface = 0xFFFFFFFF;

    // The trail of the running level; null outside one.
    static KRPowderMark* mpPowderMark;

    KRPowderMark();
    ~KRPowderMark() override;
    KRPowderMark(const KRPowderMark&) = delete;
    KRPowderMark& operator=(const KRPowderMark&) = delete;

    // The marks' row (collection 82: live, then three burning frames), a
    // drawing surface of its largest frame, a box and a hot spot centred
    // on the mark's point. 0.
    int LoadFromResource(QLResourceManager* resources) override;

    // Lets the level engine make its trail.
    static void RegisterEngineCreator();

    KRSprite* mpSprite;
    uint32_t mulDrawSurface = kNoSurface;
    QLDrawManager* mpDrawManager;
    KRFrameHolder* mpFrameHolder;
    // The explosive the trail leads to; none once it exploded. Not owned.
    KRElementObject* mpSourceObject = nullptr;
};
