/*
 * Keeps one record per ship in g_ships, in the order ships are first seen, and each WatchFates
 * call compares a ship's flags with its record. A line is printed only when the fate moves on.
 * Sunk is final, while withdrawn and left_borders can still end in sunk. Records are matched by
 * the ship's address, so ResetFateWatch empties them before a new battle's first frame.
 * FateEndLines then gives the last fate of every ship recorded.
 */
#include "FateWatch.h"

#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace BattleSim {

namespace {

using namespace SeaBattle;

// FIGHTING is where every record starts and SUNK is the one fate never left; the other two are
// only ever moved out of by later frames.
enum Fate { FIGHTING, WITHDRAWN, LEFT_BORDERS, SUNK };

// FIGHTING falls to the default, so any value not listed also prints as "fighting".
const char* FateName(Fate f) {
    switch (f) {
    case WITHDRAWN: return "withdrawn";
    case LEFT_BORDERS: return "left_borders";
    case SUNK: return "sunk";
    default: return "fighting";
    }
}

// `ship` serves both as the key the record is found by and as the source of the damage figures
// printed later; side and name are copied once, when the ship is first seen.
struct Watched {
    const CVR3GAMEBattleMapShip* ship = nullptr;
    std::string side, name;
    Fate fate = FIGHTING;
};

// In the order first seen, so the lines come out the same way every run.
std::vector<Watched> g_ships;

// Why the damage model took the ship, tested as it tests: water first,
// then the heel, then the damage.
const char* DeathCause(const CVR3GAMEBattleSystemShip& d) {
    // The zero guards keep a ship without buoyancy or durability from dividing by zero. A ship at
    // water 96 of buoyancy 100 is "flooded" even if its heel would also pass.
    if (d.TotalBuoyancy > 0.0f && d.TotalWater / d.TotalBuoyancy >= 0.95f) return "flooded";
    if (std::fabs(d.Heel) > 0.524f) return "capsized";
    if (d.TotalDurability > 0.0f && d.TotalDamage / d.TotalDurability >= 0.95f) return "destroyed";
    return "unknown";
}

// Which rule found the ship unfit, in the behaviour's order.
const char* UnfitCause(const CVR3GAMEBattleSystemShip& d) {
    // Figures are percents and the first rule met wins: damage 70 with water 40 gives "damage",
    // not "water".
    if (d.DamagePercent >= 60.0f) return "damage";
    if (d.WaterPercent >= 35.0f) return "water";
    if (std::fabs(d.Heel) >= 0.349f) return "heel";
    if (d.FirePercent >= 60.0f) return "fire";
    if (d.Gunpowder <= 0) return "powder";
    return "unknown";
}

// The damage figures are left off when the ship has no damage model; the line still ends with a
// newline.
void Print(const Watched& w, const char* why, long long gameMs) {
    const CVR3GAMEBattleSystemShip* d = w.ship->m_pBattleShip;
    std::printf("fate %s %s %s %s at_s %.1f", w.side.c_str(), w.name.c_str(), FateName(w.fate), why,
                static_cast<double>(gameMs) / 1000.0);
    if (d)
        std::printf(" damage %.1f water %.1f heel %.3f fire %.1f powder %d", d->DamagePercent, d->WaterPercent,
                    d->Heel, d->FirePercent, d->Gunpowder);
    std::printf("\n");
}

} // namespace

void ResetFateWatch() { g_ships.clear(); }

void WatchFates(const CVR3GAMEBattleMap* map, long long gameMs) {
    if (!map) return;
    for (const CVR3GAMEBattleMapPlayer* p : map->GetPlayers()) {
        if (!p) continue;
        for (const CVR3GAMEBattleMapShip* s : p->m_stdvBattleShips) {
            if (!s) continue;
            Watched* w = nullptr;
            // A linear search by address; the ships of a battle are few.
            for (Watched& candidate : g_ships)
                if (candidate.ship == s) w = &candidate;
            if (!w) {
                // `w` is taken from the vector after the push_back, because growing the vector may
                // move the records it already holds.
                g_ships.push_back({s, p->m_strPlayerName, s->m_strName, FIGHTING});
                w = &g_ships.back();
            }
            // A sunk ship prints once and is never looked at again.
            if (w->fate == SUNK) continue;
            if (s->m_bSunk) {
                w->fate = SUNK;
                Print(*w, s->m_pBattleShip ? DeathCause(*s->m_pBattleShip) : "unknown", gameMs);
            } else if (w->fate == FIGHTING && s->m_bWithdrawn) {
                w->fate = WITHDRAWN;
                Print(*w, s->m_pBattleShip ? UnfitCause(*s->m_pBattleShip) : "unknown", gameMs);
            } else if (w->fate != LEFT_BORDERS && !s->m_bWithdrawn && !s->m_pColumn) {
                // Gone out of the borders; a ship withdrawn when it already
                // stood outside them goes in the frame it is withdrawn.
                const bool atOnce = w->fate == FIGHTING;
                // A ship that reaches this with fate FIGHTING gives why it was found unfit; one
                // already withdrawn in an earlier frame gives "out".
                w->fate = LEFT_BORDERS;
                Print(*w, atOnce ? (s->m_pBattleShip ? UnfitCause(*s->m_pBattleShip) : "unknown") : "out", gameMs);
            }
        }
    }
}

// One line per record, in first-seen order, including ships still fighting.
std::string FateEndLines() {
    std::string out;
    for (const Watched& w : g_ships) out += "fate_end " + w.side + " " + w.name + " " + FateName(w.fate) + "\n";
    return out;
}

} // namespace BattleSim
