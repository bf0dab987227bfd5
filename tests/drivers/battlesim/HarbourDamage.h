// Damage put on a human's ships in a harbour, as a battle would have left
// them: for the drivers' harbour runs and the saves made for the X tests,
// which must not hang on what a fought battle happened to do.
#pragma once

#include <string>

namespace SeaBattle {
class CVR3GAMEHarbourMapPlayerDirectorHuman;
}

namespace BattleSim {

// "SHIP=PERCENT[,SHIP=PERCENT...]": each named own harbour ship's damage set
// to the percent (above 0, at most 100). False with `error` set for a bad
// spec or a ship the human does not have.
bool DamageHarbourShips(SeaBattle::CVR3GAMEHarbourMapPlayerDirectorHuman& h, const std::string& spec,
                        std::string& error);

} // namespace BattleSim
