#pragma once
// Where the seabattle demo's screens put their controls in a 1024 x 768
// window (from the screens' files), and what the X tests see there.
#include "common/X11Program.h"

namespace SeabattleWindow {

using VornaTest::Rgb;

struct Place {
    int x, y;
};
constexpr Place kStart = {16 + 128, 384 - 210 + 96};       // main menu (at the left edge): Start
constexpr Place kMenuPanel = {16 + 14, 384 - 210 + 360};   // main menu: its panel, where no later screen has one
constexpr Place kBuy = {1024 - 318 + 254, 8 + 356};          // harbour panel: Buy
constexpr Place kAskOk = {512 - 180 + 100, 384 - 70 + 110};  // any question box: OK
constexpr Place kAskStrip = {512 - 180 + 20, 384 - 70 + 7};  // any question box: its top strip
constexpr Place kPauseStrip = {512 - 140 + 20, 384 - 115 + 11}; // pause menu: its top strip
constexpr Place kSavesStrip = {512 - 300 + 20, 384 - 220 + 22}; // save / load screen: its top strip
constexpr Place kCheckStrip = {512 - 150 + 20, 384 - 60 + 6};   // save / load screen's question: its top strip
constexpr Place kNext = {8 + 323, 8 + 24};                   // both menus: Columns / To battle
constexpr Place kShopCard = {8 + 14 + 40, 64 + 32 + 20};     // harbour: the shop's first card
// harbour: the fleet list's forward button, shown once a fourth own ship
// leaves the list's three places
constexpr Place kFleetForward = {8 + 437, 768 - 120 + 66};
constexpr Place kAdd[2] = {{152 + 464, 176 + 42}, {152 + 464, 176 + 138}}; // columns: Add of 1 and 2
constexpr Place kBattleMenu = {512 + 76 + 48, 8 + 20};      // battle: the Menu button
constexpr Place kTimeDouble = {8 + 123, 8 + 21};            // battle: the time speed's x2
constexpr Place kPauseSave = {512 - 140 + 140, 384 - 115 + 130}; // pause menu: Save
constexpr Place kPauseLeave = {512 - 140 + 140, 384 - 115 + 174}; // pause menu: Main menu
constexpr Place kSaveName = {512 - 300 + 170, 384 - 220 + 354};  // save screen: the name box
constexpr Place kSaveOrLoad = {512 - 300 + 190, 384 - 220 + 406}; // save / load screen: Save / Load
constexpr Place kCheckOk = {512 - 150 + 80, 384 - 60 + 88};      // save / load screen's question: OK
constexpr Place kMenuLoad = {16 + 128, 384 - 210 + 228};         // main menu: Load
constexpr Place kMenuQuit = {16 + 128, 384 - 210 + 376};         // main menu: Quit
constexpr Place kMenuOptions = {16 + 128, 384 - 210 + 140};      // main menu: Options
constexpr Place kMenuControls = {16 + 128, 384 - 210 + 184};     // main menu: Controls
constexpr Place kInfoCheck = {16 + 180, 384 - 210 + 272};        // main menu: the Info box
constexpr Place kInfoTick = {16 + 132 + 9, 384 - 210 + 256 + 14}; // main menu: the Info box's tick
constexpr Place kInfoNoteEdge = {284 + 492, 384 + 158 + 65};     // main menu: the Info note's right edge
constexpr Place kOptionsBack = {512 - 260 + 260, 384 - 150 + 264}; // options: Back
constexpr Place kControlsBack = {512 - 360 + 360, 384 - 292 + 558}; // controls: Back
constexpr Place kAway = {700, 60}; // main menu: where no control lies
// harbour: Menu; the harbour's menu stands where the pause menu does, its
// Save where the pause menu's is
constexpr Place kHarbourMenu = {8 + 68, 8 + 24};
// Column cards, probed in the sky of their picture, light above every demo
// hull (a ram's low dark hull fills the middle of its picture).
constexpr Place kColumnCard[3] = {{152 + 16 + 10, 176 + 54 + 5},       // column 1, first card
                                  {152 + 16 + 10, 176 + 150 + 5},      // column 2, first card
                                  {152 + 16 + 132 + 10, 176 + 54 + 5}}; // column 1, second card

// The dark strip along the top of a dialog's panel (its texture's colour),
// from 2 % to 10 % of the panel's height (probed at 5 %).
constexpr Rgb kStrip = {27, 37, 52};
// A ship card's face is light; the panels and the sea are dark.
inline bool Light(const Rgb& c) { return c.Valid() && c.Sum() > 3 * 170; }

} // namespace SeabattleWindow
