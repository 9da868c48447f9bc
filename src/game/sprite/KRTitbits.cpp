/*
 * Keeps a list of small marker icons and numbers and draws them between the level's sprites by
 * depth. AddTitbit appends a marker, Update ages the markers by a tick and drops the finished
 * ones, and PrepareRefresh sorts the list and resets the drawing cursor; the ranged Refresh then
 * draws from that cursor up to a given order and depth. Adding does not keep the sort, so
 * PrepareRefresh must come before a frame's Refresh calls. The icons share one KRSprite and one
 * surface, so a marker's row, frame and place are set anew for its drawing. LoadFromResource must
 * have filled the icon rows first.
 */
#include "game/sprite/KRTitbits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/QLArray.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KREngineInterface.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRframeProgression.h"
#include "game/sprite/KRposture.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "game/sprite/KRspriteScript.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "platform/zarsdlfw.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"

namespace {

const char* const kSource = "game/sprite/KRTitbits";
// The smallest saved marker: kind, four words, two references, the point.
constexpr uint64_t kLeastMarkerSize = 4 + 8 + 8 + 12;
// The first of the five star rows, 1 to 5; ChooseStars picks among them.
constexpr uint16_t kStarsRow = 1;
constexpr uint16_t kOrderRow = 6;
// A frame of kOrderRow, not a row: BlitQuickAction draws it in place of the aiming icons.
constexpr uint16_t kOverlayFrame = 30;
constexpr uint16_t kStrength = 50;

// The default covers the stars, whose row here is a placeholder until ChooseStars replaces it.
uint16_t Row(uint32_t kind) {
    switch (kind) {
        case KRtitbitImpact: return 0;
        case KRtitbitQuickAction: return kOrderRow;
        case KRtitbitMobilePuff: return 7;
        case KRtitbitHorsePuff: return 8;
        case KRtitbitMovePuff: return 9;
        case KRtitbitLock: return 10;
        default: return kStarsRow;
    }
}

// These icons lie just in front of their element, are centred on their point and are drawn with
// the overlay frame.
bool IsAimingIcon(uint16_t value) { return value >= 26 && value <= 29; }

KRElementInterface* Interface(KRElement* element) {
    return element != nullptr ? KRElementInterfaceOf(element) : nullptr;
}

KRActorInterface* ActorOf(KRElementInterface* element) {
    KRElementActor* actor = element != nullptr ? element->AsActor() : nullptr;
    return actor != nullptr ? KRActorInterfaceOf(actor) : nullptr;
}

// All three low type bits must be set; ChooseQuickAction reads the value 5 in the same bits as a
// projectile.
bool IsHuman(KRElementInterface* element) { return element != nullptr && (element->GetTypeBits() & 7) == 7; }

// Without a profile manager the option counts as on, so the puffs are shown.
bool TitbitOption() {
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    return profiles == nullptr || profiles->GetTitbitOption();
}

}  // namespace

KRTitbits* KRTitbits::mpTitbitsManager = nullptr;

// The manager pointers may still be null here; LoadFromResource fetches them again if so.
KRTitbits::KRTitbits()
    : mpSprite(new KRSprite()),
      mpDrawManager(QLDrawManager::mpDrawManager),
      mpFrameHolder(KRFrameHolder::mpFrameHolder) {
    mpTitbitsManager = this;
}

KRTitbits::~KRTitbits() {
    // The surfaces were made by the draw manager and go back through it; 0 means none was made.
    if (mpDrawManager != nullptr) {
        if (mulSurface != 0) mpDrawManager->DeleteSurface(mulSurface);
        if (mulOverlaySurface != 0) mpDrawManager->DeleteSurface(mulOverlaySurface);
    }
    // A later instance may have taken the pointer over, so it is cleared only while it still names
    // this one.
    if (mpTitbitsManager == this) mpTitbitsManager = nullptr;
    delete mpSprite;
    // The renderer was built on the font, so it goes first.
    delete mpTooltipRenderer;
    delete mpTooltipFont;
    mlistTitbits.Destroy();
}

// Can be called again: the font is kept, while the rows and surfaces are replaced. The result is 0
// on each path, also when nothing could be loaded.
int KRTitbits::LoadFromResource(QLResourceManager* resources) {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    muwShadowColour = engine != nullptr ? engine->GetShadowColour() : KRFrameHolder::kDefaultShadowColour;
    if (mpFrameHolder == nullptr) mpFrameHolder = KRFrameHolder::mpFrameHolder;
    if (mpDrawManager == nullptr) mpDrawManager = QLDrawManager::mpDrawManager;
    // The font loads with the icons, once the data folders are known; its
    // renderer's surfaces are made then too.
    if (mpTooltipFont == nullptr) {
        mpTooltipFont = new QLFont();
        mpTooltipFont->LoadFromFile(kTooltipFont);
        mpTooltipRenderer = new QLFontRenderer(mpTooltipFont, 1);
    }
    // The font and the shadow colour are set by now even when the icons cannot be loaded; existing
    // rows stay as they were.
    if (mpFrameHolder == nullptr || resources == nullptr) return 0;
    KRSprite& sprite = *mpSprite;
    // The sprite owns its rows, so they are deleted before the list is emptied. The new slots are
    // set to null, which FramesOf reads as a row without frames.
    for (KRspriteScript* row : sprite.marrayRows) delete row;
    sprite.marrayRows.Destroy();
    sprite.marrayRows.Resize(kRows);
    for (int row = 0; row < kRows; ++row) sprite.marrayRows[row] = nullptr;
    // The largest icon size is gathered afresh while the rows load and gives the surfaces their
    // size further down.
    sprite.muwMaxWidth = 0;
    sprite.muwMaxHeight = 0;
    QLArray<QLGeoVector2D> offsets;
    for (int row = 0; row < kRows; ++row) {
        uint16_t count = 0;
        // The row's frame count and offsets come back through the two last arguments and go
        // straight into the sprite's row of the same index, with a duration of 2 and a step of 0.
        const uint16_t first = mpFrameHolder->AddRowFromResource(resources, kCollections[row], count, offsets);
        sprite.InitializeScriptRowFromLoadedFrame(static_cast<uint16_t>(row), first, count, 2, 0, offsets);
    }
    muwFrameCountRow7 = FramesOf(7);
    muwFrameCountRow8 = FramesOf(8);
    muwFrameCountRow9 = FramesOf(9);
    muwFrameCountRow10 = FramesOf(10);
    const uint16_t width = sprite.muwMaxWidth;
    const uint16_t height = sprite.muwMaxHeight;
    // One surface of the largest icon size is enough, because an icon is rendered and blitted
    // before the next one is begun. The overlay needs its own, since it is combined with the
    // icon's surface.
    if (mpDrawManager != nullptr && width > 0 && height > 0) {
        if (mulSurface != 0) mpDrawManager->DeleteSurface(mulSurface);
        if (mulOverlaySurface != 0) mpDrawManager->DeleteSurface(mulOverlaySurface);
        mulSurface = mpDrawManager->CreateSurface(width, height, 16);
        mulOverlaySurface = mpDrawManager->CreateSurface(width, height, 16);
    }
    // A box centred on the origin, for instance -16 to 16 for a width of 32. The hot spot is just
    // a starting value: PlaceIcon sets it for the icon drawn.
    const QLGeoVector2D half(width / 2.0f, height / 2.0f);
    sprite.mMoveBox = QLGeoBoundingBox2D(-half.x, -half.y, half.x, half.y);
    sprite.mHotSpot = half;
    return 0;
}

// Gives 0 for a row past the list or an empty slot, so callers can test for 0 instead of checking
// the index themselves.
uint16_t KRTitbits::FramesOf(uint16_t row) const {
    const QLArray<KRspriteScript*>& rows = mpSprite->GetRows();
    return row < rows.Count() && rows[row] != nullptr ? rows[row]->GetFrameCount() : 0;
}

// Takes the drawing keys from the element's sprite. Impacts, puffs and numbers leave through the
// default before anything is written and keep the keys AddTitbit gave them, as does a marker whose
// element has no sprite.
void KRTitbits::PlaceOnElement(KRtitbitInfo& marker) {
    KRElementInterface* element = Interface(marker.mpElement);
    const KRSprite* sprite = element != nullptr ? element->GetSprite() : nullptr;
    if (sprite == nullptr) return;
    float depth = sprite->mfDisplayOrder;
    switch (marker.mulKind) {
        // A larger depth is drawn later. On an element at depth 240 the stars get 240.01 and a
        // lock 239.99, so a Refresh up to 240 in the same order draws the lock and leaves the
        // stars for a later call.
        case KRtitbitStars: depth += 0.01f; break;
        case KRtitbitQuickAction: depth += IsAimingIcon(marker.muwValue) ? 0.01f : -0.01f; break;
        case KRtitbitLock: depth -= 0.01f; break;
        default: return;
    }
    marker.mfDepth = depth;
    marker.mfOrder = static_cast<float>(sprite->mlDisplayOrderBias);
}

// False is returned for a number of 0 alone; a puff turned off by the option gives true although
// no marker is added.
bool KRTitbits::AddTitbit(const QLGeoPoint3D& point, uint16_t level, KRtitbitKind kind, KRElement* element,
                          uint16_t value, KRElementActorPC* character, bool twin, int order) {
    // This compares enum values, so a kind numbered between these two would follow the option as
    // well.
    if (kind >= KRtitbitMobilePuff && kind <= KRtitbitMovePuff && !TitbitOption()) return true;
    if (kind == KRtitbitNumber && value == 0) return false;
    KRElementInterface* placed = Interface(element);
    KRtitbitInfo marker;
    marker.mulKind = kind;
    marker.muwValue = value;
    marker.mpElement = element;
    marker.mpCharacter = character;
    const KRSprite* sprite = placed != nullptr ? placed->GetSprite() : nullptr;
    // The element's own level wins over the argument; 0xFFFF as argument stands for no level and
    // becomes 0.
    marker.muwLevel = sprite != nullptr ? sprite->muwLevel : (level == 0xFFFF ? 0 : level);
    // The new marker replaces what the character had, whatever its kind. The icons 28 and 29 are
    // exempt and are added beside the existing ones.
    if (character != nullptr &&
        ((kind == KRtitbitQuickAction && value != 28 && value != 29) || kind == KRtitbitImpact ||
         kind == KRtitbitStars || kind == KRtitbitLock))
        RemoveQuickActionTitbitsFor(character);
    // Stars replace markers of other kinds on the element too, not just earlier stars.
    if (kind == KRtitbitStars) RemoveIf([&](const KRtitbitInfo& m) { return m.mpElement == element; });
    marker.mPoint3D = QLGeoVector3D(point.x, point.y, kind == KRtitbitImpact ? point.z + 0.1f : point.z);
    // The added 1000 puts numbers behind ordinary markers in the sort, so they are drawn over
    // them: an element with bias 3 and depth 240 gives order 1003 and depth 1240.1. PlaceOnElement
    // does not touch numbers, so these keys stay.
    if (kind == KRtitbitNumber) {
        marker.mfDepth = sprite != nullptr ? sprite->mfDisplayOrder + 1000.1f : point.y + 1000.1f;
        marker.mfOrder = sprite != nullptr ? sprite->mlDisplayOrderBias + 1000.0f : order + 1000.0f;
    } else {
        // Keys from the point itself, kept by impacts and puffs; for stars, quick actions and
        // locks on a sprite PlaceOnElement replaces them at once.
        marker.mfDepth = point.y + 0.01f;
        marker.mfOrder = static_cast<float>(order);
        if (sprite != nullptr) PlaceOnElement(marker);
    }
    mlistTitbits.InsertLast(marker);
    // The twin differs in value and by a slightly larger depth, which sorts it right after the
    // first. It shares the element and character, so both are removed together.
    if (twin) {
        KRtitbitInfo second = marker;
        second.muwValue = kTwinValue;
        second.mfDepth += 0.001f;
        mlistTitbits.InsertLast(second);
    }
    // The sound is placed on the map, where height moves a point up: (100, 300) at height 40 is
    // heard at (100, 260).
    if (kind == KRtitbitImpact && KRSound::mpSound != nullptr)
        KRSound::mpSound->PlayFx(kImpactSound, QLGeoPoint2D(point.x, point.y - point.z), KRmaterial(0));
    return true;
}

template <class Select>
bool KRTitbits::RemoveIf(Select remove) {
    // The predicate runs exactly once per marker, in list order, and before the marker is copied.
    // Update relies on this: it ages the markers inside its predicate, and the changes reach the
    // copies, or stay in the old list when nothing is removed.
    QLList<KRtitbitInfo> kept;
    bool removed = false;
    for (const KRtitbitInfo& marker : mlistTitbits) {
        if (remove(marker))
            removed = true;
        else
            kept.InsertLast(marker);
    }
    if (removed) mlistTitbits = std::move(kept);
    return removed;
}

// The pointers are compared and not followed, so the set may hold elements that are already
// destroyed.
bool KRTitbits::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    return RemoveIf([&gone](const KRtitbitInfo& marker) { return gone.count(marker.mpElement) != 0; });
}

bool KRTitbits::RemoveQuickActionTitbitsFor(KRElementActorPC* character) {
    return RemoveIf([&](const KRtitbitInfo& m) { return m.mpCharacter == character; });
}

// Goes by the element alone, so its other markers vanish with the stars. Markers store the
// KRElement pointer, hence the way through the interface before comparing.
bool KRTitbits::RemoveUnconsciousStarsIf(KRElementActor* actor) {
    KRElementInterface* element = actor != nullptr ? KRElementInterfaceOf(actor) : nullptr;
    KRElement* target = element != nullptr ? element->GetElement() : nullptr;
    return RemoveIf([&](const KRtitbitInfo& m) { return m.mpElement == target; });
}

bool KRTitbits::RemoveLock() {
    return RemoveIf([](const KRtitbitInfo& m) { return m.mulKind == KRtitbitLock; });
}

// One tick for the markers: the predicate given to RemoveIf both ages a marker and tells whether
// it is finished.
void KRTitbits::Update() {
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    RemoveIf([&](const KRtitbitInfo& constMarker) {
        // The list's own markers are not const, just the reference RemoveIf hands over, so they
        // may be changed through it.
        auto& m = const_cast<KRtitbitInfo&>(constMarker);
        switch (m.mulKind) {
            case KRtitbitImpact:
                // For an impact the value is the frame, which ChooseLook reads from there.
                return ++m.muwValue >= kImpactFrames;
            case KRtitbitStars: {
                // Stars on no element use their value as remaining ticks: one added with 20 is
                // removed by the 20th update. The value also chooses the row drawn.
                if (m.mpElement == nullptr) {
                    if (m.muwValue <= 1) return true;
                    --m.muwValue;
                    return false;
                }
                KRElementInterface* element = Interface(m.mpElement);
                KRActorInterface* actor = ActorOf(element);
                const KRSprite* sprite = element->GetSprite();
                // Stars on an element have no timer; they stay as long as it is a living human
                // that is concussed.
                return !IsHuman(element) || actor == nullptr || !actor->IsConcussed() ||
                       (sprite != nullptr && sprite->mulPosture == KRpostureDead);
            }
            case KRtitbitQuickAction:
                // Never expires here; these icons are taken away by the removal calls or replaced
                // in AddTitbit.
                return false;
            case KRtitbitNumber:
                // The frame field serves as the number's age, from which DrawNumber works out how
                // far it has risen.
                if (m.muwFrame >= kNumberTicks) return true;
                ++m.muwFrame;
                return false;
            case KRtitbitMobilePuff:
            case KRtitbitHorsePuff: {
                // The frame advances on three ticks out of four on average, so puffs started
                // together drift apart.
                if ((vardrand() & 3) != 0) ++m.muwFrame;
                if (m.muwFrame >= FramesOf(Row(m.mulKind))) return true;
                // A mobile puff climbs 2 to 5 units a tick, a horse puff a steady 1.
                m.mPoint3D.z += m.mulKind == KRtitbitMobilePuff ? 2.0f + static_cast<float>(vardrand() % 4) : 1.0f;
                return false;
            }
            case KRtitbitMovePuff:
                // Advances on each tick: starting from frame 0, a row of 8 frames is gone with the
                // 8th update.
                if (++m.muwFrame >= FramesOf(Row(m.mulKind))) return true;
                m.mPoint3D.z += 1.0f;
                return false;
            case KRtitbitLock:
                // A lock lasts as long as the engine follows its element.
                return engine == nullptr || !engine->IsFollowing(m.mpElement);
            default:
                return true;
        }
    });
}

void KRTitbits::PrepareRefresh() {
    muwNextToDraw = 0;
    std::vector<KRtitbitInfo> markers;
    markers.reserve(static_cast<size_t>(mlistTitbits.Count()));
    for (KRtitbitInfo& marker : mlistTitbits) {
        // Elements move between frames, so the keys that depend on them are renewed before
        // sorting.
        if (marker.mpElement != nullptr) PlaceOnElement(marker);
        markers.push_back(marker);
    }
    // The order decides first and the depth breaks ties: order 1 at depth 50 comes before order 2
    // at depth 10. A stable sort keeps markers with equal keys in their list order, so they do not
    // swap from frame to frame.
    std::stable_sort(markers.begin(), markers.end(), [](const KRtitbitInfo& a, const KRtitbitInfo& b) {
        if (a.mfOrder != b.mfOrder) return a.mfOrder < b.mfOrder;
        return a.mfDepth < b.mfDepth;
    });
    int i = 0;
    // The sorted copies are written back over the same list entries, whose number has not changed.
    for (KRtitbitInfo& marker : mlistTitbits) marker = markers[static_cast<size_t>(i++)];
}

// Meant for calls with growing keys within a frame. With markers at depths 100 and 200 in order 0,
// a call up to 150 draws the first and stops; a later call up to 250 resumes at the second.
int KRTitbits::Refresh(unsigned target, float zoom, const QLGeoBoundingBox2D& view, float maxDepth, int maxOrder) {
    while (muwNextToDraw < mlistTitbits.Count()) {
        const KRtitbitInfo& marker = mlistTitbits[muwNextToDraw];
        if (marker.mfOrder > static_cast<float>(maxOrder) || marker.mfDepth > maxDepth) break;
        // The result is ignored: a marker that is not drawn is passed over too, or it would hold
        // up those after it.
        Refresh(target, zoom, view, muwNextToDraw);
        ++muwNextToDraw;
    }
    return 1;
}

bool KRTitbits::DrawNumber(const KRtitbitInfo& marker, float zoom, const QLGeoBoundingBox2D& view) {
    KRElementInterface* element = Interface(marker.mpElement);
    if (element != nullptr && !element->IsInPlay()) return false;
    if (mpTooltipRenderer == nullptr) return true;
    wchar_t text[16];
    // The value is 16 bits wide, at most five digits, so the buffer is ample.
    std::swprintf(text, 16, L"%d", static_cast<int>(marker.muwValue));
    const std::wstring number(text);
    QLGeoPoint2D at;
    if (element != nullptr) {
        const QLGeoPoint2D map = element->GetMapPoint();
        const float x = (map.x - view.GetMin().x) * zoom;
        // On an element the marker's point is no position: x and y are offsets in screen pixels,
        // and z is the rise per tick in map units. With z 2 and age 10 the number stands 20 map
        // units higher, 40 pixels at zoom 2.
        const float y = (map.y - marker.muwFrame * marker.mPoint3D.z - view.GetMin().y) * zoom;
        at = QLGeoPoint2D(x - static_cast<float>(mpTooltipRenderer->GetWidth(number) / 2) + marker.mPoint3D.x,
                          y + marker.mPoint3D.y);
    } else {
        // Without an element the point is a plain map position; the text starts there, neither
        // centred nor rising.
        at = QLGeoPoint2D((marker.mPoint3D.x - view.GetMin().x) * zoom, (marker.mPoint3D.y - view.GetMin().y) * zoom);
    }
    mpTooltipRenderer->Render(number, 0, at);
    return true;
}

// One marker's drawing: the marker, what it is on, and what its kind and
// case choose.
struct KRTitbits::MarkerPass {
    // How PlaceIcon gets the position: from the point in space, from its map projection, or from
    // `at` taken exactly.
    enum class Place { By3D, ByMap, AtPoint };
    // Which point of the icon lies on the position; Above is the bottom centre raised by `lift`.
    enum class Anchor { BottomCentre, Centre, Above };

    // `ground` is computed from `p`, and `at` from `ground`, so these members must stay declared
    // in this order.
    MarkerPass(KRtitbitInfo& drawn, KRElementInterface* on, const KRSprite* onSprite)
        : marker(drawn),
          element(on),
          elementSprite(onSprite),
          actor(ActorOf(on)),
          p(drawn.mPoint3D),
          ground(p.x, p.y - p.z),
          row(Row(drawn.mulKind)),
          frame(drawn.muwFrame),
          at(ground),
          level(drawn.muwLevel) {}

    // Refers into the marker list, so the list must not change while the pass is in use.
    KRtitbitInfo& marker;
    KRElementInterface* const element;  // within a tick
    const KRSprite* const elementSprite;  // within a tick
    KRActorInterface* const actor;
    const QLGeoVector3D& p;
    // The map projection of the marker's point: height is subtracted from y.
    const QLGeoPoint2D ground;

    // What the marker's kind and case choose.
    uint16_t row;
    uint16_t frame;
    Place place = Place::By3D;
    Anchor anchor = Anchor::BottomCentre;
    QLGeoPoint2D at;
    // Counts with the Above anchor alone.
    float lift = 0.0f;
    uint16_t level;
    // Chooses between asking for the masks of a point and those of a character.
    bool masksByPoint = true;
    bool hidden = false;
};

// False means the marker's state rules out drawing; true is also returned when the icon is off the
// view or cannot be rendered.
bool KRTitbits::Refresh(unsigned target, float zoom, const QLGeoBoundingBox2D& view, uint16_t index) {
    if (index >= mlistTitbits.Count()) return false;
    KRtitbitInfo& marker = mlistTitbits[index];
    if (marker.mulKind == KRtitbitNumber) return DrawNumber(marker, zoom, view);
    KRElementInterface* element = Interface(marker.mpElement);
    const KRSprite* elementSprite = element != nullptr ? element->GetSprite() : nullptr;
    // Such a marker is passed over but stays in the list, so it shows again once its element is
    // back in play.
    if (element != nullptr && (!element->IsInPlay() || elementSprite == nullptr)) return false;
    MarkerPass pass(marker, element, elementSprite);
    if (!ChooseLook(pass)) return false;

    // Indices from a saved game or a caller stay inside the icon rows.
    const uint16_t frames = FramesOf(pass.row);
    if (frames == 0 || mpDrawManager == nullptr || mulSurface == 0) return true;
    // Frame 40 of a row with 31 frames becomes 30, for example.
    pass.frame = std::min<uint16_t>(pass.frame, static_cast<uint16_t>(frames - 1));
    PlaceIcon(pass);
    KRSprite& sprite = *mpSprite;
    // This also sets the sprite's mboxScreen, so it has to follow PlaceIcon; leaving here spares
    // the rendering of an unseen icon.
    if (!sprite.IsOnScreen(view, zoom)) return true;
    KRspriteRenderingInfo info;
    info.mulSurface = mulSurface;
    info.mbHiddenMasks = pass.hidden ? 1 : 0;
    info.mbApplyMasks = 1;
    info.mulMaskQuery =
        pass.masksByPoint ? KRspriteRenderingInfo::kMasksOfPoint : KRspriteRenderingInfo::kMasksOfCharacter;
    QLGeoBoundingBox2D source, destination;
    // The boxes are filled only if both calls succeed, so nothing is blitted without them.
    if (!sprite.CreateTargetSprite(info) || !sprite.GenerateBlitBox(view, zoom, source, destination)) return true;
    BlitIcon(marker, info, target, source, destination);
    return true;
}

bool KRTitbits::ChooseLook(MarkerPass& pass) const {
    switch (pass.marker.mulKind) {
        case KRtitbitImpact:
            pass.frame = pass.marker.muwValue;
            pass.hidden = true;
            return true;
        case KRtitbitStars: return ChooseStars(pass);
        case KRtitbitQuickAction: return ChooseQuickAction(pass);
        // Keeps the defaults of MarkerPass otherwise: placed in space, standing on its bottom
        // centre, with the marker's own frame.
        case KRtitbitMobilePuff:
            pass.hidden = true;
            return true;
        case KRtitbitHorsePuff:
        case KRtitbitMovePuff: return ChoosePuffByMap(pass);
        case KRtitbitLock: return ChooseLock(pass);
        default: return false;
    }
}

bool KRTitbits::ChooseStars(MarkerPass& pass) const {
    const KRtitbitInfo& marker = pass.marker;
    if (pass.element != nullptr) {
        KRActorInterface* actor = pass.actor;
        if (!IsHuman(pass.element) || actor == nullptr || !actor->CanHaveUnconsciousStars()) return false;
        const uint16_t c = actor->GetStunCountdown();
        // One row per 50 of countdown, up to the last: 0 to 49 gives row 1, 120 gives row 3, 249
        // and above give row 5.
        pass.row = static_cast<uint16_t>(c <= 249 ? c / 50 + 1 : 5);
        QLGeoPoint3D stars;
        actor->ComputeStarsPoint(stars);
        pass.place = MarkerPass::Place::AtPoint;
        pass.anchor = MarkerPass::Anchor::Centre;
        // Centred 10 units above the point the actor computes for its stars.
        pass.at = QLGeoPoint2D(stars.x, stars.y - stars.z - 10.0f);
        pass.level = pass.elementSprite->muwLevel;
        pass.masksByPoint = false;
    } else {
        // The same idea for the value Update counts down: 19 or more gives row 5, 7 gives row 2, 3
        // gives row 1.
        pass.row = static_cast<uint16_t>(marker.muwValue <= 19 ? marker.muwValue / 4 + 1 : 5);
        const uint16_t frames = FramesOf(pass.row);
        // A new random frame at each drawing; an empty row must not reach the modulo.
        pass.frame = frames > 0 ? static_cast<uint16_t>(vardrand() % frames) : 0;
    }
    return true;
}

bool KRTitbits::ChooseQuickAction(MarkerPass& pass) {
    const KRtitbitInfo& marker = pass.marker;
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    // Quick actions show just for characters that are selected at the moment.
    if (engine == nullptr || !engine->IsSelected(marker.mpCharacter)) return false;
    pass.frame = marker.muwValue;
    pass.place = MarkerPass::Place::AtPoint;
    const bool aiming = IsAimingIcon(marker.muwValue);
    if (pass.element != nullptr) {
        pass.at = pass.elementSprite->mPositionMap;
        pass.level = pass.elementSprite->muwLevel;
        const bool projectile = (pass.element->GetTypeBits() & 7) == 5;
        // Point masks apply here to an aiming icon on a projectile; PlaceIcon then supplies the
        // element's point in space.
        pass.masksByPoint = aiming && projectile;
        pass.anchor = aiming ? MarkerPass::Anchor::Centre : MarkerPass::Anchor::Above;
        // The icon floats higher over a rider. An aiming icon is centred, so the lift has no
        // effect on it.
        pass.lift = IsHuman(pass.element) && pass.actor != nullptr && pass.actor->IsRiding() ? 55.0f : 40.0f;
    } else {
        // Without an element the icon sits on the marker's projected point, and its value decides
        // the anchor and the kind of masks.
        const uint16_t v = marker.muwValue;
        pass.anchor = aiming || v == 24 || v == 25 ? MarkerPass::Anchor::Centre : MarkerPass::Anchor::BottomCentre;
        pass.masksByPoint = aiming || v == 2 || v == 8 || v == 10 || v == 11 || v == 37;
    }
    return true;
}

bool KRTitbits::ChoosePuffByMap(MarkerPass& pass) {
    // Both puffs are placed by the map projection; the move puff is centred on it, the horse puff
    // stands on it.
    pass.place = MarkerPass::Place::ByMap;
    pass.anchor = pass.marker.mulKind == KRtitbitMovePuff ? MarkerPass::Anchor::Centre
                                                          : MarkerPass::Anchor::BottomCentre;
    pass.masksByPoint = false;
    pass.hidden = true;
    return true;
}

bool KRTitbits::ChooseLock(MarkerPass& pass) {
    if (pass.element == nullptr || pass.actor == nullptr) return false;
    QLGeoPoint3D feet;
    pass.actor->ComputeFeetPoint(feet);
    pass.place = MarkerPass::Place::AtPoint;
    pass.anchor = MarkerPass::Anchor::Centre;
    pass.at = QLGeoPoint2D(feet.x, feet.y - feet.z);
    pass.level = pass.elementSprite->muwLevel;
    pass.masksByPoint = false;
    pass.frame = pass.marker.muwFrame;
    return true;
}

// Loads the shared sprite with the marker's state, overwriting what the previous icon left.
void KRTitbits::PlaceIcon(const MarkerPass& pass) {
    const KRtitbitInfo& marker = pass.marker;
    const uint16_t row = pass.row;
    const uint16_t frame = pass.frame;
    const QLGeoPoint2D& at = pass.at;
    KRSprite& sprite = *mpSprite;
    sprite.muwRow = row;
    sprite.muwFrame = frame;
    // Stars and locks are animated, so the wait must be restored along with the frame for the step
    // taken after the blit.
    if (marker.mulKind == KRtitbitStars || marker.mulKind == KRtitbitLock) sprite.muwWait = marker.muwWait;
    const QLGeoVector2D offset = sprite.GetOffset(row, frame);
    const float w = sprite.GetSpriteWidth(row, frame);
    const float h = sprite.GetSpriteHeight(row, frame);
    QLGeoVector2D a(w / 2.0f, h);
    if (pass.anchor == MarkerPass::Anchor::Centre) a = QLGeoVector2D(w / 2.0f, h / 2.0f);
    // Putting the anchor below the frame lifts the icon: with height 16 and lift 40 it is 56 below
    // the top, so for a point at y 300 the icon covers 244 to 260.
    if (pass.anchor == MarkerPass::Anchor::Above) a = QLGeoVector2D(w / 2.0f, h + pass.lift);
    sprite.muwLevel = pass.level;
    // The frame is drawn at its offset from the sprite point, so the offset is included for the
    // anchor to land on the position.
    sprite.mHotSpot = QLGeoVector2D(offset.x + a.x, offset.y + a.y);
    switch (pass.place) {
        case MarkerPass::Place::By3D:
            sprite.mPosition3D = pass.p;
            // Names the one point that was set, from which ComputePositionAll works out the
            // others.
            sprite.mulPositionValidity = KRSprite::kValid3D;
            sprite.ComputePositionAll();
            break;
        case MarkerPass::Place::ByMap:
            sprite.mPositionMap = pass.ground;
            sprite.mulPositionValidity = KRSprite::kValidMap;
            sprite.ComputePositionAll();
            break;
        case MarkerPass::Place::AtPoint:
            sprite.mPositionMap = at;
            // Sprite and map point are both set by hand and the result is floored to whole pixels,
            // so ComputePositionAll is not called.
            sprite.mPositionSprite = QLGeoPoint2D(std::floor(at.x - offset.x - a.x), std::floor(at.y - offset.y - a.y));
            sprite.mulPositionValidity = KRSprite::kValidSprite | KRSprite::kValidMap;
            // The projectile masks are asked with a point in space: the
            // element's, else the marker's own.
            if (pass.masksByPoint) sprite.mPosition3D = pass.element != nullptr ? pass.elementSprite->mPosition3D : pass.p;
            break;
    }
}

// The marker is not const because stars and locks store their next animation step while being
// drawn.
void KRTitbits::BlitIcon(KRtitbitInfo& marker, const KRspriteRenderingInfo& info, unsigned target,
                         const QLGeoBoundingBox2D& source, const QLGeoBoundingBox2D& destination) {
    switch (marker.mulKind) {
        case KRtitbitImpact:
            // The surface is passed twice: the icon supplies both the colours and the alpha.
            mpDrawManager->BlitAlpha(mulSurface, &source, target, &destination, mulSurface, 257);
            break;
        case KRtitbitStars: BlitStars(marker, target, source, destination); break;
        case KRtitbitQuickAction: BlitQuickAction(marker, info, target, source, destination); break;
        case KRtitbitMobilePuff:
            mpDrawManager->BlitAlpha(mulSurface, &source, target, &destination, mulSurface, 5121);
            break;
        case KRtitbitHorsePuff:
        case KRtitbitMovePuff:
            mpDrawManager->BlitAlpha(mulSurface, &source, target, &destination, mulSurface, 1025);
            break;
        case KRtitbitLock: BlitLock(marker, target, source, destination); break;
        default:
            break;
    }
}

void KRTitbits::BlitStars(KRtitbitInfo& marker, unsigned target, const QLGeoBoundingBox2D& source,
                          const QLGeoBoundingBox2D& destination) {
    KRSprite& sprite = *mpSprite;
    // The step is taken after rendering, so it shows at the next drawing. The shared sprite is
    // about to serve other markers, hence the copy back; the animation thus runs by drawings, not
    // by Update, and rests while off the view.
    sprite.PerformVirginIncrement(KRframeProgression(0));
    marker.muwRow = sprite.muwRow;
    marker.muwFrame = sprite.muwFrame;
    marker.muwWait = sprite.muwWait;
    mpDrawManager->BlitAlphaKeying(mulSurface, &source, target, &destination, muwShadowColour, kStrength, 1);
}

void KRTitbits::BlitQuickAction(const KRtitbitInfo& marker, const KRspriteRenderingInfo& info, unsigned target,
                                const QLGeoBoundingBox2D& source, const QLGeoBoundingBox2D& destination) {
    KRSprite& sprite = *mpSprite;
    // Ordinary icons are keyed with the frame holder's strength instead of kStrength. An aiming
    // icon is not blitted itself: it lends its shape to the overlay, and nothing appears if the
    // row lacks that frame.
    if (!IsAimingIcon(marker.muwValue)) {
        const uint16_t strength =
            mpFrameHolder != nullptr ? mpFrameHolder->muwQuickActionStrength : KRFrameHolder::kDefaultQuickActionStrength;
        mpDrawManager->BlitAlphaKeying(mulSurface, &source, target, &destination, muwShadowColour, strength, 1);
    } else if (FramesOf(kOrderRow) > kOverlayFrame && mulOverlaySurface != 0) {
        // The aiming overlay drawn through the icon's alpha.
        const uint16_t saved = sprite.muwFrame;
        sprite.muwFrame = kOverlayFrame;
        KRspriteRenderingInfo overlay = info;
        overlay.mulSurface = mulOverlaySurface;
        // The masks are already in the icon's surface, whose alpha shapes the overlay.
        overlay.mbApplyMasks = 0;
        sprite.CreateTargetSprite(overlay);
        sprite.muwFrame = saved;
        mpDrawManager->BlitAlpha(mulOverlaySurface, &source, target, &destination, mulSurface, 1025);
    }
}

void KRTitbits::BlitLock(KRtitbitInfo& marker, unsigned target, const QLGeoBoundingBox2D& source,
                         const QLGeoBoundingBox2D& destination) {
    KRSprite& sprite = *mpSprite;
    // As with the stars, the step is kept in the marker for its next drawing; the row is not
    // stored, as a lock has just one.
    sprite.PerformVirginIncrement(KRframeProgression(0));
    marker.muwFrame = sprite.muwFrame;
    marker.muwWait = sprite.muwWait;
    mpDrawManager->BlitAlphaKeying(mulSurface, &source, target, &destination, muwShadowColour, kStrength, 1);
}

// Both branches must handle the same fields in the same order and under the same version tests.
bool KRTitbits::Serialize(QLFile& file) {
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    const int32_t version = file.mlVersion;
    if (file.mbRead) {
        QLRecordReader reader(file, "marker icons");
        uint32_t count = 0;
        // The count is weighed against 32 bytes per marker, the size without order, depth and
        // level: 10 markers need at least 320.
        if (!reader.Read(count) || !reader.CheckCount(count, kLeastMarkerSize, "marker icons")) return false;
        // Read into a separate list, so a failure midway leaves the current markers untouched.
        QLList<KRtitbitInfo> markers;
        for (uint32_t i = 0; i < count; ++i) {
            KRtitbitInfo m;
            if (!reader.Read(m.mulKind) || !reader.Read(m.muwWait) || !reader.Read(m.muwFrame) ||
                !reader.Read(m.muwRow) || !reader.Read(m.muwValue))
                return false;
            // Older saves lack these fields, which then keep their initial values; PrepareRefresh
            // renews the keys of stars, quick actions and locks on elements.
            if (version >= kVersionWithOrder && !reader.Read(m.mfOrder)) return false;
            if (version >= kVersionWithDepth && (!reader.Read(m.mfDepth) || !reader.Read(m.muwLevel))) return false;
            // Tested inside the loop, so an empty list can be read without a level.
            if (engine == nullptr) return reader.Fail("marker icon %u: no level to name its element", i);
            if (!engine->ReadElementReference(reader, m.mpElement) ||
                !engine->ReadCharacterReference(reader, m.mpCharacter) || !reader.Read(m.mPoint3D.x) ||
                !reader.Read(m.mPoint3D.y) || !reader.Read(m.mPoint3D.z))
                return false;
            // KRtitbitLock is taken as the highest kind, so a kind added after it would be refused
            // here.
            if (m.mulKind > KRtitbitLock) return reader.Fail("marker icon %u: unknown kind %u", i, m.mulKind);
            // A lock names the element it is on; one that names none is dropped.
            if (m.mulKind == KRtitbitLock && m.mpElement == nullptr) continue;
            markers.InsertLast(m);
        }
        uint16_t marker = 0;
        if (!reader.Read(marker)) return false;
        // The closing word proves that the fields read had the lengths that were written.
        if (marker != kMarker) return reader.Fail("Read error: File has shifted.");
        mlistTitbits = std::move(markers);
        // The cursor belonged to the old list; PrepareRefresh must sort the new one before it is
        // drawn.
        muwNextToDraw = 0;
        return true;
    }
    // Refused before the first byte is written, even for an empty list, because the references
    // need the engine.
    if (engine == nullptr) {
        QLError(false, kSource, __LINE__, "The marker icons are saved without a level.");
        return false;
    }
    uint32_t count = static_cast<uint32_t>(mlistTitbits.Count());
    if (QLSerializeField(file, count) < 0) return file.ReportFailure(kSource, __LINE__);
    for (KRtitbitInfo& m : mlistTitbits) {
        if (QLSerializeField(file, m.mulKind) < 0 || QLSerializeField(file, m.muwWait) < 0 ||
            QLSerializeField(file, m.muwFrame) < 0 || QLSerializeField(file, m.muwRow) < 0 ||
            QLSerializeField(file, m.muwValue) < 0)
            return file.ReportFailure(kSource, __LINE__);
        if (version >= kVersionWithOrder && QLSerializeField(file, m.mfOrder) < 0)
            return file.ReportFailure(kSource, __LINE__);
        if (version >= kVersionWithDepth &&
            (QLSerializeField(file, m.mfDepth) < 0 || QLSerializeField(file, m.muwLevel) < 0))
            return file.ReportFailure(kSource, __LINE__);
        if (!engine->WriteElementReference(file, m.mpElement) || !engine->WriteCharacterReference(file, m.mpCharacter))
            return false;
        if (QLSerializeField(file, m.mPoint3D.x) < 0 || QLSerializeField(file, m.mPoint3D.y) < 0 ||
            QLSerializeField(file, m.mPoint3D.z) < 0)
            return file.ReportFailure(kSource, __LINE__);
    }
    uint16_t marker = kMarker;
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}
