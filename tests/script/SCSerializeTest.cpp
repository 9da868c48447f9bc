#include "script/SCSerialize.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "FileBytes.h"
#include "script/QLSimpleVirtualMachine.h"
#include "ScriptFixture.h"

namespace {

ClassInformations* FindClass(const char* name) { return QLSimpleVirtualMachine::mCodeManager.SearchClass(name); }

int ClassCount() { return QLSimpleVirtualMachine::mCodeManager.mSerialize.mlistClasses.Count(); }

int32_t CallInt(QLSimpleVirtualMachine& machine, const char* function) {
    int32_t result = -1;
    machine.Call(function);
    machine.GetReturnValue(result);
    return result;
}

// Quads whose raw bytes hold "~" (126), line feeds (10) and carriage
// returns, in operands and values alike.
const char* const kAwkwardBytes = R"(
.class Awkward file awkward.src
.function Tilde retval 4 temp 4
    begin 0 4
    seti T0 126
    retval T0
.function LineFeed retval 4 temp 4
    begin 0 4
    seti T0 10
    retval T0
.function Mixed retval 4 temp 4
    begin 0 4
    seti T0 0x207E0A0D
    retval T0
.function Operands retval 4 temp 200
    begin 0 200
    seti T126 5
    seti T10 7
    add T126 T126 T10
    retval T126
)";

const char* const kTwoClasses = R"(
.debug
.class First size 8 file first.src
.member int counter 0
.member float speed 4
.function Add params 2 retval 4 temp 8
.param int a
.param int b
.local int unused 0
.line 3
    begin 4 8
    getparam T0 0
    getparam T4 4
.line 4
    add T0 T0 T4
    retval T0
.function Nothing params 1
.param void
    begin 0 0
    return
.class Second size 4
.function Loop temp 4
    begin 0 4
top:
    ifz T0 top
    seti T0 126
    retval H0
)";

class SCSerializeTest : public ScriptFixture {};

TEST_F(SCSerializeTest, FileWithoutClassesLoadsEmpty) {
    ASSERT_TRUE(Load(".version 1.0\n"));
    EXPECT_EQ(ClassCount(), 0);
    EXPECT_TRUE(QLSimpleVirtualMachine::mbIsCodeManagerInitialized);
}

TEST_F(SCSerializeTest, OtherVersionsAreRefused) {
    EXPECT_FALSE(Load(".version 2\n.class A\n"));
    EXPECT_TRUE(Logged("File version of .scb not good."));
    EXPECT_TRUE(Logged("QLSimpleVirtualMachine::Initialize: Unable to load the bytecode file level"));
    EXPECT_FALSE(QLSimpleVirtualMachine::mbIsCodeManagerInitialized);
    EXPECT_EQ(ClassCount(), 0);
}

TEST_F(SCSerializeTest, MissingFileIsReported) {
    EXPECT_FALSE(QLSimpleVirtualMachine::Initialize("Data\\Levels\\Nowhere"));
    EXPECT_TRUE(Logged("Unable to load the bytecode file Data\\Levels\\Nowhere"));
}

TEST_F(SCSerializeTest, SourceFileNameIsOptional) {
    ASSERT_TRUE(Load(".class Named file named.src\n.class Anonymous\n"));
    ASSERT_NE(FindClass("Named"), nullptr);
    EXPECT_EQ(FindClass("Named")->mstrFileName, "named.src");
    ASSERT_NE(FindClass("Anonymous"), nullptr);
    EXPECT_EQ(FindClass("Anonymous")->mstrFileName, "");
}

TEST_F(SCSerializeTest, LoadsAppendClasses) {
    ASSERT_TRUE(Load(".class One\n", "one"));
    ASSERT_TRUE(Load(".class Two\n", "two"));
    EXPECT_NE(FindClass("One"), nullptr);
    EXPECT_NE(FindClass("Two"), nullptr);
}

TEST_F(SCSerializeTest, QuadBytesMayHoldTildesAndLineFeeds) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug form" : "plain form");
        ASSERT_TRUE(Load(std::string(debug ? ".debug\n" : "") + kAwkwardBytes));
        QLSimpleVirtualMachine machine;
        ASSERT_TRUE(machine.Bind("Awkward"));
        EXPECT_EQ(CallInt(machine, "Tilde"), 126);
        EXPECT_EQ(CallInt(machine, "LineFeed"), 10);
        EXPECT_EQ(CallInt(machine, "Mixed"), 0x207E0A0D);
        EXPECT_EQ(CallInt(machine, "Operands"), 12);
        machine.DeleteClass();
        QLSimpleVirtualMachine::Destroy();
    }
}

TEST_F(SCSerializeTest, DebugFormKeepsRecordsTextsAndLines) {
    std::string source = ".debug\n.class D\n.function F\n    begin 0 0\n";
    for (int i = 1; i < 12; ++i) source += "    nop\n";
    source += ".line 77\n    goto 40\n";
    ASSERT_TRUE(Load(source));
    ClassInformations* information = FindClass("D");
    ASSERT_NE(information, nullptr);
    ASSERT_EQ(information->marrayQuads.Count(), 13);
    EXPECT_EQ(information->marrayAssemblyTexts[12], "12 :\tGOTO 40");
    EXPECT_EQ(information->marrayLineNumbers[12], 77);
    EXPECT_EQ(information->marrayAssemblyTexts[0], "0 :\tF: slSizeOfVolatile 0, slSizeOfTemporary 0");
    EXPECT_EQ(information->marrayQuads[12].mubOperation, 14);
    EXPECT_EQ(information->marrayQuads[12].Target(), 40);

    ASSERT_TRUE(Load(kTwoClasses, "two"));
    ClassInformations* first = FindClass("First");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->mlistMemberVariables.Count(), 2);
    EXPECT_EQ(first->mlistMemberVariables[1].mstrName, "speed");
    EXPECT_EQ(first->mlistMemberVariables[1].mlAddress, 4);
    EXPECT_EQ(first->mlistMemberVariables[1].mType.mubKind, 3);
    ASSERT_EQ(first->mlistFunctions.Count(), 2);
    FunctionInformations* add = first->mlistFunctions[0];
    EXPECT_EQ(add->mlNbOfParams, 2);
    EXPECT_EQ(add->mlSizeOfParams, 8);
    EXPECT_EQ(add->mlSizeOfTempor, 8);
    ASSERT_EQ(add->mlistParameters.Count(), 2);
    EXPECT_EQ(add->mlistParameters[1].mstrName, "b");
    ASSERT_EQ(add->mlistVariables.Count(), 1);
    EXPECT_EQ(add->mlistVariables[0].mstrName, "unused");
    ASSERT_EQ(first->mlistFunctions[1]->mlistParameters.Count(), 1);
    EXPECT_EQ(first->mlistFunctions[1]->mlistParameters[0].mType.mubKind, 4);
    EXPECT_EQ(first->mlistFunctions[1]->mlAddress, 5);
}

// The source named inside a debug file is read by its base name beside the
// compiled script, never through the path the file gives.
TEST_F(SCSerializeTest, DebugSourceIsReadBesideTheScript) {
    WriteFile("levels/story.src", "line one\nline two\nline three");
    WriteFile("story.src", "elsewhere\n");
    WriteScript("levels/one", ".debug\n.class Story file ..\\..\\Secret\\story.src\n.function Run retval 4 temp 4\n"
                              ".line 1\n    begin 0 4\n.line 3\n    seti T0 3\n    retval T0\n");
    ASSERT_TRUE(QLSimpleVirtualMachine::Initialize("Levels\\One"));
    ClassInformations* story = FindClass("Story");
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(story->marraySourceLines.Count(), 3);
    EXPECT_EQ(story->marraySourceLines[0], "line one");
    EXPECT_EQ(story->marraySourceLines[2], "line three");

    // The run reports each new source line it reaches.
    QLSimpleVirtualMachine machine;
    ASSERT_TRUE(machine.Bind("Story"));
    EXPECT_EQ(CallInt(machine, "Run"), 3);
    EXPECT_TRUE(Logged("SCRIPT:line one"));
    EXPECT_TRUE(Logged("SCRIPT:line three"));
}

TEST_F(SCSerializeTest, MissingDebugSourceIsReportedAndTheFileStillLoads) {
    WriteScript("levels/two", ".debug\n.class Lost file absent.src\n.function F\n.line 9\n    begin 0 0\n    return\n");
    ASSERT_TRUE(QLSimpleVirtualMachine::Initialize("levels\\two"));
    EXPECT_TRUE(Logged(" Unable to open script file : levels\\absent.src"));
    QLSimpleVirtualMachine machine;
    ASSERT_TRUE(machine.Bind("Lost"));
    EXPECT_EQ(machine.Call("F"), 1);  // line 9 names no source line: nothing to show
}

TEST_F(SCSerializeTest, MalformedFilesAreRefused) {
    const char* const header = "version 1.00, debug 0\nnbOfClasses 1\nclassName A\nnbOfVariables 0, ";
    struct Case {
        const char* name;
        std::string text;
        const char* report;
    };
    const Case cases[] = {
        {"quad count beyond the file", std::string(header) + "sizeOfVariables 0\nnbOfFunctions 0\nnbOfQuads 100000000\n",
         "bad.scb, class A, offset 119: its quads: 1000000000 bytes wanted, 0 left"},
        {"member area too large", std::string(header) + "sizeOfVariables 70000\nnbOfFunctions 0\nnbOfQuads 0\n",
         "sizeOfVariables 70000 is not between 0 and 65535"},
        {"negative area",
         std::string(header) + "sizeOfVariables 0\nnbOfFunctions 1\nfunctionName F , address 0, nbOfParams 0, "
                               "sizeOfRetVal 0, sizeOfParams 0\nfunctionParameters\n\n sizeOfVolatile 4294967295, "
                               "sizeOfTempor 0\nnbOfQuads 0\n",
         "sizeOfVolatile -1 is not between"},
        {"class count beyond the classes",
         "version 1.00, debug 0\nnbOfClasses 1000000000\nclassName A\nnbOfVariables 0, sizeOfVariables 0\n"
         "nbOfFunctions 0\nnbOfQuads 0\n",
         "bad.scb, class 2, offset 120: a class line: cut by the end of the file, 0 bytes left"},
        {"data after the last class",
         std::string(header) + "sizeOfVariables 0\nnbOfFunctions 0\nnbOfQuads 0\nclassName B\n",
         "unexpected data after the last class"},
        {"quad without its mark",
         std::string(header) + "sizeOfVariables 0\nnbOfFunctions 0\nnbOfQuads 1\n" + std::string("\x06\0\0\0\0\0\0\0\0!", 10),
         "a quad is not followed by \"~\""},
        {"missing header", "nbOfClasses 0\n", "the header line is missing or malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        WriteFile("bad.scb", c.text);
        EXPECT_FALSE(QLSimpleVirtualMachine::Initialize("bad"));
        EXPECT_TRUE(Logged(c.report)) << (mLog.empty() ? "nothing logged" : mLog.front());
        EXPECT_TRUE(Logged("bad.scb"));
        EXPECT_EQ(ClassCount(), 0);
    }
}

TEST_F(SCSerializeTest, TruncatedFilesAreRefused) {
    for (bool debug : {false, true}) {
        std::string source = kTwoClasses;
        if (!debug) source.erase(source.find(".debug"), 6);
        Bytes bytes = Assemble(source).Build();
        ASSERT_TRUE(WriteFileBytes("whole.scb", bytes));
        ASSERT_TRUE(QLSimpleVirtualMachine::Initialize("whole"));
        QLSimpleVirtualMachine::Destroy();
        // Each cut says where the read ran out: the file, a record, the
        // offset, and the bytes left, which end at the cut.
        const std::regex where(R"(cut\.scb, [^,]+, offset (\d+): .*(?:bytes wanted, | by the end of the file, )(\d+)( bytes)? left)");
        for (size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            ClearLog();
            ASSERT_TRUE(WriteFileBytes("cut.scb", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length))));
            EXPECT_FALSE(QLSimpleVirtualMachine::Initialize("cut"));
            EXPECT_EQ(ClassCount(), 0);
            size_t said = 0;
            for (const std::string& line : mLog) {
                std::smatch match;
                if (std::regex_search(line, match, where) &&
                    std::stoul(match[1].str()) + std::stoul(match[2].str()) == length)
                    ++said;
            }
            EXPECT_EQ(said, 1u) << testing::PrintToString(mLog);
        }
    }
}

// A debug file cut inside its last quad, whose text makes it longer than
// the least a quad takes, runs out in a raw read: it says where, in the
// readers' form, the offset and the bytes left making the cut's size.
TEST_F(SCSerializeTest, AFileCutInsideAQuadSaysWhere) {
    const Bytes bytes = Assemble(kTwoClasses).Build();
    const std::string text(bytes.begin(), bytes.end());
    // The last quad: its text, "~", its line number, its 9 bytes and "~".
    const size_t end = text.rfind('~');
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(text[end - 14], '~');
    struct Case {
        size_t cut;
        std::string report;
    };
    const Case cases[] = {
        {end - 4, ", class Second, offset " + std::to_string(end - 9) + ": a quad: 9 bytes wanted, 5 left"},
        {end - 11, ", class Second, offset " + std::to_string(end - 13) +
                       ": a quad's source line number: 4 bytes wanted, 2 left"},
        {end - 16, ", class Second, offset " + std::to_string(end - 16) +
                       ": a quad's assembly text: 1 bytes wanted, 0 left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        ClearLog();
        ASSERT_TRUE(WriteFileBytes("cut.scb", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.cut))));
        EXPECT_FALSE(QLSimpleVirtualMachine::Initialize("cut"));
        EXPECT_TRUE(Logged("cut.scb" + c.report)) << testing::PrintToString(mLog);
    }
}

// A flipped bit either makes the file unreadable or gives code that the
// machine's checks keep in bounds: nothing crashes under the sanitizers.
TEST_F(SCSerializeTest, BitFlippedFilesNeverCrash) {
    VMCore::mslMaxInstructionsPerCall = 2000;
    Bytes bytes = Assemble(kTwoClasses).Build();
    int refused = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (int bit : {static_cast<int>(i % 8), static_cast<int>((i + 5) % 8)}) {
            Bytes flipped = bytes;
            flipped[i] ^= static_cast<uint8_t>(1u << bit);
            ASSERT_TRUE(WriteFileBytes("flip.scb", flipped));
            if (!QLSimpleVirtualMachine::Initialize("flip")) {
                ++refused;
                continue;
            }
            for (ClassInformations* information : QLSimpleVirtualMachine::mCodeManager.mSerialize.mlistClasses) {
                QLSimpleVirtualMachine machine;
                if (!machine.Bind(information->mstrClassName)) continue;
                for (FunctionInformations* function : information->mlistFunctions) {
                    int32_t arguments[2] = {7, 9};
                    machine.PushParameter(arguments, 8);
                    machine.Call(function->mstrName);
                }
            }
            QLSimpleVirtualMachine::Destroy();
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
