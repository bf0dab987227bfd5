/*
 * Emulates the Win32 window, message-queue, cursor and device-context calls on top of SDL.
 * Windows, classes, the posted-message queue and the cursor live in one state that is never
 * destroyed. PeekMessageA pumps SDL's queue one event at a time. Translate turns each event into
 * changes to the shared keyboard and mouse state that the DirectInput devices and repeat gates
 * read, and into posted messages that DispatchMessageA hands to the class procedure. Video comes
 * up lazily through EnsureVideo; calls made before that, or after it failed, return empty results.
 * The Inject functions push synthetic SDL events so they take the same path as real input.
 */
#include "platform/window/Window.h"

#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "platform/os/DriverEnvironment.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Threads.h"
#include "platform/window/DirectInput.h"
#include "platform/window/EventTimes.h"
#include "platform/window/FrameInput.h"
#include "platform/window/InputState.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A window handle points at one of these, owned by S().windows; every entry point checks a handle
// against that list with Find, so a destroyed handle gets a failure result.
struct HWND__ {
    SDL_Window* sdl = nullptr;
    Uint32 id = 0;
    std::string className;
    WNDPROC proc = nullptr;
    // Set once WM_DESTROY has been posted or sent, so a quit event, a close request and
    // DestroyWindow between them tell a window of its end only once.
    bool destroyNotified = false;
    bool focused = true;
    // Bumped by LoseFocus and read through WindowFocusLosses, so a device acquired before the
    // latest loss can tell its acquisition is gone.
    DWORD focusLosses = 0;
};

struct HCURSOR__ {
    SDL_Cursor* sdl = nullptr;
    // Marks the built-in arrow, which DestroyCursor never frees or deletes.
    bool shared = false;
};

struct HDC__ {
    // Null for the screen; GetDeviceCaps uses the window only to pick its display, and ReleaseDC
    // deletes the object.
    HWND hwnd = nullptr;
};

namespace {

struct WindowClass {
    WNDCLASSEXA wc{};
    // The record copied at registration; the name pointers inside wc are cleared so no pointer
    // into the caller's strings is kept, and name holds the original spelling.
    std::string name;
};

struct State {
    // Keyed by lower-case name, so registering, creating and unregistering ignore case.
    std::map<std::string, WindowClass> classes; // by lower-case name
    std::vector<std::unique_ptr<HWND__>> windows;
    // Posted messages in order; Take removes the first one that passes a filter, wherever it sits.
    std::deque<MSG> queue;
    // Set by PostQuitMessage; PeekMessageA reports WM_QUIT only once no queued message passes the
    // filter, and only for a peek not limited to one window.
    bool quitPending = false;
    int quitCode = 0;
    // The last cursor position a client-area mouse event gave, in screen coordinates; used for
    // GetCursorPos, for each message's pt and for wheel lParams.
    POINT cursorScreen{0, 0};
    HWND capture = nullptr;
    HWND active = nullptr;
    HCURSOR current = nullptr;
    // Until the first SetCursor the arrow is the effective cursor; after it, current is used even
    // when null, and a null cursor hides the pointer.
    bool cursorChosen = false;
    // ShowCursor's counter: the cursor shows while it is 0 or more, so two hides need two shows.
    int showCount = 0;
    HCURSOR__ arrow{nullptr, true};
    // Remembers a failed SDL initialization so EnsureVideo neither retries it nor prints the error
    // again.
    bool videoFailed = false;
    // Where injected mouse events left the cursor, for their relative motion
    // (the loop may not have taken them yet).
    bool injected = false;
    POINT injectedScreen{0, 0};
};

// Never destroyed: window objects may be torn down during static
// destruction, after this state would otherwise be gone.
State& S() {
    static State& s = *new State;
    return s;
}

std::string Lower(const char* s) {
    // Null becomes the empty string; each byte goes through unsigned char because tolower takes
    // only values representable as unsigned char or EOF.
    std::string r = s ? s : "";
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Linear search by address: a handle counts only while its window is still listed.
HWND Find(HWND h) {
    if (!h) return nullptr;
    for (auto& w : S().windows)
        if (w.get() == h) return h;
    return nullptr;
}

// Maps SDL's window id in an event back to the handle; callers drop events for ids they do not
// know.
HWND FindById(Uint32 id) {
    for (auto& w : S().windows)
        if (w->id == id) return w.get();
    return nullptr;
}

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

LPARAM MakeLParam(int x, int y) {
    // Packs like MAKELPARAM: x in the low word and y in the high word, each cut to 16 bits. For
    // example, x = -1 and y = 2 give 0x0002FFFF.
    return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
}

// MK_ flags from the button state as the events taken so far left it; the extra button has no flag
// here.
WPARAM MouseKeys() {
    const auto& in = Platform::Detail::Input();
    WPARAM k = 0;
    if (in.buttons[0]) k |= MK_LBUTTON;
    if (in.buttons[1]) k |= MK_RBUTTON;
    if (in.buttons[2]) k |= MK_MBUTTON;
    return k;
}

// The message is stamped with the time and cursor position at posting, which is when the event is
// taken rather than when it was made.
void Post(HWND h, UINT message, WPARAM w, LPARAM l) {
    MSG m{};
    m.hwnd = h;
    m.message = message;
    m.wParam = w;
    m.lParam = l;
    m.time = timeGetTime();
    m.pt = S().cursorScreen;
    S().queue.push_back(m);
}

// Zeroed first, so an unknown handle reports the screen origin.
void WindowPosition(HWND h, int* x, int* y) {
    *x = 0;
    *y = 0;
    if (Find(h) && h->sdl) SDL_GetWindowPosition(h->sdl, x, y);
}

// The client origin is taken as the window position: with the window at (100,50), client point
// (10,20) becomes (110,70).
void ClientToScreenPoint(HWND h, POINT* p) {
    int wx, wy;
    WindowPosition(h, &wx, &wy);
    p->x += wx;
    p->y += wy;
}

// Remembers where the mouse is, from an event in a window's client area.
void TrackCursor(HWND h, int x, int y) {
    int wx, wy;
    WindowPosition(h, &wx, &wy);
    S().cursorScreen = POINT{wx + x, wy + y};
}

void NotifyDestroy(HWND h) {
    // Posted rather than sent, so the procedure runs when the loop dispatches it.
    if (!h || h->destroyNotified) return;
    h->destroyNotified = true;
    Post(h, WM_DESTROY, 0, 0);
}

// Counts a release for each key and button still down before clearing them. The repeat gates and
// HeldKeyRepeat compare release counts, so they see the hold end; press counts stay as they are.
void LoseFocus(HWND h) {
    h->focused = false;
    ++h->focusLosses;
    // Keys held while the focus went elsewhere never report their release.
    auto& in = Platform::Detail::Input();
    for (int k = 0; k < 256; ++k)
        if (in.keys[k]) ++in.keyReleases[k];
    for (int b = 0; b < 4; ++b)
        if (in.buttons[b]) ++in.buttonReleases[b];
    std::memset(in.keys, 0, sizeof(in.keys));
    std::memset(in.buttons, 0, sizeof(in.buttons));
}

// Turns one SDL event into the state changes and messages it stands for.
void Translate(const SDL_Event& e) {
    auto& in = Platform::Detail::Input();
    switch (e.type) {
    case SDL_QUIT:
        // Every window gets WM_DESTROY once, as if each had been closed.
        for (auto& w : S().windows) NotifyDestroy(w.get());
        break;
    case SDL_WINDOWEVENT: {
        HWND h = FindById(e.window.windowID);
        if (!h) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            NotifyDestroy(h);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            // Focus comes back with no key state: keys still held are up until pressed again.
            h->focused = true;
            Post(h, WM_SETFOCUS, 0, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            LoseFocus(h);
            Post(h, WM_KILLFOCUS, 0, 0);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Keys with no DIK code change no state and post nothing.
        BYTE dik = Platform::DikFromScancode(e.key.keysym.scancode);
        if (!dik) break;
        const bool down = e.type == SDL_KEYDOWN;
        // The keyboard's own repeat sends more downs without ups. It is no
        // press: a key down stays down, and a key let go meanwhile (a focus
        // loss, a reset) while the key itself stayed down stays up until it
        // is pressed again.
        if (down && e.key.repeat) break;
        // Only transitions count: a down for a key already down, or an up for one already up,
        // leaves the press and release counts as they are.
        if (down && !in.keys[dik]) {
            ++in.keyPresses[dik];
        } else if (!down && in.keys[dik]) {
            ++in.keyReleases[dik];
        }
        // 0x80 marks a key as down, the same value the DirectInput state uses.
        in.keys[dik] = down ? 0x80 : 0;
        break;
    }
    case SDL_TEXTINPUT: {
        // Every character as it comes: the program keeps all of them, in
        // order, until its edit box takes them.
        HWND h = FindById(e.text.windowID);
        if (!h) break;
        // Each byte of the converted text becomes one WM_CHAR with a repeat count of 1.
        for (char c : Platform::Utf8ToCp1251(e.text.text)) Post(h, WM_CHAR, static_cast<BYTE>(c), 1);
        break;
    }
    case SDL_MOUSEMOTION: {
        // The motion totals grow even for events with no known window, so the devices see all
        // relative motion.
        in.sumX += e.motion.xrel;
        in.sumY += e.motion.yrel;
        HWND h = FindById(e.motion.windowID);
        if (!h) break;
        TrackCursor(h, e.motion.x, e.motion.y);
        Post(h, WM_MOUSEMOVE, MouseKeys(), MakeLParam(e.motion.x, e.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        int index = -1;
        UINT message = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: index = 0; message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: index = 1; message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: index = 2; message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // The first extra button updates the device state but has no window message (message stays
        // 0).
        case SDL_BUTTON_X1: index = 3; break;
        default: break;
        }
        if (index >= 0) {
            if (down && !in.buttons[index]) {
                ++in.buttonPresses[index];
            } else if (!down && in.buttons[index]) {
                ++in.buttonReleases[index];
            }
            in.buttons[index] = down ? 0x80 : 0;
        }
        HWND h = FindById(e.button.windowID);
        if (!h) break;
        TrackCursor(h, e.button.x, e.button.y);
        // The classes have no CS_DBLCLKS: a second click is a plain press.
        if (message) Post(h, message, MouseKeys(), MakeLParam(e.button.x, e.button.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Flipped events are negated back to the normal sense before scaling: 2 notches with a
        // WHEEL_DELTA of 120 add 240 to sumZ.
        int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches == 0) break;
        int delta = notches * WHEEL_DELTA;
        in.sumZ += delta;
        HWND h = FindById(e.wheel.windowID);
        if (!h) break;
        // The high word holds the delta as a signed 16-bit value (-120 becomes 0xFF88), the low
        // word holds the button flags, and lParam holds screen coordinates, as WM_MOUSEWHEEL
        // carries them.
        WPARAM w = (static_cast<WPARAM>(static_cast<WORD>(static_cast<short>(delta))) << 16) | MouseKeys();
        Post(h, WM_MOUSEWHEEL, w, MakeLParam(S().cursorScreen.x, S().cursorScreen.y));
        break;
    }
    default:
        break;
    }
}

bool Matches(const MSG& m, HWND hWnd, UINT lo, UINT hi) {
    // A null hWnd matches every message, including those posted for no window; a 0,0 range matches
    // every message number.
    if (hWnd && m.hwnd != hWnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Looks through the queue for the first message that passes the filter.
bool Take(MSG* msg, HWND hWnd, UINT lo, UINT hi, UINT remove) {
    auto& q = S().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!Matches(*it, hWnd, lo, hi)) continue;
        *msg = *it;
        if (remove & PM_REMOVE) q.erase(it);
        return true;
    }
    return false;
}

void ApplyCursor() {
    if (!VideoUp()) return;
    auto& s = S();
    // Falls back to the arrow before any SetCursor. A cursor whose SDL object could not be made is
    // never set, but the pointer is still shown or hidden by the counter.
    HCURSOR c = s.cursorChosen ? s.current : &s.arrow;
    if (c && c->sdl) SDL_SetCursor(c->sdl);
    SDL_ShowCursor(c && s.showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

void PushWindowEvent(HWND h, Uint8 what) {
    // Unknown handles still push an event; Translate drops it when no window has its id.
    if (!Platform::EnsureVideo()) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Find(h) ? h->id : 0;
    e.window.event = what;
    e.window.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

} // namespace

namespace Platform::Detail {

SystemInput& Input() {
    // Leaked like S(), for the same reason.
    static SystemInput& input = *new SystemInput;
    return input;
}

bool WindowFocused(HWND hWnd) { return Find(hWnd) && hWnd->focused; }

DWORD WindowFocusLosses(HWND hWnd) { return Find(hWnd) ? hWnd->focusLosses : 0; }

} // namespace Platform::Detail

HINSTANCE GetModuleHandleA(LPCSTR moduleName) {
    // Only a null name, meaning the program's own module, has a handle: the address of a static,
    // which is non-null and the same on each call; any other name gets null.
    static int module;
    return moduleName ? nullptr : static_cast<HINSTANCE>(&module);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // Fails on a missing procedure or name, and on a name already registered in any case. On
    // success, returns a new atom counting up from 0xC000.
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
    std::string key = Lower(wc->lpszClassName);
    auto& classes = S().classes;
    if (classes.count(key)) return 0;
    WindowClass c;
    c.wc = *wc;
    c.name = wc->lpszClassName;
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    classes[key] = c;
    static ATOM next = 0xC000;
    return next++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::string key = Lower(className);
    auto& classes = S().classes;
    if (!classes.count(key)) return FALSE;
    // A class cannot go while any of its windows lives.
    for (auto& w : S().windows)
        if (w->className == key) return FALSE;
    classes.erase(key);
    return TRUE;
}

// Only WS_VISIBLE and WS_POPUP of the style are used; the extended style, parent, menu, instance
// and parameter are ignored. x and y go to SDL as given.
HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
    std::string key = Lower(className);
    auto it = S().classes.find(key);
    if (it == S().classes.end() || width <= 0 || height <= 0) return nullptr;
    // Also fails when the video driver shows nothing, so a program told of no display can report
    // it instead of drawing unseen.
    if (!Platform::EnsureVideo() || Platform::NoDisplay()) return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    std::string title = Platform::Cp1251ToUtf8(windowName ? windowName : "");
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!sdl) return nullptr;
    auto w = std::make_unique<HWND__>();
    w->sdl = sdl;
    w->id = SDL_GetWindowID(sdl);
    w->className = key;
    w->proc = it->second.wc.lpfnWndProc;
    HWND h = w.get();
    S().windows.push_back(std::move(w));
    // A class cursor becomes the current cursor for the whole program, not just for this window.
    if (it->second.wc.hCursor) SetCursor(it->second.wc.hCursor);
    return h;
}

BOOL DestroyWindow(HWND hWnd) {
    if (!Find(hWnd)) return FALSE;
    // Sent synchronously unless already posted, so the procedure runs while the window still
    // exists.
    if (!hWnd->destroyNotified) {
        hWnd->destroyNotified = true;
        SendMessageA(hWnd, WM_DESTROY, 0, 0);
    }
    auto& s = S();
    // Capture and activation may not outlive the window.
    if (s.capture == hWnd) ReleaseCapture();
    if (s.active == hWnd) s.active = nullptr;
    // Messages still queued for the window go with it.
    std::erase_if(s.queue, [hWnd](const MSG& m) { return m.hwnd == hWnd; });
    SDL_DestroyWindow(hWnd->sdl);
    // Frees the HWND__; the handle fails Find from here on.
    std::erase_if(s.windows, [hWnd](const std::unique_ptr<HWND__>& w) { return w.get() == hWnd; });
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hWnd, int cmdShow) {
    if (!Find(hWnd)) return FALSE;
    // Any command other than SW_HIDE shows the window; the result is the visibility before the
    // call.
    BOOL wasVisible = (SDL_GetWindowFlags(hWnd->sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) SDL_HideWindow(hWnd->sdl);
    else SDL_ShowWindow(hWnd->sdl);
    return wasVisible;
}

BOOL UpdateWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

HWND SetActiveWindow(HWND hWnd) {
    if (!Find(hWnd)) return nullptr;
    HWND previous = S().active;
    S().active = hWnd;
    // Only records the window and raises it; focus changes arrive later as SDL events.
    SDL_RaiseWindow(hWnd->sdl);
    return previous;
}

BOOL GetClientRect(HWND hWnd, RECT* rect) {
    if (!Find(hWnd) || !rect) return FALSE;
    int w = 0, h = 0;
    // The whole window size stands for the client area.
    SDL_GetWindowSize(hWnd->sdl, &w, &h);
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

int GetSystemMetrics(int index) {
    int w = 0, h = 0;
    // Only the screen width and height are known, from display 0; any other index gives 0.
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    if (!Platform::GetDesktopSize(&w, &h)) return 0;
    return index == SM_CXSCREEN ? w : h;
}

HGDIOBJ GetStockObject(int object) {
    static char stock[5];
    if (object < 0 || object > 4) return nullptr;
    // A distinct, stable address for each index from 0 to 4, good only as a handle to compare
    // against.
    return reinterpret_cast<HGDIOBJ>(&stock[object]);
}

// A null window means the screen. Each call allocates a new object, which ReleaseDC deletes.
HDC GetWindowDC(HWND hWnd) {
    if (hWnd && !Find(hWnd)) return nullptr;
    if (!Platform::EnsureVideo()) return nullptr;
    auto* dc = new HDC__;
    dc->hwnd = hWnd;
    return dc;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!hdc || !VideoUp()) return 0;
    int display = 0;
    if (hdc->hwnd && Find(hdc->hwnd)) display = std::max(0, SDL_GetWindowDisplayIndex(hdc->hwnd->sdl));
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return 0;
    float hdpi = 0, vdpi = 0;
    // Headless drivers do not know the DPI; a common desktop has 96.
    if (SDL_GetDisplayDPI(display, nullptr, &hdpi, &vdpi) != 0 || hdpi <= 0 || vdpi <= 0) hdpi = vdpi = 96.0f;
    switch (index) {
    // Millimetres from pixels and DPI: 1920 pixels at 96 DPI give 1920 * 25.4 / 96 = 508.
    case HORZSIZE: return static_cast<int>(std::lround(mode.w * 25.4 / hdpi));
    case VERTSIZE: return static_cast<int>(std::lround(mode.h * 25.4 / vdpi));
    case HORZRES: return mode.w;
    case VERTRES: return mode.h;
    case LOGPIXELSX: return static_cast<int>(std::lround(hdpi));
    case LOGPIXELSY: return static_cast<int>(std::lround(vdpi));
    default: return 0;
    }
}

int ReleaseDC(HWND, HDC hdc) {
    if (!hdc) return 0;
    delete hdc;
    return 1;
}

BOOL GetCursorPos(POINT* point) {
    // The position the last mouse event left, not a live query of the pointer.
    if (!point) return FALSE;
    *point = S().cursorScreen;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* point) {
    if (!Find(hWnd) || !point) return FALSE;
    int x, y;
    WindowPosition(hWnd, &x, &y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

HWND SetCapture(HWND hWnd) {
    HWND previous = S().capture;
    // An unknown handle leaves the capture as it was, but the previous holder is still returned.
    if (!Find(hWnd)) return previous;
    S().capture = hWnd;
    if (VideoUp()) SDL_CaptureMouse(SDL_TRUE); // unsupported by headless drivers; harmless
    return previous;
}

BOOL ReleaseCapture() {
    S().capture = nullptr;
    if (VideoUp()) SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND GetCapture() { return S().capture; }

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only the system arrow, with a null instance, is known; IDC_ARROW is compared by pointer
    // value. The SDL cursor is created once, on the first call with video up.
    if (instance || name != IDC_ARROW) return nullptr;
    auto& arrow = S().arrow;
    if (!arrow.sdl && Platform::EnsureVideo()) arrow.sdl = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return &arrow;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = S();
    // Returns the cursor that was in effect, which is the arrow before any earlier SetCursor.
    HCURSOR previous = s.cursorChosen ? s.current : &s.arrow;
    s.current = cursor;
    s.cursorChosen = true;
    ApplyCursor();
    return previous;
}

int ShowCursor(BOOL show) {
    S().showCount += show ? 1 : -1;
    ApplyCursor();
    return S().showCount;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (!cursor) return FALSE;
    // The shared arrow is reported as destroyed but is kept.
    if (cursor->shared) return TRUE;
    auto& s = S();
    // Unselected first so SDL no longer shows a cursor that is about to be freed.
    if (s.cursorChosen && s.current == cursor) {
        s.current = nullptr;
        ApplyCursor();
    }
    if (cursor->sdl) SDL_FreeCursor(cursor->sdl);
    delete cursor;
    return TRUE;
}

HICON LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }

BOOL PeekMessageA(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    // Order of sources: already queued messages, then a pending quit, then new SDL events one at a
    // time.
    if (Take(msg, hWnd, filterMin, filterMax, removeMsg)) return TRUE;
    auto& s = S();
    if (s.quitPending && !hWnd) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(s.quitCode);
        msg->time = timeGetTime();
        msg->pt = s.cursorScreen;
        // A peek without PM_REMOVE leaves the quit pending, so the next peek reports it again.
        if (removeMsg & PM_REMOVE) s.quitPending = false;
        return TRUE;
    }
    if (!VideoUp()) return FALSE;
    // One event at a time, so the device state and the cursor position move
    // in step with the messages taken. An event that must wait for the next
    // frame stays first in SDL's queue, and so does everything behind it.
    // The rules of FrameInput.h decide what reaches this frame.
    SDL_PumpEvents();
    if (Platform::ScreenSetWaits()) Platform::Detail::DropForScreen();
    // The event behind the first tells whether a key down makes a character.
    SDL_Event ahead[2];
    for (;;) {
        // Peeks up to two events without removing them; the second is passed on only when there is
        // one.
        const int seen = SDL_PeepEvents(ahead, 2, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        const SDL_Event* next = seen > 1 ? &ahead[1] : nullptr;
        if (seen <= 0 || Platform::Detail::WaitsForNextFrame(ahead[0], next)) break;
        SDL_Event e;
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        Translate(e);
        Platform::Detail::NoteTaken(e, next);
        if (Take(msg, hWnd, filterMin, filterMax, removeMsg)) return TRUE;
    }
    // The main loop's "nothing waits": a frame follows.
    if (!hWnd && filterMin == 0 && filterMax == 0 && (removeMsg & PM_REMOVE)) Platform::Detail::FrameDrained();
    return FALSE;
}

// Characters come from SDL text events, so there is nothing to translate.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !Find(msg->hwnd) || !msg->hwnd->proc) return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Calls the procedure directly, bypassing the queue; unknown windows or windows without a
    // procedure give 0.
    if (!Find(hWnd) || !hWnd->proc) return 0;
    return hWnd->proc(hWnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed; such a message reaches only peeks not limited to one window.
    if (hWnd && !Find(hWnd)) return FALSE;
    Post(hWnd, msg, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    // Only a flag: a second call before the quit is taken replaces the exit code.
    S().quitPending = true;
    S().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

namespace Platform {

bool EnsureVideo() {
    if (VideoUp()) return true;
    auto& s = S();
    if (s.videoFailed) return false;
    // The driver environment must be set before SDL picks a driver during initialization.
    Platform::SetDriverEnvironment();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "video system unavailable: %s\n", SDL_GetError());
        s.videoFailed = true;
        return false;
    }
    // Event timing starts only once the event system is up.
    Platform::Detail::TakeEventTimes();
    return true;
}

bool NoDisplay() {
    if (!VideoUp()) return false;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // A driver asked for explicitly through the hint counts as showing something.
    if (asked && *asked) return false;
    return DriverShowsNothing(SDL_GetCurrentVideoDriver());
}

// program_invocation_short_name is the GNU C library's short program name.
std::string NoDisplayLine() { return std::string(program_invocation_short_name) + " : no display could be opened"; }

SDL_Window* GetSdlWindow(HWND hWnd) { return Find(hWnd) ? hWnd->sdl : nullptr; }

HWND GetWindowFromSdl(SDL_Window* window) {
    for (auto& w : S().windows)
        if (w->sdl == window && window) return w.get();
    return nullptr;
}

bool GetDesktopSize(int* width, int* height) {
    if (!EnsureVideo()) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    if (width) *width = mode.w;
    if (height) *height = mode.h;
    return true;
}

bool HasFocus(HWND hWnd) { return Detail::WindowFocused(hWnd); }

// Rows are copied one at a time because the surface pitch may exceed width * 4. The hotspot is
// clamped into the image. A cursor object is returned even when SDL could not make one; the caller
// frees it with DestroyCursor.
HCURSOR CreateCursorFromPixels(const DWORD* argb, int width, int height, int hotX, int hotY) {
    if (!argb || width <= 0 || height <= 0) return nullptr;
    auto* c = new HCURSOR__;
    if (EnsureVideo()) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            for (int row = 0; row < height; ++row)
                std::memcpy(static_cast<BYTE*>(surface->pixels) + row * surface->pitch, argb + row * width,
                            static_cast<size_t>(width) * 4);
            c->sdl = SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1), std::clamp(hotY, 0, height - 1));
            SDL_FreeSurface(surface);
        }
    }
    return c;
}

HCURSOR GetCurrentCursor() { return S().cursorChosen ? S().current : &S().arrow; }

int GetShowCursorCount() { return S().showCount; }

void InjectKey(HWND hWnd, BYTE dik, bool down, bool repeat) {
    if (!EnsureVideo()) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // The repeat flag is kept only for downs. The device state changes only when PeekMessageA
    // takes the event.
    e.key.repeat = down && repeat ? 1 : 0;
    e.key.windowID = Find(hWnd) ? hWnd->id : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The scancode comes back from the DIK code, and the key symbol follows from the scancode.
    e.key.keysym.scancode = static_cast<SDL_Scancode>(ScancodeFromDik(dik));
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    SDL_PushEvent(&e);
}

void InjectMouseMove(HWND hWnd, int x, int y) {
    if (!EnsureVideo()) return;
    auto& s = S();
    // Relative motion is measured from where the last injected event left the cursor, since the
    // loop may not have taken it yet. Otherwise it is measured from the tracked cursor. From
    // client (10,10) to (15,7) gives xrel 5 and yrel -3.
    POINT last = s.injected ? s.injectedScreen : s.cursorScreen;
    ScreenToClient(hWnd, &last);
    s.injected = true;
    s.injectedScreen = POINT{x, y};
    ClientToScreenPoint(hWnd, &s.injectedScreen);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = Find(hWnd) ? hWnd->id : 0;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = x - last.x;
    e.motion.yrel = y - last.y;
    SDL_PushEvent(&e);
}

void InjectMouseButton(HWND hWnd, int button, bool down, int x, int y) {
    if (!EnsureVideo()) return;
    static const Uint8 sdlButton[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};
    if (button < 0 || button > 3) return;
    S().injected = true;
    // Records the click position so a following injected move measures its motion from there.
    S().injectedScreen = POINT{x, y};
    ClientToScreenPoint(hWnd, &S().injectedScreen);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = Find(hWnd) ? hWnd->id : 0;
    e.button.button = sdlButton[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void InjectWheel(HWND hWnd, int notches) {
    if (!EnsureVideo()) return;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = Find(hWnd) ? hWnd->id : 0;
    e.wheel.y = notches;
    // Both the whole and the precise wheel amounts carry the same notches, in the normal
    // direction.
    e.wheel.preciseY = static_cast<float>(notches);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void InjectText(HWND hWnd, const char* utf8) {
    if (!EnsureVideo() || !utf8) return;
    // SDL's text events carry at most 31 bytes; longer text goes in pieces
    // cut between characters.
    std::string text = utf8;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t n = std::min<size_t>(SDL_TEXTINPUTEVENT_TEXT_SIZE - 1, text.size() - pos);
        while (n > 0 && pos + n < text.size() && (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) --n;
        if (n == 0) break;
        // The zeroed event leaves a terminating zero after the copied bytes, since at most one
        // byte less than the buffer is copied.
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Find(hWnd) ? hWnd->id : 0;
        std::memcpy(e.text.text, text.data() + pos, n);
        SDL_PushEvent(&e);
        pos += n;
    }
}

void InjectKey(HWND hWnd, BYTE dik, bool down, MadeAt made) {
    if (!EnsureVideo()) return;
    // The creation time is queued before the event is pushed, so the event times can pair it with
    // this event; keys use index 0 there.
    Detail::QueueMadeTime(down ? SDL_KEYDOWN : SDL_KEYUP, 0, made.ms);
    InjectKey(hWnd, dik, down);
}

void InjectMouseButton(HWND hWnd, int button, bool down, int x, int y, MadeAt made) {
    if (!EnsureVideo() || button < 0 || button > 3) return;
    Detail::QueueMadeTime(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, button, made.ms);
    InjectMouseButton(hWnd, button, down, x, y);
}

void InjectFocus(HWND hWnd, bool gained) {
    // Goes through the same window-event path as a real focus change, so LoseFocus releases held
    // keys.
    PushWindowEvent(hWnd, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

void InjectClose(HWND hWnd) { PushWindowEvent(hWnd, SDL_WINDOWEVENT_CLOSE); }

void InjectQuit() {
    // The loop treats it like a real quit: every window gets WM_DESTROY.
    if (!EnsureVideo()) return;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

namespace {

// Posts the WM_DESTROY of every close request and quit event in SDL's queue,
// leaving the events where they are (a window is told of its end once, so
// the loop that takes them later posts nothing more).
void PostQuitsFromEvents() {
    if (!VideoUp()) return;
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT))
        for (auto& w : S().windows) NotifyDestroy(w.get());
    // Every window event waiting, in a buffer that grows until it holds them
    // all (SDL's queue holds at most 65535 events of any kind).
    std::vector<SDL_Event> events(64);
    int got = 0;
    for (;;) {
        got = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_PEEKEVENT, SDL_WINDOWEVENT,
                             SDL_WINDOWEVENT);
        // Stops once a peek returns fewer events than the buffer holds, meaning all were seen, or
        // once the buffer reaches 65536 entries.
        if (got < static_cast<int>(events.size()) || events.size() >= 65536) break;
        events.resize(events.size() * 2);
    }
    for (int i = 0; i < got; ++i) {
        const SDL_WindowEvent& w = events[static_cast<std::size_t>(i)].window;
        if (w.event == SDL_WINDOWEVENT_CLOSE)
            if (HWND h = FindById(w.windowID)) NotifyDestroy(h);
    }
}

bool QuitWaits() {
    const auto& s = S();
    if (s.quitPending) return true;
    // A queued WM_DESTROY counts as a waiting quit as much as a PostQuitMessage does.
    return std::any_of(s.queue.begin(), s.queue.end(), [](const MSG& m) { return m.message == WM_DESTROY; });
}

} // namespace

// Returns true as soon as a quit or destroy waits, and false after ms. It naps at most 10 ms at a
// time, so a quit is seen within about one nap. For ms = 25 with an exact clock, the naps are 10,
// 10 and 5. now and nap replace the clock and the sleep when given.
bool WaitUnlessQuit(DWORD ms, const std::function<DWORD()>& now, const std::function<void(DWORD)>& nap) {
    constexpr DWORD kNapMs = 10;
    const auto clock = [&now] { return now ? now() : timeGetTime(); };
    const DWORD start = clock();
    for (;;) {
        PostQuitsFromEvents();
        if (QuitWaits()) return true;
        // Unsigned, so a clock that wraps during the wait still counts right.
        const DWORD passed = clock() - start;
        if (passed >= ms) return false;
        const DWORD step = std::min(kNapMs, ms - passed);
        if (nap)
            nap(step);
        else
            Sleep(step);
    }
}

void FlushMessages() {
    auto& s = S();
    // Everything goes: posted messages, a pending quit and SDL's own queue.
    s.queue.clear();
    s.quitPending = false;
    // The next injected move measures its motion from the tracked cursor again.
    s.injected = false;
    Platform::Detail::ForgetFrameInput();
    if (VideoUp()) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

} // namespace Platform
