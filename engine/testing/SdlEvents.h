#pragma once

#include <SDL2/SDL_keycode.h>

#include <string>

namespace engine {

class TestDriver;

// Fills SDL's event queue as SDL would for a person at the keyboard and the mouse, for tests of
// a view's input (the headless view takes the queue as the window does). Each event is followed
// by one frame of the driver, in which the view polls it.
class SdlEvents {
public:
    explicit SdlEvents(TestDriver& driver) : _driver(driver) {}

    // A press and a release; a space bar's press also types " ", as a window's does.
    void key(SDL_Keycode sym, unsigned short mod = KMOD_NONE);
    void text(const std::string& typed);
    // The wheel over a point of the window (frame pixels, origin top left), in steps (x right,
    // y away from the person); fractions as a trackpad gives them.
    void wheel(int x, int y, float dx, float dy);
    void middleClick(int x = 0, int y = 0);
    // Drops whatever the queue still holds.
    static void flush();

private:
    void push(const void* event);
    TestDriver& _driver;
};

}  // namespace engine
