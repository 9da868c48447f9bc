// The player menu driven as a player would: SDL events pushed from the
// shell's per-frame hook once the screen is up, the profile archive read
// back afterwards, and the screen's pixels sampled while it runs. Needs a
// display.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FontWriter.h"
#include "game/session/KRCampaign.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/menus/KRWidgetInputField.h"
#include "MenuTestSupport.h"
#include "game/KRglobalOptions.h"
#include "ProfileWriter.h"
#include "engine/QLResourceManager.h"
#include "ResourceWriter.h"

namespace {

// The screen is larger than the 640 x 480 layout on purpose: the layout is centred, so its points
// need an offset that is not zero in either direction.
constexpr uint16_t kWidth = 1024, kHeight = 640;
constexpr float kOffsetX = 192, kOffsetY = 80;  // (1024 x 640 - 640 x 480) / 2

// Looks of the profile field, by picture, and the fonts' colours.
constexpr uint16_t kFieldDisabled = 0x4208, kFieldNormal = 0x0010, kFieldFocused = 0x0400, kFieldPushed = 0x8000,
                   kFieldSelected = 0x8010;
// Each ink belongs to particular fonts written in WriteData, so a pixel's colour tells which font
// drew a text. The disabled button ink is used by buttons_0 alone.
constexpr uint16_t kButtonDisabledInk = 0xF81F, kButtonInk = 0xFFFF, kEntryInk = 0xFFE0, kEntryDisabledInk = 0x07FF;

// Screen points of the layout.
QLGeoPoint2D ButtonCentre(int index) { return {kOffsetX + 543, kOffsetY + 349.5f + 35 * index}; }
// Fields are 32 pixels apart, so slot 2 is centred at y 80 + 165 + 64 = 309.
QLGeoPoint2D FieldCentre(int slot) { return {kOffsetX + 231, kOffsetY + 165 + 32.0f * slot}; }
// Indexes for ButtonCentre, from top to bottom at 35 pixels each.
constexpr int kChoose = 0, kNew = 1, kRename = 2, kDelete = 3;
const QLGeoPoint2D kRest{900, 20};  // over no widget

// What the per-frame hook does: one step per frame once the screen has
// cleared its queued input, then a quit request when the steps run out.
struct Driver {
    // The state is static because the hook is a plain function pointer and carries no object.
    static inline std::vector<std::function<void()>> steps;
    static inline size_t next = 0;
    static inline int frames = 0;
    static inline QLGeoPoint2D pointer;

    static void Hook() {
        // Frames 1 to 4 pass idle, and step 0 runs on the fifth.
        if (++frames <= 4) return;
        if (next < steps.size()) {
            steps[next++]();
        } else if (next++ == steps.size()) {
            // The increment in the condition makes this happen once. With three steps, next is 3
            // when the quit is pushed and 4 afterwards, so later frames match neither branch.
            PushEvent(QuitEvent());
        }
    }
    // The pointer returns to kRest, the same place Run gives the game's pointer. The two have to
    // agree, since moves are sent as differences.
    static void Reset() {
        steps.clear();
        next = 0;
        frames = 0;
        pointer = kRest;
    }
};

// Step builders.
using Script = std::vector<std::function<void()>>;

// Empty steps use up frames, giving the screen time to react before the next real step.
void Wait(Script& s, int frames) {
    for (int i = 0; i < frames; ++i) s.push_back([] {});
}
void MoveTo(Script& s, QLGeoPoint2D to) {
    // The difference is computed when the step runs, not when the script is built, because it
    // depends on the moves made before it. Fractions are cut: from kRest to the New button at y
    // 464.5 the move is 444, half a pixel short, and the way back is 444 too.
    s.push_back([to] {
        PushEvent(MotionEvent(static_cast<int>(to.x - Driver::pointer.x), static_cast<int>(to.y - Driver::pointer.y)));
        Driver::pointer = to;
    });
}
// Move, press and release take three frames, so the screen can see the pointer over the widget
// before the button goes down.
void Click(Script& s, QLGeoPoint2D at) {
    MoveTo(s, at);
    s.push_back([] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)); });
    s.push_back([] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)); });
}
// The key goes down and up within one step, unlike the Return in Answer, which is spread over two
// frames.
void Key(Script& s, SDL_Scancode code) {
    s.push_back([code] { PushEvents(Tap(code)); });
}
// Lower-case letters and spaces.
void Type(Script& s, const std::string& text) {
    for (char c : text)
        Key(s, c == ' ' ? SDL_SCANCODE_SPACE : static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')));
}
// The confirmation box's buttons from the keyboard: the first or the second.
void Answer(Script& s, int button) {
    Wait(s, 6);  // the box clears queued input as it opens
    // No button is chosen when the box opens: one press of Right reaches the first button and two
    // reach the second. So answer 0 sends one press and answer 1 sends two.
    for (int i = 0; i <= button; ++i) {
        Key(s, SDL_SCANCODE_RIGHT);
        Wait(s, 1);
    }
    s.push_back([] { PushEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN)); });
    s.push_back([] { PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN)); });
    // Lets the box close before the script goes on with the menu behind it.
    Wait(s, 6);
}

// A levelReached equal to the number of episodes in the fixture's campaign, 3, stands for a
// finished campaign.
struct ProfileSpec {
    std::string name;
    uint32_t levelReached = 0;
};

// A test goes through the same stages: UseProfiles writes an archive and loads it, the step
// builders fill a script, Run shows the screen while the hook plays the script, and ReadBack or
// the snapshot shows the outcome.
class PlayerMenuTest : public MenuFixture {
protected:
    // The order matters: the files are written before they are attached, the resource manager and
    // campaign are in place before the menu is made, and the hook is installed last, after the
    // driver is reset.
    void SetUp() override {
        MenuFixture::SetUp();
        mManager.SwitchScreen(kWidth, kHeight);
        gGlobalOptions.mstrSavePrefix = mPrefPath;
        WriteData();
        mResources.emplace();
        // WriteData writes this file as data/interface/default.res, so the game's spelling, with
        // capitals and backslashes, has to lead to the same file.
        ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\default.res"));
        ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\Texts.res"));
        QLThreadedInput::mpResourceManager = &*mResources;
        QLThreadedInput::SetMouseEnabled(true);
        // Three episodes, so that a profile at level 3 is finished while one at level 0 still
        // shows a level.
        for (int i = 0; i < 3; ++i) mCampaign.mvectorEpisodes.emplace_back();
        KRCampaign::mpCampaignManager = &mCampaign;
        MakeMenu();
        Driver::Reset();
        zarsdlfw_frame_hook = &Driver::Hook;
    }
    void TearDown() override {
        // The hook goes first so that no later frame runs a step of this test. The global pointers
        // are cleared as well, or they would outlast the objects they point to.
        zarsdlfw_frame_hook = nullptr;
        mMenu.reset();
        KRCampaign::mpCampaignManager = nullptr;
        QLThreadedInput::mpResourceManager = nullptr;
        gGlobalOptions.mstrSavePrefix.clear();
        MenuFixture::TearDown();
    }

    void WriteData() {
        Bytes keys;  // what a new profile takes its keys from
        KeySetRecord::Preset(0).Append(keys);
        ASSERT_TRUE(WriteFileBytes("data/configuration/keyset1.cfg", keys));
        ResourceWriter art;
        art.AddPicture(203, MarkedPicture(kWidth, kHeight, 0x1082, 0x2945));
        art.AddPicture(259, SolidPicture(500, 160, 0x2104));
        art.AddCursor(110, 1, 0, 0, 1, {SolidPicture(8, 8, 0xFFFF)});
        // Pictures 0 to 4 each have a colour of their own, so one pixel of a field tells which
        // picture it shows. The sixth is a narrow 2 x 16 strip.
        art.AddWidget("NPTF", 201,
                      {{0, SolidPicture(422, 27, kFieldDisabled)}, {1, SolidPicture(422, 27, kFieldNormal)},
                       {2, SolidPicture(422, 27, kFieldFocused)}, {3, SolidPicture(422, 27, kFieldPushed)},
                       {4, SolidPicture(422, 27, kFieldSelected)}, {5, SolidPicture(2, 16, 0xFFFF)}});
        std::string error;
        ASSERT_TRUE(art.WriteTo("data/interface/default.res", &error)) << error;

        // The table ends at index 126. It has no string 193, so the progress line keeps its
        // built-in word "Level", which the pixel positions in the slot test count on.
        std::vector<std::u16string> strings(127, u"x");
        strings[9] = u"choose";
        strings[10] = u"new";
        strings[11] = u"rename";
        strings[12] = u"delete";
        strings[107] = u"players";
        strings[124] = u"delete it";
        strings[125] = u"yes";
        strings[126] = u"no";
        ResourceWriter texts;
        texts.AddStrings(202, strings);
        ASSERT_TRUE(texts.WriteTo("data/interface/texts.res", &error)) << error;

        // Characters are 6 pixels wide, and the tests find single characters on the screen by that
        // width. The macro is needed because a fatal failure inside a helper would otherwise not
        // stop this function.
        ASSERT_NO_FATAL_FAILURE(
            WriteBlockFonts(u" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-", 12, 6,
                            {{"buttons_0", kButtonDisabledInk}, {"buttons_1", kButtonInk}, {"buttons_2", kButtonInk},
                             {"buttons_3", kButtonInk}, {"entries_1", kEntryInk}, {"entries_0", kEntryDisabledInk},
                             {"title", 0xFFFF}}));
    }

    // An archive of these profiles with `active` chosen, loaded into the
    // game's profile manager.
    void UseProfiles(const std::vector<ProfileSpec>& specs, int32_t active) {
        ProfileArchive archive;
        for (const ProfileSpec& spec : specs) {
            ProfileRecord record;
            // Numbers are handed out in rising order from the archive's own counter, which leaves
            // the counter past the last one used.
            record.number = archive.nextProfileNumber++;
            record.name = ProfileRecord::Units(spec.name);
            record.levelReached = spec.levelReached;
            archive.profiles.push_back(record);
        }
        // An index into the list above, not a profile number.
        archive.active = active;
        ASSERT_TRUE(WriteFileBytes(mPrefPath + "Profiles", archive.Build()));
        ASSERT_TRUE(KRPlayerProfileManager::mInstance.Load());
    }
    Bytes ArchiveBytes() {
        Bytes bytes;
        ReadFileBytes(mPrefPath + "Profiles", bytes);
        return bytes;
    }

    // Runs the screen on `script`, then a quit request.
    bool Run(const Script& script) {
        // Events and the quit flag left by an earlier run would end or disturb this one, so both
        // are cleared before the steps are set.
        Drain();
        zarsdlfw_quit = 0;
        Driver::Reset();
        Driver::steps = script;
        // Has to equal the driver's pointer after Reset, or the relative moves would end beside
        // their targets.
        QLThreadedInput::mpointPosition = kRest;
        // The result is the menu's own: true when a profile was chosen, false when the quit
        // request closed the screen. If the menu ends early, the remaining steps are not played.
        return RunModal([this] { return mMenu->DisplayPlayerMenu(); });
    }
    // A step that keeps the screen as it is shown now.
    void Snapshot(Script& s) {
        // The copy is made when the step runs, so its place in the script decides what it shows.
        s.push_back([this] { mShot = Screen(); });
    }
    // Pixels lie row by row: the point 215, 235 is entry 235 x 1024 + 215 = 240855. Without a
    // snapshot the result is 0, so tests first assert that mShot is filled. Points have to lie
    // within the screen.
    uint16_t Shot(float x, float y) const {
        return mShot.empty() ? 0 : mShot[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }
    // One pixel of the exact colour is enough. For the New button with halves 70 and 14 it looks
    // at x 665 to 804 and y 450 to 477.
    bool BoxHolds(QLGeoPoint2D centre, float halfWidth, float halfHeight, uint16_t colour) const {
        for (float y = centre.y - halfHeight; y < centre.y + halfHeight; ++y)
            for (float x = centre.x - halfWidth; x < centre.x + halfWidth; ++x)
                if (Shot(x, y) == colour) return true;
        return false;
    }

    // The archive as the next start of the game reads it.
    struct Stored {
        std::vector<std::wstring> names;
        int active = -1;
    };
    static Stored ReadBack() {
        // A fresh manager sees only what was saved. The shared instance would also show changes
        // that never reached the archive.
        KRPlayerProfileManager manager;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is
        // recorded and the function goes on.
        EXPECT_TRUE(manager.Load());
        Stored stored;
        for (unsigned i = 0; i < manager.GetProfileCount(); ++i)
            stored.names.push_back(manager.GetProfile(i)->GetName());
        stored.active = manager.GetPlayerProfileIndex(manager.GetActiveProfile());
        return stored;
    }

    std::vector<uint16_t> mShot;
};

TEST_F(PlayerMenuTest, SlotsShowTheProfilesAndTheNewButtonFollowsTheCount) {
    struct Case {
        size_t profiles;
        bool newDisabled;
    };
    // Three profiles leave free slots and New stays enabled; ten fill the list and disable it.
    for (const Case c : {Case{3, false}, Case{10, true}}) {
        SCOPED_TRACE(c.profiles);
        std::vector<ProfileSpec> specs;
        for (size_t i = 0; i < c.profiles; ++i) specs.push_back({std::string(1, static_cast<char>('a' + i))});
        specs[1].levelReached = 3;  // the campaign's three episodes are done
        UseProfiles(specs, 0);
        ASSERT_EQ(KRPlayerProfileManager::mInstance.GetProfileCount(), c.profiles);
        const Bytes before = ArchiveBytes();
        // Without this the second case could pass on the picture of the first.
        mShot.clear();

        Script script;
        Wait(script, 3);
        Snapshot(script);
        Click(script, ButtonCentre(kNew));  // refused while disabled
        Wait(script, 3);
        EXPECT_FALSE(Run(script)) << "closing the window";
        ASSERT_FALSE(mShot.empty());

        for (int slot = 0; slot < 10; ++slot) {
            // Three pixels inside the field's left edge and left of the name, which starts 13
            // pixels in, so the field's own colour is read and not ink.
            const QLGeoPoint2D corner(kOffsetX + 23, kOffsetY + 155 + 32.0f * slot);
            const uint16_t look = Shot(corner.x, corner.y);
            // The active profile's field comes up selected.
            const uint16_t expected = slot == 0                                  ? kFieldPushed
                                      : static_cast<size_t>(slot) < c.profiles ? kFieldNormal
                                                                                 : kFieldDisabled;
            EXPECT_EQ(look, expected) << "slot " << slot;
        }
        EXPECT_EQ(Shot(kOffsetX + 20 + 13, kOffsetY + 165), kEntryInk) << "slot 0 shows its name";
        // "Level 1 - 0 min" ends at the text box's right edge; its "1" lies
        // where the shorter "0 min" of a finished campaign leaves the field bare.
        const float digit = kOffsetX + 442 - 13 - 90 + 39;
        EXPECT_EQ(Shot(digit, kOffsetY + 165), kEntryInk) << "slot 0: level line";
        EXPECT_NE(Shot(digit, kOffsetY + 165 + 32), kEntryInk) << "slot 1: minutes only";
        // 39 + 36 = 75 is the middle of the "m". The shorter "0 min" takes the last 30 pixels,
        // from 60 to 90, so this point is inked in both forms of the line.
        EXPECT_EQ(Shot(digit + 36, kOffsetY + 165 + 32), kEntryInk) << "slot 1: its minutes";

        EXPECT_EQ(BoxHolds(ButtonCentre(kNew), 70, 14, kButtonDisabledInk), c.newDisabled);
        EXPECT_EQ(BoxHolds(ButtonCentre(kNew), 70, 14, kButtonInk), !c.newDisabled);
        // The click on New came after the snapshot. It adds a profile in the first case and is
        // refused in the second.
        EXPECT_EQ(KRPlayerProfileManager::mInstance.GetProfileCount(), c.profiles + (c.newDisabled ? 0 : 1));
        if (c.newDisabled) {
            EXPECT_EQ(ArchiveBytes(), before) << "nothing chosen, nothing written";
        }
    }
}

// The progress line's word for "Level" is the interface's string 193, so a
// translated table writes it in the player's language: a long word pushes
// the right-aligned line's start well left of where "Level 1 - 0 min" starts.
TEST_F(PlayerMenuTest, TheProgressLineTakesItsLevelWordFromTheStrings) {
    // 194 entries make 193 the last valid index.
    std::vector<std::u16string> strings(194, u"x");
    strings[9] = u"choose";
    strings[193] = u"niveauniveauniveau";
    ResourceWriter texts;
    texts.AddStrings(202, strings);
    std::string error;
    ASSERT_TRUE(texts.WriteTo("data/interface/texts.res", &error)) << error;
    // A new manager replaces the one that had attached the old table. The global pointer is then
    // set again and the menu rebuilt, as in SetUp.
    mResources.emplace();
    ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\default.res"));
    ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\Texts.res"));
    QLThreadedInput::mpResourceManager = &*mResources;
    MakeMenu();
    UseProfiles({{"a"}}, 0);
    mShot.clear();
    Script script;
    Wait(script, 3);
    Snapshot(script);
    EXPECT_FALSE(Run(script)) << "closing the window";
    ASSERT_FALSE(mShot.empty());
    // "Level 1 - 0 min" takes the last 90 pixels of the text box.
    const float right = kOffsetX + 442 - 13;
    bool inked = false;
    // The word has 18 letters and " 1 - 0 min" adds 10, so the line is 28 x 6 = 168 pixels long.
    // The search covers 170 to 100 pixels before the right edge, which a line starting with
    // "Level" cannot reach.
    for (float x = right - 170; x < right - 100; ++x)
        for (float y = kOffsetY + 160; y < kOffsetY + 171; ++y) inked = inked || Shot(x, y) == kEntryInk;
    EXPECT_TRUE(inked) << "the line starts with the table's word";
}

TEST_F(PlayerMenuTest, ANewProfileIsNamedInPlace) {
    struct Case {
        const char* what;
        std::function<void(Script&)> keys;
        std::wstring name;
        bool result;
    };
    // Spaces are trimmed at both ends but kept inside a name, and the 22nd letter is not taken. A
    // name of spaces only, or Escape, leaves the new profile in the list under a default name.
    // Escape does not close the menu, so the quit request does, and the result is false.
    const Case cases[] = {
        {"trimmed", [](Script& s) { Type(s, "  ann lee  "); Key(s, SDL_SCANCODE_RETURN); }, L"ann lee", true},
        {"21 of 22 letters",
         [](Script& s) { Type(s, "abcdefghijklmnopqrstuv"); Key(s, SDL_SCANCODE_RETURN); },
         L"abcdefghijklmnopqrstu", true},
        {"return with the pointer on another profile",
         [](Script& s) {
             Type(s, "kim");
             // The pointer now rests on slot 0, yet Return has to finish the name being typed in
             // slot 3.
             MoveTo(s, FieldCentre(0));
             Key(s, SDL_SCANCODE_RETURN);
         },
         L"kim", true},
        {"spaces only", [](Script& s) { Type(s, "   "); Key(s, SDL_SCANCODE_RETURN); }, L"Cade Brannock", true},
        {"escape, then the window closes", [](Script& s) { Type(s, "zed"); Key(s, SDL_SCANCODE_ESCAPE); },
         L"Cade Brannock", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slot 1 is active beforehand, so an active index of 3 afterwards can only come from the
        // new profile.
        UseProfiles({{"mara"}, {"bob"}, {"tom"}}, 1);
        Script script;
        Wait(script, 2);
        Click(script, ButtonCentre(kNew));
        MoveTo(script, kRest);
        c.keys(script);
        Wait(script, 3);
        EXPECT_EQ(Run(script), c.result);
        const Stored stored = ReadBack();
        // Fatal, because the next check reads names[3].
        ASSERT_EQ(stored.names.size(), 4u);
        EXPECT_EQ(stored.names[3], c.name);
        EXPECT_EQ(stored.active, 3) << "the named profile is active in the archive";
        // A new profile starts with the resolution in use, the one SetUp switched to.
        EXPECT_EQ(KRPlayerProfileManager::mInstance.GetProfile(3)->mGraphicConfig.mvectorResolution,
                  QLGeoVector2D(kWidth, kHeight));
    }
}

TEST_F(PlayerMenuTest, AProfileIsChosenRenamedOrDeleted) {
    struct Case {
        const char* what;
        std::function<void(Script&)> actions;
        std::vector<std::wstring> names;
        int active;
    };
    // Renaming keeps the old text and adds to it, so "bob" and "by" give "bobby". The double click
    // and the Return after a rename close the menu by themselves, while after the confirmation box
    // the Choose button is needed. Deleting slot 1 moves "tom" up to index 1, and the active index
    // becomes 0.
    const Case cases[] = {
        {"choose keeps the selected slot", [](Script& s) { Click(s, ButtonCentre(kChoose)); },
         {L"mara", L"bob", L"tom"}, 1},
        {"double click",
         [](Script& s) {
             Click(s, FieldCentre(2));
             // A second press and release at the same point, with no move between, turns the click
             // into a double click.
             s.push_back([] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)); });
             s.push_back([] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)); });
         },
         {L"mara", L"bob", L"tom"}, 2},
        {"rename",
         [](Script& s) {
             Click(s, ButtonCentre(kRename));
             Type(s, "by");
             Key(s, SDL_SCANCODE_RETURN);
         },
         {L"mara", L"bobby", L"tom"}, 1},
        {"delete confirmed: slot 0 takes over",
         [](Script& s) {
             Click(s, ButtonCentre(kDelete));
             Answer(s, 0);
             Click(s, ButtonCentre(kChoose));
         },
         {L"mara", L"tom"}, 0},
        {"delete refused",
         [](Script& s) {
             Click(s, ButtonCentre(kDelete));
             Answer(s, 1);
             Click(s, ButtonCentre(kChoose));
         },
         {L"mara", L"bob", L"tom"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseProfiles({{"mara"}, {"bob"}, {"tom"}}, 1);
        Script script;
        Wait(script, 2);
        // Only adds steps to the script; they are played later, inside Run.
        c.actions(script);
        Wait(script, 3);
        // True shows that each case ended the menu by itself, before the quit request at the end
        // of the script.
        EXPECT_TRUE(Run(script));
        const Stored stored = ReadBack();
        EXPECT_EQ(stored.names, c.names);
        EXPECT_EQ(stored.active, c.active);
    }
}

TEST_F(PlayerMenuTest, TheFieldRulesPickTheFirstActiveAndTheEditedField) {
    // The fields are never created or shown: the two lookups are tested on mulState and mbEnabled
    // alone.
    KRWidgetInputField<QLUIRendererInputField> fields[10];
    // 0xFFFF means that no field qualifies.
    EXPECT_EQ(mMenu->GetActiveProfile(fields, 10), 0xFFFF);
    EXPECT_EQ(mMenu->GetEditProfile(fields), 0xFFFF);
    // Pointed at, selected, pressed and editing count; pushed (3) does not.
    struct Case {
        uint32_t state;
        bool active;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, false},
                         Case{12, false}, Case{13, true}, Case{14, false}}) {
        fields[4].mulState = c.state;
        EXPECT_EQ(mMenu->GetActiveProfile(fields, 10), c.active ? 4 : 0xFFFF) << c.state;
        // A count of 4 covers indexes 0 to 3, so field 4 is not looked at whatever its state.
        EXPECT_EQ(mMenu->GetActiveProfile(fields, 4), 0xFFFF) << "beyond the count";
    }
    fields[4].mulState = 13;
    fields[4].mbEnabled = false;
    EXPECT_EQ(mMenu->GetActiveProfile(fields, 10), 0xFFFF) << "a free slot is never active";
    EXPECT_EQ(mMenu->GetEditProfile(fields), 4) << "editing whatever the enabled flag";
    // Field 4 is still in the editing state but disabled, so the search passes over it and finds
    // field 7.
    fields[7].mulState = 2;
    EXPECT_EQ(mMenu->GetActiveProfile(fields, 10), 7);
}

}  // namespace
