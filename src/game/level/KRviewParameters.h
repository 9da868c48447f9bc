// An NPC's view cone as its sight keeps it: the status that moves the
// view, the scan and sway, the cone's edges and radius, the view target.
// A plain record of 140 bytes in a save, written field by field at fixed
// offsets. The engine keeps one for the free cone, the NPCs two each; it
// lies here, the highest folder that both npc/ and viewcone/ may include.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

class KRElement;

struct KRviewParameters {
    static constexpr uint32_t kSize = 140;

    int32_t mslAlertStatus = 0;  // the displayed alert status
    uint8_t mubViewStatus = 2;
    uint8_t mbStatusChanged = 1;
    uint16_t muwIntensity = 154;
    float mfScanAmplitude = 0.8f;
    float mfScanPhase = 0.0f;
    float mfScanSpeed = 0.03927f;
    float mfTurnSpeed = 0.19635f;
    float mfViewOffset = 0.0f;
    float mfHalfAngleFactor = 0.5f;
    float mfTargetHalfAngleFactor = 0.5f;
    float mfHalfAngleStep = 0.1f;
    uint8_t mbHalfAngleAnimating = 0;
    float mfSwayPhase = 0.0f;
    float mfSwaySpeed = 1.4f;
    uint8_t mubSpare = 0;
    float mfSwayAmplitude = 0.15f;
    QLGeoVector2D mViewDirection{0.0f, 0.0f};
    QLGeoVector2D mFirstEdge{0.0f, 0.0f};
    QLGeoVector2D mSecondEdge{0.0f, 0.0f};
    QLGeoPoint2D mTargetPoint{0.0f, 0.0f};
    KRElement* mpTargetElement = nullptr;  // not owned
    uint16_t muwConeRadius = 0;
    uint16_t muwRadius = 0;
    uint16_t muwOpening = 1000;
    int16_t mswFadeStep = 10;
    float mfRadiusFactor = 1.0f;
    float mfHalfAngle = 0.0f;
    uint16_t muwMaxRadius = 0;
    float mfHalfAngleMultiplier = 1.0f;
    float mfDrunkennessPhases[4] = {};
    uint8_t mbSnipering = 0;

    // The defaults, the three radii the standard one.
    void Reset(uint16_t standardRadius) {
        *this = KRviewParameters();
        muwConeRadius = muwRadius = muwMaxRadius = standardRadius;
    }
};
