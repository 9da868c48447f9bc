// The engine's evaluation of one frame's input record: the squad's health
// for the display, the skill mode switched and checked, the pointer and
// its gauge chosen (with the sector under the cursor, which the skills
// place things on), and every click routed by the mode to the armed
// skill's handlers (KREngineSkillRoutes.cpp). The box selection and the
// input simulator join here with their classes.
#include <cmath>

#include "engine/QLListUnique.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRMinimap.h"
#include "game/level/KRSimulatorInterface.h"
#include "game/level/KRaction.h"
#include "game/level/KRpointer.h"
#include "game/level/KRskillRoute.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {


// The step runs from 0 to 6 and is added to KRpointerWatchStep0, so seven consecutive pointer
// numbers must exist from there on.
constexpr int16_t kWatchStepMax = 6;

// A second left click this close in time and place is a double click.
constexpr uint32_t kDoubleClickMilliseconds = 499;
// The limit applies to the larger of the two axis differences, so it is a square: 9 across and 9
// down still counts, although the points are almost 13 apart.
constexpr float kDoubleClickDistance = 10.0f;
// The left button held this long is a drag for the skills.
constexpr uint32_t kDragMilliseconds = 100;

// The throwing knife's gauge: 0 up to the near distance, 100 from the far
// one; both halved on shadow-zone levels.
constexpr float kGaugeNear = 230.6f;
// The gauge is full at 230.6 + 115.3 = 345.9, or at about 173 when halved.
constexpr float kGaugeSpan = 115.3f;
constexpr float kScreenYWeight = 1.33f;

constexpr uint16_t kIdleGaugeColour = 70;

// Focus modes the pointer step asks beside the named ones.
constexpr KRfocus kFocusActor = static_cast<KRfocus>(0);
constexpr KRfocus kFocusHeal = static_cast<KRfocus>(10);
constexpr KRfocus kFocusHealRecording = static_cast<KRfocus>(16);

// Lirae with her weapon drawn: her animal's clicks are plain ones.
constexpr uint32_t kStanceLiraeWeapon = 9;

// The valid and invalid pointers of each skill mode; 0 where the mode
// chooses otherwise.
struct KRskillPointers {
    int16_t valid;
    int16_t invalid;
};
// The mode number is the index, so the rows must stay in the order of the modes. SkillPointer does
// not check the range; ChoosePointer turns away numbers above KRactionGattling2 first.
constexpr KRskillPointers kSkillPointers[31] = {
    {0, 0},
    {KRpointerShoot, KRpointerShootNone},
    {0, 0},
    {KRpointerPunch, KRpointerPunchNone},
    {0, 0},
    {KRpointerWatch, KRpointerWatchNone},
    {KRpointerDynamite, KRpointerDynamiteNone},
    {KRpointerKnife, KRpointerKnifeNone},
    {KRpointerSkill, KRpointerArrow},
    {KRpointerHeal, KRpointerHealNone},
    {KRpointerRifle, KRpointerRifleNone},
    {KRpointerScareCrow, KRpointerScareCrowNone},
    {KRpointerTequila, KRpointerTequilaNone},
    {KRpointerSnake, KRpointerSnakeNone},
    {KRpointerKeg, KRpointerKegNone},
    {KRpointerFlask, KRpointerFlaskNone},
    {KRpointerThrowingKnife, KRpointerThrowingKnifeNone},
    {KRpointerTie, KRpointerTieNone},
    {KRpointerSkill, KRpointerSkill},
    {KRpointerMirror, KRpointerMirrorBlocked},
    {KRpointerCard, KRpointerCardNone},
    {KRpointerSkill, KRpointerArrow},
    {KRpointerKick, KRpointerKickNone},
    {KRpointerSkill, KRpointerSkill},
    {KRpointerStone, KRpointerStoneNone},
    {KRpointerSkill, KRpointerSkill},
    {KRpointerLumina, KRpointerLuminaNone},
    {KRpointerPeanuts, KRpointerPeanutsNone},
    {KRpointerAnimal, KRpointerAnimalNone},
    {KRpointerShoot, KRpointerShootNone},
    {KRpointerShoot, KRpointerShootNone},
};

uint16_t SkillPointer(uint16_t action, bool valid) {
    const KRskillPointers pointers = kSkillPointers[action];
    return static_cast<uint16_t>(valid ? pointers.valid : pointers.invalid);
}

// The throws whose preview object the mode sets, and its type.
int16_t PreviewTypeOf(uint16_t action) {
    // The answer -1 means that the mode has no preview object; callers test for it before setting
    // a type.
    switch (action) {
        case KRactionWatch: return 2;
        case KRactionDynamite: return 6;
        case KRactionFlask: return 9;
        case KRactionThrowingKnife: return 8;
        case KRactionBalloon: return 10;
        case KRactionQueen: return 4;
        case KRactionStone: return 15;
        case KRactionLumina: return 14;
        case KRactionPeanuts: return 13;
        default: return -1;
    }
}

// The watch and the throwing knife also have previews but are left out here, because
// LeaveActionMode and CheckActionAvailability handle them in branches of their own.
bool IsThrow(uint16_t action) {
    switch (action) {
        case KRactionDynamite:
        case KRactionFlask:
        case KRactionBalloon:
        case KRactionQueen:
        case KRactionStone:
        case KRactionLumina:
        case KRactionPeanuts: return true;
        default: return false;
    }
}

uint32_t SteadyMilliseconds() { return static_cast<uint32_t>(GetTickCountSUBST()); }

}  // namespace

// A clock installed in mpfnNow replaces the system tick count, so click and drag timing follows
// it. Both are cut to 32 bits of milliseconds.
uint32_t KREngine::InputNow() const {
    return mpfnNow != nullptr ? static_cast<uint32_t>(mpfnNow()) : SteadyMilliseconds();
}

// Engine and record are cleared together; if only one were, ChangeActionMode would see a
// difference and run its leave and enter steps. No cancel handler runs here, so a caller must
// first put away what the mode left open.
void KREngine::EndActionMode(KRrawInput& input) {
    muwCurrentAction = KRactionNone;
    input.muwAction = KRactionNone;
}

void KREngine::StopSelection(const KRrawInput& input) {
    // A suspended mode is only set aside for a while, so the characters go on with what they are
    // doing.
    if (input.mubSuspendAction) return;
    for (KRElementActorPC* character : mlistSelection)
        if (character != nullptr) character->Stop(8, false);
}

// Wraps a single command into an element and launches it at once; with no character or no manager,
// nothing is created.
void KREngine::LaunchQuickCommand(KRElementActorPC* character, uint32_t command) {
    if (character == nullptr || mpSequenceManager.get() == nullptr) return;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, static_cast<KRcommand>(command), character, 0, false, KRSequenceElement::kNoAnimation,
                             false);
    mpSequenceManager->LaunchSequenceElement(element);
}

// Cases that return leave the selection's present activity alone, while those that break end in
// StopSelection. ChangeActionMode calls this with the old mode before the new one is entered.
void KREngine::LeaveActionMode(KRrawInput& input, uint16_t action) {
    // These cancels disarm: a record of their own keeps them off this
    // frame's clicks and the mode being armed.
    KRrawInput blank;
    // Only the recording flag is carried over, because the cancel handlers may need to know
    // whether a quick action is being recorded.
    blank.mubRecording = input.mubRecording;
    switch (action) {
        case KRactionColt:
        case KRactionGattling:
        case KRactionGattling2:
            // The characters keep what they do.
            CallSkillHandler(SkillRoute(action).unAction, blank, mpointCursorPrevious);
            return;
        case KRactionSniper:
            LaunchQuickCommand(mpPellam, KRcommandLowerRifle);
            // The mode is already cleared here; ChangeActionMode writes the new one after
            // EnterActionMode.
            muwCurrentAction = KRactionNone;
            return;
        case KRactionMirror:
            LaunchQuickCommand(mpYsolde, KRcommandLowerMirror);
            muwCurrentAction = KRactionNone;
            return;
        case KRactionWatch:
            mbWatchAim = 0;
            input.mubWatchMode = 0;
            break;
        case KRactionThrowingKnife:
            CallSkillHandler(SkillRoute(action).unAction, blank, mpointCursorPrevious);
            mbPreviewShown = 0;
            mbWatchAim = 0;
            input.mubWatchMode = 0;
            break;
        default:
            // Other modes have nothing to put away. Arming a skill from no mode also lands here
            // with KRactionNone, so the selection is stopped then as well.
            if (IsThrow(action)) {
                mbPreviewShown = 0;
                mbWatchAim = 0;
                input.mubWatchMode = 0;
            }
            break;
    }
    StopSelection(input);
}

// Puts the throw preview back to its start for the current mode: hidden, no path, hover count at
// zero and the object type set anew. The watch also returns to step 1.
bool KREngine::PerformInitializeTrajectory() {
    mbPreviewShown = 0;
    mlHoverCounter = 0;
    mbHoverConsumed = 0;
    KRElementProjectile* preview = mpPreviewProjectile.get();
    if (preview != nullptr) preview->DeleteTrajectory();
    if (muwCurrentAction == KRactionWatch) {
        mbWatchAim = 0;
        mwWatchStep = 1;
    }
    const int16_t type = PreviewTypeOf(muwCurrentAction);
    if (type >= 0 && preview != nullptr) preview->SetObjectType(static_cast<uint16_t>(type));
    return true;
}

// While this runs muwCurrentAction does not hold the new mode yet, so everything here works from
// the argument.
void KREngine::EnterActionMode(KRrawInput& input, uint16_t action) {
    CallSkillHandler(SkillRoute(action).preAction, input, mpointCursorPrevious);
    const int16_t preview = PreviewTypeOf(action);
    if (preview >= 0 && mpPreviewProjectile.get() != nullptr)
        mpPreviewProjectile->SetObjectType(static_cast<uint16_t>(preview));
    if (action == KRactionWatch) {
        mbWatchAim = 0;
        mwWatchStep = 1;
    }
    // The stance changes only when Quintaro is the first one selected.
    if ((action == KRactionGattling || action == KRactionGattling2) && mpQuintaro != nullptr &&
        FirstSelected() == mpQuintaro)
        mpQuintaro->mulWeaponStance = KRElementActorPC::kStanceGattling;
}

// Each skill belongs to a fixed character, whoever is selected, and a missing character means no
// stock. Dynamite, for example, needs both a count above zero and the object itself. Flask and
// balloon draw on the same stock. Modes not listed need nothing and are available.
bool KREngine::HasSkillStock(uint16_t action) const {
    auto stock = [](KRElementActorPC* c, KRpersistentProperty p) { return c != nullptr && c->GetStock(p) > 0; };
    auto has = [](KRElementActorPC* c, KRskillItem item) { return c != nullptr && c->HasSkillObject(item); };
    auto carries = [](KRElementActorPC* c, KRskillItem item) { return c != nullptr && c->IsSkillItemCarried(item); };
    switch (action) {
        case KRactionWatch: return carries(mpBrannock, KRskillItemWatch) && has(mpBrannock, KRskillItemWatch);
        case KRactionDynamite: return stock(mpTobin, KRpropertyDynamite) && has(mpTobin, KRskillItemDynamite);
        case KRactionKnife: return carries(mpBrannock, KRskillItemKnife) && has(mpBrannock, KRskillItemKnife);
        case KRactionHeal: return stock(mpPellam, KRpropertyHeal);
        case KRactionScareCrow:
            return carries(mpPellam, KRskillItemScarecrow) && has(mpPellam, KRskillItemScarecrow);
        case KRactionTequila: return stock(mpQuintaro, KRpropertyTequila);
        case KRactionSnake: return carries(mpTobin, KRskillItemSnake);
        case KRactionTNT: return carries(mpTobin, KRskillItemTNT);
        case KRactionFlask:
        case KRactionBalloon: return stock(mpPellam, KRpropertyFlask) && has(mpPellam, KRskillItemFlask);
        case KRactionQueen: return stock(mpYsolde, KRpropertyCard) && has(mpYsolde, KRskillItemCard);
        case KRactionStone: return stock(mpQuintaro, KRpropertyStone) && has(mpQuintaro, KRskillItemStone);
        case KRactionLumina: return has(mpLirae, KRskillItemLumina) && stock(mpLirae, KRpropertyLumina);
        case KRactionPeanuts: return has(mpLirae, KRskillItemPeanut) && stock(mpLirae, KRpropertyPeanut);
        case KRactionSniper: return stock(mpPellam, KRpropertySniperBullets);
        case KRactionThrowingKnife:
            return carries(mpBrannock, KRskillItemKnife) && has(mpBrannock, KRskillItemKnife);
        default: return true;
    }
}

void KREngine::CheckActionAvailability(KRrawInput& input) {
    const uint16_t action = muwCurrentAction;
    // While recording, neither climbing nor an empty stock ends the mode.
    if (action == KRactionNone || input.mubRecording) return;
    if (StateIsClimbingOrInBuilding()) {
        EndActionMode(input);
        return;
    }
    if (HasSkillStock(action)) return;
    // EndActionMode only clears the mode numbers, so what the mode left open is put away first:
    // the rifle lowered, the knife cancelled, the watch aim dropped or the preview hidden.
    if (action == KRactionSniper) {
        LaunchQuickCommand(mpPellam, KRcommandLowerRifle);
    } else if (action == KRactionThrowingKnife) {
        CallSkillHandler(SkillRoute(action).unAction, input, mpointCursorPrevious);
    } else if (action == KRactionWatch) {
        mbWatchAim = 0;
        input.mubWatchMode = 0;
    } else if (IsThrow(action)) {
        mbPreviewShown = 0;
        // This stops the hover count until TrackCursorPoint sees the point move.
        mbHoverConsumed = 1;
    }
    EndActionMode(input);
}

void KREngine::KeepCursorSector(const QLGeoPoint2D& point) {
    // Both values are reset before the lookup, so a point outside every sector leaves -1 and layer
    // 0 instead of the last frame's sector. They are written together, because the layer belongs
    // to that sector.
    mwFocusedSector = -1;
    muwCursorLayer = 0;
    if (mpFastFindGrid == nullptr) return;
    KRSector* sector = nullptr;
    uint16_t layer = 0;
    const int16_t number = mpFastFindGrid->GetSectorScreen(point, sector, layer);
    if (number < 0 || sector == nullptr) return;
    mwFocusedSector = number;
    muwCursorLayer = layer;
}

// A door under the cursor counts as no ground, so nothing can be placed there.
bool KREngine::HasSectorUnderCursor() const {
    const KRSector* sector = mpFastFindGrid != nullptr && mwFocusedSector >= 0
                                 ? mpFastFindGrid->GetSector(static_cast<uint16_t>(mwFocusedSector))
                                 : nullptr;
    return sector != nullptr && (sector->mulType & KRsectorTypeDoor) == 0;
}

bool KREngine::IsCursorSectorUsable() const {
    if (!HasSectorUnderCursor()) return false;
    const KRSector* sector = mpFastFindGrid->GetSector(static_cast<uint16_t>(mwFocusedSector));
    // Lifts of kinds 2 and 4 are refused; other lifts count as usable ground. The grid and the
    // sector need no new null test, since HasSectorUnderCursor has just proved both.
    if ((sector->mulType & KRsectorTypeLift) != 0) {
        const auto* lift = dynamic_cast<const KRSectorLift*>(sector);
        if (lift != nullptr && (lift->mulLiftKind == 2 || lift->mulLiftKind == 4)) return false;
    }
    return true;
}

bool KREngine::IsOnPatchForKeg(const QLGeoPoint2D& point) const {
    const KRFastFindGrid* grid = mpFastFindGrid;
    if (grid == nullptr) return false;
    // Off the map no cell holds the cursor: the keg cannot go there.
    if (point.x < 0.0f || point.y < 0.0f) return false;
    // Cells are 64 units wide, so the point (130, 70) falls in cell (2, 1). Negative points had to
    // be refused before this, because the cast and the division round towards zero and would put
    // -10 in cell 0.
    const int32_t x = static_cast<int32_t>(point.x) / 64;
    const int32_t y = static_cast<int32_t>(point.y) / 64;
    if (x >= grid->muwWidthInBlocks || y >= grid->muwHeightInBlocks) return false;
    QLListUnique<KRSector*> patches;
    // The cell is looked up on the cursor's layer, so KeepCursorSector must have run for this
    // point; ChoosePointer calls it first.
    grid->GetSectors(patches, grid->BlockNumber(muwCursorLayer, x, y), KRsectorTypePatch);
    for (KRSector* sector : patches) {
        if (sector == nullptr || (sector->mulType & KRsectorTypeExtra) != 0) continue;
        // A cell's list holds sectors that only touch the cell, so the point is tested against the
        // bounding box and then against the shape itself.
        if (sector->mBoundingBox.IsInside_p(point) && sector->IsInside_p(point)) return true;
    }
    return false;
}

// The result stays within 0 and 100. At a distance of 288.25 on a normal level it is (288.25 -
// 230.6) * 100 / 115.3 = 50; with mbNight set, 144.125 gives the same.
uint16_t KREngine::KnifeGauge(const QLGeoPoint2D& aim) const {
    const KRElement* brannock = KRElementOf(mpBrannock);
    if (brannock == nullptr) return 0;
    const QLGeoPoint2D from = brannock->GetMapPoint();
    const float dx = aim.x - from.x;
    // Vertical distance weighs more: 100 units down the map count as 133.
    const float dy = (aim.y - from.y) * kScreenYWeight;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float scale = mbNight ? 0.5f : 1.0f;
    const float near = kGaugeNear * scale;
    const float span = kGaugeSpan * scale;
    if (d <= near) return 0;
    if (d >= near + span) return 100;
    return static_cast<uint16_t>((d - near) * 100.0f / span);
}

void KREngine::ChoosePointer(KRrawInput& input, const QLGeoPoint2D& point) {
    const uint16_t action = muwCurrentAction;
    // With no skill armed the pointer is left untouched. The upper limit also protects the table
    // lookup in SkillPointer.
    if (action == KRactionNone || action > KRactionGattling2) return;
    // The focus step looks at the ground only with no skill armed (or a
    // skill its character is at): the placements read it from here.
    KeepCursorSector(point);
    const bool recording = input.mubRecording != 0;
    // Most modes come down to one yes or no, which picks from the mode's own pair in the table.
    // Those needing more have a method of their own.
    auto choose = [&](bool valid) { muwMousePointer = SkillPointer(action, valid); };
    switch (action) {
        case KRactionColt:
        case KRactionGattling:
        case KRactionGattling2:
        case KRactionSniper: ChooseFirearmPointer(input, point); break;
        case KRactionHit:
        case KRactionKicking: {
            KRElement* victim = nullptr;
            choose(StateIsFocusableHit(point, &victim));
            KRElementActorNPC::MarkForDeathIfNPC(victim);
            break;
        }
        case KRactionWatch: ChooseWatchPointer(input, point); break;
        case KRactionDynamite:
        case KRactionFlask:
        case KRactionStone:
        case KRactionLumina: ChooseThrowPointer(input, point, action); break;
        case KRactionKnife: {
            KRElement* victim = nullptr;
            choose(StateIsFocusableKnifeStab(point, &victim));
            KRElementActorNPC::MarkForDeathIfNPC(victim);
            break;
        }
        case KRactionSiesta:
        case KRactionSeducing: ChooseSiestaOrSeductionPointer(action); break;
        case KRactionHeal:
            // While recording, a character found under either heal focus will do; otherwise only
            // the normal one counts.
            choose((recording && StateIsPCFocusable(point, kFocusHealRecording)) ||
                   StateIsPCFocusable(point, kFocusHeal));
            break;
        case KRactionScareCrow:
        case KRactionTequila:
        // These three need any sector that is not a door, lifts included, while the keg below
        // needs a patch.
        case KRactionSnake: choose(HasSectorUnderCursor()); break;
        case KRactionTNT: choose(IsOnPatchForKeg(point)); break;
        case KRactionThrowingKnife: ChooseThrowingKnifePointer(input, point); break;
        case KRactionTie: ChooseTiePointer(input, point); break;
        case KRactionBalloon:
            // Until its track is worked out the pointer stays as it was.
            if (recording || StateIsValidTrajectory(point, point)) choose(true);
            break;
        case KRactionQueen:
        case KRactionPeanuts: ChooseCardOrPeanutsPointer(input, point, action); break;
        case KRactionTurnHit:
        case KRactionWhistle: muwMousePointer = KRpointerSkill; break;
        case KRactionMirror: muwMousePointer = static_cast<uint16_t>(ReflectMirror(input, point)); break;
        case KRactionSorrel: ChooseSorrelPointer(point); break;
        default: break;
    }
}

void KREngine::ChooseWatchPointer(KRrawInput& input, const QLGeoPoint2D& point) {
    // While aiming, the wheel sets the step: from 1, two frames of forward give 3, and the pointer
    // is KRpointerWatchStep0 + 3. At 0 and 6 further turns do nothing.
    if (mbWatchAim) {
        input.mubWatchMode = 1;
        mbPreviewShown = 0;
        if (input.mubWheelForward && mwWatchStep < kWatchStepMax) ++mwWatchStep;
        if (input.mubWheelBack && mwWatchStep > 0) --mwWatchStep;
        muwMousePointer = static_cast<uint16_t>(KRpointerWatchStep0 + mwWatchStep);
    } else {
        input.mubWatchMode = 0;
        // The trajectory is worked out only when the sector is usable.
        muwMousePointer = SkillPointer(KRactionWatch, IsCursorSectorUsable() && StateIsValidTrajectory(point, point));
    }
}

void KREngine::ChooseThrowPointer(const KRrawInput& input, const QLGeoPoint2D& point, uint16_t action) {
    // In reach of a thrower standing still, with the path computed.
    const bool valid =
        input.mubRecording != 0 || (StateIsThrowInReach(point) && StateIsValidTrajectory(point, point));
    // The preview is only hidden here, never shown, so a throw that becomes invalid cannot leave
    // its old path on the screen. While recording, reach and path are not asked for, and every
    // point is valid.
    if (!valid) mbPreviewShown = 0;
    muwMousePointer = SkillPointer(action, valid);
    KRElementActorNPC* villain = nullptr;
    // Only the stone looks for a villain under the pointer; other throws mark nobody.
    if (valid && action == KRactionStone && StateIsNPCFocusableStone(point, &villain) && villain != nullptr)
        villain->MarkForDeath();
}

void KREngine::ChooseSiestaOrSeductionPointer(uint16_t action) {
    KRElementActorPC* who = action == KRactionSiesta ? mpQuintaro : mpYsolde;
    // Two consecutive commands mean that the skill is already running: 83 or 84 for Quintaro, 73
    // or 74 for Ysolde. The plain arrow then replaces the skill pointer. A missing character gives
    // command 0 and so the skill pointer.
    const uint32_t a = action == KRactionSiesta ? 83 : 73;
    const uint32_t command = who != nullptr ? static_cast<uint32_t>(who->GetCommand()) : 0;
    muwMousePointer = static_cast<uint16_t>(command == a || command == a + 1 ? KRpointerArrow : KRpointerSkill);
}

void KREngine::ChooseThrowingKnifePointer(const KRrawInput& input, const QLGeoPoint2D& point) {
    // In a recording the pointer only needs a villain it can focus. Brannock's motion, the path
    // and the gauge play no part, and the gauge keeps its last value.
    if (input.mubRecording != 0) {
        KRElementActorNPC* victim = nullptr;
        muwMousePointer = SkillPointer(KRactionThrowingKnife, StateIsNPCFocusable(point, KRfocusKnifeThrow, &victim));
        if (victim != nullptr) victim->MarkForDeath();
        return;
    }
    // The gauge measures to the target found, else to the cursor.
    KRElement* target = nullptr;
    bool unused = false;
    const KRElement* brannock = KRElementOf(mpBrannock);
    const bool still = brannock != nullptr && mpBrannock != nullptr && !mpBrannock->IsInMotion();
    // The tests run from left to right, and the target is searched for only after Brannock stands
    // still and the path is valid. If either fails, target stays null and the gauge measures to
    // the cursor.
    const bool valid = still && StateIsValidTrajectory(point, point) &&
                       StateIsFocusableKnifeThrow(point, unused, &target) && target != nullptr;
    if (!valid) mbPreviewShown = 0;
    muwMousePointer = SkillPointer(KRactionThrowingKnife, valid);
    if (valid) KRElementActorNPC::MarkForDeathIfNPC(target);
    muwThrowGauge = KnifeGauge(target != nullptr ? target->GetMapPoint() : point);
}

void KREngine::ChooseTiePointer(const KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorNPC* victim = nullptr;
    // A recording accepts any villain found by the plain actor focus, while a direct order goes
    // through the tie's own test.
    muwMousePointer = SkillPointer(KRactionTie, input.mubRecording != 0
                                                    ? StateIsNPCFocusable(point, kFocusActor, &victim)
                                                    : StateIsNPCFocusableTie(point, &victim));
    if (victim != nullptr) victim->MarkForDeath();
}

void KREngine::ChooseCardOrPeanutsPointer(const KRrawInput& input, const QLGeoPoint2D& point, uint16_t action) {
    const bool valid =
        IsCursorSectorUsable() &&
        (input.mubRecording != 0 || (StateIsThrowInReach(point) && StateIsValidTrajectory(point, point)));
    if (!valid) mbPreviewShown = 0;
    muwMousePointer = SkillPointer(action, valid);
}

void KREngine::ChooseSorrelPointer(const QLGeoPoint2D& point) {
    // With her animal at her side: something it may go for, and the
    // minimap marks the spot.
    KRMinimap* minimap = KRMinimap::mpMinimap;
    const bool with = mpLirae != nullptr && mpLirae->mbHasAnimal != 0 && mpLirae->mpAnimal != nullptr;
    const bool valid = with && FindFocusable(point, FirstSelected(), KRfocusMonkey) != nullptr;
    muwMousePointer = SkillPointer(KRactionSorrel, valid);
    // The pointer is already set, so a level without a minimap only goes without the mark.
    if (minimap == nullptr) return;
    if (valid) {
        // The change flag is raised only when the mark appears or moves, so a resting pointer does
        // not announce the same spot on every frame.
        if (minimap->mbTargetMark == 0 || minimap->mTargetPoint != point) minimap->mbTargetChanged = 1;
        minimap->mTargetPoint = point;
        minimap->mbTargetMark = 1;
    } else {
        minimap->mbTargetMark = 0;
    }
}

bool KREngine::IsLiraeWeaponDrawn() const {
    return mpLirae != nullptr && mpLirae->mulWeaponStance == kStanceLiraeWeapon;
}

void KREngine::DispatchLeftClick(KRrawInput& input, const QLGeoPoint2D& point, bool doubleClick) {
    const uint16_t action = muwCurrentAction;
    if (action == KRactionNone) {
        if (doubleClick) ManageInputProcessLeftDoubleClick(input, point);
        else ManageInputProcessLeftSimpleClick(input, point);
        return;
    }
    const KRskillRoute& route = SkillRoute(action);
    // The route decides whether the mode answers this kind of click at all; a mode without the bit
    // drops it silently.
    if ((route.routes & (doubleClick ? KRskillRoute::kDoubleClick : KRskillRoute::kClick)) == 0) return;
    if ((route.routes & KRskillRoute::kClicksRecording) != 0 && !input.mubRecording) return;
    // With her weapon drawn the click is treated as a simple one, even when it was a double click.
    if (action == KRactionSorrel && IsLiraeWeaponDrawn()) {
        ManageInputProcessLeftSimpleClick(input, point);
        return;
    }
    const bool firearm = (route.routes & KRskillRoute::kFirearmPress) != 0;
    // Modes marked as firearm presses share the Colt's action handler instead of the one in their
    // own route.
    CallSkillHandler(firearm ? SkillRoute(KRactionColt).action : route.action, input, point);
}

void KREngine::DispatchHeld(KRrawInput& input, const QLGeoPoint2D& point, uint32_t now) {
    const uint16_t action = muwCurrentAction;
    const KRskillRoute& route = SkillRoute(action);
    const bool recording = input.mubRecording != 0;
    bool gattlingFired = false;
    // The held bit was missing on the frame before, so this is the first frame of the press: the
    // timer starts and the drag state is cleared. This relies on muwPreviousClicks being stored at
    // the end of each evaluation.
    if ((muwPreviousClicks & KRrawInput::kClickLeftHeld) == 0) {
        mulDragStart = now;
        mbDragFired = 0;
        mpDragTarget = nullptr;
        if ((route.routes & KRskillRoute::kFirearmPress) != 0) {
            // A recorded press goes to the Colt's drag handler. A direct one fires both the Colt's
            // and the Gattling's action, and the flag keeps the block below from firing a second
            // time on this frame.
            if (recording) {
                CallSkillHandler(SkillRoute(KRactionColt).drag, input, point);
                mpDragTarget = nullptr;
            } else {
                CallSkillHandler(SkillRoute(KRactionColt).action, input, point);
                CallSkillHandler(SkillRoute(KRactionGattling).action, input, point);
                gattlingFired = true;
            }
        }
    }
    if ((route.routes & KRskillRoute::kEveryHeldFrame) != 0) {
        // One burst a frame: the press has fired this frame's.
        if (recording) CallSkillHandler(route.drag, input, point);
        else if (!gattlingFired) CallSkillHandler(route.action, input, point);
        // These modes act on each held frame and never reach the long-press timing below.
        return;
    }
    // Exactly 100 milliseconds is still a click; from 101 on the handler is called on each further
    // held frame.
    if (now - mulDragStart <= kDragMilliseconds) return;
    const bool toDrag = (route.routes & KRskillRoute::kLongPressDrag) != 0;
    if (!toDrag && (route.routes & KRskillRoute::kLongPress) == 0) return;
    if ((route.routes & KRskillRoute::kLongPressRecording) != 0 && !recording) return;
    if (action == KRactionSorrel && IsLiraeWeaponDrawn()) return;
    CallSkillHandler(toDrag ? route.drag : route.action, input, point);
}

void KREngine::DispatchRightClick(KRrawInput& input, const QLGeoPoint2D& point) {
    // With a skill armed, the right button calls the same cancel handler that LeaveActionMode uses
    // for some modes, but with the real record.
    if (muwCurrentAction == KRactionNone) ManageInputProcessRightClick(input, point);
    else CallSkillHandler(SkillRoute(muwCurrentAction).unAction, input, point);
}

// On success the state is taken back to the first click, whose handler may have ended the mode or
// the recording. A first click at (100, 50) and a second at (106, 57) 400 milliseconds later
// differ by at most 7, so the double click acts at (100, 50). On failure nothing is changed.
bool KREngine::TakeDoubleClick(KRrawInput& input, QLGeoPoint2D& point, uint32_t now) {
    if (!mbClickPending) return false;
    const float dx = std::fabs(point.x - mpointPendingClick.x);
    const float dy = std::fabs(point.y - mpointPendingClick.y);
    if (std::fmax(dx, dy) >= kDoubleClickDistance || now - mulPendingClickTime > kDoubleClickMilliseconds)
        return false;
    // The pair is used up, so a third quick click begins a new one.
    mbClickPending = 0;
    // DispatchClicks reads these bits again further down, which is how the second click reaches
    // the double-click branch there.
    input.muwClicks = KRrawInput::kClickLeftDouble;
    if (mbPendingClickRecording) input.mubRecording = 1;
    muwCurrentAction = muwPendingClickAction;
    point = mpointPendingClick;
    return true;
}

void KREngine::DispatchClicks(KRrawInput& input, QLGeoPoint2D& point, uint32_t now) {
    // The focus is updated first, so the box, teleport and click handlers below work with what is
    // under the pointer now.
    ManageInputMouseFocus(input, point);
    // Boxes are dragged with no skill armed, in the siesta and seduction
    // modes, and in Lirae's animal mode while the animal is away; a box
    // being dragged takes the input from the teleport and the clicks.
    const uint16_t action = muwCurrentAction;
    const bool animalAway =
        mpLirae == nullptr || !KRElementActorPCInterfaceOf(mpLirae)->IsSkillItemCarried(KRskillItemAnimal);
    if (!mbNoDrag && (action == KRactionNone || action == KRactionSiesta || action == KRactionSeducing ||
                      (action == KRactionSorrel && animalAway))) {
        // A box in progress takes the whole frame: held buttons and clicks are not looked at.
        if (mbMultiSelectAllowed && ManageInputMultiSelect(input, point)) return;
        if (ManageInputMultiUnSelect(input, point)) return;
    }
    if (ManageInputProcessTeleport(input, point)) return;

    if (!mbNoDrag && (input.muwClicks & KRrawInput::kClickLeftHeld) != 0) DispatchHeld(input, point, now);

    bool doubleClick = false;
    if ((input.muwClicks & KRrawInput::kClickLeft) != 0) {
        // One click is thrown away, and that also allows dragging again. The flag is spent, so the
        // next click counts as usual.
        if (mbSwallowClick) {
            mbSwallowClick = 0;
            mbNoDrag = 0;
            return;
        }
        if (TakeDoubleClick(input, point, now)) {
            doubleClick = true;
        } else {
            // The state is saved before the handler runs, because the handler may change the mode
            // or the recording flag and TakeDoubleClick has to restore what held at the time of
            // the click.
            mbPendingClickRecording = input.mubRecording;
            muwPendingClickAction = muwCurrentAction;
            mpointPendingClick = point;
            mulPendingClickTime = now;
            DispatchLeftClick(input, point, false);
            mbClickPending = 1;
        }
    }
    if ((input.muwClicks & (KRrawInput::kClickRight | KRrawInput::kClickRightDouble)) != 0)
        DispatchRightClick(input, point);
    if ((input.muwClicks & KRrawInput::kClickLeftDouble) != 0) {
        // Here the record itself reported a double click. TakeDoubleClick is called only to
        // restore the first click's state; its answer is ignored, and the click is handled as
        // double either way.
        if (!doubleClick) {
            if (mbSwallowClick) {
                mbSwallowClick = 0;
                mbNoDrag = 0;
                return;
            }
            TakeDoubleClick(input, point, now);
        }
        DispatchLeftClick(input, point, true);
    }
}

// The order matters: requests and suspension settle the mode, a change of mode is carried out,
// then the pointer is chosen and the clicks are dispatched, and the results are written back at
// the end. False means that the user is locked out and no input was handled.
bool KREngine::PerformEvaluateInput(KRrawInput& input) {
    // The simulator plays before the real input is read.
    if (gGlobalOptions.mbSimulate)
        if (KRSimulatorInterface* simulator = KRSimulatorInterface::GetRunning())
            simulator->SimulateForPerformEvaluateInput(input);
    // mbRecording still holds the last frame's flag, so this catches the frame on which a
    // recording begins. It has to come before KeepRecordingFlag updates it.
    if (!mbRecording && input.mubRecording) mbSwallowClick = mbNoDrag = 0;
    const uint32_t now = InputNow();
    // Done before the lock is tested, so the health display stays current while the user is locked
    // out.
    PerformUpdateCharacterLife(input);

    if (mbUserLocked) {
        input.mwPointer = static_cast<int16_t>(muwMousePointer);
        mbPreviewShown = 0;
        return false;
    }

    TakeActionRequests(input);
    ApplySuspension(input);
    KeepRecordingFlag(input);
    // TakeActionRequests and ApplySuspension may both have altered the wanted mode, so the
    // comparison has to follow them.
    if (input.muwAction != muwCurrentAction) ChangeActionMode(input);
    ApplyFrameToggles(input);
    UpdateMultiSelectPermission(input);
    QLGeoPoint2D point = TrackCursorPoint(input);

    // Stored before ChoosePointerAndDispatch runs, so it does not include the pointer chosen later
    // in this frame.
    input.mwPointer = static_cast<int16_t>(muwMousePointer);
    CheckActionAvailability(input);

    ChoosePointerAndDispatch(input, point, now);

    ManageInputView(input, point);
    PerformOrientation(input, point);

    WriteSelectionBits(input);
    WriteGauge(input);

    // These are stored last, because TrackCursorPoint and DispatchHeld compare against them to
    // notice movement and the start of a press.
    mpointCursorPrevious = point;
    mpointCursorPrevious2 = point;
    muwPreviousClicks = input.muwClicks;
    // During a suspension the record gets back the mode that was set aside. With the Colt armed,
    // the engine runs with no mode, the record still says Colt, and the first frame without
    // suspension sees the difference and arms it again.
    input.muwAction = input.mubSuspendAction ? muwSavedAction : muwCurrentAction;
    return true;
}

void KREngine::TakeActionRequests(KRrawInput& input) {
    // Each request is used once. The cancel comes after the takeover, so it wins when both are
    // set, and the check then looks at the mode that remains.
    if (mbTakeActionRequest) {
        mbTakeActionRequest = 0;
        muwCurrentAction = input.muwAction;
    }
    if (mbCancelActionRequest) {
        mbCancelActionRequest = 0;
        EndActionMode(input);
        input.mubOverDisplay = 0;
    }
    if (mbCheckActionRequest) {
        mbCheckActionRequest = 0;
        if (!StateIsActionOk(muwCurrentAction)) EndActionMode(input);
    }
}

void KREngine::ApplySuspension(KRrawInput& input) {
    if (input.mubSuspendAction) {
        // The wanted mode is kept aside and the record is cleared, which lets the normal change of
        // mode put the skill away.
        muwSavedAction = input.muwAction;
        input.muwAction = KRactionNone;
        mbPreviewShown = 0;
    } else if (mbSuspendHeld && StateIsClimbingOrInBuilding()) {
        // This is the first frame after a suspension. If the selection is now climbing or inside a
        // building, the mode is dropped instead of being armed again.
        EndActionMode(input);
        input.mubOverDisplay = 0;
    }
    mbSuspendHeld = input.mubSuspendAction;
}

void KREngine::KeepRecordingFlag(const KRrawInput& input) {
    if (input.mubRecording && !mbRecording && mpBrannock != nullptr && FirstSelected() == mpBrannock)
        mpBrannock->ResetNumberOfQuickActionShots();
    // Stored after the test above, which needs the old value to see that a recording has just
    // begun.
    mbRecording = input.mubRecording;
}

void KREngine::ChangeActionMode(KRrawInput& input) {
    DeleteJumpTrajectory();
    mpJumpPreviewCharacter = nullptr;
    mpJumpPreviewHorse = nullptr;
    mbPreviewShown = 0;
    // The old mode's throw path goes with it.
    if (KRElementProjectile* preview = mpPreviewProjectile.get()) preview->DeleteTrajectory();
    if (input.muwAction != KRactionNone) {
        // The last mode's patch and sector are forgotten when a skill is armed; KeepCursorSector
        // looks the sector up again.
        mpFocusedPatch = nullptr;
        mwFocusedSector = -1;
    }
    // Leaving reads the old mode, entering reads the new one, and only then is the new one stored.
    // Storing it earlier would lose the mode to be left, and LeaveActionMode clears the field for
    // the rifle and the mirror.
    LeaveActionMode(input, muwCurrentAction);
    EnterActionMode(input, input.muwAction);
    muwCurrentAction = input.muwAction;
}

void KREngine::ApplyFrameToggles(KRrawInput& input) {
    // The area lasts for one frame only, so it must be set again by whatever still wants it.
    input.mpBlurArea = nullptr;
    if (input.mubDebugToggle) KRArtificialIntelligence::mbDebugDisplay = !KRArtificialIntelligence::mbDebugDisplay;
    if (input.mubReload) {
        PerformReloadWeapon(input);
        input.mubReload = 0;
    }
}

void KREngine::UpdateMultiSelectPermission(const KRrawInput& input) {
    const uint16_t action = muwCurrentAction;
    // Permission is given only while no button is down, so a press begun in another mode cannot
    // turn into a box. The throwing knife takes it away; other modes leave it as it was.
    if ((action == KRactionNone || action == KRactionSiesta || action == KRactionSeducing ||
         action == KRactionSorrel) &&
        input.muwClicks == 0)
        mbMultiSelectAllowed = 1;
    else if (action == KRactionThrowingKnife)
        mbMultiSelectAllowed = 0;
}

QLGeoPoint2D KREngine::TrackCursorPoint(const KRrawInput& input) {
    // Cursor pixels shrink or grow with the zoom: with the view at (500, 300), the cursor at (200,
    // 100) and a zoom of 2, the map point is (600, 350).
    QLGeoPoint2D point(mpointView.x + input.mCursor.x / mfZoom, mpointView.y + input.mCursor.y / mfZoom);
    // Map points are compared, so scrolling under a still mouse also starts the hover count again.
    if (point.x != mpointCursorPrevious.x || point.y != mpointCursorPrevious.y) {
        mbHoverConsumed = 0;
        mlHoverCounter = 0;
    } else if (!mbHoverConsumed) {
        ++mlHoverCounter;
    }
    return point;
}

void KREngine::ChoosePointerAndDispatch(KRrawInput& input, QLGeoPoint2D& point, uint32_t now) {
    if (input.mubOverDisplay) {
        // Over the display the arrow is shown and the map gets neither focus nor clicks.
        muwMousePointer = KRpointerArrow;
        return;
    }
    ChoosePointer(input, point);
    // The rubber band is drawn only on the frames a box is dragged.
    mbMultiSelectShown = 0;
    // In the view and follow modes the pointer is still chosen, but clicks do nothing here.
    if (input.mubViewMode || input.mubFollowMode) return;
    if (mlistSelection.Count() > 0) {
        DispatchClicks(input, point, now);
    } else {
        // With nobody selected there is no skill to serve, so only the focus, a selection box and
        // a first click on something are handled.
        ManageInputMouseFocus(input, point);
        if (mbMultiSelectAllowed) ManageInputMultiSelect(input, point);
        ManageInputProcessLeftVirginClick(input, point);
    }
}

void KREngine::WriteSelectionBits(KRrawInput& input) {
    // The bits are rebuilt from the selection on every frame: Brannock and Tobin together give 1 +
    // 4 = 5. Lirae has 64, and 32 is not set here.
    muwSelectionBits = 0;
    for (KRElementActorPC* character : mlistSelection) {
        if (character == mpBrannock) muwSelectionBits |= 1;
        else if (character == mpPellam) muwSelectionBits |= 2;
        else if (character == mpTobin) muwSelectionBits |= 4;
        else if (character == mpYsolde) muwSelectionBits |= 8;
        else if (character == mpQuintaro) muwSelectionBits |= 16;
        else if (character == mpLirae) muwSelectionBits |= 64;
    }
    input.muwSelection = muwSelectionBits;
}

void KREngine::WriteGauge(KRrawInput& input) {
    switch (muwMousePointer) {
        case KRpointerThrowingKnife:
        case KRpointerThrowingKnifeNone:
            // The limit also keeps the colour formula below from going negative.
            if (muwThrowGauge > 100) muwThrowGauge = 100;
            [[fallthrough]];
        case KRpointerShoot:
        case KRpointerShootNone:
        case KRpointerShootRolling: {
            const uint16_t gauge = muwThrowGauge;
            input.muwGauge = gauge;
            // The colour falls as the gauge rises, and the mask keeps only the top five bits: 0
            // gives 0xF800, 50 gives 0x7C00 cut to 0x7800, and 100 gives 0.
            input.muwGaugeColour = static_cast<uint16_t>((100 - gauge) * 0xF800 / 100 & 0xF800);
            break;
        }
        default:
            input.muwGaugeColour = kIdleGaugeColour;
            input.muwGauge = static_cast<uint16_t>(mwIdleGauge);
            break;
    }
}

void KREngine::PerformUpdateCharacterLife(KRrawInput& input) {
    // Health and heat in the display's order; out of play in the
    // characters' own numbering.
    KRElementActorPC* const characters[6] = {mpBrannock, mpPellam, mpTobin, mpYsolde, mpQuintaro, mpLirae};
    for (int i = 0; i < 6; ++i) {
        KRElementActorPC* character = characters[i];
        if (character == nullptr) continue;
        const int16_t health = character->mswLifePoints;
        // Life points may fall below zero; the display gets 0 then.
        input.mawHealth[i] = health < 0 ? 0 : health;
        input.mauwWeaponHeat[i] = character->GetWeaponHeat();
        const uint16_t number = character->MyNumberIs();
        const bool inPlay = character->mbInPlay != 0;
        if (number < 6) input.maubOutOfPlay[number] = inPlay ? 0 : 1;
        if (inPlay) continue;
        // A character out of play leaves the selection before this frame's input is handled. The
        // walk goes backwards so that deleting an entry does not shift the ones still to be looked
        // at.
        for (int j = mlistSelection.Count() - 1; j >= 0; --j)
            if (mlistSelection[j] == character) mlistSelection.Delete(j);
    }
}

// One such character is enough for the whole selection; an empty selection answers false.
bool KREngine::StateIsClimbingOrInBuilding() const {
    for (KRElementActorPC* character : mlistSelection)
        if (StateIsClimbingOrInBuilding(character)) return true;
    return false;
}
