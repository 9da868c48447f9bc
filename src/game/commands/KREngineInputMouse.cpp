// The plain clicks, the mouse focus and the view modes.
#include "game/level/KREngine.h"

bool KREngine::ManageInputMouseFocus(KRrawInput&, const QLGeoPoint2D&) { return false; }
bool KREngine::ManageInputProcessLeftVirginClick(KRrawInput&, const QLGeoPoint2D&) { return false; }
bool KREngine::ManageInputProcessLeftSimpleClick(KRrawInput&, const QLGeoPoint2D&) { return false; }
bool KREngine::ManageInputProcessLeftDoubleClick(KRrawInput&, const QLGeoPoint2D&) { return false; }
bool KREngine::ManageInputProcessRightClick(KRrawInput&, const QLGeoPoint2D&) { return false; }
bool KREngine::ManageInputProcessTeleport(KRrawInput&, const QLGeoPoint2D&) { return false; }
bool KREngine::ManageInputView(KRrawInput&, const QLGeoPoint2D&) { return false; }
bool KREngine::PerformOrientation(KRrawInput&, const QLGeoPoint2D&) { return false; }
