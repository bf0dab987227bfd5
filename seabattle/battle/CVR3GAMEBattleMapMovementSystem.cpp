#include "seabattle/battle/CVR3GAMEBattleMapMovementSystem.h"

#include "engine3/core/CDX9KelGameTimer.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/core/scene/Geometry.h"
#include "engine3/world/physics/CDX9KelCollisionModel.h"
#include "engine3/world/physics/CDX9KelPhysicalManager.h"
#include "engine3/world/physics/CDX9KelPhysicalObjectShip.h"
#include "platform/os/Clock.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/battle/CVR3GAMEMovementSteering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using Vorna3D::g_Log;
using Vorna3D::LOG_ERROR;

namespace SeaBattle {

bool CVR3GAMEBattleMapMovementSystem::Init(std::vector<CVR3GAMEBattleMapShipsColumn*>* pColumns,
                                           Vorna3D::CDX9KelGameTimer* pTimer) {
    if (!pColumns) return false;
    m_pColumns = pColumns;
    m_pGameTimer = pTimer;
    m_bGameClock = pTimer != nullptr;
    return true;
}

void CVR3GAMEBattleMapMovementSystem::Proc() {
    const DWORD now = (m_bGameClock && m_pGameTimer) ? m_pGameTimer->GetTime() : timeGetTime();
    if (m_dwLastTime == 0 || static_cast<DWORD>(now - m_dwLastTime) > kGapLimit) {
        // Neither integrated nor counted as a step: both step clocks move on
        // by the gap (on the first frame they start from now).
        const DWORD gap = now - m_dwLastTime;
        m_dwLastPhysicsTime += gap;
        m_dwLastPlanningTime += gap;
        m_dwLastTime = now;
    }
    int mode = -1;
    if (m_dwLastPlanningTime == 0 || m_dwLastPlanningTime + m_dwPlanningInterval <= now) {
        m_dwLastPlanningTime = now;
        mode = 1;
    } else if (m_dwLastPhysicsTime == 0 || m_dwLastPhysicsTime + m_dwPhysicsInterval <= now) {
        m_dwLastPhysicsTime = now;
        mode = 0;
    }
    const float dt = static_cast<float>(static_cast<DWORD>(now - m_dwLastTime)) * 0.001f;
    m_dwLastTime = now;
    m_iLastMode = mode;
    m_fLastStep = dt;
    if (!m_pColumns) return;
    if (mode == 0) GiveWay();
    for (CVR3GAMEBattleMapShipsColumn* c : *m_pColumns)
        if (c) c->Proc(mode, dt);
}

namespace {

// A hull seen from above: the corners of its collision box in world x, z,
// its centre, heading, velocity (world units per second) and turn (radians
// per second, positive to starboard).
struct HullBox {
    CVR3GAMEMovementShip* ship = nullptr;
    D3DXVECTOR2 corner[4];
    D3DXVECTOR2 centre{0.0f, 0.0f};
    D3DXVECTOR2 forward{0.0f, 1.0f};
    D3DXVECTOR2 velocity{0.0f, 0.0f};
    float yaw = 0.0f;
    float radius = 0.0f;
};

bool MakeHullBox(CVR3GAMEMovementShip* ship, HullBox& box) {
    Vorna3D::CDX9KelPhysicalObjectShip* body = ship ? ship->m_pPhysicalObject : nullptr;
    if (!body || !body->IsActive() || !body->GetCollisionModel()) return false;
    const D3DXMATRIX* w = ship->GetWorldMatrix();
    if (!w) return false;
    const D3DXVECTOR3& lo = body->GetCollisionModel()->GetBoxMin();
    const D3DXVECTOR3& hi = body->GetCollisionModel()->GetBoxMax();
    const float xs[4] = {lo.x, hi.x, hi.x, lo.x};
    const float zs[4] = {lo.z, lo.z, hi.z, hi.z};
    box.centre = D3DXVECTOR2(w->_41, w->_43);
    box.radius = 0.0f;
    for (int i = 0; i < 4; ++i) {
        box.corner[i] = D3DXVECTOR2(xs[i] * w->_11 + zs[i] * w->_31 + w->_41, xs[i] * w->_13 + zs[i] * w->_33 + w->_43);
        const D3DXVECTOR2 r = box.corner[i] - box.centre;
        box.radius = std::max(box.radius, D3DXVec2Length(&r));
    }
    if (!std::isfinite(box.radius)) return false;
    D3DXVECTOR2 f(w->_31, w->_33);
    const float len = D3DXVec2Length(&f);
    if (!(len > 0.0f) || !std::isfinite(len)) return false;
    box.forward = f / len;
    box.ship = ship;
    const Vorna3D::CDX9KelPhysicalManager* mgr = body->GetManager();
    const float stepTime = mgr ? mgr->GetStepTime() : 0.0f;
    const D3DXVECTOR3& ws = body->GetWorldStep();
    box.velocity = D3DXVECTOR2(0.0f, 0.0f);
    if (stepTime > 0.0f && std::isfinite(ws.x) && std::isfinite(ws.z))
        box.velocity = D3DXVECTOR2(ws.x / stepTime, ws.z / stepTime);
    box.yaw = body->GetYawRate();
    return true;
}

// The hull every `step` seconds for `steps` steps, turning and sailing on
// as it does now: the corners turn about the centre, and the way turns with
// the hull. The first is the hull as it lies.
std::vector<HullBox> HullPath(const HullBox& h, int steps, float step) {
    // Bow to starboard turns x, z clockwise.
    const auto turn = [](const D3DXVECTOR2& v, float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        return D3DXVECTOR2(v.x * c + v.y * s, -v.x * s + v.y * c);
    };
    std::vector<HullBox> path;
    path.reserve(static_cast<std::size_t>(steps) + 1);
    path.push_back(h);
    D3DXVECTOR2 centre = h.centre;
    for (int k = 1; k <= steps; ++k) {
        centre += turn(h.velocity, h.yaw * (static_cast<float>(k) - 0.5f) * step) * step;
        const float angle = h.yaw * static_cast<float>(k) * step;
        HullBox out = h;
        for (int i = 0; i < 4; ++i) out.corner[i] = centre + turn(h.corner[i] - h.centre, angle);
        out.centre = centre;
        out.forward = turn(h.forward, angle);
        path.push_back(out);
    }
    return path;
}

// The gap between two hulls: the widest separation along the four edge
// directions (negative, they overlap).
float HullGap(const HullBox& a, const HullBox& b) {
    float gap = -1e30f;
    const HullBox* boxes[2] = {&a, &b};
    for (const HullBox* owner : boxes)
        for (int e = 0; e < 2; ++e) {
            D3DXVECTOR2 axis = owner->corner[e + 1] - owner->corner[e];
            const float len = D3DXVec2Length(&axis);
            if (!(len > 0.0f)) continue;
            axis /= len;
            float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
            for (int i = 0; i < 4; ++i) {
                const float ka = D3DXVec2Dot(&a.corner[i], &axis), kb = D3DXVec2Dot(&b.corner[i], &axis);
                amin = std::min(amin, ka);
                amax = std::max(amax, ka);
                bmin = std::min(bmin, kb);
                bmax = std::max(bmax, kb);
            }
            gap = std::max(gap, std::max(bmin - amax, amin - bmax));
        }
    return gap;
}

} // namespace

void CVR3GAMEBattleMapMovementSystem::GiveWay() {
    std::vector<HullBox> hulls;
    for (CVR3GAMEBattleMapShipsColumn* c : *m_pColumns) {
        if (!c) continue;
        for (CVR3GAMEMovementShip* s : c->GetShips()) {
            if (!s) continue;
            s->m_bGivingWay = false;
            HullBox box;
            if (MakeHullBox(s, box)) hulls.push_back(box);
        }
    }
    constexpr float kStepSeconds = 0.5f;
    const int steps = static_cast<int>(kGiveWayTime / kStepSeconds);
    // Where a hull will lie at each step, sailing on as it does now: made
    // for the ships that come within reach of another, once a step.
    std::vector<std::vector<HullBox>> paths(hulls.size());
    const auto path = [&](std::size_t i) -> const std::vector<HullBox>& {
        if (paths[i].empty()) paths[i] = HullPath(hulls[i], steps, kStepSeconds);
        return paths[i];
    };
    for (std::size_t i = 0; i < hulls.size(); ++i) {
        const HullBox& a = hulls[i];
        CVR3GAMEMovementShip* ship = a.ship;
        const float reachA = D3DXVec2Length(&a.velocity) * kGiveWayTime;
        // The hardest answer each way: 0 none, 1 the engine stopped, 2 the
        // engine working away from the ship in the way.
        int ahead = 0, astern = 0;
        for (std::size_t j = 0; j < hulls.size(); ++j) {
            if (j == i) continue;
            const HullBox& b = hulls[j];
            const D3DXVECTOR2 to = b.centre - a.centre;
            const float reach = reachA + D3DXVec2Length(&b.velocity) * kGiveWayTime;
            if (D3DXVec2Length(&to) > a.radius + b.radius + reach + kGiveWayMargin) continue;
            // The ship next ahead or astern in its own column, where a column
            // has it (the ship it follows ahead, its follower astern), is left
            // to the column's station keeping, which eases off, closes up and
            // gets clear of it already, while they lie the follower's station
            // apart, centre to centre; nearer, the follower drops back and the
            // ship ahead keeps way on.
            // A ship that turns back across its own column meets its neighbour
            // on the wrong side or heading the other way, and keeps a hull
            // length and more from it, centre to centre, as the column would.
            float keep = 0.0f, margin = kGiveWayMargin;
            if (ship->m_pColumn && b.ship->m_pColumn == ship->m_pColumn &&
                std::abs(b.ship->m_iColumnIndex - ship->m_iColumnIndex) == 1) {
                const bool bAhead = D3DXVec2Dot(&to, &a.forward) >= 0.0f;
                const bool sameWay = D3DXVec2Dot(&a.forward, &b.forward) > 0.0f;
                if (sameWay && bAhead == (b.ship->m_iColumnIndex < ship->m_iColumnIndex)) {
                    const bool follower = b.ship->m_iColumnIndex < ship->m_iColumnIndex;
                    const CVR3GAMEMovementShip* f = follower ? ship : b.ship;
                    const CVR3GAMEMovementShip* lead = follower ? b.ship : ship;
                    keep = f->m_pSteering ? f->m_pSteering->StationDistance(*lead) : 0.0f;
                    margin = 0.0f;
                    if (D3DXVec2Length(&to) >= keep) continue;
                } else {
                    keep = 1.15f * std::max(ship->GetHullLength(), b.ship->GetHullLength());
                }
            }
            const auto tooClose = [keep, margin](const HullBox& x, const HullBox& y) {
                if (HullGap(x, y) < margin) return true;
                const D3DXVECTOR2 d = y.centre - x.centre;
                return keep > 0.0f && D3DXVec2Length(&d) < keep;
            };
            const bool closeNow = tooClose(a, b);
            int step = -1;
            for (int k = 0; k <= steps && step < 0; ++k)
                if (tooClose(path(i)[k], path(j)[k])) step = k;
            if (step < 0) continue;
            if (!closeNow) {
                // A ship gives way when its own way and turn bring them
                // together: lying still where it is, it would be met later or
                // not at all. A ship that only the other runs into leaves it
                // to the other.
                int still = -1;
                for (int k = 0; k <= steps && still < 0; ++k)
                    if (tooClose(a, path(j)[k])) still = k;
                if (still >= 0 && still <= step) continue;
            }
            // Ahead or astern: where the other lies from it when they meet.
            const HullBox& am = path(i)[step];
            const HullBox& bm = path(j)[step];
            const D3DXVECTOR2 meet = bm.centre - am.centre;
            const int answer = step * kStepSeconds <= kGiveWayHardTime ? 2 : 1;
            if (D3DXVec2Dot(&meet, &am.forward) >= 0.0f) ahead = std::max(ahead, answer);
            else astern = std::max(astern, answer);
        }
        if (!ahead && !astern) continue;
        ship->m_bGivingWay = true;
        const float back = ship->ForceForSpeed(ship->m_fMinSpeed * 0.5f); // negative
        const float on = -back;
        // A ship about to meet one ahead and having time for one astern
        // works away from the first (with two so close the engine stops).
        ship->m_fGiveWayForceMax = ahead == 0 ? 1e30f : (ahead == 2 && astern < 2 ? back : 0.0f);
        ship->m_fGiveWayForceMin = astern == 0 ? -1e30f : (astern == 2 && ahead < 2 ? on : 0.0f);
    }
}

namespace {
// 0 unrelated, 1 b astern of a, 2 b ahead of a.
int Placement(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    if (Vorna3D::GetSquaredDistanceBetweenMatrices(&a, &b) > 289.0f) return 0;
    const D3DXVECTOR2 pa(a._41, a._43);
    const float angle = std::fabs(Vorna3D::GetHeadingAngleToPoint2D(&b, &pa));
    if (angle <= 0.7853982f) return 1;
    if (angle >= 3.14159265f - 0.7853982f) return 2;
    return 0;
}
} // namespace

bool CVR3GAMEBattleMapMovementSystem::CreateShipsColumnsUsingPositions(std::vector<CVR3GAMEBattleMapShip*>* pShips) {
    if (!pShips || pShips->empty()) return true;
    if (!m_pColumns) return false;
    if (!m_pColumns->empty()) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapMovementSystem::CreateShipsColumnsUsingPositions() : columns already created\n");
        return false;
    }
    std::vector<CVR3GAMEBattleMapShip*>& ships = *pShips;
    for (CVR3GAMEBattleMapShip* a : ships) {
        if (!a) {
            g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapMovementSystem::CreateShipsColumnsUsingPositions() : pBattleMapShip1 == NULL\n");
            return false;
        }
        if (!a->m_pMovementShip || !a->m_pSceneObject) {
            g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapMovementSystem::CreateShipsColumnsUsingPositions() : pBattleMapShip2 not have correct data\n");
            return false;
        }
        if (!a->m_pColumn) {
            auto* column = new CVR3GAMEBattleMapShipsColumn;
            column->AddShip(a, -1, false);
        }
        CVR3GAMEBattleMapShipsColumn* mine = a->m_pColumn;
        for (CVR3GAMEBattleMapShip* b : ships) {
            if (!b) return false;
            if (!b->m_pSceneObject || !b->m_pMovementShip) {
                g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapMovementSystem::CreateShipsColumnsUsingPositions() : pBattleMapShip2 not have correct data\n");
                return false;
            }
            if (b == a || b->m_pColumn == mine) continue;
            const int placement = Placement(a->m_pSceneObject->m_mWorld, b->m_pSceneObject->m_mWorld);
            if (placement == 0) continue;
            CVR3GAMEBattleMapShipsColumn* old = b->m_pColumn;
            if (!old) {
                mine->AddShip(b, placement == 1 ? -1 : 0, false);
                continue;
            }
            std::vector<CVR3GAMEBattleMapShip*> moving = old->m_stdvBattleShips;
            if (placement == 2) std::reverse(moving.begin(), moving.end());
            for (CVR3GAMEBattleMapShip* s : moving) {
                old->RemoveShip(s);
                mine->AddShip(s, placement == 1 ? -1 : 0, false);
            }
            delete old;
        }
    }
    for (CVR3GAMEBattleMapShip* s : ships) {
        s->m_pColumn = s->m_pMovementShip
                           ? static_cast<CVR3GAMEBattleMapShipsColumn*>(s->m_pMovementShip->m_pColumn)
                           : nullptr;
        if (!s->m_pColumn) {
            g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapMovementSystem::CreateShipsColumnsUsingPositions() : columns not generated for all ships\n");
            return false;
        }
        CVR3GAMEBattleMapShipsColumn* c = s->m_pColumn;
        if (std::find(m_pColumns->begin(), m_pColumns->end(), c) != m_pColumns->end()) continue;
        if (!c->m_stdvShips.empty()) {
            c->LinkShipsInLine();
            c->UpdateSpeedLimits();
        }
        c->m_iPlayerIndex = static_cast<int32_t>(m_pColumns->size());
        m_pColumns->push_back(c);
    }
    return true;
}

} // namespace SeaBattle
