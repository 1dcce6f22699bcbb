#pragma once

#include "engine/core/Layer.h"
#include "engine/core/RefPtr.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "widgets/VisibleArea.h"

#include <functional>
#include <string>

namespace engine {
class Sprite;
class Texture;
}  // namespace engine

namespace quorb {

class Bubble;

// The product logo at the top of the home and tag creation screens with a one-line text field
// laid over it: the person types a tag's name into the logo. The box keeps the field's font size
// fitted to the name, keeps the keyboard up, and lays a preview card of a held link bubble over
// the logo.
//
// Children: "quorbLogo" (the logo picture, holding "textField") and, while a preview shows,
// "holder" (the card).
class SearchBox : public engine::Layer {
public:
    static SearchBox* create();

    // The field's text; "" when there is no field.
    std::string getInputText() const;
    // Puts the text, ASCII letters upper-cased, into the field (at most 15 characters) and fits
    // the font size to it.
    void setInputText(const std::string& text);
    // The font size by the text's length in bytes: 14 up to 6 bytes, 12 at 7, down to 6 at 14 and
    // 15, and 6 for anything longer.
    void adjustFontSize();
    // Attaches the field to the keyboard, which opens.
    void attachKeyboard();
    // The field blinks for ever: in over 0.2 s, 0.2 s shown, out over 0.2 s, 0.2 s hidden. Called
    // again, the blink starts over.
    void animateTextField();
    void setTextFieldColor(const engine::Color3B& color);
    // Shows the texture in the logo (a logo drawn in a tag's colours); revert puts the product
    // logo back.
    void setQuorbTexture(engine::Texture* texture);
    void revertQuorbTexture();

    // Lays a card over the logo that previews what the bubble opens: its icon or text, its
    // title, its address and a connector turned towards the bubble on the ring. The bubble's
    // label reads "OPEN" while the card shows. A card already showing is closed first.
    void showPreview(Bubble* bubble);
    // Closes the card and gives the bubble that it changed back its label and icon, whichever
    // bubble is passed (a bubble that has gone since is skipped). Nothing without a card.
    void hidePreview(Bubble* bubble);

    engine::Sprite* getQuorbLogo() const { return _logo; }
    // Places the logo (its field and any open card with it) centred across `area`, hanging from
    // its top; init does it on the area now.
    void relayout(const VisibleArea& area);
    // The open card, or nullptr.
    engine::ui::Widget* getHolder() const;

    engine::ui::TextField* textField = nullptr;  // child of the logo
    // Every text-field event, after the box's own handling.
    std::function<void(engine::Ref* sender, engine::ui::TextField::EventType type)> textCallback;
    // Every touch event of the text field.
    std::function<void(engine::Ref* sender, engine::ui::TouchEventType type)> touchCallback;
    // The text the previewed bubble's label showed before the preview.
    std::string savedLabelText;

protected:
    SearchBox() = default;
    bool init() override;

private:
    void textFieldEvent(engine::Ref* sender, engine::ui::TextField::EventType type);
    void centreTextField();

    engine::Sprite* _logo = nullptr;  // child
    // The bubble the open card changed, and how its label and icon were before.
    engine::WeakRef<Bubble> _previewed;
    bool _previewedLabelVisible = false;
    bool _previewedIconVisible = false;
};

}  // namespace quorb
