// battlesim: runs the battle program's game headless for tests and
// benchmarks. usage: battlesim <subcommand> [options]; the subcommands are
// the cmd_*.cpp files beside this one. Exit codes: 0 a clean run, 1 the game
// logged errors, 2 a wrong command line, script or start-up.
// Whatever the command, the run keeps its files in a folder of its own: the
// game's log and saves in "--out DIR" when given, else in a temporary folder
// removed at the end, and $XDG_DATA_HOME points at that temporary folder.
#include "Registry.h"

#include "common/DriverStopCleanup.h"
#include "common/PrivateDataHome.h"
#include "platform/os/Paths.h"
#include "platform/os/StopSignals.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The run's output comes whole at its end: a run cut short by a stop
    // signal shows none of it.
    Platform::HoldStandardOutput();
    const std::string name = argc > 1 ? argv[1] : "";
    const BattleSim::Command* command = BattleSim::FindCommand(name);
    if (!command) {
        if (!name.empty() && name != "help" && name != "--help")
            std::fprintf(stderr, "battlesim: unknown subcommand \"%s\"\n", name.c_str());
        std::fprintf(stderr, "usage:\n");
        for (const BattleSim::Command& c : BattleSim::Commands())
            std::fprintf(stderr, "  battlesim %s %s\n", c.name.c_str(), c.usage.c_str());
        return 2;
    }
    // Paths built from a folder the system cannot name are all refused: the
    // run ends at once with a line that says which folder.
    const Platform::FolderTooLong tooLong = Platform::CheckFolderLengths();
    if (tooLong == Platform::FolderTooLong::ProgramFolder) {
        std::fprintf(stderr, "%s\n", Platform::FolderTooLongLine(tooLong).c_str());
        return 2;
    }
    for (int i = 2; i + 1 < argc; ++i) {
        const std::string log = Platform::WithTrailingSeparator(argv[i + 1]) + "Vorna3Log.log";
        if (std::string(argv[i]) == "--out" && log.size() > Platform::kMaxPathBytes) {
            std::fprintf(stderr, "battlesim : the files of the --out folder are longer than %zu bytes\n",
                         Platform::kMaxPathBytes);
            return 2;
        }
    }
    // The driver reads no quit message: SIGTERM or SIGINT ends the run at
    // once, by the signal, its temporary folder removed, and with its held
    // output it prints no result, hash or figure of the work it did not
    // finish. The signals are taken before the temporary folder is made, so
    // a signal at any moment finds the folder not yet made or removes it.
    if (!Platform::EndOnStopSignals(VornaTest::DriverStopCleanup())) {
        std::fprintf(stderr, "battlesim: the stop signals could not be taken\n");
        return 2;
    }
    if (VornaTest::UsePrivateDataHome("battlesim").empty()) {
        std::fprintf(stderr, "battlesim: no temporary folder for the run's files\n");
        return 2;
    }
    return command->run(std::vector<std::string>(argv + 2, argv + argc));
}
