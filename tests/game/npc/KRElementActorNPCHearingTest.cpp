// The NPCs' hearing: the heard volume by distance, the volume table, the
// broadcast with its bang and self-deafening, and the place deafness near
// a loud sound source.
#include <gtest/gtest.h>

#include "NPCSightTestSupport.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KROrder.h"
#include "game/objects/KRFirearm.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"

namespace {

// Checks how far a noise carries and what it does to the NPCs that could hear it. A noise gets its
// volume from its type, loses the distance to the listener and the listener's own deafness, and
// what is left arrives as a stimulus of kind 3, which the tests read back from a recording
// listener. Loud noises also feed the deafness, so an earlier noise in a test changes how a later
// one is heard. The shot tests take the same path from the shooter's side, first through a direct
// call and then through a villain's order played tick by tick.
class KRElementActorNPCHearingTest : public NPCSightTest {
protected:
    // Sets the volume by hand, so GetHearVolume can be tested apart from the volume table.
    // SetNoiseVolume would overwrite it for a type that has an entry.
    static KRnoise At(float x, float y, uint16_t volume, uint32_t type = 1) {
        KRnoise noise;
        noise.mposition.mfX = x;
        noise.mposition.mfY = y;
        noise.mulType = type;
        noise.muwVolume = volume;
        return noise;
    }
    static KRposition Where(float x, float y) {
        KRposition position;
        position.mfX = x;
        position.mfY = y;
        return position;
    }
};

TEST_F(KRElementActorNPCHearingTest, AVolumeIsHeardLessTheDistanceAndNotFromItsReachOn) {
    Brain* npc = Watcher(100, 100);
    KRnoise near = At(400, 100, 500);
    EXPECT_EQ(npc->GetHearVolume(&near), 200);
    // The points are 100 apart on the map, but the y factor makes that about 174.3, so 500 - 174.3
    // is cut down to 325.
    KRnoise below = At(100, 200, 500);
    EXPECT_EQ(npc->GetHearVolume(&below), 325) << "map y counts 1.7434468 times";
    // At 600 the distance equals the volume of 500, and at 700 it exceeds it. Both must give 0,
    // since an unsigned result below zero would wrap to a large volume.
    for (float x : {600.0f, 700.0f}) {
        KRnoise far = At(x, 100, 500);
        EXPECT_EQ(npc->GetHearVolume(&far), 0) << x;
    }
    KRnoise own = At(100, 100, 500);
    EXPECT_EQ(npc->GetHearVolume(&own), 0) << "a noise at the listener's own point";
    // Distance alone would leave 490 of the 500, so the zero comes from type 21.
    KRnoise silent = At(110, 100, 500, 21);
    EXPECT_EQ(npc->GetHearVolume(&silent), 0);
    // Deafness comes off after the distance: 500 - 300 - 150 = 50.
    npc->muwBangDeafness = 150;
    EXPECT_EQ(npc->GetHearVolume(&near), 50);
    KRElementActorNPC::mfHearingFactor = 0.5f;
    // The deafness is cleared so that the zero comes from the factor alone: the 250 that is left
    // does not cover the distance of 300.
    npc->muwBangDeafness = 0;
    EXPECT_EQ(npc->GetHearVolume(&near), 0) << "a factor of 0.5 makes 500 carry 250";
}

TEST_F(KRElementActorNPCHearingTest, TheVolumeTable) {
    TestActor* ysolde = Make<TestActor>(KRelementTypeYsolde);
    TestActor* other = Make<TestActor>(KRelementTypePC);
    struct Row {
        uint32_t type;
        KRElement* source;
        uint16_t volume;
    };
    // The source matters for type 0, where Ysolde gives 400 while another actor or no source gives
    // 650. Types 10 and 22 keep the volume the noise came with.
    for (const Row& r : {Row{0, ysolde, 400}, Row{0, other, 650}, Row{0, nullptr, 650}, Row{1, nullptr, 500},
                         Row{3, nullptr, 550}, Row{5, nullptr, 1200}, Row{20, nullptr, 100}, Row{7, nullptr, 800},
                         Row{8, nullptr, 300}, Row{18, nullptr, 200}, Row{13, nullptr, 250}, Row{19, nullptr, 1000},
                         Row{21, nullptr, 0}, Row{10, nullptr, 77}, Row{22, nullptr, 77}}) {
        // 77 matches no volume set by the table, so a row that still reads 77 shows that the type
        // left the volume untouched.
        KRnoise noise = At(0, 0, 77, r.type);
        KRElementActorNPC::SetNoiseVolume(noise, r.source);
        EXPECT_EQ(noise.muwVolume, r.volume) << r.type;
    }
}

TEST_F(KRElementActorNPCHearingTest, ABroadcastReachesTheListenersAndDeafensItsSilentSource) {
    Brain* source = Watcher(100, 100);
    auto* listener = Watcher<Listener>(300, 100);
    Brain* far = Watcher(900, 100);
    // The listener keeps what it has heard, so this list grows over the test and the newest noise
    // is the last entry.
    auto heardNoises = [listener]() {
        std::vector<KRnoise> noises;
        for (const KRStimulus& s : listener->Of(3)) noises.push_back(s.mnoise);
        return noises;
    };
    // Type 1 carries 500. The listener 200 away hears 300, and the NPC 800 away is out of reach.
    KRElementActorNPC::Noise(1, Where(100, 100), 0.0f, source);
    std::vector<KRnoise> heard = heardNoises();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].muwVolume, 300);
    EXPECT_EQ(heard[0].muwSourceIndex, source->GetListIndex()) << "type 1 names its source";
    EXPECT_EQ(source->muwBangDeafness, 125) << "a quarter of 500";
    EXPECT_TRUE(far->mHanded.empty());
    // A type-20 blow names no source; the script's type 10 is heard by nobody.
    listener->muwBangDeafness = 0;  // what hearing the first left
    // Type 20 carries 100 and the listener stands 50 away, which leaves 50. Any deafness left from
    // the first noise would lower that figure.
    KRElementActorNPC::Noise(20, Where(250, 100), 0.0f, source);
    heard = heardNoises();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].muwVolume, 50);
    EXPECT_EQ(heard[1].muwSourceIndex, KRnoise::kNoSource);
    // It sounds just 10 from the listener, so distance is not the reason the count stays at 2.
    KRElementActorNPC::Noise(10, Where(290, 100));
    EXPECT_EQ(heardNoises().size(), 2u);
}

TEST_F(KRElementActorNPCHearingTest, ABangDeafensAtOnceAndTheDeafnessFallsTickByTick) {
    Brain* npc = Watcher(100, 100);
    Brain* farAway = Watcher(5000, 100);
    // The second NPC is 4900 away, far beyond the 1000 this type carries, and still gets the full
    // deafness, so no distance is taken off.
    KRElementActorNPC::Noise(19, Where(150, 100), 0.0f, nullptr);
    EXPECT_EQ(npc->muwBangDeafness, 1000);
    EXPECT_EQ(farAway->muwBangDeafness, 1000) << "a bang reaches every NPC";
    EXPECT_TRUE(npc->mHanded.empty()) << "a bang is not heard";
    std::vector<int> falls;
    // Collects each value before it decays, so the list starts at 1000 and ends with the last
    // value above 0. The loop ends only if the decay lands on 0 exactly.
    for (uint16_t d = 1000; d != 0; d = KRElementActorNPC::DeafnessDecayed(d)) falls.push_back(d);
    EXPECT_EQ(std::vector<int>(falls.begin(), falls.begin() + 6), (std::vector<int>{1000, 850, 750, 650, 550, 500}));
    EXPECT_EQ(std::vector<int>(falls.end() - 2, falls.end()), (std::vector<int>{20, 10}));
    // The step shrinks with the deafness: 150 at 1000, 100 at 850, 50 at 550. The last change of
    // step lies between 301, which loses 50, and 300, which loses 10.
    EXPECT_EQ(KRElementActorNPC::DeafnessDecayed(301), 251);
    EXPECT_EQ(KRElementActorNPC::DeafnessDecayed(300), 290);
    // 7 is less than the step of 10, so the result stops at 0 instead of wrapping round.
    EXPECT_EQ(KRElementActorNPC::DeafnessDecayed(7), 0);
}

TEST_F(KRElementActorNPCHearingTest, ThePlaceDeafnessFollowsALoudSourceAndFallsAway) {
    uint32_t frame = 1;
    // The NPCs read the counter through this pointer, so writing to the local variable below moves
    // their time on.
    KRElementActorNPC::SetUniversalFrameCounter(&frame);
    {
        KRSound sound(0);
        auto* source = new KRSoundSource;
        ASSERT_TRUE(sound.mpSourceManager->AddSoundSource(source));
        source->mbActive = 1;
        source->mvectorPoints = {QLGeoPoint2D(100, 100)};
        source->muwNoiseCovering = 300;
        Brain* npc = Watcher(150, 100);
        // The source covers 300 and the NPC stands 50 away, leaving 250.
        EXPECT_EQ(npc->GetDeafness(), 250);
        Stand(npc, 2000, 100);
        frame = 4;
        EXPECT_EQ(npc->GetDeafness(), 220) << "three frames' fall of 10";
        // The frame is still 4, so the place deafness stays at 220 and the bang's 5 is added on
        // top.
        npc->muwBangDeafness = 5;
        EXPECT_EQ(npc->GetDeafness(), 225) << "once a frame, plus the bang";
        Stand(npc, 100, 100);
        frame = 5;
        // Back at the source's own point the place deafness rises at once to the full 300, and the
        // bang adds 5.
        EXPECT_EQ(npc->GetDeafness(), 305);
    }
    // The counter is a local of this test, so the pointer must not outlive it.
    KRElementActorNPC::SetUniversalFrameCounter(nullptr);
}

TEST_F(KRElementActorNPCHearingTest, AShotIsHeardByItsShootersKind) {
    auto* listener = Watcher<Listener>(100, 100);
    std::vector<KRnoise> heard;
    auto shot = [&heard, listener](KRElementActor* shooter) {
        // Each call rebuilds the list from everything heard so far, so the checks below look at
        // the entry just added.
        KRElementActorNPCInterface::MakeShotNoise(shooter, false);
        heard.clear();
        for (const KRStimulus& s : listener->Of(3)) heard.push_back(s.mnoise);
    };
    TestActor* lirae = Make<TestActor>(KRelementTypeLirae);
    TestActor* character = Make<TestActor>(KRelementTypeBrannock);
    Brain* villain = Watcher(100, 300);
    villain->mulType = KRelementTypeVillain;
    for (TestActor* shooter : {lirae, character}) Stand(shooter, 100, 200);
    shot(lirae);
    EXPECT_TRUE(heard.empty()) << "Lirae shoots unheard";
    shot(character);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].mulType, 0u);
    EXPECT_EQ(heard[0].muwSourceIndex, character->GetListIndex());
    shot(villain);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].mulType, 2u);
    // State 11 is the berserk one: the same villain's shot changes from noise 2 to noise 3.
    villain->mulAIState = 11;
    shot(villain);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].mulType, 3u);
}

// A villain's standing shot (order 28) is heard when it fires: noise 2, or
// 3 when berserk; the firearm that leaves a shot trail fires unheard but
// when berserk.
TEST_F(KRElementActorNPCHearingTest, AVillainsStandingShotIsHeardButThatOfTheTrailFirearm) {
    KRFirearm trail;
    trail.InitDamages("42,40,30,20,10", "30,25,20,15,10", "20,15,10,5,42", "trail");
    KRFirearm plain;
    auto* listener = Watcher<Listener>(100, 100);
    struct Case {
        const char* name;
        KRFirearm* firearm;
        uint32_t state;
        std::vector<uint32_t> heard;
    };
    for (const Case& c : {Case{"plain", &plain, 0, {2}}, Case{"trail", &trail, 0, {}},
                          Case{"trail, berserk", &trail, 11, {3}}}) {
        // One listener serves the three cases, so the noises of the case before are dropped first.
        listener->mStimuli.clear();
        Brain* villain = Watcher(100, 200);
        villain->mulType = KRelementTypeVillain;
        // Three frames, the action frame the middle one.
        KRSprite& sprite = *villain->mpSprite;
        MotionTest::AddRows(sprite, 28, 3);
        // Sets the action frame on the sixteen rows of animation 28, so the shot has its firing
        // frame whichever of them is played.
        for (int row = 0; row < 16; ++row) sprite.marrayRows[sprite.marrayRowOfAnimation[28] + row]->muwActionFrame = 1;
        villain->mpFirearm = c.firearm;
        villain->muwNumberOfBullets = 4;
        villain->mulAIState = static_cast<decltype(villain->mulAIState)>(c.state);
        KROrder order;
        order.meKind = 28;
        order.mVector3D = QLGeoVector3D(QLGeoPoint2D(300, 200), 0.0f);
        villain->mbNewOrder = 1;
        std::vector<int32_t> results;
        // Stops at the first result of 3, the order's end, or after ten ticks if it does not come.
        for (int tick = 0; tick < 10 && (results.empty() || results.back() != 3); ++tick) {
            results.push_back(villain->Execute(&order));
            villain->mbNewOrder = 0;
        }
        // The three cases must run through the same results, so the silent one is a shot that was
        // played to its end without noise.
        EXPECT_EQ(results, (std::vector<int32_t>{1, 2, 0, 3})) << c.name;
        std::vector<uint32_t> heard;
        for (const KRStimulus& s : listener->Of(3)) heard.push_back(s.mnoise.mulType);
        EXPECT_EQ(heard, c.heard) << c.name;
        // The firearms are locals of the test, so the villain must not keep a pointer to one.
        villain->mpFirearm = nullptr;
    }
}

}  // namespace
