/*
 * Feeds assembly text to ScbAssembler and checks what comes out. A good source must fill the
 * writer with classes, functions and encoded quads; a bad one must return false and name the line
 * of the mistake in the error string.
 */
#include "ScbAssembler.h"

#include <gtest/gtest.h>

namespace {

TEST(ScbAssembler, EncodesOperandsTargetsAndSizes) {
    ScbWriter writer;
    std::string error;
    ASSERT_TRUE(ScbAssembler::Assemble(R"(
.class C size 8
.function F params 2 volatile 4 temp 8
    begin 4 8          ; quad 0
    add T4 H0 S16383   ; quad 1
    ifnz G4 end        ; quad 2
    call G
    raw 200 -1 7
end:
    return
.function G
    nativecall 199
)",
                                        writer, &error))
        << error;
    ASSERT_EQ(writer.classes.size(), 1u);
    const ScbClass& c = writer.classes[0];
    EXPECT_EQ(c.sizeOfVariables, 8);
    ASSERT_EQ(c.functions.size(), 2u);
    EXPECT_EQ(c.functions[0].sizeOfParams, 8);
    EXPECT_EQ(c.functions[1].address, 6);
    ASSERT_EQ(c.quads.size(), 7u);
    EXPECT_EQ(c.quads[0].first, 4u | 8u << 16);
    // The top two bits of a 16-bit operand choose the area (G 0, H 1, S 2, T 3) and the low 14
    // bits hold the offset. T4 becomes 0xC004, and S16383 becomes 0xBFFF, the highest offset that
    // fits.
    EXPECT_EQ(c.quads[1].first, (0xC000u | 4u) | (0x4000u << 16));
    EXPECT_EQ(c.quads[1].second, 0x8000u | 16383u);
    EXPECT_EQ(c.quads[2].first, 4u);
    // Label end resolves to the index of the return quad, 5; function G starts one later, at 6.
    EXPECT_EQ(c.quads[2].second, 5u);
    EXPECT_EQ(c.quads[3].first, 6u);
    EXPECT_EQ(c.quads[4].operation, 200);
    EXPECT_EQ(c.quads[4].first, 0xFFFFFFFFu);
    EXPECT_EQ(c.quads[6].first, 199u);
    EXPECT_EQ(c.quads[1].text, "\tT@4 :=I H@0 +I S@16383");
    EXPECT_EQ(c.quads[2].text, "\tIF ( G@4 != 0 ) THEN GOTO 5");
}

TEST(ScbAssembler, ReportsTheLineOfAMistake) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {".class C\n    frobnicate T0\n", "line 2: unknown instruction \"frobnicate\""},
        {".class C\n    goto nowhere\n", "line 2: \"nowhere\" is no label or function of class C"},
        {".class C\n    mov T0 T16384\n", "line 2: \"16384\" is not a number from 0 to 16383"},
        {".class C\n    mov T0 X4\n", "line 2: \"X4\" is not an operand"},
        {"    nop\n", "line 1: an instruction outside a class"},
        {".class C\n    add T0 T4\n", "line 2: add takes 3 operands"},
        {".class C\nx:\nx:\n", "line 3: label x is defined twice"},
        {".class C~\n", "line 1: a name may not hold \"~\""},
    };
    for (const auto& c : cases) {
        ScbWriter writer;
        std::string error;
        EXPECT_FALSE(ScbAssembler::Assemble(c.source, writer, &error)) << c.source;
        // Searching backwards from position 0 tests for a prefix, so an error may go on after the
        // expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
