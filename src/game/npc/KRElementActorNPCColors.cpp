// The alert colours: ramps and blends built from the level's colours when
// it loads, and the colour an NPC's cone shows for its alert.
#include <algorithm>

#include "game/npc/KRElementActorNPC.h"

namespace {
using NPC = KRElementActorNPC;

// Cuts one byte out of a packed colour. The build methods read red at shift 0, green at 8 and blue
// at 16, so 0x00203040 gives red 0x40, green 0x30 and blue 0x20.
uint8_t Component(uint32_t colour, int shift) { return static_cast<uint8_t>((colour >> shift) & 0xFF); }

// A table index from a level of 8192: past the table takes its last entry.
int Index(uint32_t value) { return std::min<int>(static_cast<int>(value), 31); }

void Red(uint8_t& r, uint8_t& g, uint8_t& b) {
    r = NPC::mubRedAlertColorR;
    g = NPC::mubRedAlertColorG;
    b = NPC::mubRedAlertColorB;
}

void Take(uint8_t& r, uint8_t& g, uint8_t& b, const uint8_t* rs, const uint8_t* gs, const uint8_t* bs, int i) {
    r = rs[i];
    g = gs[i];
    b = bs[i];
}
}  // namespace

// These tables are shared by all NPCs. Static storage starts at zero, so a lookup gives black
// until the build methods below have filled them; they have to run before a colour is asked for.
uint8_t NPC::marrayGreenAlertColorR[32], NPC::marrayGreenAlertColorG[32], NPC::marrayGreenAlertColorB[32];
// The first index carries yellow toward red, the second toward pink. GetAlertColor takes them from
// suspect levels 1 and 3.
uint8_t NPC::marrayYellowAlertColorR[32][32], NPC::marrayYellowAlertColorG[32][32], NPC::marrayYellowAlertColorB[32][32];
uint8_t NPC::marrayPinkAlertColorR[32], NPC::marrayPinkAlertColorG[32], NPC::marrayPinkAlertColorB[32];
uint8_t NPC::marrayCrazyAlertColorR[32], NPC::marrayCrazyAlertColorG[32], NPC::marrayCrazyAlertColorB[32];
uint8_t NPC::mubRedAlertColorR, NPC::mubRedAlertColorG, NPC::mubRedAlertColorB;
uint8_t NPC::marrayCivilianGreenAlertColorR[32], NPC::marrayCivilianGreenAlertColorG[32],
    NPC::marrayCivilianGreenAlertColorB[32];
uint8_t NPC::marrayCivilianYellowAlertColorR[32], NPC::marrayCivilianYellowAlertColorG[32],
    NPC::marrayCivilianYellowAlertColorB[32];
uint8_t NPC::mubCivilianRedAlertColorR, NPC::mubCivilianRedAlertColorG, NPC::mubCivilianRedAlertColorB;

// Works channel by channel: the three pointer arrays let one loop fill the red, green and blue
// tables, with `c` choosing both the table and the byte of the source colours.
void KRElementActorNPC::BuildVillainAlertColors() {
    const uint32_t green = mulColors[0], yellow = mulColors[1], red = mulColors[2], pink = mulColors[3];
    uint8_t* greens[3] = {marrayGreenAlertColorR, marrayGreenAlertColorG, marrayGreenAlertColorB};
    uint8_t(*yellows[3])[32] = {marrayYellowAlertColorR, marrayYellowAlertColorG, marrayYellowAlertColorB};
    uint8_t* pinks[3] = {marrayPinkAlertColorR, marrayPinkAlertColorG, marrayPinkAlertColorB};
    for (int c = 0; c < 3; ++c) {
        const float gr = Component(green, 8 * c), ye = Component(yellow, 8 * c);
        const float re = Component(red, 8 * c), pi = Component(pink, 8 * c);
        for (int i = 0; i < 32; ++i) {
            // Dividing by 36 rather than 31 stops each ramp short of its end colour. The last
            // entry weighs 31/36, so a channel going from 0 to 255 ends at 219, and the jump to
            // the next status stays visible.
            const float f = static_cast<float>(i) / 36.0f;
            greens[c][i] = static_cast<uint8_t>(ye * f + gr * (1.0f - f));
            pinks[c][i] = static_cast<uint8_t>(re * f + pi * (1.0f - f));
            for (int j = 0; j < 32; ++j) {
                // Past the written triangle each row repeats its last written entry.
                const float v = static_cast<float>(std::min(j, 31 - i)) / 36.0f;
                // Three weights that add up to 1. Because the pink index is held to 31 - i, red
                // and pink together reach at most 31/36 and yellow keeps at least 5/36, so no
                // weight goes negative. For i = 20 and j = 20 the weights are 20/36 red, 11/36
                // pink and 5/36 yellow.
                yellows[c][i][j] = static_cast<uint8_t>(pi * v + ye * (1.0f - f - v) + re * f);
            }
        }
    }
    // A closed walk through the hues in legs of 11, 11 and 10 steps: yellow at 0, magenta at 11,
    // cyan at 22, then back toward yellow. Step 32 would be yellow again, so wrapping from 31 to 0
    // shows no jump. The integer formulas meet at the legs' ends: at i = 11 the second leg gives
    // (5610 - 2805) / 11 = 255.
    for (int i = 0; i < 32; ++i) {
        if (i <= 10) {
            marrayCrazyAlertColorR[i] = 255;
            marrayCrazyAlertColorG[i] = static_cast<uint8_t>((2805 - 255 * i) / 11);
            marrayCrazyAlertColorB[i] = static_cast<uint8_t>(255 * i / 11);
        } else if (i <= 21) {
            marrayCrazyAlertColorR[i] = static_cast<uint8_t>((5610 - 255 * i) / 11);
            marrayCrazyAlertColorG[i] = static_cast<uint8_t>((255 * i - 2805) / 11);
            marrayCrazyAlertColorB[i] = 255;
        } else {
            marrayCrazyAlertColorR[i] = static_cast<uint8_t>((255 * i - 5610) / 10);
            marrayCrazyAlertColorG[i] = 255;
            marrayCrazyAlertColorB[i] = static_cast<uint8_t>((8160 - 255 * i) / 10);
        }
    }
    // Red is the end of the scale and needs no ramp, so one value per channel is enough.
    mubRedAlertColorR = Component(red, 0);
    mubRedAlertColorG = Component(red, 8);
    mubRedAlertColorB = Component(red, 16);
}

// Civilians have no pink, so their yellow ramp needs one index where the villains' needs two. The
// steps are the same 36ths.
void KRElementActorNPC::BuildCivilianAlertColors() {
    const uint32_t green = mulCivilianColors[0], yellow = mulCivilianColors[1], red = mulCivilianColors[2];
    uint8_t* greens[3] = {marrayCivilianGreenAlertColorR, marrayCivilianGreenAlertColorG, marrayCivilianGreenAlertColorB};
    uint8_t* yellows[3] = {marrayCivilianYellowAlertColorR, marrayCivilianYellowAlertColorG,
                           marrayCivilianYellowAlertColorB};
    for (int c = 0; c < 3; ++c) {
        const float gr = Component(green, 8 * c), ye = Component(yellow, 8 * c), re = Component(red, 8 * c);
        for (int i = 0; i < 32; ++i) {
            greens[c][i] = static_cast<uint8_t>(ye * static_cast<float>(i) / 36.0f + gr * static_cast<float>(36 - i) / 36.0f);
            yellows[c][i] = static_cast<uint8_t>(re * static_cast<float>(i) / 36.0f + ye * static_cast<float>(36 - i) / 36.0f);
        }
    }
    mubCivilianRedAlertColorR = Component(red, 0);
    mubCivilianRedAlertColorG = Component(red, 8);
    mubCivilianRedAlertColorB = Component(red, 16);
}

// Gives the first entry of a status's ramp, which is the level's unblended colour. Statuses
// without a case leave r, g and b as the caller set them.
void KRElementActorNPC::GetStandardAlertColor(uint8_t& r, uint8_t& g, uint8_t& b, KRalert alert) {
    switch (alert) {
        case 0: Take(r, g, b, marrayGreenAlertColorR, marrayGreenAlertColorG, marrayGreenAlertColorB, 0); break;
        case 1:
            r = marrayYellowAlertColorR[0][0];
            g = marrayYellowAlertColorG[0][0];
            b = marrayYellowAlertColorB[0][0];
            break;
        case 2: Red(r, g, b); break;
        case 5: Take(r, g, b, marrayPinkAlertColorR, marrayPinkAlertColorG, marrayPinkAlertColorB, 0); break;
        default: break;
    }
}

void KRElementActorNPC::GetOverallAlertColor(uint8_t& r, uint8_t& g, uint8_t& b, bool villains) {
    GetStandardAlertColor(r, g, b, villains ? mCurrentOverallVillainAlertStatus : mCurrentOverallAlertStatus);
}

void KRElementActorNPC::GetAlertColor(uint8_t& r, uint8_t& g, uint8_t& b) {
    // A level of 8192 is cut into 32 steps of 256. A full level gives 32, one past the tables,
    // which Index brings back to 31.
    const uint32_t s = muwSuspectLevels[0] / 256, t = muwSuspectLevels[1] / 256, u = muwSuspectLevels[3] / 256;
    // This level is cut into steps of 512, so it needs twice the value to reach the same entry.
    const uint32_t alarm = muwSuspectLevels[4] / 512;
    if (mbAlertFlash != 0) {
        r = g = b = 255;
    } else if (mView.mubViewStatus == 8) {
        // A dying NPC's cone closes in a fading red.
        const float standard = muwStandardViewPolygonRadius;
        // The square makes the red fall off faster than the radius: at half the standard radius a
        // quarter of the brightness is left. A standard radius of 0 gives black, and the cap below
        // keeps a wider cone from overflowing the bytes.
        const float ratio = standard > 0.0f ? static_cast<float>(mView.muwRadius) / standard : 0.0f;
        const float fade = std::min(ratio * ratio, 1.0f);
        r = static_cast<uint8_t>(mubRedAlertColorR * fade);
        g = static_cast<uint8_t>(mubRedAlertColorG * fade);
        b = static_cast<uint8_t>(mubRedAlertColorB * fade);
    } else if ((mulType & 0x1F) == 7) {
        switch (mView.mslAlertStatus) {
            case 0:
                Take(r, g, b, marrayCivilianGreenAlertColorR, marrayCivilianGreenAlertColorG,
                     marrayCivilianGreenAlertColorB, Index(s));
                break;
            case 1:
                Take(r, g, b, marrayCivilianYellowAlertColorR, marrayCivilianYellowAlertColorG,
                     marrayCivilianYellowAlertColorB, Index(t));
                break;
            case 2:
                r = mubCivilianRedAlertColorR;
                g = mubCivilianRedAlertColorG;
                b = mubCivilianRedAlertColorB;
                break;
            case 3: case 4:
                Take(r, g, b, marrayCivilianYellowAlertColorR, marrayCivilianYellowAlertColorG,
                     marrayCivilianYellowAlertColorB, 20);
                break;
            default: break;
        }
    } else {
        switch (mView.mslAlertStatus) {
            case 0:
                Take(r, g, b, marrayGreenAlertColorR, marrayGreenAlertColorG, marrayGreenAlertColorB,
                     Index(std::max(s, alarm)));
                break;
            case 1: {
                // AdjustSuspectLevels keeps the two levels below 8192 together while the status is
                // 1, so i + j stays at 31 or less, inside the blended triangle.
                const int i = Index(t), j = Index(u);
                r = marrayYellowAlertColorR[i][j];
                g = marrayYellowAlertColorG[i][j];
                b = marrayYellowAlertColorB[i][j];
                break;
            }
            case 2: Red(r, g, b); break;
            case 3: case 4:
                r = marrayYellowAlertColorR[20][0];
                g = marrayYellowAlertColorG[20][0];
                b = marrayYellowAlertColorB[20][0];
                break;
            case 5:
                // Love runs backwards through the ramp: a full level gives 32 and takes entry 0,
                // pure pink, and the colour reddens as the level falls. The test for 32 keeps the
                // index from becoming -1.
                Take(r, g, b, marrayPinkAlertColorR, marrayPinkAlertColorG, marrayPinkAlertColorB,
                     u >= 32 ? 0 : 31 - static_cast<int>(u));
                break;
            default: break;
        }
    }
    if (mubSwayStrength != 0) {
        // Applied last, so it darkens whatever was chosen above, the white flash included. A
        // strength of 25 keeps three quarters of each channel; 100 or more gives black.
        const float keep = static_cast<float>(100 - std::min<int>(mubSwayStrength, 100)) * 0.01f;
        r = static_cast<uint8_t>(r * keep);
        g = static_cast<uint8_t>(g * keep);
        b = static_cast<uint8_t>(b * keep);
    }
}
