#include "widgets/Bubble.h"

#include "widgets/IconTexture.h"

#include "base/Utf8.h"

#include "backend/FirebaseData.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/DeploymentSettings.h"
#include "base/LinkAddress.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace quorb {

namespace {

// The catalogue's colour of types whose bubbles take their colour from their place on the ring.
constexpr const char* kColorByIndex = "#001122";
// The custom type: its bubble shows the link's short type text instead of an icon.
constexpr int kTextType = 33;

constexpr const char* kFakeIcon = "fakeIcon";
constexpr const char* kFakeLabel = "fakeLabel";
constexpr const char* kOpeningLabel = "openingLabel";

struct BubbleLook {
    engine::Color3B color;
    const char* icon;  // nullptr: the icon is left as it is
};

BubbleLook lookOf(int type) {
    const engine::Color3B green(31, 187, 126);
    switch (type) {
        case E_BUBBLE_TYPE_PROMPT:
            return {{255, 185, 51}, "res/icons/type.png"};
        case E_BUBBLE_TYPE_NOT_FOUND:
            return {{247, 85, 86}, "res/icons/notfound.png"};
        case E_BUBBLE_TYPE_FOUND:
            return {green, "res/icons/found.png"};
        case E_BUBBLE_TYPE_AVAILABLE:
            return {green, "res/icons/found.png"};
        case E_BUBBLE_TYPE_TIMEOUT:
            return {{255, 122, 51}, "res/icons/timeout.png"};
        case E_BUBBLE_TYPE_LOADING:
            return {{55, 205, 231}, "res/icons/loading.png"};
        case E_BUBBLE_TYPE_PLUS:
            return {green, "res/icons/plus.png"};
        case E_BUBBLE_TYPE_LINK:
            return {green, "res/icons/link.png"};
        case E_BUBBLE_TYPE_EDIT_LINK:
            return {green, "res/icons/editLink.png"};
        case E_BUBBLE_TYPE_DISCOVER:
            return {green, "res/icons/discover.png"};
        case E_BUBBLE_TYPE_SELECT:
            return {green, nullptr};
        default:
            return {{255, 185, 51}, nullptr};
    }
}

// The size of the custom type's text on the bubble, by its length in bytes.
float typeTextSize(size_t bytes) {
    switch (bytes) {
        case 1:
            return 17;
        case 2:
            return 15;
        case 3:
            return 11;
        case 4:
            return 9.5f;
        case 5:
            return 7.5f;
        case 6:
            return 6.5f;
        default:
            return 8;
    }
}

void showSystemText(engine::Label* label, const std::string& text, float size) {
    label->setString(text);
    label->setFontFile("");
    label->setFontSize(size);
    label->setVisible(true);
}

}  // namespace

Bubble* Bubble::create() { return initAndAutorelease(new Bubble()); }

bool Bubble::init() {
    if (!Button::init()) return false;
    loadTextures("res/bubblebg.png", "res/bubblebg.png");
    setPressedActionEnabled(false);
    setZoomScale(0);

    const engine::Size size = getContentSize();
    icon = engine::Sprite::create();
    icon->setPosition(size.width / 2, size.height / 2);
    addChild(icon, 200);

    label = engine::Label::createWithTTF("", FONT_REGULAR, 8);
    label->setPosition(size.width / 2, size.height / 2);
    label->setVisible(false);
    addChild(label, 200);

    rotating = false;
    angle = 0;
    scheduleUpdate();
    return true;
}

void Bubble::setPositionOnCircle(int newAngle) {
    circleAngle = newAngle;
    const double r = circleSize.width * 0.5;
    const double theta = newAngle * std::numbers::pi / 180.0;
    const double x = std::trunc(r) + r * std::cos(theta);
    const double y = std::trunc(circleSize.height * 0.5) + r * std::sin(theta);
    setPosition(static_cast<float>(x), static_cast<float>(y));
}

void Bubble::update(float dt) {
    if (!rotating) return;
    timer += dt;
    if (timer <= 0.025f) return;
    if (angle == 360) angle = 0;
    angle += 1;
    // Over the top of the ring the bubble passes behind its neighbours.
    setLocalZOrder(angle > 60 && angle < 120 ? -10 : 0);
    setPositionOnCircle(static_cast<int>(angle));
    timer = 0;
}

void Bubble::resetAnimations() {
    stopAllActions();
    setScale(1.0f);
    icon->stopAllActions();
    icon->setRotation(0);
}

void Bubble::setBubbleType(int type) {
    bubbleType = type;
    resetAnimations();

    const BubbleLook look = lookOf(type);
    setColor(look.color);
    if (look.icon) icon->setTexture(look.icon);

    switch (type) {
        case E_BUBBLE_TYPE_PROMPT:
            runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::ScaleTo::create(0.8f, 1.1f), engine::ScaleTo::create(0.8f, 1.0f))));
            break;
        case E_BUBBLE_TYPE_FOUND:
            runAction(engine::Sequence::create(engine::DelayTime::create(0.3f),
                                               engine::RemoveSelf::create()));
            break;
        case E_BUBBLE_TYPE_LOADING:
            icon->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, -360)));
            break;
        case E_BUBBLE_TYPE_DISCOVER:
            icon->setScale(0.85f);
            setPositionOnCircle(static_cast<int>(angle));
            rotating = true;
            break;
        case E_BUBBLE_TYPE_SELECT:
            icon->setVisible(false);
            showSystemText(label, "SELECT", 6);
            break;
        default:
            break;
    }
}

std::string Bubble::indexColor(int index, bool customColors,
                               const std::array<std::string, 4>& own) {
    const char* plain[] = {COLOR_GREEN, COLOR_AMBER, COLOR_RED, COLOR_CYAN};
    const int slot = ((index % 4) + 4) % 4;
    return customColors ? own[slot] : plain[slot];
}

std::string Bubble::colorByIndex() const {
    const int index = getTag();
    if (index >= 0 && index <= 8)
        return indexColor(index, customColors, {color1, color2, color3, color4});
    const char* drawn[] = {COLOR_CYAN, COLOR_RED, COLOR_AMBER, COLOR_GREEN};
    return drawn[std::rand() % 4];
}

void Bubble::setLinkType(int type) {
    if (type == -1) type = 0;
    linkType = type;
    resetAnimations();

    FirebaseData* catalogue = FirebaseData::getInstance();
    const std::string iconText = catalogue->getTypeIcon(type);
    const std::string colorText = catalogue->getTypeColor(type);

    if (type == kTextType) {
        typeText = base::asciiUpper(typeText);
        icon->setVisible(false);
        showSystemText(label, typeText, typeTextSize(typeText.size()));
        label->setPosition(getContentSize().width / 2, getContentSize().height / 2 - 1);
    } else {
        icon->setVisible(true);
        label->setVisible(false);
        if (iconText.find(',') != std::string::npos)
            icon->setTexture(IconTexture::fromDataAddress(iconText));
    }

    setColor(ColorsHelper::fromHex(colorText != kColorByIndex ? colorText : colorByIndex()));
}

LinkTypeFields Bubble::linkTypeFields(int typeId) {
    FirebaseData* catalogue = FirebaseData::getInstance();
    LinkTypeFields fields;
    fields.network = catalogue->getTypeNetwork(typeId);
    fields.connection = catalogue->getTypeConnection(typeId);
    fields.domain = catalogue->getTypeDomain(typeId);
    fields.extension = catalogue->getTypeExtension(typeId);
    fields.apn = catalogue->getTypeAPN(typeId);
    fields.ibi = catalogue->getTypeIBI(typeId);
    for (const Type& type : catalogue->types) {
        if (type.id == typeId) {
            fields.detection = type.detection;
            break;
        }
    }
    return fields;
}

LinkTypeFields Bubble::addressFields() const {
    LinkTypeFields fields = linkTypeFields(linkType);
    fields.apn = apn;
    fields.ibi = ibi;
    return fields;
}

std::string Bubble::getUrl() const { return LinkAddress::getUrl(url, addressFields()); }

std::string Bubble::getLink() const {
    return LinkAddress::getLink(url, addressFields(),
                                DeploymentSettings::current().dynamicLinkAddress);
}

std::string Bubble::getPreviewUrl() const {
    return LinkAddress::getPreviewUrl(url, addressFields());
}

void Bubble::runShowingAnimation(float delay) {
    setScale(0.0f);
    runAction(engine::Sequence::create(engine::DelayTime::create(delay),
                                       engine::ScaleTo::create(0.2f, 1.4f),
                                       engine::ScaleTo::create(0.1f, 1.0f)));
}

void Bubble::runClickAnimation(std::function<void()> onCovered, std::function<void()> onDone) {
    setLocalZOrder(getLocalZOrder() + 1);

    engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);

    // The box holds the ring ("linkPath"), which holds the bubbles.
    engine::Node* box = getParent() ? getParent()->getParent() : nullptr;

    // A copy of what the bubble shows floats in the middle of the flooded screen.
    engine::RefPtr<engine::Label> fakeLabel(
        engine::Label::createWithTTF(typeText, FONT_REGULAR, 10));
    fakeLabel->setName(kFakeLabel);
    engine::Sprite* fakeIconSprite = icon->getTexture()
                                         ? engine::Sprite::createWithTexture(icon->getTexture())
                                         : engine::Sprite::create();
    engine::RefPtr<engine::Sprite> fakeIcon(fakeIconSprite);
    fakeIcon->setName(kFakeIcon);
    engine::RefPtr<engine::Node> fake = linkType == kTextType
                                            ? engine::RefPtr<engine::Node>(fakeLabel.get())
                                            : engine::RefPtr<engine::Node>(fakeIcon.get());
    fake->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    fake->setPosition(centre);
    fake->setOpacity(0);
    fake->setScale(1.2f);

    engine::RefPtr<engine::Label> opening(engine::Label::createWithTTF(
        LocalizedText::format("bubble_open_label", {{"network", networkName}}), FONT_REGULAR, 11));
    opening->setName(kOpeningLabel);
    opening->setTextColor(engine::Color4B(255, 255, 255, 255));
    opening->setPosition(centre.x, fake->getPositionY() - opening->getContentSize().height - 10);
    opening->setOpacity(0);

    if (box) {
        box->addChild(fake.get(), 999);
        fake->runAction(engine::FadeTo::create(0.5f, 250));
        box->addChild(opening.get(), 999);
        opening->runAction(engine::FadeTo::create(0.5f, 250));
    }

    if (icon->isVisible()) icon->setVisible(false);
    if (linkType == kTextType) label->setVisible(false);

    auto removeCopies = [fake, opening] {
        if (fake->getParent()) fake->removeFromParent();
        if (opening->getParent()) opening->removeFromParent();
    };
    auto blink = [fake, removeCopies] {
        if (!fake->getParent()) return;
        engine::FiniteTimeAction* once = engine::Sequence::create(
            engine::FadeTo::create(0.1f, 0), engine::FadeTo::create(0.1f, 250));
        fake->runAction(engine::Sequence::create(engine::Repeat::create(once, 5),
                                                 engine::CallFunc::create(removeCopies)));
    };
    auto restore = [this, removeCopies] {
        removeCopies();
        if (linkType == kTextType) {
            label->setVisible(true);
            icon->setVisible(false);
        } else {
            label->setVisible(false);
            icon->setVisible(true);
        }
        setLocalZOrder(getLocalZOrder() - 2);
    };

    getRendererNormal()->runAction(engine::Sequence::create(
        engine::EaseCubicInOut::create(engine::ScaleTo::create(0.5f, 25)),
        engine::CallFunc::create(blink), engine::DelayTime::create(1.0f),
        engine::CallFunc::create([onCovered] {
            if (onCovered) onCovered();
        }),
        engine::EaseCubicIn::create(engine::ScaleTo::create(0.2f, 1.0f)),
        engine::CallFunc::create(restore), engine::CallFunc::create([onDone] {
            if (onDone) onDone();
        })));
}

}  // namespace quorb
