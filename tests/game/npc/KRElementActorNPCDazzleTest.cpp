// Mirrors and luminas dazzle the NPCs that face them within reach.
#include <gtest/gtest.h>

#include "NPCSightTestSupport.h"
#include "PlacedElement.h"
#include "game/objects/KRElementObject.h"

namespace {

using AI = KRArtificialIntelligence;

class NPCDazzleTest : public NPCSightTest {
protected:
    // The eye point of the NPC as a map spot.
    static QLGeoPoint2D EyeSpot(Brain* npc) {
        const QLGeoPoint3D eye = npc->ViewEyePoint();
        return QLGeoPoint2D(eye.x, eye.y - eye.z);
    }
    static bool Dazzled(const Brain* npc) { return npc->mubDazzleRequest != 0; }
};

TEST_F(NPCDazzleTest, AMirrorDazzlesOnlyAFacingNPCWhoseEyesItLightsUp) {
    // The holder stands 40 in front of NPCs looking up the screen.
    PlacedCharacter* holder = Character(100, 60);
    const struct {
        uint16_t direction;
        float shiftX;
        uint8_t status;
        bool dazzled;
    } cases[] = {
        {0, 0, 1, true},     // facing the holder, light on the eyes
        {0, 11, 1, true},    // 11 aside: within 16 and within the root of 156
        {0, 13, 1, false},   // 13 aside: beyond the root of 156
        {8, 0, 1, false},    // facing away
        {0, 0, 0, false},    // eyes shut
        {0, 0, 8, false},    // fading out
    };
    for (const auto& c : cases) {
        Brain* npc = Watcher(100, 100, c.direction);
        npc->mView.mubViewStatus = c.status;
        QLGeoPoint2D spot = EyeSpot(npc);
        spot.x += c.shiftX;
        KRElementActorNPC::ApplyMirror(spot, holder, &mGrid);
        EXPECT_EQ(Dazzled(npc), c.dazzled) << c.direction << " " << c.shiftX << " " << int(c.status);
        if (c.dazzled) {
            EXPECT_EQ(npc->mubMirrorDazzleRequest, 1);
            EXPECT_EQ(npc->mView.muwOpening, 500) << "no immunity: the cone only halves";
        }
        Stand(npc, 900, 900);  // out of the next cases' reach
    }
}

TEST_F(NPCDazzleTest, ALuminaFlashDazzlesTheFacingNPCsWithinItsRadius) {
    auto* flash = Make<Placed<KRElementObject>>(KRelementTypeObject);
    Stand(flash, 100, 60);
    Brain* facing = Watcher(100, 100, 0);
    Brain* away = Watcher(140, 100, 8);
    Brain* far = Watcher(100, 300, 0);
    KRElementActorNPC::ApplyLumina(flash, 100);
    EXPECT_TRUE(Dazzled(facing));
    EXPECT_EQ(facing->mubMirrorDazzleRequest, 0);
    EXPECT_NE(facing->mubLockFlags & AI::kLockDazzled, 0) << "its timers stand still";
    EXPECT_FALSE(Dazzled(away));
    EXPECT_FALSE(Dazzled(far));
}

}  // namespace
