// The device on a real GL context (SDL's offscreen driver in the test run):
// modes, caps, clears read back from the back buffer, states, the loss and
// reset cycle, and frames that leave nothing behind once presented.
#include "platform/gfx/d3d9.h"
#include "platform/window/FrameInput.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// A default-pool buffer, to hold Reset back the way a real one would.
class PoolBuffer : public IDirect3DVertexBuffer9 {
public:
    explicit PoolBuffer(IDirect3DDevice9* device) : IDirect3DVertexBuffer9(device, D3DRTYPE_VERTEXBUFFER, D3DPOOL_DEFAULT) {}
    HRESULT Lock(UINT, UINT, void**, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC*) override { return D3D_OK; }
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "GfxTestClass";
        RegisterClassExA(&wc);
        m_hWnd = CreateWindowExA(0, "GfxTestClass", "gfx", WS_OVERLAPPED, 0, 0, 64, 48, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(m_hWnd, nullptr);
    }
    void TearDown() override {
        SafeReleaseCom(m_pDevice);
        SafeReleaseCom(m_pD3D);
        if (m_hWnd) DestroyWindow(m_hWnd);
        UnregisterClassA("GfxTestClass", GetModuleHandleA(nullptr));
    }
    D3DPRESENT_PARAMETERS WindowedParams() {
        D3DPRESENT_PARAMETERS pp = {};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        pp.hDeviceWindow = m_hWnd;
        return pp;
    }
    void CreateDevice() {
        m_pp = WindowedParams();
        ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &m_pp, &m_pDevice),
                  D3D_OK);
    }
    // A one-level texture of `width` texels a row holding `texels` (ARGB), row after row.
    IDirect3DTexture9* SmallTexture(UINT width, const std::vector<DWORD>& texels) {
        const UINT height = UINT(texels.size()) / width;
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(m_pDevice->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked = {};
        if (!texture || texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) {
            ADD_FAILURE() << "the texture cannot be written";
            return texture;
        }
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels.data() + y * width, width * 4);
        texture->UnlockRect(0);
        return texture;
    }
    DWORD Pixel(int x, int y) {
        DWORD p = 0;
        EXPECT_TRUE(Platform::ReadBackBuffer(m_pDevice, x, y, 1, 1, &p));
        return p;
    }

    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    HWND m_hWnd = nullptr;
    D3DPRESENT_PARAMETERS m_pp = {};
};

TEST_F(DeviceTest, ModesAreAscendingWithoutEmptyEntriesAndTheDesktopIsKnown) {
    D3DDISPLAYMODE desktop = {};
    ASSERT_EQ(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    EXPECT_GT(desktop.Width, 0u);
    EXPECT_GT(desktop.Height, 0u);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);

    const UINT count = m_pD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, desktop.Format);
    ASSERT_GE(count, 1u);  // headless drivers list one mode, or one empty one
    D3DDISPLAYMODE previous = {};
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE m = {};
        ASSERT_EQ(m_pD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, desktop.Format, i, &m), D3D_OK);
        EXPECT_GT(m.Width, 0u);
        EXPECT_GT(m.Height, 0u);
        EXPECT_TRUE(m.Width > previous.Width || (m.Width == previous.Width && m.Height >= previous.Height));
        previous = m;
    }
    D3DDISPLAYMODE m = {};
    EXPECT_EQ(m_pD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, desktop.Format, count, &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_A8R8G8B8), 0u);
}

TEST_F(DeviceTest, IdentifierCapsAndFormatChecksDescribeTheGlDriver) {
    D3DADAPTER_IDENTIFIER9 id = {};
    ASSERT_EQ(m_pD3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);

    D3DCAPS9 caps = {};
    ASSERT_EQ(m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_GE(caps.MaxAnisotropy, 1u);
    EXPECT_EQ(m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    const Case cases[] = {
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_L8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_D16, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type,
                                            c.format),
                  c.expected)
            << "format " << c.format << " usage " << c.usage;
    EXPECT_EQ(m_pD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                 D3DMULTISAMPLE_NONE, nullptr),
              D3D_OK);
    EXPECT_EQ(m_pD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                 static_cast<D3DMULTISAMPLE_TYPE>(17), nullptr),
              D3DERR_NOTAVAILABLE);
}

// The name each thread of this process goes by.
std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name); // else the thread ended meanwhile
    }
    return names;
}

// The value a variable had in the environment the process was started with
// (later changes to the environment leave that copy as it was); empty when
// it had none.
std::string StartingEnvironment(const std::string& variable) {
    std::ifstream file("/proc/self/environ", std::ios::binary);
    std::string entry;
    while (std::getline(file, entry, '\0'))
        if (entry.compare(0, variable.size() + 1, variable + "=") == 0) return entry.substr(variable.size() + 1);
    return "";
}

// A process waits at its end for every thread its graphics driver started.
// The driver writes its disk cache of compiled shaders from a thread of its
// own at the lowest priority, which gets the processor so seldom on a busy
// machine that a closed program stayed for many seconds, its window black:
// the cache is off once the video system runs, and a device that has drawn
// leaves no thread of it.
TEST_F(DeviceTest, TurnsTheDriversShaderCacheOffSoNoThreadOfItIsLeftForTheProcessEndToWaitOn) {
    if (!StartingEnvironment("MESA_SHADER_CACHE_DISABLE").empty())
        GTEST_SKIP() << "the run sets MESA_SHADER_CACHE_DISABLE itself";
    CreateDevice();
    ASSERT_NE(m_pDevice, nullptr);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const char* cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
    EXPECT_STREQ(cache, "true");
    const std::vector<std::string> names = ThreadNames();
    EXPECT_GE(names.size(), 1u);
    for (const std::string& name : names)
        EXPECT_EQ(name.find("disk$"), std::string::npos) << "a thread of the driver's disk cache: \"" << name << "\"";
}

// A value the player gave the cache setting before the program started is
// kept; without one the cache is turned off. Each case starts the video
// system in a process of its own, as a program starts it once.
TEST(DriverEnvironmentDeathTest, APlayersCacheSettingIsKeptAndWithoutOneTheCacheIsOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* given; // null: not set
        const char* expected;
    } cases[] = {
        {"false", "false"},
        {"0", "0"},
        {nullptr, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(not set)");
        EXPECT_EXIT(
            {
                if (c.given)
                    ::setenv("MESA_SHADER_CACHE_DISABLE", c.given, 1);
                else
                    ::unsetenv("MESA_SHADER_CACHE_DISABLE");
                if (!Platform::EnsureVideo()) std::_Exit(2);
                const char* value = std::getenv("MESA_SHADER_CACHE_DISABLE");
                std::fprintf(stderr, "cache setting [%s]\n", value ? value : "(not set)");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("cache setting \\[") + c.expected + "\\]");
    }
}

TEST_F(DeviceTest, CreationRefusesBadArgumentsAndFillsTheBackBufferSize) {
    D3DPRESENT_PARAMETERS pp = WindowedParams();
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, 0, &pp, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                                   D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &device),
              D3DERR_INVALIDCALL);
    pp.hDeviceWindow = nullptr;
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING,
                                   &pp, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);

    CreateDevice();
    // A window's back buffer is its client area, and the parameters say so.
    EXPECT_EQ(m_pp.BackBufferWidth, 64u);
    EXPECT_EQ(m_pp.BackBufferHeight, 48u);
    D3DVIEWPORT9 vp = {};
    ASSERT_EQ(m_pDevice->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 48u);
}

// Every render-target format the format check answers for is one the
// device makes: a caller that asked first never gets a refused texture.
TEST_F(DeviceTest, EveryRenderTargetFormatItAnswersForCanBeMade) {
    CreateDevice();
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A16B16G16R16,
                                 D3DFMT_R16F,     D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F, D3DFMT_R32F,
                                 D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F};
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    for (D3DFORMAT f : formats) {
        ASSERT_EQ(m_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                            D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f),
                  D3D_OK)
            << "format " << f;
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(m_pDevice->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, f, D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK)
            << "format " << f;
        IDirect3DSurface9* level = nullptr;
        if (texture && SUCCEEDED(texture->GetSurfaceLevel(0, &level))) {
            EXPECT_EQ(m_pDevice->SetRenderTarget(0, level), D3D_OK) << "format " << f;
            EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK) << "format " << f;
            m_pDevice->SetRenderTarget(0, back);
        }
        SafeReleaseCom(level);
        SafeReleaseCom(texture);
    }
    SafeReleaseCom(back);
}

TEST_F(DeviceTest, ClearFillsTheViewportOnlyAndReadsBackAsArgb) {
    CreateDevice();
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3C6496u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF3C6496u);
    EXPECT_EQ(Pixel(63, 47), 0xFF3C6496u);

    // The viewport's y runs down from the top, as in Direct3D.
    D3DVIEWPORT9 vp = {0, 0, 32, 16, 0.0f, 1.0f};
    ASSERT_EQ(m_pDevice->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(31, 15), 0xFFFF0000u);
    EXPECT_EQ(Pixel(32, 0), 0xFF3C6496u);
    EXPECT_EQ(Pixel(0, 16), 0xFF3C6496u);

    // Rectangles are cut to the viewport; no flags clears nothing.
    const D3DRECT r = {8, 8, 100, 100};
    ASSERT_EQ(m_pDevice->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFF00FF00u);
    EXPECT_EQ(Pixel(7, 7), 0xFFFF0000u);
    EXPECT_EQ(Pixel(40, 40), 0xFF3C6496u);
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, 0, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFF00FF00u);

    // A viewport outside the target is refused.
    D3DVIEWPORT9 bad = {0, 0, 65, 48, 0.0f, 1.0f};
    EXPECT_EQ(m_pDevice->SetViewport(&bad), D3DERR_INVALIDCALL);
    // The colour write mask does not hold back a clear.
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    vp = {0, 0, 64, 48, 0.0f, 1.0f};
    m_pDevice->SetViewport(&vp);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(40, 40), 0xFF0000FFu);
}

TEST_F(DeviceTest, StatesKeepTheirValuesAndRefuseBadIndexes) {
    CreateDevice();
    DWORD v = 0;
    // Direct3D's defaults.
    ASSERT_EQ(m_pDevice->GetRenderState(D3DRS_CULLMODE, &v), D3D_OK);
    EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CCW));
    m_pDevice->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, static_cast<DWORD>(TRUE));
    m_pDevice->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DZB_TRUE));
    m_pDevice->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_POINT));
    m_pDevice->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
    m_pDevice->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_DISABLE));

    EXPECT_EQ(m_pDevice->SetRenderState(D3DRS_ALPHAREF, 2), D3D_OK);
    m_pDevice->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(m_pDevice->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 16), D3D_OK);
    m_pDevice->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &v);
    EXPECT_EQ(v, 16u);
    EXPECT_EQ(m_pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(kD3DRenderStateCount), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->SetSamplerState(kD3DSamplerCount, D3DSAMP_MINFILTER, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->SetTextureStageState(kD3DTextureStageCount, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);

    D3DMATRIX m = {};
    m._11 = 2.0f;
    m._44 = 1.0f;
    EXPECT_EQ(m_pDevice->SetTransform(D3DTS_WORLDMATRIX(3), &m), D3D_OK);
    D3DMATRIX back = {};
    ASSERT_EQ(m_pDevice->GetTransform(D3DTS_WORLDMATRIX(3), &back), D3D_OK);
    EXPECT_EQ(back._11, 2.0f);
    EXPECT_EQ(m_pDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &m), D3DERR_INVALIDCALL);

    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    EXPECT_EQ(m_pDevice->SetLight(0, &light), D3D_OK);
    EXPECT_EQ(m_pDevice->LightEnable(0, TRUE), D3D_OK);
    BOOL on = FALSE;
    EXPECT_EQ(m_pDevice->GetLightEnable(0, &on), D3D_OK);
    EXPECT_TRUE(on);
    light.Type = static_cast<D3DLIGHTTYPE>(0);
    EXPECT_EQ(m_pDevice->SetLight(1, &light), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, LossAnswersLostThenNotResetUntilAResetThatNoDefaultPoolObjectHoldsBack) {
    CreateDevice();
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    Platform::SimulateDeviceLoss(m_pDevice, 2);

    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Too early: the device cannot be reset while it is still lost.
    EXPECT_EQ(m_pDevice->Reset(&m_pp), D3DERR_DEVICELOST);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    auto* buffer = new PoolBuffer(m_pDevice);
    EXPECT_EQ(Platform::LiveDefaultPoolResources(m_pDevice), 1);
    EXPECT_EQ(m_pDevice->Reset(&m_pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    buffer->Release();
    EXPECT_EQ(Platform::LiveDefaultPoolResources(m_pDevice), 0);

    ASSERT_EQ(m_pDevice->Reset(&m_pp), D3D_OK);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A reset returns every state to its default.
    DWORD v = 0;
    m_pDevice->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, static_cast<DWORD>(TRUE));
    EXPECT_EQ(m_pp.BackBufferWidth, 64u);
}

// A frame the device presents is the frame a screen set waits for; one it
// refuses to present (lost, inside a scene) is not.
TEST_F(DeviceTest, APresentedFrameIsTheFirstFrameOfAScreenSetBeforeIt) {
    CreateDevice();
    Platform::ScreenSet();
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_TRUE(Platform::ScreenSetWaits());
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    Platform::SimulateDeviceLoss(m_pDevice, 1);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_TRUE(Platform::ScreenSetWaits());
    for (int ask = 0; ask < 4 && m_pDevice->TestCooperativeLevel() != D3DERR_DEVICENOTRESET; ++ask) {
    }
    ASSERT_EQ(m_pDevice->Reset(&m_pp), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FALSE(Platform::ScreenSetWaits());
}

TEST_F(DeviceTest, ScenesPairAndResourcesKeepTheirDeviceAlive) {
    CreateDevice();
    EXPECT_EQ(m_pDevice->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);

    auto* buffer = new PoolBuffer(m_pDevice);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(buffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, m_pDevice);
    owner->Release();
    void* asBuffer = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_IDirect3DVertexBuffer9, &asBuffer), S_OK);
    EXPECT_EQ(asBuffer, buffer);
    buffer->Release();
    void* asTexture = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_IDirect3DTexture9, &asTexture), E_NOINTERFACE);
    EXPECT_EQ(asTexture, nullptr);
    // The device outlives its own last reference while a resource holds it.
    m_pDevice->Release();
    m_pDevice = nullptr;
    EXPECT_EQ(buffer->Release(), 0u);
}

// Heap bytes in use, the driver's included.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A screen of GUI quads drawn frame after frame: whatever the driver keeps
// for a frame is given back once the frame is presented, also where the swap
// itself does nothing (an offscreen surface), so the heap does not grow with
// the frame count.
TEST_F(DeviceTest, PresentedFramesLeaveNothingQueuedBehind) {
    HWND big = CreateWindowExA(0, "GfxTestClass", "gfx", WS_OVERLAPPED, 0, 0, 640, 480, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(big, nullptr);
    DestroyWindow(m_hWnd);
    m_hWnd = big;
    CreateDevice();
    ASSERT_EQ(m_pp.BackBufferWidth, 640u);

    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    IDirect3DVertexBuffer9* quad = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &quad,
                                            nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(quad->Lock(0, 0, &data, 0), D3D_OK);
    const Vertex corners[4] = {{0, 480, 0.5f, 1, 0x80FF0000u},
                               {0, 0, 0.5f, 1, 0x80FF0000u},
                               {640, 480, 0.5f, 1, 0x80FF0000u},
                               {640, 0, 0.5f, 1, 0x80FF0000u}};
    std::memcpy(data, corners, sizeof corners);
    quad->Unlock();
    // Small marks all over the screen, as a GUI's text: many triangles that
    // cost the rasteriser little.
    constexpr UINT kMarks = 2000;
    IDirect3DVertexBuffer9* marks = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(3 * kMarks * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                            &marks, nullptr),
              D3D_OK);
    ASSERT_EQ(marks->Lock(0, 0, &data, 0), D3D_OK);
    auto* v = static_cast<Vertex*>(data);
    for (UINT i = 0; i < kMarks; ++i) {
        const float x = static_cast<float>(i % 50) * 12.0f + 10.0f, y = static_cast<float>(i / 50) * 11.0f + 10.0f;
        v[3 * i] = {x, y, 0.5f, 1, 0xFFFFFFFFu};
        v[3 * i + 1] = {x + 3, y, 0.5f, 1, 0xFFFFFFFFu};
        v[3 * i + 2] = {x, y + 3, 0.5f, 1, 0xFFFFFFFFu};
    }
    marks->Unlock();

    auto frame = [&](bool present) {
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
        m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_pDevice->SetFVF(kFvf);
        m_pDevice->SetStreamSource(0, marks, 0, sizeof(Vertex));
        ASSERT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kMarks), D3D_OK);
        m_pDevice->SetStreamSource(0, quad, 0, sizeof(Vertex));
        for (int i = 0; i < 4; ++i) ASSERT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
        if (present) {
            ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
    };
    // The driver's own pools fill during the first frames (how far depends on
    // its rasteriser threads); after them the heap stays within a bound
    // instead of growing with every frame.
    for (int i = 0; i < 150; ++i) frame(true);
    const size_t before = HeapInUse();
    for (int i = 0; i < 300; ++i) frame(true);
    const size_t after = HeapInUse();
    // A frame's triangles kept queued grow the heap by hundreds of KB a frame,
    // sixty megabytes and more here; on a loaded machine the rasteriser's own
    // pools still step up by about twenty-five when it takes on one more
    // frame's worth of memory.
    EXPECT_LT(after, before + (40u << 20)) << "heap grew by " << (after - before) << " bytes over 300 frames";
    // The frames are drawn: the quads blend red over the black clear.
    frame(false);
    const DWORD centre = Pixel(320, 240);
    EXPECT_GE((centre >> 16) & 0xFFu, 0xE0u);
    EXPECT_EQ(centre & 0xFFFFu, 0u);
    m_pDevice->SetStreamSource(0, nullptr, 0, 0);
    quad->Release();
    marks->Release();
}

// A triangle list long enough to go to the driver in parts: every part is
// drawn, from the right place, whole, with and without indices.
TEST_F(DeviceTest, ALongTriangleListIsDrawnWholeWhenItGoesOverInParts) {
    CreateDevice();
    // Three equal parts, the last one shorter; and a batch of its own under
    // one such part's length, which goes over in four growing parts of 500,
    // 1,250, 3,125 and 4,874 triangles (the middle quad's two triangles fall
    // into the third and the fourth).
    for (const UINT kTriangles : {70001u, 9749u}) {
        SCOPED_TRACE(kTriangles);
        struct Vertex {
            float x, y, z, rhw;
            D3DCOLOR colour;
        };
        constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
        // Nearly every triangle is empty; one quad at the start, one in the
        // middle and one at the very end each cover a third of the screen in a
        // colour of its own.
        const UINT kVertices = 3 * kTriangles;
        const UINT quads[3] = {0, kTriangles / 2, kTriangles - 2};
        const D3DCOLOR colours[3] = {0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u};
        std::vector<Vertex> vertices(kVertices + 4, Vertex{0, 0, 0.5f, 1, 0xFFFFFFFFu});
        for (int q = 0; q < 3; ++q) {
            const float left = float(q) * 64.0f / 3.0f, right = float(q + 1) * 64.0f / 3.0f;
            const Vertex c[4] = {{left, 0, 0.5f, 1, colours[q]},
                                 {right, 0, 0.5f, 1, colours[q]},
                                 {left, 48, 0.5f, 1, colours[q]},
                                 {right, 48, 0.5f, 1, colours[q]}};
            const Vertex two[6] = {c[0], c[1], c[2], c[2], c[1], c[3]};
            std::copy(std::begin(two), std::end(two), vertices.begin() + 3 * quads[q]);
        }
        // Four more vertices: a white quad over the whole screen, which the
        // indexed draw skips.
        const Vertex white[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu},
                                 {64, 0, 0.5f, 1, 0xFFFFFFFFu},
                                 {0, 48, 0.5f, 1, 0xFFFFFFFFu},
                                 {64, 48, 0.5f, 1, 0xFFFFFFFFu}};
        std::copy(std::begin(white), std::end(white), vertices.begin() + kVertices);
        IDirect3DVertexBuffer9* vb = nullptr;
        ASSERT_EQ(m_pDevice->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFvf,
                                                D3DPOOL_MANAGED, &vb, nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        vb->Unlock();
        std::vector<DWORD> indices = {kVertices, kVertices + 1, kVertices + 2, kVertices + 2, kVertices + 1, kVertices + 3};
        for (DWORD i = 0; i < kVertices; ++i) indices.push_back(i);
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(m_pDevice->CreateIndexBuffer(UINT(indices.size() * sizeof(DWORD)), D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                               D3DPOOL_MANAGED, &ib, nullptr),
                  D3D_OK);
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, indices.data(), indices.size() * sizeof(DWORD));
        ib->Unlock();

        for (const bool indexed : {false, true}) {
            SCOPED_TRACE(indexed ? "indexed" : "not indexed");
            ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
            ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
            m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
            m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            m_pDevice->SetFVF(kFvf);
            m_pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex));
            if (indexed) {
                m_pDevice->SetIndices(ib);
                ASSERT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertices + 4, 6, kTriangles), D3D_OK);
            } else {
                ASSERT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kTriangles), D3D_OK);
            }
            ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
            for (int q = 0; q < 3; ++q)
                for (const int y : {2, 24, 45}) {
                    const int x = int((float(q) + 0.5f) * 64.0f / 3.0f);
                    EXPECT_EQ(Pixel(x, y) & 0xFFFFFFu, colours[q] & 0xFFFFFFu) << "third " << q << " at y " << y;
                }
        }
        m_pDevice->SetStreamSource(0, nullptr, 0, 0);
        m_pDevice->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    }
}

// A texture the program writes again (as the sea's noise every frame) draws
// with its new texels from then on, what was drawn before it keeps the old
// ones, and its other levels stay as they were written.
TEST_F(DeviceTest, ATextureWrittenAgainDrawsItsNewTexelsAfterTheOldOnesAndKeepsItsOtherLevels) {
    CreateDevice();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const auto fill = [&](UINT level, D3DCOLOR colour) {
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const UINT side = 4u >> level;
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = colour;
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    };
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    const auto quad = [&](float left, float right) {
        const Vertex c[4] = {{left, 0, 0.5f, 1, 0, 0},
                             {right, 0, 0.5f, 1, 1, 0},
                             {left, 48, 0.5f, 1, 0, 1},
                             {right, 48, 0.5f, 1, 1, 1}};
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c, sizeof(Vertex)), D3D_OK);
    };
    fill(0, 0xFFFF0000u);
    fill(1, 0xFF00FF00u);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    m_pDevice->SetTexture(0, texture);
    m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    quad(0, 32);
    // Written twice more while the first drawing may still be queued.
    fill(0, 0xFF00FFFFu);
    fill(0, 0xFF0000FFu);
    quad(32, 48);
    // The second level alone.
    m_pDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);
    quad(48, 64);
    m_pDevice->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    for (const int y : {4, 24, 44}) {
        EXPECT_EQ(Pixel(16, y) & 0xFFFFFFu, 0xFF0000u) << "drawn before the new texels, at y " << y;
        EXPECT_EQ(Pixel(40, y) & 0xFFFFFFu, 0x0000FFu) << "drawn after them, at y " << y;
        EXPECT_EQ(Pixel(56, y) & 0xFFFFFFu, 0x00FF00u) << "the second level, at y " << y;
    }
    m_pDevice->SetTexture(0, nullptr);
    texture->Release();
}

// A sampler state set alone takes effect at once and leaves the sampler's
// other states as they were; setting a value the sampler has changes nothing.
TEST_F(DeviceTest, ASamplerStateSetAloneChangesThatStateOnly) {
    CreateDevice();
    IDirect3DTexture9* texture = SmallTexture(2, {0xFF000000u, 0xFFFFFFFFu}); // black, then white
    ASSERT_NE(texture, nullptr);
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0, 0.5f}, {64, 0, 0.5f, 1, 1, 0.5f},
                            {0, 48, 0.5f, 1, 0, 0.5f}, {64, 48, 0.5f, 1, 1, 0.5f}};
    // The 2-texel texture stretched over the screen: at x 28 a linear filter
    // gives a grey between its texels, a point filter the black texel.
    const auto grey = [&]() {
        EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
        EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
        EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
        return Pixel(28, 24) & 0xFFu;
    };
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    m_pDevice->SetTexture(0, texture);
    struct Step {
        D3DSAMPLERSTATETYPE state;
        DWORD value;
        bool smooth; // a grey expected after the step
    };
    const Step steps[] = {
        {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR, true},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT, false},
        {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP, false}, // another state: the filter stays
        {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR, true},
        {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR, true}, // the same value again
        {D3DSAMP_MINFILTER, D3DTEXF_POINT, true},  // the minifying filter: not this one
        {D3DSAMP_BORDERCOLOR, 0xFF00FF00u, true},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        ASSERT_EQ(m_pDevice->SetSamplerState(0, steps[i].state, steps[i].value), D3D_OK);
        DWORD got = 0;
        m_pDevice->GetSamplerState(0, steps[i].state, &got);
        EXPECT_EQ(got, steps[i].value) << "step " << i;
        const DWORD level = grey();
        if (steps[i].smooth)
            EXPECT_TRUE(level > 0x30u && level < 0xD0u) << "step " << i << ": " << level;
        else
            EXPECT_EQ(level, 0u) << "step " << i;
    }
    m_pDevice->SetTexture(0, nullptr);
    texture->Release();
}

// The fixed-function states that choose how a draw is coloured, placed and
// tested, each in a column of its own, one draw after another in one frame:
// each draw takes its own states, not those of a draw before it.
TEST_F(DeviceTest, FixedFunctionDrawsFollowTheirOwnStatesOneAfterAnother) {
    CreateDevice();
    IDirect3DTexture9* texture = SmallTexture(1, {0x8000FF00u}); // green, alpha 128
    ASSERT_NE(texture, nullptr);

    constexpr int kWidth = 6; // of a column, in pixels
    const auto screenQuad = [&](int column, D3DCOLOR diffuse) {
        struct Vertex {
            float x, y, z, rhw;
            D3DCOLOR diffuse;
            float u, v;
        };
        const float left = float(column * kWidth), right = left + kWidth;
        const Vertex c[4] = {{left, 0, 0.5f, 1, diffuse, 0, 0},
                             {right, 0, 0.5f, 1, diffuse, 1, 0},
                             {left, 48, 0.5f, 1, diffuse, 0, 1},
                             {right, 48, 0.5f, 1, diffuse, 1, 1}};
        m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c, sizeof(Vertex)), D3D_OK);
    };
    // In clip space (view and projection stay the identity).
    const auto left = [&](int column) { return float(column * kWidth) / 32.0f - 1.0f; };
    const auto litQuad = [&](int column) {
        struct Vertex {
            float x, y, z, nx, ny, nz;
        };
        const float l = left(column), r = left(column + 1);
        const Vertex c[4] = {{l, 1, 0.5f, 0, 0, -1}, {r, 1, 0.5f, 0, 0, -1},
                             {l, -1, 0.5f, 0, 0, -1}, {r, -1, 0.5f, 0, 0, -1}};
        m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c, sizeof(Vertex)), D3D_OK);
    };
    const auto blendedQuad = [&](int column, float weight0) {
        struct Vertex {
            float x, y, z, weight0;
            D3DCOLOR diffuse;
        };
        const float l = left(column), r = left(column + 1);
        const D3DCOLOR white = 0xFFFFFFFFu;
        const Vertex c[4] = {{l, 1, 0.5f, weight0, white}, {r, 1, 0.5f, weight0, white},
                             {l, -1, 0.5f, weight0, white}, {r, -1, 0.5f, weight0, white}};
        m_pDevice->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c, sizeof(Vertex)), D3D_OK);
    };
    D3DMATRIX identity = {}, away = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    away = identity;
    away._41 = 10; // off the screen
    D3DMATERIAL9 material = {};
    material.Diffuse = {0, 0, 1, 1};
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1}; // onto the quads, whose normals face the viewer
    m_pDevice->SetLight(0, &light);

    const D3DCOLOR red = 0xFFFF0000u, orange = 0xFFFF8000u;
    const D3DCOLOR kBackground = 0x000000u;
    struct Case {
        const char* what;
        std::function<void(int column)> draw;
        D3DCOLOR expected;
    };
    const auto textured = [&](DWORD colorOp) {
        m_pDevice->SetTexture(0, texture);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
    };
    const auto alphaTest = [&](DWORD func) {
        textured(D3DTOP_SELECTARG1);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        m_pDevice->SetRenderState(D3DRS_ALPHAREF, 0x80);
        m_pDevice->SetRenderState(D3DRS_ALPHAFUNC, func);
    };
    const std::vector<Case> cases = {
        {"no texture: the vertex colour", [&](int c) { screenQuad(c, red); }, 0xFF0000u},
        {"the texel alone", [&](int c) { textured(D3DTOP_SELECTARG1); screenQuad(c, red); }, 0x00FF00u},
        {"the vertex colour alone", [&](int c) { textured(D3DTOP_SELECTARG2); screenQuad(c, red); }, 0xFF0000u},
        {"texel times vertex colour", [&](int c) { textured(D3DTOP_MODULATE); screenQuad(c, orange); }, 0x008000u},
        {"stage disabled", [&](int c) { textured(D3DTOP_DISABLE); screenQuad(c, orange); }, 0xFF8000u},
        {"alpha 128 less than 128", [&](int c) { alphaTest(D3DCMP_LESS); screenQuad(c, red); }, kBackground},
        {"alpha 128 at least 128", [&](int c) { alphaTest(D3DCMP_GREATEREQUAL); screenQuad(c, red); }, 0x00FF00u},
        {"lit by the light",
         [&](int c) {
             m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
             m_pDevice->LightEnable(0, TRUE);
             litQuad(c);
         },
         0x0000FFu},
        {"lit without a light: the emissive colour",
         [&](int c) {
             m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
             D3DMATERIAL9 glowing = material;
             glowing.Emissive = {0.5f, 0, 0, 1};
             m_pDevice->SetMaterial(&glowing);
             litQuad(c);
         },
         0x800000u},
        {"blended wholly into the second world matrix",
         [&](int c) {
             m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
             m_pDevice->SetTransform(D3DTS_WORLD, &away);
             blendedQuad(c, 0.0f);
         },
         0xFFFFFFu},
    };
    ASSERT_LE(cases.size() * kWidth, 64u);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u | kBackground, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_pDevice->SetTransform(D3DTS_VIEW, &identity);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &identity);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Every case starts from the same states.
        m_pDevice->SetTexture(0, nullptr);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_pDevice->SetRenderState(D3DRS_AMBIENT, 0);
        m_pDevice->LightEnable(0, FALSE);
        m_pDevice->SetMaterial(&material);
        m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
        m_pDevice->SetTransform(D3DTS_WORLD, &identity);
        m_pDevice->SetTransform(D3DTS_WORLD1, &identity);
        cases[i].draw(int(i));
    }
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    for (size_t i = 0; i < cases.size(); ++i) {
        const DWORD got = Pixel(int(i) * kWidth + kWidth / 2, 24);
        for (const int shift : {16, 8, 0}) {
            const int a = int((got >> shift) & 0xFF), b = int((cases[i].expected >> shift) & 0xFF);
            EXPECT_NEAR(a, b, 2) << cases[i].what << ": got " << std::hex << (got & 0xFFFFFFu);
        }
    }
    m_pDevice->SetTexture(0, nullptr);
    texture->Release();
}

// A lit draw with no light on and an unlit draw of the same vertices differ
// only in the lighting state: each takes its own program, whichever of the
// two comes first in the frame (lit: the material's emissive colour; unlit:
// the vertex colour).
TEST_F(DeviceTest, LitWithoutALightAndUnlitDrawsOfOneFrameKeepTheirOwnColours) {
    CreateDevice();
    constexpr int kWidth = 8;
    const auto quad = [&](int column) {
        struct Vertex {
            float x, y, z, nx, ny, nz;
            D3DCOLOR diffuse;
        };
        const float l = float(column * kWidth) / 32.0f - 1.0f, r = float((column + 1) * kWidth) / 32.0f - 1.0f;
        const D3DCOLOR red = 0xFFFF0000u;
        const Vertex c[4] = {{l, 1, 0.5f, 0, 0, -1, red}, {r, 1, 0.5f, 0, 0, -1, red},
                             {l, -1, 0.5f, 0, 0, -1, red}, {r, -1, 0.5f, 0, 0, -1, red}};
        m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c, sizeof(Vertex)), D3D_OK);
    };
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    D3DMATERIAL9 glowing = {};
    glowing.Diffuse = {0, 0, 1, 1};
    glowing.Emissive = {0, 0.5f, 0, 1};
    const bool lit[] = {true, false, false, true, true, false};
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetRenderState(D3DRS_AMBIENT, 0);
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetMaterial(&glowing);
    for (DWORD i = 0; i < 8; ++i) m_pDevice->LightEnable(i, FALSE);
    m_pDevice->SetTransform(D3DTS_WORLD, &identity);
    m_pDevice->SetTransform(D3DTS_VIEW, &identity);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &identity);
    for (size_t i = 0; i < std::size(lit); ++i) {
        m_pDevice->SetRenderState(D3DRS_LIGHTING, lit[i] ? TRUE : FALSE);
        quad(int(i));
    }
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    for (size_t i = 0; i < std::size(lit); ++i) {
        const DWORD got = Pixel(int(i) * kWidth + kWidth / 2, 24) & 0xFFFFFFu;
        const DWORD expected = lit[i] ? 0x008000u : 0xFF0000u;
        for (const int shift : {16, 8, 0})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2)
                << "draw " << i << (lit[i] ? " lit" : " unlit") << ": got " << std::hex << got;
    }
}

} // namespace
