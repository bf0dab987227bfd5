// battlesim battle <map file> --script FILE [--frames N] [--report-every N]
//                  [--shot PNG] [--seed S] [--minutes M] [--step-ms 20] [--out DIR]
// (also without --script when --shot is given)
// The battle map is loaded with the real battle screen and the human
// player's HUD, then the script's keys and clicks are played into the game
// frame after frame, as a hand would give them, each frame --step-ms of
// time (a slow machine's frames are long ones). The frames run to the
// script's last frame plus one second, or to N. Every `--report-every`
// frames, and after the last one, the HUD is reported ("hud ..." lines: the
// commanded ship and its orders, the time speed, the panels, the log box,
// the popups, the markers, the icons and every HUD dialog's place). --shot
// saves the last frame's picture. Exit 0 when the run ended and the log
// holds no errors.
#include "HudBattle.h"

#include "DataFolder.h"
#include "LogReport.h"
#include "Options.h"
#include "Registry.h"
#include "ScriptPlayer.h"
#include "ScriptReader.h"

#include "common/GameSession.h"
#include "engine3/core/CDX9KelEngine.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/render/CDX9KelBaseCameraManager.h"
#include "engine3/ui/gui3d/CVR3GUI3DDialog.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButtonCheck.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlRadioList.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBarHard.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollCheckList.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "engine3/world/physics/CDX9KelPhysicalObjectShip.h"
#include "platform/os/Paths.h"
#include "seabattle/battle/BattleProcessingState.h"
#include "seabattle/battle/CVR3GAMEArtilleryShip.h"
#include "seabattle/battle/CVR3GAMEBattleLog.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEManager.h"
#include "seabattle/shell/CScene.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace BattleSim {

namespace {

using namespace SeaBattle;

// The screen is found by this name among the session's screens and is passed again to StartBattle;
// the gun list is loaded before the map that uses it.
constexpr const char* kBattleScreen = "battle_game";
constexpr const char* kGunList = "demo_guns.artlstxml";

// Exit 2 means the run could not be carried out, apart from exit 1 for a run that ended with
// errors in the log.
int Fail(const std::string& message) {
    std::fprintf(stderr, "battlesim battle: %s\n", message.c_str());
    return 2;
}

// A missing control prints "(none)", so every report line keeps all its quoted fields.
std::string Text(const Vorna3D::CDX9KelSGUIText* t) { return t ? t->GetText() : std::string("(none)"); }

// Heading of a world matrix's forward axis in degrees: 0 along +z, 90 along +x.
double Heading(const D3DXMATRIX& m) { return std::atan2(m._31, m._33) * 57.29578; }

// The pixel a world point is drawn at, through the active camera.
bool Project(Vorna3D::CDX9KelScene* scene, const D3DXMATRIX& world, int& x, int& y) {
    // With no scene, camera manager or active camera there is no projection; the caller then
    // leaves the ship out.
    const Vorna3D::CDX9KelBaseCamera* camera =
        scene && scene->m_pCameraManager ? scene->m_pCameraManager->m_pActiveCamera : nullptr;
    if (!camera) return false;
    const D3DXMATRIX& vp = camera->m_mViewProjection;
    // The point projected is the ship's origin raised by one unit in y.
    const float px = world._41, py = world._42 + 1.0f, pz = world._43;
    // The point is a row vector times the view-projection matrix; only the x, y and w of the
    // clip-space result are needed.
    const float cx = px * vp._11 + py * vp._21 + pz * vp._31 + vp._41;
    const float cy = px * vp._12 + py * vp._22 + pz * vp._32 + vp._42;
    const float cw = px * vp._14 + py * vp._24 + pz * vp._34 + vp._44;
    // A point behind the camera (w not above 0, NaN included) has no pixel. A point in front but
    // off the screen still gets one, outside 0..width or 0..height.
    if (!(cw > 0.0f)) return false;
    // Clip x/w runs from -1 to 1 across the screen and y is flipped because pixel rows grow
    // downwards. For example, x/w 0 gives half the width and y/w 1 gives row 0.
    x = static_cast<int>((cx / cw * 0.5f + 0.5f) * scene->GetWidth());
    y = static_cast<int>((0.5f - cy / cw * 0.5f) * scene->GetHeight());
    return true;
}

// Called only while the setup succeeded, which means `hud` was found. Frame -1 marks the final
// report, the only one that also lists the dialogs.
void Report(VornaTest::GameSession& session, CVR3GAMEBattleMapPlayerDirectorHuman* hud, long frame) {
    CVR3GAMEBattleMap* map = CVR3GAMEManager::Get().GetBattleMap();
    // Game time is in milliseconds; the speed is the game timer's multiplier.
    std::printf("hud frame %ld clock_ms %u time_speed %.1f\n", frame, static_cast<unsigned>(map->m_GameTimer.m_dwGameTime),
                map->m_GameTimer.m_fSpeed);
    std::printf("hud selected %d page %d position %d\n", hud->m_iSelectedShip, hud->m_iSelectedPage,
                hud->m_iSelectedPosition);
    // The ship line is printed only when the HUD has a ship selected. Fire is -1 for a ship
    // without artillery.
    if (const CVR3GAMEBattleMapShip* s = hud->GetSelectedShip()) {
        const CVR3GAMEMovementShip* m = s->m_pMovementShip;
        std::printf("hud ship \"%s\" speed %.2f ordered %.2f column_ordered %.2f column_max %.2f rudder %.3f "
                    "ordered_rudder %.3f heading %.1f fire %d\n",
                    s->m_strName.c_str(), m ? m->m_fSpeed : 0.0f, m ? m->m_fOrderedSpeed : 0.0f,
                    s->m_pColumn ? s->m_pColumn->m_fOrderedSpeed : 0.0f, s->m_pColumn ? s->m_pColumn->m_fMaxSpeed : 0.0f,
                    m ? m->m_fRudderAngle : 0.0f, m ? m->m_fOrderedRudderAngle : 0.0f,
                    s->m_pSceneObject ? Heading(s->m_pSceneObject->m_mWorld) : 0.0,
                    s->m_pArtilleryShip ? (s->m_pArtilleryShip->m_bFireEnabled ? 1 : 0) : -1);
    }
    // -9 (or -99 for the rudder bar) marks a control the HUD lacks, so it cannot be mistaken for a
    // real selection.
    std::printf("hud controls time_item %d speed_item %d rudder_bar %d fire_item %d icons_page %d\n",
                hud->m_pTimeSpeedCheck ? hud->m_pTimeSpeedCheck->GetSelected() : -9,
                hud->m_pMovSpeedCheck ? hud->m_pMovSpeedCheck->GetSelected() : -9,
                hud->m_pRuleBar ? hud->m_pRuleBar->GetPosition() : -99,
                hud->m_pArtilleryFireCheck ? hud->m_pArtilleryFireCheck->GetSelected() : -9,
                hud->m_pIconsCheck ? hud->m_pIconsCheck->GetSelected() : -9);
    // Only the first gun slot's count and name are printed.
    std::printf("hud texts timer \"%s\" name \"%s\" speed \"%s\" damage \"%s\" guns \"%s\" \"%s\" displacement \"%s\"\n",
                Text(hud->m_pTimer).c_str(), Text(hud->m_pShipName).c_str(), Text(hud->m_pCurrentSpeed).c_str(),
                Text(hud->m_pDamage).c_str(), Text(hud->m_pGunsCount[0]).c_str(), Text(hud->m_pGunsName[0]).c_str(),
                Text(hud->m_pDisplacement).c_str());
    // The entry count is the battle log's global count, which RunHudBattle clears before loading
    // the map, so it counts this battle only.
    std::printf("hud log shown %d player \"%s\" report \"%s\" entries %zu lost %d leave %d finished %d\n",
                hud->m_pDialogMapLog && hud->m_pDialogMapLog->IsVisible() ? 1 : 0, Text(hud->m_pLogPlayer).c_str(),
                Text(hud->m_pLogReport).c_str(), CVR3GAMEBattleLog::Get().GetCount(), hud->m_bPlayerLost ? 1 : 0,
                hud->m_bLeaveBattle ? 1 : 0, hud->m_bFinished ? 1 : 0);
    std::printf("hud popup player %d enemy %d hover %d %d cursor %d text \"%s\" \"%s\" accuracy \"%s\"\n",
                hud->m_pDialogPlayerPopUp && hud->m_pDialogPlayerPopUp->IsVisible() ? 1 : 0,
                hud->m_pDialogEnemyPopUp && hud->m_pDialogEnemyPopUp->IsVisible() ? 1 : 0, hud->m_iHoverPlayerShip,
                hud->m_iHoverEnemyShip, session.Scene()->m_iCurrentCursor, Text(hud->m_pPlayerPopUpName).c_str(),
                Text(hud->m_pEnemyPopUpName).c_str(), Text(hud->m_pEnemyPopUpAccuracy).c_str());
    // The index is the marker's place in its vector, counted over hidden markers too, so the
    // printed indexes may have gaps.
    auto markers = [](const char* kind, const std::vector<Vorna3D::CVR3GUI3DDialog*>& v) {
        for (size_t i = 0; i < v.size(); ++i) {
            const Vorna3D::CVR3GUI3DDialog* d = v[i];
            if (!d || !d->m_bVisible) continue;
            std::printf("hud marker %s %zu \"%s\" over %.1f %.1f\n", kind, i, d->m_strName.c_str(),
                        d->m_pAttached ? d->m_pAttached->m_mWorld._41 : 0.0f,
                        d->m_pAttached ? d->m_pAttached->m_mWorld._43 : 0.0f);
        }
    };
    markers("active", hud->m_stdvPlayerActiveMarkers);
    markers("passive", hud->m_stdvPlayerPassiveMarkers);
    // Each enemy has its own vector, so "enemy" indexes start at 0 again for each one.
    for (const auto& v : hud->m_stdvEnemyMarkers) markers("enemy", v);
    // Pages are printed from 1, and a page without an icon list is skipped.
    for (int p = 0; p < CVR3GAMEBattleMapPlayerDirectorHuman::kPages; ++p) {
        const Vorna3D::CDX9KelSGUIControlScrollCheckList* list = hud->m_pIcons[p];
        if (!list) continue;
        std::printf("hud icons %d items %zu selected %d visible %d\n", p + 1, list->m_vItems.size(),
                    list->GetSelected(), hud->m_pDialogIconsPage[p] && hud->m_pDialogIconsPage[p]->IsVisible() ? 1 : 0);
    }
    // Every ship of the commanded player's columns: where it is and what its
    // movement does (contacts, back-off), so a column's jam shows.
    if (const CVR3GAMEBattleMapPlayer* own = hud->m_pPlayer) {
        // Ships are listed column by column in their column's order. A ship with no movement or no
        // scene object is skipped, though it keeps its index.
        for (size_t c = 0; c < own->m_stdvColumns.size(); ++c) {
            const CVR3GAMEBattleMapShipsColumn* column = own->m_stdvColumns[c];
            if (!column) continue;
            for (size_t i = 0; i < column->m_stdvBattleShips.size(); ++i) {
                const CVR3GAMEBattleMapShip* s = column->m_stdvBattleShips[i];
                const CVR3GAMEMovementShip* m = s ? s->m_pMovementShip : nullptr;
                if (!m || !s->m_pSceneObject) continue;
                const D3DXMATRIX& w = s->m_pSceneObject->m_mWorld;
                std::printf("hud column %zu ship %zu \"%s\" x %.1f z %.1f heading %.1f speed %.2f ordered %.2f "
                            "force %.0f rudder %.3f contacts %zu backing %d\n",
                            c, i, s->m_strName.c_str(), w._41, w._43, Heading(w), m->m_fSpeed, m->m_fOrderedSpeed,
                            m->m_fTargetForce, m->m_fRudderAngle,
                            m->m_pPhysicalObject ? m->m_pPhysicalObject->GetContacts().size() : 0,
                            m->m_bBackingOff ? 1 : 0);
                // The contact lines follow the ship's line; a ship without a physical body has
                // none.
                if (!m->m_pPhysicalObject) continue;
                for (const Vorna3D::CDX9KelPhysicalContact& k : m->m_pPhysicalObject->GetContacts()) {
                    std::string other = "(other)";
                    // The other body is named only when it is one of the commanded player's ships;
                    // any other body stays "(other)".
                    for (const CVR3GAMEBattleMapShip* o : own->m_stdvBattleShips)
                        if (o && o->m_pPhysicalObject == k.pOther) other = o->m_strName;
                    std::printf("hud contact \"%s\" with \"%s\" at %.2f %.2f\n", s->m_strName.c_str(),
                                other.c_str(), k.vPoint.x, k.vPoint.z);
                }
            }
        }
    }
    // Each visible lamp adds 1 through the bool, so these count the lit lamps and skip missing
    // ones.
    size_t flood = 0, fire = 0;
    for (auto* l : hud->m_stdvFloodLamps) flood += l && l->IsVisible();
    for (auto* l : hud->m_stdvFireLamps) fire += l && l->IsVisible();
    std::printf("hud lamps flood %zu fire %zu\n", flood, fire);
    // Every side's ships are placed on the screen, not only the commanded player's.
    for (const CVR3GAMEBattleMapPlayer* p : map->GetPlayers()) {
        if (!p) continue;
        for (const CVR3GAMEBattleMapShip* s : p->m_stdvBattleShips) {
            int x = -1, y = -1;
            if (!s || !s->m_pSceneObject || !Project(session.Scene(), s->m_pSceneObject->m_mWorld, x, y)) continue;
            std::printf("hud at \"%s\" %d %d\n", s->m_strName.c_str(), x, y);
        }
    }
    // Dialog places are printed only in the final report.
    if (frame < 0 && hud->m_pMapScreen) {
        for (const Vorna3D::CVR3CIIScreenDialogEntry* e : hud->m_pMapScreen->GetDialogEntries()) {
            if (!e || !e->pDialog) continue;
            const RECT& r = e->pDialog->GetRect();
            std::printf("dialog %s %ld %ld %ld %ld visible %d\n", e->pDialog->GetName().c_str(), static_cast<long>(r.left),
                        static_cast<long>(r.top), static_cast<long>(r.right - r.left),
                        static_cast<long>(r.bottom - r.top), e->pDialog->IsVisible() ? 1 : 0);
        }
    }
}

// The first director that is a human one is taken; null when the map has none.
CVR3GAMEBattleMapPlayerDirectorHuman* FindHuman(CVR3GAMEBattleMap* map) {
    for (CVR3GAMEBattleMapPlayerDirector* d : map->GetDirectors())
        if (auto* h = dynamic_cast<CVR3GAMEBattleMapPlayerDirectorHuman*>(d)) return h;
    return nullptr;
}

} // namespace

// Any one of these three options makes the run a HUD battle; the other words are not looked at.
bool WantsHudBattle(const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (w == "--script" || w == "--shot" || w == "--report-every") return true;
    return false;
}

int RunHudBattle(const std::vector<std::string>& words) {
    // `rfind("--", 0) == 0` means the first word starts with "--", i.e. it is an option and the
    // map file is missing.
    if (words.empty() || words.front().rfind("--", 0) == 0) return Fail("the map file comes first");
    const std::string mapFile = words.front();
    const std::vector<std::string> args(words.begin() + 1, words.end());
    Options options;
    std::string error;
    // Every option takes a value; the map file was taken off the front before parsing.
    if (!options.Parse(args,
                       {{"--script", true},
                        {"--frames", true},
                        {"--report-every", true},
                        {"--shot", true},
                        {"--seed", true},
                        {"--minutes", true},
                        {"--step-ms", true},
                        {"--out", true}},
                       error))
        return Fail(error);
    // The start values are the fallbacks passed below. Frames, report-every and minutes fall back
    // to 0, below their least allowed value of 1, so 0 means "not given".
    long seed = 1, frames = 0, every = 0, minutes = 0, step = 20;
    if (!options.GetLong("--seed", 0, 0xFFFFFFFFL, 1, seed, error) ||
        !options.GetLong("--frames", 1, 1000000, 0, frames, error) ||
        !options.GetLong("--report-every", 1, 1000000, 0, every, error) ||
        !options.GetLong("--minutes", 1, 600, 0, minutes, error) ||
        !options.GetLong("--step-ms", 1, 1000, 20, step, error))
        return Fail(error);
    Script script;
    if (options.Has("--script") && !ScriptReader::ReadFile(options.Get("--script"), script, error)) return Fail(error);
    // Without --frames the run goes 50 frames past the script's last action: an action at frame
    // 300 gives 350 frames, and no script gives 50. At the default 20 ms step, 50 frames are one
    // game second.
    if (frames == 0) frames = (script.actions.empty() ? 0 : script.actions.back().frame) + 50;

    VornaTest::GameSession::Options start;
    // Saves, log and settings go to --out or to the run's private folder, never the game's own.
    start.dataFolder = DataFolderOption(options);
    start.stepMs = static_cast<DWORD>(step);
    start.seed = static_cast<std::uint32_t>(seed);
    VornaTest::GameSession session;
    bool ok = session.Start(start);
    if (!ok) error = "the game did not start";
    CVR3GAMEBattleMapPlayerDirectorHuman* hud = nullptr;
    if (ok) {
        CVR3GAMEManager& manager = CVR3GAMEManager::Get();
        CVR3GAMEBattleMap* map = manager.GetBattleMap();
        // The loader is local and only serves the setup below; it is pointed at the session's
        // scene and the manager's battle map.
        CVR3GAMEIO io;
        io.m_pScene = session.Scene();
        io.m_pBattleMap = map;
        io.InitFrom(Platform::ProgramFolder() + "folders.ini", Platform::ProgramFolder(), session.DataFolder());
        // Cleared before loading, so the log's entries come from this battle only.
        CVR3GAMEBattleLog::Get().Clear();
        // The human's HUD binds to the battle screen while the map is read.
        map->m_pBattleScreen = session.Screens() ? session.Screens()->FindScreen(kBattleScreen) : nullptr;
        // The gun list must be loaded before the map; the map is not read when either this or the
        // screen is missing.
        if (!map->m_pBattleScreen || !io.LoadBattleArtilleryList(kGunList)) {
            ok = false;
            error = "no battle screen or no gun list";
        } else if (!io.LoadBattleMapFromFile(mapFile.c_str(), false, nullptr)) {
            ok = false;
            error = "the map did not load: " + mapFile;
        } else {
            // --minutes replaces the map's own time limit only when it is given.
            if (minutes > 0) map->m_iTimeLimit = static_cast<int32_t>(minutes);
            hud = FindHuman(map);
            if (!hud) {
                ok = false;
                error = "the map has no human player";
            } else if (!manager.StartBattle(kBattleScreen) || !map->InitDirectorsBehaviours()) {
                ok = false;
                error = "the battle did not start";
            } else {
                // As the game does once a battle map is up.
                manager.StartMapSounds();
            }
        }
        // The frame loop does not run when the setup failed, because `ok` is already false.
        ScriptPlayer player(script);
        // Frames count from 1, so `f % every` reports on frames every, 2*every, and so on.
        for (long f = 1; ok && f <= frames; ++f) {
            // The script's keys and clicks for frame f go in before the frame runs; a script error
            // stops the run.
            if (!player.BeforeFrame(session, f, error)) {
                ok = false;
                break;
            }
            const bool last = f == frames;
            // The picture is asked for before the last frame, and only that frame is passed true.
            if (last && options.Has("--shot")) session.TakePicture(options.Get("--shot"));
            session.Frame(last && options.Has("--shot"));
            // The last frame gets no periodic report, because the final report (frame -1) follows
            // it.
            if (every > 0 && f % every == 0 && !last) Report(session, hud, f);
        }
        if (ok) Report(session, hud, -1);
        // The map is cleared even after a failed setup, once the session had started.
        if (map) map->Clear();
    }
    // The log report is read while the session still runs and printed only after it has stopped.
    const LogReport report = ReadLogReport();
    session.Stop();
    for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    // A failed run exits 2 whatever the log holds; otherwise errors in the log give 1.
    if (!ok) return Fail(error);
    return report.errors ? 1 : 0;
}

} // namespace BattleSim
