#include "widgets/BubblesBox.h"

#include "widgets/Bubble.h"

#include "base/LinkAddress.h"
#include "platform/NativeLaunchersHelper.h"

#include "engine/render/Sprite.h"

namespace quorb {

BubblesBox* BubblesBox::create() { return initAndAutorelease(new BubblesBox()); }

bool BubblesBox::init() {
    if (!Layer::init()) return false;
    _linkPath = engine::Sprite::create("res/icons/linkpath.png");
    if (!_linkPath) _linkPath = engine::Sprite::create();
    _linkPath->setName("linkPath");
    addChild(_linkPath, 990);
    relayout(VisibleArea::current());
    return true;
}

void BubblesBox::relayout(const VisibleArea& area) {
    _linkPath->setPosition(area.centerX(), area.top() - _linkPath->getContentSize().height + 15);
}

void BubblesBox::showLinks(const std::vector<Link>& links, bool custom,
                           const std::vector<std::string>& colors, bool noLauncher) {
    customColors = custom;
    color1 = colors.size() > 0 ? colors[0] : "";
    color2 = colors.size() > 1 ? colors[1] : "";
    color3 = colors.size() > 2 ? colors[2] : "";
    color4 = colors.size() > 3 ? colors[3] : "";
    const int n = static_cast<int>(links.size());
    for (int i = 0; i < n; ++i) createBubble(links[i], (i * 360) / n, i, noLauncher);
}

Bubble* BubblesBox::createBubble(const Link& link, int angle, int index, bool noLauncher) {
    const LinkTypeFields type = Bubble::linkTypeFields(link.type);

    Bubble* bubble = Bubble::create();
    bubble->setTag(index);
    bubble->customColors = customColors;
    bubble->color1 = color1;
    bubble->color2 = color2;
    bubble->color3 = color3;
    bubble->color4 = color4;
    bubble->circleSize = _linkPath->getContentSize();
    bubble->setPositionOnCircle(angle);

    bubble->description = link.description;
    bubble->url = link.url;
    bubble->networkName = LinkAddress::networkTitle(type.network);
    bubble->typeText = link.typeText;
    bubble->setName(link.key);

    bubble->setLinkType(link.type);
    bubble->apn = type.apn;
    bubble->ibi = type.ibi;
    bubble->runShowingAnimation(0.3f);

    bubble->addClickEventListener([this](engine::Ref* sender) {
        // A copy: the callback may remove the box, and this function with it.
        auto callback = clickCallback;
        if (callback) callback(sender);
    });
    bubble->addTouchEventListener([this](engine::Ref* sender, engine::ui::TouchEventType type) {
        auto callback = touchCallback;
        if (callback) callback(sender, type);
    });
    _linkPath->addChild(bubble);

    if (!noLauncher) {
        NativeLaunchersHelper::getNativeLauncher(
            type.network, link.url, [this, index](const std::string& nativeAddress) {
                Bubble* onRing = getBubble(index);
                if (onRing && onRing->getUrl().find(nativeAddress) == std::string::npos)
                    onRing->nativeUrl = nativeAddress;
            });
    }
    return bubble;
}

Bubble* BubblesBox::createDefaultBubble() {
    Bubble* bubble = Bubble::create();
    bubble->circleSize = _linkPath->getContentSize();
    bubble->setPositionOnCircle(90);
    bubble->setTag(kDefaultBubbleTag);
    bubble->setBubbleType(E_BUBBLE_TYPE_PROMPT);
    bubble->addClickEventListener([this](engine::Ref* sender) {
        // A copy: the callback may remove the box, and this function with it.
        auto callback = clickCallback;
        if (callback) callback(sender);
    });
    _linkPath->addChild(bubble);
    return bubble;
}

void BubblesBox::setDefefaultBubbleType(int type) {
    if (Bubble* bubble = getBubble(kDefaultBubbleTag)) bubble->setBubbleType(type);
}

void BubblesBox::removeAllBubbles() { _linkPath->removeAllChildren(engine::Cleanup::Yes); }

Bubble* BubblesBox::getBubble(int index) const {
    return dynamic_cast<Bubble*>(_linkPath->getChildByTag(index));
}

}  // namespace quorb
