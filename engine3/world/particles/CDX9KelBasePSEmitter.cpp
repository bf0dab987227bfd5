/*
 * Runs one emitter's fixed pool of particles, from birth to drawing. Init sizes the device buffers
 * and the pool. Each Update takes births from a free list and releases aged particles within a
 * per-tick budget. It then either steps effectors and motion at once, a block of slots at a time,
 * or only notes the step. Render calls FillVertices, which replays the noted steps (Settle), works
 * out the look (ApplyLook), faces the camera, may sort, and writes one quad per live particle
 * before the copy into the dynamic vertex buffer. m_vSlotBirths mirrors each slot's birth time,
 * and m_vNotedSteps, m_dwFirstStep, m_dwStepCount and each particle's dwPendingStep together tell
 * which steps a particle still owes.
 */
#include "engine3/world/particles/CDX9KelBasePSEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/core/scene/Geometry.h"
#include "engine3/world/particles/CDX9KelBasePSEffector.h"

namespace Vorna3D {

namespace {

// Each quad is two triangles over four corners, so a particle takes four vertices and six indices.
constexpr DWORD kVerticesPerQuad = 4;
constexpr DWORD kIndicesPerQuad = 6;
// Steps noted before the particles are stepped through them in any case:
// an emitter never drawn keeps no longer a list. A live particle goes
// through the steps of its own life only.
constexpr std::size_t kMaxNotedSteps = 1024;
// Particles stepped together, effector by effector, by a step taken at once:
// their records stay in the processor's nearest cache meanwhile.
constexpr std::size_t kStepBlock = 32;
// The birth time a dead slot shows in the list of birth times.
constexpr float kDeadSlot = std::numeric_limits<float>::infinity();

// Reads the first three entries of a row; in this layout row 3 is the position and rows 0 to 2 are
// the axes.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) { return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]); }

// Only the first three columns are written; the fourth column of the row keeps its value.
void SetRow(D3DXMATRIX& m, int row, const D3DXVECTOR3& v)
{
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

// A random value in [-v, v).
float Vary(float v) { return CDX9KelUtils::GetRandomFloat(-v, v); }

// The start colour of one channel: the parameter, or |parameter + variation|.
float VaryChannel(float value, float variation)
{
    // With no variation the parameter passes through unchanged, even if negative. With variation
    // the result is never negative but may exceed 1, and PSPackColor clamps it later: value 0.1
    // and variation 0.3 with a draw of -0.35 gives |-0.25| = 0.25.
    return variation != 0.0f ? std::fabs(value + Vary(variation)) : value;
}

} // namespace

BYTE PSColorByte(float x)
{
    if (!(x > 0.0f)) return 0;
    if (x >= 1.0f) return 255;
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 0.999 gives 255.245, truncated
    // to 255.
    return static_cast<BYTE>(x * 255.0f + 0.5f);
}

// Alpha goes in the top byte, then red, green and blue, so opaque red (1, 0, 0, 1) packs to
// 0xFFFF0000.
DWORD PSPackColor(const D3DXCOLOR& c)
{
    return (static_cast<DWORD>(PSColorByte(c.a)) << 24) | (static_cast<DWORD>(PSColorByte(c.r)) << 16) |
           (static_cast<DWORD>(PSColorByte(c.g)) << 8) | static_cast<DWORD>(PSColorByte(c.b));
}

PSParticle::PSParticle()
{
    D3DXMatrixIdentity(&mLocal);
    D3DXMatrixIdentity(&mWorld);
}

CDX9KelBasePSEmitter::CDX9KelBasePSEmitter()
{
    // m_mNotedWorld is overwritten by every noted step before Settle reads it.
    D3DXMatrixIdentity(&m_mWorld);
    D3DXMatrixIdentity(&m_mNotedWorld);
}

CDX9KelBasePSEmitter::~CDX9KelBasePSEmitter()
{
    // Effectors normally went with Release; those of an emitter that was
    // never initialised go here.
    for (CDX9KelBasePSEffector* e : m_vEffectors) delete e;
}

// m_bInitialised is set only once both buffers and the pool exist; until then Update and Render
// return at once.
bool CDX9KelBasePSEmitter::Init(IDirect3DDevice9* pDevice)
{
    if (!pDevice) return false;
    if (m_dwMaxParticles < 1 || m_dwMaxParticles > KEL_PS_MAX_PARTICLES) return false;
    if (!CreateVertexBuffer(pDevice)) return false;
    if (!CreateIndexBuffer(pDevice)) return false;
    InitParticles();
    m_bInitialised = true;
    return true;
}

bool CDX9KelBasePSEmitter::CreateVertexBuffer(IDirect3DDevice9* pDevice)
{
    if (m_pVB || !pDevice) return false;
    if (m_dwMaxParticles < 1 || m_dwMaxParticles > KEL_PS_MAX_PARTICLES) return false;
    // For 340 particles this is 1360 vertices of 24 bytes, 32640 bytes; at the cap of 1024 it is
    // 98304 bytes.
    m_dwVertexCount = m_dwMaxParticles * kVerticesPerQuad;
    const UINT bytes = static_cast<UINT>(m_dwVertexCount * sizeof(PSVertex));
    // Dynamic and in the default pool because it is refilled with a discard lock on each drawn
    // step; this is also why OnLost releases it.
    if (FAILED(pDevice->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, KEL_PS_FVF, D3DPOOL_DEFAULT,
                                           &m_pVB, nullptr)) ||
        !m_pVB) {
        // The pointer is cleared so later checks see no buffer.
        m_pVB = nullptr;
        g_Log.Write(3, "CDX9KelBasePSEmitter::CreateVertexBuffer : CreateVertexBuffer failed \n");
        return false;
    }
    return true;
}

bool CDX9KelBasePSEmitter::CreateIndexBuffer(IDirect3DDevice9* pDevice)
{
    if (m_pIB || !pDevice) return false;
    if (m_dwMaxParticles < 1 || m_dwMaxParticles > KEL_PS_MAX_PARTICLES) return false;
    m_dwIndexCount = m_dwMaxParticles * kIndicesPerQuad;
    const UINT bytes = static_cast<UINT>(m_dwIndexCount * sizeof(DWORD));
    // The managed pool keeps the index buffer across a lost device, so OnLost leaves it alone and
    // Restore does not rebuild it.
    if (FAILED(pDevice->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &m_pIB, nullptr)) || !m_pIB) {
        m_pIB = nullptr;
        g_Log.Write(3, "CDX9KelBasePSEmitter::CreateIndexBuffer : CreateIndexBuffer failed \n");
        return false;
    }
    std::vector<DWORD> indices(m_dwIndexCount);
    // Quad k uses vertices 4k to 4k+3 as triangles (0,1,2) and (2,1,3), which share the 1-2 edge
    // and wind the same way; for k = 2 the indices are 8, 9, 10, 10, 9, 11.
    for (DWORD k = 0; k < m_dwMaxParticles; ++k) {
        DWORD* q = &indices[k * kIndicesPerQuad];
        q[0] = 4 * k;
        q[1] = 4 * k + 1;
        q[2] = 4 * k + 2;
        q[3] = 4 * k + 2;
        q[4] = 4 * k + 1;
        q[5] = 4 * k + 3;
    }
    void* data = nullptr;
    if (FAILED(m_pIB->Lock(0, 0, &data, 0)) || !data) {
        g_Log.Write(3, "CDX9KelBasePSEmitter::CreateIndexBuffer : memcpy_s \n");
        return false;
    }
    // Locking with offset and size 0 maps the whole buffer, so the full table of bytes fits.
    std::memcpy(data, indices.data(), bytes);
    m_pIB->Unlock();
    return true;
}

void CDX9KelBasePSEmitter::InitParticles()
{
    m_vParticles.assign(m_dwMaxParticles, PSParticle());
    m_vFreeList.resize(m_dwMaxParticles);
    // The list is filled in descending order so that pop_back hands out slot 0 first: with three
    // slots it holds 2, 1, 0, and births take 0, then 1.
    for (DWORD i = 0; i < m_dwMaxParticles; ++i) m_vFreeList[i] = m_dwMaxParticles - 1 - i;
    m_vVertices.assign(static_cast<std::size_t>(m_dwMaxParticles) * kVerticesPerQuad, PSVertex{});
    m_dwLiveCount = 0;
    m_vNotedSteps.clear();
    // No steps are owed after this point, so the first-step marker matches the step count that new
    // births record in dwPendingStep.
    m_dwFirstStep = m_dwStepCount;
    SyncSlotBirths();
}

void CDX9KelBasePSEmitter::Release()
{
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    // The effectors are deleted and the vector emptied, so the destructor loop finds nothing to
    // delete a second time.
    for (CDX9KelBasePSEffector*& e : m_vEffectors) {
        delete e;
        e = nullptr;
    }
    m_vEffectors.clear();
    m_bInitialised = false;
    // Each emitter, a copy or the prototype read from the file, holds one
    // reference on its texture and effect.
    if (m_pResManager) {
        // Without a resource manager the texture and effect pointers stay set.
        if (m_Params.pTexture) m_pResManager->ReleaseResource(m_Params.pTexture);
        if (m_Params.pEffect) m_pResManager->ReleaseResource(m_Params.pEffect);
        m_Params.pTexture = nullptr;
        m_Params.pEffect = nullptr;
    }
}

// Only the vertex buffer lives in the default pool; the managed index buffer survives device loss.
void CDX9KelBasePSEmitter::OnLost() { SafeReleaseCom(m_pVB); }

void CDX9KelBasePSEmitter::Restore(IDirect3DDevice9* pDevice)
{
    // A failure leaves no buffer; Render then draws nothing.
    CreateVertexBuffer(pDevice);
}

bool CDX9KelBasePSEmitter::AddEffector(CDX9KelBasePSEffector* pEffector)
{
    // A refused effector is rejected before Settle runs, so a failed add leaves the noted steps
    // untouched.
    if (!pEffector) return false;
    for (const CDX9KelBasePSEffector* e : m_vEffectors)
        if (e && e->m_strName == pEffector->m_strName) return false;
    // The noted steps were the old effectors' steps.
    Settle();
    // The new effector takes part only in steps after this one.
    m_vEffectors.push_back(pEffector);
    return true;
}

bool CDX9KelBasePSEmitter::SetFrames(int n, int w, int h)
{
    if (!m_Params.pTexture || n < 1 || w < 1 || h < 1) return false;
    const DWORD W = m_Params.pTexture->m_dwWidth;
    const DWORD H = m_Params.pTexture->m_dwHeight;
    if (static_cast<DWORD>(w) > W || static_cast<DWORD>(h) > H) return false;
    // A 256x128 texture with 64x64 frames gives 4 columns, 2 rows and 8 cells, so n may be at most
    // 8.
    const DWORD columns = W / static_cast<DWORD>(w);
    const DWORD rows = H / static_cast<DWORD>(h);
    // The product is taken in 64 bits so a large cell count cannot wrap before it is compared with
    // n.
    const unsigned long long cells = static_cast<unsigned long long>(columns) * rows;
    if (static_cast<unsigned long long>(n) > cells) return false;
    m_Params.dwFramesCount = static_cast<DWORD>(n);
    m_Params.dwFrameWidth = static_cast<DWORD>(w);
    m_Params.dwFrameHeight = static_cast<DWORD>(h);
    m_Params.dwFrameColumns = columns;
    m_Params.dwFrameRows = rows;
    const float cw = 1.0f / static_cast<float>(columns);
    const float rh = 1.0f / static_cast<float>(rows);
    m_Params.FirstFrame = PSFrameRect{0.0f, 0.0f, cw, rh};
    m_Params.vFrames.clear();
    m_Params.vFrames.reserve(static_cast<std::size_t>(cells));
    for (unsigned long long i = 0; i < cells; ++i) {
        // Cells run row by row. In the 4x2 example cw = 0.25 and rh = 0.5, so cell 5 gives c = 1/4
        // and r = 1/2, a rectangle of {0.25, 0.5, 0.5, 1.0}.
        const float c = static_cast<float>(i % columns) / static_cast<float>(columns);
        const float r = static_cast<float>(i / columns) / static_cast<float>(rows);
        m_Params.vFrames.push_back(PSFrameRect{c, r, c + cw, r + rh});
    }
    return true;
}

void CDX9KelBasePSEmitter::ResetParticles()
{
    // Unlike InitParticles, this keeps the records and buffers and only marks every slot dead.
    for (PSParticle& p : m_vParticles) p.bAlive = false;
    m_vFreeList.resize(m_vParticles.size());
    const DWORD n = static_cast<DWORD>(m_vParticles.size());
    for (DWORD i = 0; i < n; ++i) m_vFreeList[i] = n - 1 - i;
    // The -1 values mark clocks not yet started, so the next Update restarts the emitter life,
    // emits at once and counts the first step as a release tick.
    m_fEmitterStartTime = -1.0f;
    m_fLastCreationTime = -1.0f;
    m_fLastReleaseTime = -1.0f;
    m_dwLiveCount = 0;
    m_vNotedSteps.clear();
    m_dwFirstStep = m_dwStepCount;
    SyncSlotBirths();
}

void CDX9KelBasePSEmitter::UpdateEmitterLife(float t)
{
    // The first call starts the life clock. A life of 0 or less never runs out.
    if (m_fEmitterStartTime == -1.0f) {
        m_fEmitterStartTime = t;
    } else if (m_fEmitterLife > 0.0f && t - m_fEmitterStartTime > m_fEmitterLife) {
        m_bEnabled = false;
        m_fEmitterStartTime = -1.0f;
    }
}

bool CDX9KelBasePSEmitter::SetStartVelocityVariation(float v)
{
    // Limiting the variation to the base speed keeps every start speed at or above zero. The
    // negated test also rejects NaN.
    if (!(v >= 0.0f && v <= m_fStartVelocity)) return false;
    m_fStartVelocityVariation = v;
    m_bVariation = true;
    return true;
}

namespace {

bool SetDeflection(float a, float& bound, bool& flag)
{
    // The negated test rejects NaN. An accepted bound turns deflection on, even when it is 0, and
    // a minimum is never checked against its maximum.
    if (!(std::fabs(a) <= KEL_PS_MAX_DEFLECTION)) return false;
    bound = a;
    flag = true;
    return true;
}

} // namespace

bool CDX9KelBasePSEmitter::SetStartDeflectionMinXoY(float a) { return SetDeflection(a, m_fMinXoY, m_bDeflection); }
bool CDX9KelBasePSEmitter::SetStartDeflectionMaxXoY(float a) { return SetDeflection(a, m_fMaxXoY, m_bDeflection); }
bool CDX9KelBasePSEmitter::SetStartDeflectionMinXoZ(float a) { return SetDeflection(a, m_fMinXoZ, m_bDeflection); }
bool CDX9KelBasePSEmitter::SetStartDeflectionMaxXoZ(float a) { return SetDeflection(a, m_fMaxXoZ, m_bDeflection); }
bool CDX9KelBasePSEmitter::SetStartDeflectionMinZoY(float a) { return SetDeflection(a, m_fMinZoY, m_bDeflection); }
bool CDX9KelBasePSEmitter::SetStartDeflectionMaxZoY(float a) { return SetDeflection(a, m_fMaxZoY, m_bDeflection); }

void CDX9KelBasePSEmitter::EmitParticles(float t)
{
    if (m_fLastCreationTime == -1.0f) {
        m_fLastCreationTime = t;
    } else {
        // The clock jumps to the actual call time rather than to the due time: with an interval of
        // 0.1 and a last tick at 1.0, a call at 1.05 does nothing, and one at 1.12 emits and moves
        // the clock to 1.12.
        if (t < m_fLastCreationTime + m_fCreationInterval) return;
        m_fLastCreationTime = t;
    }
    // Births stop when the pool is full; the rest of the batch is dropped, not deferred.
    for (DWORD i = 0; i < m_dwParticlesToCreation && !m_vFreeList.empty(); ++i) {
        const DWORD slot = m_vFreeList.back();
        m_vFreeList.pop_back();
        ++m_dwLiveCount;
        PSParticle& p = m_vParticles[slot];
        p.bAlive = true;
        BirthParticle(p, t);
        // The mirror is what releases on a noted step read, so it must see the new birth.
        if (slot < m_vSlotBirths.size()) m_vSlotBirths[slot] = p.fBirthTime;
    }
}

void CDX9KelBasePSEmitter::SyncSlotBirths()
{
    // Run after anything that moves records between slots or kills them in bulk.
    m_vSlotBirths.resize(m_vParticles.size());
    for (std::size_t i = 0; i < m_vParticles.size(); ++i)
        m_vSlotBirths[i] = m_vParticles[i].bAlive ? m_vParticles[i].fBirthTime : kDeadSlot;
}

void CDX9KelBasePSEmitter::BirthParticle(PSParticle& p, float t)
{
    // Direction, turned by the random deflection in an order that keeps the
    // turns meaningful for the main axis of the start direction.
    D3DXVECTOR3 d = m_vStartDirection;
    if (m_bDeflection) {
        const float aXoZ = CDX9KelUtils::GetRandomFloat(m_fMinXoZ, m_fMaxXoZ);
        const float aXoY = CDX9KelUtils::GetRandomFloat(m_fMinXoY, m_fMaxXoY);
        const float aZoY = CDX9KelUtils::GetRandomFloat(m_fMinZoY, m_fMaxZoY);
        // The branch follows the dominant axis of the start direction, and only positive
        // components are tested: a direction along -x takes the last branch.
        if (d.x > 0.9f) {
            RotateVec3AroundZ(&d, aXoY);
            RotateVec3AroundY(&d, aXoZ);
            RotateVec3AroundX(&d, aZoY);
        } else if (d.y > 0.9f) {
            RotateVec3AroundZ(&d, aXoY);
            RotateVec3AroundX(&d, aZoY);
            RotateVec3AroundY(&d, aXoZ);
        } else {
            RotateVec3AroundX(&d, aZoY);
            RotateVec3AroundY(&d, aXoZ);
            RotateVec3AroundZ(&d, aXoY);
        }
    }
    if (m_Params.bParentInfluenceToStartDir)
        D3DXVec3TransformNormal(&p.vDirection, &d, &m_mWorld);
    else
        p.vDirection = d;

    p.fStartSpeed = m_fStartVelocity;
    if (m_bVariation) p.fStartSpeed += Vary(m_fStartVelocityVariation);
    // The direction is not normalised here, so the speed scales with the length of
    // m_vStartDirection.
    p.vVelocity = p.fStartSpeed * p.vDirection;

    PlaceParticle(p);

    if (m_Params.fHalfHeightVariation >= 0.0f) {
        p.fStartHalfWidth = m_Params.fHalfWidth;
        if (m_Params.fHalfWidthVariation != 0.0f) p.fStartHalfWidth += Vary(m_Params.fHalfWidthVariation);
        p.fStartHalfHeight = m_Params.fHalfHeight;
        if (m_Params.fHalfHeightVariation != 0.0f) p.fStartHalfHeight += Vary(m_Params.fHalfHeightVariation);
    } else {
        const float r = Vary(m_Params.fHalfWidthVariation);
        p.fStartHalfWidth = m_Params.fHalfWidth + r;
        p.fStartHalfHeight = m_Params.fHalfHeight + r;
    }
    p.fHalfWidth = p.fStartHalfWidth;
    p.fHalfHeight = p.fStartHalfHeight;

    p.StartColor.a = VaryChannel(m_Params.Color.a, m_Params.ColorVariation.a);
    p.StartColor.r = VaryChannel(m_Params.Color.r, m_Params.ColorVariation.r);
    p.StartColor.g = VaryChannel(m_Params.Color.g, m_Params.ColorVariation.g);
    p.StartColor.b = VaryChannel(m_Params.Color.b, m_Params.ColorVariation.b);
    p.Color = p.StartColor;

    p.dwFrame = 0;
    p.Rect = m_Params.FirstFrame;
    p.fBirthTime = t;
    p.bLookDue = false;
    // The birth is stamped with the step that is about to be taken or noted, so the particle goes
    // through the step of its birth on both paths. With m_dwFirstStep 5 and m_dwStepCount 7, this
    // step becomes noted entry 2, and Settle starts the particle there (7 - 5).
    p.dwPendingStep = m_dwStepCount;
}

void CDX9KelBasePSEmitter::Update(float t, float dt, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pLook,
                                  const D3DXVECTOR3* pUp, const D3DXMATRIX* pView)
{
    // Cleared so that the next Render refills the vertices once for this step.
    m_bFilled = false;
    if (!m_bInitialised) return;
    UpdateEmitterLife(t);
    // A disabled emitter keeps its noted steps owed until it is drawn or settled again.
    if (!m_bEnabled) return;
    if (m_bBirth) EmitParticles(t);

    // The camera of this step: the quads turn towards it and the distance
    // sort measures from it when the vertices are filled for drawing.
    m_bCameraEye = pEye != nullptr;
    if (pEye) m_vCameraEye = *pEye;
    m_bCameraAxes = pLook && pUp;
    if (m_bCameraAxes) {
        m_vCameraLook = *pLook;
        m_vCameraUp = *pUp;
    }
    m_bFacingDue = true;

    // The effectors and the motion advance by s, while t stays the clock: an animation speed of 2
    // and dt 0.016 give s = 0.032.
    const float s = m_Params.fAnimationSpeed * dt;
    m_dwReleased = 0;
    // The release clock moves only when something is actually released, so once the interval has
    // passed every step counts as a tick until a release happens.
    const bool releaseTick = m_fLastReleaseTime == -1.0f || !(t < m_fLastReleaseTime + m_fReleaseInterval);
    if (m_fLastReleaseTime == -1.0f) m_fLastReleaseTime = t;

    // The look is left to the drawing when every effector that changes it
    // can be worked out from the time of the last step alone; the whole step
    // is only noted when besides every effector steps each particle alone.
    bool lookAtDrawing = true;
    bool alone = true;
    for (const CDX9KelBasePSEffector* e : m_vEffectors) {
        if (!e) continue;
        if (e->ChangesOnlyLook() && !e->ChangesOnlyLookFromAge()) lookAtDrawing = false;
        if (!e->SteppedAlone()) alone = false;
    }
    // When the list is full the step is taken at once, after Settle has emptied the list.
    const bool noted = lookAtDrawing && alone && m_vNotedSteps.size() < kMaxNotedSteps;
    // A step taken at once comes after the noted ones.
    if (!noted) Settle();

    const DWORD n = std::min<DWORD>(m_dwMaxParticles, static_cast<DWORD>(m_vParticles.size()));
    // Free slots are handed out lowest first, so the live particles sit at
    // the front: the walk stops once it has met all of them. The releases
    // depend only on the birth times and the step's release budget, so a
    // particle is released or stepped as the walk meets it, in slot order.
    // A noted step walks the particles only at a release tick.
    if (noted) {
        if (releaseTick) {
            // The walk over the compact birth times: a noted step touches no
            // particle record but those it releases.
            if (m_vSlotBirths.size() != m_vParticles.size()) SyncSlotBirths();
            const float* births = m_vSlotBirths.data();
            // Counts the live particles not yet met, so the walk ends at the last live slot.
            DWORD pending = m_dwLiveCount;
            for (DWORD i = 0; i < n && pending > 0; ++i) {
                const float b = births[i];
                if (b == kDeadSlot) continue;
                --pending;
                // With a budget of 2 and five expired particles, the two lowest slots are released
                // now and the others wait for later ticks.
                if (t - b > m_Params.fLife && m_dwReleased < m_dwParticlesToRelease) {
                    m_vParticles[i].bAlive = false;
                    --m_dwLiveCount;
                    ++m_dwReleased;
                    m_vFreeList.push_back(i);
                    m_vSlotBirths[i] = kDeadSlot;
                }
            }
        }
        if (m_dwReleased > 0) m_fLastReleaseTime = t;
        m_vNotedSteps.push_back(PSStep{t, s});
        ++m_dwStepCount;
        // Settle composes the particles with the emitter's place at the last noted step, not with
        // its place at drawing time.
        m_mNotedWorld = m_mWorld;
        return;
    }

    // The particles that stay are stepped a block at a time: effector by
    // effector over the block, then the motion. Each particle meets the
    // effectors in their order and each effector meets the particles in slot
    // order, as one pass per particle would have it, while the records of a
    // block stay in the processor's nearest cache for all its passes.
    const DWORD step = m_dwStepCount + 1;
    PSParticle* particles = m_vParticles.data();
    DWORD block[kStepBlock];
    std::size_t count = 0;
    const auto stepBlock = [&] {
        for (CDX9KelBasePSEffector* e : m_vEffectors) {
            // Look-only effectors are skipped when the look is left to drawing; ApplyLook runs
            // them from fLookTime.
            if (!e || (lookAtDrawing && e->ChangesOnlyLook())) continue;
            e->ApplyAll(particles, block, count, &m_Params, t, s);
        }
        for (std::size_t k = 0; k < count; ++k) {
            PSParticle& p = particles[block[k]];
            // With parent influence the particle moves in emitter space and its world matrix is
            // rebuilt from the current emitter matrix; otherwise it moves in world space directly.
            D3DXMATRIX& placed = m_Params.bParentInfluence ? p.mLocal : p.mWorld;
            placed._41 += p.vVelocity.x * s;
            placed._42 += p.vVelocity.y * s;
            placed._43 += p.vVelocity.z * s;
            if (m_Params.bParentInfluence) D3DXMatrixMultiply(&p.mWorld, &p.mLocal, &m_mWorld);
            p.bLookDue = lookAtDrawing;
            p.fLookTime = t;
            p.dwPendingStep = step;
        }
        count = 0;
    };
    DWORD pending = m_dwLiveCount;
    for (DWORD i = 0; i < n && pending > 0; ++i) {
        PSParticle& p = particles[i];
        if (!p.bAlive) continue;
        --pending;
        if (releaseTick && t - p.fBirthTime > m_Params.fLife && m_dwReleased < m_dwParticlesToRelease) {
            p.bAlive = false;
            --m_dwLiveCount;
            ++m_dwReleased;
            m_vFreeList.push_back(i);
            if (i < m_vSlotBirths.size()) m_vSlotBirths[i] = kDeadSlot;
            continue;
        }
        block[count++] = i;
        if (count == kStepBlock) stepBlock();
    }
    if (count > 0) stepBlock();
    if (m_dwReleased > 0) m_fLastReleaseTime = t;
    m_dwStepCount = step;
    // Settle ran before this path, so the noted list is empty and the next noted step will be
    // entry 0 of this new first step.
    m_dwFirstStep = step;
}

void CDX9KelBasePSEmitter::Settle()
{
    if (m_vNotedSteps.empty()) return;
    const bool parent = m_Params.bParentInfluence;
    const DWORD last = m_dwStepCount;
    for (PSParticle& p : m_vParticles) {
        // A particle born after the last noted step, or already stepped, owes nothing.
        if (!p.bAlive || p.dwPendingStep >= last) continue;
        // Entry k is step m_dwFirstStep + k, so a particle pending at step 7 with first step 5
        // starts at entry 2; particles pending before the first step start at 0.
        const DWORD from = p.dwPendingStep > m_dwFirstStep ? p.dwPendingStep - m_dwFirstStep : 0;
        for (std::size_t k = from; k < m_vNotedSteps.size(); ++k) {
            const PSStep& step = m_vNotedSteps[k];
            for (CDX9KelBasePSEffector* e : m_vEffectors)
                if (e && !e->ChangesOnlyLook()) e->Apply(&p, &m_Params, step.t, step.s);
            D3DXMATRIX& placed = parent ? p.mLocal : p.mWorld;
            placed._41 += p.vVelocity.x * step.s;
            placed._42 += p.vVelocity.y * step.s;
            placed._43 += p.vVelocity.z * step.s;
        }
        // Each step placed the particle anew under the emitter; the last one stands.
        if (parent) D3DXMatrixMultiply(&p.mWorld, &p.mLocal, &m_mNotedWorld);
        p.bLookDue = true;
        p.fLookTime = m_vNotedSteps.back().t;
        p.dwPendingStep = last;
    }
    m_vNotedSteps.clear();
    m_dwFirstStep = last;
}

// The flag is cleared on every particle, dead ones included, so a stale flag never fires on a
// later birth in that slot.
void CDX9KelBasePSEmitter::ApplyLook()
{
    bool any = false;
    for (const CDX9KelBasePSEffector* e : m_vEffectors)
        if (e && e->ChangesOnlyLook()) any = true;
    for (PSParticle& p : m_vParticles) {
        if (!p.bLookDue) continue;
        p.bLookDue = false;
        if (!any || !p.bAlive) continue;
        for (CDX9KelBasePSEffector* e : m_vEffectors)
            if (e && e->ChangesOnlyLook()) e->Apply(&p, &m_Params, p.fLookTime, 0.0f);
    }
}

void CDX9KelBasePSEmitter::FaceCamera()
{
    // Once per step, whatever the number of passes that draw it.
    if (!m_bFacingDue) return;
    m_bFacingDue = false;
    // Facing needs both camera axes and measuring needs the eye; with neither, the pass is
    // skipped.
    const bool facing = m_Params.bCameraInfluence && m_bCameraAxes;
    const bool measure = m_bCameraDistanceSort && m_bCameraEye;
    if (!facing && !measure) return;
    const D3DXVECTOR3 yAxis(0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 toCamera = -m_vCameraLook;
    for (PSParticle& p : m_vParticles) {
        if (!p.bAlive) continue;
        if (facing) {
            switch (m_Params.iCameraInfluenceType) {
            case 0: {
                // Row 1 is the quad's normal, since FillVertices spans the quad with rows 0 and 2.
                // This mode turns that row towards the camera about the particle's own position,
                // and skips turns under 0.01 either way.
                const D3DXVECTOR3 up = Row(p.mWorld, 1);
                const float a = GetAngleBetweenVectors(&toCamera, &up);
                if (a >= 0.01f || a <= -0.01f) {
                    D3DXVECTOR3 axis;
                    D3DXVec3Cross(&axis, &toCamera, &up);
                    const D3DXVECTOR3 pivot = Row(p.mWorld, 3);
                    RotateMatrixAroundAxis(&p.mWorld, &pivot, &axis, -a);
                }
                break;
            }
            case 1: {
                D3DXVECTOR3 right;
                // Sets the rows outright from the camera axes, unnormalised: the normal faces the
                // camera and the third row is world Y.
                D3DXVec3Cross(&right, &m_vCameraUp, &m_vCameraLook);
                SetRow(p.mWorld, 0, right);
                SetRow(p.mWorld, 1, toCamera);
                SetRow(p.mWorld, 2, yAxis);
                break;
            }
            case 2: {
                D3DXVECTOR3 right, third;
                D3DXVec3Cross(&right, &m_vCameraUp, &m_vCameraLook);
                // Keeps world Y as the normal and rebuilds the other two rows around it. It then
                // tilts the matrix about its own right axis by the angle GetSignedAngle gives for
                // Y and the look, when that angle is 0.01 or more either way.
                D3DXVec3Normalize(&right, &right);
                D3DXVec3Cross(&third, &yAxis, &right);
                D3DXVec3Normalize(&third, &third);
                SetRow(p.mWorld, 0, right);
                SetRow(p.mWorld, 1, yAxis);
                SetRow(p.mWorld, 2, third);
                const float a = GetSignedAngle(&yAxis, &m_vCameraLook, &yAxis);
                if (a >= 0.01f || a <= -0.01f) RotateMatrixLocalX(&p.mWorld, -a);
                break;
            }
            default:
                break;
            }
        }
        if (measure) {
            p.fCameraDistance = GetSquaredDistanceToMatrix(&m_vCameraEye, &p.mWorld);
            // The sort needs an order among all distances.
            if (std::isnan(p.fCameraDistance)) p.fCameraDistance = 0.0f;
        }
    }
}

// The order matters. Settle fixes the positions and the last step time, ApplyLook uses that time,
// and FaceCamera needs the final positions before the sort reads the distances.
void CDX9KelBasePSEmitter::FillVertices()
{
    Settle();
    ApplyLook();
    FaceCamera();
    if (m_bCameraDistanceSort) {
        std::sort(m_vParticles.begin(), m_vParticles.end(), [](const PSParticle& a, const PSParticle& b) {
            // Live records come before dead ones, and the farthest live ones come first, for
            // back-to-front drawing; dead records compare equal.
            if (a.bAlive != b.bAlive) return a.bAlive;
            return a.bAlive && a.fCameraDistance > b.fCameraDistance;
        });
        // The sort moved records between slots, so the free list and birth mirror are rebuilt. The
        // free list then holds the dead slots in ascending order, so births take the highest free
        // slot first.
        m_vFreeList.clear();
        SyncSlotBirths();
    }
    std::size_t v = 0;
    const DWORD n = static_cast<DWORD>(m_vParticles.size());
    for (DWORD i = 0; i < n; ++i) {
        const PSParticle& p = m_vParticles[i];
        if (!p.bAlive) {
            if (m_bCameraDistanceSort) m_vFreeList.push_back(i);
            continue;
        }
        // Live quads are written one after another whatever their slot, so the first m_dwLiveCount
        // quads are the live ones that Render draws.
        if (v + kVerticesPerQuad > m_vVertices.size()) break;
        const D3DXVECTOR3 c = Row(p.mWorld, 3);
        const D3DXVECTOR3 r = p.fHalfWidth * Row(p.mWorld, 0);
        const D3DXVECTOR3 l = p.fHalfHeight * Row(p.mWorld, 2);
        const D3DXVECTOR3 corners[4] = {c + r + l, c + r - l, c - r + l, c - r - l};
        // Corners on the +r side take u1 and those on the -l side take v1. A particle at the
        // origin with half sizes 1 and 2 along x and z gets a first corner at (1, 0, 2) with (u1,
        // v0).
        const float us[4] = {p.Rect.u1, p.Rect.u1, p.Rect.u0, p.Rect.u0};
        const float vs[4] = {p.Rect.v0, p.Rect.v1, p.Rect.v0, p.Rect.v1};
        const DWORD color = PSPackColor(p.Color);
        for (int k = 0; k < 4; ++k)
            m_vVertices[v++] = PSVertex{corners[k].x, corners[k].y, corners[k].z, color, us[k], vs[k]};
    }
}

bool CDX9KelBasePSEmitter::VertexesInBuffer()
{
    if (!m_pVB) return false;
    void* data = nullptr;
    // The discard lock hands out fresh memory, so the previous frame's draw is not stalled.
    if (FAILED(m_pVB->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data) return false;
    // The whole array is copied, stale quads past the live count included; the draw reads only the
    // front.
    const std::size_t bytes = std::min<std::size_t>(m_vVertices.size(), m_dwVertexCount) * sizeof(PSVertex);
    if (bytes == 0) {
        m_pVB->Unlock();
        g_Log.Write(3, "CDX9KelBasePSEmitter::VertexesInBuffer : memcpy_s \n");
        return false;
    }
    std::memcpy(data, m_vVertices.data(), bytes);
    m_pVB->Unlock();
    return true;
}

void CDX9KelBasePSEmitter::Render(IDirect3DDevice9* pDevice, float fValue, bool bSetTexture, int iValue)
{
    if (!m_bEnabled || !pDevice || !m_bInitialised) return;
    // Several passes of one step reuse one fill. If the copy fails, m_bFilled stays false and the
    // next Render tries again.
    if (!m_bFilled) {
        FillVertices();
        if (!VertexesInBuffer()) return;
    }
    pDevice->SetRenderState(D3DRS_SRCBLEND, m_dwSrcBlend);
    pDevice->SetRenderState(D3DRS_DESTBLEND, m_dwDestBlend);
    // An alpha reference of 0 leaves whatever reference was set before.
    if (m_dwAlphaRef != 0) pDevice->SetRenderState(D3DRS_ALPHAREF, m_dwAlphaRef);
    pDevice->SetFVF(KEL_PS_FVF);
    pDevice->SetStreamSource(0, m_pVB, 0, sizeof(PSVertex));
    pDevice->SetIndices(m_pIB);
    if (!m_Params.pEffect) {
        // The quads are in world space, whatever world transform was left
        // by what was drawn before.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        pDevice->SetTransform(D3DTS_WORLD, &identity);
        if (bSetTexture && m_Params.pTexture) pDevice->SetTexture(0, m_Params.pTexture->m_pTexture);
        // Two triangles per live quad: 10 live particles draw 20 triangles from 60 indices.
        if (m_dwLiveCount > 0)
            pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_dwVertexCount, 0, m_dwLiveCount * 2);
    }
    m_bFilled = true;
}

} // namespace Vorna3D
