// Any element class made concrete for the engine's tick, camera and state
// tests: its focus answer and its tick's result are set by the test, and
// the lines it is made to say and the paths handed back to it are kept.
#pragma once

#include <cstdint>
#include <vector>

#include "game/level/KRElement.h"

class KRSequenceElement;

template <class Base>
class EngineTestActor : public Base {
public:
    EngineTestActor() = default;
    explicit EngineTestActor(uint32_t type) { this->mulType = type; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus mode) const override {
        return mbFocusable && (mFocusMode == 0 || mFocusMode == mode);
    }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override {
        ++mTicks;
        return mbStaysInPlay;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }

    bool mbFocusable = false;
    uint32_t mFocusMode = 0;  // 0: every mode
    bool mbStaysInPlay = true;
    int mTicks = 0;
};

// A character that keeps what it is made to say and the paths it gets.
template <class Character>
class EngineTestCharacter : public EngineTestActor<Character> {
public:
    void HeroSpeaking(uint16_t line, uint16_t, uint16_t) override { mLines.push_back(line); }
    void PostProcessPath(KRSequenceElement* element) override { mPaths.push_back(element); }
    std::vector<uint16_t> mLines;
    std::vector<KRSequenceElement*> mPaths;
};
