/*
 * Ties one battle-map player to the movement, artillery and animation systems that act on its
 * columns and ships. Init must run first: it makes the systems, links the player and director to
 * each other, sets the systems up on the player's own lists and registers the player with
 * BattleProcessingState; SetEmeny and PrepareDataForHarbour refuse to work without that link. Each
 * frame Proc ticks the three systems, and Release deletes them and unlinks the player. The
 * computer and human directors each own one behaviour object, set up after the base Init and
 * ticked after the systems; the human director also runs its HUD every frame.
 */
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "seabattle/battle/BattleProcessingState.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapAnimationSystem.h"
#include "seabattle/battle/CVR3GAMEBattleMapArtillerySystem.h"
#include "seabattle/battle/CVR3GAMEBattleMapMovementSystem.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/battle/CVR3GAMEComputerPlayerBehaviourOne.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"
#include "seabattle/game/GameNumbers.h"

#include <algorithm>
#include <new>

using Vorna3D::g_Log;
using Vorna3D::LOG_ERROR;

namespace SeaBattle {

// Inside the base destructor only the base Release runs, so each derived destructor calls its own
// Release first.
CVR3GAMEBattleMapPlayerDirector::~CVR3GAMEBattleMapPlayerDirector() { Release(); }

bool CVR3GAMEBattleMapPlayerDirector::Init(Vorna3D::CDX9KelScene* pScene, CVR3GAMEBattleMapPlayer* pPlayer,
                                           int32_t sceneTreeIndex, Vorna3D::CDX9KelGameTimer* pTimer) {
    if (!pScene) return false;
    m_pScene = pScene;
    m_pGameTimer = pTimer;
    // A repeated Init replaces the systems made by an earlier call instead of leaking them.
    delete m_pMovementSystem;
    m_pMovementSystem = new (std::nothrow) CVR3GAMEBattleMapMovementSystem;
    if (!m_pMovementSystem) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::Init() : m_pMovementSystem = new CVR3GAMEBattleMapMovementSystem failed\n");
        return false;
    }
    delete m_pAnimationSystem;
    m_pAnimationSystem = new (std::nothrow) CVR3GAMEBattleMapAnimationSystem;
    if (!m_pAnimationSystem) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::Init() : m_pAnimationSystem = new CVR3GAMEBattleMapMovementSystem failed\n");
        return false;
    }
    delete m_pArtillerySystem;
    m_pArtillerySystem = new (std::nothrow) CVR3GAMEBattleMapArtillerySystem;
    if (!m_pArtillerySystem) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::Init() : m_pArtillerySystem = new CVR3GAMEBattleMapArtillerySystem failed\n");
        return false;
    }
    // The player is checked only after the systems exist. A player still linked to any director,
    // this one included, is refused, so a second Init for the same player needs a Release in
    // between.
    if (!pPlayer || pPlayer->m_pDirector) return false;
    m_pPlayer = pPlayer;
    pPlayer->m_pDirector = this;
    // Movement works on the player's columns; animation and artillery work on its ships.
    if (!m_pMovementSystem->Init(&pPlayer->m_stdvColumns, pTimer)) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::Init() : m_pMovementSystem->Init() failed\n");
        return false;
    }
    if (!m_pAnimationSystem->Init(&pPlayer->m_stdvBattleShips, pTimer)) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::Init() : m_pAnimationSystem->Init() failed\n");
        return false;
    }
    // The guns look for ships in the line of fire in the map's own tree,
    // whichever tree the scene has active.
    Vorna3D::CDXSceneTree* tree = pScene->GetSceneTree(sceneTreeIndex);
    if (!tree) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::Init() : m_pArtillerySystem->Init() failed\n");
        return false;
    }
    m_pArtillerySystem->Init(&pPlayer->m_stdvBattleShips, pTimer, tree);
    // Registration is keyed by the player's name.
    BattleProcessingState::Get().RegisterPlayer(pPlayer->m_strPlayerName, &pPlayer->m_stdvBattleShips);
    // Null ships and ships without battle data are skipped.
    for (CVR3GAMEBattleMapShip* ship : pPlayer->m_stdvBattleShips)
        if (ship && ship->m_pBattleShip) ship->m_pBattleShip->LastDamageTime = 0;
    // Columns the player already has are kept; only a player with none gets columns built from the
    // ships' positions.
    if (pPlayer->m_stdvColumns.empty() &&
        !m_pMovementSystem->CreateShipsColumnsUsingPositions(&pPlayer->m_stdvBattleShips)) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::Init() : m_pMovementSystem->CreateShipsColumnsUsingPositions() failed\n");
        return false;
    }
    return true;
}

void CVR3GAMEBattleMapPlayerDirector::Proc() {
    // The order is movement, then artillery, then animation. A system that is absent, for example
    // after Release, is skipped.
    if (m_pMovementSystem) m_pMovementSystem->Proc();
    if (m_pArtillerySystem) m_pArtillerySystem->Proc();
    if (m_pAnimationSystem) m_pAnimationSystem->Proc();
}

void CVR3GAMEBattleMapPlayerDirector::Release() {
    delete m_pMovementSystem;
    m_pMovementSystem = nullptr;
    delete m_pAnimationSystem;
    m_pAnimationSystem = nullptr;
    delete m_pArtillerySystem;
    m_pArtillerySystem = nullptr;
    // The link is cleared only while the player still points at this director.
    if (m_pPlayer && m_pPlayer->m_pDirector == this) m_pPlayer->m_pDirector = nullptr;
    m_pPlayer = nullptr;
}

// Null, the player itself and a player already listed are refused. Release leaves the enemy list
// untouched.
bool CVR3GAMEBattleMapPlayerDirector::SetEmeny(CVR3GAMEBattleMapPlayer* pPlayer) {
    if (!m_pPlayer) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::SetEmeny() : main player not established yet\n");
        return false;
    }
    if (!pPlayer) return false;
    if (pPlayer == m_pPlayer) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::SetEmeny() : for itself not enemy\n");
        return false;
    }
    if (std::find(m_stdvEnemies.begin(), m_stdvEnemies.end(), pPlayer) != m_stdvEnemies.end()) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirector::SetEmeny() : Player already enemy : %s\n",
                    pPlayer->m_strPlayerName.c_str());
        return false;
    }
    m_stdvEnemies.push_back(pPlayer);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirector::PrepareDataForHarbour(uint32_t n) {
    // Counts are added to the player's counters as they stand; nothing is reset here. resize keeps
    // existing level entries and fills new ones with 0.
    if (!m_pPlayer || n == 0 || n > kMaxShipLevels) return false;
    CVR3GAMEBattleMapPlayer& p = *m_pPlayer;
    p.m_stdvLossesByLevel.resize(n, 0);
    for (const CVR3GAMEBattleMapShip* s : p.m_stdvBattleShips) {
        if (!s) continue;
        if (!s->m_bSunk) {
            ++p.m_uSurvivingShips;
            continue;
        }
        // The top level (n - 1) is not listed; a level a file left without
        // text (-1) is not either, so no entry outside the list is touched.
        if (s->m_pInfoShip) {
            const int32_t level = s->m_pInfoShip->ShipTypeLevel;
            // Example with n = 4: levels 0, 1 and 2 are counted, while 3 (the top level) and -1
            // are not. The 64-bit compare keeps n - 1 from wrapping when n = 1, so then no level
            // is counted.
            if (level >= 0 && static_cast<int64_t>(level) < static_cast<int64_t>(n) - 1)
                ++p.m_stdvLossesByLevel[static_cast<std::size_t>(level)];
        }
        // A sunk ship counts as lost whether or not its level was counted.
        ++p.m_uLostShips;
        if (s->m_pInfoShip && s->m_pBattleShip)
            p.m_uLostValue = AddToSum(p.m_uLostValue, static_cast<int64_t>(s->m_pInfoShip->DisplUnitCost) *
                                                          static_cast<int64_t>(s->m_pBattleShip->Displacement));
        if (s->m_pBattleShip) p.m_fLostDurability += s->m_pBattleShip->TotalDurability;
    }
    for (const CVR3GAMEBattleMapPlayer::EarlierLoss& e : p.m_stdvEarlierLosses) {
        // Losses from earlier battles always add a ship, a price and durability. Only their level
        // count is limited the same way, with m_uLevel unsigned, so no negative level exists.
        if (static_cast<int64_t>(e.m_uLevel) < static_cast<int64_t>(n) - 1) ++p.m_stdvLossesByLevel[e.m_uLevel];
        ++p.m_uLostShips;
        p.m_uLostValue = AddToSum(p.m_uLostValue, e.m_uPrice);
        p.m_fLostDurability += e.m_fDurability;
    }
    return true;
}

// ---- the computer director ----

CVR3GAMEBattleMapPlayerDirectorComputer::~CVR3GAMEBattleMapPlayerDirectorComputer() {
    // The qualified call runs this class's Release, which frees the behaviour and then the base
    // systems. The base destructor's later Release then finds only nulls.
    CVR3GAMEBattleMapPlayerDirectorComputer::Release();
}

void CVR3GAMEBattleMapPlayerDirectorComputer::Proc() {
    CVR3GAMEBattleMapPlayerDirector::Proc();
    // The behaviour runs after the systems have been ticked in the same frame.
    if (m_pBehaviour) m_pBehaviour->Proc();
}

void CVR3GAMEBattleMapPlayerDirectorComputer::Release() {
    if (m_pBehaviour) {
        // The behaviour is given its Release before it is deleted.
        m_pBehaviour->Release();
        delete m_pBehaviour;
        m_pBehaviour = nullptr;
    }
    CVR3GAMEBattleMapPlayerDirector::Release();
}

bool CVR3GAMEBattleMapPlayerDirectorComputer::InitBehaviour() {
    if (!m_pBehaviour) return false;
    // Only kKindOne is set up, with this director as its owner. Any other kind passes without
    // set-up.
    if (m_pBehaviour->m_iKind == CVR3GAMEComputerPlayerBehaviourOne::kKindOne) return m_pBehaviour->Init(this);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorComputer::CreateBehaviour() {
    // The new behaviour is made before the old one goes, so a failed allocation leaves the old one
    // in place.
    auto* behaviour = new (std::nothrow) CVR3GAMEComputerPlayerBehaviourOne;
    if (!behaviour) return false;
    behaviour->m_iKind = CVR3GAMEComputerPlayerBehaviourOne::kKindOne;
    if (m_pBehaviour) {
        m_pBehaviour->Release();
        delete m_pBehaviour;
    }
    m_pBehaviour = behaviour;
    return true;
}

// ---- the human director ----

CVR3GAMEBattleMapPlayerDirectorHuman::~CVR3GAMEBattleMapPlayerDirectorHuman() {
    CVR3GAMEBattleMapPlayerDirectorHuman::Release();
}

void CVR3GAMEBattleMapPlayerDirectorHuman::Proc() {
    CVR3GAMEBattleMapPlayerDirector::Proc();
    if (m_pCurrentBehaviour) m_pCurrentBehaviour->Proc();
    // The HUD runs last, after the systems and the behaviour.
    ProcHUD();
}

void CVR3GAMEBattleMapPlayerDirectorHuman::Release() {
    // The map GUI is released first, before the behaviour and the base systems, while the player
    // is still linked.
    ReleaseMapGUI();
    if (m_pCurrentBehaviour) {
        m_pCurrentBehaviour->Release();
        delete m_pCurrentBehaviour;
        m_pCurrentBehaviour = nullptr;
    }
    CVR3GAMEBattleMapPlayerDirector::Release();
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::InitBehaviour() {
    if (!m_pCurrentBehaviour) return false;
    // The owner is set before Release and Init, which run against it.
    m_pCurrentBehaviour->m_pOwner = this;
    // A second set-up (a save read back) starts from fresh records.
    m_pCurrentBehaviour->Release();
    m_pCurrentBehaviour->CreateIntellColumnsPool();
    m_pCurrentBehaviour->Init(m_pPlayer);
    // The result comes from InitBattleMap alone; the behaviour's own set-up reports nothing here.
    return InitBattleMap();
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::CreateBehaviour() {
    // This is the base behaviour type. As with the computer director, a failed allocation keeps
    // the current behaviour.
    auto* behaviour = new (std::nothrow) CVR3GAMEComputerPlayerBaseBehaviour;
    if (behaviour && m_pCurrentBehaviour) {
        m_pCurrentBehaviour->Release();
        delete m_pCurrentBehaviour;
    }
    if (behaviour) m_pCurrentBehaviour = behaviour;
    return behaviour != nullptr;
}

} // namespace SeaBattle
