// What a played test does inside a level as a player does it: the view on
// a map point and the pointer on it, a click, a character's portrait, a
// skill's key; and waits bounded in level frames.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "PlayedGameTest.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementObject.h"
#include "game/session/KRGame.h"
#include "game/sprite/KRSprite.h"

namespace played {

inline bool Speaking() {
    const KRDialogue* dialogue = KRDialogue::mpDialogue;
    return dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0);
}

// The player has the level: no cut-scene, nobody locked out, nothing said.
inline bool PlayerHasControl(bool intro) {
    const KREngine* engine = KREngine::mpEngine;
    return engine != nullptr && engine->mbUserLocked == 0 && engine->mbCutScene == 0 && !Speaking() &&
           (!intro || engine->mbCutSceneEnded != 0);
}

// The view centred on a map point, then the cursor on it.
inline void AimAt(const QLGeoPoint2D& map) {
    KREngine::mpEngine->StateCenterOn(map);
    PointAtScreen(ScreenOf(map));
}

inline void LeftClick() {
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
}

// A character's portrait on the display, clicked.
inline void Select(QLWidgetRadioButton<KRUIRendererCustom> KRGame::*portrait) {
    const QLGeoPoint2D at = (KRGame::mpInstance->*portrait).mboxWidget.GetCenter();
    PointAtScreen(at);
    LeftClick();
}

// The key of the display's skill button (0 to 4).
inline SDL_Scancode SkillKey(uint16_t skill) { return KeyOfSlot(static_cast<uint16_t>(6 + skill)); }

// An element made in play (copied from a template) still in the air.
inline bool ThrownInFlight() {
    for (const KRElement* element : KREngine::mpEngine->marrayElements) {
        const auto* object = dynamic_cast<const KRElementObject*>(element);
        if (object != nullptr && object->mpTemplate != nullptr && object->mbInPlay != 0 &&
            object->mpSprite->mPosition3D.z > 4.0f)
            return true;
    }
    return false;
}

// Waits until `done` holds, at most `frames` level frames (then the step
// is taken and what follows tells).
inline Step Until(const std::string& what, int frames, std::function<bool()> done, std::function<void()> act = {}) {
    auto start = std::make_shared<int>(-1);
    return {what,
            [start, frames, done = std::move(done)](const Frame& f) {
                if (!f.inLevel || f.sign == kConfirmation) return false;
                if (*start < 0) *start = f.levelFrames;
                return done() || f.levelFrames - *start >= frames;
            },
            [act = std::move(act)] {
                if (act) act();
            }};
}

}  // namespace played
