// Resource files and the resource manager: every record kind, deferral,
// dismissal and recovery, reference counts, and damaged files.
#include "LogCapture.h"
#include "engine/QLResourceManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "DrawTestSupport.h"
#include "engine/QLFile.h"
#include "ResourceDescription.h"
#include "ResourceWriter.h"

namespace {

// Sixteen-bit pixels with five bits of red, six of green and five of blue. The description test
// relies on this: its colour FF0000 has to come out equal to 0xF800.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;

using RM = QLResourceManager;

// One flat colour lets IsSolid compare a whole surface without a stored reference picture.
PictureSixteenWriter Plain(uint16_t width, uint16_t height, uint16_t colour) {
    PictureSixteenWriter picture(width, height);
    std::fill(picture.Pixels().begin(), picture.Pixels().end(), colour);
    return picture;
}


// Gives each test its own working folder and a manager built after that folder is in place. The
// helpers go through the manager's public calls and then look into its maps and those of the draw
// manager, so a test can check both the answer and what was left behind.
class ResourceTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        namespace fs = std::filesystem;
        std::random_device seed;
        // The random suffix keeps two runs on one machine from writing into the same folder.
        mFolder = fs::temp_directory_path() / ("vardello-resources-" + std::to_string(seed()));
        fs::create_directories(mFolder);
        // Data paths are relative to the working folder.
        mPrevious = fs::current_path();
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");
        mResources.emplace();
    }
    void TearDown() override {
        // The order matters. The manager goes first because its resource files may read through an
        // archive's handle, then the archives close. The working folder is left before it is
        // removed, since some systems refuse to delete the current folder.
        mResources.reset();
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        std::filesystem::current_path(mPrevious);
        // With an error code remove_all does not throw for a failed delete, so a leftover folder
        // cannot fail the test.
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
        DrawTest::TearDown();
    }

    // A failed build is reported, but the function still returns whatever bytes it has, since it
    // must give a value back.
    static Bytes Build(const ResourceWriter& writer) {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, &error)) << error;
        return bytes;
    }
    // ASSERT_TRUE needs a function returning void. A failure here ends Put alone; the calling test
    // is marked failed but runs on.
    static void Put(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteFileBytes(path, bytes)); }
    // The name is the same each time, so a second call in one test replaces the file the first one
    // wrote.
    bool Attach(const ResourceWriter& writer, RM& resources) {
        Put("ui.res", Build(writer));
        return resources.AttachResourceFile("ui.res");
    }
    bool Attach(const ResourceWriter& writer) { return Attach(writer, *mResources); }

    // Answers 0 when the manager leaves the variable alone, and IsSolid rejects 0, so a failed
    // lookup cannot pass as a picture.
    uint32_t Surface(uint32_t id, uint32_t index = 0) {
        uint32_t surface = 0;
        EXPECT_TRUE(mResources->GetSurfaceForResource(id, index, surface)) << id;
        return surface;
    }
    // The enum argument selects the widget overload of GetSurfaceForResource. The variable starts
    // at 77 so that a 0 coming back proves the manager wrote it, and the call must succeed even
    // for a state without a picture.
    uint32_t State(uint32_t id, QLResourceWidgetID state) {
        uint32_t surface = 77;
        EXPECT_TRUE(mResources->GetSurfaceForResource(id, state, surface)) << id;
        return surface;
    }
    // The size is checked before the pixels are read, and surface 0 stops the test at once.
    // Widening width to size_t keeps the product from being computed in a narrower type.
    bool IsSolid(uint32_t surface, uint16_t width, uint16_t height, uint16_t colour) {
        return surface != 0 && mManager.GetWidth(surface) == width && mManager.GetHeight(surface) == height &&
               Read(surface) == std::vector<uint16_t>(size_t{width} * height, colour);
    }

    // Every surface the draw manager holds must be in one of the sets: a
    // refused record leaves none behind.
    ::testing::AssertionResult NoStraySurfaces(const RM& resources) {
        // Surfaces numbered 0 and 1 are left out of the count; a resource's surfaces are expected
        // from 2 up.
        size_t held = 0;
        for (const auto& [number, info] : mManager.mmapSurfaces) held += number >= 2 ? 1 : 0;
        size_t listed = 0;
        // A 0 in a set marks a widget state without a picture and has no surface behind it, so it
        // is not counted.
        for (const auto& [id, set] : resources.mmapSurfaces)
            for (uint32_t surface : set) listed += surface != 0 ? 1 : 0;
        if (held == listed) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << held << " surfaces held, " << listed << " in resource sets";
    }
    // The damaged-file tests build one manager after another over the same draw manager. Emptying
    // the sets here lets the next round's count start without surfaces from the round before.
    void DeleteSetSurfaces(const RM& resources) {
        for (const auto& [id, set] : resources.mmapSurfaces)
            for (uint32_t surface : set)
                if (surface != 0) mManager.DeleteSurface(surface);
    }

    std::filesystem::path mFolder;
    std::filesystem::path mPrevious;
    // Optional so that SetUp can build it once the folder is current, and so that TearDown or a
    // test can destroy it before the archives close.
    std::optional<RM> mResources;
    LogCapture mLog;
};

// ---------------------------------------------------------------- record kinds

TEST_F(ResourceTest, AttachTurnsEveryKindIntoItsTable) {
    ResourceWriter writer;
    writer.AddPicture(100, Plain(6, 4, kRed));
    writer.AddCollection(101, {Plain(2, 2, kGreen), Plain(3, 1, kBlue)});
    writer.AddWidget("BTTN", 102, {{0, Plain(5, 5, kWhite)}, {2, Plain(5, 5, kRed)}}, ResourceWriter::kFlagDepth2);
    // After the id come the flags, the hot spot's x and y, and the frame length, as the mouse
    // getters below confirm: 2, then 3 and 4, then 6.
    writer.AddCursor(110, 2, 3, 4, 6, {Plain(8, 8, kRed), Plain(8, 8, kGreen)});
    writer.AddStrings(202, {u"Hello", u"\U0001D11E"});
    writer.AddSamples(300, {"fx_001.wav"});
    ASSERT_TRUE(Attach(writer));
    EXPECT_EQ(mResources->mlistFiles.Count(), 1);
    EXPECT_EQ(mResources->mmapReferences.size(), 6u);
    EXPECT_EQ(mResources->mmapFileEntries.at(101).mulKind, RM::kTagCollection);
    // The header takes 12 bytes for magic, version and record count. The first record's tag and id
    // take 4 bytes each, so its stored position is 12 + 8 = 20, which is where a reload starts.
    EXPECT_EQ(mResources->mmapFileEntries.at(100).mulPosition, 20u) << "just after the first record's id";

    EXPECT_TRUE(IsSolid(Surface(100), 6, 4, kRed));
    float width = 0, height = 0;
    ASSERT_TRUE(mResources->GetDimension(100, width, height));
    EXPECT_EQ(width, 6.0f);
    EXPECT_EQ(height, 4.0f);
    PlainPoint size{};
    // A collection answers with the size of its first picture: 2 wide, although the second one is
    // 3 wide.
    ASSERT_TRUE(mResources->GetDimension(101, size));
    EXPECT_EQ(size.x, 2.0f);

    EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(101), 2u);
    EXPECT_TRUE(IsSolid(Surface(101, 1), 3, 1, kBlue));

    // State mask 5: states 0 and 2 hold pictures, the others 0.
    EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(102), 4u);
    EXPECT_TRUE(IsSolid(State(102, QLResourceWidgetIDDisabled), 5, 5, kWhite));
    EXPECT_TRUE(IsSolid(State(102, QLResourceWidgetIDFocused), 5, 5, kRed));
    // A state without a picture is not an error: the call succeeds with surface 0. The same holds
    // for None and for the out-of-range value -1, whereas a picture index past the end of a
    // collection is refused.
    for (QLResourceWidgetID state : {QLResourceWidgetIDNormal, QLResourceWidgetIDPushed, QLResourceWidgetIDSelected,
                                     QLResourceWidgetIDNone, static_cast<QLResourceWidgetID>(-1)})
        EXPECT_EQ(State(102, state), 0u) << state;

    EXPECT_EQ(mResources->GetFlagsForMouse(110), 2);
    EXPECT_EQ(mResources->GetFrameLengthForMouse(110), 6);
    EXPECT_EQ(mResources->GetHotSpotForMouse(110).x, 3.0f);
    EXPECT_EQ(mResources->GetHotSpotForMouse(110).y, 4.0f);
    EXPECT_TRUE(IsSolid(Surface(110, 1), 8, 8, kGreen));

    std::wstring text;
    EXPECT_EQ(mResources->GetNumberOfStringOfCollection(202), 2);
    ASSERT_TRUE(mResources->GetStringForResource(202, 0, text));
    EXPECT_EQ(text, L"Hello");
    ASSERT_TRUE(mResources->GetStringForResource(202, 1, text));
    // U+1D11E lies beyond the first 65536 code points, so the file stores it as the pair D834
    // DD1E. The pair is not joined, even where wchar_t could hold the whole code point.
    EXPECT_EQ(text, (std::wstring{wchar_t(0xD834), wchar_t(0xDD1E)})) << "units are widened one by one";
    std::string name;
    EXPECT_EQ(mResources->GetNumberOfSampleOfCollection(300), 1);
    ASSERT_TRUE(mResources->GetSampleForResource(300, 0, name));
    EXPECT_EQ(name, "fx_001.wav");
    EXPECT_EQ(mLog.Count("ERROR"), 0u);
    EXPECT_TRUE(NoStraySurfaces(*mResources));
}

TEST_F(ResourceTest, DeferredPictureIsMadeOnFirstUseAndAgainAfterDismissal) {
    ResourceWriter writer;
    writer.AddPicture(100, Plain(4, 4, kRed), ResourceWriter::kFlagDeferred);
    writer.AddPicture(0, Plain(2, 2, kBlue), ResourceWriter::kFlagDeferred);
    ASSERT_TRUE(Attach(writer));
    // Attaching a deferred record registers its place in the file but makes no entry in the
    // surface map.
    EXPECT_EQ(mResources->mmapSurfaces.count(100), 0u);
    EXPECT_TRUE(NoStraySurfaces(*mResources)) << "no surface before the first use";

    const uint32_t first = Surface(100);
    EXPECT_TRUE(IsSolid(first, 4, 4, kRed));
    EXPECT_EQ(Surface(100), first) << "held until dismissed";

    // Dismissal drops the set and its surface but not the file entry, so the next request can read
    // the record again.
    mResources->DismissResource(100);
    EXPECT_EQ(mResources->mmapSurfaces.count(100), 0u);
    EXPECT_EQ(mManager.FindSurface(first), nullptr) << "the surface is freed";

    const uint32_t second = Surface(100);
    // The reload gets a new surface number, so a number kept from before a dismissal must not be
    // used again.
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsSolid(second, 4, 4, kRed));

    // A resource numbered 0 reloads like any other.
    EXPECT_TRUE(IsSolid(Surface(0), 2, 2, kBlue));
    EXPECT_TRUE(NoStraySurfaces(*mResources));
}

TEST_F(ResourceTest, DismissFreesPicturesCollectionsButtonsTogglesAndInputFieldsOnly) {
    // All records share one picture stream, so the tag alone decides whether dismissal frees
    // anything.
    struct Case {
        const char* tag;
        bool freed;
    } cases[] = {{"PIC ", true},  {"PICC", true},  {"BTTN", true},  {"TOGL", true},
                 {"NPTF", true},  {"SLID", false}, {"RDO ", false}, {"CUR ", false}};
    Bytes stream;
    ASSERT_TRUE(Plain(3, 3, kGreen).Build(PictureSixteenWriter::kRaw, stream));
    ResourceWriter writer;
    uint32_t id = 1;
    for (const Case& c : cases) {
        // A cursor record also carries flags, hot spot and frame length, so it needs a different
        // writer call from the other kinds.
        if (std::string(c.tag) == "CUR ")
            writer.AddCursorStreams(id++, 0, 0, 0, 1, {stream});
        else
            ASSERT_TRUE(writer.AddPictureStreams(c.tag, id++, 0, 1, {stream}));
    }
    ASSERT_TRUE(Attach(writer));
    id = 1;
    for (const Case& c : cases) {
        // Asking for the surface first makes sure there is one to lose; the kinds that are not
        // freed must still hold it afterwards.
        const uint32_t surface = Surface(id);
        mResources->DismissResource(id);
        EXPECT_EQ(mResources->mmapSurfaces.count(id), c.freed ? 0u : 1u) << c.tag;
        EXPECT_EQ(mManager.FindSurface(surface) == nullptr, c.freed) << c.tag;
        ++id;
    }
    mResources->DismissResource(999);
    EXPECT_EQ(mLog.Count("Asking to dismiss a resource with unknown id 999"), 1u);
    EXPECT_TRUE(NoStraySurfaces(*mResources));
}

// ---------------------------------------------------------------- tables

TEST_F(ResourceTest, LongStringsAndNamesAreCutAndTheNextOneReadsOn) {
    // The limit is 4096 units, which is 8 KB at two bytes each. A string of 4097 loses its last
    // unit, and the reader must still step over that unit or the strings after it would be read
    // from the wrong place. The explicit length 5 is needed because the literal would otherwise
    // end at its inner zero.
    ResourceWriter writer;
    writer.AddStrings(202, {std::u16string(4096, u'a'), std::u16string(4097, u'b'), std::u16string(u"ab\0cd", 5),
                            u"next"});
    // Names follow the same rule with one-byte characters: 4096 are kept, and the 4097th is
    // dropped and stepped over.
    writer.AddSamples(300, {std::string(4096, 'x'), std::string(4097, 'y'), std::string("nm\0e", 4), "last"});
    ASSERT_TRUE(Attach(writer));

    std::vector<std::wstring> strings(4);
    for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(mResources->GetStringForResource(202, i, strings[i]));
    EXPECT_EQ(strings[0], std::wstring(4096, L'a')) << "4096 units are kept whole";
    EXPECT_EQ(strings[1], std::wstring(4096, L'b'));
    EXPECT_EQ(strings[2], L"ab") << "a zero unit ends the string";
    EXPECT_EQ(strings[3], L"next");
    // One message although two strings are long, because the one of exactly 4096 units is not cut.
    EXPECT_EQ(mLog.Count("String size is greater than 8kb, truncating"), 1u);

    std::vector<std::string> names(4);
    for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(mResources->GetSampleForResource(300, i, names[i]));
    EXPECT_EQ(names[0], std::string(4096, 'x'));
    EXPECT_EQ(names[1], std::string(4096, 'y'));
    EXPECT_EQ(names[2], "nm");
    EXPECT_EQ(names[3], "last");
    EXPECT_EQ(mLog.Count("String size is greater than 4kb, truncating"), 1u);
}

TEST_F(ResourceTest, OutOfRangeIndicesAndUnknownIdsAreRefused) {
    ResourceWriter writer;
    writer.AddCollection(101, {Plain(2, 2, kGreen), Plain(2, 2, kBlue)});
    writer.AddStrings(202, {u"only"});
    writer.AddSamples(300, {"only.wav"});
    ASSERT_TRUE(Attach(writer));

    // The 77 shows that a refused surface request writes 0, while refused string and name requests
    // leave their destination as it was.
    uint32_t surface = 77;
    EXPECT_FALSE(mResources->GetSurfaceForResource(101, 2u, surface));
    EXPECT_EQ(surface, 0u);
    EXPECT_EQ(mLog.Count("Resource 101 holds 2 pictures: picture 2 refused"), 1u);
    std::wstring text = L"kept";
    EXPECT_FALSE(mResources->GetStringForResource(202, 1, text));
    // The largest index is tried because adding one to it would wrap round to 0 and could slip
    // past a range check written that way.
    EXPECT_FALSE(mResources->GetStringForResource(202, 0xFFFFFFFF, text));
    EXPECT_EQ(text, L"kept");
    std::string name = "kept";
    EXPECT_FALSE(mResources->GetSampleForResource(300, 1, name));
    EXPECT_EQ(name, "kept");

    // From here the log holds nothing but unknown ids: four requests for 999 and one for 998 must
    // give two lines in all.
    mLog.Clear();
    EXPECT_FALSE(mResources->GetSurfaceForResource(999, 0u, surface));
    EXPECT_EQ(mResources->GetNumberOfStringOfCollection(999), 0);
    EXPECT_EQ(mResources->GetFlagsForMouse(999), 0);
    EXPECT_EQ(mResources->GetHotSpotForMouse(999).x, 0.0f);
    EXPECT_EQ(mResources->GetNumberOfStringOfCollection(998), 0);
    // Once for each id, however often it is asked for.
    EXPECT_EQ(mLog.Count("Asking to recover a resource with unknown id 999: no resource file attached holds it"), 1u);
    EXPECT_EQ(mLog.Count("Asking to recover a resource with unknown id 998"), 1u);
    EXPECT_EQ(mLog.Size(), 2u);

    // Asked of the wrong kind, a resource is read again and still answers
    // nothing; its surfaces are made anew, none left behind.
    EXPECT_FALSE(mResources->GetStringForResource(101, 0, text));
    EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(202), 0u);
    EXPECT_TRUE(NoStraySurfaces(*mResources));
}

// Behind a translation, the untranslated file's strings stand in for the
// entries and tables the translation leaves empty or lacks; without one,
// nothing stands behind; a file of other records cannot.
TEST_F(ResourceTest, TheUntranslatedStringsStandBehindATranslation) {
    ResourceWriter own;
    own.AddStrings(7, {u"Play", u"Quit", u"Load"});
    own.AddStrings(8, {u"Only in English"});
    Put("ui.res", Build(own));
    ResourceWriter translated;
    translated.AddStrings(7, {u"Jouer", u""});
    std::filesystem::create_directories("tr");
    Put("tr/ui.res", Build(translated));
    // The translation folder is put first in the search, so the plain name ui.res opens the
    // translated file. Marking that folder is what lets the fallback pass it over and reach the
    // untranslated file under the same name.
    QLFile::mvectorAlternatePath.clear();
    QLFile::AddAlternatePath("tr/");
    QLFile::MarkTranslationPath("tr/");
    QLFile::AddAlternatePath("");

    ASSERT_TRUE(mResources->AttachResourceFile("ui.res"));
    ASSERT_TRUE(mResources->AttachFallbackStrings("ui.res"));
    struct Case {
        uint32_t table, index;
        const wchar_t* text;
    };
    // The four cases are a translated entry, one left empty (Quit), one past the end of the
    // translated table (Load) and a table the translation lacks (8).
    for (const Case& c : {Case{7, 0, L"Jouer"}, Case{7, 1, L"Quit"}, Case{7, 2, L"Load"}, Case{8, 0, L"Only in English"}}) {
        std::wstring text;
        EXPECT_TRUE(mResources->GetStringForResource(c.table, c.index, text)) << c.table << "/" << c.index;
        EXPECT_EQ(text, c.text) << c.table << "/" << c.index;
    }
    // The count spans both tables: the translation has 2 entries and the untranslated one 3, so
    // the answer is 3 and a loop up to it reaches Load.
    EXPECT_EQ(mResources->GetNumberOfStringOfCollection(7), 3);
    EXPECT_EQ(mResources->GetNumberOfStringOfCollection(8), 1);
    std::wstring text = L"kept";
    EXPECT_FALSE(mResources->GetStringForResource(7, 3, text)) << "past both tables";
    EXPECT_EQ(text, L"kept");

    // The game's own language: the file is the untranslated one already.
    RM plain;
    // With no translation folder in the search the fallback call still succeeds and leaves its map
    // empty, so callers need not ask first which language is in use.
    QLFile::mvectorAlternatePath = {""};
    ASSERT_TRUE(plain.AttachResourceFile("ui.res"));
    EXPECT_TRUE(plain.AttachFallbackStrings("ui.res"));
    EXPECT_TRUE(plain.mmapFallbackStrings.empty());

    // Only string tables stand behind a translation.
    ResourceWriter pictures;
    // The string table stands before the picture, so the reader has met a valid table by the time
    // it refuses the file. The fallback map must be empty all the same: a refused file contributes
    // nothing.
    pictures.AddStrings(7, {u"Play"});
    pictures.AddPicture(9, Plain(2, 2, kRed));
    Put("ui.res", Build(pictures));
    QLFile::mvectorAlternatePath = {"tr/", ""};
    RM refused;
    mLog.Clear();
    EXPECT_FALSE(refused.AttachFallbackStrings("ui.res"));
    EXPECT_TRUE(refused.mmapFallbackStrings.empty());
    EXPECT_EQ(mLog.Count("only string tables"), 1u) << testing::PrintToString(mLog.Lines());

    // A file cut inside its header says where it ran out.
    Put("ui.res", Bytes{'S', 'R', 'E', 'S', 0, 1, 0, 0, 1, 0});
    // The ten bytes are the magic, version 256 in little-endian order (0, 1, 0, 0) and two of the
    // four count bytes. The fallback reader asks for the 12-byte header in one go, hence 12 wanted
    // and 10 left.
    RM cut;
    mLog.Clear();
    EXPECT_FALSE(cut.AttachFallbackStrings("ui.res"));
    EXPECT_EQ(mLog.Count("ui.res, header, offset 0: 12 bytes wanted, 10 left"), 1u)
        << testing::PrintToString(mLog.Lines());
    // The list of translation folders is static and TearDown does not clear it, so it is emptied
    // here to keep the mark out of later tests.
    QLFile::mvectorTranslationPath.clear();
}

TEST_F(ResourceTest, ReleasingTheLastReferenceDismisses) {
    ResourceWriter writer;
    writer.AddPicture(100, Plain(2, 2, kRed));
    ASSERT_TRUE(Attach(writer));
    EXPECT_FALSE(mResources->AddReference(5));
    EXPECT_FALSE(mResources->ReleaseReference(5));
    EXPECT_EQ(mLog.Count("Unable to add a reference to a non existing resource"), 1u);
    EXPECT_EQ(mLog.Count("Unable to remove a reference to a non existing resource"), 1u);

    // Attaching alone leaves the count at 0. A release at 0 is refused rather than wrapping the
    // unsigned count, and it does not dismiss the resource.
    EXPECT_FALSE(mResources->ReleaseReference(100));
    EXPECT_EQ(mLog.Count("Coherence problem with the reference count"), 1u);
    EXPECT_EQ(mResources->mmapReferences.at(100), 0u);
    EXPECT_EQ(mResources->mmapSurfaces.count(100), 1u) << "nothing changes";

    // The count goes from 0 to 2, then to 1 with the picture still held, then to 0, where the
    // picture is dismissed.
    EXPECT_TRUE(mResources->AddReference(100));
    EXPECT_TRUE(mResources->AddReference(100));
    EXPECT_TRUE(mResources->ReleaseReference(100));
    EXPECT_EQ(mResources->mmapSurfaces.count(100), 1u);
    EXPECT_TRUE(mResources->ReleaseReference(100));
    EXPECT_EQ(mResources->mmapSurfaces.count(100), 0u) << "the last release dismisses";
}

TEST_F(ResourceTest, RepeatedIdKeepsTheFirstRecord) {
    ResourceWriter writer;
    writer.AddPicture(100, Plain(2, 2, kRed));
    writer.AddPicture(100, Plain(2, 2, kGreen));
    writer.AddStrings(202, {u"first"});
    writer.AddStrings(202, {u"second"});
    ASSERT_TRUE(Attach(writer));
    EXPECT_TRUE(IsSolid(Surface(100), 2, 2, kRed));
    EXPECT_TRUE(NoStraySurfaces(*mResources)) << "the second record's picture makes no surface";
    // Dismissing forces a read from the file, which shows that the stored position also belongs to
    // the first record and was not overwritten by the second.
    mResources->DismissResource(100);
    EXPECT_TRUE(IsSolid(Surface(100), 2, 2, kRed)) << "reloaded from the first record";
    std::wstring text;
    ASSERT_TRUE(mResources->GetStringForResource(202, 0, text));
    EXPECT_EQ(text, L"first");
}

// ---------------------------------------------------------------- files

TEST_F(ResourceTest, RefusesFilesThatAreNotVersion256ResourceFiles) {
    // Builds a complete 12-byte header that announces no records, so magic and version are the
    // parts that vary.
    auto header = [](const char* magic, uint32_t version) {
        Bytes bytes;
        AppendText(bytes, magic);
        AppendU32(bytes, version);
        AppendU32(bytes, 0);
        return bytes;
    };
    // Attaching reads magic and version together as 8 bytes. A wrong value is therefore reported
    // at offset 8, after that read, and a six-byte file at offset 0, where the read began. The
    // accepted file stands last because it stays in mlistFiles, and the check for 0 files after a
    // refusal would then fail.
    struct Case {
        Bytes bytes;
        const char* message;
    } cases[] = {
        {header("SREZ", 256),
         "ui.res, header, offset 8: Tried to add a file which is not a resource to the resource manager"},
        {header("SRES", 255), "ui.res, header, offset 8: Unsupported version of the resource file"},
        {header("SRES", 257), "ui.res, header, offset 8: Unsupported version of the resource file"},
        {Bytes{'S', 'R', 'E', 'S', 0, 1}, "ui.res, header, offset 0: 8 bytes wanted, 6 left"},
        {header("SRES", 256), nullptr}};
    for (const Case& c : cases) {
        mLog.Clear();
        Put("ui.res", c.bytes);
        const bool attached = mResources->AttachResourceFile("ui.res");
        if (c.message == nullptr) {
            EXPECT_TRUE(attached) << "an empty resource file is fine";
            continue;
        }
        EXPECT_FALSE(attached) << c.message;
        EXPECT_EQ(mLog.Count(c.message), 1u) << c.message;
        EXPECT_EQ(mLog.Size(), 1u) << c.message;
        EXPECT_EQ(mResources->mlistFiles.Count(), 0) << "the file is not kept";
    }
    EXPECT_FALSE(mResources->AttachResourceFile("missing.res"));
    EXPECT_EQ(mLog.Count("Unable to open the resource file \"missing.res\""), 1u);
}

TEST_F(ResourceTest, UnknownTagKeepsTheRecordsReadBeforeIt) {
    // Picture 100 is deferred on purpose: its pixels are first read after the attach has failed,
    // which works just because the file was kept open.
    ResourceWriter writer;
    writer.AddPicture(100, Plain(2, 2, kRed), ResourceWriter::kFlagDeferred);
    writer.AddRaw(ResourceWriter::Tag("XY\x01Z"), 7, Bytes(8, 0));
    writer.AddPicture(101, Plain(2, 2, kGreen));
    ASSERT_FALSE(Attach(writer));
    // The unprintable byte 1 in the tag is written to the log as the four characters \x01.
    EXPECT_EQ(mLog.Count("Unsupported resource type in resource file (XY\\x01Z)"), 1u);
    EXPECT_EQ(mResources->mmapReferences.count(100), 1u);
    EXPECT_EQ(mResources->mmapReferences.count(7), 0u);
    // Reading stops at the unknown tag, so the valid record behind it is never registered.
    EXPECT_EQ(mResources->mmapReferences.count(101), 0u);
    EXPECT_EQ(mResources->mlistFiles.Count(), 1) << "kept open for the records before the fault";
    EXPECT_TRUE(IsSolid(Surface(100), 2, 2, kRed));
    uint32_t surface = 0;
    EXPECT_FALSE(mResources->GetSurfaceForResource(101, 0u, surface));
}

// Entries of one archive share its handle: a reload must find its place
// after other entries moved it.
TEST_F(ResourceTest, ResourceFileInAnArchiveReloadsAfterOtherEntriesWereRead) {
    ResourceWriter writer;
    writer.AddPicture(100, Plain(3, 2, kBlue), ResourceWriter::kFlagDeferred);
    ArchiveWriter archive;
    ASSERT_TRUE(archive.Add("Data\\Interface\\default.res", Build(writer)));
    ASSERT_TRUE(archive.Add("Data\\Interface\\other.txt", Bytes(64, 'z')));
    ASSERT_TRUE(archive.WriteTo("data/interface/interface.pak"));
    ASSERT_EQ(QLFile::OpenArchive("Data\\Interface\\interface.pak"), QLFile::kNoError);
    ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\default.res"));

    // Reading all 64 bytes of this entry moves the shared handle away from the resource file. The
    // deferred picture then loads correctly only if the reader seeks to its stored position first.
    QLFile other("Data\\Interface\\other.txt", QLFile::kRead);
    char bytes[64];
    ASSERT_EQ(other.Serialize(bytes, 64), QLFile::kNoError);
    EXPECT_TRUE(IsSolid(Surface(100), 3, 2, kBlue));
    mResources.reset();  // before the archives close
}

TEST_F(ResourceTest, DescriptionBuildsAFileTheManagerReads) {
    // The text covers what the format allows: a button's states in any order, an escape inside a
    // string, a bare "|" as an empty string, and spaces before the "|".
    const std::string description =
        "# interface\n"
        "compression raw\n"
        "picture 100 deferred solid:3x2:FF0000\n"
        "button 102 depth2 2=solid:4x4:0000FF 0=pattern:4x4\n"
        "cursor 110 flags=1 hotspot=3,4 framelength=5 solid:2x2:00FF00\n"
        "text 202\n"
        "| Caf\xC3\xA9 \\n\n"
        "|\n"
        "wave 300\n"
        "  | fx_1.wav\n";
    ResourceWriter writer;
    std::string error;
    ASSERT_TRUE(ResourceDescription::Parse(description, ".", writer, &error)) << error;
    ASSERT_TRUE(Attach(writer));
    EXPECT_TRUE(IsSolid(Surface(100), 3, 2, kRed));
    EXPECT_TRUE(IsSolid(State(102, QLResourceWidgetIDFocused), 4, 4, kBlue));
    EXPECT_NE(State(102, QLResourceWidgetIDDisabled), 0u);
    EXPECT_EQ(mResources->GetHotSpotForMouse(110).y, 4.0f);
    EXPECT_EQ(mResources->GetFrameLengthForMouse(110), 5);
    std::wstring text;
    ASSERT_TRUE(mResources->GetStringForResource(202, 0, text));
    // The UTF-8 bytes C3 A9 become the single unit 00E9, the written escape becomes a line feed,
    // and the space before it is kept.
    EXPECT_EQ(text, L"Caf\u00E9 \n");
    ASSERT_TRUE(mResources->GetStringForResource(202, 1, text));
    EXPECT_EQ(text, L"");
    std::string name;
    ASSERT_TRUE(mResources->GetSampleForResource(300, 0, name));
    EXPECT_EQ(name, "fx_1.wav");

    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {{"label 5 pattern:2x2\n", "line 1: unknown record \"label\""},
               {"\n| stray\n", "line 2: a \"|\" line outside"},
               {"button 5 7=pattern:2x2\n", "line 1: widget pictures are STATE=PIC with STATE 0 to 3"},
               {"picture 5 pattern:0x2\n", "line 1: \"0x2\" is no size"},
               {"picture 5 file:absent.p16\n", "line 1: "},
               {"text 5\n| \\q\n", "line 2: unknown escape"},
               {"picture\n", "line 1: \"picture\" needs a resource id"}};
    for (const Bad& b : bad) {
        ResourceWriter ignored;
        EXPECT_FALSE(ResourceDescription::Parse(b.text, ".", ignored, &error)) << b.text;
        EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
    }
}

// ---------------------------------------------------------------- damaged files

// Every kind, deferred and not, in every body kind.
ResourceWriter Everything() {
    ResourceWriter writer;
    // A picture kind applies to the records added after it: 100 and 101 are raw, 102 and 103 zlib,
    // and the cursor bzip2. The pictures are tiny because the tests below attach the file about
    // once for every byte in it.
    writer.SetPictureKind(PictureSixteenWriter::kRaw);
    writer.AddPicture(100, Plain(3, 2, kRed));
    writer.AddPicture(101, Plain(2, 2, kGreen), ResourceWriter::kFlagDeferred);
    writer.SetPictureKind(PictureSixteenWriter::kZlib);
    writer.AddCollection(102, {Plain(2, 1, kBlue), Plain(1, 2, kWhite)});
    writer.AddWidget("RDO ", 103, {{1, Plain(2, 2, kRed)}, {6, Plain(2, 2, kBlue)}});
    writer.SetPictureKind(PictureSixteenWriter::kBzip2);
    writer.AddCursor(110, 1, 1, 1, 4, {Plain(2, 2, kRed)});
    writer.AddStrings(202, {u"one", u"two"});
    writer.AddSamples(300, {"a.wav"});
    return writer;
}

// Asks for every resource the manager registered: nothing may crash, and no
// surface may be left outside a set.
void TouchEverything(RM& resources) {
    // The ids are copied first because the getters may load resources again and change the
    // manager's maps during the loop.
    std::vector<uint32_t> ids;
    for (const auto& [id, entry] : resources.mmapFileEntries) ids.push_back(id);
    for (uint32_t id : ids) {
        // Every id is asked for every kind, so most requests are of the wrong kind and send the
        // manager back to the damaged record. The answers are ignored; what counts is the state
        // left behind.
        resources.GetNumberOfPictureOfCollection(id);
        resources.GetNumberOfStringOfCollection(id);
        resources.GetNumberOfSampleOfCollection(id);
        resources.GetFlagsForMouse(id);
    }
}

TEST_F(ResourceTest, TruncatedFilesAreRefusedWithoutStraySurfaces) {
    const Bytes whole = Build(Everything());
    // Every length from 0 to one byte short of the whole file is tried. Each cut must be refused
    // with exactly one message naming the file, wherever it falls.
    for (size_t length = 0; length < whole.size(); ++length) {
        Put("cut.res", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        RM resources;
        mLog.Clear();
        EXPECT_FALSE(resources.AttachResourceFile("cut.res")) << length;
        EXPECT_EQ(mLog.Size(), 1u) << length;
        EXPECT_EQ(mLog.Count("cut.res, "), 1u) << length;
        // Checked twice: here for what the failed attach left, and below for what the later
        // requests made.
        ASSERT_TRUE(NoStraySurfaces(resources)) << length;
        TouchEverything(resources);
        ASSERT_TRUE(NoStraySurfaces(resources)) << length;
        DeleteSetSurfaces(resources);
    }
}

TEST_F(ResourceTest, BitFlippedFilesAreReadOrRefusedWithoutStraySurfaces) {
    const Bytes whole = Build(Everything());
    for (size_t at = 0; at < whole.size(); ++at) {
        Bytes flipped = whole;
        // One bit is flipped in each byte, and its place moves along with the offset: bit 0 in
        // byte 0, bit 1 in byte 9, so all eight bit places are covered.
        flipped[at] ^= static_cast<uint8_t>(1u << (at % 8));
        Put("flip.res", flipped);
        RM resources;
        // The result is ignored because a flipped bit in pixels or text can still leave a readable
        // file.
        resources.AttachResourceFile("flip.res");
        ASSERT_TRUE(NoStraySurfaces(resources)) << at;
        TouchEverything(resources);
        ASSERT_TRUE(NoStraySurfaces(resources)) << at;
        DeleteSetSurfaces(resources);
    }
}

TEST_F(ResourceTest, CountsLargerThanTheFileAreRefusedBeforeReading) {
    ResourceWriter writer;
    Bytes body;
    AppendU32(body, 0);
    // 0x10000000 is the 268435456 of the message. The record ends right after this count, so 0
    // bytes are left, and the count must be refused before anything is sized by it.
    AppendU32(body, 0x10000000);  // pictures in a collection
    writer.AddRaw(RM::kTagCollection, 5, body);
    ASSERT_FALSE(Attach(writer));
    EXPECT_EQ(mLog.Count("268435456 pictures cannot fit in the 0 bytes left"), 1u);

    // The same check one level up: a bare header that announces 4294967295 records with nothing
    // behind it.
    Bytes many;
    AppendText(many, "SRES");
    AppendU32(many, 256);
    AppendU32(many, 0xFFFFFFFF);
    Put("many.res", many);
    EXPECT_FALSE(mResources->AttachResourceFile("many.res"));
    EXPECT_EQ(mLog.Count("4294967295 records cannot fit in the 0 bytes left"), 1u);
}

}  // namespace
