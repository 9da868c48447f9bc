// The font manager's choice of a font for a request, and who deletes what.
#include "ui/richtext/QLFontManager.h"

#include <gtest/gtest.h>

#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "RichTextTestSupport.h"

namespace {

// Registers small generated fonts with a QLFontManager and checks which one answers a request by
// name, height and style. In AddFont the second argument makes the font the default and the third
// hands it over to the manager, which is why most tests never delete what Make returns. The
// default's attributes fill the blanks of a request before fonts are compared, so they can change
// the choice even when a font is asked for by height alone.
class FontManagerTest : public FontFolderTest {
protected:
    // A font of that name, nominal height and styles, loaded from a file.
    QLFont* Make(const std::string& name, uint32_t height, uint32_t styles = 0) {
        auto* font = new QLFont();
        // The counter gives each font of a test its own file, so a later one does not overwrite an
        // earlier one.
        const std::string file = "font" + std::to_string(mCount++) + ".fnt";
        EXPECT_TRUE(LoadBytes(Build(WidthFont(name, static_cast<uint16_t>(height), 3, styles)), *font, file));
        return font;
    }
    int mCount = 0;
};

TEST_F(FontManagerTest, PicksTheClosestHeightWithinTheName) {
    QLFontManager manager;
    QLFont* small = Make("A", 12);
    QLFont* large = Make("A", 16);
    ASSERT_TRUE(manager.AddFont(small, false, true));
    ASSERT_TRUE(manager.AddFont(large, false, true));
    // 50 + 25 + 100/4 against 50 + 25 + 99/4.
    EXPECT_EQ(manager.GetFont(QLFontAttributs("A", 15, 0)), large);
    EXPECT_EQ(manager.GetFont(QLFontAttributs("A", 12, 0)), small);
    EXPECT_EQ(manager.GetFontRenderer(QLFontAttributs("A", 15, 0))->GetFont(), large);
}

TEST_F(FontManagerTest, AmongEqualScoresTheLastAddedWins) {
    QLFontManager manager;
    QLFont* first = Make("A", 12);
    QLFont* second = Make("A", 12);
    manager.AddFont(first, false, true);
    manager.AddFont(second, false, true);
    EXPECT_EQ(manager.GetFont(QLFontAttributs("A", 12, 0)), second);
}

TEST_F(FontManagerTest, AnUnknownNameFallsBackToTheBestOfAllFonts) {
    QLFontManager manager;
    QLFont* boldA = Make("A", 12, QLFontAttributs::kBold);
    QLFont* plainB = Make("B", 12);
    manager.AddFont(boldA, false, true);
    manager.AddFont(plainB, false, true);
    // Both fonts have the height asked for and neither the name, so the style decides. The bold
    // font wins although the plain one was added later and would take a tie.
    EXPECT_EQ(manager.GetFont(QLFontAttributs("Z", 12, QLFontAttributs::kBold)), boldA);
    EXPECT_EQ(manager.GetFont(QLFontAttributs("Z", 12, 0)), plainB);
}

TEST_F(FontManagerTest, TheDefaultFontFillsABlankRequest) {
    QLFontManager manager;
    QLFont* a = Make("A", 12);
    QLFont* b = Make("B", 2);
    manager.AddFont(a, false, true);
    manager.AddFont(b, false, true);
    // Without a default a blank request asks for height 0, nearer to B.
    EXPECT_EQ(manager.GetFont(nullptr), b);
    ASSERT_TRUE(manager.SetDefaultFont(a));
    EXPECT_EQ(manager.GetFont(nullptr), a);
    EXPECT_EQ(manager.GetFont(QLFontAttributs()), a);
    // The request names only a height, 2, which is exactly B's. The default fills in the name A,
    // and the name outweighs the height.
    EXPECT_EQ(manager.GetFont(QLFontAttributs(2, 0)), a) << "the default name still holds";
}

TEST_F(FontManagerTest, AddingTwiceFailsAndRemovingAForeignFontKeepsIt) {
    // Created outside the manager's scope, so that it can be read after the manager is gone.
    QLFont* foreign = Make("A", 12);
    {
        QLFontManager manager;
        EXPECT_EQ(manager.GetFont(nullptr), nullptr);
        EXPECT_EQ(manager.GetFontRenderer(nullptr), nullptr);
        ASSERT_TRUE(manager.AddFont(foreign, true, false));
        // The same pointer is refused whatever the flags, and the list keeps its single entry.
        EXPECT_FALSE(manager.AddFont(foreign, false, true));
        EXPECT_EQ(manager.GetFonts().size(), 1u);

        EXPECT_TRUE(manager.RemoveFont(foreign));
        EXPECT_FALSE(manager.RemoveFont(foreign));
        EXPECT_TRUE(manager.GetFonts().empty());
        EXPECT_EQ(manager.GetDefaultAttributs().GetName(), "A") << "the default stays";
        // A font that is no longer registered cannot become the default, even though the default
        // attributes still carry its name.
        EXPECT_FALSE(manager.SetDefaultFont(foreign));

        // Added once more without ownership, so that the manager ends while it still holds the
        // font.
        ASSERT_TRUE(manager.AddFont(foreign, false, false));
    }
    // Neither the removal nor the manager's end deleted it.
    EXPECT_EQ(foreign->GetName(), "A");
    delete foreign;
}

TEST_F(FontManagerTest, LoadsFontFilesAndOwnsThem) {
    Put("a.fnt", Build(WidthFont("A", 12, 9)));
    QLFontManager manager;
    LogCapture log;
    // A file that cannot be loaded gives null and leaves no half-registered font behind.
    EXPECT_EQ(manager.AddFont(std::string("missing.fnt"), true), nullptr);
    EXPECT_TRUE(manager.GetFonts().empty());

    QLFont* font = manager.AddFont(std::string("a.fnt"), true);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(manager.GetFonts().front(), font);
    // The default takes its name, height and styles from the loaded file.
    EXPECT_EQ(manager.GetDefaultAttributs(), QLFontAttributs("A", 12, 0));
}

}  // namespace
