#pragma once
// An X server of a test's own (Xvfb) whose one screen has the size the test
// asks for: a desktop of that size, where the suite's own X server has
// another. It takes a display number no other server uses and tells it on
// a pipe once it accepts connections; the test waits for that, never for a
// guessed time. The server ends with the object. Header only: the tests
// that take OnOwnDesktop link X11.
// Google Test before Xlib, whose macros (None) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace VornaTest {

class OwnXServer {
public:
    // Starts the server with a screen of width x height at 24 bits; Ready()
    // tells whether it came up within `ms` (generous: a busy machine).
    OwnXServer(int width, int height, int ms = 60000) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            // Its messages would only crowd the test's output.
            if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return;
        }
        // The server writes its display number and a line end once ready.
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break; // the server ended
            if (c == '\n') {
                if (!number.empty()) m_display = ":" + number;
                break;
            }
            number += c;
        }
        ::close(fds[0]);
    }
    ~OwnXServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool Ready() const { return !m_display.empty(); }
    // ":N", empty until ready.
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A desktop of the given size for the test's programs and its own X
// connections: an own X server, named in DISPLAY while the object lives
// (the test's programs inherit it); the suite's display comes back after.
class OwnDesktop {
public:
    OwnDesktop(int width, int height) : m_Server(width, height) {
        const char* display = std::getenv("DISPLAY");
        m_bHadDisplay = display != nullptr;
        if (display) m_strDisplay = display;
        if (m_Server.Ready()) ::setenv("DISPLAY", m_Server.Display().c_str(), 1);
    }
    ~OwnDesktop() {
        if (m_bHadDisplay)
            ::setenv("DISPLAY", m_strDisplay.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;

    bool Ready() const { return m_Server.Ready(); }
    // Whether the machine has the server at all.
    static bool Available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

private:
    OwnXServer m_Server;
    bool m_bHadDisplay = false;
    std::string m_strDisplay;
};

// An X test fixture `Base` (with its connection `m_display`, opened in its
// SetUp) whose programs and connection run on an own desktop of Width x
// Height. Skipped where the machine has no Xvfb.
template <class Base, int Width, int Height>
class OnOwnDesktop : public Base {
protected:
    void SetUp() override {
        if (!OwnDesktop::Available()) GTEST_SKIP() << "no Xvfb to make a desktop of " << Width << " x " << Height;
        m_pDesktop = std::make_unique<OwnDesktop>(Width, Height);
        ASSERT_TRUE(m_pDesktop->Ready()) << "the X server of " << Width << " x " << Height << " did not start";
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        ASSERT_EQ(DisplayWidth(this->m_display, DefaultScreen(this->m_display)), Width);
        ASSERT_EQ(DisplayHeight(this->m_display, DefaultScreen(this->m_display)), Height);
    }
    void TearDown() override {
        Base::TearDown();
        m_pDesktop.reset();
    }

private:
    std::unique_ptr<OwnDesktop> m_pDesktop;
};

} // namespace VornaTest
