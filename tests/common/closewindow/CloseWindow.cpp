// closewindow PID: asks the top-level window of process PID to close, as a
// window manager does for the title bar's close button (WM_DELETE_WINDOW
// through the window's WM_PROTOCOLS). Test-only: scripts/close-loop.sh
// closes the programs with it. Exit code 0 when the request was sent, 1
// when the process has no window on the display, 2 on a wrong call or no
// display.
#include "common/X11Window.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PID\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long pid = std::strtol(argv[1], &end, 10);
    if (!end || *end || pid <= 0) {
        std::fprintf(stderr, "%s: not a process id: %s\n", argv[0], argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: the X display cannot be opened\n", argv[0]);
        return 2;
    }
    // A window that goes while it is searched answers with errors; it is
    // then not found.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Window window = VornaTest::FindWindowOf(display, DefaultRootWindow(display), static_cast<pid_t>(pid), pidAtom);
    if (!window) {
        XCloseDisplay(display);
        return 1;
    }
    VornaTest::SendCloseRequest(display, window);
    XCloseDisplay(display);
    return 0;
}
