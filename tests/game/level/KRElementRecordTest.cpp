// The base part of an element's saved record, by save version; the
// sprite's section that follows it is the sprite tests'.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DataFolderTest.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "TestElement.h"
#include "engine/QLFile.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRSprite.h"

namespace {

// The newest record layout these tests use, the one CurrentRecord spells out.
constexpr int32_t kCurrentVersion = 295;

// Records go through real files: Write saves an element and strips the sprite's section, and Read
// puts a section back behind the base bytes before loading.
class KRElementRecordTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The engine has to exist before the first Make, because an element takes its creation
        // number from the current engine.
        mpEngine = new KREngine;
        Make();  // number 0, so the record's own element is 1
        mpElement = Make();
        // The fields get differing values, so two fields swapped in the record would show up in
        // the comparison with CurrentRecord.
        mpElement->muwMinimapColour1 = 0x1111;
        mpElement->muwMinimapColour2 = 0x2222;
        mpElement->muwMinimapColour3 = 0x3333;
        mpElement->muwMinimapDot = 100;
        mpElement->mbInPlay = 0;
        mpElement->mbRelocate = 1;
        mpElement->muwKind = 0x1001;
        mpElement->mpointRelocate = QLGeoPoint2D(12.5f, -3.0f);
        mpElement->mbOutOfGame = 1;
        mpElement->mwScriptIndex = 7;
        mpElement->mulShadowZone = 5;
    }
    void TearDown() override {
        delete mpEngine;
        DataFolderTest::TearDown();
    }

    TestElement* Make() {
        auto* element = new TestElement;
        mpEngine->marrayElements.InsertLast(element);
        return element;
    }

    // The element's sprite section as it stands.
    Bytes SpriteSection(KRElement& element) {
        {
            // The inner scope closes the file before it is read back. mlVersion keeps its default
            // here, so the comparison in Write relies on a sprite section that is the same for the
            // versions tested.
            QLFile file("sprite.bin", QLFile::kWriteNew);
            EXPECT_TRUE(element.mpSprite->Serialize(file));
        }
        const std::string text = ReadFile("sprite.bin");
        return Bytes(text.begin(), text.end());
    }

    // The base record alone: the sprite's section is checked and cut off.
    Bytes Write(KRElement& element, int32_t version) {
        QLFile file;
        EXPECT_EQ(file.Open("record.bin", QLFile::kWriteNew), QLFile::kNoError);
        // The version selects the layout, so it has to be set before Serialize runs.
        file.mlVersion = version;
        EXPECT_TRUE(element.Serialize(file));
        file.Close();
        const std::string text = ReadFile("record.bin");
        const Bytes sprite = SpriteSection(element);
        EXPECT_GE(text.size(), sprite.size());
        // The expectation above does not stop the helper. The min keeps the subtraction from
        // wrapping round when the file is shorter than the sprite section, in which case the base
        // comes out empty.
        const size_t base = text.size() - std::min(text.size(), sprite.size());
        EXPECT_EQ(Bytes(text.begin() + static_cast<ptrdiff_t>(base), text.end()), sprite);
        return Bytes(text.begin(), text.begin() + static_cast<ptrdiff_t>(base));
    }

    // A base record, followed by the element's sprite section unless the
    // record is to end the stream.
    bool Read(KRElement& element, const Bytes& base, int32_t version, bool withSprite = true) {
        // The sprite section is taken from the element as it is now, so loading it should leave
        // the sprite unchanged and only the base fields are under test.
        Bytes bytes = base;
        if (withSprite) {
            const Bytes sprite = SpriteSection(element);
            bytes.insert(bytes.end(), sprite.begin(), sprite.end());
        }
        WriteFile("record.bin", std::string(bytes.begin(), bytes.end()));
        QLFile file("record.bin", QLFile::kRead);
        file.mlVersion = version;
        return element.Serialize(file);
    }

    // The record of mpElement at version 295, field by field.
    static Bytes CurrentRecord() {
        // The sizes add up to 31 bytes. The offsets used by other tests follow from this order:
        // creation number at 0, in play at 12, shadow zone at 27, marker at 29.
        LittleEndianWriter w;
        w.U32(1);                                  // creation number
        w.U16(0x1111).U16(0x2222).U16(0x3333);     // minimap colours 1, 2, 3
        w.U16(100);                                // minimap dot
        w.U8(0).U8(1);                             // in play, relocate
        w.U16(0x1001);                             // kind
        w.F32(12.5f).F32(-3.0f);                   // relocation point
        w.U8(1);                                   // out of game
        w.I16(7);                                  // script index
        w.U16(5);                                  // shadow zone
        w.U16(0x7777);                             // marker
        return w.bytes();
    }

    KREngine* mpEngine = nullptr;
    TestElement* mpElement = nullptr;
};

TEST_F(KRElementRecordTest, OlderVersionsStartTheRecordLater) {
    const Bytes full = CurrentRecord();
    ASSERT_EQ(full.size(), 31u);
    struct Case {
        int32_t version;
        size_t size;  // the record is the last `size` bytes of the current one
    };
    // 27 bytes lack the creation number (4), 21 also the three minimap colours (6) and 19 also the
    // minimap dot (2). The size does not simply grow with the version: 271 has the full record and
    // 272 only 21 bytes.
    const Case cases[] = {
        {295, 31}, {282, 31}, {271, 31}, {267, 31}, {255, 31}, {281, 27}, {280, 27}, {278, 27},
        {277, 21}, {272, 21}, {266, 21}, {262, 21}, {259, 21}, {258, 19}, {257, 19}, {256, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Older layouts drop fields from the front only, so the expected bytes are a tail of the
        // full record. With 19 bytes it starts at offset 12, the in-play byte.
        const Bytes expected(full.end() - static_cast<ptrdiff_t>(c.size), full.end());
        EXPECT_EQ(Write(*mpElement, c.version), expected);
    }
}

TEST_F(KRElementRecordTest, ARecordReadsBackWhatWasWritten) {
    const Bytes written = Write(*mpElement, kCurrentVersion);
    TestElement& element = *mpElement;
    // The saved fields are overwritten with other values, so the second Write can match only if
    // the read restored them.
    element.muwMinimapColour1 = element.muwMinimapColour2 = element.muwMinimapColour3 = 0;
    element.muwMinimapDot = 1;
    element.mbInPlay = 1;
    element.mbRelocate = 0;
    element.muwKind = 0;
    element.mpointRelocate = QLGeoPoint2D();
    element.mbOutOfGame = 0;
    element.mwScriptIndex = -1;
    element.mulShadowZone = 0;
    ASSERT_TRUE(Read(element, written, kCurrentVersion));
    EXPECT_EQ(Write(element, kCurrentVersion), written);

    // An older record leaves the fields it lacks as they are.
    const Bytes older = Write(element, 257);
    // A version 257 record starts at the in-play byte. The colour and the dot are not in it and
    // must keep these values, while the kind is in it and must return to 0x1001.
    element.muwMinimapColour1 = 0xABCD;
    element.muwMinimapDot = 3;
    element.muwKind = 0;
    ASSERT_TRUE(Read(element, older, 257));
    EXPECT_EQ(element.muwMinimapColour1, 0xABCD);
    EXPECT_EQ(element.muwMinimapDot, 3);
    EXPECT_EQ(element.muwKind, 0x1001);
}

TEST_F(KRElementRecordTest, AShadowZoneOfNoneTravelsAs0xFFFF) {
    struct Case {
        uint32_t zone;
        uint16_t saved;
    };
    // The zone has 32 bits in memory and 16 in the record. Only 0xFFFF widens to 0xFFFFFFFF on
    // reading; 0xFFFE stays an ordinary number and must not be sign-extended.
    const Case cases[] = {{0xFFFFFFFF, 0xFFFF}, {0, 0}, {5, 5}, {0xFFFE, 0xFFFE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        mpElement->mulShadowZone = c.zone;
        const Bytes bytes = Write(*mpElement, kCurrentVersion);
        // The zone's two bytes sit at offsets 27 and 28, low byte first.
        EXPECT_EQ(bytes[27] | bytes[28] << 8, c.saved);
        mpElement->mulShadowZone = 12345;
        ASSERT_TRUE(Read(*mpElement, bytes, kCurrentVersion));
        EXPECT_EQ(mpElement->mulShadowZone, c.zone);
    }
}

TEST_F(KRElementRecordTest, AForeignOrShiftedRecordIsRefusedAndChangesNothing) {
    Bytes otherElement = CurrentRecord();
    // Clears the low byte of the creation number, turning 1 into 0.
    otherElement[0] = 0;  // the record of element 0
    Bytes shifted = CurrentRecord();
    // Offset 29 is the low byte of the marker, so it reads 0x7776 instead of 0x7777.
    shifted[29] = 0x76;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"creation number", otherElement, "STRENG VERBOTEN ! Creation order error !"},
        {"marker", shifted, "Read error: File has shifted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record carries kind 0x1001. The marker comes last, so keeping 3 means that no field
        // may be stored in the element until the whole record has been checked.
        mpElement->muwKind = 3;
        LogCapture log;
        EXPECT_FALSE(Read(*mpElement, c.bytes, kCurrentVersion));
        EXPECT_EQ(log.Count("record.bin, element 1, offset ", c.message), 1u);
        EXPECT_EQ(mpElement->muwKind, 3);
    }
}

TEST_F(KRElementRecordTest, ACutRecordIsRefusedAtEveryLength) {
    for (int32_t version : {kCurrentVersion, 257}) {
        const Bytes whole = Write(*mpElement, version);
        // Runs from an empty stream up to one byte short of the base record.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", " << length << " bytes");
            LogCapture log;
            // The sprite section is left out, because its bytes would otherwise stand in for the
            // missing ones. A version 257 record has no creation number, yet the message must
            // still name element 1, so that number comes from the element itself.
            EXPECT_FALSE(Read(*mpElement, Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)),
                              version, false));
            EXPECT_EQ(log.Count("record.bin, element 1"), 1u);
        }
    }
}

TEST_F(KRElementRecordTest, AWriteThatFailsIsReported) {
    // This file was never opened, so the save must return false and log the reason once.
    QLFile closed;
    LogCapture log;
    EXPECT_FALSE(mpElement->Serialize(closed));
    EXPECT_EQ(log.Count("file, offset 0: no file actually opened"), 1u);
}

}  // namespace
