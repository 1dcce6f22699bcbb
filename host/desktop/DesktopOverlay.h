#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace quorb {

// The host's own words (buttons of its dialogs, its toasts, its choosers' titles), in English or
// French; empty for an id it does not know.
std::string hostText(const std::string& language, const std::string& id);

// What the desktop host draws over the running scene: toasts, alert dialogs and two choosers
// (a colour palette, a list of accounts). Each is a node added to the running scene above the
// app's own nodes; a modal one swallows every touch and key until it is answered, and Escape
// (the back key) cancels it. Answers are given through the callables, once. Main thread only.
class DesktopOverlay {
public:
    // The z-order of the host's nodes in the running scene, above the app's dialogs.
    static constexpr int kZOrder = 100000;
    // How long a toast shows before it fades.
    static constexpr float kToastSeconds = 2.0f;

    struct Choice {
        std::string label;
        std::string detail;
    };

    explicit DesktopOverlay(std::string language);

    // A short text at the bottom of the screen, fading out by itself.
    void showToast(const std::string& text);

    // Title, message and confirm label; `answer` gets 1 for confirm, 2 for cancel.
    void showAlert(const std::string& title, const std::string& message, const std::string& confirm,
                   std::function<void(int)> answer);

    // A palette of colours around `current`; `chosen` gets the colour as #RRGGBB. Cancelling
    // calls nothing.
    void showColourChooser(const std::string& current,
                           std::function<void(const std::string&)> chosen);

    // A list of choices under a title; `chosen` gets the index of the chosen one, or -1 for cancel.
    void showChooser(const std::string& title, const std::vector<Choice>& choices,
                     std::function<void(int)> chosen);

    // The host's nodes now in the running scene, by name: "hostToast", "hostAlert",
    // "hostColourChooser", "hostChooser".
    engine::Node* find(const std::string& name) const;
    // The centre of a button of the modal node now showing, in design points: "confirm",
    // "cancel", "colour<i>", "choice<i>". Zero when there is none.
    engine::Vec2 buttonCentre(const std::string& name) const;

    // The palette the colour chooser offers (the current colour comes first).
    static std::vector<std::string> palette(const std::string& current);

private:
    struct Button {
        std::string name;
        engine::Rect rect;
        std::function<void()> pressed;
    };
    struct Modal;
    // Adds a modal node: a dimmed screen, a white panel of `panelSize` in the middle, the
    // buttons in design points. `cancel` runs for Escape and for a tap outside the panel.
    engine::Node* addModal(const std::string& name, const engine::Size& panelSize,
                           std::vector<Button> buttons, std::function<void()> cancel);
    engine::Rect panelRect(const engine::Size& panelSize) const;
    void addButton(engine::Node* modal, const Button& button, const std::string& label,
                   const engine::Color4B& fill, const engine::Color4B& text);

    std::string language_;
    std::shared_ptr<Modal> current_;
};

}  // namespace quorb
