/*
 * Checks what a base element does by itself and with its engine, sprite and script handle.
 * Elements take their number and key colour from the current engine, so an engine has to exist
 * before they are made; one test covers the fallback without it. Drawing order, posture, sector
 * and position are kept in the sprite, so the tests set sprite fields directly and then ask the
 * element. The last test follows an element through the handle registry into a zone script and
 * back, then deletes it to see the handle go dead.
 */
#include "game/level/KRElement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScriptFixture.h"
#include "TestElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRGraphicConfig.h"
#include "game/scripting/IZoneScript.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "script/VMHandleRegistry.h"

namespace {

// Compares false with every number and with itself, so ordering depths with a bare less-than would
// break down on it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An engine whose arrays own the elements a test makes.
class KRElementTest : public ::testing::Test {
protected:
    TestElement* Make(uint32_t type = KRelementTypeElement) {
        auto* element = new TestElement(type);
        mEngine.marrayElements.InsertLast(element);
        return element;
    }
    // Sets the two sprite fields that the drawing order compares before it falls back on the
    // creation number.
    TestElement* Placed(int32_t displayOrder, float depth) {
        TestElement* element = Make();
        element->mpSprite->mlDisplayOrderBias = displayOrder;
        element->mpSprite->mfDisplayOrder = depth;
        return element;
    }

    // Being a member, it exists before the first Make and outlives the locals of the test body.
    KREngine mEngine;
};

TEST_F(KRElementTest, ElementsAreNumberedFromZeroForEachEngineAndTakeItsKeyColour) {
    // Has to come before Make, since an element copies the key colour when it is constructed.
    mEngine.muwKeyColour = 0x1234;
    EXPECT_EQ(mEngine.StateGet(KRstateKeyColour), 0x1234u);
    EXPECT_EQ(mEngine.StateGet(KRstateNight), 0u);
    TestElement* first = Make();
    TestElement* second = Make();
    EXPECT_EQ(first->mulCreationID, 0u);
    EXPECT_EQ(second->mulCreationID, 1u);
    EXPECT_EQ(second->muwKeyColour, 0x1234);
    EXPECT_EQ(first->mbInPlay, 1);
    EXPECT_EQ(first->mwScriptIndex, -1);
    EXPECT_EQ(first->mulShadowZone, 0xFFFFFFFFu);
    EXPECT_EQ(first->mulDrawSurface, 0xFFFFFFFFu);
    EXPECT_EQ(first->mulDrawSurface2, 0xFFFFFFFFu);
    EXPECT_EQ(first->muwMinimapDot, 1);
    EXPECT_EQ(first->mbAlphaKeying, 1);
    {
        // A second engine takes over as the current one while mEngine still exists, and its
        // numbering starts again at 0.
        KREngine next;
        TestElement again;
        EXPECT_EQ(again.mulCreationID, 0u);
        EXPECT_EQ(again.muwKeyColour, KREngine::kDefaultKeyColour);
    }
    // When the inner engine goes, the static pointer becomes null and does not return to mEngine.
    // An element made after this point would find no engine.
    EXPECT_EQ(KREngine::mpEngine, nullptr);
}

TEST(KRElementWithoutEngineTest, IsReportedAndCachesNoManager) {
    LogCapture log;
    // No fixture is used here, so there is no engine. The element logs that once, keeps a null
    // draw manager and falls back on the default key colour.
    TestElement element;
    EXPECT_EQ(log.Count("without a level engine"), 1u);
    EXPECT_EQ(element.mpDrawManager, nullptr);
    EXPECT_EQ(element.muwKeyColour, KREngine::kDefaultKeyColour);
}

TEST(KRElementTypeTest, TheEngineTestsOnTypeBits) {
    struct Case {
        uint32_t type;
        bool mobile, maskedEffect, npc, pc, villain;
    };
    // The tests do not follow the class hierarchy: an actor does not count as mobile, and a horse
    // matches none of them. A villain is also an NPC, and the Brannock and Lirae types count as
    // PCs.
    const Case cases[] = {
        {KRelementTypeElement, false, false, false, false, false},
        {KRelementTypeObject, false, false, false, false, false},
        {KRelementTypeMobile, true, false, false, false, false},
        {KRelementTypeActor, false, false, false, false, false},
        {KRelementTypeFXMasked, false, true, false, false, false},
        {KRelementTypeProjectile, false, false, false, false, false},
        {KRelementTypeHuman, false, false, true, false, false},
        {KRelementTypeTarget, false, false, false, false, false},
        {KRelementTypePC, false, false, false, true, false},
        {KRelementTypeVillain, false, false, true, false, true},
        {KRelementTypeHorse, false, false, false, false, false},
        {KRelementTypeLiraeAnimal, false, false, false, false, false},
        {KRelementTypeBrannock, false, false, false, true, false},
        {KRelementTypeLirae, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(KRElement::IsMobileType(c.type), c.mobile);
        EXPECT_EQ(KRElement::IsMaskedEffectType(c.type), c.maskedEffect);
        EXPECT_EQ(KRElement::IsNPCType(c.type), c.npc);
        EXPECT_EQ(KRElement::IsPCType(c.type), c.pc);
        EXPECT_EQ(KRElement::IsVillainType(c.type), c.villain);
    }
}

TEST_F(KRElementTest, DrawingOrderComparesDisplayOrderThenDepthThenCreation) {
    // a is always made first, so it has the lower creation number.
    struct Case {
        const char* name;
        int32_t orderA;
        float depthA;
        int32_t orderB;
        float depthB;
        bool aBeforeB, bBeforeA, aAboveB, bAboveA;
    };
    // Above is not the reverse of before. With equal order and depth, creation order decides which
    // is drawn first, but neither element is above the other, and the same holds when a depth is
    // not a number.
    const Case cases[] = {
        {"lower display order first", 0, 9.0f, 1, 1.0f, true, false, false, true},
        {"display orders compare signed", -1, 0.0f, 0, 0.0f, true, false, false, true},
        {"equal display order, lower depth first", 2, 5.0f, 2, 4.0f, false, true, true, false},
        {"equal display order and depth: creation order", 2, 4.0f, 2, 4.0f, true, false, false, false},
        {"a depth that is not a number after every number", 2, kNaN, 2, 1e30f, false, true, false, false},
        {"two depths that are not numbers: creation order", 2, kNaN, 2, kNaN, true, false, false, false},
        {"display order before a depth that is not a number", 1, kNaN, 2, 0.0f, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestElement* a = Placed(c.orderA, c.depthA);
        TestElement* b = Placed(c.orderB, c.depthB);
        EXPECT_EQ(*a < *b, c.aBeforeB);
        EXPECT_EQ(*b < *a, c.bBeforeA);
        // The sorting predicate takes pointers and must agree with the operator on the elements.
        EXPECT_EQ(PredEngine(a, b), c.aBeforeB);
        EXPECT_EQ(*a > *b, c.aAboveB);
        EXPECT_EQ(*b > *a, c.bAboveA);
    }
}

TEST_F(KRElementTest, TheEnginePredicateIsAStrictWeakOrderWithDepthsThatAreNotNumbers) {
    // Holds repeated values, both signs of zero and four entries that are not numbers. The display
    // orders cycle through -1, 0 and 1, so the three depths of 1.0, at places 1, 4 and 10, all get
    // order 0 and only their creation numbers separate them.
    const float depths[] = {kNaN, 1.0f, kNaN, -3.0f, 1.0f, kNaN, 0.0f, -0.0f, 7.5f, kNaN, 1.0f, 2.0f};
    std::vector<KRElement*> elements;
    for (size_t i = 0; i < std::size(depths); ++i)
        elements.push_back(Placed(static_cast<int32_t>(i % 3) - 1, depths[i]));

    for (KRElement* a : elements) {
        EXPECT_FALSE(PredEngine(a, a));
        for (KRElement* b : elements) {
            EXPECT_FALSE(PredEngine(a, b) && PredEngine(b, a));
            for (KRElement* c : elements) {
                // Reads as an implication: if a comes before b and b before c, then a comes before
                // c.
                EXPECT_TRUE(!(PredEngine(a, b) && PredEngine(b, c)) || PredEngine(a, c));
                const bool abEquivalent = !PredEngine(a, b) && !PredEngine(b, a);
                const bool bcEquivalent = !PredEngine(b, c) && !PredEngine(c, b);
                // Equivalence has to carry over as well. With a bare less-than, a depth that is
                // not a number would be equivalent to both 1 and 2, which are not equivalent to
                // each other, and std::sort has undefined behaviour with such a predicate.
                EXPECT_TRUE(!(abEquivalent && bcEquivalent) || (!PredEngine(a, c) && !PredEngine(c, a)));
            }
        }
    }

    std::vector<KRElement*> first = elements, second = elements;
    std::mt19937 random(7);
    // The generator moves on between the two calls, so the sorts start from different
    // arrangements. std::sort does not keep the order of ties, so equal results show that the
    // creation number leaves none.
    std::shuffle(first.begin(), first.end(), random);
    std::shuffle(second.begin(), second.end(), random);
    std::sort(first.begin(), first.end(), PredEngine);
    std::sort(second.begin(), second.end(), PredEngine);
    EXPECT_EQ(first, second);
    // The highest display order is 1, and within it depths that are not numbers come after 2.0 and
    // 7.5.
    EXPECT_TRUE(std::isnan(first.back()->mpSprite->mfDisplayOrder));
}

TEST_F(KRElementTest, SetPostureKillsOnlyALivingElementOnceTheLevelRuns) {
    struct Case {
        uint32_t tick;
        KRposture from, to;
        uint32_t posture, previous;
        int kills;
    };
    // Dying counts as a kill from tick 2 on. At ticks 0 and 1 the posture still changes to dead
    // and the previous one is recorded, but no kill is counted.
    const Case cases[] = {
        {5, KRpostureStanding, KRpostureLying, KRpostureLying, KRpostureStanding, 0},
        {5, KRpostureLying, KRpostureDead, KRpostureDead, KRpostureLying, 1},
        {2, KRpostureLying, KRpostureDead, KRpostureDead, KRpostureLying, 1},
        {1, KRpostureLying, KRpostureDead, KRpostureDead, KRpostureLying, 0},
        {0, KRpostureStanding, KRpostureDead, KRpostureDead, KRpostureStanding, 0},
        // Dead stays dead: nothing changes, not even the previous posture.
        {5, KRpostureDead, KRpostureDead, KRpostureDead, KRpostureRiding, 0},
        {5, KRpostureDead, KRpostureLying, KRpostureDead, KRpostureRiding, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tick " << c.tick << ", " << c.from << " to " << c.to);
        mEngine.mulTick = c.tick;
        TestElement* element = Make();
        element->mpSprite->mulPosture = c.from;
        // None of the cases starts from or moves to riding, so finding it afterwards shows that
        // the previous posture was left alone.
        element->mpSprite->mulPreviousPosture = KRpostureRiding;
        element->SetPosture(c.to);
        EXPECT_EQ(element->mpSprite->mulPosture, c.posture);
        EXPECT_EQ(element->mpSprite->mulPreviousPosture, c.previous);
        EXPECT_EQ(element->mKills, c.kills);
    }
}

TEST_F(KRElementTest, QueriesAnsweredFromTheSprite) {
    TestElement* element = Make();
    // 0xFFFF is the answer for an element that has no sector.
    EXPECT_EQ(element->GetSectorNumber(), 0xFFFF);
    KRSector sector;
    sector.mswNumber = 17;
    element->mpSprite->mpSector = &sector;
    EXPECT_EQ(element->GetSectorNumber(), 17);

    // SetSector takes the grid's sector of that number; none for 0xFFFF and
    // for a number beyond the table.
    KRFastFindGrid grid;
    // With number 2 filed, 1 is an empty place below it and 3 lies past the end, so both ways of
    // finding nothing are covered.
    auto* filed = new KRSector;
    filed->mswNumber = 2;
    grid.SizeMap(1, 1);
    grid.SizeLayers(1);
    ASSERT_TRUE(grid.AddSector(filed, 0, true));
    for (const auto& [number, expected] : {std::pair<uint16_t, KRSector*>{2, filed}, {1, nullptr}, {3, nullptr},
                                           {0xFFFF, nullptr}}) {
        // The last number, 0xFFFF, also leaves the sprite without a sector. That matters because
        // the element lives on in mEngine after the grid has gone.
        element->SetSector(number);
        EXPECT_EQ(element->mpSprite->mpSector, expected) << number;
    }

    QLGeoBoundingBox2D* box = element->GetBoundingBox();
    // The caller gets the address of the sprite's own box and not a copy, so a change made through
    // the pointer changes the sprite.
    EXPECT_EQ(box, &element->mpSprite->mboxScreen);
    EXPECT_EQ(box->GetMin().x, 0.0f);
    EXPECT_EQ(box->GetMin().y, 0.0f);
    EXPECT_EQ(box->GetMax().x, 1.0f);
    EXPECT_EQ(box->GetMax().y, 1.0f);

    element->mpSprite->mPosition3D = QLGeoVector3D(3.0f, 4.0f, 5.0f);
    QLGeoPoint3D points[3];
    // The base element gives its own position for all three points.
    element->ComputeDetectionPoints(points[0], points[1], points[2]);
    for (const QLGeoPoint3D& p : points) {
        EXPECT_EQ(p.x, 3.0f);
        EXPECT_EQ(p.y, 4.0f);
        EXPECT_EQ(p.z, 5.0f);
    }
    EXPECT_EQ(element->GetAverageSpeed(), 0.0f);
}

TEST_F(KRElementTest, AlphaKeyingFollowsTheSecondDisplayFlag) {
    TestElement* element = Make();
    KRGraphicConfig config;
    // The keying option is set against the other flags, off while they are on and then on with the
    // effects off, so reading the wrong flag would fail.
    config.mbEffectsOption = true;
    config.mbAlphaKeyingOption = false;
    config.mbViewConeOption = true;
    config.mbTitbitOption = true;
    element->SetGraphicConfig(config);
    EXPECT_EQ(element->mbAlphaKeying, 0);
    config = KRGraphicConfig();
    config.mbEffectsOption = false;
    config.mbAlphaKeyingOption = true;
    element->SetGraphicConfig(config);
    EXPECT_EQ(element->mbAlphaKeying, 1);
}

TEST_F(KRElementTest, ConvertToPointerSearchesTheFirstArrayThenTheSecond) {
    // These live on the stack and must stay out of the engine's arrays, which own what they hold.
    TestElement a, b, c;  // numbers 0, 1, 2
    QLArray<KRElement*> first, second;
    first.InsertLast(nullptr);
    first.InsertLast(&a);
    second.InsertLast(nullptr);
    second.InsertLast(&b);
    second.InsertLast(nullptr);
    // The match is on the creation number and not the index: element 0 sits at index 1 behind an
    // empty slot.
    EXPECT_EQ(ConvertToPointer(0, first, second), &a);
    EXPECT_EQ(ConvertToPointer(1, first, second), &b);
    // Element c does have number 2, but it is in neither array, so the search finds nothing.
    EXPECT_EQ(ConvertToPointer(2, first, second), nullptr);
    EXPECT_EQ(ConvertToPointer(0xFFFFFFFF, first, second), nullptr);
    QLArray<KRElement*> empty;
    EXPECT_EQ(ConvertToPointer(1, empty, second), &b);
    EXPECT_EQ(ConvertToPointer(1, empty, empty), nullptr);
}

// Zone events hand the script the handle of a live element.
class KRElementHandleTest : public ScriptFixture {
protected:
    void TearDown() override {
        // The registry is shared by the whole program, so it is emptied here to keep handles from
        // reaching the next test.
        VMHandleRegistry::Clear();
        ScriptFixture::TearDown();
    }
};

TEST_F(KRElementHandleTest, AnElementsHandleResolvesWhileItLivesAndReachesZoneScripts) {
    // The script function returns its one parameter unchanged, so the result of EnterZone shows
    // exactly what the script was handed.
    ASSERT_TRUE(Load(".class Zone\n.function EnterZone params 1 retval 4 temp 4\n    begin 0 4\n"
                     "    getparam T0 0\n    retval T0\n"));
    KREngine engine;
    auto* element = new TestElement();
    engine.marrayElements.InsertLast(element);
    const uint32_t handle = VMHandleRegistry::GetHandle(VMhandleKind::Element, element);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(VMHandleRegistry::GetNumber(handle), element->mulCreationID);
    EXPECT_EQ(VMHandleRegistry::Resolve(handle, VMhandleKind::Element), element);
    // Scripts see the same handle as a signed 32-bit word, hence the casts here and in the
    // EnterZone check.
    EXPECT_EQ(KRScript::ElementWord(element, "test"), static_cast<int32_t>(handle));

    VMCoreCustom machine;
    machine.InitializeExtensions();
    // The class has to be bound before the zone calls EnterZone on this machine.
    ASSERT_TRUE(machine.Bind("Zone"));
    IZoneScript zone;
    zone.mpVirtualMachine = &machine;
    EXPECT_EQ(zone.EnterZone(element), static_cast<int32_t>(handle));

    delete element;
    // The array still holds the deleted pointer, so it is emptied before the engine is destroyed
    // at the end of the test.
    engine.marrayElements.Destroy();
    // Deleting the element is enough to make its handle resolve to null and to take its entry out
    // of the registry.
    EXPECT_EQ(VMHandleRegistry::Resolve(handle, VMhandleKind::Element), nullptr);
    EXPECT_EQ(VMHandleRegistry::Count(), 0);
}

}  // namespace
