#pragma once
// A test's own program folder with one of the test saves in its documents
// folder, and a run of `campaignsim campaign` that loads it and plays a
// script of the player's orders.
#include "TestFolder.h"
#include "common/DemoData.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace VornaTest {

class SavedGamePlay : public ::testing::Test {
protected:
    // `save`: a file of tests/drivers/campaignsim/test/saves without ".wxsave".
    explicit SavedGamePlay(std::string save) : m_save(std::move(save)) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        dir = FreshFolder();
        WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n");
        LinkDemoData(dir);
        std::error_code ec;
        fs::create_hard_link(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim", ec);
        if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim");
        const fs::path saves = dir / "documents" / "Wexmoor Tarnfield" / "Saves";
        fs::create_directories(saves);
        const std::string file = m_save + ".wxsave";
        fs::copy_file(fs::path(VORNA_SOURCE_DIR) / "tests/drivers/campaignsim/test/saves" / file, saves / file);
    }

    // Loads the save and plays `orders` (the script's own format) for at
    // most `frames` frames of 50 ms; the driver's output, with `options`
    // added to its command line.
    std::string Play(const std::string& orders, int frames, const std::string& options = "") {
        WriteText(dir / "orders.txt", orders);
        const std::string command = "cd '" + dir.string() + "' && ./campaignsim campaign --load " + m_save +
                                    " --script orders.txt --max-frames " + std::to_string(frames) +
                                    " --frame-ms 50 " + options + " --data-home '" + (dir / "documents").string() +
                                    "' 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
        return out;
    }

    std::filesystem::path dir;

private:
    std::string m_save;
};

} // namespace VornaTest
