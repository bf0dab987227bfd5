#pragma once
// Where a subcommand's game keeps its log, saves and settings: the "--out"
// folder when given, else the run's own temporary folder (removed when the
// run ends; main makes it). Never the folder seabattle itself would use, so
// no run of the driver touches a player's saves or log.
#include "Options.h"

#include "common/PrivateDataHome.h"

#include <string>

namespace BattleSim {

inline std::string DataFolderOption(const Options& options) {
    return options.Has("--out") ? options.Get("--out") : VornaTest::PrivateDataHome();
}

} // namespace BattleSim
