/*
 * Creates and removes the main window. CreateWnd keeps the title, refuses a negative size, and
 * chooses a borderless popup or a framed style. For the framed style it places the window on the
 * desktop. It then registers a class whose procedure is WndProc and creates the window from that
 * class. The destructor undoes both steps in reverse order. WndProc gives every message to the
 * global input object first, then handles destruction itself.
 */
#include "engine2/core/CDX9KelApp.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9Kelinput.h"

#include "platform/os/Paths.h"
#include "platform/window/DesktopFit.h"

#include <cstdio>
#include <string>

namespace Vorna2 {

CDX9KelApp::~CDX9KelApp() {
    // The window goes before its class is unregistered, because Win32 refuses to unregister a
    // class that still has windows.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    if (m_wcex.lpszClassName) UnregisterClassA(m_wcex.lpszClassName, m_wcex.hInstance);
}

POINT CDX9KelApp::WindowedPosition(int screenWidth, int screenHeight) {
    POINT p;
    // Worked example for a 1920 x 1080 screen: x = 960 - 768 = 192 and y = 540 - 432 = 108.
    p.x = static_cast<LONG>(static_cast<double>(screenWidth / 2) - screenWidth / 2.5);
    p.y = static_cast<LONG>(static_cast<double>(screenHeight / 2) - screenHeight / 2.5);
    return p;
}

HRESULT CDX9KelApp::CreateWnd(int width, int height, bool fullScreen, HICON icon, bool showArrowCursor,
                              const char* title, int, int) {
    std::snprintf(m_szTitle, sizeof m_szTitle, "%s", title ? title : kDefaultTitle);
    if (width < 0 || height < 0) {
        // Told, not counted: the log's errors count a window the system
        // would not make, and this one is never asked of it.
        g_Log.Write(LOG_INFO, "%s%i%s%i%s", "Error : CDX9KelApp::CreateWnd() : window size ", width, " x ", height,
                    " refused\n");
        return E_FAIL;
    }
    m_iWidth = width;
    m_iHeight = height;

    DWORD style;
    POINT position{0, 0};
    if (fullScreen) {
        style = WS_POPUP;
    } else {
        style = kWindowedStyle;
        const int desktopW = GetSystemMetrics(SM_CXSCREEN);
        const int desktopH = GetSystemMetrics(SM_CYSCREEN);
        // The computed corner is then moved toward (0, 0) as far as needed for the whole width x
        // height to fit the desktop.
        position = Platform::KeepOnDesktop(WindowedPosition(desktopW, desktopH), width, height, desktopW, desktopH);
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    m_wcex = WNDCLASSEXA{};
    m_wcex.cbSize = 48;
    m_wcex.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    m_wcex.lpfnWndProc = &CDX9KelApp::WndProc;
    m_wcex.hInstance = instance;
    m_wcex.hIcon = icon;
    m_wcex.hIconSm = icon;
    m_wcex.hCursor = showArrowCursor ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    m_wcex.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    m_wcex.lpszClassName = kClassName;
    if (!RegisterClassExA(&m_wcex)) {
        m_wcex.lpszClassName = nullptr; // not ours to unregister
        return E_FAIL;
    }

    // This line stays open: "OK" (as LOG_CONTINUE) or "Error" completes it once CreateWindowExA
    // returns.
    g_Log.Write(LOG_INFO, "CDX9KelApp::CreateWnd(): ");
    m_hWnd = CreateWindowExA(0, kClassName, m_szTitle, style, position.x, position.y, m_iWidth, m_iHeight, nullptr,
                             nullptr, instance, nullptr);
    if (!m_hWnd) {
        g_Log.Write(LOG_ERROR, "%s", "Error\n");
        // Without a display the reason is told in the log, which copies it
        // to the error stream; without a log file it goes there directly.
        if (Platform::NoDisplay()) {
            const std::string line = Platform::NoDisplayLine();
            if (Platform::FileExists(g_Log.GetPath()))
                g_Log.Write(LOG_INFO, "%s\n", line.c_str());
            else
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        return E_FAIL;
    }
    SetActiveWindow(m_hWnd);
    g_Log.Write(LOG_CONTINUE, "OK\n");
    return S_OK;
}

LRESULT CALLBACK CDX9KelApp::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Input sees each message, including WM_DESTROY, before it is handled or passed to
    // DefWindowProcA.
    g_Input.OnWindowMessage(message, hWnd, wParam);
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

} // namespace Vorna2
