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
