// The game map's frame: the turn cycle of the player's phase, the
// computer's phase and the round result, the movement of the active
// columns, the map's sounds and the end of a map.
#include "campaign/map/CDX9KelGameMap.h"

#include "campaign/battle/CDX9KelBattleSystem.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/routes/CDX9KelSeaPath.h"
#include "campaign/save/GameSaveFile.h"
#include "campaign/turn/MovementOrders.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelScene.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/render/CDX9KelBaseCamera.h"
#include "engine2/core/render/CDX9KelBaseCameraManager.h"
#include "engine2/core/resources/CDX9KelBaseGrapRes.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/ui/gui/CDX9KelGUIStateBar.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"
#include "engine2/ui/sound/COALSoundManager.h"
#include "engine2/ui/sound/COALSoundResource.h"
#include "engine2/world/particles/CDXParticleSystemManager.h"
#include "engine2/world/particles/ParticleSceneSlot.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Clock.h"

#include <cstdio>

using Vorna2::g_Log;
using Vorna2::g_Utils;
using Vorna2::CDX9KelSceneObject;

namespace VornaCampaign {

namespace {

// True only while a column move is under way and not paused.
bool Moving() { return g_ColumnMovement.m_bMoving && !g_ColumnMovement.m_bPaused; }

// A negative id stands for no sound. A playing sound is not restarted, so calling this every frame
// is harmless.
void PlayIfNot(int id) {
    if (id >= 0 && Vorna2::g_SoundManager.GetSoundState(id) != Vorna2::SOUND_PLAYING) Vorna2::g_SoundManager.PlaySound(id);
}

// Paused when playing, stopped when paused.
void Quieten(int id) {
    if (id < 0) return;
    const int state = Vorna2::g_SoundManager.GetSoundState(id);
    // Called each frame, a playing sound is paused on the first frame and stopped on the next.
    if (state == Vorna2::SOUND_PLAYING)
        Vorna2::g_SoundManager.PauseSound(id);
    else if (state == Vorna2::SOUND_PAUSED)
        Vorna2::g_SoundManager.StopSound(id);
}

// Only a playing sound is paused; stopped or paused sounds are left alone.
void Pause(int id) {
    if (id >= 0 && Vorna2::g_SoundManager.GetSoundState(id) == Vorna2::SOUND_PLAYING) Vorna2::g_SoundManager.PauseSound(id);
}

// The save dialog's line for a save of `name` that was not made: a name
// the saver refused is told the rule it breaks, found by the check that
// refused it.
const char* NotSavedLine(SaveWriteResult result, const std::string& name) {
    // The message below writes 49 as text, so changing the constant fails the build until the
    // message is changed too.
    static_assert(kMaxSaveNameLength == 49, "the line names the longest name");
    // The name is re-checked only for name-related results. Any other result, or a check that
    // finds no fault, falls through to the generic line; for example, NotWritten gives "the file
    // could not be written".
    const bool refused = result == SaveWriteResult::NameEmpty || result == SaveWriteResult::NameRefused;
    switch (refused ? CheckSaveName(name.c_str()) : SaveNameFault::None) {
    case SaveNameFault::None:
        break;
    case SaveNameFault::Empty:
        return "Not saved: type a name";
    case SaveNameFault::TooLong:
        return "Not saved: a name has at most 49 characters";
    case SaveNameFault::LeadingDot:
        return "Not saved: a name cannot begin with a dot";
    case SaveNameFault::TwoDots:
        return "Not saved: a name cannot hold ..";
    case SaveNameFault::Slash:
        return "Not saved: a name cannot hold /";
    case SaveNameFault::Backslash:
        return "Not saved: a name cannot hold \\";
    case SaveNameFault::ColonSecond:
        return "Not saved: a name cannot hold : as its second character";
    case SaveNameFault::ControlCharacter:
        return "Not saved: a name cannot hold a control character";
    }
    return "Not saved: the file could not be written";
}

// Stores the world centre (translation row of the world matrix plus the local centre) in the
// object's m_vWorldCenter and returns it, so the cached field is refreshed as a side effect.
D3DXVECTOR3 CentreOf(CDX9KelSceneObject* o) {
    o->m_vWorldCenter = D3DXVECTOR3(o->m_mWorld._41, o->m_mWorld._42, o->m_mWorld._43) + o->m_vCenter;
    return o->m_vWorldCenter;
}

} // namespace

// False when the map screen does not exist.
bool CDX9KelGameMap::IsMapScreenActive() const {
    const Vorna2::CDX9KelCIIScreen* screen = m_MapScreen.GetScreen();
    return screen != nullptr && screen->m_bActive;
}

// Returns null when there is no physics manager or no object, when the object is not registered,
// or when the found index is outside the record list.
Vorna2::CDX9KelFloatRecord* CDX9KelGameMap::PhysicsRecordOf(CDX9KelSceneObject* object) const {
    Vorna2::CDX9KelPhysicalManager* physics = m_pScene ? Vorna2::GetPhysicalManager(m_pScene) : nullptr;
    if (physics == nullptr || object == nullptr) return nullptr;
    const int i = physics->FindObject(object);
    return i >= 0 && static_cast<std::size_t>(i) < physics->m_Records.size() ? physics->m_Records[static_cast<std::size_t>(i)]
                                                                             : nullptr;
}

// The map's per-frame entry. Off the map screen it only keeps the menu music playing. On it, it
// stops that music, runs the work of the current phase, then the turn, contact, sound and map-end
// steps, which run in every phase.
void CDX9KelGameMap::Proc() {
    if (!IsMapScreenActive()) {
        // The flag marks a press that may have begun on another screen. It is cleared below only
        // once the left button is up on the map screen.
        m_bPressFromOtherScreen = true;
        if (m_sMusicMainMenu >= 0 && Vorna2::g_SoundManager.GetSoundState(m_sMusicMainMenu) != Vorna2::SOUND_PLAYING)
            Vorna2::g_SoundManager.PlaySound(m_sMusicMainMenu);
        return;
    }
    if (!IsMapLoaded() || m_pScene == nullptr) return;
    if (m_bPressFromOtherScreen) {
        const Vorna2::CDX9KelGUIManager* gui = m_MapScreen.GetGUI();
        if (gui == nullptr || !gui->m_bLeftButton) m_bPressFromOtherScreen = false;
    }
    if (m_sMusicMainMenu >= 0 && Vorna2::g_SoundManager.GetSoundState(m_sMusicMainMenu) == Vorna2::SOUND_PLAYING)
        Vorna2::g_SoundManager.StopSound(m_sMusicMainMenu);
    switch (m_Turn.m_iGlobalState) {
    case GAME_MAP_GLOBAL_STATE_PLAYER:
        if (GetActiveSceneObject() == nullptr) {
            // The player's panels come back after an attack also when no
            // unit is active any more.
            EndBattleWait();
            break;
        }
        ProcMovementSliders();
        ProcPlayerPhase();
        // EndBattleWait runs after ProcPlayerPhase. That phase can remove the active unit when it
        // leaves the map, hence the second check below.
        EndBattleWait();
        if (GetActiveSceneObject() == nullptr) break;
        ProcGunSelection();
        ProcPickPlayerUnit();
        ProcPickEnemyUnit();
        ProcMapControl();
        ProcSaveMenu();
        break;
    case GAME_MAP_GLOBAL_STATE_AI:
        if (m_pComputer && m_pComputer->PlaysOn(this)) {
            m_pComputer->ProcPhase();
            m_pComputer->ProcForts();
            m_pComputer->ProcShips();
            // During the computer's ship step the camera follows the unit the computer moves.
            if (m_pComputer->GetStep() == GAME_AI_STEP_SHIPS) PointCameraAt(m_pComputer->GetFollowedSceneObject());
        }
        ProcAIPhase();
        break;
    default: break;
    }
    ProcessTurn();
    ProcContacts();
    ProcSounds();
    ProcMissionEnd();
    ProcMapFailed();
}

// Runs each frame and does nothing unless a bombardment wait is set and the battle system is idle.
// Then it restores the panels, refills the gun list, rebuilds the target rings, resets the cursor
// and clears the wait, so the body runs once per bombardment.
void CDX9KelGameMap::EndBattleWait() {
    if (m_Turn.m_iBattleWait != GAME_MAP_BATTLE_WAIT_BOMBARDMENT || g_BattleSystem.m_iState != BATTLE_SYSTEM_IDLE) return;
    SetProcPlayerGUI(true);
    const GameObjectRecord* r = GetActiveRecord();
    m_MapScreen.FillShipGuns(r ? r->m_pBattleData.get() : nullptr);
    SearchTargetsForActivePlayerObject();
    m_pScene->SetCurrentCursor(m_iCursors[CURSOR_MAIN]);
    m_Turn.m_iBattleWait = GAME_MAP_BATTLE_WAIT_NONE;
}

// Times the notices and moves the turn on: end of the player's turn, the computer's phase, and the
// round result that starts a new turn or ends the map.
void CDX9KelGameMap::ProcessTurn() {
    // The notice of a move order stays 5 s, in every phase.
    if (m_MapScreen.IsVisible(m_MapScreen.m_MoveNotice)) {
        // A stamp of 0 means timing has not begun; it starts on the notice's first visible frame,
        // and the notice is hidden 5000 ms later.
        if (m_dwMoveNoticeStamp == 0) m_dwMoveNoticeStamp = timeGetTime();
        if (timeGetTime() - m_dwMoveNoticeStamp > 5000) {
            m_dwMoveNoticeStamp = 0;
            m_MapScreen.Hide(m_MapScreen.m_MoveNotice);
        }
    }
    switch (m_Turn.m_iGlobalState) {
    case GAME_MAP_GLOBAL_STATE_PLAYER: {
        if (m_MapScreen.IsVisible(m_MapScreen.m_FinishMov)) {
            if (m_dwFinishMovStamp == 0) m_dwFinishMovStamp = timeGetTime();
            if (timeGetTime() - m_dwFinishMovStamp > 5000) {
                m_dwFinishMovStamp = 0;
                m_MapScreen.Hide(m_MapScreen.m_FinishMov);
            }
        }
        // End Turn acts only while no battle is being resolved, and no more often than the 500 ms
        // time check allows.
        if (CDX9KelMapScreen::IsPressed(m_MapScreen.m_pEndTurn) && g_Utils.IsTimePassed(500) &&
            g_BattleSystem.m_iState == BATTLE_SYSTEM_IDLE) {
            // Once the turn is handed over: drop planned paths and the red rings, start the
            // computer at its first step, lock the player's panels and show the wait cursor.
            if (m_Turn.EndPlayerTurn(g_ColumnMovement.m_bMoving, CanSideStillMove(m_pPlayerColumns))) {
                m_MapScreen.Hide(m_MapScreen.m_FinishMov);
                g_SeaPathGenerator.ClearPaths();
                m_Turn.m_iPlannedRoute = -1;
                for (Vorna2::CDX9KelPLANE* ring : m_pRedRings)
                    if (ring) ring->m_bVisible = false;
                if (m_pComputer) m_pComputer->SetStep(GAME_AI_STEP_START);
                SetProcPlayerGUI(false);
                m_pScene->SetCurrentCursor(m_iCursors[CURSOR_WAIT]);
                m_MapScreen.Show(m_MapScreen.m_AIActionTime);
            } else {
                // Refused: the finish-move notice is shown, and the reason is logged and shown
                // when one is given.
                m_MapScreen.Show(m_MapScreen.m_FinishMov);
                // The notice names the column the turn waits for.
                const std::string why = WhyTurnCannotEnd();
                if (!why.empty()) {
                    g_Log.Write(Vorna2::LOG_CONTINUE, "End turn refused : %s\n", why.c_str());
                    ShowMoveNotice(why);
                }
            }
        }
        break;
    }
    case GAME_MAP_GLOBAL_STATE_AI:
        if (m_pComputer) m_Turn.ProcAIState(m_pComputer->GetStep());
        break;
    case GAME_MAP_GLOBAL_STATE_ROUND_RESULT: {
        // The round result waits frame by frame: first for the battle system to go idle, then for
        // ProcDeathQueue to report nothing more to do.
        if (m_Turn.BeginRoundResult()) g_BattleSystem.BeginCalcRoundResult();
        if (g_BattleSystem.m_iState != BATTLE_SYSTEM_IDLE) break;
        if (ProcDeathQueue()) break;
        m_pScene->SetCurrentCursor(m_iCursors[CURSOR_MAIN]);
        m_MapScreen.Hide(m_MapScreen.m_AIActionTime);
        // Lost units that stay on the map (forts, stranded ships) no longer
        // hold their side.
        const std::size_t side1 = CountPresentUnits(Side(SIDE_1).m_GameObjects);
        const std::size_t side2 = CountPresentUnits(Side(SIDE_2).m_GameObjects);
        // The outcome depends on the counts of present units of both sides.
        if (m_Turn.FinishRoundResult(side1, side2) == ROUND_OUTCOME_NEW_TURN) {
            g_Log.Write(Vorna2::LOG_CONTINUE, "UpdateColumnMoveData\n");
            // A new turn: both sides' columns are reset for moving, the first player unit is made
            // active, and the panels are refreshed.
            CDX9KelColumnMovement::ResetColumnsForTurn(Side(SIDE_1).m_Columns);
            CDX9KelColumnMovement::ResetColumnsForTurn(Side(SIDE_2).m_Columns);
            g_Log.Write(Vorna2::LOG_CONTINUE, "SetActivePlayerObject\n");
            SetActivePlayerObject(0);
            g_Log.Write(Vorna2::LOG_CONTINUE, "SetMapControlDlgData\n");
            SetMapControlDlgData();
            g_Log.Write(Vorna2::LOG_CONTINUE, "SetProcPlayerGUI\n");
            SetProcPlayerGUI(true);
            g_Log.Write(Vorna2::LOG_CONTINUE, "SetIconsFlagsDlg\n");
            SetIconsFlagsDlg();
            Vorna2::CDX9KelUtils::CheckMemory();
            if (m_Turn.m_bAutosave) {
                g_Log.Write(Vorna2::LOG_CONTINUE, "AUTOSAVE\n");
                const std::string name = m_Turn.NextAutosaveName();
                // With no save writer set, the autosave counts as NotWritten.
                const SaveWriteResult result = m_SaveWriter ? m_SaveWriter(name, false) : SaveWriteResult::NotWritten;
                if (result != SaveWriteResult::Written) {
                    g_Log.Write(Vorna2::LOG_ERROR, "Error : CDX9KelGameMap::ProcessTurn : autosave %s not written\n",
                                name.c_str());
                    // The player learns of it where the turn begins; the
                    // turn goes on.
                    const std::string reason = SaveFailureReason(result);
                    // For example: "Autosave <name> not written (<reason>)", with the parentheses
                    // left out when there is no reason.
                    ShowMoveNotice("Autosave " + name + " not written" + (reason.empty() ? "" : " (" + reason + ")"));
                }
            }
            g_Log.Write(Vorna2::LOG_CONTINUE, "GAME_MAP_GLOBAL_STATE_PLAYER\n");
        } else {
            // The end-of-map dialog and its log line come once; later frames find it already
            // visible.
            if (!m_MapScreen.IsVisible(m_MapScreen.m_MissionEnd)) {
                // The map's end line counts in the log's error summary, as
                // the other ends of the player's map do; the computer's
                // leaving does not.
                g_Log.Write(Vorna2::LOG_ERROR, "m_uRound >= m_uRoundsCount : End Map \n");
                m_MapScreen.ShowOnTop(m_MapScreen.m_MissionEnd);
            }
            // With no active unit, the player-phase branch of Proc only calls EndBattleWait.
            m_Turn.m_iActivePlayerObject = -1;
        }
        break;
    }
    default: break;
    }
}

// The reason goes both to the log and to the move notice on screen.
void CDX9KelGameMap::RefuseGo(const std::string& why) {
    g_Log.Write(Vorna2::LOG_CONTINUE, "Go refused : %s\n", why.c_str());
    ShowMoveNotice(why);
}

// A reason exists only for NotWritten and only when a reason callback is set; refused names and
// the other results give an empty string.
std::string CDX9KelGameMap::SaveFailureReason(SaveWriteResult result) const {
    return result == SaveWriteResult::NotWritten && m_SaveFailureReason ? m_SaveFailureReason() : std::string();
}

// Each player-phase frame for the active column. It drives speed and camera while sailing and
// handles a ship leaving the map. It swaps Go and Stop when a move ends, and handles the Go, Stop,
// Detach and rudder-centre buttons.
void CDX9KelGameMap::ProcPlayerPhase() {
    CDX9KelSceneObject* object = GetActiveSceneObject();
    CDX9KelMapScreen& s = m_MapScreen;
    if (object == nullptr || s.m_Movement.m_pDialog == nullptr) return;
    GameColumnRecord* column = GetActiveColumn();
    if (Moving()) {
        if (column != nullptr && !g_ColumnMovement.m_Entries.empty()) {
            const ColumnMoveEntry& first = g_ColumnMovement.m_Entries.front();
            ColumnOrder order;
            order.m_fMaxSpeed = column->m_fSpeedLimit;
            order.m_fTurnLimit = column->m_fTurnLimit;
            order.m_fAcceleration = column->m_fAccelerationLimit;
            order.m_fSpeed = column->m_fCurrentSpeed;
            order.m_fRudder = column->m_fRudder;
            order.m_fOrderedSpeed = column->m_fOrderedSpeed;
            // The speed follows the ordered speed, using the first entry's progress this frame and
            // the path generator's deceleration. Only the new speed is copied back to the column.
            FollowOrderedSpeed(order, first.m_fProgress - first.m_fPreviousProgress, g_SeaPathGenerator.m_fDeceleration);
            column->m_fCurrentSpeed = order.m_fSpeed;
            if (s.m_pSpeedDisplay) s.m_pSpeedDisplay->SetValue(SpeedPercent(order));
        }
        CDX9KelMapScreen::SetButtonState(s.m_pDetach, Vorna2::ButtonDisabled);
        PointCameraAt(object);
        if (CheckMapArea(object)) {
            const D3DXVECTOR3 c = object->m_vWorldCenter;
            // Only x and z are tested against the scene bounds; height is ignored.
            const bool inScene = c.x >= m_vSceneMin.x && c.x <= m_vSceneMax.x && c.z >= m_vSceneMin.z && c.z <= m_vSceneMax.z;
            if (!inScene) {
                g_Log.Write(Vorna2::LOG_CONTINUE, "Player ships leafs fight\n");
                const int count = m_pPlayerGameObjects ? CalcShipsCount(*m_pPlayerGameObjects) : -1;
                if (count == -1) g_Log.Write(Vorna2::LOG_ERROR, "Error : CalcShipsCount ( Player ) == -1 \n");
                // A count of 0 or 1 means the leaving ship was the last player ship, so the map
                // ends instead of the unit being removed.
                if (count == 0 || count == 1) {
                    if (!s.IsVisible(s.m_MissionEnd)) {
                        g_Log.Write(Vorna2::LOG_ERROR, "All player ships leafs fight : End Map \n");
                        StopAllMovement();
                        CDX9KelMapScreen::ShowButton(s.m_pGo, true);
                        CDX9KelMapScreen::ShowButton(s.m_pStop, false);
                        s.ShowOnTop(s.m_MissionEnd);
                        SetProcPlayerGUI(false);
                    }
                } else {
                    StopAllMovement();
                    CDX9KelMapScreen::ShowButton(s.m_pGo, true);
                    CDX9KelMapScreen::ShowButton(s.m_pStop, false);
                    // The leaving ship is removed and the first unit made active. Returning skips
                    // the buttons below for this frame, since they belong to the removed unit.
                    RemoveUnit(m_iPlayerSide, m_Turn.m_iActivePlayerObject);
                    SetIconsFlagsDlg();
                    m_Turn.m_iActivePlayerObject = -1;
                    SetActivePlayerObject(0);
                    return;
                }
            }
        }
    }
    // A hidden Go button while nothing moves means a move has just ended: Go comes back, and
    // Detach is enabled for columns of more than one ship.
    if (!g_ColumnMovement.m_bMoving && s.m_pGo != nullptr && !s.m_pGo->m_bVisible) {
        CDX9KelMapScreen::ShowButton(s.m_pStop, false);
        CDX9KelMapScreen::ShowButton(s.m_pGo, true);
        if (column != nullptr && column->m_Ships.size() > 1)
            CDX9KelMapScreen::SetButtonState(s.m_pDetach, Vorna2::ButtonNormal);
        SetIconsFlagsDlg();
    }
    Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(m_pScene);
    if (CDX9KelMapScreen::IsPressed(s.m_pGo) && g_Utils.IsTimePassed2(1000) && GetActiveRecord() != nullptr) {
        // Dropping the gun selection keeps the attack cursor from staying on during the move.
        if (s.GetSelectedGunGroup() >= 0) {
            s.ClearGunSelection();
            m_pScene->SetCurrentCursor(m_iCursors[CURSOR_MAIN]);
        }
        bool started = false;
        // Still moving means Stop paused the move; Go resumes it if a route is planned.
        if (g_ColumnMovement.m_bMoving) {
            // Go after Stop: the move goes on.
            started = m_Turn.m_iPlannedRoute != -1;
            if (started) g_ColumnMovement.m_bPaused = false;
        } else if (physics != nullptr && physics->HasContacts()) {
            RefuseGo("Ships are still in contact: wait a moment");
        } else {
            // Go sails a route planned for this column from where it lies
            // now; one planned for another column, or none, is planned anew.
            if (m_Turn.m_iPlannedRoute == -1 || m_pPlannedColumn != column ||
                !g_SeaPathGenerator.IsValid(m_Turn.m_iPlannedRoute))
                PlanColumnRoute(column);
            const std::string why = WhyColumnCannotMove(column);
            if (!why.empty() || m_Turn.m_iPlannedRoute == -1) {
                RefuseGo(why.empty() ? std::string("No route for this column") : why);
            } else if (!PlannedRouteHasWay()) {
                // A column at rest plans a route of no length, and nothing
                // would sail: with no speed ordered it never gathers way,
                // and with the rudder over it turns on the spot for no time.
                const bool noSpeed = column != nullptr && column->m_fCurrentSpeed <= 0.0f &&
                                     column->m_fOrderedSpeed <= 0.0f;
                RefuseGo(noSpeed ? "No speed is ordered" : "A column at rest first gathers way on a straight course");
            } else {
                // AddColumn reports whether the column was taken into the move; only then is the
                // move flagged as running and the planned path no longer drawn.
                started = g_ColumnMovement.AddColumn(column, g_SeaPathGenerator, m_Turn.m_iPlannedRoute);
                if (started) {
                    // The log names the ships that sail, leader first.
                    std::string ships;
                    for (const ColumnShip& ship : column->m_Ships)
                        if (ship.m_pObject != nullptr) ships += " " + RecordText(ship.m_pObject->m_Unit.m_szName);
                    g_Log.Write(Vorna2::LOG_CONTINUE, "Go :%s\n", ships.c_str());
                    g_ColumnMovement.m_bMoving = true;
                    if (const SeaPathHandle path = g_SeaPathGenerator.Get(m_Turn.m_iPlannedRoute)) path->m_bDrawn = false;
                }
            }
        }
        if (started) {
            CDX9KelMapScreen::ShowButton(s.m_pStop, true);
            CDX9KelMapScreen::ShowButton(s.m_pGo, false);
        }
    }
    // The first press pauses and stamps the time. Further frames of the press do nothing until
    // 1000 ms have passed, then the stamp is cleared, so a later press can pause again.
    if (CDX9KelMapScreen::IsPressed(s.m_pStop) && m_Turn.m_iPlannedRoute != -1) {
        if (m_dwStopStamp == 0) {
            m_dwStopStamp = timeGetTime();
            g_ColumnMovement.m_bPaused = true;
            CDX9KelMapScreen::ShowButton(s.m_pStop, false);
            CDX9KelMapScreen::ShowButton(s.m_pGo, true);
        } else if (timeGetTime() - m_dwStopStamp > 1000) {
            m_dwStopStamp = 0;
        }
    }
    if (CDX9KelMapScreen::IsPressed(s.m_pDetach) && g_Utils.IsTimePassed(500)) {
        if (GetActiveSceneObject() != nullptr)
            DetachShipFromColumn(GetActiveSceneObject(), GetActiveRecord(), m_pPlayerColumns);
        // The same index is made active again so the panels show the unit after its column
        // changed.
        SetActivePlayerObject(m_Turn.m_iActivePlayerObject);
    }
    if (CDX9KelMapScreen::IsPressed(s.m_pRudderCentre) && g_Utils.IsTimePassed(500) && s.m_pRudder != nullptr)
        s.m_pRudder->SetPosition(s.m_pRudder->m_iMaximum / 2, true);
}

// While the computer moves a column, checks whether its lead ship has left the scene bounds. If it
// has, the ship is removed, or the map ends when the enemy list holds at most one unit.
void CDX9KelGameMap::ProcAIPhase() {
    if (!Moving()) return;
    const std::vector<GameColumnRecord*>* columns = m_pEnemyColumns;
    const int index = m_pComputer ? m_pComputer->GetActiveColumn() : -1;
    if (columns == nullptr || index < 0 || static_cast<std::size_t>(index) >= columns->size()) return;
    GameColumnRecord* column = (*columns)[static_cast<std::size_t>(index)];
    if (column == nullptr || column->m_Ships.empty() || column->m_Ships[0].m_pSceneObject == nullptr) return;
    CDX9KelSceneObject* first = column->m_Ships[0].m_pSceneObject;
    const D3DXVECTOR3 c = CentreOf(first);
    if (c.x >= m_vSceneMin.x && c.x <= m_vSceneMax.x && c.z >= m_vSceneMin.z && c.z <= m_vSceneMax.z) return;
    g_Log.Write(Vorna2::LOG_CONTINUE, "AI ships leafs fight\n");
    // Here the size of the enemy record list is tested, not the number of ships still alive.
    if (m_pEnemyGameObjects == nullptr || m_pEnemyGameObjects->size() <= 1) {
        if (!m_MapScreen.IsVisible(m_MapScreen.m_MissionEnd)) {
            g_Log.Write(Vorna2::LOG_CONTINUE, "All AI ships leafs fight : End Map \n");
            StopAllMovement();
            m_MapScreen.ShowOnTop(m_MapScreen.m_MissionEnd);
            if (m_pComputer) m_pComputer->NoteUnitLost();
            // The computer's phase is left: it puts back what it changed.
            if (m_pComputer) m_pComputer->AbortPhase();
            m_Turn.m_iGlobalState = GAME_MAP_GLOBAL_STATE_PLAYER;
        }
        return;
    }
    StopAllMovement();
    const GameMapPlace place = FindSideObject(first);
    // A negative side means the lead ship was not found among the sides' objects.
    if (place.side < 0) {
        g_Log.Write(Vorna2::LOG_ERROR, "AI ships column corrupted\n");
        return;
    }
    RemoveUnit(place.side, place.index);
    if (m_pComputer) m_pComputer->NoteUnitLost();
}

// Turns input on or off for all eight player panels together.
void CDX9KelGameMap::SetProcPlayerGUI(bool proc) {
    CDX9KelMapScreen& s = m_MapScreen;
    for (const MapScreenDialog* d : {&s.m_Movement, &s.m_MapControl, &s.m_Icons, &s.m_ShipGuns, &s.m_ShipParts,
                                     &s.m_ShipWater, &s.m_ShipFire, &s.m_ShipParamRadio})
        s.SetProc(*d, proc);
}

void CDX9KelGameMap::ProcSounds() {
    // Sounds are not managed while the map menu is open; opening the menu paused them.
    if (m_pScene == nullptr || m_pScene->m_pCameraManager == nullptr || m_MapScreen.IsVisible(m_MapScreen.m_MapMenu))
        return;
    // The sound listener matrix takes the active camera's eye position.
    if (const Vorna2::CDX9KelBaseCamera* camera = m_pScene->m_pCameraManager->GetActiveCamera()) {
        m_mSound._41 = camera->m_vEye.x;
        m_mSound._42 = camera->m_vEye.y;
        m_mSound._43 = camera->m_vEye.z;
    }
    if (Moving()) {
        PlayIfNot(m_sSoundIDShipMove);
        // Moving: the move sound plays and the rest sounds fade over two frames, as Quieten does;
        // at rest it is the other way round.
        Quieten(m_sSoundIDShipStop);
        Quieten(m_sSoundIDSea);
    } else {
        PlayIfNot(m_sSoundIDShipStop);
        PlayIfNot(m_sSoundIDSea);
        Quieten(m_sSoundIDShipMove);
    }
    if (m_bActiveUnitBurning)
        PlayIfNot(m_sSoundIDFire);
    else
        Pause(m_sSoundIDFire);
}

// Acts on Continue in the end-of-map dialog, no more often than the 2000 ms time check allows. The
// map fails if any required target is still present. Otherwise both sides' damage is added to the
// running losses and the next map is asked for.
void CDX9KelGameMap::ProcMissionEnd() {
    CDX9KelMapScreen& s = m_MapScreen;
    if (!s.IsVisible(s.m_MissionEnd) || !CDX9KelMapScreen::IsPressed(s.m_pContinue) || !g_Utils.IsTimePassed(2000)) return;
    for (int id : {m_sSoundIDShipMove, m_sSoundIDShipStop, m_sSoundIDFire, m_sSoundIDSea}) Pause(id);
    s.Hide(s.m_MissionEnd);
    // A unit the player had to destroy that is still afloat fails the map.
    const std::vector<std::string>& targets = m_iPlayerSide == SIDE_2 ? m_Params.m_stdvSide2Targets : m_Params.m_stdvSide1Targets;
    if (m_pEnemyGameObjects != nullptr)
        for (const std::string& name : targets)
            if (IsUnitPresent(*m_pEnemyGameObjects, name.c_str())) {
                g_Log.Write(Vorna2::LOG_CONTINUE, "Mission failed : %s\n", name.c_str());
                s.ShowOnTop(s.m_MissionFailed);
                return;
            }
    SetProcPlayerGUI(true);
    // Each side's loss is the sum of its units' damage values; null records add 0.
    int player = 0, ai = 0;
    if (m_pPlayerGameObjects)
        for (const GameObjectRecord* r : *m_pPlayerGameObjects) player += r ? GetUnitDamageValue(r->m_pBattleData.get()) : 0;
    if (m_pEnemyGameObjects)
        for (const GameObjectRecord* r : *m_pEnemyGameObjects) ai += r ? GetUnitDamageValue(r->m_pBattleData.get()) : 0;
    m_iPlayerLoss += player;
    m_iAILoss += ai;
    if (m_OnMapLosses) m_OnMapLosses(player, ai);
    g_Log.Write(Vorna2::LOG_CONTINUE, "Mission complete : %s\n", m_szMapName);
    if (!m_NextMap || !m_NextMap(m_szMapName))
        g_Log.Write(Vorna2::LOG_ERROR, "Error : CDX9KelGameMap::ProcMissionEnd : no next map\n");
}

// Retry hides the dialog and reloads the system save; Close only hides it and gives the panels
// back.
void CDX9KelGameMap::ProcMapFailed() {
    CDX9KelMapScreen& s = m_MapScreen;
    if (!s.IsVisible(s.m_MissionFailed)) return;
    if (CDX9KelMapScreen::IsPressed(s.m_pRetry) && g_Utils.IsTimePassed(1000)) {
        s.Hide(s.m_MissionFailed);
        SetProcPlayerGUI(true);
        if (!m_ReloadSystemSave || !m_ReloadSystemSave())
            g_Log.Write(Vorna2::LOG_FAILURE, "Error : CDX9KelGameMap::ProcMapFailed() : Not load system map save\n");
    } else if (CDX9KelMapScreen::IsPressed(s.m_pClose) && g_Utils.IsTimePassed(1000)) {
        s.Hide(s.m_MissionFailed);
        SetProcPlayerGUI(true);
    }
}

// Tears down the loaded map. A full clear destroys the whole scene tree, the water and sky
// resources and the global map image. A partial clear deletes only the units' scene objects from
// physics and the scene. Both then reset rings, units, list pointers, turn state, computer,
// physics and particles.
void CDX9KelGameMap::ClearMap(bool full) {
    if (!IsMapLoaded()) return;
    StopAllMovement();
    Vorna2::CDX9KelPhysicalManager* physics = m_pScene ? Vorna2::GetPhysicalManager(m_pScene) : nullptr;
    if (full) {
        if (m_pScene) m_pScene->DestroySceneTree();
        if (m_pScene && m_pScene->m_pGrahResManager) {
            m_pScene->m_pGrahResManager->DeleteGrapRes(kWaterName);
            m_pScene->m_pGrahResManager->DeleteGrapRes(kSkyName);
        }
        m_pWater = nullptr;
        if (m_MapScreen.m_GlobalMap.m_pDialog) m_MapScreen.m_GlobalMap.m_pDialog->Release();
        m_iGlobalMapImage = -1;
    } else {
        auto drop = [&](CDX9KelSceneObject* o) {
            if (o == nullptr) return;
            if (physics) physics->RemoveObject(o);
            if (m_pScene) m_pScene->DeleteSceneObject(o, true);
        };
        for (GameMapSide& side : m_Sides)
            for (CDX9KelSceneObject* o : side.m_SceneObjects) drop(o);
        for (CDX9KelSceneObject* o : m_NoSideSceneObjects) drop(o);
    }
    for (Vorna2::CDX9KelPLANE* ring : m_pRedRings)
        if (ring) ring->m_bVisible = false, ring->m_pFollowMatrix = nullptr;
    for (Vorna2::CDX9KelPLANE* ring : m_pGreyRings)
        if (ring) ring->m_bVisible = false, ring->m_pFollowMatrix = nullptr;
    if (m_pGreenRing) m_pGreenRing->m_bVisible = false, m_pGreenRing->m_pFollowMatrix = nullptr;
    // The destruction targets stay with a partial clear: a save of the same
    // map does not read the parameters again, and the mission must still
    // be able to fail.
    if (full) {
        m_Params.m_stdvSide1Targets.clear();
        m_Params.m_stdvSide2Targets.clear();
    }
    DeleteUnits();
    // The touches told named ships of this map.
    m_MoveTouches.Clear();
    // The list pointers are cleared after DeleteUnits; the per-frame methods return early while
    // these are null.
    m_pPlayerSceneObjects = m_pEnemySceneObjects = nullptr;
    m_pPlayerGameObjects = m_pEnemyGameObjects = nullptr;
    m_pPlayerColumns = m_pEnemyColumns = nullptr;
    m_pPlayerAnimatedModels = m_pEnemyAnimatedModels = nullptr;
    m_szMapName[0] = 0;
    m_Turn.ResetForMap();
    m_iPlayerSide = -1;
    if (m_pComputer) {
        m_pComputer->ClearRatings();
        m_pComputer->AbortPhase();
    }
    if (physics) physics->Release();
    if (Vorna2::CDXParticleSystemManager* particles = m_pScene ? Vorna2::GetParticleSystemManager(m_pScene) : nullptr)
        particles->DeleteAllPS();
    RebuildIcons();
}

void CDX9KelGameMap::ProcMapControl() {
    CDX9KelMapScreen& s = m_MapScreen;
    if (s.m_MapControl.m_pDialog == nullptr) return;
    // The global map and the menu open only while nothing sails, or the move is paused, and no
    // battle is being resolved.
    const bool calm = (!g_ColumnMovement.m_bMoving || g_ColumnMovement.m_bPaused) &&
                      g_BattleSystem.m_iState == BATTLE_SYSTEM_IDLE;
    if (CDX9KelMapScreen::IsPressed(s.m_pGlobalMapButton) && g_Utils.IsTimePassedOn(m_dwGlobalMapStamp, 200) && calm)
        ShowGlobalMap();
    // The unit markers of the global map: a hint, or the unit's picture
    // when one is clicked.
    Vorna2::CDX9KelGUIManager* gui = s.GetGUI();
    // Marker hints and clicks are handled only with the mouse over the chart's controls and no
    // unit card open.
    if (gui != nullptr && s.IsVisible(s.m_GlobalMapControls) && s.m_GlobalMapControls.m_pDialog->m_bMouseIn) {
        s.Hide(s.m_UnitDescription);
        if (m_iUnitInfoDialog < 0 || gui->GetDialog(m_iUnitInfoDialog) == nullptr ||
            !gui->GetDialog(m_iUnitInfoDialog)->m_bVisible) {
            // Handles the first visible marker under the mouse and returns true for it: a press
            // queues that unit's card, no more often than the 1000 ms time check allows; a hover
            // shows its name. Player markers are checked first, so enemy markers are looked at
            // only when none is hovered.
            auto check = [&](Vorna2::CDX9KelGUIButton* const* buttons, int count,
                             const std::vector<GameObjectRecord*>* records, DWORD colour) {
                const std::size_t n = records ? records->size() : 0;
                for (int i = 0; i < count && static_cast<std::size_t>(i) < n; ++i) {
                    Vorna2::CDX9KelGUIButton* b = buttons[i];
                    if (b == nullptr || !b->m_bVisible || !b->m_bMouseOver) continue;
                    const GameObjectRecord* unit = (*records)[static_cast<std::size_t>(i)];
                    if (b->m_iState == Vorna2::ButtonPressed) {
                        if (g_Utils.IsTimePassedOn(m_dwUnitInfoStamp, 1000)) {
                            m_iUnitInfoPending = i;
                            // The side of the queued card is told by which record list the marker
                            // belongs to.
                            m_bUnitInfoPendingAI = records == m_pEnemyGameObjects;
                        }
                    } else {
                        s.ShowGlobalMapHint(gui->GetCursor(), RecordText(unit->m_Unit.m_szName), colour);
                    }
                    return true;
                }
                return false;
            };
            if (!check(s.m_pPlayerMarkers, CDX9KelMapScreen::kPlayerMarkers, m_pPlayerGameObjects, MapColour::kGreen))
                check(s.m_pAIMarkers, CDX9KelMapScreen::kAIMarkers, m_pEnemyGameObjects, MapColour::kRed);
        }
    }
    // A pressed marker's card opens when the button comes up: opened while
    // it is held, the card would go under the chart at once (the held button
    // raises the chart every frame, and the card hides itself when it is no
    // longer on top).
    if (gui != nullptr && m_iUnitInfoPending >= 0 && !gui->m_bLeftButton) {
        // The queue is cleared on release even when the card cannot be shown.
        const std::vector<GameObjectRecord*>* records = m_bUnitInfoPendingAI ? m_pEnemyGameObjects : m_pPlayerGameObjects;
        if (records && static_cast<std::size_t>(m_iUnitInfoPending) < records->size() && s.IsVisible(s.m_GlobalMapControls))
            ShowUnitInfoDialog((*records)[static_cast<std::size_t>(m_iUnitInfoPending)]);
        m_iUnitInfoPending = -1;
    }
    if (CDX9KelMapScreen::IsPressed(s.m_pMenuButton) && g_Utils.IsTimePassedOn(m_dwMenuStamp, 200) && calm) {
        s.ShowOnTop(s.m_MapMenu);
        // The sounds stay paused, since ProcSounds does nothing while the menu is visible.
        for (int id : {m_sSoundIDShipMove, m_sSoundIDShipStop, m_sSoundIDFire, m_sSoundIDSea}) Pause(id);
    }
}

// Opens a card with the unit's description, replacing any card already open. Returns false when
// there is no GUI, no unit or no texts, or when the dialog cannot be added.
bool CDX9KelGameMap::ShowUnitInfoDialog(const GameObjectRecord* unit) {
    Vorna2::CDX9KelGUIManager* gui = m_MapScreen.GetGUI();
    if (gui == nullptr || unit == nullptr || !unit->m_pTexts) return false;
    if (m_iUnitInfoDialog >= 0) gui->DeleteDialog(m_iUnitInfoDialog);
    m_iUnitInfoDialog = -1;
    const int width = gui->m_iClientWidth, height = gui->m_iClientHeight;
    // The last two arguments mirror the first two about the client centre: for 1024 by 768 they
    // are 342,154 and 682,614.
    const int left = (width - 340) / 2, top = (height - 460) / 2;
    m_iUnitInfoDialog = gui->AddDialog(left, top, width - left, height - top, unit->m_pTexts->m_szDescription, false);
    if (m_iUnitInfoDialog < 0) return false;
    gui->SetDialogAutoInvisible(m_iUnitInfoDialog, true);
    gui->SetActiveDialog(m_iUnitInfoDialog);
    return true;
}

// Shows the chart and places a marker for each living unit of both sides, in proportion to its
// position inside the scene bounds.
bool CDX9KelGameMap::ShowGlobalMap() {
    CDX9KelMapScreen& s = m_MapScreen;
    if (s.m_GlobalMap.m_pDialog == nullptr || s.m_GlobalMapControls.m_pDialog == nullptr) return false;
    s.ShowOnTop(s.m_GlobalMap);
    s.ShowOnTop(s.m_GlobalMapControls);
    const RECT& r = s.m_GlobalMapControls.m_pDialog->m_Rect;
    const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
    const float spanX = m_vSceneMax.x - m_vSceneMin.x, spanZ = m_vSceneMax.z - m_vSceneMin.z;
    auto place = [&](Vorna2::CDX9KelGUIButton* const* buttons, int count, const std::vector<CDX9KelSceneObject*>* objects,
                     const std::vector<GameObjectRecord*>* records) {
        const std::size_t n = objects ? objects->size() : 0;
        // More units than markers: that side's markers are left untouched and false is returned;
        // for the player side, the enemy markers are then not placed either.
        if (n > static_cast<std::size_t>(count)) return false;
        for (int i = 0; i < count; ++i) {
            Vorna2::CDX9KelGUIButton* b = buttons[i];
            if (b == nullptr) continue;
            const auto k = static_cast<std::size_t>(i);
            const GameObjectRecord* rec = k < n && records && k < records->size() ? (*records)[k] : nullptr;
            // Markers of missing or dead units, and every marker when the scene has no width or
            // depth, are hidden.
            if (rec == nullptr || !rec->m_pBattleData || rec->m_pBattleData->m_bAlive == 0 || !(spanX > 0.0f) ||
                !(spanZ > 0.0f)) {
                CDX9KelMapScreen::ShowButton(b, false);
                continue;
            }
            const D3DXVECTOR3 c = CentreOf((*objects)[k]);
            const int bw = b->m_Rect.right - b->m_Rect.left, bh = b->m_Rect.bottom - b->m_Rect.top;
            CDX9KelMapScreen::ShowButton(b, true);
            // Controls stand at window coordinates: the place on the chart
            // is offset by the chart's corner.
            b->MoveTo(r.left + static_cast<int>(w * (c.x - m_vSceneMin.x) / spanX - 0.5f * static_cast<float>(bw)),
                      r.top + static_cast<int>(h) -
                          static_cast<int>(h * (c.z - m_vSceneMin.z) / spanZ + 0.5f * static_cast<float>(bh)));
        }
        return true;
    };
    if (!place(s.m_pPlayerMarkers, CDX9KelMapScreen::kPlayerMarkers, m_pPlayerSceneObjects, m_pPlayerGameObjects))
        return false;
    return place(s.m_pAIMarkers, CDX9KelMapScreen::kAIMarkers, m_pEnemySceneObjects, m_pEnemyGameObjects);
}

// Fills the save list once each time the menu opens; the flag resets while it is hidden. Picking a
// save shows its header, and Save writes under the typed name.
void CDX9KelGameMap::ProcSaveMenu() {
    CDX9KelMapScreen& s = m_MapScreen;
    if (s.m_SaveMenu.m_pDialog == nullptr) return;
    if (!s.IsVisible(s.m_SaveMenu)) {
        m_bSaveMenuFilled = false;
        return;
    }
    if (!m_bSaveMenuFilled) {
        // The saves made so far, then an empty line for a new save.
        if (s.m_pSaveList) {
            s.m_pSaveList->ClearElements();
            if (m_SaveLister)
                for (const std::string& name : m_SaveLister()) s.m_pSaveList->AddElement(name.c_str());
            s.m_pSaveList->SelectElement(s.m_pSaveList->AddElement(""));
            // The new empty line's selection is recorded so the next frame does not take it as a
            // pick.
            m_iSaveMenuSelected = s.m_pSaveList->m_iSelected;
        }
        if (s.m_pSaveName) s.m_pSaveName->SetText("");
        for (Vorna2::CDX9KelGUIText* text : s.m_pSaveInfo)
            if (text) text->SetText("");
        m_bSaveMenuFilled = true;
    } else if (s.m_pSaveList && s.m_pSaveList->m_iSelected != m_iSaveMenuSelected) {
        // A save picked from the list: its name is offered for overwriting
        // and its header shown.
        m_iSaveMenuSelected = s.m_pSaveList->m_iSelected;
        const std::string name = s.m_pSaveList->m_strSelectedText;
        if (s.m_pSaveName) s.m_pSaveName->SetText(name.c_str());
        GameSaveHeader header;
        if (!name.empty() && m_SaveHeaderReader) m_SaveHeaderReader(name, &header);
        char line[128];
        // A turn of -1 counts as no header read, and the four lines are blanked.
        const bool known = header.m_iTurn != -1;
        // snprintf cuts each line to fit the 128-byte buffer.
        std::snprintf(line, sizeof line, "%s%s", "Time : ", header.m_szTime);
        if (s.m_pSaveInfo[0]) s.m_pSaveInfo[0]->SetText(known ? line : "");
        std::snprintf(line, sizeof line, "%s%s", "State : ", header.m_szPlayerSideName);
        if (s.m_pSaveInfo[1]) s.m_pSaveInfo[1]->SetText(known ? line : "");
        // The save menu names the map by its file, as the save records it.
        std::snprintf(line, sizeof line, "%s%s", "Map : ", header.m_szMapName);
        if (s.m_pSaveInfo[2]) s.m_pSaveInfo[2]->SetText(known ? line : "");
        std::snprintf(line, sizeof line, "%s%i", "Turn : ", static_cast<int>(header.m_iTurn));
        if (s.m_pSaveInfo[3]) s.m_pSaveInfo[3]->SetText(known ? line : "");
    }
    if (CDX9KelMapScreen::IsPressed(s.m_pSaveButton) && g_Utils.IsTimePassed(500)) {
        const std::string name = ReadEditBoxText(s.m_pSaveName);
        // With no save writer set, the save counts as NotWritten and the failure lines are shown.
        const SaveWriteResult result = m_SaveWriter ? m_SaveWriter(name, false) : SaveWriteResult::NotWritten;
        if (result == SaveWriteResult::Written) {
            s.Hide(s.m_SaveMenu);
        } else {
            g_Log.Write(Vorna2::LOG_ERROR, "Error : CDX9KelGameMap::ProcSaveMenu : save %s not written\n", name.c_str());
            // The dialog stays with the name in its box, and its first line
            // says why nothing was saved, so the player can mend the name or
            // try again; the line below holds the system's reason for a file
            // it could not write (there a reason of any length fits), else
            // nothing, so no earlier reason stays. Picking a save from the
            // list fills the lines anew.
            if (s.m_pSaveInfo[0]) s.m_pSaveInfo[0]->SetText(NotSavedLine(result, name));
            const std::string reason = SaveFailureReason(result);
            if (s.m_pSaveInfo[1]) s.m_pSaveInfo[1]->SetText(reason.empty() ? std::string() : "(" + reason + ")");
        }
    }
}

} // namespace VornaCampaign
