/*
 * Checks how the registry turns a kind, a number and an object's address into a 32-bit handle and
 * back, and how native-call arguments are read through such handles. The registry is static and so
 * shared between the tests; the fixture empties it after each one and lends three ints whose
 * addresses stand for objects. The tests register an address, then look it up by handle or by
 * object, under the right kind and a wrong one. The last test pushes a handle onto a native stack
 * beside plain words and reads them all back.
 */
#include "script/VMHandleRegistry.h"

#include <gtest/gtest.h>

#include "script/VMNativeStack.h"

namespace {

class VMHandleRegistryTest : public ::testing::Test {
protected:
    // The entries point at members of the fixture, which dies after this, and a leftover number
    // would make a later registration of it return 0.
    void TearDown() override { VMHandleRegistry::Clear(); }
    int mElement = 0, mOther = 0, mLocation = 0;
};

// Both objects take number 0, so only the kind tells the handles apart, and neither may be 0, the
// value that stands for failure.
TEST_F(VMHandleRegistryTest, HandlesResolveOnlyToTheirKind) {
    uint32_t element = VMHandleRegistry::Register(VMhandleKind::Element, 0, &mElement);
    uint32_t location = VMHandleRegistry::Register(VMhandleKind::Location, 0, &mLocation);
    ASSERT_NE(element, 0u);
    ASSERT_NE(location, 0u);
    EXPECT_NE(element, location);
    EXPECT_EQ(VMHandleRegistry::Resolve(element, VMhandleKind::Element), &mElement);
    EXPECT_EQ(VMHandleRegistry::Resolve(element, VMhandleKind::Location), nullptr);
    EXPECT_EQ(VMHandleRegistry::Resolve(location, VMhandleKind::Location), &mLocation);
    EXPECT_EQ(VMHandleRegistry::GetHandle(VMhandleKind::Element, &mElement), element);
    EXPECT_EQ(VMHandleRegistry::GetHandle(VMhandleKind::Location, &mElement), 0u);
    EXPECT_EQ(VMHandleRegistry::GetKind(element), VMhandleKind::Element);
    EXPECT_EQ(VMHandleRegistry::GetNumber(element), 0u);
}

TEST_F(VMHandleRegistryTest, ForgedStaleAndNullHandlesResolveToNothing) {
    uint32_t handle = VMHandleRegistry::Register(VMhandleKind::Element, 41, &mElement);
    EXPECT_EQ(VMHandleRegistry::Resolve(0, VMhandleKind::Element), nullptr);
    // Only one handle is registered, so the value next to it must name nothing.
    EXPECT_EQ(VMHandleRegistry::Resolve(handle + 1, VMhandleKind::Element), nullptr);
    EXPECT_EQ(VMHandleRegistry::Resolve(0xFFFFFFFFu, VMhandleKind::Element), nullptr);
    EXPECT_TRUE(VMHandleRegistry::Unregister(handle));
    EXPECT_EQ(VMHandleRegistry::Resolve(handle, VMhandleKind::Element), nullptr);
    EXPECT_EQ(VMHandleRegistry::GetHandle(VMhandleKind::Element, &mElement), 0u);
    EXPECT_FALSE(VMHandleRegistry::Unregister(handle));
}

// A saved handle names the object by its number: once the loaded object
// registers under the same number, the handle resolves to it again.
TEST_F(VMHandleRegistryTest, SavedHandlesResolveAfterReloading) {
    uint32_t saved = VMHandleRegistry::Register(VMhandleKind::Element, 1234, &mElement);
    VMHandleRegistry::Clear();
    EXPECT_EQ(VMHandleRegistry::Resolve(saved, VMhandleKind::Element), nullptr);
    // The address differs from the first registration, yet the handle must be equal: its value may
    // depend on kind and number alone.
    EXPECT_EQ(VMHandleRegistry::Register(VMhandleKind::Element, 1234, &mOther), saved);
    EXPECT_EQ(VMHandleRegistry::Resolve(saved, VMhandleKind::Element), &mOther);
}

TEST_F(VMHandleRegistryTest, BadRegistrationsAreRefused) {
    ASSERT_NE(VMHandleRegistry::Register(VMhandleKind::Element, 7, &mElement), 0u);
    EXPECT_EQ(VMHandleRegistry::Register(VMhandleKind::Element, 7, &mOther), 0u);     // number taken
    EXPECT_EQ(VMHandleRegistry::Register(VMhandleKind::Element, 8, &mElement), 0u);   // object known
    EXPECT_EQ(VMHandleRegistry::Register(VMhandleKind::None, 9, &mOther), 0u);
    EXPECT_EQ(VMHandleRegistry::Register(VMhandleKind::Element, VMHandleRegistry::kMaxNumber + 1, &mOther), 0u);
    EXPECT_EQ(VMHandleRegistry::Register(VMhandleKind::Element, 10, nullptr), 0u);
    // The largest number is itself allowed. It also shows that the refusals above left no trace of
    // mOther, which would otherwise count as known.
    EXPECT_NE(VMHandleRegistry::Register(VMhandleKind::Element, VMHandleRegistry::kMaxNumber, &mOther), 0u);
    EXPECT_EQ(VMHandleRegistry::Count(), 2);
    EXPECT_TRUE(VMHandleRegistry::UnregisterObject(&mOther));
    EXPECT_EQ(VMHandleRegistry::Count(), 1);
}

TEST_F(VMHandleRegistryTest, NativeArgumentsAreReadByKind) {
    uint32_t handle = VMHandleRegistry::Register(VMhandleKind::SoundSource, 3, &mElement);
    VMNativeStack stack(nullptr);
    // As a float 0x3F800000 is 1.0, 2 is a true bool because it is not zero, and 0xFFFFFFFF is -1
    // as a signed integer.
    const uint32_t words[] = {handle, 0x3F800000u, 2, 0xFFFFFFFFu};
    for (uint32_t word : words) EXPECT_TRUE(stack.Push(reinterpret_cast<const uint8_t*>(&word)));
    EXPECT_EQ(stack.GetObject(0, VMhandleKind::SoundSource), &mElement);
    EXPECT_EQ(stack.GetObject(0, VMhandleKind::Element), nullptr);
    EXPECT_EQ(stack.GetFloat(1), 1.0f);
    EXPECT_TRUE(stack.GetBool(2));
    EXPECT_EQ(stack.GetInt(3), -1);
    // Only words 0 to 3 were pushed; an index past them reads as 0.
    EXPECT_EQ(stack.GetInt(6), 0);
    // The count is in bytes: 4 words of 4 bytes.
    EXPECT_EQ(stack.GetCount(), 16);
}

}  // namespace
