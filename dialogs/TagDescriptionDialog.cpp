#include "dialogs/TagDescriptionDialog.h"

#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"

#include "model/Tag.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"
#include "widgets/QuorbTag.h"

#include "engine/actions/Actions.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/RelativeBox.h"

#include <algorithm>

namespace quorb {

namespace {
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::Align;

// The dialog's geometry: the panel the visible width less `panelMargin` (more on tablets) wide,
// `panelHeight` high and `panelLift` above the middle. In the content area (the whole panel),
// measured from its bottom: the badge, the text box (its background `boxBackground` high and
// `boxBackgroundInset` narrower than the content, the edit box over it a little smaller), the
// placeholder `placeholderLeft` right of the box's middle, and the remaining count.
struct DescriptionLayout {
    float panelMargin;
    float panelHeight = 160;
    float panelLift = 60;
    float badgeY = 115;
    float badgeScale = 0.8f;
    float boxBackgroundY = 66;
    float boxBackgroundInset = 10;
    float boxBackgroundHeight = 45;
    float boxY = 67;
    float boxInset = 20;
    float boxHeight = 42;
    float placeholderLeft = 5;
    float placeholderY = 65;
    float remainingY = 33;
    float buttonBottom = 5;

    static DescriptionLayout on(bool tablet) {
        DescriptionLayout layout;
        layout.panelMargin = tablet ? 40.0f : 20.0f;
        return layout;
    }
};

}  // namespace

TagDescriptionDialog* TagDescriptionDialog::create() {
    return initAndAutorelease(new TagDescriptionDialog());
}

void TagDescriptionDialog::onDialogStart() {
    useCompactHeader(LocalizedText::text("dialog_description_title"));

    const DescriptionLayout layout = DescriptionLayout::on(QuorbHelper::isTablet());
    placePanel({.margin = layout.panelMargin,
                .height = layout.panelHeight,
                .lift = layout.panelLift,
                .editPicture = true,
                .contentFillsPanel = true});

    _badge = QuorbTag::create();
    _badge->setName("tag");
    _badge->setTagStyle(E_TAG_STYLE_SMALL);
    _badge->setTagName("HAKLAKA");
    _badge->setScale(layout.badgeScale);
    content->addChild(_badge);

    _boxBackground = engine::NineSliceSprite::create("res/desc-input.png");
    content->addChild(_boxBackground);

    _textInput = engine::ui::EditBox::create(
        engine::Size(content->getContentSize().width - layout.boxInset, layout.boxHeight),
        "res/desc-input.png");
    _textInput->setName("textInput");
    _textInput->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    _textInput->setInputFlag(engine::ui::EditBox::InputFlag::Sensitive);
    _textInput->setReturnType(engine::ui::EditBox::KeyboardReturnType::Done);
    _textInput->setFontColor(engine::Color3B(0, 0, 0));
    _textInput->setFont(FONT_REGULAR, 8);
    _textInput->setTextHorizontalAlignment(engine::TextHAlignment::Left);
    _textInput->setMaxLength(static_cast<int>(kMaxBytes));
    _textInput->setDelegate(this);
    content->addChild(_textInput);
    engine::WeakRef<engine::ui::EditBox> box(_textInput);
    runAction(
        engine::Sequence::create(engine::DelayTime::create(0.2f), engine::CallFunc::create([box] {
                                     if (engine::ui::EditBox* b = box.get()) b->openKeyboard();
                                 })));

    _placeholder = engine::Label::createWithTTF(LocalizedText::text("dialog_description_hint"),
                                                FONT_REGULAR, 9);
    _placeholder->setName("placeholder");
    _placeholder->setTextColor(engine::Color4B(kDialogGreyText, 255));
    content->addChild(_placeholder);

    _remaining = engine::Label::createWithTTF("0/100", FONT_REGULAR, 10);
    _remaining->setName("remaining");
    content->addChild(_remaining);

    _saveButton =
        createDialogButton("res/deleteBg.png", LocalizedText::text("dialog_description_save"),
                           panel->getContentSize().width);
    _saveButton->setName("saveButton");
    _saveButton->addClickEventListener([this](engine::Ref*) { save(Closing::Later); });
    content->addChild(_saveButton);
}

void TagDescriptionDialog::relayout() {
    BaseDialog::relayout();
    const DescriptionLayout layout = DescriptionLayout::on(QuorbHelper::isTablet());
    const engine::Size area = content->getContentSize();
    _badge->setPosition(engine::Vec2(area.width * 0.5f, layout.badgeY));
    _boxBackground->setContentSize(
        engine::Size(area.width - layout.boxBackgroundInset, layout.boxBackgroundHeight));
    _boxBackground->setPosition(area.width * 0.5f, layout.boxBackgroundY);
    _textInput->setContentSize(engine::Size(area.width - layout.boxInset, layout.boxHeight));
    _textInput->setPosition(engine::Vec2(area.width * 0.5f, layout.boxY));
    _placeholder->setPosition(layout.placeholderLeft + _textInput->getContentSize().width * 0.5f,
                              layout.placeholderY);
    const float saveHeight = _saveButton->getContentSize().height;
    _saveButton->setPosition(
        engine::Vec2(area.width * 0.5f, saveHeight * 0.5f + layout.buttonBottom));
    // Clear of the save button, which a finger's height makes taller than the original.
    const float saveTop = layout.buttonBottom + saveHeight;
    _remaining->setPosition(
        area.width * 0.5f,
        std::max(layout.remainingY, saveTop + 1 + _remaining->getContentSize().height * 0.5f));
}

void TagDescriptionDialog::showDataFor(const Tag& tag) {
    titleLabel->setString(LocalizedText::format("dialog_description_title_tag",
                                                {{"name", StringHelper::asciiUpper(tag.tag)}}));
    _badge->setTagName(tag.tag);
    _badge->paintColorsOf(tag);
    if (!tag.description.empty()) {
        const std::string text = StringHelper::prefixBytes(tag.description, kMaxBytes);
        _textInput->setText(text);
        _placeholder->setVisible(false);
        showCount(text);
    }
}

void TagDescriptionDialog::showCount(const std::string& text) {
    _remaining->setString(std::to_string(text.size()) + "/" + std::to_string(kMaxBytes));
}

void TagDescriptionDialog::editBoxTextChanged(engine::ui::EditBox* box, const std::string& typed) {
    // The limit is in bytes, cut on a character boundary: a save never holds more than 100.
    std::string text = typed;
    if (text.size() > kMaxBytes) {
        text = StringHelper::prefixBytes(text, kMaxBytes);
        box->setText(text);
    }
    showCount(text);
    _placeholder->setVisible(text.empty());
    if (text.find('\n') == std::string::npos) return;
    // A line break (typed or pasted) ends the editing: the text is saved without its last line
    // break, and the dialog goes at once.
    if (text.back() == '\n') {
        text.pop_back();
        box->setText(text);
        showCount(text);
    }
    save(Closing::AtOnce);
}

void TagDescriptionDialog::editBoxReturn(engine::ui::EditBox*) { save(Closing::Later); }

void TagDescriptionDialog::save(Closing closing) {
    if (_saved) return;
    _saved = true;
    const std::string text = StringHelper::prefixBytes(_textInput->getText(), kMaxBytes);
    engine::RefPtr<TagDescriptionDialog> keep(this);
    if (descriptionCallback) {
        DescriptionCallback callback = descriptionCallback;
        callback(text);
    }
    if (closing == Closing::AtOnce) {
        closeNow();
        return;
    }
    closeAfter(0.2f);
}

}  // namespace quorb
