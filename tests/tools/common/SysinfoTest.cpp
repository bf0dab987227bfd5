/*
 * Checks the system information tool's logic: ReadInfoLines turns a text file into display lines,
 * last first; FindEngineLog and CopyEngineLog look up the engine log in a folder and copy it; the
 * message builders give the texts shown to the user; and the vornadiag program prints a report.
 */
#include "TestFolder.h"
#include "common/NotRegularFiles.h"
#include "tools/common/SysinfoLogic.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace VornaTools;
namespace fs = std::filesystem;

TEST(InfoText, LastLineShowsFirst) {
    const fs::path dir = VornaTest::FreshFolder();
    VornaTest::WriteText(dir / "info.txt", "A\r\nB\r\nC");
    // Lines come last first; "\r" is dropped, and each line that ended in a line break gets a
    // trailing space, which the unterminated "C" lacks. A missing or empty file gives no lines.
    EXPECT_EQ(ReadInfoLines((dir / "info.txt").string()), (std::vector<std::string>{"C", "B ", "A "}));
    EXPECT_TRUE(ReadInfoLines((dir / "missing.txt").string()).empty());
    VornaTest::WriteText(dir / "empty.txt", "");
    EXPECT_TRUE(ReadInfoLines((dir / "empty.txt").string()).empty());
}

TEST(InfoText, LongLinesComeInPiecesOfTheReadersLength) {
    const fs::path dir = VornaTest::FreshFolder();
    const std::string longLine(300, 'x');
    VornaTest::WriteText(dir / "info.txt", longLine + "\nend\n");
    const auto lines = ReadInfoLines((dir / "info.txt").string());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "end ");
    // The 300 x's come in pieces of 259 and 41: the 259-piece ended without a line break and has
    // no space, the 41-piece ended with one and has it, and reversal puts "end " first.
    EXPECT_EQ(lines[1], std::string(41, 'x') + " ");
    EXPECT_EQ(lines[2], std::string(259, 'x'));
}

TEST(EngineLog, FoundOnlyByItsExactStem) {
    struct Case {
        std::vector<const char*> files;
        bool found;
    };
    // The stem's case matters, the extension's does not, and a name that goes on after "Vorna3Log"
    // without a dot, as "Vorna3Logs", is not the log.
    const Case cases[] = {
        {{"Vorna3Log.log"}, true},
        {{"vorna3log.log"}, false},
        {{"Vorna3Log.old.log"}, true}, // the stem matches; the copy still takes "Vorna3Log.log"
        {{"Vorna3Log.txt", "Other.log", "Vorna3Logs.log"}, false},
        {{"Vorna3Log.LOG"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        const fs::path dir = VornaTest::FreshFolder();
        for (const char* f : c.files) VornaTest::WriteText(dir / f, "x");
        std::string name;
        EXPECT_EQ(FindEngineLog(dir.string() + "/", name), c.found) << (c.files.empty() ? "" : c.files[0]);
    }
    std::string name;
    EXPECT_FALSE(FindEngineLog("/nonexistent/folder/", name));
}

TEST(EngineLog, CopyReplacesTheTargetAndReportsFailure) {
    const fs::path dir = VornaTest::FreshFolder();
    const std::string folder = dir.string() + "/";
    VornaTest::WriteText(dir / "Vorna3Log.log", "Begin\nline\n");
    VornaTest::WriteText(dir / "out" / "copy.log", "old");
    const std::string target = (dir / "out" / "copy.log").string();
    // The old target contents are replaced; a missing target folder makes the copy fail.
    EXPECT_TRUE(CopyEngineLog(folder, target));
    EXPECT_EQ(VornaTest::ReadText(target), "Begin\nline\n");
    EXPECT_FALSE(CopyEngineLog(folder, (dir / "missing" / "copy.log").string()));

    // Only the other-stem log exists: the search finds it, the copy fails.
    const fs::path other = dir / "other";
    VornaTest::WriteText(other / "Vorna3Log.old.log", "x");
    EXPECT_FALSE(CopyEngineLog(other.string() + "/", (dir / "out" / "two.log").string()));
    EXPECT_FALSE(fs::exists(dir / "out" / "two.log"));

    // A configured folder written with other separators and case than on
    // disk: found and copied alike.
    VornaTest::WriteText(dir / "My Games" / "Vorna3Log.log", "mine\n");
    // Backslash separator and upper case differ from the folder on disk, yet the log is found.
    const std::string configured = dir.string() + "/MY GAMES\\";
    std::string name;
    ASSERT_TRUE(FindEngineLog(configured, name));
    EXPECT_TRUE(CopyEngineLog(configured, (dir / "out" / "three.log").string()));
    EXPECT_EQ(VornaTest::ReadText(dir / "out" / "three.log"), "mine\n");

    // A FIFO of the log's name is not copied, and nothing waits for a writer.
    VornaTest::PutNotRegular(dir / "fifo" / "Vorna3Log.log", VornaTest::NotRegular::Fifo);
    const fs::path four = dir / "out" / "four.log";
    // The lambda turns the result into 1 or 0, so the expected 0 means CopyEngineLog returned
    // false in the child process.
    EXPECT_EQ(VornaTest::RunInChild([&] { return CopyEngineLog((dir / "fifo").string() + "/", four.string()) ? 1 : 0; }),
              0);
    EXPECT_FALSE(fs::exists(four));

    // The path stands between doubled single quotes, and success or failure only changes "is" to
    // "is not".
    EXPECT_EQ(LogCopiedMessage("/t/a.log", true), "The Log file ''/t/a.log'' is successfully copied in specified directory.");
    EXPECT_EQ(LogCopiedMessage("/t/a.log", false), "The Log file ''/t/a.log'' is not copied in specified directory.");
    EXPECT_EQ(LogNotFoundMessage("/d/"), "The Log file is not found in local folder of game ''Wexmoor Brinehold'' : "
                                         "''/d/''. You need run game, after repeat operation.");
}

TEST(DiagnosticProgram, PrintsItsReport) {
    const fs::path dir = VornaTest::FreshFolder();
    const std::string out = (dir / "report.txt").string();
    // The program's --text output goes to a file through the shell; std::system must report exit
    // status 0, and the report must hold each of the four headings.
    const std::string cmd = std::string("\"") + VORNA_BIN_DIR + "/vornadiag\" --text > \"" + out + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string report = VornaTest::ReadText(out);
    for (const char* line : {"System: ", "Processor: ", "Display modes", "Sound devices: "})
        EXPECT_NE(report.find(line), std::string::npos) << line;
}
