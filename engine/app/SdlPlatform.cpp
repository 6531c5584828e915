/*
 * Opens an SDL window with an OpenGL context and a renderer, turns SDL's events into pointer, key,
 * text and focus calls, and draws the world into the window. create() builds everything in order
 * (video, window, context, renderer) and gives up at the first step that fails, leaving Impl's
 * destructor to undo what was made. After that, pumpEvents() feeds the input and render() draws
 * and swaps. Both refresh the window and drawable sizes held in Impl, which pointer conversion and
 * screenSize() rely on. registerSdlWindow() hands the app a function that makes such a window from
 * its options.
 */
#include "engine/app/SdlPlatform.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include <SDL.h>

#include "engine/app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/StartClock.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/Context.h"

namespace engine::app {

using render::Renderer;
using render::RendererSettings;
namespace gl = render::gl;

struct SdlPlatform::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool videoStarted = false;
    std::unique_ptr<Renderer> renderer;
    // Zero point of clockSeconds(); a steady clock, so changes to the system time do not move it.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    Vec2 drawable{0.f};
    Vec2 windowSize{0.f};
    bool fingerDown = false;
    SDL_FingerID primaryFinger = 0;
    // Kept as a member so that stats() has something lasting to return a reference to when there
    // is no renderer.
    render::RenderStats noStats;

    // Also runs after a create() that stopped halfway, so each step checks that its part exists.
    // The order is the reverse of making: renderer, context, window, video. The renderer is reset
    // by hand because members are otherwise destroyed only after this body, when the context would
    // be gone.
    ~Impl() {
        if (gl && window) SDL_GL_MakeCurrent(window, gl);
        renderer.reset();  // its GL objects go while the context still exists
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window's size is in points and the drawable's in pixels; on a high-DPI screen they
    // differ, so both are read together to keep their ratio right.
    void updateSizes() {
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        windowSize = Vec2(float(w), float(h));
        drawable = Vec2(float(dw), float(dh));
    }

    // Window points from the top left to drawable pixels from the bottom left (pixel centres).
    Vec2 fromWindow(int x, int y) const {
        // Before the sizes are known, or with a window of no size, the scale is 1 instead of a
        // division by zero.
        Vec2 scale(windowSize.x > 0.f ? drawable.x / windowSize.x : 1.f,
                   windowSize.y > 0.f ? drawable.y / windowSize.y : 1.f);
        // For a 540x960 window with a 1080x1920 drawable the scale is 2: the top left point (0, 0)
        // becomes (1, 1919), and (0, 959) on the bottom row becomes (1, 1).
        return Vec2((float(x) + 0.5f) * scale.x, (windowSize.y - float(y) - 0.5f) * scale.y);
    }
    // Touch positions come as 0..1 across the window, from the top left.
    Vec2 fromTouch(float x, float y) const { return Vec2(x * drawable.x, (1.f - y) * drawable.y); }
};

SdlPlatform::SdlPlatform() : impl_(std::make_unique<Impl>()) {}
SdlPlatform::~SdlPlatform() = default;

std::unique_ptr<SdlPlatform> SdlPlatform::create(const WindowConfig& config, std::string& error) {
    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    Impl& m = *p->impl_;
    // Touches arrive as touches; SDL's copies of them as mouse events would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Video that was already running is left running at the end: videoStarted is set only when it
    // was started here.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL cannot start its video: ") + SDL_GetError();
            return nullptr;
        }
        m.videoStarted = true;
    }
    // With no display SDL falls back to drawing off screen; that is no window for a player, so it
    // counts as no display unless asked for by name (SDL_VIDEODRIVER=offscreen).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    // A substring search, because SDL_VIDEODRIVER may hold a list: "x11,offscreen" also counts as
    // asking for offscreen.
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(wanted && std::strstr(wanted, driver))) {
        error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    // The version is one number, ten times the major plus the minor, so 33 splits into 3 and 3.
    // SDL applies these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl::kNeededVersion / 10);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kNeededVersion % 10);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gl::kEmbeddedProfile ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own buffers
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

    // Each side falls back by itself: 800x0 opens as 800x960.
    const int w = config.width > 0 ? config.width : 540;
    const int h = config.height > 0 ? config.height : 960;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    m.window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!m.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    m.gl = SDL_GL_CreateContext(m.window);
    if (!m.gl) {
        error = std::string("cannot make an OpenGL context of version ") +
                std::to_string(gl::kNeededVersion / 10) + "." + std::to_string(gl::kNeededVersion % 10) +
                ": " + SDL_GetError();
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(m.window, m.gl) != 0) {
        error = std::string("cannot use the OpenGL context: ") + SDL_GetError();
        return nullptr;
    }
    if (gl::version() < gl::kNeededVersion) {
        error = "OpenGL " + std::to_string(gl::kNeededVersion / 10) + "." +
                std::to_string(gl::kNeededVersion % 10) + " is needed, the driver offers " +
                std::to_string(gl::version() / 10) + "." + std::to_string(gl::version() % 10);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);  // a driver without vsync still draws
    // Shown at once in the application's colour, rather than whatever its memory held, while the
    // shaders compile and the scene loads: the player sees the game start as soon as it can.
    gl::clearWindow(config.launchColour);
    SDL_GL_SwapWindow(m.window);
    if (!config.hidden) log::info("window shown {:.1f} ms after start", msSinceProcessStart());
    RendererSettings rs;
    rs.msaaSamples = config.msaaSamples;
    rs.programCache = config.programCache;
    std::string why;
    m.renderer = Renderer::create(why, rs);
    if (!m.renderer) {
        error = "the renderer cannot start: " + why;
        return nullptr;
    }
    // Measured here so that screenSize() has an answer before the first pumpEvents().
    m.updateSizes();
    const char* version = gl::versionName();
    const char* device = gl::deviceName();
    log::info("window {}x{} (drawable {}x{}) on {}, OpenGL {} on {}, {}x multisampling", w, h,
              int(m.drawable.x), int(m.drawable.y), driver ? driver : "?", version ? version : "?",
              device ? device : "?", m.renderer->msaaSamples());
    return p;
}

bool SdlPlatform::pumpEvents(input::Input& in, World& world) {
    Impl& m = *impl_;
    bool keepGoing = true;
    // Sizes come first, since the pointer events below are converted with them; a size change in
    // the queue refreshes them again for the events after it.
    m.updateSizes();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop goes on, so events queued behind the quit are still delivered before
                // false is returned.
                keepGoing = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world.setApplicationFocus(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world.setApplicationFocus(false);
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) m.updateSizes();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    in.pointerPress(m.fromWindow(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    in.pointerRelease(m.fromWindow(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) in.pointerMove(m.fromWindow(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
                // The first finger down is the pointer until it lifts; others are ignored.
                if (!m.fingerDown) {
                    m.fingerDown = true;
                    m.primaryFinger = e.tfinger.fingerId;
                    in.pointerPress(m.fromTouch(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_FINGERMOTION:
                if (m.fingerDown && e.tfinger.fingerId == m.primaryFinger)
                    in.pointerMove(m.fromTouch(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                // Only the finger that pressed can release. If A goes down, then B, lifting B does
                // nothing; once A lifts, B's movements stay ignored, and the next finger to go
                // down becomes the pointer.
                if (m.fingerDown && e.tfinger.fingerId == m.primaryFinger) {
                    m.fingerDown = false;
                    in.pointerRelease(m.fromTouch(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key counts as one press; the system's repeats are dropped.
                if (e.key.repeat) break;
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                // SDL gives an empty name to keys it has no name for, and input knows keys by
                // name, so those are skipped.
                if (!name || !*name) break;
                if (e.type == SDL_KEYDOWN)
                    in.keyPress(name);
                else
                    in.keyRelease(name);
                break;
            }
            case SDL_TEXTINPUT:
                in.typeText(e.text.text);
                break;
            default:
                break;
        }
    }
    in.setScreenSize(m.drawable);
    return keepGoing;
}

void SdlPlatform::render(World& world) {
    Impl& m = *impl_;
    SDL_GL_MakeCurrent(m.window, m.gl);
    m.updateSizes();
    m.renderer->render(world, m.drawable, clockSeconds());
    SDL_GL_SwapWindow(m.window);
}

Vec2 SdlPlatform::screenSize() const {
    return impl_->drawable;
}

// The context must be current for reading pixels back. Whichever step fails, reading or writing,
// fills `error`, and a failed read writes no file.
bool SdlPlatform::screenshot(const std::filesystem::path& file, std::string& error) {
    SDL_GL_MakeCurrent(impl_->window, impl_->gl);
    render::Image img;
    if (!impl_->renderer->readPixels(img, error)) return false;
    return render::writePng(file, img, error);
}

bool SdlPlatform::setClipboardText(const std::string& text, std::string& error) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
}

std::string SdlPlatform::clipboardText() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocates the text for the caller, so it is copied first and then released with SDL's
    // own free.
    SDL_free(text);
    return out;
}

double SdlPlatform::clockSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - impl_->start).count();
}

const render::RenderStats& SdlPlatform::stats() const {
    return impl_->renderer ? impl_->renderer->stats() : impl_->noStats;
}

void SdlPlatform::finish() {
    // The wait concerns the current context, so this window's is made current first.
    SDL_GL_MakeCurrent(impl_->window, impl_->gl);
    gl::finish();
}

namespace {
// Settings not copied here, such as vsync and multisampling, keep WindowConfig's defaults. Without
// a data directory programCache stays empty, and no shader programs are kept between launches.
std::unique_ptr<Platform> makeWindow(const Options& options, std::string& error) {
    WindowConfig config;
    config.width = options.width;
    config.height = options.height;
    config.title = options.identity.title;
    config.launchColour = options.identity.launchColour;
    if (!options.dataDir.empty()) config.programCache = options.dataDir / "programs";
    return SdlPlatform::create(config, error);
}
}  // namespace

void registerSdlWindow() {
    // Only the function is handed over; no window opens until it is called.
    registerWindowPlatform(&makeWindow);
}

}  // namespace engine::app
