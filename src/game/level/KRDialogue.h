// The dialogue window: plays a level's scripted conversations over the
// level view, a panel across the top of the screen with the current line's
// text, the line's sample on the dialogue channel and the speaker's
// talking portrait in the upper panel. Lines go on when their sample ends,
// when their timer runs out (lines without sample) or on the next-line key.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLArray.h"
#include "game/level/KRDialogueEntry.h"
#include "ui/widgets/QLFrameWnd.h"

class KRSequenceElementInterface;
class QLFile;
class QLFont;
class QLFontRenderer;
class QLRecordReader;

class KRDialogue : public QLFrameWnd {
public:
    static constexpr uint32_t kHunkVersion = 4;
    static constexpr uint16_t kTimedLineRefreshes = 75;

    KRDialogue();
    ~KRDialogue() override;

    static KRDialogue* mpDialogue;

    // The body of the level's "DLGS" hunk; the bytes read, or 0 after a
    // report (another version, a short body, a count past the bytes left).
    uint32_t LoadDialogue(QLFile& file);
    uint32_t LoadDialogue(QLRecordReader& reader);

    // Arms a dialogue to start on the second refresh; false, with a report,
    // for an index past the list or a dialogue without lines.
    bool PreparePlayDialogue(uint32_t dialogue);
    bool PlayDialogue();
    // Drops the dialogue at once, with its panel and its sequence element,
    // untold; the engine's read of a saved game calls it once the file is
    // the level's, before it replaces the sequences.
    bool SkipDialogue();
    bool Stop();
    bool Pause();
    bool Resume();
    void InitTextRendering(const QLGeoBoundingBox2D& panel);
    void UninitTextRendering();
    int RenderText(const std::wstring& text);
    bool Refresh() override;
    QLUIEvent* ProcessInput(const QLUIInput& input) override;
    // The saved record: 21 bytes. A record read as playing rebuilds its panel.
    bool Serialize(QLFile& file);
    // Rebuilds the panel of a playing dialogue for another resolution.
    void ApplyResize();

    bool IsPlaying() const { return mbPlaying; }
    uint32_t GetNumberOfDialogues() const { return static_cast<uint32_t>(marrayDialogues.Count()); }

    bool mbPlaying = false;
    bool mbSamplePlaying = false;
    bool mbPaused = false;
    bool mbTimedLine = false;
    bool mbSkipNextRefresh = false;
    uint16_t muwStartCountdown = 0;
    uint32_t mulPanelSurface = 0;
    uint16_t muwDialogue = 0;
    uint16_t muwLine = 0;
    uint16_t muwNextKey = 0;
    uint32_t mulSampleTable = 0;
    uint32_t mulTextTable = 0;
    uint16_t muwLineTimer = 0;
    uint32_t mulRefreshCounter = 0;
    uint32_t mulDebriefingSplit = 0;
    KRSequenceElementInterface* mpSequenceElement = nullptr;
    QLArray<KRDialogueEntry> marrayDialogues;
    QLArray<uint32_t> marrayHints;
    uint32_t mulHintTable = 0;
    QLArray<uint32_t> marrayMenuTexts;
    uint32_t mulMenuTextTable = 0;
    QLArray<uint32_t> marrayDebriefing;
    uint32_t mulDebriefingTable = 0;
    QLDrawManager* mpManager = nullptr;
    QLResourceManager* mpResources = nullptr;
    QLGeoBoundingBox2D mboxPanel;
    bool mbTextReady = false;
    QLFont* mpFont = nullptr;
    QLFontRenderer* mpRenderer = nullptr;
    QLGeoBoundingBox2D mboxText;
    float mfVolume = 0.0f;
    // Where ApplyResize copies the level from; the engine sets it to its
    // view surface.
    uint32_t mulViewSurface = 0;

private:
    static QLGeoBoundingBox2D PanelBox();
    const KRDialogueEntry* Current() const;
    void SelectSpeaker(float loudness, uint32_t step);
    // Draws the three frame pictures of resource 190 onto a surface.
    void DrawPanelFrame(uint32_t target, bool direct);
    bool BuildPanel(uint32_t source, bool direct);
    void NextLine();
    void EndDialogue();
    void DrawLineText(uint32_t table);
};
