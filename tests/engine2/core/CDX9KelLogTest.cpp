#include "engine2/core/CDX9KelLog.h"
#include "platform/os/StopSignals.h"

#include "TestFolder.h"
#include "common/HeldLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace Vorna2;

namespace {

std::string FixedTime() { return "Wed Dec 09 08:40:47 2026"; }

class Engine2LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = VornaTest::FreshFolder();
        path = (dir / "VornaLog.log").string();
        copyPath = (dir / "copy.txt").string();
        copy = std::fopen(copyPath.c_str(), "w+b");
        ASSERT_NE(copy, nullptr);
        log.SetTimeTextSource(&FixedTime);
        log.SetCopyStream(copy);
    }
    void TearDown() override {
        log.Reset();
        std::fclose(copy);
    }
    std::string File() { return VornaTest::ReadText(path); }
    std::string Copy() {
        std::fflush(copy);
        return VornaTest::ReadText(copyPath);
    }

    std::filesystem::path dir;
    std::string path, copyPath;
    FILE* copy = nullptr;
    CDX9KelLog log;
};

} // namespace

TEST_F(Engine2LogTest, LevelsDecideStampAndCount) {
    struct Case {
        int level;
        bool stamped;
        int counted;
    } cases[] = {{-1, false, 1}, {0, true, 1}, {4, true, 1}, {5, false, 0},
                 {6, true, 1},   {7, true, 0}, {10, true, 1}, {99, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        log.Open(path);
        log.Write(c.level, "%s", "message\n");
        const std::string expected =
            std::string(FixedTime()) + " Begin\n" + (c.stamped ? FixedTime() + " " : "") + "message\n";
        EXPECT_EQ(File(), expected);
        EXPECT_EQ(log.GetErrorCount(), c.counted);
    }
}

TEST_F(Engine2LogTest, CleanRunEndsWithEndOnly) {
    log.Open(path);
    log.Write(LOG_INFO, "%s", "CDX9KelScene::InitFPSCounter(): ");
    log.Write(LOG_CONTINUE, "%s", "OK\n");
    log.Close();
    EXPECT_EQ(File(), FixedTime() + " Begin\n" + FixedTime() + " CDX9KelScene::InitFPSCounter(): OK\n" +
                          FixedTime() + " End\n");
    // Closed: later messages are dropped, and closing again writes nothing.
    log.Write(LOG_INFO, "%s", "late\n");
    log.Close();
    EXPECT_EQ(File().find("late"), std::string::npos);
}

TEST_F(Engine2LogTest, ErrorsAreSummedAtClose) {
    log.Open(path);
    for (int i = 0; i < 3; ++i) log.Write(LOG_ERROR, "%s", "Error : one\n");
    log.Write(10, "%s", "failed\n");
    log.Close();
    const std::string text = File();
    EXPECT_NE(text.find("Error : one\nError : one\nError : one\n"), std::string::npos);
    const std::string tail = "All Errors:\n 4\n" + FixedTime() + " End\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// The summary counts error lines: an error whose text has no line end, one
// that comes while an opening line is open, and an empty one each still
// stand on a line of their own, and the summary starts its own line.
TEST_F(Engine2LogTest, EveryCountedErrorHasALineOfItsOwn) {
    const std::string t = FixedTime() + " ";
    log.Open(path);
    log.Write(LOG_INFO, "%s", "CDX9KelScene::InitFonts(): ");
    log.Write(LOG_ERROR, "%s", "Error : no font");
    log.Write(LOG_ERROR, "%s%s", "Error : texture not found : ", "a.dds");
    log.Write(LOG_ERROR, "%s", "Error : b\n");
    log.Write(LOG_INFO, "%s", "CDX9KelScene::InitSound(): ");
    log.Write(LOG_FAILURE, "%s", "Error : no device");
    log.Write(LOG_ERROR, "%s", "");
    log.Write(LOG_INFO, "%s", "CDX9KelScene::InitInput(): ");
    log.Close();
    const std::string expected = t + "Begin\n" + t + "CDX9KelScene::InitFonts(): Error : no font\n" +
                                 "Error : texture not found : a.dds\n" + "Error : b\n" + t +
                                 "CDX9KelScene::InitSound(): \n" + t + "Error : no device\n" + "\n" + t +
                                 "CDX9KelScene::InitInput(): \nAll Errors:\n 5\n" + t + "End\n";
    EXPECT_EQ(File(), expected);
}

// A stop signal before the main loop ends the log as Close does, its line
// in the place of "End": the line being written ended first with its text
// kept, the error summary when errors were counted, then the stop's line
// naming the signal. The log is closed: nothing follows. The stop's lines
// are not copied to the error stream (one nobody reads would hold the
// stop); what came before them is.
TEST_F(Engine2LogTest, AStopBeforeTheLoopEndsTheLineBeingWrittenThenTakesThePlaceOfEnd) {
    const std::string t = FixedTime() + " ";
    const struct {
        const char* name;
        int errors;       // counted before the last message
        const char* last; // the last message before the stop, stamped
        const char* signal;
        std::string tail; // the log after "Begin"
    } cases[] = {
        {"an opening line", 0, "CDX9KelScene::InitFPSCounter(): ", "SIGTERM",
         t + "CDX9KelScene::InitFPSCounter(): \n" + t + "Stopped by SIGTERM before the main loop\n"},
        {"an opening line after errors", 2, "CDX9KelScene::InitFPSCounter(): ", "SIGINT",
         "Error : a\nError : a\n" + t + "CDX9KelScene::InitFPSCounter(): \nAll Errors:\n 2\n" + t +
             "Stopped by SIGINT before the main loop\n"},
        {"a whole line", 0, "CDX9KelCIIScreenManager::LoadScreens()\n", "SIGTERM",
         t + "CDX9KelCIIScreenManager::LoadScreens()\n" + t + "Stopped by SIGTERM before the main loop\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Open(path);
        for (int i = 0; i < c.errors; ++i) log.Write(LOG_ERROR, "%s", "Error : a\n");
        log.Write(LOG_INFO, "%s", c.last);
        const std::string copied = Copy();
        EXPECT_TRUE(log.EndByStopSignal(c.signal));
        log.Write(LOG_INFO, "%s", "after the stop\n");
        log.Close();
        EXPECT_EQ(File(), t + "Begin\n" + c.tail);
        EXPECT_EQ(Copy(), copied);
    }
}

// A message that holds the log and does not end (its time stamp never comes
// here; in a program, a copy into a full pipe) keeps the stop's lines out of
// the log: the stop gives up on the lock after a moment, writes nothing and
// says so, so that it still ends the program at once. The message goes on
// when it can, and the log ends as it would have.
TEST_F(Engine2LogTest, AStopWhileAMessageHoldsTheLogGivesUpOnItAndWritesNothing) {
    log.Open(path);
    log.SetTimeTextSource(&VornaTest::HeldLog::HeldTime);
    EXPECT_FALSE(VornaTest::HeldLog::WhileAWriteIsHeld(
        &FixedTime, [this] { log.Write(LOG_INFO, "%s", "held\n"); }, [this] { return log.EndByStopSignal("SIGTERM"); }));
    log.SetTimeTextSource(&FixedTime);
    log.Close();
    const std::string t = FixedTime() + " ";
    EXPECT_EQ(File(), t + "Begin\n" + t + "held\n" + t + "End\n");
}

namespace {

// Whether the thread `tid` of this process waits in a write(2) (the kernel's
// record of the system call it is in).
bool WaitsInWrite(pid_t tid) {
    const std::string call = VornaTest::ReadText("/proc/self/task/" + std::to_string(tid) + "/syscall");
    return call.rfind(std::to_string(SYS_write) + " ", 0) == 0;
}

} // namespace

// A message's copy that waits on a full pipe nobody reads (a launcher that
// takes the output and never reads it) comes after the message is whole in
// the file: the file holds every line up to the one whose copy waits, so a
// stop meanwhile leaves them in the log. (The copy went out before the file
// was closed: the file held nothing of the line while the copy waited.)
TEST_F(Engine2LogTest, AMessageIsWholeInTheFileBeforeItsCopyWaitsOnAFullPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    // Filled without waiting, then made to wait as an error stream does.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    size_t filled = 0;
    for (ssize_t n = 1; n > 0; filled += n > 0 ? static_cast<size_t>(n) : 0) n = ::write(ends[1], "x", 1);
    ::fcntl(ends[1], F_SETFL, 0);
    FILE* full = ::fdopen(ends[1], "w");
    ASSERT_NE(full, nullptr);
    log.Open(path);
    log.SetCopyStream(full);
    std::atomic<pid_t> writer{0};
    std::thread write([&] {
        writer.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        log.Write(LOG_INFO, "%s", "CDX9KelScene::Init() : ");
        log.Write(LOG_CONTINUE, "%s", "OK\n");
    });
    while (writer.load() == 0 || !WaitsInWrite(writer.load()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string t = FixedTime() + " ";
    EXPECT_EQ(File(), t + "Begin\n" + t + "CDX9KelScene::Init() : ");
    // The pipe read: the messages go on.
    const std::string copied = t + "CDX9KelScene::Init() : " + t + "OK\n";
    std::string taken;
    char buffer[4096];
    while (taken.size() < filled + copied.size()) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        taken.append(buffer, static_cast<size_t>(n));
    }
    write.join();
    EXPECT_EQ(taken.substr(filled), copied);
    EXPECT_EQ(File(), t + "Begin\n" + t + "CDX9KelScene::Init() : OK\n");
    log.SetCopyStream(copy);
    std::fclose(full);
    ::close(ends[0]);
}

TEST_F(Engine2LogTest, OpenTruncatesAndResetsCount) {
    VornaTest::WriteText(path, "old content\n");
    log.Open(path);
    log.Write(LOG_ERROR, "%s", "x\n");
    log.Open(path);
    EXPECT_EQ(File(), FixedTime() + " Begin\n");
    EXPECT_EQ(log.GetErrorCount(), 0);
}

TEST_F(Engine2LogTest, NothingBeforeOpen) {
    log.Write(LOG_INFO, "%s", "before\n");
    log.Close();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Copy(), "");
}

TEST_F(Engine2LogTest, EveryMessageIsCopiedWithAStamp) {
    log.Open(path);
    log.Write(LOG_CONTINUE, "%s", "OK\n");
    log.Write(LOG_ERROR, "%s%d\n", "Error : code ", 5);
    EXPECT_EQ(Copy(), FixedTime() + " Begin\n" + FixedTime() + " OK\n" + FixedTime() + " Error : code 5\n");
}

TEST_F(Engine2LogTest, UnwritableFolderWritesNothingAnywhere) {
    const std::string bad = (dir / "missing" / "VornaLog.log").string();
    log.Open(bad);
    log.Write(LOG_INFO, "%s", "x\n");
    log.Close();
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_EQ(Copy(), "");
}

TEST_F(Engine2LogTest, DataWithPercentSignsIsWrittenAsIs) {
    log.Open(path);
    const char* name = "Textures\\%s%n%x.dds";
    log.Write(LOG_ERROR, "%s%s\n", "Texture not found: ", name);
    EXPECT_NE(File().find("Texture not found: Textures\\%s%n%x.dds\n"), std::string::npos);
}

namespace {

// The program's log opened at `path` behind the program's stop signals, an
// error counted and an opening line written.
void OpenTheProgramsLog(const std::string& path) {
    if (!Platform::EndOnStopSignalsUntilTheLoop()) std::_Exit(2);
    g_Log.Reset();
    g_Log.SetCopyStream(nullptr);
    g_Log.SetTimeTextSource(&FixedTime);
    g_Log.Open(path);
    g_Log.Write(LOG_ERROR, "%s", "Error : a\n");
    g_Log.Write(LOG_INFO, "%s", "CDX9KelScene::Init() : ");
}

} // namespace

// The program's log hears of a stop signal before the main loop as soon as
// it opens: the process ends by the signal, and the log's last lines are the
// line being written, ended, the error summary and the stop's line naming
// the signal. While a message holds the log for good, the signal still ends
// the process, and the log stays as that message left it.
TEST(Engine2GlobalLogDeathTest, AStopBeforeTheLoopEndsTheProgramsLogWithItsLine) {
    const std::string t = FixedTime() + " ";
    const std::string head = t + "Begin\nError : a\n" + t + "CDX9KelScene::Init() : ";
    VornaTest::HeldLog::ExpectStopsEndTheProgramsLog(
        "VornaLog.log", &OpenTheProgramsLog,
        [] {
            g_Log.SetTimeTextSource(&VornaTest::HeldLog::StuckTime);
            g_Log.Write(LOG_INFO, "%s", "held\n");
        },
        [&](const char* name) {
            return head + "\nAll Errors:\n 1\n" + t + "Stopped by " + name + " before the main loop\n";
        },
        head);
}
