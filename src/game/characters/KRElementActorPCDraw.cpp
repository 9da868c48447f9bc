// How a player character is drawn and answers the mouse: the sprite with
// its roll preview and teleport afterimage, the selection fade and outline,
// the cursor it asks for, which mouse modes may pick it, and another squad
// member ordered onto it (healed by Pellam, picked up by the carriers).
#include <cstdint>

#include "engine/QLDrawManager.h"
#include "game/KRcommand.h"
#include "game/KRheroRemark.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "engine/QLDisBox2D.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRpointer.h"
#include "game/level/KRrawInput.h"
#include "game/level/KRstate.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRTitbits.h"
#include "game/sprite/KRspriteRenderingInfo.h"

namespace {
// The pointers the character asks for.
constexpr uint16_t kCursorCharacter = KRpointerSquadMember;
constexpr uint16_t kCursorBody = KRpointerCarry;
constexpr uint16_t kCursorHeal = KRpointerHealBody;
// The dodge rolls the preview shows.
constexpr uint32_t kFirstRoll = 143;
constexpr uint32_t kSecondRoll = 144;
// Percent of the roll preview, and of the character in the AI's detection
// test.
constexpr uint32_t kGhostAlpha = 50;
constexpr uint32_t kDetectionTestAlpha = 50;
// Above 100: the blit the element asks for.
constexpr uint32_t kOwnBlit = 101;
// The jump onto a horse, which the rendering record notes.
constexpr uint32_t kJumpKind = 119;
// Orders of bodies being carried: such a character is busy for the mouse.
constexpr uint32_t kCarriedKinds[] = {108, 109, 110};
// The healer's and the carriers' actions, their markers and commands.
constexpr uint32_t kHealAnimation = 80;
constexpr uint32_t kPickUpAnimation = 41;
constexpr uint32_t kRunning = 5;
constexpr uint32_t kWalking = 3;
constexpr uint16_t kDoubleClick = 0x08;
constexpr uint16_t kHealIcon = 31;
constexpr uint16_t kPickUpIcon = 22;

// A null actor is allowed and counts as not Pellam, so the focus methods can pass on whatever
// actor they were given without testing it first.
bool IsPellam(const KRElement* actor) { return actor != nullptr && actor->mulType == KRelementTypePellam; }

// The element's own manager goes first and the global one is the fallback. Both can be null, so
// the callers test the result before they draw.
QLDrawManager* DrawManagerOf(QLDrawManager* own) { return own != nullptr ? own : QLDrawManager::mpDrawManager; }
}  // namespace

// Without a current order the character counts as free. This compares the kind of the order
// itself, whereas Refresh asks GetCurrentAction for the same three numbers.
bool KRElementActorPC::IsBusyForFocus() const {
    if (mpCurrentOrder == nullptr) return false;
    for (uint32_t kind : kCarriedKinds)
        if (mpCurrentOrder->meKind == kind) return true;
    return false;
}

// Renders into the character's own surface, not onto the screen; BlitFrame does that second step.
// It returns false when there is no surface, and the callers then skip the blit. The raw input
// plays no part, which is why DrawGhost can pass an empty one.
bool KRElementActorPC::RenderFrame(const KRrawInput&, uint32_t flags) {
    if (mulDrawSurface == kNoSurface) return false;
    return mpSprite->CreateTargetSprite(BodyRenderingInfo(mulDrawSurface, flags));
}

KRspriteRenderingInfo KRElementActorPC::BodyRenderingInfo(uint32_t surface, uint32_t flags) const {
    KRspriteRenderingInfo info = KRElementActorHuman::BodyRenderingInfo(surface, flags);
    info.mubJumping = GetCurrentKind() == kJumpKind ? 1 : 0;
    return info;
}

// Expects RenderFrame to have filled mulDrawSurface just before. An alpha from 0 to 100 is blended
// evenly over the whole frame; anything above that leaves the choice of blit to BlitDrawSurface.
void KRElementActorPC::BlitFrame(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, uint32_t alpha) {
    if (alpha > 100) {
        BlitDrawSurface(surface, zoom, view);
        return;
    }
    QLDrawManager* draw = DrawManagerOf(mpDrawManager);
    QLGeoBoundingBox2D source, destination;
    if (draw == nullptr || !mpSprite->GenerateBlitBox(view, zoom, source, destination)) return;
    draw->BlitAlphaConstant(mulDrawSurface, &source, surface, &destination, static_cast<uint16_t>(alpha),
                            QLDrawManager::kBlitColorKey);
}

// Draws the character a second time elsewhere by moving its real sprite to the point, rendering,
// blitting and then putting the sprite back. Ghost and character share one draw surface, so each
// must be blitted before the next is rendered. With kNoAnimation the current frame is used;
// otherwise the first frame of the given animation.
void KRElementActorPC::DrawGhost(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                 const QLGeoPoint2D& point, uint32_t flags, uint32_t alpha, uint32_t animation) {
    KRSprite& sprite = *mpSprite;
    // Put back exactly afterwards: a body in the air keeps its height.
    const QLGeoPoint2D map = sprite.mPositionMap, at = sprite.mPositionSprite;
    const QLGeoVector3D position = sprite.mPosition3D;
    const QLGeoBoundingBox2D box = sprite.mMoveBoxMap;
    const uint32_t validity = sprite.mulPositionValidity;
    sprite.SetPositionMap(point);
    if (sprite.IsOnScreen(view, zoom)) {
        bool drawn = true;
        if (animation != kNoAnimation) {
            // The push keeps the row, animation and frame that are changed below. The pop further
            // down hangs on the same condition and not on whether a row was found, so the two stay
            // paired.
            sprite.PushState();
            const QLArray<uint16_t>& table = sprite.marrayRowOfAnimation;
            // The table gives the animation's first row and the direction is added to it: first
            // row 200 and direction 5 give row 205. The first row is tested by itself as well,
            // because kNoRow plus a direction no longer equals kNoRow.
            const uint32_t first = animation < static_cast<uint32_t>(table.Count()) ? table[animation] : KRSprite::kNoRow;
            const uint32_t row = first + muwRollGhostDirection;
            drawn = first != KRSprite::kNoRow && row < static_cast<uint32_t>(sprite.GetRows().Count());
            if (drawn) {
                sprite.muwRow = static_cast<uint16_t>(row);
                sprite.mulAnimation = animation;
                sprite.muwFrame = 0;
            }
        }
        if (drawn && RenderFrame(KRrawInput{}, flags)) BlitFrame(surface, zoom, view, alpha);
        if (animation != kNoAnimation) sprite.PopState();
    }
    sprite.mPositionMap = map;
    sprite.mPositionSprite = at;
    sprite.mPosition3D = position;
    sprite.mMoveBoxMap = box;
    sprite.mulPositionValidity = validity;
    // Has to come after the fields above are back, so that the box is worked out for the
    // character's real place and not for the ghost's.
    sprite.UpdateBoundingBox();
}

// The steps run in a fixed order: fade counter, sound, roll preview, afterimage, then the
// character on top. The counters come before the on-screen test, so they also run down while the
// character is out of view. The result is mChange when a sound is due, otherwise null.
const KRChange* KRElementActorPC::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                          const KRrawInput& input, uint32_t flags) {
    RefreshHeroMouth();

    // The selection fade: started once per selection, from 100 down to 40.
    bool fadeVisible = false;
    // A running fade goes on after the character is deselected, since ticks left are enough to
    // enter here. Only when both are gone is mbSelectionShown cleared, which lets the next
    // selection start a new fade.
    if ((flags & kSelectedFlag) != 0 || mslHulkTicksLeft > 0) {
        if (mbSelectionShown) {
            if (mslHulkTicksLeft > 0) --mslHulkTicksLeft;
        } else {
            // A duration of 1.0 gives 20 ticks. Zero or a negative duration gives none, which also
            // keeps a negative float from being converted to an unsigned number.
            const float ticks = mfHulkDuration * 20.0f;
            mulHulkTicksTotal = ticks > 0.0f ? static_cast<uint32_t>(ticks) : 0;
            mslHulkTicksLeft = static_cast<int32_t>(mulHulkTicksTotal);
            mbSelectionShown = 1;
        }
        if (mslHulkTicksLeft > 0) {
            const float left = static_cast<float>(mslHulkTicksLeft);
            // A total below what is left (an odd saved game) counts as full.
            const float total = mulHulkTicksTotal >= static_cast<uint32_t>(mslHulkTicksLeft)
                                    ? static_cast<float>(mulHulkTicksTotal)
                                    : left;
            // With a total of 20, fading starts at 60 + 40 = 100 and its last tick, with 1 left,
            // gives 3 + 40 = 43. In the other direction it starts at 40 and ends at 57 + 40 = 97.
            // The total can't be zero here, because it is at least the ticks left.
            const float share = mbHulkFading ? left * 60.0f / total : (total - left) * 60.0f / total;
            mswHulkAlpha = static_cast<int16_t>(40.0f + share);
            fadeVisible = true;
        } else {
            // Once a run is over the settings return to fading out over 20 ticks, so another
            // direction or duration holds for one run only.
            mbHulkFading = 1;
            mfHulkDuration = 1.0f;
        }
    } else {
        mbSelectionShown = 0;
    }

    // Out of play nothing is blitted. The frame is still rendered while a fade shows, because
    // ShowSelectionFade needs the edge map. The return comes before the preview and the
    // afterimage, so their flag and counter stay as they are until the character is back in play.
    if (!mbInPlay) {
        if (fadeVisible && mpSprite->IsOnScreen(view, zoom))
            RenderFrame(input, KRspriteRenderingInfo::kEdgeMap);
        else
            mpSprite->UpdateBoundingBox();
        return nullptr;
    }

    const KRChange* result = nullptr;
    // Sound number 0 means there is none. A character off the screen still reports its sound, but
    // the building branch below returns null and so drops it.
    if (const uint16_t sound = mpSprite->GetCurrentSoundID()) {
        mChange.SetAsSound(sound, mpSprite->mPositionMap, static_cast<KRmaterial>(mpSprite->mulMaterial), nullptr);
        result = &mChange;
    }

    if (mbShowRollGhost) {
        // The request is good for one refresh; whoever wants the preview to stay must set the flag
        // again each time.
        mbShowRollGhost = 0;
        const uint32_t ghostFlags = fadeVisible ? KRspriteRenderingInfo::kWipeShadow | KRspriteRenderingInfo::kEdgeMap
                                                : KRspriteRenderingInfo::kWipeShadow;
        DrawGhost(surface, zoom, view, mpointRollGhost, ghostFlags, kGhostAlpha,
                  mbRollGhostSide ? kSecondRoll : kFirstRoll);
    }

    // The afterimage fades out as the character fades in.
    const uint16_t afterimage = muwAfterimageTicks;
    // With 15 of 20 ticks left the afterimage gets 75 percent and the character, further down, the
    // other 25. A duration of 0 gives 0 instead of a division by zero.
    const uint32_t afterimageAlpha =
        muwAfterimageDuration != 0 ? static_cast<uint32_t>(afterimage) * 100 / muwAfterimageDuration : 0;
    if (afterimage != 0) {
        DrawGhost(surface, zoom, view, mpointAfterimage, KRspriteRenderingInfo::kWipeShadow,
                  afterimageAlpha > 100 ? 100 : afterimageAlpha, kNoAnimation);
        // The counter goes down here, but the code below keeps using the copy taken before.
        // Otherwise the last tick, 5 percent for the afterimage and 95 for the character, would be
        // drawn with the wrong render flags and blit.
        --muwAfterimageTicks;
    }

    // Comes after both ghosts, since they stand at points of their own and may be in view when the
    // character isn't. DrawGhost makes its own test for them.
    if (!mpSprite->IsOnScreen(view, zoom)) return result;
    // Inside a building only the outline shows, unless carried in as a body.
    const KRSector* sector = mpSprite->mpSector;
    if (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0) {
        const uint32_t kind = GetCurrentAction();
        if (kind != kCarriedKinds[0] && kind != kCarriedKinds[1] && kind != kCarriedKinds[2])
            ShowHulk(view, zoom, muwMinimapColour1, muwMinimapColour1, true);
        return nullptr;
    }
    // The AI's detection test shows the character see-through, its shadow
    // wiped.
    const bool detectionTest = KRElementActorNPCInterface::IsDetectionTestMode();
    // The two see-through cases ask for the wiped shadow in place of the edge map; a normal frame
    // asks for the edge map that the outlines are made from.
    const uint32_t renderFlags =
        detectionTest || afterimage != 0 ? KRspriteRenderingInfo::kWipeShadow : KRspriteRenderingInfo::kEdgeMap;
    if (!RenderFrame(input, renderFlags)) return result;
    // The detection test wins over the afterimage: its 50 percent holds even while a teleport is
    // fading in.
    uint32_t alpha = kOwnBlit;
    if (detectionTest)
        alpha = kDetectionTestAlpha;
    else if (afterimage != 0)
        alpha = 100 - (afterimageAlpha > 100 ? 100 : afterimageAlpha);
    BlitFrame(surface, zoom, view, alpha);
    return result;
}

void KRElementActorPC::ShowSelection(const QLGeoBoundingBox2D& view, float zoom) {
    ShowSelectionFade(view, zoom);
    ShowSeenParts(view, zoom);
}

void KRElementActorPC::ShowSelectionFade(const QLGeoBoundingBox2D& view, float zoom) {
    // The counter and the strength were set by Refresh, so this only shows what the last refresh
    // worked out. With no ticks left there is no outline.
    if (mslHulkTicksLeft <= 0 || mpSprite->mpuwEdgeMap == nullptr || mulDrawSurface2 == kNoSurface) return;
    if (DrawManagerOf(mpDrawManager) == nullptr || !mpSprite->IsOnScreen(view, zoom)) return;
    const KRDrawManager* layer = KRDrawManager::mpDrawManager;
    const uint32_t target = layer != nullptr ? layer->mulTargetSurface : 0;
    // The strength is signed, so it is clamped before the cast; a negative value would otherwise
    // turn into a very large unsigned one.
    const int16_t alpha = mswHulkAlpha < 0 ? 0 : (mswHulkAlpha > 100 ? 100 : mswHulkAlpha);
    BlitOutline(target, zoom, view, muwMinimapColour1, static_cast<uint16_t>(alpha));
}

// Tells which parts of a lying body to outline, as boxes relative to the upper left corner of its
// frame on screen. The result is 0, 1 or 2 boxes, or kWholeOutline when all three points are seen;
// in that case, and for 0, neither box is written. With 1, the second box is left untouched.
int KRElementActorPC::SeenPartsBoxes(QLDisBox2D& first, QLDisBox2D& second) const {
    const bool eyes = mbSeenEyes != 0, belt = mbSeenBelt != 0, feet = mbSeenFeet != 0;
    if (eyes && belt && feet) return kWholeOutline;
    if (!eyes && !belt && !feet) return 0;
    const QLGeoBoundingBox2D& frame = mpSprite->mboxScreen;
    const auto originX = static_cast<int32_t>(frame.GetMin().x);
    const auto originY = static_cast<int32_t>(frame.GetMin().y);
    // A square around the point on screen, both corners inside it.
    auto square = [&](const QLGeoPoint3D& p, int32_t half) {
        const auto x = static_cast<int32_t>(p.x - static_cast<float>(half)) - originX;
        // Height is subtracted because a higher point appears further up the screen. For a point
        // at x 110, a half size of 9 and a frame starting at 50, the box runs from 51 to 70.
        const auto y = static_cast<int32_t>(p.y - p.z - static_cast<float>(half)) - originY;
        return QLDisBox2D(x, y, x + 2 * half + 1, y + 2 * half + 1);
    };
    QLGeoPoint3D eyesPoint, beltPoint, feetPoint;
    ComputeEyesPoint(eyesPoint, mpSprite->mulPosture);
    ComputeBeltPoint(beltPoint);
    ComputeFeetPoint(feetPoint);
    const QLDisBox2D eyesBox = square(eyesPoint, 9), beltBox = square(beltPoint, 7), feetBox = square(feetPoint, 9);
    // The belt can't be seen here, as all three together returned above. Eyes and feet alone get
    // separate boxes, so the unseen middle stays without an outline.
    if (eyes && feet) {
        first = eyesBox;
        second = feetBox;
        return 2;
    }
    first = eyes ? eyesBox : belt ? beltBox : feetBox;
    // The belt touches either neighbour, so the pair is covered by one larger box and the count
    // stays 1.
    if (belt && (eyes || feet)) first.Expand(eyes ? beltBox : feetBox);
    return 1;
}

// Outlines in the watcher's alert colour the parts of the body it has seen. The flags are used up
// by showing them: an early return leaves them set for a later call, while reaching the end clears
// them even if no blit box came out.
void KRElementActorPC::ShowSeenParts(const QLGeoBoundingBox2D& view, float zoom) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    // The NPC whose cone is shown, the script's or the beacon's watcher.
    KRElement* watcher = engine->mpWatchCandidate;
    if (watcher == nullptr) return;
    if ((mbSeenEyes | mbSeenBelt | mbSeenFeet) == 0) return;
    QLDrawManager* draw = DrawManagerOf(mpDrawManager);
    if (mpSprite->mpuwEdgeMap == nullptr || mulDrawSurface2 == kNoSurface || draw == nullptr) return;
    if (!mpSprite->IsOnScreen(view, zoom)) return;
    // The surface is first filled with its transparent colour, so that the keyed blit at the end
    // carries over the outline alone and nothing from an earlier use.
    draw->Fill(mulDrawSurface2, nullptr, draw->GetColorKeyingForSurface(mulDrawSurface2), 0);
    const uint32_t rgb = KRElementActorNPCInterface::GetWatchedAlertColor(watcher);
    // The colour comes packed with red in the upper byte, then green, then blue: 0xFF8000 splits
    // into 255, 128 and 0.
    const uint16_t colour = QLDrawManager::CreateColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                                       static_cast<uint8_t>(rgb));
    QLGeoVector2D margin(0.0f, 0.0f);
    const uint32_t posture = mpSprite->mulPosture;
    // Someone lying down doesn't have the head at the top of the frame and the feet at the bottom,
    // so here the outline is limited by boxes around the real points. Other postures use
    // horizontal thirds.
    if (posture == KRpostureLying || posture == KRpostureDead) {
        QLDisBox2D first, second;
        const int boxes = SeenPartsBoxes(first, second);
        if (boxes == kWholeOutline)
            mpSprite->ApplyEdgeMapToCreateOutline(mulDrawSurface2, colour, 2, margin, 1);
        else
            mpSprite->ApplyEdgeMapToCreatePartialOutlineDirectional(mulDrawSurface2, colour, 2, margin, 1, 0, first,
                                                                    second, boxes == 2);
    } else {
        // By thirds of the body, head first.
        const bool thirds[3] = {mbSeenEyes != 0, mbSeenBelt != 0, mbSeenFeet != 0};
        mpSprite->ApplyEdgeMapToCreatePartialOutline(mulDrawSurface2, colour, 2, margin, 1, 3, thirds);
    }
    QLGeoBoundingBox2D source, destination;
    if (mpSprite->GenerateBlitBox(view, zoom, source, destination, margin)) {
        const KRDrawManager* layer = KRDrawManager::mpDrawManager;
        const uint32_t target = layer != nullptr ? layer->mulTargetSurface : 0;
        draw->Blit(mulDrawSurface2, &source, target, &destination, QLDrawManager::kBlitColorKey);
    }
    // The watched NPC's next detection pass sets them again.
    mbSeenEyes = mbSeenBelt = mbSeenFeet = 0;
}

// The test for a downed character comes first, so one who is already selected still offers healing
// or carrying. A selected character who is up gives no cursor, and without an actor only the squad
// cursor is possible. The returned object is a member that the next focus call overwrites.
const KRChange* KRElementActorPC::MouseFocus(KRElement* actor) {
    uint16_t cursor = kCursorCharacter;
    if (actor != nullptr && (mbUnconscious || mpSprite->mulPosture == KRpostureDead))
        cursor = IsPellam(actor) ? kCursorHeal : kCursorBody;
    else if (mbSelectionShown)
        return nullptr;
    mchangeMouse.SetAsMouseChange(cursor, 0, nullptr);
    return &mchangeMouse;
}

const KRChange* KRElementActorPC::DefaultActionFocus(KRElement*) {
    mchangeMouse.SetAsMouseChange(kCursorCharacter, 0, nullptr);
    return &mchangeMouse;
}

// The cheap state tests come first and the pixel test last. That test is given the draw surface,
// so a hit depends on the character's picture and not just on its box.
bool KRElementActorPC::IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus mode) const {
    if (!mbInPlay) return false;
    const auto pixel = [&] { return mpSprite->IsPixelOfSprite(point, mulDrawSurface); };
    const auto unlessBusy = [&] { return !IsBusyForFocus() && pixel(); };
    const bool dead = mpSprite->mulPosture == KRpostureDead;
    const bool unconscious = mbUnconscious != 0;
    switch (static_cast<uint32_t>(mode)) {
        case 0:
        case 15: return pixel();
        case 1:
        case 2:
            // Pellam can pick only someone unconscious and alive, and not while that body is on an
            // order of being carried. The carriers below also take the dead, and for them the
            // order is not checked.
            if (IsPellam(actor)) return unconscious && !dead && unlessBusy();
            if (!dead && !unconscious) return false;
            if (actor != nullptr && actor->mulType == KRelementTypeBrannock) return !actor->IsTransporting() && pixel();
            // Whether he has room for another body isn't asked here; MouseClicked tests that
            // before it builds an order.
            if (actor != nullptr && actor->mulType == KRelementTypeQuintaro) return pixel();
            return false;
        case 8:
            if (mbSelectionShown || mswLifePoints < 1 || !mbSelectable || unconscious) return false;
            return pixel();
        case 10:
            if (IsRiding() || dead) return false;
            // Life must be above 0 and differ from 100: 99 passes, 100 does not.
            return mswLifePoints > 0 && mswLifePoints != 100 && unlessBusy();
        case 13: return unconscious && !dead && IsPellam(actor) && unlessBusy();
        case 16:
            if (dead || mswLifePoints < 1) return false;
            return pixel();
        default: return false;
    }
}

const KRChange* KRElementActorPC::MouseClicked(KRrawInput& input, const QLGeoPoint2D&, uint16_t flags,
                                               KRElement* actor) {
    // The actor is the one who gets the order and this character is its target. Someone who isn't
    // a player character is ignored. Every path returns null; the effect lies in the sequences
    // handed over.
    KRElementActorPC* squad = KRElementActorPCOf(actor);
    if (squad == nullptr) return nullptr;
    // Outside recording a double click builds no new order and just makes the squad member run.
    // While recording it goes on and picks the running gait, so a directly launched order is
    // always a walk.
    if ((flags & kDoubleClick) != 0 && !input.mubRecording) {
        squad->MakeRunning();
        return nullptr;
    }
    const uint32_t gait = (flags & kDoubleClick) != 0 ? kRunning : kWalking;
    KRcommand command = KRcommandNone;
    uint32_t animation = 0;
    uint16_t icon = 0;
    bool standUp = false;
    if (squad->mulType == KRelementTypePellam) {
        command = KRcommandWakeUp;
        animation = kHealAnimation;
        icon = kHealIcon;
        standUp = true;
    } else if ((squad->mulType == KRelementTypeBrannock && !squad->IsTransporting()) ||
               (squad->mulType == KRelementTypeQuintaro && !squad->IsDoubleTransporting())) {
        command = KRcommandPickUpBody;
        animation = kPickUpAnimation;
        icon = kPickUpIcon;
    } else {
        return nullptr;
    }
    const KRSprite& own = *mpSprite;
    // The distance belongs to the action to be played, so the walk ends where that animation fits
    // the body rather than on top of it.
    const float distance = squad->mpSprite->GetActionDistance(animation);
    if (input.mubRecording) {
        // A recorded action is kept in two parts, the walk and what follows it, both handed to the
        // squad member and not launched here. The walk aims at the place where the body lies now.
        auto* seek = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsSeekSequence(1, KRcommandSeek, squad, own.mPositionMap, own.muwLevel, own.mpSector, gait, distance);
        element->AppendToSequence(seek);
        squad->SetQuickActionSequence(seek);
        auto* after = new KRSequence;
        auto* interaction = new KRSequenceElement;
        interaction->AsInteraction(1, command, squad, this, 0, 0, 0);
        interaction->AppendToSequence(after);
        squad->SetPostQuickSeekSequence(after);
        if (KRTitbits* titbits = KRTitbits::mpTitbitsManager) {
            const QLGeoVector3D& at = own.mPosition3D;
            titbits->AddTitbit(QLGeoPoint3D(at.x, at.y, at.z), own.muwLevel, KRtitbitQuickAction, this, icon, squad,
                               false, static_cast<int>(gait));
        }
        // Recording ends with this one action, so the next click gives a direct order again.
        input.mubRecording = 0;
        return nullptr;
    }
    const KRSprite& from = *squad->mpSprite;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // If no way is found the squad member says so and the sequence is deleted here, as it belongs
    // to this method until LaunchSequence takes it.
    if (!sequence->AppendMoveToSequence(step, squad, gait, from.mPositionMap, from.mpSector, from.muwLevel,
                                        own.mPositionMap, own.mpSector, own.muwLevel, this, distance, false, false)) {
        squad->HeroSpeaking(KRheroRemarkNoWay, 0, kAnyVariant);
        delete sequence;
        return nullptr;
    }
    auto* interaction = new KRSequenceElement;
    interaction->AsInteraction(step++, command, squad, this, 0, 0, 0);
    interaction->AppendToSequence(sequence);
    if (standUp) {
        auto* stand = new KRSequenceElement;
        // This step is done by the woken character, not by the healer, and is numbered one after
        // the waking.
        stand->AsInteraction(step, KRcommandStandUp, this, nullptr, 0, 0, 0);
        stand->AppendToSequence(sequence);
    }
    KRSequenceManager* manager = KRSequenceManager::Of(*this);
    if (manager == nullptr) {
        delete sequence;
        return nullptr;
    }
    manager->LaunchSequence(sequence);
    squad->HeroSpeaking(KRheroRemarkAcknowledged, 0, kAnyVariant);
    return nullptr;
}

// --- teleport ------------------------------------------------------------------------

bool KRElementActorPC::LeaveAfterimage() {
    // Read before the counter is set again, so the caller learns whether an earlier afterimage was
    // still showing. It is true even when nothing new is left below.
    const bool noneShowing = muwAfterimageTicks == 0;
    // The current place is stored, so the call has to come before the character is moved. A second
    // call from the same point changes nothing and lets the running fade go on.
    if (!(mpointAfterimage == mpSprite->mPositionMap)) {
        mpointAfterimage = mpSprite->mPositionMap;
        muwAfterimageTicks = 20;
        // Equal to the ticks, so Refresh starts the afterimage at 100 percent and the character at
        // 0.
        muwAfterimageDuration = 20;
    }
    return noneShowing;
}

// Five stars rising from beside the feet to the eyes, the middle one
// latest.
void KRElementActorPC::ShowTeleportSparkles() {
    KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface;
    if (titbits == nullptr) return;
    QLGeoPoint3D feet, eyes;
    ComputeFeetPoint(feet);
    ComputeEyesPoint(eyes, GetPosture());
    feet.x -= 4.0f;
    feet.y -= 4.0f;
    constexpr uint16_t kDelays[5] = {4, 12, 20, 12, 4};
    for (int i = 0; i < 5; ++i) {
        // The share runs 0, 0.25, 0.5, 0.75, 1. With feet at height 0 and eyes at 40 the stars sit
        // at 0, 10, 20, 30 and 40, and the sideways shift of 4 shrinks to nothing by the last one.
        const float share = static_cast<float>(i) / 4.0f;
        const QLGeoPoint3D at(feet.x + (eyes.x - feet.x) * share, feet.y + (eyes.y - feet.y) * share,
                              feet.z + (eyes.z - feet.z) * share);
        titbits->AddTitbit(at, mpSprite->muwLevel, KRtitbitStars, nullptr, kDelays[i], nullptr, false, 0);
    }
}
