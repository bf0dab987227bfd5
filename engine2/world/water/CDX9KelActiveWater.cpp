/*
 * Animates and draws a water surface using a grid projected from the camera. Each frame,
 * ProjectGrid clips the camera frustum against a slab around the sea plane and stores four
 * homogeneous corners. FillVertices spreads the grid between those corners and samples heights
 * from tiled noise, which BuildNoiseMaps animates over time into two wrapping 16-bit packed maps.
 * In texture mode those maps are uploaded as mip-mapped textures, and effects turn them into
 * height and normal render targets. Vertex mode instead uses a denser grid with heights and
 * normals in the vertices. Init must come first, Process runs each frame before Render, and OnLost
 * and Restore bracket a device reset.
 */
#include "engine2/world/water/CDX9KelActiveWater.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelStageClock.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/render/CDX9KelBaseCameraManager.h"
#include "engine2/core/render/CDX9KelRenderSystem.h"
#include "engine2/core/render/CDX9KelScreenCover.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/water/IntersectGridCorner.h"
#include "platform/os/Clock.h"
#include "platform/os/Crt.h"
#include "platform/os/ResultCodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace Vorna2 {

// Vertex is copied raw into the vertex buffers, and its size serves as the stream stride and as
// the buffer byte count, so the layout must stay at exactly 36 bytes.
static_assert(sizeof(CDX9KelActiveWater::Vertex) == 36);

namespace {

constexpr double kPi = 3.14159265358979323846;
// Masking with kMask wraps a cell index into 0..kPackedSize-1 like a modulo that also folds
// negatives, which holds when kPackedSize is a power of two.
constexpr int kMask = CDX9KelActiveWater::kPackedSize - 1;

} // namespace

// The world matrix is identity because grid vertices are computed directly in world space. Corners
// start at the origin with w of 1 until ProjectGrid succeeds.
CDX9KelActiveWater::CDX9KelActiveWater() {
    SetName("water");
    D3DXMatrixIdentity(&m_mWorld);
    for (D3DXVECTOR4& c : m_vCorners) c = D3DXVECTOR4(0, 0, 0, 1);
}

// Clears the physical manager's water pointer only while it still points here, so another
// registered water object is left alone. It then frees the device objects.
CDX9KelActiveWater::~CDX9KelActiveWater() {
    if (m_pPhysicalManager && m_pPhysicalManager->m_pWater == this) m_pPhysicalManager->m_pWater = nullptr;
    m_pPhysicalManager = nullptr;
    Release();
}

// Set-up runs in a fixed order. Grid size and tuning (vertex mode doubles amplitude, multiplies
// time speed by 1.2, and sets scale, falloff and sampling scale) must come before InitBuffers and
// InitNoise, which read them. m_pResources must be set before textures load, and effects load
// after the render targets exist so SetEffectConstants can bind them. Returns false at the first
// failed step.
bool CDX9KelActiveWater::Init(CDX9KelGraphicsResManager* textureSource, CDX9KelBaseCameraManager* cameras,
                              CDX9KelRenderSystem* effectSource, D3DMULTISAMPLE_TYPE multisample,
                              IDirect3DDevice9* device, const char* waterTexture, const char* fresnelTexture,
                              const char* heightEffect, const char* normalEffect, const char* textureModeEffect,
                              const char* vertexModeEffect, bool vertexMode) {
    if (!device || !textureSource || !cameras || !effectSource) return false;
    m_pDevice = device;
    m_pCamera = cameras;
    m_bVertexMode = vertexMode;
    if (vertexMode) {
        // The vertex-mode grid has 120 x 280 = 33600 vertices and 119 * 279 * 6 = 199206 indices,
        // since the waves live in the vertices themselves.
        m_uColumns = 120;
        m_uRows = 280;
        m_fAmplitude *= 2.0f;
        m_fScale = 8.0f;
        m_fFalloff = 0.2f;
        m_fTimeSpeed *= 1.2f;
        m_fSamplingScale = 16384.0f;
    } else {
        // The texture-mode grid has 50 x 95 = 4750 vertices and 49 * 94 * 6 = 27636 indices; fine
        // detail comes from the height and normal maps instead.
        m_uColumns = 50;
        m_uRows = 95;
    }
    g_Log.Write(LOG_INFO, "%s", "CDX9KelActiveWater::Init() : InitBuffers()\n");
    if (!InitBuffers()) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelActiveWater::Init() : InitBuffers() == false\n");
        return false;
    }
    g_Log.Write(LOG_INFO, "%s", "CDX9KelActiveWater::Init() : LoadManagedTextures()\n");
    m_pResources = textureSource;
    if (!LoadManagedTextures(waterTexture, fresnelTexture)) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelActiveWater::Init() : LoadManagedTextures() == false\n");
        return false;
    }
    g_Log.Write(LOG_INFO, "%s", "CDX9KelActiveWater::Init() : CreateDynamicData()\n");
    m_MultiSample = multisample;
    if (!CreateDynamicData()) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelActiveWater::Init() : CreateDynamicData() == false\n");
        return false;
    }
    g_Log.Write(LOG_INFO, "%s", "CDX9KelActiveWater::Init() : InitNoise()\n");
    InitNoise();
    SetBoundPlanes();
    g_Log.Write(LOG_INFO, "%s", "CDX9KelActiveWater::Init() : LoadEffects()\n");
    if (!LoadEffects(effectSource, heightEffect, normalEffect, textureModeEffect, vertexModeEffect)) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelActiveWater::Init() : LoadEffects() == false\n");
        return false;
    }
    SetEffectConstants();
    // Starting the clock here stops the first Process from counting the whole set-up time as
    // elapsed animation time.
    m_dwLastTime = timeGetTime();
    return true;
}

// Builds the static grid. Positions stay zero until FillVertices fills them; normal (0,1,0),
// colour and u,v are set once here. It needs at least two columns and two rows so the u,v divisors
// are nonzero. Both buffers live in the managed pool, so they survive device loss and are freed
// only here or by Release.
bool CDX9KelActiveWater::InitBuffers() {
    if (!m_pDevice || m_uColumns < 2 || m_uRows < 2) return false;
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    SafeReleaseCom(m_pShownIB);
    m_uVertexCount = m_uColumns * m_uRows;
    m_uIndexCount = (m_uColumns - 1) * (m_uRows - 1) * 6;
    m_Vertices.assign(m_uVertexCount, Vertex{});
    for (UINT r = 0; r < m_uRows; ++r)
        for (UINT c = 0; c < m_uColumns; ++c) {
            Vertex& v = m_Vertices[r * m_uColumns + c];
            v.ny = 1.0f;
            v.color = m_VertexColor;
            // u and v run from 0 to 1 corner to corner; with 50 columns, column 49 gets u = 49 /
            // 49 = 1.
            v.u = float(c) / float(m_uColumns - 1);
            v.v = float(r) / float(m_uRows - 1);
        }
    std::vector<DWORD> indices;
    indices.reserve(m_uIndexCount);
    for (UINT r = 0; r + 1 < m_uRows; ++r)
        for (UINT col = 0; col + 1 < m_uColumns; ++col) {
            const DWORD c = r * m_uColumns + col;
            // Each cell gets two triangles: top-left, top-right, lower-left, then lower-left,
            // top-right, lower-right. MakeShownCells emits the same triples, so its reduced list
            // draws identical triangles with the same winding.
            indices.insert(indices.end(), {c, c + 1, c + m_uColumns, c + m_uColumns, c + 1, c + m_uColumns + 1});
        }
    const UINT vbBytes = m_uVertexCount * sizeof(Vertex), ibBytes = m_uIndexCount * sizeof(DWORD);
    if (FAILED(m_pDevice->CreateVertexBuffer(vbBytes, 0, kFVF, D3DPOOL_MANAGED, &m_pVB, nullptr)) ||
        FAILED(m_pDevice->CreateIndexBuffer(ibBytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &m_pIB, nullptr)))
        return false;
    void* data = nullptr;
    bool ok = SUCCEEDED(m_pVB->Lock(0, vbBytes, &data, 0)) && data;
    if (ok) {
        std::memcpy(data, m_Vertices.data(), vbBytes);
        m_pVB->Unlock();
        data = nullptr;
        ok = SUCCEEDED(m_pIB->Lock(0, ibBytes, &data, 0)) && data;
        if (ok) {
            std::memcpy(data, indices.data(), ibBytes);
            m_pIB->Unlock();
        }
    }
    if (!ok) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelActiveWater::InitBuffers : memcpy_s \n");
        return false;
    }
    return true;
}

// Both textures load through the resource manager from the path split into folder and file name,
// and the water texture doubles as m_pTexture. Returns false if either load fails, even if the
// other succeeded.
bool CDX9KelActiveWater::LoadManagedTextures(const char* waterTexture, const char* fresnelTexture) {
    if (!m_pResources || !m_pDevice || !waterTexture || !fresnelTexture) return false;
    auto load = [this](const char* path) -> IDirect3DBaseTexture9* {
        std::string full, folder, name;
        if (!CDX9KelUtils::SplitExeFolderPath(path, &full, &folder, &name)) return nullptr;
        return m_pResources->CreateTextureFromFile(m_pDevice, name.c_str(), folder.c_str(), true, 0, nullptr);
    };
    m_pWaterTexture = load(waterTexture);
    m_pFresnelTexture = load(fresnelTexture);
    m_pTexture = m_pWaterTexture;
    return m_pWaterTexture && m_pFresnelTexture;
}

// Creates the default-pool objects, which a device reset destroys, so OnLost and Restore release
// and remake them. Texture mode adds two dynamic L16 noise textures with a full mip chain (0
// levels), 512 x 1024 height and normal targets with their surfaces, and a matching depth buffer.
// Both modes get the 512 x 512 reflection and refraction targets.
bool CDX9KelActiveWater::CreateDynamicData() {
    IDirect3DDevice9* d = m_pDevice;
    if (!d) return false;
    ReleaseDynamicData();
    if (!m_bVertexMode) {
        for (IDirect3DTexture9*& t : m_pNoiseTexture)
            if (FAILED(d->CreateTexture(kPackedSize, kPackedSize, 0, D3DUSAGE_DYNAMIC, D3DFMT_L16, D3DPOOL_DEFAULT, &t,
                                        nullptr)))
                return false;
        if (FAILED(d->CreateTexture(512, 1024, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP,
                                    D3DFMT_A16B16G16R16, D3DPOOL_DEFAULT, &m_pNormalTexture, nullptr)) ||
            FAILED(d->CreateTexture(512, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16, D3DPOOL_DEFAULT,
                                    &m_pHeightTexture, nullptr)) ||
            FAILED(m_pNormalTexture->GetSurfaceLevel(0, &m_pNormalSurface)) ||
            FAILED(m_pHeightTexture->GetSurfaceLevel(0, &m_pHeightSurface)) ||
            FAILED(d->CreateDepthStencilSurface(512, 1024, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                &m_pDepthStencil, nullptr)))
            return false;
    }
    // Colour channels are in 0..1 and scaled to bytes. The reflection and refraction targets are
    // filled with this colour so they show plain water before anything renders into them.
    const D3DCOLOR water = D3DCOLOR_ARGB(255, static_cast<int>(m_fWaterColor[0] * 255.0f),
                                         static_cast<int>(m_fWaterColor[1] * 255.0f),
                                         static_cast<int>(m_fWaterColor[2] * 255.0f));
    for (IDirect3DTexture9** t : {&m_pReflectionTexture, &m_pRefractionTexture}) {
        if (FAILED(d->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, t, nullptr)))
            return false;
        IDirect3DSurface9* surface = nullptr;
        if (SUCCEEDED((*t)->GetSurfaceLevel(0, &surface)) && surface) {
            d->ColorFill(surface, nullptr, water);
            surface->Release();
        }
    }
    return true;
}

void CDX9KelActiveWater::ReleaseDynamicData() {
    SafeReleaseCom(m_pNoiseTexture[0]);
    SafeReleaseCom(m_pNoiseTexture[1]);
    SafeReleaseCom(m_pNormalSurface);
    SafeReleaseCom(m_pHeightSurface);
    SafeReleaseCom(m_pNormalTexture);
    SafeReleaseCom(m_pHeightTexture);
    SafeReleaseCom(m_pReflectionTexture);
    SafeReleaseCom(m_pRefractionTexture);
    SafeReleaseCom(m_pDepthStencil);
}

// Counts the dynamic device objects that currently exist: 9 after a full texture-mode
// CreateDynamicData, 2 in vertex mode (reflection and refraction only), and 0 after
// ReleaseDynamicData.
int CDX9KelActiveWater::CountTargets() const {
    const void* all[TARGET_COUNT] = {m_pNoiseTexture[0], m_pNoiseTexture[1], m_pNormalTexture,
                                     m_pHeightTexture,   m_pReflectionTexture, m_pRefractionTexture,
                                     m_pHeightSurface,   m_pNormalSurface,     m_pDepthStencil};
    return static_cast<int>(std::count_if(std::begin(all), std::end(all), [](const void* p) { return p != nullptr; }));
}

// Seeds from rand_s, so each run gets a different sea; a zero seed is handled by the overload
// below.
void CDX9KelActiveWater::InitNoise() {
    unsigned int seed = 0;
    rand_s(&seed);
    InitNoise(seed);
}

// Builds the fixed noise tiles from one seed and resets all animation state. Raw values are
// smoothed per tile with a 3 x 3 kernel that wraps inside the tile, then stored as integers with
// 14 fraction bits (times 16384). Octave weights are recomputed from m_fFalloff here, so a falloff
// change takes effect only after another call.
void CDX9KelActiveWater::InitNoise(std::uint32_t seed) {
    m_uNoiseSeed = seed;
    // The noise values come from a generator of their own started at the
    // seed, so one number rebuilds the same sea.
    std::uint32_t state = seed ? seed : 0x9E3779B9u;
    std::vector<float> raw(kNoiseValues);
    // Each step is a 13/17/5 xorshift, which stays at zero forever from a zero state; that is why
    // zero is replaced before the loop. state / 2^32 lies in [0, 1), so every raw value is in [-2,
    // 2).
    for (float& r : raw) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        r = static_cast<float>((state / 4294967296.0 - 0.5) * 4.0);
    }
    m_Noise.assign(kNoiseValues, 0);
    for (int tile = 0; tile < kTiles; ++tile) {
        const int base = tile * kTileSize * kTileSize;
        // Neighbour reads wrap inside the tile through the & 15 mask, so each tile's edges blend
        // with its own opposite edges and the tile repeats without seams.
        auto at = [&](int x, int y) { return raw[size_t(base + (y & 15) * kTileSize + (x & 15))]; };
        for (int y = 0; y < kTileSize; ++y)
            for (int x = 0; x < kTileSize; ++x) {
                float sum = 0.0f;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy) sum += at(x + dx, y + dy);
                // The centre counts six times and each of the eight neighbours once, so the
                // weights total 0.071 * 14 = 0.994. For example, a flat tile of 1.0 becomes 0.994,
                // stored as 16285.
                const float smooth = 0.071f * (sum + 6.0f * at(x, y));
                m_Noise[size_t(base + y * kTileSize + x)] = static_cast<std::int32_t>(smooth * 16384.0f);
            }
    }
    float total = 0.0f;
    // Weights are powers of the falloff, normalised to sum to one. With falloff 0.2, each octave
    // weighs a fifth of the one before, so the first octave dominates.
    for (int i = 0; i < kOctaves; ++i) total += (m_fOctaveWeights[i] = std::pow(m_fFalloff, float(i)));
    for (float& w : m_fOctaveWeights) w /= total;
    for (auto& map : m_OctaveMaps) map.assign(kTileSize * kTileSize, 0);
    // 0x8000 is zero in the biased form the packed maps use, so the sea is flat until the first
    // BuildNoiseMaps.
    for (auto& packed : m_Packed) packed.assign(kPackedSize * kPackedSize, 0x8000);
}

// The slab that holds every possible wave is bounded by two planes parallel to the sea, one
// amplitude above and one below along the normal. ProjectGrid clips the frustum against them.
void CDX9KelActiveWater::SetBoundPlanes() {
    const D3DXVECTOR3 up = m_vSeaPoint + m_vSeaNormal * m_fAmplitude;
    const D3DXVECTOR3 down = m_vSeaPoint - m_vSeaNormal * m_fAmplitude;
    D3DXPlaneFromPointNormal(&m_UpperBound, &up, &m_vSeaNormal);
    D3DXPlaneFromPointNormal(&m_LowerBound, &down, &m_vSeaNormal);
}

// Vertex mode needs only the water effect; texture mode also needs the normal and height effects
// for RenderMap. A null name leaves its effect null, which makes the load fail.
bool CDX9KelActiveWater::LoadEffects(CDX9KelRenderSystem* effectSource, const char* heightEffect,
                                     const char* normalEffect, const char* textureModeEffect,
                                     const char* vertexModeEffect) {
    if (!effectSource) return false;
    if (m_bVertexMode) {
        m_pWaterEffect = vertexModeEffect ? effectSource->LoadEffect(m_pDevice, vertexModeEffect) : nullptr;
        return m_pWaterEffect != nullptr;
    }
    m_pWaterEffect = textureModeEffect ? effectSource->LoadEffect(m_pDevice, textureModeEffect) : nullptr;
    m_pNormalEffect = normalEffect ? effectSource->LoadEffect(m_pDevice, normalEffect) : nullptr;
    m_pHeightEffect = heightEffect ? effectSource->LoadEffect(m_pDevice, heightEffect) : nullptr;
    return m_pWaterEffect && m_pNormalEffect && m_pHeightEffect;
}

// These three setters quietly skip a null effect or a parameter the effect does not declare. That
// lets one constant list serve every effect and mode, including the effects left null in vertex
// mode.
void CDX9KelActiveWater::SetFloat(CDX9KelEffect* effect, const char* name, float value) {
    if (!effect || !effect->m_pEffect) return;
    if (D3DXHANDLE h = effect->m_pEffect->GetParameterByName(nullptr, name)) effect->m_pEffect->SetFloat(h, value);
}

void CDX9KelActiveWater::SetVector(CDX9KelEffect* effect, const char* name, const D3DXVECTOR4& value) {
    if (!effect || !effect->m_pEffect) return;
    if (D3DXHANDLE h = effect->m_pEffect->GetParameterByName(nullptr, name)) effect->m_pEffect->SetVector(h, &value);
}

void CDX9KelActiveWater::SetTexture(CDX9KelEffect* effect, const char* name, IDirect3DBaseTexture9* texture) {
    if (!effect || !effect->m_pEffect) return;
    if (D3DXHANDLE h = effect->m_pEffect->GetParameterByName(nullptr, name)) effect->m_pEffect->SetTexture(h, texture);
}

// Pushes every constant and texture binding. It runs after Init and again after Restore, because
// OnLost unbinds the textures and the recreated render targets are new objects.
void CDX9KelActiveWater::SetEffectConstants() {
    SetFloat(m_pHeightEffect, "g_Scale", m_fScale);
    SetFloat(m_pNormalEffect, "g_InvMapSizeX", 1.0f / 256.0f);
    SetFloat(m_pNormalEffect, "g_InvMapSizeY", 1.0f / 512.0f);
    SetFloat(m_pNormalEffect, "g_Amplitude", 2.0f * m_fAmplitude);
    SetVector(m_pWaterEffect, "g_WaterColor", D3DXVECTOR4(m_fWaterColor[0], m_fWaterColor[1], m_fWaterColor[2], 1.0f));
    SetFloat(m_pWaterEffect, "g_ReflRefrOffset", m_fReflRefrOffset);
    SetTexture(m_pWaterEffect, "SkyMap", m_pWaterTexture);
    SetTexture(m_pWaterEffect, "FresnelMap", m_pFresnelTexture);
    SetTexture(m_pWaterEffect, "RefractionMap", m_pRefractionTexture);
    SetTexture(m_pWaterEffect, "ReflectionMap", m_pReflectionTexture);
}

// Accepts only 0 < value <= 5; NaN fails both comparisons and is refused. The slab planes and the
// normal shader's doubled amplitude update at once, while vertex heights change on the next
// FillVertices.
bool CDX9KelActiveWater::SetAmplitude(float value) {
    if (!(value > 0.0f && value <= 5.0f)) return false;
    m_fAmplitude = value;
    SetBoundPlanes();
    SetFloat(m_pNormalEffect, "g_Amplitude", 2.0f * value);
    return true;
}

// The shader colour updates at once, but the reflection and refraction fill colour follows only on
// the next CreateDynamicData.
void CDX9KelActiveWater::SetWaterColor(float r, float g, float b) {
    m_fWaterColor[0] = r;
    m_fWaterColor[1] = g;
    m_fWaterColor[2] = b;
    SetVector(m_pWaterEffect, "g_WaterColor", D3DXVECTOR4(r, g, b, 1.0f));
}

// ---------------------------------------------------------------------------
// Noise.

void CDX9KelActiveWater::AnimateNoise(DWORD elapsedMs) {
    // The step is eased: each frame adds speed * elapsed and keeps 0.99 of the last step, so at a
    // steady frame time it settles at 100 * speed * elapsed. For example, 16 ms frames approach a
    // step of 1600 * speed. Time keeps advancing while frozen, so unfreezing jumps ahead rather
    // than resuming.
    m_dEasedStep = double(m_fTimeSpeed) * double(elapsedMs) + 0.99 * m_dEasedStep;
    m_dTime += m_dEasedStep;
    if (m_bFrozen) return;
    BuildNoiseMaps();
}

// Restores a saved wave state. Moving m_dwLastTime back by sinceLastMs makes the next Process see
// that much elapsed time. The maps are rebuilt at once, even when frozen.
void CDX9KelActiveWater::SetWaveTime(double time, double easedStep, DWORD sinceLastMs) {
    m_dTime = time;
    m_dEasedStep = easedStep;
    m_dwLastTime = timeGetTime() - sinceLastMs;
    BuildNoiseMaps();
}

// Turns m_dTime into the two packed height maps. Each octave blends three consecutive tiles by
// squared-sine weights, and t is multiplied by m_fOctaveTimeFactor after each octave so each runs
// at its own speed. Octave maps 0-3 and 4-7 are then each summed into one packed map, using
// bilinear reads at rising frequency.
void CDX9KelActiveWater::BuildNoiseMaps() {
    if (m_Noise.size() != size_t(kNoiseValues)) return;
    double t = m_dTime;
    const int cells = kTileSize * kTileSize;
    for (int o = 0; o < kOctaves; ++o) {
        const double whole = std::floor(t);
        const double f = t - whole;
        const long long n = static_cast<long long>(whole);
        // The squares of sine at three phases a third of a turn apart always sum to 1.5, so w0 +
        // w1 + w2 equals weight * 32768 and the >> 15 leaves noise * weight. At f = 0 the weights
        // are 0.75, 0.75 and 0 for tiles n, n+1 and n+2. As f nears 1 they become 0, 0.75 and
        // 0.75, which matches f = 0 at n+1, so the blend never jumps.
        const double scale = m_fOctaveWeights[o] * 32768.0 / 1.5;
        const std::int64_t w0 = std::llround(std::pow(std::sin((f + 2.0) * kPi / 3.0), 2.0) * scale);
        const std::int64_t w1 = std::llround(std::pow(std::sin((f + 1.0) * kPi / 3.0), 2.0) * scale);
        const std::int64_t w2 = std::llround(std::pow(std::sin(f * kPi / 3.0), 2.0) * scale);
        // The double modulo keeps the tile index in 0..kTiles-1 for negative times too; with n =
        // -1, (-1 % kTiles + kTiles) % kTiles gives kTiles - 1.
        const std::int32_t* t0 = &m_Noise[size_t(((n % kTiles) + kTiles) % kTiles) * size_t(cells)];
        const std::int32_t* t1 = &m_Noise[size_t((((n + 1) % kTiles) + kTiles) % kTiles) * size_t(cells)];
        const std::int32_t* t2 = &m_Noise[size_t((((n + 2) % kTiles) + kTiles) % kTiles) * size_t(cells)];
        std::vector<std::int32_t>& map = m_OctaveMaps[o];
        map.resize(size_t(cells));
        // w0, w1 and w2 are 64-bit, so each product and the sum are formed in 64 bits before the
        // shift brings them back to int32 range.
        for (int k = 0; k < cells; ++k)
            map[size_t(k)] = static_cast<std::int32_t>((t0[k] * w0 + t1[k] * w1 + t2[k] * w2) >> 15);
        t *= m_fOctaveTimeFactor;
    }
    // Octave k of a group repeats 2^k times over the packed array. The
    // sample points are the same every frame: their cells and weights come
    // from a table, and each sum is taken with the same operations in the
    // same order as a bilinear lookup per point, so the heights do not move.
    struct Tap {
        int i0, i1;
        float a, b; // the weights of i0 and i1: 1 - t and t
    };
    // The table is built once, on the first call. For octave k, x sweeps kTileSize * 2^k tile
    // cells across kPackedSize samples, and masking wraps each cell, which produces the 2^k
    // repeats.
    static const std::array<std::array<Tap, kPackedSize>, 4> kTaps = [] {
        std::array<std::array<Tap, kPackedSize>, 4> taps{};
        for (int k = 0; k < 4; ++k) {
            const float step = float(kTileSize << k) / float(kPackedSize);
            for (int x = 0; x < kPackedSize; ++x) {
                const float p = float(x) * step, f = std::floor(p), t = p - f;
                const int i0 = static_cast<int>(static_cast<long long>(f) & (kTileSize - 1));
                taps[size_t(k)][size_t(x)] = {i0, (i0 + 1) & (kTileSize - 1), 1 - t, t};
            }
        }
        return taps;
    }();
    std::array<float, kTileSize * kTileSize> maps[4];
    // Each group's four integer octave maps are converted to float once, so the inner loop reads
    // floats directly.
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < cells; ++c) maps[k][size_t(c)] = float(m_OctaveMaps[g * 4 + k][size_t(c)]);
        std::vector<std::uint16_t>& packed = m_Packed[g];
        packed.resize(kPackedSize * kPackedSize);
        for (int y = 0; y < kPackedSize; ++y)
            for (int x = 0; x < kPackedSize; ++x) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    const Tap& tx = kTaps[size_t(k)][size_t(x)];
                    const Tap& ty = kTaps[size_t(k)][size_t(y)];
                    const float* row0 = &maps[k][size_t(ty.i0 * kTileSize)];
                    const float* row1 = &maps[k][size_t(ty.i1 * kTileSize)];
                    const float a = row0[tx.i0] * tx.a + row0[tx.i1] * tx.b;
                    const float b = row1[tx.i0] * tx.a + row1[tx.i1] * tx.b;
                    sum += a * ty.a + b * ty.b;
                }
                // The sum is clamped to the int16 range, then stored biased by 0x8000 as unsigned
                // for the L16 texture: -32768 becomes 0, 0 becomes 0x8000, and 32767 becomes
                // 0xFFFF.
                const long v = std::clamp(std::lround(sum), -32768L, 32767L);
                packed[size_t(y * kPackedSize + x)] = static_cast<std::uint16_t>(v - 0x8000);
            }
    }
}

// Returns the combined height of both packed maps at a point given in packed-cell units, in noise
// units (divided by 16384), or 0 before the maps exist. Negative or very large coordinates wrap
// through floor and the mask.
float CDX9KelActiveWater::SampleNoise(float x, float z) const {
    if (m_Packed[0].size() != size_t(kPackedSize * kPackedSize) || m_Packed[1].size() != m_Packed[0].size())
        return 0.0f;
    // A bilinear lookup in each of the two maps, which wrap. Both are read
    // at the same point, so its cells and weights are found once.
    const float fx = std::floor(x), fz = std::floor(z);
    const float ax = x - fx, az = z - fz;
    // The cast goes through long long before masking so negative cells wrap. For example, x =
    // -0.25 gives cell -1, masked to kPackedSize - 1, with ax = 0.75.
    const int x0 = static_cast<int>(static_cast<long long>(fx) & kMask);
    const int z0 = static_cast<int>(static_cast<long long>(fz) & kMask);
    const int x1 = (x0 + 1) & kMask, z1 = (z0 + 1) & kMask;
    const size_t row0 = size_t(z0 * kPackedSize), row1 = size_t(z1 * kPackedSize);
    float sum = 0.0f;
    for (const auto& packed : m_Packed) {
        // XOR with 0x8000 undoes the bias from BuildNoiseMaps, so 0x8000 reads as 0 and 0 reads as
        // -32768.
        const auto at = [&packed](size_t i) { return float(static_cast<std::int16_t>(packed[i] ^ 0x8000u)); };
        const float a = at(row0 + size_t(x0)) * (1 - ax) + at(row0 + size_t(x1)) * ax;
        const float b = at(row1 + size_t(x0)) * (1 - ax) + at(row1 + size_t(x1)) * ax;
        sum += a * (1 - az) + b * az;
    }
    return sum / 16384.0f;
}

// Returns the water height at world (x, z). World units are scaled into packed cells by
// m_fSamplingScale / 65536; in vertex mode that is 16384 / 65536 = 0.25, one cell per 4 units. In
// vertex mode the amplitude is also halved here.
float CDX9KelActiveWater::GetHeight(float x, float z) const {
    const float s = m_fSamplingScale / 65536.0f;
    const float amplitude = m_bVertexMode ? m_fAmplitude * 0.5f : m_fAmplitude;
    return SampleNoise(x * s, z * s) * amplitude;
}

// Copies the two packed maps into their dynamic textures level by level. Each level is written row
// by row, honouring the locked pitch, then halved for the next by averaging 2 x 2 blocks.
// Averaging biased values yields the biased average, so no conversion is needed, and four uint16
// values fit easily in an unsigned sum. Stops at 1 x 1 or when the texture runs out of levels.
bool CDX9KelActiveWater::UploadNoiseTextures() {
    for (int t = 0; t < 2; ++t) {
        IDirect3DTexture9* texture = m_pNoiseTexture[t];
        if (!texture) return false;
        std::vector<std::uint16_t> level = m_Packed[t];
        UINT size = kPackedSize;
        const DWORD levels = texture->GetLevelCount();
        for (DWORD l = 0; l < levels && size > 0; ++l) {
            D3DLOCKED_RECT locked{};
            // D3DLOCK_DISCARD suits these dynamic textures, since every texel of the level is
            // rewritten.
            const HRESULT hr = texture->LockRect(l, &locked, nullptr, D3DLOCK_DISCARD);
            if (FAILED(hr)) {
                g_Log.Write(LOG_ERROR,
                            "Error : CDX9KelActiveWater::ProcNoiseTexture() :  m_pPackedNoiseTexture[t]->LockRect( 0 ) : "
                            "%s\n",
                            DXGetErrorStringA(hr));
                return false;
            }
            if (!locked.pBits) {
                texture->UnlockRect(l);
                g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelActiveWater::ProcNoiseTexture() : data == NULL\n");
                return false;
            }
            for (UINT y = 0; y < size; ++y)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), &level[y * size],
                            size * sizeof(std::uint16_t));
            texture->UnlockRect(l);
            if (size == 1) break;
            const UINT half = size / 2;
            std::vector<std::uint16_t> next(size_t(half) * half);
            for (UINT y = 0; y < half; ++y)
                for (UINT x = 0; x < half; ++x) {
                    const unsigned sum = level[(2 * y) * size + 2 * x] + level[(2 * y) * size + 2 * x + 1] +
                                         level[(2 * y + 1) * size + 2 * x] + level[(2 * y + 1) * size + 2 * x + 1];
                    next[y * half + x] = static_cast<std::uint16_t>(sum / 4);
                }
            level.swap(next);
            size = half;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The grid.

bool CDX9KelActiveWater::ProjectGrid() {
    // Finds the part of the sea the camera can see and stores it as four homogeneous world-space
    // corners. It needs the eight frustum corners ordered so that indices differing in one bit
    // share an edge. Returns false, keeping the previous corners, when the slab is out of view or
    // a step fails; Process then skips FillVertices and Render draws nothing.
    const CDX9KelBaseCamera* camera = m_pCamera ? m_pCamera->GetActiveCamera() : nullptr;
    if (!camera || !m_pCamera->m_pCorners) return false;
    const D3DXVECTOR3* corners = m_pCamera->m_pCorners.get();
    std::vector<D3DXVECTOR3> points;
    points.reserve(32);
    // For each corner, setting each bit it lacks gives a neighbour with a larger index, so each of
    // the 12 edges is taken exactly once. j == i marks a bit that is already set.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1) {
            const int j = i | bit;
            if (j == i) continue;
            const D3DXVECTOR3 &a = corners[i], &b = corners[j];
            for (const D3DXPLANE* plane : {&m_UpperBound, &m_LowerBound}) {
                const float da = D3DXPlaneDotCoord(plane, &a), db = D3DXPlaneDotCoord(plane, &b);
                // An edge that strictly crosses a plane adds the crossing point. t = da / (da -
                // db), so da = 2 and db = -6 give t = 0.25, a quarter of the way from a to b.
                if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
                    const float t = da / (da - db);
                    points.push_back(a + (b - a) * t);
                }
            }
        }
    // Frustum corners inside the slab (on or below the upper plane and on or above the lower one)
    // also bound the visible water.
    for (int i = 0; i < 8; ++i)
        if (D3DXPlaneDotCoord(&m_UpperBound, &corners[i]) <= 0.0f &&
            D3DXPlaneDotCoord(&m_LowerBound, &corners[i]) >= 0.0f)
            points.push_back(corners[i]);
    if (points.empty()) return false;

    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &camera->m_mView, &camera->m_mProjection);
    float xMin = 1e30f, xMax = -1e30f, yMin = 1e30f, yMax = -1e30f;
    bool any = false;
    for (D3DXVECTOR3 p : points) {
        const D3DXVECTOR3 offset = p - m_vSeaPoint;
        // Each point is dropped onto the sea plane along its normal, so the box covers the flat
        // sea from which the waves are displaced.
        p -= m_vSeaNormal * D3DXVec3Dot(&m_vSeaNormal, &offset);
        const D3DXVECTOR4 h(p.x, p.y, p.z, 1.0f);
        D3DXVECTOR4 s;
        D3DXVec4Transform(&s, &h, &viewProjection);
        // Points at or behind the eye have w near zero or negative, which would flip the division,
        // so they are skipped.
        if (!(s.w > 1e-6f)) continue;
        const float x = s.x / s.w, y = s.y / s.w;
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
        any = true;
    }
    if (!any) return false;
    // Maps grid u,v in 0..1 onto the screen box. With D3DX row vectors, (u, v, 0, 1) becomes (xMin
    // + u * (xMax - xMin), yMin + v * (yMax - yMin), 0, 1), and the inverse view-projection then
    // takes that back to world space.
    D3DXMATRIX range(xMax - xMin, 0, 0, 0, 0, yMax - yMin, 0, 0, 0, 0, 1, 0, xMin, yMin, 0, 1);
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection)) return false;
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &range, &inverse);
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    D3DXVECTOR4 found[4];
    for (int k = 0; k < 4; ++k)
        if (!IntersectGridCorner(&found[k], &m, kUV[k][0], kUV[k][1])) return false;
    // The old corners are replaced only when all four are found, so a failure never leaves a mixed
    // set.
    std::copy(std::begin(found), std::end(found), m_vCorners);
    return true;
}

// Spreads the grid over the projected corners and samples heights. Interpolation happens on the
// homogeneous corners before dividing by w, so vertices spread evenly on screen and grow farther
// apart with distance. Heights go into m_Heights first, so smoothing reads unsmoothed neighbours.
// m_Vertices must already be sized by InitBuffers.
void CDX9KelActiveWater::FillVertices() {
    if (m_Vertices.size() != size_t(m_uVertexCount) || !m_uVertexCount) return;
    const float s = m_fSamplingScale / 65536.0f;
    m_Heights.resize(m_uVertexCount);
    for (UINT r = 0; r < m_uRows; ++r)
        for (UINT c = 0; c < m_uColumns; ++c) {
            const float u = float(c) / float(m_uColumns - 1), v = float(r) / float(m_uRows - 1);
            const D3DXVECTOR4 p = m_vCorners[0] * ((1 - u) * (1 - v)) + m_vCorners[1] * (u * (1 - v)) +
                                  m_vCorners[2] * ((1 - u) * v) + m_vCorners[3] * (u * v);
            Vertex& vertex = m_Vertices[r * m_uColumns + c];
            // Keeps the divide finite when w is almost zero by substituting 1e-12; larger values
            // of either sign are used as they are.
            const float w = std::fabs(p.w) > 1e-12f ? p.w : 1e-12f;
            vertex.x = p.x / w;
            vertex.z = p.z / w;
            m_Heights[r * m_uColumns + c] = SampleNoise(vertex.x * s, vertex.z * s) * m_fAmplitude;
        }
    for (UINT r = 0; r < m_uRows; ++r)
        for (UINT c = 0; c < m_uColumns; ++c) {
            const UINT i = r * m_uColumns + c;
            float h = m_Heights[i];
            // Interior vertices take 0.1 times the sum of themselves and their four neighbours,
            // which is half their mean; border vertices keep the raw height.
            if (m_bSmoothing && r > 0 && c > 0 && r + 1 < m_uRows && c + 1 < m_uColumns)
                h = 0.1f * (h + m_Heights[i - 1] + m_Heights[i + 1] + m_Heights[i - m_uColumns] +
                            m_Heights[i + m_uColumns]);
            m_Vertices[i].y = h;
        }
    if (m_bVertexMode) {
        // Only vertex mode needs per-vertex normals; in texture mode lighting comes from the
        // normal map, and the normals stay at the (0,1,0) set by InitBuffers. The cross product of
        // the across and along differences is not normalised, and border vertices keep their
        // earlier normal.
        for (UINT r = 1; r + 1 < m_uRows; ++r)
            for (UINT c = 1; c + 1 < m_uColumns; ++c) {
                const UINT i = r * m_uColumns + c;
                const Vertex &up = m_Vertices[i + m_uColumns], &down = m_Vertices[i - m_uColumns];
                const Vertex &right = m_Vertices[i + 1], &left = m_Vertices[i - 1];
                const float ax = up.x - down.x, ay = up.y - down.y, az = up.z - down.z;    // across
                const float bx = right.x - left.x, by = right.y - left.y, bz = right.z - left.z; // along
                // across x along
                m_Vertices[i].nx = ay * bz - az * by;
                m_Vertices[i].ny = az * bx - ax * bz;
                m_Vertices[i].nz = ax * by - ay * bx;
            }
    }
    void* data = nullptr;
    // A lock size of 0 locks the whole buffer. If the lock fails, the buffer keeps the previous
    // frame's vertices.
    if (m_pVB && SUCCEEDED(m_pVB->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, m_Vertices.data(), m_Vertices.size() * sizeof(Vertex));
        m_pVB->Unlock();
    }
}

// Per-frame update, to be called before Render. The corners come first because FillVertices reads
// them, and the noise is animated before heights are sampled and textures uploaded. Unsigned DWORD
// subtraction still gives the right elapsed time when timeGetTime wraps around.
void CDX9KelActiveWater::Process() {
    if (!m_pCamera) return;
    g_StageClock.Lap(KEL_STAGE_UPDATE);
    m_bGridVisible = ProjectGrid();
    const DWORD now = timeGetTime();
    AnimateNoise(now - m_dwLastTime);
    m_dwLastTime = now;
    if (m_bGridVisible) FillVertices();
    // Texture mode reads the noise on the GPU, so its textures are refreshed whenever the maps may
    // have changed; while frozen they stay as last uploaded.
    if (!m_bVertexMode && !m_bFrozen) UploadNoiseTextures();
    g_StageClock.Lap(KEL_STAGE_WATER_ANIMATION);
}

// ---------------------------------------------------------------------------
// Drawing and the device.

void CDX9KelActiveWater::DrawGrid(IDirect3DDevice9* device, UINT indexCount) {
    // Draws indexCount / 3 triangles from the start of whichever index buffer is currently set,
    // over the full range of grid vertices.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_uVertexCount, 0, indexCount / 3);
}

// In vertex mode, builds a reduced index list that drops triangles lying wholly inside one GUI
// rectangle and writes it to m_pShownIB. Returns true only when that list should be drawn. False
// means draw the full grid (nothing covered, nothing dropped, or a failure); true with a zero
// count means every triangle is hidden.
bool CDX9KelActiveWater::MakeShownCells(IDirect3DDevice9* device) {
    if (!m_bVertexMode || g_ScreenCover.Empty() || !m_pCamera || m_Vertices.size() != m_uVertexCount ||
        m_uColumns < 2 || m_uRows < 2)
        return false;
    // Each vertex: the covered rectangle it lies in (its clip position as
    // the water's effect makes it; the grid is in world space), or -1.
    const D3DXMATRIX& m = m_pCamera->m_mViewProjection;
    m_VertexCover.resize(m_uVertexCount);
    bool any = false;
    for (UINT i = 0; i < m_uVertexCount; ++i) {
        const Vertex& v = m_Vertices[i];
        const float x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
        const float y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
        const float z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
        const float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
        // A vertex with w at or below 1e-6 lies at or behind the eye and counts as uncovered.
        const int cover = w > 1e-6f ? g_ScreenCover.Find(x / w, y / w, z / w) : -1;
        m_VertexCover[i] = cover;
        any = any || cover >= 0;
    }
    if (!any) return false;
    // A triangle goes when its three corners lie in one covered rectangle:
    // the rectangle holds all of it, behind the GUI's depth.
    m_ShownIndices.resize(m_uIndexCount);
    DWORD* out = m_ShownIndices.data();
    const int* cover = m_VertexCover.data();
    const DWORD columns = m_uColumns;
    for (UINT r = 0; r + 1 < m_uRows; ++r)
        for (UINT col = 0; col + 1 < m_uColumns; ++col) {
            const DWORD c = r * columns + col;
            const int a = cover[c], b = cover[c + 1], d = cover[c + columns], e = cover[c + columns + 1];
            // A triangle is kept unless all three of its corners share one rectangle index of zero
            // or more. Vertex b is shared by both triangles of the cell.
            if (!(a >= 0 && a == b && a == d)) {
                out[0] = c, out[1] = c + 1, out[2] = c + columns;
                out += 3;
            }
            if (!(d >= 0 && d == b && d == e)) {
                out[0] = c + columns, out[1] = c + 1, out[2] = c + columns + 1;
                out += 3;
            }
        }
    const UINT shown = static_cast<UINT>(out - m_ShownIndices.data());
    // When nothing was dropped, the full static buffer is used rather than a copy of it.
    if (shown == m_uIndexCount) return false;
    if (shown == 0) {
        m_uShownIndexCount = 0;
        return true;
    }
    const UINT bytes = static_cast<UINT>(shown * sizeof(DWORD));
    // The buffer is created once at full size, the most any frame can need, and refilled each
    // frame. Being managed, it survives device loss and is freed by Release.
    if (!m_pShownIB &&
        FAILED(device->CreateIndexBuffer(m_uIndexCount * sizeof(DWORD), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &m_pShownIB,
                                         nullptr)))
        return false;
    void* data = nullptr;
    if (FAILED(m_pShownIB->Lock(0, bytes, &data, 0)) || !data) return false;
    std::memcpy(data, m_ShownIndices.data(), bytes);
    m_pShownIB->Unlock();
    m_uShownIndexCount = shown;
    return true;
}

// Draws the grid with a map-building effect into one of the 512 x 1024 targets, using this
// object's depth buffer. It then restores the previous target and depth buffer; the Get calls
// added references, so the saved surfaces are released afterwards. The height pass reads the noise
// textures, and the normal pass reads the height texture and the grid corners.
void CDX9KelActiveWater::RenderMap(IDirect3DDevice9* device, CDX9KelEffect* effect, IDirect3DSurface9* target,
                                   bool heightMap) {
    if (!effect || !effect->m_pEffect || !target || !m_pDepthStencil) return;
    IDirect3DSurface9 *oldTarget = nullptr, *oldDepth = nullptr;
    device->GetRenderTarget(0, &oldTarget);
    device->GetDepthStencilSurface(&oldDepth);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(m_pDepthStencil);
    // Both the target and the depth buffer are cleared, to opaque black and depth 1, before every
    // pass.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    if (heightMap) {
        SetTexture(effect, "g_Noise0", m_pNoiseTexture[0]);
        SetTexture(effect, "g_Noise1", m_pNoiseTexture[1]);
    } else {
        SetTexture(effect, "g_HeightMap", m_pHeightTexture);
        SetVector(effect, "g_Corner00", m_vCorners[0]);
        SetVector(effect, "g_Corner10", m_vCorners[1]);
        SetVector(effect, "g_Corner01", m_vCorners[2]);
        SetVector(effect, "g_Corner11", m_vCorners[3]);
    }
    UINT passes = 0;
    if (SUCCEEDED(effect->m_pEffect->Begin(&passes, 0))) {
        for (UINT p = 0; p < passes; ++p) {
            effect->m_pEffect->BeginPass(p);
            effect->m_pEffect->CommitChanges();
            DrawGrid(device, m_uIndexCount);
            effect->m_pEffect->EndPass();
        }
        effect->m_pEffect->End();
    }
    device->SetRenderTarget(0, oldTarget);
    device->SetDepthStencilSurface(oldDepth);
    SafeReleaseCom(oldTarget);
    SafeReleaseCom(oldDepth);
}

// Draws the water after Process. In texture mode the height map is rendered first, because the
// normal pass reads it, and the finished normal map is bound to the water effect. Without a water
// effect, it falls back to a plain textured draw of the full grid. The effect, useTexture and
// passCount arguments are not used.
void CDX9KelActiveWater::Render(IDirect3DDevice9* device, CDX9KelEffect* effect, bool useTexture, UINT passCount) {
    (void)effect, (void)useTexture, (void)passCount;
    if (!m_bGridVisible || !m_bEnabled || !m_pVB || !m_pIB || !m_pCamera || !device) return;
    device->SetTransform(D3DTS_WORLD, &m_mWorld);
    device->SetStreamSource(0, m_pVB, 0, sizeof(Vertex));
    device->SetIndices(m_pIB);
    device->SetFVF(kFVF);
    // Culling is off so the surface shows from below as well; CCW culling is put back at the end.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_StageClock.Lap(KEL_STAGE_OBJECTS);
    if (m_pWaterEffect && m_pWaterEffect->m_pEffect) {
        if (!m_bVertexMode) {
            RenderMap(device, m_pHeightEffect, m_pHeightSurface, true);
            RenderMap(device, m_pNormalEffect, m_pNormalSurface, false);
            SetTexture(m_pWaterEffect, "NormalMap", m_pNormalTexture);
        }
        g_StageClock.Lap(KEL_STAGE_WATER_MAPS);
        // The surface leaves out the cells wholly under the GUI.
        UINT indexCount = m_uIndexCount;
        if (MakeShownCells(device)) {
            device->SetIndices(m_pShownIB);
            indexCount = m_uShownIndexCount;
        }
        ID3DXEffect* fx = m_pWaterEffect->m_pEffect;
        UINT passes = 0;
        if (SUCCEEDED(fx->Begin(&passes, 0))) {
            for (UINT p = 0; p < passes; ++p) {
                fx->BeginPass(p);
                fx->CommitChanges();
                // A zero count means MakeShownCells hid every triangle, so the passes run without
                // drawing anything.
                if (indexCount > 0) DrawGrid(device, indexCount);
                fx->EndPass();
            }
            fx->End();
        }
    } else {
        device->SetTexture(0, m_pWaterTexture);
        DrawGrid(device, m_uIndexCount);
    }
    g_StageClock.Lap(KEL_STAGE_WATER_SURFACE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void CDX9KelActiveWater::OnLost() {
    // The effects hold the textures bound to them: unbind them first, so
    // the textures really go. (At the final release the effects are gone
    // already and are not touched.)
    for (const char* name : {"RefractionMap", "ReflectionMap", "NormalMap"}) SetTexture(m_pWaterEffect, name, nullptr);
    SetTexture(m_pHeightEffect, "g_Noise0", nullptr);
    SetTexture(m_pHeightEffect, "g_Noise1", nullptr);
    SetTexture(m_pNormalEffect, "g_HeightMap", nullptr);
    // So does the device, for the stages the effects bound them to.
    if (m_pDevice)
        for (DWORD stage = 0; stage < 8; ++stage) m_pDevice->SetTexture(stage, nullptr);
    // Only the default-pool objects go before the reset; the managed vertex and index buffers
    // stay.
    ReleaseDynamicData();
    g_Log.Write(LOG_INFO, "%s", "CDX9KelActiveWater::OnLost()\n");
}

// Recreates the render targets after a device reset, then rebinds them and the constants to the
// effects, undoing what OnLost unbound.
void CDX9KelActiveWater::Restore() {
    CreateDynamicData();
    SetEffectConstants();
    g_Log.Write(LOG_INFO, "%s", "CDX9KelActiveWater::Restore()\n");
}

// Frees the dynamic targets and also the managed buffers, which only this method and InitBuffers
// release.
void CDX9KelActiveWater::Release() {
    ReleaseDynamicData();
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    SafeReleaseCom(m_pShownIB);
}

} // namespace Vorna2
