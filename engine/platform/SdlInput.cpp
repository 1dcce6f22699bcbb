#include "engine/platform/SdlInput.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <optional>
#include <set>

#include "engine/core/Director.h"
#include "engine/core/KeyCode.h"
#include "engine/core/TextInput.h"
#include "engine/ui/KeyboardFocus.h"

namespace engine {

namespace {

KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Back;
        case SDLK_MENU:
            return KeyCode::Menu;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Enter;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_DELETE:
            return KeyCode::Delete;
        default:
            return KeyCode::Unknown;
    }
}

// The editing command of a key press, if it is one.
std::optional<TextEditCommand> editCommandOf(SDL_Keycode key, Uint16 mod) {
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool alt = (mod & (KMOD_ALT | KMOD_GUI)) != 0;
    if (alt) return std::nullopt;
    switch (key) {
        case SDLK_a:
            if (ctrl && !shift) return TextEditCommand::SelectAll;
            break;
        case SDLK_c:
            if (ctrl && !shift) return TextEditCommand::Copy;
            break;
        case SDLK_x:
            if (ctrl && !shift) return TextEditCommand::Cut;
            break;
        case SDLK_v:
            if (ctrl && !shift) return TextEditCommand::Paste;
            break;
        case SDLK_INSERT:
            if (shift && !ctrl) return TextEditCommand::Paste;
            if (ctrl && !shift) return TextEditCommand::Copy;
            break;
        case SDLK_DELETE:
            if (shift && !ctrl) return TextEditCommand::Cut;
            if (!ctrl) return TextEditCommand::DeleteForward;
            break;
        case SDLK_BACKSPACE:
            if (ctrl) return TextEditCommand::DeleteWordBackward;
            break;
        case SDLK_HOME:
            return shift ? TextEditCommand::SelectHome : TextEditCommand::MoveHome;
        case SDLK_END:
            return shift ? TextEditCommand::SelectEnd : TextEditCommand::MoveEnd;
        case SDLK_LEFT:
            if (!ctrl) return shift ? TextEditCommand::SelectLeft : TextEditCommand::MoveLeft;
            break;
        case SDLK_RIGHT:
            if (!ctrl) return shift ? TextEditCommand::SelectRight : TextEditCommand::MoveRight;
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

bool SdlInput::handle(Director& director, const SDL_Event& event, const ToFrame& toFrame) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool pressed = event.type == SDL_KEYDOWN;
            const SDL_Keycode sym = event.key.keysym.sym;
            const Uint16 mod = event.key.keysym.mod;
            if (pressed) _dropSpaceText = false;
            // The release of a key the input took on its press goes nowhere either.
            if (!pressed && _takenByText.erase(sym)) return true;
            if (pressed && director.getTextInput()) {
                if (auto command = editCommandOf(sym, mod);
                    command && director.editText(*command)) {
                    _takenByText.insert(sym);
                    return true;
                }
            }
            KeyCode key = keyCodeOf(sym);
            if (key == KeyCode::Tab && (mod & KMOD_SHIFT)) key = KeyCode::BackTab;
            // Without a text field to edit, Backspace goes back like Escape.
            if (key == KeyCode::Backspace && !director.getTextInput()) key = KeyCode::Back;
            if (key == KeyCode::Unknown || (pressed && event.key.repeat && key == KeyCode::Back))
                return true;
            const bool stopped = director.handleKey(key, pressed);
            if (pressed && stopped && key == KeyCode::Space) _dropSpaceText = true;
            return true;
        }
        case SDL_TEXTINPUT:
            if (_dropSpaceText && std::strcmp(event.text.text, " ") == 0) {
                _dropSpaceText = false;
                return true;
            }
            _dropSpaceText = false;
            // Typing into the field takes the keyboard back from a focused button.
            if (director.getTextInput()) ui::KeyboardFocus::clear();
            director.insertText(event.text.text);
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_MIDDLE) return false;
            director.editText(TextEditCommand::PasteSelection);
            return true;
        case SDL_MOUSEWHEEL: {
            float dx = event.wheel.preciseX, dy = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            if (dx == 0 && dy == 0) return true;
            director.handleScroll(toFrame(event.wheel.mouseX, event.wheel.mouseY), Vec2(dx, dy));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace engine
