/*
 * Runs the engine headless on a virtual clock. The constructor installs the clock, the seeded
 * random source and the screen-start wait as globals, and the destructor removes them. Each frame,
 * Process advances the clock by frameMs before the engine steps. Render counts frames and either
 * only ticks the frame counter or draws through PictureRender, which can save one frame. Scripted
 * input for a frame goes in after that frame, and the final frame closes the window once, after
 * which Process and Render do nothing.
 */
#include "SimEngine.h"

#include "engine2/ui/UISceneSlots.h"

#include "Registry.h"

#include "engine2/core/CDX9KelApp.h"
#include "engine2/core/CDX9KelFPSCounter.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/render/CDX9KelRender.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/window/FrameInput.h"
#include "platform/window/Window.h"

#include <cstdlib>
#include <new>

namespace CampaignSim {

namespace {

// The device wrapper of a picture run: the last frame is saved before it is
// presented.
class PictureRender : public Vorna2::CDX9KelRender {
public:
    // With a capture path set, the scene is ended and the back buffer saved as PNG before Present;
    // without one, or without a device, the base EndRender runs unchanged.
    void EndRender() override {
        if (m_capturePath.empty() || !m_pD3DDevice) {
            CDX9KelRender::EndRender();
            return;
        }
        m_pD3DDevice->EndScene();
        IDirect3DSurface9* backBuffer = nullptr;
        const HRESULT hr = m_pD3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        if (SUCCEEDED(hr) && backBuffer) {
            m_saved = SUCCEEDED(D3DXSaveSurfaceToFileA(m_capturePath.c_str(), D3DXIFF_PNG, backBuffer, nullptr, nullptr));
            SafeReleaseCom(backBuffer);
        }
        // Clearing the path means only this frame is saved; later frames render normally until
        // Render sets a path again.
        m_capturePath.clear();
        m_pD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    std::string m_capturePath;
    bool m_saved = false;
};

} // namespace

std::uint32_t SeededRandom::Next() {
    std::uint32_t x = m_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_state = x;
    return x;
}

SimEngine::SimEngine(const SimOptions& options)
    : m_options(options), m_clock(1000000u, kStartTime), m_random(options.seed) {
    Platform::SetClock(&m_clock);
    Platform::SetRandomSource(&m_random);
    std::srand(options.seed);
    // The start sequence of the screens waits on the virtual clock; the
    // driver ends on its stop signals, never on a quit message.
    Vorna2::SetScreenStartWait([this](DWORD ms) {
        m_clock.Advance(ms);
        return false;
    });
}

SimEngine::~SimEngine() {
    Release();
    Vorna2::SetScreenStartWait(nullptr);
    Platform::SetRandomSource(nullptr);
    Platform::SetClock(nullptr);
}

bool SimEngine::InitInterfaces() {
    // The choice made here is what lets Render static_cast m_pRender to PictureRender whenever a
    // picture is asked for.
    if (!m_pRender) m_pRender = m_options.picture.empty() ? new (std::nothrow) Vorna2::CDX9KelRender()
                                                          : new (std::nothrow) PictureRender();
    return CEngine::InitInterfaces();
}

bool SimEngine::InitInput() {
    if (!CEngine::InitInput()) return false;
    // Frame-0 events need the window that input setup provides; events for later frames come from
    // Render.
    InjectScript(0);
    return true;
}

void SimEngine::InjectScript(int frame) {
    if (!m_pApp || !m_pApp->m_hWnd) return;
    for (const ScriptEvent& e : m_options.script) {
        if (e.frame != frame) continue;
        switch (e.kind) {
        case ScriptEvent::KeyDown: Platform::InjectKey(m_pApp->m_hWnd, static_cast<BYTE>(e.value), true); break;
        case ScriptEvent::KeyUp: Platform::InjectKey(m_pApp->m_hWnd, static_cast<BYTE>(e.value), false); break;
        case ScriptEvent::Wheel: Platform::InjectWheel(m_pApp->m_hWnd, e.value); break;
        }
    }
}

void SimEngine::Release() {
    // The dump is taken only once, and only while a scene still exists.
    if (m_pScene && m_finalDump.empty()) m_finalDump = StateDump(*this);
    CEngine::Release();
}

void SimEngine::Process() {
    if (m_closing) return;
    m_clock.Advance(m_options.frameMs);
    CEngine::Process();
}

void SimEngine::Render() {
    if (m_closing) return;
    ++m_framesRun;
    // With frames set to 5, the fifth Render call is the last.
    const bool last = m_framesRun >= m_options.frames || m_endRequested;
    if (m_options.picture.empty()) {
        // Nothing is drawn; the frame time still comes from the counter, and
        // the frame stands for one the program shows.
        Vorna2::g_FPSCounter.Update();
        Platform::FramePresented();
    } else {
        auto* render = static_cast<PictureRender*>(m_pRender);
        // A pending shot takes this frame's capture ahead of the final picture.
        if (render && !m_shot.empty()) render->m_capturePath = m_shot;
        else if (last && render) render->m_capturePath = m_options.picture;
        m_shot.clear();
        CEngine::Render();
        if (render) m_pictureSaved = m_pictureSaved || render->m_saved;
    }
    // Events for frame n go in after frame n renders, so the next Process sees them.
    if (!last) InjectScript(m_framesRun);
    if (last) {
        m_closing = true;
        if (m_pApp && m_pApp->m_hWnd)
            Platform::InjectClose(m_pApp->m_hWnd);
        else
            PostQuitMessage(0);
    }
}

} // namespace CampaignSim
