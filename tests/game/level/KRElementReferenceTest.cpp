// Element references in saved sections and the type check of typed ones.
#include "game/level/KRElementReference.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "TestElement.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"

namespace {

TEST(KRElementReferenceCheckTest, EachClassAcceptsItsTypeBits) {
    struct Case {
        KRreferenceClass referenceClass;
        std::vector<uint32_t> pass, fail;
    };
    // The low bits carry the class. The actor values that pass have both lowest bits set, and the
    // animals among them also have bit 4 clear. NPC and PC differ in bit 8: 0x17 is an NPC and
    // 0x0F a PC.
    const Case cases[] = {
        {KRreferenceClass::Element, {0, 1, 2, 8, 0x103, 0x60F}, {}},
        {KRreferenceClass::Actor, {3, 7, 0x0F, 0x17, 0x103, 0x203, 0x10F, 0x60F}, {0, 1, 2, 4, 5, 8}},
        {KRreferenceClass::Human, {7, 0x0F, 0x17, 0x10F, 0x50F}, {3, 5, 0x103, 0x203, 1}},
        {KRreferenceClass::NPC, {7, 0x17}, {0x0F, 0x10F, 3, 5, 0x103}},
        {KRreferenceClass::PC, {0x0F, 0x10F, 0x20F, 0x30F, 0x40F, 0x50F, 0x60F}, {7, 0x17, 3, 0x103}},
        {KRreferenceClass::Animal, {3, 0x103, 0x203}, {7, 0x0F, 0x17, 1, 5}},
        {KRreferenceClass::Horse, {0x103}, {3, 0x203, 0x107, 0x1103, 7}},
        {KRreferenceClass::Object, {1, 5}, {3, 7, 0, 2, 8, 0x0F}},
        {KRreferenceClass::Projectile, {5}, {1, 3, 7, 0x0F, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.referenceClass));
        for (uint32_t type : c.pass) EXPECT_TRUE(KRTypeFitsReference(type, c.referenceClass)) << std::hex << type;
        for (uint32_t type : c.fail) EXPECT_FALSE(KRTypeFitsReference(type, c.referenceClass)) << std::hex << type;
    }
}

class KRElementReferenceTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        mpEngine = new KREngine;
    }
    void TearDown() override {
        delete mpEngine;
        DataFolderTest::TearDown();
    }

    // Saving and loading share SerializeElementPointer, which takes the pointer by reference
    // because loading sets it. The loop therefore passes a local copy of each list entry.
    Bytes WriteReferences(std::initializer_list<KRElement*> elements) {
        QLFile file;
        EXPECT_EQ(file.Open("refs.bin", QLFile::kWriteNew), QLFile::kNoError);
        for (KRElement* element : elements) EXPECT_TRUE(KREngine::SerializeElementPointer(file, element));
        file.Close();
        const std::string text = ReadFile("refs.bin");
        return Bytes(text.begin(), text.end());
    }

    KREngine* mpEngine = nullptr;
};

TEST_F(KRElementReferenceTest, ReferencesTravelAsCreationNumbersAndResolveAmongElementsThenTemplates) {
    // Numbers are given at construction, not on insertion, so the template gets 1 although it goes
    // into the other array.
    auto* first = new TestElement;     // 0
    auto* template1 = new TestElement; // 1
    auto* second = new TestElement;    // 2
    mpEngine->marrayElements.InsertLast(first);
    // An empty slot that the search by number has to step over.
    mpEngine->marrayElements.InsertLast(nullptr);
    mpEngine->marrayElements.InsertLast(second);
    mpEngine->marrayTemplates.InsertLast(template1);

    const Bytes bytes = WriteReferences({second, nullptr, template1, first});
    LittleEndianWriter expected;
    // 77 belongs to no element. It is appended for the read below, and the comparison with the
    // written bytes leaves off its 4 bytes.
    expected.U32(2).U32(0xFFFFFFFF).U32(1).U32(0).U32(77);
    EXPECT_EQ(bytes, Bytes(expected.bytes().begin(), expected.bytes().end() - 4));

    WriteFile("refs.bin", std::string(expected.bytes().begin(), expected.bytes().end()));
    QLFile file("refs.bin", QLFile::kRead);
    // Each slot starts with a pointer other than the expected one, so a call that leaves its
    // argument alone is noticed.
    KRElement* read[5] = {first, first, first, second, second};
    for (KRElement*& element : read) EXPECT_TRUE(KREngine::SerializeElementPointer(file, element));
    EXPECT_EQ(read[0], second);
    EXPECT_EQ(read[1], nullptr);
    EXPECT_EQ(read[2], template1);
    EXPECT_EQ(read[3], first);
    EXPECT_EQ(read[4], nullptr);  // no element 77
    // Five references of 4 bytes use up the stream, so this read starts at offset 20 and finds
    // nothing. Unlike an unknown number, which reads as none and succeeds, a missing one returns
    // false, though the pointer is cleared in both cases.
    KRElement* past = first;
    LogCapture log;
    EXPECT_FALSE(KREngine::SerializeElementPointer(file, past));
    EXPECT_EQ(past, nullptr);
    EXPECT_EQ(log.Count("refs.bin, element reference, offset 20"), 1u);
}

TEST_F(KRElementReferenceTest, ATypedReferenceToAnElementOfAnotherClassReadsAsNone) {
    auto* object = new TestElement(KRelementTypeObject);
    auto* actor = new TestElement(KRelementTypeActor);
    mpEngine->marrayElements.InsertLast(object);
    mpEngine->marrayElements.InsertLast(actor);
    LittleEndianWriter w;
    // The object gets number 0 and the actor number 1, so the actor's reference starts at offset
    // 4, the place the log message names.
    w.U32(object->mulCreationID).U32(actor->mulCreationID);
    QLRecordReader reader(w.bytes().data(), w.Size(), "save");
    KRElement* element = nullptr;
    LogCapture log;
    EXPECT_TRUE(KRReadElementReference(reader, KRreferenceClass::Object, element));
    EXPECT_EQ(element, object);
    // The actor exists but its type bits 0x3 do not fit Object. The call still returns true, so
    // loading can go on, and the pointer left from the previous read is replaced by null.
    EXPECT_TRUE(KRReadElementReference(reader, KRreferenceClass::Object, element));
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(log.Count("save, header, offset 4: element 1 (type bits 0x3)", "object"), 1u);
}

}  // namespace
