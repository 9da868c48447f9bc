// Shooting: the hit chance, trigger pulls at humans, targets and points,
// the stray bullets and their victims. The random cases seed the game's
// random source themselves.
#include <cstdlib>
#include <memory>
#include <vector>

#include "PipelineTestSupport.h"
#include "PlacedElement.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {

// The subject is the one struck and the source the one who fired.
struct Hit {
    KRElement* subject;
    KRElement* source;
    uint16_t damage;
};
// The bullet hits delivered, in order.
std::vector<Hit> gHits;

// Keeps the bullet hits it is handed instead of carrying them out.
template <class Base>
class Struck : public Base {
public:
    // Marks each element as done whatever its command, so the manager can finish the sequence
    // although nothing was carried out. For a bullet the element's target is the shooter, which is
    // why it is stored as the source.
    int Instruct(KRSequenceElement* element) override {
        if (element->meCommand == KRcommandBullet) gHits.push_back({this, element->mpTarget, element->muwParameter1});
        element->SetState(KRsequenceStateDone, 1);
        return 1;
    }
};

// A human with a fixed skill, so the expected chances depend only on distance, difficulty and
// night. It counts as a sniper only for a special shot, even with mbSniper set.
class Gunman : public Struck<Concrete<KRElementActorHuman>> {
public:
    explicit Gunman(uint32_t type) { mulType = type; }
    uint8_t GetShootingSkill() override { return mubSkill; }
    uint8_t GetSpecialShootingSkill() override { return mubSkill; }
    bool IsSnipering(bool special) override { return mbSniper && special; }
    uint8_t mubSkill = 100;
    bool mbSniper = false;
};

class CountingTitbits : public KRTitbitsInterface {
public:
    bool AddTitbit(const QLGeoPoint3D& point, uint16_t, KRtitbitKind kind, KRElement*, uint16_t, KRElementActorPC*,
                   bool, int) override {
        // Only impact markers are kept; other kinds are accepted and dropped, so a count of
        // impacts is a count of strays that left a mark.
        if (kind == KRtitbitImpact) mImpacts.push_back(point);
        return true;
    }
    std::vector<QLGeoPoint3D> mImpacts;
};

class TestTarget : public Struck<Concrete<KRElement>> {
public:
    TestTarget() { mulType = KRelementTypeTarget; }
    bool Hourglass() override { return true; }
};

class HumanShoot : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        // The list is global and would otherwise carry the hits of one test into the next.
        gHits.clear();
        mpTitbits = std::make_unique<CountingTitbits>();
        mRevolver.mlRange = 400;
        mRevolver.muwBulletsPerShot = 1;
    }
    void TearDown() override {
        mpTitbits.reset();
        PipelineTest::TearDown();
    }

    Gunman* Make(uint32_t type, float x, float y) {
        auto* human = new Gunman(type);
        human->mpSequenceManager = mpManager;
        human->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        human->mpSprite->ComputePositionAll();
        // The order of the Make calls becomes the order on the engine's list, which decides
        // between equally near victims.
        mpEngine->marrayElements.InsertLast(human);
        return human;
    }

    // The hits delivered once the manager has handed out what was launched.
    const std::vector<Hit>& Hits() {
        // A shot only launches its hits, and the manager delivers them on its next tick. The list
        // keeps growing between calls, so a test that fires repeatedly has to clear it itself.
        mpManager->Hourglass();
        return gHits;
    }

    std::unique_ptr<CountingTitbits> mpTitbits;
    KRFirearm mRevolver;
};

struct Chance {
    // Distance as a share of the firearm's range: 1.0 is exactly at the range. At night the reach
    // is halved, so 0.5 already gives a chance of 0.
    float relative;
    bool hard;
    uint8_t skill;
    bool night;
    uint8_t expected;
};

TEST_F(HumanShoot, HitChanceFollowsTheKnotsBetweenSkillsAndDistances) {
    const Chance cases[] = {
        {0.0f, false, 0, false, 100},    // at the muzzle, any skill
        {0.0f, true, 50, false, 100},
        {1.0f, false, 100, false, 0},    // at the range
        {3.0f, true, 100, false, 0},     // beyond it
        {0.5f, false, 100, true, 0},     // half the range at night
        {0.24f, false, 100, false, 100},
        {0.24f, false, 0, false, 90},    // the end of a falling band meets its next knot
        {0.99f, true, 0, false, 0},
        {1.0f, true, 0, false, 0},
        {0.43f, false, 50, false, 77},   // between knots 37 and 50 at half skill
        {0.87f, true, 100, false, 50},
    };
    Gunman* shooter = Make(KRelementTypeHuman, 0, 0);
    for (const Chance& c : cases) {
        SCOPED_TRACE(testing::Message() << c.relative << (c.hard ? " hard" : " easy") << " skill " << int(c.skill)
                                        << (c.night ? " night" : ""));
        mpEngine->mbNight = c.night ? 1 : 0;
        shooter->mubSkill = c.skill;
        // The chance is both returned and stored, and the two have to agree.
        EXPECT_EQ(shooter->GetHitProbability(c.relative, c.hard, false), c.expected);
        EXPECT_EQ(shooter->mubHitProbability, c.expected);
    }
    // A sniper always hits and leaves the last chance alone.
    shooter->mbSniper = true;
    // The 7 is planted to show that the sniper's 100 is returned without being stored.
    shooter->mubHitProbability = 7;
    EXPECT_EQ(shooter->GetHitProbability(0.99f, true, true), 100);
    EXPECT_EQ(shooter->mubHitProbability, 7);
}

TEST_F(HumanShoot, ASniperShotAlwaysHitsForMoreThanAnyLife) {
    Gunman* pellam = Make(KRelementTypePellam, 100, 100);
    pellam->mbSniper = true;
    pellam->mpFirearm = &mRevolver;
    // The victim is 250 away with a range of 400, a distance at which an ordinary shot may miss.
    Gunman* victim = Make(KRelementTypeVillain, 100, 350);
    mRevolver.muwBulletsPerShot = 2;
    // Several seeds show that the result does not hang on one lucky draw. Even with two bullets
    // per shot there is a single hit.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::srand(seed);
        gHits.clear();
        EXPECT_TRUE(pellam->Shoot(victim, &mRevolver, true));
        const std::vector<Hit>& hits = Hits();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].subject, victim);
        EXPECT_EQ(hits[0].source, pellam);
        EXPECT_EQ(hits[0].damage, 12345);
    }
}

TEST_F(HumanShoot, AFirearmWithoutBulletsFiresNothingButAnswersTheLine) {
    Gunman* shooter = Make(KRelementTypePC, 100, 100);
    shooter->mpFirearm = &mRevolver;
    Gunman* victim = Make(KRelementTypeHuman, 100, 150);
    mRevolver.muwBulletsPerShot = 0;
    // True means here that the line to the victim is clear, not that anything was fired.
    EXPECT_TRUE(shooter->Shoot(victim, &mRevolver, false));
    EXPECT_TRUE(Hits().empty());
    EXPECT_TRUE(mpTitbits->mImpacts.empty());
}

TEST_F(HumanShoot, AtNightOnlyPellamsRifleReachesBeyondHalfTheView) {
    // The view radius is static and shared by all tests, so it is put back at the end.
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 200;
    mpEngine->mbNight = 1;
    Gunman* pellam = Make(KRelementTypePellam, 100, 100);
    pellam->mpFirearm = &mRevolver;
    Gunman* victim = Make(KRelementTypeVillain, 250, 100);  // 150 away, beyond 100
    std::srand(5);
    // Both calls use the same firearm at the same distance. Only the special flag differs, and it
    // alone lifts the limit of 100, half the view radius of 200.
    EXPECT_TRUE(pellam->Shoot(victim, &mRevolver, true));
    EXPECT_FALSE(pellam->Shoot(victim, &mRevolver, false));
    // Within half the view the revolver can hit again.
    victim->mpSprite->SetPositionMap(QLGeoPoint2D(180.0f, 100.0f));
    victim->mpSprite->ComputePositionAll();
    EXPECT_TRUE(pellam->Shoot(victim, &mRevolver, false));
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
}

TEST_F(HumanShoot, EquallyNearHumansAreStruckInTheOrderTheDrawWalks) {
    Gunman* shooter = Make(KRelementTypePC, 0, 0);
    Gunman* first = Make(KRelementTypePC, 100, 0);
    Gunman* second = Make(KRelementTypePC, 100, 0);
    // Seeds whose first draw walks the list backwards and forwards.
    unsigned backwards = 0, forwards = 0;
    // Reads the first draw of each seed the way the victim search does: a value of 0 to 4 out of 0
    // to 7 walks backwards, the rest forwards. The loop ends once there is a seed for each
    // direction.
    for (unsigned seed = 1; (backwards == 0 || forwards == 0) && seed < 100; ++seed) {
        std::srand(seed);
        ((vardrand() & 7) < 5 ? backwards : forwards) = seed;
    }
    const QLGeoPoint3D start(0.0f, 0.0f, 20.0f), end(300.0f, 0.0f, 20.0f);
    // Seeding again right before the call makes the search draw the very number that was tested
    // above.
    std::srand(forwards);
    EXPECT_EQ(shooter->CheckForBulletVictim(start, end), first);
    std::srand(backwards);
    EXPECT_EQ(shooter->CheckForBulletVictim(start, end), second);
}

TEST_F(HumanShoot, ACharactersStraysStrikeAnyoneOutsideBuildingsOthersOnlyCharacters) {
    // The shooters stand off the bullet's line.
    Gunman* character = Make(KRelementTypePC, 0, -50);
    Gunman* npcShooter = Make(KRelementTypeHuman, 0, 50);
    Gunman* civilian = Make(KRelementTypeCivilian, 100, 0);
    Gunman* hero = Make(KRelementTypePC, 200, 0);
    const QLGeoPoint3D start(0.0f, 0.0f, 20.0f), end(300.0f, 0.0f, 20.0f);
    // The civilian at 100 is nearer than the hero at 200. A character's bullet stops there, while
    // that of the other shooter passes the civilian and strikes the hero.
    EXPECT_EQ(character->CheckForBulletVictim(start, end), civilian);
    EXPECT_EQ(npcShooter->CheckForBulletVictim(start, end), hero);

    // Inside a building nobody is struck; off the line neither.
    KRSector building(KRsectorTypeBuildingArea);
    civilian->mpSprite->mpSector = &building;
    hero->mpSprite->SetPositionMap(QLGeoPoint2D(200.0f, 40.0f));
    hero->mpSprite->ComputePositionAll();
    EXPECT_EQ(character->CheckForBulletVictim(start, end), nullptr);
    // The sector is a local of this test while the civilian stays on the engine's list, so the
    // pointer is cleared before the sector goes.
    civilian->mpSprite->mpSector = nullptr;
}

TEST_F(HumanShoot, AScatterBulletDealsItsDamageToWhomItStrikes) {
    Gunman* shooter = Make(KRelementTypePC, 0, 0);
    Gunman* victim = Make(KRelementTypeVillain, 60, 0);
    KRFirearm shotgun;
    shotgun.mlRange = 300;
    shotgun.mswDispersion = 10;
    // Half of 300 is 150 and the victim is only 60 away, so the damage is the fixed point-blank
    // value.
    shotgun.mswMinRangePercent = 50;  // the victim stands point-blank
    std::srand(9);
    EXPECT_TRUE(shooter->ShootSingleBullet(QLGeoPoint3D(60.0f, 0.0f, 16.0f), &shotgun, false, false));
    const std::vector<Hit>& hits = Hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].subject, victim);
    EXPECT_EQ(hits[0].damage, KRFirearm::kPointBlankDamage);
}

TEST_F(HumanShoot, AStrayLandingFarFromItsDropLeavesNoMarker) {
    Gunman* shooter = Make(KRelementTypePC, 0, 0);  // fires from 32 up
    std::srand(3);
    // Aimed level: it drops 33 to the ground and marks it.
    EXPECT_FALSE(shooter->ShootSingleBullet(QLGeoPoint3D(100.0f, 0.0f, 32.0f), &mRevolver, false, false));
    ASSERT_EQ(mpTitbits->mImpacts.size(), 1u);
    // The muzzle is 32 up and the drop is 33, which puts the mark at -1.
    EXPECT_FLOAT_EQ(mpTitbits->mImpacts[0].z, -1.0f);
    // Aimed high: it would fall more than 50.
    EXPECT_FALSE(shooter->ShootSingleBullet(QLGeoPoint3D(100.0f, 0.0f, 120.0f), &mRevolver, false, false));
    EXPECT_EQ(mpTitbits->mImpacts.size(), 1u);
    // Aimed at the muzzle itself: nowhere to fly.
    EXPECT_FALSE(shooter->ShootSingleBullet(QLGeoPoint3D(0.0f, 0.0f, 32.0f), &mRevolver, false, false));
    EXPECT_EQ(mpTitbits->mImpacts.size(), 1u);
    // A blank shows nothing and counts as struck.
    KRFirearm blank;
    blank.marrayHighDamages.InsertLast(42);
    for (uint16_t v : {1, 1, 1, 1, 42}) blank.marrayLowDamages.InsertLast(v);
    // The blank also returns true, so a true from this call does not prove that someone was
    // struck.
    EXPECT_TRUE(shooter->ShootSingleBullet(QLGeoPoint3D(100.0f, 0.0f, 32.0f), &blank, false, false));
    EXPECT_EQ(mpTitbits->mImpacts.size(), 1u);
}

TEST_F(HumanShoot, ARangeOfNoneFiresStraysOnlyAtATarget) {
    Gunman* shooter = Make(KRelementTypePC, 0, 0);
    shooter->mpFirearm = &mRevolver;
    auto* target = new TestTarget;
    mpEngine->marrayElements.InsertLast(target);
    target->mpSprite->SetPositionMap(QLGeoPoint2D(40.0f, 0.0f));
    target->mpSprite->ComputePositionAll();
    // With no range, a distance cannot be expressed as a share of it, so no bullet may count as a
    // hit. All three go astray and leave marks, yet the shot itself is still answered with true.
    mRevolver.mlRange = 0;
    mRevolver.muwBulletsPerShot = 3;
    std::srand(4);
    EXPECT_TRUE(shooter->Shoot(target, &mRevolver, false));
    EXPECT_TRUE(Hits().empty());
    EXPECT_EQ(mpTitbits->mImpacts.size(), 3u);

    // In range, a hit on a target is command 47 without damage.
    mRevolver.mlRange = 400;
    mRevolver.muwBulletsPerShot = 1;
    std::srand(4);
    EXPECT_TRUE(shooter->Shoot(target, &mRevolver, false));
    const std::vector<Hit>& hits = Hits();
    // The first volley delivered nothing, so the single entry must come from the second one,
    // although the list was not cleared in between.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].subject, target);
    EXPECT_EQ(hits[0].damage, 0);
}

}  // namespace
