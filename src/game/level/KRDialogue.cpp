/*
 * Loads a level's dialogues and plays one at a time in a text panel, line by line, with a voice
 * sample or a timer. PreparePlayDialogue picks the dialogue and starts a countdown; Refresh runs
 * it down, lets PlayDialogue build the panel, then draws, starts each line's sample or timer and
 * moves on when that is over. EndDialogue closes the panel and tells the waiting sequence element.
 * The flags mbPlaying, mbPaused, mbSamplePlaying and mbTimedLine carry the state from one refresh
 * to the next; input, pausing and reading a save work by changing them.
 */
#include "game/level/KRDialogue.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/level/KRSequenceElementInterface.h"
#include "game/level/QLFramePannelFX.h"
#include "game/sound/KRSound.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLUIKeyboard.h"

namespace {
const char* const kSource = "game/level/KRDialogue";
const char* const kFontFile = "Data\\Interface\\Fonts\\dialog.fnt";
constexpr uint32_t kFrameResource = 190;
// The string table of the line shown while a dialogue is paused.
constexpr uint32_t kPausedTextTable = 188;
constexpr uint16_t kFrameKey = 31;
constexpr uint16_t kFrameOpacity = 70;
// In panel coordinates: the columns cover x = 90 to 971 of a panel 988 wide (1004 - 16), between
// the left and right pieces.
constexpr int kColumnsStart = 90;
constexpr int kColumns = 882;
// Bytes of one line of the hunk and of one id.
constexpr uint64_t kLineSize = 12;
constexpr uint64_t kIdSize = 4;

// May be null, so each caller tests it; a dialogue then runs without sound.
KRSound* Sound() { return KRSound::mpSound; }

// A counted list of ids; the count is bounded by the bytes left.
bool ReadIds(QLRecordReader& reader, QLArray<uint32_t>& ids, int first, const char* what) {
    uint32_t count = 0;
    if (!reader.Read(count) || !reader.CheckCount(count, kIdSize, what)) return false;
    // The new ids go in from index `first` on, which lets a second list follow one already read
    // into the same array.
    ids.Resize(first + static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
        if (!reader.Read(ids[first + static_cast<int>(i)])) return false;
    return true;
}
}  // namespace

KRDialogue* KRDialogue::mpDialogue = nullptr;

KRDialogue::KRDialogue() {
    mpManager = QLDrawManager::mpDrawManager;
    mpDialogue = this;
}

KRDialogue::~KRDialogue() {
    UninitTextRendering();
    if (mulPanelSurface != 0 && mpManager != nullptr) mpManager->DeleteSurface(mulPanelSurface);
    // A dialogue constructed later has taken the pointer over and must keep it.
    if (mpDialogue == this) mpDialogue = nullptr;
}

QLGeoBoundingBox2D KRDialogue::PanelBox() { return QLGeoBoundingBox2D(16, 9, 1004, 144); }

uint32_t KRDialogue::LoadDialogue(QLFile& file) {
    QLRecordReader reader(file, "Hunk Dialogue");
    return LoadDialogue(reader);
}

// Returns the bytes this hunk took, counted from where the reader stood on entry, or 0 on failure.
// What was read before a failure stays in the members.
uint32_t KRDialogue::LoadDialogue(QLRecordReader& reader) {
    const uint64_t start = reader.Consumed();
    uint32_t version = 0;
    if (!reader.Read(version)) return 0;
    if (version != kHunkVersion) {
        // Another layout: reading on would take its fields for ours.
        reader.Fail("Version Check Failed on %s (file version %u, expected version %u).", "Hunk Dialogue", version,
                    kHunkVersion);
        return 0;
    }
    uint32_t count = 0;
    // Each dialogue takes at least the 4 bytes of its own line count, which bounds the count
    // before the array is sized by it.
    if (!reader.Read(mulTextTable) || !reader.Read(mulSampleTable) || !reader.Read(count) ||
        !reader.CheckCount(count, 4, "dialogues"))
        return 0;
    marrayDialogues.Resize(static_cast<int>(count));
    for (uint32_t d = 0; d < count; ++d) {
        KRDialogueEntry& entry = marrayDialogues[static_cast<int>(d)];
        uint32_t lines = 0;
        if (!reader.Read(lines) || !reader.CheckCount(lines, kLineSize, "dialogue lines")) return 0;
        entry.marraySpeakers.Resize(static_cast<int>(lines));
        entry.marrayTexts.Resize(static_cast<int>(lines));
        entry.marraySamples.Resize(static_cast<int>(lines));
        for (int l = 0; l < static_cast<int>(lines); ++l) {
            uint32_t speaker = 0;
            if (!reader.Read(speaker) || !reader.Read(entry.marrayTexts[l]) || !reader.Read(entry.marraySamples[l]))
                return 0;
            // The file holds the speaker in 32 bits; only the low 16 are kept.
            entry.marraySpeakers[l] = static_cast<uint16_t>(speaker);
        }
    }
    if (!reader.Read(mulHintTable) || !ReadIds(reader, marrayHints, 0, "hints") || !reader.Read(mulMenuTextTable) ||
        !ReadIds(reader, marrayMenuTexts, 0, "menu texts") || !reader.Read(mulDebriefingTable) ||
        !ReadIds(reader, marrayDebriefing, 0, "debriefing texts"))
        return 0;
    // The debriefing texts come as two lists kept in one array, and the split is the index where
    // the second begins: lists of 3 and 2 ids give 5 entries and a split of 3. It must be taken
    // before the second list is appended.
    mulDebriefingSplit = static_cast<uint32_t>(marrayDebriefing.Count());
    if (!ReadIds(reader, marrayDebriefing, marrayDebriefing.Count(), "debriefing texts")) return 0;
    return static_cast<uint32_t>(reader.Consumed() - start);
}

// Null when the chosen index is outside the loaded dialogues, as with none loaded.
const KRDialogueEntry* KRDialogue::Current() const {
    if (muwDialogue >= marrayDialogues.Count()) return nullptr;
    return &marrayDialogues[muwDialogue];
}

void KRDialogue::SelectSpeaker(float loudness, uint32_t step) {
    const KRDialogueEntry* entry = Current();
    QLFramePannelFX* panel = QLFramePannelFX::mpPannelFX;
    if (entry == nullptr || panel == nullptr) return;
    // A line past the end falls back to the first speaker; the test for an empty list must still
    // come before the array is indexed.
    const int line = muwLine < entry->marraySpeakers.Count() ? muwLine : 0;
    if (entry->marraySpeakers.IsEmpty()) return;
    panel->SelectDialoguePannel(entry->marraySpeakers[line], loudness, step);
}

// Only chooses and announces the dialogue: mbPlaying stays as it was until the countdown in
// Refresh reaches PlayDialogue. A refused index leaves the earlier choice untouched.
bool KRDialogue::PreparePlayDialogue(uint32_t dialogue) {
    if (dialogue >= GetNumberOfDialogues()) {
        QLError(false, kSource, __LINE__, "Trying to play an invalid dialogue");
        return false;
    }
    // A dialogue without lines has no first speaker to show.
    if (marrayDialogues[static_cast<int>(dialogue)].GetNumberOfLines() == 0) {
        QLError(false, kSource, __LINE__, "Trying to play an invalid dialogue (dialogue %u has no line)", dialogue);
        return false;
    }
    muwDialogue = static_cast<uint16_t>(dialogue);
    muwLine = 0;
    if (QLFramePannelFX::mpPannelFX != nullptr) QLFramePannelFX::mpPannelFX->mbDialogueMode = true;
    SelectSpeaker(0.0f, 0);
    // The first counted Refresh lowers this to 1 and returns; the second reaches 0, calls
    // PlayDialogue and goes on to draw the first line.
    muwStartCountdown = 2;
    return true;
}

// Lays the frame out from the size of mboxPanel, so BuildPanel sets that first. `direct` blends
// each piece onto the target with key and opacity; otherwise the pieces are copied as they are and
// the caller blends the whole. A picture that can't be had is left out.
void KRDialogue::DrawPanelFrame(uint32_t target, bool direct) {
    if (mpManager == nullptr || mpResources == nullptr) return;
    const float width = mboxPanel.GetMax().x - mboxPanel.GetMin().x;
    const float height = mboxPanel.GetMax().y - mboxPanel.GetMin().y;
    auto put = [&](uint32_t index, const QLGeoBoundingBox2D& box) {
        uint32_t picture = 0;
        if (!mpResources->GetSurfaceForResource(kFrameResource, index, picture) || picture == 0) return;
        if (direct)
            mpManager->BlitAlphaKeying(picture, nullptr, target, &box, kFrameKey, kFrameOpacity, 0);
        else
            mpManager->Blit(picture, nullptr, target, &box, 0);
    };
    uint32_t left = 0, right = 0;
    float leftWidth = 0, leftHeight = 0, rightWidth = 0;
    if (mpResources->GetSurfaceForResource(kFrameResource, 0u, left) && left != 0) {
        leftWidth = mpManager->GetWidth(left);
        leftHeight = mpManager->GetHeight(left);
    }
    if (mpResources->GetSurfaceForResource(kFrameResource, 2u, right) && right != 0)
        rightWidth = mpManager->GetWidth(right);
    put(0, QLGeoBoundingBox2D(0, 0, leftWidth, leftHeight));
    put(2, QLGeoBoundingBox2D(width - rightWidth, 0, width, height));
    // The middle is one picture drawn once per pixel column, each box one unit wide and as high as
    // the panel.
    for (int x = kColumnsStart; x < kColumnsStart + kColumns; ++x)
        put(1, QLGeoBoundingBox2D(static_cast<float>(x), 0, static_cast<float>(x + 1), height));
}

// Composes the panel from the piece of `source` lying under it and the frame on top. It overwrites
// mulPanelSurface without deleting it, so callers release the old surface first. On failure the id
// is 0, which Refresh takes as no panel to draw.
bool KRDialogue::BuildPanel(uint32_t source, bool direct) {
    if (mpManager == nullptr) return false;
    mboxPanel = PanelBox();
    const uint16_t width = static_cast<uint16_t>(mboxPanel.GetMax().x - mboxPanel.GetMin().x);
    const uint16_t height = static_cast<uint16_t>(mboxPanel.GetMax().y - mboxPanel.GetMin().y);
    mulPanelSurface = mpManager->CreateSurface(width, height, 16);
    if (mulPanelSurface == 0) return false;
    mpManager->Blit(source, &mboxPanel, mulPanelSurface, nullptr, 0);
    // Unkeyed blits carry the frame's key-coloured portrait window into the
    // panel, where the keyed copy onto the screen leaves it open.
    if (direct) {
        DrawPanelFrame(mulPanelSurface, true);
    } else {
        const uint32_t work = mpManager->CreateSurface(width, height, 16);
        // Without the work surface the panel keeps just the copied background, and the call still
        // succeeds.
        if (work != 0) {
            DrawPanelFrame(work, false);
            mpManager->BlitAlphaKeying(work, nullptr, mulPanelSurface, nullptr, kFrameKey, kFrameOpacity, 0);
            mpManager->DeleteSurface(work);
        }
    }
    return true;
}

bool KRDialogue::PlayDialogue() {
    if (mpResources == nullptr)
        mpResources = mpResourceManager != nullptr ? mpResourceManager : QLResourceManager::mpResourceManager;
    mulRefreshCounter = 0;
    mfVolume = 0.2f;
    if (mulPanelSurface != 0 && mpManager != nullptr) mpManager->DeleteSurface(mulPanelSurface);
    mulPanelSurface = 0;
    BuildPanel(0, false);
    // Needs the box that BuildPanel has just set, since the text area is derived from it.
    InitTextRendering(mboxPanel);
    mboxWindow = mboxPanel;
    muwLine = 0;
    SelectSpeaker(0.0f, 0);
    mbPlaying = true;
    mbSamplePlaying = false;
    mbTimedLine = false;
    if (Sound() != nullptr) Sound()->EnterDialogue();
    return true;
}

void KRDialogue::InitTextRendering(const QLGeoBoundingBox2D& panel) {
    // Starts where the middle columns do: a panel from (16, 9) to (1004, 144) gives a text box
    // from (106, 14) to (986, 134). It is computed on every call, while the font is loaded only
    // when none is ready.
    mboxText = QLGeoBoundingBox2D(panel.GetMin().x + 90, panel.GetMin().y + 5, panel.GetMax().x - 18,
                                  panel.GetMax().y - 10);
    if (mbTextReady) return;
    mpFont = new QLFont();
    if (!mpFont->LoadFromFile(kFontFile))
        QLError(false, kSource, __LINE__, "Unable to load the dialogue font %s", kFontFile);
    mpRenderer = new QLFontRenderer(mpFont, 0);
    mbTextReady = true;
}

void KRDialogue::UninitTextRendering() {
    if (!mbTextReady) return;
    // The renderer was built on the font, so it goes first.
    delete mpRenderer;
    delete mpFont;
    mpRenderer = nullptr;
    mpFont = nullptr;
    mbTextReady = false;
}

int KRDialogue::RenderText(const std::wstring& text) {
    if (!mbTextReady) return 0;
    return mpRenderer->Render_b(text, 0, mboxText, QLFontRenderer::AlignLeft, 0);
}

// The line's text id is looked up in whichever table is given, so the paused display uses the same
// id in another table.
void KRDialogue::DrawLineText(uint32_t table) {
    const KRDialogueEntry* entry = Current();
    if (entry == nullptr || muwLine >= entry->marrayTexts.Count() || mpResources == nullptr) return;
    std::wstring text;
    if (mpResources->GetStringForResource(table, entry->marrayTexts[muwLine], text)) RenderText(text);
}

// May step past the last line; Refresh checks for that at its end.
void KRDialogue::NextLine() {
    ++muwLine;
    if (Sound() != nullptr) Sound()->CloseDialog();
}

void KRDialogue::EndDialogue() {
    if (mulPanelSurface != 0 && mpManager != nullptr) mpManager->DeleteSurface(mulPanelSurface);
    mulPanelSurface = 0;
    muwLine = 0;
    if (QLFramePannelFX::mpPannelFX != nullptr) QLFramePannelFX::mpPannelFX->mbDialogueMode = false;
    mbPlaying = false;
    if (mpSequenceElement != nullptr) {
        // The pointer is cleared before the call, so if SetState leads back here the element is
        // not told twice.
        KRSequenceElementInterface* element = mpSequenceElement;
        mpSequenceElement = nullptr;
        element->SetState(0, 1);
    }
}

bool KRDialogue::Refresh() {
    if (mbSkipNextRefresh) {
        mbSkipNextRefresh = false;
        return true;
    }
    if (muwStartCountdown != 0) {
        if (--muwStartCountdown != 0) return true;
        PlayDialogue();
    }
    // Returning here freezes the line timer, the refresh counter and the check for a finished
    // sample, so Resume continues the same line.
    if (mbPaused) {
        if (mpManager != nullptr && mulPanelSurface != 0)
            mpManager->Blit(mulPanelSurface, nullptr, 0, &mboxPanel, QLDrawManager::kBlitColorKey);
        DrawLineText(kPausedTextTable);
        return true;
    }
    if (!mbPlaying) {
        if (Sound() != nullptr) Sound()->LeaveDialogue();
        return true;
    }
    const KRDialogueEntry* entry = Current();
    if (entry == nullptr || entry->GetNumberOfLines() == 0) {
        EndDialogue();
        return true;
    }
    // Keyed: the frame's portrait window stays open onto the upper panel,
    // which has drawn the speaker's face with this frame's mouth just before.
    if (mpManager != nullptr && mulPanelSurface != 0)
        mpManager->Blit(mulPanelSurface, nullptr, 0, &mboxPanel, QLDrawManager::kBlitColorKey);
    // With neither flag set the current line has not begun yet: this holds after PlayDialogue,
    // after a line ends and after a key press.
    if (!mbSamplePlaying && !mbTimedLine && muwLine < entry->GetNumberOfLines()) {
        const uint32_t sample = entry->marraySamples[muwLine];
        if (sample == KRDialogueEntry::kNoSample) {
            muwLineTimer = kTimedLineRefreshes;
            mbTimedLine = true;
        } else {
            std::string name;
            if (mpResources != nullptr && mpResources->GetSampleForResource(mulSampleTable, sample, name) &&
                Sound() != nullptr)
                Sound()->PlayDialog("Data\\Interface\\" + name);
            // Set even when no sample could be started, so the line is not begun again; without
            // sound the check below ends it in this same refresh.
            mbSamplePlaying = true;
        }
        mfVolume = Sound() != nullptr ? Sound()->GetDialogVolume() : 1.0f;
        SelectSpeaker(mfVolume, mulRefreshCounter);
    }
    const uint32_t before = mulRefreshCounter++;
    // The speaker picture is updated on refreshes 0, 3, 6 and so on, counted over the whole
    // dialogue. The mouth is copied first, because SelectSpeaker may change it.
    if (before % 3 == 0) {
        mfVolume = Sound() != nullptr ? Sound()->GetDialogVolume() : 1.0f;
        if (QLFramePannelFX::mpPannelFX != nullptr)
            QLFramePannelFX::mpPannelFX->mulPreviousMouth = QLFramePannelFX::mpPannelFX->mulMouth;
        SelectSpeaker(mfVolume, mulRefreshCounter);
    }
    DrawLineText(mulTextTable);
    if (mbSamplePlaying && (Sound() == nullptr || Sound()->IsDialogFinished())) {
        mbSamplePlaying = false;
        NextLine();
    }
    if (mbTimedLine) {
        // The starting refresh counts too: a timer of 2 falls to 1, then 0, and the third refresh
        // moves on.
        if (muwLineTimer > 0) {
            --muwLineTimer;
        } else {
            mbSamplePlaying = false;
            NextLine();
            mbTimedLine = false;
        }
    }
    if (muwLine >= entry->GetNumberOfLines()) EndDialogue();
    return true;
}

QLUIEvent* KRDialogue::ProcessInput(const QLUIInput& input) {
    if (!mbPlaying || input.mpKeyboard == nullptr || muwNextKey == 0) return nullptr;
    if (input.mpKeyboard->GetStateOfKey(muwNextKey) != 2) return nullptr;
    ++muwLine;
    if (mbSamplePlaying && Sound() != nullptr) Sound()->CloseDialog();
    // With both flags cleared, the next Refresh starts the line now selected.
    mbSamplePlaying = false;
    mbTimedLine = false;
    const KRDialogueEntry* entry = Current();
    if (entry == nullptr || muwLine >= entry->GetNumberOfLines()) {
        EndDialogue();
        if (Sound() != nullptr) Sound()->LeaveDialogue();
    }
    return nullptr;
}

// Unlike EndDialogue, this also cancels a pending countdown and drops the sequence element without
// telling it.
bool KRDialogue::SkipDialogue() {
    if (mbSamplePlaying && Sound() != nullptr) Sound()->CloseDialog();
    mbSamplePlaying = false;
    mbTimedLine = false;
    mbPlaying = false;
    muwStartCountdown = 0;
    muwLine = 0;
    if (QLFramePannelFX::mpPannelFX != nullptr) QLFramePannelFX::mpPannelFX->mbDialogueMode = false;
    // A saved game read next replaces the element; telling it later would
    // reach freed memory.
    if (mulPanelSurface != 0 && mpManager != nullptr) mpManager->DeleteSurface(mulPanelSurface);
    mulPanelSurface = 0;
    mpSequenceElement = nullptr;
    return true;
}

bool KRDialogue::Stop() {
    if (mbPlaying) {
        mbPaused = false;
        // Goes through EndDialogue so that a waiting sequence element still gets its state.
        EndDialogue();
    }
    return true;
}

bool KRDialogue::Pause() {
    if (!mbPlaying) return false;
    mbPaused = true;
    if (Sound() != nullptr) Sound()->PauseDialog();
    return true;
}

bool KRDialogue::Resume() {
    if (!mbPlaying) return false;
    mbPaused = false;
    if (Sound() != nullptr) Sound()->ResumeDialog();
    return true;
}

void KRDialogue::ApplyResize() {
    if (!mbPlaying) return;
    if (mpResources == nullptr)
        mpResources = mpResourceManager != nullptr ? mpResourceManager : QLResourceManager::mpResourceManager;
    if (mulPanelSurface != 0 && mpManager != nullptr) mpManager->DeleteSurface(mulPanelSurface);
    mulPanelSurface = 0;
    BuildPanel(mulViewSurface, true);
    // InitTextRendering keeps a font that is ready, so it must be torn down for a fresh one to
    // load.
    UninitTextRendering();
    InitTextRendering(mboxPanel);
    mbPlaying = true;
    mboxWindow = mboxPanel;
}

bool KRDialogue::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "dialogue");
        uint8_t playing = 0;
        uint16_t dialogue = 0, line = 0;
        float box[4] = {};
        if (!reader.Read(playing) || !reader.Read(dialogue) || !reader.Read(line)) return false;
        for (float& value : box)
            if (!reader.Read(value)) return false;
        const KRDialogueEntry* entry = dialogue < marrayDialogues.Count() ? &marrayDialogues[dialogue] : nullptr;
        // Checked on local values before any member changes, so a refused record leaves the
        // dialogue as it was. A record that is not playing may name any dialogue and line.
        if (playing != 0 && (entry == nullptr || line >= entry->GetNumberOfLines())) {
            reader.Fail("a playing dialogue %u, line %u, that the level does not hold", dialogue, line);
            return false;
        }
        mbPlaying = playing != 0;
        muwDialogue = dialogue;
        muwLine = line;
        mboxPanel = QLGeoBoundingBox2D(box[0], box[1], box[2], box[3]);
        // A window restored as playing has neither panel nor text yet.
        if (mbPlaying) ApplyResize();
        return true;
    }
    uint8_t playing = mbPlaying ? 1 : 0;
    // The order and widths must match the read branch above: playing, dialogue, line, then the
    // box.
    if (QLSerializeField(file, playing) < 0 || QLSerializeField(file, muwDialogue) < 0 ||
        QLSerializeField(file, muwLine) < 0)
        return file.ReportFailure(kSource, __LINE__);
    mboxPanel.Serialize(file);
    return true;
}
