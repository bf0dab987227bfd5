/*
 * Reads the machine's display modes and its OpenGL adapter details through SDL, without needing a
 * rendering device. Each query opens a VideoSession, which starts SDL's video subsystem only if it
 * is not already running and stops it again on scope exit, so an SDL the process already uses
 * keeps running. QueryDisplayModes reads display 0's desktop mode and its mode list.
 * QueryAdapterInfo makes a hidden window and a short-lived GL context to read strings and limits.
 * Both reset their outputs first and report failure as false plus an error text.
 */
#include "platform/display/DisplayModes.h"
#include "platform/os/DriverEnvironment.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>

namespace Platform {

namespace {

// Holds SDL's video system for the length of one query. SDL may already be
// running in this process (the battle program); then it is left as it was.
class VideoSession {
public:
    VideoSession() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        m_wasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        if (!m_wasRunning) SetDriverEnvironment();
        // m_ok is true when video was already up or init succeeded; the destructor quits only what
        // this session itself started.
        m_ok = m_wasRunning || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!m_ok) m_error = SDL_GetError();
    }
    ~VideoSession() {
        if (m_ok && !m_wasRunning) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }

private:
    bool m_wasRunning = false;
    bool m_ok = false;
    std::string m_error;
};

DisplayMode FromSdl(const SDL_DisplayMode& m) {
    DisplayMode d;
    // Non-positive SDL values become 0 rather than wrapping: a width of -1 would otherwise cast to
    // 4294967295.
    d.width = m.w > 0 ? static_cast<uint32_t>(m.w) : 0;
    d.height = m.h > 0 ? static_cast<uint32_t>(m.h) : 0;
    d.refreshRate = m.refresh_rate > 0 ? static_cast<uint32_t>(m.refresh_rate) : 0;
    d.format = m.format;
    return d;
}

std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    // glGetString can return null, for instance with no current context; that yields an empty
    // string.
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

} // namespace

bool QueryDisplayModes(DisplayMode& desktop, std::vector<DisplayMode>& modes, std::string& error) {
    modes.clear();
    desktop = DisplayMode{};
    VideoSession video;
    if (!video.Ok()) {
        error = "video system unavailable: " + video.Error();
        return false;
    }
    SDL_DisplayMode m{};
    // Only display 0 is examined, both here and in the mode list below.
    if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDesktopDisplayMode(0, &m) != 0) {
        error = std::string("no desktop display mode: ") + SDL_GetError();
        return false;
    }
    desktop = FromSdl(m);
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        // A mode that fails to read is skipped, so modes may be shorter than count; a negative
        // count leaves it empty.
        if (SDL_GetDisplayMode(0, i, &mode) == 0) modes.push_back(FromSdl(mode));
    }
    return true;
}

bool QueryAdapterInfo(AdapterInfo& info, std::string& error) {
    info = AdapterInfo{};
    VideoSession video;
    if (!video.Ok()) {
        error = "video system unavailable: " + video.Error();
        return false;
    }
    // A core 3.3 context first; some drivers only give a compatibility one.
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Attempt 0 asks for core 3.3, attempt 1 for SDL's default attributes; the loop ends at the
    // first context, and a failed attempt destroys its window.
    for (int attempt = 0; attempt < 2 && !context; ++attempt) {
        SDL_GL_ResetAttributes();
        if (attempt == 0) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        }
        window = SDL_CreateWindow("adapter query", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) continue;
        context = SDL_GL_CreateContext(window);
        if (!context) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
    if (!context) {
        error = std::string("no GL context: ") + SDL_GetError();
        // Resets the attributes so the core-profile request does not carry over to GL windows
        // created later.
        SDL_GL_ResetAttributes();
        return false;
    }

    info.vendor = GlString(GL_VENDOR);
    info.renderer = GlString(GL_RENDERER);
    info.version = GlString(GL_VERSION);
    // The packed version splits into digits: 46 gives major 4, minor 6.
    const int version = epoxy_gl_version(); // e.g. 33 for 3.3
    info.glMajor = version / 10;
    info.glMinor = version % 10;
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    info.maxTextureSize = value;
    value = 0;
    // GL_MAX_SAMPLES is queried only from GL 3.0; below that, or on a negative answer, maxSamples
    // stays 0.
    if (version >= 30) glGetIntegerv(GL_MAX_SAMPLES, &value);
    info.maxSamples = value > 0 ? value : 0;
    if (info.maxSamples > 0 && (version >= 42 || epoxy_has_gl_extension("GL_ARB_internalformat_query"))) {
        GLint n = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &n);
        // The bound of 64 keeps the allocation small even if the driver reports a bad count.
        if (n > 0 && n <= 64) {
            std::vector<GLint> counts(static_cast<size_t>(n));
            glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, n, counts.data());
            info.sampleCounts.assign(counts.begin(), counts.end());
        }
    }
    if (version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat aniso = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        // Answers outside 1 to 1024 fall back to 1; 16.0 gives 16.
        info.maxAnisotropy = aniso >= 1.0f && aniso <= 1024.0f ? static_cast<int>(aniso) : 1;
    }
    while (glGetError() != GL_NO_ERROR) {
    }

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_GL_ResetAttributes();
    return true;
}

} // namespace Platform
