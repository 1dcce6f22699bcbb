#include "widgets/EditLinkItem.h"

#include "widgets/IconTexture.h"

#include "backend/FirebaseData.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"

#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "base/Utf8.h"

#include <cstdlib>

namespace quorb {

namespace {

// The custom type: its bubble shows the first letter of the link's type text.
constexpr int kCustomType = 33;
// The catalogue's colour of types whose rows take their colour from their place in the list.
constexpr const char* kColorByIndex = "#001122";

const engine::Color4B kAddressColor(0, 0, 0, 255);
const engine::Color4B kPlaceholderColor(166, 166, 166, 255);
const engine::Color3B kAddColor(31, 187, 126);

// The first `maxChars` characters of text followed by "..." when it is longer; a character is
// never split.
std::string cutText(const std::string& text, size_t maxChars) {
    if (base::utf8Length(text) <= maxChars) return text;
    return text.substr(0, base::utf8PrefixBytes(text, maxChars)) + "...";
}

}  // namespace

EditLinkItem* EditLinkItem::create() { return initAndAutorelease(new EditLinkItem()); }

bool EditLinkItem::init() {
    if (!Layer::init()) return false;
    const bool tablet = QuorbHelper::isTablet();

    engine::ui::Layout* container = engine::ui::Layout::create();
    container->setName("container");
    addChild(container);

    addressField = engine::ui::Button::create("res/inputBg.png");
    addressField->setName("addressField");
    addressField->setScale9Enabled(true);
    addressField->setZoomScale(0);
    addressField->setContentSize(engine::Size(tablet ? 170 : 120, 15));
    addressField->setPosition(engine::Vec2(tablet ? 30 : 0, 0));
    addressField->addClickEventListener([this](engine::Ref*) {
        if (_addRow) {
            report(E_EDIT_LINK_CREATE);
        } else {
            linkPreviewPressed();
        }
    });
    container->addChild(addressField);
    const engine::Size field = addressField->getContentSize();

    addressLabel = engine::Label::createWithTTF(
        QuorbHelper::getLocalizedString("edit_link_item_test"), FONT_REGULAR, 8);
    addressLabel->setName("addressLabel");
    addressLabel->setTextColor(kAddressColor);
    addressLabel->setHorizontalAlignment(engine::TextHAlignment::Left);
    addressLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
    addressLabel->setPosition(17, field.height * 0.5f);
    addressField->addChild(addressLabel);

    typeBubble = engine::ui::Button::create("res/bubblebg-small.png");
    typeBubble->setName("typeBubble");
    typeBubble->setColor(ColorsHelper::fromHex(COLOR_RED));
    typeBubble->setScale(0.98f);
    typeBubble->setPosition(engine::Vec2(7.5f, field.height * 0.5f + 0.2f));
    typeBubble->addClickEventListener(
        [this](engine::Ref*) { report(_addRow ? E_EDIT_LINK_CREATE : E_EDIT_LINK_OPEN); });
    addressField->addChild(typeBubble);
    const engine::Size bubble = typeBubble->getContentSize();

    icon = engine::Sprite::create();
    icon->setName("icon");
    icon->setPosition(bubble.width * 0.5f, bubble.height * 0.5f);
    icon->setScale(0.5f);
    icon->setVisible(false);
    typeBubble->addChild(icon);

    letterLabel = engine::Label::createWithTTF("A", FONT_BOLD, 8);
    letterLabel->setName("letterLabel");
    letterLabel->setTextColor(engine::Color4B(255, 255, 255, 255));
    letterLabel->setPosition(bubble.width * 0.5f, bubble.height * 0.5f - 0.2f);
    letterLabel->setVisible(false);
    typeBubble->addChild(letterLabel);

    enableButton = engine::ui::Button::create("res/bubblebg-small.png");
    enableButton->setName("enableButton");
    enableButton->setPosition(engine::Vec2(addressField->getPositionX() + field.width * 0.5f + 12,
                                           addressField->getPositionY()));
    enableButton->addClickEventListener([this](engine::Ref*) { enablePressed(); });
    container->addChild(enableButton);
    const engine::Size toggle = enableButton->getContentSize();

    enabledFill = engine::Sprite::create("res/bubblebg-small.png");
    enabledFill->setName("enabledFill");
    enabledFill->setPosition(toggle.width * 0.5f, toggle.height * 0.5f);
    enabledFill->setScale(0.8f);
    enabledFill->setColor(ColorsHelper::fromHex(COLOR_RED));
    enabledFill->setVisible(false);
    enableButton->addChild(enabledFill);

    checkMark = engine::Sprite::create("res/editCheck.png");
    checkMark->setName("checkMark");
    checkMark->setPosition(toggle.width * 0.5f, toggle.height * 0.5f);
    enableButton->addChild(checkMark);

    deleteButton = engine::ui::Button::create("res/editDelete.png");
    deleteButton->setName("deleteButton");
    deleteButton->setPosition(engine::Vec2(enableButton->getPositionX() + toggle.width * 0.5f + 12,
                                           enableButton->getPositionY()));
    deleteButton->addClickEventListener([this](engine::Ref*) { deletePressed(); });
    container->addChild(deleteButton);
    return true;
}

void EditLinkItem::showAddress(const std::string& text, size_t maxChars, bool placeholder) {
    addressLabel->setString(cutText(text, maxChars));
    addressLabel->setTextColor(placeholder ? kPlaceholderColor : kAddressColor);
}

void EditLinkItem::setup(const Link& newLink) {
    link = newLink;
    setLinkType(link.type, link.typeText);
    const size_t maxChars = QuorbHelper::isTablet() ? kTabletAddressChars : kPhoneAddressChars;
    if (!link.url.empty()) {
        showAddress(link.url, maxChars, false);
    } else {
        std::string placeholder = LocalizedText::textOr(
            "link_placeholder_" + FirebaseData::getInstance()->getTypeNetwork(link.type),
            FirebaseData::getInstance()->getTypePlaceholder(link.type));
        if (placeholder.empty())
            placeholder = QuorbHelper::getLocalizedString("edit_link_item_placeholder");
        showAddress(placeholder, maxChars, true);
    }
    enabledFill->setVisible(link.enabled);
}

std::string EditLinkItem::typeColor(int type) const {
    const std::string color = FirebaseData::getInstance()->getTypeColor(type);
    if (color != kColorByIndex) return color;
    const std::string own[] = {color1, color2, color3, color4};
    const char* plain[] = {COLOR_GREEN, COLOR_AMBER, COLOR_RED, COLOR_CYAN};
    const int index = getTag();
    if (index >= 0 && index <= 8) return customColors ? own[index % 4] : plain[index % 4];
    const char* drawn[] = {COLOR_CYAN, COLOR_RED, COLOR_AMBER, COLOR_GREEN};
    return drawn[std::rand() % 4];
}

void EditLinkItem::setLinkType(int type, const std::string& typeText) {
    link.type = type;
    link.typeText = typeText;
    if (type == kCustomType) {
        icon->setVisible(false);
        const size_t first = base::utf8PrefixBytes(typeText, 1);
        letterLabel->setString(StringHelper::asciiUpper(typeText.substr(0, first)));
        letterLabel->setVisible(true);
    } else {
        letterLabel->setVisible(false);
        icon->setVisible(true);
        // An icon text without a picture leaves the icon as it was.
        if (engine::Texture* texture =
                IconTexture::fromDataAddress(FirebaseData::getInstance()->getTypeIcon(type)))
            icon->setTexture(texture);
    }
    const engine::Color3B color = ColorsHelper::fromHex(typeColor(type));
    typeBubble->setColor(color);
    enabledFill->setColor(color);
}

void EditLinkItem::setUrl(const std::string& url) {
    link.url = url;
    if (!url.empty()) {
        showAddress(url, kPhoneAddressChars, false);
    } else {
        showAddress(QuorbHelper::getLocalizedString("edit_link_item_placeholder"),
                    kPhoneAddressChars, true);
    }
}

void EditLinkItem::setEnabled(bool enabled) {
    link.enabled = enabled;
    enabledFill->setVisible(enabled);
}

void EditLinkItem::setupEmpty() {
    _addRow = true;
    // The field's picture fades; the plus and the text on it stay clear.
    for (engine::Node* picture : {static_cast<engine::Node*>(addressField->getRendererNormal()),
                                  static_cast<engine::Node*>(addressField->getRendererClicked())}) {
        if (picture) picture->setOpacity(50);
    }
    addressField->setZoomScale(0.02f);
    typeBubble->setColor(kAddColor);
    icon->setTexture("res/editPlus.png");
    icon->setScale(1);
    icon->setVisible(true);
    letterLabel->setVisible(false);
    enableButton->setVisible(false);
    deleteButton->setVisible(false);
    addressLabel->setString(QuorbHelper::getLocalizedString("edit_link_item_create"));
    addressLabel->enableItalics(true);
    addressLabel->setTextColor(engine::Color4B(255, 255, 255, 255));
}

void EditLinkItem::deletePressed() { report(E_EDIT_LINK_DELETE); }

void EditLinkItem::enablePressed() {
    if (link.url.empty()) return;
    setEnabled(!link.enabled);
    report(E_EDIT_LINK_ENABLE);
}

void EditLinkItem::linkPreviewPressed() { report(E_EDIT_LINK_OPEN); }

void EditLinkItem::report(E_EDIT_LINK_WHICH which) {
    if (!actionCallback) return;
    // The owner may rebuild its list, and so remove this row, from the callback.
    engine::RefPtr<EditLinkItem> keep(this);
    ActionCallback callback = actionCallback;
    callback(which);
}

}  // namespace quorb
