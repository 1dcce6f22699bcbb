#include "dialogs/SelectTypeTextDialog.h"

#include "dialogs/DialogColors.h"

#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"

#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RelativeBox.h"
#include "engine/ui/TextField.h"

#include <algorithm>

namespace quorb {

namespace {

// The dialog's geometry: the panel `panelHeight` high and `panelLift` above the middle; in the
// content area (the whole panel) a column from the top: the description, the field's background
// (`fieldHeight` high, `fieldInset` narrower than the content), the field over it and the
// remaining count, each the given gap under the one above.
struct TypeTextLayout {
    // 100, and the 9 points the taller field takes.
    float panelHeight = 109;
    float panelLift = 40;
    float descriptionBelowTop = 35;
    float fieldInset = 10;
    // As high as a finger needs (the original 15 is under it).
    float fieldHeight = 24;
    float fieldBelowDescription = 6;
    float textRaise = 6.5f;
    float remainingBelowField = 8;
};

const TypeTextLayout kLayout;

}  // namespace

SelectTypeTextDialog* SelectTypeTextDialog::create() {
    return initAndAutorelease(new SelectTypeTextDialog());
}

void SelectTypeTextDialog::onDialogStart() {
    titleLabel->setString(QuorbHelper::getLocalizedString("dialog_type_text_title"));
    titleLabel->setFontSize(10);
    titleIcon->setVisible(false);
    // Its opener gives it the settings header; a dialog shown without one keeps it too, so that
    // the white title never stands on the white panel.
    setDialogType(E_DIALOG_SETTINGS);
    confirmed = false;

    placePanel(
        {.height = kLayout.panelHeight, .lift = kLayout.panelLift, .contentFillsPanel = true});
    const engine::Color3B blue = kDialogBlueText;

    _description = engine::Label::createWithTTF(
        QuorbHelper::getLocalizedString("dialog_type_text_desc"), FONT_REGULAR, 10);
    _description->setName("description");
    _description->setTextColor(engine::Color4B(blue, 255));
    content->addChild(_description);

    _background = engine::NineSliceSprite::create("res/saveTagTextBg.png");
    content->addChild(_background);

    textField = engine::ui::TextField::create(
        QuorbHelper::getLocalizedString("dialog_type_text_placeholder"), FONT_REGULAR, 10);
    textField->setName("textField");
    textField->setTextColor(engine::Color4B(0, 0, 0, 255));
    textField->setPlaceHolderColor(kDialogGreyText);
    textField->setTouchAreaEnabled(true);
    textField->setTextHorizontalAlignment(engine::TextHAlignment::Center);
    textField->setMaxLengthEnabled(true);
    textField->setMaxLength(kMaxLength);
    textField->setDetachWithIMEOnTouchOutside(false);
    textField->addEventListener([this](engine::Ref* sender, engine::ui::TextField::EventType t) {
        textFieldChanged(sender, static_cast<int>(t));
    });
    content->addChild(textField);
    textField->attachWithIME();

    remainingLabel = engine::Label::createWithTTF(
        LocalizedText::count("dialog_type_text_remaining", kMaxLength), FONT_REGULAR, 9);
    remainingLabel->setName("remainingLabel");
    remainingLabel->setTextColor(engine::Color4B(blue, 255));
    content->addChild(remainingLabel);
}

void SelectTypeTextDialog::relayout() {
    BaseDialog::relayout();
    const engine::Size area = content->getContentSize();
    _description->setPosition(
        area.width * 0.5f,
        area.height - _description->getContentSize().height - kLayout.descriptionBelowTop);
    _background->setContentSize(engine::Size(area.width - kLayout.fieldInset, kLayout.fieldHeight));
    _background->setPosition(area.width * 0.5f, _description->getPositionY() -
                                                    _background->getContentSize().height -
                                                    kLayout.fieldBelowDescription);
    textField->setTouchSize(_background->getContentSize());
    textField->setPosition(area.width * 0.5f, _background->getPositionY() -
                                                  textField->getContentSize().height * 0.5f +
                                                  kLayout.textRaise);
    remainingLabel->setPosition(area.width * 0.5f, textField->getPositionY() -
                                                       remainingLabel->getContentSize().height -
                                                       kLayout.remainingBelowField);
}

void SelectTypeTextDialog::setFieldText(const std::string& text) {
    textField->setString(StringHelper::asciiUpper(text));
    refreshRemaining();
}

void SelectTypeTextDialog::refreshRemaining() {
    const int remaining = std::max(0, kMaxLength - static_cast<int>(textField->getStringLength()));
    remainingLabel->setString(LocalizedText::count("dialog_type_text_remaining", remaining));
}

void SelectTypeTextDialog::textFieldChanged(engine::Ref*, int type) {
    using EventType = engine::ui::TextField::EventType;
    textField->setString(StringHelper::asciiUpper(textField->getString()));
    switch (static_cast<EventType>(type)) {
        case EventType::DetachWithIME:
            confirmed = true;
            closeNow();
            // NOTE: the dialog may be gone now.
            return;
        case EventType::InsertText:
        case EventType::DeleteBackward:
            refreshRemaining();
            return;
        case EventType::AttachWithIME:
            return;
    }
}

void SelectTypeTextDialog::onDialogExit() {
    if (!confirmed || !textCallback) return;
    TextCallback callback = textCallback;
    callback(textField->getString());
}

}  // namespace quorb
