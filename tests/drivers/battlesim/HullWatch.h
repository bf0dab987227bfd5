// Watches the hulls of each side's ships frame by frame while a battle is
// fought: the least gap between the hulls of two ships of one side (negative
// when they lie inside each other, by how deep) and the least distance,
// centre to centre, between consecutive ships of a column against their
// hull length. A hull is the outline of its collision model seen from above,
// turned and placed as its scene object lies. Sunk ships are left out.
#pragma once

#include <string>

namespace SeaBattle {
class CVR3GAMEBattleMap;
class CVR3GAMEBattleMapShip;
} // namespace SeaBattle

namespace BattleSim {

// Forgets everything watched; a new battle calls it before its first frame.
void ResetHullWatch();
// Looks at the map's ships as they lie now.
void WatchHulls(const SeaBattle::CVR3GAMEBattleMap* map);
// A ship's hull length in world units, -1 without a body or model.
float HullLength(const SeaBattle::CVR3GAMEBattleMapShip* ship);
// What was watched since the last reset, a line per side:
// "hulls <side> least_gap G ships A | B at_ms T column_gap H ships ... at_ms ...
// column_spacing R ships C | D at_ms U": G the least gap between any two
// hulls of the side, H between consecutive ships of a column, R the least
// centre distance of consecutive column ships over the longer of their two
// hulls once they stood that far apart ("none" when nothing was seen).
std::string HullWatchLines();

} // namespace BattleSim
