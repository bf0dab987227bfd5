// The human director's battle HUD, every frame: compass, remaining time,
// time speed, the movement panel's speed and rudder orders, fire permission,
// the ship panels, the popups and the battle-log message box.
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"

#include "engine3/core/CDX9KelInput.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/render/CDX9KelBaseCameraManager.h"
#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/core/scene/Geometry.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButtonCheck.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlRadioList.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBarHard.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "engine3/world/physics/CDX9KelPhysicalManager.h"
#include "engine3/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Clock.h"
#include "platform/window/DirectInputCodes.h"
#include "seabattle/battle/BattleProcessingState.h"
#include "seabattle/battle/CVR3GAMEArtilleryShip.h"
#include "seabattle/battle/CVR3GAMEBattleLog.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"

#include <cmath>
#include <cstdio>

namespace SeaBattle {

using namespace Vorna3D;

namespace {

// One metre per second is about 1.944 knots, so a hull making 10 m/s reads as 19.4 knots.
constexpr float kKnotsPerMetreSecond = 1.944f;

// A speed in knots for a text of one decimal: a speed that rounds to zero
// reads "0.0", never "-0.0" (a ship at rest drifts a little astern).
float Knots(float metresPerSecond) {
    const float knots = metresPerSecond * kKnotsPerMetreSecond;
    // The cut-off is half the last printed digit: -0.04 knots would print as "-0.0" with "%.1f",
    // so anything under 0.05 either way becomes exactly zero.
    return std::fabs(knots) < 0.05f ? 0.0f : knots;
}
// Degrees in one radian (180 / pi); a heel of 0.1 rad reads as 5.73 degrees.
constexpr float kDegreesPerRadian = 57.29578f;

// A float rounded to the nearest int; 0 for a value that is not finite,
// clamped to the int range.
int RoundChecked(float v) {
    if (!std::isfinite(v)) return 0;
    // The clamp at two billion keeps the cast below the int limit of about 2.147 billion; lround
    // rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (v > 2.0e9f) return 2000000000;
    if (v < -2.0e9f) return -2000000000;
    return static_cast<int>(std::lround(v));
}

// The format must take one double and then one C string, in that order: "%.1f %s" with 12.34 and a
// unit gives "12.3" plus a space and the unit. Text longer than 127 characters is cut by snprintf.
std::string Format(const char* format, double value, const std::string& unit) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value, unit.c_str());
    return buffer;
}

// A null control is skipped, so a panel whose layout lacks one text still has its other texts
// filled.
void SetText(CDX9KelSGUIText* text, const std::string& value) {
    if (text) text->SetText(value.c_str());
}

// The keyboard state has 256 entries, and the high bit 0x80 is set for as long as the key is held,
// so this reports holding, not the press itself.
bool KeyDown(int code) { return code >= 0 && code < 256 && (g_Input.m_KeyboardState[code] & 0x80) != 0; }

// A missing list counts as empty; callers then get a half of zero and leave the list alone.
int ItemCount(const CDX9KelSGUIControlRadioList* list) {
    return list ? static_cast<int>(list->m_vItems.size()) : 0;
}

// Item 1 gives double speed, item 2 a pause (0.0), and any other item normal speed (1.0); callers
// only pass items from 0 to kTimePause.
float SpeedOfTimeItem(int item) { return item == 1 ? 2.0f : item == 2 ? 0.0f : 1.0f; }

} // namespace

// Only the first "%s" is replaced and any later one stays as it is; a format without one is
// returned unchanged. The subject is spliced in as plain text and never goes through printf, so a
// percent sign in a name does no harm to the output.
std::string CVR3GAMEBattleMapPlayerDirectorHuman::ApplyReportFormat(const std::string& format,
                                                                    const std::string& subject) {
    const size_t at = format.find("%s");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + subject + format.substr(at + 2);
}

// The caller passes whole minutes, so the text reads hours and minutes. For 125: "%2i" gives " 2",
// then "_:_", then " 5"; spaces become zeros ("02_:_05"), then underscores become spaces, giving
// "02 : 05". The underscores keep the separator's spaces out of the zero fill.
std::string CVR3GAMEBattleMapPlayerDirectorHuman::FormatRemainingTime(int64_t remaining) {
    if (remaining < 0) remaining = 0;
    // Negative values read "00 : 00"; the cap at 5999 keeps each field at two digits, at most "99
    // : 59".
    if (remaining > 99 * 60 + 59) remaining = 99 * 60 + 59;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2i%s%2i", static_cast<int>(remaining / 60), "_:_",
                  static_cast<int>(remaining % 60));
    std::string text = buffer;
    CDX9KelUtils::ReplaceChar(text, ' ', '0');
    CDX9KelUtils::ReplaceChar(text, '_', ' ');
    return text;
}

// The list has count items and item half means stop. Items above it order steps of the column's
// top speed, items below it steps of the ship's own top speed, astern. With 9 items (half 4) and a
// column top of 10: item 6 gives 10 / 4 * 2 = 5 and item 8 gives 10. With a ship top of 8, item 2
// gives -4.
float CVR3GAMEBattleMapPlayerDirectorHuman::SpeedForItem(int item, int count, float columnMaxSpeed,
                                                         float shipMaxSpeed) {
    const int half = count / 2;
    if (half <= 0) return 0.0f;
    const float top = item >= half ? columnMaxSpeed : shipMaxSpeed;
    // The negated test also catches NaN, so a missing or broken top speed orders a stop.
    if (!(top > 0.0f)) return 0.0f;
    return top / static_cast<float>(half) * static_cast<float>(item - half);
}

// Null for no player, for an index out of range, or for a ship that is not in a column; callers
// take null to mean that nothing is selected.
CVR3GAMEBattleMapShip* CVR3GAMEBattleMapPlayerDirectorHuman::GetSelectedShip() const {
    if (!m_pPlayer || m_iSelectedShip < 0 ||
        static_cast<size_t>(m_iSelectedShip) >= m_pPlayer->m_stdvBattleShips.size())
        return nullptr;
    CVR3GAMEBattleMapShip* ship = m_pPlayer->m_stdvBattleShips[static_cast<size_t>(m_iSelectedShip)];
    return ship && ship->m_pColumn ? ship : nullptr;
}

// The page number indexes the player's columns directly, so it must be below both kPages and the
// number of columns.
CVR3GAMEBattleMapShipsColumn* CVR3GAMEBattleMapPlayerDirectorHuman::GetPageColumn(int32_t page) const {
    if (!m_pPlayer || page < 0 || page >= kPages || static_cast<size_t>(page) >= m_pPlayer->m_stdvColumns.size())
        return nullptr;
    return m_pPlayer->m_stdvColumns[static_cast<size_t>(page)];
}

// Nothing runs while the HUD is inactive. The movement panel is throttled to
// m_dwMovementPanelInterval, while the other steps run every frame.
void CVR3GAMEBattleMapPlayerDirectorHuman::RefreshHUD() {
    if (!m_bHUDActive) return;
    UpdateCompass();
    UpdateTimer();
    ProcHotKeys();
    UpdateTimeSpeed();
    ProcIconsPages();
    RefreshDamagedShip();
    const DWORD now = timeGetTime();
    // An arrow key that went down is looked at in its own frame: a tap seen
    // by one frame only would otherwise fall between two looks at the panel.
    const bool arrow = g_Input.WentDown(DIK_UP) || g_Input.WentDown(DIK_DOWN) || g_Input.WentDown(DIK_LEFT) ||
                       g_Input.WentDown(DIK_RIGHT);
    // A last time of zero means the panel has never been processed, so the first frame always
    // handles it. The DWORD subtraction stays correct when timeGetTime wraps around.
    if (arrow || now - m_dwLastMovementPanel >= m_dwMovementPanelInterval || m_dwLastMovementPanel == 0) {
        m_dwLastMovementPanel = now;
        ProcMovementPanel();
    }
    ProcArtilleryFire();
    ProcMapLog();
}

void CVR3GAMEBattleMapPlayerDirectorHuman::UpdateCompass() {
    // The compass is turned by the camera's heading on the horizontal x-z plane; the camera's
    // height component is dropped before normalising.
    if (!m_pCompase || !m_pScene || !m_pScene->m_pCameraManager) return;
    const CDX9KelBaseCamera* camera = m_pScene->m_pCameraManager->m_pActiveCamera;
    if (!camera) return;
    D3DXVECTOR2 dir(camera->m_vViewDir.x, camera->m_vViewDir.z);
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // A camera looking straight down has no horizontal part (length 0), and the negated test also
    // rejects NaN, so the compass keeps its last angle.
    if (!(len > 0.0f)) return;
    dir.x /= len;
    dir.y /= len;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    const float angle = GetHeadingAngleToDirection2D(&world, &dir);
    // The identity matrix makes the angle relative to the world axes. The rotation is only set
    // again when the angle moves by more than 0.01, so a still camera costs no control update.
    if (!std::isfinite(angle) || CDX9KelUtils::IsEqual(angle, m_fCompassAngle, 0.01f)) return;
    m_pCompase->SetRotation(angle);
    m_fCompassAngle = angle;
}

void CVR3GAMEBattleMapPlayerDirectorHuman::UpdateTimer() {
    if (!m_pTimer || !m_pBattleMap) return;
    const DWORD clock = m_pBattleMap->GetGameTimer()->GetTime();
    // The first call always draws because m_bTimerStamped starts false; after that the text is
    // redrawn only when the game clock has gone past the interval. It is the game timer, so a
    // pause stops the countdown.
    if (m_bTimerStamped && clock <= m_dwLastTimer + m_dwTimerInterval) return;
    m_bTimerStamped = true;
    m_dwLastTimer = clock;
    const int64_t elapsed = clock / 60000;
    // The game clock divided by 60000, truncated, is taken from the limit. For example, a clock of
    // 150000 gives 2, and a limit of 30 leaves 28, which reads "00 : 28". Working in int64 lets
    // the result go negative instead of wrapping.
    const int64_t remaining = static_cast<int64_t>(m_pBattleMap->m_iTimeLimit) - elapsed;
    m_strWork = FormatRemainingTime(remaining);
    m_pTimer->SetText(m_strWork.c_str());
}

void CVR3GAMEBattleMapPlayerDirectorHuman::UpdateTimeSpeed() {
    if (!m_pTimeSpeedCheck || !m_pBattleMap || !m_pScene) return;
    const CDX9KelPhysicalManager* physics = GetPhysicalManager(m_pScene);
    // While physics reports a contact, double speed is dropped back to normal and its item is
    // locked, so the player cannot speed up through a collision.
    if (physics && physics->IsContactFound()) {
        if (m_iLastTimeSpeedItem == kTimeDouble) {
            m_iLastTimeSpeedItem = kTimeNormal;
            m_pBattleMap->SetTimeSpeed(1.0f);
            m_pTimeSpeedCheck->SetSelected(kTimeNormal);
        }
        m_pTimeSpeedCheck->SetItemLocked(kTimeDouble, true);
    } else if (ItemCount(m_pTimeSpeedCheck) > kTimeDouble &&
               m_pTimeSpeedCheck->m_vItems[kTimeDouble]->GetState() == SGUI_BUTTON_LOCKED) {
        m_pTimeSpeedCheck->SetItemLocked(kTimeDouble, false);
    }
    const int s = m_pTimeSpeedCheck->GetSelected();
    if (s != m_iLastTimeSpeedItem) {
        // A new selection is applied to the battle map at once, and the frame ends there, before
        // the consistency check below.
        if (s >= 0 && s <= kTimePause) m_pBattleMap->SetTimeSpeed(SpeedOfTimeItem(s));
        m_iLastTimeSpeedItem = s;
        return;
    }
    const float speed = m_pBattleMap->GetGameTimer()->m_fSpeed;
    // When the timer has been set elsewhere to 0, 1 or 2 but the list shows another item, the
    // list's choice is applied again. A timer speed near none of these is left alone.
    if ((CDX9KelUtils::IsEqual(speed, 0.0f, 0.1f) && s != kTimePause) ||
        (CDX9KelUtils::IsEqual(speed, 1.0f, 0.1f) && s != kTimeNormal) ||
        (CDX9KelUtils::IsEqual(speed, 2.0f, 0.1f) && s != kTimeDouble)) {
        if (s >= 0 && s <= kTimePause) m_pBattleMap->SetTimeSpeed(SpeedOfTimeItem(s));
    }
}

// Runs only when the battle ship has raised DamageStateValid. SetShipParams clears it again, so
// each raise gives one redraw of the ship panel and the movement panel.
void CVR3GAMEBattleMapPlayerDirectorHuman::RefreshDamagedShip() {
    CVR3GAMEBattleMapShip* ship = GetSelectedShip();
    if (!ship || !ship->m_pBattleShip || !ship->m_pBattleShip->DamageStateValid) return;
    SetShipParams();
    SetMovementPanel();
    // Page states are refreshed only while the icon list still shows the page that was last
    // processed.
    if (m_pIconsCheck && m_pIconsCheck->GetSelected() == m_iLastIconsPage) UpdatePageStates();
}

void CVR3GAMEBattleMapPlayerDirectorHuman::ProcMovementPanel() {
    if (!m_pDialogMovement || !m_pCurrentSpeed) return;
    CVR3GAMEBattleMapShip* ship = GetSelectedShip();
    if (!ship || !ship->m_pMovementShip) return;
    CVR3GAMEMovementShip* mov = ship->m_pMovementShip;
    // The current speed is shown for any selected ship, leader or not, before the column checks
    // below.
    SetText(m_pCurrentSpeed, Format("%.1f %s", Knots(mov->m_fSpeed), m_strKnot));
    CVR3GAMEBattleMapShipsColumn* column = GetPageColumn(m_iSelectedPage);
    if (!column || column->m_stdvBattleShips.empty()) return;
    // The front ship of the column leads it, and its orders are applied to the whole column.
    const bool leader = column->m_stdvBattleShips.front() == ship;
    if (column->m_bReturning && leader) {
        ShowMovementLock(true);
        return;
    }
    // When a return ends, the leader's panel comes back and the lock dialog goes.
    if (!column->m_bReturning && leader && !m_pDialogMovement->IsVisible()) {
        SetScreenDialogVisible(m_pDialogMovement, true);
        if (m_pDialogMovementLock) SetScreenDialogVisible(m_pDialogMovementLock, false);
    }
    if (m_pMovSpeedCheck) {
        // Up takes precedence over Down. Each step moves one item and stays inside the list, and a
        // held key repeats at the rate set by the kKeyRepeat check.
        if (KeyDown(DIK_UP)) {
            if (g_Input.CheckRepeatDelay2(kKeyRepeat)) {
                const int s = m_pMovSpeedCheck->GetSelected() + 1;
                if (s < ItemCount(m_pMovSpeedCheck)) m_pMovSpeedCheck->SetSelected(s);
            }
        } else if (KeyDown(DIK_DOWN)) {
            if (g_Input.CheckRepeatDelay2(kKeyRepeat)) {
                const int s = m_pMovSpeedCheck->GetSelected() - 1;
                if (s >= 0) m_pMovSpeedCheck->SetSelected(s);
            }
        }
    }
    if (m_pRuleBar) {
        // The rudder keys move the bar one step each, through a different repeat check from the
        // speed keys.
        if (KeyDown(DIK_LEFT)) {
            if (g_Input.CheckRepeatDelay3(kKeyRepeat)) m_pRuleBar->SetPosition(m_pRuleBar->GetPosition() - 1);
        } else if (KeyDown(DIK_RIGHT)) {
            if (g_Input.CheckRepeatDelay3(kKeyRepeat)) m_pRuleBar->SetPosition(m_pRuleBar->GetPosition() + 1);
        }
    }
    const int count = ItemCount(m_pMovSpeedCheck);
    // Forward lock while the column's leader is pressed against another hull.
    if (m_pMovSpeedCheck && count >= 9) {
        const CDX9KelPhysicalManager* physics = GetPhysicalManager(m_pScene);
        const CVR3GAMEBattleMapShip* lead = column->m_stdvBattleShips.front();
        const bool leadContact = lead && lead->m_pMovementShip && lead->m_pMovementShip->m_bInContact;
        const bool leadBackingOff = lead && lead->m_pMovementShip && lead->m_pMovementShip->m_bBackingOff;
        const bool overlap = physics && physics->IsOverlapFound();
        bool allLocked = true, anyLocked = false;
        for (int i = 5; i <= 8; ++i) {
            const bool locked = m_pMovSpeedCheck->m_vItems[static_cast<size_t>(i)]->GetState() == SGUI_BUTTON_LOCKED;
            allLocked = allLocked && locked;
            anyLocked = anyLocked || locked;
        }
        // The lock is set only while not every ahead item is locked, so item 3 (one step astern
        // with nine items) is forced once, and a later astern choice by the player is kept.
        if (overlap && leadContact && !allLocked) {
            m_pMovSpeedCheck->SetSelected(3);
            for (int i = 5; i <= 8; ++i) m_pMovSpeedCheck->SetItemLocked(i, true);
        } else if (!leadContact && !leadBackingOff && anyLocked) {
            // Released when the leader's hull is free again and its back-off
            // is over. The overlap flag is set while the bounding spheres of
            // any two hulls of the battle meet (each of radius 0.7 of its
            // hull's length: for equal hulls, centres within 1.4 hull
            // lengths), and a column's ships on station keep about that
            // distance: in the demo battles consecutive ships lay 1.2 to 1.9
            // hull lengths apart centre to centre (the median 1.4 to 1.7 by
            // battle), and the spheres of some such pair met in two thirds
            // to all of the frames. Held for that flag, the lock would stay
            // for most of the battle. A touch is lost and found again from
            // step to step while the hulls rebound, so the lock waits for
            // the back-off: released at the first step without a contact, it
            // came on again at the next touch and put the player's astern
            // order back to the first astern item.
            for (int i = 5; i <= 8; ++i) m_pMovSpeedCheck->SetItemLocked(i, false);
        }
    }
    // The selected item is turned back into a speed on each pass, but the column gets an order
    // only when it differs from its ordered speed by more than 0.01, so an unchanged item sends
    // nothing.
    if (m_pMovSpeedCheck && count / 2 > 0) {
        const int s = m_pMovSpeedCheck->GetSelected();
        if (s >= 0) {
            const float speed = SpeedForItem(s, count, column->m_fMaxSpeed, mov->m_fMaxSpeed);
            if (std::fabs(speed - column->m_fOrderedSpeed) > 0.01f) column->SetSpeed(speed, false);
        }
    }
    if (m_pRuleBar) {
        // The bar has m_iSteps / 2 steps on each side of centre. With 10 steps and a top rudder of
        // 35, each step is 7, so position -2 orders -14.
        const int halfBar = m_pRuleBar->m_iSteps / 2;
        if (halfBar > 0) {
            const float rudder = mov->m_fMaxRudderAngle / static_cast<float>(halfBar) *
                                 static_cast<float>(m_pRuleBar->GetPosition());
            // The order is compared with the rudder's actual angle, so it is sent again on each
            // pass until the rudder reaches it.
            if (std::isfinite(rudder) && std::fabs(rudder - mov->m_fRudderAngle) > 0.01f)
                column->SetRudder(rudder);
        }
    }
}

// The movement panel is hidden even when no lock dialog exists. The reason text is replaced only
// when it differs.
void CVR3GAMEBattleMapPlayerDirectorHuman::ShowMovementLock(bool returning) {
    SetScreenDialogVisible(m_pDialogMovement, false);
    if (!m_pDialogMovementLock) return;
    if (m_pLockText) {
        const std::string& why = returning ? m_strLockReturning : m_strLockFollower;
        if (m_pLockText->GetText() != why) m_pLockText->SetText(why.c_str());
    }
    SetScreenDialogVisible(m_pDialogMovementLock, true);
}

void CVR3GAMEBattleMapPlayerDirectorHuman::SetMovementPanel() {
    if (!m_pDialogMovement) return;
    CVR3GAMEBattleMapShip* ship = GetSelectedShip();
    CVR3GAMEBattleMapShipsColumn* column = ship ? GetPageColumn(m_iSelectedPage) : nullptr;
    if (!ship || !column || column->m_stdvBattleShips.empty() || !ship->m_pMovementShip) return;
    const bool leader = column->m_stdvBattleShips.front() == ship;
    // Followers and returning leaders get the lock dialog. The leader flag chooses the text, so a
    // follower always gets the follower text, even in a returning column.
    if (!leader || column->m_bReturning) {
        ShowMovementLock(leader);
        return;
    }
    SetScreenDialogVisible(m_pDialogMovement, true);
    if (m_pDialogMovementLock) SetScreenDialogVisible(m_pDialogMovementLock, false);
    // While the left button is held over the panel, nothing is written back, so a drag on the list
    // or the bar is not undone halfway through.
    if (m_pDialogMovement->m_bCursorOver && g_Input.m_bLeftDown) return;
    const CVR3GAMEMovementShip* mov = ship->m_pMovementShip;
    const int count = ItemCount(m_pMovSpeedCheck);
    const int half = count / 2;
    if (m_pMovSpeedCheck && half > 0) {
        int item = -1;
        // This reverses SpeedForItem. With 9 items, a column top of 10 and an order of 5: 5 / (10
        // / 4) = 2, which gives item 6. A zero order gives the stop item.
        if (column->m_fOrderedSpeed >= 0.0f) {
            if (std::fabs(column->m_fOrderedSpeed) <= 0.01f) item = half;
            else if (column->m_fMaxSpeed > 0.0f)
                item = half + RoundChecked(column->m_fOrderedSpeed / (column->m_fMaxSpeed / static_cast<float>(half)));
        } else if (mov->m_fOrderedSpeed < 0.0f && mov->m_fMaxSpeed > 0.0f) {
            // Astern items order steps of the ship's top speed ahead (the
            // ship holds the order to its own astern limit): read the
            // column's order back by the same steps, so the list keeps the
            // item the order came from.
            item = half + RoundChecked(column->m_fOrderedSpeed / (mov->m_fMaxSpeed / static_cast<float>(half)));
        }
        // An order beyond the list's ends, such as one above the column's top speed, leaves the
        // selection unchanged.
        if (item >= 0 && item < count) m_pMovSpeedCheck->SetSelected(item);
    }
    if (m_pRuleBar) {
        const int halfBar = m_pRuleBar->m_iSteps / 2;
        const float step = halfBar > 0 ? mov->m_fMaxRudderAngle / static_cast<float>(halfBar) : 0.0f;
        if (step > 0.0f) {
            // With 5 half-steps of 7 and a turn limit of 14, the length set is 5 - 2 = 3.
            m_pRuleBar->SetBarLength(halfBar - RoundChecked(column->m_fTurnLimit / step));
            // The bar shows the ordered rudder: the rudder itself swings to
            // it over seconds, and the panel is filled again at every damage
            // pass, which would take the bar (and the order) back meanwhile.
            m_pRuleBar->SetPosition(RoundChecked(mov->m_fOrderedRudderAngle / step));
        }
    }
}

// Item 0 allows fire and item 1 holds it. The flag is written only when it differs, and any other
// selection leaves it alone.
void CVR3GAMEBattleMapPlayerDirectorHuman::ProcArtilleryFire() {
    if (!m_pArtilleryFireCheck) return;
    CVR3GAMEBattleMapShip* ship = GetSelectedShip();
    if (!ship || !ship->m_pArtilleryShip) return;
    const int s = m_pArtilleryFireCheck->GetSelected();
    if (s == 1 && ship->m_pArtilleryShip->m_bFireEnabled) ship->m_pArtilleryShip->m_bFireEnabled = false;
    else if (s == 0 && !ship->m_pArtilleryShip->m_bFireEnabled) ship->m_pArtilleryShip->m_bFireEnabled = true;
}

// The reverse of ProcArtilleryFire: the list is set from the ship's flag.
void CVR3GAMEBattleMapPlayerDirectorHuman::SetArtilleryFire() {
    if (!m_pArtilleryFireCheck) return;
    CVR3GAMEBattleMapShip* ship = GetSelectedShip();
    if (!ship || !ship->m_pArtilleryShip) return;
    m_pArtilleryFireCheck->SetSelected(ship->m_pArtilleryShip->m_bFireEnabled ? 0 : 1);
}

// Returns false and changes nothing when a parameter page or the name text is missing, or when the
// selected ship lacks its battle or movement part.
bool CVR3GAMEBattleMapPlayerDirectorHuman::SetShipParams() {
    if (!m_pDialogParamPage1 || !m_pDialogParamPage2 || !m_pDialogParamPage3 || !m_pShipName) return false;
    CVR3GAMEBattleMapShip* ship = GetSelectedShip();
    if (!ship || !ship->m_pBattleShip || !ship->m_pMovementShip) return false;
    CVR3GAMEBattleSystemShip* d = ship->m_pBattleShip;
    const CVR3GAMEMovementShip* mov = ship->m_pMovementShip;
    // Cleared first, so the damage pass that called this does not draw again until the flag is
    // raised anew.
    d->DamageStateValid = false;
    SetText(m_pShipName, ship->m_strName);
    SetText(m_pCurrentSpeed, Format("%.1f %s", Knots(mov->m_fSpeed), m_strKnot));
    SetText(m_pShipMaxSpeed, Format("%.1f %s", Knots(mov->m_fMaxSpeed), m_strKnot));
    const float columnMax = ship->m_pColumn ? ship->m_pColumn->m_fMaxSpeed : 0.0f;
    SetText(m_pColumnMaxSpeed, Format("%.1f %s", Knots(columnMax), m_strKnot));
    // The percent sign goes in as the string argument, not in the format, so "12.5" reads "12.5%".
    SetText(m_pDamage, Format("%.1f%s", d->DamagePercent, "%"));
    SetText(m_pFire, Format("%.1f%s", d->FirePercent, "%"));
    SetText(m_pFlooding, Format("%.1f%s", d->WaterPercent, "%"));
    SetText(m_pHeel, Format("%.2f %s", d->Heel * kDegreesPerRadian, m_strDegree));
    using S = CVR3GAMEBattleSystemShip;
    // Right 1, right 2, left 1, left 2, bow, centre, stern: current, initial,
    // and the parts the group's guns stand on.
    struct Group {
        int current, initial, firstPart, lastPart;
        bool main;
    };
    // The entries follow the order of m_pGunsCount and m_pGunsName. The starboard groups read
    // parts 3 to 5, the port groups parts 0 to 2, and the others one part each.
    static const Group kGroups[7] = {
        {S::STARBOARD_MAIN_CURRENT, S::STARBOARD_MAIN_INITIAL, 3, 5, true},
        {S::STARBOARD_OTHER_CURRENT, S::STARBOARD_OTHER_INITIAL, 3, 5, false},
        {S::PORT_MAIN_CURRENT, S::PORT_MAIN_INITIAL, 0, 2, true},
        {S::PORT_OTHER_CURRENT, S::PORT_OTHER_INITIAL, 0, 2, false},
        {S::PART6_CURRENT, S::PART6_INITIAL, 6, 6, true},
        {S::PART7_CURRENT, S::PART7_INITIAL, 7, 7, true},
        {S::PART8_CURRENT, S::PART8_INITIAL, 8, 8, true}};
    int shells = 0;
    // Shells are summed over every gun of every part, and counts that are not positive are
    // skipped.
    for (const CBattleSystemShipPart* part : d->Parts)
        if (part)
            for (const CBattleSystemShipGun& gun : part->Guns)
                if (gun.Shells > 0) shells += gun.Shells;
    for (int g = 0; g < 7; ++g) {
        const Group& group = kGroups[g];
        const uint32_t total = d->GunCounts[group.initial];
        // A group with no guns at the start shows "-/-" and a blank name.
        if (total == 0) {
            SetText(m_pGunsCount[g], "-/-");
            SetText(m_pGunsName[g], " ");
            continue;
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%i/%i", static_cast<int>(d->GunCounts[group.current]),
                      static_cast<int>(total));
        SetText(m_pGunsCount[g], buffer);
        // The group's type: the first gun type of its side that is (or, for
        // the second group, is not) the side's first type.
        std::string name, first;
        // Only the front gun of each part names it. If starboard parts 3, 4 and 5 have A, A and B,
        // the main group takes A from part 3, and the other group skips both A parts and takes B.
        // If every part has A, the other group's name stays blank.
        for (int p = group.firstPart; p <= group.lastPart && p < static_cast<int>(d->Parts.size()); ++p) {
            const CBattleSystemShipPart* part = d->Parts[static_cast<size_t>(p)];
            if (!part || part->Guns.empty()) continue;
            const std::string n = part->Guns.front().Name;
            if (first.empty()) first = n.empty() ? std::string(" ") : n;
            const bool isFirst = n == first || (n.empty() && first == " ");
            if (isFirst == group.main) {
                name = n;
                break;
            }
        }
        SetText(m_pGunsName[g], name.empty() ? std::string(" ") : name);
    }
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%i", shells);
        SetText(m_pShells, buffer);
    }
    const CVR3GAMEInformationShip* info = ship->m_pInfoShip;
    // The information record's displacement text is used when there is one; otherwise the battle
    // ship's number is written as text.
    SetText(m_pDisplacement, (info ? info->Displacement : std::to_string(d->Displacement)) + " " + m_strTon);
    const std::string armour[3] = {info ? info->ArmourBelt : std::string(), info ? info->ArmourDeck : std::string(),
                                   info ? info->ArmourTower : std::string()};
    for (int i = 0; i < 3; ++i)
        SetText(m_pArmour[i], armour[i].empty() || armour[i] == "-" ? std::string("-") : armour[i] + " " + m_strInch);
    const float levels[3] = {d->CrewTrainingLevel1, d->CrewTrainingLevel2, d->CrewTrainingLevel3};
    // Crew image i shows when the training reaches level i, so each image is tested on its own.
    for (int i = 0; i < 3; ++i)
        if (m_pCrew[i]) m_pCrew[i]->m_bVisible = d->CrewTraining >= levels[i];
    // The fire list is made to match the newly selected ship.
    SetArtilleryFire();
    return true;
}

// Needs the pages but not the name text. Every field returns to its placeholder, and the fire list
// goes to item 0.
bool CVR3GAMEBattleMapPlayerDirectorHuman::ClearShipParams() {
    if (!m_pDialogParamPage1 || !m_pDialogParamPage2 || !m_pDialogParamPage3) return false;
    SetText(m_pShipName, "-");
    for (CDX9KelSGUIText* t : {m_pCurrentSpeed, m_pShipMaxSpeed, m_pColumnMaxSpeed, m_pDamage, m_pFire, m_pFlooding,
                               m_pHeel, m_pShells, m_pDisplacement, m_pArmour[0], m_pArmour[1], m_pArmour[2]})
        SetText(t, "-");
    for (int g = 0; g < 7; ++g) {
        SetText(m_pGunsCount[g], "-/-");
        SetText(m_pGunsName[g], " ");
    }
    for (CDX9KelSGUIControlImage* crew : m_pCrew)
        if (crew) crew->m_bVisible = false;
    if (m_pArtilleryFireCheck) m_pArtilleryFireCheck->SetSelected(0);
    return true;
}

// Nothing is written unless the ship has its battle and movement parts.
void CVR3GAMEBattleMapPlayerDirectorHuman::FillPlayerPopup(CVR3GAMEBattleMapShip* ship) {
    if (!ship || !ship->m_pBattleShip || !ship->m_pMovementShip) return;
    SetText(m_pPlayerPopUpName, ship->m_strName);
    SetText(m_pPlayerPopUpDamage, Format("%.1f%s", ship->m_pBattleShip->DamagePercent, "%"));
    SetText(m_pPlayerPopUpSpeed,
            Format("%.1f %s", Knots(ship->m_pMovementShip->m_fSpeed), m_strKnot));
}

void CVR3GAMEBattleMapPlayerDirectorHuman::FillEnemyPopup(CVR3GAMEBattleMapShip* ship) {
    if (!ship || !ship->m_pBattleShip || !ship->m_pMovementShip) return;
    SetText(m_pEnemyPopUpName, ship->m_strName);
    SetText(m_pEnemyPopUpDamage, Format("%.1f%s", ship->m_pBattleShip->DamagePercent, "%"));
    SetText(m_pEnemyPopUpSpeed, Format("%.1f %s", Knots(ship->m_pMovementShip->m_fSpeed), m_strKnot));
    float accuracy = 0.0f;
    const CVR3GAMEBattleMapShip* own = GetSelectedShip();
    // The distance is taken between the translation rows (_41 to _43) of the two world matrices.
    // With no own ship or no scene objects, the accuracy stays 0.
    if (own && own->m_pBattleShip && own->m_pSceneObject && ship->m_pSceneObject) {
        const D3DXMATRIX& a = own->m_pSceneObject->m_mWorld;
        const D3DXMATRIX& b = ship->m_pSceneObject->m_mWorld;
        const float dx = a._41 - b._41, dy = a._42 - b._42, dz = a._43 - b._43;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Two hulls at the same point give zero distance, and the accuracy stays 0.
        if (distance > 0.0f)
            accuracy = BattleProcessingState::HitProbability(distance * 18.5f, own->m_pBattleShip->MainGun.FallAccuracy,
                                                             own->m_pBattleShip->CrewTraining,
                                                             ship->m_pBattleShip->AboveWaterArea);
    }
    // "%.0f" rounds the accuracy to a whole number.
    SetText(m_pEnemyPopUpAccuracy, Format("%.0f %s", accuracy, "%"));
}

// A shown time of zero means no message is up. Entries are then shown one at a time, each taken
// from the end of the log and removed once shown.
void CVR3GAMEBattleMapPlayerDirectorHuman::ProcMapLog() {
    if (!m_pDialogMapLog || !m_pBattleMap) return;
    CVR3GAMEBattleLog& log = CVR3GAMEBattleLog::Get();
    const DWORD now = timeGetTime();
    if (m_dwLogShownAt == 0) {
        CVR3GAMEBattleLogEntry* entry = log.GetLastEntry();
        if (!entry) {
            // Time is up and every entry has been shown: the battle is over.
            if (m_bFinished) LeaveBattle();
            return;
        }
        SetText(m_pLogPlayer, entry->m_strCategory);
        const int kind = entry->m_iKind;
        bool hasReport = false;
        std::string report;
        // Kinds 0 to 8 with a format fill in the subject and refresh the enemy markers. A kind
        // that matches no branch still opens the box, but the report text is not set.
        if (kind >= 0 && kind <= 8 && !m_strLogFormats[kind].empty()) {
            report = ApplyReportFormat(m_strLogFormats[kind], entry->m_strSubject);
            hasReport = true;
            UpdateEnemyMarkers();
        } else if (kind == BATTLE_LOG_SIDE_LOST) {
            report = m_strLogFormats[BATTLE_LOG_SIDE_LOST];
            hasReport = true;
            m_bPlayerLost = true;
        } else if (kind == BATTLE_LOG_TEXT) {
            report = entry->m_strMessage;
            hasReport = true;
        }
        if (hasReport) SetText(m_pLogReport, report);
        SetScreenDialogVisible(m_pDialogMapLog, true);
        m_pBattleMap->RemoveLastBattleLogEntry();
        // A zero time is stored as 1, because zero marks "no message up".
        m_dwLogShownAt = now == 0 ? 1 : now;
        return;
    }
    const bool closePressed = m_pLogClose && m_pLogClose->GetState() == SGUI_BUTTON_PRESSED && HUDGate(kCloseGate);
    // The message closes after m_dwLogShowTime, or on the close button when the HUDGate check also
    // passes; the DWORD subtraction survives a wrap of timeGetTime.
    if (now - m_dwLogShownAt > m_dwLogShowTime || closePressed) {
        SetScreenDialogVisible(m_pDialogMapLog, false);
        m_dwLogShownAt = 0;
        if (m_bPlayerLost) LeaveBattle();
    }
}

void CVR3GAMEBattleMapPlayerDirectorHuman::LeaveBattle() {
    // Runs only once: the log is cleared and the flag is set, so repeated calls from ProcMapLog
    // write nothing more.
    if (m_bLeaveBattle) return;
    if (m_pBattleMap) m_pBattleMap->ClearBattleLog();
    m_bLeaveBattle = true;
    g_Log.Write(LOG_INFO, "CVR3GAMEBattleMapPlayerDirectorHuman::LeaveBattle() : the battle is over for : %s\n",
                m_pPlayer ? m_pPlayer->m_strPlayerName.c_str() : "");
}

// The check is passed through to g_Utils.IsTimePassed with the interval given.
bool CVR3GAMEBattleMapPlayerDirectorHuman::HUDGate(DWORD interval) { return g_Utils.IsTimePassed(interval); }

} // namespace SeaBattle
