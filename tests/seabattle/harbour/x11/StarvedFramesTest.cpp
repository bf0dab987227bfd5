// The seabattle program played at a starved frame rate: its threads pinned
// to one core beside busy loops, so that a frame takes far longer than a
// hand's press. The game is loaded in the second harbour (made headless by
// battlesim, its ships as the first battle left them); ten clicks on
// "Repair 1 %" and five on "Repair 5 %", each about 100 ms long and a second
// apart with the pointer resting on the button, must repair exactly that
// often; one click on a
// column's Add must add one ship; in the battle four Up presses from full
// astern must give stop, also while the battle is paused. What the clicks
// did is read from the save the program writes as the battle begins.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/X11Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using VornaTest::FramesMs;
using VornaTest::Rgb;
using VornaTest::SleepMs;

namespace {

struct Place {
    int x, y;
};
// Places in the 1024 x 768 window, from the screens' files.
constexpr Place kMenuPanel = {16 + 14, 384 - 210 + 360};         // main menu (at the left edge): its panel
constexpr Place kMenuLoad = {16 + 128, 384 - 210 + 228};         // main menu: Load
constexpr Place kSavesStrip = {512 - 300 + 20, 384 - 220 + 22};  // load screen: its top strip
constexpr Place kSaveOrLoad = {512 - 300 + 190, 384 - 220 + 406}; // load screen: Load
constexpr Place kCheckStrip = {512 - 150 + 20, 384 - 60 + 6};    // its question: top strip
constexpr Place kCheckOk = {512 - 150 + 80, 384 - 60 + 88};      // its question: OK
constexpr Place kAskStrip = {512 - 180 + 20, 384 - 70 + 7};      // any question box: its top strip
constexpr Place kAskOk = {512 - 180 + 100, 384 - 70 + 110};      // any question box: OK
constexpr Place kShopCard = {8 + 14 + 40, 64 + 32 + 20};         // harbour: the shop's first card
constexpr Place kNext = {8 + 323, 8 + 24};                       // harbour / columns: Columns / To battle
constexpr Place kRepair[2] = {{1024 - 318 + 260, 8 + 428}, {1024 - 318 + 260, 8 + 464}}; // Repair 1 %, 5 %
constexpr Place kAdd1 = {152 + 464, 176 + 42};                   // columns: Add of column 1
constexpr Place kColumn1Card[2] = {{152 + 16 + 40, 176 + 54 + 20}, {152 + 16 + 132 + 40, 176 + 54 + 20}};
constexpr Place kTimePause = {8 + 203, 8 + 21};                  // battle: the time speed's pause
// An own ship's card in the harbour's fleet list.
Place OwnShipCard(int k) { return {8 + 14 + k * 132 + 40, 768 - 120 + 32 + 20}; }
// The battle's speed order: nine buttons, full astern to full ahead.
Place SpeedItem(int k) { return {1024 - 262 + 6 + 27 * k + 12, 768 - 262 + 44}; }

constexpr Rgb kStrip = {27, 37, 52};
bool Light(const Rgb& c) { return c.Valid() && c.Sum() > 3 * 170; }

// What a save holds, as battlesim prints it.
struct SaveState {
    long money = -1;
    std::map<std::string, double> damage; // own ship by name
    std::vector<std::string> shipOrder;   // own ships, harbour order
    std::string column1;                  // the ships of the human's first column
};

SaveState ParseState(const std::string& text, const std::string& human) {
    SaveState s;
    std::istringstream in(text);
    std::string line;
    const auto damageOf = [](const std::string& l) {
        const size_t at = l.find(" damage ");
        return at == std::string::npos ? -1.0 : std::atof(l.c_str() + at + 8);
    };
    while (std::getline(in, line)) {
        if (line.rfind("save_state human_money ", 0) == 0) s.money = std::atol(line.c_str() + 23);
        const std::string harbour = "save_state harbour_ship " + human + " ";
        if (line.rfind(harbour, 0) == 0) {
            std::string name = line.substr(harbour.size());
            name = name.substr(0, name.find(" damage "));
            s.shipOrder.push_back(name);
            s.damage[name] = damageOf(line);
        }
        // In a battle: the ships of the battle and those left in reserve.
        for (const std::string& kind : {"save_state ship " + human + " ", std::string("save_state human_reserve ")})
            if (line.rfind(kind, 0) == 0) {
                const std::string rest = line.substr(kind.size());
                s.damage[rest.substr(0, rest.find(" x "))] = damageOf(rest);
            }
        const std::string column = "save_state column " + human + " 0 ";
        if (line.rfind(column, 0) == 0 && s.column1.empty()) s.column1 = line.substr(line.find(" ships") + 6);
    }
    return s;
}

class StarvedFrames : public VornaTest::X11ProgramTest {
protected:
    void SetUp() override {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_program = m_dir / "program";
        m_sim = m_dir / "sim";
        fs::create_directories(m_program / "Saves");
        fs::create_directories(m_sim / "Saves");
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "seabattle", m_program / "seabattle");
        VornaTest::LinkDemoData(m_program);
        m_log = m_program / "Vorna3Log.log";
    }
    void TearDown() override {
        StopBurners();
        X11ProgramTest::TearDown();
    }

    // Runs battlesim with the words in the sim folder; its output.
    std::string Sim(const std::string& words, const std::string& output) {
        const fs::path out = m_dir / output;
        const std::string command = "cd '" + fs::path(VORNA_BIN_DIR).string() +
                                    "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./battlesim " + words +
                                    " --out '" + m_sim.string() + "' > '" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << VornaTest::ReadText(out);
        return VornaTest::ReadText(out);
    }

    std::string Log() const { return VornaTest::ReadText(m_log); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    Rgb At(Place p) const { return Pixel(p.x, p.y); }
    bool LightAt(Place p) const { return Light(At(p)); }
    bool StripAt(Place p) const { return At(p).Near(kStrip, 14); }

    // The program's threads and two busy loops on one core: every frame
    // then takes several times as long as a hand's press.
    void Starve() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
        int core = 0;
        while (core < CPU_SETSIZE && !CPU_ISSET(core, &allowed)) ++core;
        ASSERT_LT(core, CPU_SETSIZE);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/task"))
            ::sched_setaffinity(std::stoi(task.path().filename().string()), sizeof one, &one);
        for (int i = 0; i < 2; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::sched_setaffinity(0, sizeof one, &one);
                volatile unsigned long n = 0;
                for (;;) n = n + 1;
            }
            m_burners.push_back(pid);
        }
    }
    void StopBurners() {
        for (pid_t pid : m_burners) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        m_burners.clear();
    }

    // A hand's click: the pointer comes to rest on the place, the button goes
    // down for about 100 ms and up again.
    void HandClick(Place p) {
        MovePointer(p.x, p.y);
        HandClickHere();
    }
    void HandClickHere() {
        Button(true);
        SleepMs(100);
        Button(false);
    }
    // A hand's key press of about 80 ms.
    void HandKey(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XSync(m_display, False);
        SleepMs(80);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }
    // A hand clicks the place and looks until `done` shows; clicks again,
    // up to three times, only while `notTaken` holds.
    bool HandClickUntil(Place p, const std::function<bool()>& done, const std::function<bool()>& notTaken) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0 && !notTaken()) return WaitFor(done, FramesMs(40));
            HandClick(p);
            if (WaitFor(done, FramesMs(40))) return true;
        }
        Picture("not_taken_at_" + std::to_string(p.x) + "_" + std::to_string(p.y));
        return false;
    }

    // The speed order the HUD shows: the one of the nine buttons whose face
    // (its corners, clear of the label) is darker than the others (the
    // chosen one's pressed look); -1 when none is.
    int SpeedShown() const {
        std::vector<int> faces;
        for (int k = 0; k < 9; ++k) {
            const Place c = SpeedItem(k);
            int sum = 0;
            for (int dy : {-10, 10})
                for (int dx : {-9, 9}) sum += Pixel(c.x + dx, c.y + dy).Sum();
            faces.push_back(sum / 4);
        }
        std::vector<int> sorted = faces;
        std::sort(sorted.begin(), sorted.end());
        const int darkest = static_cast<int>(std::min_element(faces.begin(), faces.end()) - faces.begin());
        return sorted[1] - sorted[0] > 30 ? darkest : -1;
    }
    // Waits until the HUD shows `speed` and keeps showing it for a few
    // frames (a late step would show after the first look).
    bool SpeedSettlesAt(int speed) {
        if (!WaitFor([&] { return SpeedShown() == speed; }, FramesMs(40))) return false;
        WaitFrames(4);
        return SpeedShown() == speed;
    }

    fs::path m_program, m_sim, m_log;
    std::vector<pid_t> m_burners;
};

TEST_F(StarvedFrames, EveryShortPressActsOnceInTheHarbourAndTheBattle) {
    // The second harbour, made headless: the first battle fought to its end,
    // then the damage the repairs below need, whatever the battle did. The
    // seed's battle leaves the computer a ship fit to sail, so the second
    // battle is fought, not over as it begins.
    const std::string made = Sim("savegame demo_scenario.scnrxml --at harbour2 --seed 7 --save starved --damage "
                                 "'Blue Cruiser 1=35,Blue Cruiser 2=45,Blue Ram=50'",
                                 "made.txt");
    const std::string human = "Blue Squadron";
    const SaveState before = ParseState(made, human);
    ASSERT_GT(before.money, 0) << made;
    ASSERT_FALSE(before.shipOrder.empty()) << made;
    // The first two ships of the fleet's list get ten clicks on "Repair 1 %"
    // and five on "Repair 5 %" (the second one can sail again then): every
    // ship must have the damage to take them.
    double least = 100.0, total = 0.0;
    for (const auto& [own, d] : before.damage) {
        least = std::min(least, d);
        total += d;
    }
    ASSERT_GT(least, 25.5) << "an own ship took too little damage in the first battle\n" << made;
    fs::copy_file(m_sim / "Saves" / "starved.v3savebin", m_program / "Saves" / "starved.v3savebin");

    // Loaded from the main menu at the ordinary frame rate.
    Launch(m_program, "seabattle", {});
    ASSERT_TRUE(WaitForWindow([&] { return LogHas("Start Main Loop"); }, 1024, 768)) << Log();
    Rgb menu;
    ASSERT_TRUE(WaitFor([&] {
        const Rgb seen = menu;
        menu = At(kMenuPanel);
        WaitFrames(1);
        return menu.Valid() && menu.Sum() > 0 && menu.Near(seen, 0);
    }));
    auto menuShown = [&] { return At(kMenuPanel).Near(menu, 8); };
    auto loadScreen = [&] { return StripAt(kSavesStrip); };
    auto check = [&] { return StripAt(kCheckStrip); };
    ASSERT_TRUE(ClickUntil(kMenuLoad.x, kMenuLoad.y, loadScreen, 3, FramesMs(20), menuShown)) << Log();
    ASSERT_TRUE(ClickUntil(kSaveOrLoad.x, kSaveOrLoad.y, check, 3, FramesMs(20), [&] { return !check(); }))
        << Log();
    ASSERT_TRUE(ClickUntil(kCheckOk.x, kCheckOk.y, [&] { return LogHas("ScenarioLoad( 0 ) : starved"); }, 3,
                           FramesMs(20), check))
        << Log();
    ASSERT_TRUE(WaitFor([&] { return LogHas("CVR3GAMEManager::ScenarioLoad( 1 ) : OK"); }, FramesMs(240))) << Log();
    ASSERT_TRUE(WaitFor([&] { return LightAt(kShopCard) && LightAt(OwnShipCard(1)); }, FramesMs(240))) << Log();

    // From here on, frames of a starved machine.
    ASSERT_NO_FATAL_FAILURE(Starve());
    WaitFrames(2);
    // A ship chosen in the fleet's list, then clicks on a repair button a
    // second apart, the pointer resting on it.
    const auto repair = [&](int ship, int button, int clicks) {
        HandClick(OwnShipCard(ship));
        WaitFrames(3);
        MovePointer(kRepair[button].x, kRepair[button].y);
        for (int click = 0; click < clicks; ++click) {
            HandClickHere();
            SleepMs(900);
        }
        WaitFrames(3);
    };
    repair(0, 0, 10);
    repair(1, 1, 5);
    EXPECT_FALSE(Picture("harbour_repaired").empty());

    // The columns: one click on column 1's Add puts one ship there.
    auto harbour = [&] { return LightAt(kShopCard); };
    ASSERT_TRUE(HandClickUntil(kNext, [&] { return !harbour(); }, harbour)) << Log();
    WaitFrames(3);
    ASSERT_FALSE(LightAt(kColumn1Card[0]));
    HandClick(kAdd1);
    ASSERT_TRUE(WaitFor([&] { return LightAt(kColumn1Card[0]); }, FramesMs(40))) << Log();
    WaitFrames(4);
    EXPECT_FALSE(LightAt(kColumn1Card[1])) << "one click on Add put a second ship into the column";
    EXPECT_FALSE(Picture("columns").empty());

    // To battle and OK: the battle begins with its save.
    auto asked = [&] { return StripAt(kAskStrip); };
    ASSERT_TRUE(HandClickUntil(kNext, asked, [&] { return !asked(); })) << Log();
    ASSERT_TRUE(HandClickUntil(kAskOk, [&] { return LogHas("ScenarioFromHarbourToBattle() : OK"); }, asked))
        << Log();
    ASSERT_TRUE(WaitFor([&] { return LogHas("ScenarioSave() : autosave_battle_begin"); }, FramesMs(240))) << Log();
    ASSERT_TRUE(WaitFor([&] { return SpeedShown() >= 0; }, FramesMs(120))) << Log();
    WaitFrames(4);
    EXPECT_FALSE(Picture("battle").empty());

    // Down to full astern (presses past it change nothing), then four Up
    // presses: stop. Presses 0.7 s apart, each about 80 ms.
    const auto presses = [&](KeySym key, int n) {
        for (int i = 0; i < n; ++i) {
            HandKey(key);
            SleepMs(620);
        }
    };
    presses(XK_Down, 6);
    EXPECT_TRUE(SpeedSettlesAt(0)) << "shows " << SpeedShown();
    presses(XK_Up, 4);
    EXPECT_TRUE(SpeedSettlesAt(4)) << "shows " << SpeedShown();
    EXPECT_FALSE(Picture("battle_stop").empty());
    // The same while the battle is paused.
    HandClick(kTimePause);
    WaitFrames(4);
    presses(XK_Down, 4);
    EXPECT_TRUE(SpeedSettlesAt(0)) << "paused, shows " << SpeedShown();
    presses(XK_Up, 4);
    EXPECT_TRUE(SpeedSettlesAt(4)) << "paused, shows " << SpeedShown();
    EXPECT_FALSE(Picture("battle_paused_stop").empty());
    StopBurners();

    // What the clicks did, from the save written as the battle began.
    fs::copy_file(m_program / "Saves" / "autosave_battle_begin.v3savebin", m_sim / "Saves" / "after.v3savebin",
                  fs::copy_options::overwrite_existing);
    const std::string loaded = Sim("loadgame after", "loaded.txt");
    const SaveState after = ParseState(loaded, human);
    ASSERT_GT(after.money, 0) << loaded;
    double totalAfter = 0.0;
    for (const auto& [own, d] : before.damage) {
        ASSERT_EQ(after.damage.count(own), 1u) << own << "\n" << loaded;
        totalAfter += after.damage.at(own);
    }
    // 10 x 1 % and 5 x 5 %, at 5 times the price of 1 % for 5 %.
    EXPECT_NEAR(total - totalAfter, 35.0, 0.01);
    const long charged = before.money - after.money;
    EXPECT_GT(charged, 0);
    EXPECT_EQ(charged % 35, 0) << charged;
    int inColumn = 0;
    for (const std::string& own : before.shipOrder) inColumn += (after.column1 + " ").find(" " + own + " ") != std::string::npos;
    EXPECT_EQ(inColumn, 1) << "column 1:" << after.column1;
}

} // namespace
