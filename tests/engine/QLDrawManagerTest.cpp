// Draw surfaces: numbering, locks and the coherence of the CPU copy with the
// texture, display boxes, and the blits and fills, checked on the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "DrawTestSupport.h"
#include "engine/QLDisBox2D.h"
#include "engine/QLDisVector2D.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"

namespace {

// Exercises a draw manager through the DrawTest fixture: a test makes surfaces, writes pixels on
// the CPU or has the manager draw them, then reads them back and compares RGB565 values. The state
// that runs through it all is the surface map, whose entries hold a CPU copy, a lock flag and
// dirty marks beside the texture. Reading takes a lock that brings the CPU copy up to date, and
// drawing uploads pending CPU edits first, so the order of writes, draws and reads decides what a
// test proves. Surface 0 is a placeholder that mostly stands for the screen, surface 1. Two
// derived fixtures add prepared pictures and alpha surfaces for the translucent blits.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;

// ---------------------------------------------------------------- surfaces

TEST_F(DrawTest, SurfacesNumberUpFromTwoAndNumbersAreNotReused) {
    EXPECT_EQ(QLDrawManager::mpDrawManager, &mManager);
    EXPECT_EQ(mManager.GetGlobalFlag(), 0x20000u);
    EXPECT_EQ(mManager.CreateSurface(8, 8, 0), 2u);
    EXPECT_EQ(mManager.CreateSurface(8, 8, 18), 3u);
    EXPECT_EQ(mManager.DeleteSurface(2), 1);
    // Number 2 is free again by now, yet the new surface gets 4. A stale number held by a caller
    // therefore finds nothing instead of another surface.
    EXPECT_EQ(mManager.CreateSurface(8, 8, 16), 4u);
    EXPECT_EQ(mManager.DeleteSurface(2), 0) << "already gone";
    EXPECT_EQ(mManager.GetWidth(2), 0);
    EXPECT_FALSE(mManager.SetColorKeyingForSurface(2, 1));
    EXPECT_EQ(mManager.GetColorKeyingForSurface(2), 0);

    // 0 stands for the screen, except where it names the placeholder.
    EXPECT_EQ(mManager.GetWidth(0), 640);
    EXPECT_EQ(mManager.GetHeight(0), mManager.GetHeight(1));
    // The key is set through number 1 and then read through both numbers. Reading through 0 still
    // gives the default 0x07C0, because key lookups use the placeholder's own entry, whereas the
    // width and height lookups above go on to the screen.
    EXPECT_TRUE(mManager.SetColorKeyingForSurface(1, 0x1234));
    EXPECT_EQ(mManager.GetColorKeyingForSurface(1), 0x1234);
    EXPECT_EQ(mManager.GetColorKeyingForSurface(0), 0x07C0);
    EXPECT_EQ(mManager.GetColorKeyingForSurface(3), 0x07C0) << "default key";
    // Deletion also takes 0 literally: the first call erases the placeholder and returns 1, the
    // second finds nothing and returns 0. Size queries on 0 keep working, since they resolve to
    // surface 1.
    EXPECT_EQ(mManager.DeleteSurface(0), 1) << "removes the placeholder, reported";
    EXPECT_EQ(mManager.DeleteSurface(0), 0);
    EXPECT_EQ(mManager.GetWidth(0), 640) << "the screen itself stays";
}

// Red and blue keep their top five bits and green its top six. For {8, 4, 8} each channel comes
// down to 1, giving 0x0800 + 0x0020 + 0x0001 = 0x0821, while {7, 3, 7} lies just below the lowest
// kept bit of each channel and packs to 0.
TEST_F(DrawTest, CreateColorPacksTheTopBitsOfEachChannel) {
    struct Case {
        uint8_t r, g, b;
        uint16_t colour;
    } cases[] = {{255, 255, 255, 0xFFFF}, {8, 4, 8, 0x0821}, {7, 3, 7, 0}, {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0}};
    for (const Case& c : cases) EXPECT_EQ(QLDrawManager::CreateColor(c.r, c.g, c.b), c.colour) << int(c.r);
}

TEST_F(DrawTest, LockWithoutPixelAccessGivesSizesOnly) {
    const uint32_t surface = mManager.CreateSurface(12, 5, 0);
    QLDrawViewport view;
    ASSERT_TRUE(mManager.GetSurfaceViewport(surface, view, 0));
    EXPECT_EQ(view.mulSurface, surface);
    EXPECT_EQ(view.musWidth, 12);
    EXPECT_EQ(view.musHeight, 5);
    // The pitch is in bytes: 12 pixels of 2 bytes make 24.
    EXPECT_EQ(view.mulPitch, 24u);
    EXPECT_EQ(view.musDepth, 16);
    EXPECT_EQ(view.musColorKey, 0x07C0);
    EXPECT_EQ(view.mpPixels, nullptr);
    // A lock with flags 0 still marks the surface as locked, so it has to be released like a lock
    // that gives pixels.
    EXPECT_TRUE(mManager.mmapSurfaces[surface].mbLocked);
    EXPECT_TRUE(mManager.mmapSurfaces[surface].mvectorPixels.empty()) << "no CPU copy without pixel access";
    EXPECT_TRUE(mManager.ReleaseSurfaceViewport(view));
    EXPECT_FALSE(view.mbLocked);
    EXPECT_FALSE(mManager.mmapSurfaces[surface].mbLocked);

    QLDrawViewport screen;
    ASSERT_TRUE(mManager.GetSurfaceViewport(0, screen, 0));
    // The view carries the resolved number 1, not the 0 that was asked for.
    EXPECT_EQ(screen.mulSurface, 1u);
    EXPECT_FALSE(mManager.GetSurfaceViewport(77, view, 0));
    // Release finds its surface by the number stored in the view, so a view renumbered to a
    // surface that does not exist is refused.
    view.mulSurface = 77;
    EXPECT_FALSE(mManager.ReleaseSurfaceViewport(view));
}

TEST_F(DrawTest, ReadLockSeesGpuDrawingAndWriteLockAloneDoesNot) {
    const uint32_t surface = mManager.CreateSurface(8, 8, 0);
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(64, 0)) << "new surfaces are black";
    // Fill draws on the GPU only. The Read that follows fetches the result into the CPU copy, and
    // that leaves the red copy which the write-only lock below finds.
    ASSERT_EQ(mManager.Fill(surface, nullptr, kRed, 0), 1);
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(64, kRed));

    // GPU draws blue; a write-only lock keeps the stale red copy, and the
    // next blit from the surface uploads that copy over the blue.
    ASSERT_EQ(mManager.Fill(surface, nullptr, kBlue, 0), 1);
    QLDrawViewport view;
    // Without kLockRead nothing is fetched from the texture, so a caller that asks for kLockWrite
    // alone must overwrite all the pixels it cares about. Here only pixel 0 is changed, and the
    // other 63 stay red.
    ASSERT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite));
    EXPECT_EQ(view.mpPixels[0], kRed);
    view.mpPixels[0] = kGreen;
    mManager.ReleaseSurfaceViewport(view);
    const uint32_t copy = mManager.CreateSurface(8, 8, 0);
    // The write lock left the surface marked as edited, so the blit uploads the whole copy first.
    // The result is one green and 63 red pixels, with no trace of the blue fill.
    ASSERT_EQ(mManager.Blit(surface, nullptr, copy, nullptr, 0), 1);
    std::vector<uint16_t> expected(64, kRed);
    expected[0] = kGreen;
    EXPECT_EQ(Read(copy), expected);
}

TEST_F(DrawTest, CpuEditsSurviveLaterGpuDrawing) {
    const uint32_t surface = Solid(8, 8, kGreen);
    // The box covers columns and rows 0-3, its right and bottom edges being exclusive: (3, 3) is
    // the last pixel inside, (4, 4) the first one diagonally outside. Green there shows that the
    // CPU pixels reached the texture before the fill drew over a part of it.
    const QLGeoBoundingBox2D corner(0.0f, 0.0f, 4.0f, 4.0f);
    ASSERT_EQ(mManager.Fill(surface, &corner, kRed, 0), 1);
    const std::vector<uint16_t> pixels = Read(surface);
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[3 * 8 + 3], kRed);
    EXPECT_EQ(pixels[4 * 8 + 4], kGreen) << "uploaded before the fill";
    EXPECT_EQ(pixels[7], kGreen);
}

TEST_F(DrawTest, SwitchScreenRemakesTheScreenOnlyForANewSize) {
    ASSERT_EQ(mManager.Fill(0, nullptr, kRed, 0), 1) << "0 fills the screen";
    EXPECT_EQ(Pixel(1, 639, 479), kRed);
    // Asking for the current size returns 0 and keeps the picture, as the red pixel shows. A
    // different size returns 1 and replaces the surface along with its contents.
    EXPECT_EQ(mManager.SwitchScreen(640, 480), 0);
    EXPECT_EQ(Pixel(1, 10, 10), kRed);
    EXPECT_EQ(mManager.SwitchScreen(320, 200), 1);
    EXPECT_EQ(mManager.GetWidth(0), 320);
    EXPECT_EQ(mManager.GetHeight(1), 200);
    // The new screen's texture is black: copy it onto white and look.
    const uint32_t probe = Solid(320, 200, kWhite);
    // The probe starts out white, so black pixels in it can only have come from the blit.
    ASSERT_EQ(mManager.Blit(0, nullptr, probe, nullptr, 0), 1);
    EXPECT_EQ(Read(probe), std::vector<uint16_t>(320 * 200, 0));
    // GetWidth(0) reports the screen's 320, while the map entry for 0 is left alone. Code that
    // reads entry 0 directly gets the old size.
    EXPECT_EQ(mManager.mmapSurfaces[0].musWidth, 640) << "the placeholder keeps the old size";
}

TEST_F(DrawTest, FlipUploadsTheScreenBeforePresenting) {
    UseWindow(640, 480);
    QLDrawViewport view;
    // Taking and releasing a write lock is enough to mark the CPU copy dirty, even though no pixel
    // is changed. Flip must upload such a copy, or CPU drawing on the screen would not show up in
    // the presented frame.
    ASSERT_TRUE(mManager.GetSurfaceViewport(1, view, QLDrawManager::kLockWrite));
    mManager.ReleaseSurfaceViewport(view);
    EXPECT_TRUE(mManager.mmapSurfaces[1].mbCpuDirty);
    EXPECT_EQ(mManager.Flip(), 1);
    EXPECT_FALSE(mManager.mmapSurfaces[1].mbCpuDirty);
}

TEST_F(DrawTest, ViewportPixelAccessStaysInsideTheSurface) {
    const uint32_t surface = Solid(6, 4, kWhite);
    QLDrawViewport view;
    ASSERT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead | QLDrawManager::kLockWrite));
    // Coordinates are truncated, so (2.9, 1.2) addresses column 2 of row 1: one row of 6 pixels
    // plus 2.
    EXPECT_EQ((view[PlainPoint{2.9f, 1.2f}]), view.mpPixels + 6 + 2);
    EXPECT_EQ(view.GetPixel(5, 3), kWhite);
    // Column 6 is one past the right edge. Without a range check, index 6 would land on the first
    // pixel of row 1, which is white, so the 0 comes from the check.
    EXPECT_EQ(view.GetPixel(6, 0), 0) << "outside";
    // Cut to the surface and truncated, this box covers columns 0-1 of rows 0-1. The box `beyond`
    // is cut the same way at the other corner, to columns 4-5 of rows 2-3.
    const QLGeoBoundingBox2D box(-3.0f, -3.0f, 2.5f, 2.0f);
    EXPECT_EQ(view.Clear(&box), 1);
    // A null box is accepted and returns 1 but clears nothing: the expected picture below still
    // has its white pixels. This differs from Fill, where null means the whole surface.
    EXPECT_EQ(view.Clear(nullptr), 1);
    const QLGeoBoundingBox2D beyond(4.0f, 2.0f, 90.0f, 90.0f);
    EXPECT_EQ(view.Clear(&beyond), 1);
    mManager.ReleaseSurfaceViewport(view);
    const std::vector<uint16_t> expected = {0,      0,      kWhite, kWhite, kWhite, kWhite,  //
                                            0,      0,      kWhite, kWhite, kWhite, kWhite,  //
                                            kWhite, kWhite, kWhite, kWhite, 0,      0,       //
                                            kWhite, kWhite, kWhite, kWhite, 0,      0};
    EXPECT_EQ(Read(surface), expected);
    QLDrawViewport sizes;
    ASSERT_TRUE(mManager.GetSurfaceViewport(surface, sizes, 0));
    EXPECT_EQ(sizes.GetPixel(0, 0), 0) << "no pixel access, no read";
    // Clear also returns 1 on a view without pixels, so its result does not tell whether anything
    // was cleared.
    EXPECT_EQ(sizes.Clear(&box), 1);
}

TEST_F(DrawTest, ConsoleSurfaceIsMadeOnceAndClearedWhenShown) {
    EXPECT_TRUE(mManager.InitConsole(QLGeoBoundingBox2D(0.0f, 0.0f, 100.0f, 50.0f)));
    // The second call is refused and changes nothing: the box checked below is still the first
    // one, 100 wide.
    EXPECT_FALSE(mManager.InitConsole(QLDrawBox(0, 0, 1, 1)));
    const uint32_t console = mManager.mulConsoleSurface;
    EXPECT_EQ(console, 2u);
    // The console surface has the width of the screen, not that of the console box.
    EXPECT_EQ(mManager.GetWidth(console), 640);
    EXPECT_EQ(mManager.mboxConsole.mMax.x, 100.0f);
    Write(console, std::vector<uint16_t>(640 * 480, kWhite));
    EXPECT_EQ(mManager.DisplayConsole(true), 1);
    // This pixel lies far outside the 100 x 50 console box, so showing the console clears more of
    // the surface than the box.
    EXPECT_EQ(Pixel(console, 320, 240), 0);
    EXPECT_EQ(mManager.Print("%d lines", 3), 1);
}

TEST(DisplayBox, ConversionsExpansionsAndClipping) {
    // Minimums are truncated, while maximums are truncated and then raised by one, which makes
    // them exclusive: 10.9 gives 11. A whole number is raised as well, so 20.0 gives 21.
    const QLDisBox2D fromBox(QLGeoBoundingBox2D(1.7f, 2.2f, 10.9f, 20.0f));
    EXPECT_EQ(fromBox, QLDisBox2D(1, 2, 11, 21));
    EXPECT_EQ(fromBox.mlMaxX, 11);
    EXPECT_EQ(fromBox.mlMinY, 2);

    QLDisBox2D grown;
    // A default box is inverted, with its minimum at the top of the range and its maximum at the
    // bottom. The first point added to it then sets all four edges, with no special case for an
    // empty box.
    EXPECT_EQ(grown, QLDisBox2D(32767, 32767, -32767, -32767));
    // Adding a point covers one whole pixel, so (5, 7) gives maximums of 6 and 8. Adding (2, 9)
    // next moves only the left edge to 2 and the bottom edge to 10.
    grown.Expand(5, 7);
    EXPECT_EQ(grown, QLDisBox2D(5, 7, 6, 8));
    grown.Expand(QLDisPoint2D{2, 9});
    EXPECT_EQ(grown, QLDisBox2D(2, 7, 6, 10));
    QLDisBox2D unionBox;
    // This form writes the union into its first argument: the smaller minimums (0, 0) and the
    // larger maximums (6, 10).
    grown.Expand(unionBox, QLDisBox2D(0, 0, 3, 3));
    EXPECT_EQ(unionBox, QLDisBox2D(0, 0, 6, 10));

    QLDisBox2D clipped(0, 0, 10, 10);
    // Clipping takes the larger minimum and the smaller maximum on each axis: x runs from 5 to 10,
    // y from 0 to 4.
    clipped.Clip(QLDisBox2D(5, -5, 20, 4));
    EXPECT_EQ(clipped, QLDisBox2D(5, 0, 10, 4));
    QLDisBox2D apart;
    // For boxes that do not meet, the same rule leaves a minimum of 5 above a maximum of 2.
    // Callers must compare the edges to detect an empty result.
    QLDisBox2D(0, 0, 2, 2).Clip(apart, QLDisBox2D(5, 5, 8, 8));
    EXPECT_EQ(apart, QLDisBox2D(5, 5, 2, 2)) << "not normalised";

    const QLDisVector2D v(QLGeoVector2D(-2.7f, 3.9f));
    // Truncation goes toward zero, so -2.7 becomes -2 and not -3.
    EXPECT_EQ(v.x, -2);
    EXPECT_EQ(v.y, 3);
}

// ---------------------------------------------------------------- blits

TEST_F(DrawTest, ColourKeyedBlitLeavesKeyPixelsUntouched) {
    const uint32_t source = mManager.CreateSurface(4, 1, 0);
    // 0x07C0 is the default key. It differs from kGreen, 0x07E0, in a single bit, so full green is
    // not taken for the key.
    Write(source, {kRed, 0x07C0, kWhite, 0x07C0});
    const uint32_t keyed = Solid(4, 1, kBlue);
    const uint32_t plain = Solid(4, 1, kBlue);
    EXPECT_EQ(mManager.Blit(source, nullptr, keyed, nullptr, QLDrawManager::kBlitColorKey), 1);
    EXPECT_EQ(Read(keyed), (std::vector<uint16_t>{kRed, kBlue, kWhite, kBlue}));
    // Without kBlitColorKey the key is a colour like the others and is copied.
    EXPECT_EQ(mManager.Blit(source, nullptr, plain, nullptr, 0), 1);
    EXPECT_EQ(Read(plain), (std::vector<uint16_t>{kRed, 0x07C0, kWhite, 0x07C0}));

    // Another key, set on the source, is the one honoured.
    mManager.SetColorKeyingForSurface(source, kRed);
    // With red as the key, the former key 0x07C0 is drawn as an ordinary colour and only the red
    // texel lets the blue background through.
    const uint32_t other = Solid(4, 1, kBlue);
    EXPECT_EQ(mManager.Blit(source, nullptr, other, nullptr, QLDrawManager::kBlitColorKey), 1);
    EXPECT_EQ(Read(other), (std::vector<uint16_t>{kBlue, 0x07C0, kWhite, 0x07C0}));
}

// A picture with no key texel is drawn without the key tests; a key texel
// written or drawn into it later is honoured again.
TEST_F(DrawTest, KeyFreePicturesBlitAsKeyedUntilAKeyTexelArrives) {
    constexpr uint16_t kKey = QLDrawManager::kDefaultColorKey;
    const uint32_t source = mManager.CreateSurface(4, 1, 0);
    Write(source, {kRed, kGreen, kWhite, kGreen});
    // Each call draws onto a new blue surface, so a blue pixel in the result marks a texel that
    // was skipped, not a remnant of an earlier blit.
    auto keyedOntoBlue = [&] {
        const uint32_t destination = Solid(4, 1, kBlue);
        EXPECT_EQ(mManager.Blit(source, nullptr, destination, nullptr, QLDrawManager::kBlitColorKey), 1);
        return Read(destination);
    };
    // This first blit sees a picture without a key texel. Whatever was concluded from that must be
    // dropped when the picture changes, or the key texels added below would be drawn as green.
    EXPECT_EQ(keyedOntoBlue(), (std::vector<uint16_t>{kRed, kGreen, kWhite, kGreen}));
    Write(source, {kRed, kKey, kWhite, kGreen});
    EXPECT_EQ(keyedOntoBlue(), (std::vector<uint16_t>{kRed, kBlue, kWhite, kGreen})) << "written through a lock";
    const QLDrawBox last(3, 0, 4, 1);
    // The fill changes only the texture, so looking at the old CPU copy would miss this key texel.
    // Changes made on the GPU have to count just as writes through a lock do.
    mManager.Fill(source, &last, kKey, 0);
    EXPECT_EQ(keyedOntoBlue(), (std::vector<uint16_t>{kRed, kBlue, kWhite, kBlue})) << "drawn on the GPU";

    // The alpha key likewise: pure blue becomes a shadow once it is there.
    const uint32_t shaded = mManager.CreateSurface(2, 1, 0);
    Write(shaded, {kRed, kWhite});
    const uint32_t before = Solid(2, 1, kWhite);
    // The alpha key 31 is the whole pixel value 0x001F, pure blue, and 50 is an opacity in
    // percent. This picture has no such texel, so both pixels arrive unchanged.
    ASSERT_TRUE(mManager.BlitAlphaKeying(shaded, nullptr, before, nullptr, 31, 50, 0));
    EXPECT_EQ(Read(before), (std::vector<uint16_t>{kRed, kWhite}));
    Write(shaded, {kBlue, kWhite});
    const uint32_t after = Solid(2, 1, kWhite);
    ASSERT_TRUE(mManager.BlitAlphaKeying(shaded, nullptr, after, nullptr, 31, 50, 0));
    // The blue texel is now drawn as black at half opacity over white. That halves 31, 63, 31 to
    // about 16, 32, 16.
    EXPECT_TRUE(Near565(Read(after)[0], 16, 32, 16));
}

TEST_F(DrawTest, BlitStretchesIntoALargerBoxAndCopiesSubRectangles) {
    // Left half red, right half blue, one green texel at (5, 9).
    std::vector<uint16_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = x < 16 ? kRed : kBlue;
    pixels[9 * 32 + 5] = kGreen;
    const uint32_t source = mManager.CreateSurface(32, 32, 0);
    Write(source, pixels);
    const uint32_t destination = Solid(80, 80, 0);
    const QLGeoBoundingBox2D box(0.0f, 0.0f, 64.0f, 64.0f);
    // A 32 x 32 source in a 64 x 64 box doubles each texel. The colour border at source column 16
    // moves to column 32, and the green texel (5, 9) covers columns 10-11 of rows 18-19.
    ASSERT_EQ(mManager.Blit(source, nullptr, destination, &box, 0), 1);
    const std::vector<uint16_t> out = Read(destination);
    EXPECT_EQ(out[10 * 80 + 31], kRed);
    EXPECT_EQ(out[10 * 80 + 32], kBlue);
    EXPECT_EQ(out[63 * 80 + 63], kBlue);
    EXPECT_EQ(out[18 * 80 + 10], kGreen);
    EXPECT_EQ(out[19 * 80 + 11], kGreen) << "one texel became 2 x 2";
    EXPECT_EQ(out[20 * 80 + 10], kRed);
    EXPECT_EQ(out[64 * 80 + 10], 0) << "outside the box";

    // A source box picks the texel; the destination box places it.
    const QLDrawBox texel(5, 9, 6, 10);
    const QLDrawBox spot(70, 70, 72, 71);
    // A single texel fills a box two pixels wide and one high. Column 72 stays black because the
    // right edge is exclusive.
    ASSERT_EQ(mManager.Blit(source, &texel, destination, &spot, 0), 1);
    EXPECT_EQ(Pixel(destination, 70, 70), kGreen);
    EXPECT_EQ(Pixel(destination, 71, 70), kGreen);
    EXPECT_EQ(Pixel(destination, 72, 70), 0);
}

TEST_F(DrawTest, BlitRefusesEmptyBoxesAndMissingSurfacesAndReadsZeroAsTheScreen) {
    const uint32_t source = Solid(4, 4, kWhite);
    const uint32_t destination = Solid(4, 4, 0);
    const QLGeoBoundingBox2D thin(1.2f, 0.0f, 1.9f, 4.0f);  // left and right truncate alike
    // Both edges truncate to 1, which leaves a width of zero. The box is refused as a destination
    // and, on the next line, as a source.
    EXPECT_EQ(mManager.Blit(source, nullptr, destination, &thin, 0), 0);
    EXPECT_EQ(mManager.Blit(source, &thin, destination, nullptr, 0), 0);
    EXPECT_EQ(mManager.Blit(source, nullptr, 99, nullptr, 0), 0);
    EXPECT_EQ(mManager.Blit(99, nullptr, destination, nullptr, 0), 0);
    EXPECT_EQ(Read(destination), std::vector<uint16_t>(16, 0));

    EXPECT_EQ(mManager.Blit(source, nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(Pixel(1, 0, 0), kWhite) << "0 is the screen for the blit itself too";
    EXPECT_EQ(Pixel(1, 639, 479), kWhite) << "stretched over the whole screen";
    // The screen is now white all over, so reading it back through source number 0 turns the black
    // destination white.
    EXPECT_EQ(mManager.Blit(0, nullptr, destination, nullptr, 0), 1);
    EXPECT_EQ(Read(destination), std::vector<uint16_t>(16, kWhite));
}

TEST_F(DrawTest, BlitGLRefusesSurfacesThatWereDeleted) {
    const uint32_t source = Solid(4, 4, kWhite);
    const uint32_t destination = Solid(4, 4, 0);
    const uint32_t gone = mManager.CreateSurface(4, 4, 0);
    mManager.DeleteSurface(gone);
    // These calls go straight to BlitGL, without the checks of Blit and the alpha blits in front
    // of it. The deleted number is tried in turn as the source, the alpha surface and the
    // destination.
    mManager.BlitGL(gone, 0, nullptr, destination, nullptr, 0, 0, 0, 1, 1);
    mManager.BlitGL(source, gone, nullptr, destination, nullptr, QLDrawManager::kBlitAlphaBlue, 0, 0, 1, 1);
    mManager.BlitGL(source, 0, nullptr, gone, nullptr, 0, 0, 0, 1, 1);
    mManager.BlitGL(0, 0, nullptr, destination, nullptr, 0, 0, 0, 1, 1);
    // Indexing a map with operator[] inserts a missing entry, which would bring the deleted
    // surface back with no size or texture. count() looks without inserting.
    EXPECT_EQ(mManager.mmapSurfaces.count(gone), 0u) << "a lookup must not bring it back";
    EXPECT_EQ(Read(destination), std::vector<uint16_t>(16, 0));
    EXPECT_FALSE(mManager.BlitAlpha(source, nullptr, destination, nullptr, gone, 0));
    // Here the source exists and only the destination is gone, so the refusal can come after the
    // source was locked. The next check makes sure that such a lock does not stay behind.
    EXPECT_FALSE(mManager.BlitAlpha(source, nullptr, gone, nullptr, source, 0));
    EXPECT_FALSE(mManager.mmapSurfaces[source].mbLocked) << "views taken before the refusal are released";
    EXPECT_FALSE(mManager.BlitAlphaConstant(gone, nullptr, destination, nullptr, 50, 0));
    EXPECT_FALSE(mManager.BlitAlphaKeying(source, nullptr, gone, nullptr, kBlue, 50, 0));
}

// Plain opaque blits of enough pixels go as a GPU copy: the same pixels as
// the shaded blit, for every placement. Each case runs on fresh surfaces
// whose pixels were just written on the CPU (not yet uploaded, the source
// never drawn into), once copied and once shaded.
TEST_F(DrawTest, PlainBlitAsACopyDrawsWhatTheShadedBlitDraws) {
    struct Case {
        const char* name;
        uint16_t sourceWidth, sourceHeight;
        // An empty optional is passed on as a null box. In the case that sticks out to the left
        // and above, the first 6 columns and 4 rows are cut off, so destination pixel (0, 0) must
        // show source texel (2 + 6, 3 + 4) = (8, 7). A copy that clipped only the destination box
        // would be shifted.
        std::optional<QLDrawBox> from, to;
    } cases[] = {
        {"whole surfaces", 40, 32, std::nullopt, std::nullopt},
        {"sub-rectangle", 48, 40, QLDrawBox(5, 7, 25, 19), QLDrawBox(10, 3, 30, 15)},
        {"sticking out right and below", 48, 40, QLDrawBox(0, 0, 20, 20), QLDrawBox(30, 20, 50, 40)},
        {"sticking out left and above", 48, 40, QLDrawBox(2, 3, 22, 23), QLDrawBox(-6, -4, 14, 16)},
        {"source box past the source", 40, 32, QLDrawBox(30, 25, 50, 45), QLDrawBox(0, 0, 20, 20)},
    };
    // Multiplying scatters the values, so neighbouring pixels differ and a shift by one pixel
    // shows up in the comparison. The seed keeps the source and background patterns apart.
    auto pattern = [](uint16_t w, uint16_t h, uint16_t seed) {
        std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 7) ^ seed;
        return pixels;
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> drawn[2];
        for (int copy = 0; copy < 2; ++copy) {
            // The area a plain blit must reach to go as a copy: 0 lets these blits qualify, and
            // UINT32_MAX keeps them on the shaded path. So drawn[0] holds the shaded result and
            // drawn[1] the copied one.
            mManager.mulPlainCopyArea = copy ? 0 : UINT32_MAX;
            const uint32_t source = mManager.CreateSurface(c.sourceWidth, c.sourceHeight, 16);
            const uint32_t destination = mManager.CreateSurface(40, 32, 16);
            Write(source, pattern(c.sourceWidth, c.sourceHeight, 0x1234));
            Write(destination, pattern(40, 32, 0x8001));
            ASSERT_EQ(mManager.Blit(source, c.from ? &*c.from : nullptr, destination, c.to ? &*c.to : nullptr, 0), 1)
                << c.name;
            drawn[copy] = Read(destination);
        }
        EXPECT_EQ(drawn[1], drawn[0]) << c.name;
        // Two paths that both drew nothing would also agree, so the result must differ from the
        // background too.
        EXPECT_NE(drawn[1], pattern(40, 32, 0x8001)) << c.name << ": nothing was drawn";
    }
    // The screen's texture filters linearly; unscaled, it copies as it shades.
    const std::vector<uint16_t> screen = pattern(640, 480, 0x0F0F);
    Write(1, screen);
    // The box is 40 x 32, the same size as the destination. Any scaling would bring in the linear
    // filter, and the two paths could then differ.
    const QLDrawBox from(600, 440, 640, 472);
    std::vector<uint16_t> drawn[2];
    for (int copy = 0; copy < 2; ++copy) {
        mManager.mulPlainCopyArea = copy ? 0 : UINT32_MAX;
        const uint32_t destination = Solid(40, 32, 0);
        ASSERT_EQ(mManager.Blit(0, &from, destination, nullptr, 0), 1);
        drawn[copy] = Read(destination);
    }
    EXPECT_EQ(drawn[1], drawn[0]) << "from the screen";
    // Checks the position as well as the agreement: the first pixel must be screen pixel (600,
    // 440).
    EXPECT_EQ(drawn[1][0], screen[440 * 640 + 600]);
}

// A 100 x 100 source, green but for red columns 80-99, and an opaque alpha
// surface (blue channel full).
class BlitAlphaTest : public DrawTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so that whatever DrawTest prepares is ready before surfaces
        // are made here.
        DrawTest::SetUp();
        std::vector<uint16_t> pixels(100 * 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) pixels[y * 100 + x] = x >= 80 ? kRed : kGreen;
        mSource = mManager.CreateSurface(100, 100, 0);
        Write(mSource, pixels);
        mAlpha = Solid(100, 100, kBlue);
        mDestination = Solid(64, 64, 0);
    }
    uint32_t mSource = 0;
    uint32_t mAlpha = 0;
    uint32_t mDestination = 0;
};

TEST_F(BlitAlphaTest, ShrinkingReadsTheSourceAtTwiceTheDestinationSize) {
    // No source box is given, so the source rectangle is twice the destination: 100 x 100 for this
    // box. Column 45 then reads source column 90, which is red, and column 35 reads column 70,
    // which is green.
    const QLGeoBoundingBox2D half(0.0f, 0.0f, 50.0f, 50.0f);
    ASSERT_TRUE(mManager.BlitAlpha(mSource, nullptr, mDestination, &half, mAlpha, 0));
    EXPECT_EQ(Pixel(mDestination, 45, 10), kRed) << "source rectangle {0, 0, 100, 100}";
    EXPECT_EQ(Pixel(mDestination, 35, 10), kGreen);
    EXPECT_EQ(Pixel(mDestination, 55, 10), 0);

    // The first blit drew column 40 red. It must be wiped, or the check at (40, 10) below would
    // find that pixel and not the edge of the new box.
    Write(mDestination, std::vector<uint16_t>(64 * 64, 0));
    const QLGeoBoundingBox2D forty(0.0f, 0.0f, 40.0f, 40.0f);
    // Twice 40 is 80, so the last column reads source columns 78-79, still green. Squeezing the
    // full 100 columns into 40 would have put red there.
    ASSERT_TRUE(mManager.BlitAlpha(mSource, nullptr, mDestination, &forty, mAlpha, 0));
    EXPECT_EQ(Pixel(mDestination, 39, 39), kGreen) << "source rectangle {0, 0, 80, 80}: no red column";
    EXPECT_EQ(Pixel(mDestination, 40, 10), 0);
    EXPECT_FALSE(mManager.mmapSurfaces[mSource].mbLocked);
    EXPECT_FALSE(mManager.mmapSurfaces[mDestination].mbLocked);
}

TEST_F(BlitAlphaTest, AlphaSurfaceSetsTheOpacityAndEmptyBoxesAreRefused) {
    const uint32_t source = Solid(4, 4, kWhite);
    const uint32_t mask = mManager.CreateSurface(4, 4, 0);
    // Four equal rows of four opacities. By default only the low five bits count: kBlue gives 31
    // of 31, 0x0010 gives 16 of 31, and both 0 and kRed give 0.
    Write(mask, {kBlue, 0, 0x0010, kRed, kBlue, 0, 0x0010, kRed, kBlue, 0, 0x0010, kRed, kBlue, 0, 0x0010, kRed});
    const uint32_t destination = Solid(4, 4, 0);
    ASSERT_TRUE(mManager.BlitAlpha(source, nullptr, destination, nullptr, mask, 0));
    const std::vector<uint16_t> all = Read(destination);
    const std::vector<uint16_t> row(all.begin(), all.begin() + 4);
    EXPECT_EQ(row[0], kWhite) << "blue 31: opaque";
    EXPECT_EQ(row[1], 0) << "blue 0: transparent";
    EXPECT_TRUE(Near565(row[2], 16, 33, 16, 2)) << "blue 16: about half";
    EXPECT_EQ(row[3], 0) << "the red channel is not read by default";

    const uint32_t red = Solid(4, 4, 0);
    // With the red channel selected the roles swap: the kRed column becomes opaque and the kBlue
    // column transparent.
    ASSERT_TRUE(mManager.BlitAlpha(source, nullptr, red, nullptr, mask, QLDrawManager::kBlitAlphaRed));
    EXPECT_EQ(Pixel(red, 3, 0), kWhite) << "0x100 reads the red channel";
    EXPECT_EQ(Pixel(red, 0, 0), 0);

    // A height of 0.5 truncates to no rows at all, so the blit is refused, and the source must not
    // stay locked.
    const QLGeoBoundingBox2D flat(0.0f, 0.0f, 4.0f, 0.5f);
    EXPECT_FALSE(mManager.BlitAlpha(source, nullptr, destination, &flat, mask, 0));
    EXPECT_FALSE(mManager.mmapSurfaces[source].mbLocked);
}

TEST_F(BlitAlphaTest, ConstantOpacityBlendsAndRefusesAnUnscaledSizeDifference) {
    const uint32_t white = Solid(10, 10, kWhite);
    const uint32_t destination = Solid(20, 20, 0);
    const QLGeoBoundingBox2D box(0.0f, 0.0f, 20.0f, 20.0f);
    // Without a source box this blit does not scale: a 10 x 10 source for a 20 x 20 box is refused
    // before anything is drawn. The same source is accepted below once the box is 10 x 10.
    EXPECT_FALSE(mManager.BlitAlphaConstant(white, nullptr, destination, &box, 50, 0));
    EXPECT_EQ(Read(destination), std::vector<uint16_t>(400, 0));
    EXPECT_FALSE(mManager.mmapSurfaces[white].mbLocked);

    const QLGeoBoundingBox2D same(0.0f, 0.0f, 10.0f, 10.0f);
    ASSERT_TRUE(mManager.BlitAlphaConstant(white, nullptr, destination, &same, 50, 0));
    EXPECT_TRUE(Near565(Pixel(destination, 5, 5), 16, 32, 16)) << "alpha 0.5";
    const QLGeoBoundingBox2D right(10.0f, 0.0f, 20.0f, 10.0f);
    ASSERT_TRUE(mManager.BlitAlphaConstant(white, nullptr, destination, &right, 100, 0));
    EXPECT_EQ(Pixel(destination, 15, 5), kWhite) << "alpha 1";
    const QLGeoBoundingBox2D low(0.0f, 10.0f, 10.0f, 20.0f);
    // The call returns true although nothing is drawn, so true means that the request was
    // accepted, not that pixels changed.
    ASSERT_TRUE(mManager.BlitAlphaConstant(white, nullptr, destination, &low, 100, QLDrawManager::kBlitSkipUnscaled));
    EXPECT_EQ(Pixel(destination, 5, 15), 0) << "flags 0x800 skip an unscaled blit";
}

TEST_F(BlitAlphaTest, ConstantOpacityWithASourceBoxScalesEvenWithoutADestinationBox) {
    const uint32_t destination = Solid(8, 8, 0);
    // Columns 80-83 of the source are red: a 4 x 4 box there fills the
    // whole 8 x 8 destination.
    const QLGeoBoundingBox2D box(80.0f, 0.0f, 84.0f, 4.0f);
    // A source box lifts the restriction on sizes: 4 x 4 texels are doubled to fill 8 x 8 pixels.
    // Only red may appear, as a texel from left of column 80 would be green.
    ASSERT_TRUE(mManager.BlitAlphaConstant(mSource, &box, destination, nullptr, 100, 0));
    EXPECT_EQ(Read(destination), std::vector<uint16_t>(64, kRed));
    const QLGeoBoundingBox2D wide(0.0f, 0.0f, 40.0f, 20.0f);
    const QLGeoBoundingBox2D small(0.0f, 0.0f, 10.0f, 5.0f);
    const uint32_t larger = Solid(16, 16, 0);
    // Shrinks 40 x 20 to 10 x 5. Pixel (9, 4) is the last one inside the box and (10, 4) the first
    // to its right.
    ASSERT_TRUE(mManager.BlitAlphaConstant(mSource, &wide, larger, &small, 100, 0));
    EXPECT_EQ(Pixel(larger, 9, 4), kGreen);
    EXPECT_EQ(Pixel(larger, 10, 4), 0);
}

TEST_F(BlitAlphaTest, AlphaKeyDrawsOnlyTheKeyColourTranslucent) {
    const uint32_t source = mManager.CreateSurface(2, 1, 0);
    Write(source, {kBlue, kWhite});
    // The background is white because a translucent black pixel would not show on black.
    const uint32_t destination = Solid(2, 1, kWhite);
    ASSERT_TRUE(mManager.BlitAlphaKeying(source, nullptr, destination, nullptr, 31, 50, 0));
    const std::vector<uint16_t> out = Read(destination);
    EXPECT_TRUE(Near565(out[0], 16, 32, 16)) << "pure blue: black at opacity 0.5, a shadow over white";
    EXPECT_EQ(out[1], kWhite) << "everything else opaque";

    const uint32_t untouched = Solid(2, 1, 0);
    // The destination is black this time, so the white texel would show if the blit were not
    // skipped. The call still returns true.
    EXPECT_TRUE(mManager.BlitAlphaKeying(source, nullptr, untouched, nullptr, 31, 50, QLDrawManager::kBlitSkipUnscaled));
    EXPECT_EQ(Read(untouched), std::vector<uint16_t>(2, 0));
}

TEST_F(BlitAlphaTest, ClippedAlphaUsesTheOpacityOverTwoHundredFiftyFive) {
    const uint32_t white = Solid(4, 4, kWhite);
    const uint32_t destination = Solid(4, 4, 0);
    // mAlpha is opaque throughout, so the opacity argument alone decides. 128 / 255 is about
    // 0.502, which takes white to about 16, 32, 16. The scale ends at 255, unlike the percentages
    // of BlitAlphaConstant.
    ASSERT_TRUE(mManager.BlitClippedAlpha(white, nullptr, destination, nullptr, mAlpha, 128, 0));
    EXPECT_TRUE(Near565(Pixel(destination, 1, 1), 16, 32, 16));
    ASSERT_TRUE(mManager.BlitClippedAlpha(white, nullptr, destination, nullptr, mAlpha, 255, 0));
    EXPECT_EQ(Pixel(destination, 2, 2), kWhite);
}

// The alpha blits through one texture packing the picture with its alpha
// surface's channel draw exactly what the blits through the two textures
// draw. The picture holds every RGB565 colour, the colour key among them;
// the alpha surface and the background are scrambled so that every level of
// either channel meets many colours.
class PackedAlphaTest : public DrawTest {
protected:
    // 256 x 256 is 65536 pixels, one for each 16-bit value.
    static constexpr uint16_t kSide = 256;

    void SetUp() override {
        DrawTest::SetUp();
        std::vector<uint16_t> every(kSide * kSide), mask(kSide * kSide), background(kSide * kSide);
        for (uint32_t i = 0; i < every.size(); ++i) {
            // A pixel's colour equals its index, so a failing position names its colour: the key
            // 0x07C0 sits at column 192 of row 7.
            every[i] = static_cast<uint16_t>(i);
            mask[i] = static_cast<uint16_t>((i * 2654435761u) >> 13);
            background[i] = static_cast<uint16_t>((i * 40503u + 12345u) >> 3);
        }
        mPicture = mManager.CreateSurface(kSide, kSide, 16);
        Write(mPicture, every);
        // The same without a texel of the colour key.
        std::replace(every.begin(), every.end(), QLDrawManager::kDefaultColorKey, kGreen);
        mKeyless = mManager.CreateSurface(kSide, kSide, 16);
        Write(mKeyless, every);
        mMask = mManager.CreateSurface(kSide, kSide, 16);
        Write(mMask, mask);
        mBackground = background;
        for (uint32_t& surface : mDestinations) surface = mManager.CreateSurface(kSide, kSide, 16);
    }

    // The cases fill this in by position, so the order of the fields matters. An empty {} means
    // flags 0, BlitAlpha and no boxes.
    struct Blit {
        uint32_t flags = 0;
        std::optional<uint16_t> clippedOpacity;  // BlitClippedAlpha at this opacity, else BlitAlpha
        std::optional<QLGeoBoundingBox2D> from, to;
    };

    // The blit of `picture` through `mask` over the background, drawn with
    // or without packing. Packed, a first blit records the pair and a second
    // packs it: the pixels come from the second, which must have used the
    // packed texture.
    std::vector<uint16_t> Draw(uint32_t picture, uint32_t mask, const Blit& blit, bool packed) {
        mManager.mbPackAlpha = packed;
        const QLGeoBoundingBox2D* from = blit.from ? &*blit.from : nullptr;
        const QLGeoBoundingBox2D* to = blit.to ? &*blit.to : nullptr;
        // The unpacked way skips pass 0, so in both ways the pixels to compare end up in
        // mDestinations[1].
        for (int pass = packed ? 0 : 1; pass < 2; ++pass) {
            const uint32_t destination = mDestinations[pass];
            // The background is written anew before each blit, as the destinations still hold what
            // earlier calls drew, and a translucent blit would mix with it.
            Write(destination, mBackground);
            if (blit.clippedOpacity) {
                EXPECT_TRUE(mManager.BlitClippedAlpha(picture, from, destination, to, mask, *blit.clippedOpacity,
                                                      blit.flags));
            } else {
                EXPECT_TRUE(mManager.BlitAlpha(picture, from, destination, to, mask, blit.flags));
            }
        }
        if (packed) {
            // Without this check, a blit that quietly fell back to two textures would be compared
            // with itself and pass.
            EXPECT_TRUE(mManager.mmapSurfaces[picture].mPackedAlpha.mbDrawn) << "the packed texture was used";
        }
        return Read(mDestinations[1]);
    }

    // Both ways drawn the same, or the first pixel that differs.
    ::testing::AssertionResult SamePixels(uint32_t picture, uint32_t mask, const Blit& blit) {
        const std::vector<uint16_t> apart = Draw(picture, mask, blit, false);
        const std::vector<uint16_t> packed = Draw(picture, mask, blit, true);
        // Equal sizes are established first because the loop below indexes both vectors by the
        // length of one.
        if (apart.size() != packed.size()) return ::testing::AssertionFailure() << "sizes differ";
        for (size_t i = 0; i < apart.size(); ++i) {
            if (apart[i] == packed[i]) continue;
            char text[96];
            // The row length is kSide, so remainder and quotient turn the index back into
            // coordinates: 1984 gives (192, 7).
            std::snprintf(text, sizeof text, "pixel (%zu, %zu): 0x%04X packed, 0x%04X through two textures",
                          i % kSide, i / kSide, packed[i], apart[i]);
            return ::testing::AssertionFailure() << text;
        }
        return ::testing::AssertionSuccess();
    }

    uint32_t mPicture = 0;
    uint32_t mKeyless = 0;
    uint32_t mMask = 0;
    uint32_t mDestinations[2] = {};
    // Kept on the CPU so that Draw can restore a destination before a blit.
    std::vector<uint16_t> mBackground;
};

TEST_F(PackedAlphaTest, DrawsWhatTheTwoTexturesDrawInEveryMode) {
    using M = QLDrawManager;
    // `part` and `elsewhere` are both 100 x 90, so that case moves the picture without scaling it.
    // `corner` into `whole` stretches 64 x 48 to 256 x 256, by different factors across and down.
    const QLGeoBoundingBox2D part(13.0f, 7.0f, 113.0f, 97.0f);
    const QLGeoBoundingBox2D elsewhere(30.0f, 40.0f, 130.0f, 130.0f);
    const QLGeoBoundingBox2D corner(0.0f, 0.0f, 64.0f, 48.0f);
    const QLGeoBoundingBox2D whole(0.0f, 0.0f, 256.0f, 256.0f);
    const QLGeoBoundingBox2D smaller(5.0f, 9.0f, 105.0f, 109.0f);
    const struct {
        const char* name;
        bool keyless;
        Blit blit;
    } cases[] = {
        {"blue channel, no key", false, {0, {}, {}, {}}},
        {"blue channel, keyed", false, {M::kBlitColorKey, {}, {}, {}}},
        {"red channel, keyed", false, {M::kBlitAlphaRed | M::kBlitColorKey, {}, {}, {}}},
        {"keyed, inverted", false, {M::kBlitColorKey | M::kBlitInvertAlpha, {}, {}, {}}},
        {"keyed, black", false, {M::kBlitColorKey | M::kBlitBlack, {}, {}, {}}},
        {"no key texel, inverted", true, {M::kBlitColorKey | M::kBlitInvertAlpha, {}, {}, {}}},
        {"clipped at 77 of 255, keyed", false, {M::kBlitColorKey, uint16_t{77}, {}, {}}},
        {"clipped at 255, red channel", false, {M::kBlitAlphaRed, uint16_t{255}, {}, {}}},
        {"partial rectangle, keyed", false, {M::kBlitColorKey, {}, part, elsewhere}},
        {"stretched, keyed", false, {M::kBlitColorKey, {}, corner, whole}},
        {"shrunk, red channel", false, {M::kBlitAlphaRed, {}, {}, smaller}},
    };
    for (const auto& c : cases) EXPECT_TRUE(SamePixels(c.keyless ? mKeyless : mPicture, mMask, c.blit)) << c.name;
    // A picture that is its own alpha surface, as sprites are.
    EXPECT_TRUE(SamePixels(mPicture, mPicture, {M::kBlitAlphaRed | M::kBlitColorKey, {}, {}, {}})) << "own alpha";
}

TEST_F(PackedAlphaTest, FollowsChangesToEitherSurface) {
    const Blit keyed{QLDrawManager::kBlitColorKey, {}, {}, {}};
    // This first comparison leaves a packed texture behind. The later ones can pass only if that
    // texture is rebuilt after the change made before them.
    ASSERT_TRUE(SamePixels(mPicture, mMask, keyed));
    // CPU edits of the alpha surface, then GPU drawing into the picture.
    std::vector<uint16_t> mask(kSide * kSide);
    for (uint32_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint16_t>(i * 7919u);
    Write(mMask, mask);
    EXPECT_TRUE(SamePixels(mPicture, mMask, keyed)) << "after the alpha surface changed";
    const QLGeoBoundingBox2D box(20.0f, 20.0f, 90.0f, 60.0f);
    // Filling with the key colour opens a 70 x 40 hole in the keyed picture. A stale packed
    // texture would still draw the old colours there.
    ASSERT_EQ(mManager.Fill(mPicture, &box, QLDrawManager::kDefaultColorKey, 0), 1);
    EXPECT_TRUE(SamePixels(mPicture, mMask, keyed)) << "after the picture changed";
    // Another key colour, and the same pair unkeyed: each packs anew.
    ASSERT_TRUE(mManager.SetColorKeyingForSurface(mPicture, 0xFFFF));
    EXPECT_TRUE(SamePixels(mPicture, mMask, keyed)) << "another key";
    EXPECT_TRUE(SamePixels(mPicture, mMask, {})) << "unkeyed";
}

TEST_F(PackedAlphaTest, OnlySurfacesOfOneSizeAwayFromTheDestinationArePacked) {
    const uint32_t small = mManager.CreateSurface(kSide / 2, kSide / 2, 16);
    Write(small, std::vector<uint16_t>(kSide / 2 * kSide / 2, 0x0010));
    // Two blits, because the first only records the pair and the second is the one that could pack
    // it.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(mManager.BlitAlpha(mPicture, nullptr, mDestinations[0], nullptr, small, 0));
    EXPECT_FALSE(mManager.mmapSurfaces[mPicture].mPackedAlpha.mbDrawn) << "an alpha surface of another size";
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(mManager.BlitAlpha(mPicture, nullptr, 0, nullptr, mMask, 0));
    // The picture and its alpha surface are of one size, which is what counts. The destination may
    // have another, here the screen's 640 x 480.
    EXPECT_TRUE(mManager.mmapSurfaces[mPicture].mPackedAlpha.mbDrawn) << "onto the screen";
    // This alpha surface matches the screen in size, so the size rule cannot be what prevents
    // packing here.
    const uint32_t screenSized = Solid(640, 480, 0x0010);
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(mManager.BlitAlpha(0, nullptr, mDestinations[0], nullptr, screenSized, 0));
    // Number 0 resolved to the screen, so entry 1 is the one to look at. A texture number of 0
    // means that none was made.
    EXPECT_EQ(mManager.mmapSurfaces[1].mPackedAlpha.mulTexture, 0u) << "the screen is filtered linearly";
    // Deleting a packed picture lets its texture go with it.
    EXPECT_EQ(mManager.DeleteSurface(mPicture), 1);
}

TEST_F(DrawTest, FillCoversItsBoxOrTheWholeSurface) {
    const uint32_t surface = Solid(8, 8, 0);
    const QLGeoBoundingBox2D box(2.9f, 1.0f, 5.5f, 3.0f);  // columns 2-4, rows 1-2
    ASSERT_EQ(mManager.Fill(surface, &box, kGreen, 0), 1);
    std::vector<uint16_t> expected(64, 0);
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 5; ++x) expected[y * 8 + x] = kGreen;
    EXPECT_EQ(Read(surface), expected);
    // Both x edges truncate to 3, so the box has no columns and the fill returns 0.
    const QLGeoBoundingBox2D empty(3.0f, 3.0f, 3.5f, 6.0f);
    EXPECT_EQ(mManager.Fill(surface, &empty, kRed, 0), 0);
    EXPECT_EQ(mManager.Fill(99, nullptr, kRed, 0), 0);
    EXPECT_EQ(Read(surface), expected);
    // A mid grey, 16, 32, 16 in the three channels: the fill must give back in-between values
    // exactly, not just full or empty channels.
    ASSERT_EQ(mManager.Fill(surface, nullptr, 0x8410, 0), 1);
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(64, 0x8410));
}

TEST_F(DrawTest, ClipForBlitTrimsBothBoxesByTheScreen) {
    // Only the width field is changed, without remaking the screen. The clip goes by that field,
    // and the height stays at 480.
    mManager.musScreenWidth = 40;
    QLGeoBoundingBox2D destination(-10.0f, 5.0f, 50.0f, 60.0f);
    QLGeoBoundingBox2D source(0.0f, 0.0f, 60.0f, 55.0f);
    // The destination loses 10 columns on either side, and the source box loses the same: 0-60
    // becomes 10-50. Trimming both alike keeps the picture in place and unscaled. Vertically 5-60
    // already fits.
    EXPECT_EQ(mManager.ClipForBlit(destination, source), 1);
    EXPECT_EQ(destination.GetMin().x, 0.0f);
    EXPECT_EQ(destination.GetMin().y, 5.0f);
    EXPECT_EQ(destination.GetMax().x, 40.0f);
    EXPECT_EQ(destination.GetMax().y, 60.0f);
    EXPECT_EQ(source.GetMin().x, 10.0f);
    EXPECT_EQ(source.GetMax().x, 50.0f);
    EXPECT_EQ(source.GetMax().y, 55.0f);

    QLDrawBox outside(-30, 500, -20, 520);
    QLDrawBox from(0, 0, 10, 20);
    mManager.ClipForBlit(outside, from);
    // The left edge is raised to 0 while the right stays at -20, and the bottom is lowered to 480
    // while the top stays at 500. A caller has to test for this inversion before using the box.
    EXPECT_GT(outside.mMin.x, outside.mMax.x) << "wholly outside comes back inverted";
    EXPECT_GT(outside.mMin.y, outside.mMax.y);
}

}  // namespace
