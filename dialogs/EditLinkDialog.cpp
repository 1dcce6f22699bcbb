#include "dialogs/EditLinkDialog.h"

#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"
#include "dialogs/SelectTypeDialog.h"

#include "backend/FirebaseData.h"
#include "platform/Constants.h"
#include "base/LinkGuess.h"
#include "platform/NativeLaunchersHelper.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"
#include "base/ValidationHelper.h"
#include "widgets/Bubble.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/RelativeBox.h"
#include "base/Utf8.h"

#include <algorithm>

namespace quorb {

namespace {
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::Align;

constexpr int kCustomType = 33;
// Typed texts up to this many characters are too short to guess from.
constexpr size_t kGuessAfterChars = 3;
// How far the bubble moves down and the edit box up once a type shows (the hint goes).
constexpr float kTypeShift = 5;

// The dialog's geometry: the panel the visible width less `panelMargin` (more on tablets) wide,
// at least `panelHeight` high and `panelLift` above the middle; in the content area (the whole
// panel, `contentDrop` lower), a column from the top: the bubble centred, its top
// `bubbleBelowTop` under the content's top, the "select network" text `selectBelowBubble` under
// the bubble's middle, the address box (`inputSize`) `inputBelowBubble` under the bubble's
// bottom, and the test and save buttons `buttonsBelowInput` under the box's bottom,
// `buttonInset` in from the left and right edges. The panel is as high as the column needs to
// hold the buttons `buttonsAbovePanelBottom` above its bottom edge (the 140 points of the
// original design leave them hanging under it).
struct EditLinkLayout {
    float panelMargin;
    float panelHeight = 140;
    float panelLift = 40;
    float contentDrop = 10;
    float bubbleScale = 1.1f;
    float bubbleBelowTop = 15;
    float selectBelowBubble = 25;
    // As high as a finger needs (the original 20 is under it).
    engine::Size inputSize{150, 24};
    float inputBelowBubble = 35;
    float buttonsBelowInput = 20;
    float buttonInset = 10;
    float buttonsAbovePanelBottom = 8;

    static EditLinkLayout on(bool tablet) {
        EditLinkLayout layout;
        layout.panelMargin = tablet ? 40.0f : 20.0f;
        return layout;
    }
};

// The dialogs' action button, 16 points wider than its title.
engine::ui::Button* textButton(const std::string& picture, const std::string& title) {
    engine::ui::Button* button = createDialogButton(picture, title, 0);
    const float titleWidth = button->getTitleRenderer()->getContentSize().width;
    button->setContentSize(engine::Size(titleWidth + 16, button->getContentSize().height));
    return button;
}
}  // namespace

EditLinkDialog* EditLinkDialog::create() { return initAndAutorelease(new EditLinkDialog()); }

void EditLinkDialog::onDialogStart() {
    useCompactHeader(QuorbHelper::getLocalizedString("dialog_edit_link_title"));

    const EditLinkLayout layout = EditLinkLayout::on(QuorbHelper::isTablet());
    content->setLayoutParameter(RelativeLayoutParameter::create(
        Align::ParentBottomCenterHorizontal, Margin(0, 0, 0, -layout.contentDrop)));

    _bubble = Bubble::create();
    _bubble->setName("bubble");
    // The bubble's own colours: a type coloured by place takes the second place's colour.
    _bubble->customColors = false;
    _bubble->setTag(1);
    _bubble->setBubbleType(E_BUBBLE_TYPE_SELECT);
    _bubble->setScale(layout.bubbleScale);
    _bubble->addClickEventListener([this](engine::Ref*) { showIconPicker(); });
    content->addChild(_bubble);

    _selectText = engine::Label::createWithTTF(LocalizedText::text("dialog_edit_link_select"),
                                               FONT_REGULAR, 8);
    _selectText->setName("selectText");
    _selectText->enableUnderline(true);
    content->addChild(_selectText);

    _input = engine::ui::EditBox::create(layout.inputSize, "res/enterLinkBg.png");
    _input->setName("editLinkInput");
    _input->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    _input->setInputMode(engine::ui::EditBox::InputMode::SingleLine);
    _input->setInputFlag(engine::ui::EditBox::InputFlag::Sensitive);
    _input->setReturnType(engine::ui::EditBox::KeyboardReturnType::Send);
    _input->setPlaceHolder(QuorbHelper::getLocalizedString("dialog_edit_link_placeholder"));
    _input->setPlaceholderFontSize(8);
    _input->setPlaceholderFontColor(kDialogGreyText);
    _input->setFont(FONT_REGULAR, 8);
    _input->setFontColor(engine::Color3B(0, 0, 0));
    _input->setDelegate(this);
    content->addChild(_input);

    _testButton =
        textButton("res/shareBg.png", QuorbHelper::getLocalizedString("dialog_edit_link_test"));
    _testButton->setName("testButton");
    _testButton->addClickEventListener([this](engine::Ref*) { testLinkPressed(); });
    content->addChild(_testButton);

    _saveButton =
        textButton("res/deleteBg.png", QuorbHelper::getLocalizedString("dialog_edit_link_save"));
    _saveButton->setName("saveButton");
    _saveButton->addClickEventListener([this](engine::Ref*) { saveLinkPressed(); });
    content->addChild(_saveButton);

    // The column from the content's top to the buttons' bottom, and the content's bottom lies
    // `contentDrop` under the panel's.
    const float bubbleHeight = _bubble->getContentSize().height;
    const float buttonHeight =
        std::max(_testButton->getContentSize().height, _saveButton->getContentSize().height);
    const float column = layout.bubbleBelowTop + bubbleHeight * 1.5f + layout.inputBelowBubble +
                         layout.inputSize.height + layout.buttonsBelowInput + buttonHeight * 0.5f;
    placePanel({.margin = layout.panelMargin,
                .height = std::max(layout.panelHeight,
                                   column + layout.contentDrop + layout.buttonsAbovePanelBottom),
                .lift = layout.panelLift,
                .editPicture = true,
                .contentFillsPanel = true});
    _title = titleLabel->getString();
}

void EditLinkDialog::relayout() {
    BaseDialog::relayout();
    const EditLinkLayout layout = EditLinkLayout::on(QuorbHelper::isTablet());
    const engine::Size area = content->getContentSize();
    // Once a type shows (the hint has gone) the bubble sits a little lower and the box higher.
    const float shift = _selectText->isVisible() ? 0 : kTypeShift;

    const float bubbleHeight = _bubble->getContentSize().height;
    const float bubbleY = area.height - bubbleHeight - layout.bubbleBelowTop;
    _bubble->setPosition(area.width * 0.5f, bubbleY - shift);
    _selectText->setPosition(area.width * 0.5f, bubbleY - layout.selectBelowBubble);
    const float inputY = bubbleY - bubbleHeight * 0.5f - layout.inputBelowBubble;
    _input->setPosition(engine::Vec2(area.width * 0.5f, inputY + shift));

    const float buttonsY =
        inputY - _input->getContentSize().height * 0.5f - layout.buttonsBelowInput;
    _testButton->setPosition(
        engine::Vec2(layout.buttonInset + _testButton->getContentSize().width * 0.5f, buttonsY));
    _saveButton->setPosition(engine::Vec2(
        area.width - _saveButton->getContentSize().width * 0.5f - layout.buttonInset, buttonsY));
}

void EditLinkDialog::onDialogExit() {
    // The picker, if open, notices that its opener has gone and leaves at the next frame.
    engine::Director::getInstance()->setSoftKeyboardVisible(false);
}

bool EditLinkDialog::showTitleFor(int type, bool updateWithoutNetwork) {
    const std::string network =
        StringHelper::asciiUpper(FirebaseData::getInstance()->getTypeNetwork(type));
    if (!network.empty()) {
        titleLabel->setString(
            LocalizedText::format("dialog_edit_link_title_custom", {{"network", network}}));
    } else if (updateWithoutNetwork) {
        titleLabel->setString(QuorbHelper::getLocalizedString("dialog_edit_link_title_update"));
    } else {
        return false;
    }
    return true;
}

void EditLinkDialog::showPlaceholderFor(int type) {
    std::string placeholder = LocalizedText::textOr(
        "link_placeholder_" + FirebaseData::getInstance()->getTypeNetwork(type),
        FirebaseData::getInstance()->getTypePlaceholder(type));
    if (placeholder.empty())
        placeholder = QuorbHelper::getLocalizedString("dialog_edit_link_placeholder");
    _input->setPlaceHolder(placeholder);
}

void EditLinkDialog::makeRoomForType() {
    if (!_selectText->isVisible()) return;
    _selectText->setVisible(false);
    _bubble->setPositionY(_bubble->getPositionY() - kTypeShift);
    _input->setPositionY(_input->getPositionY() + kTypeShift);
}

void EditLinkDialog::openKeyboardLater(float delay) {
    engine::WeakRef<engine::ui::EditBox> box(_input);
    runAction(
        engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create([box] {
                                     engine::ui::EditBox* b = box.get();
                                     if (b && b->isVisible()) b->openKeyboard();
                                 })));
}

void EditLinkDialog::setLink(const Link& newLink) {
    link = newLink;
    showTitleFor(link.type, !link.url.empty());
    _title = titleLabel->getString();
    if (link.type != 0) {
        makeRoomForType();
        _bubble->typeText = link.typeText;
        _bubble->setLinkType(link.type);
    }
    _input->setText(link.url);
    openKeyboardLater(0.2f);
    showPlaceholderFor(link.type);
}

void EditLinkDialog::editBoxTextChanged(engine::ui::EditBox* box, const std::string& text) {
    if (text.empty()) return;
    if (base::utf8Length(box->getText()) <= kGuessAfterChars) return;
    // The text as it will be saved (trimmed, "Name <address>", numbers as "+" and digits) and the
    // kind of link it names.
    const LinkGuess guess = LinkGuess::of(box->getText());

    if (!guess.detect) {
        connectionFilter = guess.filter;
        if (link.type == 0) {
            // A guess made from an earlier text is dropped with its title: the bubble's type is
            // what saving stores.
            _bubble->linkType = 0;
            _bubble->setBubbleType(E_BUBBLE_TYPE_SELECT);
            titleLabel->setString(_title);
        }
        return;
    }
    if (link.type != 0) return;  // a chosen type changes only in the picker
    const int guessed =
        FirebaseData::getInstance()->detectType(StringHelper::asciiLower(guess.text));
    connectionFilter = guess.filter;
    _bubble->setLinkType(guessed);
    const std::string network = FirebaseData::getInstance()->getTypeNetwork(guessed);
    if (!network.empty()) {
        titleLabel->setString(LocalizedText::format(
            "dialog_edit_link_title_custom", {{"network", StringHelper::asciiUpper(network)}}));
    } else {
        titleLabel->setString(_title);
    }
}

void EditLinkDialog::showIconPicker() {
    if (!getParent() || (_picker.get() && _picker.get()->getParent())) return;
    SelectTypeDialog* picker = SelectTypeDialog::create();
    if (!picker) return;
    // The edit box would show through the picker: it is hidden while the picker is open.
    engine::WeakRef<engine::ui::EditBox> box(_input);
    engine::WeakRef<SelectTypeDialog> shown(picker);
    runAction(engine::Sequence::create(engine::DelayTime::create(0.0001f),
                                       engine::CallFunc::create([box, shown] {
                                           engine::ui::EditBox* b = box.get();
                                           SelectTypeDialog* p = shown.get();
                                           if (b && p && p->getParent()) b->setVisible(false);
                                       })));

    // Above the dialog whatever z-order its opener gave it.
    getParent()->addChild(picker, std::max(kPickerZOrder, getLocalZOrder() + 1));
    picker->setOpener(this);
    _picker = engine::WeakRef<SelectTypeDialog>(picker);
    _typeChosenInPicker = false;

    if (_bubble->linkType == kCustomType) picker->setCustomIconText(_bubble->typeText);
    if (!connectionFilter.empty()) picker->setPreFilter(connectionFilter);
    if (_bubble->linkType != 0) picker->setPreType(_bubble->linkType);

    engine::WeakRef<EditLinkDialog> self(this);
    picker->setClosedCallback([self] {
        if (EditLinkDialog* dialog = self.get()) dialog->pickerClosed();
    });
    picker->setTypeCallback([self](int type, const std::string& text) {
        if (EditLinkDialog* dialog = self.get()) dialog->typeChosen(type, text);
    });
}

void EditLinkDialog::typeChosen(int type, const std::string& text) {
    _input->setVisible(true);
    _typeChosenInPicker = true;
    _bubble->typeText = text;
    _bubble->setLinkType(type);
    link.type = type;
    makeRoomForType();
    showTitleFor(type, true);
    _title = titleLabel->getString();
    showPlaceholderFor(type);
}

void EditLinkDialog::pickerClosed() {
    _input->setVisible(true);
    // The picker is leaving the screen now and still holds the keyboard: the edit box takes it
    // at the next frame, once the picker is gone.
    if (_typeChosenInPicker && !isClosing()) openKeyboardLater(0);
    _typeChosenInPicker = false;
}

void EditLinkDialog::testLinkPressed() {
    _bubble->url = LinkGuess::of(_input->getText()).text;
    std::string address = _bubble->getLink();
    // Mail addresses and phone numbers are handed over as such: the system opens them by their
    // schemes.
    if (engine::UrlOpener::schemeOf(address).empty()) {
        if (ValidationHelper::isMail(address)) {
            address = "mailto:" + address;
        } else if (!LinkGuess::phone(address).number.empty()) {
            // Dialled as the phone app is: "+" and digits, an extension after a pause.
            NativeLaunchersHelper::getNativeLauncher(
                "phone", address, [&](const std::string& dial) { address = dial; });
        }
    }
    // Also when the system's opener starts and then finds nothing to open it with.
    auto failed = [] {
        QuorbHelper::showToast(QuorbHelper::getLocalizedString("dialog_edit_link_test_failed"));
    };
    if (!engine::UrlOpener::instance().openUrl(address, [failed](int status) {
            if (status != 0) failed();
        }))
        failed();
}

void EditLinkDialog::saveLinkPressed() {
    if (!saveCallback) return;
    Link result;
    result.url = LinkGuess::of(_input->getText()).text;
    result.type = _bubble->linkType;
    result.typeText = _bubble->typeText;
    engine::RefPtr<EditLinkDialog> keep(this);
    SaveCallback callback = saveCallback;
    callback(result);
    closeNow();
}

}  // namespace quorb
