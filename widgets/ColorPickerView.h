#pragma once

#include "engine/core/Layer.h"

#include <functional>
#include <string>

namespace engine {
class Label;
namespace ui {
class Button;
}
}  // namespace engine

namespace quorb {

// A small button that shows a colour: its picture tinted with the colour, its title the colour's
// text, a caption above it. Pressing it opens the host's colour chooser at the current colour and
// hands the chosen colour to colorCallback; the view keeps its own look until the owner gives it
// the new colour with setInitialColor.
//
// The host answers one chooser at a time: the view pressed last gets the answer, and a view that
// is gone by then gets nothing.
//
// The owner places the view; its origin is the button's bottom-left corner. Children found by
// name: "colorButton" and, inside it, "label".
class ColorPickerView : public engine::Layer {
public:
    using ColorCallback = std::function<void(const std::string& color)>;

    static constexpr float kButtonWidth = 65;
    // The least height of the button: a touch target of 24 points.
    static constexpr float kMinHeight = 24;

    static ColorPickerView* create();

    // Shows a colour text ("#RRGGBB") as the title and the tint, and keeps it as the colour the
    // chooser starts from. A text that is not a colour tints black (ColorsHelper's reading). The
    // title is white, dark on the lightest colours.
    void setInitialColor(const std::string& color);
    // Sets the caption and shows it.
    void setLabelText(const std::string& text);
    // The button's handler: asks the host for a colour, starting from the current one.
    void colorButtonPressed(engine::Ref* sender);

    const std::string& getCurrentColor() const { return _currentColor; }
    engine::ui::Button* getColorButton() const { return _colorButton; }
    engine::Label* getLabel() const { return _label; }

    // Receives each colour the person chooses; nothing happens without one.
    ColorCallback colorCallback;

protected:
    ColorPickerView() = default;
    bool init() override;

private:
    engine::ui::Button* _colorButton = nullptr;  // child
    engine::Label* _label = nullptr;             // child of the button
    std::string _currentColor;
};

}  // namespace quorb
