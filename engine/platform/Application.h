#pragma once

#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/platform/SdlView.h"

namespace engine {

class View;

// The application object: the app derives from it and overrides the four operations the engine
// calls. There is at most one alive at a time; the engine reaches it through getInstance().
//
// Start-up (start()): initSurfaceAttributes, then the app-event wiring (the view's background and
// foreground reports call enterBackground and enterForeground), then launch. run() starts up and
// then runs the frame loop until Director::end().
//
// The drawing surface is the host's to make when it has one (a test's headless view, a phone's
// surface): it attaches it to the Director before start(). Otherwise the app makes one at launch
// with createSurface, as the surface options say (a window, or a headless frame). Main thread.
class Application {
public:
    // What createSurface makes: a window of this size in screen points (high DPI gives it the
    // display's pixels), or a headless frame of this size in pixels.
    struct SurfaceOptions {
        Size frameSize{960, 640};
        bool headless = false;
    };

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The live application object, or null.
    static Application* getInstance();

    // Called before any drawing surface of the app's is made; hands the engine the attributes
    // with setSurfaceAttributes.
    virtual void initSurfaceAttributes() {}
    // Called once, after the engine's own start-up. False stops the start-up.
    virtual bool launch() = 0;
    // Called each time the app goes to the background and comes back.
    virtual void enterBackground() {}
    virtual void enterForeground() {}

    // The attributes of the surfaces made from now on.
    static void setSurfaceAttributes(const SurfaceAttributes& attributes);

    void setSurfaceOptions(const SurfaceOptions& options) { _surfaceOptions = options; }
    const SurfaceOptions& getSurfaceOptions() const { return _surfaceOptions; }
    // A new surface as the options say, titled `title` when it is a window; null when none can be
    // made (no display, no OpenGL), with the reason in `error`.
    std::unique_ptr<View> createSurface(const std::string& title,
                                        std::string* error = nullptr) const;

    // The engine's start-up and launch; the result of launch. Once per object.
    bool start();
    // start(), then frames until Director::end(). 0 after a clean end, 1 when launch failed.
    int run();
    bool isStarted() const { return _started; }

private:
    SurfaceOptions _surfaceOptions;
    int _appEventListener = -1;
    bool _started = false;
};

}  // namespace engine
