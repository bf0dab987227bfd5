/*
 * Plans how one movement ship follows a course direction, a target point or another ship, as a
 * queue of straight and arc segments over kHorizon seconds. Playing a segment writes its end
 * speed, the engine force for that speed and the rudder for its turn rate into the ship's ordered
 * values. Proc mode 1 drops the queue and replans from the current pose. Mode 0 plays the queue
 * and, for a follower with an empty queue, keeps station behind the ship ahead. Before queuing,
 * each segment is tested against nearby ship bodies; a blocked one marks costs in a fan of bearing
 * sectors and is replaced by a detour towards the nearest cheap sector. Segments come from a pool
 * this record owns and are recycled by index.
 */
#include "seabattle/battle/CVR3GAMEMovementSteering.h"

#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/core/scene/Geometry.h"
#include "engine3/world/physics/CDX9KelPhysicalManager.h"
#include "engine3/world/physics/CDX9KelPhysicalObjectShip.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/battle/CVR3GAMEMovementShipsColumn.h"

#include <algorithm>
#include <cmath>

namespace SeaBattle {

namespace {
constexpr float kPi = 3.14159265f;
const D3DXVECTOR3 kUp(0.0f, 1.0f, 0.0f);

// The translation row of a world matrix: the ship's position in world units.
D3DXVECTOR3 Position(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

// The horizontal unit vector of a matrix row (0 right, 2 forward); false
// when the row has no horizontal part.
bool HorizontalAxis(const D3DXMATRIX& m, int row, D3DXVECTOR3* out) {
    // The y part is dropped, so a pitched or rolled hull still gives a flat axis; for example, a
    // row (3, 1, 4) gives (0.6, 0, 0.8).
    D3DXVECTOR3 v(m.m[row][0], 0.0f, m.m[row][2]);
    const float len = D3DXVec3Length(&v);
    // A zero, NaN or infinite length means no usable axis; callers then make no segment.
    if (!(len > 0.0f) || !std::isfinite(len)) return false;
    *out = v / len;
    return true;
}
} // namespace

// Identity start and end poses until a planner fills them in.
CVR3GAMESteeringSegment::CVR3GAMESteeringSegment() {
    D3DXMatrixIdentity(&m_mStart);
    D3DXMatrixIdentity(&m_mEnd);
}

void CVR3GAMESteeringSegment::Reset() {
    // Assigning a default-constructed segment clears every field, but the pool slot index is kept,
    // because FreeSegment needs it to return the segment.
    const int index = m_iIndex;
    *this = CVR3GAMESteeringSegment();
    m_iIndex = index;
}

CVR3GAMEMovementSteering::~CVR3GAMEMovementSteering() {
    // The pool owns every segment, including those still queued in the plan, so the plan's
    // pointers must not be used after this.
    for (CVR3GAMESteeringSegment* s : m_stdvPool) delete s;
}

bool CVR3GAMEMovementSteering::Init(Vorna3D::CDX9KelPhysicalManager* pManager, CVR3GAMEMovementShip* pShip) {
    if (!pManager || !pShip) return false;
    m_pManager = pManager;
    m_pShip = pShip;
    // The pool is filled only on the first Init; a later Init keeps the segments and the free
    // list. Segment i starts free in slot i.
    if (m_stdvPool.empty())
        for (unsigned i = 0; i < kInitialSegments; ++i) {
            auto* s = new CVR3GAMESteeringSegment;
            s->m_iIndex = static_cast<int>(i);
            m_stdvPool.push_back(s);
            m_stdvFree.push_back(i);
        }
    return true;
}

CVR3GAMESteeringSegment* CVR3GAMEMovementSteering::TakeSegment() {
    CVR3GAMESteeringSegment* s = nullptr;
    if (!m_stdvFree.empty()) {
        // The most recently freed slot is reused first.
        s = m_stdvPool[m_stdvFree.back()];
        m_stdvFree.pop_back();
    } else {
        // With no slot free the pool grows; the new segment's index is its slot, and it is handed
        // out directly rather than through the free list.
        s = new CVR3GAMESteeringSegment;
        m_stdvPool.push_back(s);
        s->m_iIndex = static_cast<int>(m_stdvPool.size() - 1);
    }
    // Reused or new, the caller always gets default field values.
    s->Reset();
    return s;
}

void CVR3GAMEMovementSteering::FreeSegment(CVR3GAMESteeringSegment* seg) {
    // An index outside the pool is ignored. Freeing only lists the slot as reusable; the segment
    // stays allocated in the pool.
    if (!seg || seg->m_iIndex < 0 || static_cast<std::size_t>(seg->m_iIndex) >= m_stdvPool.size()) return;
    m_stdvFree.push_back(static_cast<unsigned>(seg->m_iIndex));
}

void CVR3GAMEMovementSteering::Append(CVR3GAMESteeringSegment* seg) {
    // An elapsed time of -1 marks a segment as not started, so PlayBack's first step on it only
    // issues its orders.
    seg->m_fElapsed = -1.0f;
    m_stdvPlan.push_back(seg);
}

bool CVR3GAMEMovementSteering::ClearPlan() {
    // Returns false when the plan was already empty.
    if (m_stdvPlan.empty()) return false;
    for (CVR3GAMESteeringSegment* s : m_stdvPlan) FreeSegment(s);
    m_stdvPlan.clear();
    return true;
}

void CVR3GAMEMovementSteering::ClearOrder() {
    // Ends the order but leaves the plan queued; the follow marker reset makes the next
    // KeepStation start with a fresh reading.
    m_iMode = STEER_NONE;
    m_fFollowMarker = kFollowMarkerNone;
    m_fFollowClock = kFollowClockNone;
}

bool CVR3GAMEMovementSteering::SetCourse(float x, float z) {
    if (!m_pShip || !m_pManager) return false;
    // Repeating the same course changes nothing and returns false. The target is a direction, not
    // a point, and no plan is made here: the next planning step in Proc builds it.
    if (m_iMode == STEER_COURSE && m_fTargetX == x && m_fTargetZ == z) return false;
    m_fTargetX = x;
    m_fTargetZ = z;
    m_iMode = STEER_COURSE;
    return true;
}

bool CVR3GAMEMovementSteering::SetTargetPoint(float x, float z) {
    if (!m_pShip || !m_pManager) return false;
    // The same as SetCourse, but with a world point that PlanPoint steers to.
    if (m_iMode == STEER_POINT && m_fTargetX == x && m_fTargetZ == z) return false;
    m_fTargetX = x;
    m_fTargetZ = z;
    m_iMode = STEER_POINT;
    return true;
}

bool CVR3GAMEMovementSteering::SetFollow(CVR3GAMEMovementShip* pShip) {
    // Following the same ship again is not a new order. Unlike the other orders, this one plans at
    // once: it drops the plan and returns true only when PlanFollow gives 0 (planned) or 1
    // (already close enough, plan left empty).
    if (!pShip || (m_iMode == STEER_FOLLOW && m_pFollowedShip == pShip)) return false;
    m_iMode = STEER_FOLLOW;
    m_pFollowedShip = pShip;
    ClearPlan();
    const D3DXMATRIX* m = m_pShip ? m_pShip->GetWorldMatrix() : nullptr;
    return m && PlanFollow(*m) != -1;
}

bool CVR3GAMEMovementSteering::AddAvoidShip(Vorna3D::CDX9KelPhysicalObjectShip* pBody, float squaredDistance) {
    // A null body, a zero, negative or NaN squared distance, and a body already listed are
    // rejected; a listed body keeps its first distance.
    if (!pBody || !(squaredDistance > 0.0f)) return false;
    for (const CVR3GAMEAvoidShip& a : m_stdvAvoid)
        if (a.m_pBody == pBody) return false;
    m_stdvAvoid.push_back({pBody, squaredDistance});
    return true;
}

float CVR3GAMEMovementSteering::TurnRate() const {
    if (!m_pShip) return 0.0f;
    // A ship that no column has limited yet turns at its own turning value.
    float w = std::fabs(m_pShip->m_fTurnLimit);
    // A limit that is 0, NaN or infinite falls back to the ship's maximum rotation rate.
    if (!(w > 0.0f) || !std::isfinite(w)) w = std::fabs(m_pShip->m_fMaxRotAngle);
    return std::isfinite(w) ? w : 0.0f;
}

void CVR3GAMEMovementSteering::Proc(int mode, float dt) {
    // Mode 0 plays the plan, then keeps station; mode 1 drops the whole plan and rebuilds it from
    // the current pose, so no segment outlives one planning step. Any other mode does nothing.
    if (!m_pShip) return;
    if (mode == 0) {
        if (m_iMode == STEER_NONE) return;
        PlayBack(dt);
        if (m_iMode == STEER_FOLLOW) KeepStation();
    } else if (mode == 1) {
        ClearPlan();
        const D3DXMATRIX* m = m_pShip->GetWorldMatrix();
        if (!m) return;
        if (m_iMode == STEER_COURSE) PlanCourse(*m);
        else if (m_iMode == STEER_POINT) PlanPoint(*m, m_fTargetX, m_fTargetZ);
        else if (m_iMode == STEER_FOLLOW) PlanFollow(*m);
    }
}

void CVR3GAMEMovementSteering::StartSegment(CVR3GAMESteeringSegment* seg) {
    // The segment's end speed is ordered at once, together with its engine force, and the rudder
    // is set for its signed turn rate.
    seg->m_fElapsed = 0.0f;
    m_pShip->m_fOrderedSpeed = seg->m_fEndSpeed;
    m_pShip->m_fTargetForce = m_pShip->ForceForSpeed(seg->m_fEndSpeed);
    m_pShip->m_fOrderedRudderAngle = m_pShip->GetRudderForTurn(seg->m_fTurn);
}

void CVR3GAMEMovementSteering::PlayBack(float dt) {
    // A negative dt is ignored.
    if (dt < 0.0f || m_stdvPlan.empty()) return;
    CVR3GAMESteeringSegment* seg = m_stdvPlan.front();
    // The first step on a segment only starts it, and its time counts from the next step.
    if (seg->m_fElapsed == -1.0f) {
        StartSegment(seg);
        return;
    }
    seg->m_fElapsed += dt;
    // Once elapsed time reaches the duration, the segment returns to the pool and the next one
    // starts in the same step. When the plan runs out, the ship keeps the last segment's orders.
    if (seg->m_fElapsed < seg->m_fDuration) return;
    FreeSegment(seg);
    m_stdvPlan.erase(m_stdvPlan.begin());
    if (!m_stdvPlan.empty()) StartSegment(m_stdvPlan.front());
}

CVR3GAMESteeringSegment* CVR3GAMEMovementSteering::MakeStraight(const D3DXMATRIX& m, float s, float e,
                                                                 float duration) {
    D3DXVECTOR3 heading;
    // Without a flat heading no pool slot is taken and null is returned.
    if (!HorizontalAxis(m, 2, &heading)) return nullptr;
    CVR3GAMESteeringSegment* seg = TakeSegment();
    // Length is mean speed in m/s, times seconds, times units per metre. For example, s 10 and e
    // 20 over 10 s give a mean of 15, so 150 m or 8.1 units along the heading. Astern speeds give
    // a negative length, which puts the end behind the ship.
    const float vm = (s + e) * 0.5f;
    const float length = vm * duration * kUnitsPerMetre;
    seg->m_fStartSpeed = s;
    seg->m_fEndSpeed = e;
    seg->m_mStart = m;
    seg->m_fDuration = duration;
    seg->m_mEnd = m;
    const D3DXVECTOR3 move = heading * length;
    seg->m_mEnd._41 += move.x;
    seg->m_mEnd._43 += move.z;
    // The check centre is the start point at y 0; IsSegmentBlocked queries a sphere of the path
    // length around it.
    const D3DXVECTOR3 p = Position(m);
    seg->m_vCheckCentre = D3DXVECTOR3(p.x, 0.0f, p.z);
    seg->m_fPathLength = std::fabs(length);
    return seg;
}

CVR3GAMESteeringSegment* CVR3GAMEMovementSteering::MakeStraightToPoint(const D3DXMATRIX& m, float s, float e,
                                                                        float duration, float px, float pz) {
    CVR3GAMESteeringSegment* seg = MakeStraight(m, s, e, duration);
    if (!seg) return nullptr;
    const float vm = (s + e) * 0.5f;
    const D3DXVECTOR2 a(m._41, m._43), b(px, pz);
    const float d = Vorna3D::GetDistance2D(&a, &b);
    // The segment is shortened only when the point is nearer than the full run and the ship is
    // going ahead. It then ends d units along the heading, not towards the point, and since 18.5 x
    // 0.054 is 0.999 its length is about d. For example, d 5 units at a mean of 10 m/s takes 9.25
    // s.
    if (d < seg->m_fPathLength && vm > 0.0f) {
        D3DXVECTOR3 heading(0.0f, 0.0f, 0.0f);
        HorizontalAxis(m, 2, &heading);
        const float length = d * kMetresPerUnit * kUnitsPerMetre;
        seg->m_fDuration = d * kMetresPerUnit / vm;
        seg->m_mEnd = m;
        seg->m_mEnd._41 += heading.x * length;
        seg->m_mEnd._43 += heading.z * length;
        seg->m_fPathLength = length;
    }
    return seg;
}

CVR3GAMESteeringSegment* CVR3GAMEMovementSteering::MakeArcByAngle(const D3DXMATRIX& m, float s, float e,
                                                                   float angle) {
    const float w = TurnRate();
    D3DXVECTOR3 right;
    // No arc for a near-zero or non-finite angle, a zero turn rate, or a hull without a flat right
    // axis.
    if (std::fabs(angle) <= 0.0001f || !std::isfinite(angle) || !(w > 0.0f) || !HorizontalAxis(m, 0, &right))
        return nullptr;
    const float vm = (s + e) * 0.5f;
    // Radius is speed over turn rate, in units; for example, a mean of 10 m/s at 0.054 rad/s gives
    // 10 units.
    const float radius = std::fabs(vm * kUnitsPerMetre / w);
    // A positive angle turns to starboard about a centre on the right; a negative one turns to
    // port about a centre on the left.
    const float side = angle > 0.0f ? 1.0f : -1.0f;
    const D3DXVECTOR3 p = Position(m);
    const D3DXVECTOR3 centre = D3DXVECTOR3(p.x, 0.0f, p.z) + right * (radius * side);
    CVR3GAMESteeringSegment* seg = TakeSegment();
    seg->m_fStartSpeed = s;
    seg->m_fEndSpeed = e;
    seg->m_mStart = m;
    seg->m_mEnd = m;
    // The pivot is at the ship's own height, so the end pose keeps its y.
    D3DXVECTOR3 pivot(centre.x, p.y, centre.z);
    Vorna3D::RotateMatrixAroundAxis(&seg->m_mEnd, &pivot, &kUp, angle);
    // For example, 0.54 rad at 0.054 rad/s takes 10 s, over a path of 5.4 units at radius 10. The
    // signed turn rate is what StartSegment turns into a rudder angle.
    seg->m_fDuration = std::fabs(angle) / w;
    seg->m_fTurn = side * w;
    seg->m_vCheckCentre = centre;
    seg->m_fRadius = radius;
    seg->m_fPathLength = std::fabs(angle) * radius;
    // Clamped to plus or minus pi; Detour uses it as the reference bearing for its escape search.
    seg->m_fTurnAngle = std::clamp(angle, -kPi, kPi);
    return seg;
}

CVR3GAMEMovementSteering::EArcResult CVR3GAMEMovementSteering::MakeArcToPoint(const D3DXMATRIX& m, float s, float e,
                                                                              float px, float pz, bool alternative,
                                                                              CVR3GAMESteeringSegment** out) {
    *out = nullptr;
    const float w = TurnRate();
    D3DXVECTOR3 right;
    if (!(w > 0.0f) || !HorizontalAxis(m, 0, &right)) return ARC_FAILED;
    const float vm = (s + e) * 0.5f;
    const float radius = std::fabs(vm * kUnitsPerMetre / w);
    const D3DXVECTOR2 target(px, pz);
    // The signed bearing of the target from the current heading.
    const float a = Vorna3D::GetHeadingAngleToPoint2D(&m, &target);
    if (a == Vorna3D::KEL_NO_SIGNED_ANGLE || !std::isfinite(a)) return ARC_FAILED;
    // A target already dead ahead needs no arc; out stays null.
    if (std::fabs(a) <= 0.0001f) return ARC_NOT_NEEDED;
    // The alternative attempt always turns to port, whichever side the target lies on.
    const float side = (a < 0.0f || alternative) ? -1.0f : 1.0f;
    const D3DXVECTOR3 p = Position(m);
    const D3DXVECTOR3 centre = D3DXVECTOR3(p.x, 0.0f, p.z) + right * (radius * side);
    const D3DXVECTOR2 c2(centre.x, centre.z);
    // A target inside the turning circle cannot be reached by turning towards it. Only the first
    // attempt checks this; an alternative attempt goes on regardless.
    if (!alternative && Vorna3D::GetDistance2D(&target, &c2) < radius) return ARC_NOT_REACHABLE;
    D3DXMATRIX end = m;
    const D3DXVECTOR3 pivot(centre.x, p.y, centre.z);
    // Turning by a about the centre also moves the ship, so from the end pose the target no longer
    // lies dead ahead. The bearing is measured again (a2) and the pose turned that much more,
    // making theta the whole turn.
    Vorna3D::RotateMatrixAroundAxis(&end, &pivot, &kUp, a);
    float a2 = Vorna3D::GetHeadingAngleToPoint2D(&end, &target);
    if (a2 == Vorna3D::KEL_NO_SIGNED_ANGLE || !std::isfinite(a2)) a2 = 0.0f;
    Vorna3D::RotateMatrixAroundAxis(&end, &pivot, &kUp, a2);
    const float theta = a + a2;
    CVR3GAMESteeringSegment* seg = TakeSegment();
    seg->m_fStartSpeed = s;
    seg->m_fEndSpeed = e;
    seg->m_mStart = m;
    seg->m_mEnd = end;
    // Duration, path and turn angle are found as in MakeArcByAngle, but for theta.
    seg->m_fDuration = std::fabs(theta) / w;
    seg->m_fTurn = side * w;
    seg->m_vCheckCentre = centre;
    seg->m_fRadius = radius;
    seg->m_fPathLength = std::fabs(theta) * radius;
    seg->m_fTurnAngle = std::clamp(theta, -kPi, kPi);
    *out = seg;
    return ARC_MADE;
}

bool CVR3GAMEMovementSteering::PlanCourse(const D3DXMATRIX& m) {
    // The course target is a direction (x, z); a zero or non-finite length gives no plan.
    D3DXVECTOR2 dir(m_fTargetX, m_fTargetZ);
    const float len = D3DXVec2Length(&dir);
    if (!(len > 0.0f) || !std::isfinite(len)) return false;
    dir /= len;
    const float a = Vorna3D::GetHeadingAngleToDirection2D(&m, &dir);
    if (a == Vorna3D::KEL_NO_SIGNED_ANGLE) return false;
    const float s = m_pShip->m_fSpeed, e = m_pShip->m_fRouteSpeed;
    // Within 0.01 rad of the course, one straight covers the whole horizon, from the current speed
    // to the route speed.
    if (std::fabs(a) <= 0.01f) {
        CVR3GAMESteeringSegment* seg = MakeStraight(m, s, e, kHorizon);
        if (!seg) return false;
        AppendChecked(seg);
        return true;
    }
    CVR3GAMESteeringSegment* arc = MakeArcByAngle(m, s, e, a);
    if (!arc) return false;
    // The arc's duration is capped at the horizon, but its end pose is still that of the whole
    // turn.
    arc->m_fDuration = std::min(arc->m_fDuration, kHorizon);
    // A blocked arc has already been replaced by a detour inside AppendChecked, so planning ends
    // here successfully.
    if (!AppendChecked(arc)) return true;
    // A straight at route speed fills whatever is left of the horizon.
    if (arc->m_fDuration < kHorizon)
        if (CVR3GAMESteeringSegment* rest = MakeStraight(arc->m_mEnd, e, e, kHorizon - arc->m_fDuration))
            AppendChecked(rest);
    return true;
}

bool CVR3GAMEMovementSteering::PlanPoint(const D3DXMATRIX& m, float px, float pz) {
    const D3DXVECTOR2 here(m._41, m._43), target(px, pz);
    // Already within the arrival radius: true, with an empty plan, so the ship keeps its last
    // orders.
    if (Vorna3D::GetSquaredDistance2D(&here, &target) <= kArrivedSquared) return true;
    const float s = m_pShip->m_fSpeed, route = m_pShip->m_fRouteSpeed;
    CVR3GAMESteeringSegment* arc = nullptr;
    EArcResult r = MakeArcToPoint(m, s, route, px, pz, false, &arc);
    if (r == ARC_FAILED) return false;
    // The target lies inside the turning circle. If moving faster than 2.5 m/s, and able to, the
    // planner first tries a port arc that slows to 2.5 m/s, whose smaller mean speed gives a
    // tighter circle; if that fails, it tries a port arc at route speed.
    if (r == ARC_NOT_REACHABLE) {
        r = ARC_NOT_REACHABLE;
        if (s > 2.5f && m_pShip->m_fMaxSpeed >= 2.5f) r = MakeArcToPoint(m, s, 2.5f, px, pz, true, &arc);
        if (r == ARC_FAILED || r == ARC_NOT_REACHABLE) r = MakeArcToPoint(m, s, route, px, pz, true, &arc);
        if (r == ARC_FAILED || r == ARC_NOT_REACHABLE) return false;
    }
    // When no arc was needed (arc null), the straight starts from the current pose and spans the
    // whole horizon.
    float used = 0.0f;
    const D3DXMATRIX* from = &m;
    if (arc) {
        arc->m_fDuration = std::min(arc->m_fDuration, kHorizon);
        // A blocked arc was replaced by a detour; an arc that fills the horizon leaves no time for
        // a straight.
        if (!AppendChecked(arc)) return true;
        if (arc->m_fDuration >= kHorizon) return true;
        used = arc->m_fDuration;
        from = &arc->m_mEnd;
    }
    // The straight begins at the current speed s even after an arc, and stops at the point when
    // the point is nearer than the full run.
    CVR3GAMESteeringSegment* straight = MakeStraightToPoint(*from, s, route, kHorizon - used, px, pz);
    // If an arc was queued, planning still counts as done.
    if (!straight) return arc != nullptr;
    AppendChecked(straight);
    return true;
}

int CVR3GAMEMovementSteering::PlanFollow(const D3DXMATRIX& m) {
    // Returns -1 when a pose is missing or planning fails, 1 when already close enough, and 0 once
    // planned.
    const D3DXMATRIX* ma = m_pFollowedShip ? m_pFollowedShip->GetWorldMatrix() : nullptr;
    if (!ma) return -1;
    const CVR3GAMEMovementShip& a = *m_pFollowedShip;
    // Within 24 units plus the band shift no plan is made; KeepStation takes over.
    if (Vorna3D::GetDistanceBetweenMatrices(&m, ma) <= 24.0f + BandShift(a)) return 1;
    CVR3GAMESteeringSegment* predicted = nullptr;
    // The followed ship's pose after kHorizon is predicted: a straight when its rudder is centred,
    // otherwise an arc at its maximum rotation rate scaled by its rudder fraction. For example, a
    // rate of 0.05 rad/s with the rudder at half gives 0.025 rad/s times kHorizon.
    if (std::fabs(a.m_fRudderAngle) <= 0.0001f || !(a.m_fMaxRudderAngle > 0.0f)) {
        predicted = MakeStraight(*ma, a.m_fSpeed, a.m_fOrderedSpeed, kHorizon);
    } else {
        const float angle = kHorizon * (a.m_fMaxRotAngle * a.m_fRudderAngle / a.m_fMaxRudderAngle);
        predicted = MakeArcByAngle(*ma, a.m_fSpeed, a.m_fOrderedSpeed, angle);
        if (!predicted) predicted = MakeStraight(*ma, a.m_fSpeed, a.m_fOrderedSpeed, kHorizon);
    }
    if (!predicted) return -1;
    const float px = predicted->m_mEnd._41, pz = predicted->m_mEnd._43;
    // The prediction is needed only for its end point, so it goes back to the pool before
    // PlanPoint takes new segments.
    FreeSegment(predicted);
    return PlanPoint(m, px, pz) ? 0 : -1;
}

float CVR3GAMEMovementSteering::BandShift(const CVR3GAMEMovementShip& ahead) const {
    // An unknown hull length (-1) gives no shift.
    const float own = m_pShip ? m_pShip->GetHullLength() : -1.0f;
    const float other = ahead.GetHullLength();
    if (!(own > 0.0f) || !(other > 0.0f) || !std::isfinite(own + other)) return 0.0f;
    // Half of each hull: the follower's bow ahead of its centre and the
    // stern astern of the centre ahead.
    const auto clearance = [](float a, float b) { return 0.5f * (a + b) + kStationMargin * std::max(a, b); };
    // Only length beyond that of two kBandHull hulls moves the station: two such hulls give 0, and
    // shorter hulls are clamped to 0.
    return std::max(0.0f, clearance(own, other) - clearance(kBandHull, kBandHull));
}

void CVR3GAMEMovementSteering::KeepStation() {
    CVR3GAMEMovementShip* a = m_pFollowedShip;
    const D3DXMATRIX* m = m_pShip->GetWorldMatrix();
    const D3DXMATRIX* ma = a ? a->GetWorldMatrix() : nullptr;
    // Runs only with an empty plan, that is, after the planned segments have run out or PlanFollow
    // found the ship already close.
    if (!m || !ma || !m_stdvPlan.empty()) return;
    // Long hulls move the station point and the bands out by what they need
    // beyond short ones, so a follower never holds station, or closes up,
    // inside the hull it follows.
    const float shift = BandShift(*a);
    const float d = Vorna3D::GetDistanceBetweenMatrices(m, ma) - shift;
    // Beyond 36 units after the shift, or with a NaN distance, the ship is left to the planner.
    if (!(d <= 36.0f)) return;
    D3DXVECTOR3 heading;
    if (!HorizontalAxis(*ma, 2, &heading)) return;
    // The station lies kStationAstern plus the shift behind the ship ahead, along that ship's
    // heading.
    const D3DXVECTOR3 stationPoint = Position(*ma) - heading * (kStationAstern + shift);
    float angle = Vorna3D::GetHeadingAngleToPoint(m, &stationPoint);
    if (angle == Vorna3D::KEL_NO_SIGNED_ANGLE || !std::isfinite(angle)) angle = 0.0f;
    // The first pass after ClearOrder (marker below -10) only records the ship ahead's speed and
    // starts the clock; orders begin on the next step.
    if (m_fFollowMarker < -10.0f) {
        m_fFollowMarker = a->m_fSpeed;
        m_fFollowClock = 0.0f;
        return;
    }
    const float h = a->m_fSpeed, cap = m_pShip->m_fMaxSpeed;
    // On line means the station point lies within 0.02 rad of the heading.
    const bool online = !(std::fabs(angle) > 0.02f);
    float t = 0.0f;
    // A ship ahead of this one in its column that this one touches: the
    // ship it follows or one the column's hard turn brought round onto it.
    const CVR3GAMEMovementShip* touched = nullptr;
    // Touching the followed ship counts first. Otherwise the first ship before this one in column
    // order that it touches counts; the loop stops at this ship's own entry, so ships astern are
    // never counted.
    if (m_pShip->IsTouching(a)) {
        touched = a;
    } else if (const CVR3GAMEMovementShipsColumn* column = m_pShip->m_pColumn) {
        for (const CVR3GAMEMovementShip* other : column->GetShips()) {
            if (other == m_pShip) break;
            if (m_pShip->IsTouching(other)) {
                touched = other;
                break;
            }
        }
    }
    // Closer than the two half hulls, centre to centre, the follower lies
    // beside the ship ahead or is about to run into it: it gets clear as
    // from a touch instead of holding a speed that keeps it there (a ship
    // ahead backing off from a collision is met by sheering off, below).
    const float own = m_pShip->GetHullLength(), other = a->GetHullLength();
    // This overlap check is skipped while the ship ahead is in contact or backing off.
    if (!touched && !a->m_bInContact && !a->m_bBackingOff && own > 0.0f && other > 0.0f &&
        d + shift < 0.5f * (own + other))
        touched = a;
    const D3DXMATRIX* mt = touched ? touched->GetWorldMatrix() : nullptr;
    D3DXVECTOR3 forward, right;
    if (mt && HorizontalAxis(*m, 2, &forward) && HorizontalAxis(*m, 0, &right)) {
        // Pressed against a ship ahead of it in the column, the follower gets
        // clear of it: astern when that ship lies before its beam, else slow
        // ahead and turning away from it. Holding station into it, or lying
        // stopped where it keeps running into the follower, piles the column
        // up for good.
        const D3DXVECTOR3 toShip = Position(*mt) - Position(*m);
        // A positive dot product means the other ship lies before this ship's beam.
        if (D3DXVec3Dot(&toShip, &forward) > 0.0f) {
            t = m_pShip->m_fMinSpeed * 0.25f;
            angle = 0.0f;
        } else {
            t = cap * 0.25f;
            // With the other ship to starboard the follower turns to port at its full rotation
            // rate, and the other way round.
            angle = D3DXVec3Dot(&toShip, &right) > 0.0f ? -m_pShip->m_fMaxRotAngle : m_pShip->m_fMaxRotAngle;
        }
    } else if (!a->m_bInContact && !a->m_bBackingOff) {
        // Normal bands: beyond 24 units close up at twice the leader's speed up to the cap, or at
        // the cap when the leader is stopped.
        if (d > 24.0f) {
            t = std::min(2.0f * h, cap);
            if (t == 0.0f) t = cap;
        } else if (d > 12.0f) {
            // For example, d 18 and h 10 give f 0.5: 15 m/s on line, 11 m/s off line.
            const float f = (d - 12.0f) / 12.0f;
            t = online ? h * (1.0f + f) : h + 2.0f * f;
            t = std::clamp(t, 0.0f, std::max(0.0f, cap));
        } else if (d > 6.0f) {
            // For example, d 9 and h 10 give g 0.25: 5.5 m/s on line, 10.6 m/s off line.
            const float g = (12.0f - d) / 12.0f;
            t = online ? h * (0.8f - g) : h + 0.8f * std::fabs(1.0f - g);
            t = std::clamp(t, 0.0f, std::max(0.0f, cap));
        } else {
            // Within 6 units, half the leader's speed on line, and the leader's speed off line.
            t = online ? h * 0.5f : h;
        }
    } else {
        // With the ship ahead in contact or backing off, the follower closes at half the cap from
        // afar and stops between 6 and 24 units. Within 6 units, while still going ahead, it takes
        // a quarter of its minimum speed and, unless already 0.314 rad off, sheers a tenth of its
        // rotation rate to the side of the leader's ordered rudder (starboard when that rudder is
        // centred).
        if (d > 24.0f) {
            t = cap * 0.5f;
        } else if (d > 6.0f) {
            t = 0.0f;
        } else if (m_pShip->m_fSpeed <= 0.0f) {
            t = 0.0f;
        } else {
            t = m_pShip->m_fMinSpeed * 0.25f;
            if (std::fabs(angle) < 0.3141593f) {
                const float sign = a->m_fOrderedRudderAngle < -0.0001f ? -1.0f : 1.0f;
                angle = 0.1f * m_pShip->m_fMaxRotAngle * sign;
            }
        }
    }
    // Speed and force are reissued only on a change of more than 0.01, so the force target is not
    // reset every step for the same speed.
    if (std::fabs(t - m_pShip->m_fOrderedSpeed) > 0.01f) {
        m_pShip->m_fOrderedSpeed = t;
        m_pShip->m_fTargetForce = m_pShip->ForceForSpeed(t);
    }
    // A near-zero angle sets the rudder to 0 without calling GetRudderForTurn.
    m_pShip->m_fOrderedRudderAngle = std::fabs(angle) <= 0.001f ? 0.0f : m_pShip->GetRudderForTurn(angle);
    m_fFollowMarker = a->m_fSpeed;
}

// ---- obstacles ----

int CVR3GAMEMovementSteering::SectorOf(float angle) {
    // A non-finite angle counts as dead ahead.
    if (!std::isfinite(angle)) return kSectorAhead;
    // The angle is rounded to the nearest whole sector width, at most 24 each way, and the result
    // is clamped to the array. For example, 2.5 widths rounds away from zero to 3, giving
    // kSectorAhead + 3.
    const float steps = std::round(std::fabs(angle) / kSectorWidth);
    const int k = steps > 24.0f ? 24 : static_cast<int>(steps);
    const int sector = angle >= 0.0f ? kSectorAhead + k : kSectorAhead - k;
    return std::clamp(sector, 0, kSectorCount - 1);
}

void CVR3GAMEMovementSteering::ResetSectors() {
    for (int k = 0; k < kSectorCount; ++k) {
        // Sector k stands for angle -pi + k x width; every segment check starts from zero costs.
        m_aSectors[k].m_fAngle = -kPi + static_cast<float>(k) * kSectorWidth;
        m_aSectors[k].m_fCost = 0.0f;
    }
}

namespace {
// The highest cost MarkSectorRange will set.
constexpr float kMaxMark = 12.0f;
float ClampAngle(float a) { return std::isfinite(a) ? std::clamp(a, -kPi, kPi) : 0.0f; }
} // namespace

void CVR3GAMEMovementSteering::MarkSectorRange(float from, float to, float cost) {
    // Angles are clamped to plus or minus pi, and from and to may come in either order. Marking
    // raises each sector to at least the capped cost and never sums: marks of 8 and 4 leave 8.
    const int a = SectorOf(ClampAngle(std::min(from, to))), b = SectorOf(ClampAngle(std::max(from, to)));
    for (int k = a; k <= b; ++k)
        m_aSectors[k].m_fCost = std::max(m_aSectors[k].m_fCost, std::min(cost, kMaxMark));
}

void CVR3GAMEMovementSteering::AddRangeCost(float from, float to, float cost) {
    const int a = SectorOf(ClampAngle(std::min(from, to))), b = SectorOf(ClampAngle(std::max(from, to)));
    // Adds without a cap, so a sector can pass 12; FindEscapeAngle treats 50 or more as closed.
    for (int k = a; k <= b; ++k) m_aSectors[k].m_fCost += cost;
}

void CVR3GAMEMovementSteering::AddSectorCost(float angle, float cost) {
    // Adds to the one sector holding the angle, without a cap.
    m_aSectors[SectorOf(ClampAngle(angle))].m_fCost += cost;
}

float CVR3GAMEMovementSteering::TimeWindow(float meanSpeed) const {
    // This ship and every ship astern of it in the column are counted: 5 ships at index 1 give 4.
    // Without a column, or with an index out of range, 1.
    float behind = 1.0f;
    if (m_pShip && m_pShip->m_pColumn && m_pShip->m_iColumnIndex >= 0) {
        const std::size_t n = m_pShip->m_pColumn->m_stdvShips.size();
        const std::size_t at = static_cast<std::size_t>(m_pShip->m_iColumnIndex);
        behind = at < n ? static_cast<float>(n - at) : 1.0f;
    } else {
        behind = 1.0f;
    }
    // The time to cover 12 units per ship from this one to the rear at the
    // mean speed, and half as much again.
    if (!(meanSpeed > 0.001f)) return 0.0f;
    // 222 is 12 units x 18.5 m. For example, 4 ships at a mean of 10 m/s give 5.5 x 22.2 = 122.1
    // s. A mean at or below 0.001 gives a zero window.
    return (behind + 1.5f) * 222.0f / meanSpeed;
}

namespace {

// Where a ray from `o` along unit `d` meets a circle; the nearer crossing
// ahead first. Returns how many (0-2).
int RayCircle(const D3DXVECTOR2& o, const D3DXVECTOR2& d, const D3DXVECTOR2& c, float r, D3DXVECTOR2* out) {
    if (!(r > 0.0f)) return 0;
    // A zero, negative or NaN radius gives no crossing.
    return Vorna3D::IntersectRayCircle2D(&o, &d, &c, r, out);
}

// The angle swept along a circle from `from` to `to` turning the way `sign`
// says (+1 clockwise seen from above, as a turn to starboard), in [0, 2 pi).
float SweptAngle(const D3DXVECTOR2& centre, const D3DXVECTOR2& from, const D3DXVECTOR2& to, float sign) {
    // atan2(dx, dz) measures from +z towards +x. For example, around the origin from (0, 1) to (1,
    // 0), sign +1 gives pi/2 and sign -1 gives 3 pi/2.
    const float a0 = std::atan2(from.x - centre.x, from.y - centre.y);
    const float a1 = std::atan2(to.x - centre.x, to.y - centre.y);
    float d = (a1 - a0) * (sign >= 0.0f ? 1.0f : -1.0f);
    while (d < 0.0f) d += 2.0f * kPi;
    while (d >= 2.0f * kPi) d -= 2.0f * kPi;
    return d;
}

} // namespace

bool CVR3GAMEMovementSteering::TestBody(CVR3GAMESteeringSegment* seg, const Vorna3D::CDX9KelPhysicalObjectShip* body) {
    // No test without this ship's pose or the body's scene object.
    const D3DXMATRIX* own = m_pShip->GetWorldMatrix();
    const Vorna3D::CDX9KelSceneObject* so = body->GetSceneObject();
    if (!own || !so) return false;
    const D3DXVECTOR2 start(seg->m_mStart._41, seg->m_mStart._43);
    D3DXVECTOR3 h3;
    if (!HorizontalAxis(seg->m_mStart, 2, &h3)) return false;
    const D3DXVECTOR2 heading(h3.x, h3.z);
    // Arc segments carry a non-zero turn rate; straights carry 0.
    const bool arc = std::fabs(seg->m_fTurn) > 0.0001f;
    const D3DXVECTOR2 arcCentre(seg->m_vCheckCentre.x, seg->m_vCheckCentre.z);
    const float turnSign = seg->m_fTurn >= 0.0f ? 1.0f : -1.0f;
    const float w = std::fabs(seg->m_fTurn);
    const float vm = (seg->m_fStartSpeed + seg->m_fEndSpeed) * 0.5f;
    const D3DXVECTOR2 pos(so->m_mWorld._41, so->m_mWorld._43);

    // The other body's motion over its last step.
    Vorna3D::CDX9KelPhysicalManager* mgr = body->GetManager();
    // Velocity is the body's last world step over the step time; without a manager or step time it
    // stays zero, and the body counts as at rest.
    const float stepTime = mgr ? mgr->GetStepTime() : 0.0f;
    const D3DXVECTOR3& ws = body->GetWorldStep();
    D3DXVECTOR2 vel(0.0f, 0.0f);
    if (stepTime > 0.0f) vel = D3DXVECTOR2(ws.x / stepTime, ws.z / stepTime);
    const float unitsPerSecond = D3DXVec2Length(&vel);
    const float speed = unitsPerSecond * kMetresPerUnit; // m/s
    const bool atRest = !(unitsPerSecond > 0.0001f) || !std::isfinite(unitsPerSecond);

    bool blocked = false;
    D3DXVECTOR2 conflict(0.0f, 0.0f);
    float conflictCourse = 0.0f; // the body's course against the ship's heading
    if (atRest) {
        // A body at rest counts as a circle of its scene object's radius.
        const float r = so->m_fRadius;
        if (arc) {
            // The hull's circle meets the turning circle.
            const float d = Vorna3D::GetDistance2D(&pos, &arcCentre);
            // Blocked when the hull circle overlaps the turning circle's line: for example, with
            // turn radius 10 and hull radius 1, any centre distance from 9 to 11.
            blocked = d <= seg->m_fRadius + r && d >= seg->m_fRadius - r;
        } else {
            D3DXVECTOR2 p[2];
            const int n = RayCircle(start, heading, pos, r, p);
            // Only within the segment's length (and a body's radius more).
            if (n > 0) {
                const D3DXVECTOR2 d = p[0] - start;
                blocked = D3DXVec2Length(&d) <= seg->m_fPathLength + r;
            }
            // Also blocked when the segment starts inside the hull circle.
            if (!blocked && Vorna3D::IsPointInCircle2D(&start, &pos, r)) blocked = true;
        }
        conflict = pos;
        // A body at rest counts as crossed at a right angle, so the bearing marks below take the
        // crossing branch.
        conflictCourse = kPi / 2; // a body at rest is crossed
    } else {
        const D3DXVECTOR2 dir = vel / unitsPerSecond;
        const float yaw = body->GetYawRate();
        // How close in time both must pass a crossing for it to count as a conflict.
        const float window = TimeWindow(vm);
        D3DXVECTOR2 points[2];
        int n = 0;
        const bool turning = std::fabs(yaw) > 0.0001f && std::isfinite(yaw);
        D3DXVECTOR2 bodyCentre(0.0f, 0.0f);
        float bodyRadius = 0.0f;
        if (turning) {
            // A turning body runs on a circle of its speed over its yaw rate: for example, 0.5
            // units/s at 0.05 rad/s gives 10 units.
            bodyRadius = std::fabs(unitsPerSecond / yaw);
            // Beside it, square to its velocity, on the side it turns to (positive yaw: starboard).
            const D3DXVECTOR2 right(dir.y, -dir.x);
            bodyCentre = pos + right * (yaw > 0.0f ? bodyRadius : -bodyRadius);
            if (arc)
                n = Vorna3D::IntersectCircles2D(&arcCentre, seg->m_fRadius, &bodyCentre, bodyRadius, points);
            else
                n = RayCircle(start, heading, bodyCentre, bodyRadius, points);
        } else {
            // A straight-running body against an arc: its ray meets the turning circle. Against a
            // straight: the two rays cross at most once.
            if (arc) {
                n = RayCircle(pos, dir, arcCentre, seg->m_fRadius, points);
            } else if (Vorna3D::IntersectRays2D(&start, &heading, &pos, &dir, &points[0])) {
                n = 1;
            }
        }
        for (int i = 0; i < n && !blocked; ++i) {
            const D3DXVECTOR2& x = points[i];
            float shipTime = -1.0f;
            if (arc) {
                // Arc time is the angle swept from the start over the turn rate; a crossing beyond
                // the segment's duration is skipped.
                shipTime = w > 0.0f ? SweptAngle(arcCentre, start, x, turnSign) / w : -1.0f;
                if (shipTime > seg->m_fDuration) continue; // beyond this segment
            } else {
                const D3DXVECTOR2 d = x - start;
                // A crossing beyond the straight's length is skipped; its time is distance in
                // metres over mean speed.
                if (D3DXVec2Length(&d) > seg->m_fPathLength) continue;
                shipTime = vm > 0.0f ? D3DXVec2Length(&d) * kMetresPerUnit / vm : -1.0f;
            }
            float bodyTime = -1.0f;
            if (turning) {
                bodyTime = SweptAngle(bodyCentre, pos, x, yaw > 0.0f ? 1.0f : -1.0f) / std::fabs(yaw);
            } else {
                const D3DXVECTOR2 d = x - pos;
                bodyTime = speed > 0.0f ? D3DXVec2Length(&d) * kMetresPerUnit / speed : -1.0f;
            }
            // A negative time means there was no speed to get there.
            if (shipTime < 0.0f || bodyTime < 0.0f) continue;
            // Blocked when both reach the crossing within the window of each other; the first such
            // crossing becomes the conflict point.
            if (std::fabs(shipTime - bodyTime) <= window) {
                blocked = true;
                conflict = x;
            }
        }
        const D3DXVECTOR2 side(h3.z, -h3.x);
        // The body's course relative to the ship's heading: near 0 on the same course, near plus
        // or minus pi head on.
        conflictCourse = Vorna3D::GetSignedAngle2D(&heading, &dir, &side);
    }
    if (!blocked) return false;

    // Mark the sectors the body blocks, seen from the ship.
    const D3DXVECTOR3 cp(conflict.x, 0.0f, conflict.y);
    // Bearing and distance are taken from the ship's current pose, not the segment's start.
    const float bearing = Vorna3D::GetHeadingAngleToPoint(own, &cp);
    const D3DXVECTOR2 here(own->_41, own->_43);
    const float dist = Vorna3D::GetDistance2D(&here, &conflict);
    const float deg = kPi / 180.0f;
    // Course-dependent marks apply only to crossings within 45 degrees of the bow.
    if (std::fabs(bearing) <= 45.0f * deg) {
        const float b = std::fabs(conflictCourse);
        // On about the same course, a narrow fan at 8.
        if (b < 15.0f * deg) {
            MarkSectorRange(bearing - 15.0f * deg, bearing + 15.0f * deg, 8.0f);
        } else if (b > 160.0f * deg) {
            // Head on, the fan plus the sectors beyond 160 degrees on both sides, which closes
            // turning right round.
            MarkSectorRange(bearing - 15.0f * deg, bearing + 15.0f * deg, 8.0f);
            MarkSectorRange(160.0f * deg, kPi, 8.0f);
            MarkSectorRange(-kPi, -160.0f * deg, 8.0f);
        } else {
            // A crossing costs 4 across the fan, plus 2 more on the edge at -15 degrees and 3 more
            // on the edge at +15 degrees, since these add.
            MarkSectorRange(bearing - 15.0f * deg, bearing + 15.0f * deg, 4.0f);
            AddSectorCost(bearing - 15.0f * deg, 2.0f);
            AddSectorCost(bearing + 15.0f * deg, 3.0f);
        }
    }
    // Nearer crossings close a wider fan and cost more.
    float half = 15.0f * deg, cost = 4.0f;
    // Nearer crossings close a wider fan: within 12 units plus or minus 40 degrees at 12, within
    // 24 units plus or minus 30 degrees at 8, otherwise plus or minus 15 degrees at 4.
    if (dist <= 12.0f) {
        half = 40.0f * deg;
        cost = 12.0f;
    } else if (dist <= 24.0f) {
        half = 30.0f * deg;
        cost = 8.0f;
    }
    if (atRest) cost = std::max(cost, 8.0f); // a hull in the way is never a mild cost
    MarkSectorRange(bearing - half, bearing + half, cost);
    return true;
}

bool CVR3GAMEMovementSteering::IsSegmentBlocked(CVR3GAMESteeringSegment* seg) {
    // Sectors are reset at the start of every check, even one that returns false early, so
    // FindEscapeAngle sees only this segment's marks.
    ResetSectors();
    if (!seg || !m_pShip || !m_pManager || !m_pShip->m_pColumn) return false;
    const bool arc = std::fabs(seg->m_fTurn) > 0.0001f;
    // A straight is queried around its start with radius equal to its length; an arc around its
    // turning centre, with radius path length plus turn radius.
    const float radius = arc ? seg->m_fPathLength + seg->m_fRadius : seg->m_fPathLength;
    // The segment records its time window.
    seg->m_fTimeWindow = TimeWindow((seg->m_fStartSpeed + seg->m_fEndSpeed) * 0.5f);
    if (!(radius > 0.0f) || !m_pManager->FindObjectsInSphere(&seg->m_vCheckCentre, radius)) return false;
    const D3DXMATRIX* own = m_pShip->GetWorldMatrix();
    if (!own) return false;
    bool blocked = false;
    // A copy: the query list is the manager's and another check may run inside.
    const std::vector<Vorna3D::CDX9KelBasePhysicalObject*> found = m_pManager->GetQueryResults();
    for (Vorna3D::CDX9KelBasePhysicalObject* o : found) {
        // Skipped: this ship's own body, inactive objects, objects that are not ships, and bodies
        // without a scene object.
        if (!o || o == m_pShip->m_pPhysicalObject || !o->IsActive() ||
            o->GetType() != Vorna3D::CDX9KelBasePhysicalObject::kTypeShip || !o->GetSceneObject())
            continue;
        auto* body = static_cast<Vorna3D::CDX9KelPhysicalObjectShip*>(o);
        const D3DXMATRIX& other = o->GetSceneObject()->m_mWorld;
        bool ownColumn = false;
        for (const CVR3GAMEMovementShip* s : m_pShip->m_pColumn->m_stdvShips)
            if (s && s->m_pPhysicalObject == body) ownColumn = true;
        // A ship of the same column counts only when it lies within 90 degrees of this ship's
        // heading and within 24 units (576 is 24 squared).
        if (ownColumn) {
            const float angle = std::fabs(Vorna3D::GetHeadingAngleToMatrix(own, &other));
            if (angle > kPi / 2 || Vorna3D::GetSquaredDistanceBetweenMatrices(own, &other) > 576.0f) continue;
        }
        bool skip = false;
        // A body on the avoid list is ignored while it lies farther than its recorded squared
        // distance.
        for (const CVR3GAMEAvoidShip& a : m_stdvAvoid)
            if (a.m_pBody == body && Vorna3D::GetSquaredDistanceBetweenMatrices(own, &other) > a.m_fSquaredDistance)
                skip = true;
        if (skip) continue;
        // There is no early exit: every body is tested, so each one marks its sectors.
        if (TestBody(seg, body)) blocked = true;
    }
    return blocked;
}

float CVR3GAMEMovementSteering::FindEscapeAngle(float reference) const {
    // A reference outside plus or minus pi gives kNoEscape.
    if (!std::isfinite(reference) || std::fabs(reference) > kPi) return kNoEscape;
    const int r = SectorOf(reference);
    // The nearest acceptable sector; on equal distance the lower one.
    for (int d = 0; d < kSectorCount; ++d) {
        // The search works outward from the reference sector; at distance 0 the same sector is
        // checked twice, and at each distance the lower index comes first.
        for (int k : {r - d, r + d}) {
            if (k < 0 || k >= kSectorCount) continue;
            const float c = m_aSectors[k].m_fCost;
            // A sector costing 0 to 4, inclusive, is accepted at once.
            if (c >= 0.0f && c <= 4.0f) return m_aSectors[k].m_fAngle;
        }
    }
    // Else the cheapest below 50, the nearest of equals.
    int best = -1;
    for (int d = 0; d < kSectorCount; ++d)
        for (int k : {r - d, r + d}) {
            if (k < 0 || k >= kSectorCount) continue;
            const float c = m_aSectors[k].m_fCost;
            // The strict comparison keeps the nearest of equal costs; 50 or more counts as closed.
            if (c < 50.0f && (best < 0 || c < m_aSectors[best].m_fCost)) best = k;
        }
    return best < 0 ? kNoEscape : m_aSectors[best].m_fAngle;
}

bool CVR3GAMEMovementSteering::Detour(CVR3GAMESteeringSegment* blocked) {
    // The search starts from the blocked segment's turn angle.
    const float escape = FindEscapeAngle(blocked->m_fTurnAngle);
    const D3DXMATRIX start = blocked->m_mStart;
    const float s = blocked->m_fStartSpeed, e = blocked->m_fEndSpeed, total = blocked->m_fDuration;
    // The blocked segment is freed, and every segment already queued is dropped. The detour starts
    // again from the blocked segment's start pose and speeds, over its duration.
    FreeSegment(blocked);
    ClearPlan();
    // Without an escape the plan stays empty.
    if (escape == kNoEscape) return false;
    float used = 0.0f;
    const D3DXMATRIX* from = &start;
    CVR3GAMESteeringSegment* arc = nullptr;
    // An escape within 0.01 rad needs no arc, only a straight.
    if (std::fabs(escape) > 0.01f) {
        arc = MakeArcByAngle(start, s, e, escape);
        if (arc) {
            arc->m_fDuration = std::min(arc->m_fDuration, total);
            // Detour segments are queued without a check, so a detour never starts another detour.
            Append(arc);
            used = arc->m_fDuration;
            from = &arc->m_mEnd;
        }
    }
    if (total - used > 0.0f)
        if (CVR3GAMESteeringSegment* rest = MakeStraight(*from, arc ? e : s, e, total - used)) Append(rest);
    return true;
}

bool CVR3GAMEMovementSteering::AppendChecked(CVR3GAMESteeringSegment* seg) {
    // True when the segment was queued as it is; false when a detour, or nothing, took its place.
    if (!IsSegmentBlocked(seg)) {
        Append(seg);
        return true;
    }
    Detour(seg);
    return false;
}

} // namespace SeaBattle
