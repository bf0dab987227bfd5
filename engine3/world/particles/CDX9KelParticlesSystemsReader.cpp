// The particle-system file reader of the particle systems manager.
#include <cmath>
#include <cstring>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/SafeXml.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/world/particles/CDX9KelParticlesSystemsManager.h"
#include "platform/os/Paths.h"
#include "platform/os/XmlParse.h"

namespace Vorna3D {

namespace {

bool IsComment(const TiXmlNode* n) { return n->Type() == TiXmlNode::TINYXML_COMMENT; }

const TiXmlElement* Child(const TiXmlElement* e, const char* name) { return e->FirstChildElement(name); }

// The element's text as a float, stored in `out` only when present and >= 0.
void ReadNonNegative(const TiXmlElement* e, float& out)
{
    // A missing element leaves `out` untouched. A negative value such as -2 is dropped silently,
    // so the field keeps whatever the emitter or effector already held.
    if (!e) return;
    const float v = ReadXMLFloat(e);
    if (v >= 0.0f) out = v;
}

// A colour from "a", "r", "g", "b", each channel clamped to [0, 1] and
// rounded to a byte step.
D3DXCOLOR ReadQuantisedColor(const TiXmlElement* e)
{
    const D3DXCOLOR c = ReadXMLColor(e);
    // Each channel goes to a byte and back. For example, byte 128 becomes 128/255 ≈ 0.502, so a
    // stored colour always matches one that a byte colour could hold.
    auto q = [](float x) { return static_cast<float>(PSColorByte(x)) / 255.0f; };
    return D3DXCOLOR(q(c.r), q(c.g), q(c.b), q(c.a));
}

// The element as a unit vector: (3, 0, 4) becomes (0.6, 0, 0.8). A single non-finite component
// replaces the whole vector with zero before normalising.
D3DXVECTOR3 ReadDirection(const TiXmlElement* e)
{
    D3DXVECTOR3 v = ReadXMLVector3(e);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXVec3Normalize(&v, &v);
    return v;
}

// An integer element stored unsigned and capped at `cap`.
DWORD ReadCapped(const TiXmlElement* e, DWORD cap)
{
    // The int is cast before the comparison, so a negative count such as -1 wraps to the largest
    // DWORD and ends up as `cap`, not 0.
    const DWORD v = static_cast<DWORD>(ReadXMLInt(e));
    return v < cap ? v : cap;
}

// Every placed copy of a system builds the pools and buffers of all its
// emitters, and the game places many copies of a system (every ship, shot,
// fire and wake), so a file keeps to KEL_PS_MAX_EMITTERS emitters whose
// pools hold at most KEL_PS_MAX_PARTICLES particles together: a file cannot
// multiply what each placed effect holds by its emitters. Each effector
// runs over every live particle of its emitter at every step of every copy,
// and one whose work cannot wait for the drawing (a push, a frame window)
// has its emitter move every particle at every step too, so an emitter
// keeps to KEL_PS_MAX_EFFECTORS effectors and the emitters' pools times
// their effectors come to at most KEL_PS_MAX_PARTICLE_EFFECTORS together.
// A file above any of these is refused here, before anything of it is
// built, with one line naming the limit and the file. Emitters are counted
// as the reader walks them (every child but comments); pools are read as
// the emitter reader reads them, which refuses the ones below 1 itself.
bool WithinLimits(const TiXmlElement* emitters, const char* file)
{
    // One line for a limit passed: what passed it, the limit and the file.
    const auto Refuse = [file](const char* what, unsigned limit, const char* unit) {
        // Every refusal writes at log level 3 with the path shortened by CutPath, and makes
        // WithinLimits return false.
        g_Log.Write(3, "%s%s%u%s%s%s", "CDX9KelParticlesSystemsManager::CreatePSFromFile() : ", what, limit, unit,
                    CDX9KelUtils::CutPath(file).c_str(), "\n");
        return false;
    };
    // A document without an Emitters element has no emitters, so it passes every limit.
    if (!emitters) return true;
    std::size_t count = 0;
    long long particles = 0, particleEffectors = 0;
    for (const TiXmlNode* n = emitters->FirstChild(); n; n = n->NextSibling()) {
        if (IsComment(n)) continue;
        // The count rises before the element check, so a non-element child such as text counts
        // toward the limit, just as CreatePSFromDocument later tries to build it and fails.
        if (++count > KEL_PS_MAX_EMITTERS)
            return Refuse("more than ", KEL_PS_MAX_EMITTERS, " emitters : ");
        const TiXmlElement* e = n->ToElement();
        const TiXmlElement* pool = e ? Child(e, "MaxParticles") : nullptr;
        // This per-emitter test catches a single oversized pool before the running total does, so
        // the log line says which rule was passed.
        if (pool && ReadXMLInt(pool) > static_cast<int>(KEL_PS_MAX_PARTICLES))
            return Refuse("an emitter asks for more than ", KEL_PS_MAX_PARTICLES, " particles : ");
        // Effectors are counted as the emitter reader walks them: every child
        // of its first "Effectors" but comments.
        const TiXmlElement* effectors = e ? Child(e, "Effectors") : nullptr;
        std::size_t effectorCount = 0;
        for (const TiXmlNode* f = effectors ? effectors->FirstChild() : nullptr; f; f = f->NextSibling()) {
            if (IsComment(f)) continue;
            if (++effectorCount > KEL_PS_MAX_EFFECTORS)
                return Refuse("an emitter has more than ", KEL_PS_MAX_EFFECTORS, " effectors : ");
        }
        // A missing, zero or negative MaxParticles adds nothing here; LoadBaseEmitter refuses
        // those emitters later. Worked example: pools of 300 and 200 with 2 and 3 effectors add
        // 300*2 + 200*3 = 1200 particle-effectors.
        const long long size = pool && ReadXMLInt(pool) > 0 ? ReadXMLInt(pool) : 0;
        particles += size;
        if (particles > static_cast<long long>(KEL_PS_MAX_PARTICLES))
            return Refuse("the emitters ask for more than ", KEL_PS_MAX_PARTICLES, " particles : ");
        // At this point size is at most KEL_PS_MAX_PARTICLES and effectorCount at most
        // KEL_PS_MAX_EFFECTORS, so the long long product cannot overflow.
        particleEffectors += size * static_cast<long long>(effectorCount);
        if (particleEffectors > static_cast<long long>(KEL_PS_MAX_PARTICLE_EFFECTORS))
            return Refuse("the emitters ask for more than ", KEL_PS_MAX_PARTICLE_EFFECTORS, " particles x effectors : ");
    }
    return true;
}

} // namespace

bool ParseParticlesXml(const std::string& text, TiXmlDocument& doc)
{
    // Parsing stops at KEL_PS_MAX_XML_DEPTH levels of nesting, so a deeply nested file fails to
    // parse instead of being walked.
    return Platform::ParseCheckedXml(text, doc, KEL_PS_MAX_XML_DEPTH);
}

CDX9KelParticlesSystem* CDX9KelParticlesSystemsManager::CreatePSFromFile(const char* szPath, const char* szName)
{
    // An empty path or name is refused before anything is read from disk.
    if (!szPath || !*szPath || !szName || !*szName) return nullptr;
    std::string text;
    TiXmlDocument doc;
    // The read is capped at KEL_PS_MAX_FILE_BYTES. A read failure and a parse failure write the
    // same log line.
    if (!Platform::ReadTextFile(szPath, text, KEL_PS_MAX_FILE_BYTES) || !ParseParticlesXml(text, doc)) {
        g_Log.Write(3, "%s%s%s", "CDX9KelParticlesSystemsManager::CreatePSFromFile() : xml file not read : ",
                    CDX9KelUtils::CutPath(szPath).c_str(), "\n");
        return nullptr;
    }
    // The path is passed on so that a limit refusal can name the file.
    return CreatePSFromDocument(doc, szName, szPath);
}

CDX9KelParticlesSystem* CDX9KelParticlesSystemsManager::CreatePSFromDocument(const TiXmlDocument& doc,
                                                                            const char* szName, const char* szPath)
{
    if (!szName || !*szName) return nullptr;
    // Only a ParticlesSystem root element is recognised; without one the document yields nothing
    // and nothing is logged.
    const TiXmlElement* root = doc.FirstChildElement("ParticlesSystem");
    if (!root) return nullptr;
    const TiXmlElement* emitters = root->FirstChildElement("Emitters");
    // The limits are checked over the whole document before the system exists, so a refused file
    // builds nothing. The log names the path when one is given, otherwise the system name.
    if (!WithinLimits(emitters, szPath && *szPath ? szPath : szName)) return nullptr;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    CDX9KelParticlesSystem* system = CreateParticleSystem(szName, 1.0f, &identity);
    if (!system) return nullptr;
    if (emitters) {
        for (const TiXmlNode* n = emitters->FirstChild(); n; n = n->NextSibling()) {
            if (IsComment(n)) continue;
            // One failing emitter discards the whole system through ReleaseResource, so the caller
            // gets either a system with every emitter or nullptr.
            if (!CreateEmitterFromFile(n, system)) {
                ReleaseResource(system);
                return nullptr;
            }
        }
    }
    return system;
}

bool CDX9KelParticlesSystemsManager::CreateEmitterFromFile(const TiXmlNode* pNode, CDX9KelParticlesSystem* pSystem)
{
    // The element name selects the emitter kind and the optional Name attribute names it. The
    // steps run in this order: create, load the kind's fields, load the base fields, add to the
    // system, then build the effectors.
    if (!pNode || !pSystem) return false;
    const TiXmlElement* element = pNode->ToElement();
    const char* kind = pNode->Value();
    const char* name = element ? element->Attribute("Name") : nullptr;
    CDX9KelBasePSEmitter* emitter = nullptr;
    // `fail` logs the message and frees the emitter if one was created. It is only reached before
    // AddEmitter succeeds; after that point the system holds the emitter.
    auto fail = [&emitter](const char* message) {
        g_Log.Write(3, "%s", message);
        if (emitter) {
            emitter->Release();
            delete emitter;
        }
        return false;
    };

    // Only EmitterPoint and EmitterBox elements are accepted. Any other name, or a node that is
    // not an element, falls to the last branch.
    if (element && std::strcmp(kind, "EmitterPoint") == 0) {
        CDX9KelPSEmitterPoint* point = CreateEmitterPoint(name);
        if (!point)
            return fail("CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not create Point Emitter from "
                        "file\n");
        emitter = point;
        if (!LoadPointEmitter(element, point))
            return fail("CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not load point emitter data\n");
    } else if (element && std::strcmp(kind, "EmitterBox") == 0) {
        CDX9KelPSEmitterBox* box = CreateEmitterBox(name);
        if (!box)
            return fail("CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not create Box Emitter from "
                        "file\n");
        emitter = box;
        if (!LoadBoxEmitter(element, box))
            return fail("CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not load point emitter data\n");
    } else {
        return fail("CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not found compatible emitter type\n");
    }

    // The base fields (pool size, texture, sizes and colours) load before AddEmitter, so the
    // emitter is complete when the system and device receive it.
    if (!LoadBaseEmitter(element, emitter))
        return fail("CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not load base emitter data\n");
    if (!pSystem->AddEmitter(emitter, m_pD3DDevice))
        return fail("CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : pParticlesSystem->AddEmitter() "
                    "failed\n");

    // From here the system owns the emitter; a failing effector fails the
    // emitter, and the caller releases the whole system.
    if (const TiXmlElement* effectors = element->FirstChildElement("Effectors")) {
        for (const TiXmlNode* n = effectors->FirstChild(); n; n = n->NextSibling()) {
            if (IsComment(n)) continue;
            if (!CreateEffectorFromFile(emitter, n)) return false;
        }
    }
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadPointEmitter(const TiXmlElement* e, CDX9KelBasePSEmitter* p)
{
    // Every field here is optional. A missing element keeps the emitter's current value, so this
    // returns true for any non-null arguments.
    if (!e || !p) return false;
    if (const TiXmlElement* c = Child(e, "StartDirection")) p->m_vStartDirection = ReadDirection(c);
    // The deflection angles go through setters, so any range rule for them belongs to the emitter,
    // not to this reader.
    if (const TiXmlElement* c = Child(e, "StartDeflectionMinAngleXoY")) p->SetStartDeflectionMinXoY(ReadXMLFloat(c));
    if (const TiXmlElement* c = Child(e, "StartDeflectionMaxAngleXoY")) p->SetStartDeflectionMaxXoY(ReadXMLFloat(c));
    if (const TiXmlElement* c = Child(e, "StartDeflectionMinAngleXoZ")) p->SetStartDeflectionMinXoZ(ReadXMLFloat(c));
    if (const TiXmlElement* c = Child(e, "StartDeflectionMaxAngleXoZ")) p->SetStartDeflectionMaxXoZ(ReadXMLFloat(c));
    if (const TiXmlElement* c = Child(e, "StartDeflectionMinAngleZoY")) p->SetStartDeflectionMinZoY(ReadXMLFloat(c));
    if (const TiXmlElement* c = Child(e, "StartDeflectionMaxAngleZoY")) p->SetStartDeflectionMaxZoY(ReadXMLFloat(c));
    // A negative start velocity is ignored, while the variation is passed to its setter whatever
    // its sign.
    ReadNonNegative(Child(e, "StartVelocity"), p->m_fStartVelocity);
    if (const TiXmlElement* c = Child(e, "StartVelocityVariation")) p->SetStartVelocityVariation(ReadXMLFloat(c));
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadBoxEmitter(const TiXmlElement* e, CDX9KelPSEmitterBox* p)
{
    // The box emitter reads every point-emitter field first. Its borders are then read with the
    // attribute-vector reader rather than as element text.
    if (!LoadPointEmitter(e, p)) return false;
    if (const TiXmlElement* c = Child(e, "BordersMin")) p->m_vBordersMin = ReadXMLAttributeVector3(c);
    if (const TiXmlElement* c = Child(e, "BordersMax")) p->m_vBordersMax = ReadXMLAttributeVector3(c);
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadBaseEmitter(const TiXmlElement* e, CDX9KelBasePSEmitter* p)
{
    // A missing CreationInterval, ReleaseInterval, MaxParticles, ParticlesToCreation,
    // ParticlesToRelease, Texture, ParticleWidth, ParticleHeight, ParticleColor, Life or
    // AnimationSpeed fails the emitter. Every other element is optional.
    if (!e || !p) return false;
    PSEmitterParams& params = p->m_Params;
    const TiXmlElement* c = nullptr;

    if ((c = Child(e, "Enable"))) p->m_bEnabled = ReadXMLBool(c);
    ReadNonNegative(Child(e, "EmitterLife"), p->m_fEmitterLife);
    if (!(c = Child(e, "CreationInterval"))) return false;
    // The element is required, but a negative interval still keeps the emitter's previous value.
    ReadNonNegative(c, p->m_fCreationInterval);
    if (!(c = Child(e, "ReleaseInterval"))) return false;
    ReadNonNegative(c, p->m_fReleaseInterval);
    // A pool must hold at least one particle and no more than the cap, so a
    // file can neither leave the emitter without particles nor size its
    // allocations.
    if (!(c = Child(e, "MaxParticles"))) return false;
    const int maxParticles = ReadXMLInt(c);
    // Worked example: MaxParticles of 0 or -5 is refused; a value equal to KEL_PS_MAX_PARTICLES is
    // accepted.
    if (maxParticles < 1 || static_cast<DWORD>(maxParticles) > KEL_PS_MAX_PARTICLES) return false;
    p->m_dwMaxParticles = static_cast<DWORD>(maxParticles);
    if (!(c = Child(e, "ParticlesToCreation"))) return false;
    // The per-step counts are capped at the pool size: with a pool of 100, a ParticlesToCreation
    // of 250 becomes 100.
    p->m_dwParticlesToCreation = ReadCapped(c, p->m_dwMaxParticles);
    if (!(c = Child(e, "ParticlesToRelease"))) return false;
    p->m_dwParticlesToRelease = ReadCapped(c, p->m_dwMaxParticles);
    // SystemInfluenceToAxes and CameraInfluenceType are stored as read, with no range check.
    if ((c = Child(e, "SystemInfluenceToAxes"))) p->m_iSystemInfluenceToAxes = ReadXMLInt(c);
    if ((c = Child(e, "CameraDistanceSort"))) p->m_bCameraDistanceSort = ReadXMLBool(c);
    // Blend values outside Direct3D's list keep the default.
    constexpr int kFirstBlend = D3DBLEND_ZERO, kLastBlend = D3DBLEND_INVBLENDFACTOR;
    if ((c = Child(e, "SRCBLEND"))) {
        const int v = ReadXMLInt(c);
        if (v >= kFirstBlend && v <= kLastBlend) p->m_dwSrcBlend = static_cast<DWORD>(v);
    }
    if ((c = Child(e, "DESTBLEND"))) {
        const int v = ReadXMLInt(c);
        if (v >= kFirstBlend && v <= kLastBlend) p->m_dwDestBlend = static_cast<DWORD>(v);
    }
    if ((c = Child(e, "AlphaRef"))) {
        const int v = ReadXMLInt(c);
        // An AlphaRef of 0, or anything above 255, keeps the default.
        if (v > 0 && v <= 255) p->m_dwAlphaRef = static_cast<DWORD>(v);
    }
    if ((c = Child(e, "BlendAlphaComponent"))) p->m_bBlendAlphaComponent = ReadXMLBool(c);

    if (!(c = Child(e, "Texture"))) return false;
    std::string text;
    // The texture path is split into an executable-relative folder and a file name. An empty
    // string, a failed split or a failed load each fail the emitter.
    if (!ReadXMLString(c, false, text) || text.empty()) return false;
    std::string folder, file;
    if (!m_pGraphicsResManager || !g_Utils.SplitExeFolderPathString(text.c_str(), folder, file)) return false;
    params.pTexture = m_pGraphicsResManager->CreateTextureFromFile(folder.c_str(), file.c_str(), true, 0);
    if (!params.pTexture) return false;
    // Effect is optional: a missing or empty element skips it, but a named effect that does not
    // load fails the emitter. The `text`, `folder` and `file` strings are reused from the texture.
    if ((c = Child(e, "Effect")) && ReadXMLString(c, false, text) && !text.empty()) {
        if (!g_Utils.SplitExeFolderPathString(text.c_str(), folder, file)) return false;
        params.pEffect = m_pGraphicsResManager->CreateEffectFromFile(folder.c_str(), file.c_str());
        if (!params.pEffect) return false;
    }
    // A frame table that does not fit the texture leaves the whole texture as
    // the one frame.
    const int frames = ReadXMLInt(Child(e, "FramesCount"));
    const int frameWidth = ReadXMLInt(Child(e, "FrameWidth"));
    const int frameHeight = ReadXMLInt(Child(e, "FrameHeight"));
    // The three frame values go to SetFrames together, which decides whether they fit the texture.
    p->SetFrames(frames, frameWidth, frameHeight);

    if (!(c = Child(e, "ParticleWidth"))) return false;
    // Sizes are stored as halves, so a width of 3 gives 1.5. A negative width keeps the default,
    // while a negative height uses its magnitude.
    if (const float v = ReadXMLFloat(c); v >= 0.0f) params.fHalfWidth = v / 2.0f;
    if (!(c = Child(e, "ParticleHeight"))) return false;
    params.fHalfHeight = std::fabs(ReadXMLFloat(c)) / 2.0f;
    if ((c = Child(e, "ParticleWidthVariation"))) params.fHalfWidthVariation = std::fabs(ReadXMLFloat(c)) / 2.0f;
    if ((c = Child(e, "ParticleHeightVariation"))) {
        const float v = ReadXMLFloat(c);
        // A negative height variation stores -1; any other value is halved like the sizes.
        params.fHalfHeightVariation = v < 0.0f ? -1.0f : v / 2.0f;
    }
    if (!(c = Child(e, "ParticleColor"))) return false;
    params.Color = ReadQuantisedColor(c);
    // The colour variation is quantised in the same way as the base colour.
    if ((c = Child(e, "ParticleColorVariation"))) params.ColorVariation = ReadQuantisedColor(c);
    if (!(c = Child(e, "Life"))) return false;
    ReadNonNegative(c, params.fLife);
    if (!(c = Child(e, "AnimationSpeed"))) return false;
    ReadNonNegative(c, params.fAnimationSpeed);
    if ((c = Child(e, "ParticleParentInfluence"))) params.bParentInfluence = ReadXMLBool(c);
    if ((c = Child(e, "ParticleParentInfluenceToStartDir"))) params.bParentInfluenceToStartDir = ReadXMLBool(c);
    if ((c = Child(e, "ParticleCameraInfluence"))) params.bCameraInfluence = ReadXMLBool(c);
    if ((c = Child(e, "CameraInfluenceType"))) params.iCameraInfluenceType = ReadXMLInt(c);
    return true;
}

bool CDX9KelParticlesSystemsManager::CreateEffectorFromFile(CDX9KelBasePSEmitter* pEmitter, const TiXmlNode* pNode)
{
    // The element name selects the effector kind. The Create*ForEmitter call makes the effector
    // for the given emitter, and the matching loader then fills it.
    if (!pEmitter || !pNode) return false;
    const TiXmlElement* element = pNode->ToElement();
    const char* kind = pNode->Value();
    const char* name = element ? element->Attribute("Name") : nullptr;
    auto fail = [](const char* what) {
        g_Log.Write(3, "CDX9KelParticlesSystemsManager::CreateEffectorFromFile() : %s\n", what);
        return false;
    };
    // A node that is not an element fails with the same message as an unknown kind.
    if (!element) return fail("not found compatible effector type");

    if (std::strcmp(kind, "CommonMovement") == 0) {
        auto* f = CreateEffectorCommonMovementForEmitter(pEmitter, name);
        if (!f) return fail("CreateEffectorCommonMovementForEmitter() failed");
        if (!LoadEffectorCommonMovement(element, f)) return fail("LoadEffectorCommonMovement() failed");
    } else if (std::strcmp(kind, "CommonScale") == 0) {
        auto* f = CreateEffectorCommonScaleForEmitter(pEmitter, name);
        if (!f) return fail("CreateEffectorCommonScaleForEmitter() failed");
        if (!LoadEffectorCommonScale(element, f)) return fail("LoadEffectorCommonScale() failed");
    } else if (std::strcmp(kind, "CommonColor") == 0) {
        auto* f = CreateEffectorCommonColorForEmitter(pEmitter, name);
        if (!f) return fail("CreateEffectorCommonColorForEmitter() failed");
        if (!LoadEffectorCommonColor(element, f)) return fail("LoadEffectorCommonColor() failed");
    } else if (std::strcmp(kind, "CommonFrames") == 0) {
        auto* f = CreateEffectorCommonFramesForEmitter(pEmitter, name);
        if (!f) return fail("CreateEffectorCommonFramesForEmitter() failed");
        // CommonFrames has no fields of its own here; only the base start and end times are read.
        if (!LoadBaseEffector(element, f)) return fail("LoadBaseEffector() failed");
    } else if (std::strcmp(kind, "UniqueMovementAcellFromStartSpeed") == 0) {
        auto* f = CreateEffectorMovementAFSS(pEmitter, name);
        if (!f) return fail("CreateEffectorMovementAFSS() failed");
        if (!LoadEffectorMovementAFSS(element, f)) return fail("LoadEffectorMovementAFSS() failed");
    } else {
        return fail("not found compatible effector type");
    }
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadEffectorCommonMovement(const TiXmlElement* e,
                                                                CDX9KelPSEffectorCommonMovement* f)
{
    if (!e || !f) return false;
    const TiXmlElement* c = nullptr;
    // Movement is normalised, while Velocity and Acceleration accept any sign.
    if ((c = Child(e, "Movement"))) f->m_vMovement = ReadDirection(c);
    if ((c = Child(e, "Velocity"))) f->m_fVelocity = ReadXMLFloat(c);
    if ((c = Child(e, "Acceleration"))) f->m_fAcceleration = ReadXMLFloat(c);
    if ((c = Child(e, "UseParticleDir"))) f->m_bUseParticleDir = ReadXMLBool(c);
    if ((c = Child(e, "NegativeSpeed"))) f->m_bNegativeSpeed = ReadXMLBool(c);
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadEffectorCommonScale(const TiXmlElement* e, CDX9KelPSEffectorCommonScale* f)
{
    if (!e || !f) return false;
    // The -1 markers survive when an element is absent or negative, so the existing end sizes
    // stay. An end width of 4 stores a half-width of 2.
    float width = -1.0f, height = -1.0f;
    ReadNonNegative(Child(e, "ParticleEndWidth"), width);
    ReadNonNegative(Child(e, "ParticleEndHeight"), height);
    if (width >= 0.0f) f->m_fEndHalfWidth = width / 2.0f;
    if (height >= 0.0f) f->m_fEndHalfHeight = height / 2.0f;
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadEffectorCommonColor(const TiXmlElement* e, CDX9KelPSEffectorCommonColor* f)
{
    if (!e || !f) return false;
    // Unlike the emitter colours, the end colour is not quantised.
    if (const TiXmlElement* c = Child(e, "EndColor")) f->m_EndColor = ReadXMLColor(c);
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadBaseEffector(const TiXmlElement* e, CDX9KelBasePSEffector* f)
{
    if (!e || !f) return false;
    // StartTime is read first, so EndTime is compared against the new start. With start 2, an
    // EndTime of 1 or 2 leaves the old end time in place.
    ReadNonNegative(Child(e, "StartTime"), f->m_fStartTime);
    if (const TiXmlElement* c = Child(e, "EndTime")) {
        const float v = ReadXMLFloat(c);
        if (v > f->m_fStartTime) f->m_fEndTime = v;
    }
    return true;
}

bool CDX9KelParticlesSystemsManager::LoadEffectorMovementAFSS(const TiXmlElement* e,
                                                              CDX9KelPSEffectorMovementAccelFromStartSpeed* f)
{
    if (!e || !f) return false;
    const TiXmlElement* c = nullptr;
    if ((c = Child(e, "Movement"))) f->m_vMovement = ReadDirection(c);
    if ((c = Child(e, "Acceleration"))) {
        const float v = ReadXMLFloat(c);
        // Only an upper cap applies: 1.5 becomes 1, while -3 is stored unchanged.
        f->m_fAcceleration = v > 1.0f ? 1.0f : v;
    }
    if ((c = Child(e, "UseParticleDir"))) f->m_bUseParticleDir = ReadXMLBool(c);
    if ((c = Child(e, "EndSpeed"))) f->m_fEndSpeed = ReadXMLFloat(c);
    return true;
}

} // namespace Vorna3D
