/*
 * Checks how a type description reports its size, name, kind and equality, and which error
 * messages can be looked up by index. The type tests fill an SCType through its SetTo methods and
 * read it back; the message test uses static lookups and shares nothing with them.
 */
#include "script/SCType.h"

#include <gtest/gtest.h>

#include "script/SCErrorMessages.h"
#include "script/SCFunctionArg.h"

namespace {

TEST(SCType, SizeOfType) {
    struct Case {
        uint8_t kind;
        int8_t reference;
        int32_t count;
        int32_t size;
    };
    // A count of 0 gives the size of a single value, and a reference takes 4 bytes: five ints give
    // 5 * 4 = 20, three int references 3 * 4 = 12, and a bool goes from 0 to 4 as a reference.
    const Case cases[] = {
        {SCType::kInt, 0, 0, 4},   {SCType::kFloat, 0, 0, 4},      {SCType::kNativeType, 0, 0, 4},
        {SCType::kBool, 0, 0, 0},  {SCType::kVoid, 0, 0, 0},       {SCType::kBool, 1, 0, 4},
        {SCType::kInt, 0, 5, 20},  {SCType::kFunction, 0, 0, 0},   {SCType::kInt, 1, 3, 12},
    };
    for (const Case& c : cases) {
        SCType type;
        type.SetToVariable(c.kind, c.reference, c.count);
        EXPECT_EQ(type.GetSizeOfType(), c.size) << int{c.kind} << " " << int{c.reference} << " " << c.count;
    }
}

TEST(SCType, NamesKindsAndComparisons) {
    SCType type;
    EXPECT_EQ(type.mlCount, -1);
    std::string text = "unchanged";
    type.SetToVariable(SCType::kFloat, 0, 0);
    type.GetTypeName(text);
    EXPECT_EQ(text, "float");
    EXPECT_TRUE(type.IsAVariable());
    type.SetToNativeType("Actor");
    type.GetTypeName(text);
    EXPECT_EQ(text, "Actor");
    EXPECT_EQ(type.mlCount, 0);
    type.SetToVariable(SCType::kEvent, 0, 0);
    type.GetTypeName(text);
    EXPECT_EQ(text, "NotExpected");
    EXPECT_TRUE(type.IsAFunction());
    type.SetToVariable(9, 0, 0);
    // Kind 9 writes no name, so the string is preset to show that it stays untouched.
    text = "kept";
    type.GetTypeName(text);
    EXPECT_EQ(text, "kept");

    SCFunctionArg argument;
    QLList<SCFunctionArg*> arguments;
    arguments.InsertLast(&argument);
    SCType a, b;
    a.SetToFunction(arguments, 0, 0);
    b.SetToFunction(arguments, 0, 0);
    EXPECT_EQ(a, b);
    b.SetToEvent(arguments, 0, 0);
    EXPECT_NE(a, b);
}

TEST(SCErrorMessages, OnlyLevelZeroMessagesAreGiven) {
    // The index is one below the printed number, so 12 gives E13.
    EXPECT_STREQ(SCErrorMessages::Get(0), "E01:Syntax error");
    EXPECT_STREQ(SCErrorMessages::Get(12), "E13:Method not defined");
    EXPECT_STREQ(SCErrorMessages::Get(28), "E29:Invalid continue");
    EXPECT_EQ(SCErrorMessages::Get(3), nullptr);   // level 1
    EXPECT_EQ(SCErrorMessages::Get(23), nullptr);  // level 2
    EXPECT_EQ(SCErrorMessages::Get(29), nullptr);
    EXPECT_EQ(SCErrorMessages::Get(-1), nullptr);
}

}  // namespace
