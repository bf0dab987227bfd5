#pragma once
// A program folder of the current test's own for a campaignsim run: the
// driver as a link and the demo data as links. campaignsim keeps its log
// beside itself, so a run from the build's program folder would leave its
// log there, where scripts/run.sh starts the programs.
#include "TestFolder.h"
#include "common/DemoData.h"

#include <filesystem>
#include <string>

namespace VornaTest {

inline std::string CampaignSimFolder() {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".sim";
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path dir = fs::path(VORNA_TEST_TMP) / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Linked anew for every run: a link left by an earlier build would be
    // the driver as it was then (the linker writes a new file, the old link
    // keeps the old one), and the test would pass or fail on old code.
    fs::remove(dir / "campaignsim", ec);
    fs::create_hard_link(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim", ec);
    if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim", ec);
    LinkDemoData(dir);
    return dir.string();
}

} // namespace VornaTest
