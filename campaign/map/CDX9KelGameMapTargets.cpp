// The targets of the player's active ship and the player's attack order.
#include "campaign/map/CDX9KelGameMap.h"

#include "campaign/battle/CDX9KelBattleSystem.h"
#include "campaign/battle/GunGroups.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/turn/TargetRules.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelScene.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/resources/CDX9KelBaseGrapRes.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/core/scene/Geometry.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Clock.h"

using Vorna2::g_Log;
using Vorna2::CDX9KelSceneObject;

namespace VornaCampaign {

namespace {

// True only while a column move is under way and not paused; Stop in the player's phase sets the
// pause flag, and Go clears it again.
bool Moving() { return g_ColumnMovement.m_bMoving && !g_ColumnMovement.m_bPaused; }

} // namespace

// Hides every red ring, then lights the ring of each living enemy that the active ship can hit,
// can see, and can engage with at least one gun group. Returns false when the active unit, the
// enemy lists, the ship's battle data or its gun is missing. Returns true otherwise, even when no
// ring is lit.
bool CDX9KelGameMap::SearchTargetsForActivePlayerObject() {
    CDX9KelSceneObject* own = GetActiveSceneObject();
    GameObjectRecord* ownRecord = GetActiveRecord();
    if (own == nullptr || ownRecord == nullptr || m_pEnemySceneObjects == nullptr || m_pEnemyGameObjects == nullptr)
        return false;
    // Rings are indexed in step with the enemy scene objects (m_pRedRings[i] below), so there must
    // be at least one ring per enemy.
    if (m_pRedRings.size() < m_pEnemySceneObjects->size()) {
        g_Log.Write(Vorna2::LOG_ERROR, "Error : CDX9KelGameMap::SearchTargetsForActivePlayerObject :  "
                                       "m_pRedRings.size() < m_pstdvSceneObjectsAI->size()\n");
        return false;
    }
    // Rings are hidden before the ship and gun checks. A search that fails below leaves no ring
    // lit from an earlier search.
    for (Vorna2::CDX9KelPLANE* ring : m_pRedRings)
        if (ring) ring->m_bVisible = false;
    const BattleDataBlock* ship = ownRecord->m_pBattleData.get();
    if (ship == nullptr) return false;
    const GunRecord* gun = GetUnitGunType(*ship);
    // A gun record with an empty name counts as no gun.
    if (gun == nullptr || gun->m_szName[0] == 0) return false;
    // Without a physics manager the line-of-sight test below is skipped, and every target counts
    // as visible.
    Vorna2::CDX9KelPhysicalManager* physics = m_pScene ? Vorna2::GetPhysicalManager(m_pScene) : nullptr;
    // The scene list and the record list are parallel, so the loop stops at the shorter of the
    // two.
    for (std::size_t i = 0; i < m_pEnemySceneObjects->size() && i < m_pEnemyGameObjects->size(); ++i) {
        CDX9KelSceneObject* target = (*m_pEnemySceneObjects)[i];
        const GameObjectRecord* enemy = (*m_pEnemyGameObjects)[i];
        // Dead enemies and enemies with no battle data are skipped, so their rings stay hidden.
        if (target == nullptr || enemy == nullptr || !enemy->m_pBattleData || enemy->m_pBattleData->m_bAlive == 0)
            continue;
        // The distance is in scene units; kMetresPerUnit turns it into metres for the hit-chance
        // formula.
        const float d = Vorna2::GetDistanceBetweenMatrices(&own->m_mWorld, &target->m_mWorld);
        const int chance = CDX9KelBattleSystem::CalcHitChance(d * CDX9KelBattleSystem::kMetresPerUnit,
                                                              gun->m_fFallAccuracy, ship->m_fCrewTraining,
                                                              enemy->m_pBattleData->m_fTotalReserveArea);
        // A chance of 0 or less means the target is out of reach for this gun and crew.
        if (chance < 1) continue;
        if (physics != nullptr && physics->IsLineBlocked(own, target)) continue;
        const float a = Vorna2::GetHeadingAngleToMatrix(&own->m_mWorld, &target->m_mWorld);
        // ChooseTargetGroup tries groups through the lambda. Each group that CheckTargetGroup
        // accepts is also painted bright green there, so after a search the bright buttons are the
        // groups able to fire at some target. -1 means none.
        const int group = ChooseTargetGroup(*ship, a, [&](int g) { return CheckTargetGroup(g, target); });
        if (group != -1 && m_pRedRings[i] != nullptr) {
            m_pRedRings[i]->m_bVisible = true;
            // The ring keeps a pointer to the target's world matrix, so it moves with the ship.
            // ClearMap clears this pointer.
            m_pRedRings[i]->m_pFollowMatrix = &target->m_mWorld;
        }
    }
    return true;
}

// Accepts a group index from 0 to 7 only if CanGroupFireAt agrees for the active ship and this
// target. On success it paints the group's button bright green; ResetGunButtons turns that back to
// green.
bool CDX9KelGameMap::CheckTargetGroup(int group, CDX9KelSceneObject* target) {
    if (group < 0 || group > 7 || target == nullptr) return false;
    CDX9KelSceneObject* own = GetActiveSceneObject();
    GameObjectRecord* record = GetActiveRecord();
    // An active index of -1 becomes a huge value in the size_t cast below, so the bounds check
    // rejects it.
    const int i = m_Turn.m_iActivePlayerObject;
    if (own == nullptr || record == nullptr || m_pPlayerAnimatedModels == nullptr ||
        static_cast<std::size_t>(i) >= m_pPlayerAnimatedModels->size())
        return false;
    CDX9KelAnimatedModel* model = (*m_pPlayerAnimatedModels)[static_cast<std::size_t>(i)];
    // A group is offered only against a target its guns would fire at, so
    // an attack with a marked group always shoots.
    const GameObjectRecord* enemy = nullptr;
    // The enemy record is found by matching the scene object pointer. If the pointer is not in the
    // list, enemy stays null and is passed on as null.
    if (m_pEnemySceneObjects != nullptr && m_pEnemyGameObjects != nullptr)
        for (std::size_t k = 0; k < m_pEnemySceneObjects->size() && k < m_pEnemyGameObjects->size(); ++k)
            if ((*m_pEnemySceneObjects)[k] == target) enemy = (*m_pEnemyGameObjects)[k];
    if (!CanGroupFireAt(own, record, model, group, target, enemy)) return false;
    // A group with no button at its index still counts as able to fire; only the painting is
    // skipped.
    if (m_MapScreen.m_pGunGroups != nullptr && static_cast<std::size_t>(group) < m_MapScreen.m_pGunGroups->m_Buttons.size())
        CDX9KelMapScreen::SetButtonColour(m_MapScreen.m_pGunGroups->m_Buttons[static_cast<std::size_t>(group)],
                                          MapColour::kBrightGreen);
    return true;
}

// Only bright green buttons go back to green, so buttons in any other colour keep it. Returns
// false when there are no gun groups or no active unit.
bool CDX9KelGameMap::ResetGunButtons() {
    if (m_MapScreen.m_pGunGroups == nullptr || GetActiveSceneObject() == nullptr) return false;
    for (Vorna2::CDX9KelGUICheckButton* b : m_MapScreen.m_pGunGroups->m_Buttons)
        if (CDX9KelMapScreen::GetButtonColour(b) == MapColour::kBrightGreen)
            CDX9KelMapScreen::SetButtonColour(b, MapColour::kGreen);
    return true;
}

// Runs each player-phase frame. While moving, any gun selection is dropped. The cursor then
// follows the selection: with a group selected, the main cursor becomes the attack cursor; with
// none, any cursor other than main or select falls back to main.
void CDX9KelGameMap::ProcGunSelection() {
    if (m_MapScreen.m_pGunGroups == nullptr) return;
    // Clearing first means that during movement the branch below always sees no selection.
    if (Moving() && m_MapScreen.GetSelectedGunGroup() >= 0) m_MapScreen.ClearGunSelection();
    if (m_pScene != nullptr) {
        const int cursor = m_pScene->m_iCurrentCursor;
        if (m_MapScreen.GetSelectedGunGroup() >= 0) {
            if (cursor == m_iCursors[CURSOR_MAIN]) m_pScene->SetCurrentCursor(m_iCursors[CURSOR_ATTACK]);
        } else if (cursor != m_iCursors[CURSOR_MAIN] && cursor != m_iCursors[CURSOR_SELECT]) {
            m_pScene->SetCurrentCursor(m_iCursors[CURSOR_MAIN]);
        }
    }
    // Positions change while sailing, so the bright buttons and the rings are rebuilt every frame.
    if (Moving()) {
        ResetGunButtons();
        SearchTargetsForActivePlayerObject();
    }
}

// Tells why the selected group cannot fire at enemy `index`, or FIRE_OK. The checks run in order:
// no selection gives FIRE_NO_GROUP; a bad index or a missing object gives FIRE_NO_GUNS; a blocked
// line gives FIRE_LINE_BLOCKED. Only then are the group's own rules asked.
EFireRefusal CDX9KelGameMap::AttackRefusal(int index) {
    const int group = m_MapScreen.GetSelectedGunGroup();
    if (group < 0) return FIRE_NO_GROUP;
    CDX9KelSceneObject* own = GetActiveSceneObject();
    GameObjectRecord* record = GetActiveRecord();
    if (own == nullptr || record == nullptr || m_pEnemySceneObjects == nullptr || m_pEnemyGameObjects == nullptr ||
        index < 0 || static_cast<std::size_t>(index) >= m_pEnemySceneObjects->size() ||
        static_cast<std::size_t>(index) >= m_pEnemyGameObjects->size())
        return FIRE_NO_GUNS;
    CDX9KelSceneObject* target = (*m_pEnemySceneObjects)[static_cast<std::size_t>(index)];
    const GameObjectRecord* enemy = (*m_pEnemyGameObjects)[static_cast<std::size_t>(index)];
    if (target == nullptr || enemy == nullptr) return FIRE_NO_GUNS;
    Vorna2::CDX9KelPhysicalManager* physics = m_pScene ? Vorna2::GetPhysicalManager(m_pScene) : nullptr;
    if (physics != nullptr && physics->IsLineBlocked(own, target)) return FIRE_LINE_BLOCKED;
    const int i = m_Turn.m_iActivePlayerObject;
    // A negative or out-of-range active index passes a null model to GroupFireRefusal.
    CDX9KelAnimatedModel* model = m_pPlayerAnimatedModels != nullptr && i >= 0 &&
                                          static_cast<std::size_t>(i) < m_pPlayerAnimatedModels->size()
                                      ? (*m_pPlayerAnimatedModels)[static_cast<std::size_t>(i)]
                                      : nullptr;
    return GroupFireRefusal(own, record, model, group, target, enemy);
}

// Over an enemy, shows either the refusal hint or the selected group's hit chance against it. Bad
// indices and null entries show nothing.
void CDX9KelGameMap::ShowAttackCard(int index, const POINT& cursor) {
    if (m_pEnemySceneObjects == nullptr || m_pEnemyGameObjects == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= m_pEnemySceneObjects->size() ||
        static_cast<std::size_t>(index) >= m_pEnemyGameObjects->size())
        return;
    const GameObjectRecord* enemy = (*m_pEnemyGameObjects)[static_cast<std::size_t>(index)];
    CDX9KelSceneObject* target = (*m_pEnemySceneObjects)[static_cast<std::size_t>(index)];
    if (enemy == nullptr || target == nullptr) return;
    const std::string name = RecordText(enemy->m_Unit.m_szName);
    const EFireRefusal refusal = AttackRefusal(index);
    if (refusal != FIRE_OK) {
        m_MapScreen.ShowRefusalHint(cursor, name, refusal);
        return;
    }
    const GameObjectRecord* own = GetActiveRecord();
    CDX9KelSceneObject* ownObject = GetActiveSceneObject();
    // A distance of -1 is passed when there is no active scene object.
    const float d = ownObject ? Vorna2::GetDistanceBetweenMatrices(&ownObject->m_mWorld, &target->m_mWorld) : -1.0f;
    m_MapScreen.ShowTargetInfo(cursor, name,
                               CDX9KelBattleSystem::GetGroupHitChance(m_MapScreen.GetSelectedGunGroup(),
                                                                      own ? own->m_pBattleData.get() : nullptr,
                                                                      enemy->m_pBattleData.get(), d));
}

// Starts a bombardment of enemy `index` by the selected group, only while the battle system is
// idle. On success the player GUI is switched off, and the bombardment wait is set; EndBattleWait
// watches it and restores the GUI once the battle system is idle again.
bool CDX9KelGameMap::AttackEnemyUnit(int index) {
    if (g_BattleSystem.m_iState != BATTLE_SYSTEM_IDLE) return false;
    const EFireRefusal refusal = AttackRefusal(index);
    const int group = m_MapScreen.GetSelectedGunGroup();
    CDX9KelSceneObject* own = GetActiveSceneObject();
    GameObjectRecord* record = GetActiveRecord();
    CDX9KelSceneObject* target = nullptr;
    GameObjectRecord* enemy = nullptr;
    if (m_pEnemySceneObjects != nullptr && m_pEnemyGameObjects != nullptr && index >= 0 &&
        static_cast<std::size_t>(index) < m_pEnemySceneObjects->size() &&
        static_cast<std::size_t>(index) < m_pEnemyGameObjects->size()) {
        target = (*m_pEnemySceneObjects)[static_cast<std::size_t>(index)];
        enemy = (*m_pEnemyGameObjects)[static_cast<std::size_t>(index)];
    }
    const std::string ownName = record ? RecordText(record->m_Unit.m_szName) : std::string();
    const std::string enemyName = enemy ? RecordText(enemy->m_Unit.m_szName) : std::string();
    if (refusal != FIRE_OK) {
        // Only the first refusal of a held press is logged; ProcPickEnemyUnit clears the flag once
        // the left button is up.
        if (!m_bRefusalLogged)
            g_Log.Write(Vorna2::LOG_CONTINUE,
                        "CDX9KelGameMap::AttackEnemyUnit : gun group %d of %s cannot fire at %s : %s\n", group,
                        ownName.c_str(), enemyName.c_str(), CDX9KelMapScreen::RefusalText(refusal));
        m_bRefusalLogged = true;
        if (enemy != nullptr) {
            Vorna2::CDX9KelGUIManager* gui = m_MapScreen.GetGUI();
            m_MapScreen.ShowRefusalHint(gui ? gui->GetCursor() : POINT{0, 0}, enemyName, refusal);
            // The notice makes ProcPickEnemyUnit hold back the attack card for 1000 ms, so the
            // refusal hint is not overwritten at once.
            m_bBlockedNotice = true;
            m_dwBlockedStamp = timeGetTime();
        }
        return false;
    }
    const int i = m_Turn.m_iActivePlayerObject;
    // A negative active index becomes huge in the size_t cast and yields a null model.
    CDX9KelAnimatedModel* model = m_pPlayerAnimatedModels != nullptr && static_cast<std::size_t>(i) < m_pPlayerAnimatedModels->size()
                                      ? (*m_pPlayerAnimatedModels)[static_cast<std::size_t>(i)]
                                      : nullptr;
    if (!g_BattleSystem.BeginBombardment(group, own, record, model, target, enemy)) {
        g_Log.Write(Vorna2::LOG_CONTINUE, "CDX9KelGameMap::AttackEnemyUnit : gun group %d of %s cannot fire at %s : "
                                          "the battle system refused\n",
                    group, ownName.c_str(), enemyName.c_str());
        return false;
    }
    // EndBattleWait acts only on this wait value.
    m_Turn.m_iBattleWait = GAME_MAP_BATTLE_WAIT_BOMBARDMENT;
    SetProcPlayerGUI(false);
    return true;
}

// Each player-phase frame: hint, card and cursor for the enemy under the mouse, and an attack on a
// left click. The picked index is used in both the scene list and the record list, which are
// parallel.
void CDX9KelGameMap::ProcPickEnemyUnit() {
    if (m_pScene == nullptr || m_pEnemySceneObjects == nullptr || m_pPlayerSceneObjects == nullptr) return;
    Vorna2::CDX9KelGUIManager* gui = m_MapScreen.GetGUI();
    // The once-per-press refusal log is re-armed whenever the left button is up, even over GUI
    // controls or during a battle.
    if (gui == nullptr || !gui->m_bLeftButton) m_bRefusalLogged = false;
    if (CursorOnGUIControl()) return;
    if (g_BattleSystem.m_iState != BATTLE_SYSTEM_IDLE) return;
    const int picked = m_pScene->PickSceneObject(*m_pEnemySceneObjects);
    const bool selected = m_MapScreen.GetSelectedGunGroup() >= 0;
    // No enemy under the cursor: keep the attack cursor while a group is selected, and hide the
    // unit card unless it shows the player's own ship.
    if (picked < 0) {
        if (selected) m_pScene->SetCurrentCursor(m_iCursors[CURSOR_ATTACK]);
        // The card is the own ship's when one is under the cursor.
        if (!m_bOwnHintShown) m_MapScreen.Hide(m_MapScreen.m_UnitDescription);
        return;
    }
    const GameObjectRecord* enemy = (*m_pEnemyGameObjects)[static_cast<std::size_t>(picked)];
    // Enemies marked dead are ignored; an enemy with no battle data counts as alive.
    if (enemy == nullptr || (enemy->m_pBattleData && enemy->m_pBattleData->m_bAlive == 0)) return;
    const POINT cursor = gui ? gui->GetCursor() : POINT{0, 0};
    // With no group selected and the plain cursor, only a hint is shown, with the condition
    // percent (100 when there is no battle data).
    if (!selected && m_pScene->m_iCurrentCursor == m_iCursors[CURSOR_MAIN]) {
        const int condition = enemy->m_pBattleData ? CDX9KelBattleSystem::GetConditionPercent(enemy->m_pBattleData.get()) : 100;
        m_MapScreen.ShowUnitHint(cursor, RecordText(enemy->m_Unit.m_szName), MapColour::kRed, condition);
        return;
    }
    // The blocked notice set by AttackEnemyUnit lapses 1000 ms after the refusal.
    if (m_bBlockedNotice && timeGetTime() - m_dwBlockedStamp > 1000) m_bBlockedNotice = false;
    if (!m_bBlockedNotice) ShowAttackCard(picked, cursor);
    m_pScene->SetCurrentCursor(m_iCursors[CURSOR_TARGET]);
    // A click that began on another screen does not attack; m_bPressFromOtherScreen stays set
    // until the button is released on the map screen.
    if (gui != nullptr && gui->m_bLeftButton && !m_bPressFromOtherScreen && Vorna2::g_Utils.IsTimePassed(100))
        AttackEnemyUnit(picked);
}

} // namespace VornaCampaign
