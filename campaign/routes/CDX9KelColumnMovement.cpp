/*
 * Steps moving columns of ships on the campaign map one frame at a time and keeps the column
 * records they sail by. Update calls StepColumn for each registered entry, marks the ships that
 * moved for the scene tree, and drops entries whose step returns -1. In each step the leader takes
 * way points off the front of its shared route and moves by the frame's scaled step, either
 * straight or round a turning circle, charging the route time used to its column and segment. Each
 * follower then steers for the ship ahead and waits once it is inside its station distance. Free
 * functions keep a column's ship list and limits, and check ships for line ahead.
 */
#include "campaign/routes/CDX9KelColumnMovement.h"

#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/core/scene/CDXSceneTree.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VornaCampaign {

CDX9KelColumnMovement g_ColumnMovement;

namespace {

// Distance in the horizontal plane only, from the translation row's x (_41) and z (_43), with
// height (_42) ignored; for example (0, h, 0) and (3, h', 4) are 5 apart.
float PlaneDistance(const D3DXMATRIX& a, const D3DXMATRIX& b) { return std::hypot(a._41 - b._41, a._43 - b._43); }

// Shifts only the position's x and z by `length` times SeaHeading's x and z; orientation and
// height are untouched.
void MoveAlongHeading(D3DXMATRIX& m, float length) {
    const D3DXVECTOR3 h = SeaHeading(m);
    m._41 += h.x * length;
    m._43 += h.z * length;
}

// Where a leader at `at` comes after `length` along its route's segment: on
// a turning segment round the turning circle, otherwise straight along its
// heading. Its height stays.
D3DXMATRIX LeaderStep(const D3DXMATRIX& at, const SeaPathSegment* seg, float length) {
    D3DXMATRIX next = at;
    if (seg && std::fabs(seg->m_fTurnRate) > 0.0001f) {
        // For example a start speed of 10 at turn rate 0.5 gives radius 0.054 * 10 / 0.5 = 1.08.
        const float radius = 0.054f * seg->m_fStartSpeed / std::fabs(seg->m_fTurnRate);
        if (radius > 0.0f) {
            D3DXVECTOR3 side(at._11, 0.0f, at._13);
            const float len = std::hypot(side.x, side.z);
            // A side axis of zero length stays zero, which puts the circle's centre on the ship
            // itself.
            if (len > 0.0f) side /= len;
            const float sign = seg->m_fTurnRate >= 0.0f ? 1.0f : -1.0f;
            // The centre lies `radius` off the ship along its flattened side axis, on the side
            // that the turn rate's sign picks.
            const float cx = at._41 - sign * radius * side.x, cz = at._43 - sign * radius * side.z;
            // The turn angle is the arc length over the radius; a step of 2 on radius 1.08 turns
            // about 1.85 radians.
            next = SeaRotateAbout(at, cx, cz, sign * length / radius);
            next._42 = at._42;
            return next;
        }
    }
    MoveAlongHeading(next, length);
    return next;
}

} // namespace

float CDX9KelColumnMovement::StationDistance(const ColumnShip& follower, const ColumnShip& ahead) const {
    // Hulls longer than the spacing would touch at it: the follower keeps
    // its bow clear of the stern ahead by a margin.
    const float reach = Vorna2::CDX9KelPhysicalManager::HullReach(follower.m_pSceneObject) +
                        Vorna2::CDX9KelPhysicalManager::HullReach(ahead.m_pSceneObject);
    // When neither hull reports any reach, the spacing alone applies; otherwise the larger value
    // wins, so spacing 10 with reaches 5 and 6 gives max(10, 12.5) = 12.5.
    return reach > 0.0f ? std::max(m_fSpacing, reach + kStationMargin) : m_fSpacing;
}

int FindShipOutOfLine(const std::vector<D3DXMATRIX>& places, const std::vector<float>& stations, std::string& why,
                      bool farLimit) {
    if (places.empty()) return -1;
    const D3DXVECTOR3 h = SeaHeading(places.front());
    const float heading = std::atan2(h.x, h.z);
    // Absolute angle difference wrapped by remainder into [0, pi]: headings 6.2 and 0.05 differ by
    // about 0.13, not 6.15.
    const auto off = [](float a, float b) { return std::fabs(std::remainder(a - b, 6.28318531f)); };
    for (size_t i = 1; i < places.size(); ++i) {
        const D3DXMATRIX& ship = places[i];
        const D3DXMATRIX& ahead = places[i - 1];
        const D3DXVECTOR3 own = SeaHeading(ship);
        const float d = PlaneDistance(ship, ahead);
        // A missing station counts as 0, and then with `farLimit` any distance beyond 0.01 fails
        // the far check.
        const float station = i < stations.size() ? stations[i] : 0.0f;
        char text[160];
        // The checks run in order and only the first one failed is reported; each follower is
        // measured against the leader's heading, not its own.
        if (off(std::atan2(own.x, own.z), heading) > kLineAheadTolerance) {
            std::snprintf(text, sizeof text, "does not head as its leader does");
        } else if (d <= 0.0f || off(std::atan2(ahead._41 - ship._41, ahead._43 - ship._43), heading) > kLineAheadTolerance) {
            std::snprintf(text, sizeof text, "is not astern of the ship before it on the leader's heading");
        } else if (d < station - 0.01f) {
            std::snprintf(text, sizeof text, "stands %.2f behind the ship before it, closer than its station %.2f", d,
                          station);
        } else if (farLimit && d > 1.5f * station + 0.01f) {
            std::snprintf(text, sizeof text, "stands %.2f behind the ship before it, beyond one and a half stations (%.2f)",
                          d, station);
        } else {
            continue;
        }
        why = text;
        return static_cast<int>(i);
    }
    return -1;
}

void InitColumnRecord(GameColumnRecord* column) {
    // Resets the record to a value-initialised one: empty lists and every limit, speed and time at
    // zero.
    if (column) *column = GameColumnRecord{};
}

void ReleaseColumnRecord(GameColumnRecord* column) {
    if (!column) return;
    // Only the two lists are cleared; the limits and speeds keep their values.
    column->m_Ids.clear();
    column->m_Ships.clear();
}

void UpdateColumnLimits(GameColumnRecord* column) {
    if (!column || column->m_Ships.empty()) return;
    // 1000 is the starting minimum, so a column in which no ship has a movement block keeps all
    // three limits at 1000.
    column->m_fSpeedLimit = column->m_fTurnLimit = column->m_fAccelerationLimit = 1000.0f;
    for (const ColumnShip& ship : column->m_Ships) {
        if (!ship.m_pMovement) continue;
        column->m_fSpeedLimit = std::min(column->m_fSpeedLimit, ship.m_pMovement->m_fSpeedLimit);
        column->m_fTurnLimit = std::min(column->m_fTurnLimit, ship.m_pMovement->m_fRotationAngle);
        column->m_fAccelerationLimit = std::min(column->m_fAccelerationLimit, ship.m_pMovement->m_fAcceleration);
    }
    // The current speed is only lowered, never raised, when the limit changes.
    column->m_fCurrentSpeed = std::min(column->m_fCurrentSpeed, column->m_fSpeedLimit);
}

int RemoveShipFromColumn(int id, GameColumnRecord* column) {
    // A column with exactly one id refuses, so this never empties a column; an empty id list
    // passes here and ends in NOT_FOUND.
    if (id == 0 || !column || column->m_Ids.size() == 1) return REMOVE_SHIP_REFUSED;
    const auto it = std::find(column->m_Ids.begin(), column->m_Ids.end(), id);
    if (it == column->m_Ids.end()) return REMOVE_SHIP_NOT_FOUND;
    // The id's index is used for the ship list too, as the two are parallel; a shorter ship list
    // just loses the id.
    const size_t at = static_cast<size_t>(it - column->m_Ids.begin());
    column->m_Ids.erase(it);
    if (at < column->m_Ships.size()) column->m_Ships.erase(column->m_Ships.begin() + static_cast<long>(at));
    // Removing the slowest ship can raise the limits, while the current speed stays where it was.
    UpdateColumnLimits(column);
    return REMOVE_SHIP_REMOVED;
}

bool CDX9KelColumnMovement::AddColumn(GameColumnRecord* column, const CDX9KelSeaPathGenerator& generator,
                                      int routeIndex) {
    // A column already registered returns true and keeps the route it was given first.
    if (!column || !generator.IsValid(routeIndex)) return false;
    for (const ColumnMoveEntry& e : m_Entries)
        if (e.m_pColumn == column) return true;
    ColumnMoveEntry entry;
    entry.m_Route = generator.Get(routeIndex);
    entry.m_Route->m_bOpen = false;
    entry.m_pColumn = column;
    m_Entries.push_back(entry);
    return true;
}

void CDX9KelColumnMovement::Update(float f) {
    if (m_bPaused) return;
    if (m_Entries.empty()) {
        m_bMoving = false;
        return;
    }
    m_bMoving = true;
    // i advances only past kept entries, so an erase does not skip the entry that moves into slot
    // i.
    for (size_t i = 0; i < m_Entries.size();) {
        const int stepped = StepColumn(m_Entries[i], f);
        // Ships on the map moved: the scene tree and the physical manager
        // (which tests moved objects for contacts) learn of it.
        if (stepped != 0 && m_Entries[i].m_pColumn)
            for (const ColumnShip& ship : m_Entries[i].m_pColumn->m_Ships) {
                if (!ship.m_pSceneObject) continue;
                ship.m_pSceneObject->m_bMoved = true;
                if (Vorna2::g_pSceneTree && Vorna2::g_pSceneTree->IsMade()) Vorna2::g_pSceneTree->MoveSceneObject(ship.m_pSceneObject);
            }
        // A -1 entry still has its ships marked above before it is erased; a 0 keeps the entry.
        if (stepped == -1)
            m_Entries.erase(m_Entries.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

int CDX9KelColumnMovement::StepColumn(ColumnMoveEntry& entry, float f) {
    // Without a column or route the entry stays registered but never moves.
    if (!entry.m_pColumn || !entry.m_Route) return 0;
    GameColumnRecord& column = *entry.m_pColumn;
    SeaPath& route = *entry.m_Route;
    // An empty way point list ends the entry here, on the frame after its leader took the last
    // point.
    if (column.m_Ships.empty() || route.m_WayPoints.empty()) return -1;
    // A frame longer than 20 nominal frames (200 ms) moves the columns as
    // far as one of 20: a hitch does not throw them far along their routes
    // past what the contact tests see, and a program that draws fewer than
    // five frames a second still sails its columns (more slowly) instead of
    // holding them, and the turn, for good.
    float s = std::min(f, kLongestStep) * m_fSpeedFactor;
    // Followers sail behind their leader only.
    if (!column.m_Ships.front().m_pWorld) return -1;

    for (size_t i = 0; i < column.m_Ships.size(); ++i) {
        D3DXMATRIX* ship = column.m_Ships[i].m_pWorld;
        if (!ship) continue;
        if (i == 0) {
            if (route.m_WayPoints.empty()) break;
            SeaWayPoint& wp = route.m_WayPoints.front();
            const float d = PlaneDistance(*ship, wp.m_mPlacement);
            // The way point stops being shown once the leader is within 4 of it.
            if (d < 4.0f) wp.m_bVisible = false;
            const bool validSegment = wp.m_iSegment >= 0 && wp.m_iSegment < static_cast<int>(route.m_Segments.size());
            SeaPathSegment* seg = validSegment ? &route.m_Segments[static_cast<size_t>(wp.m_iSegment)] : nullptr;
            const bool endsTurn = seg && std::fabs(seg->m_fTurnRate) > 0.0001f;
            // Arrival: with a step of 0.9 the leader snaps on a straight segment under 0.9, on a
            // turning one under 1.44.
            if (d < s || (endsTurn && d < 1.6f * s)) {
                entry.m_fTravelled += d;
                // Shortening s to the distance snapped means the followers this frame move no
                // farther than the leader did.
                s = d;
                const float height = ship->_42;
                *ship = wp.m_mPlacement;
                ship->_42 = height;
                route.m_WayPoints.erase(route.m_WayPoints.begin());
                // Progress jumps to the full route time at each way point reached, but time is
                // charged only once the last is gone.
                entry.m_fProgress = route.m_fTime;
                // At the route's end its whole time counts as used: a route
                // planned for the time left uses all of it, and the column
                // is not left a sliver of its turn that no order can fill.
                const float dt = entry.m_fProgress - entry.m_fPreviousProgress;
                if (route.m_WayPoints.empty() && dt > 0.0f) {
                    column.m_fTimeUsed += dt;
                    if (seg) seg->m_fSpent += dt;
                    entry.m_fPreviousProgress = entry.m_fProgress;
                }
            } else if (seg && seg->m_fSpent > 1.4f * seg->m_fTime) {
                Vorna2::g_Log.Write(5, "-------------------------------------!!!!!!!!!!!!!!!!-----TELEPORT---------------------------------\n");
                ++m_iOverruns;
                entry.m_fProgress = route.m_fTime;
                return -1;
            } else {
                entry.m_fTravelled += s;
                // Progress scales distance into route time: 30 travelled on a route 120 long
                // planned for 8 gives 2.0; dt is the gain since the last frame.
                entry.m_fProgress =
                    route.m_fLength > 0.0f ? entry.m_fTravelled / route.m_fLength * route.m_fTime : route.m_fTime;
                const float dt = entry.m_fProgress - entry.m_fPreviousProgress;
                column.m_fTimeUsed += dt;
                if (seg) seg->m_fSpent += dt;
                entry.m_fPreviousProgress = entry.m_fProgress;
                if (seg && std::fabs(seg->m_fTurnRate) > 0.0001f) {
                    *ship = LeaderStep(*ship, seg, s);
                } else {
                    MoveAlongHeading(*ship, s);
                    // Speed changes only on straight segments: up by dt times the acceleration
                    // limit, or down by dt times 0.009, never below 0.
                    if (seg && seg->m_fSpeed > seg->m_fStartSpeed)
                        column.m_fCurrentSpeed += dt * column.m_fAccelerationLimit;
                    else if (seg && seg->m_fSpeed < seg->m_fStartSpeed)
                        column.m_fCurrentSpeed = std::max(0.0f, column.m_fCurrentSpeed - dt * 0.009f);
                }
            }
        } else {
            const D3DXMATRIX* ahead = column.m_Ships[i - 1].m_pWorld;
            // A missing ship ahead gives -1, below any station, so the follower waits and `ahead`
            // is never dereferenced below while null.
            const float d = ahead ? PlaneDistance(*ship, *ahead) : -1.0f;
            const float station = StationDistance(column.m_Ships[i], column.m_Ships[i - 1]);
            if (d < station) continue;
            // A follower beyond one and a half stations sails at one and a half steps to catch up.
            const float v = d > 1.5f * station ? 1.5f * s : s;
            // Turn so as to meet the ship ahead in n steps; a follower that
            // would close within one step turns straight towards it.
            const float a = SeaAngleTo(*ship, ahead->_41, ahead->_43);
            const int n = v > 0.0f ? static_cast<int>(d / v) : 1;
            // For example d 20 at v 1 gives n 20 and a turn of a/10; d below v gives n 0 and the
            // full angle a; v of 0 or less gives n 1 and turn 2a.
            const float turn = n >= 1 ? 2.0f * a / static_cast<float>(n) : a;
            const float height = ship->_42;
            *ship = SeaRotateAbout(*ship, ship->_41, ship->_43, turn);
            ship->_42 = height;
            MoveAlongHeading(*ship, v);
        }
    }
    // 1 is returned even when every follower waited.
    return 1;
}

void CDX9KelColumnMovement::ResetColumnsForTurn(const std::vector<GameColumnRecord*>& columns) {
    for (GameColumnRecord* c : columns) {
        if (!c) continue;
        c->m_fTimeUsed = 0.0f;
        // Only a negative speed is touched; a positive one carries into the new turn.
        if (c->m_fCurrentSpeed < 0.0f) c->m_fCurrentSpeed = 0.0f;
    }
}

// Values outside the range are pulled to its ends: 0.2 becomes 0.15, 0.01 becomes 0.02.
void CDX9KelColumnMovement::SetSpeedFactor(float value) { m_fSpeedFactor = std::clamp(value, 0.02f, 0.15f); }

int CDX9KelColumnMovement::ClassifyRelativePosition(const D3DXMATRIX* a, const D3DXMATRIX* b) const {
    if (!a || !b) return 0;
    const float d = PlaneDistance(*a, *b);
    // With the defaults (range 20, half angle 0.78), b more than 20 away is unrelated.
    if (d > m_fRelationRange) return 0;
    const float angle = SeaAngleTo(*a, b->_41, b->_43);
    const float pi = 3.14159265f;
    // An angle of 0.5 is ahead (2); 3.0 exceeds pi - 0.78, about 2.36, and is behind (1); 1.5
    // falls in neither cone and is 0.
    if (angle > -m_fRelationHalfAngle && angle < m_fRelationHalfAngle) return 2;
    if (angle < m_fRelationHalfAngle - pi || angle > pi - m_fRelationHalfAngle) return 1;
    return 0;
}

} // namespace VornaCampaign
