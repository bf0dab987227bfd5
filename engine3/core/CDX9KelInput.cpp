/*
 * Two sources fill the input object g_Input: DirectInput's keyboard and mouse, read once per frame
 * by Update, and the window's messages, handled by HandleWindowMessage, which update the cursor,
 * the buttons, the wheel and the typed text. InputInit must run first, because both device inits
 * return false while m_pInput is null. A failed step in either device init releases every
 * interface, including one made earlier. m_hr holds the last DirectInput result, and LogFailure
 * turns it into the error text. Release nulls each pointer it frees, so the destructor's second
 * call only clears the typed text.
 */
#include "engine3/core/CDX9KelInput.h"

#include "engine3/core/CDX9KelLog.h"
#include "platform/os/Clock.h"
#include "platform/window/DirectInputCodes.h"
#include "platform/window/RepeatGate.h"

#include <climits>
#include <cstring>

namespace Vorna3D {

CDX9KelInput g_Input;

namespace {

// Both mean the window no longer has the focus (the acquisition was taken
// away, or could not be had again while in the background).
bool LostFocus(HRESULT hr) { return hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED; }

bool InsideRect(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

CDX9KelInput::CDX9KelInput() {
    // The click rectangle starts as the whole int range, so every left and middle press counts
    // until a caller narrows it.
    m_rcClick = RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    POINT pt{0, 0};
    // This start position is in screen coordinates; from the first WM_MOUSEMOVE on, the cursor
    // fields hold client coordinates.
    GetCursorPos(&pt);
    m_iCursorX = pt.x;
    m_iCursorY = pt.y;
}

CDX9KelInput::~CDX9KelInput() { Release(); }

// Logged at error level, so the line counts in the log's error summary; the failed call must have
// stored its result in m_hr first.
void CDX9KelInput::LogFailure(const char* what) {
    g_Log.Write(LOG_ERROR, "%s%s%s", what, DXGetErrorStringA(m_hr), "\n");
}

HRESULT CDX9KelInput::InputInit() {
    g_Log.Write(LOG_INFO, "CDX9KelInput::InputInit(): ");
    // On failure the caller gets E_FAIL, while the DirectInput code stays in m_hr for the log
    // line.
    m_hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8,
                              reinterpret_cast<LPVOID*>(&m_pInput), nullptr);
    if (FAILED(m_hr)) {
        LogFailure(" DirectInput8Create : ");
        return E_FAIL;
    }
    g_Log.Write(LOG_TEXT, "OK\n");
    return S_OK;
}

bool CDX9KelInput::KeyboardInit(HWND hWnd) {
    if (!m_pInput) return false;
    g_Log.Write(LOG_INFO, "CDX9KelInput::KeyboardInit(): ");
    // Every failure below calls Release, which also drops m_pInput and any mouse made before, so
    // InputInit must run again before another device can be made.
    m_hr = m_pInput->CreateDevice(GUID_SysKeyboard, &m_pKeyboard, nullptr);
    if (FAILED(m_hr)) {
        LogFailure("m_pInput->CreateDevice : ");
        Release();
        return false;
    }
    m_hr = m_pKeyboard->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(m_hr)) {
        LogFailure("m_pKeyboard->SetDataFormat : ");
        Release();
        return false;
    }
    // Non-exclusive and foreground: the keyboard is read only while the window is in front, and
    // other programs still get the keys.
    m_hr = m_pKeyboard->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(m_hr)) {
        LogFailure("m_pKeyboard->SetCooperativeLevel : ");
        Release();
        return false;
    }
    // Without the focus this fails; Update acquires again.
    m_hr = m_pKeyboard->Acquire();
    // OK is logged whatever Acquire returned; that result waits in m_hr.
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

bool CDX9KelInput::MouseInit(HWND hWnd) {
    if (!m_pInput) return false;
    g_Log.Write(LOG_INFO, "CDX9KelInput::MouseInit(): ");
    m_hr = m_pInput->CreateDevice(GUID_SysMouse, &m_pMouse, nullptr);
    if (FAILED(m_hr)) {
        LogFailure(" Error : m_pInput->CreateDevice : ");
        Release();
        return false;
    }
    m_hr = m_pMouse->SetDataFormat(&c_dfDIMouse);
    if (FAILED(m_hr)) {
        LogFailure(" Error : m_pMouse->SetDataFormat : ");
        Release();
        return false;
    }
    m_hr = m_pMouse->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(m_hr)) {
        LogFailure(" Error : m_pMouse->SetCooperativeLevel : ");
        Release();
        return false;
    }
    // dwSize and dwHeaderSize must describe the structure; DIPH_DEVICE with dwObj 0 addresses the
    // whole device, here with a buffer of 16 events.
    DIPROPDWORD prop{};
    prop.diph.dwSize = sizeof(DIPROPDWORD);
    prop.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    prop.diph.dwObj = 0;
    prop.diph.dwHow = DIPH_DEVICE;
    prop.dwData = 16;
    m_hr = m_pMouse->SetProperty(DIPROP_BUFFERSIZE, &prop.diph);
    // The mouse stays; Update acquires it on the first frame.
    if (FAILED(m_hr)) return true;
    m_hr = m_pMouse->Acquire();
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

void CDX9KelInput::Update() {
    if (!m_pKeyboard) return;
    // The copy happens before the read, even when the read fails. A failed read then leaves the
    // current bytes equal to the previous ones, or zeroed, so WentDown reports no new press.
    std::memcpy(m_PreviousKeyboardState, m_KeyboardState, sizeof(m_KeyboardState));
    m_hr = m_pKeyboard->GetDeviceState(sizeof(m_KeyboardState), m_KeyboardState);
    if (FAILED(m_hr)) {
        // Keys held when the focus went elsewhere would otherwise stay down
        // while the program runs in the background.
        if (LostFocus(m_hr)) {
            std::memset(m_KeyboardState, 0, sizeof(m_KeyboardState));
            m_MouseState = DIMOUSESTATE{};
        }
        // One attempt per frame; the next frame tries again.
        m_hr = m_pKeyboard->Acquire();
        // Returning here means the mouse is not read in this frame either; its record stays as
        // last read, or zeroed above.
        return;
    }
    if (!m_pMouse) return;
    DIMOUSESTATE state{};
    m_hr = m_pMouse->GetDeviceState(sizeof(DIMOUSESTATE), &state);
    if (FAILED(m_hr)) {
        if (LostFocus(m_hr)) m_MouseState = DIMOUSESTATE{};
        m_hr = m_pMouse->Acquire();
        return;
    }
    // The record is read into a local and changes only after a read that succeeded.
    m_MouseState = state;
}

// The swap hands over the text and leaves m_strTyped empty in one step; with nothing typed the
// result is empty.
std::string CDX9KelInput::TakeTyped() {
    std::string typed;
    typed.swap(m_strTyped);
    return typed;
}

LRESULT CDX9KelInput::HandleWindowMessage(HWND hWnd, UINT message, WPARAM wParam) {
    // Until MouseInit succeeds, and again after Release, every message is ignored, typed
    // characters included.
    if (!m_pMouse) return 0;
    GetClientRect(hWnd, &m_rcClient);
    m_cChar = 0;
    POINT pt{0, 0};
    switch (message) {
    case WM_CHAR:
        // Only the low byte of the character code is kept. With a limit of 64, the 65th character
        // and those after it are dropped until TakeTyped empties the text.
        m_cChar = LOBYTE(wParam);
        if (m_strTyped.size() < kTypedLimit) m_strTyped.push_back(static_cast<char>(m_cChar));
        return 0;
    case WM_MOUSEMOVE:
        GetCursorPos(&pt);
        ScreenToClient(hWnd, &pt);
        m_iCursorX = pt.x;
        m_iCursorY = pt.y;
        // Deltas are measured from where the button went down, not from the last move: origin
        // (100,50) and cursor (130,40) give (30,-10).
        if (m_bRightDown) {
            m_fRightDeltaX = static_cast<float>(m_iCursorX - m_iRightOriginX);
            m_fRightDeltaY = static_cast<float>(m_iCursorY - m_iRightOriginY);
        }
        if (m_bLeftDown) {
            m_fLeftDeltaX = static_cast<float>(m_iCursorX - m_iLeftOriginX);
            m_fLeftDeltaY = static_cast<float>(m_iCursorY - m_iLeftOriginY);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        GetCursorPos(&pt);
        ScreenToClient(hWnd, &pt);
        // A press outside m_rcClick still takes the capture but counts as no press, and the left
        // button is not marked down.
        if (InsideRect(m_rcClick, pt.x, pt.y)) {
            m_bLeftDown = true;
            ++m_dwLeftPresses;
            m_iLeftOriginX = pt.x;
            m_iLeftOriginY = pt.y;
        }
        SetCapture(hWnd);
        break;
    case WM_MBUTTONDOWN:
        GetCursorPos(&pt);
        ScreenToClient(hWnd, &pt);
        if (InsideRect(m_rcClick, pt.x, pt.y)) m_bMiddleDown = true;
        SetCapture(hWnd);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        GetCursorPos(&pt);
        ScreenToClient(hWnd, &pt);
        // The right button ignores m_rcClick: every right press starts a drag.
        m_bRightDown = true;
        m_iRightOriginX = pt.x;
        m_iRightOriginY = pt.y;
        SetCapture(hWnd);
        break;
    case WM_LBUTTONUP:
        // Letting go zeroes the deltas and the origin, so the next drag starts from nothing;
        // ReleaseCapture ends the capture taken at the press.
        m_fLeftDeltaX = m_fLeftDeltaY = 0.0f;
        m_bLeftDown = false;
        m_iLeftOriginX = m_iLeftOriginY = 0;
        ReleaseCapture();
        break;
    case WM_RBUTTONUP:
        m_fRightDeltaX = m_fRightDeltaY = 0.0f;
        m_bRightDown = false;
        m_iRightOriginX = m_iRightOriginY = 0;
        ReleaseCapture();
        break;
    case WM_MBUTTONUP:
        // The capture stays, as it always has for the middle button.
        m_bMiddleDown = false;
        break;
    // The wheel breaks to the shared tail, where one notch forward stores 120.0 and one notch back
    // stores -120.0.
    case WM_MOUSEWHEEL:
        break;
    case WM_KILLFOCUS:
        // The releases of buttons held now go to the window that has the
        // focus: every button counts as let go.
        m_bLeftDown = m_bMiddleDown = m_bRightDown = false;
        m_fLeftDeltaX = m_fLeftDeltaY = m_fRightDeltaX = m_fRightDeltaY = 0.0f;
        m_iLeftOriginX = m_iLeftOriginY = m_iRightOriginX = m_iRightOriginY = 0;
        // Returning here skips the wheel line, so m_fWheel keeps its last value.
        return 0;
    default:
        // A middle double-click lands here too and is ignored entirely.
        return 0;
    }
    // The wheel delta sits in the high word of the mouse messages (0 for all
    // but the wheel). The low word holds button flags, not a character, so the
    // character stays 0.
    m_fWheel = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam));
    return 0;
}

// Each public gate passes its own stamp by reference, so the gate can arm and disarm it and the
// three gates never share timing.
bool CDX9KelInput::CheckRepeatDelay(DWORD& stamp, DWORD interval, const Platform::PressWatch& keys) {
    return Platform::PassRepeatGate(stamp, interval, keys);
}

bool CDX9KelInput::CheckRepeatDelay1(DWORD interval, BYTE key) {
    // Gate 1 watches whichever key the caller names in this call.
    return CheckRepeatDelay(m_dwRepeatTime1, interval, Platform::PressWatch::Keys({key}));
}
bool CDX9KelInput::CheckRepeatDelay2(DWORD interval) {
    // Up and down share one stamp, so holding either key paces both.
    return CheckRepeatDelay(m_dwRepeatTime2, interval, Platform::PressWatch::Keys({DIK_UP, DIK_DOWN}));
}
bool CDX9KelInput::CheckRepeatDelay3(DWORD interval) {
    return CheckRepeatDelay(m_dwRepeatTime3, interval, Platform::PressWatch::Keys({DIK_LEFT, DIK_RIGHT}));
}

// Each device is unacquired before it is released, and both devices go before the interface that
// made them.
void CDX9KelInput::Release() {
    if (m_pKeyboard) {
        m_pKeyboard->Unacquire();
        m_pKeyboard->Release();
        m_pKeyboard = nullptr;
    }
    if (m_pMouse) {
        m_pMouse->Unacquire();
        m_pMouse->Release();
        m_pMouse = nullptr;
    }
    if (m_pInput) {
        m_pInput->Release();
        m_pInput = nullptr;
    }
    m_strTyped.clear();
}

} // namespace Vorna3D
