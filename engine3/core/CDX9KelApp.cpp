/*
 * Creates and owns the program's main window. CreateWnd places the window, registers a class whose
 * procedure is WndProc, then creates the window. The destructor destroys the window before
 * unregistering its class. WndProc hands each message to the global input first and posts WM_QUIT
 * on WM_DESTROY, which ends the engine's message loop.
 */
#include "engine3/core/CDX9KelApp.h"

#include "engine3/core/CDX9KelInput.h"
#include "engine3/core/CDX9KelLog.h"
#include "platform/window/DesktopFit.h"

#include <cstdio>
#include <string>

namespace Vorna3D {

CDX9KelApp::~CDX9KelApp() {
    if (m_hWnd) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    // lpszClassName is cleared when registration fails, so only a class this object registered is
    // unregistered.
    if (m_wcex.lpszClassName) UnregisterClassA(m_wcex.lpszClassName, m_wcex.hInstance);
}

HRESULT CDX9KelApp::CreateWnd(int width, int height, bool fullScreen, HICON icon, bool showArrowCursor,
                              const char* title, int, int) {
    // The title is copied before the size check, so it is set even when the call fails; a longer
    // title is cut to fit m_szTitle.
    std::snprintf(m_szTitle, sizeof(m_szTitle), "%s", title ? title : kDefaultTitle);
    // A zero size passes this check.
    if (width < 0 || height < 0) return E_FAIL;
    m_iWidth = width;
    m_iHeight = height;

    DWORD style;
    int x, y;
    if (fullScreen) {
        style = WS_POPUP;
        x = 0;
        y = 0;
    } else {
        // One tenth of the desktop from its top-left corner, or nearer to it
        // as far as the window must come to lie whole on the desktop.
        style = WS_OVERLAPPED;
        const int desktopW = GetSystemMetrics(SM_CXSCREEN);
        const int desktopH = GetSystemMetrics(SM_CYSCREEN);
        const float screenW = static_cast<float>(desktopW);
        const float screenH = static_cast<float>(desktopH);
        POINT place;
        // For a 1920-pixel-wide desktop this is 960 - 768 = 192, one tenth of the width; the
        // height works the same way.
        place.x = static_cast<LONG>(screenW / 2.0f - screenW / 2.5f);
        place.y = static_cast<LONG>(screenH / 2.0f - screenH / 2.5f);
        // Moves the point toward the top-left corner only as far as the window needs to lie whole
        // on the desktop.
        place = Platform::KeepOnDesktop(place, width, height, desktopW, desktopH);
        x = static_cast<int>(place.x);
        y = static_cast<int>(place.y);
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    m_wcex = WNDCLASSEXA{};
    m_wcex.cbSize = sizeof(WNDCLASSEXA);
    m_wcex.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    m_wcex.lpfnWndProc = &CDX9KelApp::WndProc;
    m_wcex.hInstance = instance;
    m_wcex.hIcon = icon;
    m_wcex.hIconSm = icon;
    // With a null class cursor the class sets no cursor, leaving the game to set its own.
    m_wcex.hCursor = showArrowCursor ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    m_wcex.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    m_wcex.lpszMenuName = nullptr;
    m_wcex.lpszClassName = kClassName;
    if (!RegisterClassExA(&m_wcex)) {
        m_wcex.lpszClassName = nullptr; // not ours to unregister
        return E_FAIL;
    }

    g_Log.Write(LOG_INFO, "CDX9KelApp::CreateWnd(): ");
    m_hWnd = CreateWindowExA(0, kClassName, m_szTitle, style, x, y, m_iWidth, m_iHeight, nullptr, nullptr,
                             instance, nullptr);
    if (!m_hWnd) {
        g_Log.Write(LOG_ERROR, "CDX9KelApp::CreateWnd : m_hWnd == NULL \n");
        // Without a display the reason is told where the user looks first,
        // and in the log.
        if (Platform::NoDisplay()) {
            const std::string line = Platform::NoDisplayLine();
            std::fprintf(stderr, "%s\n", line.c_str());
            g_Log.Write(LOG_INFO, "%s\n", line.c_str());
        }
        return E_FAIL;
    }
    SetActiveWindow(m_hWnd);
    g_Log.Write(LOG_TEXT, "OK\n");
    return S_OK;
}

LRESULT CALLBACK CDX9KelApp::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Input sees every message, WM_DESTROY included, before it is handled here or by the default
    // procedure.
    g_Input.HandleWindowMessage(hWnd, message, wParam);
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

} // namespace Vorna3D
