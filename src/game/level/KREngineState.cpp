// What the heads-up display, the game loop and the input evaluation ask
// the engine: the numbered states, which skills can be chosen, the
// characters' stocks, the focus searches of the skills, the zoom limits,
// climbing, the beacon, reloading, the level hint. An absent character
// answers false or 0; so does a query on the first selected character
// with nothing selected.
#include <cmath>

#include "engine/QLResourceManager.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"

namespace {
// The two postures of climbing a lift or a ladder.
bool IsClimbingPosture(uint32_t posture) { return posture == 4 || posture == 9; }

// Knife-throw ranges: by day, and at night outside a shadow.
constexpr float kKnifeRange = 345.9f;
// Half of kKnifeRange: 345.9 / 2 = 172.95.
constexpr float kKnifeRangeNight = 172.95f;
// The level's y axis is foreshortened.
constexpr float kYForeshortening = 1.33f;
// The square of 1000 units, so distances can be compared without taking a root.
constexpr float kStoneRangeSquared = 1000000.0f;
}  // namespace

// New characters are appended to the selection, so entry 0 is the one selected longest. The
// single-character queries treat it as the leader, and their callers have to allow for null.
KRElementActorPC* KREngine::FirstSelected() const {
    return mlistSelection.Count() > 0 ? mlistSelection[0] : nullptr;
}

// An unlisted state gives 0, which a caller cannot tell from a state that is merely off.
uint32_t KREngine::StateGet(KRstate state) const {
    switch (state) {
        case KRstateBeaconHidden:
            // Inverted on purpose of the state's meaning: an active beacon gives 0, a hidden one
            // 1.
            return mBeacon.IsActive() ? 0 : 1;
        case KRstateBeaconCandidateCount:
            return static_cast<uint32_t>(mBeacon.GetNumberOfCandidates());
        case KRstateBeaconLastCandidate:
            return mBeacon.GetIndexOfLastReturnedCandidate();
        case KRstateFollowing:
            // Needs both a character or object to follow and the switch; either one alone gives 0.
            return mpFollowed != nullptr && mbFollow ? 1 : 0;
        case KRstateZoomingIn:
            return mbZoomInPending ? 1 : 0;
        case KRstateZoomingOut:
            return mbZoomOutPending ? 1 : 0;
        case KRstateLeaderReloading: {
            const KRElementActorPCInterface* leader = KRElementActorPCInterfaceOf(FirstSelected());
            if (leader == nullptr) return 0;
            const uint32_t activity = leader->GetCurrentActivity();
            // The same range of activities that PerformReloadWeapon() treats as a running reload,
            // written out a second time; a change to one must be made to the other.
            return activity >= 136 && activity <= 138 ? 1 : 0;
        }
        case KRstateNight:
            return mubNightBrightness;
        case KRstateKeyColour:
            return muwKeyColour;
        case KRstateWatchPlaced:
            return mbWatchAim;
        default:
            return 0;
    }
}

// Apart from action 1, which asks the first selected character, each action is tested on one fixed
// character, whether or not that character is selected. The selection merely must not be empty.
bool KREngine::StateIsActionOk(uint16_t action) const {
    if (mlistSelection.Count() == 0) return false;
    auto character = [this](uint16_t bit) { return KRElementActorPCInterfaceOf(GetCharacter(bit)); };
    // Flag k of the character, false when it is absent.
    auto flag = [](const KRElementActorPCInterface* c, uint16_t k) { return c != nullptr && c->GetActionFlag(k); };
    // This helper and the two after it dereference the character without a null test. In every
    // case below flag() stands first, and it is false for an absent character, so the && stops
    // before they run.
    auto stock = [](const KRElementActorPCInterface* c, KRpersistentProperty p) { return c->GetStock(p) > 0; };
    auto has = [](const KRElementActorPCInterface* c, KRskillItem item) { return c->HasSkillObject(item); };
    auto carries = [](const KRElementActorPCInterface* c, KRskillItem item) { return c->IsSkillItemCarried(item); };
    const KRElementActorPCInterface* brannock = character(1);
    const KRElementActorPCInterface* pellam = character(2);
    const KRElementActorPCInterface* tobin = character(4);
    const KRElementActorPCInterface* ysolde = character(8);
    const KRElementActorPCInterface* quintaro = character(16);
    const KRElementActorPCInterface* lirae = character(64);
    switch (action) {
        case 1: return flag(KRElementActorPCInterfaceOf(FirstSelected()), 1);
        case 3: return flag(brannock, 2);
        case 5: return flag(brannock, 5) && carries(brannock, KRskillItemWatch) && has(brannock, KRskillItemWatch);
        case 6: return flag(tobin, 2) && stock(tobin, KRpropertyDynamite) && has(tobin, KRskillItemDynamite);
        case 7: return flag(brannock, 3) && carries(brannock, KRskillItemKnife) && has(brannock, KRskillItemKnife);
        case 8: return flag(quintaro, 3);
        case 9: return flag(pellam, 4) && stock(pellam, KRpropertyHeal);
        case 10: return flag(pellam, 2) && flag(pellam, 1) && stock(pellam, KRpropertySniperBullets);
        // Needs two flags as well as ammunition: with flags 1 and 2 set but no sniper bullets
        // left, the action is refused.
        case 11:
            return flag(pellam, 5) && carries(pellam, KRskillItemScarecrow) && has(pellam, KRskillItemScarecrow);
        case 12: return flag(quintaro, 2) && stock(quintaro, KRpropertyTequila);
        case 13: return flag(tobin, 4) && carries(tobin, KRskillItemSnake);
        case 14: return flag(tobin, 5) && carries(tobin, KRskillItemTNT);
        case 15: return flag(pellam, 3) && stock(pellam, KRpropertyFlask) && has(pellam, KRskillItemFlask);
        case 16: return flag(brannock, 4) && carries(brannock, KRskillItemKnife) && has(brannock, KRskillItemKnife);
        case 17: return flag(tobin, 3);
        // Combines the flag for action 15 with flag 2 and needs the same flask stock and object as
        // that action.
        case 18:
            return flag(pellam, 3) && flag(pellam, 2) && stock(pellam, KRpropertyFlask) &&
                   has(pellam, KRskillItemFlask);
        // The one action here that depends on the time of day: it is refused while mbNight is set.
        case 19: return flag(ysolde, 4) && !mbNight;
        case 20: return flag(ysolde, 2) && stock(ysolde, KRpropertyCard) && has(ysolde, KRskillItemCard);
        case 21: return flag(ysolde, 3);
        case 22: return flag(ysolde, 5);
        case 23: return flag(quintaro, 4);
        case 24: return flag(quintaro, 5) && stock(quintaro, KRpropertyStone) && has(quintaro, KRskillItemStone);
        case 25: return flag(lirae, 2);
        case 26: return flag(lirae, 3) && has(lirae, KRskillItemLumina) && stock(lirae, KRpropertyLumina);
        case 27: return flag(lirae, 4) && has(lirae, KRskillItemPeanut) && stock(lirae, KRpropertyPeanut);
        case 28: return flag(lirae, 5) && carries(lirae, KRskillItemAnimal);
        default: return false;
    }
}

// Bullets in the weapon belong to whoever is selected first, so those two answers change with the
// selection. The other stocks belong to a fixed character and do not.
uint16_t KREngine::StateGetProperty(KRpersistentProperty property) const {
    const KRElementActorPCInterface* leader = KRElementActorPCInterfaceOf(FirstSelected());
    switch (property) {
        case KRpropertyLoadedBullets:
            return leader != nullptr ? leader->GetLoadedBullets() : 0;
        case KRpropertyGatlingBullets:
            return leader != nullptr ? leader->GetGatlingBullets() : 0;
        case KRpropertyLumina:
        case KRpropertyPeanut: {
            // No stock counts while she has nothing to throw.
            const KRElementActorPCInterface* lirae = KRElementActorPCInterfaceOf(mpLirae);
            if (lirae == nullptr) return 0;
            const KRskillItem item = property == KRpropertyLumina ? KRskillItemLumina : KRskillItemPeanut;
            // With three pieces in stock but no such object at hand, the answer is 0, not 3.
            return lirae->HasSkillObject(item) ? lirae->GetStock(property) : 0;
        }
        default: {
            const KRElementActorPCInterface* owner = KRElementActorPCInterfaceOf(PropertyOwner(property));
            return owner != nullptr ? owner->GetStock(property) : 0;
        }
    }
}

// Fails for a property without a fixed owner, such as the loaded bullets. A stock of
// KRpropertyLumina or KRpropertyPeanut set here can still read as 0 through StateGetProperty()
// while the object is missing.
bool KREngine::StateSetProperty(KRpersistentProperty property, uint16_t value) {
    KRElementActorPCInterface* owner = KRElementActorPCInterfaceOf(PropertyOwner(property));
    return owner != nullptr && owner->SetStock(property, value);
}

// Says whose stock a property is. StateGetProperty() and StateSetProperty() both go through it, so
// a new stock needs a case here or it reads as 0 and cannot be set.
KRElementActorPC* KREngine::PropertyOwner(KRpersistentProperty property) const {
    switch (property) {
        case KRpropertyDynamite: return mpTobin;
        case KRpropertySniperBullets:
        case KRpropertyHeal:
        case KRpropertyFlask: return mpPellam;
        case KRpropertyCard: return mpYsolde;
        case KRpropertyLumina:
        case KRpropertyPeanut: return mpLirae;
        case KRpropertyStone:
        case KRpropertyTequila: return mpQuintaro;
        default: return nullptr;
    }
}

bool KREngine::StateIsZoomUpPossible() const { return mfZoom < 2.0f; }

bool KREngine::StateIsZoomDownPossible() const {
    // Written as a negated comparison, so a zoom of exactly 0.5, the lower limit, is refused.
    if (!(mfZoom > 0.5f)) return false;
    // The half zoom must still fill the view above the bottom band.
    const float f = 2.0f / mfZoom;
    // Halving the zoom makes the view cover 2 / mfZoom times its own size on the map. At zoom 1.0,
    // f is 2, so a view 800 wide needs a map at least 1600 wide. The height is reduced by
    // kBottomBand before scaling.
    return mvMapSize.x >= mvViewSize.x * f && mvMapSize.y >= (mvViewSize.y - kBottomBand) * f;
}

// Looks at the first selected character alone, while PerformReloadWeapon() goes through the whole
// selection. The two can therefore differ for a group whose leader has a full weapon.
bool KREngine::StateCanReload() const {
    const KRElementActorPCInterface* leader = KRElementActorPCInterfaceOf(FirstSelected());
    return leader != nullptr && leader->GetLoadedBullets() < leader->GetWeaponCapacity();
}

// The first match from the end of marrayElements wins, so of two overlapping elements the one
// drawn on top is found. A null accepts lets every element through to IsFocusable().
KRElement* KREngine::FindFocusable(const QLGeoPoint2D& point, KRElement* asker, KRfocus mode,
                                   bool (*accepts)(const KRElement*)) const {
    // From the top of the drawing order down.
    for (int i = marrayElements.Count() - 1; i >= 0; --i) {
        KRElement* element = marrayElements[i];
        if (element == nullptr || (accepts != nullptr && !accepts(element))) continue;
        if (element->IsFocusable(point, asker, mode)) return element;
    }
    return nullptr;
}

// Unlike the other focus searches it changes the engine: with nothing selected, the current action
// is reset to 0. That is why it is not const.
bool KREngine::StateIsElementFocusable(const QLGeoPoint2D& point, KRElement** found) {
    if (mlistSelection.Count() == 0) {
        muwCurrentAction = 0;
        return false;
    }
    return Answer(FindFocusable(point, KRElementOf(FirstSelected()), KRfocusGeneral), found);
}

bool KREngine::StateIsFocusableHit(const QLGeoPoint2D& point, KRElement** found) const {
    if (mlistSelection.Count() == 0) return false;
    return Answer(FindFocusable(point, KRElementOf(FirstSelected()), KRfocusHit), found);
}

bool KREngine::StateIsFocusableMonkey(const QLGeoPoint2D& point, KRElement** found) const {
    if (mlistSelection.Count() == 0) return false;
    return Answer(FindFocusable(point, KRElementOf(FirstSelected()), KRfocusMonkey), found);
}

bool KREngine::StateIsFocusableKnifeStab(const QLGeoPoint2D& point, KRElement** found) const {
    if (mlistSelection.Count() == 0) return false;
    // Captures nothing, which is what lets it convert to the plain function pointer
    // FindFocusable() takes. It admits the horse type and types whose low four bits are 7 or 8.
    auto stabbable = [](const KRElement* e) {
        return e->mulType == KRelementTypeHorse || (e->mulType & 0xF) == 7 || (e->mulType & 0xF) == 8;
    };
    return Answer(FindFocusable(point, KRElementOf(FirstSelected()), KRfocusKnifeStab, stabbable), found);
}

// Searches on behalf of mpBrannock, selected or not. It has its own loop because a focusable
// element that is too far away or blocked must not end the search; one lying beneath it may still
// be hit.
bool KREngine::StateIsFocusableKnifeThrow(const QLGeoPoint2D& point, bool& /*unused*/, KRElement** found) const {
    KRElementActorPCInterface* brannock = KRElementActorPCInterfaceOf(mpBrannock);
    KRElement* thrower = KRElementOf(mpBrannock);
    if (brannock == nullptr) return false;
    QLGeoPoint3D eyes;
    // Computed once before the loop, as distance and line to every target start from the same
    // point.
    brannock->ComputeEyesPoint(eyes, 0);
    for (int i = marrayElements.Count() - 1; i >= 0; --i) {
        KRElement* element = marrayElements[i];
        if (element == nullptr || !element->IsFocusable(point, thrower, KRfocusKnifeThrow)) continue;
        const QLGeoPoint3D target = KnifeTargetPoint(element);
        float range = kKnifeRange;
        // By day the full range holds everywhere. At night a target in a shadow sector keeps 345.9
        // and any other gets 172.95. Without a grid IsInShadow() is false, so the short range
        // applies to all.
        if (mbNight)
            range = IsInShadow(element->GetMapPoint(), element->mpSprite->muwLevel) ? kKnifeRange : kKnifeRangeNight;
        const float dx = target.x - eyes.x;
        // Stretches y back before measuring. A target 200 units away in y alone counts as 266,
        // which is within 345.9 by day but beyond 172.95 at night.
        const float dy = (target.y - eyes.y) * kYForeshortening;
        const float dz = target.z - eyes.z;
        // A target exactly at the range is already out of reach.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) >= range) continue;
        // The line from eyes to target is tested last, after the distance has ruled out what it
        // can. Without a grid the test is skipped and distance alone decides.
        if (mpFastFindGrid != nullptr && !mpFastFindGrid->IsReachable(eyes, target, false)) continue;
        return Answer(element, found);
    }
    return false;
}

// Picks the point a knife is aimed at. Elements whose low three type bits are all set get a point
// on the body; everything else uses the sprite's position.
QLGeoPoint3D KREngine::KnifeTargetPoint(KRElement* element) const {
    if ((element->mulType & 7) == 7) {
        if (const KRActorInterface* person = dynamic_cast<const KRActorInterface*>(element)) {
            QLGeoPoint3D point;
            // In posture 0, or if the cast fails, the belt point is not used and the detection
            // points below serve instead.
            if (element->mpSprite->mulPosture != 0) {
                person->ComputeBeltPoint(point);
                return point;
            }
        }
        QLGeoPoint3D a, b, c;
        element->ComputeDetectionPoints(a, b, c);
        // The midpoint of the first two detection points: heights of 40 and 60 give 50. The third
        // is fetched because the call fills all three, but it plays no part.
        return QLGeoPoint3D((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f);
    }
    const QLGeoVector3D& at = element->mpSprite->mPosition3D;
    return QLGeoPoint3D(at.x, at.y, at.z);
}

// The grid first gathers the shadow sectors of this layer around the point; each is then checked
// by its bounding box and, if that holds, by its exact outline. Without a grid nothing counts as
// shadow.
bool KREngine::IsInShadow(const QLGeoPoint2D& point, uint16_t layer) const {
    if (mpFastFindGrid == nullptr) return false;
    QLListUnique<KRSector*> sectors;
    mpFastFindGrid->GetSectors(sectors, layer, QLGeoBoundingBox2D(point), KRsectorTypeShadow);
    for (KRSector* sector : sectors)
        if (sector != nullptr && sector->mBoundingBox.IsInside_p(point) && sector->IsInside_p(point)) return true;
    return false;
}

// Finds villains near mpQuintaro, whoever is selected. If he is absent, nearQuintaro rejects
// everyone and the answer is false.
bool KREngine::StateIsNPCFocusableStone(const QLGeoPoint2D& point, KRElementActorNPC** found) const {
    const KRElement* quintaro = KRElementOf(mpQuintaro);
    auto nearQuintaro = [quintaro](const KRElement* npc) {
        if (quintaro == nullptr) return false;
        const QLGeoVector3D& a = npc->mpSprite->mPosition3D;
        const QLGeoVector3D& b = quintaro->mpSprite->mPosition3D;
        // Measures in the plane only, ignoring height and without the y correction used for the
        // knife. Offsets of 600 and 800 add up to exactly 1000000, which is just out of range.
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) < kStoneRangeSquared;
    };
    for (int i = marrayActors.Count() - 1; i >= 0; --i) {
        KRElement* npc = ElementOfActor(marrayActors[i]);
        if (npc == nullptr || !KRElement::IsVillainType(npc->mulType) || !nearQuintaro(npc)) continue;
        if (npc->IsFocusable(point, nullptr, KRfocusGeneral)) return AnswerNPC(npc, found);
    }
    return false;
}

// Passes no asker, so the selection has no influence on the result.
bool KREngine::StateIsNPCFocusableTie(const QLGeoPoint2D& point, KRElementActorNPC** found) const {
    return FindNPC(point, KRfocusTie, nullptr, false, found);
}

// The one search through FindNPC() that is limited to villains.
bool KREngine::StateIsNPCFocusableMirror(const QLGeoPoint2D& point, KRElementActorNPC** found) const {
    return FindNPC(point, KRfocusMirror, nullptr, true, found);
}

// The asker is the first selected character, or null when nothing is selected; the search is
// carried out either way.
bool KREngine::StateIsNPCFocusable(const QLGeoPoint2D& point, KRfocus mode, KRElementActorNPC** found) const {
    return FindNPC(point, mode, KRElementOf(FirstSelected()), false, found);
}

// Shared by the tie, mirror and general searches. It goes through marrayActors from the end and
// stops at the first match; found is written only on success, so the caller must check the result
// before using it.
bool KREngine::FindNPC(const QLGeoPoint2D& point, KRfocus mode, KRElement* asker, bool villainsOnly,
                       KRElementActorNPC** found) const {
    for (int i = marrayActors.Count() - 1; i >= 0; --i) {
        KRElement* npc = ElementOfActor(marrayActors[i]);
        if (npc == nullptr || !KRElement::IsNPCType(npc->mulType)) continue;
        if (villainsOnly && !KRElement::IsVillainType(npc->mulType)) continue;
        if (npc->IsFocusable(point, asker, mode)) return AnswerNPC(npc, found);
    }
    return false;
}

// The first selected character is not left out of the loop, so whether it can be its own target is
// up to IsFocusable().
bool KREngine::StateIsPCFocusable(const QLGeoPoint2D& point, KRfocus mode, KRElementActorPC** found) const {
    KRElement* asker = KRElementOf(FirstSelected());
    for (int i = mlistPC.Count() - 1; i >= 0; --i) {
        KRElement* character = KRElementOf(mlistPC[i]);
        if (character == nullptr || !character->IsFocusable(point, asker, mode)) continue;
        if (found != nullptr) *found = mlistPC[i];
        return true;
    }
    return false;
}

bool KREngine::StateIsBeaconEmpty() const { return mBeacon.GetNumberOfCandidates() == 0; }

// Either source is enough: a beacon candidate or a watch candidate.
bool KREngine::StateIsTriangleActivationPossible() const {
    return mBeacon.GetNumberOfCandidates() > 0 || mpWatchCandidate != nullptr;
}

// Accepts null and answers false, so the overloads can pass on the result of GetCharacter()
// without testing it.
bool KREngine::IsClimbing(KRElementActorPC* character) {
    const KRElement* element = KRElementOf(character);
    return element != nullptr && IsClimbingPosture(element->mpSprite->mulPosture);
}

// One climbing member is enough to make this true for the whole selection; an empty selection
// gives false.
bool KREngine::StateIsClimbing() const {
    for (KRElementActorPC* character : mlistSelection)
        if (IsClimbing(character)) return true;
    return false;
}

bool KREngine::StateIsClimbing(KRElementActorPC* character) const { return IsClimbing(character); }

bool KREngine::StateIsAvailable(uint16_t bit) const { return GetCharacter(bit) != nullptr; }

bool KREngine::StateIsClimbing(uint16_t bit) const { return IsClimbing(GetCharacter(bit)); }

// The selection code uses this to decide whether to disable a character's actions when storing
// them. Climbing is tested first; after that the sector the sprite is in decides, and no sector
// means not in a building.
bool KREngine::StateIsClimbingOrInBuilding(KRElementActorPC* character) const {
    const KRElement* element = KRElementOf(character);
    if (element == nullptr) return false;
    if (IsClimbingPosture(element->mpSprite->mulPosture)) return true;
    const KRSector* sector = element->mpSprite->mpSector;
    // The sector type is a set of bits, so a building that carries further type bits is still
    // recognised.
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}

bool KREngine::StateIsClimbingOrInBuilding(uint16_t bit) const {
    return StateIsClimbingOrInBuilding(GetCharacter(bit));
}

// Hints are numbered from 1, and 0 hides the display while leaving the last number and text in
// place.
void KREngine::SetHint(uint32_t hint) {
    if (hint == 0) {
        mbHintShown = 0;
        return;
    }
    mbHintShown = 1;
    muwHint = hint;
    // Emptied first so that a failed lookup does not leave the previous hint's text on display.
    mstrHint.clear();
    QLResourceManager* resources = mpLevelResources;
    // Hint 1 reads entry 0. With five hints, number 6 gives index 5 and fails the test; the hint
    // is then still marked as shown, but with an empty text.
    if (resources != nullptr && hint - 1 < static_cast<uint32_t>(mDialogue.marrayHints.Count()))
        resources->GetStringForResource(mDialogue.mulHintTable, mDialogue.marrayHints[static_cast<int>(hint - 1)],
                                        mstrHint);
}

// The choice is remembered even when there is no shadow polygon yet. An existing one is
// initialised again at once, at the current resolution.
void KREngine::SetShadowPolygonPattern(bool pattern) {
    mbShadowPolygonPattern = pattern ? 1 : 0;
    if (!mpShadowPolygon) return;
    const QLGeoVector2D resolution = GetResolution();
    mpShadowPolygon->Initialize(pattern, static_cast<uint16_t>(resolution.x), static_cast<uint16_t>(resolution.y));
}

// Turns a search result into the yes-or-no form of the focus queries. The caller may pass null for
// found if it needs no element, and *found stays untouched when nothing was found.
bool KREngine::Answer(KRElement* element, KRElement** found) {
    if (element == nullptr) return false;
    if (found != nullptr) *found = element;
    return true;
}

// Has no null test of its own: the searches that call it have already skipped actors without an
// element.
bool KREngine::AnswerNPC(KRElement* element, KRElementActorNPC** found) {
    if (found != nullptr) *found = KRElementActorNPCOf(element);
    return true;
}

// Goes from the actor through its element interface to the element. Null means the actor has no
// such interface or no element, and the callers skip it.
KRElement* KREngine::ElementOfActor(KRElementActor* actor) {
    KRElementInterface* element = KRElementInterfaceOf(actor);
    return element != nullptr ? element->GetElement() : nullptr;
}
