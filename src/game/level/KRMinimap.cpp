/*
 * Runs the level's minimap window as a small state machine over mbOpen, mbOpening and mfAnimation.
 * ProcessInput and DisplayMap start or skip an animation; Refresh advances it one step per call
 * and flips mbOpen when it ends. With mfAnimation at 0 the window rests and Refresh draws either
 * the button or the map, view outline, dots and overlay. LayOut fixes both boxes from one top-left
 * corner, and mboxWindow follows mbOpen. RealToMap carries level points to the screen for outline,
 * dots and path lines, while a click in ProcessInput goes the opposite way. Create must run first,
 * since it binds the draw manager, engine and map surface.
 */
#include "game/level/KRMinimap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRActorInterface.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRposture.h"
#include "ui/input/QLUIKeyboard.h"
#include "ui/widgets/QLUIMsg.h"

KRMinimap* KRMinimap::mpMinimap = nullptr;

namespace {

constexpr const char* kSource = "game/level/KRMinimap";

// Edges are excluded, so a point that passes has an offset above zero from the box's top-left
// corner on both axes.
bool StrictlyInside(const QLGeoBoundingBox2D& box, const QLGeoPoint2D& p) {
    return p.x > box.GetMin().x && p.x < box.GetMax().x && p.y > box.GetMin().y && p.y < box.GetMax().y;
}

bool Inside(const QLGeoBoundingBox2D& box, const QLGeoPoint2D& p) {
    return p.x >= box.GetMin().x && p.x <= box.GetMax().x && p.y >= box.GetMin().y && p.y <= box.GetMax().y;
}

// Left squared because the path code only compares distances, and squaring keeps their order
// without a root.
float Squared(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A human knocked out; other elements never are.
bool IsStunned(KRElement& element) {
    // The low three bits must all be set: types 7, 15, 23 and 31 pass, types 3 and 5 do not.
    if ((element.mulType & 7) != 7) return false;
    KRElementActor* actor = element.AsActor();
    const KRActorInterface* body = actor != nullptr ? KRActorInterfaceOf(actor) : nullptr;
    return body != nullptr && body->IsConcussed();
}

// An element without a sprite has no posture to read and counts as not killed.
bool IsKilled(const KRElement& element) {
    return element.mpSprite != nullptr && element.mpSprite->mulPosture == KRpostureDead;
}

// The three dots of a scripted human code: alive, killed, stunned.
int HumanDot(KRElement& element, int alive, int killed, int stunned) {
    // Killed is tested before stunned, so an element that is both shows the killed dot.
    if ((element.mulType & 7) != 7) return KRMinimap::kNoDot;
    if (IsKilled(element)) return killed;
    return IsStunned(element) ? stunned : alive;
}

// Weight of the dot order: objects last, on top.
uint32_t Weight(uint32_t t) {
    // Types ending in binary 01 get 0x10000, and since the other tests need both low bits set, no
    // sum reaches that. Type 7 gets 0, type 3 0x800, type 259 0x1000 + 0x800 = 0x1800, type 23
    // 0x6000 and type 15 0x8000, drawn in that order from the bottom up.
    uint32_t weight = 0;
    if ((t & 3) == 1) weight += 0x10000;
    if ((t & 15) == 15) weight += 0x8000;
    if ((t & 31) == 23) weight += 0x6000;
    if (t == 259) weight += 0x1000;
    if ((t & 7) == 3) weight += 0x800;
    return weight;
}

}  // namespace

KRMinimap::KRMinimap() { mpMinimap = this; }

// mpMinimap is cleared only while it still names this object, so destroying an older instance
// leaves a newer one registered.
KRMinimap::~KRMinimap() {
    if (mpResourceManager != nullptr && mbButtonFetched) mpResourceManager->DismissResource(kButtonResource);
    if (mpMinimap == this) mpMinimap = nullptr;
}

// Zero means no picture to the callers, which test for it before measuring or blitting. The index
// is checked against the collection's count first, so an index past the end gives 0 as well.
uint32_t KRMinimap::Picture(uint32_t resource, uint32_t index) const {
    if (mpResourceManager == nullptr || index >= mpResourceManager->GetNumberOfPictureOfCollection(resource))
        return 0;
    uint32_t surface = 0;
    return mpResourceManager->GetSurfaceForResource(resource, index, surface) ? surface : 0;
}

bool KRMinimap::Create(const std::string& name, const QLGeoBoundingBox2D& box, unsigned value,
                       QLResourceManager* resources) {
    // The engine pointer and its map surface are taken once, here, so the engine must already hold
    // the minimap surface; otherwise the map keeps a size of zero.
    mpDrawManager = QLDrawManager::mpDrawManager;
    mpEngine = KREngine::mpEngine;
    mulMapSurface = mpEngine != nullptr ? mpEngine->mulMinimapSurface : 0;
    QLFrameWnd::Create(std::wstring(name.begin(), name.end()), box, value, 0, resources);
    mstrName.clear();
    // The frame loop gives the window its input.
    mbCreated = false;
    // Only the corner of the box is used, as the sizes come from the pictures. ProcessInput
    // answers null until SetInputFlag sets the flag cleared above.
    LayOut(box.GetMin());
    return true;
}

void KRMinimap::SetCustomBox(const QLGeoBoundingBox2D& box) { LayOut(box.GetMin()); }

void KRMinimap::LayOut(const QLGeoPoint2D& topLeft) {
    // A missing picture leaves its size at zero, so its box shrinks to a point instead of keeping
    // stale bounds.
    QLGeoPoint2D button(0.0f, 0.0f), map(0.0f, 0.0f);
    if (mpDrawManager != nullptr) {
        if (const uint32_t picture = Picture(kButtonResource, 0)) {
            // Remembered so that the destructor dismisses the button resource only if a picture
            // was obtained here.
            mbButtonFetched = true;
            button = QLGeoPoint2D(mpDrawManager->GetWidth(picture), mpDrawManager->GetHeight(picture));
        }
        if (mulMapSurface != 0)
            map = QLGeoPoint2D(mpDrawManager->GetWidth(mulMapSurface), mpDrawManager->GetHeight(mulMapSurface));
    }
    mButtonBox = QLGeoBoundingBox2D(topLeft, QLGeoPoint2D(topLeft.x + button.x, topLeft.y + button.y));
    // The map unrolls up and to the left from the button's bottom-right.
    const QLGeoPoint2D corner = mButtonBox.GetMax();
    // With the button at (600, 400) sized 40 by 40 and a map of 200 by 150, the shared corner is
    // (640, 440) and the map box runs from (440, 290) to it.
    mMapBox = QLGeoBoundingBox2D(QLGeoPoint2D(corner.x - map.x, corner.y - map.y), corner);
    mboxWindow = mbOpen ? mMapBox : mButtonBox;
}

QLGeoBoundingBox2D KRMinimap::InnerMapBox() const {
    return QLGeoBoundingBox2D(mMapBox.GetMin().x + kInset, mMapBox.GetMin().y + kInset, mMapBox.GetMax().x - kInset,
                              mMapBox.GetMax().y - kInset);
}

QLGeoPoint2D KRMinimap::LevelSize() const {
    return mpEngine != nullptr ? QLGeoPoint2D(mpEngine->mvMapSize.x, mpEngine->mvMapSize.y) : QLGeoPoint2D(0, 0);
}

// Scales linearly without clamping, so a point outside the level lands outside the inner box. With
// a map box from x 100 to 210 the inner box spans 105 to 205; level x 500 of 2000 gives 105 + 100
// * 0.25 = 130. On false, screen is left as it was.
bool KRMinimap::RealToMap(const QLGeoPoint2D& level, QLGeoPoint2D& screen) const {
    const QLGeoPoint2D size = LevelSize();
    // A level without a size has no place on the map.
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) return false;
    const QLGeoBoundingBox2D inner = InnerMapBox();
    screen.x = inner.GetMin().x + (inner.GetMax().x - inner.GetMin().x) * (level.x / size.x);
    screen.y = inner.GetMin().y + (inner.GetMax().y - inner.GetMin().y) * (level.y / size.y);
    return true;
}

bool KRMinimap::IsRealPoint(const QLGeoPoint2D& point) {
    const uint32_t surface = mbOpen ? mulMapSurface : Picture(kButtonResource, 0);
    if (surface == 0 || mpDrawManager == nullptr) return false;
    QLDrawViewport view;
    if (!mpDrawManager->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return false;
    bool real = false;
    // The cast drops the fraction, which would turn -0.5 into pixel 0, so the lower bound is
    // tested on the floats and the upper bound on the integers.
    const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
    if (point.x >= 0.0f && point.y >= 0.0f && x < view.musWidth && y < view.musHeight && view.mpPixels != nullptr)
        real = view.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) !=
               mpDrawManager->GetColorKeyingForSurface(surface);
    // Every path after a successful lock comes through here, so the surface is released even when
    // the point was outside the picture.
    mpDrawManager->ReleaseSurfaceViewport(view);
    return real;
}

// mfAnimation is the share of the map still hidden. Refresh halves it from 1 through 0.5, 0.25,
// 0.125 and 0.0625 to 0.03125, which is below 0.05, so the map is open on the fifth frame. mbOpen
// stays false until then.
void KRMinimap::StartOpening() {
    mfAnimation = 1.0f;
    mbOpening = true;
}

// Refresh doubles the value before drawing, giving 0.2, 0.4 and 0.8, so the third frame is the
// last. mbOpen stays true until then, which keeps the map box as the window's box while it rolls
// up.
void KRMinimap::StartClosing() {
    mbOpening = false;
    mfAnimation = 0.1f;
}

QLUIEvent* KRMinimap::ProcessInput(const QLUIInput& input) {
    if (!mbCreated) return nullptr;
    mUIEvent.mulMessage = QLUIMsgWindow;
    mUIEvent.mpSource = this;
    mUIEvent.mulValue = 0;
    mUIEvent.mpNext = nullptr;

    // This branch comes before the hit test, so the key works wherever the pointer is. It looks at
    // mbOpen alone: pressed during an opening it restarts the opening from 1, and during a closing
    // it restarts the closing from 0.1.
    if (muwAccelerator != 0 && input.mpKeyboard != nullptr &&
        input.mpKeyboard->GetStateOfKey(muwAccelerator) == QLUIKeyboard::KeyReleased) {
        // Even while an animation runs.
        if (mbOpen) {
            mulButtonLook = kLookPressed;
            StartClosing();
        } else {
            StartOpening();
        }
        return &mUIEvent;
    }

    mboxWindow = mbOpen ? mMapBox : mButtonBox;
    const QLGeoPoint2D& p = input.mpointPosition;
    const QLGeoPoint2D& corner = mboxWindow.GetMin();
    // Two stages: the box test is cheap and keeps the surface from being locked for far-off
    // points, then the pixel test lets key-coloured parts of the picture pass the pointer through.
    // A null return means the window did not take the input.
    if (!StrictlyInside(mboxWindow, p) || !IsRealPoint(QLGeoPoint2D(p.x - corner.x, p.y - corner.y))) {
        mulButtonLook = kLookNormal;
        return nullptr;
    }
    if (input.muwClickFlags & 1) {
        if (mbOpen) {
            const QLGeoBoundingBox2D inner = InnerMapBox();
            const QLGeoPoint2D size = LevelSize();
            const float width = inner.GetMax().x - inner.GetMin().x, height = inner.GetMax().y - inner.GetMin().y;
            if (Inside(inner, p) && width > 0.0f && height > 0.0f && mpEngine != nullptr) {
                const QLGeoPoint2D r(p.x - inner.GetMin().x, p.y - inner.GetMin().y);
                // The view stops following an element.
                mpEngine->mbFollow = 0;
                // The inverse of RealToMap: a click 25 pixels into an inner box 100 wide, on a
                // level 2000 wide, centres on x 500. The width and height tests above keep the
                // division from zero.
                mpEngine->StateCenterOn(QLGeoPoint2D(r.x / width * size.x, r.y / height * size.y));
            }
        } else {
            mulButtonLook = kLookPressed;
            StartOpening();
        }
    }
    // Bit 2 closes only an open map, and it is checked after bit 1, so with both set the view is
    // centred and the map then closes.
    if ((input.muwClickFlags & 2) && mbOpen) StartClosing();
    if (input.muwClickFlags == 0) mulButtonLook = kLookHighlighted;
    return &mUIEvent;
}

bool KRMinimap::Refresh() {
    if (mpDrawManager == nullptr) return true;
    // Set before any drawing because DisplayElement tests each dot against mboxWindow.
    mboxWindow = mbOpen ? mMapBox : mButtonBox;
    if (mfAnimation == 0.0f) {
        // kLookPressed has the same value, 2, as kOverlayPicture, so the look must be limited to 0
        // and 1 or the overlay would be drawn in the button's place.
        if (!mbOpen) {
            // The pressed look has no picture of its own.
            if (mulButtonLook == kLookNormal || mulButtonLook == kLookHighlighted)
                if (const uint32_t button = Picture(kButtonResource, mulButtonLook))
                    mpDrawManager->Blit(button, nullptr, mulSurface, &mboxWindow, QLDrawManager::kBlitColorKey);
            return true;
        }
        if (mulMapSurface != 0)
            mpDrawManager->Blit(mulMapSurface, nullptr, mulSurface, &mMapBox, QLDrawManager::kBlitColorKey);
        // Dots and outline go on after the map picture, which would cover them, and before the
        // overlay, which is meant to lie on top.
        DisplayInfo();
        if (const uint32_t overlay = Picture(kButtonResource, kOverlayPicture)) {
            const QLGeoPoint2D& at = mMapBox.GetMin();
            const QLGeoBoundingBox2D box(at, QLGeoPoint2D(at.x + mpDrawManager->GetWidth(overlay),
                                                          at.y + mpDrawManager->GetHeight(overlay)));
            mpDrawManager->Blit(overlay, nullptr, mulSurface, &box, QLDrawManager::kBlitColorKey);
        }
        return true;
    }

    if (mbOpening) {
        mfAnimation *= 0.5f;
        if (mfAnimation < 0.05f) {
            mfAnimation = 0.0f;
            mbOpen = true;
        }
    } else {
        mfAnimation *= 2.0f;
        // The doubling from 0.1 lands on 0.8 by itself; the cap serves other starting values, such
        // as a restored 0.5, and lets the closing test below end the animation with a visible
        // strip.
        if (mfAnimation >= 1.0f) mfAnimation = 0.8f;
    }
    if (mulMapSurface != 0) {
        const float s = 1.0f - mfAnimation;
        const float w = mpDrawManager->GetWidth(mulMapSurface) * s, h = mpDrawManager->GetHeight(mulMapSurface) * s;
        // The map's top-left part is copied to a target pinned at the bottom-right corner, so the
        // picture appears to slide out of that corner. At 0.25 hidden, a 200 by 150 map shows its
        // first 150 by 112.5 pixels.
        const QLGeoBoundingBox2D source(0.0f, 0.0f, w, h);
        const QLGeoPoint2D& corner = mMapBox.GetMax();
        const QLGeoBoundingBox2D target(corner.x - w, corner.y - h, corner.x, corner.y);
        // Skips strips thinner than one pixel, which a value near 1 would produce.
        if (w >= 1.0f && h >= 1.0f)
            mpDrawManager->Blit(mulMapSurface, &source, mulSurface, &target, QLDrawManager::kBlitColorKey);
    }
    if (!mbOpening && mfAnimation >= 0.8f) {
        mfAnimation = 0.0f;
        mbOpen = false;
    }
    return true;
}

bool KRMinimap::DisplayInfo() {
    if (mpEngine == nullptr) return true;
    KREngine& engine = *mpEngine;
    // A zoom of zero or less counts as 1, which keeps the divisions below defined. An 800 by 600
    // view at zoom 0.5 covers 1600 by 1200 level pixels, and the outline's height is 1200 - 58 =
    // 1142.
    const float zoom = engine.mfZoom > 0.0f ? engine.mfZoom : 1.0f;
    const QLGeoPoint2D& view = engine.mpointView;
    QLGeoPoint2D a, b;
    if (mpDrawManager != nullptr && RealToMap(view, a) &&
        RealToMap(QLGeoPoint2D(view.x + engine.mvViewSize.x / zoom, view.y + engine.mvViewSize.y / zoom - kViewBottom),
                  b)) {
        const QLGeoBoundingBox2D outline(std::floor(a.x), std::floor(a.y), std::floor(b.x), std::floor(b.y));
        mpDrawManager->DrawBoundingBox(mulSurface, outline, 0, 0);
    }
    // Later dots paint over earlier ones, so the order is set before the loop. The loop skips
    // elements with continue and does not return, so the matching SortForEngine call is reached
    // each time; an early return added here would leave the array in minimap order.
    engine.SortForMinimap();
    for (KRElement* element : engine.marrayElements) {
        if (element == nullptr || element->mbInPlay == 0) continue;
        QLGeoPoint2D offset(0.0f, 0.0f);
        const int dot = ChooseDot(*element, offset);
        if (dot == kNoDot) continue;
        const QLGeoPoint2D at = element->GetMapPoint();
        DisplayElement(QLGeoPoint2D(at.x + offset.x, at.y + offset.y), static_cast<uint16_t>(dot));
    }
    engine.SortForEngine();
    return true;
}

// The element's dot code decides first. Codes such as 100 or 201 fix the dot whatever the state,
// 111, 222 and 333 pick one of three by state, 1 falls through to the class rules, and other codes
// show nothing. A killed human with code 222 shows dot 5.
int KRMinimap::ChooseDot(KRElement& element, QLGeoPoint2D& offset) {
    const uint32_t t = element.mulType;
    offset = QLGeoPoint2D(0.0f, 0.0f);
    switch (element.muwMinimapDot) {
        case 100: return 1;
        case 101: return 3;
        case 102: return 2;
        case 111: return HumanDot(element, 1, 2, 3);
        case 200: return 4;
        case 201: return 6;
        case 202: return 5;
        case 222: return HumanDot(element, 4, 5, 6);
        case 300: return 7;
        case 301: return 9;
        case 302: return 8;
        case 333: return HumanDot(element, 7, 8, 9);
        case 400: return 10;
        case 401: return 0;
        case 500: return 11;
        case 1: break;
        default: return kNoDot;
    }
    if (t == KRelementTypeHorse) {
        // In level pixels, so it shrinks with the map: on a level 2000 high and an inner box 100
        // high it moves the dot down by one pixel.
        offset.y = 20.0f;
        return 0;
    }
    if ((t & 15) == 15) {
        // Without a sprite the element counts as standing. Unlike HumanDot, a lying element that
        // is not stunned shows dot 2, the same as a dead one.
        const uint32_t posture = element.mpSprite != nullptr ? element.mpSprite->mulPosture : KRpostureStanding;
        if (posture == KRpostureDead) return 2;
        if (posture == KRpostureLying) return IsStunned(element) ? 3 : 2;
        return IsStunned(element) ? 3 : 1;
    }
    // The five-bit test must precede the four-bit one, which type 7 would also pass. Type 23 fails
    // the first, since 23 & 31 is 23, and passes the second, since 23 & 15 is 7.
    if ((t & 31) == 7) return HumanDot(element, 7, 8, 9);
    if ((t & 15) == 7) return HumanDot(element, 4, 5, 6);
    if ((t & 7) == 3) return 10;
    if ((t & 3) == 1) {
        const KRElementObjectInterface* object = KRElementObjectInterfaceOf(&element);
        if (object == nullptr) return 11;
        const uint16_t type = object->GetObjectType();
        const uint32_t animation = object->GetObjectAnimation();
        // The type rules hide some objects: type 7 in animation 33, type 11 outside animations 1,
        // 7 and 21, and type 15 while the engine has no mpQuintaro. The function is static, so it
        // reads the engine through the global pointer.
        if (type == 7 && animation == 33) return kNoDot;
        if (type == 11 && animation != 1 && animation != 7 && animation != 21) return kNoDot;
        if (type == 15 && (KREngine::mpEngine == nullptr || KREngine::mpEngine->mpQuintaro == nullptr)) return kNoDot;
        return 11;
    }
    return kNoDot;
}

bool KRMinimap::DisplayElement(const QLGeoPoint2D& level, uint16_t dot) {
    const uint32_t picture = Picture(kDotResource, dot);
    QLGeoPoint2D p;
    if (picture == 0 || mpDrawManager == nullptr || !RealToMap(level, p)) return true;
    const uint16_t w = mpDrawManager->GetWidth(picture), h = mpDrawManager->GetHeight(picture);
    // The halves are whole-number divisions, so a dot 7 pixels wide starts 3 pixels left of its
    // point.
    p = QLGeoPoint2D(p.x - w / 2, p.y - h / 2);
    // Only the top-left corner is tested: a dot may reach past the box.
    if (!Inside(mboxWindow, p)) return true;
    const QLGeoBoundingBox2D box(p, QLGeoPoint2D(p.x + w, p.y + h));
    mpDrawManager->Blit(picture, nullptr, mulSurface, &box, QLDrawManager::kBlitColorKey);
    return true;
}

KRMinimap* KRMinimap::DisplayMap(bool open, bool atOnce) {
    // Unlike the accelerator key, a call here cannot restart a running animation.
    if (mfAnimation != 0.0f || mbOpen == open) return this;
    if (open) {
        if (atOnce) {
            mfAnimation = 0.0f;
            mbOpen = true;
        } else {
            StartOpening();
        }
    } else if (atOnce) {
        mbOpen = false;
        mfAnimation = 0.0f;
    } else {
        StartClosing();
    }
    return this;
}

bool KRMinimap::DisplayPath(const std::vector<QLGeoPoint2D>& points) {
    if (mpPathOwner == nullptr || points.empty()) return true;
    // Capped at 65535 points, so the highest index is 65534 and no index can equal the kEnd
    // marker.
    const size_t n = std::min<size_t>(points.size(), KRMinimapPointCandidate::kEnd);
    const bool refill = marrayCandidates.size() != n;
    if (refill) {
        marrayCandidates.assign(n, KRMinimapPointCandidate{});
        for (size_t i = 0; i < n; ++i) {
            marrayCandidates[i].mPosition = points[i];
            marrayCandidates[i].marrayDistances.assign(n, 0.0f);
        }
    }
    if (mbPathChanged)
        for (KRMinimapPointCandidate& candidate : marrayCandidates) candidate.bChosen = false;
    if (refill || mbPathChanged) {
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                marrayCandidates[i].marrayDistances[j] =
                    Squared(marrayCandidates[i].mPosition, i == j ? mPathOrigin : marrayCandidates[j].mPosition);
        // Chains greedily from the origin: the start has the smallest distance at its own index,
        // then each step takes the nearest unchosen point, the lower index winning a tie. With the
        // origin at 0 and points at 10, 3 and 5 on a line, the own-index distances are 100, 9 and
        // 25, so the chain is 1, 2, 0.
        size_t start = 0;
        for (size_t i = 1; i < n; ++i)
            if (marrayCandidates[i].marrayDistances[i] < marrayCandidates[start].marrayDistances[start]) start = i;
        muwPathStart = static_cast<uint16_t>(start);
        marrayCandidates[start].bChosen = true;
        size_t last = start;
        for (size_t step = 1; step < n; ++step) {
            size_t nearest = n;
            for (size_t j = 0; j < n; ++j) {
                if (marrayCandidates[j].bChosen) continue;
                if (nearest == n ||
                    marrayCandidates[last].marrayDistances[j] < marrayCandidates[last].marrayDistances[nearest])
                    nearest = j;
            }
            if (nearest == n) break;
            marrayCandidates[nearest].bChosen = true;
            marrayCandidates[last].muwNext = static_cast<uint16_t>(nearest);
            last = nearest;
        }
        marrayCandidates[last].muwNext = KRMinimapPointCandidate::kEnd;
    }
    // The start index can also come from a saved record, so it is checked before it is used as a
    // subscript.
    if (muwPathStart >= n) return true;
    DrawPathLine(mPathOrigin, marrayCandidates[muwPathStart].mPosition);
    size_t i = muwPathStart;
    // The kEnd link fails the range test and ends the walk; the step limit bounds it even if the
    // links formed a ring.
    for (size_t step = 0; step < n && marrayCandidates[i].muwNext < n; ++step) {
        const size_t next = marrayCandidates[i].muwNext;
        DrawPathLine(marrayCandidates[i].mPosition, marrayCandidates[next].mPosition);
        i = next;
    }
    return true;
}

bool KRMinimap::DrawPathLine(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    QLGeoPoint2D from, to;
    if (mpDrawManager != nullptr && RealToMap(a, from) && RealToMap(b, to))
        mpDrawManager->DrawLine(mulSurface, from, to, 0xFFFF);
    return true;
}

bool KRMinimap::PredMinimap(KRElement* a, KRElement* b) {
    // Both elements must exist, and both need a sprite when their weights are equal, because the
    // depths are then read without a null check.
    const uint32_t wa = Weight(a->mulType), wb = Weight(b->mulType);
    if (wa != wb) return wa < wb;
    const float da = a->mpSprite->mfDisplayOrder, db = b->mpSprite->mfDisplayOrder;
    // A depth that is not a number comes after every number, so the order
    // stays strict and weak and the sort stays defined.
    const bool na = std::isnan(da), nb = std::isnan(db);
    if (na != nb) return nb;
    if (!na && da != db) return da < db;
    return a->mulCreationID < b->mulCreationID;
}

bool KRMinimap::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "minimap");
        return Read(reader);
    }
    // Copied into bytes so that each flag takes one byte in the file. The order here and of the
    // fields below must match Read.
    uint8_t flags[4] = {mbShowPath, mbOpening, mbOpen, mbPathChanged};
    for (uint8_t& flag : flags)
        if (QLSerializeField(file, flag) < 0) return file.ReportFailure(kSource, __LINE__);
    if (QLSerializeField(file, mfAnimation) < 0 || QLSerializeField(file, muwPathStart) < 0)
        return file.ReportFailure(kSource, __LINE__);
    return KREngine::SerializeElementPointer(file, mpPathOwner);
}

bool KRMinimap::Read(QLRecordReader& reader) {
    // The flags, animation and start are read into locals first, so a record that ends among them
    // leaves the members unchanged.
    uint8_t flags[4] = {};
    float animation = 0.0f;
    uint16_t start = 0;
    for (uint8_t& flag : flags)
        if (!reader.Read(flag)) return false;
    if (!reader.Read(animation) || !reader.Read(start)) return false;
    mbShowPath = flags[0] != 0;
    mbOpening = flags[1] != 0;
    mbOpen = flags[2] != 0;
    mbPathChanged = flags[3] != 0;
    // Only 0 to 1 is an animation; anything else would never end.
    mfAnimation = animation >= 0.0f && animation <= 1.0f ? animation : 0.0f;
    muwPathStart = start;
    return KREngine::ReadElementPointer(reader, mpPathOwner);
}
