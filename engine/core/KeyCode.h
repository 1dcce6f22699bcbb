#pragma once

namespace engine {

// Keys the engine reports. On the desktop, Escape is the back key.
enum class KeyCode {
    Unknown,
    Back,
    Menu,
    Enter,
    Backspace,
    Tab,
    // Shift+Tab.
    BackTab,
    Space,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Delete,
};

}  // namespace engine
