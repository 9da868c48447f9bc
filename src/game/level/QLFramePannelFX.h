// The heads-up display's upper-left panel: one picture of a panel
// collection inside a decoration frame, faded and cross-faded when another
// panel is asked for, with the action widgets on it faded in and out, a
// four-look button for the multi-weapon panels, a hurt flash, and a
// talking portrait while a dialogue plays. The widgets it holds must be
// drawn by an alpha-constant renderer: the panel drives their slides.
#pragma once

#include <cstdint>
#include <string>

#include "ui/widgets/QLFrameWnd.h"

class QLFile;
class QLUIRendererAlphaConstant;

class QLFramePannelFX : public QLFrameWnd {
public:
    QLFramePannelFX();
    ~QLFramePannelFX() override;

    // The live panel, reached by the dialogue window.
    static QLFramePannelFX* mpPannelFX;

    // The base window, then the decoration frame (resource 95); false when
    // the frame cannot be had (the window stays created).
    bool Create(const std::wstring& name, const QLGeoBoundingBox2D& box, unsigned id, unsigned resourceNumber,
                QLResourceManager* resourceManager) override;

    // Asks for a panel (0 = none); true when the request changes what will
    // be shown.
    bool SelectPannel(uint32_t pannel);
    bool CheckValidityOfPannelChange(uint32_t pannel) const;
    bool SelectPannelInCalm(uint32_t pannel, bool show);
    bool SelectPannelInTransition(uint32_t pannel, bool show);
    bool SelectPannelStraight(uint32_t pannel);
    // The last four pictures of the collection: normal, highlighted,
    // selected, disabled.
    bool IsMultiWeaponPannel(uint32_t pannel) const;
    // The portrait resource of a speaker.
    static uint32_t GetID(uint32_t speaker);
    bool SetWidget(bool show, uint16_t force);
    bool SetSelected(bool selected);
    bool Hurt(uint32_t pannel);
    bool SelectDialoguePannel(uint32_t speaker, float loudness, uint32_t step);

    bool Refresh() override;
    QLUIEvent* ProcessInput(const QLUIInput& input) override;
    // The current panel's picture is not key-coloured at a point relative
    // to the window's corner.
    bool IsRealPoint(const QLGeoPoint2D& point);
    // The saved record: 49 bytes, 55 for files of version 268 and below.
    bool Serialize(QLFile& file);

    bool mbDialogueMode = false;
    bool mbInTransition = false;
    bool mbPendingChange = false;
    bool mbSkipNextRefresh = false;
    uint32_t mulNextPannel = 0;
    uint32_t mulCurrentPannel = 0;
    uint32_t mulSpeaker = 1;
    uint32_t mulMouth = 0;
    uint32_t mulPreviousMouth = 0;
    uint32_t mulMouthBand = 0;
    uint32_t mulMouthHold = 6;
    uint32_t mulDialogueStep = 0;
    uint32_t mulHurtCountdown = 0;
    bool mbMultiEnabled = true;
    uint32_t mulFrameSurface = 0;
    float mfFadeStep = 0.0f;
    float mfFadeLevel = 0.0f;
    uint16_t muwAccelerator = 0;
    QLUIEvent mPannelEvent;
    bool mbSelected = false;
    bool mbWidgetsShown = false;

private:
    uint32_t PictureCount() const;
    QLUIRendererAlphaConstant* RendererOf(int index) const;
    // Every widget slides from start (or its present level when start is
    // negative) to the target; a delay step makes the last widget start
    // first.
    void SlideWidgets(bool up, int16_t start, uint16_t delayStep, bool clearMixing);
    void DrawPicture(uint32_t resource, uint32_t index, const QLGeoBoundingBox2D* box, int opacity);
    void DrawFrame(int opacity);
    QLGeoBoundingBox2D FrameBox() const;
    void GenerateAlphaSurface();
    void DrawPortrait();
    QLUIEvent* Event(uint32_t message);
};
