// The routing table of the skills: for each action code, the handlers
// that arming, clicks, long presses, drags and the right click reach.
#include "game/level/KREngine.h"
#include "game/level/KRaction.h"
#include "game/level/KRskillRoute.h"

namespace {
using enum KRskillRoute::Route;

// The firearms' clicks and long press count only while a quick action is
// recorded; their press fires.
constexpr uint16_t kColtRoutes =
    kClick | kDoubleClick | kClicksRecording | kLongPressDrag | kLongPressRecording | kFirearmPress;
constexpr uint16_t kGattlingRoutes = kClick | kClicksRecording | kFirearmPress | kEveryHeldFrame;
// A skill that acts on a target next to its character.
constexpr uint16_t kTargetRoutes = kClick | kDoubleClick | kLongPress;
// A skill whose double click only runs or does the same.
constexpr uint16_t kClickRoutes = kClick | kDoubleClick;
}  // namespace

// How a skill adds its handlers: declare them in KREngine.h beside the
// skill cancels (each takes the record and the map point and answers an
// int), define them in the skill family's file under commands/, and name
// them in the skill's row below. The row's routes say which clicks reach
// them; the shared steps of a handler (the target, the long press, the
// seek, launching and storing) are in KREngineSkillSteps.cpp.
const KRskillRoute KREngine::kSkillRoutes[KRskillRoute::kCount] = {
    /* 0 none: the plain clicks */ {},
    /* 1 Colt */
    {.preAction = &KREngine::ManageInputPreActionColt,
     .action = &KREngine::ManageInputActionColt,
     .drag = &KREngine::ManageInputActionColtDrag,
     .unAction = &KREngine::ManageInputUnActionColt,
     .routes = kColtRoutes},
    /* 2 */ {},
    /* 3 Hit */
    {.action = &KREngine::ManageInputActionHit, .unAction = &KREngine::ManageInputUnActionHit, .routes = kTargetRoutes},
    /* 4 */ {},
    /* 5 Watch */
    {.action = &KREngine::ManageInputActionWatch,
     .unAction = &KREngine::ManageInputUnActionWatch, .routes = kClickRoutes},
    /* 6 Dynamite */
    {.action = &KREngine::ManageInputActionDynamite, .unAction = &KREngine::ManageInputUnActionDynamite, .routes = kClick},
    /* 7 Knife */
    {.action = &KREngine::ManageInputActionKnife,
     .unAction = &KREngine::ManageInputUnActionKnife,
     .routes = kTargetRoutes},
    /* 8 Siesta */
    {.action = &KREngine::ManageInputActionSiesta, .unAction = &KREngine::ManageInputUnActionSiesta, .routes = kClick},
    /* 9 Heal */
    {.action = &KREngine::ManageInputActionHeal, .unAction = &KREngine::ManageInputUnActionHeal, .routes = kTargetRoutes},
    /* 10 Sniper */
    {.preAction = &KREngine::ManageInputPreActionSniper,
     .action = &KREngine::ManageInputActionSniper,
     .drag = &KREngine::ManageInputActionSniperDrag,
     .unAction = &KREngine::ManageInputUnActionSniper,
     .routes = kClickRoutes | kLongPressDrag | kLongPressRecording},
    /* 11 ScareCrow */
    {.action = &KREngine::ManageInputActionScareCrow,
     .unAction = &KREngine::ManageInputUnActionScareCrow, .routes = kClickRoutes},
    /* 12 Tequila */
    {.action = &KREngine::ManageInputActionTequila,
     .unAction = &KREngine::ManageInputUnActionTequila, .routes = kClickRoutes},
    /* 13 Snake */
    {.action = &KREngine::ManageInputActionSnake,
     .unAction = &KREngine::ManageInputUnActionSnake, .routes = kClickRoutes},
    /* 14 TNT */
    {.action = &KREngine::ManageInputActionTNT,
     .unAction = &KREngine::ManageInputUnActionTNT, .routes = kClickRoutes},
    /* 15 Flask */
    {.action = &KREngine::ManageInputActionFlask, .unAction = &KREngine::ManageInputUnActionFlask, .routes = kClick},
    /* 16 ThrowingKnife */
    {.preAction = &KREngine::ManageInputPreActionThrowingKnife,
     .action = &KREngine::ManageInputActionThrowingKnife,
     .unAction = &KREngine::ManageInputUnActionThrowingKnife,
     .routes = kTargetRoutes},
    /* 17 Tie */
    {.action = &KREngine::ManageInputActionTie, .unAction = &KREngine::ManageInputUnActionTie, .routes = kTargetRoutes},
    /* 18 Balloon */
    {.action = &KREngine::ManageInputActionBalloon, .unAction = &KREngine::ManageInputUnActionBalloon, .routes = kClick},
    /* 19 Mirror */
    {.preAction = &KREngine::ManageInputPreActionMirror,
     .action = &KREngine::ManageInputActionMirror,
     .drag = &KREngine::ManageInputActionMirrorDrag,
     .unAction = &KREngine::ManageInputUnActionMirror,
     .routes = kClick | kLongPressDrag},
    /* 20 Queen */
    {.action = &KREngine::ManageInputActionQueen, .unAction = &KREngine::ManageInputUnActionQueen, .routes = kClick},
    /* 21 Seducing */
    {.action = &KREngine::ManageInputActionSeducing,
     .unAction = &KREngine::ManageInputUnActionSeducing,
     .routes = kClick},
    /* 22 Kicking */
    {.action = &KREngine::ManageInputActionKicking,
     .unAction = &KREngine::ManageInputUnActionKicking,
     .routes = kTargetRoutes},
    /* 23 TurnHit */
    {.action = &KREngine::ManageInputActionTurnHit,
     .unAction = &KREngine::ManageInputUnActionTurnHit,
     .routes = kClickRoutes},
    /* 24 Stone */
    {.action = &KREngine::ManageInputActionStone,
     .drag = &KREngine::ManageInputActionStoneDrag,
     .unAction = &KREngine::ManageInputUnActionStone,
     .routes = kClick | kLongPressDrag},
    /* 25 Whistle */
    {.action = &KREngine::ManageInputActionWhistle,
     .unAction = &KREngine::ManageInputUnActionWhistle,
     .routes = kClick},
    /* 26 Lumina */
    {.action = &KREngine::ManageInputActionLumina, .unAction = &KREngine::ManageInputUnActionLumina, .routes = kClick},
    /* 27 Peanuts */
    {.action = &KREngine::ManageInputActionPeanuts, .unAction = &KREngine::ManageInputUnActionPeanuts, .routes = kClick},
    /* 28 Sorrel */
    {.action = &KREngine::ManageInputActionSorrel,
     .unAction = &KREngine::ManageInputUnActionSorrel,
     .routes = kClick | kLongPress},
    /* 29 Gattling */
    {.action = &KREngine::ManageInputActionGattling,
     .drag = &KREngine::ManageInputActionGattlingDrag,
     .unAction = &KREngine::ManageInputUnActionGattling,
     .routes = kGattlingRoutes},
    /* 30 Gattling */
    {.action = &KREngine::ManageInputActionGattling,
     .drag = &KREngine::ManageInputActionGattlingDrag,
     .unAction = &KREngine::ManageInputUnActionGattling,
     .routes = kGattlingRoutes},
};

const KRskillRoute& KREngine::SkillRoute(uint16_t action) const {
    // No skill is armed: the plain orders take the clicks.
    static const KRskillRoute kNone{};
    return action != KRactionNone && action < KRskillRoute::kCount ? mpSkillRoutes[action] : kNone;
}

int KREngine::CallSkillHandler(KRskillHandler handler, KRrawInput& input, const QLGeoPoint2D& point) {
    return handler != nullptr ? (this->*handler)(input, point) : 0;
}
