// The search box over the seed catalogue: the field's font size by byte length, the keyboard that
// stays up, the blinking and the logo swap, and the preview card of a held bubble (its connector,
// address, title, and the bubble it changes), drawn at three frame sizes.

#include "widgets/helpers/WidgetFixture.h"

#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/GradientBackground.h"
#include "widgets/SearchBox.h"

#include "backend/FirebaseAuth.h"
#include "platform/Constants.h"
#include "services/LocalIdentityProvider.h"

#include "engine/core/TextInput.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Layout.h"

#include <cmath>
#include <numbers>

namespace quorb {
namespace {

using engine::ui::TextField;
using testing::WidgetFixture;

class SearchBoxTest : public WidgetFixture {
protected:
    // A box whose keyboard is open (from the third launch on).
    SearchBox* box(int sessions = 3) {
        DataManager::getInstance()->sessions = sessions;
        SearchBox* b = SearchBox::create();
        scene->addChild(b);
        return b;
    }
    BubblesBox* ring(std::vector<Link> links) {
        BubblesBox* b = BubblesBox::create();
        scene->addChild(b);
        b->showLinks(links, false, {"#1FBB7E", "#FFB933", "#F75556", "#37CDE7"}, true);
        return b;
    }
    static Link link(const std::string& key, int type, const std::string& url,
                     const std::string& typeText = "", const std::string& description = "") {
        Link l;
        l.key = key;
        l.type = type;
        l.url = url;
        l.typeText = typeText;
        l.description = description;
        l.enabled = true;
        return l;
    }
    static std::vector<Link> sevenLinks() {
        return {link("k-facebook", 1, "lunabakery", "", "Fresh bread"),
                link("k-twitter", 2, "https://twitter.com/LunaBakery"),
                link("k-instagram", 3, "lunabakery"),
                link("k-whatsapp", 9, "+33612345678"),
                link("k-mail", 25, "hello@lunabakery.fr"),
                link("k-web", 33, "https://www.lunabakery.fr/menu", "web"),
                link("k-spotify", 12, "artist/luna")};
    }
    // A bubble of that link type at that angle, not on any ring.
    static Bubble* bubbleAt(int angle, int type = 1, const std::string& url = "lunabakery") {
        Bubble* b = Bubble::create();
        b->url = url;
        b->setLinkType(type);
        b->circleAngle = angle;
        return b;
    }
    template <typename T>
    static T* part(SearchBox* b, const std::string& name) {
        return b->getHolder() ? b->getHolder()->getChildByName<T>(name) : nullptr;
    }
    static std::string address(SearchBox* b) {
        auto* bar = part<engine::NineSliceSprite>(b, "bar");
        auto* label = bar ? bar->getChildByName<engine::Label>("address") : nullptr;
        return label ? label->getString() : "<none>";
    }
};

TEST_F(SearchBoxTest, FontSizeFollowsTheLengthInBytes) {
    SearchBox* b = box();
    std::vector<TextField::EventType> events;
    b->textCallback = [&](engine::Ref* sender, TextField::EventType type) {
        EXPECT_EQ(sender, b->textField);
        events.push_back(type);
    };
    ASSERT_TRUE(b->textField->isAttachedWithIME());

    // Letter by letter: the size for each length, or smaller where the name with its cursor would
    // reach past the logo's pill (x 12..88 of the logo's 100, less its round ends).
    const float sizes[] = {14, 14, 14, 14, 14, 14, 12, 11, 10, 9, 8, 7, 7, 6, 6};
    const engine::Size logo = b->getQuorbLogo()->getContentSize();
    const float room = logo.width * 0.76f - logo.height * 0.15f;
    auto expectSize = [&](float part, const std::string& what) {
        const float size = b->textField->getFontSize();
        EXPECT_LE(size, part) << what;
        EXPECT_LE(b->textField->getVirtualRenderer()->getContentSize().width, room) << what;
        if (size < part) {
            // No smaller than needed: half a point more would not fit.
            b->textField->setFontSize(size + 0.5f);
            EXPECT_GT(b->textField->getVirtualRenderer()->getContentSize().width, room) << what;
            b->textField->setFontSize(size);
        }
    };
    for (int n = 1; n <= 15; ++n) {
        driver->typeText("a");
        ASSERT_EQ(b->getInputText().size(), size_t(n));
        expectSize(sizes[n - 1], std::to_string(n) + " letters");
    }
    EXPECT_EQ(events.size(), 15u);
    EXPECT_EQ(events.back(), TextField::EventType::InsertText);
    // The 16th is refused, and nothing is reported.
    driver->typeText("b");
    EXPECT_EQ(b->getInputText(), std::string(15, 'a'));
    EXPECT_EQ(events.size(), 15u);

    // A delete keeps the size until the next letter: 10 letters (9 at most), back to 8 (the same),
    // then 9 (10 at most).
    b->setInputText("abcdefghij");
    EXPECT_EQ(b->getInputText(), "ABCDEFGHIJ");
    expectSize(9, "ABCDEFGHIJ");
    const float ten = b->textField->getFontSize();
    driver->backspace();
    driver->backspace();
    EXPECT_EQ(b->getInputText(), "ABCDEFGH");
    EXPECT_FLOAT_EQ(b->textField->getFontSize(), ten);
    EXPECT_EQ(events.back(), TextField::EventType::DeleteBackward);
    driver->typeText("x");
    expectSize(10, "ABCDEFGHX");

    // Bytes, not characters: 7 two-byte letters are 14 bytes; 9 are 18, longer than any ASCII
    // name, and take the smallest size too. Only ASCII letters are upper-cased; the field keeps
    // 15 characters of a longer text.
    struct Case {
        std::string text;
        std::string shown;
        float size;
    };
    const Case cases[] = {
        {"", "", 14},
        {"luna", "LUNA", 14},
        {"luna-b1", "LUNA-B1", 12},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", 14},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6},
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNO", 6},
    };
    for (const Case& c : cases) {
        b->setInputText(c.text);
        EXPECT_EQ(b->getInputText(), c.shown);
        expectSize(c.size, c.text);
    }
}

TEST_F(SearchBoxTest, FieldOverTheLogo) {
    SearchBox* b = box();
    engine::Sprite* logo = b->getQuorbLogo();
    ASSERT_EQ(b->getChildByName("quorbLogo"), logo);
    ASSERT_EQ(logo->getChildByName("textField"), b->textField);
    EXPECT_EQ(logo->getTexture(), engine::TextureCache::instance().addImage("res/icons/quorb.png"));
    EXPECT_EQ(logo->getPosition(), engine::Vec2(240, 320 - logo->getContentSize().height - 33));
    TextField* field = b->textField;
    EXPECT_EQ(field->getPosition(),
              engine::Vec2(logo->getContentSize().width / 2, logo->getContentSize().height / 2));
    EXPECT_EQ(field->getPlaceHolder(), "_");
    EXPECT_TRUE(field->isCursorEnabled());
    EXPECT_EQ(field->getCursorChar(), '_');
    EXPECT_EQ(field->getMaxLength(), 15);
    EXPECT_EQ(field->getTextColor(), engine::Color4B(38, 50, 56, 255));
    EXPECT_EQ(field->getFontName(), "");
    EXPECT_EQ(field->getTouchSize(), logo->getContentSize());

    // The whole logo takes touches for the field, which go to the touch callback.
    std::vector<std::pair<engine::Ref*, engine::ui::TouchEventType>> touches;
    b->touchCallback = [&](engine::Ref* s, engine::ui::TouchEventType t) {
        touches.push_back({s, t});
    };
    driver->advance(1, 0);
    driver->tap(logo->getPosition() + engine::Vec2(40, 40));
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].first, field);
    EXPECT_EQ(touches[0].second, engine::ui::TouchEventType::Began);
    EXPECT_EQ(touches[1].second, engine::ui::TouchEventType::Ended);

    // A logo in a tag's colours and back; the field stays in its middle.
    engine::Texture* drawn =
        engine::Texture::create(engine::Image(200, 200, std::vector<uint8_t>(200 * 200 * 4, 0x80)));
    b->setQuorbTexture(drawn);
    EXPECT_EQ(logo->getTexture(), drawn);
    EXPECT_EQ(field->getPosition(),
              engine::Vec2(logo->getContentSize().width / 2, logo->getContentSize().height / 2));
    b->revertQuorbTexture();
    EXPECT_EQ(logo->getTexture(), engine::TextureCache::instance().addImage("res/icons/quorb.png"));

    b->setTextFieldColor(engine::Color3B(247, 85, 86));
    EXPECT_EQ(field->getColor(), engine::Color3B(247, 85, 86));
}

TEST_F(SearchBoxTest, KeyboardOpensFromTheThirdLaunchOrWhenSignedIn) {
    engine::Director* director = engine::Director::getInstance();
    for (int sessions : {0, 1, 2, 3, 7}) {
        SearchBox* b = box(sessions);
        EXPECT_EQ(b->textField->isAttachedWithIME(), sessions > 2) << sessions;
        EXPECT_EQ(director->isSoftKeyboardVisible(), sessions > 2) << sessions;
        b->removeFromParent();
        director->setSoftKeyboardVisible(false);
    }

    services::LocalIdentityProvider idp(dataDir);
    services::IssuedToken token =
        idp.issueToken("google.com", {"alice", "Alice", "alice@example.org", "", ""});
    bool answered = false;
    FirebaseAuth::getInstance()->authWithGoogle(token.token, [&](bool ok) {
        EXPECT_TRUE(ok);
        answered = true;
    });
    ASSERT_TRUE(driver->advanceUntil([&] { return answered; }));
    ASSERT_TRUE(FirebaseAuth::getInstance()->isUserLoggedIn());
    SearchBox* b = box(1);
    EXPECT_TRUE(b->textField->isAttachedWithIME());
}

TEST_F(SearchBoxTest, KeyboardStaysUp) {
    SearchBox* b = box();
    std::vector<TextField::EventType> events;
    b->textCallback = [&](engine::Ref*, TextField::EventType type) { events.push_back(type); };
    engine::Director* director = engine::Director::getInstance();
    driver->advance(1, 0);

    // Dismissed by the owner, by the Enter key, or by a touch elsewhere: attached again at once.
    b->textField->detachWithIME();
    EXPECT_TRUE(b->textField->isAttachedWithIME());
    EXPECT_TRUE(director->isSoftKeyboardVisible());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], TextField::EventType::AttachWithIME);
    EXPECT_EQ(events[1], TextField::EventType::DetachWithIME);

    driver->typeText("luna\n");
    EXPECT_EQ(b->getInputText(), "luna");
    EXPECT_TRUE(b->textField->isAttachedWithIME());

    driver->tap(engine::Vec2(30, 30));
    driver->advance(2, 0);
    EXPECT_TRUE(b->textField->isAttachedWithIME());
    EXPECT_TRUE(director->isSoftKeyboardVisible());
    driver->typeText("b");
    EXPECT_EQ(b->getInputText(), "lunab");

    // Another field (a dialog's) that takes the keyboard keeps it: no fight over it.
    TextField* other = TextField::create();
    scene->addChild(other);
    other->attachWithIME();
    EXPECT_EQ(director->getTextInput(), static_cast<engine::TextInputReceiver*>(other));
    EXPECT_FALSE(b->textField->isAttachedWithIME());
    driver->typeText("x");
    EXPECT_EQ(other->getString(), "x");
    EXPECT_EQ(b->getInputText(), "lunab");
}

TEST_F(SearchBoxTest, FieldBlinksForEver) {
    SearchBox* b = box();
    b->textField->setOpacity(0);
    b->animateTextField();
    const int opacities[] = {128, 255, 255, 255, 128, 0, 0, 0, 128, 255};
    for (int i = 0; i < 10; ++i) {
        driver->advance(1, 0.1);
        EXPECT_NEAR(b->textField->getOpacity(), opacities[i], 1) << "at " << (i + 1) * 0.1 << " s";
    }
    // Started again mid-blink (the owner restarts it when the field is emptied): one blink, from
    // where the field is.
    driver->advance(3, 0.1);  // 1.3 s: fading out, half way
    EXPECT_NEAR(b->textField->getOpacity(), 128, 1);
    b->animateTextField();
    for (int i = 0; i < 10; ++i) {
        driver->advance(1, 0.1);
        const int want = i == 0 ? 192 : opacities[i];
        EXPECT_NEAR(b->textField->getOpacity(), want, 1) << "again at " << (i + 1) * 0.1 << " s";
    }
}

TEST_F(SearchBoxTest, ConnectorTurnsTowardsTheBubble) {
    SearchBox* b = box();
    struct Case {
        int angle;
        float dx, dy, rotation;
    };
    // dx, dy: the nudges of the keyed angles; 36 (ten links) has none.
    const Case cases[] = {
        {0, 0, 0, 90},   {36, 0, 0, 0},   {51, 0, -2, 35},  {90, 5, 0, 0},
        {180, 0, 0, 90}, {257, 5, 1, 15}, {308, 0, 2, -35}, {145, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Bubble* bubble = bubbleAt(c.angle);
        b->showPreview(bubble);
        auto* background = part<engine::Sprite>(b, "background");
        ASSERT_NE(background, nullptr);
        auto* connector = background->getChildByName<engine::Sprite>("connector");
        ASSERT_NE(connector, nullptr);
        const engine::Size bg = background->getContentSize();
        const double r = bg.width / 2, theta = c.angle * std::numbers::pi / 180;
        // On the rim, 5 points further out on each axis (only sideways at 0 and 180).
        const double x0 = std::trunc(bg.width / 2) + r * std::cos(theta);
        const double y0 = std::trunc(bg.height / 2) + r * std::sin(theta);
        const double outX = x0 < bg.width / 2 ? -5 : 5;
        const double outY = (c.angle % 180 == 0) ? 0 : (y0 < bg.height / 2 ? -5 : 5);
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(connector->getPositionX(), x0 + outX + c.dx, 1e-3);
        EXPECT_NEAR(connector->getPositionY(), y0 + outY + c.dy, 1e-3);
        EXPECT_FLOAT_EQ(connector->getRotation(), c.rotation);
        EXPECT_EQ(connector->getColor(), bubble->getColor());
        EXPECT_EQ(connector->getTexture(),
                  engine::TextureCache::instance().addImage("res/linkPreviewConnection.png"));
        b->hidePreview(bubble);
    }
    // At 0 the connector points right, level with the centre; at 180 left.
    b->showPreview(bubbleAt(0));
    auto* connector =
        part<engine::Sprite>(b, "background")->getChildByName<engine::Sprite>("connector");
    EXPECT_NEAR(connector->getPositionY(),
                std::trunc(part<engine::Sprite>(b, "background")->getContentSize().height / 2),
                1e-3);
}

TEST_F(SearchBoxTest, CardShowsTheAddressShortened) {
    SearchBox* b = box();
    struct Case {
        int type;
        std::string url;
        std::string shown;
    };
    const Case cases[] = {
        {33, "https://abcdefghijklmn.fr", "abcdefghijklmn.fr"},       // 17 characters: whole
        {33, "https://abcdefghijklmno.fr", "abcdefghijklmno.fr.."},   // 18: ".." after it
        {33, "https://abcdefghijklmnop.fr", "abcdefghijklmnop.f.."},  // 19: cut to 18
        {33, "https://www.lunabakery.fr/menu", "lunabakery.fr/menu.."},
        {33, "www.luna.fr", "luna.fr"},
        {1, "lunabakery", "lunabakery"},
        {25, "hello@lunabakery.fr", "hello@lunabakery.f.."},
        // Characters, not bytes: a character is never split.
        {33, "caf\xC3\xA9-\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-luna.fr",
         "caf\xC3\xA9-\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-luna.f.."},
    };
    for (const Case& c : cases) {
        b->showPreview(bubbleAt(90, c.type, c.url));
        EXPECT_EQ(address(b), c.shown) << c.url;
    }
}

TEST_F(SearchBoxTest, CardTitleAndLayout) {
    SearchBox* b = box();
    struct Case {
        int type;
        std::string description;
        std::string title;
        float size;
    };
    const Case cases[] = {
        {1, "Fresh bread", "FRESH BREAD", 7},
        {1, "", "FACEBOOK", 8},
        {2, "", "TWITTER", 9},
        {99, "", "OPEN", 9},  // a type the catalogue does not know has no network name
        {1, "Pain au levain 7j/7", "PAIN AU LEVAIN 7J/7", 6},
        {1, "caf\xC3\xA9", "CAF\xC3\xA9", 9},
    };
    for (const Case& c : cases) {
        Bubble* bubble = bubbleAt(90, c.type);
        bubble->description = c.description;
        b->showPreview(bubble);
        auto* title = part<engine::Label>(b, "title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getString(), c.title);
        EXPECT_FLOAT_EQ(title->getFontSize(), c.size) << c.title;
        EXPECT_EQ(title->getFontFile(), FONT_BOLD);
    }

    // The card covers the logo exactly, above everything else on the screen.
    Bubble* bubble = bubbleAt(51);
    b->showPreview(bubble);
    engine::ui::Widget* holder = b->getHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getName(), "holder");
    const engine::Size size = b->getQuorbLogo()->getContentSize();
    EXPECT_EQ(holder->getContentSize(), size);
    EXPECT_EQ(holder->getPosition(),
              b->getQuorbLogo()->getPosition() - engine::Vec2(size.width / 2, size.height / 2));
    EXPECT_EQ(holder->getLocalZOrder(), 1000);
    EXPECT_FLOAT_EQ(holder->getGlobalZOrder(), 1000);
    EXPECT_EQ(part<engine::Sprite>(b, "background")->getColor(), bubble->getColor());
    EXPECT_EQ(part<engine::Sprite>(b, "background")->getPosition(),
              engine::Vec2(size.width / 2, size.height / 2));

    auto* bar = part<engine::NineSliceSprite>(b, "bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), engine::Size(size.width - 10, 20));
    EXPECT_EQ(bar->getPosition(), engine::Vec2(size.width / 2, size.height / 2 - 1));
    auto* addressLabel = bar->getChildByName<engine::Label>("address");
    EXPECT_FLOAT_EQ(addressLabel->getGlobalZOrder(), 1001);
    EXPECT_FLOAT_EQ(addressLabel->getFontSize(), 7);
    EXPECT_EQ(addressLabel->getColor(), bubble->getColor());
    auto* title = part<engine::Label>(b, "title");
    EXPECT_EQ(title->getPosition(), bar->getPosition() - engine::Vec2(0, 25));
    EXPECT_FLOAT_EQ(title->getDimensions().width, size.width - 10);

    // An icon bubble: a copy of its icon at the top, the bubble's own icon hidden.
    auto* icon = part<engine::Sprite>(b, "icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTexture(), bubble->icon->getTexture());
    EXPECT_FLOAT_EQ(icon->getScale(), 1.3f);
    EXPECT_FLOAT_EQ(icon->getPositionY(), size.height - icon->getContentSize().height / 2 - 10);
    EXPECT_FALSE(bubble->icon->isVisible());
    EXPECT_EQ(bubble->label->getString(), "OPEN");
    EXPECT_TRUE(bubble->label->isVisible());

    // A text bubble: its text at the top instead.
    Bubble* text = Bubble::create();
    text->typeText = "web";
    text->setLinkType(33);
    b->showPreview(text);
    EXPECT_EQ(part<engine::Sprite>(b, "icon"), nullptr);
    auto* shown = part<engine::Label>(b, "text");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getString(), "WEB");
    EXPECT_FLOAT_EQ(shown->getFontSize(), 12);
    EXPECT_EQ(shown->getFontFile(), FONT_REGULAR);
    EXPECT_FLOAT_EQ(shown->getPositionY(), size.height - shown->getContentSize().height / 2 - 14);
    EXPECT_EQ(b->savedLabelText, "WEB");
}

TEST_F(SearchBoxTest, ClosingAPreviewRestoresTheBubbleItChanged) {
    SearchBox* b = box();
    BubblesBox* r = ring(sevenLinks());
    Bubble* facebook = r->getBubble(0);
    Bubble* web = r->getBubble(5);
    ASSERT_TRUE(facebook->icon->isVisible());
    ASSERT_EQ(web->label->getString(), "WEB");

    // Preview A, then a tap on B: the owner closes "the held bubble's" preview, which is B.
    b->showPreview(facebook);
    b->hidePreview(web);
    EXPECT_EQ(b->getHolder(), nullptr);
    EXPECT_TRUE(facebook->icon->isVisible());
    EXPECT_FALSE(facebook->label->isVisible());
    EXPECT_EQ(facebook->label->getString(), "");
    EXPECT_TRUE(web->label->isVisible());
    EXPECT_EQ(web->label->getString(), "WEB");
    EXPECT_FALSE(web->icon->isVisible());

    // Two previews in a row: one card, the first bubble given back its looks.
    b->showPreview(web);
    EXPECT_EQ(b->savedLabelText, "WEB");
    b->showPreview(facebook);
    int holders = 0;
    for (engine::Node* child : b->getChildren()) holders += child->getName() == "holder";
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(web->label->getString(), "WEB");
    EXPECT_EQ(b->savedLabelText, "");
    EXPECT_EQ(part<engine::Label>(b, "title")->getString(), "FRESH BREAD");
    b->hidePreview(facebook);
    EXPECT_TRUE(facebook->icon->isVisible());
    EXPECT_FALSE(facebook->label->isVisible());
    b->hidePreview(facebook);  // no card: nothing

    // The previewed bubble goes (a new search clears the ring) before the card closes.
    b->showPreview(web);
    r->removeAllBubbles();
    driver->advance(1, 0);
    b->hidePreview(nullptr);
    EXPECT_EQ(b->getHolder(), nullptr);
    EXPECT_EQ(b->savedLabelText, "");
}

// At 3:2, 16:9 (whose visible area starts above the bottom of the design) and 4:3.
class SearchBoxDrawnTest : public SearchBoxTest,
                           public ::testing::WithParamInterface<engine::Size> {
protected:
    SearchBoxDrawnTest() { frameSize = GetParam(); }
    std::string frameName(const std::string& what) const {
        return what + "-" + std::to_string(int(frameSize.width)) + "x" +
               std::to_string(int(frameSize.height));
    }
};

TEST_P(SearchBoxDrawnTest, BoxWithAPreviewCard) {
    scene->addChild(GradientBackground::create(), -1);
    BubblesBox* r = ring(sevenLinks());
    SearchBox* b = box();
    b->setInputText("lunabakery");
    driver->advance(1, 1.0);
    engine::Sprite* logo = b->getQuorbLogo();
    engine::Director* director = engine::Director::getInstance();
    // The logo hangs from the top of the visible area, in the middle of the ring.
    EXPECT_FLOAT_EQ(logo->getPositionY(),
                    director->getVisibleTop() - logo->getContentSize().height - 33);
    EXPECT_FLOAT_EQ(logo->getPositionX(),
                    director->getVisibleOrigin().x + director->getVisibleSize().width / 2);
    // (Within the rounding of the two pictures to whole pixels.)
    EXPECT_NEAR(logo->getPositionX(), r->getLinkPath()->getPositionX(), 0.5);
    EXPECT_NEAR(logo->getPositionY(), r->getLinkPath()->getPositionY(), 0.5);

    Bubble* bubble = r->getBubble(1);  // at 51 degrees
    b->showPreview(bubble);
    const engine::Image image = frame(frameName("searchbox-preview"));
    ASSERT_FALSE(image.empty());
    const engine::Vec2 card = b->getHolder()->getPosition();
    // The card in the bubble's colour where the logo was, left of its icon and above its bar;
    // the bar white; the connector beyond the rim towards the bubble.
    EXPECT_TRUE(near(pixel(image, card.x + 20, card.y + 65), bubble->getColor(), 10));
    EXPECT_TRUE(near(pixel(image, card.x + 12, card.y + 45), engine::Color3B(255, 255, 255), 10));
    auto* background = part<engine::Sprite>(b, "background");
    auto* connector = background->getChildByName<engine::Sprite>("connector");
    const engine::Vec2 tip = background->convertToWorldSpace(connector->getPosition());
    EXPECT_TRUE(near(pixel(image, tip.x, tip.y), bubble->getColor(), 12));
    b->hidePreview(bubble);
    const engine::Image plain = frame(frameName("searchbox"));
    EXPECT_FALSE(near(pixel(plain, card.x + 20, card.y + 65), bubble->getColor(), 10));
}

INSTANTIATE_TEST_SUITE_P(Frames, SearchBoxDrawnTest,
                         ::testing::Values(engine::Size(960, 640), engine::Size(1920, 1080),
                                           engine::Size(2048, 1536)),
                         [](const ::testing::TestParamInfo<engine::Size>& info) {
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

}  // namespace
}  // namespace quorb
