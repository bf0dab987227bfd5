/*
 * Builds, copies and runs the manager's particle systems. CreateParticleSystem makes an empty
 * system and registers it as a resource. LoadParticlesSystem keeps one prototype per name and
 * hands out clones of it, rebuilding each point and box emitter and its effectors through
 * CopyBaseEmitter and the effector factories. Process advances every registered system on a
 * millisecond clock and skips the slots marked in m_vAsleep, a per-slot vector kept beside
 * m_vResources that Wake clears. Init must come first, because Process does nothing without a
 * camera manager.
 */
#include "engine3/world/particles/CDX9KelParticlesSystemsManager.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/render/CDX9KelBaseCameraManager.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"
#include "platform/os/Clock.h"

namespace Vorna3D {

namespace {

// True for null as well as for a zero-length string, so callers need not test both.
bool IsEmpty(const char* s) { return !s || !*s; }

// Each effector factory logs under its own name.
void LogFactory(const char* factory, const char* ending)
{
    // Joins the factory name and a fixed ending into one message:
    // "CreateEffectorCommonSpinForEmitter" with kNoName logs
    // "CDX9KelParticlesSystemsManager::CreateEffectorCommonSpinForEmitter() : not name".
    g_Log.Write(3, "CDX9KelParticlesSystemsManager::%s%s", factory, ending);
}

// Each ending begins with "()" so that the factory name reads as a call in the log.
constexpr const char* kNullEmitter = "() : pEmitter == NULL \n";
constexpr const char* kNoName = "() : not name\n";
constexpr const char* kAddFailed = "() : AddEffector failed\n";

// Shared body of the effector factories. A null emitter, an empty name or a refused AddEffector
// gives null and is logged under the factory's name. A refused effector is deleted here, so a
// failed call leaves nothing behind.
template <class T>
T* CreateEffector(CDX9KelBasePSEmitter* pEmitter, const char* szName, const char* factory)
{
    if (!pEmitter) {
        LogFactory(factory, kNullEmitter);
        return nullptr;
    }
    if (IsEmpty(szName)) {
        LogFactory(factory, kNoName);
        return nullptr;
    }
    T* e = new T();
    e->m_strName = szName;
    if (!pEmitter->AddEffector(e)) {
        LogFactory(factory, kAddFailed);
        delete e;
        return nullptr;
    }
    return e;
}

} // namespace

// Releasing here means the systems and the prototype list go when the manager does.
CDX9KelParticlesSystemsManager::~CDX9KelParticlesSystemsManager() { ReleaseAll(); }

bool CDX9KelParticlesSystemsManager::Init(IDirect3DDevice9* pDevice, CDX9KelBaseCameraManager* pCameraManager)
{
    // Both pointers are checked before either is stored, so a refused call changes nothing.
    if (!pDevice || !pCameraManager) return false;
    m_pD3DDevice = pDevice;
    m_pCameraManager = pCameraManager;
    CDX9KelBaseResourceManager::Init(0, 100);
    return true;
}

void CDX9KelParticlesSystemsManager::ReleaseAll()
{
    // The base release runs first. The sleep marks are then dropped so that a later system in a
    // reused slot does not start asleep, and Process regrows them with zeros.
    CDX9KelBaseResourceManager::ReleaseAll();
    m_vPrototypes.clear();
    m_vAsleep.clear();
}

void CDX9KelParticlesSystemsManager::SetTimeScale(float fScale)
{
    // Written as !(>= 0) so that NaN is refused as well, which a plain fScale < 0 test would let
    // through.
    if (!(fScale >= 0.0f)) return;
    m_fTimeScale = fScale;
    // Paused follows from the scale, so any later non-zero scale resumes. For example, 0.5 runs at
    // half speed and 0 pauses.
    m_bPaused = fScale == 0.0f;
}

void CDX9KelParticlesSystemsManager::Process()
{
    if (!m_bActive || !m_pCameraManager) return;
    const DWORD now = timeGetTime();
    // A long gap (a stall, the program paused) starts afresh rather than
    // making one long step.
    if (now - m_dwLastTick > KEL_PS_MAX_TICK_GAP) m_dwLastTick = 0;
    // Unsigned subtraction stays correct across timeGetTime wraparound. A zero last tick (the
    // first call, or after a long gap) gives a step of 0. Otherwise 33 ms at scale 2 gives 33 *
    // 0.001 * 2 = 0.066 s.
    float dt = m_dwLastTick != 0 ? static_cast<float>(now - m_dwLastTick) * 0.001f * m_fTimeScale : 0.0f;
    m_dwLastTick = now;
    // The clock still advances while paused, so resuming brings no jump.
    if (m_bPaused) dt = 0.0f;

    // Without an active camera the systems still update, but every view pointer they get is null.
    const CDX9KelBaseCamera* camera = m_pCameraManager->m_pActiveCamera;
    const D3DXVECTOR3* eye = camera ? &camera->m_vEye : nullptr;
    const D3DXVECTOR3* look = camera ? &camera->m_vViewDir : nullptr;
    const D3DXVECTOR3* up = camera ? &camera->m_vUp : nullptr;
    const D3DXMATRIX* view = camera ? &camera->m_mView : nullptr;
    // Grown with zeros (awake) to cover systems added since the last call; it is never shrunk
    // here.
    if (m_vAsleep.size() < m_vResources.size()) m_vAsleep.resize(m_vResources.size(), 0);
    for (std::size_t i = 0; i < m_vResources.size(); ++i) {
        if (m_vAsleep[i] || !m_vResources[i]) continue;
        // Every resource of this manager is taken to be a particle system.
        auto* system = static_cast<CDX9KelParticlesSystem*>(m_vResources[i]);
        system->Update(dt, eye, look, up, view);
        // Only Start runs it again (and wakes its slot).
        if (!system->m_bRunning) m_vAsleep[i] = 1;
    }
}

void CDX9KelParticlesSystemsManager::Wake(const CDX9KelParticlesSystem* pSystem)
{
    // A negative index means the system holds no slot. A slot beyond the marks needs no clearing,
    // since Process adds it as awake.
    if (!pSystem || pSystem->m_iSlotIndex < 0) return;
    const auto slot = static_cast<std::size_t>(pSystem->m_iSlotIndex);
    if (slot < m_vAsleep.size()) m_vAsleep[slot] = 0;
}

CDX9KelParticlesSystem* CDX9KelParticlesSystemsManager::CreateParticleSystem(const char* szName, float fRadius,
                                                                             const D3DXMATRIX* pMatrix)
{
    if (IsEmpty(szName)) {
        g_Log.Write(3, "CDX9KelParticlesSystemsManager::CreateParticleSystem() : not name\n");
        return nullptr;
    }
    // Written as !(> 0) so that NaN is refused too.
    if (!(fRadius > 0.0f)) {
        g_Log.Write(3, "CDX9KelParticlesSystemsManager::CreateParticleSystem() : fRadius <= 0.0f\n");
        return nullptr;
    }
    auto* system = new CDX9KelParticlesSystem();
    if (pMatrix) system->m_mWorld = *pMatrix;
    // On refusal the system is deleted here, so a caller never receives an unregistered system.
    if (!AddResource(system)) {
        g_Log.Write(3, "CDX9KelParticlesSystemsManager::CreateParticleSystem() : AddResource() failed\n");
        delete system;
        return nullptr;
    }
    // A new system in a slot left by one that had stopped runs.
    system->m_pManager = this;
    // Wake reads the system's slot index, so it comes after AddResource.
    Wake(system);
    // Both name fields get the same text; the base-resource name is the one the prototype lookup
    // compares.
    system->CDX9KelBaseResource::m_strName = szName;
    system->m_strName2 = szName;
    system->m_fRadius = fRadius;
    return system;
}

CDX9KelParticlesSystem* CDX9KelParticlesSystemsManager::LoadParticlesSystem(const char* szPath,
                                                                            const char* szPrototypeName,
                                                                            const char* szInstanceName,
                                                                            float fRadius, const D3DXMATRIX* pMatrix)
{
    if (IsEmpty(szPath) || IsEmpty(szPrototypeName) || IsEmpty(szInstanceName)) return nullptr;
    CDX9KelParticlesSystem* prototype = nullptr;
    // Linear search by name, where the first match wins. A known name never reads its file again,
    // even when szPath differs.
    for (CDX9KelParticlesSystem* p : m_vPrototypes) {
        if (p && p->CDX9KelBaseResource::m_strName == szPrototypeName) {
            prototype = p;
            break;
        }
    }
    if (!prototype) {
        prototype = CreatePSFromFile(szPath, szPrototypeName);
        if (prototype) {
            // A prototype is only ever copied, never run.
            prototype->m_bPasses[1] = false;
            m_vPrototypes.push_back(prototype);
        }
    }
    if (!prototype) {
        g_Log.Write(3, "%s%s%s", "CDX9KelParticlesSystemsManager::LoadParticlesSystem() : failed : ",
                    CDX9KelUtils::CutPath(szPath).c_str(), "\n");
        return nullptr;
    }
    // Every instance, the first one included, is a clone; the prototype itself is never handed
    // out.
    return CloneParticleSystem(prototype, szInstanceName, fRadius, pMatrix);
}

CDX9KelParticlesSystem* CDX9KelParticlesSystemsManager::CloneParticleSystem(const CDX9KelParticlesSystem* pPrototype,
                                                                            const char* szName, float fRadius,
                                                                            const D3DXMATRIX* pMatrix)
{
    if (!pPrototype) return nullptr;
    CDX9KelParticlesSystem* system = CreateParticleSystem(szName, fRadius, pMatrix);
    if (!system) return nullptr;
    // Only point and box emitters are copied; other kinds are passed over without a log line.
    for (const CDX9KelBasePSEmitter* source : pPrototype->m_vEmitters) {
        if (!source) continue;
        CDX9KelBasePSEmitter* copy = nullptr;
        if (source->m_iKind == KEL_PS_EMITTER_POINT)
            copy = CloneEmitterPoint(static_cast<const CDX9KelPSEmitterPoint*>(source));
        else if (source->m_iKind == KEL_PS_EMITTER_BOX)
            copy = CloneEmitterBox(static_cast<const CDX9KelPSEmitterBox*>(source));
        else
            continue;
        if (!copy) return nullptr;
        if (!system->AddEmitter(copy, m_pD3DDevice)) {
            // The system did not take the emitter, so it is released and deleted here.
            copy->Release();
            delete copy;
            return nullptr;
        }
    }
    return system;
}

// The emitter is attached to no system; the caller adds it. It gets whatever graphics resource
// manager is set at the time, which stays null until SetGraphicsResManager is called.
CDX9KelPSEmitterPoint* CDX9KelParticlesSystemsManager::CreateEmitterPoint(const char* szName)
{
    if (IsEmpty(szName)) {
        g_Log.Write(3, "CDX9KelParticlesSystemsManager::CreateEmitterPoint() : not name\n");
        return nullptr;
    }
    auto* e = new CDX9KelPSEmitterPoint();
    e->m_strName = szName;
    e->m_pResManager = m_pGraphicsResManager;
    return e;
}

CDX9KelPSEmitterBox* CDX9KelParticlesSystemsManager::CreateEmitterBox(const char* szName)
{
    if (IsEmpty(szName)) {
        g_Log.Write(3, "CDX9KelParticlesSystemsManager::CreateEmitterPoint() : not name\n");
        return nullptr;
    }
    auto* e = new CDX9KelPSEmitterBox();
    e->m_strName = szName;
    e->m_pResManager = m_pGraphicsResManager;
    return e;
}

namespace {

// Copies the start direction, its deflection ranges and the start velocity, the part that both
// emitter kinds share beyond CopyBaseEmitter.
void CopyStart(CDX9KelBasePSEmitter* t, const CDX9KelBasePSEmitter* s)
{
    t->m_bDeflection = s->m_bDeflection;
    t->m_bVariation = s->m_bVariation;
    t->m_vStartDirection = s->m_vStartDirection;
    t->m_fMinXoY = s->m_fMinXoY;
    t->m_fMaxXoY = s->m_fMaxXoY;
    t->m_fMinXoZ = s->m_fMinXoZ;
    t->m_fMaxXoZ = s->m_fMaxXoZ;
    t->m_fMinZoY = s->m_fMinZoY;
    t->m_fMaxZoY = s->m_fMaxZoY;
    t->m_fStartVelocity = s->m_fStartVelocity;
    t->m_fStartVelocityVariation = s->m_fStartVelocityVariation;
}

} // namespace

CDX9KelPSEmitterPoint* CDX9KelParticlesSystemsManager::CloneEmitterPoint(const CDX9KelPSEmitterPoint* pSource)
{
    if (!pSource) return nullptr;
    CDX9KelPSEmitterPoint* e = CreateEmitterPoint(pSource->m_strName.c_str());
    if (!e) return nullptr;
    // Start settings go first, then the base settings and effectors. If that last step fails, the
    // half-built emitter is released and deleted.
    CopyStart(e, pSource);
    if (!CopyBaseEmitter(e, pSource)) {
        e->Release();
        delete e;
        return nullptr;
    }
    return e;
}

CDX9KelPSEmitterBox* CDX9KelParticlesSystemsManager::CloneEmitterBox(const CDX9KelPSEmitterBox* pSource)
{
    if (!pSource) return nullptr;
    CDX9KelPSEmitterBox* e = CreateEmitterBox(pSource->m_strName.c_str());
    if (!e) return nullptr;
    CopyStart(e, pSource);
    // The borders are the only box-specific fields copied.
    e->m_vBordersMin = pSource->m_vBordersMin;
    e->m_vBordersMax = pSource->m_vBordersMax;
    if (!CopyBaseEmitter(e, pSource)) {
        e->Release();
        delete e;
        return nullptr;
    }
    return e;
}

bool CDX9KelParticlesSystemsManager::CopyBaseEmitter(CDX9KelBasePSEmitter* t, const CDX9KelBasePSEmitter* s)
{
    if (!t || !s) return false;
    t->m_bEnabled = s->m_bEnabled;
    t->m_fCreationInterval = s->m_fCreationInterval;
    t->m_fReleaseInterval = s->m_fReleaseInterval;
    t->m_fEmitterLife = s->m_fEmitterLife;
    t->m_dwMaxParticles = s->m_dwMaxParticles;
    t->m_dwParticlesToCreation = s->m_dwParticlesToCreation;
    t->m_dwParticlesToRelease = s->m_dwParticlesToRelease;
    t->m_iSystemInfluenceToAxes = s->m_iSystemInfluenceToAxes;
    t->m_bCameraDistanceSort = s->m_bCameraDistanceSort;
    t->m_dwSrcBlend = s->m_dwSrcBlend;
    t->m_dwDestBlend = s->m_dwDestBlend;
    t->m_dwAlphaRef = s->m_dwAlphaRef;
    t->m_bBlendAlphaComponent = s->m_bBlendAlphaComponent;
    // Textures and effects are shared: each copy holds one reference more.
    t->m_Params = s->m_Params;
    // The counts are raised by hand because m_Params is copied whole, pointers included. For
    // example, a texture at 1 goes to 2 after one clone.
    if (t->m_Params.pTexture) ++t->m_Params.pTexture->m_dwRefCount;
    if (t->m_Params.pEffect) ++t->m_Params.pEffect->m_dwRefCount;

    // Each effector is rebuilt through its factory, which attaches it to t, and then its
    // type-specific fields are copied. Unknown types are skipped.
    for (const CDX9KelBasePSEffector* e : s->m_vEffectors) {
        if (!e) continue;
        const char* name = e->m_strName.c_str();
        CDX9KelBasePSEffector* copy = nullptr;
        switch (e->m_dwType) {
        case KEL_PS_EFFECTOR_MOVEMENT: {
            auto* src = static_cast<const CDX9KelPSEffectorCommonMovement*>(e);
            auto* c = CreateEffectorCommonMovementForEmitter(t, name);
            if (c) {
                c->m_fVelocity = src->m_fVelocity;
                c->m_fAcceleration = src->m_fAcceleration;
                c->m_vMovement = src->m_vMovement;
                c->m_bUseParticleDir = src->m_bUseParticleDir;
                c->m_bNegativeSpeed = src->m_bNegativeSpeed;
            }
            copy = c;
            break;
        }
        case KEL_PS_EFFECTOR_SCALE: {
            auto* src = static_cast<const CDX9KelPSEffectorCommonScale*>(e);
            auto* c = CreateEffectorCommonScaleForEmitter(t, name);
            if (c) {
                c->m_fEndHalfWidth = src->m_fEndHalfWidth;
                c->m_fEndHalfHeight = src->m_fEndHalfHeight;
            }
            copy = c;
            break;
        }
        case KEL_PS_EFFECTOR_SPIN: {
            auto* src = static_cast<const CDX9KelPSEffectorCommonSpin*>(e);
            auto* c = CreateEffectorCommonSpinForEmitter(t, name);
            if (c) c->m_fSpinSpeed = src->m_fSpinSpeed;
            copy = c;
            break;
        }
        case KEL_PS_EFFECTOR_COLOR: {
            auto* src = static_cast<const CDX9KelPSEffectorCommonColor*>(e);
            auto* c = CreateEffectorCommonColorForEmitter(t, name);
            if (c) c->m_EndColor = src->m_EndColor;
            copy = c;
            break;
        }
        // No type-specific fields are copied for frames effectors here.
        case KEL_PS_EFFECTOR_FRAMES:
            copy = CreateEffectorCommonFramesForEmitter(t, name);
            break;
        case KEL_PS_EFFECTOR_ACCEL_FROM_START_SPEED: {
            auto* src = static_cast<const CDX9KelPSEffectorMovementAccelFromStartSpeed*>(e);
            auto* c = CreateEffectorMovementAFSS(t, name);
            if (c) {
                c->m_fAcceleration = src->m_fAcceleration;
                c->m_vMovement = src->m_vMovement;
                c->m_bUseParticleDir = src->m_bUseParticleDir;
                c->m_fEndSpeed = src->m_fEndSpeed;
            }
            copy = c;
            break;
        }
        default:
            continue;
        }
        // A failed factory ends the copy with false; effectors already added stay on t.
        if (!copy) return false;
        // Start and end times are set after the factory for every kind, so the switch leaves them
        // out.
        copy->m_fStartTime = e->m_fStartTime;
        copy->m_fEndTime = e->m_fEndTime;
    }
    return true;
}

CDX9KelPSEffectorCommonMovement*
CDX9KelParticlesSystemsManager::CreateEffectorCommonMovementForEmitter(CDX9KelBasePSEmitter* pEmitter,
                                                                       const char* szName)
{
    // The string names this factory in its log lines, for example
    // "CreateEffectorCommonMovementForEmitter() : AddEffector failed".
    return CreateEffector<CDX9KelPSEffectorCommonMovement>(pEmitter, szName,
                                                           "CreateEffectorCommonMovementForEmitter");
}

CDX9KelPSEffectorCommonScale*
CDX9KelParticlesSystemsManager::CreateEffectorCommonScaleForEmitter(CDX9KelBasePSEmitter* pEmitter,
                                                                    const char* szName)
{
    return CreateEffector<CDX9KelPSEffectorCommonScale>(pEmitter, szName, "CreateEffectorCommonScaleForEmitter");
}

CDX9KelPSEffectorCommonColor*
CDX9KelParticlesSystemsManager::CreateEffectorCommonColorForEmitter(CDX9KelBasePSEmitter* pEmitter,
                                                                    const char* szName)
{
    return CreateEffector<CDX9KelPSEffectorCommonColor>(pEmitter, szName, "CreateEffectorCommonColorForEmitter");
}

CDX9KelPSEffectorCommonSpin*
CDX9KelParticlesSystemsManager::CreateEffectorCommonSpinForEmitter(CDX9KelBasePSEmitter* pEmitter,
                                                                   const char* szName)
{
    return CreateEffector<CDX9KelPSEffectorCommonSpin>(pEmitter, szName, "CreateEffectorCommonSpinForEmitter");
}

CDX9KelPSEffectorCommonFrames*
CDX9KelParticlesSystemsManager::CreateEffectorCommonFramesForEmitter(CDX9KelBasePSEmitter* pEmitter,
                                                                     const char* szName)
{
    return CreateEffector<CDX9KelPSEffectorCommonFrames>(pEmitter, szName, "CreateEffectorCommonFramesForEmitter");
}

CDX9KelPSEffectorMovementAccelFromStartSpeed*
CDX9KelParticlesSystemsManager::CreateEffectorMovementAFSS(CDX9KelBasePSEmitter* pEmitter, const char* szName)
{
    // Logs under the short name as well, for example "CreateEffectorMovementAFSS() : not name".
    return CreateEffector<CDX9KelPSEffectorMovementAccelFromStartSpeed>(pEmitter, szName,
                                                                        "CreateEffectorMovementAFSS");
}

} // namespace Vorna3D
