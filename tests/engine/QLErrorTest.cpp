#include "engine/QLError.h"

#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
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

// The game's information lines carry saved games' names, which the soak
// reads back: a long one is logged whole, not cut at a buffer's end.
TEST(QLError, AnInformationLineIsLoggedWhole) {
    const std::string path = std::string(2000, 'd') + "_Save_3";
    LogCapture log;
    QLInform("Reading the saved game \"%s\" for quick load.", path.c_str());
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Lines()[0], "Reading the saved game \"" + path + "\" for quick load.");
}

}  // namespace
