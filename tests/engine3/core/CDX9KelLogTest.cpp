#include "engine3/core/CDX9KelLog.h"
#include "platform/os/StopSignals.h"
#include "TestFolder.h"
#include "common/HeldLog.h"

#include <cstdlib>
#include <thread>

using Vorna3D::CDX9KelLog;

namespace {

std::string FixedTime() { return "Thu Dec 10 12:00:00 2026"; }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (VornaTest::FreshFolder() / "Vorna3Log.log").string();
        log.SetTimeTextSource(&FixedTime);
    }
    std::string path;
    CDX9KelLog log;
};

TEST_F(LogTest, NumbersInfoWarningAndErrorLinesAndListsThemAtTheEnd) {
    log.Write(0, "dropped before Open\n");
    log.Open(path.c_str());
    log.Write(0, "CDX9KelEngine::InitInterfaces(): ");
    log.Write(1, "OK\n");
    log.Write(2, "careful %d\n", 7);
    log.Write(3, "%s", "bad 100% file\n");
    log.Write(3, "again\n");
    log.EndSummary();
    EXPECT_EQ(VornaTest::ReadText(path),
              "| 1 | Thu Dec 10 12:00:00 2026 |         | Begin\n"
              "| 2 | Thu Dec 10 12:00:00 2026 |         | CDX9KelEngine::InitInterfaces(): OK\n"
              "| 3 | Thu Dec 10 12:00:00 2026 | WARNING | careful 7\n"
              "| 4 | Thu Dec 10 12:00:00 2026 | ERROR   | bad 100% file\n"
              "| 5 | Thu Dec 10 12:00:00 2026 | ERROR   | again\n"
              "| 6 | Thu Dec 10 12:00:00 2026 |         | End\n"
              "\n"
              "ERRORS COUNT: 2\n"
              "ERRORS STRINGS: 4, 5, \n"
              "WARNINGS COUNT: 1\n"
              "WARNINGS STRINGS: 3, \n");
}

TEST_F(LogTest, DebugChannelsWriteOnlyWhenOn) {
    log.Open(path.c_str());
    log.WriteDebug(0, 0, "off\n");
    log.WriteDebug(10, 0, "no such channel\n");
    log.SetChannel(10, true);
    log.SetChannel(2, true);
    log.WriteDebug(2, 1, "on\n");
    log.Write(1, "%s", "");
    EXPECT_EQ(VornaTest::ReadText(path), "| 1 | Thu Dec 10 12:00:00 2026 |         | Begin\non\n");
    EXPECT_EQ(log.GetLineCounter(), 1u);
}

TEST_F(LogTest, RecreatesADeletedFileAndWrapsTheCounter) {
    log.Open(path.c_str());
    std::filesystem::remove(path);
    log.SetLineCounter(CDX9KelLog::kCounterWrap);
    log.Write(0, "after\n");
    EXPECT_EQ(VornaTest::ReadText(path), "| 1 | Thu Dec 10 12:00:00 2026 |         | after\n");
}

// A stop signal before the main loop ends the log in the place of "End":
// the line being written (an opening line, or a numbered line with no text
// yet) ended first with its text kept, then the stop's numbered line
// naming the signal, then the counts. Nothing follows it, not even "End".
TEST_F(LogTest, AStopBeforeTheLoopEndsTheLineBeingWrittenThenTakesThePlaceOfEnd) {
    const std::string t = "Thu Dec 10 12:00:00 2026";
    const std::string counts = "\nERRORS COUNT: 1\nERRORS STRINGS: 3, \nWARNINGS COUNT: 1\nWARNINGS STRINGS: 2, \n";
    const struct {
        const char* name;
        const char* last; // the last message before the stop, at level 0
        const char* signal;
        std::string tail; // the log from line 4 on
    } cases[] = {
        {"an opening line", "CDX9KelEngine::InitInterfaces(): ", "SIGTERM",
         "| 4 | " + t + " |         | CDX9KelEngine::InitInterfaces(): \n| 5 | " + t +
             " |         | Stopped by SIGTERM before the main loop\n" + counts},
        {"a numbered line with no text yet", "", "SIGINT",
         "| 4 | " + t + " |         | \n| 5 | " + t + " |         | Stopped by SIGINT before the main loop\n" + counts},
        {"a whole line", "CDX9KelScene::Init() : Begin\n", "SIGTERM",
         "| 4 | " + t + " |         | CDX9KelScene::Init() : Begin\n| 5 | " + t +
             " |         | Stopped by SIGTERM before the main loop\n" + counts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Reset();
        log.SetTimeTextSource(&FixedTime);
        log.Open(path.c_str());
        log.Write(2, "careful\n");
        log.Write(3, "bad\n");
        log.Write(0, "%s", c.last);
        EXPECT_TRUE(log.EndByStopSignal(c.signal));
        log.Write(0, "after the stop\n");
        log.EndSummary();
        const std::string head = "| 1 | " + t + " |         | Begin\n| 2 | " + t + " | WARNING | careful\n| 3 | " + t +
                                 " | ERROR   | bad\n";
        EXPECT_EQ(VornaTest::ReadText(path), head + c.tail);
    }
}

// A write that holds the log and does not end (its time text never comes
// here; in a program, a write into a full pipe) keeps the stop's lines out
// of the log: the stop gives up on the lock after a moment, writes nothing
// and says so, so that it still ends the program at once. The write goes on
// when it can, and the log ends as it would have.
TEST_F(LogTest, AStopWhileAWriteHoldsTheLogGivesUpOnItAndWritesNothing) {
    log.Open(path.c_str());
    log.SetTimeTextSource(&VornaTest::HeldLog::HeldTime);
    EXPECT_FALSE(VornaTest::HeldLog::WhileAWriteIsHeld(
        &FixedTime, [this] { log.Write(0, "held\n"); }, [this] { return log.EndByStopSignal("SIGTERM"); }));
    log.SetTimeTextSource(&FixedTime);
    log.EndSummary();
    const std::string t = "Thu Dec 10 12:00:00 2026";
    EXPECT_EQ(VornaTest::ReadText(path), "| 1 | " + t + " |         | Begin\n| 2 | " + t + " |         | held\n| 3 | " +
                                             t + " |         | End\n\nERRORS COUNT: 0\nERRORS STRINGS: \n"
                                                 "WARNINGS COUNT: 0\nWARNINGS STRINGS: \n");
}

TEST_F(LogTest, TwoThreadsKeepConsistentCounts) {
    log.Open(path.c_str());
    auto writer = [this](int level) {
        for (int i = 0; i < 2000; ++i) log.Write(level, "line %d\n", i);
    };
    std::thread a(writer, 2), b(writer, 3);
    a.join();
    b.join();
    EXPECT_EQ(log.GetLineCounter(), 4001u);
    EXPECT_EQ(log.GetWarningLines().size(), 2000u);
    EXPECT_EQ(log.GetErrorLines().size(), 2000u);
}

} // namespace

namespace {

TEST(GlobalLogTest, CrashFilterSeesTheCounterWithoutTheLock) {
    const auto path = (VornaTest::FreshFolder() / "Vorna3Log.log").string();
    Vorna3D::g_Log.Reset();
    Vorna3D::g_Log.Open(path.c_str());
    Vorna3D::g_Log.Write(0, "one\n");
    Vorna3D::g_Log.Write(3, "two\n");
    EXPECT_EQ(CDX9KelLog::CrashLineCounter(), 3u);
    Vorna3D::g_Log.Reset();
}

} // namespace

namespace {

// The program's log opened at `path` behind the program's stop signals, a
// warning counted and an opening line written.
void OpenTheProgramsLog(const std::string& path) {
    if (!Platform::EndOnStopSignalsUntilTheLoop()) std::_Exit(2);
    Vorna3D::g_Log.Reset();
    Vorna3D::g_Log.SetTimeTextSource(&FixedTime);
    Vorna3D::g_Log.Open(path.c_str());
    Vorna3D::g_Log.Write(2, "careful\n");
    Vorna3D::g_Log.Write(0, "CDX9KelScene::Init(): ");
}

// The program's log hears of a stop signal before the main loop as soon as
// it opens: the process ends by the signal, and the log's last lines are the
// line being written, ended, the stop's line naming the signal and the
// counts. While a write holds the log for good, the signal still ends the
// process, and the log stays as that write left it.
TEST(GlobalLogDeathTest, AStopBeforeTheLoopEndsTheProgramsLogWithItsLine) {
    const std::string t = "Thu Dec 10 12:00:00 2026";
    const std::string head = "| 1 | " + t + " |         | Begin\n| 2 | " + t + " | WARNING | careful\n| 3 | " + t +
                             " |         | CDX9KelScene::Init(): ";
    VornaTest::HeldLog::ExpectStopsEndTheProgramsLog(
        "Vorna3Log.log", &OpenTheProgramsLog,
        [] {
            Vorna3D::g_Log.SetTimeTextSource(&VornaTest::HeldLog::StuckTime);
            Vorna3D::g_Log.Write(0, "held\n");
        },
        [&](const char* name) {
            return head + "\n| 4 | " + t + " |         | Stopped by " + name +
                   " before the main loop\n\nERRORS COUNT: 0\nERRORS STRINGS: \nWARNINGS COUNT: 1\n"
                   "WARNINGS STRINGS: 2, \n";
        },
        head);
}

} // namespace
