#pragma once
// A desktop set below the display's largest mode, as a player sets a desktop
// smaller than the screen can show: an X server of the test's own whose
// screen starts at the largest mode, its one output then given a mode of the
// desktop's size and set to it (RandR). The display then lists both modes,
// the largest last, and the desktop is the smaller one. Header only: the
// tests that take it link Xrandr.
#include "common/OwnXServer.h"

#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>

namespace VornaTest {

// Sets the screen of `display` to a new mode of width x height, at most the
// size it has; the mode it had stays listed. The connection learns the new
// size as the server tells it (DisplayWidth and DisplayHeight follow). False
// when the server cannot.
inline bool SetDesktopBelowItsLargestMode(Display* display, int width, int height) {
    int event = 0, error = 0;
    if (!XRRQueryExtension(display, &event, &error)) return false;
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources) return false;
    XRRSelectInput(display, root, RRScreenChangeNotifyMask);
    bool set = false;
    XRROutputInfo* output = resources->noutput > 0 ? XRRGetOutputInfo(display, resources, resources->outputs[0]) : nullptr;
    XRRCrtcInfo* crtc = output && output->crtc ? XRRGetCrtcInfo(display, resources, output->crtc) : nullptr;
    if (crtc) {
        char name[32];
        std::snprintf(name, sizeof name, "%dx%d", width, height);
        XRRModeInfo mode{};
        mode.width = static_cast<unsigned>(width);
        mode.height = static_cast<unsigned>(height);
        mode.hTotal = mode.width;
        mode.vTotal = mode.height;
        mode.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60ul; // 60 Hz
        mode.name = name;
        mode.nameLength = static_cast<unsigned>(std::strlen(name));
        const RRMode id = XRRCreateMode(display, root, &mode);
        RROutput shown = resources->outputs[0];
        XRRAddOutputMode(display, shown, id);
        // The screen keeps its size in millimetres per pixel.
        const int mmWidth = DisplayWidthMM(display, screen) * width / DisplayWidth(display, screen);
        const int mmHeight = DisplayHeightMM(display, screen) * height / DisplayHeight(display, screen);
        set = XRRSetCrtcConfig(display, resources, output->crtc, CurrentTime, 0, 0, id, crtc->rotation, &shown, 1) ==
              RRSetConfigSuccess;
        if (set) XRRSetScreenSize(display, root, width, height, mmWidth, mmHeight);
        XSync(display, False);
        XRRFreeCrtcInfo(crtc);
    }
    // The server has answered every request by now, and its notices of the
    // change have come with the answers.
    XEvent notice;
    while (XCheckTypedEvent(display, event + RRScreenChangeNotify, &notice)) XRRUpdateConfiguration(&notice);
    XRRSelectInput(display, root, 0);
    if (output) XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return set;
}

// An X test fixture `Base` (as for OnOwnDesktop) whose programs run on a
// desktop of Width x Height set below the display's largest mode of
// LargestWidth x LargestHeight. The fixture's connection stays open while
// the test runs, so the server keeps the desktop so set.
template <class Base, int Width, int Height, int LargestWidth, int LargestHeight>
class OnOwnDesktopBelowItsLargestMode : public OnOwnDesktop<Base, LargestWidth, LargestHeight> {
protected:
    void SetUp() override {
        OnOwnDesktop<Base, LargestWidth, LargestHeight>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        ASSERT_TRUE(SetDesktopBelowItsLargestMode(this->m_display, Width, Height))
            << "the desktop of " << Width << " x " << Height << " could not be set";
        ASSERT_EQ(DisplayWidth(this->m_display, DefaultScreen(this->m_display)), Width);
        ASSERT_EQ(DisplayHeight(this->m_display, DefaultScreen(this->m_display)), Height);
    }
};

} // namespace VornaTest
