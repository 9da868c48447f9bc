// The character's recorded quick action: recording (Brannock gathers up to
// three shots into one), firing a checked copy of it, the commands that
// bring the character back to its normal state afterwards, and aborting.
#include <cstdint>

#include "game/KRcommand.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRactionState.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRrawInput.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRTitbits.h"
#include "game/sprite/KRposture.h"

namespace {
constexpr uint16_t kGatheredShots = 3;

// Gives null for an empty sequence, so callers must test the result unless they already know that
// there are elements.
KRSequenceElement* LastOf(const KRSequence& sequence) {
    const int count = sequence.mlstElements.Count();
    return count > 0 ? sequence.mlstElements[count - 1] : nullptr;
}

// A new element with the command data of `element`, at `step`.
KRSequenceElement* CopyOf(const KRSequenceElement& element, uint16_t step) {
    auto* copy = new KRSequenceElement;
    element.MakeShallowCopy(copy);
    copy->muwStep = step;
    return copy;
}
}  // namespace

void KRElementActorPC::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    KRElementActorHuman::ForgetElements(gone);
    for (KRSequence* sequence : {mpQuickActionSequence, mpPostQuickSeekSequence})
        if (sequence != nullptr) sequence->ForgetElements(gone);
}

// Takes ownership of the sequence and returns true once the recording is complete. For Brannock, a
// sequence ending in a fire command counts as a shot: the first and second return false, the third
// returns true. Anything else, null included, replaces what is stored, resets the shot count and
// completes at once.
bool KRElementActorPC::SetQuickActionSequence(KRSequence* sequence) {
    const KRSequenceElement* last = sequence != nullptr ? LastOf(*sequence) : nullptr;
    if (mulType == KRelementTypeBrannock && last != nullptr && last->meCommand == KRcommandFire) {
        // A full set is not extended: a fourth shot discards the three stored ones and counts as
        // the first of a new set.
        if (muwQuickActionShots >= kGatheredShots) {
            delete mpQuickActionSequence;
            mpQuickActionSequence = sequence;
            muwQuickActionShots = 1;
            return false;
        }
        if (muwQuickActionShots > 0 && mpQuickActionSequence != nullptr) {
            // The gathered shot's steps follow the stored ones.
            const int stored = mpQuickActionSequence->mlstElements.Count();
            // Steps are renumbered by position, whatever the incoming sequence used: with two
            // elements stored, a one-element shot gets step 3. Only copies are stored, so the
            // incoming sequence is deleted afterwards.
            for (int i = 0; i < sequence->mlstElements.Count(); ++i)
                CopyOf(*sequence->mlstElements[i], static_cast<uint16_t>(stored + i + 1))
                    ->AppendToSequence(mpQuickActionSequence);
            delete sequence;
        } else {
            // Storing the pointer that is already held must not delete it.
            if (mpQuickActionSequence != sequence) delete mpQuickActionSequence;
            mpQuickActionSequence = sequence;
        }
        if (++muwQuickActionShots < kGatheredShots) return false;
    } else {
        if (mpQuickActionSequence != sequence) delete mpQuickActionSequence;
        mpQuickActionSequence = sequence;
        muwQuickActionShots = 0;
    }
    DisableActionsIfIsClimbingOrInBuilding();
    return true;
}

void KRElementActorPC::SetPostQuickSeekSequence(KRSequence* sequence) {
    if (mpPostQuickSeekSequence != sequence) delete mpPostQuickSeekSequence;
    mpPostQuickSeekSequence = sequence;
}

// Works on copies of the recorded sequences, so a failed check leaves the recording and its
// markers in place for another try. The result is reported through the input's started and failed
// flags, which are written only for character numbers below 6.
void KRElementActorPC::StartQuickAction(KRrawInput& input) {
    const uint16_t number = MyNumberIs();
    auto removeMarkers = [this] {
        if (KRTitbits* titbits = KRTitbits::mpTitbitsManager) titbits->RemoveQuickActionTitbitsFor(this);
    };
    auto fail = [&] {
        if (number < 6) input.maubQuickActionFailed[number] = 1;
    };
    // A pending gait switch takes precedence: it is carried out and reported as the started
    // action, and the recorded sequences are not looked at in this call.
    if (mulPendingGaitSwitch != 0) {
        removeMarkers();
        if (mulPendingGaitSwitch == 1)
            MakeCrawling(false);
        else
            MakeRunning();
        mulPendingGaitSwitch = 0;
        if (number < 6) input.maubQuickActionStarted[number] = 1;
        return;
    }
    if (mpQuickActionSequence == nullptr) return fail();

    KRSequence* seek = nullptr;
    if (mpPostQuickSeekSequence != nullptr) {
        seek = new KRSequence;
        // One invalid element here fails the whole action. An element without a player character
        // as its subject is copied unchecked.
        for (KRSequenceElement* element : mpPostQuickSeekSequence->mlstElements) {
            KRElementActorPC* subject = KRElementActorPCOf(element->mpSubject);
            if (subject != nullptr && !subject->CheckSequenceElementValidity(element, false)) {
                delete seek;
                return fail();
            }
            CopyOf(*element, element->muwStep)->AppendToSequence(seek);
        }
    }

    auto* main = new KRSequence;
    uint16_t skipped = 0;
    for (KRSequenceElement* element : mpQuickActionSequence->mlstElements) {
        bool valid;
        // An element whose subject is Lirae's animal is checked by this character instead of by
        // its subject.
        if (element->mpSubject != nullptr && element->mpSubject->mulType == KRelementTypeLiraeAnimal) {
            valid = CheckSequenceElementValidity(element, false);
        } else {
            KRElementActorPC* subject = KRElementActorPCOf(element->mpSubject);
            valid = subject == nullptr || subject->CheckSequenceElementValidity(element, false);
        }
        if (valid) {
            // Closes the gaps left by skipped shots: if the second of steps 1, 2 and 3 is dropped,
            // the third is launched as step 2.
            CopyOf(*element, static_cast<uint16_t>(element->muwStep - skipped))->AppendToSequence(main);
        } else if (mulType == KRelementTypeBrannock && element->meCommand == KRcommandFire) {
            ++skipped;
        } else {
            delete main;
            delete seek;
            return fail();
        }
    }
    // Reached when every gathered shot was skipped. With the count back at 0, Brannock's next
    // recorded shot replaces the stored sequence instead of being added to it.
    if (main->mlstElements.IsEmpty()) {
        delete main;
        delete seek;
        muwQuickActionShots = 0;
        return fail();
    }

    // A character who was not aiming puts the firearm away after the last shot; for two shots at
    // steps 1 and 2 that is step 3. One who was aiming gets no such step, and
    // AppendPostureRecovery deals with the stance instead.
    if (LastOf(*main)->meCommand == KRcommandFire && meActionState != KRactionStateAiming) {
        auto* putAway = new KRSequenceElement;
        putAway->AsQuickSequence(static_cast<uint16_t>(main->mlstElements.Count() + 1),
                                 KRcommandPutAwayFirearm, this, 0, false,
                                 KRSequenceElement::kNoAnimation, false);
        putAway->AppendToSequence(main);
    }
    removeMarkers();
    if (seek != nullptr) {
        // The recovery commands belong at the end of whatever runs last: the seek sequence if
        // there is one, otherwise the main one.
        AppendPostureRecovery(seek);
        KRElementActor* owner = this;
        const KRSequenceElement* first = seek->mlstElements.IsEmpty() ? nullptr : seek->mlstElements[0];
        // If the first seek element is for Lirae's animal, the animal receives the seek sequence
        // in her place.
        if (mulType == KRelementTypeLirae && first != nullptr && mpAnimal != nullptr && first->mpSubject == mpAnimal &&
            mpAnimal->AsActor() != nullptr)
            owner = mpAnimal->AsActor();
        owner->SetPostSeekSequence(seek);
    } else {
        AppendPostureRecovery(main);
        SetPostSeekSequence(nullptr);
    }
    if (mpSequenceManager != nullptr)
        mpSequenceManager->LaunchSequence(main);
    else
        delete main;
    // What was launched consists of copies, so the recording is no longer needed.
    DeleteQuickActions();
    muwQuickActionShots = 0;
    if (number < 6) input.maubQuickActionStarted[number] = 1;
}

// Reads posture and action state at the moment of the call, before the launched sequence has
// changed them. The step is fixed once, so all appended commands share it: if the last step is 3,
// a crouching, aiming character gets both commands at step 4. An empty sequence starts at step 1.
void KRElementActorPC::AppendPostureRecovery(KRSequence* sequence) {
    const KRSequenceElement* last = LastOf(*sequence);
    const auto step = static_cast<uint16_t>(last != nullptr ? last->muwStep + 1 : 1);
    auto append = [&](KRcommand command) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(step, command, this, 0, false,
                                 KRSequenceElement::kNoAnimation, false);
        element->AppendToSequence(sequence);
    };
    // These commands toggle: given in the state they make, they leave it.
    if (mpSprite->mulPosture == KRpostureCrouching) append(KRcommandCrouch);
    switch (meActionState) {
        case KRactionStateAiming:
            // The Gattling stance gets no recovery command.
            if (mulWeaponStance == kStanceGattling) break;
            append(mulWeaponStance == kStanceSniper ? KRcommandRaiseRifle : KRcommandDraw);
            break;
        case KRactionStateSecondWeapon: append(KRcommandKnifeInHand); break;
        case KRactionStateSeducing: append(KRcommandSeduceStart); break;
        case KRactionStateMirror: append(KRcommandRaiseMirror); break;
        default: break;
    }
}

// Also drops a pending gait switch, which the next StartQuickAction would otherwise carry out, and
// resets the shot count so that the next shot begins a new set. Unlike a failed start, this
// discards the recording.
void KRElementActorPC::AbortQuickAction() {
    if (KRTitbits* titbits = KRTitbits::mpTitbitsManager) titbits->RemoveQuickActionTitbitsFor(this);
    mulPendingGaitSwitch = 0;
    muwQuickActionShots = 0;
    DisableActionsIfIsClimbingOrInBuilding();
    DeleteQuickActions();
}
