#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/View.h"
#include "engine/platform/SdlInput.h"
#include "engine/render/Image.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

class Renderer;

// Bits of the drawing surface's colour, depth and stencil buffers. The renderer needs the
// stencil for clipping nodes.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// What the window and the headless views share: an SDL window with an OpenGL context (8-bit
// RGBA, 24-bit depth, 8-bit stencil), SDL's accelerated renderer on it, and the engine's Renderer
// that draws the running scene into it.
class SdlView : public View {
public:
    ~SdlView() override;

    Size getFrameSize() const override;
    void drawFrame(Scene& scene) override;

    Renderer* getRenderer() const { return renderer_.get(); }
    SDL_Window* getWindow() const { return window_; }
    // False when no window or renderer could be made (the reason is in getError()).
    bool isValid() const { return renderer_ != nullptr; }
    const std::string& getError() const { return error_; }

    // The colour the frame is cleared to before the scene is drawn.
    void setClearColor(const Color4B& color) { clearColor_ = color; }

    // The attributes of the surfaces of views made from now on (the app's choice at launch).
    static void setSurfaceAttributes(const SurfaceAttributes& attributes);
    static SurfaceAttributes getSurfaceAttributes();

    // The last drawn frame, read back from the GPU, and saved as a PNG.
    virtual Image readFrame();
    bool saveFrame(const std::string& path);

protected:
    // The window's size or display changed: the director takes the frame's new size in pixels.
    void handleWindowEvent(Director& director, const SDL_Event& event);

    // Title, frame size in pixels, SDL window flags beyond SDL_WINDOW_OPENGL.
    SdlView(const std::string& title, const Size& frameSize, unsigned windowFlags, bool headless);
    // Shows the frame (a window presents; offscreen frames stay to be read back).
    virtual void present() = 0;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    // Keys, typing, the wheel (SdlInput.h).
    SdlInput _input;
    std::unique_ptr<Renderer> renderer_;
    std::string error_;
    Color4B clearColor_{0, 0, 0, 255};
};

// The frame drawn with no window on screen: SDL's offscreen video driver with EGL on Mesa (or the
// GPU's driver), the same renderer as the window. No person gives it input, but what SDL's event
// queue holds (a test's SDL_PushEvent) is taken as the window takes it. Its window's size events
// (SDL_SetWindowSize) reach the Director as a real window's do, but the offscreen surface keeps
// the size it was made with: after a resize the frame size, the layout and the input follow,
// while frames read back show only the first size's pixels.
class HeadlessView : public SdlView {
public:
    // Null when the offscreen context cannot be made.
    static std::unique_ptr<HeadlessView> create(const Size& frameSize);

    void pollEvents(Director& director) override;

    // Drawing on read: frames are visited as they come (as with no view) but drawn only when one
    // is read, from the running scene as it stands then. For runs that step through animations and
    // read a frame now and then (tests, screenshots), where the software renderer would spend most
    // of its time on frames nobody reads. What a read gives is the same either way, provided
    // nothing changes between the last frame and the read.
    void setDrawOnRead(bool drawOnRead) { drawOnRead_ = drawOnRead; }
    void drawFrame(Scene& scene) override;
    Image readFrame() override;

protected:
    explicit HeadlessView(const Size& frameSize);
    void present() override;

private:
    bool drawOnRead_ = false;
};

// A desktop window. The mouse is one touch (id 0; leaving the window cancels it); keys, typing,
// the middle button and the wheel as SdlInput.h says; minimising and restoring report background
// and foreground; closing ends the loop. The person may resize it: the frame follows
// (Director::setFrameSize), down to kMinimumWidth x kMinimumHeight points.
class WindowView : public SdlView {
public:
    enum class HighDpi { Off, On };
    // The smallest window, in screen points.
    static constexpr int kMinimumWidth = 320, kMinimumHeight = 240;

    // frameSize is the window size in screen points; with HighDpi::On the frame has the
    // display's pixels (the drawable's size, larger than the window's on a high-density
    // display). The window opens centred in the display's usable area (without panels and
    // docks), scaled down keeping its shape when it would not fit there with its borders. Null
    // when the window cannot be made.
    static std::unique_ptr<WindowView> create(const std::string& title, const Size& frameSize,
                                              HighDpi highDpi = HighDpi::On);

    // The window size that fits `asked` into `usable` (both in points) keeping its shape, or
    // `asked` when it fits; `borders` is what the window's frame adds (left + right, top +
    // bottom).
    static Size fitInto(const Size& asked, const Size& usable, const Size& borders = Size(0, 0));

    void pollEvents(Director& director) override;
    void setSoftKeyboardVisible(bool visible) override;

    // Handles one SDL event as pollEvents does.
    void handleEvent(Director& director, const SDL_Event& event);

    // A presented frame is gone from the back buffer: with capturing on, every frame is read
    // back before it is shown, and readFrame gives the last one.
    void setCaptureFrames(bool capture) { capture_ = capture; }
    Image readFrame() override;

protected:
    WindowView(const std::string& title, const Size& frameSize, HighDpi highDpi);
    void present() override;

private:
    Vec2 toFramePixels(int x, int y) const;
    // Centres the window in the usable area of its display, smaller when it does not fit.
    void placeInUsableArea();

    bool touching_ = false;
    bool minimized_ = false;
    bool capture_ = false;
    Image lastFrame_;
};

// Starts SDL's video subsystem once, offscreen or for real windows. Picked by the first view.
bool initSdlVideo(bool headless, std::string* error = nullptr);

}  // namespace engine
