// The dialogue window: its hunk, arming and starting a dialogue, timed
// lines, the next-line key, dropping a dialogue and the saved record.
// Needs a display (the panel's surfaces, the text).
#include "game/level/KRDialogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "DialogueWriter.h"
#include "FontWriter.h"
#include "LevelDescription.h"
#include "WidgetTestSupport.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRSequenceElementInterface.h"
#include "ArchiveWriter.h"
#include "SoundTestSupport.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"
#include "game/level/QLFramePannelFX.h"

namespace {

using namespace widgets;

// SetUp gives this to the dialogue and PressNext sends it; the two must agree or the presses do
// nothing.
constexpr uint16_t kNextKey = 57;

// A sequence element that counts how often it is told its command ended.
struct Element : KRSequenceElementInterface {
    // The expected pair 0 and 1 is checked on each call, so an end reported with other values
    // fails even when the count is right.
    void SetState(int state, int value) override {
        EXPECT_EQ(state, 0);
        EXPECT_EQ(value, 1);
        ++told;
    }
    uint32_t GetState() const override { return 2; }
    uint32_t GetCommand() const override { return 12; }
    void SetCommand(uint32_t) override {}
    uint32_t GetValue() const override { return 0; }
    void SetValue(uint32_t) override {}
    void SetFirstOption(bool) override {}
    void AppendPathOrder(bool, uint32_t, uint8_t, const QLGeoPoint2D&) override {}
    void SetLastOrderTarget(float, KRElement*) override {}
    int told = 0;
};

// Fixture that builds the panel's pictures, a font, strings and sample names as resources, then a
// panel and a dialogue window on top of them. Tests load a hunk, arm a dialogue and call Refresh
// by hand, so that one call stands for one drawn frame.
class KRDialogueTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::filesystem::create_directories("data/interface/fonts");
        std::string error;
        // The font has only the space, a and b, which is why the strings of table 500 are spelled
        // with nothing else.
        ASSERT_TRUE(FontWriter::MakeBlockFont(u" ab", 10, 5, kWhite)
                        .WriteTo("data/interface/fonts/dialog.fnt", PictureSixteenWriter::kZlib, &error))
            << error;
        ResourceWriter writer;
        // The left piece's portrait window, (10, 10)-(80, 100), is the key.
        PictureSixteenWriter left = Plain(90, 135, kRed);
        // The upper bounds are exclusive: columns 10 to 79 and rows 10 to 99 are keyed. The
        // portrait test probes exactly these edges.
        for (uint16_t y = 10; y < 100; ++y)
            for (uint16_t x = 10; x < 80; ++x) left.Set(x, y, kKey);
        // The left, middle and right pieces share the height of 135; the middle one is a single
        // column wide.
        writer.AddCollection(190, {left, Plain(1, 135, kGreen), Plain(17, 135, kBlue)});
        writer.AddCollection(195, std::vector<PictureSixteenWriter>(5, Plain(8, 8, kWhite)));
        // Lines name their text by its place in this table, 0 to 2, and their sample by its place
        // in the next one, 0 or 1.
        writer.AddStrings(500, {u"a", u"b ab", u"ab"});
        writer.AddSamples(600, {"Dialogs\\one.wav", "Dialogs\\three.wav"});
        ASSERT_TRUE(Attach(writer));
        mPanel.emplace();
        mDialogue.emplace();
        // The window only borrows the resources, so they have to stay attached for as long as it
        // is used.
        mDialogue->mpResources = &*mResources;
        mDialogue->muwNextKey = kNextKey;
    }
    // Their surfaces go before the draw manager does.
    void TearDown() override {
        mDialogue.reset();
        mPanel.reset();
        WidgetTest::TearDown();
    }

    // Gives back what LoadDialogue answers: the number of bytes read on success, 0 on a refused
    // hunk. Comparing it with the body's size proves that nothing was left unread.
    uint32_t Load(const DialogueWriter::Hunk& hunk) {
        const Bytes body = DialogueWriter::Body(hunk);
        QLRecordReader reader(body.data(), body.size(), "level.krd", "DLGS");
        return mDialogue->LoadDialogue(reader);
    }
    // Two dialogues: three timed lines of speaker 1, and one without lines.
    void LoadTimed() {
        DialogueWriter::Hunk hunk;
        hunk.textTable = 500;
        // Each line is speaker then text. The third value, the sample, is left out, and that is
        // what makes a line run on the timer.
        hunk.dialogues = {{{1, 0}, {1, 1}, {1, 2}}, {}};
        ASSERT_EQ(Load(hunk), DialogueWriter::Body(hunk).size());
    }
    // Pressed and let go, long after the last press: a quick second press
    // would read as a double press.
    void PressNext() {
        Key(kNextKey, true, 1000);
        Key(kNextKey, false);
        mDialogue->ProcessInput(At(0, 0));
    }

    // Optional so that they can be built in SetUp, once the display is up, and destroyed in
    // TearDown before it goes. The dialogue is built last and dropped first.
    std::optional<QLFramePannelFX> mPanel;
    std::optional<KRDialogue> mDialogue;
};

TEST_F(KRDialogueTest, TheHunkFillsTheListsAndRefusesWhatItCannotRead) {
    DialogueWriter::Hunk empty;
    // Even a hunk without entries has 44 bytes of fixed fields, so anything shorter must be
    // refused.
    EXPECT_EQ(DialogueWriter::Body(empty).size(), 44u);
    EXPECT_EQ(Load(empty), 44u);
    EXPECT_EQ(mDialogue->GetNumberOfDialogues(), 0u);
    EXPECT_EQ(mDialogue->marrayDebriefing.Count(), 0);

    DialogueWriter::Hunk full;
    // The numbers differ from field to field, so a value read into the wrong list shows up.
    full.textTable = 7;
    full.sampleTable = 8;
    full.dialogues = {{{0x10003, 4, 5}}, {{2, 6}, {3, 7, 9}}};
    full.hintTable = 10;
    full.hints = {11, 12};
    full.menuTextTable = 13;
    full.menuTexts = {14};
    full.debriefingTable = 15;
    full.debriefingFirst = {16, 17};
    full.debriefingSecond = {18};
    EXPECT_EQ(Load(full), DialogueWriter::Body(full).size());
    ASSERT_EQ(mDialogue->GetNumberOfDialogues(), 2u);
    EXPECT_EQ(mDialogue->marrayDialogues[0].marraySpeakers[0], 3) << "the low half of the speaker";
    EXPECT_EQ(mDialogue->marrayDialogues[1].marraySamples[0], DialogueWriter::kNoSample);
    EXPECT_EQ(mDialogue->marrayDialogues[1].marraySamples[1], 9u);
    EXPECT_EQ(mDialogue->marrayHints.Count(), 2);
    EXPECT_EQ(mDialogue->marrayMenuTexts[0], 14u);
    // Both debriefing lists end up in one array and the split is the length of the first: two
    // entries, then one, gives split 2 and count 3.
    EXPECT_EQ(mDialogue->mulDebriefingSplit, 2u);
    ASSERT_EQ(mDialogue->marrayDebriefing.Count(), 3);
    EXPECT_EQ(mDialogue->marrayDebriefing[2], 18u);

    DialogueWriter::Hunk other = full;
    other.version = 3;
    const Bytes whole = DialogueWriter::Body(full);
    // Setting the low byte of the count at offset 12 claims 255 dialogues, while only 28 bytes
    // follow the count.
    Bytes huge = DialogueWriter::Body(empty);
    huge[12] = 0xFF;  // N
    LogCapture log;
    EXPECT_EQ(Load(other), 0u);
    EXPECT_EQ(log.Count("Version Check Failed on Hunk Dialogue (file version 3, expected version 4)"), 1u);
    // Three refusals: a count too big for the data, a last entry short of two bytes, and a cut at
    // 30, inside the fixed fields.
    for (const Bytes& bytes : {huge, Bytes(whole.begin(), whole.end() - 2), Bytes(whole.begin(), whole.begin() + 30)}) {
        QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "DLGS");
        EXPECT_EQ(mDialogue->LoadDialogue(reader), 0u) << bytes.size();
    }
}

TEST_F(KRDialogueTest, TheLevelDescriptionWritesTheHunk) {
    Bytes level;
    std::string error;
    ASSERT_TRUE(LevelDescription::Parse("hunk DLGS\ntables 500 501\ndialogue\nline 2 0 9\nline 1 1\n"
                                        "debriefing 504 3\ndebriefing2 4 5\n",
                                        level, &error))
        << error;
    // The parsed level puts 8 bytes in front of the hunk's body. LoadDialogue wants the body
    // alone, so the reader starts after them and the expected length leaves them out.
    ASSERT_GT(level.size(), 8u);
    QLRecordReader reader(level.data() + 8, level.size() - 8, "level.krd", "DLGS");
    EXPECT_EQ(mDialogue->LoadDialogue(reader), level.size() - 8);
    ASSERT_EQ(mDialogue->GetNumberOfDialogues(), 1u);
    EXPECT_EQ(mDialogue->marrayDialogues[0].marraySamples[0], 9u);
    EXPECT_EQ(mDialogue->marrayDialogues[0].marraySamples[1], DialogueWriter::kNoSample);
    // One entry follows table 504 in the first debriefing line and two stand in the second, so the
    // split is 1 of 3.
    EXPECT_EQ(mDialogue->mulDebriefingSplit, 1u);
    EXPECT_EQ(mDialogue->marrayDebriefing.Count(), 3);
}

TEST_F(KRDialogueTest, InvalidDialoguesAreRefused) {
    LoadTimed();
    LogCapture log;
    EXPECT_FALSE(mDialogue->PreparePlayDialogue(2));
    EXPECT_EQ(log.Count("Trying to play an invalid dialogue"), 1u);
    EXPECT_FALSE(mDialogue->PreparePlayDialogue(1)) << "a dialogue without lines";
    EXPECT_EQ(mDialogue->muwStartCountdown, 0);
    EXPECT_FALSE(mPanel->mbDialogueMode);
    // An armed dialogue starts on its second refresh, so four are enough to show that a refused
    // one never does.
    for (int i = 0; i < 4; ++i) mDialogue->Refresh();
    EXPECT_FALSE(mDialogue->IsPlaying());
}

TEST_F(KRDialogueTest, TimedLinesShowOnSeventySixRefreshesEach) {
    LoadTimed();
    Element element;
    mDialogue->mpSequenceElement = &element;
    // Arming already switches the upper panel to dialogue mode, while the window itself opens only
    // after the countdown.
    ASSERT_TRUE(mDialogue->PreparePlayDialogue(0));
    EXPECT_TRUE(mPanel->mbDialogueMode);
    mDialogue->Refresh();
    EXPECT_FALSE(mDialogue->IsPlaying());
    mDialogue->Refresh();
    ASSERT_TRUE(mDialogue->IsPlaying()) << "starts on the second refresh";
    EXPECT_NE(mDialogue->mulPanelSurface, 0u);
    EXPECT_EQ(ScreenAt(20, 20), kRed) << "the panel frame";
    int shown[3] = {1, 0, 0};  // the starting refresh showed line 0
    int refreshes = 0;
    while (mDialogue->IsPlaying() && refreshes < 1000) {
        // The line is noted before Refresh, because the refresh that ends a line also moves
        // muwLine on and would otherwise be counted for the next one.
        const uint16_t line = mDialogue->muwLine;
        mDialogue->Refresh();
        ++shown[line];
        ++refreshes;
    }
    // Three lines of 76 make 228 refreshes, of which the starting one was counted beforehand; the
    // limit of 1000 only stops a dialogue that would never end.
    EXPECT_EQ(shown[0], 76);
    EXPECT_EQ(shown[1], 76);
    EXPECT_EQ(shown[2], 76);
    EXPECT_EQ(element.told, 1);
    // The pointer is dropped once the element has been told, so a later dialogue cannot tell it
    // again.
    EXPECT_EQ(mDialogue->mpSequenceElement, nullptr);
    EXPECT_FALSE(mPanel->mbDialogueMode);
    EXPECT_EQ(mDialogue->mulPanelSurface, 0u);
    EXPECT_EQ(mDialogue->muwLine, 0);
}

// The panel is laid keyed over each frame: the frame's window stays open
// onto what the upper panel drew there just before (the speaker's face,
// frame after frame), and so does the panel rebuilt after a resize.
TEST_F(KRDialogueTest, TheFramesPortraitWindowShowsWhatIsDrawnUnderIt) {
    LoadTimed();
    ASSERT_TRUE(mDialogue->PreparePlayDialogue(0));
    mDialogue->Refresh();
    // The white goes onto the screen before the refresh that opens the window, so white seen
    // through the panel can only come from underneath.
    mManager.Fill(1, nullptr, kWhite, 0);
    mDialogue->Refresh();
    ASSERT_TRUE(mDialogue->IsPlaying());
    // The panel's corner lies at (16, 9) on the screen. Inside it, (40, 50) falls in the keyed
    // window, x 5 is left of its edge at 10, and y 110 is below its end at 100.
    EXPECT_EQ(ScreenAt(16 + 40, 9 + 50), kWhite) << "the window";
    EXPECT_EQ(ScreenAt(16 + 5, 9 + 50), kRed) << "the frame beside it";
    EXPECT_EQ(ScreenAt(16 + 40, 9 + 110), kRed) << "and below it";
    QLGeoBoundingBox2D face(16 + 10, 9 + 10, 16 + 80, 9 + 100);
    // Two different colours in turn: a panel that kept its first picture of the face would fail on
    // one of them.
    for (const uint16_t drawn : {kGrey, kWhite}) {
        mManager.Fill(1, &face, drawn, 0);
        mDialogue->Refresh();
        // The first keyed pixel is 10 and the last 79 across and 99 down, while 9 still belongs to
        // the frame.
        EXPECT_EQ(ScreenAt(16 + 10, 9 + 10), drawn) << "the next frame's face";
        EXPECT_EQ(ScreenAt(16 + 79, 9 + 99), drawn);
        EXPECT_EQ(ScreenAt(16 + 9, 9 + 10), kRed);
    }
    // A resize rebuilds the panel surface, and the rebuilt one must be keyed again or the face
    // would stay hidden.
    mDialogue->ApplyResize();
    mManager.Fill(1, &face, kGrey, 0);
    mDialogue->Refresh();
    EXPECT_EQ(ScreenAt(16 + 40, 9 + 50), kGrey) << "rebuilt, the window is open";
    EXPECT_EQ(ScreenAt(16 + 5, 9 + 50), kRed);
}

TEST_F(KRDialogueTest, TheNextLineKeyGoesOnAndEndsTheLastLine) {
    LoadTimed();
    Element element;
    mDialogue->mpSequenceElement = &element;
    mDialogue->PreparePlayDialogue(0);
    mDialogue->Refresh();
    mDialogue->Refresh();
    mDialogue->Refresh();
    PressNext();
    EXPECT_EQ(mDialogue->muwLine, 1);
    // The key moves to the next line at once but leaves its timer unset; the following Refresh
    // sets it.
    EXPECT_FALSE(mDialogue->mbTimedLine);
    mDialogue->Refresh();
    EXPECT_TRUE(mDialogue->mbTimedLine) << "the next line starts its timer";
    // This was the first of the line's 76 refreshes, and 74 is what the timer holds after it.
    EXPECT_EQ(mDialogue->muwLineTimer, 74);
    PressNext();
    PressNext();
    EXPECT_FALSE(mDialogue->IsPlaying());
    EXPECT_EQ(element.told, 1);
}

TEST_F(KRDialogueTest, ASkippedRefreshDelaysTheStartAndSkippingDropsIt) {
    LoadTimed();
    mDialogue->PreparePlayDialogue(0);
    mDialogue->Refresh();
    // The flag uses up one refresh without moving the countdown on, so the start comes on the
    // third refresh instead of the second.
    mDialogue->mbSkipNextRefresh = true;
    mDialogue->Refresh();
    EXPECT_FALSE(mDialogue->IsPlaying());
    mDialogue->Refresh();
    EXPECT_TRUE(mDialogue->IsPlaying());

    Element element;
    mDialogue->mpSequenceElement = &element;
    EXPECT_TRUE(mDialogue->SkipDialogue());
    EXPECT_FALSE(mDialogue->IsPlaying());
    EXPECT_EQ(mDialogue->mulPanelSurface, 0u);
    EXPECT_EQ(mDialogue->mpSequenceElement, nullptr) << "forgotten, not told";
    EXPECT_EQ(element.told, 0);

    mDialogue->PreparePlayDialogue(0);
    mDialogue->Refresh();
    // One refresh has passed and the next would start the dialogue, so the skip has to cancel the
    // countdown and also leave dialogue mode.
    mDialogue->SkipDialogue();
    for (int i = 0; i < 4; ++i) mDialogue->Refresh();
    EXPECT_FALSE(mDialogue->IsPlaying()) << "skipped during the countdown";
    EXPECT_FALSE(mPanel->mbDialogueMode);
}

TEST_F(KRDialogueTest, PauseAndResumeOnlyWhilePlaying) {
    LoadTimed();
    // Both answer false while nothing plays, so a caller can tell whether there was anything to
    // pause or resume.
    EXPECT_FALSE(mDialogue->Pause());
    EXPECT_FALSE(mDialogue->Resume());
    mDialogue->PreparePlayDialogue(0);
    mDialogue->Refresh();
    mDialogue->Refresh();
    EXPECT_TRUE(mDialogue->Pause());
    const uint16_t timer = mDialogue->muwLineTimer;
    mDialogue->Refresh();
    EXPECT_EQ(mDialogue->muwLineTimer, timer) << "a paused line waits";
    EXPECT_TRUE(mDialogue->Resume());
    EXPECT_TRUE(mDialogue->Stop());
    EXPECT_FALSE(mDialogue->IsPlaying());
    EXPECT_EQ(mDialogue->mulPanelSurface, 0u);
}

TEST_F(KRDialogueTest, TheRecordRoundTripsAndAPlayingOneRebuildsItsPanel) {
    LoadTimed();
    mDialogue->PreparePlayDialogue(0);
    mDialogue->Refresh();
    mDialogue->Refresh();
    PressNext();
    {
        QLFile out;
        ASSERT_EQ(out.Open("dialogue.sav", QLFile::kWriteNew), QLFile::kNoError);
        ASSERT_TRUE(mDialogue->Serialize(out));
    }
    EXPECT_EQ(std::filesystem::file_size("dialogue.sav"), 21u);

    // The record does not carry the level's dialogues. The lists, the text table and the resources
    // must be in place before Serialize, since reading a playing record rebuilds the panel and its
    // text straight away.
    KRDialogue back;
    back.marrayDialogues = mDialogue->marrayDialogues;
    back.mulTextTable = mDialogue->mulTextTable;
    back.mpResources = &*mResources;
    {
        QLFile in;
        ASSERT_EQ(in.Open("dialogue.sav", QLFile::kRead), QLFile::kNoError);
        ASSERT_TRUE(back.Serialize(in));
    }
    EXPECT_TRUE(back.IsPlaying());
    EXPECT_EQ(back.muwLine, 1);
    EXPECT_EQ(back.mboxPanel.GetMax().x, 1004.0f);
    EXPECT_NE(back.mulPanelSurface, 0u) << "rebuilt";
    EXPECT_TRUE(back.mbTextReady);
    back.Refresh();

    // Cut, or naming a dialogue the level lacks: false.
    KRDialogue empty;
    {
        QLFile in;
        ASSERT_EQ(in.Open("dialogue.sav", QLFile::kRead), QLFile::kNoError);
        LogCapture log;
        // This window has no dialogues loaded, so even the complete record names one that does not
        // exist.
        EXPECT_FALSE(empty.Serialize(in));
    }
    // 12 of the 21 bytes remain, so reading runs out in the middle of the record.
    std::filesystem::resize_file("dialogue.sav", 12);
    {
        QLFile in;
        ASSERT_EQ(in.Open("dialogue.sav", QLFile::kRead), QLFile::kNoError);
        LogCapture log;
        EXPECT_FALSE(back.Serialize(in));
    }
}

// The engine's tick starts the dialogues of the debug queue; lines with a
// sample play to the sample's end, a line without one shows on 76
// refreshes, and the dialogue's end tells its sequence element.
TEST_F(KRDialogueTest, TheTicksQueuePlaysSampledAndTimedLines) {
    soundtest::Mixer mixer;
    ASSERT_TRUE(mixer.IsOpen());
    // The archives are written without entries; the two samples used here are the loose files
    // below.
    for (const char* archive : {"data/interface/dialogs/dialogs.pak", "data/sounds/fxs.pak",
                                "data/sounds/expressions.pak", "data/music/music.pak"})
        ASSERT_TRUE(ArchiveWriter().WriteTo(archive));
    soundtest::WriteData("data/interface/dialogs/one.wav", soundtest::Wav(3000));
    soundtest::WriteData("data/interface/dialogs/three.wav", soundtest::Wav(5000));
    // The options are global to the process, so they are put back at the end for the tests that
    // follow. The inner scope destroys the engine and the sound before that.
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.SetDefaults();
    {
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        KREngine engine;
        mDialogue.reset();  // the engine's window is the running one
        KRDialogue& dialogue = engine.mDialogue;
        dialogue.mpResources = &*mResources;
        DialogueWriter::Hunk hunk;
        hunk.textTable = 500;
        hunk.sampleTable = 600;
        // The first line plays sample 0, the second has none and runs on the timer, the third
        // plays sample 1, the longer one.
        hunk.dialogues = {{{1, 0, 0}, {1, 1}, {1, 2, 1}}};
        const Bytes body = DialogueWriter::Body(hunk);
        QLRecordReader reader(body.data(), body.size(), "level.krd", "DLGS");
        ASSERT_EQ(dialogue.LoadDialogue(reader), body.size());
        Element element;
        dialogue.mpSequenceElement = &element;
        // The tick starts a dialogue from the queue and clears the flag when none is left, which
        // with a single dialogue happens on the first tick.
        engine.mbPlayAllDialogues = 1;
        engine.PerformHourglass();
        EXPECT_EQ(engine.mbPlayAllDialogues, 0) << "the level's one dialogue started";
        std::vector<int> shown(3, 0);
        // The first two passes run regardless, because the dialogue is still counting down then.
        // The limit of 2000 ends the loop if a sample never finishes.
        for (int refreshes = 0; (refreshes < 2 || dialogue.IsPlaying()) && refreshes < 2000; ++refreshes) {
            const uint16_t line = dialogue.muwLine;
            dialogue.Refresh();
            // Only refreshes that leave the dialogue playing count: the starting one is in, the
            // one that closes the dialogue is not.
            if (dialogue.IsPlaying() && line < 3) ++shown[line];
            // A frame of the game: the sound's step, the mixer's update,
            // then 40 ms of mixing.
            sound.Hourglass();
            RMIX_update();
            soundtest::Mixer::Mix(1764);
        }
        EXPECT_FALSE(dialogue.IsPlaying());
        // At 1764 a frame, 3000 lasts 1.7 frames and 5000 lasts 2.8, which gives the lower bounds
        // 2 and 3. The upper bounds allow two refreshes more, since the end of a sample need not
        // be noticed in the same frame.
        EXPECT_GE(shown[0], 2) << "the first sample plays to its end";
        EXPECT_LE(shown[0], 4);
        EXPECT_EQ(shown[1], 76);
        EXPECT_GE(shown[2], 3) << "the third sample is longer";
        EXPECT_LE(shown[2], 5);
        EXPECT_EQ(element.told, 1);
    }
    gGlobalOptions = saved;
}

}  // namespace
