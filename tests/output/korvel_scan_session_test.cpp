// A session with the real `korvel` program under Xvfb and SANE's test
// backend: the key of Scan Image opens the source manager and shows the
// scanner selection dialog, and the program still ends cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "frame_support.h"
#include "platform.h"
#include "session_support.h"

using namespace frametest;
using namespace sessiontest;

TEST(KorvelScanSession, ScanImageKeyShowsTheScannerSelection)
{
    korvel_run run;
    std::string why = run.unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-scan-session");
    std::string sane = dir + "/sane";
    quendal::make_folders(sane);
    std::ofstream(sane + "/dll.conf") << "test\n";

    ASSERT_TRUE(run.start("", {{"SANE_CONFIG_DIR", sane}}));

    std::string w;
    ASSERT_TRUE(run.ready(w));
    run.xdotool({"key", "c"});  // Scan Image
    EXPECT_NE(run.window("^Scanner Selection$"), 0u) << "the scanner selection dialog did not appear";

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));
}
