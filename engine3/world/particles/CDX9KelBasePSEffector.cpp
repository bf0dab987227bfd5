/*
 * Applies each kind of particle-system effector to particles: movement, scaling, spin, colour,
 * sprite frames, and acceleration scaled by start speed. Each kind's work sits in one inline
 * helper. The kind's virtual Apply runs that helper on a single particle, and its ApplyAll
 * override runs it over a list of slots. The base ApplyAll instead calls Apply once per slot.
 * Every helper calls UpdateActiveWindow with the time and the particle's birth time before it
 * reads m_bActive.
 */
#include "engine3/world/particles/CDX9KelBasePSEffector.h"

#include "engine3/core/scene/Geometry.h"

namespace Vorna3D {

namespace {

// The direction an effector pushes along.
const D3DXVECTOR3& PushDirection(const PSParticle& p, bool useParticleDir, const D3DXVECTOR3& movement)
{
    // When the flag is set, each particle is pushed along its own direction. Otherwise all
    // particles share the effector's movement vector.
    return useParticleDir ? p.vDirection : movement;
}

// The work of each kind on one particle. These are inline so that the loops
// of ApplyAll fold them in: Apply itself is a virtual function of a library
// built as position-independent code, which the compiler calls rather than
// inlines, and the call for every particle and effector at every step cost
// more than the work.
inline void Move(CDX9KelPSEffectorCommonMovement& e, PSParticle& p, float t, float dt)
{
    e.UpdateActiveWindow(t, p.fBirthTime);
    // A zero dt returns before the velocity impulse as well, so a zero-length step leaves velocity
    // untouched.
    if (!e.m_bActive || dt == 0.0f) return;
    const D3DXVECTOR3& d = PushDirection(p, e.m_bUseParticleDir, e.m_vMovement);
    // m_fVelocity is added in full, not scaled by dt, on every step where m_bStarted is set.
    // Acceleration adds m_fAcceleration*dt along d, e.g. 2.0 at dt 0.5 adds 1.0.
    if (e.m_bStarted && e.m_fVelocity != 0.0f) p.vVelocity += e.m_fVelocity * d;
    p.vVelocity += (e.m_fAcceleration * dt) * d;
}

inline void Scale(CDX9KelPSEffectorCommonScale& e, PSParticle& p, const PSEmitterParams& params, float t)
{
    e.UpdateActiveWindow(t, p.fBirthTime);
    if (!e.m_bActive) return;
    const float k = e.BlendFactor(t, p.fBirthTime, params.fLife);
    // This blends linearly from the particle's own start size toward the effector's end size. For
    // example, start 2, end 6 and k 0.25 give 2 + 4*0.25 = 3.
    p.fHalfWidth = p.fStartHalfWidth + (e.m_fEndHalfWidth - p.fStartHalfWidth) * k;
    p.fHalfHeight = p.fStartHalfHeight + (e.m_fEndHalfHeight - p.fStartHalfHeight) * k;
}

inline void Spin(CDX9KelPSEffectorCommonSpin& e, PSParticle& p, const PSEmitterParams& params, float t, float dt)
{
    e.UpdateActiveWindow(t, p.fBirthTime);
    if (!e.m_bActive) return;
    // The spin is incremental: the angle is speed times dt, e.g. 3 * 0.1 = 0.3 per step, applied
    // on top of the existing rotation.
    const float angle = e.m_fSpinSpeed * dt;
    // With parent influence the local matrix is rotated; otherwise the world matrix is rotated.
    RotateMatrixLocalY(params.bParentInfluence ? &p.mLocal : &p.mWorld, angle);
}

inline void Colour(CDX9KelPSEffectorCommonColor& e, PSParticle& p, const PSEmitterParams& params, float t)
{
    e.UpdateActiveWindow(t, p.fBirthTime);
    if (!e.m_bActive) return;
    const float k = e.BlendFactor(t, p.fBirthTime, params.fLife);
    p.Color.r = p.StartColor.r + (e.m_EndColor.r - p.StartColor.r) * k;
    p.Color.g = p.StartColor.g + (e.m_EndColor.g - p.StartColor.g) * k;
    p.Color.b = p.StartColor.b + (e.m_EndColor.b - p.StartColor.b) * k;
    p.Color.a = p.StartColor.a + (e.m_EndColor.a - p.StartColor.a) * k;
    // Only alpha is clamped, and only below zero. The colour channels and the upper bounds are
    // left as blended.
    if (p.Color.a < 0.0f) p.Color.a = 0.0f;
}

inline void StepFrames(CDX9KelPSEffectorCommonFrames& e, PSParticle& p, const PSEmitterParams& params, float t)
{
    e.UpdateActiveWindow(t, p.fBirthTime);
    // The guard avoids indexing an empty frame list and stops dwFramesCount - 1 from wrapping
    // around at zero.
    if (!e.m_bActive || params.vFrames.empty() || params.dwFramesCount < 1) return;
    const float k = e.BlendFactor(t, p.fBirthTime, params.fLife);
    // The cast truncates. For example, 5 frames and k 0.6 give 4*0.6 = 2.4, so frame 2.
    DWORD index = static_cast<DWORD>(static_cast<float>(params.dwFramesCount - 1) * k);
    const DWORD last = static_cast<DWORD>(params.vFrames.size() - 1);
    // dwFramesCount and vFrames.size() can disagree, so the index is clamped to the last stored
    // frame.
    if (index > last) index = last;
    p.dwFrame = index;
    p.Rect = params.vFrames[index];
}

inline void Accelerate(CDX9KelPSEffectorMovementAccelFromStartSpeed& e, PSParticle& p, float t, float dt)
{
    e.UpdateActiveWindow(t, p.fBirthTime);
    const D3DXVECTOR3& d = PushDirection(p, e.m_bUseParticleDir, e.m_vMovement);
    if (e.m_bActive) {
        // Acceleration is scaled by the particle's start speed, so faster-born particles gain
        // speed proportionally.
        if (dt != 0.0f) p.vVelocity += (e.m_fAcceleration * p.fStartSpeed * dt) * d;
    } else if (e.m_bEnded && e.m_fEndSpeed != KEL_PS_NO_END_SPEED) {
        p.vVelocity = (p.fStartSpeed * e.m_fEndSpeed) * d;
    }
}

} // namespace

void CDX9KelBasePSEffector::ApplyAll(PSParticle* particles, const DWORD* slots, std::size_t count,
                                     const PSEmitterParams* params, float t, float dt)
{
    // params is not checked here, because each Apply checks it per particle.
    if (!particles || !slots) return;
    // Each slot value indexes particles directly, with no bounds check, so every slot must be a
    // valid index.
    for (std::size_t k = 0; k < count; ++k) Apply(&particles[slots[k]], params, t, dt);
}

void CDX9KelPSEffectorCommonMovement::Apply(PSParticle* p, const PSEmitterParams* params, float t, float dt)
{
    // A null particle or null params makes Apply do nothing. The movement helper takes no emitter
    // params.
    if (p && params) Move(*this, *p, t, dt);
}

void CDX9KelPSEffectorCommonScale::Apply(PSParticle* p, const PSEmitterParams* params, float t, float dt)
{
    if (p && params) Scale(*this, *p, *params, t);
}

void CDX9KelPSEffectorCommonSpin::Apply(PSParticle* p, const PSEmitterParams* params, float t, float dt)
{
    if (p && params) Spin(*this, *p, *params, t, dt);
}

void CDX9KelPSEffectorCommonColor::Apply(PSParticle* p, const PSEmitterParams* params, float t, float dt)
{
    if (p && params) Colour(*this, *p, *params, t);
}

void CDX9KelPSEffectorCommonFrames::Apply(PSParticle* p, const PSEmitterParams* params, float t, float dt)
{
    if (p && params) StepFrames(*this, *p, *params, t);
}

void CDX9KelPSEffectorMovementAccelFromStartSpeed::Apply(PSParticle* p, const PSEmitterParams* params, float t,
                                                         float dt)
{
    if (p && params) Accelerate(*this, *p, t, dt);
}

void CDX9KelPSEffectorCommonMovement::ApplyAll(PSParticle* particles, const DWORD* slots, std::size_t count,
                                               const PSEmitterParams* params, float t, float dt)
{
    if (!particles || !slots || !params) return;
    // These overrides inline the helper once per batch instead of making a virtual call per
    // particle. A null params skips the whole batch.
    for (std::size_t k = 0; k < count; ++k) Move(*this, particles[slots[k]], t, dt);
}

void CDX9KelPSEffectorCommonScale::ApplyAll(PSParticle* particles, const DWORD* slots, std::size_t count,
                                            const PSEmitterParams* params, float t, float dt)
{
    if (!particles || !slots || !params) return;
    for (std::size_t k = 0; k < count; ++k) Scale(*this, particles[slots[k]], *params, t);
}

void CDX9KelPSEffectorCommonSpin::ApplyAll(PSParticle* particles, const DWORD* slots, std::size_t count,
                                           const PSEmitterParams* params, float t, float dt)
{
    if (!particles || !slots || !params) return;
    for (std::size_t k = 0; k < count; ++k) Spin(*this, particles[slots[k]], *params, t, dt);
}

void CDX9KelPSEffectorCommonColor::ApplyAll(PSParticle* particles, const DWORD* slots, std::size_t count,
                                            const PSEmitterParams* params, float t, float dt)
{
    if (!particles || !slots || !params) return;
    for (std::size_t k = 0; k < count; ++k) Colour(*this, particles[slots[k]], *params, t);
}

void CDX9KelPSEffectorCommonFrames::ApplyAll(PSParticle* particles, const DWORD* slots, std::size_t count,
                                             const PSEmitterParams* params, float t, float dt)
{
    if (!particles || !slots || !params) return;
    for (std::size_t k = 0; k < count; ++k) StepFrames(*this, particles[slots[k]], *params, t);
}

void CDX9KelPSEffectorMovementAccelFromStartSpeed::ApplyAll(PSParticle* particles, const DWORD* slots, std::size_t count,
                                                            const PSEmitterParams* params, float t, float dt)
{
    if (!particles || !slots || !params) return;
    for (std::size_t k = 0; k < count; ++k) Accelerate(*this, particles[slots[k]], t, dt);
}

} // namespace Vorna3D
