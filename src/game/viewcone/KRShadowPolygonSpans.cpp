// The column sweep of one slice and the span routines that blend its runs
// into the destination: full colour where the eye sees the ground, halved
// where only a standing head would, nothing elsewhere.
#include <algorithm>
#include <cstring>

#include "engine/QLDrawManager.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace {

// Walks a slice column by column, turns the edges that cross a column into vertical runs and hands
// those to the span routine it was given. Sweep applies the events due at a column, locks the
// surface at the first run that has rows, blends, unlocks and moves the edges on to the next
// column. Edges, counts, colour and the two weight edges are members carried from column to
// column, so columns must be taken from left to right. Weights are fixed point with 1 << 24 as
// one.
constexpr uint32_t kFullWeight = 1u << 24;
// Fetch the pixels and flag them as changed.
constexpr uint32_t kColumnLock = QLDrawManager::kLockRead | QLDrawManager::kLockWrite;

enum RunKind { kNone, kFull, kDimmed };

RunKind KindOf(bool inside, uint16_t ground, uint16_t head) {
    // Outside the limits nothing is drawn, whatever the counts. Inside, a ground count of 0 wins
    // over the head count: ground 0 with head 2 is full, ground 1 with head 0 is dimmed, ground 1
    // with head 1 is nothing.
    if (!inside) return kNone;
    if (ground == 0) return kFull;
    return head == 0 ? kDimmed : kNone;
}

// Rows are 16.16 fixed point and the shift rounds down, below zero too, so -0.5 gives row -1.
int32_t RowOf(const KRShadowPolygon::KRdrawIterator* it) { return it->mslY >> 16; }

// The running tint products and the complement weight of one span.
struct Tint {
    uint32_t red, green, blue, weight;
    uint32_t dRed, dGreen, dBlue, dWeight;

    // A negative slope wraps to a large unsigned step, and adding that modulo 2^32 still subtracts
    // the right amount. The products fit only while colour times weight stays below 2^32: at a
    // weight of 1 << 24 that means a colour of at most 255.
    Tint(uint16_t r, uint16_t g, uint16_t b, int32_t a, int32_t s)
        : red(r * static_cast<uint32_t>(a)),
          green(g * static_cast<uint32_t>(a)),
          blue(b * static_cast<uint32_t>(a)),
          weight(kFullWeight - static_cast<uint32_t>(a)),
          dRed(r * static_cast<uint32_t>(s)),
          dGreen(g * static_cast<uint32_t>(s)),
          dBlue(b * static_cast<uint32_t>(s)),
          dWeight(static_cast<uint32_t>(s)) {}

    uint16_t Apply(uint16_t t) const {
        // Both terms are brought to a 16-bit scale before they are added, and the mask keeps the
        // top five bits. Red 200 at half weight, 1 << 23, over a background red of 31 gives 25600
        // + 31744 = 57344, which is 28 in the red field.
        const uint32_t r = (((red >> 16) + (((t >> 11) * weight) >> 13)) & 0xF800);
        // Green has six bits in the pixel, hence the shift by 14, but the mask clears the lowest
        // of them, so the result has an even green value.
        const uint32_t g = ((((green >> 16) + ((((t >> 5) & 63u) * weight) >> 14)) >> 5) & 0x07C0);
        const uint32_t b = ((((blue >> 16) + (((t & 31u) * weight) >> 13)) >> 11) & 0x001F);
        return static_cast<uint16_t>(r | g | b);
    }

    void Step(uint32_t times) {
        red += dRed * times;
        green += dGreen * times;
        blue += dBlue * times;
        // The background's weight moves against the tint's, so the two keep adding up to 1 << 24.
        weight -= dWeight * times;
    }
};

// The stencil lets the pixel through: its byte below the layer's, both
// read as signed.
bool Passes(uint8_t stencil, uint16_t layer) {
    // A byte of 255 reads as -1 and passes for layer 0 and up; a byte of 3 stops layers 0 to 3 and
    // lets 4 through.
    return static_cast<int8_t>(stencil) < static_cast<int8_t>(static_cast<uint8_t>(layer));
}

}  // namespace

uint16_t KRShadowPolygon::Blend(uint32_t red, uint32_t green, uint32_t blue, uint32_t a, uint16_t t) {
    return Tint(static_cast<uint16_t>(red), static_cast<uint16_t>(green), static_cast<uint16_t>(blue),
                static_cast<int32_t>(a), 0)
        .Apply(t);
}

template <class TintT>
void KRShadowPolygon::BlendAt(uint16_t layer, int32_t x, int32_t y, const TintT& tint) {
    // No bounds are checked here: Sweep has already cut the run to mslLimitX and mslLimitY.
    if (!Passes(mpubStencil[static_cast<size_t>(y) * mulStencilPitch + x], layer)) return;
    const uint16_t t = mpuwBackgroundPixels[static_cast<size_t>(y + mslOriginY) * mulBackgroundPitch + x + mslOriginX];
    mpuwPixels[static_cast<size_t>(y) * mulPitch + x] = tint.Apply(t);
}

template <class TintT>
void KRShadowPolygon::BlendDoubleAt(uint16_t layer, int32_t x, int32_t y, const TintT& tint) {
    if (!Passes(mpubStencil[static_cast<size_t>(y) * mulStencilPitch + x], layer)) return;
    // The top left background pixel of the 2 by 2 block decides all four, while the stencil is
    // read at the undoubled position. The read must come before the writes, as LockColumn makes
    // both the same buffer.
    const uint16_t value = tint.Apply(mpuwBackgroundPixels[static_cast<size_t>(2 * y) * mulBackgroundPitch + 2 * x]);
    uint16_t* p = mpuwPixels + static_cast<size_t>(2 * y) * mulPitch + 2 * x;
    p[0] = p[1] = value;
    p[mulPitch] = p[mulPitch + 1] = value;
}

void KRShadowPolygon::DisplaySlice(KRprojectionArea* area) { Sweep(area, mfnSpanNormal, 1); }

void KRShadowPolygon::DisplaySliceDouble(KRprojectionArea* area) { Sweep(area, mfnSpanDouble, 1); }

// Positions stay in full units, two apart; the span routine has to halve them itself, as
// DrawVerticalLineHalf16 does.
void KRShadowPolygon::DisplaySliceHalf(KRprojectionArea* area) { Sweep(area, mfnSpanHalf, 2); }

bool KRShadowPolygon::LockColumn() {
    if (mpDrawManager == nullptr || !mpDrawManager->GetSurfaceViewport(mulSurface, mViewport, kColumnLock) ||
        mViewport.mpPixels == nullptr)
        return false;
    mpuwPixels = mViewport.mpPixels;
    // The viewport's pitch is in bytes, while the spans index 16-bit pixels.
    mulPitch = mViewport.mulPitch / 2;
    // The blend reads the surface it writes, so a pixel drawn twice is tinted twice; runs must not
    // share a row.
    mpuwBackgroundPixels = mpuwPixels;
    mulBackgroundPitch = mulPitch;
    mslOriginX = mslOriginY = 0;
    // What the surface and the stencil both hold, in slice units.
    int32_t width = std::min<int32_t>(mViewport.musWidth, static_cast<int32_t>(mulStencilPitch));
    int32_t height = std::min<int32_t>(mViewport.musHeight, static_cast<int32_t>(mulStencilHeight));
    // With surface and stencil both 640 wide, the limit is 640 at zoom 1, 320 above it, where a
    // slice column covers two surface pixels, and 1280 below it, where two slice columns share
    // one.
    if (mfZoom == 1.0f) {
        mslLimitX = width, mslLimitY = height;
    } else if (mfZoom > 1.0f) {
        mslLimitX = std::min<int32_t>(mViewport.musWidth / 2, static_cast<int32_t>(mulStencilPitch));
        mslLimitY = std::min<int32_t>(mViewport.musHeight / 2, static_cast<int32_t>(mulStencilHeight));
    } else {
        mslLimitX = width * 2, mslLimitY = height * 2;
    }
    return true;
}

// Call this only after LockColumn has returned true: the draw manager is not checked again.
void KRShadowPolygon::ReleaseColumn() { mpDrawManager->ReleaseSurfaceViewport(mViewport); }

void KRShadowPolygon::StepActiveIterators(int32_t steps) {
    for (KRdrawIterator* it : mlistActiveIterators) it->mslY += it->mslSlope * steps;
    // Edges of different slope can cross between two columns, and Sweep needs them from top to
    // bottom to count correctly.
    SortActiveIterators();
    // Sweep keeps the two weight edges out of the active list, so they are moved here, their
    // weights along with their rows.
    for (KRdrawIterator* it : {mpAlphaTop, mpAlphaBottom})
        if (it != nullptr) {
            it->mslY += it->mslSlope * steps;
            it->mslAlpha += it->mslAlphaStep * steps;
        }
}

void KRShadowPolygon::Sweep(KRprojectionArea* area, SpanRoutine span, int32_t step) {
    if (mpubStencil == nullptr) return;
    // Layers past 127 would read as negative in the stencil test.
    const uint16_t layer = std::min<uint16_t>(LayerOf(area), 127);
    // At step 2 runs keep to even rows: an end at row 7 goes to 6, a start at row 7 goes to 8. At
    // step 1 both leave the row alone.
    const auto lower = [step](int32_t row) { return step == 2 ? row & ~1 : row; };
    const auto raise = [step](int32_t row) { return step == 2 ? row + (row & 1) : row; };
    for (int32_t x = mslSliceMinX; x <= mslSliceMaxX; x += step) {
        // Events must be sorted by column. Taking those left of x as well catches an odd column
        // passed over at step 2 and events from before the slice's first column.
        while (!mlistEvents.IsEmpty() && mlistEvents[0]->mslColumn <= x) {
            KRdrawEvent* event = mlistEvents[0];
            mlistEvents.DeleteFirst();
            const bool add = event->mulKind == KRdrawEvent::kAdd;
            // Here the kind picks which weight edge is set, kAdd the top one and otherwise the
            // bottom; nothing is removed.
            if (event->mulCategory == KRdrawEvent::kAlpha) {
                (add ? mpAlphaTop : mpAlphaBottom) = event->mpIterator;
            } else if (event->mulCategory == KRdrawEvent::kCount) {
                uint16_t& counter = event->mbHead ? muwHeadCount : muwGroundCount;
                counter = static_cast<uint16_t>(add ? counter + 1 : counter - 1);
            } else if (add) {
                AddToActiveIterators(event->mpIterator);
            } else {
                RemoveFromActiveIterators(event->mpIterator);
            }
        }

        // The column works on copies, so the members keep the counts at its top for the next
        // column.
        uint16_t ground = muwGroundCount, head = muwHeadCount;
        bool inside = false, locked = false, failed = false;
        int32_t previousEnd = mslSliceMinY - step;
        int32_t start = 0, s = 0, ty = 0;
        RunKind open = kNone;
        // A run is drawn at the crossing that closes it, so one still open after the last edge
        // draws nothing.
        for (KRdrawIterator* it : mlistActiveIterators) {
            const RunKind before = KindOf(inside, ground, head);
            // Adding 0xFFFF to a 16-bit count takes one off: 1 + 0xFFFF wraps to 0.
            const uint16_t change = it->mbDecrement ? 0xFFFF : 1;
            if (it->mbLimit) {
                inside = !inside;
                ground = static_cast<uint16_t>(ground + change);
                head = static_cast<uint16_t>(head + change);
            } else if (it->mbHead) {
                head = static_cast<uint16_t>(head + change);
            } else {
                ground = static_cast<uint16_t>(ground + change);
            }
            const RunKind after = KindOf(inside, ground, head);
            // A ground count going from 1 to 2 under a head count of 1, for instance, changes
            // nothing visible and must not split a run.
            if (before == after) continue;
            const int32_t row = RowOf(it);
            if (before != kNone) {
                const int32_t end = lower(row);
                if (start <= end) {
                    // Locking waits for the first run with rows, so a column without one leaves
                    // the surface alone. The weight slope found here holds for the whole column,
                    // since the weight edges move only after it.
                    if (!locked) {
                        if (!LockColumn()) {
                            failed = true;
                            break;
                        }
                        locked = true;
                        ty = mpAlphaTop != nullptr ? RowOf(mpAlphaTop) : 0;
                        const int32_t by = mpAlphaBottom != nullptr ? RowOf(mpAlphaBottom) : ty;
                        // Weight change per row, or 0 when an edge is missing or both share a row,
                        // which also avoids a division by zero. From 8388608 at row 10 to 4194304
                        // at row 110 it is -41943, so a run starting at row 60 begins with 8388608
                        // - 50 * 41943 = 6291458.
                        s = by == ty || mpAlphaTop == nullptr || mpAlphaBottom == nullptr
                                ? 0
                                : static_cast<int32_t>((static_cast<int64_t>(mpAlphaBottom->mslAlpha) -
                                                        mpAlphaTop->mslAlpha) /
                                                       (by - ty));
                    }
                    int32_t a = mpAlphaTop != nullptr ? mpAlphaTop->mslAlpha : kArcWeight << 16;
                    if (start > ty) a += (start - ty) * s;
                    int32_t y0 = start, y1 = end;
                    // Keep to what the surface and the stencil hold.
                    if (x >= 0 && x < mslLimitX && y0 < mslLimitY && y1 >= 0) {
                        if (y0 < 0) {
                            // Rows cut off above the surface still count for the weight, so the
                            // first row left gets the value it would have had.
                            a += (0 - y0) * s;
                            y0 = 0;
                        }
                        y1 = std::min(y1, mslLimitY - 1);
                        if (before == kDimmed) {
                            const uint16_t r = muwRed, g = muwGreen, b = muwBlue;
                            // The span routines read the colour from the members, so it is halved
                            // for the call and then put back. The weight is untouched: the
                            // background fades as much as in a full run, under a darker tint.
                            muwRed = r >> 1, muwGreen = g >> 1, muwBlue = b >> 1;
                            (this->*span)(layer, x, y0, y1, a, s);
                            muwRed = r, muwGreen = g, muwBlue = b;
                        } else {
                            (this->*span)(layer, x, y0, y1, a, s);
                        }
                    }
                }
                previousEnd = end;
            }
            if (after != kNone) {
                if (before != kNone) {
                    // Where one kind turns straight into the other, the new run begins a step past
                    // the old one's rounded end, with neither gap nor overlap.
                    start = previousEnd + step;
                } else {
                    start = raise(row);
                    // A run opening on the row where the last one ended starts a step lower, or
                    // that row would be blended twice.
                    if (start == previousEnd) start += step;
                }
            }
            open = after;
        }
        (void)open;
        if (locked) ReleaseColumn();
        // A failed lock gives up the rest of the slice; the edges and the later events stay as
        // they are.
        if (failed) return;
        StepActiveIterators(step);
    }
}

namespace {

// The rows of a span from `first` to y1 by `step`, the tint following.
template <class Pixel>
void Walk(int32_t first, int32_t y1, int32_t step, Tint tint, Pixel pixel) {
    // The tint is a copy, stepped after the pixel and by as many rows as y moves. Row y1 is
    // included.
    for (int32_t y = first; y <= y1; y += step, tint.Step(static_cast<uint32_t>(step))) pixel(y, tint);
}

// A checkered span starts on the first row with x + y even; false when
// that leaves it nothing before its last row.
bool CheckeredStart(int32_t x, int32_t y0, int32_t y1, int32_t& first, Tint& tint) {
    first = y0;
    // With x 3 and y0 4 the sum is odd, so the span starts at row 5 and the tint moves a row too.
    // Steps of two keep the parity, and neighbouring columns hit alternate rows.
    if (((x + y0) & 1) != 0) {
        ++first;
        tint.Step(1);
    }
    return first < y1;
}

}  // namespace

void KRShadowPolygon::DrawVerticalLine16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a, int32_t s) {
    // A run of a single row draws nothing, although Walk would include it.
    if (y1 <= y0) return;
    Walk(y0, y1, 1, Tint(muwRed, muwGreen, muwBlue, a, s), [&](int32_t y, const Tint& tint) { BlendAt(layer, x, y, tint); });
}

void KRShadowPolygon::DrawVerticalLinePattern16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a,
                                                int32_t s) {
    Tint tint(muwRed, muwGreen, muwBlue, a, s);
    int32_t first = 0;
    if (!CheckeredStart(x, y0, y1, first, tint)) return;
    Walk(first, y1, 2, tint, [&](int32_t y, const Tint& t) { BlendAt(layer, x, y, t); });
}

void KRShadowPolygon::DrawVerticalLineDouble16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a,
                                               int32_t s) {
    if (y1 <= y0) return;
    Walk(y0, y1, 1, Tint(muwRed, muwGreen, muwBlue, a, s), [&](int32_t y, const Tint& t) { BlendDoubleAt(layer, x, y, t); });
}

void KRShadowPolygon::DrawVerticalLineDoublePattern16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a,
                                                      int32_t s) {
    Tint tint(muwRed, muwGreen, muwBlue, a, s);
    int32_t first = 0;
    if (!CheckeredStart(x, y0, y1, first, tint)) return;
    Walk(first, y1, 2, tint, [&](int32_t y, const Tint& t) { BlendDoubleAt(layer, x, y, t); });
}

void KRShadowPolygon::DrawVerticalLineHalf16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a,
                                             int32_t s) {
    if (y1 <= y0) return;
    const int32_t px = x >> 1;
    // Two full rows make one buffer row, so py rises by one while the tint takes two rows' worth
    // of slope.
    Walk(y0, y1, 2, Tint(muwRed, muwGreen, muwBlue, a, s), [&](int32_t y, const Tint& t) {
        const size_t py = static_cast<size_t>(y >> 1);
        if (Passes(mpubStencil[py * mulStencilPitch + px], layer))
            mpuwPixels[py * mulPitch + px] = t.Apply(mpuwBackgroundPixels[py * mulBackgroundPitch + px]);
    });
}
