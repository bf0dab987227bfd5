// campaignsim: runs the campaign's engine headless for tests.
//   campaignsim <subcommand> [--option value]... [--data-home DIR]
// Without a subcommand it lists the subcommands with their usage.
// The run's saves, autosaves and settings go to a per-user data folder of
// its own, never the player's: "--data-home DIR" (any subcommand; made when
// missing and kept, so that a later run can load what this one saved), else
// a temporary folder removed when the run ends.
#include "Registry.h"

#include "campaign/save/CDX9KelGameSaver.h"
#include "platform/os/Paths.h"
#include "platform/os/StopSignals.h"
#include "tests/common/DriverStopCleanup.h"
#include "tests/common/PrivateDataHome.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The run's output comes whole at its end: a run cut short by a stop
    // signal shows none of it.
    Platform::HoldStandardOutput();
    const auto& commands = CampaignSim::Commands();
    if (argc < 2 || commands.find(argv[1]) == commands.end()) {
        if (argc >= 2) std::fprintf(stderr, "campaignsim: unknown subcommand \"%s\"\n", argv[1]);
        std::fprintf(stderr, "usage: campaignsim <subcommand> [options] [--data-home DIR]\n");
        for (const auto& [name, info] : commands) std::fprintf(stderr, "  %s %s\n", name.c_str(), info.usage.c_str());
        return 2;
    }
    // "--data-home DIR" is the driver's own option: taken out before the
    // subcommand reads the rest.
    std::string dataHome;
    std::vector<char*> rest(argv, argv + 2);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data-home") != 0) {
            rest.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc || !*argv[i + 1]) {
            std::fprintf(stderr, "campaignsim: --data-home needs a folder\n");
            return 2;
        }
        dataHome = argv[++i];
    }
    // Paths built from a folder the system cannot name are all refused: the
    // run ends at once with a line that says which folder. The campaign's
    // saves lie deepest in the data folder.
    const Platform::FolderTooLong tooLong = Platform::CheckFolderLengths();
    if (tooLong == Platform::FolderTooLong::ProgramFolder) {
        std::fprintf(stderr, "%s\n", Platform::FolderTooLongLine(tooLong).c_str());
        return 2;
    }
    const std::string systemSave = Platform::WithTrailingSeparator(dataHome) +
                                   VornaCampaign::CDX9KelGameSaver::kSystemFolder + "last_map.wxsave";
    if (!dataHome.empty() && systemSave.size() > Platform::kMaxPathBytes) {
        std::fprintf(stderr, "campaignsim : the files of the --data-home folder are longer than %zu bytes\n",
                     Platform::kMaxPathBytes);
        return 2;
    }
    // The driver reads no quit message: SIGTERM or SIGINT ends the run at
    // once, by the signal, its temporary folder removed, and with its held
    // output it prints no result, hash or figure of the work it did not
    // finish. The signals are taken before the temporary folder is made, so
    // a signal at any moment finds the folder not yet made or removes it.
    if (!Platform::EndOnStopSignals(VornaTest::DriverStopCleanup())) {
        std::fprintf(stderr, "campaignsim: the stop signals could not be taken\n");
        return 2;
    }
    if (VornaTest::UsePrivateDataHome("campaignsim", dataHome).empty()) {
        std::fprintf(stderr, "campaignsim: no data folder %s\n", dataHome.empty() ? "(temporary)" : dataHome.c_str());
        return 2;
    }
    rest.push_back(nullptr);
    const CampaignSim::Args args(static_cast<int>(rest.size()) - 1, rest.data(), 2);
    return commands.at(argv[1]).run(args);
}
