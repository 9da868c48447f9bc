/*
 * Gives a level element its own script and turns what happens to it into script events. The level
 * record supplies its place, its flags and a script class; the flags then decide which focuses
 * AcceptsFocus grants and which combat commands Instruct passes on. A click becomes a sequence
 * that walks the character over and ends in a clicked command, which Instruct hands to the script.
 * Gas, blasts and light take another path: Alert walks the shared mlistInstance, kept by
 * constructor and destructor, and asks for distance, not flags. The stuck knife and the refused
 * mask are saved with the target and change who may click it.
 */
#include "game/objects/KRElementTarget.h"

#include <string>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRsequenceState.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRClickSteps.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPoint3D.h"

namespace {
const char* const kSource = "game/objects/KRElementTarget";
using namespace KRClickSteps;
// The animation whose action distance Brannock keeps to take his knife.
constexpr uint32_t kTakeKnifeAnimation = 40;
// The frame progression that plays once and stays on the last frame.
constexpr uint32_t kPlayOnce = 8;

KRElement* CreateTarget(KREngine&, uint16_t) { return new KRElementTarget; }

// Null when the element is not a playable character, so callers test the result before using it.
KRElementActorPCInterface* CharacterOf(KRElement* element) {
    return KRElementActorPCInterfaceOf(KRElementActorPCOf(element));
}

// The click's interactions: the click on the target, and Brannock's taking
// back of his knife.
void AppendClick(KRSequence* sequence, uint16_t step, KRElement* target, KRElementActor* actor, bool takesKnife) {
    auto* click = new KRSequenceElement;
    // The target comes first here and the actor first in the pick-up below: Instruct answers the
    // click, while taking the knife is the actor's own command. Both carry the same step number.
    click->AsInteraction(step, KRcommandClicked, target, actor, 0, 0, 0);
    click->AppendToSequence(sequence);
    if (!takesKnife) return;
    auto* take = new KRSequenceElement;
    take->AsInteraction(step, KRcommandPickUpKnife, actor, target, 0, 0, 0);
    take->AppendToSequence(sequence);
}
}  // namespace

QLList<KRElementTarget*> KRElementTarget::mlistInstance;

// The base class must have made the sprite already, since it is dereferenced here. Enlisting comes
// last, so Alert can reach the target from construction on, even before its record is read.
KRElementTarget::KRElementTarget() {
    VMCore::InitializeExtensions();
    mulType = KRelementTypeTarget;
    KRSprite& sprite = *mpSprite;
    sprite.muwDirection = sprite.muwDesiredDirection = 0;
    sprite.muwRow = 0;
    sprite.muwFrame = 0;
    mlistInstance.InsertLast(this);
}

// Alert dereferences every entry of the list, so a target has to leave it before its memory goes.
KRElementTarget::~KRElementTarget() {
    const int index = mlistInstance.Find(this);
    if (index >= 0) mlistInstance.Delete(index);
}

void KRElementTarget::RegisterCreator() { KRElementFactory::Register(kKind, CreateTarget); }

bool KRElementTarget::ScriptsOn() { return gGlobalOptions.mbScriptOption != 0; }

// --- the level record ----------------------------------------------------------------

int KRElementTarget::LoadStateFromFile(QLRecordReader& reader) {
    // The base class's part comes first in the record. Its length is kept for the byte count
    // returned at the end.
    const int effect = KRElementFX::LoadStateFromFile(reader);
    if (effect < 0) return -1;
    // The reads below follow the layout of the record, so their order and widths must not change.
    // They go into locals, and the target's own fields stay as they were when the record runs out.
    int16_t x = 0, y = 0;
    uint16_t layer = 0, sector = 0, obstacleIndex = 0, length = 0;
    uint32_t flags = 0;
    if (!reader.Read(x) || !reader.Read(y) || !reader.Read(layer) || !reader.Read(sector) ||
        !reader.Read(obstacleIndex) || !reader.Read(flags) || !reader.Read(length))
        return -1;
    // The name's buffer holds 32 bytes; a count beyond the record is
    // refused before anything is read.
    if (length > kMaxScriptName) {
        reader.Fail("script class name of %u bytes, more than %u", static_cast<unsigned>(length),
                    static_cast<unsigned>(kMaxScriptName));
        return -1;
    }
    if (!reader.CheckCount(length, 1, "script class name")) return -1;
    // A length of zero is allowed: the name stays empty and nothing is read for it.
    std::string name(length, '\0');
    if (length != 0 && !reader.ReadBytes(name.data(), length)) return -1;
    mulFlags = flags;

    KRSprite& sprite = *mpSprite;
    sprite.ComputePositionSprite();
    const QLGeoPoint2D at(static_cast<float>(x), static_cast<float>(y));
    sprite.SetPositionMap(at);
    sprite.muwLevel = layer;
    SetSector(sector);
    // Both low bits of the sector type must be set: 0x13 & 3 is 3 and passes, 0x12 & 3 is 2 and is
    // reported. A missing sector is reported the same way.
    if (sprite.mpSector == nullptr || (sprite.mpSector->mulType & 3) != 3)
        QLError(false, kSource, __LINE__, "VERBOTEN : Target not lying on motion area (%f,%f) !",
                static_cast<double>(at.x), static_cast<double>(at.y));
    sprite.mulPositionValidity |= KRPositionInterface::kValidMap | KRPositionInterface::kValidSprite;

    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    // Index 0 stands for no obstacle. A missing grid or an index it does not know ends the same
    // way, with the sprite's obstacle cleared below.
    KRSightObstacle* obstacle = obstacleIndex != 0 && grid != nullptr ? grid->FindSightObstacle(obstacleIndex) : nullptr;
    if (obstacle != nullptr) {
        if ((obstacle->mulType & KRsightObstacleProjection) == 0)
            QLError(false, kSource, __LINE__, "VERBOTEN : Target not lying on view area (%f,%f) !",
                    static_cast<double>(at.x), static_cast<double>(at.y));
        sprite.SetObstacle(obstacle);
        if (!obstacle->mBoundingBox.IsInside_p(at))
            QLError(false, kSource, __LINE__, "VERBOTEN : Target lying on wrong view area (%f,%f) !",
                    static_cast<double>(at.x), static_cast<double>(at.y));
    } else {
        sprite.SetObstacle(nullptr);
    }
    // Marked only once the obstacle is settled, in either branch above.
    sprite.mulPositionValidity |= KRPositionInterface::kValid3D;

    // With scripts switched off the name is read, to keep the byte count right, but never bound.
    if (ScriptsOn()) {
        if (!Bind(name))
            QLError(false, kSource, __LINE__,
                    "Structural error in KRD, a Target has got a script reference that does not exist !");
        mpVirtualMachine = this;
    }

    // The first animation, from the current one on, that has a row.
    const QLArray<uint16_t>& rows = sprite.marrayRowOfAnimation;
    // With rows {none, none, 4} and a start at 0 this stops at 2. If no animation has a row it
    // stops at the row count, which StartAnimation's bounds test treats as having no row.
    while (static_cast<int>(mulAnimation) < rows.Count() && rows[static_cast<int>(mulAnimation)] == KRSprite::kNoRow)
        ++mulAnimation;
    // The 16 is the fixed part: five 16-bit fields, the 32-bit flags and the 16-bit name length.
    // An effect part of 40 bytes and a name of 10 give 66.
    return effect + length + 16;
}

// --- the save record -----------------------------------------------------------------

bool KRElementTarget::Serialize(QLFile& file) {
    // Both branches must handle the same fields in the same order, or saved games stop loading.
    if (file.mbRead) {
        QLRecordReader r(file, "target " + std::to_string(mulCreationID));
        // Locals again, so a record that ends early leaves the animation, its mode and the mask
        // untouched.
        uint32_t animation = 0, mode = 0;
        uint16_t refused = 0;
        // The reader reports where the record ran out.
        if (!(r.Read(animation) && r.Read(mode) && r.Read(refused))) return false;
        mulAnimation = animation;
        mulAnimationMode = mode;
        muwRefused = refused;
        // A knife that names nothing of the level reads as none.
        KRElementProjectile* knife = nullptr;
        if (!KREngine::ReadElementPointer(r, knife)) return false;
        mpKnife = knife;
    } else {
        if (!(QLSerializeField(file, mulAnimation) >= 0 && QLSerializeField(file, mulAnimationMode) >= 0 &&
              QLSerializeField(file, muwRefused) >= 0))
            return file.ReportFailure(kSource, __LINE__);
        if (!KREngine::SerializeElementPointer(file, mpKnife)) return false;
    }
    // The variables' answer is not looked at: a refused block was reported.
    SerializeMemberVariable(file);
    // The base class's layer comes last here, unlike in the level record, where it comes first.
    return KRElementFX::Serialize(file);
}

// --- focus, pointer and click --------------------------------------------------------

uint16_t KRElementTarget::PlayableCodeOf(uint32_t type) {
    // Each character owns one bit, so a mask can refuse several at once. Other types get 0, which
    // matches no bit, so they can never be refused.
    switch (type) {
        case KRelementTypeBrannock: return 1;
        case KRelementTypeTobin: return 2;
        case KRelementTypePellam: return 4;
        case KRelementTypeYsolde: return 8;
        case KRelementTypeQuintaro: return 16;
        case KRelementTypeLirae: return 32;
        default: return 0;
    }
}

bool KRElementTarget::IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus focus) const {
    // The pixel test runs only after the flags have accepted, so a refused focus never looks at
    // the sprite's pixels.
    return AcceptsFocus(actor, focus) && mpSprite->IsPixelOfSprite(point, mulDrawSurface);
}

bool KRElementTarget::AcceptsFocus(KRElement* actor, KRfocus focus) const {
    if (actor == nullptr || !mbInPlay) return false;
    const uint32_t who = actor->mulType;
    // With a mask of 5 the bits 1 and 4 are set: Pellam's 4 is refused, Tobin's 2 is not. Only the
    // use and click focuses look at this.
    const bool refused = (muwRefused & PlayableCodeOf(who)) != 0;
    bool accepted = false;
    switch (static_cast<uint32_t>(focus)) {
        case KRfocusUse:
        case KRfocusClick:
            // Without the clickable flag a stuck knife still opens the target to Brannock, and to
            // him alone. A refusal holds in both cases.
            if ((mulFlags & kClickable) != 0)
                accepted = !refused;
            else
                accepted = who == KRelementTypeBrannock && mpKnife != nullptr && !refused;
            break;
        case KRfocusGeneral: accepted = (mulFlags & kShootable) != 0; break;
        case KRfocusKnifeStab: accepted = (mulFlags & kStabbable) != 0 && who == KRelementTypeBrannock; break;
        case KRfocusHit: accepted = (mulFlags & kHittable) != 0; break;
        case KRfocusKnifeThrow: accepted = (mulFlags & kTakesKnife) != 0; break;
        default: break;
    }
    return accepted;
}

const KRChange* KRElementTarget::MouseFocus(KRElement*) {
    // One object serves all targets and calls, so the returned pointer shows what the latest call
    // wrote. A caller must not keep it past the next one.
    static KRChange change;
    if (mpKnife != nullptr) {
        // Brannock got his knife back some other way: it no longer sticks.
        const KREngine* engine = KREngine::mpEngine;
        KRElementActorPCInterface* brannock =
            engine != nullptr ? KRElementActorPCInterfaceOf(engine->mpBrannock) : nullptr;
        // Both the carried mark and the object are required before the knife is forgotten. This
        // call then shows no pointer; the next one finds no knife and goes by the clickable flag.
        if (brannock != nullptr && brannock->IsSkillItemCarried(KRskillItemKnife) &&
            brannock->HasSkillObject(KRskillItemKnife)) {
            mpKnife = nullptr;
            return nullptr;
        }
        change.SetAsMouseChange(kKnifePointer, 0, nullptr);
        return &change;
    }
    if ((mulFlags & kClickable) == 0) return nullptr;
    change.SetAsMouseChange(kClickPointer, 0, nullptr);
    return &change;
}

const KRChange* KRElementTarget::MouseClicked(KRrawInput& input, const QLGeoPoint2D&, uint16_t clicks,
                                              KRElement* clicker) {
    const auto [actor, speed] = OpenClick(input, clicks, clicker);
    if (actor == nullptr) return nullptr;
    // Decided once here and passed on, because it selects the walking distance, the extra pick-up
    // and the quick action's icon together.
    const bool takesKnife = actor->mulType == KRelementTypeBrannock && mpKnife != nullptr;
    if (!takesKnife && (mulFlags & kClickable) == 0) return nullptr;
    ClickByWalking(input, actor, speed, takesKnife);
    return nullptr;
}

// A click either starts a walk at once or, while recording, is stored on the character for later.
// The two paths build the same actions but split them differently: one sequence when launched, two
// when recorded.
void KRElementTarget::ClickByWalking(KRrawInput& input, KRElementActor* actor, uint32_t speed, bool takesKnife) {
    const KRSprite& own = *mpSprite;
    // Taking the knife needs the actor to stop at the distance that suits the animation; a plain
    // click asks for none.
    const float distance = takesKnife ? actor->mpSprite->GetActionDistance(kTakeKnifeAnimation) : 0.0f;
    if (input.mubRecording) {
        KRElementActorPCInterface* character = CharacterOf(actor);
        if (character == nullptr) return;
        auto* seek = new KRSequenceElement;
        // The recorded walk goes to the target's position as it is now, with its level and sector,
        // not to the element itself.
        seek->AsSeekSequence(1, KRcommandSeek, actor, own.mPositionMap, own.muwLevel, own.mpSector, speed, distance);
        character->SetQuickActionSequence(OneElement(seek));
        auto* after = new KRSequence;
        // The click sits in a sequence of its own here, so its steps begin at 1 again.
        AppendClick(after, 1, this, actor, takesKnife);
        character->SetPostQuickSeekSequence(after);
        MarkQuickAction(this, actor, takesKnife ? kKnifeIcon : kClickIcon, speed);
        // One click completes the quick action, so recording ends with it.
        input.mubRecording = 0;
        return;
    }
    uint16_t step = 1;
    KRSequence* sequence = WalkTo(actor, speed, this, distance, step);
    // Without a walk there is nothing to attach the click to, and the script hears nothing.
    if (sequence == nullptr) return;
    AppendClick(sequence, step, this, actor, takesKnife);
    Launch(*this, sequence, actor);
}

// --- tick and commands ---------------------------------------------------------------

bool KRElementTarget::Hourglass() {
    // Out of play the animation stands still, yet the answer stays true.
    if (mbInPlay) mpSprite->PerformVirginIncrement(static_cast<KRframeProgression>(mulAnimationMode));
    return true;
}

void KRElementTarget::StartAnimation(uint32_t animation, uint32_t mode) {
    mulAnimation = animation;
    mulAnimationMode = mode;
    KRSprite& sprite = *mpSprite;
    // Script commands supply the number, so it is checked against the table before use. The number
    // and mode are stored even when no row is found.
    if (animation < static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count())) {
        // The table gives an animation's first row and the directions follow it: first row 12 and
        // direction 3 select row 15.
        const uint16_t first = sprite.marrayRowOfAnimation[static_cast<int>(animation)];
        // A script asking for an animation the target lacks keeps its row.
        if (first != KRSprite::kNoRow) sprite.muwRow = static_cast<uint16_t>(first + sprite.muwDirection);
    }
    sprite.mulAnimation = animation;
    sprite.muwFrame = 0;
    sprite.ResetSpriteFrame(false);
}

int KRElementTarget::Instruct(KRSequenceElement* element) {
    if (element == nullptr) return 1;
    // Stays in force until the method returns, so the script events raised below run with this
    // target as their subject.
    KRScript::ThisScope scope(this);
    KRElement* other = element->mpTarget;
    const bool scripts = ScriptsOn();
    auto take = [&](uint32_t flag) { return (mulFlags & flag) != 0; };
    bool done = true;
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandPlayOnce: StartAnimation(element->mulValue, 0); break;
        case KRcommandPlayHeld: StartAnimation(element->mulValue, kPlayOnce); break;
        case KRcommandHit:
        case KRcommandBlowDown:
            // The flag alone decides whether the command counts as done. With scripts off an
            // accepted hit is still done, only without its event.
            if ((done = take(kHittable)) && scripts) Hit(this, other);
            break;
        case KRcommandBullet:
            if ((done = take(kShootable)) && scripts) Shooted(this, other);
            break;
        case KRcommandStabbed:
            if ((done = take(kStabbable)) && scripts) Stabbed(this, other);
            break;
        case KRcommandKnifeHit:
            if ((done = take(kTakesKnife)) && scripts) Dagger(this, other);
            break;
        // No flag is asked for: Brannock's click for his knife also arrives here on a target that
        // is not clickable.
        case KRcommandClicked:
            if (scripts) Clicked(this, other);
            break;
        default: done = false; break;
    }
    // Set after the event, so the script runs while the command is still open. A command the flags
    // turn down, or an unknown one, keeps its state.
    if (done) element->SetState(KRsequenceStateDone, 1);
    return 1;
}

// --- alerts --------------------------------------------------------------------------

void KRElementTarget::Alert(Area area, const QLGeoPoint3D& point, uint16_t radius, KRElement* source) {
    // Squared distances are compared, which saves the root. Radius 100 gives 10000: an offset of
    // (60, 80, 0) makes exactly 10000 and is out, (60, 79, 0) makes 9841 and is in. The conversion
    // comes before the product because 65535 squared does not fit an int.
    const float reach = static_cast<float>(radius) * static_cast<float>(radius);
    // An event may delete or add targets: walk a copy.
    QLList<KRElementTarget*> targets;
    for (KRElementTarget* target : mlistInstance) targets.InsertLast(target);
    for (KRElementTarget* target : targets) {
        const QLGeoVector3D& at = target->mpSprite->mPosition3D;
        const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
        // The script option is asked again for each target, since an event raised in this loop
        // could have changed it.
        if (!(dx * dx + dy * dy + dz * dz < reach) || !ScriptsOn()) continue;
        switch (area) {
            case Area::Gas: target->Gazed(source); break;
            case Area::Blast:
                // The low three bits of the type tell a projectile. A blast without a source
                // counts as not being one.
                if (source != nullptr && (source->mulType & 7) == KRelementTypeProjectile)
                    target->Blasted(source);
                else
                    target->ReallyBlasted(source);
                break;
            case Area::Light: target->Blinded(source); break;
        }
    }
}

void KRElementTarget::GasAlert(const QLGeoPoint3D& point, uint16_t radius, KRElement* source) {
    Alert(Area::Gas, point, radius, source);
}
void KRElementTarget::BlastAlert(const QLGeoPoint3D& point, uint16_t radius, KRElement* source) {
    Alert(Area::Blast, point, radius, source);
}
void KRElementTarget::LightAlert(const QLGeoPoint3D& point, uint16_t radius, KRElement* source) {
    Alert(Area::Light, point, radius, source);
}

// --- knife and refusals --------------------------------------------------------------

KRElementTargetInterface* KRElementTargetInterfaceOf(KRElement* element) {
    // Null for a null element and for one that is not a target.
    return dynamic_cast<KRElementTargetInterface*>(element);
}

void KRElementTarget::SetKnife(KRElementProjectile* knife) {
    mpKnife = knife;
    // The knife leaves play while it sticks. Passing null only forgets it: the knife object itself
    // is not put back into play here.
    if (knife != nullptr) knife->mbInPlay = 0;
}

void KRElementTarget::AddPCOnUnWantedList(KRElementActorPC* character) {
    // The bit is added to those already set, so 1 with Pellam's 4 becomes 5, and refusing someone
    // twice changes nothing. A null side is ignored.
    if (const KRElementInterface* side = KRElementInterfaceOf(character))
        muwRefused = static_cast<uint16_t>(muwRefused | PlayableCodeOf(side->GetTypeBits()));
}

uint16_t KRElementTarget::ConvertPCIntoPlayableCode(KRElementActorPC* character) const {
    const KRElementInterface* side = KRElementInterfaceOf(character);
    // Gives the bit itself, not 1: a refused Lirae yields 32. Zero means not refused, or no such
    // character.
    return side != nullptr ? static_cast<uint16_t>(muwRefused & PlayableCodeOf(side->GetTypeBits())) : 0;
}

bool WasCreatedBefore(KRElement* a, KRElement* b) {
    // Because of the signed comparison, number 0xFFFFFFFF counts as -1 and comes before 0.
    return static_cast<int32_t>(a->mulCreationID) < static_cast<int32_t>(b->mulCreationID);
}
