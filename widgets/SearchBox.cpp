#include "widgets/SearchBox.h"

#include "widgets/Bubble.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/StringHelper.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Layout.h"
#include "base/Utf8.h"

#include <cmath>
#include <numbers>

namespace quorb {

namespace {

constexpr const char* kLogoPicture = "res/icons/quorb.png";
// The white pill of the logo picture that the field lies in, as parts of the logo's width and
// height.
constexpr float kPillWidth = 0.76f;
constexpr float kPillHeight = 0.30f;
constexpr float kSmallestFontSize = 5;
constexpr const char* kLogoName = "quorbLogo";
constexpr const char* kFieldName = "textField";
constexpr const char* kHolderName = "holder";
constexpr int kMaxCharacters = 15;
constexpr int kBlinkTag = 0x51B1;
// The address on the card: this many characters, then "..".
constexpr size_t kAddressCharacters = 18;

// The field's font size for a text of n bytes.
float fieldFontSize(size_t n) {
    switch (n) {
        case 7:
            return 12;
        case 8:
            return 11;
        case 9:
            return 10;
        case 10:
            return 9;
        case 11:
            return 8;
        case 12:
        case 13:
            return 7;
        case 14:
        case 15:
            return 6;
        default:
            // Fifteen characters can take more than 15 bytes: such a name is longer still than
            // the longest ASCII one, so it takes the smallest size rather than the largest.
            return n > 15 ? 6 : 14;
    }
}

// The card's title size by its length in bytes.
float titleFontSize(size_t n) {
    if (n <= 7) return 9;
    if (n <= 9) return 8;
    if (n <= 12) return 7;
    return 6;
}

// How the connector sits at the angles that tags of two to nine links give their bubbles.
struct ConnectorNudge {
    int angle;
    float dx, dy, rotation;
};

constexpr ConnectorNudge kNudges[] = {
    {40, 1, -2, 45},   {45, 1, -2, 40},   {51, 0, -2, 35},   {60, -3, 0, 35},  {72, -4, 0, 25},
    {80, -6, 0, 20},   {90, 5, 0, 0},     {102, 5, 1, -15},  {120, 3, 0, -35}, {135, 1, -2, -40},
    {144, 3, -1, -60}, {154, 1, -3, -60}, {160, 0, -5, -60}, {200, 0, 4, 70},  {205, 1, 5, 60},
    {216, 3, 1, 60},   {225, 1, 2, 40},   {240, 3, 1, 35},   {257, 5, 1, 15},  {270, 5, 0, 0},
    {280, -5, 0, -15}, {288, -4, 0, -25}, {300, -3, 0, -35}, {308, 0, 2, -35}, {315, 1, 3, -40},
    {320, 0, 3, -50},
};

// Where the connector goes on the rim of a card background of size W x H for a bubble at
// `angle` degrees on the ring, and how far it is turned (clockwise degrees).
void placeConnector(engine::Sprite* connector, int angle, const engine::Size& bg) {
    const double half = bg.width / 2.0;
    const double theta = angle * std::numbers::pi / 180.0;
    const double x0 = std::trunc(bg.width / 2.0) + half * std::cos(theta);
    const double y0 = std::trunc(bg.height / 2.0) + half * std::sin(theta);
    double x = x0 < half ? x0 - 5 : x0 + 5;
    double y = y0;
    float rotation = 90;
    if (angle != 0 && angle != 180) {
        const double midY = bg.height / 2.0;
        if (y0 < midY)
            y = y0 - 5;
        else if (y0 > midY)
            y = y0 + 5;
        rotation = 0;
        for (const ConnectorNudge& n : kNudges) {
            if (n.angle != angle) continue;
            x += n.dx;
            y += n.dy;
            rotation = n.rotation;
            break;
        }
    }
    connector->setPosition(float(x), float(y));
    connector->setRotation(rotation);
}

// The address as the card shows it: no "www.", at most 18 characters and then "..".
std::string shortAddress(std::string address) {
    if (address.rfind("www.", 0) == 0) address.erase(0, 4);
    // Cut by characters: a character's bytes are never split.
    const size_t bytes = base::utf8PrefixBytes(address, kAddressCharacters);
    if (bytes < address.size()) address.resize(bytes);
    if (base::utf8Length(address) == kAddressCharacters) address += "..";
    return address;
}

}  // namespace

SearchBox* SearchBox::create() { return initAndAutorelease(new SearchBox()); }

bool SearchBox::init() {
    if (!Layer::init()) return false;
    _logo = engine::Sprite::create(kLogoPicture);
    if (!_logo) _logo = engine::Sprite::create();
    _logo->setName(kLogoName);
    const engine::Size logoSize = _logo->getContentSize();
    addChild(_logo);

    textField = engine::ui::TextField::create();
    textField->setName(kFieldName);
    textField->setPlaceHolder("_");
    textField->setCursorEnabled(true);
    textField->setCursorChar('_');
    textField->setFontSize(14);
    textField->setMaxLengthEnabled(true);
    textField->setMaxLength(kMaxCharacters);
    textField->setTextColor(engine::Color4B(38, 50, 56, 255));
    textField->setTouchAreaEnabled(true);
    textField->setTouchSize(logoSize);
    _logo->addChild(textField);
    centreTextField();
    relayout(VisibleArea::current());

    // NOTE: the field belongs to the box, so the handlers never outlive it.
    textField->addEventListener([this](engine::Ref* sender, engine::ui::TextField::EventType type) {
        textFieldEvent(sender, type);
    });
    textField->addTouchEventListener([this](engine::Ref* sender, engine::ui::TouchEventType type) {
        if (touchCallback) touchCallback(sender, type);
    });

    if (DataManager::getInstance()->sessions > 2 || FirebaseAuth::getInstance()->isUserLoggedIn())
        attachKeyboard();
    return true;
}

void SearchBox::relayout(const VisibleArea& area) {
    const engine::Vec2 was = _logo->getPosition();
    _logo->setPosition(area.centerX(), area.top() - _logo->getContentSize().height - 33);
    // An open card lies over the logo and moves with it.
    if (engine::ui::Widget* card = getHolder())
        card->setPosition(card->getPosition() + (_logo->getPosition() - was));
}

void SearchBox::textFieldEvent(engine::Ref* sender, engine::ui::TextField::EventType type) {
    using Type = engine::ui::TextField::EventType;
    engine::RefPtr<SearchBox> keep(this);
    if (type == Type::InsertText) adjustFontSize();
    // The keyboard stays up: a dismissed field takes it back at once. (When another input takes
    // the keyboard over, the engine refuses the take-back.)
    if (type == Type::DetachWithIME) attachKeyboard();
    if (textCallback) textCallback(sender, type);
}

void SearchBox::centreTextField() {
    const engine::Size logoSize = _logo->getContentSize();
    textField->setPosition(logoSize.width * 0.5f, logoSize.height * 0.5f);
    textField->setTouchSize(logoSize);
}

std::string SearchBox::getInputText() const {
    return textField ? textField->getString() : std::string();
}

void SearchBox::setInputText(const std::string& text) {
    if (!textField) return;
    textField->setString(StringHelper::asciiUpper(text));
    adjustFontSize();
}

void SearchBox::adjustFontSize() {
    if (!textField) return;
    float size = fieldFontSize(textField->getString().size());
    textField->setFontSize(size);
    // The size by length is the largest; a name of wide letters (with the cursor after it) gets
    // smaller still until it fits inside the logo's pill, clear of its round ends.
    const engine::Size logo = _logo->getContentSize();
    const float room = logo.width * kPillWidth - logo.height * kPillHeight * 0.5f;
    engine::Label* text = textField->getVirtualRenderer();
    while (text && size > kSmallestFontSize && text->getContentSize().width > room) {
        size -= 0.5f;
        textField->setFontSize(size);
    }
}

void SearchBox::attachKeyboard() {
    if (textField) textField->attachWithIME();
}

void SearchBox::animateTextField() {
    if (!textField) return;
    // A restart replaces a blink still running rather than running two against each other.
    textField->stopAllActionsByTag(kBlinkTag);
    engine::Action* blink = engine::RepeatForever::create(
        engine::Sequence::create(engine::FadeIn::create(0.2f), engine::DelayTime::create(0.2f),
                                 engine::FadeOut::create(0.2f), engine::DelayTime::create(0.2f)));
    blink->setTag(kBlinkTag);
    textField->runAction(blink);
}

void SearchBox::setTextFieldColor(const engine::Color3B& color) {
    if (textField) textField->setColor(color);
}

void SearchBox::setQuorbTexture(engine::Texture* texture) {
    if (!texture) return;
    _logo->setTexture(texture);
    centreTextField();
}

void SearchBox::revertQuorbTexture() {
    _logo->setTexture(std::string(kLogoPicture));
    centreTextField();
}

engine::ui::Widget* SearchBox::getHolder() const {
    return getChildByName<engine::ui::Widget>(kHolderName);
}

void SearchBox::showPreview(Bubble* bubble) {
    if (!bubble) return;
    // One card at a time: the bubble an earlier card changed gets its looks back first.
    hidePreview(nullptr);

    _previewed = bubble;
    _previewedLabelVisible = bubble->label->isVisible();
    _previewedIconVisible = bubble->icon->isVisible();
    savedLabelText = _previewedLabelVisible ? bubble->label->getString() : std::string();
    bubble->label->setString(LocalizedText::text("search_open"));
    bubble->label->setVisible(true);

    const engine::Color3B color = bubble->getColor();
    const engine::Size size = _logo->getContentSize();
    engine::ui::Layout* holder = engine::ui::Layout::create();
    holder->setName(kHolderName);
    holder->setContentSize(size);
    holder->setPosition(_logo->getPosition() - engine::Vec2(size.width / 2, size.height / 2));
    holder->setGlobalZOrder(1000);

    engine::Sprite* background = engine::Sprite::create("res/linkPreviewBg.png");
    if (!background) background = engine::Sprite::create();
    background->setName("background");
    background->setPosition(size.width / 2, size.height / 2);
    background->setColor(color);
    holder->addChild(background);

    if (_previewedIconVisible) {
        bubble->icon->setVisible(false);
        engine::Texture* texture = bubble->icon->getTexture();
        engine::Sprite* icon =
            texture ? engine::Sprite::createWithTexture(texture) : engine::Sprite::create();
        icon->setName("icon");
        icon->setScale(1.3f);
        icon->setPosition(size.width / 2, size.height - icon->getContentSize().height / 2 - 10);
        holder->addChild(icon);
    } else if (_previewedLabelVisible) {
        engine::Label* text = engine::Label::createWithTTF(savedLabelText, FONT_REGULAR, 12);
        text->setName("text");
        text->setPosition(size.width / 2, size.height - text->getContentSize().height / 2 - 14);
        holder->addChild(text);
    }

    engine::Sprite* connector = engine::Sprite::create("res/linkPreviewConnection.png");
    if (!connector) connector = engine::Sprite::create();
    connector->setName("connector");
    connector->setColor(color);
    placeConnector(connector, bubble->circleAngle, background->getContentSize());
    background->addChild(connector);

    const float barHeight = 20;
    engine::NineSliceSprite* bar = engine::NineSliceSprite::create("res/enterLinkBg.png");
    if (!bar) bar = engine::NineSliceSprite::create();
    bar->setName("bar");
    bar->setContentSize(engine::Size(size.width - 10, barHeight));
    bar->setPosition(size.width * 0.5f - barHeight * 0.5f + 10,
                     size.height * 0.5f - barHeight * 0.5f + 9);
    holder->addChild(bar);

    engine::Label* address =
        engine::Label::createWithTTF(shortAddress(bubble->getPreviewUrl()), FONT_REGULAR, 7);
    address->setName("address");
    address->setColor(color);
    address->setGlobalZOrder(1001);
    address->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
    bar->addChild(address);

    std::string title = StringHelper::asciiUpper(bubble->description);
    if (title.empty())
        title =
            StringHelper::asciiUpper(FirebaseData::getInstance()->getTypeNetwork(bubble->linkType));
    if (title.empty()) title = LocalizedText::text("search_open");
    engine::Label* titleLabel = engine::Label::createWithTTF(
        title, FONT_BOLD, titleFontSize(title.size()), engine::Size(bar->getContentSize().width, 0),
        engine::TextHAlignment::Center);
    titleLabel->setName("title");
    titleLabel->setPosition(bar->getPositionX(), bar->getPositionY() - 25);
    holder->addChild(titleLabel);

    addChild(holder, 1000);
}

void SearchBox::hidePreview(Bubble* /*bubble*/) {
    // The card is undone on the bubble it changed: the owner passes the bubble it holds now,
    // which after a tap on another bubble is not the previewed one.
    engine::Node* holder = getChildByName(kHolderName);
    if (!holder) return;
    holder->removeFromParent();

    Bubble* previewed = _previewed.get();
    _previewed.reset();
    if (previewed) {
        previewed->label->setString(_previewedLabelVisible ? savedLabelText : std::string());
        previewed->label->setVisible(_previewedLabelVisible);
        previewed->icon->setVisible(_previewedIconVisible);
    }
    savedLabelText.clear();
}

}  // namespace quorb
