// The demo campaign as it ships, played in a real X window through the X
// server's test extension with a player's ordinary orders: the menu's
// campaign, the first map "The Strait"; every turn each column is chosen by
// its icon and sent full ahead (the rudder amidships in the first turn, a
// little to starboard after it, which brings the columns towards the
// enemy), an attack order once a gun group can bear on a marked target
// (each target is tried with each such group: one out of the group's arc or
// behind the rock refuses the order; when all do, the columns sail on), and
// End turn, after which the computer's phase plays and the next turn
// begins. A numbered picture of the window is kept at every turn and at the
// attack in the test's folder (printed as the test runs); each step waits
// on what the program shows (its dialogs, flags and buttons at the places
// the screen files give) or logs.
#include "campaign/x11/CampaignMapWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using VornaTest::FramesMs;
using VornaTest::Rgb;
using VornaTest::ScreenBox;

namespace {

using VornaTest::FlagGreen;
using VornaTest::FlagPink;
using VornaTest::HintRed;
using VornaTest::RingRed;
using VornaTest::StraitSky;

// A gun group's button is tinted over its dark face: bright green (no blue
// at all) when the group can fire at a marked target, green (with some
// blue) when it has no target, pink once it has fired this turn.
bool GunReady(const Rgb& c) { return c.b < 20 && c.g > 60 && c.g > 2 * c.r; }
bool GunFired(const Rgb& c) { return c.r > 35 && c.r > 2 * c.g && c.r > c.b; }

// The first map's columns, by the icon of their leaders: the monitors
// (Aurora, Boreas, Cygnet) and the corvettes (Dauntless to Gannet).
constexpr int kLeaders[] = {0, 3};
// The first map's ships in the order of their icons: the log and the map's
// notices name a ship, the player finds its icon.
constexpr const char* kShips[] = {"Aurora", "Boreas", "Cygnet", "Dauntless", "Eider", "Falcon", "Gannet"};
int ShipIcon(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kShips)); ++i)
        if (name == kShips[i]) return i;
    return -1;
}
// The rudder of the later turns, in percent of its slider (50: amidships).
constexpr double kRudder = 58.0;

class CampaignStrait : public VornaTest::CampaignMapWindowTest {
protected:
    void SetUp() override {
        CampaignMapWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pMenu = std::make_unique<VornaTest::ScreenPlaces>(Screen("menu.xml"));
        m_pScenario = std::make_unique<VornaTest::ScreenPlaces>(Screen("scenario.xml"));
        ASSERT_TRUE(m_pMenu->Loaded() && m_pScenario->Loaded());
        // The menu's scenario module names the dialog whose first button
        // starts the campaign, and the campaign it starts.
        const std::string menu = VornaTest::ReadText(ScreenFolder() / "menu.xml");
        ASSERT_NE(menu.find("<File>demo_campaign.xml</File>"), std::string::npos) << "the menu starts another campaign";
        const std::size_t dialog = menu.find("<Dialog>", menu.find("<Scenario>"));
        ASSERT_NE(dialog, std::string::npos);
        m_strStartDialog = menu.substr(dialog + 8, menu.find("</Dialog>", dialog) - dialog - 8);
        std::printf("pictures in %s\n", m_dir.c_str());
        std::fflush(stdout);
    }

    // The brightness of a box, summed over its pixels.
    long Brightness(const ScreenBox& b) const {
        long sum = 0;
        CountPixels(b.left, b.top, b.Width(), b.Height(), [&](const Rgb& c) {
            sum += c.Sum();
            return false;
        });
        return sum;
    }
    // A slider's track, between its two arrow buttons (as wide as the bar
    // is high).
    static ScreenBox Track(const ScreenBox& bar) {
        return {bar.left + bar.Height(), bar.top, bar.right - bar.Height(), bar.bottom};
    }
    // A slider's thumb (bright pixels) near the given percent of its track.
    bool ThumbAt(const ScreenBox& bar, double percent) const {
        const ScreenBox track = Track(bar);
        const int left = std::max(track.left, track.XAt(percent - 6));
        const int right = std::min(track.right, track.XAt(percent + 6));
        return CountPixels(left, bar.top, right - left, bar.Height(), [](const Rgb& c) { return c.Sum() > 400; }) > 10;
    }
    // The window's points in the box for which `test` holds.
    std::vector<std::pair<int, int>> Points(const ScreenBox& b, bool (*test)(const Rgb&)) const {
        std::vector<std::pair<int, int>> out;
        XImage* image = XGetImage(m_display, m_window, b.left, b.top, static_cast<unsigned>(b.Width()),
                                  static_cast<unsigned>(b.Height()), AllPlanes, ZPixmap);
        if (!image) return out;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const Rgb c{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                            static_cast<int>(p & 0xFF)};
                if (test(c)) out.emplace_back(b.left + x, b.top + y);
            }
        XDestroyImage(image);
        return out;
    }
    // The sea view: left of the ship's panels, above the movement dialog.
    ScreenBox View() const { return {0, 40, Dialog("ShipGuns").left, Dialog("Movement").top}; }
    // The hint under the pointer at (x, y) names an enemy: red letters.
    bool EnemyHinted(int x, int y) const {
        const ScreenBox hint = Dialog("UnitDescription");
        return CountPixels(x, y + 32, hint.Width(), hint.Height() / 2,
                           [](const Rgb& c) { return HintRed(c); }) > 10;
    }
    // The letters of the hint's second line (the unit's condition).
    int HintConditionLetters(int x, int y) const {
        const ScreenBox hint = Dialog("UnitDescription");
        return CountPixels(x, y + 32 + hint.Height() / 2, hint.Width(), hint.Height() / 2,
                           [](const Rgb& c) { return c.Sum() > 300 && (c.g > 150 || c.r > 200); });
    }
    // The sea view less a margin: a ring cut by the view's edge (under a
    // panel) cannot be pointed at.
    ScreenBox InnerView() const {
        const ScreenBox v = View();
        return {v.left + 30, v.top + 30, v.right - 30, v.bottom - 30};
    }
    // The red rings in the box, each as the box around its points, nearest
    // the view's middle first. A ring's points are those joined through
    // red points at most 10 pixels apart (a hull or its smoke may hide part
    // of it); two ships of a column, far from the camera, lie farther apart
    // than that. Specks of a few points are no ring.
    std::vector<ScreenBox> Rings(const ScreenBox& in) const {
        constexpr int kGap = 10;
        const std::vector<std::pair<int, int>> red = Points(in, RingRed);
        const int w = in.Width(), h = in.Height();
        std::vector<int> at(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), -1);
        for (std::size_t i = 0; i < red.size(); ++i)
            at[static_cast<std::size_t>((red[i].second - in.top) * w + (red[i].first - in.left))] = static_cast<int>(i);
        std::vector<bool> joined(red.size(), false);
        std::vector<ScreenBox> rings;
        for (std::size_t first = 0; first < red.size(); ++first) {
            if (joined[first]) continue;
            joined[first] = true;
            std::vector<std::size_t> open{first};
            ScreenBox ring{red[first].first, red[first].second, red[first].first, red[first].second};
            int points = 0;
            while (!open.empty()) {
                const auto [x, y] = red[open.back()];
                open.pop_back();
                ++points;
                ring.left = std::min(ring.left, x), ring.right = std::max(ring.right, x);
                ring.top = std::min(ring.top, y), ring.bottom = std::max(ring.bottom, y);
                for (int ny = std::max(y - kGap, in.top); ny <= std::min(y + kGap, in.bottom - 1); ++ny)
                    for (int nx = std::max(x - kGap, in.left); nx <= std::min(x + kGap, in.right - 1); ++nx) {
                        const int j = at[static_cast<std::size_t>((ny - in.top) * w + (nx - in.left))];
                        if (j >= 0 && !joined[static_cast<std::size_t>(j)]) {
                            joined[static_cast<std::size_t>(j)] = true;
                            open.push_back(static_cast<std::size_t>(j));
                        }
                    }
            }
            if (points >= 8) rings.push_back(ring);
        }
        const ScreenBox v = View();
        auto away = [&](const ScreenBox& r) { return std::abs(r.X() - v.X()) + std::abs(r.Y() - v.Y()); };
        std::stable_sort(rings.begin(), rings.end(),
                         [&](const ScreenBox& a, const ScreenBox& b) { return away(a) < away(b); });
        return rings;
    }
    // A marked target: where the pointer brings up its hint, and the
    // letters of the condition the hint gives before any shot.
    struct Target {
        int x = 0, y = 0, letters = 0;
    };
    // The marked targets, found as a player finds them: the pointer rests on
    // points inside each red ring of the view until the hint under it names
    // an enemy.
    std::vector<Target> FindTargets() {
        // The camera stands close to the active ship: the wheel over the
        // sea draws it back until a red ring is in the view; when none is
        // (the enemy lies beside the view, or under the panels), the numpad
        // pans the camera right, ahead, left and back, each held until a
        // ring comes into the view; last the wheel brings the camera nearer.
        const ScreenBox view = View();
        auto ringInView = [&] { return !Rings(InnerView()).empty(); };
        MovePointer(view.X(), view.Y());
        for (int notch = 0; notch < 12 && !ringInView(); ++notch) Wheel(5);
        for (KeySym pan : {XK_KP_6, XK_KP_8, XK_KP_4, XK_KP_4, XK_KP_2, XK_KP_2})
            if (!ringInView()) HoldKey(pan, ringInView, 2500);
        for (int notch = 0; notch < 18 && !ringInView(); ++notch) Wheel(4);
        // A ring at the view's edge is partly under a panel, and the middle
        // of what shows of it is not over its ship: the camera is panned
        // until the ring nearest the middle lies in the view's middle half,
        // across and then up and down.
        const ScreenBox middle{view.XAt(25), view.YAt(25), view.XAt(75), view.YAt(75)};
        for (int across = 1; across >= 0; --across) {
            const std::vector<ScreenBox> rings = Rings(InnerView());
            if (rings.empty()) break;
            const ScreenBox& r = rings.front();
            const int at = across ? r.X() : r.Y();
            const int low = across ? middle.left : middle.top, high = across ? middle.right : middle.bottom;
            if (at >= low && at <= high) continue;
            const KeySym pan = across ? (at > high ? XK_KP_6 : XK_KP_4) : (at > high ? XK_KP_2 : XK_KP_8);
            HoldKey(pan, [&] {
                const std::vector<ScreenBox> now = Rings(InnerView());
                if (now.empty()) return true;
                const int c = across ? now.front().X() : now.front().Y();
                return c >= low && c <= high;
            }, 2500);
        }
        Step("target_in_view");
        // Each ring in turn, nearest the middle first: the pointer rests on
        // its middle, then a little above it (where the ship stands) and to
        // its sides.
        auto hinted = [&](const ScreenBox& r, Target& target) {
            for (int dy : {0, -10, -20, 10, -30})
                for (int dx : {0, -10, 10}) {
                    const int x = r.X() + dx, y = r.Y() + dy;
                    MovePointer(x, y);
                    if (EnemyHinted(x, y)) {
                        target = {x, y, HintConditionLetters(x, y)};
                        return true;
                    }
                }
            return false;
        };
        std::vector<Target> targets;
        for (const ScreenBox& r : Rings(InnerView()))
            if (Target target; hinted(r, target)) targets.push_back(target);
        return targets;
    }
    // The colour of gun group g's button.
    Rgb Gun(int g) const {
        const ScreenBox b = Control("ShipGuns", 0, g);
        return Pixel(b.left + 6, b.Y());
    }

    // Makes player unit i active by its icon (the log names it).
    void Choose(int unit) {
        if (unit == m_iActive) return;
        const std::string line = "CDX9KelGameMap::SetActivePlayerObject : " + std::to_string(unit) + "\n";
        const std::size_t from = LogSize();
        const ScreenBox icon = Icon(unit);
        ASSERT_TRUE(ClickUntil(icon.X(), icon.Y(), [&] { return LogHas(line, from); })) << Report();
        ASSERT_TRUE(WaitForLog("CDX9KelGameMap::SetActivePlayerObject : OK", FramesMs(20), from)) << Report();
        m_iActive = unit;
    }

    // The active column full ahead with the rudder at `rudder` percent
    // (amidships by the Centre button), then Go; waits until it has sailed
    // its turn (the flag over its leader's icon turns pink), or a ship of it
    // has run aground or rammed.
    void Sail(int unit, double rudder, const std::string& picture) {
        ASSERT_NO_FATAL_FAILURE(Choose(unit));
        ASSERT_TRUE(FlagGreen(Flag(unit))) << "the column has already sailed";
        const ScreenBox speed = Control("Movement", 2);
        const ScreenBox rudderBar = Control("Movement", 0);
        Click(Track(speed).right - 2, speed.Y());
        ASSERT_TRUE(WaitFor([&] { return ThumbAt(speed, 97); })) << "the speed slider did not come to full ahead";
        if (rudder == 50.0) {
            const ScreenBox centre = Control("Movement", 6);
            ASSERT_TRUE(ClickUntil(centre.X(), centre.Y(), [&] { return ThumbAt(rudderBar, 50); }, 4, FramesMs(20),
                                   [&] { return !ThumbAt(rudderBar, 50); }))
                << "the rudder did not come amidships";
        } else {
            Click(Track(rudderBar).XAt(rudder), rudderBar.Y());
            ASSERT_TRUE(WaitFor([&] { return ThumbAt(rudderBar, rudder); })) << "the rudder did not come over";
        }
        // Go: the column sails, and while it does the detach button is
        // disabled (dimmed). Go and Stop share their place: Go is pressed
        // again only while the detach button shows no move. The go button's
        // help comes up beside a pointer that rests on it and, at the
        // window's foot, stands above the pointer's row: the detach button
        // is looked at below that row.
        const ScreenBox go = Control("Movement", 3);
        const ScreenBox button = Control("Movement", 5);
        const ScreenBox detach{button.left, go.Y() + 2, button.right, button.bottom};
        const long resting = Brightness(detach);
        auto sailing = [&] { return Brightness(detach) < resting * 9 / 10 || FlagPink(Flag(unit)); };
        const std::size_t from = LogSize();
        // After a ram the two ships are pushed apart before anything sails
        // again: Go is refused meanwhile ("Ships are still in contact"), and
        // the player presses it again until the column sails.
        ASSERT_TRUE(ClickUntil(go.X(), go.Y(), sailing, 16, FramesMs(20), [&] { return !sailing(); })) << Report();
        // The map chooses the active unit again when an earlier ram's push
        // ends, before this Go was taken: only a choice after it tells of
        // this move's end.
        const std::size_t sailed = LogSize();
        Step(picture);
        // The move ends with the turn sailed, or with a ship aground (the
        // later turns' rudder can take a column onto the strait's shore: the
        // ship is stranded and leaves its column, whose other ships can sail
        // on this turn), or with a ram: a ship of the column ran into
        // another ship, of the enemy or its own side (on a loaded machine
        // the monitors came up against Eider in turn 4). A ram stops all
        // movement, takes the rammer out of its column with its turn used
        // and splits the column it rammed; once the two are parted the map
        // chooses the active unit again, which the log tells.
        const std::string aground = "Collision with ground : ";
        const std::string reselected = "CDX9KelGameMap::SetActivePlayerObject : ";
        ASSERT_TRUE(WaitFor([&] { return FlagPink(Flag(unit)) || LogHas(aground, from) || LogHas(reselected, sailed); },
                            FramesMs(600)))
            << Report();
        if (!FlagPink(Flag(unit)) && !LogHas(aground, from)) {
            const std::string log = Log();
            const std::size_t ram = log.find("Ramm attack : ", from);
            std::printf("move ended by a contact%s%s\n", ram == std::string::npos ? "" : ": ",
                        ram == std::string::npos ? "" : log.substr(ram, log.find('\n', ram) - ram).c_str());
            std::fflush(stdout);
        }
        if (LogHas(aground, from)) {
            // The map makes the stranded ship the active one.
            m_iActive = -1;
            const std::string log = Log();
            const std::size_t at = log.find(aground, from) + aground.size();
            std::printf("aground: %s\n", log.substr(at, log.find('\n', at) - at).c_str());
            std::fflush(stdout);
        }
    }
    // Whether the ship has run aground since the map began (stranded for
    // good: its icon's flag is no longer green).
    bool Aground(int unit) const { return LogHas("Collision with ground : " + std::string(kShips[unit]) + "\n"); }

    // End turn, pressed until the computer's phase begins. While a column
    // can still sail the map refuses, names its leader on its notice and in
    // the log, and the player sails that column first. Whether the phase
    // began.
    bool EndTurn(const std::string& t) {
        const ScreenBox endTurn = Control("MapControl", 1);
        const std::string refused = "End turn refused : ";
        // Up to six columns sailed at the map's word, and up to 30 waits
        // for a column still under way (its move ends by itself).
        for (int sails = 0, waits = 0; sails < 6 && waits < 30;) {
            const std::size_t from = LogSize();
            if (!ClickUntil(endTurn.X(), endTurn.Y(),
                            [&] { return LogHas("AI start proc", from) || LogHas(refused, from); }))
                return false;
            if (LogHas("AI start proc", from)) return true;
            const std::string log = Log();
            const std::size_t at = log.find(refused, from) + refused.size();
            const std::string why = log.substr(at, log.find('\n', at) - at);
            std::printf("%s: end turn refused: %s\n", t.c_str(), why.c_str());
            std::fflush(stdout);
            const int unit = ShipIcon(why.substr(0, why.find(" can still sail")));
            if (unit < 0) {
                ++waits;
                WaitFrames(20);
                continue;
            }
            ++sails;
            Sail(unit, kRudder, t + "_unit" + std::to_string(unit) + "_sailing");
            if (HasFatalFailure()) return false;
            TryAttack(t);
            if (HasFatalFailure()) return false;
        }
        return false;
    }

    // The log line of a taken attack order.
    static constexpr const char* kOrder = "CDX9KelBattleSystem::BeginBombardment : ";
    // An attack order: a gun group whose button says it can fire at a
    // marked target is chosen and the target clicked; the log names the
    // order. A group may bear on one enemy and not on another (its hint then
    // tells "Outside the arc", or "Line of fire blocked" behind a rock): the
    // player tries each target, then the next group. The group's guns fire
    // (its button turns pink once the bombardment is over) and the target's
    // hint shows its damage. Whether an order was taken and the group fired;
    // when none was, the player sails on.
    bool Attack(const std::string& t) {
        std::vector<int> groups;
        for (int g = 0; g < 8; ++g)
            if (GunReady(Gun(g))) groups.push_back(g);
        if (groups.empty()) return false;
        const std::vector<Target> targets = FindTargets();
        if (targets.empty()) {
            Step(t + "_no_target_found");
            std::printf("%s: a gun group could bear, but no marked target was found in the view\n", t.c_str());
            std::fflush(stdout);
            return false;
        }
        Step(t + "_target_marked");
        const std::size_t from = LogSize();
        for (int group : groups)
            for (const Target& target : targets) {
                const ScreenBox gun = Control("ShipGuns", 0, group);
                const Rgb free = Pixel(gun.left + 6, gun.Y());
                auto selected = [&] { return !Pixel(gun.left + 6, gun.Y()).Near(free, 12); };
                bool ordered = false;
                for (int attempt = 0; attempt < 2 && !ordered; ++attempt) {
                    if (!selected()) PressUntilChanged(gun.X(), gun.Y(), gun.left + 6, gun.Y());
                    MovePointer(target.x, target.y);
                    ordered = Press(target.x, target.y, [&] { return LogHas(kOrder, from); }) ||
                              WaitForLog(kOrder, FramesMs(10), from);
                }
                if (ordered) return Fired(group, target, t, from);
                Step(t + "_group" + std::to_string(group) + "_refused");
                // The group is let go again, as a player does.
                if (selected()) PressUntilChanged(gun.X(), gun.Y(), gun.left + 6, gun.Y());
            }
        std::printf("%s: %zu gun groups could bear, but none took an order at the %zu targets found\n", t.c_str(),
                    groups.size(), targets.size());
        std::fflush(stdout);
        return false;
    }
    // After a ship or column has sailed: until a group has fired, the player
    // attacks when a gun group of the active ship can bear on a marked
    // target.
    void TryAttack(const std::string& t) {
        if (!m_bAttacked) m_bAttacked = Attack(t);
    }
    // After the order: whether the group fired, and what the target's hint
    // shows then.
    bool Fired(int group, const Target& target, const std::string& t, std::size_t from) {
        Step(t + "_attack");
        // A bombardment whose target no gun of the group can hit from here
        // ends without a shot: the player tries again at a later bearing.
        if (!WaitFor([&] { return GunFired(Gun(group)); }, FramesMs(240))) {
            Step(t + "_no_shot");
            std::printf("attack: the gun group fired no shot at this bearing\n");
            std::fflush(stdout);
            return false;
        }
        Step(t + "_fired");
        MovePointer(target.x, target.y);
        int damaged = 0;
        WaitFor([&] { return (damaged = HintConditionLetters(target.x, target.y)) > target.letters; }, FramesMs(8));
        Step(t + "_target_after_fire");
        std::printf("attack: %s", Log().substr(Log().find(kOrder, from)).substr(0, 200).c_str());
        // Whether a shell hit is the dice's (the hint tells the chance, a
        // few percent at long range): a hit shows as a longer condition
        // text than "Not damaged"; the pictures show which it was.
        std::printf("\ntarget condition letters before %d after %d (%s)\n", target.letters, damaged,
                    damaged > target.letters ? "damage shown" : "no hit");
        std::fflush(stdout);
        return true;
    }

    std::unique_ptr<VornaTest::ScreenPlaces> m_pMenu, m_pScenario;
    std::string m_strStartDialog;
    int m_iActive = 0;
    // Whether a gun group has fired at the enemy.
    bool m_bAttacked = false;
};

TEST_F(CampaignStrait, ThreeTurnsWithOrdinaryOrdersAnAttackAndTheComputersPhases) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartCampaign()) << Report();
    ASSERT_TRUE(FromTheLogoToTheMenu()) << Report();

    // The menu's campaign: the strait's loading picture, its Start.
    const ScreenBox start = m_pMenu->Control(m_strStartDialog, 0);
    ASSERT_TRUE(ClickUntil(start.X(), start.Y(), [&] { return StraitSky(Pixel(100, 40)); })) << Report();
    const ScreenBox loadingStart = m_pScenario->Control("Loading", 0);
    ASSERT_TRUE(WaitFor([&] { return !StraitSky(Pixel(loadingStart.X(), loadingStart.top + 3)); }));
    ASSERT_TRUE(LoadTheMapByItsStart(loadingStart, "demo_strait.map")) << Report();
    Step("strait_turn1");

    int turn = 1;
    for (; turn <= 11 && (turn <= 3 || !m_bAttacked); ++turn) {
        const std::string t = "turn" + std::to_string(turn);
        for (int unit : kLeaders) {
            if (Aground(unit)) continue;
            ASSERT_NO_FATAL_FAILURE(Sail(unit, turn == 1 ? 50.0 : kRudder, t + "_unit" + std::to_string(unit) + "_sailing"));
            TryAttack(t);
            ASSERT_FALSE(HasFatalFailure());
        }
        Step(t + "_sailed");
        // End turn: the computer's phase, then the next turn.
        const std::size_t from = LogSize();
        ASSERT_TRUE(EndTurn(t)) << Report();
        const bool notice = WaitFor([&] { return Shown("AIActionTime") || LogHas("Calculate Round result", from); });
        Step(t + "_computer");
        EXPECT_TRUE(notice);
        ASSERT_TRUE(WaitForLog("------------------- TURN : " + std::to_string(turn + 1), FramesMs(600), from))
            << Report();
        // The next turn's flags: green over the first ship still afloat.
        int afloat = 0;
        while (afloat + 1 < static_cast<int>(std::size(kShips)) && Aground(afloat)) ++afloat;
        ASSERT_TRUE(WaitFor([&] { return !Shown("AIActionTime") && FlagGreen(Flag(afloat)); })) << Report();
        m_iActive = 0;
        std::printf("turn %d done at %.1f s\n", turn,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        std::fflush(stdout);
    }
    EXPECT_TRUE(m_bAttacked);
    EXPECT_EQ(Terminate(), 0);
}

} // namespace
