#include "widgets/ColorPickerView.h"

#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"

#include "engine/render/Label.h"
#include "engine/ui/Button.h"

#include <algorithm>

namespace quorb {

ColorPickerView* ColorPickerView::create() { return initAndAutorelease(new ColorPickerView()); }

bool ColorPickerView::init() {
    if (!Layer::init()) return false;

    _colorButton = engine::ui::Button::create("res/inputBg.png");
    _colorButton->setName("colorButton");
    _colorButton->setScale9Enabled(true);
    _colorButton->setZoomScale(0);
    _colorButton->setTitleFontName(FONT_REGULAR);
    _colorButton->setTitleFontSize(7);
    _colorButton->setTitleColor(engine::Color3B(255, 255, 255));
    _colorButton->setAnchorPoint(engine::Vec2(0, 0));
    // The picture's height, but never less than a finger needs.
    _colorButton->setContentSize(engine::Size(
        kButtonWidth, std::max(kMinHeight, _colorButton->getNormalTextureSize().height)));
    _colorButton->setPosition(engine::Vec2(0, 0));
    _colorButton->addClickEventListener(
        [this](engine::Ref* sender) { colorButtonPressed(sender); });
    addChild(_colorButton);

    const engine::Size button = _colorButton->getContentSize();
    _label = engine::Label::createWithTTF("", FONT_REGULAR, 6);
    _label->setName("label");
    _label->setPosition(button.width * 0.5f, button.height + 4);
    _label->setVisible(false);
    _colorButton->addChild(_label);
    return true;
}

void ColorPickerView::setInitialColor(const std::string& color) {
    _colorButton->setTitleText(color);
    // ColorsHelper reads what follows the first character as a hexadecimal number, and an empty
    // or unreadable text as black: never a substring past the end.
    const engine::Color3B tint = ColorsHelper::fromHex(color);
    _colorButton->setColor(tint);
    // White on the darker colours, the dark text on the lighter ones: whichever reads better.
    _colorButton->setTitleColor(
        ColorsHelper::readableOn(tint, ColorsHelper::fromHex(COLOR_TEXT_DARK)));
    _currentColor = color;
}

void ColorPickerView::setLabelText(const std::string& text) {
    _label->setString(text);
    _label->setVisible(true);
}

void ColorPickerView::colorButtonPressed(engine::Ref* /*sender*/) {
    // Bound to this view: a later press of any picker replaces this callback in the bridge, and an
    // answer that comes after this view is gone (its panel closed) is dropped.
    QuorbHelper::selectColorNative(
        _currentColor,
        [this](const std::string& chosen) {
            // A copy: the owner's callback may replace itself or remove this view.
            const ColorCallback callback = colorCallback;
            const std::string colour = chosen;
            if (callback) callback(colour);
        },
        this);
}

}  // namespace quorb
