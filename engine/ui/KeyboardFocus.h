#pragma once

#include <vector>

namespace engine {
class Node;
}

namespace engine::ui {

class Widget;

// Reaching the screen from the keyboard: Tab and Shift+Tab move a visible focus ring across the
// buttons of the topmost screen, in reading order (top to bottom, rows left to right), round;
// Enter or Space (pressed and released) presses the focused one as a tap would. A touch hides the
// ring. Keys that a screen's own listeners stop never reach it, and Enter and Space reach the
// attached text field unless a button is focused.
//
// Modal screens (scopes): a node marked as a scope (a dialog, an open side panel, a tutorial that
// covers the screen) is a screen of its own while it shows. The topmost shown scope of the running
// scene, or else the scene itself, is the topmost screen: only its buttons take the focus, and
// page views and scroll views under it leave the arrows and the wheel alone.
//
// Main thread only.
class KeyboardFocus {
public:
    KeyboardFocus() = delete;

    // Registers the ring's listeners with the event dispatcher (again after Director::reset;
    // harmless when they are there).
    static void install();

    // Marks or unmarks a scope; the mark goes with the node.
    static void setScope(Node* node, bool scope);
    static Node* topmostScope();
    static bool isInTopmostScope(const Node* node);

    // The buttons of the topmost screen that can take the focus, in Tab order: running, shown,
    // enabled and touchable, their middle inside the visible area and every clipping ancestor.
    static std::vector<Widget*> focusableWidgets();
    static Widget* focused();
    // Moves the ring to the next (previous) button; from none, to the first (last).
    static void focusNext(bool backwards);
    static void clear();
};

}  // namespace engine::ui
