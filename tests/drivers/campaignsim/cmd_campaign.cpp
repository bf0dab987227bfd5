// campaignsim campaign: plays a scenario the way the program does, with the
// campaign's own game scene on the virtual clock: the scenario starts as
// the menu's Start button starts it, each map's loading button is clicked,
// the maps are played, each map's end is acknowledged, and the run ends at
// the scenario's score screen.
//
//   campaignsim campaign <scenario> [--seed S] [--ai-vs-ai | --script FILE] [--rounds N]
//                        [--frame-ms M] [--max-frames F] [--save-at TURN:NAME]
//                        [--load NAME] [--pictures DIR] [--trace FILE --trace-turn T
//                        [--trace-frames K]] [--log]
//
//   --ai-vs-ai       a second computer player plays the player's side; it
//                    starts afresh each player phase, so what it does in a
//                    turn depends on the game alone
//   --script FILE    the player's orders, as `campaignsim turns` reads them
//                    (TurnScript.h); the turn numbers are each map's own
//   --rounds N       every map's round count (default: the map parameters')
//   --save-at T:N    the game is saved as N when turn T of the first map
//                    begins: between two frames, right after the frame that
//                    finished the round result, with no column moving, no
//                    battle under way and the player's phase begun. Saving
//                    changes nothing of the run.
//   --load N         starts from the save N instead of the scenario's start;
//                    a save made by --save-at goes on from there exactly as
//                    the run that made it did
//   --trace FILE     the state dump (without its engine section) of every
//                    frame from the beginning of turn T on, K frames (1000)
//   --pictures DIR   pictures into DIR: the scenario screen before each
//                    map (scenario_N.png), then at the first map's first
//                    turn a tour of the map screen by clicks: the map, the
//                    chart with a unit's hint and card, the map's menu, the
//                    save dialog empty, with a name typed, after Save, and
//                    opened again with the new save chosen, then End turn:
//                    the computer's phase and the round's result as turn 2
//                    begins; the run ends after the tour
//   --end-pictures DIR  pictures into DIR of each map's end notice
//                    (map_end_N.png) and of the score screen (score.png)
//   --log            print the log after the run
//
// Between clicks the pointer rests in the middle of the window.
//
// Prints a line for every map loaded and every turn begun, the way each of
// the player's ships sailed in the turn that ended ("sailed in turn T
// \"NAME\" D"), the frames of each ram's separation ("separation N
// frames"), the scores of the end screen, and "final save H": the hash of a save written at the
// end, its time field left out; same seed, same hash. Then the state dump.
// Exit code: 0 the scenario reached its score screen, 1 the start failed or
// the frames ran out first, 2 bad options.
#include "tests/common/PlatformPress.h"
#include "RamTally.h"
#include "Registry.h"
#include "SimEngine.h"
#include "TurnScript.h"

#include "campaign/battle/CDX9KelBattleSystem.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/map/CDX9KelGameMap.h"
#include "campaign/routes/CDX9KelSeaPath.h"
#include "campaign/ai/CDX9KelAISystem.h"
#include "campaign/shell/CDX9KelGameScenario.h"
#include "campaign/shell/CScene.h"
#include "campaign/save/CDX9KelGameSaver.h"
#include "engine2/core/CDX9KelApp.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/core/render/CDX9KelRender.h"
#include "engine2/ui/UISceneSlots.h"
#include "platform/os/Paths.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace VornaCampaign;

namespace {

struct CampaignOptions {
    std::string scenario;
    std::vector<CampaignSim::TurnOrder> orders;
    bool script = false;
    std::string load;
    std::string saveName;
    int saveTurn = -1;
    int rounds = 0;
    bool aiVsAi = false;
    // The state dump of every frame from the beginning of turn `traceTurn`
    // on, `traceFrames` of them, into the file `trace`.
    std::string trace;
    int traceTurn = -1;
    int traceFrames = 0;
    // Pictures of the scenario screen and of a tour of the map screen's
    // dialogs at the first map's first turn (then the run ends).
    std::string pictures;
    // Pictures of each map's end notice and of the score screen.
    std::string endPictures;
};

class CampaignEngine : public CampaignSim::SimEngine {
public:
    CampaignEngine(const CampaignSim::SimOptions& options, CampaignOptions campaign)
        : SimEngine(options), m_Campaign(std::move(campaign)), m_Script(m_Campaign.orders) {}
    ~CampaignEngine() override {
        if (m_pTrace) std::fclose(m_pTrace);
    }

    void Process() override {
        ++m_iFrame;
        ReleaseButtons();
        Drive();
        // The contacts the last frame's physical step recorded, before the
        // map acts on them in this frame's step.
        if (CDX9KelGameMap* map = Map(); map && map->IsMapLoaded()) {
            m_Rams.Look(*map, Vorna2::GetPhysicalManager(m_pScene));
            TrackSeparation(Vorna2::GetPhysicalManager(m_pScene));
        }
        SimEngine::Process();
        if (CDX9KelGameMap* map = Map(); map && map->IsMapLoaded()) TrackWay(*map);
    }

    // Buttons take their state when they are drawn: without a picture the
    // GUI alone is drawn while a click is under way (nothing is presented).
    void Render() override {
        if (GetOptions().picture.empty() && m_iClickFrame >= 0 && m_pRender && m_pRender->GetDevice()) {
            if (Vorna2::CDX9KelGUIManager* gui = Vorna2::GetGUIManager(m_pScene)) {
                IDirect3DDevice9* device = m_pRender->GetDevice();
                device->BeginScene();
                gui->RenderDrawList();
                device->EndScene();
            }
        }
        SimEngine::Render();
    }

    bool Finished() const { return m_bFinished; }
    bool Started() const { return m_bStarted; }
    std::string m_strReport;

private:
    CScene* Scene() const { return dynamic_cast<CScene*>(m_pScene); }
    CDX9KelGameMap* Map() const { return Scene() ? Scene()->m_pGameMap : nullptr; }

    void Report(const std::string& line) { m_strReport += line + "\n"; }

    // The rams of the map played so far, once at its end; the next map
    // counts afresh.
    void ReportRams() {
        if (!m_strMap.empty()) Report("map " + m_strMap + " " + m_Rams.Text());
        m_Rams = CampaignSim::RamTally();
    }

    // The frames through which a rammed pair is pushed apart (the physical
    // manager holds a contact handed back after a ram), one line each time
    // the push ends: "separation N frames".
    void TrackSeparation(const Vorna2::CDX9KelPhysicalManager* physics) {
        bool pushing = false;
        if (physics != nullptr)
            for (const Vorna2::CDX9KelContact& c : physics->m_Contacts)
                pushing = pushing || c.m_iKind == Vorna2::KEL_CONTACT_RAM;
        if (pushing) {
            ++m_iSeparationFrames;
        } else if (m_iSeparationFrames > 0) {
            Report("separation " + std::to_string(m_iSeparationFrames) + " frames");
            m_iSeparationFrames = 0;
        }
    }

    // The way each of the player's ships sails on the sea's plane in the
    // turn under way.
    void TrackWay(const CDX9KelGameMap& map) {
        const GameMapSide& side = map.Side(map.m_iPlayerSide);
        for (std::size_t i = 0; i < side.m_SceneObjects.size() && i < side.m_GameObjects.size(); ++i) {
            const D3DXMATRIX& w = side.m_SceneObjects[i]->m_mWorld;
            const std::string name = RecordText(side.m_GameObjects[i]->m_Unit.m_szName);
            auto it = std::find_if(m_Way.begin(), m_Way.end(), [&](const ShipWay& s) { return s.name == name; });
            if (it == m_Way.end()) {
                m_Way.push_back({name, w._41, w._43, 0.0f});
                continue;
            }
            it->sailed += std::hypot(w._41 - it->x, w._43 - it->z);
            it->x = w._41;
            it->z = w._43;
        }
    }
    // "sailed in turn T \"NAME\" D" for every ship of the player's, then
    // the count starts again.
    void ReportWay() {
        char line[160];
        for (ShipWay& s : m_Way) {
            if (m_uTurn > 0) {
                std::snprintf(line, sizeof line, "sailed in turn %u \"%s\" %.2f", m_uTurn, s.name.c_str(),
                              double(s.sailed));
                Report(line);
            }
            s.sailed = 0.0f;
        }
    }

    // A click on a control as a player makes it: the pointer moves onto it,
    // the button goes down for two frames and comes up again.
    void Click(const Vorna2::CDX9KelGUIControl* control) {
        if (!control || !m_pApp || m_iClickFrame >= 0) return;
        m_ClickX = (control->m_Rect.left + control->m_Rect.right) / 2;
        m_ClickY = (control->m_Rect.top + control->m_Rect.bottom) / 2;
        m_iClickFrame = 0;
    }
    void ClickAt(int x, int y) {
        if (!m_pApp || m_iClickFrame >= 0) return;
        m_ClickX = x;
        m_ClickY = y;
        m_iClickFrame = 0;
    }
    void StepClick() {
        if (m_iClickFrame < 0 || !m_pApp) return;
        HWND w = m_pApp->m_hWnd;
        switch (m_iClickFrame) {
        case 0: Platform::InjectMouseMove(w, m_ClickX, m_ClickY); break;
        case 2: Platform::InjectMouseButton(w, 0, true, m_ClickX, m_ClickY); break;
        case 5: Platform::InjectMouseButton(w, 0, false, m_ClickX, m_ClickY); break;
        case 8: RestPointer(); break;
        default: break;
        }
        if (++m_iClickFrame > 30) m_iClickFrame = -1;
    }

    // Between clicks the pointer rests in the middle of the window, where it
    // neither scrolls the map nor depends on what was clicked last.
    void RestPointer() {
        if (m_pApp && m_pApp->m_hWnd) Platform::InjectMouseMove(m_pApp->m_hWnd, m_pApp->m_iWidth / 2, m_pApp->m_iHeight / 2);
    }

    void Start() {
        m_bStarted = true;
        RestPointer();
        if (!m_Campaign.load.empty()) {
            GameSaveHeader header;
            g_GameSaver.ReadSaveHeader(m_Campaign.load.c_str(), &header, false);
            if (!g_GameScenario.LoadSavedGame(header.m_szScenarioFile, header.m_szMapName, m_Campaign.load.c_str(),
                                              false)) {
                Report("load refused " + m_Campaign.load);
                EndRun();
            }
            return;
        }
        if (!g_GameScenario.LoadScenario(m_Campaign.scenario.c_str())) {
            Report("scenario refused " + m_Campaign.scenario);
            EndRun();
        }
    }

    void Trace() {
        if (m_pTrace == nullptr || m_iTraced >= m_Campaign.traceFrames) return;
        std::string dump = CampaignSim::StateDump(*this);
        // The engine section counts the frames of this process.
        const std::size_t next = dump.find("\n[", 1);
        if (next != std::string::npos) dump.erase(0, next + 1);
        std::fprintf(m_pTrace, "frame +%d\n%s", m_iTraced++, dump.c_str());
    }

    void Drive() {
        StepClick();
        if (m_pTrace) Trace();
        if (m_iFrame == 2) Start();
        if (!m_bStarted || m_bFinished) return;
        CDX9KelGameScenario& s = g_GameScenario;
        // The loading dialog waits for its button.
        if (s.m_iLoadingStep == 2 && s.m_strPendingSave.empty() && s.m_pLoadingButton &&
            s.m_pLoadingButton->m_bVisible) {
            if (!m_Campaign.pictures.empty() && m_iClickFrame < 0) {
                const std::string name = "scenario_" + std::to_string(++m_iScenarioShots);
                ShotThisFrame(m_Campaign.pictures + "/" + name + ".png");
                Report("picture " + name + " frame " + std::to_string(m_iFrame));
            }
            Click(s.m_pLoadingButton);
        }
        CDX9KelGameMap* map = Map();
        // A map (re)loaded since the last frame.
        const bool loaded = m_iLastLoadingStep != -1 && s.m_iLoadingStep == -1;
        m_iLastLoadingStep = s.m_iLoadingStep;
        if (map && map->IsMapLoaded() && s.m_iLoadingStep == -1) {
            const std::string name = map->m_szMapName;
            if (loaded || name != m_strMap) {
                ReportRams();
                m_Way.clear();
                m_strMap = name;
                m_uTurn = 0;
                Report("map " + name + " \"" + map->m_szMapTitle + "\" frame " + std::to_string(m_iFrame));
                if (m_Campaign.rounds > 0) map->m_Turn.m_uRoundsCount = static_cast<std::uint32_t>(m_Campaign.rounds);
                if (m_Campaign.aiVsAi) SetUpPlayerAI(*map);
                if (m_Campaign.script) m_Script = CampaignSim::TurnScriptPlayer(m_Campaign.orders);
            }
            if (map->m_Turn.m_uRound != m_uTurn) {
                ReportWay();
                m_uTurn = map->m_Turn.m_uRound;
                Report("turn " + std::to_string(m_uTurn) + " frame " + std::to_string(m_iFrame));
                Report("columns player " + std::to_string(map->Side(map->m_iPlayerSide).m_Columns.size()) +
                       " computer " + std::to_string(map->Side(map->m_iPlayerSide == SIDE_1 ? SIDE_2 : SIDE_1).m_Columns.size()) +
                       " " + m_Rams.Text());
                if (static_cast<int>(m_uTurn) == m_Campaign.traceTurn && !m_pTrace && !m_Campaign.trace.empty()) {
                    m_pTrace = std::fopen(m_Campaign.trace.c_str(), "w");
                    Trace();
                }
                if (static_cast<int>(m_uTurn) == m_Campaign.saveTurn && !m_bSaved) {
                    m_bSaved = g_GameSaver.WriteSave(m_Campaign.saveName.c_str(), false);
                    Report(std::string(m_bSaved ? "saved " : "save failed ") + m_Campaign.saveName);
                }
            }
        }
        if (map && map->IsMapLoaded() && s.m_iLoadingStep == -1) {
            if (!m_Campaign.pictures.empty() && (m_iTourAt > 0 || (m_uTurn == 1 && TourReady(*map)))) {
                Tour(*map);
                return;
            }
            PlayMap(*map);
        }
        // The score screen ends the scenario.
        if (s.m_pGUIDialogEnd && s.m_pGUIDialogEnd->m_bVisible) {
            if (!m_Campaign.endPictures.empty() && m_iScoreWait < 3) {
                // A few frames for the screen to come up, then its picture.
                if (++m_iScoreWait == 3) {
                    ShotThisFrame(m_Campaign.endPictures + "/score.png");
                    Report("picture score frame " + std::to_string(m_iFrame));
                }
                return;
            }
            std::string a, b;
            if (s.m_pSide1ScoreText) s.m_pSide1ScoreText->GetText(&a);
            if (s.m_pSide2ScoreText) s.m_pSide2ScoreText->GetText(&b);
            ReportRams();
            Report("scores side 1 " + a + " side 2 " + b);
            FinalSave();
            m_bFinished = true;
            EndRun();
        }
    }

    // ---- a tour of the map screen's dialogs, pictured ----

    bool TourReady(const CDX9KelGameMap& map) const {
        return map.m_Turn.m_iGlobalState == GAME_MAP_GLOBAL_STATE_PLAYER && Calm(map) && m_iClickFrame < 0;
    }

    // The first button among a dialog's controls, null when it has none.
    static Vorna2::CDX9KelGUIButton* FirstButton(const Vorna2::CDX9KelGUIDialog* dialog) {
        if (!dialog) return nullptr;
        for (const auto& c : dialog->m_Controls)
            if (c->m_iType == Vorna2::GUI_CONTROL_TYPE_BUTTON) return static_cast<Vorna2::CDX9KelGUIButton*>(c.get());
        return nullptr;
    }

    // The n-th button (from 0) and the last button among a dialog's
    // controls, null when there is none.
    static Vorna2::CDX9KelGUIButton* NthButton(const Vorna2::CDX9KelGUIDialog* dialog, int n) {
        if (!dialog) return nullptr;
        for (const auto& c : dialog->m_Controls)
            if (c->m_iType == Vorna2::GUI_CONTROL_TYPE_BUTTON && n-- == 0)
                return static_cast<Vorna2::CDX9KelGUIButton*>(c.get());
        return nullptr;
    }
    static Vorna2::CDX9KelGUIButton* LastButton(const Vorna2::CDX9KelGUIDialog* dialog) {
        Vorna2::CDX9KelGUIButton* last = nullptr;
        if (dialog)
            for (const auto& c : dialog->m_Controls)
                if (c->m_iType == Vorna2::GUI_CONTROL_TYPE_BUTTON) last = static_cast<Vorna2::CDX9KelGUIButton*>(c.get());
        return last;
    }

    void MovePointer(const Vorna2::CDX9KelGUIControl* c) {
        if (c && m_pApp)
            Platform::InjectMouseMove(m_pApp->m_hWnd, (c->m_Rect.left + c->m_Rect.right) / 2, (c->m_Rect.top + c->m_Rect.bottom) / 2);
    }

    // One step a call, each after the wait the previous one asked for (a
    // click takes 30 frames); every step is reported with its frame.
    void Tour(CDX9KelGameMap& map) {
        if (m_iTourWait > 0) {
            --m_iTourWait;
            return;
        }
        CDX9KelMapScreen& screen = map.m_MapScreen;
        const std::string dir = m_Campaign.pictures + "/";
        auto shot = [&](const std::string& name) {
            ShotThisFrame(dir + name + ".png");
            Report("picture " + name + " frame " + std::to_string(m_iFrame));
        };
        auto visible = [&](const MapScreenDialog& d) { return screen.IsVisible(d); };
        Vorna2::CDX9KelGUIButton* closeChart = FirstButton(screen.m_GlobalMapControls.m_pDialog);
        Vorna2::CDX9KelGUIButton* saveGame = FirstButton(screen.m_MapMenu.m_pDialog);
        const int step = m_iTourAt++;
        int wait = 40;
        switch (step) {
        case 0: shot("map"); wait = 2; break;
        case 1: Click(screen.m_pGlobalMapButton); break;
        case 2: shot("chart"); wait = 2; break;
        case 3: MovePointer(screen.m_pPlayerMarkers[0]); wait = 10; break;
        case 4: shot("chart_hint"); wait = 2; break;
        case 5: Click(screen.m_pPlayerMarkers[0]); break;
        case 6: {
            shot("unit_card");
            Vorna2::CDX9KelGUIManager* gui = screen.GetGUI();
            const Vorna2::CDX9KelGUIDialog* card =
                gui && map.m_iUnitInfoDialog >= 0 ? gui->GetDialog(map.m_iUnitInfoDialog) : nullptr;
            Report(std::string("unit card ") + (card && card->m_bVisible ? "shown" : "not shown"));
            wait = 2;
            break;
        }
        case 7:
            // A click on the chart beside the markers puts the card away (it
            // hides when it is no longer on top).
            if (const Vorna2::CDX9KelGUIDialog* chart = screen.m_GlobalMapControls.m_pDialog)
                ClickAt(chart->m_Rect.left + 12, chart->m_Rect.bottom - 12);
            break;
        case 8: MovePointer(screen.m_pAIMarkers[0]); wait = 10; break;
        case 9: shot("chart_enemy_hint"); wait = 2; break;
        case 10: Click(closeChart); break;
        case 11:
            // A first click may only have closed the unit's card.
            if (visible(screen.m_GlobalMap)) Click(closeChart);
            break;
        case 12: Click(screen.m_pMenuButton); break;
        case 13: shot("map_menu"); wait = 2; break;
        case 14: Click(saveGame); break;
        case 15: shot("save_dialog"); wait = 2; break;
        case 16: Click(screen.m_pSaveName); break;
        case 17:
            if (m_pApp) Platform::InjectText(m_pApp->m_hWnd, "Evening");
            wait = 3;
            break;
        case 18: MovePointer(screen.m_pSaveName); wait = 10; break;
        case 19: shot("save_typed"); wait = 2; break;
        case 20: Click(screen.m_pSaveButton); wait = 60; break;
        case 21:
            shot("save_done");
            Report(std::string("save dialog ") + (visible(screen.m_SaveMenu) ? "open" : "closed"));
            wait = 2;
            break;
        case 22: Click(saveGame); break;
        case 23:
            // The new save's line of the list (the saves in the saver's order).
            if (const Vorna2::CDX9KelGUIListBox* list = screen.m_pSaveList) {
                const std::vector<std::string>& names = g_GameSaver.GetSaveNames();
                const auto at = std::find(names.begin(), names.end(), std::string("Evening"));
                const int row = at == names.end() ? 0 : static_cast<int>(at - names.begin());
                ClickAt(list->m_Rect.left + 60, list->m_Rect.top + row * list->m_iLineHeight + list->m_iLineHeight / 2);
            }
            break;
        case 24: shot("save_list"); wait = 2; break;
        // The save dialog and the menu put away, the turn ended: the
        // computer's phase under its notice, then the round's result on the
        // map as the next turn begins.
        case 25: Click(LastButton(screen.m_SaveMenu.m_pDialog)); break;
        case 26:
            if (visible(screen.m_SaveMenu)) Click(LastButton(screen.m_SaveMenu.m_pDialog));
            break;
        case 27: Click(NthButton(screen.m_MapMenu.m_pDialog, 1)); break;
        case 28: Click(screen.m_pEndTurn); wait = 2; break;
        case 29:
            // Until the computer's phase shows its notice.
            if (!visible(screen.m_AIActionTime) && m_iTourPolls++ < 3000) --m_iTourAt;
            else shot("enemy_phase");
            wait = m_iTourAt == 29 ? 0 : 2;
            break;
        case 30:
            // Until the next turn is the player's, with nothing moving.
            if ((map.m_Turn.m_uRound < 2 || !TourReady(map)) && m_iTourPolls++ < 20000) --m_iTourAt;
            else shot("round_result");
            wait = m_iTourAt == 30 ? 0 : 2;
            break;
        // The pointer resting on Go brings up the button's help after its
        // delay (1.5 s).
        case 31:
            MovePointer(screen.m_pGo);
            wait = 2000 / static_cast<int>(std::max<DWORD>(GetOptions().frameMs, 1)) + 10;
            break;
        case 32:
            shot("go_hint");
            Report(std::string("go help ") + (screen.m_pGo && screen.m_pGo->PopUpShown() ? "shown" : "not shown"));
            wait = 2;
            break;
        default: EndRun(); break;
        }
        m_iTourWait = wait;
    }

    // ---- the player's side played by a second computer player ----

    // A fresh one each player phase: what the player does in a turn depends
    // on the game alone, so a game loaded at a turn's start plays on alike.
    void SetUpPlayerAI(CDX9KelGameMap& map) {
        m_PlayerAI = CDX9KelAISystem();
        m_PlayerAI.SetGameMap(&map);
        m_PlayerAI.SetSides(map.m_iPlayerSide == SIDE_1 ? SIDE_2 : SIDE_1);
        m_PlayerAI.SetColumnMovement(&g_ColumnMovement);
        m_PlayerAI.SetObstacles(map.GetObstacleQuery(), &g_SeaPathGenerator);
        m_PlayerAI.ClearTasks();
        if (map.m_Params.m_pTasks) m_PlayerAI.LoadTasks(map.m_Params.m_pTasks.get());
        // It starts each phase at its ship step: the coastal artillery of
        // both sides fires in the computer's phase.
        m_PlayerAI.SetFortState(GAME_AI_COASTAL_ART_STATE_NONE);
        m_PlayerAI.SetStep(GAME_AI_STEP_FORTS_SECOND);
        m_iPhase = map.m_Turn.m_iGlobalState;
    }

    // A button pressed for one frame, as the map reads it; the window's
    // state sees the left button go down then, so the map's gates take it
    // as the player's press it stands for.
    void Press(Vorna2::CDX9KelGUIButton* b) {
        if (b == nullptr || !b->m_bVisible) return;
        if (m_Pressed.empty()) VornaTest::PlatformButton(0, true);
        b->m_iState = Vorna2::ButtonPressed;
        m_Pressed.push_back(b);
    }
    void ReleaseButtons() {
        if (m_Pressed.empty()) return;
        for (Vorna2::CDX9KelGUIButton* b : m_Pressed)
            if (b->m_iState == Vorna2::ButtonPressed) b->m_iState = Vorna2::ButtonNormal;
        m_Pressed.clear();
        VornaTest::PlatformButton(0, false);
    }

    bool Calm(const CDX9KelGameMap& map) const {
        return !g_ColumnMovement.m_bMoving && g_BattleSystem.m_iState == BATTLE_SYSTEM_IDLE &&
               map.m_Turn.m_iBattleWait == GAME_MAP_BATTLE_WAIT_NONE;
    }

    void PlayMap(CDX9KelGameMap& map) {
        CDX9KelMapScreen& screen = map.m_MapScreen;
        if (m_iWait > 0) {
            --m_iWait;
            return;
        }
        // The end of the map is acknowledged; a failed mission is tried again.
        if (screen.IsVisible(screen.m_MissionEnd)) {
            if (!m_Campaign.endPictures.empty() && !m_bEndPictured) {
                // The notice as the player finds it, then acknowledged.
                const std::string name = "map_end_" + std::to_string(++m_iEndShots);
                ShotThisFrame(m_Campaign.endPictures + "/" + name + ".png");
                Report("picture " + name + " frame " + std::to_string(m_iFrame));
                m_bEndPictured = true;
                m_iWait = 3;
                return;
            }
            m_bEndPictured = false;
            Press(screen.m_pContinue);
            m_iWait = 120;
            return;
        }
        if (screen.IsVisible(screen.m_MissionFailed)) {
            Report("mission failed on " + m_strMap);
            Press(screen.m_pRetry);
            m_iWait = 120;
            return;
        }
        if (m_Campaign.script) {
            if (map.m_Turn.m_iGlobalState == GAME_MAP_GLOBAL_STATE_PLAYER)
                m_Script.Frame(map, [this](Vorna2::CDX9KelGUIButton* b) { Press(b); });
            if (!m_Script.Failure().empty() && !m_bFinished) {
                Report("script stops: " + m_Script.Failure());
                EndRun();
            }
            return;
        }
        if (!m_Campaign.aiVsAi) return;
        const int phase = map.m_Turn.m_iGlobalState;
        if (phase != m_iPhase) {
            if (phase == GAME_MAP_GLOBAL_STATE_PLAYER) SetUpPlayerAI(map);
            m_iPhase = phase;
        }
        if (phase != GAME_MAP_GLOBAL_STATE_PLAYER) return;
        if (m_PlayerAI.GetStep() != GAME_AI_STEP_DONE) {
            m_PlayerAI.ProcPhase();
            m_PlayerAI.ProcShips();
            return;
        }
        if (!Calm(map)) return;
        // Columns that could still move hold where they are; the turn ends.
        if (screen.IsVisible(screen.m_FinishMov)) {
            if (map.m_pPlayerColumns)
                for (GameColumnRecord* c : *map.m_pPlayerColumns)
                    if (c && !map.m_Turn.IsColumnFinished(c->m_fTimeUsed)) c->m_fTimeUsed = map.m_Turn.m_fTurnMoveLimit;
            screen.Hide(screen.m_FinishMov);
        }
        Press(screen.m_pEndTurn);
        m_iWait = 60;
    }

    // A save of the end state; its bytes after the save time decide.
    void FinalSave() {
        if (!g_GameSaver.WriteSave("campaignsim_final", false)) {
            Report("final save not written");
            return;
        }
        std::string bytes;
        Platform::ReadFile(g_GameSaver.SavePath("campaignsim_final", false), bytes);
        char line[64];
        std::snprintf(line, sizeof line, "final save %016llx",
                      static_cast<unsigned long long>(CampaignSim::Hash64(bytes.size() > 30 ? bytes.substr(30) : bytes)));
        Report(line);
    }

    CampaignOptions m_Campaign;
    CampaignSim::TurnScriptPlayer m_Script;
    std::FILE* m_pTrace = nullptr;
    int m_iTraced = 0;
    int m_iFrame = 0;
    bool m_bStarted = false;
    bool m_bFinished = false;
    bool m_bSaved = false;
    std::string m_strMap;
    CampaignSim::RamTally m_Rams;
    int m_iSeparationFrames = 0;
    struct ShipWay {
        std::string name;
        float x, z, sailed;
    };
    std::vector<ShipWay> m_Way;
    std::uint32_t m_uTurn = 0;
    int m_iClickFrame = -1;
    int m_ClickX = 0, m_ClickY = 0;
    CDX9KelAISystem m_PlayerAI;
    int m_iLastLoadingStep = -1;
    std::vector<Vorna2::CDX9KelGUIButton*> m_Pressed;
    int m_iWait = 0;
    int m_iPhase = -1;
    int m_iScenarioShots = 0;
    int m_iTourAt = 0;
    int m_iTourWait = 0;
    int m_iTourPolls = 0;
    bool m_bEndPictured = false;
    int m_iEndShots = 0;
    int m_iScoreWait = 0;
};

} // namespace

CAMPAIGNSIM_COMMAND(campaign, "<scenario> [--seed S] [--ai-vs-ai | --script FILE] [--rounds N] [--frame-ms M] [--max-frames F] "
                              "[--save-at TURN:NAME] [--load NAME] [--pictures DIR] [--end-pictures DIR] [--log]") {
    CampaignOptions campaign;
    campaign.scenario = args.Get("");
    campaign.load = args.Get("load");
    campaign.aiVsAi = args.Has("ai-vs-ai");
    bool okRounds = true;
    campaign.rounds = static_cast<int>(args.GetInt("rounds", 0, &okRounds));
    bool ok = okRounds && campaign.rounds >= 0 && campaign.rounds <= 1000;
    CampaignSim::SimOptions options;
    bool okSeed = true;
    options.seed = static_cast<std::uint32_t>(args.GetInt("seed", 1, &okSeed));
    ok = ok && okSeed;
    bool okFrames = true, okMs = true;
    options.frames = static_cast<int>(args.GetInt("max-frames", 200000, &okFrames));
    options.frameMs = static_cast<DWORD>(args.GetInt("frame-ms", 20, &okMs));
    campaign.trace = args.Get("trace");
    campaign.pictures = args.Get("pictures");
    // The pictures need a run that draws: its last frame is kept beside them.
    if (!campaign.pictures.empty()) options.picture = campaign.pictures + "/last_frame.png";
    campaign.endPictures = args.Get("end-pictures");
    if (campaign.pictures.empty() && !campaign.endPictures.empty())
        options.picture = campaign.endPictures + "/last_frame.png";
    campaign.traceTurn = static_cast<int>(args.GetInt("trace-turn", -1));
    campaign.traceFrames = static_cast<int>(args.GetInt("trace-frames", 1000));
    const std::string saveAt = args.Get("save-at");
    if (!saveAt.empty()) {
        const std::size_t colon = saveAt.find(':');
        campaign.saveTurn = colon == std::string::npos ? -1 : std::atoi(saveAt.substr(0, colon).c_str());
        campaign.saveName = colon == std::string::npos ? "" : saveAt.substr(colon + 1);
        ok = ok && campaign.saveTurn > 0 && IsSaveNameAllowed(campaign.saveName.c_str());
    }
    const std::string scriptFile = args.Get("script");
    if (!scriptFile.empty()) {
        std::string text;
        int bad = 0;
        campaign.script = true;
        if (!Platform::ReadTextFile(scriptFile, text) || !CampaignSim::ParseTurnScript(text, campaign.orders, bad)) {
            std::fprintf(stderr, "campaignsim campaign: bad script %s (line %d)\n", scriptFile.c_str(), bad);
            return 2;
        }
    }
    if (!ok || !okFrames || !okMs || options.frames < 1 || options.frameMs < 1 || (campaign.script && campaign.aiVsAi) ||
        (campaign.scenario.empty() && campaign.load.empty())) {
        std::fprintf(stderr, "campaignsim campaign: bad options\n");
        return 2;
    }
    CampaignEngine engine(options, campaign);
    const bool ran = engine.Run();
    std::printf("%s", engine.m_strReport.c_str());
    std::printf("frames %d finished %d\n", engine.GetFramesRun(), engine.Finished() ? 1 : 0);
    std::printf("%s", engine.GetFinalDump().c_str());
    if (args.Has("log")) {
        std::string log;
        Platform::ReadTextFile(Platform::ProgramFolder() + "VornaLog.log", log);
        std::printf("%s", log.c_str());
    }
    return ran && engine.Finished() ? 0 : 1;
}
