// The engine's tick: one step of the level, 25 a second. The script's
// periodic events, the end-of-mission tests, the command pipeline, the
// routes handed back by the path finder, thunder, vehicles running people
// down, every element's own tick, the drawing order, the selection and
// the timed waits, in that order. Also the small services of the tick:
// the sorts, a random point and the animal alerts' records.
#include <algorithm>
#include <vector>

#include "engine/QLError.h"
#include "game/KRcommand.h"
#include "game/KRheroRemark.h"
#include "game/KRglobalOptions.h"
#include "game/Toolbox.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRMinimap.h"
#include "game/level/KRSequenceElementInterface.h"
#include "game/level/KRSequenceManagerEngineInterface.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint32_t kStatisticsPeriod = 25;
constexpr uint32_t kFailedRequestTicks = 100;
// The two animations of a body lying dead.
constexpr uint32_t kDeadBodyAnimation1 = 210;
constexpr uint32_t kDeadBodyAnimation2 = 239;
// The wait before the thunder, and the element states the tick reads.
constexpr uint32_t kThunderWait = 40;
constexpr uint32_t kStateRunning = 2;
constexpr uint32_t kStateFailed = 5;

bool IsTargetMove(uint32_t animation) { return animation >= 195 && animation <= 197; }
}  // namespace

KRSequenceManagerEngineInterface* KREngine::GetSequencePipeline() const {
    return KRSequenceManagerEngineInterfaceOf(mpSequenceManager.get());
}

int KREngine::EndLevel(int result) {
    mbHintShown = 0;
    if (KRMinimap::mpMinimap != nullptr) KRMinimap::mpMinimap->DisplayMap(false, true);
    return result;
}

int KREngine::PerformHourglass() {
    if (mbWonNow) return 2;
    if (mbLostNow) return 1;

    if (mbPlayAllDialogues && !mDialogue.mbPlaying && mDialogue.muwStartCountdown == 0) {
        mDialogue.PreparePlayDialogue(muwPlayAllDialoguesIndex);
        if (++muwPlayAllDialoguesIndex >= mDialogue.GetNumberOfDialogues()) {
            mbPlayAllDialogues = 0;
            muwPlayAllDialoguesIndex = 0;
        }
    }

    // On the game's clock, which the played tests move with the frames.
    const uint32_t now = static_cast<uint32_t>(mpfnNow != nullptr ? mpfnNow() : GetTickCountSUBST());
    if (mulFirstTickTime == 0)
        mulFirstTickTime = now;
    else
        mulElapsedSeconds = (now - mulFirstTickTime) / 1000;

    if (mulTick % kStatisticsPeriod == 0) {
        if (mbCacheStatistics) mFrameHolder.RecordFrameCacheInformation(mfileCacheStatistics);
        if (gGlobalOptions.mbScriptOption && meMade == Made::kForLevel) {
            const int32_t periods = static_cast<int32_t>(mulTick / kStatisticsPeriod);
            HourGlass(periods);
            if (periods % 3 == 0 || mbVictoryCheckRequested) {
                mbVictoryCheckRequested = 0;
                const int32_t verdict = CheckVictoryCondition(periods);
                if (verdict == 1) return EndLevel(2);
                if (verdict == 2) return EndLevel(1);
            }
        }
    }

    ++mulTick;
    if (mbZoomInPending || mbZoomOutPending || mbSkip) return 0;

    // The no-defeat option.
    if (!gGlobalOptions.mbHourglass) {
        for (uint16_t bit : kCharacterBits) {
            KRElement* element = KRElementOf(GetCharacter(bit));
            if (element == nullptr) continue;
            if (element->mpSprite->mulPosture == KRpostureDead) {
                // The camera follows a dying character until its body lies.
                StateCenterOn(element->AsActor());
                element = KRElementOf(GetCharacter(bit));
                if (element == nullptr) continue;
            }
            const uint32_t animation = element->mpSprite->mulAnimation;
            if (animation == kDeadBodyAnimation1 || animation == kDeadBodyAnimation2) {
                mulVictoryDefeatText = mDialogue.mulDebriefingSplit + 1;
                return EndLevel(1);
            }
        }
        for (KRElementActorNPC* npc : mlistNPC) {
            const KRElementActorNPCInterface* civilian = KRElementActorNPCInterfaceOf(npc);
            if (civilian == nullptr || !civilian->IsCivilianKilledAgainstOrders()) continue;
            mulVictoryDefeatText = mDialogue.mulDebriefingSplit + 2;
            StateCenterOn(KRElementActorOf(npc));
            return EndLevel(1);
        }
    }

    if (KRSequenceManagerEngineInterface* pipeline = GetSequencePipeline()) {
        if ((mulTick & 0xFF) == 0) pipeline->FridayEveningCleanUp();
        pipeline->Hourglass();
    }

    ProcessPathRequests(QLGeoBoundingBox2D(
        mpointView, QLGeoPoint2D(mpointView.x + mvViewSize.x * (1.0f / mfZoom),
                                 mpointView.y + (mvViewSize.y - kBottomBand) * (1.0f / mfZoom))));

    if (mbThunderStorm && IsThunderDue(vardrand())) LaunchThunder();

    CheckForCollision();

    // The trail's flame runs before the elements it may set off.
    if (mpPowderMark) mpPowderMark->Hourglass();

    // 32-bit: a level of more than 65,535 elements still ends the pass.
    // The size is read again each step: elements made now tick too.
    for (uint32_t i = 0; i < static_cast<uint32_t>(marrayElements.Count()); ++i) {
        KRElement* element = marrayElements[static_cast<int>(i)];
        if (element != nullptr && !element->Hourglass()) element->mbInPlay = 0;
    }

    mTitbits.Update();
    SortForEngine();

    for (int i = mlistSelection.Count() - 1; i >= 0; --i) {
        KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(mlistSelection[i]);
        if (character == nullptr) continue;
        if (character->GetLifePoints() <= 0 || character->IsUnconscious()) {
            character->SetSavedAction(0);
            mlistSelection.Delete(i);
        }
    }

    CountDownTimedElements();
    return 0;
}

bool KREngine::IsThunderDue(int draw) {
    ++mulTicksSinceThunder;
    if (mulTicksSinceThunder < muwStormMinTicks) return false;
    const int span = static_cast<int>(muwStormMaxTicks) - static_cast<int>(muwStormMinTicks);
    // Equal intervals would divide 0 by 0 at the minimum: thunder then
    // comes one tick after it. A maximum below the minimum never thunders.
    if (span < 0) return false;
    const uint32_t waited = mulTicksSinceThunder - muwStormMinTicks;
    if (span == 0) return waited > 0;
    const float chance = static_cast<float>(waited) / static_cast<float>(span) * 32767.0f;
    return chance > static_cast<float>(draw);
}

void KREngine::LaunchThunder() {
    mulTicksSinceThunder = 0;
    mbFlashNow = 1;
    mulFlashTick1 = mulTick + 3 + static_cast<uint32_t>(vardrand() * 4 / 32767);
    mulFlashTick2 = mulFlashTick1 + 1 + static_cast<uint32_t>(vardrand() * 2 / 32767);
    KRSequenceManagerEngineInterface* pipeline = GetSequencePipeline();
    if (pipeline == nullptr) return;
    // The rumble follows the flash by the wait.
    KRSequenceElement* steps[] = {
        pipeline->CreateQuickSequence(1, KRcommandWait, nullptr, kThunderWait, false, KRSprite::kNoAnimation, false),
        pipeline->CreateQuickSequence(2, KRcommandThunder, nullptr, 0, false, KRSprite::kNoAnimation, false)};
    pipeline->LaunchSequenceOf(steps, 2);
}

void KREngine::CountDownTimedElements() {
    for (int i = 0; i < mlstTimedElements.Count();) {
        KRSequenceElementInterface* element = KRSequenceElementInterfaceOf(mlstTimedElements[i]);
        const int32_t value = element != nullptr ? static_cast<int32_t>(element->GetValue()) - 1 : -1;
        if (element != nullptr) element->SetValue(static_cast<uint32_t>(value));
        if (value < 0) {
            // Taken out first: finishing may launch the next step, which
            // may wait in this list again.
            mlstTimedElements.Delete(i);
            if (element != nullptr) element->SetState(0, 1);
        } else {
            ++i;
        }
    }
}

void KREngine::ProcessPathRequests(const QLGeoBoundingBox2D& view) {
    if (mpPathFinder != nullptr) {
        KRpathRequest* request = nullptr;
        QLGeoPolyLine2DList points;
        if (mpPathFinder->ProcessPathRequests(&request, points, view) && request != nullptr) {
            if (points.Size() > 0) {
                HandBackPath(request, points);
                delete request;
            } else {
                request->mulFailureTick = mulTick;
                mlstFailedPathRequests.InsertLast(request);
            }
        } else {
            // A cancelled request comes back ignored: its asker has gone.
            delete request;
        }
    }
    for (int i = 0; i < mlstFailedPathRequests.Count();) {
        KRpathRequest* request = mlstFailedPathRequests[i];
        if (request->mulFailureTick + kFailedRequestTicks >= mulTick) {
            ++i;
            continue;
        }
        KRElementInterface* actor = KRElementInterfaceOf(request->mpActor);
        KRElement* element = actor != nullptr ? actor->GetElement() : nullptr;
        if (element != nullptr && KRElement::IsPCType(element->mulType))
            if (KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(KRElementActorPCOf(element)))
                character->HeroSpeaking(KRheroRemarkNoWay, 0, 255);
        if (KRSequenceElementInterface* asker = KRSequenceElementInterfaceOf(request->mpSequenceElement)) {
            asker->SetCommand(KRcommandMovePathIn);
            if (asker->GetState() == kStateRunning) asker->SetState(kStateFailed, 1);
        }
        DeleteFailedPathRequest(i);
    }
}

void KREngine::DeleteFailedPathRequest(int index) {
    if (KRSequenceManagerEngineInterface* pipeline = GetSequencePipeline())
        pipeline->ForgetSlot(&mlstFailedPathRequests[index]->mpSequenceElement);
    mlstFailedPathRequests.Delete(index);
}

void KREngine::HandBackPath(KRpathRequest* request, const QLGeoPolyLine2DList& points) {
    KRSequenceElementInterface* asker = KRSequenceElementInterfaceOf(request->mpSequenceElement);
    if (asker == nullptr) return;
    asker->SetCommand(KRcommandMovePathIn);
    KRActorInterface* actor = KRActorInterfaceOf(request->mpActor);
    if (actor != nullptr && IsTargetMove(request->mulCommand)) actor->SetWaitCounter(25, request->mpTarget);
    const int count = static_cast<int>(points.Size());
    // The first point is the actor's own place, unless the path finder
    // moved the start out of an obstacle.
    const int first = request->mbExtracted ? 0 : 1;
    for (int i = first; i < count; ++i)
        asker->AppendPathOrder(i == first, request->mulCommand, request->mubOrderFlag,
                               points.Get(static_cast<unsigned>(i)));
    if (count >= 2) asker->SetLastOrderTarget(request->StopDistance(), request->mpTarget);
    if (actor != nullptr) actor->PostProcessPath(request->mpSequenceElement);
}

void KREngine::CheckForCollision() {
    // Quadratic over the list, but only person-vehicle pairs count: the
    // pairs are walked in the list's order (outer from the last element
    // down, inner below it) among the two kinds alone.
    std::vector<int> people, vehicles;
    for (int i = 0; i < marrayElements.Count(); ++i) {
        const KRElement* element = marrayElements[i];
        if (element == nullptr) continue;
        if ((element->mulType & 7) == 7)
            people.push_back(i);
        else if (KRElement::IsMobileType(element->mulType))
            vehicles.push_back(i);
    }
    if (people.empty() || vehicles.empty()) return;
    KRSequenceManagerEngineInterface* pipeline = GetSequencePipeline();
    int p = static_cast<int>(people.size()) - 1;
    int v = static_cast<int>(vehicles.size()) - 1;
    while (p >= 0 && v >= 0) {
        // The outer element is the later of the two kinds' next entries;
        // the inner ones are the other kind's entries below it.
        if (people[p] > vehicles[v]) {
            KRElement* person = marrayElements[people[p]];
            for (int k = v; k >= 0; --k) RunDown(pipeline, person, marrayElements[vehicles[k]]);
            --p;
        } else {
            KRElement* vehicle = marrayElements[vehicles[v]];
            for (int k = p; k >= 0; --k) RunDown(pipeline, marrayElements[people[k]], vehicle);
            --v;
        }
    }
}

void KREngine::RunDown(KRSequenceManagerEngineInterface* pipeline, KRElement* person, KRElement* vehicle) {
    KRMobileInterface* mobile = vehicle->AsMobile();
    if (mobile == nullptr || mobile->IsFrozen()) return;
    const QLGeoPoint2D at = person->GetMapPoint();
    if (!mobile->GetMovingSectorBox().IsInside_p(at) || !mobile->GetMovingSector().IsInside_p(at) ||
        person->mpSprite->mulPosture == 7)
        return;
    const KRSprite& body = *vehicle->mpSprite;
    const QLGeoVector2D motion(body.mPositionMap.x - body.mPreviousPositionMap.x,
                               body.mPositionMap.y - body.mPreviousPositionMap.y);
    const uint16_t direction = motion.GetSector0to15(1.0f);
    const QLGeoVector2D toPerson(at.x - body.mPositionMap.x, at.y - body.mPositionMap.y);
    // Pushed to the side of the track the person stands on.
    const uint16_t side = motion.x * toPerson.y - motion.y * toPerson.x > 0.0f ? 4 : 12;
    person->mpSprite->mlDisplayOrderBias = body.mlDisplayOrderBias - 1;
    if (pipeline == nullptr) return;
    const bool moved = motion.x != 0.0f || motion.y != 0.0f;
    const uint16_t force = moved ? 50 : 10;
    KRSequenceElement* hit = pipeline->CreateInteraction(1, KRcommandHit, person, nullptr, force, force,
                                                          static_cast<uint16_t>((direction + side) % 16));
    if (KRSequenceElementInterface* element = KRSequenceElementInterfaceOf(hit)) element->SetFirstOption(true);
    pipeline->LaunchSequenceElement(hit);
}

bool KREngine::SortForEngine() {
    // Empty entries go last; PredEngine orders the rest.
    std::sort(marrayElements.begin(), marrayElements.end(), [](KRElement* a, KRElement* b) {
        if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
        return PredEngine(a, b);
    });
    return true;
}

void KREngine::CalculateRandomPoint(const QLGeoBoundingBox2D& box, QLGeoPoint2D& point) {
    const QLGeoPoint2D& low = box.GetMin();
    const QLGeoPoint2D& high = box.GetMax();
    point.x = low.x + static_cast<float>(vardrand()) * (high.x - low.x) / 32767.0f;
    point.y = low.y + static_cast<float>(vardrand()) * (high.y - low.y) / 32767.0f;
}

void KREngine::AddAnimalAlertInfo(KRElementActorAnimal* animal, KRElementActorNPC* npc, uint16_t value) {
    mlstAnimalAlerts.InsertLast(new KRanimalAlert{animal, npc, value});
}
