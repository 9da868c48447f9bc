// The script services that record a command sequence for a cut-scene or a
// scripted action: the recording itself, one element per call for camera,
// dialogue, speech, animations, actions, fire, AI and availability
// switches, and the recorded walks, which chain from where the same
// actor's previous recorded walk ends.
//
// Every element argument goes through the handle check; a word that names
// no live element is refused as the wrong kind, with the service's message.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/QLError.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRLirae.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptSequences";

// Fills the animation arguments of elements that carry no animation, and the replacement argument
// when an animation is restored.
constexpr uint32_t kNone = KRSequenceElement::kNoAnimation;
constexpr uint32_t kZoomAnimation = 189;
constexpr uint32_t kActionAnimation = 41;  // whose action distance a body or barrel walk stops at
// Where the walk of RecordTieCorpse stops, a fixed distance, while the body and barrel walks ask
// the walker's sprite for theirs.
constexpr float kTieDistance = 66.0f;
// Value of the checkpoint recorded between the approach to a horse and the mount or jump.
constexpr uint16_t kMountDistance = 10;
// Goes into the pick-up interaction's first parameter in place of 0 when the body has the knife
// stuck in it.
constexpr uint16_t kKnifeInBody = 65535;
// Speech ids run from 0 to 57; RecordSpeak refuses the rest.
constexpr uint16_t kSpeechCount = 58;
constexpr int32_t kFirstCustomEvent = 1000;
// Compared with squared distances, so the door search needs no square root: 300 * 300 = 90000.
constexpr float kDoorRadiusSquared = 90000.0f;  // 300 units
// How far past the map's edge RecordLeaveGame puts the end of its exit move.
constexpr float kExitBeyondEdge = 100.0f;
// Length of the exit move of RecordLeaveGameDirectionnal, measured from where the actor stands.
constexpr float kDirectionalExit = 500.0f;
constexpr float kEdgeWeightCap = 1e15f;
// Upper limit on the steps RecordEnterGame takes to find a place off the map.
constexpr int kMostEntrySteps = 65536;

// RecordAction's ids to commands.
constexpr KRcommand kActionCommands[17] = {
    KRcommandReload, KRcommandPoint, KRcommandVillainKick, KRcommandShout, KRcommandTurn, KRcommandThrownOut,
    KRcommandRummage, KRcommandHit, KRcommandSlap, KRcommandThrowStone, KRcommandHorseRears, KRcommandWhirl,
    KRcommandDraw, KRcommandTakeSnake, KRcommandTakeCover, KRcommandHandsUp, KRcommandRiseFromKneeling,
};
// These four are positions in kActionCommands and must move with it: 2 is KRcommandVillainKick, 5
// KRcommandThrownOut, 7 KRcommandHit and 13 KRcommandTakeSnake. RecordAction checks or records
// them differently from the other ids.
constexpr int32_t kActionKick = 2;
constexpr int32_t kActionDoor = 5;
constexpr int32_t kActionHit = 7;
constexpr int32_t kActionCarried = 13;

// Shared by the camera, zoom, map, user lock and RecordFireAt services, so this text in a log does
// not tell which of them was called.
const char* const kNoRecordingCamera =
    "Script Error: to declare a fire at sequence you must initialize the sequence at first";
const char* const kNoRecordingAnim =
    "Script Error: to declare a play anim sequence you must initialize the sequence at first";
const char* const kNoRecordingSequence =
    "Script Error: To create a sequence you must initialize the sequence at first";
const char* const kIllegalMoveActor = "Script Error: You tried to create a move sequence with an illegal actor";
const char* const kIllegalMoveLocation =
    "Script Error: You tried to create a move sequence with an illegal location type";
const char* const kIllegalMoveStyle = "Script Error: You tried to create a move sequence with an illegal style";
const char* const kWrongLocation = "Script Error: Wrong kind of location for this operation";
const char* const kCustomEventId = "Script Error: ID for custom event is %u, must be >= 1000.";

// The answer is false whatever the message, so a caller can report and leave in one statement. The
// text goes through "%s", which keeps a percent sign in it from being read as a format. The line
// number reported is the one in this helper, so the message is what tells the callers apart.
bool Refuse(const char* message) {
    QLError(false, kSource, __LINE__, "%s", message);
    return false;
}

// A recording is open; else the message is reported.
bool Open(const char* message) { return KRScript::mpSequence != nullptr || Refuse(message); }

// The element a word names as an actor, a human, a character... or null.
KRElementActor* ActorOf(int32_t handle) {
    KRElement* element = KRScript::FindElement(handle);
    // Both low type bits must be set. The cast after it is a second guard: an element whose class
    // does not match its type word gives null rather than a wrong pointer.
    if (element == nullptr || (element->mulType & 3) != 3) return nullptr;
    return dynamic_cast<KRElementActor*>(element);
}
KRElementActorHuman* HumanOf(int32_t handle) {
    KRElement* element = KRScript::FindElement(handle);
    // Three low bits here against two in ActorOf, so a word that passes this type test passes that
    // one too.
    if (element == nullptr || (element->mulType & 7) != 7) return nullptr;
    return dynamic_cast<KRElementActorHuman*>(element);
}
// A type of 0 accepts any player character; another value narrows the match to that one exact
// type, as the barrel and tying services do.
KRElementActorPC* CharacterOf(int32_t handle, uint32_t type = 0) {
    KRElement* element = KRScript::FindElement(handle);
    if (element == nullptr || !KRElement::IsPCType(element->mulType) || (type != 0 && element->mulType != type))
        return nullptr;
    return dynamic_cast<KRElementActorPC*>(element);
}
KRElementActorHorse* HorseOf(int32_t handle) {
    KRElement* element = KRScript::FindElement(handle);
    // The whole type word must match, not just some of its bits.
    if (element == nullptr || element->mulType != KRelementTypeHorse) return nullptr;
    return dynamic_cast<KRElementActorHorse*>(element);
}
KRElement* ObjectOf(int32_t handle) {
    KRElement* element = KRScript::FindElement(handle);
    // Of the two low bits only the lower may be set, which keeps actors out, since they have both.
    return element != nullptr && (element->mulType & 3) == 1 ? element : nullptr;
}
KRElement* ActorOrTargetOf(int32_t handle) {
    KRElement* element = KRScript::FindElement(handle);
    if (element == nullptr) return nullptr;
    // Targets are recognised first by their low four bits; whatever is not a target has to pass as
    // an actor.
    if ((element->mulType & 0xF) == KRelementTypeTarget) return element;
    return ActorOf(handle);
}

// The point a word names, or null.
KRPointScript* PointOf(int32_t handle) { return KRScript::FindPoint(handle); }
KRposition PositionOf(const KRPointScript& point) { return KRScript::PointPosition(point); }
KRposition PositionOf(const KRElement& element) {
    KRposition position;
    // The position is read from the sprite at the time of the call, so it is where the element
    // stands during recording, not where it will be when the sequence plays.
    element.mpSprite->GetPosition(position);
    return position;
}
// Keeps the map coordinates and drops the sector and level, which AppendWalk passes separately.
QLGeoPoint2D PointOf(const KRposition& position) { return QLGeoPoint2D(position.mfX, position.mfY); }

// A new element appended to the open recording.
KRSequenceElement* Append() {
    // The element joins the sequence before it is filled in; the caller completes it with one of
    // the As... calls. Nothing here tests mpSequence, so a service must have made sure that a
    // recording is open before it gets this far.
    auto* element = new KRSequenceElement;
    element->AppendToSequence(KRScript::mpSequence);
    return element;
}
// For commands described by a subject, one number and a flag. The element gets the current step
// number, so quick elements recorded one after another share a step until the level is raised.
void AppendQuick(KRcommand command, KRElement* subject, uint32_t value, bool flag = false, bool second = false) {
    Append()->AsQuickSequence(KRScript::muwSequenceLevel, command, subject, value, flag, kNone,
                              second);
}
void AppendAtPoint(KRcommand command, KRElement* subject, const QLGeoPoint2D& point, uint16_t value = 0,
                   KRElement* source = nullptr) {
    // For commands aimed at a spot on the map. The value is a speed for the camera and a distance
    // for the checkpoints before a mount; the source is the horse in those checkpoints and null
    // elsewhere.
    Append()->AsPhysicsOperation(KRScript::muwSequenceLevel, command, subject, point, source,
                                 value, 0, 0, 0);
}
void AppendInteraction(KRcommand command, KRElement* subject, KRElement* target, uint16_t p1 = 0, uint16_t p2 = 0,
                       uint16_t p3 = 0) {
    Append()->AsInteraction(KRScript::muwSequenceLevel, command, subject, target, p1, p2, p3);
}
// A single plain move with no sector or level for its end, which suits a point outside the map.
// Animation 5 is the run and 3 the walk, as in the recorded walks.
void AppendExit(KRElement* actor, const QLGeoPoint2D& point, bool run) {
    Append()->AsGenericMove(KRScript::muwSequenceLevel, KRcommandMoveTo, actor, point,
                            run ? 5 : 3, nullptr, 0.0f, false, false);
}

// The walk of a recorded move from `start` to `goal`, at the open level.
bool AppendWalk(KRElementActor* actor, uint32_t animation, const KRposition& start, const KRposition& goal,
                KRElement* target, float distance, bool flag, bool sameSectorNoCheck) {
    // This call moves muwSequenceLevel on: afterwards it stands one past the last element of the
    // walk. Callers rely on that, either to put the next element right after the walk or to step
    // back with LowerLevel.
    return KRScript::mpSequence->AppendMoveToSequence(KRScript::muwSequenceLevel, actor, animation, PointOf(start),
                                                      start.mpSector, start.muwLevel, PointOf(goal), goal.mpSector,
                                                      goal.muwLevel, target, distance, flag, sameSectorNoCheck);
}

// Back to the step of the last element appended; a recording never goes
// below its first step.
void LowerLevel() {
    // The floor is 1 because 0 is the mark of no recording: both IncrementSequenceLevel and
    // EndSequenceRecording refuse to work at level 0.
    if (KRScript::muwSequenceLevel > 1) --KRScript::muwSequenceLevel;
}

void EmptyMotionLists() {
    // The two lists run in parallel, the target in slot i belonging to the actor in slot i, so
    // they have to be emptied together. Once they are empty, an actor's first recorded walk starts
    // from where its sprite stands.
    KRScript::mlistMovingActors.Destroy();
    KRScript::mlistMotionTargets.Destroy();
}

// The map's edge through which an actor walking from `start` to `goal`
// leaves: the edge nearest the goal (by its length times the distance,
// the earlier edge on ties), where the walk's line meets it; where the
// line runs along it or meets it beyond its ends, the edge's point
// nearest the goal.
QLGeoPoint2D ExitOnEdge(const QLGeoPoint2D& start, const QLGeoPoint2D& goal, float width, float height) {
    // The first corner is repeated at the end, so edge i always runs from corner i to corner i + 1
    // and the fourth edge closes the map.
    const QLGeoPoint2D corners[5] = {{0, 0}, {width, 0}, {width, height}, {0, height}, {0, 0}};
    int best = 0;
    float weight = std::numeric_limits<float>::max();
    for (int i = 0; i < 4; ++i) {
        const QLGeoVector2D edge(corners[i + 1].x - corners[i].x, corners[i + 1].y - corners[i].y);
        const QLGeoVector2D toGoal(goal.x - corners[i].x, goal.y - corners[i].y);
        // The determinant is the edge's length times the goal's distance from it, so short edges
        // are favoured. On a map of 1000 by 800 with the goal at (900, 90), the top edge weighs
        // 1000 * 90 = 90000 and the right edge 800 * 100 = 80000, and the right edge is chosen. A
        // goal beyond an edge gives a negative weight, which beats any positive one.
        float value = edge.Det(toGoal);
        if (i == 0 && value > kEdgeWeightCap) value = kEdgeWeightCap;
        // The strict comparison is what leaves the earlier edge in place on a tie.
        if (value < weight) {
            weight = value;
            best = i;
        }
    }
    const QLGeoPoint2D& a = corners[best];
    const QLGeoVector2D edge(corners[best + 1].x - a.x, corners[best + 1].y - a.y);
    const QLGeoVector2D walk(goal.x - start.x, goal.y - start.y);
    // Zero when the walk runs parallel to the edge, and also when start and goal are the same
    // point; there is then no single crossing and the division must be skipped.
    const float denominator = edge.Det(walk);
    if (denominator != 0.0f) {
        // a + t * edge on the line start + s * walk.
        const float t = QLGeoVector2D(start.x - a.x, start.y - a.y).Det(walk) / denominator;
        // A t from 0 to 1 lies between the edge's corners. On a map of 1000 by 800, a walk from
        // (500, 400) to (900, 400) meets the right edge with t = -160000 / -320000 = 0.5, which
        // gives (1000, 400).
        if (t >= 0.0f && t <= 1.0f) return QLGeoPoint2D(a.x + t * edge.x, a.y + t * edge.y);
    }
    const float length2 = edge.x * edge.x + edge.y * edge.y;
    // Projects the goal onto the edge. The length is zero when the map has no size, as when
    // RecordLeaveGame runs without an engine; t is then 0 and the result is the corner itself.
    float t = length2 > 0.0f ? ((goal.x - a.x) * edge.x + (goal.y - a.y) * edge.y) / length2 : 0.0f;
    // Without the clamp, a goal lying past a corner would give a point on the edge's extension,
    // off the map's border.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return QLGeoPoint2D(a.x + t * edge.x, a.y + t * edge.y);
}

// Decides which of two boxes RecordEnterGame uses for the actor. An actor that is neither a horse
// nor a human fails the cast and counts as small.
bool IsRiderOrHorse(const KRElement& actor) {
    if (actor.mulType == KRelementTypeHorse) return true;
    const auto* human = dynamic_cast<const KRElementActorHuman*>(&actor);
    return human != nullptr && human->IsRiding();
}
}  // namespace

// Recording control.

bool KRScript::StartSequenceRecording() {
    // An open recording is dropped unlaunched.
    delete mpSequence;
    mpSequence = new KRSequence;
    // The first step is 1; the value 0 stands for no recording.
    muwSequenceLevel = 1;
    EmptyMotionLists();
    return true;
}

// Returns the new step number, or 0 when no recording is open. The recorded walks move the level
// by themselves, so the number returned need not be one more than the last one the script was
// given.
int32_t KRScript::IncrementSequenceLevel() {
    if (mpSequence == nullptr || muwSequenceLevel == 0) {
        Refuse("Trying to increment the sequence level without starting a sequence");
        return 0;
    }
    return ++muwSequenceLevel;
}

bool KRScript::EndSequenceRecording() {
    if (muwSequenceLevel == 0 || mpSequence == nullptr)
        return Refuse("Script Error: End a sequence recording without ever started it.");
    // The recording is moved to a local and the shared state cleared before anything else happens,
    // so all the ways out below leave the recording closed, and code run by the launch finds none
    // open.
    KRSequence* sequence = mpSequence;
    muwSequenceLevel = 0;
    mpSequence = nullptr;
    EmptyMotionLists();
    // An empty recording and a missing manager are both reported, yet the answer is true, because
    // the recording has been ended. Nobody has taken the sequence over in those cases, so it is
    // deleted here.
    if (sequence->mlstElements.Count() == 0) {
        Refuse("Script Error: Trying to launch an empty sequence.");
        delete sequence;
        return true;
    }
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    if (manager == nullptr) {
        Refuse("Script Error: No sequence manager to launch the recorded sequence; it is dropped.");
        delete sequence;
        return true;
    }
    // The sequence is handed over here and this method does not touch it again.
    manager->LaunchSequence(sequence);
    return true;
}

// Camera, dialogue, user and briefing.

bool KRScript::RecordPlayDialog(int32_t dialogue) {
    // Some services, this one among them, answer false without a message when no recording is
    // open; those that go through Open report it.
    if (mpSequence == nullptr) return false;
    AppendQuick(KRcommandDialogue, nullptr, static_cast<uint32_t>(dialogue));
    return true;
}

bool KRScript::RecordTimer(int32_t ticks) {
    if (mpSequence == nullptr) return false;
    // The wait has no subject; its length travels as the element's value.
    AppendQuick(KRcommandWait, nullptr, static_cast<uint32_t>(ticks));
    return true;
}

bool KRScript::RecordLockUser() {
    if (!Open(kNoRecordingCamera)) return false;
    AppendQuick(KRcommandLockUser, nullptr, 0);
    return true;
}

bool KRScript::RecordUnLockUser() {
    if (!Open(kNoRecordingCamera)) return false;
    AppendQuick(KRcommandUnlockUser, nullptr, 0);
    return true;
}

bool KRScript::RecordStartBriefing() {
    if (mpSequence == nullptr) return false;
    AppendQuick(KRcommandBriefingStart, nullptr, 0);
    return true;
}

bool KRScript::RecordEndBriefing() {
    if (mpSequence == nullptr) return false;
    AppendQuick(KRcommandBriefingEnd, nullptr, 0);
    return true;
}

bool KRScript::RecordClearCameraLock() {
    if (mpSequence == nullptr) return false;
    AppendQuick(KRcommandCameraFree, nullptr, 0);
    return true;
}

// The followed actor is the interaction's target, and the subject stays null because the command
// is not carried out by an element.
bool KRScript::RecordLockCameraOn(int32_t actor) {
    if (mpSequence == nullptr) return false;
    KRElementActor* followed = ActorOf(actor);
    if (followed == nullptr) return Refuse(kIllegalMoveActor);
    AppendInteraction(KRcommandCameraFollow, nullptr, followed);
    return true;
}

namespace {
// Common path of the scroll, jump and move services. The location must name a script point, and
// the speed goes into the element's 16-bit value.
bool RecordCamera(KRcommand command, int32_t location, uint16_t speed) {
    if (!Open(kNoRecordingCamera)) return false;
    const KRPointScript* point = PointOf(location);
    if (point == nullptr) return Refuse(kWrongLocation);
    AppendAtPoint(command, nullptr, *point, speed);
    return true;
}
}  // namespace

// Scrolling records the same command as RecordCameraMoveTo, with a speed of 0.
bool KRScript::RecordCameraScrollTo(int32_t location) { return RecordCamera(KRcommandCameraMove, location, 0); }
bool KRScript::RecordCameraJumpTo(int32_t location) { return RecordCamera(KRcommandCameraJump, location, 0); }
bool KRScript::RecordCameraMoveTo(int32_t location, int32_t speed) {
    return RecordCamera(KRcommandCameraMove, location, static_cast<uint16_t>(speed));
}

bool KRScript::RecordSetZoom(float zoom) {
    if (!Open(kNoRecordingCamera)) return false;
    // The zoom factor travels in the float argument that the exit moves leave at 0; the point at
    // the origin is only a filler.
    Append()->AsGenericMove(muwSequenceLevel, KRcommandZoom, nullptr, QLGeoPoint2D(0.0f, 0.0f),
                            kZoomAnimation, nullptr, zoom, false, false);
    return true;
}

bool KRScript::RecordDisplayMap(bool flag) {
    if (!Open(kNoRecordingCamera)) return false;
    // The wish to show or hide the map is carried by the flag, and the value stays 0.
    AppendQuick(KRcommandDisplayMap, nullptr, 0, flag);
    return true;
}

// Speech and animations.

bool KRScript::RecordSpeak(int32_t human, int32_t speech) {
    if (!Open("Script Error: to declare a speak sequence you must initialize the sequence at first")) return false;
    KRElementActorHuman* speaker = HumanOf(human);
    if (speaker == nullptr) return Refuse("Script Error: trying to do a record speak on a non-human.");
    // The cast to unsigned lets one comparison refuse negative ids as well: -1 becomes 4294967295,
    // while 57 is the last id to pass.
    if (static_cast<uint32_t>(speech) >= kSpeechCount) {
        QLError(false, kSource, __LINE__, "Script Error: ID for speak is %u, must be < %u.",
                static_cast<uint32_t>(speech), static_cast<uint32_t>(kSpeechCount));
        return false;
    }
    AppendQuick(KRcommandSpeak, speaker, static_cast<uint32_t>(speech), true, true);
    return true;
}

// Only a player character may speak here, and the speech id is passed on without the range check
// of RecordSpeak.
bool KRScript::RecordSpeakPC(int32_t character, int32_t speech, int32_t value) {
    if (!Open("Script Error: to declare a speak PC sequence you must initialize the sequence at first")) return false;
    KRElementActorPC* speaker = CharacterOf(character);
    if (speaker == nullptr) return Refuse("Script Error: trying to do a record speak PC on a non-PC.");
    KRSequenceElement* element = Append();
    element->AsQuickSequence(muwSequenceLevel, KRcommandSpeak, speaker,
                             static_cast<uint32_t>(speech), true, kNone, true);
    // AppendQuick has no argument for this third number, which is why the element is built by
    // hand. The value is cut to 16 bits.
    element->muwParameter1 = static_cast<uint16_t>(value);
    return true;
}

bool KRScript::RecordPlayAnim(int32_t element, int32_t animation) {
    if (!Open(kNoRecordingAnim)) return false;
    // Targets may play an animation once or held; RecordPlayAnimLoop takes actors only.
    KRElement* player = ActorOrTargetOf(element);
    if (player == nullptr) return Refuse("Script Error: trying to do a play anim on a non actor thing.");
    AppendQuick(KRcommandPlayOnce, player, static_cast<uint32_t>(animation));
    return true;
}

bool KRScript::RecordPlayAnimLoop(int32_t actor, int32_t animation) {
    if (!Open(kNoRecordingAnim)) return false;
    KRElementActor* player = ActorOf(actor);
    if (player == nullptr) return Refuse("Script Error: trying to do a play anim on a non actor thing.");
    AppendQuick(KRcommandPlaySecond, player, static_cast<uint32_t>(animation));
    return true;
}

bool KRScript::RecordPlayAnimFreeze(int32_t element, int32_t animation) {
    if (!Open(kNoRecordingAnim)) return false;
    KRElement* player = ActorOrTargetOf(element);
    if (player == nullptr)
        return Refuse("Script Error: trying to do a play anim on neither an actor nor a target.");
    AppendQuick(KRcommandPlayHeld, player, static_cast<uint32_t>(animation));
    return true;
}

// The meaning of count depends on the action: a door's place in the sector's list for the door
// action, an interaction parameter for a hit, ignored for the carried body, and the plain value
// for the rest.
bool KRScript::RecordAction(int32_t actor, int32_t action, int32_t count) {
    if (!Open(kNoRecordingAnim)) return false;
    // Keeps the lookup in kActionCommands inside its 17 entries.
    if (action < 0 || action > 16) return Refuse("Script Error: illegal ID for RecordAction");
    KRElementActor* doer = ActorOf(actor);
    if (doer == nullptr) return Refuse("Script Error: RecordAction for an invalid actor");
    if (action == kActionKick && !KRElement::IsVillainType(doer->mulType))
        return Refuse("Script Error: actor for kicking");
    const KRcommand command = kActionCommands[action];
    switch (action) {
        case kActionDoor: {
            // The cast gives null when the actor stands in no sector or in one that is not a
            // motion area, and both are refused. The sector is the one the actor is in during
            // recording, so a walk recorded just before does not count.
            const auto* area = dynamic_cast<const KRSectorMotionArea*>(doer->mpSprite->mpSector);
            if (area == nullptr || count < 0 || count >= area->mlistDoors.Count()) {
                QLError(false, kSource, __LINE__, "Script Error: RecordAction has no door %d in the actor's sector",
                        count);
                return false;
            }
            KRSequenceElement* element = Append();
            // The call takes the door itself and no number, so the door's place in the list is
            // written to mulValue afterwards.
            element->AsTransientOperation(muwSequenceLevel, command, doer, nullptr, kNone,
                                          kNone, area->mlistDoors[count], nullptr, false);
            element->mulValue = static_cast<uint32_t>(count);
            return true;
        }
        case kActionHit:
            // The count becomes the third parameter, cut to 16 bits, after a fixed 0 and 20.
            AppendInteraction(command, doer, nullptr, 0, 20, static_cast<uint16_t>(count));
            return true;
        case kActionCarried: {
            // The body Brannock carries, whoever the actor is.
            KRElementActorPC* brannock = mpEngine != nullptr ? mpEngine->mpBrannock : nullptr;
            // The body is looked up now, during recording. Without an engine, a Brannock or a
            // carried body the interaction is still recorded, with a null target.
            KRElement* body = brannock != nullptr ? brannock->GetCarriedBody() : nullptr;
            AppendInteraction(command, doer, body);
            return true;
        }
        default:
            AppendQuick(command, doer, static_cast<uint32_t>(count));
            return true;
    }
}

// The two animation arguments hold the animation to replace and the one that takes its place;
// RecordRestoreAnim passes kNone as the second.
bool KRScript::RecordReplaceAnim(int32_t actor, int32_t animation, int32_t replacement) {
    if (!Open(kNoRecordingSequence)) return false;
    KRElementActor* player = ActorOf(actor);
    if (player == nullptr)
        return Refuse("Script Error: You tried to create a replace-anim sequence with an illegal actor");
    Append()->AsTransientOperation(muwSequenceLevel, KRcommandReplaceAnimation, player, nullptr,
                                   static_cast<uint32_t>(animation), static_cast<uint32_t>(replacement), nullptr,
                                   nullptr, false);
    return true;
}

bool KRScript::RecordRestoreAnim(int32_t actor, int32_t animation) {
    if (!Open(kNoRecordingSequence)) return false;
    KRElementActor* player = ActorOf(actor);
    if (player == nullptr)
        return Refuse("Script Error: You tried to create a restore-anim sequence with an illegal actor");
    Append()->AsTransientOperation(muwSequenceLevel, KRcommandRestoreAnimation, player, nullptr,
                                   static_cast<uint32_t>(animation), kNone, nullptr, nullptr, false);
    return true;
}

bool KRScript::RecordTurnTo(int32_t actor, int32_t location) {
    if (!Open(kNoRecordingAnim)) return false;
    KRElementActor* turner = ActorOf(actor);
    if (turner == nullptr) return Refuse("Script Error: You tried to create a turn sequence with an illegal actor");
    const KRPointScript* point = PointOf(location);
    if (point == nullptr)
        return Refuse("Script Error: You tried to create a turn-to sequence with an illegal location type");
    // RecordAction's id 4 uses the same command, but with a plain value in place of a point.
    AppendAtPoint(KRcommandTurn, turner, *point);
    return true;
}

// Fire, AI and custom events.

bool KRScript::RecordFireAt(int32_t shooter, int32_t target) {
    if (!Open(kNoRecordingCamera)) return false;
    KRElementActor* source = ActorOf(shooter);
    if (source == nullptr)
        return Refuse("Script Error: You tried to create a fire at sequence with an illegal source actor");
    KRElementActor* aim = ActorOf(target);
    if (aim == nullptr)
        return Refuse("Script Error: You tried to create a fire at sequence with an illegal target actor");
    // An animal is fired at as a spot, its map position read during recording, while any other
    // actor is fired at as an element.
    if ((aim->mulType & 7) == KRelementTypeAnimal)
        AppendAtPoint(KRcommandFire, source, aim->mpSprite->mPositionMap);
    else
        AppendInteraction(KRcommandFire, source, aim);
    return true;
}

bool KRScript::RecordFireLocation(int32_t shooter, int32_t location) {
    if (!Open("Script Error: to declare a fire location sequence you must initialize the sequence at first"))
        return false;
    // The location is checked before the shooter, so when both are wrong it is the location that
    // gets reported.
    const KRPointScript* point = PointOf(location);
    if (point == nullptr) return Refuse("Script Error: Trying to fire on a location with illegal type.");
    KRElementActor* source = ActorOf(shooter);
    if (source == nullptr)
        return Refuse("Script Error: You tried to create a fire location sequence with an illegal source actor");
    AppendAtPoint(KRcommandFire, source, *point);
    return true;
}

bool KRScript::RecordLockAI(int32_t actor) {
    if (mpSequence == nullptr) return false;
    KRElementActor* locked = ActorOf(actor);
    if (locked == nullptr) return Refuse("Script Error: Wrong parameters for lock AI method");
    AppendQuick(KRcommandLockAI, locked, 0);
    return true;
}

bool KRScript::RecordUnlockAI(int32_t actor) {
    if (mpSequence == nullptr) return false;
    KRElementActor* unlocked = ActorOf(actor);
    if (unlocked == nullptr) return Refuse("Script Error: Wrong parameters for unlock AI method");
    AppendQuick(KRcommandUnlockAI, unlocked, 0);
    return true;
}

bool KRScript::RecordSendCustomEvent(int32_t actor, int32_t event) {
    if (mpSequence == nullptr) return false;
    KRElementActor* receiver = ActorOf(actor);
    if (receiver == nullptr) return Refuse("Script Error: Wrong parameters for unlock AI method");
    // The comparison is signed, so negative ids are refused along with 0 to 999, and 1000 is the
    // first to pass. In the message a negative id appears as a large unsigned number.
    if (event < kFirstCustomEvent) {
        QLError(false, kSource, __LINE__, kCustomEventId, static_cast<uint32_t>(event));
        return false;
    }
    AppendQuick(KRcommandCustomEvent, receiver, static_cast<uint32_t>(event));
    return true;
}

bool KRScript::RecordActionAvailable(int32_t actor, int32_t action, bool flag) {
    if (mpSequence == nullptr) return false;
    KRElementActor* character = ActorOf(actor);
    if (character == nullptr)
        return Refuse("Script Error: You tried to create a action available sequence with an illegal actor");
    // The action's id goes into the value and the availability into the flag;
    // RecordCharacterAvailable uses the flag alone.
    AppendQuick(KRcommandActionAvailable, character, static_cast<uint32_t>(action), flag);
    return true;
}

bool KRScript::RecordCharacterAvailable(int32_t actor, bool flag) {
    if (mpSequence == nullptr) return false;
    KRElementActor* character = ActorOf(actor);
    if (character == nullptr)
        return Refuse("Script Error: You tried to create a action available sequence with an illegal actor");
    AppendQuick(KRcommandCharacterAvailable, character, 0, flag);
    return true;
}

namespace {
// The index counts in the engine's own list from 0. It is not the index GetActor takes, where the
// engine's elements come after the script table.
void RecordMobile(KRcommand command, int32_t index) {
    // No recording or no engine ends the call quietly; only an index out of range is reported.
    if (KRScript::mpSequence == nullptr || KRScript::mpEngine == nullptr) return;
    const auto& elements = KRScript::mpEngine->marrayElements;
    if (index < 0 || index >= elements.Count()) {
        QLError(false, kSource, __LINE__, "Script Error: There is no element %d in the engine's list", index);
        return;
    }
    AppendQuick(command, elements[index], 0);
}
}  // namespace

void KRScript::RecordStartMobileElement(int32_t index) { RecordMobile(KRcommandStartMobile, index); }
void KRScript::RecordStopMobileElement(int32_t index) { RecordMobile(KRcommandStopMobile, index); }

// Seeks.

bool KRScript::RecordSeekActor(int32_t seeker, int32_t sought, int32_t style, float distance) {
    if (mpSequence == nullptr) return false;
    // The seeker has to be an actor, but the sought may be any element the lookup finds.
    KRElementActor* hunter = ActorOf(seeker);
    KRElement* prey = FindElement(sought);
    if (hunter == nullptr || prey == nullptr)
        return Refuse("Script Error: Wrong parameters for RecordSeekActor method");
    // Style 1 gives animation 3 and every other style gives 5. This is the reverse of the recorded
    // moves, where style 0 gives 3 and style 1 gives 5.
    Append()->AsSeekSequence(muwSequenceLevel, KRcommandSeek, hunter, prey, style == 1 ? 3 : 5,
                             distance);
    return true;
}

bool KRScript::RecordSeekActorCustomEvent(int32_t seeker, int32_t sought, int32_t style, float distance,
                                          int32_t receiver, int32_t event) {
    if (mpSequence == nullptr) return false;
    // The receiver and the event are checked before the seek is recorded, so a refusal for either
    // leaves the open recording unchanged.
    KRElementActor* told = ActorOf(receiver);
    if (told == nullptr) return Refuse("Script Error: Wrong parameters for RecordSeekActorCustomEvent method");
    if (event < kFirstCustomEvent) {
        QLError(false, kSource, __LINE__, kCustomEventId, static_cast<uint32_t>(event));
        return false;
    }
    if (!RecordSeekActor(seeker, sought, style, distance)) return false;
    // The event lives in a small sequence of its own, numbered from step 1, and not in the open
    // recording. It is given to the seeker as what follows the seek.
    auto* after = new KRSequence;
    auto* element = new KRSequenceElement;
    element->AppendToSequence(after);
    element->AsQuickSequence(1, KRcommandCustomEvent, told, static_cast<uint32_t>(event), false,
                             kNone, false);
    // The lookup is not tested because RecordSeekActor has just accepted the same handle. The
    // sequence is attached to the actor during recording, not when the seek is played.
    ActorOf(seeker)->SetPostSeekSequence(after);
    return true;
}

bool KRScript::RecordStopSeek(int32_t) { return false; }

// Bodies, barrels and horses.

bool KRScript::RecordLeaveCorpse(int32_t carrier) {
    if (!Open(kNoRecordingAnim)) return false;
    KRElementActorPC* taker = CharacterOf(carrier);
    // Of the player characters only these two types are accepted, the same pair as in
    // RecordTakeCorpse.
    if (taker == nullptr || (taker->mulType != KRelementTypeBrannock && taker->mulType != KRelementTypeQuintaro))
        return Refuse("Script Error: In RecordLeaveCorpse, the taker is not a valid actor");
    AppendQuick(KRcommandDropBody, taker, 0);
    return true;
}

bool KRScript::RecordLeaveBarrel(int32_t lirae) {
    if (!Open(kNoRecordingAnim)) return false;
    KRElementActorPC* her = CharacterOf(lirae, KRelementTypeLirae);
    if (her == nullptr) return Refuse("Script Error: In RecordLeaveBarrel, where is Lirae ?");
    // The script names no barrel here, so the interaction has a null target.
    AppendInteraction(KRcommandLeaveBarrel, her, nullptr);
    return true;
}

bool KRScript::RecordDismountHorse(int32_t human, int32_t horse) {
    if (!Open(kNoRecordingSequence)) return false;
    KRElementActorHuman* rider = HumanOf(human);
    KRElementActorHorse* mount = HorseOf(horse);
    if (rider == nullptr || mount == nullptr)
        return Refuse("Script Error: You tried to create a dismount sequence with an illegal actor");
    // The horse's direction is read now and stored as the first parameter.
    AppendInteraction(KRcommandDismount, rider, mount, mount->mpSprite->muwDirection);
    return true;
}

// Recorded walks.

KRposition KRScript::UpdateMotionStartPosition(KRElement* actor, const KRposition& goal, bool keepEnd) {
    // Returns where the actor's next recorded walk begins: the end stored by an earlier walk of
    // this recording, or the sprite's place if there is none. After a move to A, a move to B
    // therefore starts at A although the actor has not yet taken a step.
    const int index = mlistMovingActors.Find(actor);
    if (index >= 0) {
        // Must be a copy taken before the slot is overwritten, or the method would return the new
        // goal as the start.
        const KRposition start = mlistMotionTargets[index];
        // keepEnd matters only for an actor already listed, whose stored end then stays as it was.
        // For an actor seen for the first time the goal is stored either way.
        if (!keepEnd) mlistMotionTargets[index] = goal;
        return start;
    }
    // Both lists grow in the same call, which keeps actor and target at the same index.
    mlistMovingActors.InsertLast(actor);
    mlistMotionTargets.InsertLast(goal);
    return PositionOf(*actor);
}

namespace {
// A recorded move to a point, once the location is known to be one.
bool RecordMoveToPoint(int32_t actor, const KRPointScript& point, int32_t style) {
    // Tested again although RecordMove has done so, because RecordMoveIntoBuilding comes here
    // without a test of its own.
    if (!Open(kNoRecordingSequence)) return false;
    KRElementActor* walker = ActorOf(actor);
    if (walker == nullptr) return Refuse(kIllegalMoveActor);
    const KRposition goal = PositionOf(point);
    // The stored end moves even when the style is refused below.
    const KRposition start = KRScript::UpdateMotionStartPosition(walker, goal);
    // Indexed by style, 0 to 5. Styles 0 and 2 share animation 3 and differ in the flag passed to
    // the walk, which style 2 alone sets.
    static constexpr uint32_t kAnimations[6] = {3, 5, 3, 240, 241, 133};
    if (style < 0 || style > 5) return Refuse(kIllegalMoveStyle);
    AppendWalk(walker, kAnimations[style], start, goal, nullptr, 0.0f, style == 2, true);
    // Puts the level back on the walk's last step, so the next element shares that step unless the
    // script raises the level first.
    LowerLevel();
    return true;
}
}  // namespace

bool KRScript::RecordMove(int32_t actor, int32_t location, int32_t style) {
    if (!Open(kNoRecordingSequence)) return false;
    // A zero location gets its own message, apart from a handle that is set but names no point.
    if (location == 0) return Refuse("Script Error: You tried to create a move sequence with a location that was NULL");
    const KRPointScript* point = PointOf(location);
    if (point == nullptr) return Refuse(kIllegalMoveLocation);
    return RecordMoveToPoint(actor, *point, style);
}

bool KRScript::RecordMoveIntoBuilding(int32_t actor, int32_t location, int32_t style) {
    // Turns a point near a building into a walk through a door: the door whose middle lies nearest
    // the point is chosen, and the goal becomes that door's second point, with the second sector
    // and layer.
    const KRPointScript* point = PointOf(location);
    if (point == nullptr) return Refuse("Script Error: Trying to walk into a building using a wrong location type.");
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    const KRDoor* nearest = nullptr;
    uint32_t best = static_cast<uint32_t>(kDoorRadiusSquared);
    // With no grid the loop does not run, and the call ends in the message about no door being
    // found.
    for (int i = 0; grid != nullptr && i < grid->mArrayDoors.Count(); ++i) {
        const KRDoor* door = grid->mArrayDoors[i];
        if (door == nullptr) continue;
        const float dx = door->mMiddlePoint.x - point->x;
        const float dy = door->mMiddlePoint.y - point->y;
        const float squared = dx * dx + dy * dy;
        // Written as a negation so that a distance that is not a number is skipped too. It also
        // guarantees that the value fits the conversion to an unsigned integer that follows.
        if (!(squared < kDoorRadiusSquared)) continue;
        // The fraction is dropped before comparing, so squared distances of 100.2 and 100.9 are
        // equal and the door met first is kept.
        const auto distance = static_cast<uint32_t>(squared);
        // The first door wins on equal distances.
        if (distance < best) {
            best = distance;
            nearest = door;
        }
    }
    if (nearest == nullptr) {
        QLError(false, kSource, __LINE__,
                "Script Error: Trying to walk into a building, but no door found in a radius of 300 points around "
                "(%u, %u)",
                static_cast<uint32_t>(static_cast<int32_t>(point->x)),
                static_cast<uint32_t>(static_cast<int32_t>(point->y)));
        return false;
    }
    // A temporary point made from the door's far side. It need only last for the call, since
    // RecordMoveToPoint turns it into a position of its own first.
    KRPointScript inside;
    inside.x = nearest->mSecondPoint.x;
    inside.y = nearest->mSecondPoint.y;
    inside.mpSector = nearest->mpSecondSector;
    inside.muwLevel = nearest->muwSecondLayer;
    return RecordMoveToPoint(actor, inside, style);
}

namespace {
// The walk to another element and the interaction that ends it; the level
// is left one below the interaction's step.
void WalkAndInteract(KRElementActor* actor, KRElement* other, bool run, float distance, KRcommand command,
                     uint16_t value) {
    const KRposition goal = PositionOf(*other);
    // The end is kept for an actor that has already walked in this recording; the walk to the
    // other element starts from that end but does not replace it.
    const KRposition start = KRScript::UpdateMotionStartPosition(actor, goal, true);
    // The distance makes the walk stop short of the other element, whose position is its goal.
    AppendWalk(actor, run ? 5 : 3, start, goal, nullptr, distance, false, false);
    // Recorded at the step just after the walk, so that it follows the arrival. If the walk leaves
    // the level at 4, the interaction is step 4 and LowerLevel then sets the level to 3.
    AppendInteraction(command, actor, other, value);
    LowerLevel();
}
}  // namespace

bool KRScript::RecordTakeCorpse(int32_t carrier, int32_t body, bool run) {
    if (!Open(kNoRecordingAnim)) return false;
    KRElementActorPC* taker = CharacterOf(carrier);
    if (taker == nullptr || (taker->mulType != KRelementTypeBrannock && taker->mulType != KRelementTypeQuintaro))
        return Refuse("Script Error: In RecordTakeCorpse, the taker is not a valid actor");
    KRElementActor* corpse = ActorOf(body);
    if (corpse == nullptr) return Refuse("Script Error: In RecordTakeCorpse, the corpse is not valid");
    // A body with the knife in it: the carry keeps the knife with it.
    const auto* npc = KRElement::IsNPCType(corpse->mulType) ? dynamic_cast<KRElementActorNPC*>(corpse) : nullptr;
    // Only an NPC can give the knife value; for any other body the pointer is null and the value
    // is 0.
    const uint16_t value = npc != nullptr && npc->HasKnifeStuck() ? kKnifeInBody : 0;
    WalkAndInteract(taker, corpse, run, taker->mpSprite->GetActionDistance(kActionAnimation), KRcommandPickUpBody,
                    value);
    return true;
}

bool KRScript::RecordEnterBarrel(int32_t lirae, int32_t barrel, bool run) {
    if (!Open(kNoRecordingAnim)) return false;
    KRElementActorPC* her = CharacterOf(lirae, KRelementTypeLirae);
    if (her == nullptr) return Refuse("Script Error: In RecordEnterBarrel, where is Lirae ?");
    // Actors are refused here because ObjectOf tests the low type bits for an object.
    KRElement* cask = ObjectOf(barrel);
    if (cask == nullptr) return Refuse("Script Error: In RecordEnterBarrel, the barrel is not valid");
    // The stopping distance comes from the same action animation as for picking up a body.
    WalkAndInteract(her, cask, run, her->mpSprite->GetActionDistance(kActionAnimation), KRcommandEnterBarrel, 0);
    return true;
}

void KRScript::RecordTieCorpse(int32_t tobin, int32_t npc, bool run) {
    if (!Open(kNoRecordingAnim)) return;
    KRElementActorPC* him = CharacterOf(tobin, KRelementTypeTobin);
    if (him == nullptr) {
        Refuse("Script Error: In RecordTieCorpse, it would be better that Tobin is used");
        return;
    }
    KRElementActor* tied = ActorOf(npc);
    // ActorOf lets any actor through, player characters and horses included, so the NPC type needs
    // a test of its own.
    if (tied == nullptr || !KRElement::IsNPCType(tied->mulType)) {
        Refuse("Script Error: In RecordTieCorpse, target not valid");
        return;
    }
    WalkAndInteract(him, tied, run, kTieDistance, KRcommandTieUp, 0);
}

bool KRScript::RecordMountHorse(int32_t human, int32_t horse) {
    if (!Open(kNoRecordingSequence)) return false;
    KRElementActorHuman* rider = HumanOf(human);
    KRElementActorHorse* mount = HorseOf(horse);
    if (rider == nullptr || mount == nullptr)
        return Refuse("Script Error: You tried to create a mount sequence with an illegal actor");
    const KRposition goal = PositionOf(*mount);
    const KRposition start = UpdateMotionStartPosition(rider, goal, true);
    // Set on the horse at once, while recording, and not when the sequence reaches the mount.
    mount->mbRiderApproach = 1;
    // The horse is passed as the walk's target with a distance of 0, unlike the walks of
    // WalkAndInteract, which pass a distance and no target.
    AppendWalk(rider, 3, start, goal, mount, 0.0f, false, false);
    // The checkpoint takes the step right after the walk, and the level is then raised so that the
    // mount comes after it. If the walk leaves the level at 4, the checkpoint is step 4 and the
    // mount step 5, where the level stays.
    AppendAtPoint(KRcommandCheckpoint, rider, mount->mpSprite->mPositionMap, kMountDistance, mount);
    ++muwSequenceLevel;
    AppendInteraction(KRcommandMount, rider, mount, mount->mpSprite->muwDirection);
    return true;
}

bool KRScript::RecordJumpOnHorse(int32_t human, int32_t horse) {
    // Outside a recording, and for anything but a human and a horse the
    // horse can be asked about, nothing is recorded and nothing said.
    if (mpSequence == nullptr) return false;
    KRElementActorHuman* jumper = HumanOf(human);
    KRElementActorHorse* mount = HorseOf(horse);
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    // The null tests must come first, since IsJumpable is called on the horse. It also supplies
    // the take-off and landing points used below.
    if (jumper == nullptr || mount == nullptr || !mount->IsJumpable(jumper, takeOff, landing)) return false;
    mount->mbRiderApproach = 1;
    // From where the human stands now, not from a recorded walk's end, to
    // the take-off point at the floor's edge.
    const KRSprite& body = *jumper->mpSprite;
    const QLGeoPoint2D runTo = KRElementActorHorse::JumpRunEnd(body.mPositionMap, takeOff);
    // Both ends of the run use the human's present sector and level. The lists of recorded walk
    // ends are neither read nor changed here, and without a run no jump is recorded.
    if (!mpSequence->AppendMoveToSequence(muwSequenceLevel, jumper, 5, body.mPositionMap, body.mpSector, body.muwLevel,
                                          runTo, body.mpSector, body.muwLevel, nullptr, 0.0f, false, false))
        return false;
    // Same order as for mounting: the checkpoint follows the run, and the jump gets a step of its
    // own after it.
    AppendAtPoint(KRcommandCheckpoint, jumper, mount->mpSprite->mPositionMap, kMountDistance, mount);
    ++muwSequenceLevel;
    Append()->As3DInteraction(muwSequenceLevel, KRcommandJumpOnHorse, jumper, mount,
                              QLGeoVector3D(landing.x, landing.y, landing.z));
    return true;
}

bool KRScript::RecordEnterGame(int32_t actor, int32_t entry, int32_t destination, int32_t style) {
    if (!Open(kNoRecordingSequence)) return false;
    const KRPointScript* from = PointOf(entry);
    const KRPointScript* to = PointOf(destination);
    if (from == nullptr || to == nullptr) return Refuse(kIllegalMoveLocation);
    // Two identical points would make the step away from the map zero, and the search for a place
    // outside could not move.
    if (from->x == to->x && from->y == to->y)
        return Refuse("Script Error: You cannot use two identical points for a RecordEnterGame");
    KRElementActor* walker = ActorOf(actor);
    if (walker == nullptr) return Refuse(kIllegalMoveActor);
    // Refused before the lists or the actor are touched, so a wrong style leaves no trace.
    if (style != 0 && style != 1) return Refuse(kIllegalMoveStyle);
    const KRposition goal = PositionOf(*to);
    const int index = mlistMovingActors.Find(walker);
    if (index >= 0) {
        // An actor with a walk already in this recording is not placed anew; its stored end alone
        // is updated before the move is recorded.
        mlistMotionTargets[index] = goal;
    } else {
        mlistMovingActors.InsertLast(walker);
        mlistMotionTargets.InsertLast(goal);
        // Outside the map at once, beyond the entry on the line from the
        // destination, so that the walk in crosses the entry point.
        const bool big = IsRiderOrHorse(*walker);
        // The boxes are relative to the actor's position: 80 by 75 for a horse or rider, 30 by 45
        // for others. The larger one makes the bigger figure start further out, so that no part of
        // it shows on the map.
        const QLGeoBoundingBox2D box = big ? QLGeoBoundingBox2D(QLGeoPoint2D(-40, -60), QLGeoPoint2D(40, 15))
                                           : QLGeoBoundingBox2D(QLGeoPoint2D(-15, -40), QLGeoPoint2D(15, 5));
        const QLGeoVector2D map = mpEngine != nullptr ? mpEngine->mvMapSize : QLGeoVector2D(0.0f, 0.0f);
        const QLGeoBoundingBox2D mapBox(QLGeoPoint2D(0, 0), QLGeoPoint2D(map.x, map.y));
        // One step is the way from the destination to the entry. With destination (200, 300) and
        // entry (50, 300) it is (-150, 0): at the entry the small box spans x from 35 to 65 and
        // touches the map, and one step later, at x = -100, it spans -115 to -85 and is outside.
        const QLGeoVector2D step(from->x - to->x, from->y - to->y);
        QLGeoPoint2D v(from->x, from->y);
        // Shifts the actor's box to a trial position for the overlap test with the map.
        auto boxAt = [&](const QLGeoPoint2D& p) {
            return QLGeoBoundingBox2D(QLGeoPoint2D(box.GetMin().x + p.x, box.GetMin().y + p.y),
                                      QLGeoPoint2D(box.GetMax().x + p.x, box.GetMax().y + p.y));
        };
        // Two points a hair apart would step for ever: the walk is bounded.
        for (int steps = 0; boxAt(v).IsIntersecting(mapBox) && steps < kMostEntrySteps; ++steps)
            v = QLGeoPoint2D(v.x + step.x, v.y + step.y);
        // Back from off the map: a horse with its rider and its load.
        if (walker->mbOutOfGame != 0) {
            walker->mbOutOfGame = 0;
            walker->mbInPlay = 1;
            if (auto* horse = dynamic_cast<KRElementActorHorse*>(walker)) {
                if (horse->mpRider != nullptr) {
                    horse->mpRider->mbOutOfGame = 0;
                    horse->mpRider->mbInPlay = 1;
                }
                if (horse->mpAttachedObject != nullptr) horse->mpAttachedObject->mbInPlay = 1;
            }
        }
        KRSprite* sprite = walker->mpSprite;
        const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
        // The ground height is taken at the destination and used for the starting place as well;
        // without a grid it is 0.
        const float h = grid != nullptr ? grid->PositionToPoint3D(goal).z : 0.0f;
        // In the 3D position the height is added to the map's y: a map y of 300 at height 20 is
        // stored as y = 320 and z = 20.
        sprite->mPosition3D = QLGeoVector3D(v.x, v.y + h, h);
        // Marks the 3D position as the valid one, so ComputePositionAll can bring the others into
        // line with it. The level and sector, both the destination's, are set before that call.
        sprite->mulPositionValidity = KRPositionInterface::kValid3D;
        sprite->muwLevel = to->muwLevel;
        sprite->mpSector = to->mpSector;
        sprite->ComputePositionAll();
        // Horse, rider and load stand together: a horse brings the others
        // to its place, a rider takes the horse and its load to his.
        KRElementActorHorse* horse = dynamic_cast<KRElementActorHorse*>(walker);
        if (horse != nullptr) {
            if (horse->mpRider != nullptr) horse->mpRider->CopyPositionMapEtc(horse, false);
        } else if (const auto* human = dynamic_cast<const KRElementActorHuman*>(walker); human != nullptr) {
            // The variable is reused for the rider's horse, so the attached load is handled by the
            // same lines below whichever of the two was placed.
            horse = human->mpHorse;
            if (horse != nullptr) horse->CopyPositionMapEtc(walker, false);
        }
        if (horse != nullptr && horse->mpAttachedObject != nullptr)
            horse->mpAttachedObject->CopyPositionMapEtc(walker, false);
    }
    // One plain move straight to the destination, not a walk by way of AppendWalk, since the actor
    // starts outside the map.
    Append()->AsGenericMove(muwSequenceLevel, KRcommandMoveTo, walker, *to, style != 0 ? 5 : 3,
                            nullptr, 0.0f, false, false);
    // Scripts have always been told 0 here.
    return false;
}

bool KRScript::RecordLeaveGame(int32_t actor, int32_t location, int32_t style) {
    if (!Open(kNoRecordingSequence)) return false;
    const KRPointScript* point = PointOf(location);
    if (point == nullptr) return Refuse(kIllegalMoveLocation);
    KRElementActor* walker = ActorOf(actor);
    if (walker == nullptr) return Refuse(kIllegalMoveActor);
    if (style != 0 && style != 1) return Refuse(kIllegalMoveStyle);
    const KRposition goal = PositionOf(*point);
    // The walk starts from the actor's recorded end if it has one, and that end is not replaced by
    // the point it leaves through.
    const KRposition start = UpdateMotionStartPosition(walker, goal, true);
    AppendWalk(walker, style != 0 ? 5 : 3, start, goal, nullptr, 0.0f, false, false);
    const QLGeoVector2D map = mpEngine != nullptr ? mpEngine->mvMapSize : QLGeoVector2D(0.0f, 0.0f);
    // The edge is chosen from the line the actor walks to the point, so the exit carries on
    // roughly in the same direction.
    QLGeoPoint2D exit = ExitOnEdge(PointOf(start), *point, map.x, map.y);
    QLGeoVector2D beyond(exit.x - point->x, exit.y - point->y);
    // The exit is pushed 100 further along the line from the point to the edge: from (900, 400)
    // through (1000, 400) it becomes (1100, 400). When the point lies exactly on the edge the
    // length is 0, the division is skipped and the exit stays there.
    const float length = std::sqrt(beyond.x * beyond.x + beyond.y * beyond.y);
    if (length > 0.0f)
        exit = QLGeoPoint2D(exit.x + beyond.x / length * kExitBeyondEdge, exit.y + beyond.y / length * kExitBeyondEdge);
    // The walk left the level one past its last element: the exit takes
    // that step, and the level stays on it.
    AppendExit(walker, exit, style != 0);
    return true;
}

bool KRScript::RecordLeaveGameDirectionnal(int32_t actor, int32_t direction, int32_t style) {
    if (!Open(kNoRecordingSequence)) return false;
    KRElementActor* walker = ActorOf(actor);
    if (walker == nullptr) return Refuse(kIllegalMoveActor);
    if (style != 0 && style != 1) return Refuse(kIllegalMoveStyle);
    QLGeoVector2D unit;
    // Only the low four bits count, so the direction wraps: 16 is the same as 0, and -1 the same
    // as 15.
    unit.SetSector0to15(static_cast<uint8_t>(direction & 15), 1.0f);
    // The sprite's present place is used, even if the actor has walks in this recording, and the
    // lists of walk ends are left alone.
    const QLGeoPoint2D from = walker->mpSprite->mPositionMap;
    AppendExit(walker, QLGeoPoint2D(from.x + unit.x * kDirectionalExit, from.y + unit.y * kDirectionalExit),
               style != 0);
    // The level moves past the exit here, whereas RecordLeaveGame leaves it on the exit's step.
    ++muwSequenceLevel;
    return true;
}

// Takes effect at once: nothing is recorded and no recording needs to be open.
void KRScript::PutActorInBarrel(int32_t lirae, int32_t barrel) {
    auto* hider = dynamic_cast<KRLirae*>(CharacterOf(lirae, KRelementTypeLirae));
    if (hider == nullptr) {
        Refuse("Script Error: In PutActorInBarrel, where is Lirae ?");
        return;
    }
    KRElement* object = ObjectOf(barrel);
    if (object == nullptr) {
        Refuse("Script Error: In PutActorInBarrel, the barrel is not valid");
        return;
    }
    hider->SetInBarrel(object);
}

// The natives.

int32_t VMCoreCustom::IStartSequenceRecording(VMNativeStack*) { return StartSequenceRecording(); }
int32_t VMCoreCustom::IEndSequenceRecording(VMNativeStack*) { return EndSequenceRecording(); }
int32_t VMCoreCustom::IIncrementSequenceLevel(VMNativeStack*) { return IncrementSequenceLevel(); }
// This native and the next two are short second names for starting, ending and stepping a
// recording; they call the same services as the long ones.
int32_t VMCoreCustom::IStart(VMNativeStack*) { return StartSequenceRecording(); }
int32_t VMCoreCustom::IThanx(VMNativeStack*) { return EndSequenceRecording(); }
int32_t VMCoreCustom::IThen(VMNativeStack*) { return IncrementSequenceLevel(); }
int32_t VMCoreCustom::IRecordCameraScrollTo(VMNativeStack* s) { return RecordCameraScrollTo(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordCameraJumpTo(VMNativeStack* s) { return RecordCameraJumpTo(s->GetInt(0)); }
// The zoom is read as a float, as is the distance of the seek natives; a slot read with the wrong
// getter would give the service a wrong number.
int32_t VMCoreCustom::IRecordSetZoom(VMNativeStack* s) { return RecordSetZoom(s->GetFloat(0)); }
int32_t VMCoreCustom::IRecordDisplayMap(VMNativeStack* s) { return RecordDisplayMap(s->GetBool(0)); }
int32_t VMCoreCustom::IRecordStartBriefing(VMNativeStack*) { return RecordStartBriefing(); }
int32_t VMCoreCustom::IRecordEndBriefing(VMNativeStack*) { return RecordEndBriefing(); }
int32_t VMCoreCustom::IRecordActionAvailable(VMNativeStack* s) {
    return RecordActionAvailable(s->GetInt(0), s->GetInt(1), s->GetBool(2));
}
int32_t VMCoreCustom::IRecordCharacterAvailable(VMNativeStack* s) {
    return RecordCharacterAvailable(s->GetInt(0), s->GetBool(1));
}
int32_t VMCoreCustom::IRecordLockCameraOn(VMNativeStack* s) { return RecordLockCameraOn(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordClearCameraLock(VMNativeStack*) { return RecordClearCameraLock(); }
int32_t VMCoreCustom::IRecordPlayDialog(VMNativeStack* s) { return RecordPlayDialog(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordMove(VMNativeStack* s) { return RecordMove(s->GetInt(0), s->GetInt(1), s->GetInt(2)); }
int32_t VMCoreCustom::IRecordLeaveGame(VMNativeStack* s) {
    return RecordLeaveGame(s->GetInt(0), s->GetInt(1), s->GetInt(2));
}
int32_t VMCoreCustom::IRecordTurnTo(VMNativeStack* s) { return RecordTurnTo(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordMountHorse(VMNativeStack* s) { return RecordMountHorse(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordDismountHorse(VMNativeStack* s) {
    return RecordDismountHorse(s->GetInt(0), s->GetInt(1));
}
int32_t VMCoreCustom::IRecordFireAt(VMNativeStack* s) { return RecordFireAt(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordPlayAnim(VMNativeStack* s) { return RecordPlayAnim(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordPlayAnimLoop(VMNativeStack* s) { return RecordPlayAnimLoop(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordPlayAnimFreeze(VMNativeStack* s) {
    return RecordPlayAnimFreeze(s->GetInt(0), s->GetInt(1));
}
int32_t VMCoreCustom::IRecordLockAI(VMNativeStack* s) { return RecordLockAI(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordUnlockAI(VMNativeStack* s) { return RecordUnlockAI(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordLockUser(VMNativeStack*) { return RecordLockUser(); }
int32_t VMCoreCustom::IRecordUnLockUser(VMNativeStack*) { return RecordUnLockUser(); }
int32_t VMCoreCustom::IRecordTimer(VMNativeStack* s) { return RecordTimer(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordSeekActor(VMNativeStack* s) {
    return RecordSeekActor(s->GetInt(0), s->GetInt(1), s->GetInt(2), s->GetFloat(3));
}
int32_t VMCoreCustom::IRecordStopSeek(VMNativeStack* s) { return RecordStopSeek(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordSendCustomEvent(VMNativeStack* s) {
    return RecordSendCustomEvent(s->GetInt(0), s->GetInt(1));
}
int32_t VMCoreCustom::IRecordAction(VMNativeStack* s) {
    return RecordAction(s->GetInt(0), s->GetInt(1), s->GetInt(2));
}
int32_t VMCoreCustom::IRecordReplaceAnim(VMNativeStack* s) {
    return RecordReplaceAnim(s->GetInt(0), s->GetInt(1), s->GetInt(2));
}
int32_t VMCoreCustom::IRecordRestoreAnim(VMNativeStack* s) { return RecordRestoreAnim(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordTakeCorpse(VMNativeStack* s) {
    return RecordTakeCorpse(s->GetInt(0), s->GetInt(1), s->GetBool(2));
}
int32_t VMCoreCustom::IRecordMoveIntoBuilding(VMNativeStack* s) {
    return RecordMoveIntoBuilding(s->GetInt(0), s->GetInt(1), s->GetInt(2));
}
int32_t VMCoreCustom::IRecordCameraMoveTo(VMNativeStack* s) { return RecordCameraMoveTo(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordEnterBarrel(VMNativeStack* s) {
    return RecordEnterBarrel(s->GetInt(0), s->GetInt(1), s->GetBool(2));
}
int32_t VMCoreCustom::IRecordLeaveBarrel(VMNativeStack* s) { return RecordLeaveBarrel(s->GetInt(0)); }
// The answer is always 0, even when the entry was recorded, so a script cannot use it to tell
// success from failure.
int32_t VMCoreCustom::IRecordEnterGame(VMNativeStack* s) {
    return RecordEnterGame(s->GetInt(0), s->GetInt(1), s->GetInt(2), s->GetInt(3));
}
int32_t VMCoreCustom::IRecordLeaveCorpse(VMNativeStack* s) { return RecordLeaveCorpse(s->GetInt(0)); }
int32_t VMCoreCustom::IRecordJumpOnHorse(VMNativeStack* s) { return RecordJumpOnHorse(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordTieCorpse(VMNativeStack* s) {
    // The service returns nothing, so the native answers 0 whether the tying was recorded or
    // refused. The mobile element and barrel natives below do the same.
    RecordTieCorpse(s->GetInt(0), s->GetInt(1), s->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::IRecordStartMobileElement(VMNativeStack* s) {
    RecordStartMobileElement(s->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IRecordStopMobileElement(VMNativeStack* s) {
    RecordStopMobileElement(s->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IPutActorInBarrel(VMNativeStack* s) {
    PutActorInBarrel(s->GetInt(0), s->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::IRecordSpeak(VMNativeStack* s) { return RecordSpeak(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordFireLocation(VMNativeStack* s) { return RecordFireLocation(s->GetInt(0), s->GetInt(1)); }
int32_t VMCoreCustom::IRecordSpeakPC(VMNativeStack* s) {
    return RecordSpeakPC(s->GetInt(0), s->GetInt(1), s->GetInt(2));
}
int32_t VMCoreCustom::IRecordSeekActorCustomEvent(VMNativeStack* s) {
    return RecordSeekActorCustomEvent(s->GetInt(0), s->GetInt(1), s->GetInt(2), s->GetFloat(3), s->GetInt(4),
                                      s->GetInt(5));
}
int32_t VMCoreCustom::IRecordLeaveGameDirectionnal(VMNativeStack* s) {
    return RecordLeaveGameDirectionnal(s->GetInt(0), s->GetInt(1), s->GetInt(2));
}

void VMCoreCustom::RegisterSequenceNatives(VMNativeTable& table) {
    // Each number is written out beside its native and does not follow from the row's place: the
    // rows run without a gap from 72 to 106, then jump to 131 and on to 195.
    table.Register({
        {72, IStartSequenceRecording, "IStartSequenceRecording"},
        {73, IEndSequenceRecording, "IEndSequenceRecording"},
        {74, IIncrementSequenceLevel, "IIncrementSequenceLevel"},
        {75, IStart, "IStart"},
        {76, IThanx, "IThanx"},
        {77, IThen, "IThen"},
        {78, IRecordCameraScrollTo, "IRecordCameraScrollTo"},
        {79, IRecordCameraJumpTo, "IRecordCameraJumpTo"},
        {80, IRecordSetZoom, "IRecordSetZoom"},
        {81, IRecordDisplayMap, "IRecordDisplayMap"},
        {82, IRecordStartBriefing, "IRecordStartBriefing"},
        {83, IRecordEndBriefing, "IRecordEndBriefing"},
        {84, IRecordActionAvailable, "IRecordActionAvailable"},
        {85, IRecordCharacterAvailable, "IRecordCharacterAvailable"},
        {86, IRecordLockCameraOn, "IRecordLockCameraOn"},
        {87, IRecordClearCameraLock, "IRecordClearCameraLock"},
        {88, IRecordPlayDialog, "IRecordPlayDialog"},
        {89, IRecordMove, "IRecordMove"},
        {90, IRecordLeaveGame, "IRecordLeaveGame"},
        {91, IRecordTurnTo, "IRecordTurnTo"},
        {92, IRecordMountHorse, "IRecordMountHorse"},
        {93, IRecordDismountHorse, "IRecordDismountHorse"},
        {94, IRecordFireAt, "IRecordFireAt"},
        {95, IRecordPlayAnim, "IRecordPlayAnim"},
        {96, IRecordPlayAnimLoop, "IRecordPlayAnimLoop"},
        {97, IRecordPlayAnimFreeze, "IRecordPlayAnimFreeze"},
        {98, IRecordLockAI, "IRecordLockAI"},
        {99, IRecordUnlockAI, "IRecordUnlockAI"},
        {100, IRecordLockUser, "IRecordLockUser"},
        {101, IRecordUnLockUser, "IRecordUnLockUser"},
        {102, IRecordTimer, "IRecordTimer"},
        {103, IRecordSeekActor, "IRecordSeekActor"},
        {104, IRecordStopSeek, "IRecordStopSeek"},
        {105, IRecordSendCustomEvent, "IRecordSendCustomEvent"},
        {106, IRecordAction, "IRecordAction"},
        {131, IRecordReplaceAnim, "IRecordReplaceAnim"},
        {132, IRecordRestoreAnim, "IRecordRestoreAnim"},
        {151, IRecordTakeCorpse, "IRecordTakeCorpse"},
        {152, IRecordMoveIntoBuilding, "IRecordMoveIntoBuilding"},
        {153, IRecordCameraMoveTo, "IRecordCameraMoveTo"},
        {154, IRecordEnterBarrel, "IRecordEnterBarrel"},
        {155, IRecordLeaveBarrel, "IRecordLeaveBarrel"},
        {156, IRecordEnterGame, "IRecordEnterGame"},
        {157, IRecordLeaveCorpse, "IRecordLeaveCorpse"},
        {161, IRecordJumpOnHorse, "IRecordJumpOnHorse"},
        {164, IRecordTieCorpse, "IRecordTieCorpse"},
        {167, IRecordStartMobileElement, "IRecordStartMobileElement"},
        {168, IRecordStopMobileElement, "IRecordStopMobileElement"},
        {172, IPutActorInBarrel, "IPutActorInBarrel"},
        {175, IRecordSpeak, "IRecordSpeak"},
        {176, IRecordFireLocation, "IRecordFireLocation"},
        {186, IRecordSpeakPC, "IRecordSpeakPC"},
        {189, IRecordSeekActorCustomEvent, "IRecordSeekActorCustomEvent"},
        {195, IRecordLeaveGameDirectionnal, "IRecordLeaveGameDirectionnal"},
    });
}
