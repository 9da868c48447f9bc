// Level objects as the throwers and pick-ups use them: construction out of
// play, the typed animation, and a copy made of a template by `Create`.
#include <gtest/gtest.h>

#include "../../engine/DrawTestSupport.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"

namespace {

// Checks what an object holds when constructed, after it is given a type, and after Create has
// filled it from another object. The templates are set up by hand, with surfaces from the
// fixture's manager, so that the copy's surfaces and rows can be told from the originals by handle
// and pointer and matched with them by size. The first Create on a fresh object succeeds, and a
// further one on the same object must leave it as it was.
class KRElementObjectTest : public DrawTest {};

TEST_F(KRElementObjectTest, AnObjectStartsOutOfPlayAndItsTypeGivesItsRestingAnimation) {
    KRElementObject object;
    EXPECT_EQ(object.mbInPlay, 0);
    EXPECT_EQ(object.mulType, static_cast<uint32_t>(KRelementTypeObject));
    const struct {
        uint16_t type;
        uint32_t animation;
    } cases[] = {{7, 7}, {11, 7}, {3, 123}, {9, 123}, {22, 123}};
    // One object is retyped five times, so each SetObjectType has to overwrite the animation the
    // former type left; from 11 to 3, for instance, it goes from 7 to 123.
    for (const auto& c : cases) {
        object.SetObjectType(c.type);
        EXPECT_EQ(object.meAnimation, c.animation) << "type " << c.type;
    }
}

TEST_F(KRElementObjectTest, CreateCopiesATemplateOnceAndLeavesThePlacingToTheCaller) {
    KRElementProjectile flask;
    flask.muwKind = 0x1109;
    flask.SetObjectType(9);
    flask.muwCount = 3;
    // 128 is not the 123 that type 9 gives, so a copied animation could be told from a
    // construction value.
    flask.meAnimation = 128;
    flask.mulDrawSurface = mManager.CreateSurface(12, 8, 16);
    // The surfaces differ in width, 12 against 14, which shows whether the copy kept each in its
    // own field.
    flask.mulDrawSurface2 = mManager.CreateSurface(14, 8, 16);
    auto* row = new KRspriteScript;
    row->Resize(2);
    flask.mpSprite->marrayRows.InsertLast(row);
    flask.mpSprite->marrayRowOfAnimation[123] = 0;
    flask.mpSprite->SetPositionMap(QLGeoPoint2D(300.0f, 200.0f));

    KRElementProjectile thrown;
    thrown.mpSprite->SetPositionMap(QLGeoPoint2D(5.0f, 6.0f));
    ASSERT_TRUE(thrown.Create(true, flask));
    EXPECT_EQ(thrown.mpTemplate, &flask);
    EXPECT_EQ(thrown.muwKind, 0x1109);
    EXPECT_EQ(thrown.muwObjectType, 9);
    EXPECT_EQ(thrown.mbInPlay, 1);
    EXPECT_EQ(thrown.mulType, static_cast<uint32_t>(KRelementTypeProjectile));
    ASSERT_NE(thrown.mulDrawSurface, KRElement::kNoSurface);
    ASSERT_NE(thrown.mulDrawSurface2, KRElement::kNoSurface);
    EXPECT_NE(thrown.mulDrawSurface, flask.mulDrawSurface) << "a surface of its own";
    EXPECT_EQ(mManager.GetWidth(thrown.mulDrawSurface), 12);
    EXPECT_EQ(mManager.GetWidth(thrown.mulDrawSurface2), 14);
    EXPECT_EQ(mManager.GetHeight(thrown.mulDrawSurface2), 8);
    ASSERT_EQ(thrown.mpSprite->marrayRows.Count(), 1);
    EXPECT_NE(thrown.mpSprite->marrayRows[0], row) << "rows of its own";
    EXPECT_EQ(thrown.mpSprite->marrayRows[0]->GetFrameCount(), 2);
    EXPECT_EQ(thrown.mpSprite->mPositionMap, QLGeoPoint2D(0.0f, 0.0f));
    // Quantity and animation keep their construction values.
    EXPECT_EQ(thrown.muwCount, 0);
    EXPECT_EQ(thrown.meAnimation, KRElementObject::kRestingAnimation);

    // A second copy is refused and changes nothing; so is a copy onto a
    // typed object. A plain template gives plain copies.
    const uint32_t surface = thrown.mulDrawSurface;
    KRElementObject other;
    other.muwKind = 0x0301;
    // The first argument ends up in mbInPlay, 1 for true and 0 for false, so a refused call with
    // false would show there had it gone through.
    EXPECT_FALSE(thrown.Create(false, other));
    EXPECT_EQ(thrown.mpTemplate, &flask);
    EXPECT_EQ(thrown.muwKind, 0x1109);
    EXPECT_EQ(thrown.mbInPlay, 1);
    EXPECT_EQ(thrown.mulDrawSurface, surface);
    KRElementObject plain;
    EXPECT_TRUE(plain.Create(false, other));
    EXPECT_EQ(plain.mbInPlay, 0);
    EXPECT_EQ(plain.mulDrawSurface, KRElement::kNoSurface) << "no surface where the template has none";
}

}  // namespace
