/*
 * Owns a sea battle's players, their directors and the map scene, and drives the battle frame by
 * frame. Init binds the scene, sets log channels from the ini, loads the localized warning texts
 * and hands this map's game timer to the shared BattleProcessingState. Callers then create or add
 * players, create a director for a named player and give directors their enemies. While the battle
 * screen is active, UpdateBattle lets each director act, runs the shared resolution, then checks
 * the time limit and autosave. Clear and ClearMap tear everything down in a fixed order and reset
 * the clock so the next battle starts from zero.
 */
#include "seabattle/battle/CVR3GAMEBattleMap.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/LocalizedText.h"
#include "engine3/core/render/CDX9KelBaseCameraManager.h"
#include "engine3/core/render/CDX9KelGlobalCamera.h"
#include "engine3/core/render/CDX9KelRenderSystem.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/sound/CVR3SOUNDManager.h"
#include "engine3/world/ocean/CDX9KelOceanWater.h"
#include "engine3/world/particles/ParticlesSceneSlot.h"
#include "engine3/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Clock.h"
#include "platform/os/Profile.h"
#include "seabattle/battle/BattleProcessingState.h"
#include "seabattle/battle/CVR3GAMEBattleLog.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/game/CVR3GAMEManager.h"

#include <cmath>
#include <new>

using Vorna3D::g_Log;
using Vorna3D::LOG_ERROR;
using Vorna3D::LOG_WARNING;

namespace SeaBattle {

namespace {
constexpr const char* kEngineIni = "engine.ini";
constexpr const char* kGameSection = "Game";
// Indexed by log channel: Init sets channel 0 from the first key, 1 from the second and 2 from the
// third.
constexpr const char* kDebugKeys[3] = {"BattleDebug", "ArtilleryDebug", "MovementDebug"};
// Indexes 0 to 2 are the three warnings and index 3 is the time-up message; CheckTimeLimit picks
// one by stage.
constexpr const char* kTimeLimitKeys[4] = {"_LN_GUI_Battle_Log_TimeLimit1", "_LN_GUI_Battle_Log_TimeLimit2",
                                           "_LN_GUI_Battle_Log_TimeLimit3", "_LN_GUI_Battle_Log_TimeLimit4"};
constexpr const char* kAutoSaveKey = "_LN_GUI_Battle_Log_Autosave";
constexpr const char* kAutoSavePrefix = "autosave_battle_";
constexpr const char* kCategoryBattle = "Battle";
constexpr const char* kCategoryGame = "Game";

// Leaves field unchanged when there is no localized names table or the key has no text, so
// whatever the field already held stays.
void LookUp(const char* key, std::string& field) {
    const Vorna3D::ILocalizedNames* names = Vorna3D::GetLocalizedNames();
    if (!names) return;
    if (const char* text = names->GetLocalizedName(key)) field = text;
}
} // namespace

// The timer runs at normal speed from construction; SetTimeSpeed and the reset paths change it
// later.
CVR3GAMEBattleMap::CVR3GAMEBattleMap() { m_GameTimer.m_fSpeed = 1.0f; }

CVR3GAMEBattleMap::~CVR3GAMEBattleMap() {
    // The shared state must not keep a pointer to this map's timer once the map is gone; a timer
    // registered by another map is left alone.
    if (BattleProcessingState::Get().GetGameTimer() == &m_GameTimer) BattleProcessingState::Get().SetGameTimer(nullptr);
    ReleaseMapEnvironment(&m_BaseMap);
    // Each director loses its player pointer before it is deleted, and players are deleted only
    // after every director is gone.
    for (CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors) {
        if (d) d->m_pPlayer = nullptr;
        delete d;
    }
    for (CVR3GAMEBattleMapPlayer* p : m_stdvPlayers) {
        DeleteMapPlayerObjects(p);
        delete p;
    }
}

bool CVR3GAMEBattleMap::Init(Vorna3D::CDX9KelScene* pScene) {
    if (!pScene) return false;
    m_pScene = pScene;
    // The file name is appended directly to the data folder, so that folder string must already
    // end with a separator.
    const std::string ini = pScene->m_strDataFolder + kEngineIni;
    // Only channels the log actually has are set; a key missing from the ini reads as 0 and
    // switches its channel off.
    for (int channel = 0; channel < 3; ++channel)
        if (channel < Vorna3D::CDX9KelLog::kChannelCount)
            g_Log.SetChannel(channel, GetPrivateProfileIntA(kGameSection, kDebugKeys[channel], 0, ini.c_str()) != 0);
    m_stdvPlayers.reserve(kMaxPlayers);
    m_stdvDirectors.reserve(kMaxPlayers);
    m_uMaxPlayers = kMaxPlayers;
    // From here on, the shared battle resolution reads game time from this map's timer; the
    // destructor undoes this.
    BattleProcessingState::Get().SetGameTimer(&m_GameTimer);
    for (int i = 0; i < 4; ++i) LookUp(kTimeLimitKeys[i], m_strTimeLimitTexts[i]);
    LookUp(kAutoSaveKey, m_strAutoSaveText);
    return true;
}

// True when any director reports IsHuman; UpdateBattle uses this to decide whether the map ends
// the battle itself.
bool CVR3GAMEBattleMap::HasHumanDirector() const {
    for (const CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors)
        if (d && d->IsHuman()) return true;
    return false;
}

void CVR3GAMEBattleMap::UpdateBattle() {
    // Nothing advances while the battle screen is missing or inactive, or once the battle is over;
    // only ResetClockAndLimits clears m_bBattleOver.
    if (!m_pBattleScreen || !m_pBattleScreen->IsActive() || m_bBattleOver) return;
    // Directors act first, then the shared resolution runs, and the limit and autosave checks come
    // after both within the same frame.
    for (CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors)
        if (d) d->Proc();
    BattleProcessingState::Get().ProcessBattle();
    CheckTimeLimit();
    AutoSave();
    // The human's HUD takes the player out of a battle whose time is up or
    // whose side has lost all its ships; without one the battle ends here.
    if (!HasHumanDirector() && (SideLostLogged() || IsTimeUp())) m_bBattleOver = true;
}

// Scans the battle log from where the last call stopped, so each side-lost entry is reported once.
// When it finds one, it stores that entry's category as the lost side and returns true, leaving
// the cursor just past the entry so the next call resumes after it.
bool CVR3GAMEBattleMap::SideLostLogged() {
    const std::vector<CVR3GAMEBattleLogEntry>& entries = CVR3GAMEBattleLog::Get().GetEntries();
    // If entries were removed and the log is now shorter than the cursor, scanning restarts from
    // the first entry.
    if (m_uLogChecked > entries.size()) m_uLogChecked = 0;
    for (; m_uLogChecked < entries.size(); ++m_uLogChecked) {
        const CVR3GAMEBattleLogEntry& e = entries[m_uLogChecked];
        if (e.m_iKind != BATTLE_LOG_SIDE_LOST) continue;
        m_strLostSide = e.m_strCategory;
        // The return skips the loop's own increment, so the cursor is moved past the found entry
        // here.
        ++m_uLogChecked;
        return true;
    }
    return false;
}

// A negative m_iTimeLimit means no limit (ResetClockAndLimits sets -1). Otherwise the limit is
// compared with the number of whole kTimeLimitCheck periods of game time elapsed.
void CVR3GAMEBattleMap::CheckTimeLimit() {
    if (m_iTimeLimit < 0) return;
    const DWORD now = m_GameTimer.GetTime();
    // Checks happen at most once per kTimeLimitCheck of game time; the last-check stamp starts at
    // 0, so the first check comes once game time reaches kTimeLimitCheck.
    if (now < m_dwLastTimeLimitCheck + kTimeLimitCheck) return;
    m_dwLastTimeLimitCheck = now;
    const DWORD minutes = now / kTimeLimitCheck;
    // int64_t keeps the result signed once elapsed time passes the limit. For a limit of 40: at 15
    // elapsed, remaining is 25, so text 0 is shown and the stage becomes 1; nothing more happens
    // until 20 elapsed shows text 1, and then 30 elapsed shows text 2.
    const int64_t remaining = static_cast<int64_t>(m_iTimeLimit) - static_cast<int64_t>(minutes);
    // One warning a check at most, the first whose threshold has been
    // reached: a battle shorter than 30 minutes is told its first warning at
    // its first check and the others at the checks after. The texts say "at
    // most" so that each holds whenever it is shown.
    int text = -1;
    if (m_iTimeLimitStage < 1 && remaining <= 30) text = 0;
    else if (m_iTimeLimitStage < 2 && remaining <= 20) text = 1;
    else if (m_iTimeLimitStage < 3 && remaining <= 10) text = 2;
    if (text >= 0) {
        AddBattleLogEntry(kCategoryBattle, BATTLE_LOG_TEXT, nullptr, m_strTimeLimitTexts[text].c_str());
        m_iTimeLimitStage = text + 1;
    }
    // Elapsed time must exceed the limit strictly; with a limit of 40, this fires at the check
    // where elapsed reaches 41. Every non-null director is marked finished and the time-up text is
    // logged once, because stage 4 blocks a repeat and also blocks any later warning.
    if (static_cast<int64_t>(minutes) > m_iTimeLimit && m_iTimeLimitStage != 4) {
        for (CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors)
            if (d) d->m_bFinished = true;
        AddBattleLogEntry(kCategoryBattle, BATTLE_LOG_TEXT, nullptr, m_strTimeLimitTexts[3].c_str());
        m_iTimeLimitStage = 4;
    }
}

// Uses the wall clock rather than game time, so the interval counts real time whatever the game
// speed.
void CVR3GAMEBattleMap::AutoSave() {
    const DWORD now = timeGetTime();
    // The first call only starts the interval; 0 means not started, and ResetClockAndLimits sets
    // it back to 0.
    if (m_dwLastAutoSave == 0) m_dwLastAutoSave = now;
    // Unsigned subtraction keeps the difference correct across a timeGetTime wrap. A save happens
    // only once strictly more than m_dwAutoSaveInterval has passed.
    if (static_cast<DWORD>(now - m_dwLastAutoSave) <= m_dwAutoSaveInterval) return;
    m_dwLastAutoSave = now;
    // The notice is logged before the save is attempted and is taken back below if the save fails.
    AddBattleLogEntry(kCategoryGame, BATTLE_LOG_TEXT, nullptr, m_strAutoSaveText.c_str());
    // The number is 0-based and the name 1-based, so the names cycle through autosave_battle_1 up
    // to kAutoSaveSlots and then repeat.
    const std::string name = kAutoSavePrefix + std::to_string(m_uAutoSaveNumber + 1);
    // When neither a scenario nor a duel is running, nothing is saved, but the notice stays in the
    // log and the slot number still advances.
    EAutoSaveResult result = AUTOSAVE_NOTHING_RUNNING;
    if (m_pGameManager && m_pGameManager->IsScenarioRunning())
        result = m_pGameManager->ScenarioSave(name) ? AUTOSAVE_DONE : AUTOSAVE_FAILED;
    else if (m_pGameManager && m_pGameManager->IsDuelRunning())
        result = m_pGameManager->DuelSave(name) ? AUTOSAVE_DONE : AUTOSAVE_FAILED;
    // The player is never told of a save that did not happen.
    if (result == AUTOSAVE_FAILED) {
        RemoveLastBattleLogEntry();
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::AutoSave() : save failed : %s\n", name.c_str());
    }
    // With kAutoSaveSlots of 3, the number goes 0, 1, 2, 0, naming the saves _1, _2, _3, _1.
    if (++m_uAutoSaveNumber > kAutoSaveSlots - 1) m_uAutoSaveNumber = 0;
}

// 0 means no end time (Clear sets it), so a clock reading of exactly 0 is stored as 1.
void CVR3GAMEBattleMap::StampEndTime() {
    const DWORD now = timeGetTime();
    m_dwEndTime = now ? now : 1;
}

// Rejects speeds outside 0 to kMaxTimeSpeed (NaN fails the test too) and maps without a scene. If
// physics already runs at this speed, true is returned and the timer, particles, render time and
// sound are left as they are.
bool CVR3GAMEBattleMap::SetTimeSpeed(float speed) {
    if (!(speed >= 0.0f && speed <= kMaxTimeSpeed) || !m_pScene) return false;
    Vorna3D::CDX9KelPhysicalManager* physics = Vorna3D::GetPhysicalManager(m_pScene);
    if (physics && speed == physics->GetTimeScale()) return true;
    if (physics) physics->SetTimeScale(speed);
    if (Vorna3D::CDX9KelParticlesSystemsManager* particles = Vorna3D::GetParticlesSystemsManager(m_pScene))
        particles->SetTimeScale(speed);
    if (m_pScene->m_pRenderSystem) m_pScene->m_pRenderSystem->m_fTimeScale = speed;
    // Speed 0 pauses: the game timer stops running and every sound source pauses. Any other speed
    // restarts the timer and resumes sound.
    if (speed == 0.0f) {
        m_GameTimer.m_dwRunning = 0;
        Vorna3D::CVR3SOUNDManager::Get().PauseAllSources();
    } else {
        m_GameTimer.Start();
        Vorna3D::CVR3SOUNDManager::Get().ResumeAllSources();
    }
    m_GameTimer.m_fSpeed = std::fabs(speed);
    return true;
}

// Stops at the first director whose InitBehaviour fails; directors after it are not initialised.
bool CVR3GAMEBattleMap::InitDirectorsBehaviours() {
    for (CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors)
        if (d && !d->InitBehaviour()) return false;
    return true;
}

// Passes n to each director's PrepareDataForHarbour and stops at the first failure, which leaves
// damage clocks, timer and sound untouched. On success, every ship's damage clock, the game speed
// and the timer counters are zeroed and all sound is stopped.
bool CVR3GAMEBattleMap::PrepareDataForHarbour(uint32_t n) {
    for (CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors)
        if (d && !d->PrepareDataForHarbour(n)) return false;
    // The battle clock starts again from 0 next battle: the ships' damage
    // clocks start afresh with it.
    for (CVR3GAMEBattleMapPlayer* p : m_stdvPlayers)
        if (p)
            for (CVR3GAMEBattleMapShip* ship : p->m_stdvBattleShips)
                if (ship && ship->m_pBattleShip) ship->m_pBattleShip->LastDamageTime = 0;
    // Pausing through SetTimeSpeed also pauses physics, particles and render time. The timer's
    // multiplier is then put back to 1 so the next battle's clock runs at normal rate once it is
    // started.
    SetTimeSpeed(0.0f);
    m_GameTimer.m_fSpeed = 1.0f;
    m_GameTimer.m_dwLastTick = m_GameTimer.m_dwGameTime = m_GameTimer.m_dwRunning = 0;
    Vorna3D::CVR3SOUNDManager::Get().StopAllSources();
    return true;
}

// Checks in order the player cap, a null or empty name and a duplicate name; each failure is
// logged and returns null. On success the map owns the new player and registers it with the shared
// resolution.
CVR3GAMEBattleMapPlayer* CVR3GAMEBattleMap::CreatePlayer(const std::string* name) {
    if (m_stdvPlayers.size() >= m_uMaxPlayers) {
        g_Log.Write(LOG_ERROR, "%s%i%s", "CVR3GAMEBattleMap::CreatePlayer() : max players number is reached :",
                    static_cast<int>(m_uMaxPlayers), " \n");
        return nullptr;
    }
    if (!name || name->empty()) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::CreatePlayer() : player name empty\n");
        return nullptr;
    }
    // Names must be unique within the map; GetPlayer compares whole strings exactly, so names
    // differing only in case count as different.
    if (GetPlayer(name)) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::CreatePlayer() : player with name '%s' already exist\n",
                    name->c_str());
        return nullptr;
    }
    auto* player = new (std::nothrow) CVR3GAMEBattleMapPlayer;
    if (!player) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::CreatePlayer() : pPlayer = new CVR3GAMEBattleMapPlayer failed\n");
        return nullptr;
    }
    player->m_strPlayerName = *name;
    m_stdvPlayers.push_back(player);
    // The address of the player's own ship vector is registered, not a copy, so later changes to
    // that vector are seen through it.
    BattleProcessingState::Get().RegisterPlayer(player->m_strPlayerName, &player->m_stdvBattleShips);
    return player;
}

// Same checks as CreatePlayer for a player built elsewhere. On success the map owns it and deletes
// it in Clear or the destructor; on failure the caller still owns it.
bool CVR3GAMEBattleMap::AddPlayer(CVR3GAMEBattleMapPlayer* pPlayer) {
    if (m_stdvPlayers.size() >= m_uMaxPlayers) {
        g_Log.Write(LOG_ERROR, "%s%i%s", "CVR3GAMEBattleMap::AddPlayer() : max players number is reached :",
                    static_cast<int>(m_uMaxPlayers), " \n");
        return false;
    }
    if (!pPlayer) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::AddPlayer() : pPlayer == NULL\n");
        return false;
    }
    if (GetPlayer(&pPlayer->m_strPlayerName)) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::AddPlayer() : player with name '%s' already exist\n",
                    pPlayer->m_strPlayerName.c_str());
        return false;
    }
    m_stdvPlayers.push_back(pPlayer);
    BattleProcessingState::Get().RegisterPlayer(pPlayer->m_strPlayerName, &pPlayer->m_stdvBattleShips);
    return true;
}

// Linear search by exact name; a null name or no match gives null.
CVR3GAMEBattleMapPlayer* CVR3GAMEBattleMap::GetPlayer(const std::string* name) const {
    if (!name) return nullptr;
    for (CVR3GAMEBattleMapPlayer* p : m_stdvPlayers)
        if (p && p->m_strPlayerName == *name) return p;
    return nullptr;
}

// Shared tail of CreateHuman and CreateComputer, which takes ownership of pDirector. Every failure
// path deletes the director and returns null, so a caller must not touch it after a null result.
// pDirector must be non-null because IsHuman is called before any check.
CVR3GAMEBattleMapPlayerDirector* CVR3GAMEBattleMap::AddDirector(CVR3GAMEBattleMapPlayerDirector* pDirector,
                                                                const std::string* playerName, const char* who) {
    const bool human = pDirector->IsHuman();
    const char* op = human ? "CreateHuman" : "CreateComputer";
    if (!playerName || playerName->empty()) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::%s() : player name empty\n", op);
        delete pDirector;
        return nullptr;
    }
    CVR3GAMEBattleMapPlayer* player = GetPlayer(playerName);
    if (!player) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::%s() : not found player with name: %s\n", op,
                    playerName->c_str());
        delete pDirector;
        return nullptr;
    }
    // The director is bound to the scene, its player, the map's scene tree index and this map's
    // game timer.
    bool ok = pDirector->Init(m_pScene, player, m_BaseMap.m_iSceneTreeIndex, &m_GameTimer);
    // A human director also needs the scene's camera manager; without one its setup counts as
    // failed.
    if (ok && human) {
        // The static_cast relies on IsHuman being true only for
        // CVR3GAMEBattleMapPlayerDirectorHuman objects.
        auto* h = static_cast<CVR3GAMEBattleMapPlayerDirectorHuman*>(pDirector);
        h->m_pCameraManager = m_pScene ? m_pScene->m_pCameraManager : nullptr;
        ok = h->m_pCameraManager != nullptr;
    }
    if (!ok) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::%s() : %s->Init() failed\n", op, who);
        delete pDirector;
        return nullptr;
    }
    // Directors are listed only after a successful Init.
    m_stdvDirectors.push_back(pDirector);
    // A player created for an earlier battle is walked by the resolution
    // again (registration is idempotent).
    BattleProcessingState::Get().RegisterPlayer(player->m_strPlayerName, &player->m_stdvBattleShips);
    return pDirector;
}

CVR3GAMEBattleMapPlayerDirector* CVR3GAMEBattleMap::CreateHuman(const std::string* playerName) {
    auto* d = new (std::nothrow) CVR3GAMEBattleMapPlayerDirectorHuman;
    if (!d) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::CreateHuman() : pPlayerHuman = new CVR3GAMEBattleMapPlayerDirectorHuman failed\n");
        return nullptr;
    }
    return AddDirector(d, playerName, "pPlayerHuman");
}

CVR3GAMEBattleMapPlayerDirector* CVR3GAMEBattleMap::CreateComputer(const std::string* playerName) {
    auto* d = new (std::nothrow) CVR3GAMEBattleMapPlayerDirectorComputer;
    if (!d) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::CreateComputer() : pPlayerComputer = new CVR3GAMEBattleMapPlayerDirectorComputer failed\n");
        return nullptr;
    }
    return AddDirector(d, playerName, "pPlayerComputer");
}

// Returns the first director whose player has this name; a director whose player pointer was
// cleared never matches.
CVR3GAMEBattleMapPlayerDirector* CVR3GAMEBattleMap::GetPlayerDirector(const std::string* playerName) const {
    if (!playerName) return nullptr;
    for (CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors)
        if (d && d->m_pPlayer && d->m_pPlayer->m_strPlayerName == *playerName) return d;
    return nullptr;
}

// Finds the enemy by name and hands it to the director's SetEmeny. A null director or name, an
// empty or unknown name, or a refusal all log and return false.
bool CVR3GAMEBattleMap::SetPlayerDirectorEnemy(CVR3GAMEBattleMapPlayerDirector* pDirector,
                                               const std::string* enemyName) {
    if (!pDirector || !enemyName || enemyName->empty()) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::SetPlayerDirectorEnemy() : pPlayerDirector == NULL || strEnemyPlayerName == NULL || strEnemyPlayerName->empty()\n");
        return false;
    }
    CVR3GAMEBattleMapPlayer* enemy = GetPlayer(enemyName);
    if (!enemy) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::SetPlayerDirectorEnemy() : not found player with name: %s\n",
                    enemyName->c_str());
        return false;
    }
    if (!pDirector->SetEmeny(enemy)) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMap::SetPlayerDirectorEnemy() : pPlayerDirector->SetEmeny() failed \n");
        return false;
    }
    return true;
}

// Each director is released before it is deleted, and the list is then emptied so it holds no
// freed pointers.
void CVR3GAMEBattleMap::ReleaseDirectors() {
    for (CVR3GAMEBattleMapPlayerDirector* d : m_stdvDirectors) {
        if (!d) continue;
        d->Release();
        delete d;
    }
    m_stdvDirectors.clear();
}

// -1 means no tree. It is stored even when deletion fails, so a failed delete is only logged and
// is not tried again.
void CVR3GAMEBattleMap::DestroySceneTree() {
    // A map without a tree has nothing to destroy.
    if (m_BaseMap.m_iSceneTreeIndex != -1 && m_pScene && !m_pScene->DeleteSceneTree(m_BaseMap.m_iSceneTreeIndex))
        g_Log.Write(LOG_WARNING, "%s%i%s", "CVR3GAMEBattleMap::Clear() : DestroySceneTree() failed :",
                    m_BaseMap.m_iSceneTreeIndex, " \n");
    m_BaseMap.m_iSceneTreeIndex = -1;
}

// Returns clock, time limit, autosave and end-of-battle state to their start values.
// SetTimeSpeed(1) restarts timer, physics, particles and sound at normal rate, unless physics
// already runs at 1, in which case it changes nothing; the timer counters are zeroed either way.
void CVR3GAMEBattleMap::ResetClockAndLimits() {
    SetTimeSpeed(1.0f);
    m_GameTimer.m_fSpeed = 1.0f;
    m_GameTimer.m_dwLastTick = m_GameTimer.m_dwGameTime = m_GameTimer.m_dwRunning = 0;
    m_dwLastTimeLimitCheck = 0;
    m_iTimeLimitStage = 0;
    m_uAutoSaveNumber = 0;
    m_dwLastAutoSave = 0;
    // No time limit, so CheckTimeLimit does nothing until a limit is set.
    m_iTimeLimit = -1;
    m_uHumanDirectors = 0;
    m_bBattleOver = false;
    m_bLeft = false;
    // What an earlier battle wrote to the log does not end this one.
    m_uLogChecked = CVR3GAMEBattleLog::Get().GetCount();
    m_strLostSide.clear();
}

// Full teardown between battles, in this order: environment, players, the shared resolution's
// player lists, directors, scene tree, then clock and limits.
void CVR3GAMEBattleMap::Clear() {
    ReleaseMapEnvironment(&m_BaseMap);
    Vorna3D::CDX9KelUtils::CheckMemory();
    for (CVR3GAMEBattleMapPlayer* p : m_stdvPlayers) {
        if (!p) continue;
        // Directors are released only later, in ReleaseDirectors, so each director's pointer to
        // the player about to be freed is cleared first.
        if (p->m_pDirector) p->m_pDirector->m_pPlayer = nullptr;
        DeleteMapPlayerObjects(p);
        delete p;
    }
    m_stdvPlayers.clear();
    // The battle resolution no longer walks the ship lists of players gone.
    BattleProcessingState::Get().ClearBattleProcessing(false);
    Vorna3D::CDX9KelUtils::CheckMemory();
    ReleaseDirectors();
    Vorna3D::CDX9KelUtils::CheckMemory();
    DestroySceneTree();
    Vorna3D::CDX9KelUtils::CheckMemory();
    ResetClockAndLimits();
    // Unlike ClearMap, Clear also forgets the end time.
    m_dwEndTime = 0;
}

// Lighter teardown than Clear: players and their ships stay, and only their links to directors are
// cut, while environment, directors, scene tree and clock are reset. ClearBattleProcessing is not
// called, so the players stay registered, and AddDirector registers them again.
void CVR3GAMEBattleMap::ClearMap() {
    ReleaseMapEnvironment(&m_BaseMap);
    for (CVR3GAMEBattleMapPlayer* p : m_stdvPlayers)
        if (p) p->m_pDirector = nullptr;
    ReleaseDirectors();
    DestroySceneTree();
    ResetClockAndLimits();
}

// Makes the map's scene tree the active one, points physics at the environment's water, moves the
// active camera to the base map's view and switches the environment on.
void CVR3GAMEBattleMap::ActivateMapScene() {
    if (!m_pScene) return;
    m_pScene->SetActiveSceneTree(m_BaseMap.m_iSceneTreeIndex);
    CVR3GAMEMapBaseEnvironment* env = m_BaseMap.m_pEnvironment;
    Vorna3D::CDX9KelPhysicalManager* physics = Vorna3D::GetPhysicalManager(m_pScene);
    if (physics && env && env->m_pWater) physics->SetOcean(env->m_pWater);
    if (Vorna3D::CDX9KelBaseCameraManager* cameras = m_pScene->m_pCameraManager) {
        auto* camera = dynamic_cast<Vorna3D::CDX9KelGlobalCamera*>(cameras->m_pActiveCamera);
        // If the active camera is not a global camera, the method returns here and the environment
        // is not activated.
        if (!camera) return;
        ApplyBaseMapCamera(&m_BaseMap, camera);
        // Marks the camera manager as changed after the camera was moved.
        cameras->m_bChanged = true;
    }
    if (env) ActivateMapEnvironment(env, true);
}

void CVR3GAMEBattleMap::DeactivateEnvironment() {
    // Switched off: sky and water inactive, the sea sound stopped.
    ActivateMapEnvironment(m_BaseMap.m_pEnvironment, false);
}

// These forwarders pass straight to the battle log singleton; the map keeps no log of its own.
bool CVR3GAMEBattleMap::AddBattleLogEntry(const char* category, int32_t kind, const char* subject,
                                          const char* message) {
    return CVR3GAMEBattleLog::Get().AddEntry(category, kind, subject, message);
}

bool CVR3GAMEBattleMap::RemoveLastBattleLogEntry() { return CVR3GAMEBattleLog::Get().RemoveLastEntry(); }

void CVR3GAMEBattleMap::ClearBattleLog() { CVR3GAMEBattleLog::Get().Clear(); }

} // namespace SeaBattle
