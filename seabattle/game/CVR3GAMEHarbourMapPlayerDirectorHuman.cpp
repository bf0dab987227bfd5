/*
 * Runs the human side's harbour step from start to hand-over. InitHarbourMap checks the step,
 * grants the step money and the gratuity, returns the reserve to the player, then builds the
 * own-ship list, the berths and the two icon lists, in that order. PrepareDataForBattleMap takes
 * the ships out of the harbour scene, moves ships in no column to the reserve, and turns the three
 * column lists into battle columns on the player. Release and the destructor take the ships out of
 * the scene and delete the ship types and the unclaimed reserve ships. Every step works on the
 * shared own-ship, available, reserve and column lists.
 */
#include "seabattle/game/CVR3GAMEHarbourMapPlayerDirectorHuman.h"

#include <algorithm>

#include "seabattle/game/GameNumbers.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayer.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"
#include "seabattle/game/CVR3GAMEScenario.h"
#include "seabattle/game/CVR3GAMEShipType.h"

#include <string>
#include <utility>

using Vorna3D::g_Log;

namespace SeaBattle {

// A ship type owns its information card, so deleting the types in Release also deletes every card
// the shop icons were drawn from.
CVR3GAMEShipType::~CVR3GAMEShipType() { delete m_pInformation; }

CVR3GAMEHarbourMapPlayerDirectorHuman::CVR3GAMEHarbourMapPlayerDirectorHuman() { m_iKind = 0; }

// Release empties each list it frees, so running it here after an earlier explicit call deletes
// nothing a second time.
CVR3GAMEHarbourMapPlayerDirectorHuman::~CVR3GAMEHarbourMapPlayerDirectorHuman() { Release(); }

void CVR3GAMEHarbourMapPlayerDirectorHuman::Release() {
    // The harbour scene's tree must not keep ships the players may delete.
    TakeShipsOutOfHarbourScene();
    m_stdvOwnShips.clear();
    for (CVR3GAMEShipType* t : m_stdvShipsTypes) delete t;
    m_stdvShipsTypes.clear();
    // Reserve ships are listed by nobody: they go with the director.
    for (CVR3GAMEBattleMapShip* s : m_stdvReserve) {
        // Only a ship with player index -1 and no column is deleted here. A ship the player lists
        // or a column holds is left to whoever holds it.
        if (!s || s->m_iPlayerIndex != -1 || s->m_pColumn) continue;
        DeleteHarbourShip(m_pHarbourMap ? m_pHarbourMap->m_pGameIO : nullptr, s);
    }
    m_stdvReserve.clear();
    m_stdvAvailable.clear();
    // The column lists hold pointers only: they are emptied, not deleted.
    for (auto& column : m_stdvColumns) column.clear();
}

void CVR3GAMEHarbourMapPlayerDirectorHuman::GrantStepMoney() {
    const CVR3GAMEScenario* scenario = m_pHarbourMap ? m_pHarbourMap->m_pScenario : nullptr;
    // The flag is read and cleared in one step, so a load's held money skips exactly one grant and
    // the next step pays again.
    const bool held = std::exchange(m_bStepMoneyHeld, false);
    // Step 0 and a scenario that is not running grant nothing, not even the gratuity.
    if (held || !scenario || !scenario->IsRunning() || m_iStep == 0) return;
    // The step money and the reward come from the scenario file: a value a
    // file gives out of range (an empty one reads -1) never takes money.
    m_iMoney = AddMoney(m_iMoney, std::max(m_iAddMoney, 0));
    if (!m_pPlayer) return;
    // A result of 0 means no enemy losses last battle, so there is no bonus and no box.
    const auto result = static_cast<uint32_t>(m_pPlayer->m_iBattleResult);
    if (result != 0) {
        // m_iLastPrice keeps the sum just paid; it is the figure written into the gratuity box.
        m_iLastPrice = Gratuity(result, scenario->DestroyEnemyBonusFactor);
        m_iMoney = AddMoney(m_iMoney, m_iLastPrice);
        if (m_pDialogGratuity) {
            if (m_pGratuitySum) m_pGratuitySum->SetText(std::to_string(m_iLastPrice).c_str());
            ShowDialogInFront(m_pDialogGratuity);
        }
    }
}

int32_t CVR3GAMEHarbourMapPlayerDirectorHuman::Gratuity(uint32_t battleResult, float factor) {
    // Written as !(factor > 0) so that a NaN factor also gives 0, along with 0 and negative
    // factors.
    if (!(factor > 0.0f)) return 0;
    // The product is taken in double so a large count does not lose precision before the cut. For
    // example, 7 losses at factor 1.5 give 10.5, which becomes 10.
    return std::max(TruncateToInt32(static_cast<double>(battleResult) * static_cast<double>(factor)), 0);
}

bool CVR3GAMEHarbourMapPlayerDirectorHuman::ReserveShipsAttachToAll() {
    // An empty reserve succeeds even when no player is attached.
    if (m_stdvReserve.empty()) return true;
    if (!m_pPlayer) return false;
    for (CVR3GAMEBattleMapShip* s : m_stdvReserve) {
        if (!s) continue;
        // The player index is reset before the ship is handed to AddBattleMapShip.
        s->m_iPlayerIndex = -1;
        m_pPlayer->AddBattleMapShip(s);
    }
    // Emptied so that no ship stays in both the reserve and the player's list.
    m_stdvReserve.clear();
    return true;
}

bool CVR3GAMEHarbourMapPlayerDirectorHuman::InitHarbourMap(int32_t step) {
    // The step indexes m_stdviShipsToBuy, so a negative or too-large step fails before any field
    // changes.
    if (step < 0 || static_cast<size_t>(step) >= m_stdviShipsToBuy.size()) {
        g_Log.Write(3, "%s%i%s",
                    "CVR3GAMEHarbourMapPlayerDirectorHuman::InitHarbourMap() : ships count to buy list small : ",
                    static_cast<int>(m_stdviShipsToBuy.size()), "\n");
        return false;
    }
    // The step is stored before GrantStepMoney, which tests it against 0, and before
    // SetSGUIShipsShop, which reads its entry.
    m_iStep = step;
    m_iSelectedShop = m_iSelectedOwn = m_iSelectedAvailable = m_iSelectedColumn = m_iSelectedColumnIndex = -1;
    // The money is granted before the lists and panel are built, so they show the new total.
    GrantStepMoney();
    // The reserve rejoins the player before CreatePlayerShips, so those ships appear in the
    // own-ship list.
    if (!ReserveShipsAttachToAll()) {
        g_Log.Write(3, "CVR3GAMEHarbourMapPlayerDirectorHuman::InitHarbourMap() : ReserveShipsAttachToAll() failed \n ");
        return false;
    }
    if (!CreatePlayerShips()) {
        g_Log.Write(3, "CVR3GAMEHarbourMapPlayerDirectorHuman::InitHarbourMap() : CreatePlayerShips() failed \n ");
        return false;
    }
    if (!SetPlayerShipsOnHarbourMap()) {
        g_Log.Write(3, "CVR3GAMEHarbourMapPlayerDirectorHuman::InitHarbourMap() : SetPlayerShipsOnHarbourMap() failed \n ");
        return false;
    }
    if (!SetSGUIShipsShop()) {
        g_Log.Write(3, "CVR3GAMEHarbourMapPlayerDirectorHuman::InitHarbourMap() : SetSGUIShipsShop() failed \n ");
        return false;
    }
    if (!CreateSGUIPlayerShips()) {
        g_Log.Write(3, "CVR3GAMEHarbourMapPlayerDirectorHuman::InitHarbourMap() : CreateSGUIPlayerShips() failed \n ");
        return false;
    }
    SetMoneyTexts();
    // The first shop item is shown, or the panel is blanked if type 0 is not on sale at this step.
    if (!SelectShopShip(0)) ClearShipInfo();
    return true;
}

bool CVR3GAMEHarbourMapPlayerDirectorHuman::PrepareDataForBattleMap() {
    if (!m_pPlayer) return false;
    // The ships leave the harbour's scene: the battle files them in its own.
    TakeShipsOutOfHarbourScene();
    m_stdvReserve.insert(m_stdvReserve.end(), m_stdvAvailable.begin(), m_stdvAvailable.end());
    m_stdvAvailable.clear();
    // Ships in no column fight no battle: they wait in the reserve.
    for (CVR3GAMEBattleMapShip* s : m_pPlayer->m_stdvHarbourShips) {
        // Sunk ships are dropped from the hand-over entirely.
        if (!s || s->m_bSunk) continue;
        // A sold ship goes with the hand-over.
        if (s->m_bSold) continue;
        bool placed = false;
        for (auto& column : m_stdvColumns)
            for (CVR3GAMEBattleMapShip* c : column) placed = placed || c == s;
        bool reserved = false;
        for (CVR3GAMEBattleMapShip* r : m_stdvReserve) reserved = reserved || r == s;
        if (!placed && !reserved) m_stdvReserve.push_back(s);
    }
    // The player lists nobody from now on; the columns and the reserve hold
    // the ships.
    std::vector<CVR3GAMEBattleMapShip*> sold;
    // The sold ships are gathered before ReleaseBattleObjects, because they are deleted only after
    // that call.
    for (CVR3GAMEBattleMapShip* s : m_pPlayer->m_stdvHarbourShips)
        if (s && s->m_bSold && !s->m_bSunk) sold.push_back(s);
    m_pPlayer->ReleaseBattleObjects(m_pHarbourMap ? m_pHarbourMap->m_pGameIO : nullptr);
    for (CVR3GAMEBattleMapShip* s : sold) DeleteHarbourShip(m_pHarbourMap ? m_pHarbourMap->m_pGameIO : nullptr, s);
    m_stdvOwnShips.clear();
    for (auto& list : m_stdvColumns) {
        if (list.empty()) continue;
        // A column is made only for a non-empty list. For example, lists of sizes 2, 0 and 3 give
        // the player two columns.
        auto* column = new CVR3GAMEBattleMapShipsColumn();
        for (CVR3GAMEBattleMapShip* s : list) {
            // A player index of -1 plus a column pointer is exactly what Release's test leaves
            // alone, so the column's ships are not deleted with the director.
            s->m_iPlayerIndex = -1;
            s->m_pColumn = column;
            column->m_stdvBattleShips.push_back(s);
        }
        m_pPlayer->m_stdvColumns.push_back(column);
        // The director's lists are emptied, so the next harbour step starts with empty columns.
        list.clear();
    }
    return true;
}

} // namespace SeaBattle
