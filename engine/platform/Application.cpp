/*
 * Ties one application object to the Director: run() calls start(), which calls
 * initSurfaceAttributes(), subscribes to app events and calls launch(), and then hands control to
 * the Director's loop. createSurface() makes the view, offscreen or windowed, and reports failure
 * as a null pointer with an optional message. A file-level pointer tracks the live object.
 */
#include "engine/platform/Application.h"

#include <cassert>

#include "engine/core/Director.h"

namespace engine {

namespace {
Application* current = nullptr;
}

Application::Application() {
    assert(!current && "one application object at a time");
    current = this;
}

Application::~Application() {
    // The listener captures this, so it has to be removed before the object goes away.
    if (_appEventListener >= 0) Director::getInstance()->removeAppEventListener(_appEventListener);
    if (current == this) current = nullptr;
}

Application* Application::getInstance() { return current; }

void Application::setSurfaceAttributes(const SurfaceAttributes& attributes) {
    SdlView::setSurfaceAttributes(attributes);
}

std::unique_ptr<View> Application::createSurface(const std::string& title,
                                                 std::string* error) const {
    std::string why;
    if (!initSdlVideo(_surfaceOptions.headless, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    std::unique_ptr<View> view;
    if (_surfaceOptions.headless) {
        view = HeadlessView::create(_surfaceOptions.frameSize);
        if (!view && error) *error = "no offscreen OpenGL context";
    } else {
        view = WindowView::create(title, _surfaceOptions.frameSize);
        if (!view && error) *error = "cannot open a window";
    }
    return view;
}

bool Application::start() {
    if (_started) return false;
    _started = true;
    initSurfaceAttributes();
    Director* director = Director::getInstance();
    _appEventListener = director->addAppEventListener([this](AppEvent event) {
        if (event == AppEvent::DidEnterBackground)
            enterBackground();
        else
            enterForeground();
    });
    return launch();
}

int Application::run() {
    // Exit code 1 covers a launch() that returned false and also a second start, which start()
    // refuses.
    if (!start()) return 1;
    Director::getInstance()->run();
    return 0;
}

}  // namespace engine
