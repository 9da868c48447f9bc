// The engine tick of 1,000 plain elements that BM_EngineTick measures, and
// that the AI benchmarks read their figures beside: its elements, its mean
// tick in processor time, and a still standing row for the NPCs added.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/objects/KRElementMobile.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"
#include "geometry/QLGeoBoundingBox2D.h"

// A test actor for the tick: a walker moves its map point and its depth a
// little every tick, so the sort has work; the others stand still.
class TickActor : public KRElementActor {
public:
    explicit TickActor(bool walking) : mbWalking(walking) { mulType = KRelementTypeHuman; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override {
        if (mbWalking) {
            mpSprite->mPositionMap.y += mfStep;
            mpSprite->mfDisplayOrder = mpSprite->mPositionMap.y;
            if (mpSprite->mPositionMap.y > 2900.0f || mpSprite->mPositionMap.y < 100.0f) mfStep = -mfStep;
        }
        return true;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    bool mbWalking;
    float mfStep = 1.5f;
};

// A static element: it never moves.
class StillElement : public TickActor {
public:
    StillElement() : TickActor(false) { mulType = KRelementTypeElement; }
};

// The tick's 1,000 elements: half test actors (a tenth of all elements
// walking), half static elements, two carts among them.
inline void AddTickElements(KREngine& engine) {
    engine.mvViewSize = QLGeoVector2D(1024.0f, 768.0f);
    engine.mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
    for (int i = 0; i < 1000; ++i) {
        KRElement* element = nullptr;
        if (i == 300 || i == 700) {
            auto* cart = new KRElementMobile;
            cart->mSectorMoving.mBoundingBox = QLGeoBoundingBox2D(0, 0, 10, 10);
            element = cart;
        } else if (i % 2 == 0) {
            element = new TickActor(i % 10 == 0);
        } else {
            element = new StillElement;
        }
        element->mpSprite->mPositionMap = QLGeoPoint2D(static_cast<float>((i * 37) % 4000), static_cast<float>((i * 53) % 3000));
        element->mpSprite->mfDisplayOrder = element->mpSprite->mPositionMap.y;
        engine.marrayElements.InsertLast(element);
    }
}

// This thread's processor time in milliseconds: on a shared machine the
// wall clock counts the others' work too.
inline double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One row of one frame for the animation in each of the 16 directions, the
// frame shown duration + 1 ticks and moving step units.
inline void AddRowsOfAnimation(KRSprite& sprite, uint32_t animation, uint16_t duration, uint16_t step) {
    sprite.marrayRowOfAnimation[animation] = static_cast<uint16_t>(sprite.marrayRows.Count());
    for (int direction = 0; direction < 16; ++direction) {
        auto* row = new KRspriteScript;
        row->Resize(1);
        row->marrayFrameIDs[0] = 0;
        row->marrayDurations[0] = duration;
        row->marraySteps[0] = step;
        row->ComputeAverageSpeed();
        sprite.marrayRows.InsertLast(row);
    }
}

// One still row for standing (animation 0, or another on the spot) in each
// of the 16 directions.
inline void AddStandingRows(KRSprite& sprite, uint32_t animation = 0) { AddRowsOfAnimation(sprite, animation, 4, 0); }

// One tick of BM_EngineTick's 1,000 elements in processor time, the mean
// of 200: the reference the AI ticks are read beside.
inline double PlainTickMilliseconds() {
    constexpr int kReferenceTicks = 200;
    KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
    AddTickElements(engine);
    const double start = ThreadMilliseconds();
    for (int i = 0; i < kReferenceTicks; ++i) benchmark::DoNotOptimize(engine.PerformHourglass());
    return (ThreadMilliseconds() - start) / kReferenceTicks;
}

// The AI tick benchmarks' frame: while it lives the engines made get their
// sequence manager and the script's events are off, so the tick's own work
// is measured.
class TickBenchFrame {
public:
    TickBenchFrame() : mubScriptOption(gGlobalOptions.mbScriptOption) {
        KRManagerFactory::UnregisterAll();
        KRSequenceManager::RegisterEngineCreator();
        gGlobalOptions.mbScriptOption = 0;
    }
    TickBenchFrame(const TickBenchFrame&) = delete;
    TickBenchFrame& operator=(const TickBenchFrame&) = delete;
    ~TickBenchFrame() {
        gGlobalOptions.mbScriptOption = mubScriptOption;
        KRManagerFactory::UnregisterAll();
    }

private:
    uint8_t mubScriptOption;
};
