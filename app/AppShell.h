#pragma once

#include "engine/core/Geometry.h"
#include "engine/platform/Application.h"

#include <memory>

namespace quorb {

namespace backend {
class App;
}

// The resource sizes of the three picture sets, in points (width x height).
inline constexpr engine::Size SMALL_RESOURCE_SIZE(480, 320);
inline constexpr engine::Size MEDIUM_RESOURCE_SIZE(1024, 768);
inline constexpr engine::Size LARGE_RESOURCE_SIZE(2048, 1536);

// The application object of the app: the launch order, the display set-up, the hosted services'
// app instance, and presence on going to the background and coming back.
//
// The process installs the hosted services' implementation (backend::App::setServicesFactory)
// and the host (QuorbHelper::setHostChannel) before launch. One instance at a time; destroying
// it ends the app's process-wide state (see ~AppShell). Main thread.
class AppShell : public engine::Application {
public:
    AppShell();
    ~AppShell() override;

    // The live instance, or null.
    static AppShell* getInstance();

    void initSurfaceAttributes() override;
    bool launch() override;
    void enterBackground() override;
    void enterForeground() override;

    // The resource size and content scale factor for a frame `frameHeight` pixels high.
    static engine::Size resourceSizeFor(float frameHeight);
    static float contentScaleFor(float frameHeight);

    // The frame changed size (a window resized, moved to another display): the content scale and
    // the picture set follow the new frame height, and the running scene (and one about to take
    // over) is laid out again for the new visible area, its screen first, then its open dialogs,
    // the topmost last. Nothing is rebuilt: typed text, a shown tag, open dialogs stay. Called
    // by the director's frame-size listener that launch installs.
    void frameSizeChanged();

    // The hosted services' app instance made at launch (null before, or without services).
    backend::App* backendApp() const { return _backendApp.get(); }

    // Ends the instance the native entry made, with the process-wide state (desktop main, at the
    // end of the frame loop).
    static void shutdown();

private:
    // The content scale factor and the resource folder for the director's frame.
    void useFrameResolution();

    std::unique_ptr<backend::App> _backendApp;
    int _frameSizeListener = -1;
};

// The app's native entry point. A host calls it once, when it has loaded the app's code and
// before any drawing surface exists (the JNI load hook, the desktop main): it writes one debug
// line to the system log under the tag "main" and creates the single AppShell, which the engine
// launches later.
void nativeEntry();

}  // namespace quorb
