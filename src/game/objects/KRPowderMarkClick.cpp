// The trail on screen and under the mouse: its live and burning marks
// drawn each frame, and the click that sends a character to light it.
#include <cmath>

#include "engine/QLDrawManager.h"
#include "game/KRheroRemark.h"
#include "game/objects/KRClickSteps.h"
#include "game/objects/KRPowderMark.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "game/sprite/KRspriteScript.h"
#include "geometry/QLGeoBoundingBox2D.h"

namespace {

// The walk stops where he can light the trail.
constexpr uint32_t kLightAnimation = 65;
constexpr uint16_t kTrailIcon = 23;
constexpr uint32_t kLiveBlit = 9217;
constexpr uint32_t kBurningBlit = 257;

}  // namespace

int KRPowderMark::RefreshMark(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view) {
    // The last mark that is not burnt or cut is found before the drawing checks, so it stays
    // current even when nothing can be drawn. States 4, 1, 0, 4 give 2; with no such mark it is 0.
    muwEndMark = 0;
    int index = 0;
    for (const Mark* mark : mlistMarks) {
        if (mark->muwState <= 3) muwEndMark = static_cast<uint16_t>(index);
        ++index;
    }
    KRSprite& sprite = *mpSprite;
    const bool drawable = mpDrawManager != nullptr && mulDrawSurface != kNoSurface && sprite.GetRows().Count() > 0 &&
                          sprite.GetRows()[0] != nullptr && sprite.GetRows()[0]->GetFrameCount() > 0;
    if (!drawable) return 1;
    const uint16_t frames = sprite.GetRows()[0]->GetFrameCount();
    // The marks lie flat on the ground, so their order does not show: each
    // state's frame is rendered once and blitted for every mark in it.
    for (uint16_t state = 0; state <= 3; ++state) {
        // All states share one drawing surface, so each must render its own frame over the last
        // one before its marks are blitted.
        bool rendered = false;
        for (const Mark* mark : mlistMarks) {
            if (mark->muwState != state) continue;
            sprite.muwRow = 0;
            // A row with fewer than four frames repeats its last one: with two frames, state 3
            // shows frame 1. The check above guarantees at least one frame, so the subtraction
            // cannot go below 0.
            sprite.muwFrame = static_cast<uint16_t>(state < frames ? state : frames - 1);
            sprite.muwLevel = mark->muwLayer;
            sprite.mPositionMap = mark->mPoint;
            // The mark's point is the middle of the frame, and the hot spot takes it back to the
            // top left corner.
            sprite.mPositionSprite =
                QLGeoPoint2D(mark->mPoint.x - sprite.mHotSpot.x, mark->mPoint.y - sprite.mHotSpot.y);
            sprite.mulPositionValidity = KRSprite::kValidSprite | KRSprite::kValidMap;
            // This comes before rendering, so a state with no mark in view costs no render.
            if (!sprite.IsOnScreen(view, zoom)) continue;
            if (!rendered) {
                KRspriteRenderingInfo info;
                info.mulSurface = mulDrawSurface;
                // A failed render gives up on this state only; the next one tries again.
                if (!sprite.CreateTargetSprite(info)) break;
                rendered = true;
            }
            QLGeoBoundingBox2D source, destination;
            if (sprite.GenerateBlitBox(view, zoom, source, destination))
                mpDrawManager->BlitAlpha(mulDrawSurface, &source, surface, &destination, mulDrawSurface,
                                         state == 0 ? kLiveBlit : kBurningBlit);
        }
    }
    return 1;
}

// Returns true when the click was used. Outside recording it launches a sequence that walks to the
// mark and lights it; while recording it stores the walk and the lighting as two separate
// sequences for later.
bool KRPowderMark::MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t flags, KRElement* character) {
    using namespace KRClickSteps;
    KRElementActor* actor = character != nullptr ? character->AsActor() : nullptr;
    if (actor == nullptr) return false;
    uint32_t speed = kWalking;
    // Outside recording, a double click only makes the actor run, before any mark is looked for
    // and without a new sequence. While recording, it sets the speed of the stored walk instead.
    if ((flags & kDoubleClick) != 0) {
        if (!input.mubRecording) {
            actor->MakeRunning();
            return true;
        }
        speed = kRunning;
    }
    uint16_t j = 0;
    // j is a usable list index only when this succeeds.
    if (!IsFocused(point, j)) return false;
    const Mark& mark = *mlistMarks[j];
    // The walk ends this far from the mark, so the lighting starts from where the actor stands and
    // not on the mark itself.
    const float distance = actor->mpSprite->GetActionDistance(kLightAnimation);
    // The element is created before the paths split, so every failing exit below must delete it;
    // the successful ones hand it to a sequence.
    auto* light = new KRSequenceElement;
    if (input.mubRecording) {
        // Only a player character can hold a quick action. For another actor nothing is stored and
        // recording stays on.
        KRElementActorPCInterface* pc = KRElementActorPCInterfaceOf(KRElementActorPCOf(actor));
        if (pc == nullptr) {
            delete light;
            return false;
        }
        auto* seek = new KRSequenceElement;
        seek->AsSeekSequence(1, KRcommandSeek, actor, mark.mPoint, mark.muwLayer, mark.mpSector, speed, distance);
        pc->SetQuickActionSequence(OneElement(seek));
        // The lighting sits in a sequence of its own, so its step starts at 1 again and does not
        // follow on from the walk.
        light->AsPhysicsOperation(1, KRcommandLightTrail, actor, point, nullptr, j, 0, 0, 0);
        light->mulValue = j;
        pc->SetPostQuickSeekSequence(OneElement(light));
        if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
            titbits->AddTitbit(mark.mPoint3D, mark.muwLayer, KRtitbitQuickAction, nullptr, kTrailIcon,
                               KRElementActorPCOf(actor), speed == kRunning, 0);
        // One click completes the recording, so the next one acts at once.
        input.mubRecording = 0;
        return true;
    }
    const KRSprite& from = *actor->mpSprite;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // The way is planned from where the actor stands now. The same step variable then numbers the
    // lighting, which is appended after the walk.
    if (!sequence->AppendMoveToSequence(step, actor, speed, from.mPositionMap, from.mpSector, from.muwLevel, mark.mPoint,
                                        mark.mpSector, mark.muwLayer, nullptr, distance, false, false)) {
        // With no way to the mark, the actor says so, and both the sequence and the unattached
        // lighting element are deleted since nothing else holds them.
        Speak(actor, KRheroRemarkNoWay);
        delete sequence;
        delete light;
        return false;
    }
    light->AsPhysicsOperation(step, KRcommandLightTrail, actor, point, nullptr, j, 0, 0, 0);
    light->mulValue = j;
    light->AppendToSequence(sequence);
    // The sequence now carries the lighting element too, and this method deletes neither from here
    // on.
    Launch(*actor, sequence, actor);
    return true;
}
