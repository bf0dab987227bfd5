// The game map's active unit, its column and the player's movement orders;
// the column operations that the collisions and the computer use too.
#include "campaign/map/CDX9KelGameMap.h"

#include "campaign/battle/CDX9KelBattleSystem.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/routes/CDX9KelSeaPath.h"
#include "campaign/turn/MovementOrders.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelScene.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/render/CDX9KelBaseCamera.h"
#include "engine2/core/render/CDX9KelBaseCameraManager.h"
#include "engine2/core/resources/CDX9KelBaseGrapRes.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"
#include "engine2/ui/gui/CDX9KelGUIStateBar.h"
#include "engine2/world/particles/CDXParticleSystem.h"
#include "engine2/world/particles/CDXParticleSystemManager.h"
#include "engine2/world/particles/ParticleSceneSlot.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"

#include <algorithm>
#include <cstring>

using Vorna2::g_Log;
using Vorna2::CDX9KelSceneObject;

namespace VornaCampaign {

namespace {

// The identifier under which a column holds the ship; 0 when it does not.
int ShipIdInColumn(const GameColumnRecord* column, const CDX9KelSceneObject* object) {
    if (column == nullptr || object == nullptr) return 0;
    // m_Ships and m_Ids are parallel lists, so the id is taken from the same position as the
    // matching ship. The loop stops at the shorter list, so a ship with no id entry is treated as
    // not held.
    for (std::size_t i = 0; i < column->m_Ships.size() && i < column->m_Ids.size(); ++i)
        if (column->m_Ships[i].m_pSceneObject == object) return column->m_Ids[i];
    // Callers treat 0 as "not found": RemoveUnit skips RemoveShipFromColumn for it, and
    // DetachShipFromColumn logs a refusal with id 0 as a ship missing from its column.
    return 0;
}

// Copies the column's limits and its current speed, rudder and ordered speed into a ColumnOrder,
// which the slider helpers read and change.
ColumnOrder OrderOf(const GameColumnRecord& c) {
    ColumnOrder o;
    o.m_fMaxSpeed = c.m_fSpeedLimit;
    o.m_fTurnLimit = c.m_fTurnLimit;
    o.m_fAcceleration = c.m_fAccelerationLimit;
    o.m_fSpeed = c.m_fCurrentSpeed;
    o.m_fRudder = c.m_fRudder;
    o.m_fOrderedSpeed = c.m_fOrderedSpeed;
    return o;
}

// Only the three state fields are written back. The limits in the order are left out, so a slider
// change can never alter the column's speed, turn or acceleration limits.
void StoreOrder(GameColumnRecord& c, const ColumnOrder& o) {
    c.m_fCurrentSpeed = o.m_fSpeed;
    c.m_fRudder = o.m_fRudder;
    c.m_fOrderedSpeed = o.m_fOrderedSpeed;
}

// Only the leader (ship 0) is checked. A column with no ships, no leader record or no movement
// state counts as not stranded. A leader whose movement state has m_bCanSink of 0 is what the
// callers report as aground.
bool LeaderStranded(const GameColumnRecord& c) {
    if (c.m_Ships.empty() || c.m_Ships[0].m_pObject == nullptr) return false;
    const MovementStateRecord* s = c.m_Ships[0].m_pObject->m_pMovementState.get();
    return s != nullptr && s->m_bCanSink == 0;
}

} // namespace

// Every path in the generator is cleared before the indices are reset, so m_iPlannedRoute,
// m_pPlannedColumn and m_iPlannedGroundPoint can never point at a route that is gone.
void CDX9KelGameMap::StopAllMovement() {
    g_SeaPathGenerator.ClearPaths();
    ClearColumnMovement();
    // The generator holds no route any more, so no index names one.
    m_Turn.m_iPlannedRoute = -1;
    m_pPlannedColumn = nullptr;
    m_iPlannedGroundPoint = -1;
}

// The stamp is reset only when the map screen reports that it took the notice, so a refused notice
// does not extend the one already shown.
void CDX9KelGameMap::ShowMoveNotice(const std::string& text) {
    // A new notice has its own 5 s.
    if (m_MapScreen.ShowMoveNotice(text)) m_dwMoveNoticeStamp = 0;
}

// An empty result means the column may move. Any other result is the text shown to the player. The
// checks run in order: a missing column or leader, a stranded leader, then movement used up. A
// stranded leader with followers gets the detach advice; a stranded leader alone is told it cannot
// move.
std::string CDX9KelGameMap::WhyColumnCannotMove(const GameColumnRecord* column) const {
    if (column == nullptr || column->m_Ships.empty() || column->m_Ships[0].m_pWorld == nullptr)
        return "This unit has no column to move";
    const std::string leader =
        column->m_Ships[0].m_pObject ? RecordText(column->m_Ships[0].m_pObject->m_Unit.m_szName) : std::string("The column");
    if (LeaderStranded(*column))
        return column->m_Ships.size() > 1 ? leader + " is aground: detach it to sail the column on"
                                          : leader + " is aground and cannot move";
    if (m_Turn.IsColumnFinished(column->m_fTimeUsed)) return leader + " has used this turn's movement";
    return "";
}

// Returns the index of the first way point whose sphere touches something that is neither a side
// unit nor a no-side object. It returns -1 when nothing is hit, or when there is no route or no
// physics manager.
int CDX9KelGameMap::FindRouteGroundPoint(int path) {
    const SeaPathHandle route = g_SeaPathGenerator.Get(path);
    Vorna2::CDX9KelPhysicalManager* physics = m_pScene ? Vorna2::GetPhysicalManager(m_pScene) : nullptr;
    if (route == nullptr || physics == nullptr) return -1;
    // The spheres of the route finder's own checks: half a ship's width at
    // every way point. Units and mines are not land.
    const float radius = g_SeaPathGenerator.m_fShipWidth / 2.0f;
    for (std::size_t i = 0; i < route->m_WayPoints.size(); ++i) {
        const D3DXMATRIX& at = route->m_WayPoints[i].m_mPlacement;
        // Each sphere is tested at height 0, at the x and z of the way point's placement
        // translation (_41, _43). The hits of that test are read from m_Hits right after it.
        if (!physics->TestSphere(at._41, 0.0f, at._43, radius)) continue;
        for (const CDX9KelSceneObject* hit : physics->m_Hits)
            if (FindSideObject(hit).side < 0 && FindNoSideObject(hit) < 0) return static_cast<int>(i);
    }
    return -1;
}

// m_iActivePlayerObject is -1 when no unit is active, and it may be stale after list changes. Both
// cases give nullptr instead of an out-of-range read.
CDX9KelSceneObject* CDX9KelGameMap::GetActiveSceneObject() const {
    const int i = m_Turn.m_iActivePlayerObject;
    if (m_pPlayerSceneObjects == nullptr || i < 0 || static_cast<std::size_t>(i) >= m_pPlayerSceneObjects->size())
        return nullptr;
    return (*m_pPlayerSceneObjects)[static_cast<std::size_t>(i)];
}

// Uses the same index as GetActiveSceneObject: the player's scene objects and game records are
// parallel lists.
GameObjectRecord* CDX9KelGameMap::GetActiveRecord() const {
    const int i = m_Turn.m_iActivePlayerObject;
    if (m_pPlayerGameObjects == nullptr || i < 0 || static_cast<std::size_t>(i) >= m_pPlayerGameObjects->size())
        return nullptr;
    return (*m_pPlayerGameObjects)[static_cast<std::size_t>(i)];
}

// The column is found through the active scene object, so it is nullptr whenever no unit is
// active.
GameColumnRecord* CDX9KelGameMap::GetActiveColumn() const { return GetColumnOfSceneObject(GetActiveSceneObject()); }

bool CDX9KelGameMap::SetActivePlayerObject(int index) {
    if (m_pPlayerSceneObjects == nullptr || m_pPlayerColumns == nullptr) return false;
    g_Log.Write(Vorna2::LOG_CONTINUE, "%s%i%s", "CDX9KelGameMap::SetActivePlayerObject : ", index, "\n");
    const std::size_t count = m_pPlayerSceneObjects->size();
    if (count == 0 || index < 0 || static_cast<std::size_t>(index) >= count) return false;
    CDX9KelSceneObject* object = (*m_pPlayerSceneObjects)[static_cast<std::size_t>(index)];
    GameColumnRecord* column = GetColumnOfSceneObject(object);
    const int active = m_Turn.m_iActivePlayerObject;
    // With no valid active unit there is no route to keep, so one is planned for the new unit's
    // column.
    if (active < 0 || static_cast<std::size_t>(active) >= count) {
        PlanColumnRoute(column);
    } else if (GetColumnOfSceneObject((*m_pPlayerSceneObjects)[static_cast<std::size_t>(active)]) != column) {
        // Switching to another column discards the planned route, so it is refused while a column
        // is sailing. Choosing another ship of the same column keeps the existing plan untouched.
        if (g_ColumnMovement.m_bMoving) return false;
        PlanColumnRoute(column);
    }
    SelectActiveColumn(column, object);
    // Set before FillMovementDialog and GetActiveRecord, which both read the active index. If this
    // came later, the dialog and ship panels would show the previous unit.
    m_Turn.m_iActivePlayerObject = index;
    FillMovementDialog();
    const GameObjectRecord* record = GetActiveRecord();
    const BattleDataBlock* data = record != nullptr ? record->m_pBattleData.get() : nullptr;
    m_MapScreen.FillShipGuns(data);
    m_MapScreen.FillShipParts(data);
    m_MapScreen.FillShipWater(data);
    m_MapScreen.FillShipFire(data);
    CheckMapArea(object);
    PointCameraAt(object);
    SearchTargetsForActivePlayerObject();
    UpdateFireSound();
    // The icon list may have fewer buttons than there are player units, so selection is only set
    // for an index that has a button.
    if (m_MapScreen.m_pIconList != nullptr &&
        index < static_cast<int>(m_MapScreen.m_pIconList->m_Buttons.size()))
        m_MapScreen.m_pIconList->SetSelection(index);
    g_Log.Write(Vorna2::LOG_CONTINUE, "CDX9KelGameMap::SetActivePlayerObject : OK\n");
    return true;
}

// Fails without a column, an object or a movement dialog. Every grey ring is hidden first, so
// rings left from the previous column vanish even when this call then returns false for an empty
// column.
bool CDX9KelGameMap::SelectActiveColumn(GameColumnRecord* column, CDX9KelSceneObject* object) {
    if (column == nullptr || object == nullptr || m_MapScreen.m_Movement.m_pDialog == nullptr) return false;
    g_Log.Write(Vorna2::LOG_CONTINUE, "CDX9KelGameMap::SelectActiveColumn\n");
    for (Vorna2::CDX9KelPLANE* ring : m_pGreyRings)
        if (ring) ring->m_bVisible = false;
    if (column->m_Ships.empty()) return false;
    // A one-ship column cannot be split, so Detach is disabled. For larger columns, Detach is
    // enabled only when no column is sailing; while one sails, the button keeps its current state.
    if (column->m_Ships.size() == 1)
        CDX9KelMapScreen::SetButtonState(m_MapScreen.m_pDetach, Vorna2::ButtonDisabled);
    else if (!g_ColumnMovement.m_bMoving)
        CDX9KelMapScreen::SetButtonState(m_MapScreen.m_pDetach, Vorna2::ButtonNormal);
    for (std::size_t i = 0; i < column->m_Ships.size(); ++i) {
        CDX9KelSceneObject* ship = column->m_Ships[i].m_pSceneObject;
        if (ship == nullptr) continue;
        // The chosen ship gets the green ring. Every other ship gets the grey ring at its own
        // position in the column, and ships beyond the grey ring list get no ring.
        Vorna2::CDX9KelPLANE* ring = ship == object ? m_pGreenRing : (i < m_pGreyRings.size() ? m_pGreyRings[i] : nullptr);
        if (ring == nullptr) continue;
        ring->m_bVisible = true;
        ring->m_pFollowMatrix = &ship->m_mWorld;
    }
    return true;
}

// Earlier routes and gun selection are cleared before the movability check. So a column that
// cannot move ends up with no route shown, and the function returns false.
bool CDX9KelGameMap::PlanColumnRoute(GameColumnRecord* column) {
    if (column == nullptr) return false;
    StopAllMovement();
    if (m_MapScreen.GetSelectedGunGroup() >= 0) {
        m_MapScreen.ClearGunSelection();
        if (m_pScene) m_pScene->SetCurrentCursor(m_iCursors[CURSOR_MAIN]);
    }
    if (!WhyColumnCannotMove(column).empty()) return false;
    // The route length is the movement left this turn. For example, with a turn limit of 60 and 20
    // already used, the route covers 40.
    const float left = m_Turn.m_fTurnMoveLimit - column->m_fTimeUsed;
    SeaMoveParams params;
    params.m_fMaxSpeed = column->m_fSpeedLimit;
    params.m_fMaxTurnRate = column->m_fTurnLimit;
    params.m_fAcceleration = column->m_fAccelerationLimit;
    params.m_fStartSpeed = column->m_fCurrentSpeed;
    params.m_fStartTurn = column->m_fRudder;
    // The path starts from the leader's world matrix at the column's current speed and rudder. It
    // gets one segment spanning the remaining movement at the ordered speed and rudder.
    const int route = g_SeaPathGenerator.CreatePath(&params, column->m_Ships[0].m_pWorld, left, false);
    if (route < 0) return false;
    g_SeaPathGenerator.AddSegment(route, left, column->m_fOrderedSpeed, column->m_fRudder);
    g_SeaPathGenerator.FinishPath(route);
    g_SeaPathGenerator.ReleasePath(route);
    // The planned route is shown by its markers until the column sails it.
    const SeaPathHandle path = g_SeaPathGenerator.Get(route);
    if (path) path->m_bDrawn = true;
    m_Turn.m_iPlannedRoute = route;
    m_pPlannedColumn = column;
    // Every marker of the route stays on the map, also those past the
    // shore; where the route meets land the player is told: sailed on, the
    // leader would run aground there.
    m_iPlannedGroundPoint = FindRouteGroundPoint(route);
    if (path && m_iPlannedGroundPoint >= 0) {
        const std::string leader =
            column->m_Ships[0].m_pObject ? RecordText(column->m_Ships[0].m_pObject->m_Unit.m_szName) : std::string("?");
        g_Log.Write(Vorna2::LOG_CONTINUE, "Route meets land : %s\n", leader.c_str());
        ShowMoveNotice("This route runs " + leader + " aground where its markers reach the shore");
    }
    return true;
}

// A route counts only if it has positive length. With no planned route (index -1) the generator
// yields no path, and the result is false.
bool CDX9KelGameMap::PlannedRouteHasWay() const {
    const SeaPathHandle path = g_SeaPathGenerator.Get(m_Turn.m_iPlannedRoute);
    return path != nullptr && path->m_fLength > 0.0f;
}

// Sliders are read only while the mouse is inside the movement dialog. This keeps the column's
// order from being overwritten by slider values the player is not touching.
void CDX9KelGameMap::ProcMovementSliders() {
    if (GetActiveSceneObject() == nullptr) return;
    GameColumnRecord* column = GetActiveColumn();
    const CDX9KelMapScreen& s = m_MapScreen;
    if (s.m_Movement.m_pDialog != nullptr && s.m_Movement.m_pDialog->m_bMouseIn && column != nullptr && s.m_pRudder &&
        s.m_pSpeed) {
        ColumnOrder order = OrderOf(*column);
        bool changed = ApplyRudderSlider(s.m_pRudder->m_iPosition, s.m_pRudder->m_iMaximum, order);
        // ApplySpeedSlider sits on the left of ||, so it runs even when the rudder already
        // changed. With the operands swapped, a rudder change would skip the speed slider.
        changed = ApplySpeedSlider(s.m_pSpeed->m_iPosition, s.m_pSpeed->m_iMaximum, order) || changed;
        if (changed) {
            StoreOrder(*column, order);
            // The route is re-planned only when an order really changed, because PlanColumnRoute
            // clears every path first.
            PlanColumnRoute(column);
        }
    }
    if (s.m_Icons.m_pDialog != nullptr && s.m_pIconList != nullptr &&
        s.m_pIconList->m_iSelected != m_Turn.m_iActivePlayerObject && s.m_pIconList->m_iSelected >= 0) {
        // If the unit picked in the icon list cannot become active (for example, another column
        // while one sails), the list is set back to the current unit.
        if (!SetActivePlayerObject(s.m_pIconList->m_iSelected)) s.m_pIconList->SetSelection(m_Turn.m_iActivePlayerObject);
    }
}

bool CDX9KelGameMap::FillMovementDialog() {
    GameColumnRecord* column = GetActiveColumn();
    const GameObjectRecord* record = GetActiveRecord();
    if (m_MapScreen.m_Movement.m_pDialog == nullptr || column == nullptr || record == nullptr) return false;
    // The panel is hidden for an active unit that is itself stranded. The check is on the active
    // record, not the column leader. Hiding still counts as a successful fill.
    if (record->m_pMovementState != nullptr && record->m_pMovementState->m_bCanSink == 0) {
        m_MapScreen.Hide(m_MapScreen.m_Movement);
        return true;
    }
    m_MapScreen.Show(m_MapScreen.m_Movement);
    // Limits are refreshed before the order is read, so the slider positions and the speed
    // percentage are worked out against the column's current limits.
    UpdateColumnLimits(column);
    const ColumnOrder order = OrderOf(*column);
    if (m_MapScreen.m_pRudder)
        m_MapScreen.m_pRudder->SetPosition(RudderSliderPosition(m_MapScreen.m_pRudder->m_iMaximum, order), true);
    if (m_MapScreen.m_pSpeedDisplay) m_MapScreen.m_pSpeedDisplay->SetValue(SpeedPercent(order));
    if (m_MapScreen.m_pSpeed)
        m_MapScreen.m_pSpeed->SetPosition(SpeedSliderPosition(m_MapScreen.m_pSpeed->m_iMaximum, order), true);
    return true;
}

bool CDX9KelGameMap::CursorOnGUIControl() const {
    const Vorna2::CDX9KelGUIManager* gui = m_MapScreen.GetGUI();
    if (gui == nullptr || gui->m_Dialogs.empty()) return false;
    for (const auto& dialog : gui->m_Dialogs) {
        // A slider's thumb held by the mouse opens its dialog's pop-up
        // state, in which no control counts as hovered: the dialog keeps the
        // mouse wherever the cursor goes until the button is let go.
        if (dialog->m_bVisible && dialog->m_bPopUpOpen) return true;
        // A dialog with a hovered control counts only if it is the last dialog in m_Dialogs or the
        // one the manager names as its hover dialog. A hovered control on any other dialog is
        // ignored.
        if (dialog->m_iHoveredControl >= 0 &&
            (dialog == gui->m_Dialogs.back() || dialog->m_iID == gui->m_iHoverDialog))
            return true;
    }
    return false;
}

void CDX9KelGameMap::ProcPickPlayerUnit() {
    if (m_pScene == nullptr || m_pPlayerSceneObjects == nullptr) return;
    Vorna2::CDX9KelGUIManager* gui = m_MapScreen.GetGUI();
    // Reset on every call, so the hint flag is true only in a frame in which the cursor rests on
    // another of the player's units.
    m_bOwnHintShown = false;
    // A click on a panel is the panel's, not the ship's behind it.
    if (CursorOnGUIControl()) return;
    // While a gun group is selected, the cursor belongs to gun selection and no unit is picked.
    if (m_MapScreen.GetSelectedGunGroup() >= 0) return;
    const int picked = m_pScene->PickSceneObject(*m_pPlayerSceneObjects);
    // Hovering over the active unit itself falls through to the plain cursor with the description
    // hidden, just as empty sea does.
    if (picked >= 0 && picked != m_Turn.m_iActivePlayerObject) {
        const GameObjectRecord* record = (*m_pPlayerGameObjects)[static_cast<std::size_t>(picked)];
        // A unit without battle data shows as 100 percent condition.
        const int condition = record->m_pBattleData ? CDX9KelBattleSystem::GetConditionPercent(record->m_pBattleData.get()) : 100;
        m_bOwnHintShown = m_MapScreen.ShowUnitHint(gui ? gui->GetCursor() : POINT{0, 0}, RecordText(record->m_Unit.m_szName),
                                                   MapColour::kGreen, condition);
        if (record->m_pMovement != nullptr) {
            m_pScene->SetCurrentCursor(m_iCursors[CURSOR_SELECT]);
            // Activation needs the left button, a press that did not start on another screen, and
            // g_Utils.IsTimePassed(100). Units with no movement only show the hint and can never
            // be activated here.
            if (gui != nullptr && gui->m_bLeftButton && !m_bPressFromOtherScreen && Vorna2::g_Utils.IsTimePassed(100)) {
                SetActivePlayerObject(picked);
                if (m_MapScreen.m_pIconList) m_MapScreen.m_pIconList->SetSelection(m_Turn.m_iActivePlayerObject);
            }
        }
        return;
    }
    m_pScene->SetCurrentCursor(m_iCursors[CURSOR_MAIN]);
    m_MapScreen.Hide(m_MapScreen.m_UnitDescription);
}

void CDX9KelGameMap::UpdateFireSound() {
    // The fire sound belongs to the map's sounds, which the sound step plays;
    // without a sound manager there is nothing to do.
    CDX9KelSceneObject* object = GetActiveSceneObject();
    // Cleared first, so a unit whose fire is gone, or a missing active unit, stops the fire sound
    // on the next update.
    m_bActiveUnitBurning = false;
    if (object == nullptr || object->m_pParticleSystems == nullptr) return;
    const std::string& fire = g_BattleSystem.m_szFireParticles;
    if (fire.empty()) return;
    // The unit burns if any of its particle systems was loaded from the battle system's
    // fire-particle file. The names are compared as exact strings.
    for (const Vorna2::CDXParticleSystem* ps : object->m_pParticleSystems->m_Systems)
        if (ps != nullptr && ps->m_pParams != nullptr && fire == ps->m_pParams->szFileName)
            m_bActiveUnitBurning = true;
}

bool CDX9KelGameMap::CheckMapArea(CDX9KelSceneObject* object) {
    if (object == nullptr) return false;
    // The world centre is refreshed here from the matrix translation plus the local centre, before
    // it is tested.
    object->m_vWorldCenter = D3DXVECTOR3(object->m_mWorld._41, object->m_mWorld._42, object->m_mWorld._43) + object->m_vCenter;
    const D3DXVECTOR3& c = object->m_vWorldCenter;
    // Only x and z are tested, and the bounds count as inside. With m_vMapMin.x of -1000 and
    // m_vMapMax.x of 1000, a centre at x = 1000 is still inside.
    const bool inside = c.x >= m_vMapMin.x && c.x <= m_vMapMax.x && c.z >= m_vMapMin.z && c.z <= m_vMapMax.z;
    if (inside) {
        m_MapScreen.Hide(m_MapScreen.m_MapEnd);
        return false;
    }
    // Returns true only when the unit has left the map area; the map-end panel is then shown.
    m_MapScreen.Show(m_MapScreen.m_MapEnd);
    return true;
}

const GameColumnRecord* CDX9KelGameMap::ColumnStillToMove(const std::vector<GameColumnRecord*>* columns) const {
    if (columns == nullptr) return nullptr;
    std::vector<ColumnMoveState> states;
    std::vector<const GameColumnRecord*> listed;
    // Null entries are skipped in both states and listed, so the index FirstColumnStillToMove
    // returns maps into listed. It would not match columns if that held a null.
    for (const GameColumnRecord* c : *columns) {
        if (c == nullptr) continue;
        ColumnMoveState s;
        s.m_uShips = c->m_Ships.size();
        s.m_bLeaderStranded = LeaderStranded(*c);
        s.m_fSpeed = c->m_fCurrentSpeed;
        s.m_fMovementUsed = c->m_fTimeUsed;
        states.push_back(s);
        listed.push_back(c);
    }
    const int i = VornaCampaign::FirstColumnStillToMove(states, m_Turn.m_fTurnMoveLimit);
    return i >= 0 ? listed[static_cast<std::size_t>(i)] : nullptr;
}

bool CDX9KelGameMap::CanSideStillMove(const std::vector<GameColumnRecord*>* columns) const {
    return ColumnStillToMove(columns) != nullptr;
}

std::string CDX9KelGameMap::WhyTurnCannotEnd() const {
    // A sailing column blocks the end of the turn before any column is checked. The empty string
    // means the turn may end.
    if (g_ColumnMovement.m_bMoving) return "A column is still sailing: let it finish its move";
    const GameColumnRecord* column = ColumnStillToMove(m_pPlayerColumns);
    if (column == nullptr) return "";
    const std::string leader = !column->m_Ships.empty() && column->m_Ships[0].m_pObject
                                   ? RecordText(column->m_Ships[0].m_pObject->m_Unit.m_szName)
                                   : std::string("A column");
    return leader + " can still sail this turn: choose it and press Go";
}

bool CDX9KelGameMap::DetachShipFromColumn(CDX9KelSceneObject* object, GameObjectRecord* record,
                                          std::vector<GameColumnRecord*>* columns) {
    if (record == nullptr || columns == nullptr) return false;
    // All routes are cleared even when the detach then fails.
    StopAllMovement();
    GameColumnRecord* old = record->m_pColumn;
    if (object == nullptr || old == nullptr) return false;
    const int id = ShipIdInColumn(old, object);
    const int result = RemoveShipFromColumn(id, old);
    // Not found, or refused for id 0, means the unit's m_pColumn does not hold it. A refusal with
    // a real id returns false without logging.
    if (result == REMOVE_SHIP_NOT_FOUND || (result == REMOVE_SHIP_REFUSED && id == 0)) {
        // The unit names a column that does not hold it: nothing is moved.
        g_Log.Write(Vorna2::LOG_ERROR, "Error : CDX9KelGameMap::DetachShipFromColumn : ship not in its column : %s\n",
                    RecordText(record->m_Unit.m_szName).c_str());
        return false;
    }
    if (result != REMOVE_SHIP_REMOVED) return false;
    auto column = new GameColumnRecord;
    InitColumnRecord(column);
    // The new column takes the old column's speeds, rudder and time used, so the detached ship
    // keeps the movement it has already spent this turn.
    column->m_fStoredSpeed = old->m_fStoredSpeed;
    column->m_fReducedSpeed = old->m_fReducedSpeed;
    column->m_fTimeUsed = old->m_fTimeUsed;
    column->m_fCurrentSpeed = old->m_fCurrentSpeed;
    column->m_fRudder = old->m_fRudder;
    column->m_fOrderedSpeed = old->m_fOrderedSpeed;
    ColumnShip ship;
    ship.m_pWorld = &object->m_mWorld;
    ship.m_pMovement = record->m_pMovement.get();
    ship.m_pSceneObject = object;
    ship.m_pObject = record;
    // The ship keeps the id it had in the old column.
    column->m_Ids.push_back(id);
    column->m_Ships.push_back(ship);
    record->m_pColumn = column;
    UpdateColumnLimits(column);
    // The new column is heap-allocated and owned through columns; RemoveColumnEntry is what
    // releases and deletes it.
    columns->push_back(column);
    return true;
}

bool CDX9KelGameMap::SplitColumn(GameColumnRecord* column, std::vector<GameColumnRecord*>* columns) {
    if (column == nullptr || columns == nullptr) return false;
    const std::size_t n = column->m_Ships.size();
    // Each pass detaches the current leader (ship 0), n - 1 times. For ships A, B, C: A leaves,
    // then B, and C stays in the original column. The loop stops at the first failure, but the
    // function still returns true.
    for (std::size_t i = 1; i < n && column->m_Ships.size() > 1; ++i)
        if (!DetachShipFromColumn(column->m_Ships[0].m_pSceneObject, column->m_Ships[0].m_pObject, columns)) break;
    return true;
}

bool CDX9KelGameMap::RemoveColumnEntry(GameColumnRecord* column, std::vector<GameColumnRecord*>* columns) {
    if (columns == nullptr) return false;
    const auto it = std::find(columns->begin(), columns->end(), column);
    // A column not found in the list is neither released nor deleted.
    if (it == columns->end()) return false;
    // Any unit still naming the column forgets it.
    for (GameMapSide& side : m_Sides)
        for (GameObjectRecord* r : side.m_GameObjects)
            if (r != nullptr && r->m_pColumn == column) r->m_pColumn = nullptr;
    ReleaseColumnRecord(column);
    // Deleted only after every back-pointer is cleared, so no unit is left naming freed memory.
    // The erase uses the iterator found earlier; the list itself is not changed by the delete.
    delete column;
    columns->erase(it);
    return true;
}

bool CDX9KelGameMap::PointCameraAt(CDX9KelSceneObject* object) {
    if (m_pScene == nullptr || m_pScene->m_pCameraManager == nullptr || object == nullptr) return false;
    auto* global = dynamic_cast<Vorna2::CDX9KelGlobalCamera*>(m_pScene->m_pCameraManager->GetActiveCamera());
    // Only a global camera is re-aimed, at the object's x and z. Any other active camera is left
    // alone, and the call still returns true.
    if (global != nullptr) global->SetTarget(object->m_mWorld._41, object->m_mWorld._43);
    return true;
}

bool CDX9KelGameMap::TurnCameraToObject(CDX9KelSceneObject* object) {
    if (object == nullptr || m_pScene == nullptr) return false;
    auto* manager = dynamic_cast<Vorna2::CDX9KelCameraManager*>(m_pScene->m_pCameraManager);
    // Returns true even when the camera manager is not of this type and nothing turns.
    if (manager != nullptr) manager->TurnCameraToPoint(object->m_mWorld._41, object->m_mWorld._43);
    return true;
}

void CDX9KelGameMap::RebuildIcons() {
    // Icons are created again only if the dialog reset succeeded.
    if (ResetIconsDialog()) CreateIcons();
}

void CDX9KelGameMap::RemoveUnit(int sideNumber, int index) {
    GameMapSide& side = Side(sideNumber);
    if (index < 0 || static_cast<std::size_t>(index) >= side.m_SceneObjects.size()) return;
    const auto at = static_cast<std::size_t>(index);
    // The side's scene objects, game records and animated models are parallel lists. The same
    // index is removed from each below.
    CDX9KelSceneObject* object = side.m_SceneObjects[at];
    GameObjectRecord* record = at < side.m_GameObjects.size() ? side.m_GameObjects[at] : nullptr;
    GameColumnRecord* column = record != nullptr ? record->m_pColumn : nullptr;
    if (column != nullptr) {
        const int id = ShipIdInColumn(column, object);
        const int result = id != 0 ? RemoveShipFromColumn(id, column) : REMOVE_SHIP_NOT_FOUND;
        // On a refusal the whole column entry is removed, which also clears m_pColumn on every
        // unit that names it.
        if (result == REMOVE_SHIP_REFUSED)
            RemoveColumnEntry(column, &side.m_Columns);
        else if (result == REMOVE_SHIP_NOT_FOUND)
            g_Log.Write(Vorna2::LOG_ERROR, "Error : CDX9KelGameMap::RemoveUnit : unit not in its column\n");
    }
    // No column may keep the unit's pointers.
    for (GameColumnRecord* c : side.m_Columns) {
        if (c == nullptr) continue;
        // A column with only one ship keeps its entry even when it is this object.
        for (std::size_t i = 0; i < c->m_Ships.size();) {
            if (c->m_Ships[i].m_pSceneObject == object && c->m_Ships.size() > 1) {
                c->m_Ships.erase(c->m_Ships.begin() + static_cast<std::ptrdiff_t>(i));
                if (i < c->m_Ids.size()) c->m_Ids.erase(c->m_Ids.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    if (m_pComputer) m_pComputer->ClearRatings();
    // Rings hold a pointer to the object's world matrix, so they are hidden and unhooked before
    // the scene object is deleted.
    for (Vorna2::CDX9KelPLANE* ring : m_pRedRings)
        if (ring && ring->m_pFollowMatrix == &object->m_mWorld) ring->m_bVisible = false, ring->m_pFollowMatrix = nullptr;
    for (Vorna2::CDX9KelPLANE* ring : m_pGreyRings)
        if (ring && ring->m_pFollowMatrix == &object->m_mWorld) ring->m_bVisible = false, ring->m_pFollowMatrix = nullptr;
    if (m_pGreenRing && m_pGreenRing->m_pFollowMatrix == &object->m_mWorld) {
        m_pGreenRing->m_bVisible = false;
        m_pGreenRing->m_pFollowMatrix = nullptr;
    }
    if (m_pScene != nullptr && object != nullptr) m_pScene->DeleteSceneObject(object, true);
    delete record;
    if (at < side.m_AnimatedModels.size()) {
        delete side.m_AnimatedModels[at];
        side.m_AnimatedModels.erase(side.m_AnimatedModels.begin() + index);
    }
    side.m_SceneObjects.erase(side.m_SceneObjects.begin() + index);
    if (at < side.m_GameObjects.size()) side.m_GameObjects.erase(side.m_GameObjects.begin() + index);
    if (sideNumber == m_iPlayerSide) {
        // Indices after the removed unit shift down by one. With active 5: removing 3 makes it 4,
        // and removing 5 leaves no active unit (-1).
        if (m_Turn.m_iActivePlayerObject == index) m_Turn.m_iActivePlayerObject = -1;
        else if (m_Turn.m_iActivePlayerObject > index) --m_Turn.m_iActivePlayerObject;
        RebuildIcons();
        SetIconsFlagsDlg();
    }
}

} // namespace VornaCampaign
