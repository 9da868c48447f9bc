// The AI's records in a save: the stimulus with each payload, the element
// pointer as an index of the element list, and what a cut or shifted
// record does.
#include <gtest/gtest.h>

#include <cstring>

#include "NPCTestSupport.h"
#include "PlacedCharacter.h"
#include "game/npc/KRStimulus.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

using AI = KRArtificialIntelligence;

class KRStimulusTest : public NPCTest {
protected:
    // Serialize works in both directions, and the file it is given decides whether it writes or
    // reads. The version parameter selects the layout, so a test can read bytes as an older save
    // would hold them.
    Bytes Save(KRStimulus& stimulus, int32_t version = kVersion) {
        return Written([&](QLFile& file) { return stimulus.Serialize(file); }, version);
    }
    bool Load(const Bytes& bytes, KRStimulus& stimulus, int32_t version = kVersion) {
        return ReadBack(bytes, [&](QLFile& file) { return stimulus.Serialize(file); }, version);
    }
    // Each field gets its own value, so fields read in the wrong order show up. The sector is
    // null, which lets a test tell a sector filled in on loading from one that was saved.
    static KRStimulus Noise(uint16_t source = 0xFFFF) {
        KRStimulus stimulus(3, KRStimulus::kNoise);
        stimulus.mnoise.mposition = KRposition{12.5f, -4.0f, nullptr, 2};
        stimulus.mnoise.mulType = 6;
        stimulus.mnoise.muwVolume = 300;
        stimulus.mnoise.muwValue = 7;
        stimulus.mnoise.muwSourceIndex = source;
        return stimulus;
    }
};

TEST_F(KRStimulusTest, AStimulusWithoutPayloadIsKindTypeAddresseeAndMarker) {
    Brain* npc = NPC();
    KRStimulus stimulus(19);
    stimulus.mpAddressee = npc;
    const Bytes bytes = Save(stimulus);
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + 2u);
    EXPECT_EQ(bytes[0], 19);
    EXPECT_EQ(bytes[12], 0x77);
    EXPECT_EQ(bytes[13], 0x77);
    // Starts with payload type 5, so the 0 expected below must come from the record and not from a
    // default.
    KRStimulus read(0, 5);
    ASSERT_TRUE(Load(bytes, read));
    EXPECT_EQ(read.mulKind, 19u);
    EXPECT_EQ(read.mulPayloadType, 0u);
    EXPECT_EQ(read.mpAddressee, npc);
}

TEST_F(KRStimulusTest, EachPayloadComesBackByItsType) {
    Brain* npc = NPC();
    Brain* informant = NPC(KRelementTypeVillain);
    const KRposition at{30.0f, 40.0f, nullptr, 1};
    // Fills in each payload field whatever the type, then checks only those that the type carries.
    for (uint32_t type = 1; type <= 9; ++type) {
        KRStimulus stimulus(44, type);
        stimulus.mnoise = Noise(3).mnoise;
        stimulus.mposition = at;
        stimulus.mpElement = npc;
        // The last value, the question 11, does not go into the record. The stimulus read back
        // therefore shows 10, the value it was constructed with.
        stimulus.mhint = KRhint{at, 1234, informant, 1, 11};
        stimulus.muwValue = 0xBEEF;
        KRStimulus read;
        ASSERT_TRUE(Load(Save(stimulus), read)) << type;
        EXPECT_EQ(read.mulPayloadType, type);
        switch (type) {
            case KRStimulus::kNoise:
                EXPECT_TRUE(read.mnoise.mposition == stimulus.mnoise.mposition);
                EXPECT_EQ(read.mnoise.mulType, 6u);
                EXPECT_EQ(read.mnoise.muwVolume, 300);
                EXPECT_EQ(read.mnoise.muwValue, 7);
                EXPECT_EQ(read.mnoise.muwSourceIndex, 3);
                break;
            case KRStimulus::kPosition: EXPECT_TRUE(read.mposition == at); break;
            case KRStimulus::kHint:
                EXPECT_TRUE(read.mhint.mposition == at);
                EXPECT_EQ(read.mhint.mulFrame, 1234u);
                EXPECT_EQ(read.mhint.mpInformant, informant);
                EXPECT_EQ(read.mhint.mulQuestion, 10u) << "the question is not saved";
                break;
            // An attack carries both a position and an element, so both must come back.
            case KRStimulus::kAttack:
                EXPECT_TRUE(read.mposition == at);
                EXPECT_EQ(read.mpElement, npc);
                break;
            case KRStimulus::kValue: EXPECT_EQ(read.muwValue, 0xBEEF); break;
            // The types without a case of their own carry just an element pointer.
            default: EXPECT_EQ(read.mpElement, npc) << type; break;
        }
    }
}

TEST_F(KRStimulusTest, ANoiseOfAnOlderSaveTakesTheSelectedCharactersSector) {
    KRSectorMotionArea sector;
    auto* character = Make<PlacedCharacter>();
    character->mpSprite->mpSector = &sector;
    // The older layout has no sector to offer, so the loader takes it from the selected character.
    // Without a selection there would be no sector to compare with.
    mpEngine->mlistSelection.InsertLast(character);
    KRStimulus noise = Noise();
    Bytes bytes = Save(noise);
    // Kind, type, addressee, then 16 bytes of point and level; the
    // sector reference follows, which version 265 lacks.
    const size_t reference = 4 + 4 + 4 + 16;
    Bytes old = bytes;
    old.erase(old.begin() + reference, old.begin() + reference + 2);
    KRStimulus read;
    ASSERT_TRUE(Load(old, read, 265));
    EXPECT_EQ(read.mnoise.mposition.mpSector, &sector);
    // The volume is stored after the gap, so 300 shows that the reader skipped the missing
    // reference and stayed aligned.
    EXPECT_EQ(read.mnoise.muwVolume, 300);
    KRStimulus current;
    ASSERT_TRUE(Load(bytes, current, 266));
    // From version 266 on the saved reference counts, even when it is null, and the selection is
    // not consulted.
    EXPECT_EQ(current.mnoise.mposition.mpSector, nullptr);
}

TEST_F(KRStimulusTest, AnElementOutsideTheListIsSavedAsNoneAndAnIndexPastItIsRefused) {
    Brain* npc = NPC();
    // Built on the stack and not through Make, so the engine's element list does not contain it.
    Brain stray;
    KRElement* element = &stray;
    const Bytes bytes = Written([&](QLFile& file) { return AI::SerializePointerToElement(element, file); });
    // 54321 is 0xD431, stored low byte first as 31 D4. This index stands for no element.
    EXPECT_EQ(bytes, (Bytes{0x31, 0xD4, 0x77, 0x77})) << "54321 and the marker";
    // Starts as a real element, so the null below is proven to be written by the read.
    KRElement* read = npc;
    ASSERT_TRUE(ReadBack(bytes, [&](QLFile& file) { return AI::SerializePointerToElement(read, file); }));
    EXPECT_EQ(read, nullptr);
    read = npc;
    EXPECT_FALSE(ReadBack({5, 0, 0x77, 0x77}, [&](QLFile& file) { return AI::SerializePointerToElement(read, file); }));
    EXPECT_EQ(read, npc) << "the pointer stays";
}

TEST_F(KRStimulusTest, CutShiftedAndUnknownRecordsReadAsFalse) {
    Brain* npc = NPC();
    KRStimulus hint(44, KRStimulus::kHint);
    hint.mhint.mpInformant = npc;
    // Taken by copy because the elements of an initializer list are const, while Save needs a
    // stimulus it may modify.
    for (KRStimulus stimulus : {Noise(), hint}) {
        const Bytes bytes = Save(stimulus);
        // Tries each shorter length from 0 up to one byte less than the full record, so a cut
        // inside any field, or inside the marker, must give false.
        for (size_t length = 0; length < bytes.size(); ++length) {
            KRStimulus read;
            EXPECT_FALSE(Load(Bytes(bytes.begin(), bytes.begin() + length), read)) << length;
        }
        // A wrong marker at the end: whatever follows would be read shifted.
        Bytes shifted = bytes;
        shifted.back() = 0x66;
        KRStimulus read;
        EXPECT_FALSE(Load(shifted, read));
    }
    KRStimulus read;
    // Length and marker are those of a valid record without payload. Only the type is wrong, 10
    // being one past the last known type, 9.
    EXPECT_FALSE(Load({3, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x77, 0x77}, read)) << "payload type 10";
}

}  // namespace
