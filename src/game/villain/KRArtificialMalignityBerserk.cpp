// The berserk villain: with a Gatling gun he fires bursts at whoever of his
// own the gun can be turned to; without one he raves (shoots at anybody in
// sight, runs, shouts, fires into the air) until his countdown runs out and
// he collapses. An act that finds nobody to shoot at draws another at once;
// deep in nested thinks the draw waits a tick instead.
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint32_t kBerserkNoise = 3;
// A character under this command is no one to shoot at.
constexpr uint32_t kBerserkUntouchable = 99;
// Above this nesting of thinks a rave no longer draws again at once.
constexpr int32_t kBerserkMaxRedraw = 99;
constexpr float kBerserkAirShot = 200.0f;

KRSequenceManager* BerserkManager(KRSequenceManager* own) {
    return own != nullptr ? own : KRSequenceManager::mpInstance;
}

// Takes the sequence over in either case, launched or deleted, so the caller must not touch it
// afterwards. An empty one is deleted rather than launched.
void BerserkLaunch(KRSequenceManager* own, KRSequence* sequence) {
    KRSequenceManager* manager = BerserkManager(own);
    if (manager == nullptr || sequence->mlstElements.Count() == 0) {
        delete sequence;
        return;
    }
    manager->LaunchSequence(sequence);
}

// The sequence owns the new element from here on. The step places it among the others:
// BerserkCalmDown uses 2 to put the doze after leaving the gun.
void BerserkAddQuick(KRSequence* sequence, uint16_t step, KRcommand command, KRElement* subject) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, subject, 0, false, KRSequenceElement::kNoAnimation,
                             false);
    element->AppendToSequence(sequence);
}

void BerserkQuick(KRSequenceManager* own, KRcommand command, KRElement* subject) {
    auto* sequence = new KRSequence;
    BerserkAddQuick(sequence, 1, command, subject);
    BerserkLaunch(own, sequence);
}
}  // namespace

// Calming down is tested first, so it works from whatever substate the rave is in. After that the
// substate alone picks the act, and the kind of stimulus matters only in 224. Any other think that
// arrives therefore moves the rave on.
bool KRArtificialMalignity::ThinkBerserk(KRStimulus& stimulus) {
    const uint32_t kind = stimulus.mulKind;
    if (kind == kCalmedDown) {
        BerserkCalmDown();
        return true;
    }
    switch (mulSubstate) {
        case 218: BerserkStart(); break;
        case 220: BerserkShootOn(); break;
        case 223: BerserkAtGattling(); break;
        // Only the timer ends the doze; other stimuli in the meantime leave him lying.
        case 224:
            if (kind == kTimerExpired) BerserkCollapse();
            break;
        case 219: case 221: case 222: BerserkRave(); break;
        default: break;
    }
    return true;
}

// The substate must be set first, because 222 is what leads the next think to BerserkRave, whether
// it comes at once or by the timer. At a depth of 99 he still draws at once; from 100 on he waits,
// which lets the nested calls return before the stack grows further.
void KRArtificialMalignity::BerserkRaveAgain() {
    SetState(11, 222);
    if (mslThinkMethodRecursionDepth > kBerserkMaxRedraw) LaunchTimer(1);
    else ThinkOn(kActionDone);
}

// With a gun he goes to 223, and the following think lands in BerserkAtGattling; without one he
// raves directly. 223 is set before the gun is taken, so a stimulus coming in meanwhile already
// finds it.
void KRArtificialMalignity::BerserkStart() {
    Say(KRremarkBattleCry, 0);
    if (!OwnsGattling()) {
        BerserkRaveAgain();
        return;
    }
    mbBerserkFlag = 1;
    SetState(11, 223);
    LaunchInteraction(KRcommandTakeGatling, mpGattlingServed, 0);
    LaunchTimer(2);
}

// Follows a shot drawn in BerserkRave. The target is tested again before each further shot, since
// he may have fallen or got out of detection by then. As long as he holds up, the substate stays
// 220 and the next think fires at him again.
void KRArtificialMalignity::BerserkShootOn() {
    KRElementActorNPC& npc = *mpOwner;
    // The raver shoots at men only.
    auto* target = dynamic_cast<KRElementActorHuman*>(mpCounterpart);
    if (target != nullptr && !IsDown(target) && npc.IsDetecting360Degrees(target))
        LaunchInteraction(KRcommandFire, target, 0);
    else BerserkRaveAgain();
}

void KRArtificialMalignity::BerserkNoise() {
    KRElementActorNPC& npc = *mpOwner;
    KRElementActorNPC::Noise(kBerserkNoise, OwnPosition(), npc.mpSprite->mPosition3D.z, &npc);
}

// Looks for comrades in the gun's reach, fires a burst at one of them and stays in 223, so the
// next think searches anew. Finding nobody sends him to 222, and since the rave's own acts do not
// lead back to 223, he is then done with the gun.
void KRArtificialMalignity::BerserkAtGattling() {
    KRElementActorNPC& npc = *mpOwner;
    KRElementObject* gun = mpGattlingServed;
    const KREngine* engine = KREngine::mpEngine;
    if (gun == nullptr || engine == nullptr) {
        BerserkRaveAgain();
        return;
    }
    // The list that holds the squad in a gathering serves here for the candidates, so its former
    // members are lost.
    mlistUs.Destroy();
    const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
    for (KRElementActorNPC* other : engine->mlistNPC) {
        // The list index is compared to keep him from choosing himself.
        if (other == nullptr || other->GetListIndex() == npc.GetListIndex() || IsDown(other)) continue;
        if (!npc.IsDetecting360Degrees(other)) continue;
        auto direction = static_cast<int16_t>(FlatSector(other->mpSprite->mPositionMap - here));
        // A comrade in a direction the gun does not accept is left out, even if he is in plain
        // sight.
        if (!gun->CheckAndSetValidPositionForGattling(direction)) continue;
        if (mlistUs.Find(other) < 0) mlistUs.InsertLast(other);
    }
    if (mlistUs.IsEmpty()) {
        BerserkRaveAgain();
        return;
    }
    mbBerserkFlag = 1;
    KRElementActorNPC* target = mlistUs[static_cast<int>(static_cast<unsigned>(vardrand()) % mlistUs.Count())];
    mpCounterpart = target;
    // The remainder runs from 0 to 5, which makes a burst of 4 to 9 shots.
    FireGattlingAt(target, static_cast<uint16_t>(4 + static_cast<unsigned>(vardrand()) % 6));
    BerserkNoise();
}

// The end of the rave: 70 is added to the concussion he already has, so 20 becomes 90, before the
// command that shows it is launched.
void KRArtificialMalignity::BerserkCollapse() {
    KRElementActorNPC& npc = *mpOwner;
    mbBerserkFlag = 0;
    npc.SetConcussionOfTheBrain(static_cast<uint16_t>(npc.muwConcussion + 70), false);
    BerserkQuick(mpSequenceManager, KRcommandConcussion, &npc);
    ThinkOn(17);
}

void KRArtificialMalignity::BerserkCalmDown() {
    KRElementActorNPC& npc = *mpOwner;
    auto* sequence = new KRSequence;
    // Only 223 means that he is at the gun; owning one in another substate does not call for
    // leaving it.
    if (mulSubstate == 223 && mpGattlingServed != nullptr) {
        // Off the gun first, then down.
        auto* leave = new KRSequenceElement;
        leave->AsInteraction(1, KRcommandLeaveGatling, &npc, mpGattlingServed, 0, 0, 0);
        leave->AppendToSequence(sequence);
        BerserkAddQuick(sequence, 2, KRcommandDoze, &npc);
    } else {
        BerserkAddQuick(sequence, 1, KRcommandDoze, &npc);
    }
    BerserkLaunch(mpSequenceManager, sequence);
    npc.CloseEyes();
    // From 224 the timer below is what brings on BerserkCollapse; without it he would doze on.
    SetState(11, 224);
    LaunchTimer(30);
}

// Draws one of seven numbers: 0 to 2 shoot at somebody, 3 and 4 run, 5 shouts and 6 fires into the
// air. Each act sets the substate that tells ThinkBerserk how to go on, and only the shot at
// somebody leads out of drawing again.
void KRArtificialMalignity::BerserkRave() {
    KRElementActorNPC& npc = *mpOwner;
    const unsigned act = static_cast<unsigned>(vardrand()) % 7u;
    if (act <= 2) {
        // Collected anew for each draw, from both lists of the engine, so comrades and player
        // characters have equal chances. Without an engine it stays empty and he draws again.
        QLList<KRElementActorHuman*> candidates;
        if (const KREngine* engine = KREngine::mpEngine) {
            for (KRElementActorNPC* other : engine->mlistNPC)
                if (other != nullptr && other->GetListIndex() != npc.GetListIndex() && !IsDown(other) &&
                    npc.IsDetecting360Degrees(other))
                    candidates.InsertLast(other);
            for (KRElementActorPC* character : engine->mlistPC)
                if (character != nullptr && !IsDown(character) &&
                    RunningCommandOf(character) != kBerserkUntouchable && npc.IsDetecting360Degrees(character))
                    candidates.InsertLast(character);
        }
        if (candidates.IsEmpty()) {
            // The new draw is free to come up with shooting again, so a villain all alone may pass
            // here several times before another act falls.
            BerserkRaveAgain();
            return;
        }
        mbBerserkFlag = 1;
        KRElementActorHuman* target =
            candidates[static_cast<int>(static_cast<unsigned>(vardrand()) % static_cast<unsigned>(candidates.Count()))];
        mpCounterpart = target;
        LaunchInteraction(KRcommandFire, target, 0);
        // Leads the next think to BerserkShootOn, which keeps firing at mpCounterpart rather than
        // drawing again.
        SetState(11, 220);
        return;
    }
    if (act <= 4) {
        QLGeoVector2D run;
        // The mask gives one of sixteen directions, and the run's length is drawn separately.
        run.SetSector0to15(static_cast<uint8_t>(vardrand() & 15), 1.0f);
        const float length = static_cast<float>(RandomValue(0, 10, 70));
        KRposition to = OwnPosition();
        to.mfX += run.x * length;
        to.mfY += run.y * length;
        GoTo(to, kGoRun | kGoKeepSector | kGoStraightOnly);
        SetState(11, 219);
        return;
    }
    if (act == 5) {
        BerserkQuick(mpSequenceManager, KRcommandShout, &npc);
        BerserkNoise();
        SetState(11, 222);
        return;
    }
    QLGeoVector2D off;
    off.SetSector0to15(static_cast<uint8_t>(vardrand() & 15), 1.0f);
    const QLGeoVector3D& at = npc.mpSprite->mPosition3D;
    // The aim lies 200 times the direction away, at the same height as he is.
    mvAim = QLGeoVector3D(at.x + off.x * kBerserkAirShot, at.y + off.y * kBerserkAirShot, at.z);
    if (KRSequenceManager* manager = BerserkManager(mpSequenceManager)) {
        auto* shot = new KRSequenceElement;
        // The map point is y less the height. From (100, 100) at height 20, a direction of (1, 0)
        // aims at (300, 100, 20), which is (300, 80) on the map.
        shot->AsPhysicsOperation(1, KRcommandFire, &npc, QLGeoPoint2D(mvAim.x, mvAim.y - mvAim.z), nullptr,
                                 0, 0, 0, 0);
        manager->LaunchSequenceElement(shot);
    }
    SetState(11, 221);
}
