#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>

#include "base/Utf8.h"

namespace engine::ui {

bool isFontFile(const std::string& fontName) {
    auto endsWith = [&](const char* ext) {
        size_t n = std::char_traits<char>::length(ext);
        if (fontName.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(fontName[fontName.size() - n + i])) !=
                ext[i])
                return false;
        return true;
    };
    return endsWith(".ttf") || endsWith(".otf") || endsWith(".ttc");
}

void applyFontName(Label& label, const std::string& fontName) {
    if (isFontFile(fontName))
        label.setFontFile(fontName);
    else {
        label.setFontFile("");
        label.setSystemFontName(fontName);
    }
}

Text* Text::create() { return initAndAutorelease(new Text()); }

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    Text* t = create();
    if (!t) return nullptr;
    t->setFontName(fontName);
    t->setFontSize(fontSize);
    t->setString(text);
    return t;
}

bool Text::init() {
    if (!Widget::init()) return false;
    _label = Label::create();
    _label->setAnchorPoint(Vec2(0.5f, 0.5f));
    addRendererChild(_label, -1);
    // The text widget's colour is the text's tint.
    setCascadeColorEnabled(true);
    updateSize();
    return true;
}

void Text::setString(const std::string& text) {
    _label->setString(text);
    updateSize();
}

const std::string& Text::getString() const { return _label->getString(); }

size_t Text::getStringLength() const { return base::utf8Length(_label->getString()); }

void Text::setFontName(const std::string& fontName) {
    _fontName = fontName;
    applyFontName(*_label, fontName);
    updateSize();
}

void Text::setFontSize(float size) {
    _label->setFontSize(size);
    updateSize();
}

float Text::getFontSize() const { return _label->getFontSize(); }

void Text::setTextColor(const Color4B& color) { _label->setTextColor(color); }

const Color4B& Text::getTextColor() const { return _label->getTextColor(); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    _label->setHorizontalAlignment(alignment);
    updateSize();
}

TextHAlignment Text::getTextHorizontalAlignment() const { return _label->getHorizontalAlignment(); }

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _label->setVerticalAlignment(alignment);
    updateSize();
}

TextVAlignment Text::getTextVerticalAlignment() const { return _label->getVerticalAlignment(); }

void Text::setTextAreaSize(const Size& size) {
    _textAreaSize = size;
    _label->setDimensions(size.width, size.height);
    updateSize();
}

void Text::enableUnderline(bool enabled) {
    _label->enableUnderline(enabled);
    updateSize();
}

void Text::enableItalics(bool enabled) {
    _label->enableItalics(enabled);
    updateSize();
}

void Text::enableBold(bool enabled) {
    _label->enableBold(enabled);
    updateSize();
}

void Text::updateSize() {
    Size s = _label->getContentSize();
    setContentSize(s);
    _label->setPosition(Vec2(s.width * 0.5f, s.height * 0.5f));
}

}  // namespace engine::ui
