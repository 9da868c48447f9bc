/*
 * Draws a panel of the interface that fades between numbered pictures, slides its widgets in and
 * out, and can show a talking portrait instead. Pannel numbers start at 1 and 0 means none, so
 * picture indices are the number less one. SelectPannel sets up a transition, and Refresh draws
 * the present state before it moves the fade one step, so speed depends on how often Refresh is
 * called. The collection's last four pictures are the states of one button, which ProcessInput
 * switches without a fade; with other pictures, input goes to the widgets.
 */
#include "game/level/QLFramePannelFX.h"

#include <algorithm>
#include <cmath>

#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "ui/input/QLUIKeyboard.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererAlphaConstant.h"
#include "ui/widgets/QLWidget.h"

namespace {
const char* const kSource = "game/level/QLFramePannelFX";
constexpr uint32_t kFrameResource = 95;
constexpr uint32_t kHurtResource = 249;
// Saved files up to this version carry a stale surface and a spare word.
constexpr int32_t kOldRecordVersion = 268;

}  // namespace

// The panel constructed last; the destructor clears it only if it still points to the panel being
// destroyed, so a newer panel stays registered.
QLFramePannelFX* QLFramePannelFX::mpPannelFX = nullptr;

QLFramePannelFX::QLFramePannelFX() { mpPannelFX = this; }

QLFramePannelFX::~QLFramePannelFX() {
    if (mpPannelFX == this) mpPannelFX = nullptr;
}

// The frame surface is set to 0 first, so without a resource manager it stays 0, the value
// FrameBox and DrawFrame test before using it.
bool QLFramePannelFX::Create(const std::wstring& name, const QLGeoBoundingBox2D& box, unsigned id, unsigned resourceNumber,
                             QLResourceManager* resourceManager) {
    QLFrameWnd::Create(name, box, id, resourceNumber, resourceManager);
    mulFrameSurface = 0;
    if (resourceManager == nullptr || !resourceManager->GetSurfaceForResource(kFrameResource, 0u, mulFrameSurface) ||
        mulFrameSurface == 0) {
        QLError(false, kSource, __LINE__, "Unable to retrieve the decoration frame");
        return false;
    }
    return true;
}

uint32_t QLFramePannelFX::PictureCount() const {
    return mpResourceManager != nullptr ? mpResourceManager->GetNumberOfPictureOfCollection(mulResourceNumber) : 0;
}

// With 10 pictures these are pannels 7 to 10. The test for at least 4 pictures keeps the unsigned
// count - 3 from wrapping round.
bool QLFramePannelFX::IsMultiWeaponPannel(uint32_t pannel) const {
    const uint32_t count = PictureCount();
    return count >= 4 && pannel != 0 && pannel >= count - 3 && pannel <= count;
}

// During a transition the pannel already being faded to is refused, but a return to the one fading
// out to nothing is allowed. At rest the current pannel is refused, and so is a change between two
// button pictures, since ProcessInput picks among those.
bool QLFramePannelFX::CheckValidityOfPannelChange(uint32_t pannel) const {
    if (mbInTransition) {
        if (mulNextPannel != 0 && pannel == mulNextPannel) return false;
        if (mulNextPannel == 0 && pannel == mulCurrentPannel && !mbPendingChange) return false;
        return true;
    }
    if (pannel == mulCurrentPannel) return false;
    return !(IsMultiWeaponPannel(pannel) && IsMultiWeaponPannel(mulCurrentPannel));
}

// Null both for a missing widget and for one with another kind of renderer, so callers must test
// it.
QLUIRendererAlphaConstant* QLFramePannelFX::RendererOf(int index) const {
    QLWidget* widget = GetWidget(index);
    return widget != nullptr ? dynamic_cast<QLUIRendererAlphaConstant*>(widget->GetUIRenderer()) : nullptr;
}

// Slides each widget to 100 or 0. A negative start means from the widget's present level, which
// avoids a jump when a slide is interrupted. The last widget goes first: with 4 widgets and a step
// of 2 the delays are 6, 4, 2 and 0.
void QLFramePannelFX::SlideWidgets(bool up, int16_t start, uint16_t delayStep, bool clearMixing) {
    const int count = GetNumberOfWidgets();
    for (int i = 0; i < count; ++i) {
        QLUIRendererAlphaConstant* renderer = RendererOf(i);
        if (renderer == nullptr) continue;
        const int16_t from = start < 0 ? renderer->mwAlphaCurrent : start;
        const int16_t delay = static_cast<int16_t>(delayStep * (count - 1 - i));
        renderer->SetSlidingAlphaLevel(up ? 100 : 0, up, from, delay);
        if (clearMixing) renderer->ClearMixing();
    }
}

// Returns false, changing nothing, when the change is refused. An accepted change also drops the
// button's selection and any hurt picture still counting down.
bool QLFramePannelFX::SelectPannel(uint32_t pannel) {
    const bool show = pannel != 0 && !IsMultiWeaponPannel(pannel);
    if (!CheckValidityOfPannelChange(pannel)) return false;
    if (mbInTransition)
        SelectPannelInTransition(pannel, show);
    else
        SelectPannelInCalm(pannel, show);
    mbSelected = false;
    mulHurtCountdown = 0;
    return true;
}

// Starts a change from rest. With a picture showing, the level falls from 256 and the switch comes
// at its end; with none, the new pannel becomes current at once and the level rises from 0.
bool QLFramePannelFX::SelectPannelInCalm(uint32_t pannel, bool show) {
    mbInTransition = true;
    if (mulCurrentPannel != 0) {
        mulNextPannel = pannel;
        mbPendingChange = true;
        mfFadeLevel = 256.0f;
        // The step grows by 5% per Refresh, so a change to another picture (20) takes 11 calls and
        // a fade to nothing (10) takes 17.
        if (pannel != 0) {
            mfFadeStep = 20.0f;
        } else {
            mfFadeStep = 10.0f;
            if (IsMultiWeaponPannel(mulCurrentPannel))
                SlideWidgets(false, 0, 0, false);
            else
                SlideWidgets(false, 100, 2, true);
        }
        return true;
    }
    mulCurrentPannel = pannel;
    mulNextPannel = 0;
    mbPendingChange = false;
    // Here the step shrinks by 5% per Refresh, so the rise to 256 takes 20 calls.
    mfFadeStep = 20.0f;
    mfFadeLevel = 0.0f;
    if (show)
        SlideWidgets(true, 0, 0, true);
    else
        SlideWidgets(false, -1, 0, true);
    return true;
}

// Redirects a running fade while keeping its level and step. Between two pictures, the incoming
// one becomes current at once: going from 2 to 3 at level 120, a call for 5 leaves 3 at 46% and 5
// at 53%.
bool QLFramePannelFX::SelectPannelInTransition(uint32_t pannel, bool show) {
    if (mbPendingChange && mulNextPannel != 0) {
        mulCurrentPannel = mulNextPannel;
        mulNextPannel = pannel;
    } else if (mbPendingChange) {
        // A fade to nothing turns round: the level rises again from where it stands, now with the
        // new picture.
        mbPendingChange = false;
        mulCurrentPannel = pannel;
    } else {
        // A picture still fading in starts to fall from the level it has reached.
        mulNextPannel = pannel;
        mbPendingChange = true;
    }
    SlideWidgets(show, -1, 0, true);
    return true;
}

// Switches without a fade. The fade level can stay as it is, because GenerateAlphaSurface takes
// 256 while no transition runs.
bool QLFramePannelFX::SelectPannelStraight(uint32_t pannel) {
    mulCurrentPannel = pannel;
    mulNextPannel = 0;
    mbPendingChange = false;
    mbInTransition = false;
    mbWidgetsShown = true;
    return true;
}

// Speakers beyond the table get the first portrait's collection.
uint32_t QLFramePannelFX::GetID(uint32_t speaker) {
    static constexpr uint32_t kPortraits[25] = {194, 195, 196, 197, 198, 199, 223, 224, 225, 226, 227, 228, 229,
                                                194, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 255};
    return speaker < 25 ? kPortraits[speaker] : 194;
}

// Hiding always slides shown widgets out. Showing slides them in only with a nonzero force;
// otherwise just the flag changes.
bool QLFramePannelFX::SetWidget(bool show, uint16_t force) {
    if (mbWidgetsShown && !show)
        SlideWidgets(false, 100, 2, false);
    else if (!mbWidgetsShown && show && force != 0)
        SlideWidgets(true, 0, 0, true);
    mbWidgetsShown = show;
    return show;
}

// Selecting is ignored while the button is disabled, yet the answer is still true.
bool QLFramePannelFX::SetSelected(bool selected) {
    if (!selected)
        mbSelected = false;
    else if (mbMultiEnabled)
        mbSelected = true;
    return true;
}

// Only the pannel on show can be hurt. The count is of draws at full opacity, so it stands still
// during a fade.
bool QLFramePannelFX::Hurt(uint32_t pannel) {
    if (pannel != mulCurrentPannel) return false;
    mulHurtCountdown = 10;
    return true;
}

// Picks the mouth picture from the loudness, scaled by 8. Quiet speech maps straight to 1, 2 or 3:
// a loudness of 0.01 gives 0.08 and so mouth 2. Silence and loud speech go through a band and a
// hold counter.
bool QLFramePannelFX::SelectDialoguePannel(uint32_t speaker, float loudness, uint32_t step) {
    mulSpeaker = speaker;
    mulDialogueStep = step;
    const float x = loudness * 8.0f;
    if (x != 0.0f && x < 0.2f) {
        mulMouth = x < 0.02f ? 1 : (x < 0.14f ? 2 : 3);
        return true;
    }
    const uint32_t band = x == 0.0f ? 0 : 4;
    mulMouth = band;
    if (band != mulMouthBand) {
        mulMouthHold = 6;
        mulMouthBand = band;
        return true;
    }
    // Steady loud speech shows mouth 4 for six calls, then mouth 3 for one. Storing 3 as the band
    // makes the next loud call count as a change, which restarts the cycle. Silence alternates 0
    // and 1 in the same way.
    if (mulMouthHold > 0) --mulMouthHold;
    if (mulMouthHold == 0 || band == 0) {
        mulMouthHold = 6;
        mulMouth = mulMouthBand = band == 0 ? 1 : 3;
    }
    return true;
}

// Uses only the window's top left corner; the size is the frame surface's own, or zero when its
// viewport cannot be had.
QLGeoBoundingBox2D QLFramePannelFX::FrameBox() const {
    const QLGeoPoint2D corner = mboxWindow.GetMin();
    float width = 0.0f, height = 0.0f;
    if (mpDrawManager != nullptr && mulFrameSurface != 0) {
        QLDrawViewport view;
        if (mpDrawManager->GetSurfaceViewport(mulFrameSurface, view, 0)) {
            width = view.musWidth;
            height = view.musHeight;
            mpDrawManager->ReleaseSurfaceViewport(view);
        }
    }
    return QLGeoBoundingBox2D(corner.x, corner.y, corner.x + width, corner.y + height);
}

// Without a box the picture is drawn at its own size from the surface's origin.
void QLFramePannelFX::DrawPicture(uint32_t resource, uint32_t index, const QLGeoBoundingBox2D* box, int opacity) {
    if (mpDrawManager == nullptr || mpResourceManager == nullptr) return;
    uint32_t picture = 0;
    // A picture the resources cannot supply is left out of the frame.
    if (!mpResourceManager->GetSurfaceForResource(resource, index, picture) || picture == 0) return;
    QLGeoBoundingBox2D target;
    if (box != nullptr) {
        target = *box;
    } else {
        QLDrawViewport view;
        if (!mpDrawManager->GetSurfaceViewport(picture, view, 0)) return;
        target = QLGeoBoundingBox2D(0.0f, 0.0f, view.musWidth, view.musHeight);
        mpDrawManager->ReleaseSurfaceViewport(view);
    }
    // From 100 up a plain blit does. Below that, the clamp keeps a negative opacity from becoming
    // a huge value in the unsigned cast.
    if (opacity >= 100)
        mpDrawManager->Blit(picture, nullptr, mulSurface, &target, QLDrawManager::kBlitColorKey);
    else
        mpDrawManager->BlitAlphaConstant(picture, nullptr, mulSurface, &target,
                                         static_cast<uint16_t>(std::max(opacity, 0)), QLDrawManager::kBlitColorKey);
}

void QLFramePannelFX::DrawFrame(int opacity) {
    if (mpDrawManager == nullptr || mulFrameSurface == 0) return;
    const QLGeoBoundingBox2D box = FrameBox();
    if (opacity >= 100)
        mpDrawManager->Blit(mulFrameSurface, nullptr, mulSurface, &box, QLDrawManager::kBlitColorKey);
    else
        mpDrawManager->BlitAlphaConstant(mulFrameSurface, nullptr, mulSurface, &box,
                                         static_cast<uint16_t>(std::max(opacity, 0)), QLDrawManager::kBlitColorKey);
}

void QLFramePannelFX::GenerateAlphaSurface() {
    const QLGeoBoundingBox2D box = FrameBox();
    if (mbPendingChange && mulNextPannel != 0) {
        const int level = static_cast<int>(mfFadeLevel);
        // The level is cut to a multiple of 8 and scaled to 0 to 100: 256 gives 100, 200 gives 78.
        const uint16_t mix = static_cast<uint16_t>(((level & ~7) / 8) * 100 / 32);
        for (int i = 0; i < GetNumberOfWidgets(); ++i) {
            QLUIRendererAlphaConstant* renderer = RendererOf(i);
            if (renderer == nullptr) continue;
            renderer->muwMixLevel = mix;
            GetWidget(i)->Refresh();
        }
        DrawFrame(100);
        QLFrameWnd::Refresh();
        // The two opacities complement each other: level 200 gives 78 for the old picture and 21
        // for the new, both truncated.
        DrawPicture(mulResourceNumber, mulCurrentPannel - 1, nullptr, static_cast<int>(mfFadeLevel / 2.56f));
        DrawPicture(mulResourceNumber, mulNextPannel - 1, nullptr, static_cast<int>(100.0f - mfFadeLevel / 2.56f));
        return;
    }
    // Covers rest, a fade in and a fade to nothing. Level 128 gives an opacity of 50; at 256, the
    // first draw of a fade to nothing, the picture is drawn as if at rest.
    const int a = mbInTransition ? static_cast<int>(mfFadeLevel) : 256;
    const int o = a * 100 / 256;
    DrawFrame(a == 256 ? 100 : o);
    if (mbWidgetsShown) QLFrameWnd::Refresh();
    if (a != 256) {
        // The current pannel must not be 0 here, as the index would wrap; Refresh makes sure of
        // that before calling.
        DrawPicture(mulResourceNumber, mulCurrentPannel - 1, &box, o);
    } else if (mulHurtCountdown > 0 && mulCurrentPannel < 7) {
        --mulHurtCountdown;
        DrawPicture(kHurtResource, mulCurrentPannel - 1, &box, 100);
    } else {
        DrawPicture(mulResourceNumber, mulCurrentPannel - 1, &box, 100);
    }
}

// Mouth numbers are picture indices as they stand, without the less one that pannels need.
void QLFramePannelFX::DrawPortrait() {
    DrawFrame(100);
    const QLGeoBoundingBox2D box = FrameBox();
    const uint32_t portrait = GetID(mulSpeaker);
    if (mulMouth == mulPreviousMouth) {
        DrawPicture(portrait, mulMouth, &box, 100);
        return;
    }
    // Dialogue steps 1, 2 and 3 blend the new mouth over the previous one at 33, 66 and 100%, then
    // the cycle repeats. Step 0 wraps to the largest unsigned value and also gives 33%.
    const uint32_t k = ((mulDialogueStep - 1u) % 3u) + 1u;
    const int opacity = static_cast<int>(static_cast<float>(k) / 3.0f * 100.0f);
    if (opacity >= 100) {
        DrawPicture(portrait, mulMouth, &box, 100);
    } else {
        DrawPicture(portrait, mulPreviousMouth, &box, 100);
        DrawPicture(portrait, mulMouth, &box, opacity);
    }
}

bool QLFramePannelFX::Refresh() {
    if (mbSkipNextRefresh) {
        mbSkipNextRefresh = false;
        return true;
    }
    // Dialogue returns before the fade is advanced, so a transition waits until the mode ends.
    if (mbDialogueMode) {
        DrawPortrait();
        return true;
    }
    if (mulCurrentPannel != 0) {
        GenerateAlphaSurface();
    } else {
        // Widgets still leaving finish their fade-out.
        for (int i = 0; i < GetNumberOfWidgets(); ++i) {
            QLUIRendererAlphaConstant* renderer = RendererOf(i);
            if (renderer != nullptr && !renderer->mbSlideDone) GetWidget(i)->Refresh();
        }
    }
    if (mbInTransition) {
        if (mbPendingChange) {
            mfFadeLevel -= mfFadeStep;
            mfFadeStep *= 1.05f;
            if (mfFadeLevel < 0.0f) {
                // Level and current pannel change together once the old picture is gone; the new
                // current pannel is 0 after a fade to nothing.
                mfFadeLevel = 256.0f;
                mbPendingChange = false;
                mulCurrentPannel = mulNextPannel;
                mbInTransition = false;
            }
        } else {
            mfFadeLevel += mfFadeStep;
            mfFadeStep = std::max(1.0f, mfFadeStep / 1.05f);
            if (mfFadeLevel > 256.0f) {
                mfFadeLevel = 256.0f;
                mbInTransition = false;
            }
        }
    }
    return true;
}

// Tells whether a point, relative to the window's corner, hits a visible pixel of the current
// picture. The key colour depends on the surface's depth, and the viewport must be released after
// a successful lock.
bool QLFramePannelFX::IsRealPoint(const QLGeoPoint2D& point) {
    if (mpDrawManager == nullptr || mpResourceManager == nullptr || mulCurrentPannel == 0) return false;
    uint32_t picture = 0;
    if (!mpResourceManager->GetSurfaceForResource(mulResourceNumber, mulCurrentPannel - 1, picture) || picture == 0)
        return false;
    QLDrawViewport view;
    if (!mpDrawManager->GetSurfaceViewport(picture, view, QLDrawManager::kLockRead)) return false;
    bool real = false;
    if (point.x >= 0.0f && point.y >= 0.0f && point.x < view.musWidth && point.y < view.musHeight &&
        view.mpPixels != nullptr) {
        const uint16_t key = view.musDepth == 16 ? 0x07C0 : 0x03E0;
        real = view.GetPixel(static_cast<uint16_t>(point.x), static_cast<uint16_t>(point.y)) != key;
    }
    mpDrawManager->ReleaseSurfaceViewport(view);
    return real;
}

// Reuses one event held by the panel, so the next call overwrites the last answer. The link is
// cleared because a caller may have chained the event.
QLUIEvent* QLFramePannelFX::Event(uint32_t message) {
    mPannelEvent.mulMessage = message;
    mPannelEvent.mpSource = this;
    mPannelEvent.mulValue = 0;
    mPannelEvent.mpNext = nullptr;
    return &mPannelEvent;
}

QLUIEvent* QLFramePannelFX::ProcessInput(const QLUIInput& input) {
    if (!mbCreated) return nullptr;
    const bool multi = IsMultiWeaponPannel(mulCurrentPannel);
    const uint32_t count = PictureCount();
    auto over = [&]() {
        const QLGeoPoint2D& p = input.mpointPosition;
        const QLGeoPoint2D& a = mboxWindow.GetMin();
        const QLGeoPoint2D& b = mboxWindow.GetMax();
        if (!(p.x > a.x && p.x < b.x && p.y > a.y && p.y < b.y)) return false;
        return IsRealPoint(QLGeoPoint2D(p.x - a.x, p.y - a.y));
    };
    if (multi && !mbMultiEnabled) {
        // A disabled button shows the last picture and reports only that the pointer is over it.
        mulCurrentPannel = count;
        return over() ? Event(QLUIMsgFocus) : nullptr;
    }
    if (multi) {
        // The resting or selected picture is set before the hit test, because IsRealPoint reads
        // the pixels of whichever picture is current.
        mulCurrentPannel = mbSelected ? count - 1 : count - 3;
        if (over()) {
            // The right click is tested first, so it wins when both buttons are flagged, and it
            // deselects.
            if (input.muwClickFlags & 2) {
                mbSelected = false;
                mulCurrentPannel = count - 2;
                return Event(QLUIMsgRightClick);
            }
            if (input.muwClickFlags & 1) {
                mulCurrentPannel = count - 1;
                const uint32_t message = mbSelected ? QLUIMsgClickAgain : QLUIMsgClick;
                mbSelected = true;
                return Event(message);
            }
            if (!mbSelected) mulCurrentPannel = count - 2;
            return Event(QLUIMsgFocus);
        }
        // The key is looked at only when the pointer is off the button. State 1 gives focus alone,
        // while state 2 selects just as a left click does.
        if (muwAccelerator != 0 && input.mpKeyboard != nullptr) {
            const int32_t state = input.mpKeyboard->GetStateOfKey(muwAccelerator);
            if (state == 1) {
                mulCurrentPannel = mbSelected ? count - 1 : count - 2;
                return Event(QLUIMsgFocus);
            }
            if (state == 2) {
                mulCurrentPannel = count - 2;
                const uint32_t message = mbSelected ? QLUIMsgClickAgain : QLUIMsgClick;
                mbSelected = true;
                return Event(message);
            }
        }
        return nullptr;
    }
    if (GetNumberOfWidgets() == 0) return nullptr;
    QLUIEvent* first = nullptr;
    QLUIEvent* last = nullptr;
    for (int i = 0; i < GetNumberOfWidgets(); ++i) {
        QLWidget* widget = GetWidget(i);
        if (widget == nullptr) continue;
        QLUIEvent* event = widget->ProcessInput(input);
        if (event == nullptr) continue;
        if (last != nullptr)
            last->mpNext = event;
        else
            first = event;
        // A widget may answer with a chain of its own, so last moves to that chain's end before
        // the next event is linked.
        last = event;
        while (last->mpNext != nullptr) last = last->mpNext;
    }
    return first;
}

// Reading and writing must keep the same field order, flags included. The two extra words follow
// the mouth and the previous mouth, and go by the file's version in both directions.
bool QLFramePannelFX::Serialize(QLFile& file) {
    const bool old = file.mlVersion <= kOldRecordVersion;
    if (file.mbRead) {
        QLRecordReader reader(file, "upper panel");
        uint8_t flags[5] = {};
        uint32_t stale = 0;
        uint16_t spare = 0;
        float level = 0.0f, step = 0.0f;
        uint32_t dialogueStep = 0, next = 0, speaker = 0, current = 0, mouth = 0, previous = 0, band = 0, hold = 0,
                 hurt = 0;
        // Everything is read into locals first, so a record that breaks off leaves the panel as it
        // was.
        for (uint8_t& flag : flags)
            if (!reader.Read(flag)) return false;
        if (!reader.Read(level) || !reader.Read(step) || !reader.Read(dialogueStep) || !reader.Read(next) ||
            !reader.Read(speaker) || !reader.Read(current) || !reader.Read(mouth) || (old && !reader.Read(stale)) ||
            !reader.Read(previous) || (old && !reader.Read(spare)) || !reader.Read(band) || !reader.Read(hold) ||
            !reader.Read(hurt))
            return false;
        mbPendingChange = flags[0] != 0;
        mbDialogueMode = flags[1] != 0;
        mbSelected = flags[2] != 0;
        mbInTransition = flags[3] != 0;
        mbWidgetsShown = flags[4] != 0;
        mfFadeLevel = level;
        mfFadeStep = step;
        mulDialogueStep = dialogueStep;
        mulNextPannel = next;
        mulSpeaker = speaker;
        mulCurrentPannel = current;
        mulMouth = mouth;
        mulPreviousMouth = previous;
        mulMouthBand = band;
        mulMouthHold = hold;
        mulHurtCountdown = hurt;
        return true;
    }
    uint8_t flags[5] = {mbPendingChange, mbDialogueMode, mbSelected, mbInTransition, mbWidgetsShown};
    for (uint8_t& flag : flags)
        if (QLSerializeField(file, flag) < 0) return file.ReportFailure(kSource, __LINE__);
    uint32_t stale = 0;
    uint16_t spare = 0;
    if (QLSerializeField(file, mfFadeLevel) < 0 || QLSerializeField(file, mfFadeStep) < 0 ||
        QLSerializeField(file, mulDialogueStep) < 0 || QLSerializeField(file, mulNextPannel) < 0 ||
        QLSerializeField(file, mulSpeaker) < 0 || QLSerializeField(file, mulCurrentPannel) < 0 ||
        QLSerializeField(file, mulMouth) < 0 || (old && QLSerializeField(file, stale) < 0) ||
        QLSerializeField(file, mulPreviousMouth) < 0 || (old && QLSerializeField(file, spare) < 0) ||
        QLSerializeField(file, mulMouthBand) < 0 || QLSerializeField(file, mulMouthHold) < 0 ||
        QLSerializeField(file, mulHurtCountdown) < 0)
        return file.ReportFailure(kSource, __LINE__);
    return true;
}
