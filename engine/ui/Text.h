#pragma once

#include <string>

#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// Whether a font name is a font file ("fonts/x.ttf") rather than a system font name.
bool isFontFile(const std::string& fontName);
// Points a label at a font file or at the system font, by the name.
void applyFontName(Label& label, const std::string& fontName);

// A text widget: a label that can be touched, laid out and sized.
//
// Its content size follows the text unless a text area size is set (setTextAreaSize), in which
// case the text wraps and is aligned inside that area.
class Text : public Widget {
public:
    static Text* create();
    // fontName: a font file ("fonts/AvenirNext-Regular.ttf") or a system font name ("" or
    // "Arial" both draw the system font).
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    size_t getStringLength() const;
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size);
    float getFontSize() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    // A fixed area for the text; a zero size goes back to following the text.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return _textAreaSize; }
    void enableUnderline(bool enabled = true);
    void enableItalics(bool enabled = true);
    void enableBold(bool enabled = true);

    Label* getVirtualRenderer() const { return _label; }

protected:
    Text() = default;
    bool init() override;

private:
    void updateSize();

    Label* _label = nullptr;  // child
    std::string _fontName;
    Size _textAreaSize;
};

}  // namespace engine::ui
