// Level objects as the level file and saved games hold them: the kinds the
// factory builds, the level record with the Gatling gun's arc and
// magazine, damaged records, the gun's arc, focus by character, and the
// save record's round trip and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CatalogWriter.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "ObjectTestSupport.h"
#include "PlacedElement.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFileField.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KRElementFactory.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRFirearm.h"

namespace {

using namespace ObjectTest;

// These tests take level objects through three routes: a single level record given to Load, save
// bytes passed through Serialize by Write and Read, and a whole element hunk read by a fresh
// engine. The first two routes start from an object that the test already holds, while the hunk
// route also covers the factory and the links made between elements. The creators registered with
// KRElementFactory outlive a single engine, so tests that register kinds also unregister them.
// Expected values are written out by hand in tables, with messages that name the failing case.
class ObjectRecord : public ObjectFixture {
protected:
    Bytes Write(KRElementObject& object) {
        {
            // The inner block ends the writer's life before ReadFile opens the same path, so the
            // bytes are not fetched while the file is still being written.
            QLFile file("save.bin", QLFile::kWrite);
            // Read sets the same version, so a record is written and read back under one format
            // version.
            file.mlVersion = 295;
            EXPECT_TRUE(object.Serialize(file));
        }
        const std::string text = ReadFile("save.bin");
        return Bytes(text.begin(), text.end());
    }
    // Puts the given bytes in save.bin and hands back the result of Serialize unchecked, so a test
    // can pass a damaged record and expect false. The object is read in place, and a failed read
    // may leave it partly changed.
    bool Read(KRElementObject& object, const Bytes& bytes) {
        WriteFile("save.bin", std::string(bytes.begin(), bytes.end()));
        QLFile file("save.bin", QLFile::kRead);
        file.mlVersion = 295;
        return object.Serialize(file);
    }
};

TEST_F(ObjectRecord, TheFactoryTypesEachKindAndBuildsProjectilesForTheFlyingOnes) {
    KRElementObject::RegisterCreator();
    // Each row gives a factory kind, the object type expected from it, and whether the class must
    // be the projectile one. The type does not follow from the kind's low byte: 0x1104 gives 7,
    // while 0x1106 gives 4 and a projectile.
    const struct {
        uint16_t kind;
        uint16_t type;
        bool projectile;
    } cases[] = {{0x0301, 0, false},  {0x1101, 6, true},   {0x1102, 3, false},  {0x1104, 7, false},
                 {0x1106, 4, true},   {0x1107, 8, true},   {0x1109, 9, true},   {0x110A, 13, true},
                 {0x110B, 11, false}, {0x110C, 12, false}, {0x110D, 15, true},  {0x110E, 14, true},
                 {0x1110, 17, false}, {0x1113, 20, false}, {0x1115, 22, false}, {0x1117, 18, false}};
    for (const auto& c : cases) {
        // The element is owned here and is not put among the engine's elements, so it is gone at
        // the end of each pass.
        std::unique_ptr<KRElement> element(KRElementFactory::Create(*mpEngine, c.kind));
        auto* object = dynamic_cast<KRElementObject*>(element.get());
        ASSERT_NE(object, nullptr) << std::hex << c.kind;
        EXPECT_EQ(object->muwObjectType, c.type) << std::hex << c.kind;
        EXPECT_EQ(dynamic_cast<KRElementProjectile*>(object) != nullptr, c.projectile) << std::hex << c.kind;
        EXPECT_EQ(object->muwMinimapColour2, QLDrawManager::CreateColor(255, 247, 90));
    }
    // The number lies between registered neighbours, 0x110E and 0x1110, so this shows that kinds
    // are registered one by one and not as a closed range.
    EXPECT_EQ(KRElementFactory::Find(0x110F), nullptr) << "no object kind";
    // Takes back what RegisterCreator added, so the next test starts without these creators. The
    // loop also passes 0x110F, which has none.
    for (uint16_t kind = 0x1101; kind <= 0x1117; ++kind) KRElementFactory::Unregister(kind);
    KRElementFactory::Unregister(0x0301);
}

TEST_F(ObjectRecord, TheRecordGivesActiveFlagLinkAnimationAndQuantity) {
    LevelWriter::Object placed = Record(100, 80, 7);
    // The link comes back as mwOwnerIndex, so 3 here must be read as 3 there.
    placed.link = 3;
    placed.animation = 125;
    KRElementObject object;
    const Bytes bytes = LevelWriter::ObjectRecord(placed);
    // Load returns the number of bytes consumed. Equality with the record's size shows that
    // nothing was left over, which matters in a hunk where the next record starts right after.
    EXPECT_EQ(Load(object, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(object.mbInPlay, 1);
    EXPECT_EQ(object.mwOwnerIndex, 3);
    EXPECT_EQ(object.meAnimation, 125u);
    EXPECT_EQ(object.muwCount, 7);

    LevelWriter::Object carried = Record(0, 0, 3);
    // A record that is not placed still carries its quantity, but the object ends up out of play
    // and with owner index -1, meaning no link.
    carried.placed = false;
    KRElementObject stock;
    const Bytes short_ = LevelWriter::ObjectRecord(carried);
    EXPECT_EQ(Load(stock, short_), static_cast<int>(short_.size()));
    EXPECT_EQ(stock.mbInPlay, 0);
    EXPECT_EQ(stock.mwOwnerIndex, -1);
    EXPECT_EQ(stock.muwCount, 3);
}

TEST_F(ObjectRecord, AGatlingGunReadsItsArcAndTakesTheSpecialFirearmsMagazine) {
    LevelWriter::Object gun = Record(100, 80, 40);
    gun.gatling = true;
    // Directions run from 0 to 15, so an arc from 14 to 2 passes through 0. The loaded end becomes
    // 2 + 16 = 18, which keeps the end at or above the start and lets the arc be treated as one
    // rising range.
    gun.arcStart = 14;
    gun.arcEnd = 2;
    gun.direction = 5;
    const Bytes bytes = LevelWriter::ObjectRecord(gun);
    // Without a catalogue the level's value stays.
    {
        KRElementObject object;
        // The object is made directly and not by the factory, so its type has to be set before
        // Load for the record to be read as a Gatling gun's.
        object.SetObjectType(KRElementObject::kTypeGatling);
        EXPECT_EQ(Load(object, bytes), static_cast<int>(bytes.size()));
        EXPECT_EQ(object.muwCount, 40);
        EXPECT_EQ(object.muwArcStart, 14);
        EXPECT_EQ(object.muwArcEnd, 18) << "below the start: + 16";
        EXPECT_EQ(object.muwRestDirection, 5);
    }
    // The magazine of the special firearm -3 (its third value after the ID).
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    CatalogFile catalogue;
    FirearmRecord mounted;
    mounted.id = -3;
    // Differs from the record's quantity of 40, so the count after loading tells which of the two
    // sources won.
    mounted.magazine = 100;
    catalogue.firearms = {mounted};
    const Bytes file = catalogue.Build();
    // The option above uses a backslash and capitals, while the folder is made in lower case with
    // a forward slash. The catalogue loads only if the path lookup brings the two together.
    std::filesystem::create_directories("data/configuration");
    WriteFile("data/configuration/weapons.dat", std::string(file.begin(), file.end()));
    KRArmsTrader trader;
    ASSERT_TRUE(trader.LoadWeaponCatalogFromFile());
    KRElementObject object;
    object.SetObjectType(KRElementObject::kTypeGatling);
    EXPECT_EQ(Load(object, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(object.muwCount, 100);
    gGlobalOptions = saved;
}

// Each kind of damage must make Load return -1 and log the file's name. The gun is used because
// its record also has an arc that can be cut.
TEST_F(ObjectRecord, ADamagedRecordIsRefusedWithItsFile) {
    LevelWriter::Object gun = Record(100, 80, 40);
    gun.gatling = true;
    for (LevelWriter::ObjectDamage damage :
         {LevelWriter::ObjectDamage::CutInSprite, LevelWriter::ObjectDamage::NoQuantity,
          LevelWriter::ObjectDamage::CutInArc, LevelWriter::ObjectDamage::LongName}) {
        KRElementObject object;
        object.SetObjectType(KRElementObject::kTypeGatling);
        // A new capture for each case keeps a message from an earlier record from satisfying the
        // count.
        LogCapture log;
        EXPECT_EQ(Load(object, LevelWriter::DamagedObjectRecord(gun, damage)), -1) << static_cast<int>(damage);
        EXPECT_GT(log.Count("record.bin"), 0u) << static_cast<int>(damage);
    }
}

TEST_F(ObjectRecord, TheGatlingArcKeepsADirectionOrMovesItToTheNearerEnd) {
    // The arc 14..18 covers 14, 15, 0, 1 and 2. Direction 1 counts as 17 and is kept. Direction 5
    // is 3 steps from the end at 2 and 7 from the start at 14, so it becomes 2. Direction 8 is 6
    // steps from both. An arc of 3..3 holds one direction, so 11 can only become 3.
    const struct {
        uint16_t start, end;
        int16_t direction;
        bool valid;
        int16_t result;
    } cases[] = {
        {14, 18, 1, true, 1},  {14, 18, 15, true, 15}, {14, 18, 5, false, 2},
        {14, 18, 8, false, 14},  // a tie goes to the start
        {3, 3, 3, true, 3},    {3, 3, 11, false, 3},
    };
    for (const auto& c : cases) {
        KRElementObject gun;
        gun.muwArcStart = c.start;
        gun.muwArcEnd = c.end;
        // The check changes its argument in place, so it gets a copy and the table row stays as it
        // was for the message.
        int16_t d = c.direction;
        EXPECT_EQ(gun.CheckAndSetValidPositionForGattling(d), c.valid) << c.start << ".." << c.end << " " << c.direction;
        EXPECT_EQ(d, c.result) << c.start << ".." << c.end << " " << c.direction;
    }
}

TEST_F(ObjectRecord, EachTypeIsFocusedByItsCharacterOnly) {
    Placed<KRElementActor> brannock(KRelementTypeBrannock), pellam(KRelementTypePellam), tobin(KRelementTypeTobin),
        ysolde(KRelementTypeYsolde), quintaro(KRelementTypeQuintaro), lirae(KRelementTypeLirae);
    const QLGeoPoint2D at(100, 100);
    // The rows pair cases that differ in one value, so each condition is tested by itself. Type 5
    // is accepted for Tobin with animation 123 but not 122, and type 12 with animation 7 is
    // refused to Tobin but given to Quintaro.
    const struct {
        uint16_t type;
        uint32_t animation;
        KRElement* actor;
        uint32_t focus;
        bool expected;
    } cases[] = {
        {2, 123, &brannock, 1, true},  {2, 123, &pellam, 1, false},   {20, 123, &pellam, 2, true},
        {22, 123, &pellam, 1, true},   {20, 123, &lirae, 1, false},   {5, 123, &tobin, 1, true},
        {5, 122, &tobin, 1, false},    {12, 0, &tobin, 1, true},      {12, 7, &tobin, 1, false},
        {12, 7, &quintaro, 1, true},   {11, 21, &brannock, 1, true},  {11, 0, &brannock, 1, false},
        {18, 123, &lirae, 1, true},    {4, 123, &ysolde, 1, true},    {23, 123, &quintaro, 1, true},
        {0, 123, &pellam, 1, false},   {10, 123, &pellam, 3, true},   {5, 123, &pellam, 3, false},
        {13, 123, &lirae, 12, true},   {20, 123, &pellam, 4, false},
    };
    for (const auto& c : cases) {
        KRElementObject* object = Make(c.type, at, c.animation);
        object->meAnimation = c.animation;
        // The box holds the point (100, 100) well inside its edges, so the position cannot decide
        // any case.
        object->mpSprite->mboxScreen = QLGeoBoundingBox2D(90, 90, 130, 130);
        EXPECT_EQ(object->IsFocusable(at, c.actor, static_cast<KRfocus>(c.focus)), c.expected)
            << "type " << c.type << " animation " << c.animation << " focus " << c.focus;
    }
    KRElementObject* keg = Make(KRElementObject::kTypeKeg, at);
    keg->mpSprite->mboxScreen = QLGeoBoundingBox2D(90, 90, 130, 130);
    // With focus 3 the armed flag is what makes the keg a target. The two checks below show that
    // it is not enough by itself: an actor must be given and the keg must be in play.
    keg->mbArmed = 1;
    EXPECT_TRUE(keg->IsFocusable(at, &pellam, static_cast<KRfocus>(3))) << "an armed keg is a target";
    EXPECT_FALSE(keg->IsFocusable(at, nullptr, static_cast<KRfocus>(3)));
    keg->mbInPlay = 0;
    EXPECT_FALSE(keg->IsFocusable(at, &pellam, static_cast<KRfocus>(3)));
}

TEST_F(ObjectRecord, ASmallBoxIsWidenedByFiveOnEverySide) {
    Placed<KRElementActor> pellam(KRelementTypePellam);
    KRElementObject* supply = Make(KRElementObject::kTypeHealingSupply, {100, 100});
    // Widened by 5, the box runs from 95 to 115 across and from 95 to 135 down. The points at (95,
    // 95) and (115, 135) lie exactly on its corners and count as inside, while 94.9 and 135.1 fall
    // just outside.
    supply->mpSprite->mboxScreen = QLGeoBoundingBox2D(100, 100, 110, 130);  // 10 x 30
    const struct {
        QLGeoPoint2D point;
        bool inside;
    } cases[] = {{{95, 95}, true}, {{115, 135}, true}, {{94.9f, 110}, false}, {{105, 135.1f}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(supply->IsFocusable(c.point, &pellam, static_cast<KRfocus>(1)), c.inside)
            << c.point.x << "," << c.point.y;
    // Only the width has changed, from 10 to 30, and the point (95, 95) accepted before is now
    // refused. The narrow width was therefore enough to widen the box in both directions.
    supply->mpSprite->mboxScreen = QLGeoBoundingBox2D(100, 100, 130, 130);
    EXPECT_FALSE(supply->IsFocusable(QLGeoPoint2D(95, 95), &pellam, static_cast<KRfocus>(1))) << "a large box as it is";
}

TEST_F(ObjectRecord, TheSaveRecordRoundTripsEveryField) {
    auto* animal = new Placed<KRElementActorAnimal>(KRelementTypeAnimal);
    // The animal has to be among the engine's elements, since the saved references are expected to
    // come back as the very same pointers.
    mpEngine->marrayElements.InsertLast(animal);
    KRElementObject* other = Make(KRElementObject::kTypeFlask, {10, 10});
    MotionActor* holder = Actor({20, 20});
    MotionActor* previous = Actor({30, 30});
    KRElementObject* object = Make(KRElementObject::kTypeSnake, {100, 100});
    object->mbTied = 1;
    object->mbSpent = 1;
    object->mbArmed = 1;
    object->mbNoiseOn = 1;
    // The numeric fields get values that differ from one another, so two fields exchanged between
    // writing and reading would show up.
    object->mfTrailValue = 2.5f;
    object->mwOwnerIndex = 4;
    object->muwCardLifetime = 3000;
    object->muwSnakeRest = 17;
    object->muwCountdown = 60;
    object->muwCount = 9;
    object->meAnimation = 125;
    object->mpTemplate = other;
    object->mpHolder = holder;
    object->mpPreviousHolder = previous;
    object->mpVictim = holder;
    object->mlistAlertedAnimals.InsertLast(animal);
    // The same animal is entered twice on purpose: the list must keep its duplicates and its
    // count.
    object->mlistAlertedAnimals.InsertLast(animal);
    object->mRepulsivePoint.x = 11.0f;
    object->mRepulsivePoint.y = 12.0f;
    const Bytes bytes = Write(*object);

    // Read back over the object (the element's layer names its creation
    // number), every field cleared first.
    KRElementObject* copy = object;
    copy->mbTied = copy->mbSpent = copy->mbArmed = copy->mbNoiseOn = 0;
    copy->mfTrailValue = 0.0f;
    copy->mwOwnerIndex = -1;
    copy->muwCardLifetime = copy->muwSnakeRest = copy->muwCountdown = copy->muwCount = 0;
    copy->meAnimation = 0;
    // The type is wiped as well, so the check for kTypeSnake proves that it comes from the record
    // and not from Make.
    copy->muwObjectType = 0;
    copy->mpTemplate = nullptr;
    copy->mpHolder = copy->mpPreviousHolder = copy->mpVictim = nullptr;
    copy->mRepulsivePoint.x = copy->mRepulsivePoint.y = 0.0f;
    ASSERT_TRUE(Read(*copy, bytes));
    EXPECT_EQ(copy->mbTied, 1);
    EXPECT_EQ(copy->mbSpent, 1);
    EXPECT_EQ(copy->mbArmed, 1);
    EXPECT_EQ(copy->mbNoiseOn, 1);
    EXPECT_EQ(copy->mfTrailValue, 2.5f);
    EXPECT_EQ(copy->mwOwnerIndex, 4);
    EXPECT_EQ(copy->muwCardLifetime, 3000);
    EXPECT_EQ(copy->muwSnakeRest, 17);
    EXPECT_EQ(copy->muwCountdown, 60);
    EXPECT_EQ(copy->muwCount, 9);
    EXPECT_EQ(copy->meAnimation, 125u);
    EXPECT_EQ(copy->muwObjectType, KRElementObject::kTypeSnake);
    EXPECT_EQ(copy->mpTemplate, other);
    EXPECT_EQ(copy->mpHolder, holder);
    EXPECT_EQ(copy->mpPreviousHolder, previous);
    EXPECT_EQ(copy->mpVictim, holder);
    // The list was still holding its two entries when the read began. A count of 2 and not 4 shows
    // that reading replaces the list and does not add to it.
    ASSERT_EQ(copy->mlistAlertedAnimals.Count(), 2);
    EXPECT_EQ(copy->mlistAlertedAnimals[1], animal);
    EXPECT_EQ(copy->mRepulsivePoint.x, 11.0f);
    EXPECT_EQ(copy->mRepulsivePoint.y, 12.0f);
    // Writing again must give identical bytes, which also covers the parts of the record that have
    // no check of their own here, such as the element's layer.
    EXPECT_EQ(Write(*copy), bytes);
}

TEST_F(ObjectRecord, ACutShiftedOrOvercountedSaveRecordReadsAsFalse) {
    KRElementObject* object = Make(KRElementObject::kTypeKeg, {100, 100});
    const Bytes good = Write(*object);
    // The object's layer: 36 fixed bytes with the animal count, no animals,
    // four references, the point and the marker (62 bytes); the element's
    // layer follows.
    constexpr size_t kLayer = 62;
    ASSERT_GT(good.size(), kLayer);
    // Confirms that the marker, low byte first, sits at bytes 60 and 61. Without this the damage
    // below could land on some other field and still be refused, for the wrong reason.
    ASSERT_EQ(good[kLayer - 2] | good[kLayer - 1] << 8, 0x7777);
    LogCapture log;
    // The cuts fall in different parts of the layer: 34 splits the animal count at bytes 32 to 35,
    // 40 ends just after the first reference, and 61 leaves half of the marker.
    for (size_t cut : {size_t{1}, size_t{20}, size_t{34}, size_t{40}, kLayer - 1})
        EXPECT_FALSE(Read(*object, Bytes(good.begin(), good.begin() + static_cast<long>(cut)))) << cut;
    Bytes shifted = good;
    // The marker then reads 0x7677 in place of 0x7777 while the length stays right, so the marker
    // check alone has to notice it.
    shifted[kLayer - 1] = 0x76;
    EXPECT_FALSE(Read(*object, shifted));
    EXPECT_GT(log.Count("File has shifted"), 0u);
    // A count of animals the record cannot hold is refused before any is read.
    Bytes overcounted = good;
    // Bytes 32 to 35 now hold 0x0FFFFFFF, low byte first. The value is positive even as a signed
    // number, so it has to be refused by comparison with what the record can hold.
    overcounted[32] = 0xFF;
    overcounted[33] = 0xFF;
    overcounted[34] = 0xFF;
    overcounted[35] = 0x0F;
    EXPECT_FALSE(Read(*object, overcounted));
    // The untouched record still reads into the same object after all the refused ones, so a
    // failed read does not spoil a later one.
    EXPECT_TRUE(Read(*object, good));
    EXPECT_GT(log.Count("alerted animals"), 0u);
}

}  // namespace

namespace {

// The element hunk's body: version 28, the count, then each kind and record.
Bytes ElementHunk(const std::vector<std::pair<uint16_t, Bytes>>& records) {
    LittleEndianWriter w;
    // The count takes 16 bits, so the header is 6 bytes long and the first kind starts at offset
    // 6.
    w.U32(28).U16(static_cast<uint16_t>(records.size()));
    Bytes bytes = w.bytes();
    for (const auto& [kind, record] : records) {
        // The low byte goes first, so 0x1106 is stored as 06 11. An empty record adds just these
        // two bytes.
        bytes.push_back(static_cast<uint8_t>(kind & 0xFF));
        bytes.push_back(static_cast<uint8_t>(kind >> 8));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Adds the engine's own loading to the record tests: creators are registered before each test, and
// LoadElements builds a hunk and lets a new engine read it.
class ObjectPlacing : public ObjectRecord {
protected:
    void SetUp() override {
        ObjectRecord::SetUp();
        KRElementObject::RegisterCreator();
        // The tests give this kind an empty record, so the loader must move from its two kind
        // bytes straight to the next element.
        KRElementFactory::Register(0x0004, [](KREngine&, uint16_t) -> KRElement* { return new Concrete<KRYsolde>; });
    }
    void TearDown() override {
        // The creators are removed before the base class takes its own setup down, the reverse of
        // the order in SetUp.
        for (uint16_t kind = 0x1101; kind <= 0x1117; ++kind) KRElementFactory::Unregister(kind);
        KRElementFactory::Unregister(0x0301);
        KRElementFactory::Unregister(0x0004);
        ObjectRecord::TearDown();
    }
    bool LoadElements(const std::vector<std::pair<uint16_t, Bytes>>& records) {
        // The old engine is destroyed before the new one is built; a plain assignment would have
        // both alive for a moment. Pointers to elements from an earlier call are invalid after
        // this.
        mpEngine.reset();
        mpEngine = std::make_unique<KREngine>();
        const Bytes body = ElementHunk(records);
        QLRecordReader hunk(body.data(), body.size(), "test.krd", "ELEM");
        // True only if the engine consumed the whole body, so a record read too short or too long
        // fails here, before the elements are looked at.
        return mpEngine->LoadElemFromFile(hunk) == static_cast<int>(body.size());
    }
};

TEST_F(ObjectPlacing, ACardTemplateGivesYsoldeHerCountAndStaysOutOfTheLevel) {
    LevelWriter::Object card = Record(0, 0, 7);
    card.placed = false;
    // Ysolde comes first in the hunk and is therefore element 0. The card's quantity of 7 ends up
    // as her card count, and the card itself goes to the templates.
    ASSERT_TRUE(LoadElements({{0x0004, {}}, {0x1106, LevelWriter::ObjectRecord(card)}}));
    auto* ysolde = dynamic_cast<KRYsolde*>(mpEngine->marrayElements[0]);
    ASSERT_NE(ysolde, nullptr);
    EXPECT_EQ(ysolde->mswCardCount, 7);
    ASSERT_EQ(mpEngine->marrayTemplates.Count(), 1);
    EXPECT_EQ(ysolde->mpCardTemplate, mpEngine->marrayTemplates[0]);
    EXPECT_EQ(mpEngine->marrayElements.Count(), 1) << "neither drawn nor ticked: not among the elements";
    auto* template_ = dynamic_cast<KRElementProjectile*>(mpEngine->marrayTemplates[0]);
    ASSERT_NE(template_, nullptr);
    EXPECT_EQ(template_->muwObjectType, KRElementObject::kTypeCard);
    EXPECT_EQ(template_->mbInPlay, 0);
}

// A bottle carried is Quintaro's template and count; one lying in the
// level is in play among the elements, whoever is there, and links to
// nobody.
TEST_F(ObjectPlacing, ACarriedBottleIsQuintarosTemplateAndALyingOneStaysInPlay) {
    KRElementFactory::Register(0x0005, [](KREngine&, uint16_t) -> KRElement* { return new Concrete<KRQuintaro>; });
    LevelWriter::Object bottle = Record(40, 40, 3);
    for (const bool placed : {false, true})
        for (const bool quintaro : {false, true}) {
            SCOPED_TRACE(testing::Message() << "placed " << placed << ", Quintaro " << quintaro);
            bottle.placed = placed;
            std::vector<std::pair<uint16_t, Bytes>> records;
            // When present, Quintaro is written first, so he is element 0 and a placed bottle is
            // element 1; without him the bottle is element 0.
            if (quintaro) records.push_back({0x0005, {}});
            records.push_back({0x1103, LevelWriter::ObjectRecord(bottle)});
            ASSERT_TRUE(LoadElements(records));
            auto* q = quintaro ? dynamic_cast<KRQuintaro*>(mpEngine->marrayElements[0]) : nullptr;
            if (quintaro) { ASSERT_NE(q, nullptr); }
            KRElementObject* object = nullptr;
            if (placed) {
                EXPECT_EQ(mpEngine->marrayTemplates.Count(), 0);
                ASSERT_EQ(mpEngine->marrayElements.Count(), quintaro ? 2 : 1);
                object = dynamic_cast<KRElementObject*>(mpEngine->marrayElements[quintaro ? 1 : 0]);
                ASSERT_NE(object, nullptr);
                EXPECT_EQ(object->mbInPlay, 1);
                if (q != nullptr) { EXPECT_EQ(q->mpBottle, nullptr); }
                if (q != nullptr) { EXPECT_EQ(q->mswBottleCount, 0); }
            } else {
                // A carried bottle goes to the templates even when there is no Quintaro to receive
                // it.
                ASSERT_EQ(mpEngine->marrayTemplates.Count(), 1);
                object = dynamic_cast<KRElementObject*>(mpEngine->marrayTemplates[0]);
                ASSERT_NE(object, nullptr);
                if (q != nullptr) { EXPECT_EQ(q->mpBottle, object); }
                if (q != nullptr) { EXPECT_EQ(q->mswBottleCount, 3); }
            }
            EXPECT_EQ(object->muwObjectType, KRElementObject::kTypeBottle);
        }
    KRElementFactory::Unregister(0x0005);
}

// Tobin's keg, whatever its record plays, is placed resting in its own
// row (animation 123) at its first frame, with Tobin in the level or not.
TEST_F(ObjectPlacing, TheKegRestsInItsOwnRowWithOrWithoutTobin) {
    KRElementFactory::Register(0x0003, [](KREngine&, uint16_t) -> KRElement* { return new Concrete<KRTobin>; });
    LevelWriter::Object keg = Record(40, 40, 1);
    // The record asks for animation 21 so that the 123 expected after loading cannot have come
    // from it.
    keg.animation = 21;
    for (const bool tobin : {false, true}) {
        SCOPED_TRACE(tobin ? "with Tobin" : "without Tobin");
        std::vector<std::pair<uint16_t, Bytes>> records;
        if (tobin) records.push_back({0x0003, {}});
        records.push_back({0x1108, LevelWriter::ObjectRecord(keg)});
        ASSERT_TRUE(LoadElements(records));
        auto* object = dynamic_cast<KRElementObject*>(mpEngine->marrayElements[tobin ? 1 : 0]);
        ASSERT_NE(object, nullptr);
        const KRSprite& sprite = *object->mpSprite;
        EXPECT_EQ(object->meAnimation, 123u);
        // The rows of an animation lie one after another by direction, so the expected row is the
        // animation's first row plus the sprite's direction.
        EXPECT_EQ(sprite.muwRow, sprite.marrayRowOfAnimation[123] + sprite.muwDirection);
        EXPECT_EQ(sprite.muwFrame, 0);
        EXPECT_EQ(sprite.muwWait, 0);
    }
    KRElementFactory::Unregister(0x0003);
}

TEST_F(ObjectPlacing, OnlyAnActiveTetherWithALinkBelongsToItsHorse) {
    LevelWriter::Object horse = Record(50, 50);
    LevelWriter::Object tether = Record(60, 50);
    tether.animation = 7;
    const struct {
        // The link is an index into the elements, and 0 is a valid one: it names the horse, which
        // is loaded first. 0xFFFF is -1 in 16 bits, and 9 lies past the two elements of the hunk.
        // The second row has a good link but is not placed, so it must not be tied either.
        bool placed;
        uint16_t link;
        bool tied;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 0xFFFF, false}, {true, 9, false}};
    for (const auto& c : cases) {
        tether.placed = c.placed;
        tether.link = c.link;
        ASSERT_TRUE(LoadElements({{0x0301, LevelWriter::ObjectRecord(horse)}, {0x110B, LevelWriter::ObjectRecord(tether)}}));
        KRElement* owner = mpEngine->marrayElements[0];
        EXPECT_EQ(owner->mpCarriedObject != nullptr, c.tied) << c.placed << " " << c.link;
        // The flag has to agree with the pointer in each case, so an owner is not left marked as
        // carrying with nothing attached.
        EXPECT_EQ(owner->mbCarryingObject, c.tied ? 1 : 0) << c.placed << " " << c.link;
    }
}

}  // namespace
