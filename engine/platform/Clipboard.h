#pragma once

#include <string>

namespace engine {

// The two selections a desktop has: the clipboard (Ctrl+C, Ctrl+V) and, on X11, the primary
// selection (what is selected, pasted by the middle button).
enum class ClipboardSelection { Clipboard, Primary };

// The desktop's clipboard and primary selection through SDL (its video subsystem must run with a
// real window system). With no window system (SDL's offscreen driver, or video not started) each
// is an in-process copy: it holds what this process put there and nothing from other programs.
class Clipboard {
public:
    static void setText(const std::string& text,
                        ClipboardSelection selection = ClipboardSelection::Clipboard);
    static std::string getText(ClipboardSelection selection = ClipboardSelection::Clipboard);
    // True when the texts go to and come from the window system, shared with other programs.
    static bool isSystemClipboard();
};

}  // namespace engine
