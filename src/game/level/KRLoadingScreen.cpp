/*
 * Draws a picture that gives way to a second one pixel by pixel, in the order of a grey "sand"
 * picture, as the load's progress grows. Initialize decodes the three pictures into two surfaces
 * and the global height field, or copies them from what an earlier load kept. Refresh turns the
 * progress into a level from 256 down to 0, and RenderSand has Reveal choose or blend the pictures
 * by comparing each pixel's height with that level. Close frees what the load made, while the
 * decoded pictures and the last reveal stay for the next one. Initialize must therefore come
 * before Refresh, and Close after the last.
 */
#include "game/level/KRLoadingScreen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "ui/fonts/QLFontRenderer.h"
#include "geometry/QLGeoPoint2D.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLResourceManager.h"
#include "game/Toolbox.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

// Owned by the loading screen: made with new[] in Initialize or GenerateSand and freed with
// delete[] in ReleaseLoad.
uint8_t* gpHeightField = nullptr;

KRLoadingScreen gLoadingScreen;

namespace {

const char* const kSource = "game/level/KRLoadingScreen";
const char* const kPictures = "Data\\Interface\\Loading.pak";
const char* const kCaptionFont = "Data\\Interface\\Fonts\\dialog.fnt";
const char* const kTipsFont = "Data\\Interface\\Fonts\\tips.fnt";
// A pictures file larger than this is read as a stream at every load
// rather than held whole to be compared.
constexpr uint32_t kKeptFileLimit = 64u << 20;

using Rgb = QLColor::Rgb8;

// Any depth but 15 is taken as 565, so GenerateSand checks the depth before it keeps a pixel.
Rgb Widen(uint16_t pixel, uint16_t depth) {
    return depth == 15 ? QLColor::Widen555(pixel) : QLColor::Widen565(pixel);
}

uint16_t Pack(const Rgb& c, uint16_t depth) {
    return depth == 15 ? QLColor::Pack555(c.r, c.g, c.b) : QLColor::Pack565(c.r, c.g, c.b);
}

// The pitch counts bytes and a pixel takes two, hence the halving. The row offset is worked out in
// size_t so that it cannot wrap at 32 bits.
uint16_t PixelAt(const QLDrawViewport& view, uint32_t x, uint32_t y) {
    return view.mpPixels[size_t{y} * (view.mulPitch / 2) + x];
}

}  // namespace

// The one instance is a global, built before main runs, so nothing here touches the draw manager
// or a file; that waits for Initialize.
KRLoadingScreen::KRLoadingScreen()
    : mfTotal(0.0f),
      mfProgress(0.0f),
      mpCaptionRenderer(nullptr),
      mpTipsRenderer(nullptr),
      mpManager(nullptr),
      mulWidth(0),
      mulHeight(0),
      mulSurfaceFirst(0),
      mulSurfaceSecond(0),
      mulCaption(0) {}

// Surfaces, renderers and the height field are given back by Close. The destructor only frees
// members that own their memory, such as the kept pictures and the kept reveal.
KRLoadingScreen::~KRLoadingScreen() = default;

// The square makes the level fall fastest at the start: with a total of 100, progress 0 gives 256,
// 25 gives 144, 50 gives 64 and 100 gives 0.
uint32_t KRLoadingScreen::SandLevel(float progress, float total) {
    // Written as a negated comparison so that a NaN total also ends here, before the division.
    if (!(total > 0.0f)) return 0;
    float done = progress / total;
    // A loader that adds a little too much must not run the reveal backwards.
    if (!(done >= 0.0f)) done = 0.0f;
    if (done > 1.0f) done = 1.0f;
    const float left = 1.0f - done;
    return static_cast<uint32_t>(256.0f * left * left);
}

// Returns 1 on every path, so a caller cannot tell a failed load of the pictures from a good one;
// errors are only reported through QLError.
int KRLoadingScreen::Initialize(float total) {
    // A load that was never closed gives back what it held first.
    ReleaseLoad();
    mfTotal = total;
    mfProgress = 0.0f;
    // The sound cache moves the progress while it reads the effect bank.
    mpLoadingScreen = this;
    // Fetched again for each load, and only after ReleaseLoad has deleted the old surfaces through
    // the previous pointer.
    mpManager = QLDrawManager::mpDrawManager;
    if (mpManager == nullptr) {
        QLError(false, kSource, __LINE__, "The loading screen has no screen to draw on");
        return 1;
    }
    // Surface 0 is the screen. Its size is fixed here for the whole load: both picture surfaces
    // and the height field are made to it.
    mulWidth = mpManager->GetWidth(0);
    mulHeight = mpManager->GetHeight(0);
    // Shown at once, so that the screen is already cleared while the pictures are being decoded.
    mpManager->Fill(0, nullptr, 0, 0);
    mpManager->Flip();

    // A font that does not load leaves its renderer null, and Refresh then leaves that text out.
    if (mfontCaption.LoadFromFile(kCaptionFont)) mpCaptionRenderer = new QLFontRenderer(&mfontCaption, 0);
    if (mfontTips.LoadFromFile(kTipsFont)) mpTipsRenderer = new QLFontRenderer(&mfontTips, 0);

    QLFile file;
    std::vector<uint8_t> bytes;
    bool whole = false;
    bool opened = file.Open(kPictures, QLFile::kRead) == QLFile::kNoError;
    // The limit also keeps the size within an int for the read below.
    if (opened && file.mulSize <= kKeptFileLimit) {
        bytes.resize(file.mulSize);
        whole = !bytes.empty() && file.Serialize(bytes.data(), static_cast<int>(bytes.size())) == QLFile::kNoError;
        // A match has already made both surfaces and the height field, so nothing is decoded.
        if (whole && ReuseDecodedPictures(bytes)) {
            file.Close();
            return 1;
        }
        // The pictures are read from the start, as by a first load.
        opened = file.Skip(0, 0) == QLFile::kNoError;
    }
    // Reached when the file did not open, and also when it could not be set back to its start
    // after the whole read.
    if (!opened) {
        QLError(false, kSource, __LINE__, "Unable to open the loading pictures %s", kPictures);
        mulSurfaceFirst = kNoSurface;
        mulSurfaceSecond = kNoSurface;
        // ReleaseLoad left the pointer null, so no older field is lost. The zeroed field keeps the
        // pointer valid for a load without pictures.
        gpHeightField = new uint8_t[size_t{mulWidth} * mulHeight]();
        return 1;
    }
    // Each call goes on in the stream where the one before stopped, so the order of these three
    // calls must follow the order of the pictures in the file.
    mulSurfaceFirst = CreateSurfaceForPicture(file);
    mulSurfaceSecond = CreateSurfaceForPicture(file);
    GenerateSand(file);
    file.Close();
    if (whole && mulSurfaceFirst != kNoSurface && mulSurfaceSecond != kNoSurface && mbSandRead)
        KeepDecodedPictures(std::move(bytes));
    return 1;
}

// An empty result means that the surface could not be locked or has no pixels. KeepDecodedPictures
// notices it by the pixel count.
QLSurfacePixels KRLoadingScreen::SurfacePixels(uint32_t surface) {
    QLSurfacePixels pixels;
    QLDrawViewport view;
    if (!mpManager->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return pixels;
    if (view.mpPixels != nullptr) pixels.assign(view.mpPixels, view.mpPixels + size_t{view.musWidth} * view.musHeight);
    mpManager->ReleaseSurfaceViewport(view);
    return pixels;
}

// The copy is not bounded by the surface, so `pixels` must hold exactly mulWidth x mulHeight
// values. KeepDecodedPictures checks that count, and ReuseDecodedPictures accepts only a screen of
// the same size.
uint32_t KRLoadingScreen::SurfaceFromPixels(const QLSurfacePixels& pixels) {
    // Made and written as a decoded picture's surface is, so the surface
    // is in the same state.
    const uint32_t surface =
        mpManager->CreateSurface(static_cast<uint16_t>(mulWidth), static_cast<uint16_t>(mulHeight), 16);
    QLDrawViewport view;
    if (mpManager->GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite)) {
        std::copy(pixels.begin(), pixels.end(), view.mpPixels);
        mpManager->ReleaseSurfaceViewport(view);
    }
    return surface;
}

bool KRLoadingScreen::ReuseDecodedPictures(const std::vector<uint8_t>& file) {
    const DecodedPictures* kept = mpDecoded.get();
    // The cheap comparisons come first and the file's bytes last. The depth counts because the
    // kept pixels are in the surface's own format.
    if (kept == nullptr || kept->mulWidth != mulWidth || kept->mulHeight != mulHeight ||
        kept->musDepth != mpManager->musDepth || kept->mvectorFile != file)
        return false;
    mulSurfaceFirst = SurfaceFromPixels(kept->mvectorFirst);
    mulSurfaceSecond = SurfaceFromPixels(kept->mvectorSecond);
    // The number the sand's passing surface takes in a decoding load, so
    // the level's surfaces are numbered alike.
    ++mpManager->mulNextSurface;
    // A copy, since ReleaseLoad deletes the field at the end of the load while the kept one must
    // outlast it.
    gpHeightField = new uint8_t[kept->mvectorHeightField.size()];
    std::copy(kept->mvectorHeightField.begin(), kept->mvectorHeightField.end(), gpHeightField);
    return true;
}

// The new set is filled completely before it replaces the old one. If a surface cannot be read
// back, the old set is dropped too and the next load decodes again.
void KRLoadingScreen::KeepDecodedPictures(std::vector<uint8_t>&& file) {
    const size_t count = size_t{mulWidth} * mulHeight;
    auto kept = std::make_unique<DecodedPictures>();
    kept->mulWidth = mulWidth;
    kept->mulHeight = mulHeight;
    kept->musDepth = mpManager->musDepth;
    kept->mvectorFirst = SurfacePixels(mulSurfaceFirst);
    kept->mvectorSecond = SurfacePixels(mulSurfaceSecond);
    if (kept->mvectorFirst.size() != count || kept->mvectorSecond.size() != count || gpHeightField == nullptr) {
        mpDecoded.reset();
        return;
    }
    kept->mvectorHeightField.assign(gpHeightField, gpHeightField + count);
    kept->mvectorFile = std::move(file);
    mpDecoded = std::move(kept);
}

uint32_t KRLoadingScreen::CreateSurfaceForPicture(QLFile& file) {
    QLPictureSixteen picture;
    if (!picture.LoadFromStream(file) || !picture.IsValid()) {
        QLError(false, kSource, __LINE__, "Unable to load picture from pak file");
        return kNoSurface;
    }
    if (mpManager == nullptr) return kNoSurface;
    // The surface takes the screen's size whatever the picture's, so that one pixel index serves
    // both pictures and the height field.
    const uint32_t surface =
        mpManager->CreateSurface(static_cast<uint16_t>(mulWidth), static_cast<uint16_t>(mulHeight), 16);
    picture.SetPixelFormat(QLPicturePixel::RGB16);
    const uint32_t width = picture.GetWidth();
    const uint32_t height = picture.GetHeight();
    if (width > mulWidth || height > mulHeight) {
        // Cut around the centre on each axis the picture overflows; an axis
        // it does not fill keeps its whole size, never reading outside it.
        const uint32_t x = width > mulWidth ? (width + 1 - mulWidth) / 2 : 0;
        // Half the overflow is rounded up on both axes: a height of 800 on a screen of 768 starts
        // at row 16, and 769 starts at row 1. The start plus the cut size never passes the
        // picture's edge.
        const uint32_t y = height > mulHeight ? (height + 1 - mulHeight) / 2 : 0;
        const uint32_t cutWidth = std::min(width, mulWidth);
        const uint32_t cutHeight = std::min(height, mulHeight);
        std::unique_ptr<QLPicture> cut(picture.GetCroppedPicture(static_cast<float>(x), static_cast<float>(y),
                                                                 static_cast<float>(cutWidth),
                                                                 static_cast<float>(cutHeight)));
        // Copied only when it now has the screen's size, as any picture.
        if (cut != nullptr) cut->SaveToSurface(mpManager, surface);
    } else {
        picture.SaveToSurface(mpManager, surface);
    }
    return surface;
}

// The picture passes through a temporary surface, which gives it the screen's size and pixel
// format. Its grey values fill the field first and are stretched to the full range afterwards,
// once the smallest and largest are known.
int KRLoadingScreen::GenerateSand(QLFile& file) {
    // Cleared first, so that every early return leaves it false and Initialize does not keep this
    // load's pictures.
    mbSandRead = false;
    const uint32_t surface = CreateSurfaceForPicture(file);
    const size_t count = size_t{mulWidth} * mulHeight;
    // Does nothing after Initialize's release, but frees the old field when this is called on its
    // own.
    delete[] gpHeightField;
    // Zero until filled: a sand that cannot be read reveals nothing gradually.
    gpHeightField = new uint8_t[count]();
    if (surface == kNoSurface || mpManager == nullptr) return 1;

    QLDrawViewport view;
    if (!mpManager->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) {
        mpManager->DeleteSurface(surface);
        return 1;
    }
    // Starting with the ends swapped means that if no pixel is read, largest stays below smallest
    // and the field goes flat below.
    int smallest = 255;
    int largest = 0;
    if (view.musDepth != 16 && view.musDepth != 15) {
        QLError(true, kSource, __LINE__, "Invalid surface depth !");
    } else if (view.mpPixels != nullptr) {
        mbSandRead = true;
        const uint32_t width = std::min<uint32_t>(view.musWidth, mulWidth);
        const uint32_t height = std::min<uint32_t>(view.musHeight, mulHeight);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const Rgb c = Widen(PixelAt(view, x, y), view.musDepth);
                // The weights add up to 100, so white stays 255 and the result fits a byte; pure
                // red gives 99.
                const int grey = (39 * c.r + 50 * c.g + 11 * c.b) / 100;
                gpHeightField[size_t{y} * mulWidth + x] = static_cast<uint8_t>(grey);
                smallest = std::min(smallest, grey);
                largest = std::max(largest, grey);
            }
        }
    }
    mpManager->ReleaseSurfaceViewport(view);
    mpManager->DeleteSurface(surface);

    if (largest <= smallest) {
        // One colour: no order to reveal in, and no range to divide by.
        std::fill(gpHeightField, gpHeightField + count, uint8_t{0});
        return 1;
    }
    // With greys from 50 to 152 the scale is 2.5, so 50 becomes 0, 90 becomes 100 and 152 becomes
    // 255.
    const float scale = 255.0f / static_cast<float>(largest - smallest);
    for (size_t i = 0; i < count; ++i)
        gpHeightField[i] = static_cast<uint8_t>(scale * static_cast<float>(gpHeightField[i] - smallest));
    return 1;
}

// Holds three locks at once. Each early return gives back those already taken, and the normal end
// releases them in reverse order.
void KRLoadingScreen::RenderSand(uint32_t level) {
    if (mpManager == nullptr || gpHeightField == nullptr) return;

    // The pictures first: the screen's write lock marks its copy for upload,
    // which must not happen when nothing is drawn.
    QLDrawViewport first, second, screen;
    if (!mpManager->GetSurfaceViewport(mulSurfaceFirst, first, QLDrawManager::kLockRead)) return;
    if (!mpManager->GetSurfaceViewport(mulSurfaceSecond, second, QLDrawManager::kLockRead)) {
        mpManager->ReleaseSurfaceViewport(first);
        return;
    }
    if (!mpManager->GetSurfaceViewport(0, screen, QLDrawManager::kLockWrite)) {
        mpManager->ReleaseSurfaceViewport(second);
        mpManager->ReleaseSurfaceViewport(first);
        return;
    }
    if (first.mpPixels != nullptr && second.mpPixels != nullptr && screen.mpPixels != nullptr) {
        // The field was made for the screen at Initialize; a screen that
        // changed size since is drawn only where all of them overlap.
        const uint32_t width = std::min({uint32_t{screen.musWidth}, uint32_t{first.musWidth},
                                         uint32_t{second.musWidth}, mulWidth});
        const uint32_t height = std::min({uint32_t{screen.musHeight}, uint32_t{first.musHeight},
                                          uint32_t{second.musHeight}, mulHeight});
        // The result refers to the kept reveal and is valid until the next call. Its rows are
        // `width` pixels long without a gap, while the screen's rows follow its pitch. All rows
        // are copied even when few pixels changed, because Refresh has just cleared the screen.
        const std::vector<uint16_t>& shown = Reveal(first, second, screen.musDepth, width, height, level);
        // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
        if (width != 0)
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(screen.mpPixels + size_t{y} * (screen.mulPitch / 2), shown.data() + size_t{y} * width,
                            size_t{width} * sizeof(uint16_t));
    }
    mpManager->ReleaseSurfaceViewport(screen);
    mpManager->ReleaseSurfaceViewport(second);
    mpManager->ReleaseSurfaceViewport(first);
}

// Compares the inputs with the copies from the last call. If any differ, it copies them anew,
// sorts the pixels by height and draws them all; otherwise it draws only the heights that the
// change of level can affect, and none when the level is the same.
const std::vector<uint16_t>& KRLoadingScreen::Reveal(const QLDrawViewport& first, const QLDrawViewport& second,
                                                     uint16_t screenDepth, uint32_t width, uint32_t height,
                                                     uint32_t level) {
    if (mpReveal == nullptr) mpReveal = std::make_unique<KeptReveal>();
    KeptReveal& kept = *mpReveal;
    const size_t count = size_t{width} * height;
    // Whether the kept copy of a picture (or the sand) holds what is drawn from now.
    const auto same = [width, height]<class T>(const std::vector<T>& copy, const T* rows, size_t stride) {
        // Checked first, so that the row comparison cannot run past the end of a copy made for
        // another size.
        if (copy.size() != size_t{width} * height) return false;
        for (uint32_t y = 0; y < height; ++y)
            if (std::memcmp(copy.data() + size_t{y} * width, rows + size_t{y} * stride, size_t{width} * sizeof(T)))
                return false;
        return true;
    };
    // The level is left out on purpose: a new level alone needs only the partial redraw. Sizes and
    // depths are compared before the pixels, which cost far more.
    const bool whole = kept.mulWidth != width || kept.mulHeight != height || kept.musFirstDepth != first.musDepth ||
                       kept.musSecondDepth != second.musDepth || kept.musScreenDepth != screenDepth ||
                       !same(kept.mvectorFirst, first.mpPixels, first.mulPitch / 2) ||
                       !same(kept.mvectorSecond, second.mpPixels, second.mulPitch / 2) ||
                       !same(kept.mvectorField, gpHeightField, mulWidth);
    if (whole) {
        kept.mulWidth = width;
        kept.mulHeight = height;
        kept.musFirstDepth = first.musDepth;
        kept.musSecondDepth = second.musDepth;
        kept.musScreenDepth = screenDepth;
        kept.mvectorFirst.resize(count);
        kept.mvectorSecond.resize(count);
        kept.mvectorField.resize(count);
        for (uint32_t y = 0; y < height; ++y) {
            std::copy_n(first.mpPixels + size_t{y} * (first.mulPitch / 2), width,
                        kept.mvectorFirst.data() + size_t{y} * width);
            std::copy_n(second.mpPixels + size_t{y} * (second.mulPitch / 2), width,
                        kept.mvectorSecond.data() + size_t{y} * width);
            std::copy_n(gpHeightField + size_t{y} * mulWidth, width, kept.mvectorField.data() + size_t{y} * width);
        }
        // The pixels by height, each height's in the order of the rows.
        kept.mvectorStart.assign(257, 0);
        for (const uint8_t h : kept.mvectorField) ++kept.mvectorStart[h + 1u];
        for (size_t h = 1; h < kept.mvectorStart.size(); ++h) kept.mvectorStart[h] += kept.mvectorStart[h - 1];
        kept.mvectorByHeight.resize(count);
        // The write positions are a copy, because the starts themselves must survive for the
        // partial redraws.
        std::vector<uint32_t> next(kept.mvectorStart.begin(), kept.mvectorStart.end() - 1);
        for (size_t i = 0; i < count; ++i)
            kept.mvectorByHeight[next[kept.mvectorField[i]]++] = static_cast<uint32_t>(i);
        kept.mvectorShown.resize(count);
    }

    // Signed, so that l - 4 and h - l can go below zero instead of wrapping.
    const int64_t l = level;
    // Heights above lo and up to hi are blended. The ends are held within the field's range, so a
    // pixel of height 0 shows the first picture at every level.
    const int64_t lo = std::max<int64_t>(l - 4, 0);
    const int64_t hi = std::min<int64_t>(l + 4, 255);
    // A picture of the screen's depth goes over unchanged but for the
    // bit a 15-bit pixel does not use, as widening and packing it would.
    const bool firstSame = first.musDepth == screenDepth;
    const bool secondSame = second.musDepth == screenDepth;
    const uint16_t mask = screenDepth == 15 ? 0x7FFF : 0xFFFF;
    const uint16_t firstDepth = first.musDepth;
    const uint16_t secondDepth = second.musDepth;
    const uint16_t* firstPixels = kept.mvectorFirst.data();
    const uint16_t* secondPixels = kept.mvectorSecond.data();
    uint16_t* shown = kept.mvectorShown.data();
    // At level 100, heights up to 96 show the first picture, 97 to 104 a blend and 105 upwards the
    // second. As the level falls, the brightest parts of the sand therefore turn first.
    const auto draw = [&](size_t i, int64_t h) {
        if (h <= lo) {
            const uint16_t pixel = firstPixels[i];
            shown[i] = firstSame ? static_cast<uint16_t>(pixel & mask) : Pack(Widen(pixel, firstDepth), screenDepth);
        } else if (h > hi) {
            const uint16_t pixel = secondPixels[i];
            shown[i] = secondSame ? static_cast<uint16_t>(pixel & mask) : Pack(Widen(pixel, secondDepth), screenDepth);
        } else {
            // The weights always add up to 256, which the shift by 8 divides out. At level 100,
            // height 97 gives 224 and 32, height 100 gives 128 each and height 104 gives 0 and
            // 256.
            const int weightFirst = static_cast<int>(128 - 32 * (h - l));
            const int weightSecond = static_cast<int>(128 + 32 * (h - l));
            const Rgb a = Widen(firstPixels[i], firstDepth);
            const Rgb b = Widen(secondPixels[i], secondDepth);
            const Rgb mixed{((a.r * weightFirst) >> 8) + ((b.r * weightSecond) >> 8),
                            ((a.g * weightFirst) >> 8) + ((b.g * weightSecond) >> 8),
                            ((a.b * weightFirst) >> 8) + ((b.b * weightSecond) >> 8)};
            shown[i] = Pack(mixed, screenDepth);
        }
    };
    if (whole) {
        for (size_t i = 0; i < count; ++i) draw(i, kept.mvectorField[i]);
    } else if (level != kept.mulLevel) {
        // A pixel below both levels' bands shows the first picture at
        // both, one above them the second: only the heights from the lower
        // band's bottom to the higher band's top are drawn again.
        const int64_t from = std::max<int64_t>(std::min<int64_t>(l, kept.mulLevel) - 4, 0);
        const int64_t to = std::min<int64_t>(std::max<int64_t>(l, kept.mulLevel) + 4, 255);
        for (int64_t h = from; h <= to; ++h)
            for (uint32_t k = kept.mvectorStart[h]; k < kept.mvectorStart[h + 1]; ++k) draw(kept.mvectorByHeight[k], h);
    }
    kept.mulLevel = level;
    return kept.mvectorShown;
}

int KRLoadingScreen::Refresh() {
    // Waiting ends on a quit as well, since the window may never become active again. Nothing is
    // drawn in this call; the next Refresh shows the progress made meanwhile.
    if (!active) {
        while (!active && !zarsdlfw_quit) Toolbox::WaitAndProcessMessage();
        return 1;
    }
    if (mpManager == nullptr) return 1;
    // Read anew and kept signed: the texts follow the screen's present size, and one wider than
    // the screen gets a negative x. A caption of 1100 pixels on a screen of 1024 starts at -38.
    const int32_t width = mpManager->GetWidth(0);
    const int32_t height = mpManager->GetHeight(0);
    mpManager->Fill(0, nullptr, 0, 0);
    // Drawn before the texts, which would otherwise be covered by the pictures.
    RenderSand(SandLevel(mfProgress, mfTotal));

    QLResourceManager* resources = QLResourceManager::mpResourceManager;
    std::wstring caption;
    if (mpCaptionRenderer != nullptr && resources != nullptr &&
        resources->GetStringForResource(kCaptionTable, mulCaption, caption)) {
        const int32_t x = (width - static_cast<int32_t>(mpCaptionRenderer->GetWidth(caption))) / 2;
        mpCaptionRenderer->Render(caption, 0, QLGeoPoint2D(static_cast<float>(x), static_cast<float>(height - 60)));
    }
    if (mpTipsRenderer != nullptr) {
        // The demo's label is placed by the width of a longer text.
        const bool demo = vardello_boot_mode == 2;
        const std::wstring label = demo ? L"DEMO V.1.00" : L"v1.R ";
        const std::wstring measure = demo ? L"DEMO VERSION V.1.00" : label;
        const int32_t x = width - static_cast<int32_t>(mpTipsRenderer->GetWidth(measure));
        mpTipsRenderer->Render(label, 0, QLGeoPoint2D(static_cast<float>(x), 0.0f));
    }
    mpManager->Flip();
    return 1;
}

// Can be called at any time and more than once, because each pointer and surface number is reset
// after it is freed. The kept pictures, the kept reveal and the fonts are left alone.
void KRLoadingScreen::ReleaseLoad() {
    if (mpManager != nullptr) {
        for (uint32_t* surface : {&mulSurfaceFirst, &mulSurfaceSecond}) {
            // 0 stands for no surface made yet, and is also the screen's own number, which must
            // not be deleted here.
            if (*surface != 0 && *surface != kNoSurface) mpManager->DeleteSurface(*surface);
            *surface = 0;
        }
    }
    delete[] gpHeightField;
    gpHeightField = nullptr;
    // Each renderer was given the address of a font member, so only the renderer is deleted.
    delete mpCaptionRenderer;
    mpCaptionRenderer = nullptr;
    delete mpTipsRenderer;
    mpTipsRenderer = nullptr;
}

int KRLoadingScreen::Close() {
    // Clears the shared pointer only when it is still this object's, so that another loading
    // screen set since then keeps its place.
    if (mpLoadingScreen == this) mpLoadingScreen = nullptr;
    ReleaseLoad();
    return 1;
}
