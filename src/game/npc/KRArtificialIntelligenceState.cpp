// The AI states' entry actions, the alert status with the level-wide alert
// figures and the music, the suspect levels and the timers.
#include <algorithm>

#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/sound/KRArtificialIntelligenceInterface.h"
#include "game/sound/KRSound.h"

namespace {
// The suspect levels run up to 8192. The value one below it marks a level that is just short of
// full, and the sums in SetAlertStatus and SetConsciousLevels are built on these two numbers.
constexpr uint16_t kFull = 8192;
constexpr uint16_t kAlmost = 8191;
enum Level { S = 0, T = 1, Scarecrow = 2, U = 3, Alarm = 4 };
// The run for help: GoNear adds 0x400 to make 0x4C1.
constexpr uint16_t kHelpGotoFlags = 0xC1;

// What the music reads of the AI while NPCs exist.
class MusicAlert : public KRArtificialIntelligenceInterface {
public:
    uint32_t GetOverallVillainAlertStatus() const override {
        return KRArtificialIntelligence::mCurrentOverallVillainAlertStatus;
    }
};
MusicAlert gMusicAlert;
}  // namespace

// The music reaches the AI only through this pointer. The object behind it is a static of this
// file, so switching it on or off allocates and frees nothing.
void KRArtificialIntelligence::RegisterForMusic(bool running) {
    KRArtificialIntelligenceInterface::mpArtificialIntelligence = running ? &gMusicAlert : nullptr;
}

// The result is a rank from 0 to 2, not the alert number itself: alert 2 ranks highest, alerts 1,
// 3 and 5 share rank 1, and alert 4 counts as calm as 0. Numbers above 5 rank 2, which also keeps
// the index inside the table.
int32_t KRArtificialIntelligence::GetGravity(KRalert alert) {
    static constexpr int32_t kGravity[6] = {0, 1, 2, 1, 0, 1};
    return alert > 5 ? 2 : kGravity[alert];
}

bool KRArtificialIntelligence::IsPrisoner(KRElement* element) {
    if (element == nullptr || (element->mulType & 3) == 1) return false;
    const KRElementActor* actor = element->AsActor();
    return actor != nullptr && (actor->mbMenaced != 0 || actor->mbMenaceObeyed != 0);
}

// A request for 0 frames is raised to 1, so the owner never gets a timer without a length.
void KRArtificialIntelligence::LaunchTimer(uint32_t frames) { mpOwner->LaunchTimer(frames < 1 ? 1 : frames, false); }

void KRArtificialIntelligence::SetAIState(KRaIState state, bool flag) {
    KRElementActorNPC& npc = *mpOwner;
    switch (state) {
        case 0: {
            SetState(0, 0);
            // Without a sequence manager the crouch is left out, but the eyes still close and the
            // tiredness is still set.
            if (mpSequenceManager != nullptr) {
                auto* element = new KRSequenceElement;
                element->AsQuickSequence(1, KRcommandCrouch, &npc, 0, false, KRSequenceElement::kNoAnimation, false);
                mpSequenceManager->LaunchSequenceElement(element);
            }
            npc.CloseEyes();
            npc.SetTiredness(100);
            break;
        }
        case 1:
            SetState(1, 6);
            npc.SetViewCone(13);
            break;
        case 2:
            if (flag)
                SetState(2, 133);
            else
                ThinkOn(34);
            break;
        // Seeking: a villain searches the area around where it stands.
        case 3:
            if (npc.IsVillain()) SeekArea(Position(&npc, false), 300, 0, 666);
            break;
        case 4:
            SetState(4, 79);
            npc.SetViewCone(2);
            mubActivity = 7;
            LaunchTimer(60);
            break;
        // Looking for help: a villain runs to the nearest rally point
        // that two comrades hold, or flees from where it stands.
        case 6: {
            if (!npc.IsVillain()) break;
            bool inside = false;
            // The search asks for two other villains at the point and also accepts one whose
            // radius the NPC already stands in. A null result leads to flight instead.
            KRRallyPoint* rally = GetNearestRallyPoint(inside, true, 2);
            if (rally == nullptr) {
                FleeStandardProcedure(Position(&npc, false));
                break;
            }
            // The hint keeps the place where the run for help began, so it has to be taken before
            // GoNear sets the NPC moving.
            mposHint = Position(&npc, false);
            npc.SetViewCone(2);
            mubAfterPatrolGotoFlags = 0;
            SetState(6, 208);
            // Running; GoNear stops it at the rally point's radius.
            GoNear(rally->mPosition, rally->muwValue, kHelpGotoFlags);
            break;
        }
        case 8: Panic(7, false, 2); break;
        case 11:
            if (!npc.IsVillain()) break;
            mubBerserkCounter = 100;
            ThinkOn(26);
            // The timer is set after ThinkOn, so it stands at 15 when this returns, whatever
            // ThinkOn did to it.
            muwBerserkTimer = 15;
            break;
        // Menacing (5), simulating (7), surrendering (9) and attacking (10)
        // have no entry action here.
        default: break;
    }
}

// Finds the highest gravity left after one NPC has calmed down, starting from that NPC's new
// gravity. If it drops from 2 to 0 while another NPC stands at 1, the result is 1. With
// villainsOnly set, other NPCs are passed over.
uint32_t KRArtificialIntelligence::Recompute(uint32_t figure, uint32_t old, bool villainsOnly) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return figure;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        // The old figure was the maximum, so once it is reached again no other NPC needs to be
        // looked at.
        if (figure == old) break;
        if (npc == nullptr || (villainsOnly && !npc->IsVillain())) continue;
        figure = std::max<uint32_t>(figure, static_cast<uint32_t>(GetGravity(npc->mulAlertStatus)));
    }
    return figure;
}

void KRArtificialIntelligence::SetAlertStatus(KRalert alert, bool forceQuiet) {
    KRElementActorNPC& npc = *mpOwner;
    const KRalert old = mulAlertStatus;
    uint16_t* level = muwSuspectLevels;
    // The suspect levels are rebuilt only on a real change. Setting the same alert again keeps
    // what has built up in them.
    if (alert != old) {
        switch (alert) {
            case 0:
                level[S] = kAlmost;
                level[T] = level[U] = 0;
                npc.ResetDazzlingImmunity();
                break;
            case 1:
                level[S] = kFull;
                if (old == 5) {
                    // This must come before the decrement of level[U], as it uses the old value.
                    // With level[U] at 3000, level[T] becomes 5191 and level[U] then 2999.
                    level[T] = static_cast<uint16_t>(kAlmost - level[U]);
                    level[Alarm] = 0;
                    level[U] = static_cast<uint16_t>(level[U] - 1);
                } else if (old == 2) {
                    level[U] = 0;
                    level[T] = kAlmost;
                    level[Alarm] = 0;
                } else if (old == 0) {
                    level[U] = level[T] = level[Alarm] = 0;
                }
                break;
            case 2:
                level[S] = level[T] = kFull;
                level[U] = level[Alarm] = 0;
                break;
            case 3:
                level[S] = kFull;
                level[T] = old == 0 ? 0 : kAlmost;
                level[U] = level[Alarm] = 0;
                break;
            case 5:
                level[S] = kFull;
                level[U] = static_cast<uint16_t>(kAlmost - level[T]);
                level[Alarm] = 0;
                break;
            default: break;
        }
    }
    mulAlertStatus = alert;
    npc.mView.mslAlertStatus = static_cast<int32_t>(alert);

    const auto gNew = static_cast<uint32_t>(GetGravity(alert));
    const auto gOld = static_cast<uint32_t>(GetGravity(old));
    const uint32_t villainBefore = mCurrentOverallVillainAlertStatus;
    if (gNew > mCurrentOverallVillainAlertStatus)
        mCurrentOverallVillainAlertStatus = gNew;
    else if (gNew < gOld && mCurrentOverallVillainAlertStatus == gOld)
        mCurrentOverallVillainAlertStatus = Recompute(gNew, gOld, true);

    if (gNew > mCurrentOverallAlertStatus) {
        mCurrentOverallAlertStatus = gNew;
        // The engine remembers this NPC only when it pushes the level-wide figure up, not when it
        // joins others already at that gravity.
        if (mslReactionType >= 2 && KREngine::mpEngine != nullptr) KREngine::mpEngine->mpLastAlertingNPC = &npc;
    } else if (gNew < gOld && mCurrentOverallAlertStatus == gOld) {
        // A full scan is needed only when this NPC stood at the maximum and has dropped. Otherwise
        // some other NPC holds the figure up and it cannot change.
        mCurrentOverallAlertStatus = Recompute(gNew, gOld, false);
    }

    if (mCurrentOverallVillainAlertStatus == villainBefore || KRSound::mpSound == nullptr) return;
    const auto mode = static_cast<KRmusicMode>(mCurrentOverallVillainAlertStatus);
    // Only a return to quiet can be forced, and only if the caller asks for it. Each other change
    // of the figure goes through SetMusicMode.
    if (mode == KRmusicModeQuiet && forceQuiet)
        KRSound::mpSound->ForceMusicMode(mode);
    else
        KRSound::mpSound->SetMusicMode(mode);
}

// Stores t as given and bends u to fit the alert. At alert 5 the two must add up to 8192, so 5000
// and 1000 become 5000 and 3192. At alert 1 they may reach at most 8191, so 8000 and 500 become
// 8000 and 191. At other alerts both are stored unchanged. The subtractions need a t no higher
// than those sums.
void KRArtificialIntelligence::SetConsciousLevels(uint16_t t, uint16_t u) {
    muwSuspectLevels[T] = t;
    if (mulAlertStatus == 5 && t + u != kFull)
        u = static_cast<uint16_t>(kFull - t);
    else if (mulAlertStatus == 1 && t + u > kAlmost)
        u = static_cast<uint16_t>(kAlmost - t);
    muwSuspectLevels[U] = u;
}
