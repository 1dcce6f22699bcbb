#include "dialogs/AccountDialog.h"

#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"

#include "backend/FirebaseUsers.h"
#include "backend/contract/Analytics.h"
#include "model/DataManager.h"
#include "model/User.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"

#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RelativeBox.h"
#include "engine/ui/TextField.h"

namespace quorb {

namespace {
const engine::Color3B kCyan = kDialogCyanText;

engine::Sprite* picture(const char* path) {
    engine::Sprite* sprite = engine::Sprite::create(path);
    return sprite ? sprite : engine::Sprite::create();
}

// The dialog's geometry, in the content area: the rows (IconRows), the first icon's top
// `firstRowBelowTop` under the content's top and each further one `rowGap` under the one above,
// the texts `textDrop` lower than their icons; a field counts `fieldWidth` wide and its underline,
// `underlineDrop` under it, is as long. Under the rows, `rowsAboveButton` of room, then the my-tags
// button `buttonBottom` above the content's bottom. Where the rows do not fit the visible height
// in one column, the three fields go in a column beside the four totals.
struct AccountLayout {
    float firstRowBelowTop = 4;
    float rowGap = 10;
    float textDrop = 6;
    float underlineDrop = 2;
    float fieldWidth = 120;
    float fieldHeight = 24;
    float rowsAboveButton = 6;
    float buttonBottom = 5;
    size_t fieldRows = 3;
};

const AccountLayout kLayout;

}  // namespace

AccountDialog* AccountDialog::create() { return initAndAutorelease(new AccountDialog()); }

void AccountDialog::onDialogStart() {
    titleLabel->setString(QuorbHelper::getLocalizedString("dialog_account_title"));
    titleIcon->setTexture("res/account.png");
    DataManager* data = DataManager::getInstance();
    const User* user = data->user.get();

    const char* icons[] = {"res/dialogs/icons/name.png",  "res/dialogs/icons/mail.png",
                           "res/dialogs/icons/phone.png", "res/dialogs/icons/history.png",
                           "res/dialogs/icons/faved.png", "res/dialogs/icons/shared.png",
                           "res/dialogs/icons/points.png"};
    const std::string labels[] = {
        LocalizedText::count("dialog_account_label1", static_cast<int64_t>(data->history.size())),
        LocalizedText::count("dialog_account_label2", static_cast<int64_t>(data->faved.size())),
        LocalizedText::count("dialog_account_label3", user ? user->shared : 0),
        LocalizedText::count("dialog_account_label4", user ? user->points : 0),
    };

    for (int row = 0; row < 7; ++row) {
        engine::Sprite* icon = picture(icons[row]);
        content->addChild(icon);

        if (row >= 3) {
            engine::Label* label = engine::Label::createWithTTF(labels[row - 3], FONT_REGULAR, 9);
            label->setName("label" + std::to_string(row + 1));
            label->setTextColor(engine::Color4B(kCyan, 255));
            label->setAnchorPoint(engine::Vec2(0, 0));
            content->addChild(label);
            _rows.push_back({icon, label});
            continue;
        }

        const std::string* value = nullptr;
        if (user) value = row == 0 ? &user->name : row == 1 ? &user->email : &user->phoneNumber;
        engine::ui::TextField* field = engine::ui::TextField::create(
            QuorbHelper::getLocalizedString("dialog_account_add"), FONT_REGULAR, 9);
        field->setTextColor(engine::Color4B(kCyan, 255));
        field->setPlaceHolderColor(engine::Color4B(kDialogGreyText, 255));
        if (value && *value != "empty") field->setString(*value);
        // A box a finger can hit, the text in its middle: anchored at its left middle, level
        // with its icon.
        field->setTextAreaSize(engine::Size(kLayout.fieldWidth, kLayout.fieldHeight));
        field->setTextHorizontalAlignment(engine::TextHAlignment::Left);
        field->setTextVerticalAlignment(engine::TextVAlignment::Center);
        field->setAnchorPoint(engine::Vec2(0, 0.5f));
        engine::LayerColor* underline =
            engine::LayerColor::create(engine::Color4B(kCyan, 50), kLayout.fieldWidth, 1);
        underline->setVisible(false);
        content->addChild(field);
        content->addChild(underline);
        _rows.push_back({icon, field, kLayout.fieldWidth, 0.0f});
        switch (row) {
            case 0:
                field->setName("nameField");
                _nameField = field;
                nameUnderline = underline;
                field->addEventListener([this](engine::Ref* s, engine::ui::TextField::EventType t) {
                    nameFieldChanged(s, static_cast<int>(t));
                });
                break;
            case 1:
                field->setName("emailField");
                _emailField = field;
                emailUnderline = underline;
                field->addEventListener([this](engine::Ref* s, engine::ui::TextField::EventType t) {
                    emailFieldChanged(s, static_cast<int>(t));
                });
                break;
            default:
                field->setName("phoneField");
                _phoneField = field;
                phoneUnderline = underline;
                field->addEventListener([this](engine::Ref* s, engine::ui::TextField::EventType t) {
                    phoneFieldChanged(s, static_cast<int>(t));
                });
                break;
        }
    }

    _myTagsButton = createDialogButton("res/saveBg.png",
                                       QuorbHelper::getLocalizedString("dialog_account_button"),
                                       panel->getContentSize().width);
    _myTagsButton->setName("myTagsButton");
    _myTagsButton->addClickEventListener([this](engine::Ref*) {
        backend::Analytics::logEvent("USER", "ACCOUNT", "MY TAGS PRESSED");
        engine::RefPtr<AccountDialog> keep(this);
        if (myTagsCallback) {
            std::function<void()> callback = myTagsCallback;
            callback();
        }
        closeNow();
    });
    content->addChild(_myTagsButton);
}

void AccountDialog::relayout() {
    BaseDialog::relayout();
    IconRows rows;
    rows.gap = kLayout.rowGap;
    rows.textDrop = kLayout.textDrop;
    const float buttonHeight = _myTagsButton->getContentSize().height;
    const auto panelFor = [&](int columns) {
        return kHeaderHeight + kLayout.firstRowBelowTop +
               rows.height(_rows, columns, kLayout.fieldRows) + kLayout.rowsAboveButton +
               buttonHeight + kLayout.buttonBottom;
    };
    const float room = visibleSize.height - 2 * kScreenGap;
    const int columns = panelFor(1) <= room ? 1 : 2;
    placePanel({.height = columns == 1 ? std::max(kPanelHeight, panelFor(1)) : panelFor(2)});

    const engine::Size area = content->getContentSize();
    rows.place(_rows, columns, kLayout.fieldRows, area.width,
               area.height - kLayout.firstRowBelowTop);
    engine::LayerColor* underlines[] = {nameUnderline, emailUnderline, phoneUnderline};
    for (size_t i = 0; i < kLayout.fieldRows; ++i) {
        const engine::Vec2 at = _rows[i].text->getPosition();
        // Under the text line in the middle of the field.
        underlines[i]->setPosition(at.x, at.y - kLayout.textDrop - kLayout.underlineDrop);
    }
    _myTagsButton->setPosition(
        engine::Vec2(area.width * 0.5f, buttonHeight * 0.5f + kLayout.buttonBottom));
}

bool AccountDialog::editingEnded(engine::LayerColor* underline, int event) {
    using EventType = engine::ui::TextField::EventType;
    switch (static_cast<EventType>(event)) {
        case EventType::AttachWithIME:
            if (!underline->isVisible()) underline->setVisible(true);
            return false;
        case EventType::DetachWithIME:
            engine::Director::getInstance()->setSoftKeyboardVisible(false);
            underline->setVisible(false);
            return true;
        default:
            return false;
    }
}

void AccountDialog::nameFieldChanged(engine::Ref*, int event) {
    if (!editingEnded(nameUnderline, event)) return;
    const std::string text = _nameField->getString();
    if (User* user = DataManager::getInstance()->user.get()) user->name = text;
    FirebaseUsers::updateUser("name", backend::Variant(text));
    backend::Analytics::logEvent("USER", "ACCOUNT", "NAME UPDATED");
}

void AccountDialog::phoneFieldChanged(engine::Ref*, int event) {
    if (!editingEnded(phoneUnderline, event)) return;
    const std::string text = _phoneField->getString();
    if (User* user = DataManager::getInstance()->user.get()) user->phoneNumber = text;
    FirebaseUsers::updateUser("phoneNumber", backend::Variant(text));
    backend::Analytics::logEvent("USER", "ACCOUNT", "PHONE UPDATED");
}

void AccountDialog::emailFieldChanged(engine::Ref*, int event) {
    if (!editingEnded(emailUnderline, event)) return;
    const std::string text = _emailField->getString();
    User* user = DataManager::getInstance()->user.get();
    if (text.empty()) {
        if (user) user->email = "";
        FirebaseUsers::updateUser("email", backend::Variant(std::string()));
        return;
    }
    // An address without "@" is not stored; the field keeps showing it.
    if (text.find('@') == std::string::npos) return;
    if (user) user->email = text;
    FirebaseUsers::updateUser("email", backend::Variant(text));
    backend::Analytics::logEvent("USER", "ACCOUNT", "EMAIL UPDATED");
}

}  // namespace quorb
