#pragma once
// A test fixture that starts a program in a real X window and plays it
// through the X server's test extension as a hand does: the pointer comes
// to rest on a place until the program has drawn it there, a button goes
// down and up, or is held until the program shows that it took the press,
// keys are typed one by one. It reads the window's pixels, counts the frames
// the program shows (through the X server's damage reports), keeps pictures
// of the window in the test's folder and waits on what the program shows or
// logs, never on a guess of how long a frame takes: the time limits hold
// for a program that draws two frames a second on a busy machine. Header
// only: the tests that include it link X11, XTest, Xdamage and stb.
#include "TestFolder.h"
#include "common/X11Window.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace VornaTest {

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Keys given while a program is held (X11ProgramTest::KeysWhileHeld) over a
// name box that shows `typed`: at once, or `apartMs` apart as a player taps
// them; and the name they leave when each acts in its order, as often as
// it was given.
struct KeysGivenWhileHeld {
    const char* typed;
    std::vector<KeySym> held;
    int apartMs;
    const char* saved;
};
inline const KeysGivenWhileHeld kKeysGivenWhileHeld[] = {
    {"xyz", {XK_BackSpace, XK_d}, 0, "xyd"},
    {"abcdef", {XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_x}, 150, "abcx"},
    {"", {XK_a, XK_b, XK_BackSpace, XK_BackSpace, XK_c, XK_d, XK_BackSpace, XK_e}, 150, "ce"},
};

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool Valid() const { return r >= 0; }
    bool Near(const Rgb& o, int tolerance = 24) const {
        return Valid() && std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(b - o.b) <= tolerance;
    }
    int Sum() const { return r + g + b; }
};

// The time limits of the fixture and its tests are counted in frames of a
// program that draws two frames a second (a software renderer beside other
// work on two cores); a faster program only meets them sooner.
constexpr int kSlowFrameMs = 500;
constexpr int FramesMs(int frames) { return frames * kSlowFrameMs; }

class X11ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        // A display that is named but refuses a connection for a moment (a
        // busy server) is asked again; one that never answers fails the test
        // rather than skipping it: a skipped test proves nothing.
        for (int attempt = 0; attempt < 40 && !(m_display = XOpenDisplay(nullptr)); ++attempt) SleepMs(250);
        ASSERT_NE(m_display, nullptr) << "the X display " << display << " cannot be opened";
        // A window that went with its program answers requests with errors
        // (an empty picture, a damage report already gone): they are not the
        // end of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_display, &event, &error, &major, &minor)) << "no XTEST extension";
        ASSERT_TRUE(XDamageQueryExtension(m_display, &m_iDamageEvent, &error)) << "no DAMAGE extension";
        m_dir = FreshFolder();
    }
    void TearDown() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        ForgetWindow();
        if (m_display) XCloseDisplay(m_display);
        m_display = nullptr;
    }

    // Starts `program` in `folder` on the X server, with the given variables
    // set and its output (standard output and errors) kept in the test's
    // folder, "output.txt", for a failure's message. Unless the variables
    // name one, the program's per-user data folder ($XDG_DATA_HOME) is the
    // test's own "documents" folder, never the player's.
    void Launch(const std::filesystem::path& folder, const std::string& program,
                const std::vector<std::pair<std::string, std::string>>& environment) {
        ForgetWindow();
        const std::string documents = (m_dir / "documents").string();
        m_pid = ::fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            ::setenv("ALSOFT_DRIVERS", "null", 1);
            ::setenv("XDG_DATA_HOME", documents.c_str(), 1);
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            const int output = ::open((m_dir / "output.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (output >= 0) {
                ::dup2(output, 1);
                ::dup2(output, 2);
            }
            const std::string path = (folder / program).string();
            ::execl(path.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // Finds the program's top-level window once `ready` holds (its main loop
    // runs); true when it is mapped at the given size.
    // Also waits for the window's first frames: the program draws.
    bool WaitForWindow(const std::function<bool()>& ready, int width, int height, int ms = FramesMs(120)) {
        if (!WaitFor(ready, ms)) return false;
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        WaitFor([&] { return (m_window = FindWindowOf(m_display, DefaultRootWindow(m_display), m_pid, pidAtom)); },
                FramesMs(20));
        XWindowAttributes attributes{};
        if (!m_window || !XGetWindowAttributes(m_display, m_window, &attributes) || attributes.width != width ||
            attributes.height != height)
            return false;
        m_damage = XDamageCreate(m_display, m_window, XDamageReportNonEmpty);
        m_iFrames = 0;
        return WaitFrames(2);
    }

    // The frames the window has shown since it was found: each report of
    // fresh damage to its pixels (read, then cleared for the next) counts
    // one. Two frames drawn before a report is read count once, so a wait
    // for n frames may last longer than n frames, never shorter.
    long Frames() {
        if (!m_damage) return m_iFrames;
        XSync(m_display, False);
        XEvent e;
        bool fresh = false;
        while (XCheckTypedEvent(m_display, m_iDamageEvent + XDamageNotify, &e)) fresh = true;
        if (fresh) {
            XDamageSubtract(m_display, m_damage, None, None);
            ++m_iFrames;
        }
        return m_iFrames;
    }
    // Waits until the window has shown `n` more frames; false when it has
    // not in the time of 4 n slow frames (at least 20 s).
    bool WaitFrames(int n) {
        const long until = Frames() + n;
        return WaitFor([&] { return Frames() >= until; }, std::max(FramesMs(40), FramesMs(4 * n)), 10);
    }
    // What the program saw of an event sent now: the frame being drawn may
    // have read its input before the event came, the one after it read it.
    bool WaitForTheProgramToSeeIt() { return WaitFrames(2); }

    // Waits (up to `ms`) until the test holds; false when it never does.
    static bool WaitFor(const std::function<bool()>& test, int ms = FramesMs(40), int stepMs = 50) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (test()) return true;
            SleepMs(stepMs);
        }
        return test();
    }

    Rgb Pixel(int x, int y) const {
        const unsigned long p = PixelOf(m_display, m_window, x, y);
        if (p == ~0ul) return {};
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    // The number of pixels in the box (left, top, width, height) for which
    // `test` holds; -1 when the window cannot be read.
    int CountPixels(int left, int top, int width, int height, const std::function<bool(const Rgb&)>& test) const {
        XImage* image = XGetImage(m_display, m_window, left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return -1;
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                if (test({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>(p & 0xFF)}))
                    ++n;
            }
        XDestroyImage(image);
        return n;
    }

    // The window as a PNG in the test's folder; the file, or an empty path
    // when the window cannot be read.
    std::filesystem::path Picture(const std::string& name) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_display, m_window, &a)) return {};
        XImage* image = XGetImage(m_display, m_window, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<unsigned char> rgb(static_cast<std::size_t>(a.width) * a.height * 3);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                unsigned char* o = &rgb[(static_cast<std::size_t>(y) * a.width + x) * 3];
                o[0] = static_cast<unsigned char>(p >> 16), o[1] = static_cast<unsigned char>(p >> 8),
                o[2] = static_cast<unsigned char>(p);
            }
        XDestroyImage(image);
        const std::filesystem::path file = m_dir / (name + ".png");
        if (!stbi_write_png(file.c_str(), a.width, a.height, 3, rgb.data(), a.width * 3)) return {};
        return file;
    }

    // The pointer comes to rest on (x, y) of the window: it stays there
    // until the program has drawn a frame that saw it (a button of its
    // dialogs takes a press only once the pointer hovers over it).
    void MovePointer(int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        Frames();
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, CurrentTime);
        XSync(m_display, False);
        WaitForTheProgramToSeeIt();
    }
    void Button(bool down) {
        Frames();
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    // One notch of the wheel where the pointer is: button 4 turns it up
    // (towards the top of a list), button 5 down.
    void Wheel(unsigned button) {
        Frames();
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
        WaitForTheProgramToSeeIt();
    }
    // One quick click, down and up at once (the program keeps the press for
    // the frame that reads it): what a button that acts on its first frame
    // down, a list or a slider takes once, at any frame rate.
    void Click(int x, int y) {
        MovePointer(x, y);
        Button(true);
        Button(false);
        WaitForTheProgramToSeeIt();
    }
    // The button held down on (x, y) until `taken` holds (up to `ms`), then
    // let go: a press that the program takes only on its second frame down
    // (behind a gate that a first frame frees) is seen, and one let go as
    // soon as it shows is not taken twice. Whether it was taken.
    bool Press(int x, int y, const std::function<bool()>& taken, int ms = FramesMs(20)) {
        MovePointer(x, y);
        Button(true);
        const bool seen = WaitFor(taken, ms, 20);
        Button(false);
        WaitForTheProgramToSeeIt();
        return seen || taken();
    }
    // The button held down on (x, y) until the pixel at (probeX, probeY)
    // changes from what it showed with the pointer resting there (the
    // pressed look of a check button, whose hover look is not a press), then
    // let go; whether it changed.
    bool PressUntilChanged(int x, int y, int probeX, int probeY, int tolerance = 12, int ms = FramesMs(20)) {
        MovePointer(x, y);
        const Rgb resting = Pixel(probeX, probeY);
        Button(true);
        const bool changed = WaitFor([&] { return !Pixel(probeX, probeY).Near(resting, tolerance); }, ms, 20);
        Button(false);
        WaitForTheProgramToSeeIt();
        return changed;
    }
    // Presses (x, y) until `done` holds, as a player presses again when a
    // busy machine let a press go by; false when it never holds. A press is
    // repeated only once `done` has not come in the time of many slow frames
    // and, when `notTaken` is given, only while it holds (the program shows
    // no sign of the earlier press: a press taken late must not be undone or
    // doubled by the next).
    bool ClickUntil(int x, int y, const std::function<bool()>& done, int tries = 4, int waitMs = FramesMs(20),
                    const std::function<bool()>& notTaken = {}) {
        for (int press = 0; press < tries; ++press) {
            if (press > 0 && notTaken && !notTaken()) {
                if (WaitFor(done, waitMs)) return true;
                break;
            }
            if (Press(x, y, done, waitMs) || WaitFor(done, waitMs)) return true;
        }
        // What the window showed instead, for the one who reads the failure.
        Picture("not_taken_at_" + std::to_string(x) + "_" + std::to_string(y));
        return false;
    }
    // A key pressed and let go at once: the program keeps the press for the
    // frame that reads it.
    void Key(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        Frames();
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
        WaitForTheProgramToSeeIt();
    }
    // A key held down until `taken` holds (up to `ms`), then let go; whether
    // it was taken.
    bool HoldKey(KeySym key, const std::function<bool()>& taken, int ms = FramesMs(20)) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        Frames();
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XSync(m_display, False);
        const bool seen = WaitFor(taken, ms, 20);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
        WaitForTheProgramToSeeIt();
        return seen || taken();
    }
    // A key held down for `ms` by the test's clock, as a hand presses it
    // (whatever the program draws meanwhile), then let go; then waits for
    // the program to see the release.
    void PressKeyFor(KeySym key, int ms) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        Frames();
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XSync(m_display, False);
        SleepMs(ms);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
        WaitForTheProgramToSeeIt();
    }
    // Keys pressed and let go one after the other, `apartMs` apart, while
    // the program is held (stopped, as a busy machine holds it), then the
    // program let go: every event waits in its queue and reaches it at
    // once, in the order given, each with the server's time it was made.
    void KeysWhileHeld(const std::vector<KeySym>& keys, int apartMs = 0) {
        ASSERT_GT(m_pid, 0);
        Frames();
        ASSERT_EQ(::kill(m_pid, SIGSTOP), 0);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0 && apartMs > 0) {
                XSync(m_display, False);
                SleepMs(apartMs);
            }
            const KeyCode code = XKeysymToKeycode(m_display, keys[i]);
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        }
        XSync(m_display, False);
        // The server has taken the events; a moment more lets it write them
        // to the held program's connection, so that they wait there
        // together. What the program then does is seen in what it shows.
        SleepMs(200);
        ASSERT_EQ(::kill(m_pid, SIGCONT), 0);
        // The program takes them at the pace they were given: as long again
        // as they took to give, before the frames that show the last.
        if (apartMs > 0) SleepMs(apartMs * static_cast<int>(keys.size() - 1));
        WaitForTheProgramToSeeIt();
    }
    // Lower-case letters and digits typed one by one.
    void Type(const std::string& text) {
        for (char c : text) Key(XStringToKeysym(std::string(1, c).c_str()));
    }

    // Asks the program to end; its exit code, -1 when it did not end in
    // `ms` or ended by a signal.
    int Terminate(int ms = FramesMs(40)) {
        if (m_pid <= 0) return -1;
        ::kill(m_pid, SIGTERM);
        return WaitForExit(ms);
    }
    int WaitForExit(int ms = FramesMs(40)) {
        int status = 0;
        if (m_pid <= 0 || !WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, ms)) return -1;
        m_pid = -1;
        ForgetWindow();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether the program has ended, looked at without taking its exit
    // status (WaitForExit still takes it): a wait on what the program logs
    // or shows need not go on once it is gone.
    bool ProgramGone() const {
        siginfo_t info{};
        return m_pid <= 0 || EndedAs(info);
    }
    // Whether the program has ended, and how (`info`), without taking its
    // exit status.
    bool EndedAs(siginfo_t& info) const {
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == m_pid;
    }
    // How the program stands, for the message of a failed wait: gone (with
    // its exit code or the signal that ended it), or still running and how
    // many frames its window showed in the next few seconds (none: it hangs).
    std::string ProgramState() {
        if (m_pid <= 0) return "no program runs";
        std::string output = ReadText(m_dir / "output.txt");
        if (output.size() > 4000) output = "..." + output.substr(output.size() - 4000);
        return ProgramRunState() + "\nthe program's output:\n" + output;
    }
    std::string ProgramRunState() {
        siginfo_t info{};
        if (EndedAs(info))
            return info.si_code == CLD_EXITED ? "the program exited with code " + std::to_string(info.si_status)
                                              : "the program was ended by signal " + std::to_string(info.si_status);
        const long before = Frames();
        WaitFor([&] { return Frames() >= before + 3; }, 3000);
        const long shown = Frames() - before;
        std::string state = "the program runs; its window showed " + std::to_string(shown) + " frames in the next 3 s";
        if (shown == 0) state += "\n" + Threads();
        return state;
    }
    // Where a program that shows no frames stands: each thread's name, state
    // and CPU time, and the stacks of its threads when gdb is at hand.
    std::string Threads() const {
        namespace fs = std::filesystem;
        std::string text;
        std::error_code error;
        const fs::path tasks = fs::path("/proc") / std::to_string(m_pid) / "task";
        for (const auto& task : fs::directory_iterator(tasks, error)) {
            // "tid (name) state ... utime stime": the name may hold spaces.
            const std::string stat = ReadText(task.path() / "stat");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            std::string state, skip;
            long long utime = 0, stime = 0;
            rest >> state;
            for (int i = 0; i < 10; ++i) rest >> skip;
            rest >> utime >> stime;
            std::string wchan = ReadText(task.path() / "wchan");
            text += "thread " + task.path().filename().string() + " " + stat.substr(0, close + 1) + " " + state +
                    " cpu " + std::to_string(utime + stime) + " ticks wait " + (wchan.empty() ? "-" : wchan) + "\n";
        }
        if (std::system("command -v gdb >/dev/null 2>&1") == 0) {
            const std::string command = "gdb -p " + std::to_string(m_pid) +
                                        " -batch -nx -ex 'thread apply all bt 16' 2>/dev/null | grep -E '^(Thread|#)'";
            if (FILE* pipe = ::popen(command.c_str(), "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, pipe) && text.size() < 60000) text += line;
                ::pclose(pipe);
            }
        }
        return text;
    }

    void ForgetWindow() {
        if (m_damage && m_display) XDamageDestroy(m_display, m_damage);
        m_damage = 0;
        m_window = 0;
        m_iFrames = 0;
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    Damage m_damage = 0;
    int m_iDamageEvent = 0;
    long m_iFrames = 0;
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
};

} // namespace VornaTest
