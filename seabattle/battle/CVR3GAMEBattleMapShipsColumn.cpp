#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"

#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/core/scene/Geometry.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/battle/CVR3GAMEMovementSteering.h"

#include <algorithm>

namespace SeaBattle {

CVR3GAMEBattleMapShipsColumn::~CVR3GAMEBattleMapShipsColumn() {
    for (CVR3GAMEBattleMapShip* s : m_stdvBattleShips)
        if (s && s->m_pColumn == this) s->m_pColumn = nullptr;
}

bool CVR3GAMEBattleMapShipsColumn::AddShip(CVR3GAMEBattleMapShip* pShip, int index, bool relink) {
    if (!pShip || !pShip->m_pMovementShip) return false;
    if (!AddMovementShip(index, pShip->m_pMovementShip, relink)) return false;
    const int at = pShip->m_pMovementShip->m_iColumnIndex;
    if (at >= 0 && static_cast<std::size_t>(at) <= m_stdvBattleShips.size())
        m_stdvBattleShips.insert(m_stdvBattleShips.begin() + at, pShip);
    else
        m_stdvBattleShips.push_back(pShip);
    pShip->m_pColumn = this;
    return true;
}

bool CVR3GAMEBattleMapShipsColumn::RemoveShip(CVR3GAMEBattleMapShip* pShip) {
    if (!pShip || !pShip->m_pMovementShip) return false;
    const int at = pShip->m_pMovementShip->m_iColumnIndex;
    if (!RemoveMovementShip(pShip->m_pMovementShip)) return false;
    if (at >= 0 && static_cast<std::size_t>(at) < m_stdvBattleShips.size() && m_stdvBattleShips[at] == pShip)
        m_stdvBattleShips.erase(m_stdvBattleShips.begin() + at);
    pShip->m_pColumn = nullptr;
    return true;
}

bool PlaceColumnOnStartPosition(const D3DXMATRIX* pStart, CVR3GAMEBattleMapShipsColumn* pColumn) {
    if (!pColumn || !pStart) return false;
    D3DXMATRIX m = *pStart;
    const D3DXVECTOR3 astern(-pStart->_31, -pStart->_32, -pStart->_33);
    const CVR3GAMEBattleMapShip* ahead = nullptr;
    for (CVR3GAMEBattleMapShip* s : pColumn->m_stdvBattleShips) {
        if (!s) continue;
        if (ahead) {
            // 12 units astern of the ship ahead, or farther where two long
            // hulls would lie in each other there: the station a follower
            // keeps behind the ship ahead.
            float spacing = kStartSpacing;
            if (s->m_pMovementShip && s->m_pMovementShip->m_pSteering && ahead->m_pMovementShip)
                spacing = std::max(spacing, s->m_pMovementShip->m_pSteering->StationDistance(*ahead->m_pMovementShip));
            const D3DXVECTOR3 step = astern * spacing;
            Vorna3D::TranslateMatrix(&m, &step);
        }
        if (s->m_pSceneObject) {
            s->m_pSceneObject->SetWorldMatrix(&m);
            s->m_pSceneObject->m_bTransformChanged = true;
            s->m_pSceneObject->m_bMoved = true;
        }
        ahead = s;
    }
    return true;
}

} // namespace SeaBattle
