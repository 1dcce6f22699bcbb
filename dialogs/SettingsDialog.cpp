#include "dialogs/SettingsDialog.h"

#include "dialogs/DialogColors.h"

#include "backend/FirebaseAuth.h"
#include "backend/contract/Analytics.h"
#include "model/DataManager.h"
#include "platform/Constants.h"
#include "platform/LocaleRules.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RelativeBox.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace quorb {

namespace {
constexpr float kRowHeight = 25;

// The dialog's geometry: the panel as high as the header and its rows (less without the
// sign-out row) when the visible area allows, in its content area (under the header) a column of
// rows `kRowHeight` high from the top, which scrolls when the panel is shorter than its rows; in
// a row, the icon and the text `rowInset` in from the left, the tick `rowInset` in from the right,
// the language names `languageGap` apart ending `rowInset` in from the right; each divider
// `dividerBelowRow` under its row's middle.
struct SettingsLayout {
    float panelHeight;
    float rowInset = 2;
    float dividerBelowRow = 12;
    float iconScale = 0.8f;
    float signOutIconScale = 0.5f;
    float tickScale = 0.8f;
    float languageGap = 8;

    static SettingsLayout on(size_t rows) {
        SettingsLayout layout;
        layout.panelHeight = BaseDialog::kHeaderHeight + kRowHeight * static_cast<float>(rows);
        return layout;
    }
};
// The rows' blue, dark enough to read on the white panel.
const engine::Color3B kRowColor = kDialogBlueText;
// The language in use, among the others of its row.
const engine::Color3B kCurrentLanguageColor(0, 92, 170);

enum class RowKind { Action, Switch, Languages };

struct Row {
    const char* name;
    const char* icon;
    const char* textKey;
    RowKind kind;
};

constexpr Row kRows[] = {
    {"feedback", "res/icons/settings/feedback.png", "dialog_settings_feedback", RowKind::Action},
    {"sound", "res/icons/settings/sound.png", "dialog_settings_sound", RowKind::Switch},
    {"vibrate", "res/icons/settings/vibrate.png", "dialog_settings_vibrate", RowKind::Switch},
    {"notifications", "res/icons/settings/notifications.png", "dialog_settings_notifications",
     RowKind::Switch},
    {"analytics", "res/icons/settings/analytics.png", "dialog_settings_analytics", RowKind::Switch},
    {"language", "res/icons/settings/language.png", "dialog_settings_language", RowKind::Languages},
    {"rate", "res/icons/settings/rate.png", "dialog_settings_rate_android", RowKind::Action},
    {"signout", "res/icons/settings/signout.png", "dialog_settings_sign_out", RowKind::Action},
};

// A language's button in the language row: "language-fr".
constexpr const char* kLanguagePrefix = "language-";

const char* checkedPicture(bool on) {
    return on ? "res/icons/settings/checked.png" : "res/icons/settings/unchecked.png";
}
}  // namespace

SettingsDialog* SettingsDialog::create() { return initAndAutorelease(new SettingsDialog()); }

bool SettingsDialog::switchValue(const std::string& name) {
    const DataManager* data = DataManager::getInstance();
    if (name == "sound") return data->sound;
    if (name == "vibrate") return data->vibrate;
    if (name == "analytics") return data->analytics;
    return data->notifications;
}

void SettingsDialog::onDialogStart() {
    titleLabel->setString(QuorbHelper::getLocalizedString("dialog_settings_title"));
    titleIcon->setTexture("res/settings.png");

    const bool signedIn = FirebaseAuth::getInstance()->isUserLoggedIn();
    _rowCount = signedIn ? std::size(kRows) : std::size(kRows) - 1;
    // The panel shrinks to its rows and stays centred; the content area is the panel under the
    // header.
    const SettingsLayout layout = SettingsLayout::on(_rowCount);
    placePanel({.height = layout.panelHeight});

    _rowList = engine::ui::ScrollView::create();
    _rowList->setName("rowList");
    _rowList->setDirection(engine::ui::ScrollView::Direction::Vertical);
    _rowList->setBounceEnabled(false);
    content->addChild(_rowList);

    for (size_t i = 0; i < _rowCount; ++i) {
        const Row& row = kRows[i];
        // No picture: the row's size is its touch area, its icon and text what it shows.
        engine::ui::Button* button = engine::ui::Button::create();
        button->setName(row.name);
        button->addClickEventListener([this](engine::Ref* sender) { buttonPressed(sender); });
        _rowList->addChild(button);

        engine::Sprite* icon = engine::Sprite::create(row.icon);
        if (!icon) icon = engine::Sprite::create();
        icon->setName("icon");
        icon->setColor(kRowColor);
        icon->setScale(std::string(row.name) == "signout" ? layout.signOutIconScale
                                                          : layout.iconScale);
        button->addChild(icon);

        // Anchored at its left end: a text in another language keeps its place by the icon.
        engine::Label* text = engine::Label::createWithTTF(
            QuorbHelper::getLocalizedString(row.textKey), FONT_REGULAR, 10);
        text->setName("text");
        text->setTextColor(engine::Color4B(kRowColor, 255));
        text->setAnchorPoint(engine::Vec2(0, 0.5f));
        button->addChild(text);

        if (row.kind == RowKind::Switch) {
            engine::Sprite* checked = engine::Sprite::create(checkedPicture(switchValue(row.name)));
            if (!checked) checked = engine::Sprite::create();
            checked->setName("checked");
            checked->setColor(kRowColor);
            checked->setScale(layout.tickScale);
            button->addChild(checked);
        }
        if (row.kind == RowKind::Languages) {
            // Each shipped language by its own name, the one in use marked.
            for (const std::string& language : locale::shippedLanguages()) {
                engine::ui::Button* choice = engine::ui::Button::create("res/empty.png");
                choice->setScale9Enabled(true);
                choice->setCapInsets(engine::Rect(0, 0, 1, 1));
                choice->setName(kLanguagePrefix + language);
                choice->setTitleFontName(FONT_REGULAR);
                choice->setTitleFontSize(10);
                choice->setTitleText(LocalizedText::text("language_" + language));
                choice->addClickEventListener(
                    [this](engine::Ref* sender) { buttonPressed(sender); });
                button->addChild(choice);
            }
            markLanguage(LocalizedText::language());
        }

        if (i + 1 < _rowCount) {
            engine::LayerColor* divider =
                engine::LayerColor::create(engine::Color4B(0, 137, 255, 50), 1, 1);
            divider->setName(std::string("divider-") + row.name);
            _rowList->addChild(divider);
        }
    }
}

void SettingsDialog::relayout() {
    BaseDialog::relayout();
    if (!_rowList) return;
    const SettingsLayout layout = SettingsLayout::on(_rowCount);
    // Where not every row fits, as many whole rows as do: none shows cut at the list's bottom.
    const float room = visibleSize.height - 2 * kScreenGap;
    if (layout.panelHeight > room) {
        const float rows = std::max(1.0f, std::floor((room - kHeaderHeight) / kRowHeight));
        placePanel({.height = kHeaderHeight + rows * kRowHeight});
    }
    const engine::Size area = content->getContentSize();
    const float rowsHeight = kRowHeight * static_cast<float>(_rowCount);
    _rowList->setContentSize(area);
    _rowList->setPosition(engine::Vec2(0, 0));
    _rowList->setInnerContainerSize(engine::Size(area.width, std::max(area.height, rowsHeight)));
    const float top = _rowList->getInnerContainerSize().height;
    engine::ui::Layout* rows = _rowList->getInnerContainer();

    // The texts start after the widest icon, so that they line up.
    float iconColumn = 0;
    for (size_t i = 0; i < _rowCount; ++i)
        if (engine::Node* button = rows->getChildByName(kRows[i].name))
            if (engine::Node* icon = button->getChildByName("icon"))
                iconColumn = std::max(iconColumn, icon->getContentSize().width);

    float y = top - kRowHeight * 0.5f;
    for (size_t i = 0; i < _rowCount; ++i, y -= kRowHeight) {
        const Row& row = kRows[i];
        auto* button = rows->getChildByName<engine::ui::Button>(row.name);
        if (!button) continue;
        button->setContentSize(engine::Size(area.width, kRowHeight));
        button->setPosition(engine::Vec2(area.width * 0.5f, y));
        float iconWidth = 0;
        if (engine::Node* icon = button->getChildByName("icon")) {
            iconWidth = icon->getContentSize().width;
            icon->setPosition(layout.rowInset + iconWidth * 0.5f, kRowHeight * 0.5f);
        }
        if (engine::Node* text = button->getChildByName("text"))
            text->setPosition(iconColumn + layout.rowInset, kRowHeight * 0.5f);
        if (engine::Node* checked = button->getChildByName("checked"))
            checked->setPosition(
                area.width - checked->getContentSize().width * 0.5f - layout.rowInset,
                kRowHeight * 0.5f);
        if (row.kind == RowKind::Languages) {
            // Right to left from the row's end, in the order they are listed.
            float right = area.width - layout.rowInset;
            const auto& languages = locale::shippedLanguages();
            for (auto it = languages.rbegin(); it != languages.rend(); ++it) {
                auto* choice = button->getChildByName<engine::ui::Button>(kLanguagePrefix + *it);
                if (!choice) continue;
                const float width = choice->getTitleRenderer()->getContentSize().width + 6;
                choice->setContentSize(engine::Size(width, kRowHeight));
                choice->setPosition(engine::Vec2(right - width * 0.5f, kRowHeight * 0.5f));
                right -= width + layout.languageGap;
            }
        }
        if (engine::Node* divider = rows->getChildByName(std::string("divider-") + row.name)) {
            divider->setContentSize(engine::Size(area.width, 1));
            divider->setPosition(0, y - layout.dividerBelowRow);
        }
    }
}

void SettingsDialog::markLanguage(const std::string& current) {
    engine::Node* rows = _rowList ? _rowList->getInnerContainer() : nullptr;
    engine::Node* row = rows ? rows->getChildByName("language") : nullptr;
    if (!row) return;
    for (const std::string& language : locale::shippedLanguages()) {
        auto* choice = row->getChildByName<engine::ui::Button>(kLanguagePrefix + language);
        if (!choice) continue;
        const bool inUse = language == current;
        choice->setTitleColor(inUse ? kCurrentLanguageColor : kRowColor);
        engine::Label* title = choice->getTitleRenderer();
        title->enableUnderline(inUse);
    }
}

void SettingsDialog::chooseLanguage(const std::string& language) {
    if (language == LocalizedText::language() &&
        !DataManager::getInstance()->chosenLanguage().empty())
        return;
    engine::RefPtr<SettingsDialog> keep(this);
    DataManager::getInstance()->setChosenLanguage(language);
    // Every screen open now is written again in the new language, keeping what it shows.
    const LocalizedText::Translation translation = LocalizedText::switchLanguage(language);
    LocalizedText::relabel(engine::Director::getInstance()->getRunningScene(), translation);
    markLanguage(LocalizedText::language());
    relayout();
    if (settingsCallback) {
        SettingsCallback callback = settingsCallback;
        callback(C_SETTINGS_LANGUAGE_CHANGED);
    }
}

void SettingsDialog::buttonPressed(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    const std::string name = button->getName();
    if (name == "sound" || name == "vibrate" || name == "notifications" || name == "analytics") {
        const bool on = !switchValue(name);
        if (auto* checked = dynamic_cast<engine::Sprite*>(button->getChildByName("checked"))) {
            checked->setTexture(checkedPicture(on));
        }
        DataManager::getInstance()->setBool(name, on);
        // Off, nothing more is recorded or sent from this moment.
        if (name == "analytics") backend::Analytics::setCollectionEnabled(on);
    } else if (name.rfind(kLanguagePrefix, 0) == 0) {
        chooseLanguage(name.substr(std::string(kLanguagePrefix).size()));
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
