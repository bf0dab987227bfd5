/*
 * Converts code page 1251 text to UTF-8, then shows an SDL message box unless the run is headless;
 * otherwise, or if the box fails, it prints "caption: text" to stderr.
 */
#include "platform/os/MessageBox.h"
#include "platform/os/CodePage.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace Platform {

bool DriverShowsNothing(const char* driver) {
    return driver && (::strcasecmp(driver, "offscreen") == 0 || ::strcasecmp(driver, "dummy") == 0);
}

bool IsHeadless() {
    const char* forced = std::getenv("VORNA_HEADLESS");
    // Any non-empty value other than "0", such as "1" or "no", forces headless mode.
    if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
    if (DriverShowsNothing(std::getenv("SDL_VIDEODRIVER"))) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Headless only when both DISPLAY and WAYLAND_DISPLAY are unset or empty.
    return !(display && *display) && !(wayland && *wayland);
}

} // namespace Platform

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string body = Platform::Cp1251ToUtf8(text ? text : "");
    const std::string title = Platform::Cp1251ToUtf8(caption ? caption : "Error");
    if (!Platform::IsHeadless()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        // Only the icon bits count: MB_OKCANCEL|MB_ICONWARNING (0x31) gives 0x30, a warning. 0x40
        // and any other value give an information box.
        const UINT icon = type & 0xF0u;
        if (icon == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
        else if (icon == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
        if (SDL_ShowSimpleMessageBox(flags, title.c_str(), body.c_str(), nullptr) == 0) return IDOK;
    }
    // No screen, or the box failed: the text must not be lost.
    const int n = std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    std::fflush(stderr);
    // IDCANCEL only when fprintf wrote nothing or failed.
    return n > 0 ? IDOK : IDCANCEL;
}
