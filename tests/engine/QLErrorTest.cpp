#include "engine/QLError.h"

#include <gtest/gtest.h>

#include "engine/HDU.h"
#include "engine/QLLogFile.h"

namespace {

TEST(QLError, ReturnsToTheCallerEvenWhenFatal) {
    int reached = 0;
    QLError(true, "engine/QLErrorTest", __LINE__, "FATAL: %s %d", "nothing stops", 42);
    ++reached;
    QLError(false, "engine/QLErrorTest", __LINE__, "%s", "warning");
    ++reached;
    EXPECT_EQ(reached, 2);
}

TEST(QLError, DebugEntryPointsDoNothing) {
    EXPECT_EQ(GetAppPath(), "");
    EXPECT_EQ(GetAppPath(), "");
    EXPECT_EQ(ReadDebugConfiguration("debug.cfg"), 0);
    SetTerminationCallback([](const char*, int, const char*) { FAIL(); });
    Hdu.HercPrintf("%d", 1);
    Hdu.Clearscreen();
    QLLogFile log;
    log.LogLine("line");
    log.Flush();
}

}  // namespace

namespace {

// What a caller shows the player: the first report of its span, without
// file and line; a nested span keeps its own first report.
TEST(QLError, ACaptureKeepsTheFirstMessageOfItsSpan) {
    QLError(false, "engine/QLErrorTest", __LINE__, "before");
    QLErrorCapture outer;
    EXPECT_EQ(outer.First(), "");
    {
        QLErrorCapture inner;
        QLError(false, "engine/QLErrorTest", __LINE__, "Unable to locate state file %s", "Level_00.krd");
        QLError(true, "engine/QLErrorTest", __LINE__, "a consequence");
        EXPECT_EQ(inner.First(), "Unable to locate state file Level_00.krd");
    }
    QLError(false, "engine/QLErrorTest", __LINE__, "after");
    EXPECT_EQ(outer.First(), "Unable to locate state file Level_00.krd");
}

}  // namespace
