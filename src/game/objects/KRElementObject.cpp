/*
 * Implements the items of a level, from bottles and knives to a Gatling gun: how they are created,
 * copied, loaded, saved, focused and drawn. A kind number selects the class and the object type,
 * and the type then steers how the level record is read, who may focus the item and how it is
 * masked. Loading or copying prepares the surface that Refresh renders the sprite into before
 * blitting it to the view. The save record is written and read in one fixed field order that ends
 * in a marker, so both directions must change together.
 */
#include "game/objects/KRElementObject.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRFirearm.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"

namespace {
const char* const kSource = "game/objects/KRElementObject";

// Takes the value by copy, so constants and temporaries can be written too. A negative result from
// the serializer counts as failure.
template <typename T>
bool Put(QLFile& file, T value) {
    return QLSerializeField(file, value) >= 0;
}

// The object type of each level kind from 0x1101 (0x110F is no kind), and
// whether the kind flies.
struct KindType {
    uint16_t type;
    bool projectile;
};
// Indexed by kind minus 0x1101, so the order matters: 0x1101 gives type 6 as a projectile, and the
// last of the 23 entries belongs to 0x1117. The entry {0, false} sits at index 14, the place of
// 0x110F, and keeps the later kinds aligned.
constexpr KindType kKindTypes[] = {
    {6, true},   {3, false},  {1, false},  {7, false},  {2, false},  {4, true},   {8, true},  {5, false},
    {9, true},   {13, true},  {11, false}, {12, false}, {15, true},  {14, true},  {0, false}, {17, false},
    {16, false}, {19, false}, {20, false}, {21, false}, {22, false}, {23, false}, {18, false},
};
constexpr uint16_t kFirstItemKind = 0x1101;
constexpr uint16_t kNoObjectKind = 0x110F;

// Returns null for a kind outside the table and for the hole at 0x110F. The plain kind is handled
// first and gets no object type from here.
KRElement* CreateObject(KREngine&, uint16_t kind) {
    if (kind == KRElementObject::kPlainKind) return new KRElementObject;
    if (kind < kFirstItemKind || kind == kNoObjectKind ||
        kind >= kFirstItemKind + static_cast<uint16_t>(std::size(kKindTypes)))
        return nullptr;
    const KindType& item = kKindTypes[kind - kFirstItemKind];
    KRElementObject* object = item.projectile ? new KRElementProjectile : new KRElementObject;
    // The type also sets the starting animation. This works before any sprite frame is chosen,
    // since SetObjectAnimation accepts a missing sprite.
    object->SetObjectType(item.type);
    return object;
}

// Prefers the element's own draw manager to the shared one. Both may be null, so callers test the
// result before drawing.
QLDrawManager* DrawManagerOf(QLDrawManager* own) { return own != nullptr ? own : QLDrawManager::mpDrawManager; }
}  // namespace

bool KREngine::SerializeElementPointer(QLFile& file, KRElementObject*& element) {
    return SerializeElementPointerForEngine(file, &element);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementObject*& element) {
    return ReadElementPointerForEngine(reader, &element);
}

// Gives null when the element is of another class or is null itself.
KRElementObjectInterface* KRElementObjectInterfaceOf(KRElement* element) {
    return dynamic_cast<KRElementObject*>(element);
}
KRElementInterface* KRElementInterfaceOf(KRElementObject* object) { return object; }
KRElementObjectInterface* KRElementObjectInterfaceOf(KRElementObject* object) { return object; }
KRElement* KRElementOf(KRElementObject* object) { return object; }
KRElementObject* KRElementObjectOf(KRElement* element) { return dynamic_cast<KRElementObject*>(element); }

// A new object is out of play. LoadStateFromFile, or Create with its active argument, decides
// whether it enters play.
KRElementObject::KRElementObject() {
    mulType = KRelementTypeObject;
    mbInPlay = 0;
    const uint16_t highlight = QLDrawManager::CreateColor(255, 247, 90);
    muwMinimapColour1 = 0;
    muwMinimapColour2 = highlight;
    muwMinimapColour3 = highlight;
}

KRElementObject::~KRElementObject() { mlistAlertedAnimals.Destroy(); }

// Connects the factory to CreateObject for the plain kind and each kind in the table, leaving out
// the hole. Kinds added to the table are registered without a change here.
void KRElementObject::RegisterCreator() {
    KRElementFactory::Register(kPlainKind, CreateObject);
    for (uint16_t kind = kFirstItemKind; kind < kFirstItemKind + std::size(kKindTypes); ++kind)
        if (kind != kNoObjectKind) KRElementFactory::Register(kind, CreateObject);
    // Lets code that knows only the interface copy an element. The result is null if the model is
    // no KRElementObject or Create refuses, and in the second case the half-made copy is deleted.
    // On success the new object passes to the caller.
    KRElementObjectInterface::mpCopier = [](KRElement& from, bool active) -> KRElement* {
        const auto* model = dynamic_cast<const KRElementObject*>(&from);
        if (model == nullptr) return nullptr;
        auto* copy = new KRElementObject;
        if (copy->Create(active, *model)) return copy;
        delete copy;
        return nullptr;
    };
}

void KRElementObject::SetObjectType(uint16_t type) {
    muwObjectType = type;
    // Snakes and tethers start in animation 7, all other types in the resting one.
    SetObjectAnimation(type == kTypeSnake || type == kTypeTether ? 7 : kRestingAnimation);
}

void KRElementObject::SetObjectAnimation(uint32_t animation) {
    // An unchanged animation returns early, so repeated calls do not drop the current frame.
    if (animation == meAnimation) return;
    meAnimation = animation;
    if (mpSprite != nullptr) mpSprite->DropFrameForCurrentRow();
}

bool KRElementObject::Create(bool active, const KRElementObject& from) {
    // Only an object without a type can become a copy, so a second Create on the same object fails
    // before it changes anything.
    if (muwObjectType != 0) return false;
    // The address of the model is kept, not a copy of it, and WriteLayer saves it as a reference.
    // The model must therefore outlive this object.
    mpTemplate = &from;
    muwKind = from.muwKind;
    mbInPlay = active ? 1 : 0;
    muwObjectType = from.muwObjectType;
    QLDrawManager* draw = DrawManagerOf(mpDrawManager);
    if (draw != nullptr) {
        // Gives the copy surfaces of the model's size, without their pixels. A surface the model
        // lacks is skipped, and one the copy already owns is deleted before it is replaced.
        auto copySize = [draw](uint32_t source, uint32_t& target) {
            if (source == kNoSurface) return;
            if (target != kNoSurface) draw->DeleteSurface(target);
            target = draw->CreateSurface(draw->GetWidth(source), draw->GetHeight(source), 16);
        };
        copySize(from.mulDrawSurface, mulDrawSurface);
        copySize(from.mulDrawSurface2, mulDrawSurface2);
    }
    if (mpSprite != nullptr && from.mpSprite != nullptr) {
        mpSprite->CloneSpriteScriptFrom(*from.mpSprite);
        // The script comes from the model but the position does not: a copy starts at the map's
        // origin until it is placed.
        mpSprite->SetPositionMap(QLGeoPoint2D(0.0f, 0.0f));
    }
    return true;
}

uint16_t KRElementObject::GetListIndex() const {
    const KREngine* engine = KREngine::mpEngine;
    // The result is the number of entries in the engine's PC list, kept to 8 bits, or 0 without an
    // engine.
    return engine != nullptr ? static_cast<uint8_t>(engine->mlistPC.Count()) : 0;
}

// --- the level record ------------------------------------------------------------

int KRElementObject::LoadStateFromFile(QLRecordReader& reader) {
    // The sprite's part comes first in the record, and the lines below take the play state, owner
    // index and animation from it. The method returns the record's length, or -1 when a read
    // fails.
    const int sprite = mpSprite->LoadSpriteFromFile(reader, KRframeKindObject);
    if (sprite < 0) return -1;
    mbInPlay = mpSprite->mbPlaced ? 1 : 0;
    mwOwnerIndex = static_cast<int16_t>(mpSprite->muwObjectValue);
    meAnimation = mpSprite->mulAnimation;
    if (!reader.Read(muwCount)) return -1;
    int length = sprite + kRecordTail;
    if (muwObjectType == kTypeGatling) {
        // Only the Gatling gun's record carries an arc, so its length is counted with a longer
        // tail. An arc read as 14 to 2 is kept as 14 to 18.
        if (!reader.Read(muwArcStart) || !reader.Read(muwArcEnd)) return -1;
        // The arc always runs upward from its start.
        if (muwArcStart > muwArcEnd) muwArcEnd = static_cast<uint16_t>(muwArcEnd + 16);
        muwRestDirection = mpSprite->muwDirection;
        // Without the special firearm the level's value stays.
        const KRArmsTrader* trader = KRArmsTrader::mpTheOnlyArmstraderInTown;
        if (const KRFirearm* gun = trader != nullptr ? trader->QuickGetSpecialFirearm(kGatlingFirearm) : nullptr)
            muwCount = gun->GetMagazineSize();
        length = sprite + kGatlingRecordTail;
    }
    // Without a draw manager the surfaces are left out, and the load still succeeds.
    if (QLDrawManager* draw = DrawManagerOf(mpDrawManager)) {
        // A sprite with no size yet still gets a surface of at least one by one.
        const uint16_t width = std::max<uint16_t>(mpSprite->muwMaxWidth, 1);
        const uint16_t height = std::max<uint16_t>(mpSprite->muwMaxHeight, 1);
        if (mulDrawSurface != kNoSurface) draw->DeleteSurface(mulDrawSurface);
        mulDrawSurface = draw->CreateSurface(width, height, 16);
        if (muwObjectType == kTypeFlask) {
            if (mulDrawSurface2 != kNoSurface) draw->DeleteSurface(mulDrawSurface2);
            // The flask draws with a second surface, two pixels wider than the first.
            mulDrawSurface2 = draw->CreateSurface(static_cast<uint16_t>(width + 2), height, 16);
        }
    }
    return length;
}

// --- the save record ---------------------------------------------------------------

bool KRElementObject::Serialize(QLFile& file) {
    // This class's layer comes before the base class's in both directions. Swapping them on one
    // side only would shift the record.
    if (!(file.mbRead ? ReadLayer(file) : WriteLayer(file))) return false;
    return KRElement::Serialize(file);
}

bool KRElementObject::WriteLayer(QLFile& file) {
    // The animation and type are widened to 32 bits for the record. ReadLayer reads them at that
    // width and narrows the type again.
    const uint32_t animation = meAnimation, type = muwObjectType;
    const uint16_t link = static_cast<uint16_t>(mwOwnerIndex);
    // The count stands in front of the animals, because the reader must know how many references
    // follow.
    const uint32_t count = static_cast<uint32_t>(mlistAlertedAnimals.Count());
    if (!(Put(file, mbTied) && Put(file, mbSpent) && Put(file, mbArmed) && Put(file, mbNoiseOn) &&
          Put(file, mfTrailValue) && Put(file, link) && Put(file, muwReserved) && Put(file, muwCardLifetime) &&
          Put(file, muwSnakeRest) && Put(file, muwCountdown) && Put(file, muwCount) && Put(file, mulReserved) &&
          Put(file, animation) && Put(file, type) && Put(file, count)))
        return file.ReportFailure(kSource, __LINE__);
    for (KRElementActorAnimal* animal : mlistAlertedAnimals)
        if (!KREngine::SerializeElementPointer(file, animal)) return false;
    // The serializer wants a modifiable pointer, so it gets a local one and mpTemplate itself
    // stays untouched.
    auto* object = const_cast<KRElementObject*>(mpTemplate);
    if (!KREngine::SerializeElementPointer(file, object) || !KREngine::SerializeElementPointer(file, mpHolder) ||
        !KREngine::SerializeElementPointer(file, mpPreviousHolder) ||
        !KREngine::SerializeElementPointer(file, mpVictim)) {
        QLError(false, kSource, __LINE__, "Serialization failed");
        return false;
    }
    if (!(Put(file, mRepulsivePoint.x) && Put(file, mRepulsivePoint.y) && Put(file, kRecordMarker)))
        return file.ReportFailure(kSource, __LINE__);
    return true;
}

// Reads the fields in WriteLayer's order. The plain values go straight into the members, so a
// failed read can leave some of them changed, while the references wait in locals until the marker
// has been checked.
bool KRElementObject::ReadLayer(QLFile& file) {
    QLRecordReader r(file, "object " + std::to_string(mulCreationID));
    uint16_t link = 0;
    uint32_t animation = 0, type = 0, count = 0;
    if (!(r.Read(mbTied) && r.Read(mbSpent) && r.Read(mbArmed) && r.Read(mbNoiseOn) && r.Read(mfTrailValue) &&
          r.Read(link) && r.Read(muwReserved) && r.Read(muwCardLifetime) && r.Read(muwSnakeRest) &&
          r.Read(muwCountdown) && r.Read(muwCount) && r.Read(mulReserved) && r.Read(animation) && r.Read(type) &&
          r.Read(count)))
        return false;
    // The link, like the arc, comes from the level file; the record's copy
    // is read and kept only so that it writes back.
    mwOwnerIndex = static_cast<int16_t>(link);
    // Files written before objects out of the level took their fallback
    // hold none for them: such an object takes the fallback, as the level
    // file's load gives it, whatever play left before the read.
    meAnimation = animation != KRSprite::kNoAnimation ? animation : mpSprite->FallbackAnimation();
    muwObjectType = static_cast<uint16_t>(type);
    // The count is checked before the loop, so a damaged number is refused before any animal is
    // read.
    if (!r.CheckCount(count, 4, "alerted animals")) return false;
    QLList<KRElementActorAnimal*> animals;
    for (uint32_t i = 0; i < count; ++i) {
        KRElementActorAnimal* animal = nullptr;
        if (!KREngine::ReadElementPointer(r, animal)) return false;
        animals.InsertLast(animal);
    }
    KRElementObject* object = nullptr;
    KRElementActor* holder = nullptr;
    KRElementActor* previous = nullptr;
    KRElementActor* victim = nullptr;
    // The order is template, holder, previous holder, victim. All four are element references, so
    // a swap would not show in the record's length.
    if (!KREngine::ReadElementPointer(r, object) || !KREngine::ReadElementPointer(r, holder) ||
        !KREngine::ReadElementPointer(r, previous) || !KREngine::ReadElementPointer(r, victim))
        return false;
    QLGeoPoint2D point;
    uint16_t marker = 0;
    if (!(r.Read(point.x) && r.Read(point.y) && r.Read(marker))) return false;
    // A shifted file must not load as a success, nor leave its references:
    // they are taken only from a record read whole.
    if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    // From here nothing can fail, and the whole set of references replaces the old one together.
    mlistAlertedAnimals = std::move(animals);
    mpTemplate = object;
    mpHolder = holder;
    mpPreviousHolder = previous;
    mpVictim = victim;
    mRepulsivePoint.x = point.x;
    mRepulsivePoint.y = point.y;
    return true;
}

// --- focus ----------------------------------------------------------------------

bool KRElementObject::IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus focus) const {
    // The test has two stages: the focus, the object type and the actor decide whether the item is
    // offered at all, and then the point must lie in its screen box.
    if (actor == nullptr || !mbInPlay) return false;
    const uint32_t who = actor->mulType;
    // Level 0xFFFF means the object lies on no layer. Cards, stones and peanut supplies cannot be
    // focused then.
    const bool onLayer = mpSprite->muwLevel != 0xFFFF;
    bool accepted = false;
    switch (static_cast<uint32_t>(focus)) {
        case 1:
        case 2:
            switch (muwObjectType) {
                case kTypeBottle:
                case kTypeBottleSupply: accepted = who == KRelementTypeQuintaro; break;
                case kTypeWatch: accepted = who == KRelementTypeBrannock; break;
                case kTypeScarecrow:
                case kTypeFlaskSupply:
                case kTypeHealingSupply:
                case kTypeCartridgeSupply: accepted = who == KRelementTypePellam; break;
                case kTypeCard: accepted = who == KRelementTypeYsolde && onLayer; break;
                // A keg can be taken only at rest. The knife below follows the same rule, so
                // neither is offered in the middle of another animation.
                case kTypeKeg: accepted = who == KRelementTypeTobin && meAnimation == kRestingAnimation; break;
                case kTypeSnake: accepted = who == KRelementTypeTobin && mpSprite->mulPosture != KRpostureDead; break;
                case kTypeKnife: accepted = who == KRelementTypeBrannock && meAnimation == kRestingAnimation; break;
                case kTypeTether:
                    accepted = who == KRelementTypeBrannock && (meAnimation == 1 || meAnimation == 7 || meAnimation == 21);
                    break;
                // Tobin can use the gun in animation 0 only, Quintaro in animation 0 or 7.
                case kTypeGatling:
                    accepted = (who == KRelementTypeTobin && meAnimation == 0) ||
                               (who == KRelementTypeQuintaro && (meAnimation == 0 || meAnimation == 7));
                    break;
                case kTypeStone: accepted = who == KRelementTypeQuintaro && onLayer; break;
                case kTypeDynamiteSupply: accepted = who == KRelementTypeTobin; break;
                case kTypeBarrel:
                case kTypeLuminaSupply: accepted = who == KRelementTypeLirae; break;
                case kTypePeanutSupply: accepted = who == KRelementTypeLirae && onLayer; break;
                default: break;
            }
            break;
        // Focus 3 and 12 look at the object alone, so any actor in an accepted call will do.
        case 3: accepted = (muwObjectType == kTypeKeg && mbArmed) || muwObjectType == kTypeBalloon; break;
        case 12: accepted = muwObjectType == kTypePeanuts; break;
        default: break;
    }
    if (!accepted) return false;
    // Small objects take a margin so that they can be hit at all.
    QLGeoBoundingBox2D box = mpSprite->mboxScreen;
    const QLGeoVector2D size = box.GetMax() - box.GetMin();
    // One short side is enough to widen both. A box of 12 by 40 becomes 22 by 50, while one of 20
    // by 20 stays as it is.
    if (size.x < 20.0f || size.y < 20.0f)
        box = QLGeoBoundingBox2D(box.GetMin().x - 5.0f, box.GetMin().y - 5.0f, box.GetMax().x + 5.0f,
                                 box.GetMax().y + 5.0f);
    return box.IsInside_p(point);
}

// --- drawing --------------------------------------------------------------------

const KRChange* KRElementObject::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                         const KRrawInput& input, uint32_t) {
    if (!mbInPlay) return nullptr;
    const KRChange* result = nullptr;
    // The sound is fetched before the drawing checks, so an object in play is heard even when it
    // is off screen or has no surface. The returned change belongs to the object and is reused by
    // the next Refresh.
    if (const uint16_t sound = mpSprite->GetCurrentSoundID()) {
        mChange.SetAsSound(sound, mpSprite->mPositionMap, KRmaterialDefault, nullptr);
        result = &mChange;
    }
    QLDrawManager* draw = DrawManagerOf(mpDrawManager);
    if (draw == nullptr || mulDrawSurface == kNoSurface || !mpSprite->IsOnScreen(view, zoom)) return result;
    KRspriteRenderingInfo info;
    info.mulSurface = mulDrawSurface;
    info.mulMaskQuery = KRspriteRenderingInfo::kMasksOfCharacter;
    info.mbApplyMasks = 1;
    info.muwMaskColour = muwMinimapColour3;
    // In animations 0, 18 and 19 a tether always sets the hidden masks. In other cases the input's
    // toggle decides.
    const bool tetherDown = muwObjectType == kTypeTether && (meAnimation == 0 || meAnimation == 18 || meAnimation == 19);
    info.mbHiddenMasks = tetherDown ? 1 : input.mubKey20Toggle;
    // Under a roof the object shows in the level's shadow colour.
    if (GetShadowZone() != kNoShadowZone) {
        info.mulFlags |= KRspriteRenderingInfo::kSilhouette;
        const KREngine* engine = KREngine::mpEngine;
        // Without an engine there is no level state to ask, so the object's own key colour serves
        // instead.
        info.muwSilhouetteColour =
            engine != nullptr ? static_cast<uint16_t>(engine->StateGet(KRstateKeyColour)) : muwKeyColour;
    }
    // The sprite is first rendered into the object's own surface, and the boxes computed next cut
    // the visible part out of it. If either step fails, a sound found earlier is still returned.
    if (!mpSprite->CreateTargetSprite(info)) return result;
    QLGeoBoundingBox2D source, destination;
    if (!mpSprite->GenerateBlitBox(view, zoom, source, destination)) return result;
    if (meAnimation == kBlastAnimation) {
        // For a blast with alpha keying the same surface is passed both as the picture and as the
        // alpha source.
        if (mbAlphaKeying)
            draw->BlitAlpha(mulDrawSurface, &source, surface, &destination, mulDrawSurface, 257);
        else
            draw->Blit(mulDrawSurface, &source, surface, &destination, QLDrawManager::kBlitColorKey);
    } else if (mbAlphaKeying) {
        // The strength comes from the frame holder, so it can differ between objects that share
        // this path.
        const uint16_t strength = KRFrameHolder::QuickActionStrengthOf(mpFrameHolder);
        draw->BlitAlphaKeying(mulDrawSurface, &source, surface, &destination, muwKeyColour, strength,
                              QLDrawManager::kBlitColorKey);
    } else {
        draw->Blit(mulDrawSurface, &source, surface, &destination, QLDrawManager::kBlitColorKey);
    }
    return result;
}

// --- the Gatling gun's arc ------------------------------------------------------------

bool KRElementObject::CheckAndSetValidPositionForGattling(int16_t& direction) const {
    // Returns true and leaves the direction alone if it lies in the arc, otherwise moves it to one
    // end and returns false. With an arc of 14 to 18, direction 5 becomes 2, the stored end 18
    // brought back below 16.
    const int s = direction;
    const int start = muwArcStart, end = muwArcEnd;
    // An arc past 15 holds directions that look too small, so each is tried a second time 16
    // higher. In the arc 14 to 18, direction 1 passes as 17.
    const int wrapped = static_cast<uint16_t>(s + 16);
    if ((start <= s && s <= end) || (start <= wrapped && wrapped <= end)) return true;
    const int a = std::abs(start - s);
    const int b = std::abs((end & 15) - s);
    // The end is taken only if its number is strictly closer, so a tie goes to the start. For
    // direction 8 in the arc 14 to 18 both differences are 6, and the result is 14.
    direction = static_cast<int16_t>(b < a ? (end & 15) : (start & 15));
    return false;
}
