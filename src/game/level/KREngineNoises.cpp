// The noise display, a developer view: the ground materials outlined;
// every noise made while it is on as white rings out to the distance it is
// heard at, shrinking frame by frame until it is gone; its reach in height
// as dark blue sections; each character's own noise and, in water, a blue
// diamond around it; and one NPC's deafness as a black ring.
#include <cmath>

#include "engine/QLDrawManager.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRWatchMusic.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"

namespace {

constexpr uint16_t kRingColour = 0xFFFF;
constexpr uint16_t kSectionColour = 0x000A;
constexpr uint16_t kWaterColour = 0x001F;
constexpr uint16_t kMaterialColour = 0x00AF;
constexpr uint16_t kDeafnessColour = 0x0000;
constexpr uint16_t kRingSpacing = 20;
// Sharing no factor with the spacing of 20, a step of 7 takes the start through 0, 7, 14, 1, 8 and
// so on, reaching all 20 offsets before it repeats.
constexpr uint16_t kRingCrawl = 7;
// A kept noise's inner rings vanish this much per frame.
constexpr uint16_t kKeptShrink = 67;
constexpr uint32_t kWater = 5;
// The sine of 35 degrees, which flattens vertical extents so that a circle on the ground shows as
// an ellipse.
constexpr float kSin35 = 0.57357645f;

uint16_t HearingRadius(const KRnoise& noise) {
    return static_cast<uint16_t>(static_cast<float>(noise.muwVolume) * KRElementActorNPCInterface::GetHearingFactor());
}

}  // namespace

// The counter is 32 bits wide so that adding the spacing near 65535 cannot wrap and loop again.
// Radius 50 from start 7 gives 7, 27 and 47; a start at or past the radius gives no rings.
std::vector<uint16_t> KREngine::NoiseRings(uint16_t radius, uint16_t start) {
    std::vector<uint16_t> rings;
    for (uint32_t r = start; r < radius; r += kRingSpacing) rings.push_back(static_cast<uint16_t>(r));
    return rings;
}

// Slices a sphere of the given radius at offsets 20 apart, from just under its top down to the
// height below its centre, each slice having radius sqrt(r² - k²). Radius 50 with height 30 gives
// offsets 49, 29, 9 and -11 with radii 9, 40, 49 and 48. A radius of 0 or 1 gives none.
std::vector<KREngine::NoiseSection> KREngine::NoiseSections(uint16_t radius, uint16_t height) {
    std::vector<NoiseSection> sections;
    const int32_t r = radius;
    for (int32_t k = r - 1; k > 1 - r && k > -static_cast<int32_t>(height); k -= kRingSpacing)
        sections.push_back({static_cast<float>(k), static_cast<uint16_t>(std::sqrt(static_cast<float>(r * r - k * k)))});
    return sections;
}

void KREngine::DisplayNoise(const KRnoise& noise, uint16_t startRadius, const QLGeoBoundingBox2D&, float) {
    KRDrawManager* layer = KRDrawManager::mpDrawManager;
    if (mpDrawManager == nullptr || layer == nullptr) return;
    QLDrawViewport viewport;
    // From here on the surface is held for writing, so an exit added below must also release the
    // viewport.
    if (!mpDrawManager->GetSurfaceViewport(0, viewport, QLDrawManager::kLockWrite)) return;
    const uint16_t radius = HearingRadius(noise);
    const QLGeoPoint2D centre(noise.mposition.mfX, noise.mposition.mfY);
    for (uint16_t r : NoiseRings(radius, startRadius)) layer->DrawEllipse(viewport, centre, r, kRingColour);
    // The start radius plays no part here, so a kept noise shows its full sections until it is
    // dropped, while its rings thin out from the inside.
    for (const NoiseSection& section : NoiseSections(radius, noise.muwValue))
        layer->DrawEllipse(viewport, QLGeoPoint2D(centre.x, centre.y - section.fOffset), section.uwRadius,
                           kSectionColour);
    mpDrawManager->ReleaseSurfaceViewport(viewport);
}

void KREngine::AddNoiseToDisplay(const KRnoise& noise) {
    if (!mbNoiseDisplay) return;
    // The list keeps its own heap copy, as the caller's noise may not last. Both lists must grow
    // and shrink together, because index i in one belongs to index i in the other.
    mlistDisplayedNoises.InsertLast(new KRnoise(noise));
    mlistNoiseRadii.InsertLast(0);
}

void KREngine::DisplayNoises(const QLGeoBoundingBox2D& viewBox, float zoom) {
    if (!mbNoiseDisplay) return;
    // The ground materials of the view.
    DisplaySectors(0, QLGeoBoundingBox2D(viewBox.GetMin(), viewBox.GetMax() - QLGeoVector2D(1.0f, 1.0f)), zoom, 0,
                   KRsectorTypeMaterial, kMaterialColour);
    for (KRElementActorPC* character : mlistPC) {
        KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character);
        const KRElement* element = KRElementOf(character);
        if (facts == nullptr || element == nullptr || element->mpSprite == nullptr) continue;
        const KRSprite& sprite = *element->mpSprite;
        const QLGeoVector2D s = (sprite.mPositionMap - viewBox.GetMin()) * zoom;
        // Four lines join the points above and below the character to those at its sides. A
        // boundary distance of 100 puts the upper and lower points about 57 away.
        if (sprite.mulMaterial == kWater && mpDrawManager != nullptr) {
            const float w = facts->GetDistanceToMaterialBoundary();
            const float h = w * kSin35;
            for (float side : {-w, w}) {
                mpDrawManager->DrawLine(0, s.x, s.y - h, s.x + side, s.y, kWaterColour);
                mpDrawManager->DrawLine(0, s.x, s.y + h, s.x + side, s.y, kWaterColour);
            }
        }
        if (const KRnoise* noise = facts->GetNoiseProduced()) DisplayNoise(*noise, muwNoiseStartRadius, viewBox, zoom);
    }
    // Advanced once a frame, after the characters' rings, so the KRWatchMusic noise below already
    // uses the new start.
    muwNoiseStartRadius = static_cast<uint16_t>((muwNoiseStartRadius + kRingCrawl) % kRingSpacing);
    for (int i = 0; i < mlistDisplayedNoises.Count();) {
        const KRnoise& noise = *mlistDisplayedNoises[i];
        // Tested before drawing: with a hearing radius of 150 the starts 0, 67 and 134 are drawn,
        // and 201 removes the noise on the fourth frame. Deletion leaves i in place, since the
        // next entry moves into it.
        if (mlistNoiseRadii[i] > static_cast<float>(noise.muwVolume) * KRElementActorNPCInterface::GetHearingFactor()) {
            mlistDisplayedNoises.Delete(i);
            mlistNoiseRadii.Delete(i);
            continue;
        }
        DisplayNoise(noise, mlistNoiseRadii[i], viewBox, zoom);
        mlistNoiseRadii[i] = static_cast<uint16_t>(mlistNoiseRadii[i] + kKeptShrink);
        ++i;
    }
    DisplayNoise(KRWatchMusic::mnoise, muwNoiseStartRadius, viewBox, zoom);
    DisplayDeafness(viewBox, zoom);
}

void KREngine::DisplayDeafness(const QLGeoBoundingBox2D& viewBox, float zoom) {
    // The watched NPC's, else the first NPC's.
    KRElement* element = mpWatchCandidate;
    // The cast gives null both for no candidate and for one that is not an NPC, and either leads
    // to the fallback.
    KRElementActorNPCInterface* npc = dynamic_cast<KRElementActorNPCInterface*>(element);
    if (npc == nullptr && !mlistNPC.IsEmpty()) {
        element = KRElementOf(mlistNPC[0]);
        npc = KRElementActorNPCInterfaceOf(mlistNPC[0]);
    }
    if (npc == nullptr || element == nullptr || element->mpSprite == nullptr) return;
    const uint16_t deafness = npc->GetDeafness();
    if (deafness == 0) return;
    const QLGeoVector2D s = (element->mpSprite->mPositionMap - viewBox.GetMin()) * zoom;
    const auto rx = static_cast<uint16_t>(static_cast<float>(deafness) * zoom);
    // Taken from the already truncated rx: deafness 100 at zoom 0.5 gives 50 across and 28 down.
    const auto ry = static_cast<uint16_t>(kSin35 * static_cast<float>(rx));
    const auto corner = [&](uint8_t sector) {
        QLGeoVector2D unit;
        unit.SetSector0to15(sector, 1.0f);
        return QLGeoVector2D(s.x + static_cast<float>(rx) * unit.x, s.y + static_cast<float>(ry) * unit.y);
    };
    // Starting at the last corner makes the first line run from 15 to 0, so sixteen lines close
    // the ring.
    QLGeoVector2D from = corner(15);
    for (uint8_t sector = 0; sector < 16; ++sector) {
        const QLGeoVector2D to = corner(sector);
        DrawScreenLine(from.x, from.y, to.x, to.y, kDeafnessColour);
        from = to;
    }
}
