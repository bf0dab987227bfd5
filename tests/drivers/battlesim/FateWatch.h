// Watches each ship of a battle frame by frame and says what became of it:
// taken out of the fight by its side's behaviour (and why), gone out of the
// battle's borders, or sunk by the damage model (flooded, capsized or
// destroyed), each with the game second and the ship's damage state then.
#pragma once

#include <string>

namespace SeaBattle {
class CVR3GAMEBattleMap;
} // namespace SeaBattle

namespace BattleSim {

// Forgets every ship; a new battle calls it before its first frame.
void ResetFateWatch();
// Looks at the map's ships as they are now; `gameMs` is the battle's time.
// Every change is printed at once, a line each:
// "fate <side> <ship> withdrawn|left_borders|sunk <why> at_s T damage D water W heel H fire F powder P";
// a ship withdrawn while it stood outside the borders already leaves them in
// the same frame: its left_borders line gives why it was withdrawn.
void WatchFates(const SeaBattle::CVR3GAMEBattleMap* map, long long gameMs);
// A line per ship seen: "fate_end <side> <ship> fighting|withdrawn|left_borders|sunk".
std::string FateEndLines();

} // namespace BattleSim
