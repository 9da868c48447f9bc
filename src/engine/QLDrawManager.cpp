/*
 * Draws into numbered RGB565 surfaces, each a texture with a CPU pixel array made on demand, and
 * presents surface 1 as the screen. The blit entry points resolve surface numbers, turn float
 * boxes into integer rectangles and end in BlitGL, which picks a technique, sets its constants and
 * textures, and draws into the destination's render target. Thick lines are drawn on the CPU
 * instead, through a viewport lock that marks the pixels for upload. A version count per surface
 * tells cached packed textures when they are out of date. OpenScreen has to run before drawing,
 * since it makes surface 1.
 */
#include "engine/QLDrawManager.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/QLColor.h"
#include "engine/QLError.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_present.h"

QLDrawManager* QLDrawManager::mpDrawManager = nullptr;

namespace {

const char* const kSource = "engine/QLDrawManager";

// BlitGL chooses among the blit techniques by three questions: where coverage comes from (nowhere,
// the red channel, the blue channel or a packed texture), whether key tests are needed, and
// whether a blend could change anything. The PACK group builds the packed textures, and FILL and
// POLY draw in one constant colour.
constexpr string_hash_t kTechOpaque = zarsdlfw_string_hash("OPAQUE");
constexpr string_hash_t kTechColorKey = zarsdlfw_string_hash("COLORKEY");
constexpr string_hash_t kTechAlphaRed = zarsdlfw_string_hash("ALPHARED");
constexpr string_hash_t kTechAlphaRedColorKey = zarsdlfw_string_hash("ALPHARED-COLORKEY");
constexpr string_hash_t kTechAlphaBlue = zarsdlfw_string_hash("ALPHABLUE");
constexpr string_hash_t kTechAlphaBlueColorKey = zarsdlfw_string_hash("ALPHABLUE-COLORKEY");
constexpr string_hash_t kTechKeyFree = zarsdlfw_string_hash("KEYFREE");
constexpr string_hash_t kTechAlphaRedKeyFree = zarsdlfw_string_hash("ALPHARED-KEYFREE");
constexpr string_hash_t kTechAlphaBlueKeyFree = zarsdlfw_string_hash("ALPHABLUE-KEYFREE");
constexpr string_hash_t kTechKeyFreeSolid = zarsdlfw_string_hash("KEYFREE-SOLID");
constexpr string_hash_t kTechColorKeySolid = zarsdlfw_string_hash("COLORKEY-SOLID");
constexpr string_hash_t kTechAlphaPackedPlain = zarsdlfw_string_hash("ALPHAPACKED-PLAIN");
constexpr string_hash_t kTechAlphaPackedKeyFree = zarsdlfw_string_hash("ALPHAPACKED-KEYFREE");
constexpr string_hash_t kTechAlphaPackedColorKey = zarsdlfw_string_hash("ALPHAPACKED-COLORKEY");
constexpr string_hash_t kTechPackRed = zarsdlfw_string_hash("PACK-ALPHARED");
constexpr string_hash_t kTechPackBlue = zarsdlfw_string_hash("PACK-ALPHABLUE");
constexpr string_hash_t kTechPackRedColorKey = zarsdlfw_string_hash("PACK-ALPHARED-COLORKEY");
constexpr string_hash_t kTechPackBlueColorKey = zarsdlfw_string_hash("PACK-ALPHABLUE-COLORKEY");
constexpr string_hash_t kTechFill = zarsdlfw_string_hash("FILL");
constexpr string_hash_t kTechPoly = zarsdlfw_string_hash("POLY");

// Callers' number 0 means the screen, which is stored under 1. The map entry under 0 carries just
// a size and no texture, so a number has to pass through here before it is used for drawing.
uint32_t Screen(uint32_t number) { return number == 0 ? 1 : number; }

// An RGB565 colour as the techniques' four floats.
zarsdlfw_float4 Colour565(uint16_t colour, float fourth) {
    // Red and blue have 5 bits and green has 6, hence the divisors: 0xFFFF gives 1, 1, 1 and
    // 0xF800 gives 1, 0, 0.
    return {static_cast<float>(QLColor::Red565(colour)) / 31.0f, static_cast<float>(QLColor::Green565(colour)) / 63.0f,
            static_cast<float>(QLColor::Blue565(colour)) / 31.0f, fourth};
}

// Locks a surface without pixel access for the alpha blits. A surface that
// one of `taken` already holds shares that view (marked unlocked, so it is
// released once, through its owner).
bool LockShared(QLDrawManager& manager, uint32_t number, QLDrawViewport& view,
                std::initializer_list<const QLDrawViewport*> taken, const std::string& message) {
    for (const QLDrawViewport* other : taken) {
        // A view holds a resolved number, so the requested one is resolved before comparing: 0 and
        // 1 are the same screen.
        if (other->mbLocked && other->mulSurface == Screen(number)) {
            view = *other;
            view.mbLocked = 0;
            return true;
        }
    }
    // Flags 0 leave the view's pixel pointer null, and neither read the texture back nor mark the
    // surface as edited, because the blit itself works on textures.
    if (manager.GetSurfaceViewport(number, view, 0)) return true;
    QLError(false, kSource, __LINE__, "%s", message.c_str());
    return false;
}

void ReleaseView(QLDrawManager& manager, QLDrawViewport& view, const char* message) {
    // Skips a shared view, and also one that was not reached because an earlier lock failed. The
    // second case counts on a new viewport starting with mbLocked at 0.
    if (!view.mbLocked) return;
    if (!manager.ReleaseSurfaceViewport(view)) QLError(false, kSource, __LINE__, "%s", message);
}

// The surfaces of one blit. Whatever was locked (a view shared with another
// is not) is released when the blit ends, destination first.
struct BlitViews {
    BlitViews(QLDrawManager& owner, const char* source, const char* alpha, const char* destination)
        : manager(owner), sourceRelease(source), alphaRelease(alpha), destinationRelease(destination) {}
    // A copy would release the same locks a second time when it is destroyed.
    BlitViews(const BlitViews&) = delete;
    BlitViews& operator=(const BlitViews&) = delete;

    QLDrawManager& manager;
    const char* sourceRelease;
    const char* alphaRelease;
    const char* destinationRelease;
    QLDrawViewport from, mask, to;

    // Runs on each way out of a blit function, so the early returns there need no cleanup of their
    // own.
    ~BlitViews() {
        ReleaseView(manager, to, destinationRelease);
        ReleaseView(manager, mask, alphaRelease);
        ReleaseView(manager, from, sourceRelease);
    }
};

// The surfaces of a blit through an alpha surface.
struct AlphaBlitViews : BlitViews {
    explicit AlphaBlitViews(QLDrawManager& owner)
        : BlitViews(owner, "Cannot release source surface viewport", "Cannot release alpha surface viewport",
                    "Cannot release destination surface viewport") {}

    // Source, alpha and destination in that order; false (reported) at the
    // first that cannot be had.
    bool Lock(uint32_t source, uint32_t alphaSurface, uint32_t destination) {
        // The chain stops at the first failure, and the destructor then releases whatever had been
        // taken. The views locked so far are passed along, so a surface playing two roles is
        // locked once.
        return LockShared(manager, source, from, {}, "Cannot get source surface viewport") &&
               LockShared(manager, alphaSurface, mask, {&from}, "Cannot get alpha surface viewport") &&
               LockShared(manager, destination, to, {&from, &mask}, "Cannot get destination surface viewport");
    }
};

// An opaque blit of the plain technique draws every texel as it is, so it
// can be a copy that skips the shading. Only unscaled, inside the source
// (the shading repeats edge texels beyond it), between two surfaces (a
// surface read while drawn into is undefined either way), and of at least
// `area` pixels.
bool IsPlainCopy(uint32_t flags, bool masked, float alpha, const QLDrawRect& s, const QLDrawRect& d, bool same,
                 int64_t sourceWidth, int64_t sourceHeight, int64_t area) {
    using M = QLDrawManager;
    constexpr uint32_t kShaded =
        M::kBlitColorKey | M::kBlitAlphaRed | M::kBlitAlphaBlue | M::kBlitBlack | M::kBlitAlphaKey;
    if ((flags & kShaded) != 0 || masked || alpha != 1.0f || same) return false;
    // Measured in 64 bits because rectangle edges may be saturated at the int32 limits, where a
    // 32-bit difference would overflow.
    const int64_t w = int64_t{s.right} - s.left;
    const int64_t h = int64_t{s.bottom} - s.top;
    return w > 0 && h > 0 && w * h >= area && int64_t{d.right} - d.left == w && int64_t{d.bottom} - d.top == h &&
           s.left >= 0 && s.top >= 0 && s.right <= sourceWidth && s.bottom <= sourceHeight;
}

// Without a channel named, the alpha surface's blue channel is read.
uint32_t WithAlphaChannel(uint32_t flags) {
    using M = QLDrawManager;
    if (!(flags & (M::kBlitAlphaRed | M::kBlitAlphaOther | M::kBlitAlphaBlue | M::kBlitAlphaOther2)))
        flags |= M::kBlitAlphaBlue;
    return flags;
}

}  // namespace

QLDrawManager::QLDrawManager(void*, void*, uint32_t, bool, QLDrawWindowProcedure, void*) { mpDrawManager = this; }

QLDrawManager::~QLDrawManager() {
    mmapSurfaces.clear();
    mlistConsoleLines.Destroy();
    // Another manager may have been constructed since and taken over the pointer. It is cleared
    // only while it still names this object.
    if (mpDrawManager == this) mpDrawManager = nullptr;
}

// ---------------------------------------------------------------- screen

int QLDrawManager::OpenScreen(uint16_t width, uint16_t height, uint32_t options) {
    musScreenWidth = width;
    musScreenHeight = height;
    // Has to be set before surface 1 is made, because InternalCreateSurface picks the default
    // colour key by the depth.
    musDepth = 16;
    mulScreenOptions = options;
    QLDrawSurfaceInfo placeholder;
    placeholder.musWidth = width;
    placeholder.musHeight = height;
    // Both this emplace and InternalCreateSurface keep an entry that exists, so after a repeated
    // opening surfaces 0 and 1 are still the ones first made.
    mmapSurfaces.emplace(0u, std::move(placeholder));
    InternalCreateSurface(1, width, height, 0);
    // Numbers are never reused, even by a second opening.
    mulNextSurface = std::max<uint32_t>(mulNextSurface, 2);
    mulGlobalFlag = kBlitScreenOpen;
    return 1;
}

// Returns 0 when the size is already right and nothing was done, and 1 after replacing surface 1.
// The new screen surface starts without the old picture and with the default colour key.
int QLDrawManager::SwitchScreen(uint16_t width, uint16_t height) {
    if (width == musScreenWidth && height == musScreenHeight) return 0;
    musScreenWidth = width;
    musScreenHeight = height;
    // Deleting must come first: InternalCreateSurface returns early when number 1 is still in the
    // map, and the old size would stay.
    DeleteSurface(1);
    InternalCreateSurface(1, width, height, 0);
    return 1;
}

int QLDrawManager::SetState(QLDrawState state) {
    const uint32_t value = static_cast<uint32_t>(state);
    if (value == 1 || value == 3) mulGlobalFlag = 0xFFFFFFFFu;
    return 1;
}

bool QLDrawManager::SetGlobalFlag(uint32_t flag) {
    if (flag == mulGlobalFlag) return false;
    mulGlobalFlag = flag;
    return true;
}

// ---------------------------------------------------------------- surfaces

QLDrawSurfaceInfo* QLDrawManager::FindSurface(uint32_t number) {
    const auto found = mmapSurfaces.find(number);
    return found == mmapSurfaces.end() ? nullptr : &found->second;
}

// The depth has no effect, because InternalCreateSurface ignores it and makes a 565 texture in any
// case.
uint32_t QLDrawManager::CreateSurface(uint16_t width, uint16_t height, uint32_t depth) {
    const uint32_t number = mulNextSurface;
    InternalCreateSurface(number, width, height, depth);
    ++mulNextSurface;
    return number;
}

// Makes a surface that starts with a picture and takes over the caller's array as its CPU copy. On
// failure it returns 0, and the array stays with the caller, since it is moved from only after
// both checks have passed.
uint32_t QLDrawManager::CreateSurfaceFromPixels(uint16_t width, uint16_t height, QLSurfacePixels&& pixels) {
    // Multiplied as size_t: two uint16_t operands would be promoted to int, and 65535 * 65535 does
    // not fit there.
    if (pixels.size() != static_cast<size_t>(width) * height) {
        QLError(false, kSource, __LINE__, "%zu pixels cannot fill a %u x %u surface", pixels.size(), width, height);
        return 0;
    }
    const uint32_t number = mulNextSurface;
    if (FindSurface(number) != nullptr) return 0;
    QLDrawSurfaceInfo info;
    info.musWidth = width;
    info.musHeight = height;
    info.musColorKey = musDepth == 16 ? kDefaultColorKey : 0x03E0;
    // The texture has to be filled before the next statement moves the array away.
    info.mulTexture = zarsdlfw_create_texture_565(width, height, number < 2, pixels.data());
    info.mvectorPixels = std::move(pixels);
    mmapSurfaces.emplace(number, std::move(info));
    ++mulNextSurface;
    return number;
}

int QLDrawManager::InternalCreateSurface(uint32_t number, uint16_t width, uint16_t height, uint32_t) {
    // An existing entry stays; making its texture first would only leak one.
    if (FindSurface(number) != nullptr) return 1;
    QLDrawSurfaceInfo info;
    info.musWidth = width;
    info.musHeight = height;
    info.musColorKey = musDepth == 16 ? kDefaultColorKey : 0x03E0;
    // The screen is scaled when presented; other surfaces copy texel for texel.
    CreateTextureGL(info, number < 2);
    mmapSurfaces.emplace(number, std::move(info));
    return 1;
}

void QLDrawManager::CreateTextureGL(QLDrawSurfaceInfo& info, bool linear) {
    info.mulTexture = zarsdlfw_create_texture_565(info.musWidth, info.musHeight, linear);
}

int QLDrawManager::DeleteSurface(uint32_t number) {
    if (number == 0) QLError(false, kSource, __LINE__, "You tried to delete the main surface and this is WRONG !");
    const auto found = mmapSurfaces.find(number);
    if (found == mmapSurfaces.end()) {
        QLError(false, kSource, __LINE__, "The surface you try to delete does not exist (%d)!",
                static_cast<int>(number));
        return 0;
    }
    const QLDrawSurfaceInfo& info = found->second;
    // The GPU objects go before the map entry, since `info` and `packed` refer into that entry.
    // The packed texture was made at this surface's size, so the same width and height describe
    // it. A packed texture that another surface made with this one as its mask is left alone:
    // CreateSurface does not hand this number out again, so the cache cannot match it by mistake.
    zarsdlfw_destroy_render_target({info.mulRenderTarget, info.mulTexture, info.musWidth, info.musHeight});
    const QLDrawSurfaceInfo::PackedAlpha& packed = info.mPackedAlpha;
    if (packed.mulTexture != 0)
        zarsdlfw_destroy_render_target({packed.mulRenderTarget, packed.mulTexture, info.musWidth, info.musHeight});
    mmapSurfaces.erase(found);
    return 1;
}

int QLDrawManager::DeleteSurface(QLDrawViewport& viewport) { return DeleteSurface(viewport.mulSurface); }

uint16_t QLDrawManager::GetWidth(uint32_t number) {
    const QLDrawSurfaceInfo* info = FindSurface(Screen(number));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Trying to access an inexisting surface");
        return 0;
    }
    return info->musWidth;
}

uint16_t QLDrawManager::GetHeight(uint32_t number) {
    const QLDrawSurfaceInfo* info = FindSurface(Screen(number));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Trying to access an inexisting surface");
        return 0;
    }
    return info->musHeight;
}

bool QLDrawManager::SetColorKeyingForSurface(uint32_t number, uint16_t key) {
    QLDrawSurfaceInfo* info = FindSurface(Screen(number));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Setting the color key of an unexisting surface");
        return false;
    }
    // No version is raised here: the packed texture cache compares the key itself and notices the
    // change that way.
    info->musColorKey = key;
    return true;
}

uint16_t QLDrawManager::GetColorKeyingForSurface(uint32_t number) {
    if (number == 0) return kDefaultColorKey;
    const QLDrawSurfaceInfo* info = FindSurface(number);
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Getting the color key of an unexisting surface");
        return 0;
    }
    return info->musColorKey;
}

uint16_t QLDrawManager::CreateColor(uint8_t red, uint8_t green, uint8_t blue) {
    // Keeps the top 5, 6 and 5 bits and drops the rest without rounding. Red 255, green 128 and
    // blue 0 give 0xF800 | 0x0400 = 0xFC00, while a red of 7 becomes 0.
    return static_cast<uint16_t>(((red & 0xF8u) << 8) | ((green & 0xFCu) << 3) | (blue >> 3));
}

// ---------------------------------------------------------------- locks

bool QLDrawManager::GetSurfaceViewport(uint32_t number, QLDrawViewport& viewport, uint32_t flags) {
    const uint32_t surface = Screen(number);
    QLDrawSurfaceInfo* info = FindSurface(surface);
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Trying to get a viewport on an inexisting surface");
        return false;
    }
    // The lock is a flag, not a count. Locking a locked surface succeeds, and a single release
    // then clears it for every view.
    info->mbLocked = 1;
    viewport.mbLocked = 1;
    if (flags & (kLockRead | kLockWrite)) {
        // The array may not exist yet for a surface made without pixels, and starts as zeros then.
        // One that already has the full size keeps its contents.
        info->mvectorPixels.resize(static_cast<size_t>(info->musWidth) * info->musHeight, 0);
        viewport.mpPixels = info->mvectorPixels.data();
    } else {
        viewport.mpPixels = nullptr;
    }
    viewport.musWidth = info->musWidth;
    viewport.musHeight = info->musHeight;
    // In bytes, two to a pixel, so code that indexes the 16-bit pixels divides it by 2.
    viewport.mulPitch = static_cast<uint32_t>(info->musWidth) * 2;
    viewport.mulSurface = surface;
    viewport.musDepth = musDepth;
    viewport.musColorKey = info->musColorKey;
    // The texture may have been drawn into since the array was last current. Pending CPU edits are
    // uploaded first, because reading back replaces the array and would lose them. A lock with
    // kLockWrite alone skips this step, so a caller that wants to keep what was drawn has to ask
    // for kLockRead too.
    if ((flags & kLockRead) && info->mbGpuNewer) {
        if (info->mbCpuDirty) info->Upload();
        info->ReadBack();
    }
    // Both marks are set when the lock is taken, ahead of the caller's writes. The dirty mark asks
    // for an upload before the texture is next used, and the new version makes PackedAlphaTexture
    // drop what it built from the old pixels.
    if (flags & kLockWrite) {
        info->mbCpuDirty = 1;
        ++info->mulVersion;
    }
    return true;
}

bool QLDrawManager::ReleaseSurfaceViewport(QLDrawViewport& viewport) {
    // mulSurface was resolved when the view was filled in, so 0 needs no mapping here.
    QLDrawSurfaceInfo* info = FindSurface(viewport.mulSurface);
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Trying to release an inexisting surface");
        return false;
    }
    viewport.mbLocked = 0;
    info->mbLocked = 0;
    return true;
}

bool QLDrawManager::ReleaseSurfaceViewport(uint32_t number) {
    QLDrawSurfaceInfo* info = FindSurface(Screen(number));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Trying to release an inexisting surface");
        return false;
    }
    // The caller's viewport is not known here, so its own mbLocked stays set. Where the view is at
    // hand, releasing through it keeps the two flags in step.
    info->mbLocked = 0;
    return true;
}

int QLDrawManager::Flip() {
    QLDrawSurfaceInfo* screen = FindSurface(1);
    if (screen == nullptr) {
        QLError(false, kSource, __LINE__, "There is no screen surface to present");
        return 1;
    }
    // Asking for the texture sends up pending CPU edits, so thick lines drawn since the last frame
    // are in the picture presented.
    const uint32_t texture = screen->get_texture();
    // A frame that shows nothing new is not presented again.
    zarsdlfw_sdl_frame_if_changed({0, texture, screen->musWidth, screen->musHeight});
    return 1;
}

int QLDrawManager::FlipAgain() {
    QLDrawSurfaceInfo* screen = FindSurface(1);
    if (screen == nullptr) {
        QLError(false, kSource, __LINE__, "There is no screen surface to present");
        return 1;
    }
    zarsdlfw_present_again({0, screen->get_texture(), screen->musWidth, screen->musHeight});
    return 1;
}

// ---------------------------------------------------------------- console

bool QLDrawManager::InitConsole(const QLDrawBox& box) {
    // Works once: a later call returns false and keeps the first surface and box. The surface
    // takes the screen size of this moment, so OpenScreen has to come first, and a later
    // SwitchScreen does not resize it.
    if (mbConsoleCreated) return false;
    mulConsoleSurface = CreateSurface(musScreenWidth, musScreenHeight, 0);
    mboxConsole = box;
    musConsoleValue = 12;
    mbConsoleCreated = 1;
    return true;
}

int QLDrawManager::DisplayConsole(bool show) {
    // Only the change from hidden to shown clears the console surface. Asking again while it is
    // shown keeps what has been written on it.
    if (!mbConsoleShown && show) Fill(mulConsoleSurface, nullptr, 0, 0);
    mbConsoleShown = show ? 1 : 0;
    return 1;
}

// ---------------------------------------------------------------- blits

void QLDrawManager::BlitGL(uint32_t source, uint32_t alphaSurface, const QLDrawRect* sourceRect,
                           uint32_t destination, const QLDrawRect* destinationRect, uint32_t flags,
                           uint16_t colorKey, uint16_t alphaKey, float alpha, float value) {
    // Numbers arrive here already resolved, so 0 is not taken as the screen but refused, its entry
    // having no texture to draw. For `alphaSurface`, 0 means that there is no mask.
    if (source == 0 || destination == 0) return;
    // Callers hand numbers that may have been deleted since: refuse a miss
    // rather than binding a texture that is gone.
    QLDrawSurfaceInfo* from = FindSurface(source);
    QLDrawSurfaceInfo* to = FindSurface(destination);
    QLDrawSurfaceInfo* mask = alphaSurface != 0 ? FindSurface(alphaSurface) : nullptr;
    if (from == nullptr || to == nullptr || (alphaSurface != 0 && mask == nullptr)) {
        QLError(false, kSource, __LINE__, "Blit refused: surface %u does not exist",
                from == nullptr ? source : (to == nullptr ? destination : alphaSurface));
        return;
    }
    // The texture coordinates at the end divide by the source's width and height.
    if (from->musWidth == 0 || from->musHeight == 0) return;

    const QLDrawRect s = sourceRect != nullptr ? *sourceRect : QLDrawRect{0, 0, from->musWidth, from->musHeight};
    const QLDrawRect d =
        destinationRect != nullptr ? *destinationRect : QLDrawRect{0, 0, to->musWidth, to->musHeight};
    // Tried before any technique is chosen, since a copy needs no shading. Blits smaller than
    // mulPlainCopyArea pixels take the shaded path even when they would qualify otherwise.
    if (IsPlainCopy(flags, mask != nullptr, alpha, s, d, from == to, from->musWidth, from->musHeight,
                    mulPlainCopyArea)) {
        CopyRenderTarget(*from, s.left, s.top, *to, d.left, d.top, d.right - d.left, d.bottom - d.top);
        return;
    }

    const bool keyed = (flags & kBlitColorKey) != 0;
    // A picture with no texel of the keys in use takes a variant without
    // the key tests, which would never fire: the same pixels, faster.
    // The screens are filtered linearly, so a blend of texels could match a
    // key: they keep the tests.
    const bool keyFree = (!keyed || (source >= 2 && !from->MayHoldTexel(colorKey))) &&
                         ((flags & kBlitAlphaKey) == 0 || (source >= 2 && !from->MayHoldTexel(alphaKey)));
    // Every surface is opaque RGB565: at full opacity, with no shadow key
    // that could lower it, a blend gives each texel back unchanged.
    const bool solid = (flags & kBlitAlphaKey) == 0 && mask == nullptr && alpha == 1.0f;
    // The packed texture replaces the two when both are surfaces sampled
    // texel for texel (not the linearly filtered screen) of one size, so a
    // texel of one stands for the same texel of the other, and neither is
    // the destination (drawn into after packing). Without an alpha key the
    // packed techniques test the colour key alone.
    const bool packable = mbPackAlpha && mask != nullptr && (flags & (kBlitAlphaRed | kBlitAlphaBlue)) != 0 &&
                          (flags & kBlitAlphaKey) == 0 && source >= 2 && alphaSurface >= 2 &&
                          destination != source && destination != alphaSurface &&
                          mask->musWidth == from->musWidth && mask->musHeight == from->musHeight;
    // This has to come before the technique and render target are set below, because packing sets
    // its own. The answer can still be 0, when the combination is asked for the first time, and
    // the blit then samples the two surfaces separately.
    const uint32_t packed =
        packable ? PackedAlphaTexture(*from, *mask, alphaSurface, (flags & kBlitAlphaRed) != 0, keyed, colorKey) : 0;
    const bool inverted = (flags & kBlitInvertAlpha) != 0;
    // Untinted, at full opacity and with the plain mapping, the packed
    // texel is the fragment: the key texels' alpha 0 blends to nothing.
    const bool plain = !inverted && value == 1.0f && (flags & kBlitBlack) == 0 && alpha == 1.0f;
    // keyFree is already true when no key is in use, so OPAQUE, ALPHARED and ALPHABLUE are reached
    // only without a colour key and with an alpha key the source may hold. For example, surface 5
    // holding its colour key, blitted with kBlitColorKey and no mask, takes COLORKEY-SOLID at
    // alpha 1 and COLORKEY at alpha 0.5. A solid blit that is not key-free must be a keyed one,
    // which is why that branch has just two outcomes.
    string_hash_t technique;
    if (packed != 0)
        technique = plain ? kTechAlphaPackedPlain : keyFree ? kTechAlphaPackedKeyFree : kTechAlphaPackedColorKey;
    else if (flags & kBlitAlphaRed)
        technique = keyFree ? kTechAlphaRedKeyFree : keyed ? kTechAlphaRedColorKey : kTechAlphaRed;
    else if (flags & kBlitAlphaBlue)
        technique = keyFree ? kTechAlphaBlueKeyFree : keyed ? kTechAlphaBlueColorKey : kTechAlphaBlue;
    else if (solid)
        technique = keyFree ? kTechKeyFreeSolid : kTechColorKeySolid;
    else
        technique = keyFree ? kTechKeyFree : keyed ? kTechColorKey : kTechOpaque;
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(technique);

    if (keyed) zarsdlfw_set_constant(tech, "colorkey_rgb", Colour565(colorKey, alpha));
    // Without alpha keying the key is a colour no texel can have.
    zarsdlfw_set_constant(tech, "alphakey_rgb",
                          (flags & kBlitAlphaKey) ? Colour565(alphaKey, alpha) : zarsdlfw_float4{2, 2, 2, 1});
    // The first two work as a scale and an offset on the coverage: inverted, a coverage of 0.25
    // becomes -0.25 + 1 = 0.75, and otherwise it stays as it is. The third is the masked blits'
    // opacity.
    zarsdlfw_set_constant(tech, "alpha_constants", {inverted ? -1.0f : 1.0f, inverted ? 1.0f : 0.0f, value, 0.0f});
    // With an alpha key the opacity travels as the fourth value of alphakey_rgb and this one stays
    // 1, so that the opacity belongs to the key texels and not to the whole picture. Without that
    // key it is passed here and applies throughout.
    const float c = (flags & kBlitBlack) ? 0.0f : 1.0f;
    zarsdlfw_set_constant(tech, "constant_color", {c, c, c, (flags & kBlitAlphaKey) ? 1.0f : alpha});

    // The packed texture carries colour and coverage together, so TEXTURE_ALPHA is not set for it.
    if (packed != 0) {
        zarsdlfw_set_texture(tech, "TEXTURE_RGB", packed);
    } else {
        zarsdlfw_set_texture(tech, "TEXTURE_RGB", from->get_texture());
        if (mask != nullptr) zarsdlfw_set_texture(tech, "TEXTURE_ALPHA", mask->get_texture());
    }

    SetRenderTarget(*to);
    const float sw = static_cast<float>(from->musWidth);
    const float sh = static_cast<float>(from->musHeight);
    // The destination is given in pixels, and the source as an offset and extent in fractions of
    // its size: columns 16 to 48 of a 64-pixel source become 0.25 and 0.5.
    zarsdlfw_blit(tech, static_cast<float>(d.left), static_cast<float>(d.top), static_cast<float>(d.right - d.left),
                  static_cast<float>(d.bottom - d.top), static_cast<float>(s.left) / sw,
                  static_cast<float>(s.top) / sh, static_cast<float>(s.right - s.left) / sw,
                  static_cast<float>(s.bottom - s.top) / sh);
}

// Keeps one packed texture per source surface, for the mask, channel and key last asked for. The
// first request for a combination just records it and returns 0, the second identical one draws
// the texture, and later ones reuse it. A write lock on either surface raises its version and
// starts this over, so a picture edited before each blit is not packed again and again for a
// single use. The caller has to make sure that source and mask have the same size.
uint32_t QLDrawManager::PackedAlphaTexture(QLDrawSurfaceInfo& from, QLDrawSurfaceInfo& mask, uint32_t maskNumber,
                                           bool red, bool keyed, uint16_t key) {
    QLDrawSurfaceInfo::PackedAlpha& pack = from.mPackedAlpha;
    // Without keying the key has no influence, so it is set to a fixed value: two unkeyed requests
    // with different keys must still count as the same.
    if (!keyed) key = 0;
    const bool unchanged = pack.mulMask == maskNumber && pack.mulMaskVersion == mask.mulVersion &&
                           pack.mulVersion == from.mulVersion && (pack.mbRed != 0) == red &&
                           (pack.mbKeyed != 0) == keyed && pack.musKey == key;
    if (unchanged && pack.mbDrawn) return pack.mulTexture;
    if (!unchanged) {
        pack.mulMask = maskNumber;
        pack.mulMaskVersion = mask.mulVersion;
        pack.mulVersion = from.mulVersion;
        pack.mbRed = red ? 1 : 0;
        pack.mbKeyed = keyed ? 1 : 0;
        pack.musKey = key;
        pack.mbDrawn = 0;
        return 0;
    }
    const uint32_t width = from.musWidth;
    const uint32_t height = from.musHeight;
    // Made once and then redrawn for other masks or keys, since its size follows the source, which
    // does not change. DeleteSurface destroys it together with the source.
    if (pack.mulTexture == 0) {
        pack.mulTexture = zarsdlfw_create_texture_rgba8(width, height);
        pack.mulRenderTarget = zarsdlfw_create_render_target(width, height, pack.mulTexture).framebuffer;
    }
    // Pending CPU edits go up first; neither upload changes a version.
    const uint32_t picture = from.get_texture();
    const uint32_t coverage = mask.get_texture();
    zarsdlfw_set_render_target({pack.mulRenderTarget, pack.mulTexture, width, height});
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(keyed ? (red ? kTechPackRedColorKey : kTechPackBlueColorKey)
                                                    : (red ? kTechPackRed : kTechPackBlue));
    if (keyed) zarsdlfw_set_constant(tech, "colorkey_rgb", Colour565(key, 1.0f));
    zarsdlfw_set_texture(tech, "TEXTURE_RGB", picture);
    zarsdlfw_set_texture(tech, "TEXTURE_ALPHA", coverage);
    zarsdlfw_blit(tech, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f, 1.0f, 1.0f);
    pack.mbDrawn = 1;
    return pack.mulTexture;
}

// Blits without mask or extra opacity. A null box stands for the whole surface. Returns 0 for a
// missing surface or an empty box and 1 once the blit has been handed on.
int QLDrawManager::Blit(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                        const QLDrawBox* destinationBox, uint32_t flags) {
    source = Screen(source);
    destination = Screen(destination);
    const QLDrawSurfaceInfo* from = FindSurface(source);
    if (from == nullptr || FindSurface(destination) == nullptr) {
        QLError(false, kSource, __LINE__, "Invalid surface for the blit");
        return 0;
    }
    QLDrawRect sourceRect;
    QLDrawRect destinationRect;
    if (sourceBox != nullptr) {
        sourceRect = QLDrawRect::FromBox(*sourceBox);
        if (sourceRect.left == sourceRect.right || sourceRect.top == sourceRect.bottom) return 0;
    }
    if (destinationBox != nullptr) {
        destinationRect = QLDrawRect::FromBox(*destinationBox);
        if (destinationRect.left == destinationRect.right || destinationRect.top == destinationRect.bottom) return 0;
    }
    // The surface's own colour key is passed whatever the flags say, because BlitGL looks at it
    // only with kBlitColorKey.
    BlitGL(source, 0, sourceBox != nullptr ? &sourceRect : nullptr, destination,
           destinationBox != nullptr ? &destinationRect : nullptr, flags, from->musColorKey, 0, 1.0f, 1.0f);
    return 1;
}

// Turns the destination box, or the whole surface without one, into whole pixels. Returns false
// when the width or height comes out as 0, which callers take as nothing to draw.
bool QLDrawManager::DestinationGeometry(const QLDrawViewport& destination, const QLDrawBox* box, QLDrawRect& rect) {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = destination.musWidth;
    int32_t h = destination.musHeight;
    if (box != nullptr) {
        x = QLDrawTrunc(box->mMin.x);
        y = QLDrawTrunc(box->mMin.y);
        // The size is truncated from the float difference, not taken between truncated corners: a
        // box from 0.6 to 10.4 starts at 0 and is 9 wide, so it ends at 9 rather than 10.
        w = QLDrawTrunc(static_cast<double>(box->mMax.x) - box->mMin.x);
        h = QLDrawTrunc(static_cast<double>(box->mMax.y) - box->mMin.y);
    }
    // Added in double and saturated, because position and size may each be near the int32 limits.
    rect = {x, y, QLDrawTrunc(static_cast<double>(x) + w), QLDrawTrunc(static_cast<double>(y) + h)};
    return w != 0 && h != 0;
}

// Measures sizes by the rule of DestinationGeometry, so that boxes of equal size count as unscaled
// wherever they start: 0.5 to 8.5 and 3 to 11 are both 8 wide.
void QLDrawManager::SourceOrigin(const QLDrawViewport& source, const QLDrawBox* box, int32_t& x, int32_t& y,
                                 int32_t& width, int32_t& height) {
    if (box != nullptr) {
        x = QLDrawTrunc(box->mMin.x);
        y = QLDrawTrunc(box->mMin.y);
        width = QLDrawTrunc(static_cast<double>(box->mMax.x) - box->mMin.x);
        height = QLDrawTrunc(static_cast<double>(box->mMax.y) - box->mMin.y);
    } else {
        x = 0;
        y = 0;
        width = source.musWidth;
        height = source.musHeight;
    }
}

QLDrawRect QLDrawManager::DownscaleOrStretch(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t w, int32_t h) {
    const float qx = static_cast<float>(w) / static_cast<float>(sw);
    const float qy = static_cast<float>(h) / static_cast<float>(sh);
    // Deliberate, and kept as it is: any shrink along x reads the source at
    // twice the destination size in both directions, whatever the real
    // ratio (a 100-pixel source into 40 reads 80). Callers' pictures are
    // made for this rule.
    if (qx < 1.0f)
        return {sx, sy, QLDrawTrunc(sx + static_cast<double>(static_cast<float>(w) / 0.5f)),
                QLDrawTrunc(sy + static_cast<double>(static_cast<float>(h) / 0.5f))};
    // Dividing the destination size by its ratio leads back to the source size: 50 into 100 has a
    // ratio of 2 and reads 100 / 2 = 50. A shrink along y alone also ends up here and keeps its
    // true ratio, since only qx is tested above.
    return {sx, sy, QLDrawTrunc(sx + static_cast<double>(static_cast<float>(w) / qx)),
            QLDrawTrunc(sy + static_cast<double>(static_cast<float>(h) / qy))};
}

// The common body of BlitAlpha and BlitClippedAlpha. They differ in the opacity and in
// `wholeSourceBox`, which fits the full source box to the destination instead of following the
// rule of DownscaleOrStretch.
bool QLDrawManager::BlitMasked(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                               const QLDrawBox* destinationBox, uint32_t alphaSurface, uint32_t flags, float opacity,
                               bool wholeSourceBox) {
    // The global flags are joined first, so a channel named there counts as named and blue is not
    // added to it.
    flags = WithAlphaChannel(flags | mulGlobalFlag);
    AlphaBlitViews views{*this};
    if (!views.Lock(source, alphaSurface, destination)) return false;
    const QLDrawViewport& from = views.from;
    const QLDrawViewport& mask = views.mask;
    const QLDrawViewport& to = views.to;

    QLDrawRect d;
    // Measured only after locking, because without a box the size comes from the locked
    // destination view.
    if (!DestinationGeometry(to, destinationBox, d)) return false;
    const int32_t w = d.right - d.left;
    const int32_t h = d.bottom - d.top;
    int32_t sx, sy, sw, sh;
    SourceOrigin(from, sourceBox, sx, sy, sw, sh);
    QLDrawRect s;
    if (wholeSourceBox) {
        s = {sx, sy, QLDrawTrunc(static_cast<double>(sx) + sw), QLDrawTrunc(static_cast<double>(sy) + sh)};
    } else if (sw == w && sh == h) {
        s = {sx, sy, sx + w, sy + h};
    } else {
        flags |= kBlitScaled;
        s = DownscaleOrStretch(sx, sy, sw, sh, w, h);
    }
    // The opacity goes in as `value`, which scales the coverage, while `alpha` stays at 1. With an
    // opacity of 1 this leaves the plain packed technique open to the blit.
    BlitGL(from.mulSurface, mask.mulSurface, &s, to.mulSurface, &d, flags,
           (flags & kBlitColorKey) ? from.musColorKey : 0, 0, 1.0f, opacity);
    return true;
}

bool QLDrawManager::BlitAlpha(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                              const QLDrawBox* destinationBox, uint32_t alphaSurface, uint32_t flags) {
    return BlitMasked(source, sourceBox, destination, destinationBox, alphaSurface, flags, 1.0f, false);
}

bool QLDrawManager::BlitClippedAlpha(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                                     const QLDrawBox* destinationBox, uint32_t alphaSurface, uint16_t opacity,
                                     uint32_t flags) {
    // Here 255 is full opacity: 128 becomes about 0.502, and 255 exactly 1.
    return BlitMasked(source, sourceBox, destination, destinationBox, alphaSurface, flags,
                      static_cast<float>(opacity) / 255.0f, true);
}

bool QLDrawManager::BlitAlphaConstant(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                                      const QLDrawBox* destinationBox, uint16_t percent, uint32_t flags) {
    BlitViews views{*this, "Release of the source surface failed", "", "Release of the destination surface failed"};
    QLDrawViewport& from = views.from;
    QLDrawViewport& to = views.to;
    if (!LockShared(*this, source, from, {}, "Cannot get source surface viewport id = " + std::to_string(source)))
        return false;
    if (!LockShared(*this, destination, to, {&from},
                    "Cannot get destination surface viewport id = " + std::to_string(destination)))
        return false;

    QLDrawRect d;
    if (!DestinationGeometry(to, destinationBox, d)) return false;
    const int32_t w = d.right - d.left;
    const int32_t h = d.bottom - d.top;
    int32_t sx, sy, sw, sh;
    SourceOrigin(from, sourceBox, sx, sy, sw, sh);
    // Rounded down to whole 256ths: 50 percent gives 128 / 256, and 33 percent gives 84.48, hence
    // 84 / 256. At 100 percent the result is exactly 1, which BlitGL needs to choose its solid
    // techniques.
    const float alpha = std::floor(static_cast<float>(percent) * 256.0f / 100.0f) / 256.0f;
    QLDrawRect s;
    if (sw == w && sh == h) {
        // An exact comparison: kBlitSkipUnscaled takes effect only when it is the sole flag.
        // Skipping counts as success.
        if (flags == kBlitSkipUnscaled) return true;
        s = {sx, sy, sx + w, sy + h};
    } else if (sourceBox != nullptr) {
        // The scale is the destination's size (its box, or the whole
        // destination without one) over the source box's.
        flags |= kBlitScaled;
        // Dividing the destination size by the scale gives the source box's size again, so the
        // whole box is read, for shrinking as well as stretching. DownscaleOrStretch, used by the
        // other scaled blits, differs there.
        const float scaleX = static_cast<float>(w) / static_cast<float>(sw);
        const float scaleY = static_cast<float>(h) / static_cast<float>(sh);
        s = {sx, sy, QLDrawTrunc(sx + static_cast<double>(static_cast<float>(w) / scaleX)),
             QLDrawTrunc(sy + static_cast<double>(static_cast<float>(h) / scaleY))};
    } else {
        // Without a source box the two sizes have to agree. To scale a whole surface, the caller
        // passes a box that covers it.
        QLError(false, kSource, __LINE__, "Source surface has a different size from the destination one");
        return false;
    }
    BlitGL(from.mulSurface, 0, &s, to.mulSurface, &d, flags, from.musColorKey, 0, alpha, 1.0f);
    return true;
}

bool QLDrawManager::BlitAlphaKeying(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                                    const QLDrawBox* destinationBox, uint16_t alphaKey, uint16_t percent,
                                    uint32_t flags) {
    // The skip test below asks whether the caller gave that one flag alone, which could not be
    // seen any more once kBlitAlphaKey has been added.
    const uint32_t given = flags;
    flags |= kBlitAlphaKey;
    BlitViews views{*this, "Release of the source surface failed", "", "Release of the destination surface failed"};
    QLDrawViewport& from = views.from;
    QLDrawViewport& to = views.to;
    if (!LockShared(*this, source, from, {}, "Cannot get source surface viewport")) return false;
    if (!LockShared(*this, destination, to, {&from}, "Cannot get destination surface viewport")) return false;

    QLDrawRect d;
    if (!DestinationGeometry(to, destinationBox, d)) return false;
    const int32_t w = d.right - d.left;
    const int32_t h = d.bottom - d.top;
    int32_t sx, sy, sw, sh;
    SourceOrigin(from, sourceBox, sx, sy, sw, sh);
    // Rounds the missing part down, and so the opacity up, unlike BlitAlphaConstant: 33 percent
    // leaves 67, which is 171.52 and counts as 171, giving 85 / 256 instead of 84 / 256. The ends
    // are exact, with 0 giving 0 and 100 giving 1.
    const float alpha =
        (256.0f - std::floor((100.0f - static_cast<float>(percent)) * 256.0f / 100.0f)) / 256.0f;
    QLDrawRect s;
    if (sw == w && sh == h) {
        if (given == kBlitSkipUnscaled) return true;
        s = {sx, sy, sx + w, sy + h};
    } else {
        // Unlike BlitAlphaConstant, this also scales a source given without a box.
        flags |= kBlitScaled;
        s = DownscaleOrStretch(sx, sy, sw, sh, w, h);
    }
    BlitGL(from.mulSurface, 0, &s, to.mulSurface, &d, flags, from.musColorKey, alphaKey, alpha, 1.0f);
    return true;
}

// Paints a box, or the whole surface for a null box, in one opaque colour. The last parameter has
// no effect. An empty box returns 0, just as a missing surface does, but without a report.
int QLDrawManager::Fill(uint32_t surface, const QLDrawBox* box, uint16_t colour, uint32_t) {
    QLDrawSurfaceInfo* info = FindSurface(Screen(surface));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Invalid surface for the fill");
        return 0;
    }
    QLDrawRect rect{0, 0, info->musWidth, info->musHeight};
    if (box != nullptr) {
        rect = QLDrawRect::FromBox(*box);
        if (rect.left == rect.right || rect.top == rect.bottom) return 0;
    }
    SetRenderTarget(*info);
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(kTechFill);
    zarsdlfw_set_constant(tech, "fillcolor", Colour565(colour, 1.0f));
    // The edges become floats before they are subtracted, so a rectangle saturated at both int32
    // limits cannot overflow an integer.
    zarsdlfw_blit(tech, static_cast<float>(rect.left), static_cast<float>(rect.top),
                  static_cast<float>(rect.right) - static_cast<float>(rect.left),
                  static_cast<float>(rect.bottom) - static_cast<float>(rect.top), 0.0f, 0.0f, 1.0f, 1.0f);
    return 1;
}

// Cuts the destination to the screen and moves the source's edges by the same amounts, which is
// right only for an unscaled pair. A destination from -10 to 50 with a source from 0 to 60 becomes
// 0 to 50 with 10 to 60. The limits are the screen's size, whatever surface is drawn into. A box
// wholly off the screen ends with its minimum past its maximum and still returns 1, so callers
// have to test for that themselves.
int QLDrawManager::ClipForBlit(QLDrawBox& destinationBox, QLDrawBox& sourceBox) {
    float dx = destinationBox.mMin.x < 0.0f ? -destinationBox.mMin.x : 0.0f;
    float dy = destinationBox.mMin.y < 0.0f ? -destinationBox.mMin.y : 0.0f;
    destinationBox.mMin.x += dx;
    destinationBox.mMin.y += dy;
    sourceBox.mMin.x += dx;
    sourceBox.mMin.y += dy;
    const float width = musScreenWidth;
    const float height = musScreenHeight;
    // Zero or negative from here on: added to both maxima, it pulls them inward. At a width of
    // 640, a maximum of 700 gives -60.
    dx = width < destinationBox.mMax.x ? width - destinationBox.mMax.x : 0.0f;
    dy = height < destinationBox.mMax.y ? height - destinationBox.mMax.y : 0.0f;
    destinationBox.mMax.x += dx;
    destinationBox.mMax.y += dy;
    sourceBox.mMax.x += dx;
    sourceBox.mMax.y += dy;
    return 1;
}

// ---------------------------------------------------------------- lines and polygons

int QLDrawManager::DrawLine(uint32_t surface, float fromX, float fromY, float toX, float toY, uint16_t colour) {
    QLDrawSurfaceInfo* info = FindSurface(Screen(surface));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Invalid surface for the line (%u)", surface);
        return 0;
    }
    SetRenderTarget(*info);
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(kTechPoly);
    zarsdlfw_set_constant(tech, "fillcolor", Colour565(colour, 1.0f));
    // Pairs of x and y in surface pixels. The count handed to the draw call is in vertices, not
    // floats.
    const float vertices[4] = {fromX, fromY, toX, toY};
    zarsdlfw_draw(tech, ZARSDLFW_LINES, 2, vertices);
    return 1;
}

int QLDrawManager::DrawBoundingBox(uint32_t surface, const QLDrawBox& box, uint16_t colour, uint32_t) {
    QLDrawSurfaceInfo* info = FindSurface(Screen(surface));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Invalid surface for the box (%u)", surface);
        return 0;
    }
    SetRenderTarget(*info);
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(kTechPoly);
    zarsdlfw_set_constant(tech, "fillcolor", Colour565(colour, 1.0f));
    // The corners go around the box, and the line loop joins the last one to the first, so four
    // are enough for four sides.
    const float vertices[8] = {box.mMin.x, box.mMin.y, box.mMax.x, box.mMin.y,
                               box.mMax.x, box.mMax.y, box.mMin.x, box.mMax.y};
    zarsdlfw_draw(tech, ZARSDLFW_LINE_LOOP, 4, vertices);
    return 1;
}

// Unlike the other drawing calls this takes a colour of 8 bits per channel, with red in bits 16 to
// 23, and an opacity up to 255: 0xFF8000 becomes 1, 0.502, 0. `vertices` holds 2 * count floats.
// They form a triangle strip, so a rectangle's corners have to be given in zigzag order and not
// around its outline.
int QLDrawManager::FillAlphaConstantPolygonVertices(uint32_t surface, const float* vertices, int32_t count,
                                                    uint32_t colour, uint32_t opacity) {
    QLDrawSurfaceInfo* info = FindSurface(Screen(surface));
    if (info == nullptr) {
        QLError(false, kSource, __LINE__, "Invalid surface for the polygon (%u)", surface);
        return 0;
    }
    SetRenderTarget(*info);
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(kTechPoly);
    zarsdlfw_set_constant(tech, "fillcolor",
                          {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(opacity) / 255.0f});
    zarsdlfw_draw(tech, ZARSDLFW_TRIANGLE_STRIP, count, vertices);
    return 1;
}

// Mixes one pixel of a locked view toward the ink, with a coverage of 256 meaning ink alone. The
// view must have been locked with pixel access. Positions outside the surface are ignored, so the
// line code may pass edges that leave it.
void QLDrawManager::BlendPixel(QLDrawViewport& view, int64_t x, int64_t y, double coverage, int red, int green,
                               int blue) {
    if (x < 0 || y < 0 || x >= view.musWidth || y >= view.musHeight) return;
    // Rounding in the caller's area formulas can go slightly past either end, and QLDrawTrunc
    // turns a NaN into 0.
    const int a = std::clamp(QLDrawTrunc(coverage), 0, 256);
    uint16_t& pixel = view.mpPixels[static_cast<size_t>(y) * (view.mulPitch / 2) + static_cast<size_t>(x)];
    const QLColor::Rgb8 old = QLColor::Widen565(pixel);
    // With an old value of 100, an ink of 200 and a coverage of 64, this is 75 + 50 = 125. Each
    // product is truncated separately.
    const int r = old.r * (256 - a) / 256 + red * a / 256;
    const int g = old.g * (256 - a) / 256 + green * a / 256;
    const int b = old.b * (256 - a) / 256 + blue * a / 256;
    pixel = QLColor::Pack565(r, g, b);
}

// Walks along the axis on which the line covers more distance, the major one, a pixel row or
// column at a time. Two edges of the band are tracked across the other axis: the pixels they pass
// through are blended by the area covered, and those between are written directly. It all happens
// in the CPU array. Returns false for a line without length, a value out of range or a missing
// surface.
bool QLDrawManager::DrawThickAntiAliasedLine(uint32_t surface, float fromX, float fromY, float toX, float toY,
                                             float thickness, uint16_t colour) {
    // Such a line has no direction, and the normal below would divide by a length of 0.
    if (fromX == toX && fromY == toY) return false;
    // Far past any surface (sizes are 16-bit) the arithmetic below would
    // lose its integers; such a line is a caller's error.
    constexpr float kFar = 1.0e8f;
    for (const float v : {fromX, fromY, toX, toY, thickness}) {
        // Negated so that a NaN, for which the comparison is false, is refused as well.
        if (!(std::fabs(v) <= kFar)) {
            QLError(false, kSource, __LINE__, "Thick line refused: coordinate or thickness %g out of range",
                    static_cast<double>(v));
            return false;
        }
    }
    QLDrawViewport view;
    // Reading is needed besides writing, because the edge pixels are mixed with what the surface
    // already shows.
    if (!GetSurfaceViewport(surface, view, kLockRead | kLockWrite)) {
        QLError(false, kSource, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    const QLColor::Rgb8 ink = QLColor::Widen565(colour);
    const int red = ink.r, green = ink.g, blue = ink.b;

    const float dx = toX - fromX;
    const float dy = toY - fromY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The unit normal (y, -x) of the unit direction.
    const float nx = dy / length;
    const float ny = -dx / length;
    // This choice keeps the slope within -1 to 1, so an edge crosses at most one pixel border per
    // step. The cases in the loop rely on that. dMajor cannot be 0, since the two ends differ.
    const bool majorY = std::fabs(dx) <= std::fabs(dy);
    const float dMajor = majorY ? dy : dx;
    const float dMinor = majorY ? dx : dy;
    const float nMajor = majorY ? ny : nx;
    const float nMinor = majorY ? nx : ny;
    // Starts at the end with the smaller major coordinate, so the loop can count upward. The slope
    // needs no change for a swapped line, because both differences would turn their sign.
    const bool fromFirst = (majorY ? fromY : fromX) <= (majorY ? toY : toX);
    const float startMajor = fromFirst ? (majorY ? fromY : fromX) : (majorY ? toY : toX);
    const float startMinor = fromFirst ? (majorY ? fromX : fromY) : (majorY ? toX : toY);

    const float slope = dMinor / dMajor;
    const float inverse = dMajor / dMinor;  // infinite for a straight line, used only when an edge crosses
    // The band's width measured along the minor axis rather than across the line. A vertical line
    // of thickness 3 gets 3, and a diagonal one about 4.24, because a row cuts it at a slant.
    const float w = (std::fabs(nMinor) + std::fabs(nMajor * slope)) * thickness;
    const int64_t steps = static_cast<int64_t>(std::fabs(dMajor));
    const int64_t firstMajor = static_cast<int64_t>(std::floor(startMajor));
    const int64_t majorExtent = majorY ? view.musHeight : view.musWidth;
    const int64_t minorExtent = majorY ? view.musWidth : view.musHeight;

    // Every pixel is clipped; the steps before the surface's first row or
    // column are skipped in one go, so a long line costs only what it shows.
    const int64_t firstStep = std::max<int64_t>(0, -firstMajor);
    // For a line starting at row -100 on a surface of 480 rows, the steps run from 100 to 579 at
    // most, which are rows 0 to 479. A start beyond the far side makes this negative, and nothing
    // is drawn.
    const int64_t lastStep = std::min<int64_t>(steps, majorExtent - 1 - firstMajor);
    // The low edge, half the width before the centre line and moved on by the skipped steps.
    // Double keeps the fraction accurate even when many steps are skipped.
    const double e0 = static_cast<double>(startMinor) - w / 2.0f + static_cast<double>(firstStep) * slope;
    const double e1 = static_cast<double>(startMinor) - w / 2.0f + w + static_cast<double>(firstStep) * slope;
    // Each edge is split into a pixel index and a fraction within that pixel: 7.25 becomes 7 and
    // 0.25. Floor keeps the fraction positive on the negative side too, with -0.25 becoming -1 and
    // 0.75.
    int64_t i0 = static_cast<int64_t>(std::floor(e0));
    int64_t i1 = static_cast<int64_t>(std::floor(e1));
    float f0 = static_cast<float>(e0 - static_cast<double>(i0));
    float f1 = static_cast<float>(e1 - static_cast<double>(i1));

    auto blend = [&](int64_t major, int64_t minor, double coverage) {
        if (majorY)
            BlendPixel(view, minor, major, coverage, red, green, blue);
        else
            BlendPixel(view, major, minor, coverage, red, green, blue);
    };
    for (int64_t k = firstStep; k <= lastStep && view.mpPixels != nullptr; ++k) {
        const int64_t major = firstMajor + k;
        // Where the two edges stand at the end of this step, still counted from the pixel they
        // started in. A value past 1, or below 0 for a falling slope, means that the edge crosses
        // into the neighbour.
        float f0n = f0 + slope;
        float f1n = f1 + slope;
        int64_t lowTop;      // the low edge's pixel nearest the band's inside
        int64_t highBottom;  // the high edge's pixel nearest the band's inside
        if (slope >= 0.0f) {
            if (f0n <= 1.0f) {
                // The edge stays within one pixel, and the part past it is covered: 1 minus the
                // mean of the two fractions, times 256. From 0.25 to 0.75 this gives 128, half the
                // pixel.
                blend(major, i0, ((2.0f - f0) - f0n) * 128.0f);
                lowTop = i0;
            } else {
                // t is the share of the step before the crossing. With f0 = 0.75 and a slope of
                // 0.5, t is 0.5: the first pixel keeps a small triangle of 0.5 * 0.25 * 128 = 16,
                // and the next one lacks a triangle of the same size and gets 240.
                const float t = inverse * (1.0f - f0);
                blend(major, i0, t * (1.0f - f0) * 128.0f);
                blend(major, i0 + 1, 256.0f - (1.0f - t) * (f0n - 1.0f) * 128.0f);
                lowTop = i0 + 1;
                // The fraction is counted from the new pixel from now on, together with the index
                // below.
                f0n -= 1.0f;
                ++i0;
            }
            // On the high edge the covered part lies before the edge instead, so the same areas
            // appear with full and empty exchanged.
            if (f1n <= 1.0f) {
                blend(major, i1, (f1 + f1n) * 128.0f);
                highBottom = i1;
            } else {
                const float t = inverse * (1.0f - f1);
                blend(major, i1, 256.0f - t * (1.0f - f1) * 128.0f);
                blend(major, i1 + 1, (1.0f - t) * (f1n - 1.0f) * 128.0f);
                highBottom = i1;
                f1n -= 1.0f;
                ++i1;
            }
        } else {
            // The same rules mirrored toward smaller indices.
            if (f0n >= 0.0f) {
                blend(major, i0, ((2.0f - f0) - f0n) * 128.0f);
                lowTop = i0;
            } else {
                // The share of the step until the edge reaches 0. With f0 = 0.25 and a slope of
                // -0.5, t is 0.5, the pixel being left gets 256 - 16 = 240, and the one before it
                // 16.
                const float t = -inverse * f0;
                blend(major, i0, 256.0f - t * f0 * 128.0f);
                blend(major, i0 - 1, (1.0f - t) * -f0n * 128.0f);
                lowTop = i0;
                f0n += 1.0f;
                --i0;
            }
            if (f1n >= 0.0f) {
                blend(major, i1, (f1 + f1n) * 128.0f);
                highBottom = i1;
            } else {
                const float t = -inverse * f1;
                blend(major, i1, t * f1 * 128.0f);
                blend(major, i1 - 1, 256.0f - (1.0f - t) * -f1n * 128.0f);
                highBottom = i1 - 1;
                f1n += 1.0f;
                --i1;
            }
        }
        // Just the pixels strictly between the two edges, which have been blended already. The
        // clamping to the surface is needed because the loop writes without BlendPixel's bounds
        // test. The major coordinate is in range through firstStep and lastStep.
        const int64_t first = std::max<int64_t>(lowTop + 1, 0);
        const int64_t end = std::min<int64_t>(highBottom, minorExtent);
        for (int64_t m = first; m < end; ++m) {
            const int64_t x = majorY ? m : major;
            const int64_t y = majorY ? major : m;
            view.mpPixels[static_cast<size_t>(y) * (view.mulPitch / 2) + static_cast<size_t>(x)] = colour;
        }
        f0 = f0n;
        f1 = f1n;
    }
    ReleaseSurfaceViewport(view);
    return true;
}

// Prepares the edge table for filling a polygon by rows, without drawing anything. Each side that
// is not level becomes an edge with its x in 16.16 form and its change per row, and the edges that
// begin in the top row are listed from left to right. `points` holds 2 * count floats, and the
// outline closes by itself. Returns false when there are too few points or edges, or when the top
// edges do not pair up.
bool QLDrawManager::InitializePolygonBlit(const float* points, int32_t count, float offsetX, float offsetY) {
    // Emptied before the arguments are checked, so a refused call does not leave an earlier
    // polygon's edges behind.
    mvectorEdges.clear();
    mvectorEdgeIndices.clear();
    mulEdgeCount = 0;
    mulEdgeIndexCount = 0;
    if (count < 2 || points == nullptr) return false;
    mvectorEdges.reserve(static_cast<size_t>(count));
    mvectorEdgeIndices.reserve(static_cast<size_t>(count));
    // Signed bounds: a polygon above the surface's top has negative rows.
    mlEdgeSmallestY = INT32_MAX;
    mlEdgeLargestY = INT32_MIN;

    auto at = [&](int32_t i, int32_t& x, int32_t& y) {
        x = QLDrawTrunc(static_cast<double>(points[2 * i]) + offsetX);
        y = QLDrawTrunc(static_cast<double>(points[2 * i + 1]) + offsetY);
    };
    int32_t px, py;
    // Beginning with the last point as the previous one makes the first edge the side that closes
    // the outline.
    at(count - 1, px, py);
    for (int32_t i = 0; i < count; ++i) {
        int32_t cx, cy;
        at(i, cx, cy);
        // A level side is left out: its change per row would divide by 0.
        if (cy != py) {
            // Testing the current point alone is enough: in a closed outline, the top and the
            // bottom row are each reached by some side that is not level and ends there.
            mlEdgeSmallestY = std::min(mlEdgeSmallestY, cy);
            mlEdgeLargestY = std::max(mlEdgeLargestY, cy);
            QLDrawPolygonEdge edge;
            const bool currentUpper = cy < py;
            edge.mlUpperX = currentUpper ? cx : px;
            edge.mlUpperY = currentUpper ? cy : py;
            edge.mlLowerX = currentUpper ? px : cx;
            edge.mlLowerY = currentUpper ? py : cy;
            // 16.16 values in 64 bits, then kept to their 32-bit word.
            edge.mlRunningX = static_cast<int32_t>(static_cast<int64_t>(edge.mlUpperX) * 65536 + 0x8000);
            // For an edge from (10, 0) to (20, 4), the running x starts at 10.5, stored as 688128,
            // and the step is 655360 / 4 = 163840, or 2.5 pixels per row. The divisor is positive,
            // because the upper end was chosen by the smaller y.
            edge.mlStepX = static_cast<int32_t>(
                (static_cast<int64_t>(edge.mlLowerX) - edge.mlUpperX) * 65536 /
                (static_cast<int64_t>(edge.mlLowerY) - edge.mlUpperY));
            mvectorEdges.push_back(edge);
        }
        px = cx;
        py = cy;
    }
    mulEdgeCount = static_cast<uint32_t>(mvectorEdges.size());
    if (mulEdgeCount < 2) return false;
    // Edges that begin further down stay in the table but are not listed yet.
    for (uint32_t i = 0; i < mulEdgeCount; ++i)
        if (mvectorEdges[i].mlUpperY == mlEdgeSmallestY) mvectorEdgeIndices.push_back(i);
    mulEdgeIndexCount = static_cast<uint32_t>(mvectorEdgeIndices.size());
    // A closed outline leaves its top row as often as it arrives there, so these edges come in
    // pairs. An odd number is refused.
    if (mulEdgeIndexCount % 2 != 0) return false;
    // Two edges leaving the same top corner have equal x, so the step decides which is the left
    // one: from a corner at 10, a step of -2.5 comes before one of 2.5. Edges equal in both keep
    // the order of the outline.
    std::stable_sort(mvectorEdgeIndices.begin(), mvectorEdgeIndices.end(), [&](uint32_t a, uint32_t b) {
        const QLDrawPolygonEdge& ea = mvectorEdges[a];
        const QLDrawPolygonEdge& eb = mvectorEdges[b];
        if (ea.mlRunningX != eb.mlRunningX) return ea.mlRunningX < eb.mlRunningX;
        return ea.mlStepX < eb.mlStepX;
    });
    return true;
}
