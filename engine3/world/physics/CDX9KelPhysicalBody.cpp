/*
 * Drives a body's velocity from per-axis force lists. There are three lists, one per axis of the
 * body's frame, and their entries are taken from and returned to the owning manager's pool. The
 * setters and the Add and Replace calls put entries on these lists, and an axis that IsHanded
 * reports goes to the parent's list instead. Step, for a body without parent, weights gravity and
 * buoyancy by each axis's vertical part and adds impulses. ResolveAxis then folds each unhanded
 * axis's entries into one resolved force, which Step integrates. Impulses and added masses last
 * one Step, and step and brake entries are dropped once resolved.
 */
#include "engine3/world/physics/CDX9KelPhysicalBody.h"

#include "engine3/core/CDX9KelUtils.h"
#include "engine3/world/physics/CDX9KelPhysicalManager.h"

#include <cmath>

namespace Vorna3D {

namespace {
const char* const kGravityName = "Gravity";
const char* const kBuoyancyName = "Buoyancy";
const char* const kResistanceName = "Resistance";
} // namespace

// Each of the 16 elements is checked, so a single NaN or infinity anywhere refuses the matrix.
bool IsFiniteMatrix(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.m[r][c])) return false;
    return true;
}

// Reuses the most recently freed slot before growing the vector, so the indices of other live
// entries never shift; the returned index is the slot.
int CDX9KelForceList::Add(CDX9KelPhysicalForce* pForce) {
    if (!m_stdvFree.empty()) {
        const unsigned slot = m_stdvFree.back();
        m_stdvFree.pop_back();
        m_stdvEntries[slot] = pForce;
        return static_cast<int>(slot);
    }
    m_stdvEntries.push_back(pForce);
    return static_cast<int>(m_stdvEntries.size() - 1);
}

// Returns the first live entry of that kind, or -1; freed slots hold null and are skipped.
int CDX9KelForceList::FindKind(int kind) const {
    for (std::size_t i = 0; i < m_stdvEntries.size(); ++i)
        if (m_stdvEntries[i] && m_stdvEntries[i]->m_iKind == kind) return static_cast<int>(i);
    return -1;
}

int CDX9KelForceList::FindName(const std::string& name) const {
    for (std::size_t i = 0; i < m_stdvEntries.size(); ++i)
        if (m_stdvEntries[i] && m_stdvEntries[i]->m_strName == name) return static_cast<int>(i);
    return -1;
}

std::size_t CDX9KelForceList::Count() const {
    std::size_t n = 0;
    for (const CDX9KelPhysicalForce* p : m_stdvEntries)
        if (p) ++n;
    return n;
}

CDX9KelPhysicalBody::CDX9KelPhysicalBody(CDX9KelPhysicalManager* pOwner) : m_pOwner(pOwner) {}

// Every live entry and every resolved force goes back to the owner's pool; without an owner the
// slots are only cleared.
CDX9KelPhysicalBody::~CDX9KelPhysicalBody() {
    for (int axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < m_aForces[axis].m_stdvEntries.size(); ++i)
            if (m_aForces[axis].m_stdvEntries[i]) RemoveEntry(axis, static_cast<int>(i));
        if (m_apResolved[axis] && m_pOwner) m_pOwner->ReturnForce(m_apResolved[axis]);
        m_apResolved[axis] = nullptr;
    }
}

// Ignores a slot that is out of range or already empty. The vector keeps its size, which lets
// callers remove entries while they iterate it by index.
void CDX9KelPhysicalBody::RemoveEntry(int axis, int slot) {
    CDX9KelForceList& list = m_aForces[axis];
    if (slot < 0 || static_cast<std::size_t>(slot) >= list.m_stdvEntries.size() || !list.m_stdvEntries[slot]) return;
    if (m_pOwner) m_pOwner->ReturnForce(list.m_stdvEntries[slot]);
    list.m_stdvEntries[slot] = nullptr;
    list.m_stdvFree.push_back(static_cast<unsigned>(slot));
}

bool CDX9KelPhysicalBody::SetKindOnAxes(bool on, int kind, const char* name, bool allAxes) {
    if (!m_pOwner) return false;
    for (int axis = 0; axis < 3; ++axis) {
        // A child body takes gravity and buoyancy on its axis 1 only; a body without parent gets
        // them on all three, each later weighted by that axis's vertical part.
        if (!allAxes && axis != 1 && m_pParent) continue;
        const int slot = m_aForces[axis].FindKind(kind);
        if (on) {
            // An axis that already has an entry of this kind keeps it, so repeated calls add no
            // duplicates.
            if (slot >= 0) continue;
            CDX9KelPhysicalForce* f = m_pOwner->TakeForce();
            // A failed take returns false, and any axes handled before it keep their new entries.
            if (!f) return false;
            f->m_iKind = kind;
            f->m_strName = name;
            f->m_fValue = 0.0f;
            m_aForces[axis].Add(f);
        } else if (slot >= 0) {
            RemoveEntry(axis, slot);
        }
    }
    return true;
}

bool CDX9KelPhysicalBody::SetGravity(bool on) {
    if (!SetKindOnAxes(on, FORCE_GRAVITY, kGravityName, false)) return false;
    m_bGravity = on;
    return true;
}

bool CDX9KelPhysicalBody::SetBuoyancy(bool on) {
    if (!SetKindOnAxes(on, FORCE_BUOYANCY, kBuoyancyName, false)) return false;
    m_bBuoyancy = on;
    return true;
}

bool CDX9KelPhysicalBody::SetResistance(bool on, const D3DXVECTOR3* cPos, const D3DXVECTOR3* cNeg) {
    if (!m_pOwner) return false;
    // When all three axes already hold resistance, this returns at once, and cPos and cNeg are
    // then not applied.
    if (on && m_aForces[0].FindKind(FORCE_RESISTANCE) >= 0 && m_aForces[1].FindKind(FORCE_RESISTANCE) >= 0 &&
        m_aForces[2].FindKind(FORCE_RESISTANCE) >= 0)
        return true;
    if (!SetKindOnAxes(on, FORCE_RESISTANCE, kResistanceName, true)) return false;
    if (cPos) m_vDragPos = *cPos;
    if (cNeg) m_vDragNeg = *cNeg;
    return true;
}

bool CDX9KelPhysicalBody::AddForceComponents(const char* name, int kind, const D3DXVECTOR3* force, float scale,
                                             const D3DXVECTOR3* factors) {
    if (!name || !force || !m_pOwner) return false;
    const float* fv = *force;
    for (int axis = 0; axis < 3; ++axis) {
        float value = fv[axis] * scale;
        // With factors, the sign comes from the factor: a component of -4 with factor -0.5 gives
        // |-4| x -0.5 = -2.
        if (factors) value = std::fabs(value) * static_cast<const float*>(*factors)[axis];
        // Zero or non-finite components make no entry, so an axis with nothing to add stays
        // untouched.
        if (value == 0.0f || !std::isfinite(value)) continue;
        CDX9KelPhysicalForce* f = m_pOwner->TakeForce();
        if (!f) return false;
        f->m_iKind = kind;
        f->m_strName = name;
        f->m_fValue = value;
        // A handed axis is never resolved here: its entries act on the parent.
        CDX9KelPhysicalBody* target = IsHanded(axis) ? m_pParent : this;
        target->m_aForces[axis].Add(f);
    }
    return true;
}

bool CDX9KelPhysicalBody::ApplyBrakeForce(const char* name, const D3DXVECTOR3* force, float scale,
                                          const D3DXVECTOR3* factors, bool spread) {
    if (!AddForceComponents(name, FORCE_BRAKE, force, scale, factors)) return false;
    if (spread) {
        // Each linked child receives the force scaled component by component by its link, with the
        // link's factors, and passes it no further.
        for (const CDX9KelPhysicalLink& link : m_stdvLinks) {
            if (!link.m_pChild) continue;
            const D3DXVECTOR3 scaled(force->x * link.m_vScale.x, force->y * link.m_vScale.y, force->z * link.m_vScale.z);
            link.m_pChild->ApplyBrakeForce(name, &scaled, scale, &link.m_vFactors, false);
        }
    }
    return true;
}

bool CDX9KelPhysicalBody::ReplaceConstantForce(const char* name, const D3DXVECTOR3* force, float scale) {
    if (!name || !force || !m_pOwner) return false;
    for (int axis = 0; axis < 3; ++axis) {
        CDX9KelPhysicalBody* holder = IsHanded(axis) ? m_pParent : this;
        // Only the first entry of that name on each axis is removed, taken from the parent's list
        // for a handed axis, as AddForceComponents placed it there.
        const int slot = holder->m_aForces[axis].FindName(name);
        if (slot >= 0) holder->RemoveEntry(axis, slot);
    }
    return AddForceComponents(name, FORCE_CONSTANT, force, scale, nullptr);
}

// The masses added here last until the end of the next Step, which clears them.
bool CDX9KelPhysicalBody::AddBlockingMass(const D3DXVECTOR3* direction, float mass) {
    if (!direction || !std::isfinite(mass)) return false;
    const float* d = *direction;
    for (int axis = 0; axis < 3; ++axis) {
        CDX9KelPhysicalBody* target = IsHanded(axis) ? m_pParent : this;
        float* pos = target->m_vAddedMassPos;
        float* neg = target->m_vAddedMassNeg;
        // A negative direction component adds to the mass used against positive impulses and
        // forces, and a positive one to the negative side. For example, direction y = -0.5 with
        // mass 100 adds 50 to the positive y mass.
        if (d[axis] < 0.0f) pos[axis] += mass * std::fabs(d[axis]);
        else if (d[axis] > 0.0f) neg[axis] += mass * d[axis];
    }
    return true;
}

bool CDX9KelPhysicalBody::AddImpulse(const D3DXVECTOR3* impulse, float scale) {
    if (!impulse) return false;
    const float* iv = *impulse;
    for (int axis = 0; axis < 3; ++axis) {
        const float j = iv[axis] * scale;
        if (!std::isfinite(j)) continue;
        if (IsHanded(axis)) {
            // On a handed axis, an impulse reaches the parent only when its sign matches the hand
            // direction; an impulse of the other sign is dropped.
            if (CDX9KelUtils::Sign(j) == static_cast<const float*>(m_vHandDirection)[axis])
                static_cast<float*>(m_pParent->m_vImpulse)[axis] += j;
        } else {
            static_cast<float*>(m_vImpulse)[axis] += j;
        }
    }
    return true;
}

namespace {
// How many equal sub-steps integrate a step of dt seconds.
int SubStepCount(float dt) {
    // The negated test also returns 1 for a NaN dt. Otherwise, a dt of 2.5 times the largest step
    // gives ceil(2.5) = 3 sub-steps, capped at kMaxSubSteps.
    if (!(dt > CDX9KelPhysicalBody::kMaxIntegrationStep)) return 1;
    const float n = std::ceil(dt / CDX9KelPhysicalBody::kMaxIntegrationStep);
    return n < static_cast<float>(CDX9KelPhysicalBody::kMaxSubSteps) ? static_cast<int>(n)
                                                                      : CDX9KelPhysicalBody::kMaxSubSteps;
}
} // namespace

// The drag is recomputed from the velocity at each sub-step with the coefficients ResolveAxis
// summed, while the other forces stay as one steady value for the whole step.
float CDX9KelPhysicalBody::IntegrateInSubSteps(const AxisForces& forces, float v, float massPos, float massNeg,
                                               float dt, int substeps) const {
    const float h = dt / static_cast<float>(substeps);
    for (int k = 0; k < substeps; ++k) {
        // The drag at this sub-step's velocity, joined to the other forces
        // as the resolution joins them.
        const float s = CDX9KelUtils::Sign(v);
        const float drag = s == 0.0f ? 0.0f : (v > 0.0f ? forces.dragPos : forces.dragNeg) * v * v;
        float f = forces.steady;
        bool dragOnly = false;
        if (drag != 0.0f) {
            const float sD = CDX9KelUtils::Sign(drag);
            const float sS = CDX9KelUtils::Sign(f);
            dragOnly = (sS != sD && std::fabs(f) < std::fabs(drag)) ||
                       (sS == sD && std::fabs(100.0f * f) < std::fabs(drag));
            f += drag;
        }
        if (f == 0.0f) continue;
        // The mass is chosen by the sign of the net force, matching the added-mass sides of the
        // single-step path.
        const float m = f > 0.0f ? massPos : massNeg;
        if (!(m > 0.0f)) continue;
        float vNew = v + f / m * h;
        // When drag dominates, it may slow the velocity to zero but never reverse it.
        if (dragOnly && CDX9KelUtils::Sign(v) != CDX9KelUtils::Sign(vNew)) vNew = 0.0f;
        v = std::isfinite(vNew) ? vNew : 0.0f;
    }
    return v;
}

// This folds the axis's entries into one force, stored in m_apResolved. It also fills out with the
// steady sum and the drag coefficients for the sub-step path. If the pool cannot supply two
// forces, out stays zero and the axis is not integrated this step.
void CDX9KelPhysicalBody::ResolveAxis(int axis, float depth, float cPos, float cNeg, float v, float dt,
                                      AxisForces* out) {
    *out = AxisForces();
    CDX9KelPhysicalForce* sum = m_pOwner->TakeForce();
    CDX9KelPhysicalForce* drag = m_pOwner->TakeForce();
    if (!sum || !drag) {
        if (sum) m_pOwner->ReturnForce(sum);
        if (drag) m_pOwner->ReturnForce(drag);
        return;
    }
    sum->m_iKind = FORCE_STEP;
    sum->m_fValue = 0.0f;
    drag->m_iKind = FORCE_RESISTANCE;
    drag->m_fValue = 0.0f;
    const float s = CDX9KelUtils::Sign(v);
    // Gravity uses the extra mass scaled by its factor, while the integration in Step adds the
    // unscaled extra mass.
    const float weight = m_fExtraMass * m_fExtraMassFactor + m_fMass;
    CDX9KelForceList& list = m_aForces[axis];
    for (std::size_t i = 0; i < list.m_stdvEntries.size(); ++i) {
        CDX9KelPhysicalForce* e = list.m_stdvEntries[i];
        if (!e) continue;
        switch (e->m_iKind) {
        case FORCE_STEP:
            sum->m_fValue += e->m_fValue;
            // A step force acts for one Step only.
            RemoveEntry(axis, static_cast<int>(i));
            break;
        case FORCE_RAMP:
            // A ramp adds its current value, then moves toward its target by elapsed/duration.
            // With duration 1, target 10 and dt 0.25, the next values are 2.5, 5 and so on. It is
            // removed once elapsed reaches duration.
            if (e->m_fElapsed < e->m_fDuration) {
                sum->m_fValue += e->m_fValue;
                e->m_fElapsed += dt;
                e->m_fValue = e->m_fElapsed / e->m_fDuration * e->m_fTarget;
            } else {
                RemoveEntry(axis, static_cast<int>(i));
            }
            break;
        case FORCE_CONSTANT:
            sum->m_fValue += e->m_fValue;
            break;
        case FORCE_GRAVITY:
            if (!m_pParent) {
                if (e->m_fValue != 0.0f) {
                    // Step set the value to minus this axis's vertical part, so the product is the
                    // weight's share along the axis.
                    e->m_fValue = weight * kGravity * e->m_fValue;
                    sum->m_fValue += e->m_fValue;
                }
            } else {
                e->m_fValue = weight * -kGravity;
                sum->m_fValue += e->m_fValue;
            }
            break;
        case FORCE_BUOYANCY:
            if (!m_pParent) {
                const float h = m_fHalfHeight;
                float d = depth;
                // The buoyancy factor rises from 0 at depth -h to 1 at depth 0, and the depth is
                // capped at h. For example, with h = 2: a depth of -1 gives 0.5 x g x m x 1, and a
                // depth of 3 gives 1 x g x m x 7, each times the vertical part.
                if (e->m_fValue != 0.0f && d > -h) {
                    float f = 1.0f;
                    if (d < 0.0f) {
                        f = d / h + 1.0f;
                        d = 0.0f;
                    }
                    if (d >= h) d = h;
                    e->m_fValue = f * kGravity * m_fMass * (3.0f * d + 1.0f) * e->m_fValue;
                    sum->m_fValue += e->m_fValue;
                }
            } else if (depth > 0.0f) {
                e->m_fValue = (180.0f * depth + 1.0f) * m_fMass * kGravity;
                sum->m_fValue += e->m_fValue;
            }
            break;
        case FORCE_RESISTANCE:
            // The drag grows with v squared, with the coefficient chosen by the direction of
            // motion. Its coefficients are also summed for the sub-step path.
            if (s != 0.0f) drag->m_fValue += (v > 0.0f ? cPos : cNeg) * v * v;
            out->dragPos += cPos;
            out->dragNeg += cNeg;
            break;
        case FORCE_BRAKE:
            if (s != 0.0f && CDX9KelUtils::Sign(e->m_fValue) != s) drag->m_fValue += v * v * e->m_fValue;
            // A brake met at rest is dropped; otherwise it holds against the
            // motion for the whole step.
            if (s != 0.0f) {
                // A negative brake joins the drag used while moving positively, and a positive
                // brake the drag for negative motion, so each only opposes the motion.
                if (CDX9KelUtils::Sign(e->m_fValue) != 1.0f) out->dragPos += e->m_fValue;
                if (CDX9KelUtils::Sign(e->m_fValue) != -1.0f) out->dragNeg += e->m_fValue;
            }
            RemoveEntry(axis, static_cast<int>(i));
            break;
        default:
            break;
        }
    }
    out->steady = sum->m_fValue;
    if (drag->m_fValue != 0.0f) {
        const float sD = CDX9KelUtils::Sign(drag->m_fValue);
        const float sS = CDX9KelUtils::Sign(sum->m_fValue);
        // Drag counts as dominant when it opposes a smaller steady force, or when it shares the
        // steady force's sign and is over 100 times larger. For example, drag -50 against steady
        // 10 marks the sum as resistance, so Step stops the velocity at zero rather than reversing
        // it.
        if ((sS != sD && std::fabs(sum->m_fValue) < std::fabs(drag->m_fValue)) ||
            (sS == sD && std::fabs(100.0f * sum->m_fValue) < std::fabs(drag->m_fValue)))
            sum->m_iKind = FORCE_RESISTANCE;
        sum->m_fValue += drag->m_fValue;
    }
    m_pOwner->ReturnForce(drag);
    // The resolved force stays owned by the body until the next Step or the destructor returns it.
    m_apResolved[axis] = sum;
}

bool CDX9KelPhysicalBody::Step(const D3DXMATRIX* world, float depth, float dt) {
    if (!m_pOwner) return false;
    // Only a body without parent reads the world matrix; its rows give the body's axes in world
    // space, and their y parts give the vertical weighting.
    if (!m_pParent && (!world || !IsFiniteMatrix(*world))) return false;
    if (!std::isfinite(depth) || !std::isfinite(dt)) return false;

    if (!m_pParent) {
        for (int r = 0; r < 3; ++r) m_avAxes[r] = D3DXVECTOR3(world->m[r][0], world->m[r][1], world->m[r][2]);
        for (int axis = 0; axis < 3; ++axis) {
            const float vertical = m_avAxes[axis].y; // axis row . (0, 1, 0)
            if (m_bGravity) {
                const int slot = m_aForces[axis].FindKind(FORCE_GRAVITY);
                if (slot >= 0) m_aForces[axis].m_stdvEntries[slot]->m_fValue = -vertical;
            }
            if (m_bBuoyancy) {
                const int slot = m_aForces[axis].FindKind(FORCE_BUOYANCY);
                if (slot >= 0) m_aForces[axis].m_stdvEntries[slot]->m_fValue = vertical;
            }
        }
    }

    const float total = m_fMass + m_fExtraMass;
    float* vel = m_vVelocity;
    const float* imp = m_vImpulse;
    const float* addPos = m_vAddedMassPos;
    const float* addNeg = m_vAddedMassNeg;
    for (int axis = 0; axis < 3; ++axis) {
        const float j = imp[axis];
        if (j == 0.0f) continue;
        // An impulse is divided by the base mass plus the blocking mass on its side. A velocity
        // change of 0.0001 or less is dropped.
        const float m = total + (j > 0.0f ? addPos[axis] : addNeg[axis]);
        if (!(m > 0.0f)) continue;
        float dv = j / m;
        if (std::fabs(dv) <= 0.0001f) dv = 0.0f;
        vel[axis] += dv;
    }

    const float* cPos = m_vDragPos;
    const float* cNeg = m_vDragNeg;
    AxisForces forces[3];
    for (int axis = 0; axis < 3; ++axis) {
        // The previous step's resolved forces go back to the pool first. Handed axes get none, so
        // they are never integrated here.
        if (m_apResolved[axis]) m_pOwner->ReturnForce(m_apResolved[axis]);
        m_apResolved[axis] = nullptr;
        if (!IsHanded(axis)) ResolveAxis(axis, depth, cPos[axis], cNeg[axis], vel[axis], dt, &forces[axis]);
    }

    // The previous velocity is taken after the impulses but before the forces.
    m_vPrevVelocity = m_vVelocity;
    // Only a body without parent, the one that moves its object, takes a long
    // step in sub-steps: a child's velocity at the end of the step is read
    // as the angle its object turns by over the step, and stays one
    // integration of the whole step.
    const int substeps = m_pParent ? 1 : SubStepCount(dt);
    for (int axis = 0; axis < 3; ++axis) {
        const CDX9KelPhysicalForce* r = m_apResolved[axis];
        if (!r) continue;
        if (substeps > 1) {
            vel[axis] = IntegrateInSubSteps(forces[axis], vel[axis], total + addPos[axis], total + addNeg[axis], dt,
                                            substeps);
            continue;
        }
        if (r->m_fValue == 0.0f) continue;
        const float f = r->m_fValue;
        const float m = total + (f > 0.0f ? addPos[axis] : addNeg[axis]);
        if (!(m > 0.0f)) continue;
        const float v = vel[axis];
        float vNew = v + f / m * dt;
        // A dominant drag that would flip the velocity's sign leaves it at zero.
        if (r->m_iKind == FORCE_RESISTANCE && CDX9KelUtils::Sign(v) != CDX9KelUtils::Sign(vNew)) vNew = 0.0f;
        // A runaway value is stopped here rather than passed on to the scene.
        vel[axis] = std::isfinite(vNew) ? vNew : 0.0f;
    }

    // Impulses and blocking masses last one step, so callers must add them again before each Step.
    m_vAddedMassPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vAddedMassNeg = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vImpulse = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return true;
}

} // namespace Vorna3D
