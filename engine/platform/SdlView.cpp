#include "engine/platform/SdlView.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
SurfaceAttributes surfaceAttributes;
}

void SdlView::setSurfaceAttributes(const SurfaceAttributes& attributes) {
    surfaceAttributes = attributes;
}
SurfaceAttributes SdlView::getSurfaceAttributes() { return surfaceAttributes; }

namespace {

// Mesa's software rasteriser (and GL drivers generally) take a fresh block of about 64 KiB for the
// vertices of every draw call and free them all when the frame has been drawn. With glibc's
// defaults those blocks come from the top of the heap, and freeing them leaves more than the
// 128 KiB trim threshold free there, so every frame gives the pages back (brk) and takes them
// again at the next one: hundreds of system calls a frame when a scene draws a few hundred
// pieces. The thresholds are fixed once, before the driver loads: freed space of up to 32 MiB
// stays with the process (a frame of 320 separate draw calls takes about 21 MiB of such
// blocks; batched, well under 1 MiB), the heap grows 1 MiB at a time, and blocks below 4 MiB
// (pictures, the text atlas's pages) come from the heap and are reused rather than mapped and
// unmapped each time. Fixing them also turns off glibc's sliding thresholds, whose state
// depends on what the process happened to free before.
void tuneAllocator() {
#if defined(__GLIBC__)
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 1 << 20);
        return true;
    }();
    (void)tuned;
#endif
}

}  // namespace

bool initSdlVideo(bool headless, std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    tuneAllocator();
    if (headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The renderer draws clips with the GL stencil, so it asks for SDL's OpenGL renderer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    // Loads the GL library for the life of the process: views come and go (one per test), and
    // unloading the GL driver with the last window would make every new view load it again.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        if (error) *error = std::string("cannot load OpenGL: ") + SDL_GetError();
        return false;
    }
    return true;
}

SdlView::SdlView(const std::string& title, const Size& frameSize, unsigned windowFlags,
                 bool headless) {
    if (!initSdlVideo(headless, &error_)) return;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, surfaceAttributes.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, surfaceAttributes.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, surfaceAttributes.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, surfaceAttributes.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, surfaceAttributes.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, surfaceAttributes.stencil);
    const int w = std::max(1, int(frameSize.width)), h = std::max(1, int(frameSize.height));
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_OPENGL | windowFlags);
    if (!window_) {
        error_ = std::string("cannot create the window: ") + SDL_GetError();
        return;
    }
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer_) {
        error_ = std::string("cannot create the renderer: ") + SDL_GetError();
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
}

SdlView::~SdlView() {
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
}

Size SdlView::getFrameSize() const {
    if (renderer_) return renderer_->getFrameSize();
    return Size(0, 0);
}

void SdlView::drawFrame(Scene& scene) {
    if (!renderer_) return;
    Director* director = Director::getInstance();
    renderer_->beginFrame(director->getDesignToFrameTransform(), director->getResolutionScale(),
                          clearColor_);
    VisitPass pass(renderer_.get());
    pass.run(scene);
    renderer_->endFrame();
    present();
}

Image SdlView::readFrame() {
    if (!renderer_) return {};
    return renderer_->readPixels();
}

bool SdlView::saveFrame(const std::string& path) {
    Image frame = readFrame();
    return !frame.empty() && frame.savePng(path);
}

void SdlView::handleWindowEvent(Director& director, const SDL_Event& event) {
    if (!window_ || event.window.windowID != SDL_GetWindowID(window_)) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // The drawable's pixels, which the event's window points do not give on a
            // high-density display.
            director.setFrameSize(getFrameSize());
            break;
        default:
            break;
    }
}

// --- headless ---

std::unique_ptr<HeadlessView> HeadlessView::create(const Size& frameSize) {
    std::unique_ptr<HeadlessView> view(new HeadlessView(frameSize));
    if (!view->isValid()) {
        SDL_Log("headless view: %s", view->getError().c_str());
        return nullptr;
    }
    return view;
}

HeadlessView::HeadlessView(const Size& frameSize)
    : SdlView("Quorb", frameSize, SDL_WINDOW_HIDDEN, true) {}

void HeadlessView::pollEvents(Director& director) {
    // What reaches the queue (a test's SDL_PushEvent, say) is taken as a window's input would be;
    // there is no pointer, so the wheel's place is the event's own.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (_input.handle(director, event, [](int x, int y) { return Vec2(float(x), float(y)); }))
            continue;
        if (event.type == SDL_QUIT) director.end();
        if (event.type == SDL_WINDOWEVENT) handleWindowEvent(director, event);
    }
}

void HeadlessView::drawFrame(Scene& scene) {
    if (!drawOnRead_) {
        SdlView::drawFrame(scene);
        return;
    }
    VisitPass(nullptr).run(scene);
}

Image HeadlessView::readFrame() {
    if (drawOnRead_) {
        if (Scene* scene = Director::getInstance()->getRunningScene()) SdlView::drawFrame(*scene);
    }
    return SdlView::readFrame();
}

void HeadlessView::present() {
    // Offscreen frames are not swapped: the last frame stays in the back buffer for readFrame.
    // NOTE: with no swap nothing else hands the frame's commands to the driver, and Mesa would
    // keep queueing frame after frame (memory, and one long stall at the next read): flush each.
    using FlushFunction = void (*)();
    static const auto glFlushFunction =
        reinterpret_cast<FlushFunction>(SDL_GL_GetProcAddress("glFlush"));
    if (glFlushFunction && SDL_GL_GetCurrentContext()) glFlushFunction();
}

// --- window ---

Size WindowView::fitInto(const Size& asked, const Size& usable, const Size& borders) {
    const float roomW = usable.width - borders.width, roomH = usable.height - borders.height;
    if (asked.width <= 0 || asked.height <= 0 || roomW <= 0 || roomH <= 0) return asked;
    if (asked.width <= roomW && asked.height <= roomH) return asked;
    const float scale = std::min(roomW / asked.width, roomH / asked.height);
    return Size(std::clamp(std::round(asked.width * scale), 1.0f, std::floor(roomW)),
                std::clamp(std::round(asked.height * scale), 1.0f, std::floor(roomH)));
}

std::unique_ptr<WindowView> WindowView::create(const std::string& title, const Size& frameSize,
                                               HighDpi highDpi) {
    // Fitted before the window opens, so that it never shows partly off the screen; fitted again
    // once its borders are known.
    Size size = frameSize;
    SDL_Rect usable;
    if (initSdlVideo(false) && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        size = fitInto(frameSize, Size(float(usable.w), float(usable.h)));
    std::unique_ptr<WindowView> view(new WindowView(title, size, highDpi));
    if (!view->isValid()) {
        SDL_Log("window view: %s", view->getError().c_str());
        return nullptr;
    }
    view->placeInUsableArea();
    return view;
}

WindowView::WindowView(const std::string& title, const Size& frameSize, HighDpi highDpi)
    : SdlView(title, frameSize,
              SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE |
                  (highDpi == HighDpi::On ? SDL_WINDOW_ALLOW_HIGHDPI : 0),
              false) {
    if (!isValid()) return;
    // No smaller than the layouts hold, nor than what was asked.
    SDL_SetWindowMinimumSize(window_, std::min(kMinimumWidth, std::max(1, int(frameSize.width))),
                             std::min(kMinimumHeight, std::max(1, int(frameSize.height))));
    SDL_StopTextInput();
}

void WindowView::placeInUsableArea() {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Size fitted = fitInto(Size(float(w), float(h)), Size(float(usable.w), float(usable.h)),
                                Size(float(left + right), float(top + bottom)));
    if (int(fitted.width) != w || int(fitted.height) != h) {
        w = int(fitted.width);
        h = int(fitted.height);
        SDL_SetWindowSize(window_, w, h);
    }
    const int x = usable.x + left + std::max(0, (usable.w - left - right - w) / 2);
    const int y = usable.y + top + std::max(0, (usable.h - top - bottom - h) / 2);
    SDL_SetWindowPosition(window_, x, y);
}

void WindowView::present() {
    if (capture_) lastFrame_ = SdlView::readFrame();
    SDL_RenderPresent(sdlRenderer_);
    renderer_->framePresented();
}

Image WindowView::readFrame() { return capture_ ? lastFrame_ : SdlView::readFrame(); }

void WindowView::setSoftKeyboardVisible(bool visible) {
    if (visible) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

Vec2 WindowView::toFramePixels(int x, int y) const {
    // Mouse positions are in window points; the frame may have more pixels (high DPI).
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Size frame = getFrameSize();
    const float sx = ww > 0 ? frame.width / float(ww) : 1.0f;
    const float sy = wh > 0 ? frame.height / float(wh) : 1.0f;
    return Vec2(float(x) * sx, float(y) * sy);
}

void WindowView::pollEvents(Director& director) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(director, event);
}

void WindowView::handleEvent(Director& director, const SDL_Event& event) {
    if (_input.handle(director, event, [this](int x, int y) { return toFramePixels(x, y); }))
        return;
    switch (event.type) {
        case SDL_QUIT:
            director.end();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && !touching_) {
                touching_ = true;
                director.handleTouch(TouchPhase::Began, 0,
                                     toFramePixels(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (touching_)
                director.handleTouch(TouchPhase::Moved, 0,
                                     toFramePixels(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && touching_) {
                touching_ = false;
                director.handleTouch(TouchPhase::Ended, 0,
                                     toFramePixels(event.button.x, event.button.y));
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_LEAVE:
                    if (touching_) {
                        touching_ = false;
                        int x = 0, y = 0;
                        SDL_GetMouseState(&x, &y);
                        director.handleTouch(TouchPhase::Cancelled, 0, toFramePixels(x, y));
                    }
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!minimized_) {
                        minimized_ = true;
                        director.notifyAppEvent(AppEvent::DidEnterBackground);
                    }
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (minimized_) {
                        minimized_ = false;
                        director.notifyAppEvent(AppEvent::WillEnterForeground);
                    }
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    director.end();
                    break;
                default:
                    handleWindowEvent(director, event);
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace engine
