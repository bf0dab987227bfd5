#pragma once
// A game session on the demo data whose per-user folder is the test's own
// (`folder`, given the build's "engine.ini"), each frame 20 ms of game time.
#include "common/GameSession.h"

#include <filesystem>

namespace VornaTest {

inline bool StartDemoSession(GameSession& session, const std::filesystem::path& folder) {
    std::filesystem::copy_file(std::filesystem::path(VORNA_BIN_DIR) / "engine.ini", folder / "engine.ini");
    GameSession::Options options;
    options.dataFolder = folder.string() + "/";
    options.stepMs = 20;
    return session.Start(options);
}

} // namespace VornaTest
