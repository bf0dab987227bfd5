// The campaign's screen files as the screen manager loads them (read, parse,
// dialogs made in a GUI manager of a 1024 x 768 client area without a
// device), headless:
//   screen_file/refused_42MB     a 42 MB "map.xml" of dialogs, which the
//                                 reader refuses by its size before reading
//   screen_file/dialogs_1MiB     a screen of plain dialogs just under the
//                                 1 MiB cap, read and built whole
// Prints the median, fastest and slowest load of each in milliseconds.
// usage: bench_engine2_screen_files [loads]   (default 15 of each)
#include "bench/BenchReport.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorna2;
using Clock = std::chrono::steady_clock;

namespace {

// A screen of plain dialogs, each a tenth of the client area, of at least
// (or, with `under`, at most) `bytes` bytes.
std::string DialogsScreen(std::size_t bytes, bool under) {
    std::string text = "<Screen><Dialogs>\n";
    const std::string end = "</Dialogs></Screen>\n";
    for (int i = 0;; ++i) {
        const std::string name = "D" + std::to_string(i);
        const std::string dialog = "<" + name + "><Borders><t>" + std::to_string(i % 90) + "</t><l>" +
                                   std::to_string(i % 90) + "</l><b>" + std::to_string(i % 90 + 10) + "</b><r>" +
                                   std::to_string(i % 90 + 10) + "</r></Borders><Visible>0</Visible></" + name +
                                   ">\n";
        if (under && text.size() + dialog.size() + end.size() > bytes) break;
        text += dialog;
        if (!under && text.size() + end.size() >= bytes) break;
    }
    return text + end;
}

struct Loads {
    std::vector<double> ms;
    bool loaded = false;
};

Loads Time(CDX9KelCIIScreenManager& manager, CDX9KelGUIManager& gui, const std::string& name, int loads) {
    Loads out;
    for (int i = 0; i < loads; ++i) {
        CDX9KelCIIScreen screen(&manager, name, 0);
        const auto t0 = Clock::now();
        out.loaded = screen.LoadFromXML(&manager);
        out.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        screen.Release(true);
        gui.Release();
    }
    std::sort(out.ms.begin(), out.ms.end());
    return out;
}

void Report(const std::string& name, const Loads& l, const std::filesystem::path& file) {
    char extra[128];
    std::snprintf(extra, sizeof extra, "fastest=%.3f slowest=%.3f bytes=%llu loaded=%d", l.ms.front(), l.ms.back(),
                  static_cast<unsigned long long>(std::filesystem::file_size(file)), l.loaded ? 1 : 0);
    VornaBench::Figure(name, l.ms[l.ms.size() / 2], "ms", extra);
}

} // namespace

int main(int argc, char** argv) {
    const int loads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna_bench_engine2_screen_files";
    std::filesystem::create_directories(dir / "Screens");
    g_Log.SetCopyStream(nullptr);
    g_Log.Open((dir / "VornaLog.log").string());
    const std::filesystem::path large = dir / "Screens" / "map.xml", atCap = dir / "Screens" / "dialogs.xml";
    std::ofstream(large, std::ios::binary) << DialogsScreen(42u << 20, false);
    std::ofstream(atCap, std::ios::binary) << DialogsScreen(CDX9KelUtils::kMaxScreenFileBytes, true);

    CDX9KelGUIManager gui;
    gui.m_iClientWidth = 1024;
    gui.m_iClientHeight = 768;
    CDX9KelCIIScreenManager manager;
    manager.Init(&gui, nullptr, nullptr);
    // Screen paths are relative to the program's folder.
    manager.m_strScreenFolder =
        std::filesystem::relative(dir / "Screens", Platform::ProgramFolder()).generic_string() + "/";
    const Loads refused = Time(manager, gui, "map.xml", loads);
    const Loads read = Time(manager, gui, "dialogs.xml", loads);
    if (refused.loaded || !read.loaded) {
        std::fprintf(stderr, "bench_engine2_screen_files: the 42 MB screen %s, the 1 MiB screen %s (see %s)\n",
                     refused.loaded ? "loaded" : "was refused", read.loaded ? "loaded" : "was refused",
                     (dir / "VornaLog.log").c_str());
        return 1;
    }
    Report("screen_file/refused_42MB", refused, large);
    Report("screen_file/dialogs_1MiB", read, atCap);
    std::filesystem::remove_all(dir);
    return 0;
}
