#pragma once
// A player's movement system: from a clock it decides which frames are
// physics steps (every 60 ms) and which are planning steps (every 10 s) and
// ticks every column of the player with that mode and the elapsed time. A
// gap of more than 10 s is skipped rather than integrated.
#include "platform/os/WinTypes.h"

#include <vector>

namespace Vorna3D {
class CDX9KelGameTimer;
}

namespace SeaBattle {

class CVR3GAMEBattleMapShip;
class CVR3GAMEBattleMapShipsColumn;

class CVR3GAMEBattleMapMovementSystem {
public:
    static constexpr DWORD kPhysicsInterval = 60;
    static constexpr DWORD kPlanningInterval = 10000;
    static constexpr DWORD kGapLimit = 10000;
    // Giving way: every hull is carried on as it sails and turns now; a
    // ship that would come within kGiveWayMargin of an own ship in
    // kGiveWayTime seconds stops its engine; within kGiveWayHardTime, or
    // already that close, it works its engine away from it. A ship gives way
    // when its own way and turn bring the two together; lying still, it would
    // be met later or not at all. Ships that close need that long to take
    // their way off: the engine's force comes round in seconds, not at once.
    static constexpr float kGiveWayTime = 45.0f;
    static constexpr float kGiveWayHardTime = 15.0f;
    static constexpr float kGiveWayMargin = 3.0f;

    // Binds the player's column list and the clock (null: timeGetTime).
    bool Init(std::vector<CVR3GAMEBattleMapShipsColumn*>* pColumns, Vorna3D::CDX9KelGameTimer* pTimer);
    void Proc();
    // Forms columns from the ships' start positions: ships within 17 units
    // of each other, one ahead of the other within 45 degrees, share a column.
    bool CreateShipsColumnsUsingPositions(std::vector<CVR3GAMEBattleMapShip*>* pShips);

    // The mode and step of the last Proc (-1, 0 or 1; seconds).
    int GetLastMode() const { return m_iLastMode; }
    float GetLastStep() const { return m_fLastStep; }

    std::vector<CVR3GAMEBattleMapShipsColumn*>* m_pColumns = nullptr;
    Vorna3D::CDX9KelGameTimer* m_pGameTimer = nullptr;
    bool m_bGameClock = false;
    DWORD m_dwLastTime = 0;
    DWORD m_dwPhysicsInterval = kPhysicsInterval;
    DWORD m_dwLastPhysicsTime = 0;
    DWORD m_dwPlanningInterval = kPlanningInterval;
    DWORD m_dwLastPlanningTime = 0;

private:
    // Before a physics step: every ship of the player that would sail into
    // another of them gives way (an enemy, which it may mean to ram, is not
    // looked at).
    void GiveWay();

    int m_iLastMode = -1;
    float m_fLastStep = 0.0f;
};

} // namespace SeaBattle
