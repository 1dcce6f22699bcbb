#include "engine/testing/SdlEvents.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/testing/TestDriver.h"

namespace engine {

void SdlEvents::push(const void* event) {
    SDL_Event e = *static_cast<const SDL_Event*>(event);
    SDL_PushEvent(&e);
    _driver.advance();
}

void SdlEvents::key(SDL_Keycode sym, unsigned short mod) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.mod = mod;
        push(&e);
        if (type == SDL_KEYDOWN && sym == SDLK_SPACE) text(" ");
    }
}

void SdlEvents::text(const std::string& typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, typed.data(), std::min(typed.size(), sizeof(e.text.text) - 1));
    push(&e);
}

void SdlEvents::wheel(int x, int y, float dx, float dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.preciseX = dx, e.wheel.preciseY = dy;
    e.wheel.x = int(dx), e.wheel.y = int(dy);
    e.wheel.mouseX = x, e.wheel.mouseY = y;
    push(&e);
}

void SdlEvents::middleClick(int x, int y) {
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_MIDDLE;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x, e.button.y = y;
        push(&e);
    }
}

void SdlEvents::flush() { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

}  // namespace engine
