/*
 * Turns the movement dialog's slider positions into a column's rudder and ordered speed and back,
 * and moves the column's speed toward its order while it turns. It also finds the first column of
 * a side that can still move this turn.
 */
#include "campaign/turn/MovementOrders.h"

#include <cmath>

namespace VornaCampaign {

// Example: range 100, turn limit 30, position 75 give 2·75·30/100 − 30 = 15. Both values are cut
// to 1/10000 before they are compared, so a smaller change does not count.
bool ApplyRudderSlider(int position, int range, ColumnOrder& order) {
    if (range <= 0) return false;
    const float t = order.m_fTurnLimit;
    const float r = 2.0f * static_cast<float>(position) * t / static_cast<float>(range) - t;
    if (std::trunc(r * 10000.0f) == std::trunc(order.m_fRudder * 10000.0f)) return false;
    order.m_fRudder = r;
    return true;
}

// Example: max speed 20, range 100, position 40 give 8. Position 0 always gives exactly 0, and a
// negative result is held at 0.
bool ApplySpeedSlider(int position, int range, ColumnOrder& order) {
    if (range <= 0) return false;
    float w = order.m_fMaxSpeed * static_cast<float>(position) / static_cast<float>(range);
    if (w < 0.0f || position == 0) w = 0.0f;
    if (w == order.m_fOrderedSpeed) return false;
    order.m_fOrderedSpeed = w;
    return true;
}

// Reverses ApplyRudderSlider: rudder 15 with limit 30 and range 100 gives 100·45/60 = 75, cut
// toward zero. A turn limit of zero or less puts the slider in the middle.
int RudderSliderPosition(int range, const ColumnOrder& order) {
    const float t = order.m_fTurnLimit;
    if (t <= 0.0f) return range / 2;
    return static_cast<int>(static_cast<float>(range) * (order.m_fRudder + t) / (2.0f * t));
}

int SpeedSliderPosition(int range, const ColumnOrder& order) {
    if (order.m_fMaxSpeed <= 0.0f) return 0;
    return static_cast<int>(order.m_fOrderedSpeed * static_cast<float>(range) / order.m_fMaxSpeed);
}

int SpeedPercent(const ColumnOrder& order) {
    if (order.m_fMaxSpeed <= 0.0f) return 0;
    return static_cast<int>(std::trunc(order.m_fSpeed * 100.0f / order.m_fMaxSpeed));
}

// Does nothing near a zero rudder. At full rudder the speed rises at 5% of the acceleration;
// otherwise it rises at 40% scaled by the rudder still free, e.g. limit 30, rudder 15 and
// acceleration 2 give 0.4. The speed falls at half the given deceleration and stops at the ordered
// speed or 0.
void FollowOrderedSpeed(ColumnOrder& order, float dt, float deceleration) {
    const float r = std::fabs(order.m_fRudder);
    if (r <= 0.0001f) return;
    float& v = order.m_fSpeed;
    const float w = order.m_fOrderedSpeed;
    if (v < w) {
        const float t = std::fabs(order.m_fTurnLimit);
        float rate = 0.0f;
        if (t == r)
            rate = order.m_fAcceleration * 0.05f;
        else if (t > 0.0f)
            rate = order.m_fAcceleration * 0.4f * (t - r) / t;
        v += dt * rate;
        if (v > w) v = w;
    } else if (v > w && v > 0.0f) {
        v -= dt * deceleration * 0.5f;
        if (v < 0.0f) v = 0.0f;
        if (v < w) v = w;
    }
}

bool CanSideStillMove(const std::vector<ColumnMoveState>& columns, float turnMoveLimit) {
    return FirstColumnStillToMove(columns, turnMoveLimit) >= 0;
}

// Columns are checked in list order. Example with limit 100: 91.9 of movement used still counts,
// 92 does not.
int FirstColumnStillToMove(const std::vector<ColumnMoveState>& columns, float turnMoveLimit) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnMoveState& c = columns[i];
        if (c.m_uShips == 1 && c.m_bLeaderStranded) continue;
        if (c.m_fSpeed < 0.2f) continue;
        if (c.m_fMovementUsed < turnMoveLimit - 8.0f) return static_cast<int>(i);
    }
    return -1;
}

} // namespace VornaCampaign
