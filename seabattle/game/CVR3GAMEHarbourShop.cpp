/*
 * Prices, repair costs and fitness checks for harbour ships, a berth allocator, and builders for
 * the text panels a harbour screen shows. The money helpers turn the displacement text into tons
 * and multiply by the per-ton cost. They return -1 whenever an input is negative or the result
 * would pass HARBOUR_MONEY_MAX, so callers test for a negative result before showing a price. The
 * panel builders fill a shared card of ship facts and blank the price and status keys. They then
 * add prices, enabling buy, sell or repair only where the rules below allow. Berths hand out
 * indices into a list of positions, tracking a ship-to-berth map and a stack of free indices;
 * SetPositions resets both.
 */
#include "seabattle/game/CVR3GAMEHarbourShop.h"

#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"
#include "platform/window/RepeatGate.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace SeaBattle {

namespace {

// Collapses any negative or over-limit amount to -1, the shared "no price" result.
int64_t CheckedPrice(int64_t price) {
    return price < 0 || price > HARBOUR_MONEY_MAX ? -1 : price;
}

} // namespace

// Reads leading digits after optional spaces, tabs and a sign, stopping at the first other
// character, so "12000 t" gives 12000 and "" or "abc" gives 0. Once the running value passes
// HARBOUR_MONEY_MAX it returns one past the limit with the sign applied, which stops value*10 from
// growing further and lets callers reject it.
int64_t HarbourDisplacement(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > HARBOUR_MONEY_MAX) // more tons than any price can hold
            return negative ? -HARBOUR_MONEY_MAX - 1 : HARBOUR_MONEY_MAX + 1;
    }
    return negative ? -value : value;
}

int64_t HarbourPurchasePrice(const CVR3GAMEInformationShip& info) {
    const int64_t displacement = HarbourDisplacement(info.Displacement);
    // The upper bound also catches the one-past-the-limit marker the parser returns for over-long
    // numbers.
    if (displacement < 0 || info.DisplUnitCost < 0 || displacement > HARBOUR_MONEY_MAX)
        return -1;
    return CheckedPrice(displacement * info.DisplUnitCost);
}

int64_t HarbourSaleValue(const CVR3GAMEInformationShip& info, float damagePercent) {
    const int64_t displacement = HarbourDisplacement(info.Displacement);
    if (displacement < 0 || info.DisplUnitCost < 0 || displacement > HARBOUR_MONEY_MAX)
        return -1;
    // A NaN or infinite damage reading counts as full damage, giving a sale value of zero.
    double damage = std::isfinite(damagePercent) ? damagePercent : 100.0;
    damage = std::clamp(damage, 0.0, 100.0);
    // The sale price pays 30% of the per-ton cost, scaled by remaining condition and truncated per
    // ton: a cost of 1000 at 20% damage gives 0.8*300 = 240 per ton, so 5000 tons sells for
    // 1,200,000.
    const auto perTon = static_cast<int64_t>((100.0 - damage) / 100.0 * (info.DisplUnitCost * 0.3));
    return CheckedPrice(perTon * displacement);
}

int64_t HarbourRepairCost(const CVR3GAMEInformationShip& info, int32_t damageDisplacement, int32_t percent) {
    if (info.DisplUnitCost < 0 || damageDisplacement < 0 || percent < 0)
        return -1;
    // Repair charges 80% of the per-ton cost on the damaged tonnage times the percent, divided by
    // 100 in integers: with a cost of 1000, 500 damaged tons and 5 percent, this gives
    // 800*500*5/100 = 20000.
    const auto perTon = static_cast<int64_t>(info.DisplUnitCost * 0.8);
    return CheckedPrice(perTon * damageDisplacement * percent / 100);
}

bool HarbourShipIsSeaworthy(const CVR3GAMEBattleMapShip* ship) {
    if (!ship || !ship->m_pBattleShip)
        return false;
    const CVR3GAMEBattleSystemShip& damage = *ship->m_pBattleShip;
    // Any water taken in, or damage above 30%, makes the ship unseaworthy.
    return damage.WaterPercent <= 0.0f && damage.DamagePercent <= 30.0f;
}

bool HarbourShipIsFitForBattle(const CVR3GAMEBattleMapShip* ship) {
    // Sold ships are excluded even when seaworthy.
    return ship && !ship->m_bSold && HarbourShipIsSeaworthy(ship);
}

void HarbourSortByTypeLevel(std::vector<CVR3GAMEBattleMapShip*>& ships) {
    auto level = [](const CVR3GAMEBattleMapShip* ship) {
        // Ships without type info sort after all others.
        return ship && ship->m_pInfoShip ? ship->m_pInfoShip->ShipTypeLevel : INT32_MIN;
    };
    // Puts the highest type level first; stable_sort keeps the existing order among equal levels.
    std::stable_sort(ships.begin(), ships.end(),
                     [&](const CVR3GAMEBattleMapShip* a, const CVR3GAMEBattleMapShip* b) { return level(a) > level(b); });
}

// Passes the stamp, interval and current any-input state to the platform repeat gate, whose answer
// decides whether this click counts.
bool CVR3GAMEHarbourClickGate::Pass() { return Platform::PassRepeatGate(m_uStamp, m_uInterval, Platform::PressWatch::AnyInput()); }

void CVR3GAMEHarbourBerths::SetPositions(const std::vector<D3DXMATRIX>& positions) {
    m_stdvPositions = positions;
    // Replacing the positions drops every mooring, because old indices may no longer refer to the
    // same berth.
    FreeAll();
}

void CVR3GAMEHarbourBerths::FreeAll() {
    m_stdmMoored.clear();
    m_stdvFree.clear();
    // Indices go in ascending order and Moor takes from the back, so the highest-numbered berth is
    // handed out first.
    for (size_t i = 0; i < m_stdvPositions.size(); ++i)
        m_stdvFree.push_back(static_cast<int32_t>(i));
}

bool CVR3GAMEHarbourBerths::IsFree(int32_t index) const {
    return std::find(m_stdvFree.begin(), m_stdvFree.end(), index) != m_stdvFree.end();
}

int32_t CVR3GAMEHarbourBerths::Moor(const CVR3GAMEBattleMapShip* ship) {
    if (!ship)
        return -1;
    // A ship that is already moored keeps its berth instead of taking a second one.
    if (auto it = m_stdmMoored.find(ship); it != m_stdmMoored.end())
        return it->second;
    while (!m_stdvFree.empty()) {
        const int32_t index = m_stdvFree.back();
        m_stdvFree.pop_back();
        // Skips free indices that fall outside the current positions list.
        if (index >= 0 && static_cast<size_t>(index) < m_stdvPositions.size()) {
            m_stdmMoored[ship] = index;
            return index;
        }
    }
    return -1;
}

bool CVR3GAMEHarbourBerths::Free(const CVR3GAMEBattleMapShip* ship, const D3DXMATRIX* world) {
    if (!ship)
        return false;
    if (auto it = m_stdmMoored.find(ship); it != m_stdmMoored.end()) {
        const int32_t index = it->second;
        m_stdmMoored.erase(it);
        // Avoids pushing the same index onto the free list twice.
        if (!IsFree(index))
            m_stdvFree.push_back(index);
        return true;
    }
    // Without a mapping, a berth can still be released by matching the ship's world position.
    if (!world)
        return false;
    // Matching uses the rounded X and Z of the translation row with exact float equality, so it
    // only finds berths stored at whole coordinates with Y exactly zero.
    const float x = std::round(world->_41), z = std::round(world->_43);
    for (size_t i = 0; i < m_stdvPositions.size(); ++i) {
        const D3DXMATRIX& berth = m_stdvPositions[i];
        const auto index = static_cast<int32_t>(i);
        if (berth._41 == x && berth._42 == 0.0f && berth._43 == z && !IsFree(index)) {
            bool taken = false;
            // A berth held by another mapped ship is left alone, and the search moves on to the
            // next matching berth.
            for (const auto& moored : m_stdmMoored)
                taken = taken || moored.second == index;
            if (taken)
                continue;
            m_stdvFree.push_back(index);
            return true;
        }
    }
    return false;
}

// The pointer refers into the positions vector, so SetPositions invalidates it.
const D3DXMATRIX* CVR3GAMEHarbourBerths::Position(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_stdvPositions.size())
        return nullptr;
    return &m_stdvPositions[static_cast<size_t>(index)];
}

int32_t CVR3GAMEHarbourBerths::BerthOf(const CVR3GAMEBattleMapShip* ship) const {
    auto it = m_stdmMoored.find(ship);
    return it == m_stdmMoored.end() ? -1 : it->second;
}

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // vsnprintf truncates any output longer than 511 characters.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Guns(int32_t count, const std::string& name) {
    // A gun count of zero or less shows "-/-" instead of a count.
    return count < 1 ? std::string("-/-") : Format("%i x %s", count, name.c_str());
}

std::string Armour(const std::string& value, const std::string& inch) {
    // An empty armour value shows "-" without a unit.
    return value.empty() ? std::string("-") : Format("%s %s", value.c_str(), inch.c_str());
}

std::string Money(const std::string& label, int64_t amount) {
    return Format("%s%lli", label.c_str(), static_cast<long long>(amount));
}

void Card(CVR3GAMEHarbourPanel& panel, const CVR3GAMEInformationShip& info, const CVR3GAMEHarbourPanelWords& words) {
    auto& t = panel.m_Texts;
    t["Name"] = info.ShipTypeName;
    t["Displacement"] = Format("%s %s", info.Displacement.c_str(), words.Ton.c_str());
    t["Speed"] = Format("%s %s", info.MaxSpeed.c_str(), words.Knot.c_str());
    t["A_1"] = Armour(info.ArmourBelt, words.Inch);
    t["A_2"] = Armour(info.ArmourDeck, words.Inch);
    t["A_3"] = Armour(info.ArmourTower, words.Inch);
    t["SG_1"] = Guns(info.GunsSidesCount1, info.GunsSidesName1);
    t["SG_2"] = Guns(info.GunsSidesCount2, info.GunsSidesName2);
    t["TG_1"] = Guns(info.GunsTurnCount1, info.GunsTurnName1);
    t["TG_2"] = Guns(info.GunsTurnCount2, info.GunsTurnName2);
    t["TG_3"] = Guns(info.GunsTurnCount3, info.GunsTurnName3);
    // These keys are set to a single space so that each one exists even when the builder leaves it
    // unfilled.
    for (const char* blank : {"By_Price", "Sell_Price", "Seaworthy", "Damage", "Repair_Price1", "Repair_Price2"})
        t[blank] = " ";
}

} // namespace

CVR3GAMEHarbourPanel HarbourShopShipPanel(const CVR3GAMEInformationShip& info, int32_t money,
                                          const CVR3GAMEHarbourPanelWords& words) {
    CVR3GAMEHarbourPanel panel;
    Card(panel, info, words);
    const int64_t price = HarbourPurchasePrice(info);
    if (price >= 0) {
        panel.m_Texts["By_Price"] = Money(words.Money, price);
        // Buy stays at the panel's default state unless the price is known and no more than the
        // player's money.
        if (price <= money)
            panel.m_iBuy = CVR3GAMEHarbourPanel::ENABLED;
    }
    return panel;
}

CVR3GAMEHarbourPanel HarbourOwnShipPanel(const CVR3GAMEBattleMapShip* ship, int32_t money,
                                         const CVR3GAMEHarbourPanelWords& words) {
    CVR3GAMEHarbourPanel panel;
    // A missing ship, info or battle record yields a default panel with no texts.
    if (!ship || !ship->m_pInfoShip || !ship->m_pBattleShip)
        return panel;
    const CVR3GAMEInformationShip& info = *ship->m_pInfoShip;
    const CVR3GAMEBattleSystemShip& damage = *ship->m_pBattleShip;
    Card(panel, info, words);
    auto& t = panel.m_Texts;
    // Each crew flag is set once training reaches that level's threshold.
    panel.m_bCrew[0] = damage.CrewTraining >= damage.CrewTrainingLevel1;
    panel.m_bCrew[1] = damage.CrewTraining >= damage.CrewTrainingLevel2;
    panel.m_bCrew[2] = damage.CrewTraining >= damage.CrewTrainingLevel3;
    const int64_t value = HarbourSaleValue(info, damage.DamagePercent);
    if (value >= 0)
        t["Sell_Price"] = Money(words.Money, value);
    t["Seaworthy"] = HarbourShipIsSeaworthy(ship) ? words.SeaYes : words.SeaNo;
    // Selling is enabled even when no sale value could be computed.
    panel.m_iSell = CVR3GAMEHarbourPanel::ENABLED;
    if (damage.DamagePercent > 0.0f) {
        t["Damage"] = Format("%.1f %s", static_cast<double>(damage.DamagePercent), "%");
        // The two repair options are priced at 1% and 5% of the damaged displacement.
        const int64_t cost1 = HarbourRepairCost(info, damage.Displacement, 1);
        const int64_t cost5 = HarbourRepairCost(info, damage.Displacement, 5);
        if (cost1 >= 0) {
            t["Repair_Price1"] = Money(words.Money, cost1);
            if (cost1 <= money)
                panel.m_iRepair1 = CVR3GAMEHarbourPanel::ENABLED;
        }
        if (cost5 >= 0) {
            t["Repair_Price2"] = Money(words.Money, cost5);
            if (cost5 <= money)
                panel.m_iRepair2 = CVR3GAMEHarbourPanel::ENABLED;
        }
    } else {
        // An undamaged ship shows "0 %", and both repair buttons stay at their default state.
        t["Damage"] = "0 %";
    }
    return panel;
}

} // namespace SeaBattle
