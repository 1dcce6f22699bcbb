#include "scenes/IntroScene.h"

#include "backend/FirebaseAuth.h"
#include "backend/UserDataLoader.h"
#include "dialogs/SignupDialog.h"
#include "model/DataManager.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "scenes/HomeScene.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "platform/ColorsHelper.h"

#include <algorithm>
#include <string>

namespace quorb {

namespace {

// The tour's button titles.
// The buttons' amber, in the shade of it that reads on their white picture.
const engine::Color3B kButtonTitle = ColorsHelper::shadeAgainstWhite(engine::Color3B(254, 187, 41));
// The action tag of a reveal, so that turning back to a page restarts its fades.
constexpr int kRevealTag = 0x1e7ea1;
constexpr float kRevealFade = 0.2f;
// The position of the last tour page.
constexpr int kLastPosition = 4;

// The intro's geometry. The skip button is measured from the visible area's top right corner;
// everything else from the edges of the content area (_area) or from the element it names, the
// pictures stacked from the top of the area down and the next button from its bottom up. A gap is
// between the facing edges of two elements; a negative one lets them overlap.
struct IntroLayout {
    // The skip button: `skipRightInset` in from the right edge, `skipBelowTop` under the top.
    float skipRightInset = 10;
    float skipBelowTop = 3;

    // The welcome box: the logo's middle its own height under the top, then the rocket (it
    // bounces in from beyond the right edge), the header, the message and the tour button.
    float rocketScale = 0.8f;
    float rocketOverlap = 5;
    float headerScale = 0.8f;
    float headerOverlap = 10;
    float welcomeMessageGap = 10;
    float tourButtonGap = 15;
    float tourButtonPadding = 14;

    // The tour: its logo `tourLogoBelowTop` under its own height from the top, the next button's
    // middle `nextButtonY` above the bottom; on every page the tagline `taglineGap` under the
    // logo and the bottom text `bottomTextGap` over the next button.
    float tourLogoBelowTop = 10;
    float nextButtonY = 20;
    float nextButtonPadding = 70;
    float taglineGap = 10;
    float bottomTextGap = 20;
    // The tour buttons: the title's size plus the padding and `buttonHeightPad`, the title
    // `buttonTitleDrop` under the button's middle.
    float buttonHeightPad = 6;
    float buttonTitleDrop = 1;

    // Page 1: the icons overlapping the tagline, the search field `inputAboveMiddle` over the
    // area's middle.
    float iconsScale = 0.8f;
    float iconsOverlap = 20;
    float inputScale = 0.8f;
    float inputAboveMiddle = 3;
    // Page 2: the first illustration under the tagline, the second at the left edge under it,
    // the third at the right edge beside the second (`thirdRaise` higher); each one's tag
    // overhangs its top right corner.
    float illustrationGap = 15;
    float secondLeftInset = 10;
    float secondScale = 0.8f;
    float thirdRightInset = 15;
    float thirdRaise = 3;
    float thirdScale = 0.8f;
    float tagOverhang = 10;
    // Page 3 (the tag and its address), page 5 (its message, address and two profiles) and
    // page 4 (discover, its message and three tags in a row from the left edge).
    float bigTagScale = 0.9f;
    float addressScale = 0.8f;
    float addressGap = 5;
    float shareMessageGap = 10;
    float profileScale = 0.85f;
    float profileOverlap = 5;
    float discoverScale = 0.9f;
    float discoverGap = 5;
    float discoverTagsLeft = 3;
    float discoverTagsGap = 3;
    float discoverTagsBelow = 8;
};

const IntroLayout kLayout;

// The picture as drawn for the language in use (its words are in it).
engine::Sprite* picture(const std::string& path, float scale = 1.0f) {
    engine::Sprite* sprite = engine::Sprite::create(LocalizedText::picture(path));
    if (!sprite) sprite = engine::Sprite::create();
    sprite->setScale(scale);
    return sprite;
}

// A white text in the regular font, its lines centred.
engine::Label* whiteText(const char* key, float fontSize) {
    // The key is looked up in the localized strings, so the label's size depends on the language.
    // The layouts therefore measure a label before they place anything next to it.
    engine::Label* label =
        engine::Label::createWithTTF(QuorbHelper::getLocalizedString(key), FONT_REGULAR, fontSize);
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->setHorizontalAlignment(engine::TextHAlignment::Center);
    return label;
}

// The tour's stadium button: its title in the tour colour, the button `padding` wider and 6 points
// taller than the title, the title 1 point under the button's middle.
engine::ui::Button* tourButton(const char* titleKey, float padding) {
    engine::ui::Button* button = engine::ui::Button::create("res/intro/buttonBg.png");
    button->setScale9Enabled(true);
    button->setCapInsets(engine::Rect(50, 50, 50, 50));
    button->setTitleFontName(FONT_REGULAR);
    button->setTitleFontSize(10);
    button->setTitleText(QuorbHelper::getLocalizedString(titleKey));
    button->setTitleColor(kButtonTitle);
    engine::Label* title = button->getTitleRenderer();
    const engine::Size titleSize = title->getContentSize();
    button->setContentSize(
        engine::Size(titleSize.width + padding, titleSize.height + kLayout.buttonHeightPad));
    const engine::Size size = button->getContentSize();
    title->setPosition(size.width * 0.5f, size.height * 0.5f - kLayout.buttonTitleDrop);
    return button;
}

}  // namespace

engine::Scene* IntroScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

IntroScene* IntroScene::create() { return initAndAutorelease(new IntroScene()); }

bool IntroScene::init() {
    if (!AppScreen::init()) return false;
    const engine::Vec2 origin = _visible.origin;
    const engine::Size visibleSize = _visible.size;

    // The person signed in at the start had their data loaded by the splash when its profile is
    // the local store's.
    FirebaseAuth* auth = FirebaseAuth::getInstance();
    const auto& user = DataManager::getInstance()->user;
    _userLoaded = auth->isUserLoggedIn() && user && user->key == auth->getUserUID();

    // From the start colour at the bottom right to the end colour at the top left.
    engine::LayerGradient* background = engine::LayerGradient::create(
        engine::Color4B(254, 211, 24, 255), engine::Color4B(255, 66, 126, 255),
        engine::Vec2(-0.5f, 0.5f));
    background->setName("background");
    background->setContentSize(visibleSize);
    background->setPosition(origin);
    addChild(background);

    // The welcome box and the tour stack their pictures from the top and the bottom of a
    // 480 x 320 screen. A visible area lower than that (frames wider than 3:2) or narrower (4:3)
    // gets them laid out on an area of at least that size, scaled down uniformly to fit it, so
    // that nothing overlaps or runs off the edge; a 3:2 frame is laid out as it is.
    const float scale = std::min(
        {1.0f, visibleSize.width / DESIGN_SIZE.width, visibleSize.height / DESIGN_SIZE.height});
    _area = engine::Size(visibleSize.width / scale, visibleSize.height / scale);
    _content = engine::Node::create();
    _content->setName("content");
    _content->setPosition(origin);
    _content->setScale(scale);
    addChild(_content);

    const float w = _area.width, cx = w * 0.5f, top = _area.height;

    // At the top right of the visible area itself.
    engine::ui::Button* skip = engine::ui::Button::create();
    skip->setName("skipButton");
    skip->setTitleFontName(FONT_REGULAR);
    skip->setTitleFontSize(8);
    skip->setTitleText(QuorbHelper::getLocalizedString("intro_skip"));
    skip->setTitleColor(engine::Color3B(255, 255, 255));
    skip->setAnchorPoint(engine::Vec2(0, 0.5f));
    const engine::Size skipSize = skip->getContentSize();
    skip->setPosition(_visible.right() - skipSize.width - kLayout.skipRightInset,
                      _visible.top() - skipSize.height - kLayout.skipBelowTop);
    skip->addClickEventListener(boundTo<engine::Ref*>(
        this, [](IntroScene* self, engine::Ref*) { self->showSignupDialog(); }));
    addChild(skip);

    engine::Node* box = engine::Node::create();
    box->setName("introBox1");
    _content->addChild(box);

    engine::Sprite* logo = picture("res/intro/logo.png");
    const engine::Size logoSize = logo->getContentSize();
    logo->setPosition(cx, top - logoSize.height);
    box->addChild(logo);
    const float logoY = logo->getPositionY();

    // Right of the visible area, whatever the scale.
    engine::Sprite* rocket = picture("res/intro/rocket.png", kLayout.rocketScale);
    rocket->setName("rocket");
    const engine::Size rocketSize = rocket->getContentSize();
    rocket->setPosition(w + rocketSize.width, logoY - logoSize.height - rocketSize.height);
    box->addChild(rocket);
    rocket->runAction(engine::EaseBounceIn::create(engine::MoveTo::create(
        1.2f, engine::Vec2(cx, logoY - logoSize.height * 0.5f - rocketSize.height * 0.5f +
                                   kLayout.rocketOverlap))));

    engine::Sprite* header = picture("res/intro/header.png", kLayout.headerScale);
    header->setName("header");
    const engine::Size headerSize = header->getContentSize();
    header->setPosition(cx, logoY - logoSize.height * 0.5f - rocketSize.height -
                                headerSize.height * 0.5f + kLayout.headerOverlap);
    box->addChild(header);

    engine::Label* message = whiteText("intro_message_0", 8);
    message->setName("message");
    const float messageHeight = message->getContentSize().height;
    message->setPosition(cx, header->getPositionY() - headerSize.height * 0.5f -
                                 messageHeight * 0.5f - kLayout.welcomeMessageGap);
    box->addChild(message);

    engine::ui::Button* tour = tourButton("intro_button_tour", kLayout.tourButtonPadding);
    tour->setName("tourButton");
    tour->setPosition(cx, message->getPositionY() - messageHeight * 0.5f -
                              tour->getContentSize().height * 0.5f - kLayout.tourButtonGap);
    tour->addClickEventListener(boundTo<engine::Ref*>(this, [](IntroScene* self, engine::Ref*) {
        self->startTheTour();
        // NOTE: the button has gone with the welcome box.
    }));
    box->addChild(tour);
    return true;
}

void IntroScene::startTheTour() {
    engine::Node* box = _content->getChildByName("introBox1");
    if (!box) return;  // the tour runs once
    box->removeFromParent();

    const float w = _area.width, h = _area.height, cx = w * 0.5f;

    engine::Sprite* logo = picture("res/intro/logo2.png");
    logo->setName("logo");
    logo->setPosition(cx, h - logo->getContentSize().height - kLayout.tourLogoBelowTop);
    _content->addChild(logo);

    engine::ui::Button* next = tourButton("intro_button_next", kLayout.nextButtonPadding);
    next->setName("nextButton");
    next->setPosition(cx, kLayout.nextButtonY);
    next->addClickEventListener(boundTo<engine::Ref*>(
        this, [](IntroScene* self, engine::Ref*) { self->nextButtonPressed(); }));
    _content->addChild(next);

    engine::ui::PageView* pager = engine::ui::PageView::create();
    pager->setName("pageView");
    pager->setContentSize(_area);
    pager->setPosition(engine::Vec2(0, 0));
    pager->setScrollTime(0.15f);
    pager->setIndicatorEnabled(true);
    pager->setIndicatorIndexNodesScale(0.3f);
    pager->setIndicatorSpaceBetweenIndexNodes(0.2f);
    pager->setIndicatorPositionAsAnchorPoint(engine::Vec2(0.5f, 0.115f));
    pager->setIndicatorSelectedIndexColor(engine::Color3B(255, 255, 255));
    pager->setIndicatorIndexNodesColor(engine::Color3B(231, 62, 0));
    pager->setTouchEnabled(true);
    // The next button lies under the pager and takes its taps too.
    pager->setSwallowTouches(false);
    pager->addEventListener(boundTo<engine::Ref*, engine::ui::PageView::EventType>(
        this, [](IntroScene* self, engine::Ref*, engine::ui::PageView::EventType) {
            self->pageTurned();
        }));

    // The tour's order of pages. Each builder leaves its page's reveals in _pageReveals.
    _reveals.clear();
    _pageReveals.clear();
    auto insert = [this, pager](engine::ui::Layout* page) {
        pager->insertPage(page, static_cast<int>(_reveals.size()));
        _reveals.push_back(std::move(_pageReveals));
        _pageReveals.clear();
    };
    insert(getPage1());
    insert(getPage2());
    insert(getPage4());
    insert(getPage5());
    insert(getPage3());
    _content->addChild(pager);
}

engine::ui::Layout* IntroScene::makePage(const char* tagline, float* taglineY) {
    engine::ui::Layout* page = engine::ui::Layout::create();
    page->setContentSize(_area);
    engine::Sprite* picture = quorb::picture(tagline);
    picture->setName("tagline");
    // The pages cover the tour's area, so the logo's position is in page coordinates too.
    engine::Node* logo = _content->getChildByName("logo");
    const float logoHeight = logo->getContentSize().height;
    *taglineY = logo->getPositionY() - logoHeight * 0.5f - picture->getContentSize().height * 0.5f -
                kLayout.taglineGap;
    picture->setPosition(_area.width * 0.5f, *taglineY);
    page->addChild(picture);
    return page;
}

void IntroScene::addBottomText(engine::ui::Layout* page, const char* key, float fontSize) {
    engine::Label* bottom = whiteText(key, fontSize);
    bottom->setName("bottom");
    engine::Node* next = _content->getChildByName("nextButton");
    const float nextY = next->getPositionY();
    bottom->setPosition(_area.width * 0.5f, nextY + next->getContentSize().height * 0.5f +
                                                bottom->getContentSize().height * 0.5f +
                                                kLayout.bottomTextGap);
    page->addChild(bottom);
}

// The node stays invisible until startReveals plays its entry, so an element whose list is never
// played is never seen. The stored pointer holds no reference, which is why the builders attach a
// node to its page before passing it here. The delay alone decides when an element appears, not
// the order of the calls.
void IntroScene::addReveal(engine::Node* node, float delay, bool exponential) {
    node->setOpacity(0);
    _pageReveals.push_back(Reveal{node, delay, exponential});
}

engine::ui::Layout* IntroScene::getPage1() {
    const float cx = _area.width * 0.5f, h = _area.height;
    float taglineY = 0;
    engine::ui::Layout* page = makePage("res/intro/tagline1.png", &taglineY);
    const float taglineHeight = page->getChildByName("tagline")->getContentSize().height;

    engine::Node* icons = engine::Node::create();
    icons->setName("icons");
    page->addChild(icons);
    for (int n = 0; n < 4; ++n) {
        engine::Sprite* icon =
            picture("res/intro/icons/" + std::to_string(n) + ".png", kLayout.iconsScale);
        icon->setName("icon" + std::to_string(n));
        icon->setPosition(cx, taglineY - taglineHeight * 0.5f -
                                  icon->getContentSize().height * 0.5f + kLayout.iconsOverlap);
        icons->addChild(icon);
        addReveal(icon, (n + 1) * 0.2f, true);
    }

    engine::Sprite* input = picture("res/intro/magic-input.png", kLayout.inputScale);
    input->setName("input");
    input->setPosition(cx,
                       h * 0.5f + input->getContentSize().height * 0.5f + kLayout.inputAboveMiddle);
    page->addChild(input);
    addReveal(input, 0.7f, true);

    addBottomText(page, "intro_message_1", 8);
    addReveal(page->getChildByName("bottom"), 1.0f);

    // The first page is showing as soon as it is built.
    startReveals(_pageReveals);
    return page;
}

engine::ui::Layout* IntroScene::getPage2() {
    const float w = _area.width, cx = w * 0.5f;
    float taglineY = 0;
    engine::ui::Layout* page = makePage("res/intro/tagline2.png", &taglineY);
    page->setName("box2");
    const float taglineHeight = page->getChildByName("tagline")->getContentSize().height;

    // Each illustration carries its tag at its top right corner, overhanging it.
    auto withTag = [this](engine::Sprite* illustration, const char* tagName, const char* tagPath,
                          float dx, float delay) {
        engine::Sprite* tag = picture(tagPath);
        tag->setName(tagName);
        const engine::Size is = illustration->getContentSize(), ts = tag->getContentSize();
        tag->setPosition(is.width - ts.width * 0.5f + dx,
                         is.height - ts.height * 0.5f + kLayout.tagOverhang);
        illustration->addChild(tag);
        addReveal(tag, delay);
    };

    engine::Sprite* one = picture("res/intro/illustration1.png");
    one->setName("illustration1");
    const float oneHeight = one->getContentSize().height;
    one->setPosition(cx,
                     taglineY - taglineHeight * 0.5f - oneHeight * 0.5f - kLayout.illustrationGap);
    page->addChild(one);
    addReveal(one, 0);
    withTag(one, "tag1", "res/intro/tag1.png", 10, 0.2f);

    engine::Sprite* two = picture("res/intro/illustration2.png", kLayout.secondScale);
    two->setName("illustration2");
    const engine::Size twoSize = two->getContentSize();
    two->setPosition(
        kLayout.secondLeftInset + twoSize.width * 0.5f,
        one->getPositionY() - oneHeight * 0.5f - twoSize.height * 0.5f - kLayout.illustrationGap);
    page->addChild(two);
    addReveal(two, 0.4f);
    withTag(two, "tag2", "res/intro/tag2.png", 25, 0.6f);

    engine::Sprite* three = picture("res/intro/illustration3.png", kLayout.thirdScale);
    three->setName("illustration3");
    three->setPosition(w - three->getContentSize().width * 0.5f - kLayout.thirdRightInset,
                       two->getPositionY() + kLayout.thirdRaise);
    page->addChild(three);
    addReveal(three, 0.8f);
    withTag(three, "tag3", "res/intro/tag3.png", 15, 1.0f);

    addBottomText(page, "intro_message_2", 8);
    addReveal(page->getChildByName("bottom"), 1.2f);
    return page;
}

engine::ui::Layout* IntroScene::getPage4() {
    const float cx = _area.width * 0.5f;
    float taglineY = 0;
    engine::ui::Layout* page = makePage("res/intro/tagline3.png", &taglineY);
    const float taglineHeight = page->getChildByName("tagline")->getContentSize().height;

    engine::Sprite* tag = picture("res/intro/bigtag.png", kLayout.bigTagScale);
    tag->setName("tag");
    const float tagHeight = tag->getContentSize().height;
    tag->setPosition(cx, taglineY - taglineHeight * 0.5f - tagHeight * 0.5f);
    page->addChild(tag);
    addReveal(tag, 0);

    engine::Sprite* url = picture("res/intro/url.png", kLayout.addressScale);
    url->setName("url");
    const float urlHeight = url->getContentSize().height;
    url->setPosition(
        cx, tag->getPositionY() - tagHeight * 0.5f - urlHeight * 0.5f - kLayout.addressGap);
    page->addChild(url);
    addReveal(url, 0.2f);

    engine::Label* message = whiteText("intro_message_3", 8);
    message->setName("message");
    message->setPosition(
        cx, url->getPositionY() - urlHeight * 0.5f - message->getContentSize().height * 0.5f);
    page->addChild(message);
    addReveal(message, 0.4f);

    addBottomText(page, "intro_message_4", 8);
    addReveal(page->getChildByName("bottom"), 0.6f);
    return page;
}

engine::ui::Layout* IntroScene::getPage5() {
    const float cx = _area.width * 0.5f;
    float taglineY = 0;
    engine::ui::Layout* page = makePage("res/intro/tagline5.png", &taglineY);
    const float taglineHeight = page->getChildByName("tagline")->getContentSize().height;

    engine::Label* message = whiteText("intro_message_7", 8);
    message->setName("message1");
    const float messageHeight = message->getContentSize().height;
    message->setPosition(
        cx, taglineY - taglineHeight * 0.5f - messageHeight * 0.5f - kLayout.shareMessageGap);
    page->addChild(message);
    addReveal(message, 0);

    engine::Sprite* url = picture("res/intro/url.png", kLayout.addressScale);
    url->setName("url");
    const float urlHeight = url->getContentSize().height;
    url->setPosition(cx, message->getPositionY() - messageHeight * 0.5f - urlHeight * 0.5f -
                             kLayout.shareMessageGap);
    page->addChild(url);
    addReveal(url, 0.2f);

    engine::Sprite* instagram = picture("res/intro/instagram.png", kLayout.profileScale);
    instagram->setName("instagram");
    const float instagramHeight = instagram->getContentSize().height;
    instagram->setPosition(cx, url->getPositionY() - urlHeight * 0.5f - instagramHeight * 0.5f +
                                   kLayout.profileOverlap);
    page->addChild(instagram);
    addReveal(instagram, 0.4f);

    engine::Sprite* snapchat = picture("res/intro/snapchat.png", kLayout.profileScale);
    snapchat->setName("snapchat");
    snapchat->setPosition(cx, instagram->getPositionY() - instagramHeight * 0.5f -
                                  snapchat->getContentSize().height * 0.5f +
                                  kLayout.profileOverlap);
    page->addChild(snapchat);
    addReveal(snapchat, 0.6f);

    addBottomText(page, "intro_message_8", 8);
    addReveal(page->getChildByName("bottom"), 0.8f);
    return page;
}

engine::ui::Layout* IntroScene::getPage3() {
    const float cx = _area.width * 0.5f;
    float taglineY = 0;
    engine::ui::Layout* page = makePage("res/intro/tagline4.png", &taglineY);
    const float taglineHeight = page->getChildByName("tagline")->getContentSize().height;

    engine::Sprite* discover = picture("res/intro/discover.png", kLayout.discoverScale);
    discover->setName("discover");
    const float discoverHeight = discover->getContentSize().height;
    discover->setPosition(
        cx, taglineY - taglineHeight * 0.5f - discoverHeight * 0.5f - kLayout.discoverGap);
    page->addChild(discover);
    addReveal(discover, 0);

    engine::Label* message = whiteText("intro_message_5", 8);
    message->setName("message1");
    const float messageHeight = message->getContentSize().height;
    message->setPosition(cx, discover->getPositionY() - discoverHeight * 0.5f -
                                 messageHeight * 0.5f - kLayout.discoverGap);
    page->addChild(message);
    addReveal(message, 0.2f);

    // Three tags in a row from the left edge.
    engine::Sprite* previous = nullptr;
    const char* paths[] = {"res/intro/discover-tag1.png", "res/intro/discover-tag2.png",
                           "res/intro/discover-tag3.png"};
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* tag = picture(paths[i], kLayout.discoverScale);
        tag->setName("tag" + std::to_string(i + 1));
        const engine::Size size = tag->getContentSize();
        if (!previous)
            tag->setPosition(kLayout.discoverTagsLeft + size.width * 0.5f,
                             message->getPositionY() - messageHeight * 0.5f - size.height * 0.5f -
                                 kLayout.discoverTagsBelow);
        else
            tag->setPosition(previous->getPositionX() + previous->getContentSize().width * 0.5f +
                                 size.width * 0.5f + kLayout.discoverTagsGap,
                             previous->getPositionY());
        page->addChild(tag);
        addReveal(tag, 0.4f + 0.2f * i);
        previous = tag;
    }

    addBottomText(page, "intro_message_6", 7.5f);
    addReveal(page->getChildByName("bottom"), 1.0f);
    return page;
}

void IntroScene::runReveals(int position) {
    if (position >= 0 && position < static_cast<int>(_reveals.size()))
        startReveals(_reveals[position]);
}

void IntroScene::startReveals(const std::vector<Reveal>& reveals) {
    for (const Reveal& reveal : reveals) {
        // A page turned back to starts its fades again; an element already shown stays shown.
        reveal.node->stopAllActionsByTag(kRevealTag);
        // The fade starts from the current opacity: 0 for an element not shown yet, 255 for one
        // already shown, which makes replaying it invisible. One stopped halfway waits out its
        // delay again and goes on from where it was.
        engine::ActionInterval* fade = engine::FadeTo::create(kRevealFade, 255);
        if (reveal.exponential) fade = engine::EaseExponentialIn::create(fade);
        engine::Action* action = reveal.delay > 0
                                     ? static_cast<engine::Action*>(engine::Sequence::create(
                                           engine::DelayTime::create(reveal.delay), fade))
                                     : static_cast<engine::Action*>(fade);
        // The tag sits on the outermost action, so stopping by tag cancels a waiting delay
        // together with its fade. Tagging only the inner fade would let an old sequence run on
        // beside the new one.
        action->setTag(kRevealTag);
        reveal.node->runAction(action);
    }
}

void IntroScene::pageTurned() {
    auto* pager = _content->getChildByName<engine::ui::PageView>("pageView");
    auto* next = _content->getChildByName<engine::ui::Button>("nextButton");
    // The pager joins _content at the very end of startTheTour, so an event raised while pages are
    // still being inserted stops here and plays nothing.
    if (!pager || !next) return;
    const int position = pager->getCurrentPageIndex();
    // Set at every event and not just on arrival at the last page, so that turning back from
    // position 4 to 3 brings the "next" title back.
    next->setTitleText(QuorbHelper::getLocalizedString(
        position == kLastPosition ? "intro_button_create" : "intro_button_next"));
    // The first page's reveals ran when it was built.
    if (position >= 1) runReveals(position);
}

void IntroScene::nextButtonPressed() {
    auto* pager = _content->getChildByName<engine::ui::PageView>("pageView");
    if (!pager) return;
    const int position = pager->getCurrentPageIndex();
    if (position < kLastPosition) {
        pager->scrollToPage(position + 1);
        return;
    }
    // This way also serves as the retry: after a load that failed, the person is still on this
    // page and another press starts a new one.
    if (FirebaseAuth::getInstance()->isUserLoggedIn())
        loadUserAndFinish();
    else
        showSignupDialog();
}

void IntroScene::showSignupDialog() {
    if (_loadingUser || isLeaving()) return;
    SignupDialog* dialog = SignupDialog::create();
    if (!dialog) return;
    dialog->signupButtonPressed(nullptr);
    dialog->signupCallback = boundTo<C_SIGNUP>(this, [](IntroScene* self, C_SIGNUP result) {
        if (result != C_SIGNUP_SUCCESS) return;
        // A new sign-in: whoever was loaded before, this person's data is not in yet.
        self->_userLoaded = false;
        self->loadUserAndFinish();
    });
    openDialog(dialog, E_DIALOG_SIGNUP);
}

void IntroScene::loadUserAndFinish() {
    if (_loadingUser || isLeaving()) return;
    if (_userLoaded) {
        finishIntro();
        return;
    }
    _loadingUser = true;
    UserDataLoader::loadSignedInUser(this, [this](UserDataLoader::Result result) {
        // Bound to the scene by the loader: it runs only while the intro lives.
        _loadingUser = false;
        if (result != UserDataLoader::Result::Loaded) return;  // the intro stays
        _userLoaded = true;
        finishIntro();
    });
}

void IntroScene::finishIntro() {
    leaveFor(&HomeScene::createScene, [] { DataManager::getInstance()->setIntroVisited(true); });
}

}  // namespace quorb
