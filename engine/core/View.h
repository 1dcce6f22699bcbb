#pragma once

#include "engine/core/Geometry.h"

namespace engine {

class Director;
class Scene;

// What the Director needs of a window (engine/platform): its size, its input and its drawing.
// The Director works without one (headless tests); then setFrameSize gives the frame size.
//
// Input goes back through the Director: handleTouch (frame pixels, origin top left, y down),
// handleKey, insertText, and notifyAppEvent for background/foreground.
class View {
public:
    virtual ~View() = default;

    // Frame size in pixels.
    virtual Size getFrameSize() const = 0;
    // Delivers pending window events to the director. Called at the start of every frame.
    virtual void pollEvents(Director& director) = 0;
    // Draws the scene and presents the frame. The Director's design-to-frame transform maps
    // design points to frame pixels; engine::VisitPass walks the tree with the renderer.
    virtual void drawFrame(Scene& scene) = 0;
    // Shows or hides the on-screen keyboard (text input on the desktop).
    virtual void setSoftKeyboardVisible(bool visible) {}
};

}  // namespace engine
