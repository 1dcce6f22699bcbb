#pragma once

#include "engine/ui/Layout.h"

#include <cstdint>
#include <string>

namespace engine {
class Label;
class Sprite;
}  // namespace engine

namespace quorb {

class Tag;

enum E_TAG_STYLE {
    // An empty slot: grey pieces, no name, the plus mark, small pieces.
    E_TAG_STYLE_EMPTY = 0,
    // Pieces and sign at 0.65 of their size; names longer than 8 characters shortened.
    E_TAG_STYLE_SMALL = 1,
    // An 80 x 80 point badge with the large pictures.
    E_TAG_STYLE_LARGE = 2,
};

// A tag drawn as a badge: five tinted pieces that make the product's logo, a white sign in the
// middle with the tag's name in capitals, and a plus mark that only the empty badge shows.
//
// The pieces are found by their names ("bottom2", "left", "top", "right", "bottom1"), as are
// "sign" (with its label "text") and the plus mark "create". Set the style before the name: the
// style at the time of setTagName decides whether a long name is shortened.
class QuorbTag : public engine::ui::Layout {
public:
    static QuorbTag* create();

    void setTagStyle(int style);
    // Shows the name in capitals (ASCII letters); the small style shortens it to 7 characters
    // and "..". Then sizes the text (refreshTagFontSize).
    void setTagName(const std::string& name);
    // The text size from the number of characters shown and the style, in the system font.
    void refreshTagFontSize();

    // #RRGGBB colour texts; the bottom colour tints both bottom pieces.
    void setLeftColor(const std::string& color);
    void setTopColor(const std::string& color);
    void setRightColor(const std::string& color);
    void setBottomColor(const std::string& color);
    // The four default colours again.
    void revertColors();
    // The tag's own four colours when they are on, the default ones otherwise.
    void paintColorsOf(const Tag& tag);

    // Scales the pieces, the sign and the sign's text (so the text is drawn at x * x); the badge
    // keeps its own scale and size, the plus mark is not scaled.
    using engine::ui::Layout::setScale;
    void setScale(float scale) override;
    // Sets the opacity of the pieces, the sign and the plus mark; the badge keeps its own value,
    // so a fade that starts from the badge's opacity starts from 255.
    void setOpacity(uint8_t opacity) override;

    void stopAnimations();
    // Two badges swap their tags: the children fade out over 0.2 s, then fade to `opacity` over
    // 0.2 s from the badge's own opacity.
    void runChangeAnimation(uint8_t opacity);
    void showAnimation(float duration);
    void hideAnimation(float duration);

    int style = 0;
    // The name last passed to setTagName, case unchanged.
    std::string shownName;
    // Free for the owner (the name and database key of the tag the badge shows).
    std::string tagName;
    std::string tagKey;

protected:
    QuorbTag() = default;
    bool init() override;

private:
    // The five pieces and the sign, bottom first.
    engine::Sprite* piece(int i) const { return _pieces[i]; }
    void centrePieces();
    void placeText();

    static constexpr int kPieces = 6;
    engine::Sprite* _pieces[kPieces] = {};  // children: bottom2, left, top, right, bottom1, sign
    engine::Sprite* _sign = nullptr;        // == _pieces[5]
    engine::Label* _text = nullptr;         // child of the sign
    engine::Sprite* _create = nullptr;      // child
};

}  // namespace quorb
