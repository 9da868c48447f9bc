// The level engine's part that places the elements of the level file: the
// characters' equipment links, the arrays the element factory fills, and
// the vehicle hunk. One class over topic files, as the command operations
// are.
#include <string>
#include <unordered_set>

#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRMinimap.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/sprite/KRSprite.h"

namespace {

const char* const kBigGattlingSprite = "Level10_Big Gattling";
constexpr uint32_t kKegRestingAnimation = 123;

// Who an item kind links to and how.
enum class Link { None, Count, Carried, CarriedWithCount, Owner, Gattling, QuintaroSecond, SecondItem, PellamSecondCount,
                  CarriedBottle };
// LinkItem uses these values as indices into its array of characters, so the two must keep the
// same order.
enum class Who { None, Brannock, Pellam, Tobin, Ysolde, Quintaro, Lirae };

// One row of the table below: what LinkItem does with an item kind without further tests on the
// kind itself.
struct ItemKind {
    // The object type the kind must have; LinkItem sets it when the object has another.
    uint16_t type;
    Who who;
    Link link;
    // The starting answer to whether the element goes to the templates. Some links turn false into
    // true, none turns true into false.
    bool templates;
};

// Kinds 0x1101 to 0x1117 in order; 0x110F is not a kind.
constexpr ItemKind kItems[] = {
    {6, Who::Tobin, Link::Count, true},                // 0x1101
    {3, Who::Pellam, Link::Carried, false},            // 0x1102
    {1, Who::Quintaro, Link::CarriedBottle, false},    // 0x1103
    {7, Who::Tobin, Link::Carried, false},             // 0x1104
    {2, Who::Brannock, Link::Carried, false},          // 0x1105
    {4, Who::Ysolde, Link::Count, true},               // 0x1106
    {8, Who::Brannock, Link::Carried, false},          // 0x1107
    {5, Who::Tobin, Link::CarriedWithCount, false},    // 0x1108
    {9, Who::Pellam, Link::Count, true},               // 0x1109
    {13, Who::Lirae, Link::Count, true},               // 0x110A
    {11, Who::None, Link::Owner, false},               // 0x110B
    {12, Who::None, Link::Gattling, false},            // 0x110C
    {15, Who::Quintaro, Link::QuintaroSecond, false},  // 0x110D
    {14, Who::Lirae, Link::SecondItem, true},          // 0x110E
    {0, Who::None, Link::None, false},                 // 0x110F
    {17, Who::None, Link::None, false},                // 0x1110
    {16, Who::None, Link::None, false},                // 0x1111
    {19, Who::None, Link::None, false},                // 0x1112
    {20, Who::None, Link::None, false},                // 0x1113
    {21, Who::None, Link::None, false},                // 0x1114
    {22, Who::Pellam, Link::PellamSecondCount, false}, // 0x1115
    {23, Who::None, Link::None, false},                // 0x1116
    {18, Who::None, Link::None, false},                // 0x1117
};


// Lirae's animal travels with her, out of play.
void KeepLiraeAnimal(KREngine& engine, KRElement* element) {
    // Lirae must have been placed before her animal, or the link is left out. The animal goes out
    // of play either way.
    if (engine.mpLirae != nullptr) KRElementActorPCInterfaceOf(engine.mpLirae)->SetAnimal(element);
    element->mbInPlay = 0;
    // The minimap draws its dot.
    if (KRMinimap::mpMinimap != nullptr)
        KRMinimap::mpMinimap->mpPathOwner = dynamic_cast<KRElementActorAnimal*>(element);
}

// The characters' kinds: the engine keeps each one.
void KeepCharacter(KREngine& engine, KRElement* element, uint16_t kind) {
    // Items find their owners through these pointers, so a character has to be placed before the
    // items that belong to it. Any other kind passes through untouched.
    switch (kind) {
        case 0x0001: engine.mpBrannock = KRElementActorPCOf(element); break;
        case 0x0002: engine.mpPellam = KRElementActorPCOf(element); break;
        case 0x0003: engine.mpTobin = KRElementActorPCOf(element); break;
        case 0x0004:
            engine.mpYsolde = KRElementActorPCOf(element);
            // The interface is reached only through a pointer that passed the cast, so an element
            // that is no playable character skips the switch. The material is the one under her
            // sprite at placement.
            if (engine.mpYsolde != nullptr)
                KRElementActorPCInterfaceOf(engine.mpYsolde)->SwitchCreepMode(element->mpSprite->mulMaterial);
            break;
        case 0x0005: engine.mpQuintaro = KRElementActorPCOf(element); break;
        case 0x0006: engine.mpLirae = KRElementActorPCOf(element); break;
        case 0x0007: KeepLiraeAnimal(engine, element); break;
        default: break;
    }
}

// The keg rests in its own row from its first frame, whoever is in the
// level to carry it.
void LinkKeg(KRElementObject* object, KRElementActorPCInterface* pc, uint16_t kind, bool inPlay) {
    // Done before the owner is looked at, so a keg without Tobin in the level gets its resting
    // look as well.
    object->SetObjectAnimation(kKegRestingAnimation);
    if (KRSprite* sprite = object->mpSprite) {
        sprite->SetRowOfAnimation(kKegRestingAnimation);
        sprite->muwFrame = 0;
        sprite->muwWait = 0;
    }
    if (pc != nullptr) {
        pc->SetItem(kind, object);
        // Tobin carries the keg from the start only if it is out of play and its count is not
        // zero. A keg lying in the level is linked to him but not carried.
        pc->SetItemCarried(kind, !inPlay && object->muwCount != 0);
    }
}

// An owner not placed before it names nothing.
void AttachToOwner(KREngine& engine, KRElementObject* object, int elementFill) {
    // Only slots below the fill mark hold elements so far: with 12 filled, index 11 can be an
    // owner and 12 cannot. Elements sent to the templates take no slot, so they do not count. An
    // object out of play or a negative index is left unattached.
    if (!object->mbInPlay || object->mwOwnerIndex < 0 || object->mwOwnerIndex >= elementFill) return;
    if (KRElement* carrier = engine.marrayElements[object->mwOwnerIndex]) {
        carrier->mpCarriedObject = object;
        carrier->mbCarryingObject = 1;
        // A horse carries it on its back and stands tied.
        if (KRElementActorHorse* horse = KRElementActorHorseOf(carrier)) horse->AttachObject(object);
    }
}

// The item kinds: linked to their characters; whether the element goes to
// the templates.
bool LinkItem(KREngine& engine, KRElementObject* object, uint16_t kind, int elementFill) {
    // Indexed by Who, with null in front for None, so a kind without an owner follows the same
    // path as one whose character is absent.
    KRElementActorPC* const characters[] = {nullptr,         engine.mpBrannock, engine.mpPellam, engine.mpTobin,
                                            engine.mpYsolde, engine.mpQuintaro, engine.mpLirae};
    // The first row belongs to 0x1101, so kind 0x1108 lands on row 7. The caller has checked the
    // range, and the row for 0x110F exists only to keep the later ones in place.
    const ItemKind& item = kItems[kind - KRElementActorPCInterface::kFirstItemKind];
    // The kind's creator typed it before its record chose the animation.
    if (object->muwObjectType != item.type) object->SetObjectType(item.type);
    // A link to an absent character is skipped.
    KRElementActorPC* owner = characters[static_cast<int>(item.who)];
    KRElementActorPCInterface* pc = owner != nullptr ? KRElementActorPCInterfaceOf(owner) : nullptr;
    // An item's record says by this whether it lies in the level or starts out with its character.
    // Several links below depend on it.
    const bool inPlay = object->mbInPlay != 0;
    bool toTemplates = item.templates;
    switch (item.link) {
        // The count is handed over whether or not the object is in play, and the table sends these
        // kinds to the templates even when the owner is absent.
        case Link::Count:
            if (pc != nullptr) {
                pc->SetItem(kind, object);
                pc->SetItemCount(kind, object->muwCount);
            }
            break;
        case Link::Carried:
            if (pc != nullptr) {
                pc->SetItem(kind, object);
                // An object in play still has to be picked up, so it is linked but not marked as
                // carried.
                pc->SetItemCarried(kind, !inPlay);
            }
            break;
        case Link::CarriedWithCount: LinkKeg(object, pc, kind, inPlay); break;
        case Link::Owner: AttachToOwner(engine, object, elementFill); break;
        case Link::Gattling: object->SetObjectAnimation(0); break;
        case Link::QuintaroSecond:
            // Becomes a template only if Quintaro is there to hold it. Otherwise it stays among
            // the elements, even out of play.
            if (!inPlay && pc != nullptr) {
                pc->SetSecondItem(object);
                pc->SetSecondCount(object->muwCount);
                toTemplates = true;
            }
            break;
        case Link::CarriedBottle:
            // A bottle lying in the level is nobody's template: it stays
            // in play, drawn and seen.
            if (!inPlay) {
                if (pc != nullptr) {
                    pc->SetItem(kind, object);
                    pc->SetItemCount(kind, object->muwCount);
                }
                // Outside the owner test on purpose of the result: a bottle out of play goes to
                // the templates even when Quintaro is absent.
                toTemplates = true;
            }
            break;
        case Link::SecondItem:
            if (pc != nullptr) {
                pc->SetSecondItem(object);
                pc->SetSecondCount(object->muwCount);
            }
            break;
        case Link::PellamSecondCount:
            // Only the number reaches Pellam. The object is not linked to him and stays among the
            // elements.
            if (!inPlay && pc != nullptr) pc->SetSecondCount(object->muwCount);
            break;
        case Link::None: break;
    }
    return toTemplates;
}
}  // namespace

// Links the element first and then files it in exactly one of the two arrays. The fill marks are
// references, so the caller carries them from one element to the next, and only the mark of the
// chosen array moves on.
void KREngine::PlaceElement(KRElement* element, uint16_t kind, int& elementFill, int& templateFill) {
    bool toTemplates = false;
    // Comes before the item test, so that the engine's character pointers are as complete as the
    // file's order allows.
    KeepCharacter(*this, element, kind);
    auto* object = dynamic_cast<KRElementObject*>(element);
    // The range test protects the table lookup in LinkItem, which has no check of its own. An
    // element with an item kind that is not an object is filed without links.
    if (kind >= KRElementActorPCInterface::kFirstItemKind &&
        kind < KRElementActorPCInterface::kFirstItemKind + KRElementActorPCInterface::kItemKinds && object != nullptr)
        toTemplates = LinkItem(*this, object, kind, elementFill);
    if (toTemplates)
        marrayTemplates[templateFill++] = element;
    else
        marrayElements[elementFill++] = element;
}

std::unordered_set<const KRElement*> KREngine::GetRailroadDisplayOrderElements() const {
    // A set, so a part reached more than once is still listed once.
    std::unordered_set<const KRElement*> elements;
    for (KRElementMobile* mobile : marrayMobiles) {
        // A vehicle without display zones is skipped together with its parts.
        if (mobile->mubNumberOfDisplayZones == 0) continue;
        elements.insert(mobile);
        for (KRElement* part : mobile->marrayParts)
            if (KRElement::IsMaskedEffectType(part->mulType)) elements.insert(part);
    }
    return elements;
}

KRElement* KREngine::GetBigGattlingElement() const { return mpBigGattling; }

bool KREngine::PlaysSoundSource(const KRSoundSource* source) const {
    if (source == nullptr) return false;
    for (const KRElementMobile* mobile : marrayMobiles)
        if (mobile != nullptr && mobile->HoldsSoundSource(source)) return true;
    // The cast gives null both when there is no powder mark and when it is of another class; the
    // answer is then false.
    const auto* trail = dynamic_cast<const KRPowderMark*>(mpPowderMark.get());
    // The list holds pointers to non-const sources, hence the cast; the source is only compared.
    return trail != nullptr && trail->mlistFuseSounds.Find(const_cast<KRSoundSource*>(source)) >= 0;
}

// Works in two passes. The first reads all vehicles and adds up their display zones; the second
// builds the railroad sectors, which need the finished total. Returns the bytes read, or -1 when
// the version, the count or a vehicle's record is refused.
int KREngine::LoadMobileElementsFromFile(QLRecordReader& hunk) {
    // Cleared first, so a level without the gun does not keep the one of an earlier load.
    mpBigGattling = nullptr;
    uint32_t version = 0;
    uint16_t count = 0;
    if (!hunk.Read(version)) return -1;
    if (version != 5)
        return hunk.Fail("Version Check Failed on %s (file version %u, expected version %u).", "Hunk mobile elements",
                         version, 5u), -1;
    // A vehicle's record is never empty.
    if (!hunk.Read(count) || !hunk.CheckCount(count, 1, "vehicles")) return -1;
    // The version's four bytes and the count's two.
    int consumed = 6;
    uint16_t zones = 0;
    for (int i = 0; i < count; ++i) {
        auto* mobile = new KRElementMobile();
        // Entered in both lists before its record is read, so a vehicle whose record fails is
        // already in them when -1 is returned.
        marrayElements.InsertLast(mobile);
        marrayMobiles.InsertLast(mobile);
        QLRecordReader record(hunk, "vehicle " + std::to_string(i), hunk.Left());
        const int length = mobile->LoadStateFromFile(record);
        // The length the vehicle reports must equal what its reader consumed; otherwise the next
        // vehicle would start at the wrong byte. A length of zero is refused too.
        if (length <= 0 || record.Failed() || static_cast<uint64_t>(length) != record.Consumed()) {
            // The reader may have reported the trouble itself, and then no second message is
            // added.
            if (!record.Failed()) record.Fail("the vehicle's record was refused");
            return -1;
        }
        consumed += length;
        // Two vehicles with 3 and 2 zones give 5.
        zones = static_cast<uint16_t>(zones + mobile->mubNumberOfDisplayZones);
        for (KRElement* part : mobile->marrayParts) {
            marrayElements.InsertLast(part);
            // Found by the file name of a part's sprite, but the vehicle is kept, not the part. If
            // several match, the last one read stays.
            if (part->mpSprite != nullptr && part->mpSprite->mstrFileName == kBigGattlingSprite) mpBigGattling = mobile;
        }
    }
    // Published before the sectors are built, and set even when no vehicle has a zone.
    KRLineDisplayOrder::mulNumberOfZones = zones;
    for (KRElementMobile* mobile : marrayMobiles) {
        KRSector* sector = nullptr;
        KRLine* first = nullptr;
        KRLine* second = nullptr;
        // A vehicle that makes no sector is passed over, and the three pointers are not used.
        if (!mobile->CreateRailroadSector(zones, sector, first, second)) continue;
        const uint16_t layer = mobile->GetMobileLayer();
        auto* railroad = static_cast<KRSectorRailroad*>(sector);
        // What the grid does not take (a layer it lacks, reported) is not
        // kept: the vehicle runs without a track.
        if (mpFastFindGrid == nullptr || !mpFastFindGrid->AddSector(sector, layer, true)) {
            delete sector;
            delete first;
            delete second;
            // The sector was just deleted, so the vehicle must not go on pointing to it.
            mobile->mpRailroadSector = nullptr;
            continue;
        }
        mpFastFindGrid->AddSectorLines(sector, layer, true);
        if (!mpFastFindGrid->AddLine(first, layer, true)) {
            delete first;
            // The sector is in the grid by now and lives on, so its pointer to the deleted line
            // has to go. The second line is treated alike, independently of the first.
            railroad->mpDisplayOrderLine1 = nullptr;
        }
        if (!mpFastFindGrid->AddLine(second, layer, true)) {
            delete second;
            railroad->mpDisplayOrderLine2 = nullptr;
        }
    }
    return consumed;
}

void KREngine::PublishBalloonDrift() {
    // Copies the current drift into the preview projectile. Without one nothing happens, so a
    // preview made later needs another call.
    if (mpPreviewProjectile.get() != nullptr) mpPreviewProjectile->mvDrift = mvBalloonDrift;
}
