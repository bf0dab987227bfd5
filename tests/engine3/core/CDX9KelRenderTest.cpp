// The device wrapper: vendor detection, the window-mode rules against a
// Direct3D object with known modes, the creation fallback, the capability
// report and the default states on a real device.
#include "engine3/core/render/CDX9KelRender.h"

#include "engine3/core/CDX9KelApp.h"
#include "engine3/core/CDX9KelLog.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorna3D;

namespace {

// A Direct3D object with a chosen desktop and mode list, whose device
// creation fails for the listed vertex-processing flags.
class FakeD3D : public IDirect3D9 {
public:
    // SetUp copies this desktop into the render object, so every window-mode rule compares sizes
    // against 1280 x 1024. The largest listed mode, 1600 x 1200, is above the desktop, which lets
    // the tests tell the two limits apart.
    D3DDISPLAYMODE desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes = {{800, 600, 60, D3DFMT_X8R8G8B8}, {1600, 1200, 85, D3DFMT_X8R8G8B8}};
    // CreateDevice reports D3DERR_NOTAVAILABLE when the flags it is given share any bit with this
    // mask, and D3DERR_INVALIDDEVICE otherwise. Both are failures, so the fake never produces a
    // device.
    DWORD failingFlags = 0;
    // Holds the flags of each CreateDevice call in the order they were made, so a test can check
    // the order of the fallback.
    std::vector<DWORD> triedFlags;

    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
        *mode = desktop;
        return D3D_OK;
    }
    // The count ignores the adapter and format and always gives the size of the list, so
    // EnumAdapterModes can walk indexes 0 to size - 1.
    UINT GetAdapterModeCount(UINT, D3DFORMAT) override { return static_cast<UINT>(modes.size()); }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT i, D3DDISPLAYMODE* m) override {
        // An index past the list is refused the way Direct3D does it, and the output mode is left
        // untouched.
        if (i >= modes.size()) return D3DERR_INVALIDCALL;
        *m = modes[i];
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD flags, D3DPRESENT_PARAMETERS*,
                         IDirect3DDevice9** device) override {
        // The flags are recorded before anything else, so every attempt is counted, including
        // failed ones.
        triedFlags.push_back(flags);
        *device = nullptr;
        // The mask decides which of the two errors comes back. The fallback test sets every
        // vertex-processing bit, so each attempt in turn gets D3DERR_NOTAVAILABLE.
        return (flags & failingFlags) ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDDEVICE;
    }
};

// Reads the whole log that the fixture or OpenTestLog opened in the folder `dir`.
std::string LogText(const std::filesystem::path& dir) { return VornaTest::ReadText(dir / "log.log"); }

class RenderTest : public ::testing::Test {
protected:
    // Each test gets its own folder and a freshly opened global log, so a search of the log text
    // only sees lines from this test.
    void SetUp() override {
        m_dir = VornaTest::FreshFolder();
        g_Log.Reset();
        g_Log.Open((m_dir / "log.log").c_str());
        // The fake goes straight into m_pD3D, so these tests never create a real Direct3D object.
        m_pFake = new FakeD3D();
        m_render.m_pD3D = m_pFake;
        // This does the desktop query that the render object relies on, so the width and height
        // checks in SetWindowMode have 1280 x 1024 to compare against.
        ASSERT_EQ(m_pFake->GetAdapterDisplayMode(0, &m_render.m_DesktopMode), D3D_OK);
    }
    // Resets the global log so the next test does not write into this test's folder.
    void TearDown() override { g_Log.Reset(); }

    std::filesystem::path m_dir;
    FakeD3D* m_pFake = nullptr;  // owned by m_render
    CDX9KelRender m_render;
};

// Each case gets a fresh render object, so vendor and model text from an earlier description
// cannot show through.
TEST(DetectVendorTest, ClassifiesDescriptions) {
    // Sixty digits with a word after them. The expected model is cut to 39 of them, so the copy
    // stops at the field's size instead of running past it.
    const std::string longWord(60, '7');
    struct Case {
        std::string description;
        const char* vendor;
        std::string model;
    } cases[] = {
        {"GeForce 8800 GT", "NVIDIA", "8800"},
        {"NVIDIA GeForce 7600 GS", "NVIDIA", "7600"},
        {"ATI RADEON X1600", "RADEON", ""},
        {"ATI Radeon HD 4850", "RADEON", "4850"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "OTHER", "256"},
        {"Some Adapter", "OTHER", ""},
        {"", "OTHER", ""},
        // The model-number field keeps 39 characters however long the word.
        {"nVidia " + longWord + " x", "NVIDIA", std::string(39, '7')},
        // Words start after blanks only; a digit inside a word starts nothing.
        {"X1600 0815 Rad", "RADEON", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        CDX9KelRender render;
        render.DetectVendor(c.description.c_str());
        EXPECT_STREQ(render.m_szVendorName, c.vendor);
        EXPECT_EQ(std::string(render.m_szModelNumber), c.model);
    }
    // A null description is accepted and falls into OTHER. Only the vendor is checked here.
    CDX9KelRender render;
    render.DetectVendor(nullptr);
    EXPECT_STREQ(render.m_szVendorName, "OTHER");
}

// Worked case: 2000 x 1500 in full screen is larger than both 1600 x 1200 and the desktop, so the
// result is 1280 x 1024 and m_bDesktopSizeTaken is set. An unset -1 also takes the desktop size,
// but without setting the flag.
TEST_F(RenderTest, WindowModeRules) {
    struct Case {
        const char* name;
        int fullScreen, width, height, refresh, multisample;
        bool vsync;
        int expFullScreen, expWidth, expHeight, expRefresh;
        BOOL expWindowed;
        UINT expInterval;
        DWORD expMultisample;
        bool expDesktopSizeTaken; // the size asked for put aside, to be told
    } cases[] = {
        {"default -1 is the desktop in full screen", -1, -1, -1, -1, 0, false, 1, 1280, 1024, 60, FALSE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, false},
        {"a listed full-screen mode stays", 1, 800, 600, 60, 2, true, 1, 800, 600, 60, FALSE, 0, 2, false},
        {"wider than every mode and the desktop", 1, 2000, 1500, 60, 0, true, 1, 1280, 1024, 60, FALSE, 0, 0, true},
        {"wider than the desktop but within the modes", 1, 1600, 1200, 60, 0, true, 1, 1600, 1200, 60, FALSE, 0, 0,
         false},
        {"taller than every mode and the desktop", 1, 1600, 1201, 60, 0, true, 1, 1280, 1024, 60, FALSE, 0, 0, true},
        {"refresh above the last mode", 1, 800, 600, 120, 0, true, 1, 800, 600, 60, FALSE, 0, 0, false},
        {"window: immediate and no multisampling", 0, 1024, 768, 0, 4, true, 0, 1024, 768, 0, TRUE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, false},
        // The desktop (1280 x 1024) is set below the largest mode.
        {"window taller than the desktop, within the modes", 0, 1024, 1025, 0, 0, false, 0, 1280, 1024, 0, TRUE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, true},
        {"window wider than the desktop, within the modes", 0, 1600, 900, 0, 0, false, 0, 1600, 900, 0, TRUE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, false},
        {"full screen taller than the desktop, within the modes", 1, 1024, 1100, 60, 0, true, 1, 1024, 1100, 60,
         FALSE, 0, 0, false},
        {"window far taller than the screen (a 0 typed too many)", 0, 1024, 5000, 0, 0, false, 0, 1280, 1024, 0,
         TRUE, D3DPRESENT_INTERVAL_IMMEDIATE, 0, true},
        {"window without a size takes the desktop's", 0, -1, -1, -1, 0, false, 0, 1280, 1024, 60, TRUE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, false},
        {"window without a width takes the desktop's", 0, -1, 600, 0, 0, false, 0, 1280, 1024, 0, TRUE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, false},
        {"window without a width, far too tall", 0, -1, 5000, 0, 0, false, 0, 1280, 1024, 0, TRUE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, true},
        {"window of a negative width other than unset", 0, -2, 600, 0, 0, false, 0, 1280, 1024, 0, TRUE,
         D3DPRESENT_INTERVAL_IMMEDIATE, 0, true},
        {"zero height takes the desktop's size", 1, 800, 0, 60, 0, true, 1, 1280, 1024, 60, FALSE, 0, 0, true},
    };
    // Every case runs on the same m_render, so each call has to set all of its fields from its own
    // arguments. Nothing may be kept from the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_render.SetWindowMode(c.fullScreen, c.width, c.height, c.refresh, c.multisample, c.vsync), S_OK);
        EXPECT_EQ(m_render.m_iFullScreen, c.expFullScreen);
        EXPECT_EQ(m_render.m_iWidth, c.expWidth);
        EXPECT_EQ(m_render.m_iHeight, c.expHeight);
        EXPECT_EQ(m_render.m_iRefreshRate, c.expRefresh);
        EXPECT_EQ(m_render.m_bDesktopSizeTaken, c.expDesktopSizeTaken);
        // Whatever the mode, the present parameters keep these values: one X8R8G8B8 back buffer,
        // discard swapping, and an automatic D16 depth buffer that is discarded.
        const D3DPRESENT_PARAMETERS& pp = m_render.m_d3dpp;
        EXPECT_EQ(pp.Windowed, c.expWindowed);
        // In full screen, vsync true gives interval 0 and false gives immediate. A window is
        // immediate either way, and its multisampling is also forced to 0.
        EXPECT_EQ(pp.PresentationInterval, c.expInterval);
        EXPECT_EQ(static_cast<DWORD>(pp.MultiSampleType), c.expMultisample);
        EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
        EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
        EXPECT_EQ(pp.Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
        EXPECT_TRUE(pp.EnableAutoDepthStencil);
        EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
        EXPECT_EQ(pp.BackBufferCount, 1u);
        // A windowed back buffer is left at width 0, which Direct3D reads as the size of the
        // window's client area. The size is therefore checked only in full screen.
        if (c.expWindowed) {
            EXPECT_EQ(pp.BackBufferWidth, 0u);
        } else {
            EXPECT_EQ(pp.BackBufferWidth, static_cast<UINT>(c.expWidth));
            EXPECT_EQ(pp.BackBufferHeight, static_cast<UINT>(c.expHeight));
            EXPECT_EQ(pp.FullScreen_RefreshRateInHz, static_cast<UINT>(c.expRefresh));
        }
    }
    // An object that has no Direct3D pointer refuses with E_FAIL, so InitialD3D has to come before
    // SetWindowMode.
    CDX9KelRender empty;
    EXPECT_EQ(empty.SetWindowMode(0, 800, 600, 60, 0, false), E_FAIL);
}

TEST_F(RenderTest, DeviceCreationFallsBackFromHardwareToMixedToSoftware) {
    // All three vertex-processing bits fail, so the device creation runs through every fallback
    // step and none of them succeeds.
    m_pFake->failingFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING |
                            D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    m_render.SetWindowMode(0, 640, 480, 0, 0, false);
    // The error of the last failed attempt is returned, and no device pointer is kept.
    EXPECT_EQ(m_render.InitialD3DDevice(nullptr), D3DERR_NOTAVAILABLE);
    const std::vector<DWORD> order = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    EXPECT_EQ(m_pFake->triedFlags, order);
    EXPECT_EQ(m_render.m_pD3DDevice, nullptr);
    const std::string log = LogText(m_dir);
    // Only the first two failures are logged as "Not support". The mode report is still written,
    // and "Window mode: 1" matches the windowed pp.Windowed of TRUE.
    EXPECT_NE(log.find("Not support D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DERR_NOTAVAILABLE"), std::string::npos);
    EXPECT_NE(log.find("Not support D3DCREATE_MIXED_VERTEXPROCESSING : D3DERR_NOTAVAILABLE"), std::string::npos);
    EXPECT_NE(log.find("Resolution X: 640"), std::string::npos);
    EXPECT_NE(log.find("Window mode: 1"), std::string::npos);
    // The success line must be absent after every attempt has failed.
    EXPECT_EQ(log.find("CDX9KelRender::InitialD3DDevice(): OK"), std::string::npos);
}

TEST_F(RenderTest, ChangeResolutionAsksForLossAndResetOrRefusesNegativeSizes) {
    m_render.SetWindowMode(1, 800, 600, 60, 0, true);
    // A negative width is refused before any state changes: no lost or reset request, the back
    // buffer keeps 800, and nothing is logged.
    EXPECT_FALSE(m_render.ChangeResolution(-1, 600));
    EXPECT_FALSE(m_render.m_bLost);
    EXPECT_FALSE(m_render.m_bNeedReset);
    EXPECT_EQ(m_render.m_d3dpp.BackBufferWidth, 800u);
    EXPECT_EQ(LogText(m_dir).find("Need lost D3DDevice"), std::string::npos);

    // A valid size updates the stored size and the present parameters at once, and asks for a
    // device loss and then a reset. The render loop acts on these later.
    EXPECT_TRUE(m_render.ChangeResolution(1024, 768));
    EXPECT_TRUE(m_render.m_bLost);
    EXPECT_TRUE(m_render.m_bNeedReset);
    EXPECT_EQ(m_render.m_d3dpp.BackBufferWidth, 1024u);
    EXPECT_EQ(m_render.m_iHeight, 768);
    const std::string log = LogText(m_dir);
    EXPECT_NE(log.find("Need lost D3DDevice\n"), std::string::npos);
    EXPECT_NE(log.find("Need reset D3DDevice\n"), std::string::npos);
}

// Each call on an object that has no device or Direct3D object logs which pointer is null and
// returns without touching it.
TEST_F(RenderTest, CallsWithoutObjectsLogAndFail) {
    CDX9KelRender empty;
    empty.BeginRender(0);
    empty.EndRender();
    empty.Present();
    EXPECT_FALSE(empty.IsDepthFormatExisting(D3DFMT_D16, D3DFMT_X8R8G8B8));
    EXPECT_FALSE(empty.Restore());
    // TestDevice reports S_OK with no device. ReportCaps fails before it writes its "Processor: "
    // line, which the last check confirms.
    EXPECT_EQ(empty.TestDevice(), S_OK);
    EXPECT_EQ(empty.ReportCaps(), E_FAIL);
    EXPECT_EQ(empty.SetDefaultRenderStates(), E_FAIL);
    const std::string log = LogText(m_dir);
    EXPECT_NE(log.find("CDX9KelRender::BeginRender() : m_pD3DDevice == NULL"), std::string::npos);
    EXPECT_NE(log.find("CDX9KelRender::EndRender() : m_pD3DDevice == NULL"), std::string::npos);
    EXPECT_NE(log.find("CDX9KelRender::Present() : m_pD3DDevice == NULL"), std::string::npos);
    EXPECT_NE(log.find("CDX9KelRender::IsDepthFormatExisting() : m_pD3D == NULL"), std::string::npos);
    EXPECT_EQ(log.find("Processor: "), std::string::npos);
}

// The log in a fresh folder of the test's own; the folder.
std::filesystem::path OpenTestLog() {
    const auto dir = VornaTest::FreshFolder();
    // Reset before Open so the global log starts over in the new folder.
    g_Log.Reset();
    g_Log.Open((dir / "log.log").c_str());
    return dir;
}

// A real device on a window of 320 x 240.
void OpenRealDevice(CDX9KelApp& app, CDX9KelRender& render) {
    // The order matters: SetWindowMode needs the Direct3D object, the window is created at the
    // size it settled on, and the device is created on that window.
    ASSERT_EQ(render.InitialD3D(), S_OK);
    ASSERT_EQ(render.SetWindowMode(0, 320, 240, 0, 0, false), S_OK);
    ASSERT_EQ(app.CreateWnd(render.m_iWidth, render.m_iHeight, false, nullptr, true), S_OK);
    // ASSERT in a void helper returns only from the helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(render.InitialD3DDevice(app.m_hWnd), S_OK);
}

// On the real device: the capability report and the engine's default states.
TEST(RenderDeviceTest, ReportsCapabilitiesAndSetsTheDefaultStates) {
    const auto dir = OpenTestLog();
    {
        CDX9KelApp app;
        CDX9KelRender render;
        ASSERT_NO_FATAL_FAILURE(OpenRealDevice(app, render));
        EXPECT_EQ(render.GetBackBufferWidth(), 320u);
        EXPECT_EQ(render.GetBackBufferHeight(), 240u);
        // Exact shader versions and the minimum texture and anisotropy limits come from the
        // capabilities that the device reported at creation.
        EXPECT_EQ(render.m_fPixelShaderVersion, 3.0f);
        EXPECT_EQ(render.m_fVertexShaderVersion, 3.0f);
        EXPECT_GE(render.m_dwMaxTextureWidth, 2048u);
        EXPECT_GE(render.m_dwMaxAnisotropy, 1u);
        EXPECT_TRUE(render.IsDepthFormatExisting(D3DFMT_D16, D3DFMT_X8R8G8B8));
        EXPECT_TRUE(render.IsRenderTargetFormatExisting(D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8));
        EXPECT_TRUE(render.IsTextureFormatOk(D3DFMT_X8R8G8B8));
        // D16 is a depth format, so it is refused as a render target.
        EXPECT_FALSE(render.IsRenderTargetFormatExisting(D3DFMT_D16, D3DFMT_X8R8G8B8));

        IDirect3DDevice9* d = render.GetDevice();
        struct State {
            D3DRENDERSTATETYPE state;
            DWORD value;
        } states[] = {{D3DRS_CULLMODE, D3DCULL_CCW},         {D3DRS_AMBIENT, 0xFFFFFFFFu},
                      {D3DRS_LIGHTING, FALSE},               {D3DRS_ZENABLE, D3DZB_TRUE},
                      {D3DRS_ALPHABLENDENABLE, TRUE},        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHAREF, 2},
                      {D3DRS_ALPHATESTENABLE, TRUE},         {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
                      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL}};
        for (const State& s : states) {
            // The marker value stays unless the query writes to it, so a state that was never read
            // fails the check instead of passing by chance.
            DWORD v = 0xDEAD;
            d->GetRenderState(s.state, &v);
            EXPECT_EQ(v, s.value) << "state " << s.state;
        }
        DWORD v = 0;
        d->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
        EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_ANISOTROPIC));
        d->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &v);
        // The engine's defaults set anisotropic minification at a maximum anisotropy of 4 on
        // sampler 0.
        EXPECT_EQ(v, 4u);
        d->GetTextureStageState(0, D3DTSS_ALPHAARG2, &v);
        EXPECT_EQ(v, D3DTA_DIFFUSE);

        // Wireframe switches the fill mode and back.
        render.SetWireframe(true);
        d->GetRenderState(D3DRS_FILLMODE, &v);
        EXPECT_EQ(v, static_cast<DWORD>(D3DFILL_WIREFRAME));
        render.SetWireframe(false);
        d->GetRenderState(D3DRS_FILLMODE, &v);
        EXPECT_EQ(v, static_cast<DWORD>(D3DFILL_SOLID));

        // One frame: the clear colour reaches the back buffer.
        render.BeginRender(0xFF3C6496u);
        DWORD pixel = 0;
        ASSERT_TRUE(Platform::ReadBackBuffer(d, 10, 10, 1, 1, &pixel));
        EXPECT_EQ(pixel, 0xFF3C6496u);
        render.EndRender();
        render.Present();
        // After Release the Direct3D object is gone and the present parameters are cleared.
        render.Release();
        EXPECT_EQ(render.m_pD3D, nullptr);
        EXPECT_EQ(render.m_d3dpp.BackBufferWidth, 0u);
    }
    const std::string log = VornaTest::ReadText(dir / "log.log");
    const char* lines[] = {"CDX9Kelapp::InitialD3D(): OK\n", "CDX9KelRender::SetWindowMode(): OK\n",
                           "Processor: ", "Video: ", "Pixel Shader: 3.0\n", "Vertex Shader: 3.0\n",
                           "Max Texture Width: ", "Max Texture Height: ", "Window mode: 1\n",
                           "Resolution X: 320\n", "Resolution Y: 240\n", "Multisample Type: 0\n",
                           "CDX9KelRender::InitialD3DDevice(): OK\n"};
    size_t at = 0;
    // Each found position becomes the starting point of the next search, so the lines must appear
    // in this order. A missing line keeps the old position, so the lines after it are still
    // checked.
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
    }
    // Reset after the app and render objects have gone out of scope, so anything they log while
    // being destroyed still goes to this test's file.
    g_Log.Reset();
}

// The device keeps what is bound to it, and each resource keeps its device:
// released with the last frame's texture, buffers, declaration and target
// still bound, the device and they would never be freed. After the release
// the caller's own reference is each resource's last one.
TEST(RenderDeviceTest, ReleaseLetsGoOfWhatTheLastFrameLeftBound) {
    // The folder is not kept, because this test only counts references and never reads the log.
    OpenTestLog();
    {
        CDX9KelApp app;
        CDX9KelRender render;
        ASSERT_NO_FATAL_FAILURE(OpenRealDevice(app, render));
        IDirect3DDevice9* d = render.GetDevice();
        IDirect3DTexture9* texture = nullptr;
        IDirect3DTexture9* target = nullptr;
        IDirect3DVertexBuffer9* vertices = nullptr;
        IDirect3DIndexBuffer9* indices = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        IDirect3DSurface9* depth = nullptr;
        ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        ASSERT_EQ(d->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
                  D3D_OK);
        ASSERT_EQ(d->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
        ASSERT_EQ(d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                              D3DDECL_END()};
        ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        ASSERT_EQ(d->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
                  D3D_OK);
        IDirect3DSurface9* targetSurface = nullptr;
        // GetSurfaceLevel adds a reference to the target's surface. That reference is dropped once
        // the surface is bound, so only the binding and the texture hold it.
        ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
        d->SetTexture(3, texture);
        d->SetStreamSource(2, vertices, 0, 12);
        d->SetIndices(indices);
        d->SetVertexDeclaration(declaration);
        d->SetRenderTarget(0, targetSurface);
        d->SetDepthStencilSurface(depth);
        targetSurface->Release();
        // Release must unbind every slot set above before it frees the device. Otherwise the bound
        // resources would keep the device alive, and the device would keep them.
        render.Release();
        EXPECT_EQ(render.GetDevice(), nullptr);
        // A count of 0 shows that the test's own reference was the last one, so the device let go
        // of its binding.
        EXPECT_EQ(texture->Release(), 0u);
        EXPECT_EQ(vertices->Release(), 0u);
        EXPECT_EQ(indices->Release(), 0u);
        EXPECT_EQ(declaration->Release(), 0u);
        EXPECT_EQ(depth->Release(), 0u);
        // The target is released last. Its count of 0 also shows that the render-target binding of
        // its surface was let go.
        EXPECT_EQ(target->Release(), 0u);
    }
    // Resets the global log that OpenTestLog opened.
    g_Log.Reset();
}

} // namespace
