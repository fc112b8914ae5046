#include "DesktopWindow.h"

#include <SDL.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "AnimationEngine.h"
#include "CGContextCairo.h"
#include "Clock.h"
#include "DisplayCycle.h"
#include "DisplayLoss.h"
#include "HeadlessHost.h"
#include "Keyboard.h"
#include "RunLoop.h"
#include "RunLoopAsio.h"
#include "ScreenDamage.h"
#include "UIApplication.h"
#include "UIResponder.h"
#include "UIScreen.h"
#include "UIWindow.h"

// Last: the window system's headers define short macro names (None, Status, ...).
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// The pipe that interruptWait writes to, made with the first window and kept for the life of
// the process (a signal handler may write to it at any time).
std::atomic<int> g_interruptWrite{-1};
int g_interruptRead = -1;

// Whether the descriptor has something to read (or is closed) now.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && p.revents != 0;
}

// Ends the main run loop's wait when a descriptor it does not own becomes readable; reading
// it is its owner's business.
class ReadWatch {
public:
    // Null when the loop cannot watch the descriptor.
    static std::unique_ptr<ReadWatch> of(int fd) {
        if (fd < 0) return nullptr;
        std::error_code error;
        auto watch = std::unique_ptr<ReadWatch>(new ReadWatch);
        watch->m_descriptor.assign(fd, error);
        if (error) return nullptr;
        return watch;
    }
    ~ReadWatch() {
        std::error_code ignored;
        m_descriptor.cancel(ignored);
        m_descriptor.release();
    }
    int fd() { return m_descriptor.native_handle(); }
    // Asks to be woken at the descriptor's next data (once; again after it came).
    void arm() {
        if (*m_armed) return;
        *m_armed = true;
        // Asio makes a descriptor it waits on non-blocking; its owner's reads and writes keep
        // the mode they chose (a wait reads nothing, so asio does not need it).
        const int flags = ::fcntl(fd(), F_GETFL);
        m_descriptor.async_wait(asio::posix::descriptor_base::wait_read,
                                [armed = m_armed](const std::error_code&) { *armed = false; });
        if (flags >= 0) ::fcntl(fd(), F_SETFL, flags);
    }

private:
    ReadWatch() : m_descriptor(ioContextOf(RunLoop::main())) {}
    asio::posix::stream_descriptor m_descriptor;
    // Shared with the wait's handler, which may run after the watch is gone (cancelled).
    std::shared_ptr<bool> m_armed = std::make_shared<bool>(false);
};

// Empties the interrupt pipe; true when anything was in it.
bool takeInterrupts() {
    if (g_interruptRead < 0) return false;
    bool any = false;
    char buffer[64];
    while (::read(g_interruptRead, buffer, sizeof buffer) > 0) any = true;
    return any;
}

// A box of whole pixels.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    PixelBox intersect(const PixelBox& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(x + width, o.x + o.width),
                  y1 = std::min(y + height, o.y + o.height);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    PixelBox unite(const PixelBox& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        const int x1 = std::max(x + width, o.x + o.width),
                  y1 = std::max(y + height, o.y + o.height);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    PixelBox moved(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
};

// What one window showed in the last frame: its drawing (as Snapshot::renderView draws it)
// and where it lies on the screen.
struct WindowImage {
    UIWindow* window = nullptr;
    CGRect frame;
    CGRect bounds;
    PixelBox place;
    cairo_surface_t* surface = nullptr;
};

}  // namespace

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    // The screen as the last frame showed it, and each window's part in it (back to front),
    // kept for the window's life: a frame allocates no whole-screen image, and one that only
    // noted areas changed (ScreenDamage) draws just those.
    cairo_surface_t* screen = nullptr;
    std::vector<WindowImage> images;
    // When the last frame began (Clock::monotonic); the next frame of an animation is due a
    // frame's time after it.
    double frameStart = -std::numeric_limits<double>::infinity();

    // The box of the screen (pixels) that the changes counted after `since` up to `upTo`
    // may have changed, when every one of them is a drawing whose place is known
    // (ScreenDamage) and the windows are as the last frame drew them; none otherwise.
    std::optional<PixelBox> damagedBox(double scale, uint64_t since, uint64_t upTo) const;
    // Where the window that the held touch began in shows on the screen (points).
    CGPoint touchOrigin;
    // Where the mouse pointer is (screen points), for the wheel.
    CGPoint pointer;
    // Modifier keys held, as their presses and releases came (the window system's own
    // state besides; see wheel).
    bool shiftHeld = false;
    bool ctrlHeld = false;
    // What the last frame drew anew (pixels).
    PixelBox drawnBox;
    // The change count (DisplayCycle) the last frame showed.
    uint64_t drawnChange = std::numeric_limits<uint64_t>::max();
    // The connection to the display (null when the window system is not X11: then a wait
    // lasts at most a frame's time, as it cannot see the window's events come) and the
    // interrupt pipe.
    std::unique_ptr<ReadWatch> display;
    std::unique_ptr<ReadWatch> interrupt;

    ~Impl() {
        // The watches go before the window system's connection does.
        display.reset();
        interrupt.reset();
        for (WindowImage& image : images) cairo_surface_destroy(image.surface);
        if (screen) cairo_surface_destroy(screen);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last subsystem gone: release what SDL set up for all of them (its D-Bus
        // connection among them).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
};

namespace {

// The application's visible windows, back to front (by level, then by order shown).
std::vector<UIWindow*> visibleWindows() {
    std::vector<UIWindow*> shown;
    for (UIWindow* window : UIApplication::sharedApplication()->windows())
        if (!window->isHidden()) shown.push_back(window);
    return shown;
}

// The window a press at a screen point goes to: the front-most visible window that shows
// there, else the main window.
UIWindow* windowAt(CGPoint point) {
    const auto shown = visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (CGRectContainsPoint((*it)->frame(), point)) return *it;
    return HeadlessHost::mainWindow();
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const std::string& title, double scale,
                                                   std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::unique_ptr<DesktopWindow>();
    };
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return fail("no display");
    if (!(scale > 0)) return fail("bad scale");
    // Plain software drawing end to end: no GL driver behind the window's surface, which
    // would bring its own threads and needs nothing this host draws.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("window system: ") + SDL_GetError());
    // From here on a display that goes away ends the program through DisplayLoss.
    DisplayLoss::watch();
    std::unique_ptr<DesktopWindow> host(new DesktopWindow(scale));
    host->m_impl = std::make_unique<Impl>();
    Impl& impl = *host->m_impl;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    impl.width = int(std::lround(screen.size.width * scale));
    impl.height = int(std::lround(screen.size.height * scale));
    impl.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   impl.width, impl.height, 0);
    if (!impl.window) return fail(std::string("window: ") + SDL_GetError());
    // Software rendering: works on every X server, Xvfb included.
    impl.renderer = SDL_CreateRenderer(impl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl.renderer) return fail(std::string("renderer: ") + SDL_GetError());
    // Cairo's ARGB32 is SDL's ARGB8888 in native byte order; the screen is opaque, so the
    // texture takes it as RGB888 (the same bytes, alpha unused): it is copied onto the
    // window as it is, not blended.
    impl.texture = SDL_CreateTexture(impl.renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, impl.width, impl.height);
    if (!impl.texture) return fail(std::string("texture: ") + SDL_GetError());
    SDL_SetTextureBlendMode(impl.texture, SDL_BLENDMODE_NONE);
    impl.screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl.width, impl.height);
    if (cairo_surface_status(impl.screen) != CAIRO_STATUS_SUCCESS)
        return fail("screen image: out of memory");
    SDL_StartTextInput();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(impl.window, &info) && info.subsystem == SDL_SYSWM_X11)
        impl.display = ReadWatch::of(XConnectionNumber(info.info.x11.display));
    if (g_interruptRead < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            g_interruptRead = ends[0];
            g_interruptWrite.store(ends[1]);
        }
    }
    impl.interrupt = ReadWatch::of(g_interruptRead);
    host->redraw();
    return host;
}

DesktopWindow::DesktopWindow(double scale) : m_scale(scale) {}

DesktopWindow::KeyboardHandler DesktopWindow::simulatedKeyboard() {
    return {[](const std::string& utf8) { Keyboard::type(utf8); },
            [](Key key) {
                if (key == Key::Backspace) Keyboard::deleteBackward();
                if (key == Key::Return) Keyboard::pressReturn();
                if (key == Key::Tab) HeadlessHost::pressTab();
            },
            [](const std::string& utf8) { Keyboard::paste(utf8); }};
}

DesktopWindow::~DesktopWindow() {
    if (m_mouseDown) HeadlessHost::touchCancel();
}

int DesktopWindow::pixelWidth() const {
    return m_impl->width;
}
int DesktopWindow::pixelHeight() const {
    return m_impl->height;
}

CGRect DesktopWindow::lastFrameBox() const {
    const PixelBox& box = m_impl->drawnBox;
    return CGRectMake(box.x, box.y, box.width, box.height);
}

bool DesktopWindow::pump() {
    const bool input = handleEvents();
    RunLoop::main().runPending();
    if (input || needsFrame()) redraw();
    return m_open;
}

bool DesktopWindow::needsFrame() const {
    return DisplayCycle::changeCount() != m_impl->drawnChange ||
           AnimationEngine::showingCount() > 0;
}

double DesktopWindow::longestWaitNow() {
    return dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder()) ? kTextInputWait
                                                                           : kLongestWait;
}

void DesktopWindow::waitForWork(double maxSeconds) {
    Impl& impl = *m_impl;
    maxSeconds = std::min(maxSeconds, longestWaitNow());
    // Animations that cannot be seen draw nothing: the engine's own timer wakes the wait for
    // their starts (the end of a delay) and ends.
    if (AnimationEngine::showingCount() > 0) {
        // The next frame is due a frame's time after the last one began (not ended), so that
        // animations run at the full rate whenever a frame takes less than that.
        const double due = impl.frameStart + kFrameSeconds - Clock::monotonic();
        maxSeconds = std::min(maxSeconds, std::clamp(due, 0.0, kFrameSeconds));
    } else if (needsFrame()) {
        return;
    }
    // Events the window system already handed over (read while drawing, say) wait in the
    // queue with nothing more to read on the connection.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    if (takeInterrupts()) return;
    if (impl.display) {
        if (readable(impl.display->fd())) return;
        impl.display->arm();
    } else {
        maxSeconds = std::min(maxSeconds, kFrameSeconds);
    }
    if (impl.interrupt) impl.interrupt->arm();
    waitForLoopWork(RunLoop::main(), maxSeconds);
    takeInterrupts();
}

void DesktopWindow::interruptWait() {
    const int fd = g_interruptWrite.load();
    if (fd < 0) return;
    const char byte = 1;
    // A full pipe already holds an interrupt.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

void DesktopWindow::run() {
    while (pump()) waitForWork();
}

bool DesktopWindow::handleEvents() {
    // Window pixels to points of the window the touch is in (it is shown at its frame).
    auto toWindow = [this](int x, int y) {
        return CGPoint{x / m_scale - m_impl->touchOrigin.x, y / m_scale - m_impl->touchOrigin.y};
    };
    auto cancelTouch = [this] {
        if (!m_mouseDown) return;
        m_mouseDown = false;
        HeadlessHost::touchCancel();
    };
    // Only events that can change what the screen shows call for a frame: the pointer
    // moving with no button held moves nothing (a held touch's moves change the screen
    // through what they do, which the change count sees, and count here as well).
    bool acted = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Once closed, the window's input no longer reaches the application.
        if (!m_open) continue;
        switch (e.type) {
            case SDL_QUIT:
                m_open = false;
                cancelTouch();
                acted = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        acted = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                acted = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    // A press while one seems held: the window never saw that release.
                    cancelTouch();
                    UIWindow* window = windowAt({e.button.x / m_scale, e.button.y / m_scale});
                    m_impl->touchOrigin = window ? window->frame().origin : CGPoint{};
                    m_mouseDown = true;
                    HeadlessHost::touchDown(toWindow(e.button.x, e.button.y), 0, window);
                    acted = true;
                }
                break;
            case SDL_MOUSEMOTION:
                m_impl->pointer = {e.motion.x / m_scale, e.motion.y / m_scale};
                if (m_mouseDown) {
                    HeadlessHost::touchMove(toWindow(e.motion.x, e.motion.y));
                    acted = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                    m_mouseDown = false;
                    // Where the button came up (the window system reports the motion
                    // before, so this mostly repeats the last point: the touch's speed is
                    // measured over its recent moves, which a repeat does not undo).
                    HeadlessHost::touchMove(toWindow(e.button.x, e.button.y));
                    HeadlessHost::touchUp();
                    acted = true;
                }
                break;
            case SDL_MOUSEWHEEL:
                // Not while the button holds a touch, nor the wheel a touch screen makes up.
                if (m_mouseDown || e.wheel.which == SDL_TOUCH_MOUSEID) break;
                wheel(e);
                acted = true;
                break;
            case SDL_TEXTINPUT:
                if (m_keyboard.text) m_keyboard.text(e.text.text);
                acted = true;
                break;
            case SDL_KEYUP:
                noteModifier(e.key.keysym.sym, false);
                break;
            case SDL_KEYDOWN: {
                acted = true;
                noteModifier(e.key.keysym.sym, true);
                const Uint16 mod = e.key.keysym.mod;
                const bool pasteKey = (e.key.keysym.sym == SDLK_v && (mod & KMOD_CTRL) != 0) ||
                                      (e.key.keysym.sym == SDLK_INSERT && (mod & KMOD_SHIFT) != 0);
                if (pasteKey) {
                    if (!m_keyboard.paste || !SDL_HasClipboardText()) break;
                    char* clipboard = SDL_GetClipboardText();
                    const std::string text = clipboard ? clipboard : "";
                    SDL_free(clipboard);
                    m_keyboard.paste(text);
                    break;
                }
                if (!m_keyboard.key) break;
                if (e.key.keysym.sym == SDLK_BACKSPACE) m_keyboard.key(Key::Backspace);
                // The keypad's Enter is a return key too.
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    m_keyboard.key(Key::Return);
                if (e.key.keysym.sym == SDLK_ESCAPE) m_keyboard.key(Key::Escape);
                if (e.key.keysym.sym == SDLK_TAB) m_keyboard.key(Key::Tab);
                break;
            }
            default:
                break;
        }
    }
    return acted;
}

void DesktopWindow::noteModifier(int32_t key, bool down) {
    if (key == SDLK_LSHIFT || key == SDLK_RSHIFT) m_impl->shiftHeld = down;
    if (key == SDLK_LCTRL || key == SDLK_RCTRL) m_impl->ctrlHeld = down;
}

void DesktopWindow::wheel(const SDL_Event& e) {
    // Notches as the window system counts them: up (away from the person) and right
    // positive; precise wheels give fractions.
#if SDL_VERSION_ATLEAST(2, 0, 18)
    double up = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
    double right = e.wheel.preciseX != 0 ? e.wheel.preciseX : e.wheel.x;
#else
    double up = e.wheel.y;
    double right = e.wheel.x;
#endif
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        up = -up;
        right = -right;
    }
    if (up == 0 && right == 0) return;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    const CGPoint pointer{e.wheel.mouseX / m_scale, e.wheel.mouseY / m_scale};
    m_impl->pointer = pointer;
#else
    const CGPoint pointer = m_impl->pointer;
#endif
    const SDL_Keymod mod = SDL_GetModState();
    const bool ctrl = m_impl->ctrlHeld || (mod & KMOD_CTRL) != 0;
    const bool shift = m_impl->shiftHeld || (mod & KMOD_SHIFT) != 0;
    // With Ctrl: a zoom about the pointer anywhere. A zoomable picture under it zooms
    // itself (HeadlessHost::zoomWheel), within its zoom limits; elsewhere two fingers pinch
    // there (a map's zoom, say).
    if (ctrl) {
        if (up == 0) return;
        if (UIWindow* window = windowAt(pointer)) {
            const CGPoint origin = window->frame().origin;
            if (HeadlessHost::zoomWheel({pointer.x - origin.x, pointer.y - origin.y}, up, window))
                return;
        }
        pinchAt(pointer, up);
        return;
    }
    // Otherwise the content under the pointer moves towards its end as the wheel turns
    // down; Shift turns the wheel's turn across.
    double dx = right;
    double dy = -up;
    if (shift && dx == 0) std::swap(dx, dy);
    UIWindow* window = windowAt(pointer);
    if (!window) return;
    const CGPoint origin = window->frame().origin;
    HeadlessHost::wheel({pointer.x - origin.x, pointer.y - origin.y}, dx, dy, window);
}

void DesktopWindow::pinchAt(CGPoint screenPoint, double notches) {
    UIWindow* window = windowAt(screenPoint);
    if (!window) return;
    const CGPoint origin = window->frame().origin;
    const CGPoint at{screenPoint.x - origin.x, screenPoint.y - origin.y};
    // Two fingers 40 points apart that spread by a quarter per notch up, or close by a
    // fifth per notch down.
    const double factor = std::pow(1.25, notches);
    constexpr double kHalf = 20;
    constexpr int kSteps = 4;
    // Fingers 1 and 2: finger 0 is the mouse button's.
    HeadlessHost::inject({{1, UITouchPhase::Began, {at.x - kHalf, at.y}},
                          {2, UITouchPhase::Began, {at.x + kHalf, at.y}}},
                         window);
    for (int i = 1; i <= kSteps; ++i) {
        const double half = kHalf * (1 + (factor - 1) * i / kSteps);
        HeadlessHost::inject({{1, UITouchPhase::Moved, {at.x - half, at.y}},
                              {2, UITouchPhase::Moved, {at.x + half, at.y}}},
                             window);
    }
    HeadlessHost::inject({{1, UITouchPhase::Ended, {}}, {2, UITouchPhase::Ended, {}}}, window);
}

void DesktopWindow::injectWheel(CGPoint screenPoint, double notches, Modifier modifier) {
    const int x = int(std::lround(screenPoint.x * m_scale));
    const int y = int(std::lround(screenPoint.y * m_scale));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    // The modifier key is pressed before the turn and let go after it, as a person does.
    const SDL_Keycode key = modifier == Modifier::Shift  ? SDLK_LSHIFT
                            : modifier == Modifier::Ctrl ? SDLK_LCTRL
                                                         : SDLK_UNKNOWN;
    SDL_Event press{};
    press.key.keysym.sym = key;
    if (key != SDLK_UNKNOWN) {
        press.type = SDL_KEYDOWN;
        press.key.state = SDL_PRESSED;
        SDL_PushEvent(&press);
    }
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = int(notches);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    e.wheel.preciseY = float(notches);
#endif
#if SDL_VERSION_ATLEAST(2, 26, 0)
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
#endif
    SDL_PushEvent(&e);
    if (key != SDLK_UNKNOWN) {
        press.type = SDL_KEYUP;
        press.key.state = SDL_RELEASED;
        SDL_PushEvent(&press);
    }
}

namespace {

// Draws a window's tree into its image as Snapshot::renderView would draw it into a new
// bitmap; only inside `clip` (pixels of the image) when given, the rest left as it was.
void renderWindow(UIWindow& window, const WindowImage& image, double scale, const PixelBox* clip) {
    window.layoutIfNeeded();
    cairo_t* cr = cairo_create(image.surface);
    if (clip) {
        cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
        cairo_clip(cr);
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_scale(cr, scale, scale);
    {
        auto context = contextForCairo(cr, image.bounds.size, scale);
        context->translateCTM(-image.bounds.origin.x, -image.bounds.origin.y);
        window.layer()->renderInContext(*context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(image.surface);
}

// The pixel size of a window's image at the scale (as CGContext::createBitmap sizes it).
int pixelsFor(double points, double scale) {
    return int(std::ceil(points * scale - 1e-6));
}

}  // namespace

std::optional<PixelBox> DesktopWindow::Impl::damagedBox(double scale, uint64_t since,
                                                        uint64_t upTo) const {
    // Only a screen that stands still: no animation moves anything meanwhile.
    if (AnimationEngine::runningCount() > 0) return std::nullopt;
    std::vector<std::shared_ptr<CALayer>> layers;
    if (!ScreenDamage::notedBetween(since, upTo, &layers) || layers.empty()) return std::nullopt;
    // The windows are those of the last frame, where they were (any change there is counted
    // and not noted; this only guards the images against a window that went untold).
    const auto shown = visibleWindows();
    if (shown.size() != images.size()) return std::nullopt;
    for (size_t i = 0; i < shown.size(); ++i) {
        const WindowImage& image = images[i];
        if (shown[i] != image.window || shown[i]->frame() != image.frame ||
            shown[i]->layer()->bounds() != image.bounds)
            return std::nullopt;
    }
    PixelBox damage;
    for (const auto& layer : layers) {
        UIWindow* window = nullptr;
        CGRect box;
        if (!ScreenDamage::boxInWindow(*layer, scale, &window, &box)) return std::nullopt;
        const auto image = std::find_if(images.begin(), images.end(),
                                        [&](const WindowImage& i) { return i.window == window; });
        if (image == images.end()) return std::nullopt;
        // Whole pixels, with one to spare for rounding.
        constexpr double kFar = 1 << 20;
        const double x0 = std::floor(box.origin.x) - 1, y0 = std::floor(box.origin.y) - 1;
        const double x1 = std::ceil(box.origin.x + box.size.width) + 1;
        const double y1 = std::ceil(box.origin.y + box.size.height) + 1;
        if (!(x0 > -kFar && y0 > -kFar && x1 < kFar && y1 < kFar)) return std::nullopt;
        const PixelBox inImage{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
        damage = damage.unite(inImage.intersect({0, 0, image->place.width, image->place.height})
                                  .moved(image->place.x, image->place.y));
    }
    return damage.intersect({0, 0, width, height});
}

void DesktopWindow::redraw() {
    Impl& impl = *m_impl;
    impl.frameStart = Clock::monotonic();
    const uint64_t drawn = impl.drawnChange;
    const uint64_t before = DisplayCycle::changeCount();
    // What is marked is laid out and redrawn first: what that changes is in this frame.
    DisplayCycle::run();
    impl.drawnChange = DisplayCycle::changeCount();
    // When the only changes since the last frame are drawings whose place is known, only
    // their box is drawn anew; anything else draws the whole screen.
    std::optional<PixelBox> damage;
    if (impl.drawnChange == before && drawn < before)
        damage = impl.damagedBox(m_scale, drawn, before);
    ScreenDamage::forget(impl.drawnChange);

    // Every visible window (the keyboard's among them) is drawn at its frame, back to
    // front, onto the screen image: each into its own image first, as a snapshot of it.
    if (!damage) {
        std::vector<WindowImage> images;
        for (UIWindow* window : visibleWindows()) {
            WindowImage image;
            image.window = window;
            image.frame = window->frame();
            image.bounds = window->layer()->bounds();
            if (CGRectIsEmpty(image.bounds)) continue;
            image.place = {int(std::lround(image.frame.origin.x * m_scale)),
                           int(std::lround(image.frame.origin.y * m_scale)),
                           pixelsFor(image.bounds.size.width, m_scale),
                           pixelsFor(image.bounds.size.height, m_scale)};
            if (image.place.empty()) continue;
            // The window's image of the last frame, when it has the size.
            for (WindowImage& old : impl.images) {
                if (old.window != window || !old.surface ||
                    cairo_image_surface_get_width(old.surface) != image.place.width ||
                    cairo_image_surface_get_height(old.surface) != image.place.height)
                    continue;
                image.surface = old.surface;
                old.surface = nullptr;
            }
            if (!image.surface) {
                image.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.place.width,
                                                           image.place.height);
                if (cairo_surface_status(image.surface) != CAIRO_STATUS_SUCCESS) {
                    cairo_surface_destroy(image.surface);
                    continue;
                }
            }
            renderWindow(*window, image, m_scale, nullptr);
            images.push_back(image);
        }
        for (WindowImage& old : impl.images)
            if (old.surface) cairo_surface_destroy(old.surface);
        impl.images = std::move(images);
    } else {
        for (const WindowImage& image : impl.images) {
            const PixelBox part = damage->moved(-image.place.x, -image.place.y)
                                      .intersect({0, 0, image.place.width, image.place.height});
            if (!part.empty()) renderWindow(*image.window, image, m_scale, &part);
        }
    }
    const PixelBox box = damage ? *damage : PixelBox{0, 0, impl.width, impl.height};
    impl.drawnBox = box;
    if (!box.empty()) {
        cairo_t* cr = cairo_create(impl.screen);
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        for (const WindowImage& image : impl.images) {
            cairo_set_source_surface(cr, image.surface, image.place.x, image.place.y);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(impl.screen);
        const int stride = cairo_image_surface_get_stride(impl.screen);
        const SDL_Rect rect{box.x, box.y, box.width, box.height};
        SDL_UpdateTexture(
            impl.texture, &rect,
            cairo_image_surface_get_data(impl.screen) + size_t(box.y) * stride + size_t(box.x) * 4,
            stride);
    }
    SDL_RenderCopy(impl.renderer, impl.texture, nullptr, nullptr);
    SDL_RenderPresent(impl.renderer);
    ++m_frames;
}

namespace {

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

}  // namespace

void DesktopWindow::injectClick(CGPoint p) {
    const int x = int(std::lround(p.x * m_scale)), y = int(std::lround(p.y * m_scale));
    pushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    pushMouse(SDL_MOUSEBUTTONUP, x, y);
}

void DesktopWindow::injectDrag(CGPoint from, CGPoint to, int steps) {
    steps = std::max(1, steps);
    pushMouse(SDL_MOUSEBUTTONDOWN, int(std::lround(from.x * m_scale)),
              int(std::lround(from.y * m_scale)));
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        pushMouse(SDL_MOUSEMOTION, int(std::lround((from.x + (to.x - from.x) * t) * m_scale)),
                  int(std::lround((from.y + (to.y - from.y) * t) * m_scale)));
    }
    pushMouse(SDL_MOUSEBUTTONUP, int(std::lround(to.x * m_scale)),
              int(std::lround(to.y * m_scale)));
}

bool DesktopWindow::screenshot(const std::string& path) const {
    const Impl& impl = *m_impl;
    std::vector<uint8_t> pixels(size_t(impl.width) * size_t(impl.height) * 4);
    if (SDL_RenderReadPixels(impl.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             impl.width * 4) != 0)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels.data(), CAIRO_FORMAT_RGB24, impl.width, impl.height, impl.width * 4);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

void DesktopWindow::injectText(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    size_t n = std::min(utf8.size(), sizeof(e.text.text) - 1);
    // Cut before a character that does not fit whole, never inside it.
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    std::copy_n(utf8.data(), n, e.text.text);
    SDL_PushEvent(&e);
}

void DesktopWindow::injectKey(Key key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key == Key::Backspace ? SDLK_BACKSPACE
                       : key == Key::Return  ? SDLK_RETURN
                       : key == Key::Tab     ? SDLK_TAB
                                             : SDLK_ESCAPE;
    SDL_PushEvent(&e);
}

void DesktopWindow::injectPaste(const std::string& utf8) {
    SDL_SetClipboardText(utf8.c_str());
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_v;
    e.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&e);
}
