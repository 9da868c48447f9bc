// Script targets: the level record with its class and first animation,
// damaged records, focus by flags and refused characters, Brannock's knife,
// the commands and their events, the blast, gas and light alerts, and the
// save record.
#include "game/objects/KRElementTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EffectTestSupport.h"
#include "LevelWriter.h"
#include "LittleEndianWriter.h"
#include "PlacedElement.h"
#include "ScriptFixture.h"
#include "SpriteWriter.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementProjectile.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "script/VMCore.h"
#include "script/VMHandleRegistry.h"

namespace {

// Runs targets built from hand-made level records and checks the events, commands, focus and saved
// state they produce. A small script gives the class Bottle one function per event, and each
// function calls its own native. That native notes the event's name and the script's current
// object in gRaised, which the tests then compare in order. An entry's place in this table fixes
// both the script function's name and its native number, so the table, the script text and the
// installed natives have to agree. The fixture supplies the engine, the grid and the animation
// file that a record needs in order to load.
const char* const kEvents[] = {"Hit",     "Stabbed",       "Shooted", "Dagger", "Clicked",
                               "Blasted", "ReallyBlasted", "Gazed",   "Blinded"};
// The script text and the native table both count from here: nine events take slots 150 to 158.
constexpr int kFirstNative = 150;

struct Raised {
    std::string event;
    // Compared later only as an address, to show on whose behalf the script function ran.
    KRElement* self;  // the script's current object while it ran
};
// Global because the natives are plain functions with no way to reach the fixture. It outlives
// each test, so SetUp empties it.
std::vector<Raised> gRaised;

// One function is made per event number, since a native is not told which slot it was called
// through. N picks the name, so Record<3> notes "Dagger".
template <int N>
int32_t Record(VMNativeStack*) {
    gRaised.push_back({kEvents[N], KRScript::pScriptThis});
    return 0;
}
// The fold over the comma operator writes one slot per number in the sequence: 0 to 8 fills slots
// 150 to 158 with Record<0> to Record<8>.
template <int... N>
void InstallNatives(std::integer_sequence<int, N...>) {
    ((VMCore::mparrayNativeFunctions[kFirstNative + N] = Record<N>), ...);
}

// Writes one function per event. For i = 1 it is "Stabbed" calling native 151, which notes
// kEvents[1], the same word. The 9 here must match the length of kEvents and the sequence that
// Loaded installs.
std::string BottleScript() {
    std::string source = ".class Bottle\n";
    for (int i = 0; i < 9; ++i)
        source += std::string(".function ") + kEvents[i] + " params 1 retval 4 temp 4\n    begin 0 4\n    nativecall " +
                  std::to_string(kFirstNative + i) + "\n    nativegetreturn T0\n    retval T0\n";
    return source;
}

// The bottle standing (animation 2) and shattered (animation 3); no row
// for animations 0 and 1.
Bytes BottleAnimation() {
    using Use = SpriteWriter::FrameUse;
    using Row = SpriteWriter::Row;
    SpriteWriter w;
    w.AddFrame(SpriteWriter::Picture(4, 6, 0x07E0));
    w.AddFrame(SpriteWriter::Picture(4, 2, 0x07E0));
    // The number inside Use picks a picture in the order added: animation 2 shows the tall one (4
    // by 6), animation 3 the low one (4 by 2).
    w.mProfiles = {SpriteWriter::Profile{"bottle", 0, 0, 0, 0, {Row{2, 0, 0, 0, {Use{0}}}, Row{3, 0, 0, 0, {Use{1}}}}}};
    return w.File();
}

// A player character whose answers about the skill item come from one flag, so a test can hand the
// knife back by setting mbKnifeBack. MyNumberIs gives 0 for whichever character type is built.
class Character : public Placed<KRElementActorPC> {
public:
    using Placed<KRElementActorPC>::Placed;
    uint16_t MyNumberIs() const override { return 0; }
    bool HasSkillObject(KRskillItem) const override { return mbKnifeBack; }
    bool IsSkillItemCarried(KRskillItem) const override { return mbKnifeBack; }
    bool mbKnifeBack = false;
};

class KRElementTargetTest : public ScriptFixture {
protected:
    // The script has to be loaded before any record, because a record looks up its class by name
    // while it loads.
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(Load(BottleScript()));
        // The option is global and some tests switch it off, so the old value is kept for TearDown
        // to put back.
        mSavedScripts = gGlobalOptions.mbScriptOption;
        gGlobalOptions.mbScriptOption = 1;
        mpEngine = std::make_unique<KREngine>();
        std::string level = "level";
        QLFile none;
        mpEngine->mFrameHolder.InitializeSpriteBank(level, none);
        mGrid.SizeMap(4, 4);
        // This setting and the folder created below must lead to the same place, or the sprite
        // named in the record is not found.
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        std::filesystem::create_directories("data/animations");
        const Bytes bytes = BottleAnimation();
        std::ofstream("data/animations/bottle.krf", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        gRaised.clear();
    }
    void TearDown() override {
        // The targets are destroyed while the engine still exists; only then is the engine reset.
        mTargets.clear();
        mpEngine.reset();
        gGlobalOptions.mbScriptOption = mSavedScripts;
        ScriptFixture::TearDown();
    }

    // Inside the fixture this name hides the Record template above, so Record(flags) here means a
    // level record. Position is written twice, for the effect part and for the target part, with
    // the same values.
    static LevelWriter::Target Record(uint32_t flags, const char* script = "Bottle") {
        LevelWriter::Target t;
        t.effect.file = "bottle";
        t.effect.profile = "bottle";
        t.effect.x = t.x = 200;
        t.effect.y = t.y = 150;
        t.effect.height = 20;
        t.flags = flags;
        t.scriptClass = script;
        return t;
    }
    // A loaded target whose events reach the recording natives.
    KRElementTarget& Loaded(uint32_t flags) {
        // The vector holds pointers, so a reference returned earlier stays good when a later call
        // makes the vector grow.
        mTargets.push_back(std::make_unique<KRElementTarget>());
        const Bytes bytes = LevelWriter::TargetRecord(Record(flags));
        // A good load returns the number of bytes read, so equality also shows that no tail of the
        // record was left over.
        EXPECT_EQ(EffectTest::Load(*mTargets.back(), bytes), static_cast<int>(bytes.size()));
        InstallNatives(std::make_integer_sequence<int, 9>{});
        return *mTargets.back();
    }
    // Drops the object pointers and keeps the order, so one comparison checks which events ran,
    // how often and in what sequence.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const Raised& r : gRaised) events.push_back(r.event);
        return events;
    }

    uint8_t mSavedScripts = 0;
    std::unique_ptr<KREngine> mpEngine;
    KRFastFindGrid mGrid;
    std::vector<std::unique_ptr<KRElementTarget>> mTargets;
};

TEST_F(KRElementTargetTest, TheFactoryBuildsTargetsThatJoinTheListWhileTheyLive) {
    KRElementTarget::RegisterCreator();
    // The list is static and shared, so the checks are made relative to its length at the start
    // instead of to zero.
    const int before = KRElementTarget::mlistInstance.Count();
    {
        std::unique_ptr<KRElement> element(KRElementFactory::Create(*mpEngine, 0x0800));
        auto* target = dynamic_cast<KRElementTarget*>(element.get());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->mulType, 8u);
        EXPECT_EQ(KRElementTarget::mlistInstance.Count(), before + 1);
        // An index equal to the old length means the new target was added at the end.
        EXPECT_EQ(KRElementTarget::mlistInstance.Find(target), before);
    }
    EXPECT_EQ(KRElementTarget::mlistInstance.Count(), before);
    // The creator table outlives the test, so the entry is taken out again.
    KRElementFactory::Unregister(0x0800);
}

TEST_F(KRElementTargetTest, TheRecordBindsItsClassAndStartsOnTheFirstAnimationWithARow) {
    KRElementTarget target;
    const Bytes bytes = LevelWriter::TargetRecord(Record(0x44));
    EXPECT_EQ(EffectTest::Load(target, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(target.mulFlags, 0x44u);
    // The sprite has no row for animations 0 and 1, so the search passes them and settles on 2.
    EXPECT_EQ(target.mulAnimation, 2u);
    EXPECT_EQ(target.mpSprite->mPositionMap, QLGeoPoint2D(200.0f, 150.0f));
    // The target is its own virtual machine: the pointer leads back to the object itself.
    EXPECT_EQ(target.mpVirtualMachine, &target);
    // The grid was only given a size, with no motion area put in it, so the position is reported.
    // The load still succeeds, as the byte count above shows.
    EXPECT_TRUE(Logged("VERBOTEN : Target not lying on motion area (200.000000,150.000000) !"));

    // A class the script lacks is reported; the machine is still its own.
    ClearLog();
    KRElementTarget orphan;
    const Bytes missing = LevelWriter::TargetRecord(Record(0x44, "Nobody"));
    // The unknown class does not fail the load: the whole record is still read and its size
    // returned.
    EXPECT_EQ(EffectTest::Load(orphan, missing), static_cast<int>(missing.size()));
    EXPECT_TRUE(Logged("Structural error in KRD, a Target has got a script reference that does not exist !"));
    EXPECT_EQ(orphan.mpVirtualMachine, &orphan);
}

TEST_F(KRElementTargetTest, DamagedRecordsAreRefusedWithTheirReadersReport) {
    const struct {
        LevelWriter::TargetDamage damage;
        const char* report;
    } cases[] = {
        {LevelWriter::TargetDamage::CutInFlags, "record.bin, effect, offset"},
        {LevelWriter::TargetDamage::CutInName, "record.bin, effect, offset"},
        {LevelWriter::TargetDamage::LongName, "script class name of 33 bytes, more than 32"},
        {LevelWriter::TargetDamage::CountPastEnd, "script class name of 30000 bytes"},
    };
    for (const auto& c : cases) {
        // The first two cases expect the same text, so without clearing the log the second could
        // pass on the first one's report.
        ClearLog();
        KRElementTarget target;
        // A refused record gives -1 instead of a byte count. The report is attached to the check
        // so a failure names its case.
        EXPECT_EQ(EffectTest::Load(target, LevelWriter::DamagedTargetRecord(Record(0x44), c.damage)), -1) << c.report;
        EXPECT_TRUE(Logged(c.report)) << c.report;
    }
}

TEST_F(KRElementTargetTest, FlagsAndRefusedCharactersDecideTheFocus) {
    Character brannock(KRelementTypeBrannock), tobin(KRelementTypeTobin), pellam(KRelementTypePellam),
        ysolde(KRelementTypeYsolde), quintaro(KRelementTypeQuintaro), lirae(KRelementTypeLirae);
    KRElementTarget& clickable = Loaded(KRElementTarget::kClickable);
    clickable.AddPCOnUnWantedList(&ysolde);
    // Refusals are kept as the character's code: Ysolde's is 8, the value
    // ConvertPCIntoPlayableCode returns for her below.
    EXPECT_EQ(clickable.muwRefused, 8);
    for (Character* c : {&brannock, &tobin, &pellam, &quintaro, &lirae})
        EXPECT_TRUE(clickable.AcceptsFocus(c, KRfocusUse)) << c->mulType;
    EXPECT_FALSE(clickable.AcceptsFocus(&ysolde, KRfocusUse));
    EXPECT_EQ(clickable.ConvertPCIntoPlayableCode(&ysolde), 8);
    EXPECT_EQ(clickable.ConvertPCIntoPlayableCode(&pellam), 0);
    EXPECT_FALSE(clickable.AcceptsFocus(&pellam, KRfocusGeneral)) << "not shootable";
    EXPECT_FALSE(clickable.AcceptsFocus(nullptr, KRfocusUse));

    // Without 0x40 only Brannock, and only for the knife sticking in it.
    KRElementTarget& post = Loaded(KRElementTarget::kShootable | KRElementTarget::kStabbable);
    // Shooting is open to Pellam because of the shootable flag, while stabbing is tied to Brannock
    // even though the stabbable flag is set.
    EXPECT_TRUE(post.AcceptsFocus(&pellam, KRfocusGeneral));
    EXPECT_TRUE(post.AcceptsFocus(&brannock, KRfocusKnifeStab));
    EXPECT_FALSE(post.AcceptsFocus(&pellam, KRfocusKnifeStab));
    EXPECT_FALSE(post.AcceptsFocus(&brannock, KRfocusUse));
    KRElementProjectile knife;
    // Taking the knife in changes the answer for use without any change of flags, and for Brannock
    // alone.
    post.SetKnife(&knife);
    EXPECT_EQ(knife.mbInPlay, 0) << "the knife vanishes into the target";
    EXPECT_TRUE(post.AcceptsFocus(&brannock, KRfocusUse));
    EXPECT_FALSE(post.AcceptsFocus(&pellam, KRfocusUse));
    // Being out of play overrides the rest: the knife is still in the target, yet Brannock is now
    // refused.
    post.mbInPlay = 0;
    EXPECT_FALSE(post.AcceptsFocus(&brannock, KRfocusUse));
}

TEST_F(KRElementTargetTest, ThePointerShowsTheKnifeUntilBrannockHoldsItAgain) {
    auto* brannock = new Character(KRelementTypeBrannock);
    mpEngine->marrayElements.InsertLast(brannock);
    // MouseFocus is handed no character here, so what it learns about Brannock has to come from
    // the engine.
    mpEngine->mpBrannock = brannock;
    KRElementTarget& target = Loaded(KRElementTarget::kClickable);
    const KRChange* change = target.MouseFocus(nullptr);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->muwPointer, 116);
    KRElementProjectile knife;
    // The same target now gives another pointer, 179 in place of 116: a knife in it takes
    // precedence over the plain click.
    target.SetKnife(&knife);
    change = target.MouseFocus(nullptr);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->muwPointer, 179);
    brannock->mbKnifeBack = true;
    // This call notices that Brannock has the knife again, so it gives no pointer and clears
    // mpKnife, although the target is still clickable.
    EXPECT_EQ(target.MouseFocus(nullptr), nullptr);
    EXPECT_EQ(target.mpKnife, nullptr);
    mpEngine->mpBrannock = nullptr;
    EXPECT_EQ(Loaded(0).MouseFocus(nullptr), nullptr) << "nothing to click";
}

TEST_F(KRElementTargetTest, BrannocksRecordedClickTakesHisKnifeBackAndClicks) {
    Character brannock(KRelementTypeBrannock), pellam(KRelementTypePellam);
    KRElementTarget& post = Loaded(KRElementTarget::kShootable);
    KRrawInput input;
    input.mubRecording = 1;
    // The post is only shootable and holds no knife yet, so the click leaves Pellam without a
    // recorded sequence.
    post.MouseClicked(input, QLGeoPoint2D(), 0, &pellam);
    EXPECT_EQ(pellam.mpQuickActionSequence, nullptr) << "not clickable without a knife in it";
    KRElementProjectile knife;
    post.SetKnife(&knife);
    post.MouseClicked(input, QLGeoPoint2D(), 0, &brannock);
    // An accepted click ends the recording, so one recording takes one action.
    EXPECT_EQ(input.mubRecording, 0);
    ASSERT_NE(brannock.mpQuickActionSequence, nullptr);
    // The recorded action is split in two: this sequence opens with command 81, and what follows
    // is kept in the post-seek sequence.
    EXPECT_EQ(brannock.mpQuickActionSequence->mlstElements[0]->meCommand, static_cast<KRcommand>(81));
    ASSERT_NE(brannock.mpPostQuickSeekSequence, nullptr);
    const auto& after = brannock.mpPostQuickSeekSequence->mlstElements;
    ASSERT_EQ(after.Count(), 2);
    // Order matters here: 172, the command that raises "Clicked" in the next test, goes to the
    // post first, then 95 goes to Brannock himself.
    EXPECT_EQ(after[0]->meCommand, static_cast<KRcommand>(172));
    EXPECT_EQ(after[0]->mpSubject, &post);
    EXPECT_EQ(after[1]->meCommand, static_cast<KRcommand>(95));
    EXPECT_EQ(after[1]->mpSubject, &brannock);
}

TEST_F(KRElementTargetTest, CommandsRaiseTheirEventsOnlyWithTheirFlags) {
    Character pellam(KRelementTypePellam);
    KRElementTarget& target = Loaded(KRElementTarget::kShootable | KRElementTarget::kClickable);
    KRElement* outer = &pellam;
    // A known object is made current beforehand, so the test can tell that each call puts it back
    // instead of leaving the target or null there.
    KRScript::pScriptThis = outer;
    auto command = [&](uint32_t number) {
        auto element = std::make_unique<KRSequenceElement>();
        element->AsInteraction(1, static_cast<KRcommand>(number), &target, &pellam, 0, 0, 0);
        // Starting from Waiting makes the outcome readable: Done means the command was carried
        // out, and Waiting means it was left alone. Instruct returns 1 either way, so its result
        // cannot tell them apart.
        element->meState = KRsequenceStateWaiting;
        EXPECT_EQ(target.Instruct(element.get()), 1);
        return element->meState;
    };
    EXPECT_EQ(command(47), KRsequenceStateDone);
    EXPECT_EQ(command(172), KRsequenceStateDone);
    EXPECT_EQ(command(45), KRsequenceStateWaiting) << "not hittable: left as it was";
    EXPECT_EQ(command(48), KRsequenceStateWaiting);
    EXPECT_EQ(command(99), KRsequenceStateWaiting);
    // Five commands were given but just two events ran, so the three left waiting did not reach
    // the script.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Shooted", "Clicked"}));
    for (const Raised& r : gRaised) EXPECT_EQ(r.self, &target) << r.event;
    EXPECT_EQ(KRScript::pScriptThis, outer) << "restored after the call";

    // Scripts off: the click is carried out without an event.
    gRaised.clear();
    gGlobalOptions.mbScriptOption = 0;
    EXPECT_EQ(command(172), KRsequenceStateDone);
    EXPECT_TRUE(gRaised.empty());

    // An animation played once stays on its last frame.
    auto play = std::make_unique<KRSequenceElement>();
    play->AsInteraction(1, static_cast<KRcommand>(34), &target, nullptr, 0, 0, 0);
    // For command 34 the value names the animation to play, here the shattered bottle.
    play->mulValue = 3;
    target.Instruct(play.get());
    EXPECT_EQ(target.mulAnimation, 3u);
    EXPECT_EQ(target.mulAnimationMode, 8u);
    EXPECT_EQ(target.mpSprite->muwRow, target.mpSprite->marrayRowOfAnimation[3]);
    // Done within the Instruct call itself, with no tick in between.
    EXPECT_EQ(play->meState, KRsequenceStateDone);
    // The pointer is static and pellam is local, so it is cleared before the character goes out of
    // scope.
    KRScript::pScriptThis = nullptr;
}

TEST_F(KRElementTargetTest, BlastsReachTargetsStrictlyWithinTheirRadius) {
    // No flags are set, so these alerts, unlike the commands, do not depend on them.
    KRElementTarget& target = Loaded(0);
    const QLGeoVector3D& at = target.mpSprite->mPosition3D;
    Placed<KRElement> dynamite(KRelementTypeProjectile), keg(KRelementTypeObject);
    // At 99 from the target with radius 100 the blast counts; the next one, at exactly 100, does
    // not. That leaves a single "Blasted" for the two calls.
    KRElementTarget::BlastAlert(QLGeoPoint3D(at.x + 99.0f, at.y, at.z), 100, &dynamite);
    KRElementTarget::BlastAlert(QLGeoPoint3D(at.x + 100.0f, at.y, at.z), 100, &dynamite);
    // The source decides the event: the dynamite is a projectile and gives "Blasted", the keg is
    // an object and gives "ReallyBlasted".
    KRElementTarget::BlastAlert(QLGeoPoint3D(at.x, at.y + 150.0f, at.z), 200, &keg);
    KRElementTarget::GasAlert(QLGeoPoint3D(at.x, at.y, at.z + 10.0f), 100, &keg);
    KRElementTarget::LightAlert(QLGeoPoint3D(at.x, at.y, at.z), 100, &keg);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Blasted", "ReallyBlasted", "Gazed", "Blinded"}));
    gGlobalOptions.mbScriptOption = 0;
    KRElementTarget::BlastAlert(QLGeoPoint3D(at.x, at.y, at.z), 100, &keg);
    // Still the four from before: with scripts off, even a blast right on the target adds nothing.
    EXPECT_EQ(gRaised.size(), 4u);
}

TEST_F(KRElementTargetTest, TheSaveRecordKeepsAnimationRefusalsAndKnife) {
    KRElementTarget& target = Loaded(KRElementTarget::kClickable);
    target.mulAnimation = 3;
    target.mulAnimationMode = 8;
    target.muwRefused = 0x21;
    {
        QLFile file("save.bin", QLFile::kWrite);
        // The version is set by hand to the same value for writing and reading, so that both sides
        // use one layout.
        file.mlVersion = 295;
        ASSERT_TRUE(target.Serialize(file));
    }
    // Read back into the same element, as a saved game is.
    KRElementTarget& copy = target;
    // Cleared first, so the values checked below can only have come from the file.
    copy.mulAnimation = copy.mulAnimationMode = copy.muwRefused = 0;
    copy.mpKnife = reinterpret_cast<KRElementProjectile*>(&copy);  // replaced by what is read
    {
        QLFile file("save.bin", QLFile::kRead);
        file.mlVersion = 295;
        ASSERT_TRUE(copy.Serialize(file));
    }
    EXPECT_EQ(copy.mulAnimation, 3u);
    EXPECT_EQ(copy.mulAnimationMode, 8u);
    EXPECT_EQ(copy.muwRefused, 0x21);
    EXPECT_EQ(copy.mpKnife, nullptr);

    // A knife that names no element of the level reads as none.
    std::string saved;
    {
        std::ifstream in("save.bin", std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(saved.size(), 14u);
    // The knife's number follows two 4-byte fields and one 2-byte field, so it starts at byte 10.
    // The low byte comes first: 0x3039 is 12345.
    saved[10] = 0x39, saved[11] = 0x30, saved[12] = 0, saved[13] = 0;  // element 12345
    std::ofstream("missing.bin", std::ios::binary).write(saved.data(), static_cast<std::streamsize>(saved.size()));
    copy.mpKnife = reinterpret_cast<KRElementProjectile*>(&copy);
    {
        QLFile file("missing.bin", QLFile::kRead);
        file.mlVersion = 295;
        // The unknown number is not a read failure: Serialize still returns true and just leaves
        // the knife empty.
        EXPECT_TRUE(copy.Serialize(file));
    }
    EXPECT_EQ(copy.mpKnife, nullptr);

    // A record cut in its first fields reads as false, the reader saying
    // where it ran out.
    LittleEndianWriter w;
    // These fields take 14 bytes. Dropping the last 6 leaves 8, enough for the two 4-byte fields,
    // so the 2-byte refusals at offset 8 find nothing left.
    w.U32(2).U32(0).U16(0).U32(12345);
    std::ofstream("cut.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.bytes().data()), static_cast<std::streamsize>(w.bytes().size() - 6));
    QLFile cut("cut.bin", QLFile::kRead);
    cut.mlVersion = 295;
    EXPECT_FALSE(copy.Serialize(cut));
    EXPECT_TRUE(Logged("cut.bin, target " + std::to_string(copy.mulCreationID) + ", offset 8: 2 bytes wanted, 0 left"));
}

}  // namespace
