#include "dialogs/SettingsDialog.h"

#include "backend/FirebaseAuth.h"
#include "model/DataManager.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RelativeBox.h"

namespace quorb {

namespace {
constexpr float kRowHeight = 25;

// The dialog's geometry: the panel `panelHeight` high (less without the sign-out row), in its
// content area (under the header) a column of rows `kRowHeight` high from the top; in a row, the icon and the text
// `rowInset` in from the left, the tick `rowInset` in from the right; each divider
// `dividerBelowRow` under its row's middle.
struct SettingsLayout {
    float panelHeight;
    float rowInset = 2;
    float dividerBelowRow = 12;
    float iconScale = 0.8f;
    float signOutIconScale = 0.5f;
    float tickScale = 0.8f;

    static SettingsLayout on(bool signedIn) {
        SettingsLayout layout;
        layout.panelHeight = signedIn ? 185.0f : 160.0f;
        return layout;
    }
};
const engine::Color3B kRowColor(81, 162, 232);

struct Row {
    const char* name;
    const char* icon;
    const char* textKey;
    bool isSwitch;
};

constexpr Row kRows[] = {
    {"feedback", "res/icons/settings/feedback.png", "dialog_settings_feedback", false},
    {"sound", "res/icons/settings/sound.png", "dialog_settings_sound", true},
    {"vibrate", "res/icons/settings/vibrate.png", "dialog_settings_vibrate", true},
    {"notifications", "res/icons/settings/notifications.png", "dialog_settings_notifications",
     true},
    {"rate", "res/icons/settings/rate.png", "dialog_settings_rate_android", false},
    {"signout", "res/icons/settings/signout.png", "dialog_settings_sign_out", false},
};

const char* checkedPicture(bool on) {
    return on ? "res/icons/settings/checked.png" : "res/icons/settings/unchecked.png";
}
}  // namespace

SettingsDialog* SettingsDialog::create() { return initAndAutorelease(new SettingsDialog()); }

bool SettingsDialog::switchValue(const std::string& name) {
    const DataManager* data = DataManager::getInstance();
    if (name == "sound") return data->sound;
    if (name == "vibrate") return data->vibrate;
    return data->notifications;
}

void SettingsDialog::onDialogStart() {
    titleLabel->setString(QuorbHelper::getLocalizedString("dialog_settings_title"));
    titleIcon->setTexture("res/settings.png");

    const bool signedIn = FirebaseAuth::getInstance()->isUserLoggedIn();
    // The panel shrinks to its rows and stays centred; the content area is the panel under the
    // header.
    const SettingsLayout layout = SettingsLayout::on(signedIn);
    placePanel({.height = layout.panelHeight});
    const engine::Size area = content->getContentSize();

    const size_t rows = signedIn ? std::size(kRows) : std::size(kRows) - 1;
    float y = area.height - kRowHeight * 0.5f;
    for (size_t i = 0; i < rows; ++i, y -= kRowHeight) {
        const Row& row = kRows[i];
        engine::ui::Button* button = engine::ui::Button::create("res/empty.png");
        button->setScale9Enabled(true);
        button->setCapInsets(engine::Rect(0, 0, 1, 1));
        button->setContentSize(engine::Size(area.width, kRowHeight));
        button->setName(row.name);
        button->setPosition(engine::Vec2(area.width * 0.5f, y));
        button->addClickEventListener([this](engine::Ref* sender) { buttonPressed(sender); });
        content->addChild(button);

        engine::Sprite* icon = engine::Sprite::create(row.icon);
        if (!icon) icon = engine::Sprite::create();
        const float iconWidth = icon->getContentSize().width;
        icon->setColor(kRowColor);
        icon->setScale(std::string(row.name) == "signout" ? layout.signOutIconScale
                                                          : layout.iconScale);
        icon->setPosition(layout.rowInset + iconWidth * 0.5f, kRowHeight * 0.5f);
        button->addChild(icon);

        engine::Label* text = engine::Label::createWithTTF(
            QuorbHelper::getLocalizedString(row.textKey), FONT_REGULAR, 10);
        text->setName("text");
        text->setTextColor(engine::Color4B(kRowColor, 255));
        text->setPosition(iconWidth + layout.rowInset + text->getContentSize().width * 0.5f,
                          kRowHeight * 0.5f);
        button->addChild(text);

        if (row.isSwitch) {
            engine::Sprite* checked = engine::Sprite::create(checkedPicture(switchValue(row.name)));
            if (!checked) checked = engine::Sprite::create();
            checked->setName("checked");
            checked->setColor(kRowColor);
            checked->setScale(layout.tickScale);
            checked->setPosition(
                area.width - checked->getContentSize().width * 0.5f - layout.rowInset,
                kRowHeight * 0.5f);
            button->addChild(checked);
        }

        if (i + 1 < rows) {
            engine::LayerColor* divider =
                engine::LayerColor::create(engine::Color4B(0, 137, 255, 50), area.width, 1);
            divider->setName(std::string("divider-") + row.name);
            divider->setPosition(0, y - layout.dividerBelowRow);
            content->addChild(divider);
        }
    }
}

void SettingsDialog::buttonPressed(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    const std::string name = button->getName();
    if (name == "sound" || name == "vibrate" || name == "notifications") {
        const bool on = !switchValue(name);
        if (auto* checked = dynamic_cast<engine::Sprite*>(button->getChildByName("checked"))) {
            checked->setTexture(checkedPicture(on));
        }
        DataManager::getInstance()->setBool(name, on);
    } else if (name == "feedback") {
        QuorbHelper::sendFeedback();
    } else if (name == "rate") {
        QuorbHelper::rateApp();
    } else if (name == "signout") {
        engine::RefPtr<SettingsDialog> keep(this);
        FirebaseAuth::getInstance()->signOut();
        DataManager::getInstance()->signOut();
        if (settingsCallback) {
            SettingsCallback callback = settingsCallback;
            callback(C_SETTINGS_SIGNED_OUT);
        }
        closeNow();
    }
}

}  // namespace quorb
