#include "HarbourDamage.h"

#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayer.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayerDirectorHuman.h"

#include <cstdlib>
#include <vector>

namespace BattleSim {

namespace {

using namespace SeaBattle;
using Human = CVR3GAMEHarbourMapPlayerDirectorHuman;

// "SHIP=PERCENT": the ship's damage as a battle would have left it.
bool DamageOne(Human& h, const std::string& spec, std::string& error) {
    const size_t eq = spec.rfind('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--damage wants SHIP=PERCENT";
        return false;
    }
    const std::string name = spec.substr(0, eq);
    char* end = nullptr;
    const double percent = std::strtod(spec.c_str() + eq + 1, &end);
    if (!end || *end || !(percent > 0.0) || percent > 100.0) {
        error = "--damage: the percent is a number above 0 and at most 100";
        return false;
    }
    for (CVR3GAMEBattleMapShip* s : h.m_pPlayer ? h.m_pPlayer->m_stdvHarbourShips : std::vector<CVR3GAMEBattleMapShip*>()) {
        if (!s || s->m_strName != name || !s->m_pBattleShip) continue;
        CVR3GAMEBattleSystemShip& d = *s->m_pBattleShip;
        d.DamagePercent = static_cast<float>(percent);
        d.TotalDamage = d.TotalDurability * static_cast<float>(percent) / 100.0f;
        // Spread over the parts by their durability, as shells spread it: a
        // ship whose damage sat in one part would be too badly damaged to
        // fight at any percent.
        for (auto* part : d.Parts)
            if (part) part->DamageTaken = part->Durability * static_cast<float>(percent) / 100.0f;
        // The panel shows what the harbour step begins with.
        for (size_t i = 0; i < h.m_stdvOwnShips.size(); ++i)
            if (h.m_stdvOwnShips[i] == s && h.m_iSelectedOwn == static_cast<int32_t>(i)) h.SelectOwnShip(h.m_iSelectedOwn);
        return true;
    }
    error = "--damage: no own ship " + name;
    return false;
}

} // namespace

// "SHIP=PERCENT[,SHIP=PERCENT...]".
bool DamageHarbourShips(Human& h, const std::string& spec, std::string& error) {
    size_t at = 0;
    while (at <= spec.size()) {
        size_t comma = spec.find(',', at);
        if (comma == std::string::npos) comma = spec.size();
        if (!DamageOne(h, spec.substr(at, comma - at), error)) return false;
        at = comma + 1;
    }
    return true;
}

} // namespace BattleSim
