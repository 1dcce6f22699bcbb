// Link bubbles over the seed catalogue: placement on the ring, the circling step, the looks of
// the bubble types and link types, the addresses, the showing and opening animations under the
// virtual clock, and the ring and the default bubble drawn.

#include "widgets/helpers/WidgetFixture.h"

#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "widgets/GradientBackground.h"

#include <set>

namespace quorb {
namespace {

using testing::kDynamicLink;
using testing::WidgetFixture;

// The same four colours as kDefaultColors in decimal: 0x1F, 0xBB, 0x7E is 31, 187, 126. As plain
// numbers they do not depend on how the widgets read a hex text.
const engine::Color3B kGreen(31, 187, 126), kAmber(255, 185, 51), kRed(247, 85, 86),
    kCyan(55, 205, 231);

Link link(const std::string& key, int type, const std::string& url,
          const std::string& typeText = "") {
    Link l;
    l.key = key;
    l.type = type;
    l.url = url;
    l.typeText = typeText;
    l.enabled = true;
    return l;
}

// Seven links of real catalogue types, as a found tag brings them.
std::vector<Link> sevenLinks() {
    // The order matters: a link's place here becomes its bubble's index. The tests rely on 0 being
    // Facebook, 1 Twitter and 5 the link of type 33, which shows a text instead of an icon.
    return {link("k-facebook", 1, "lunabakery"),
            link("k-twitter", 2, "https://twitter.com/LunaBakery"),
            link("k-instagram", 3, "lunabakery"),
            link("k-whatsapp", 9, "+33612345678"),
            link("k-mail", 25, "hello@lunabakery.fr"),
            link("k-web", 33, "www.lunabakery.fr", "web"),
            link("k-spotify", 12, "artist/luna")};
}

const std::vector<std::string> kDefaultColors = {"#1FBB7E", "#FFB933", "#F75556", "#37CDE7"};

class BubbleTest : public WidgetFixture {
protected:
    BubblesBox* box() {
        BubblesBox* b = BubblesBox::create();
        scene->addChild(b);
        return b;
    }
    // The bubble gets no parent here, so a test that wants frames to reach it adds it to the scene
    // itself.
    Bubble* bubbleAt(int index, int type, const std::string& url = "x",
                     const std::string& typeText = "") {
        Bubble* bubble = Bubble::create();
        bubble->setTag(index);
        bubble->url = url;
        bubble->typeText = typeText;
        // The type is set last because the label text and the colour are settled in this call,
        // from the typeText and the tag the bubble holds by then.
        bubble->setLinkType(type);
        return bubble;
    }
    // Tests compare the returned pointer with an icon's texture, which relies on the cache giving
    // one texture for one path.
    static engine::Texture* picture(const std::string& path) {
        return engine::TextureCache::instance().addImage(path);
    }
};

// Each angle is i * 360 / n cut to a whole degree, not a rounded step added up. With seven links
// the step is 51.43, so the third link lands on 102.86, cut to 102, and the fourth on 154.29, cut
// to 154; adding 51 each time would give 153.
TEST_F(BubbleTest, LinksSpreadOverTheRingInWholeDegrees) {
    struct Case {
        size_t links;
        std::vector<int> angles;
    };
    const Case cases[] = {
        {1, {0}},
        {3, {0, 120, 240}},
        {4, {0, 90, 180, 270}},
        {7, {0, 51, 102, 154, 205, 257, 308}},
    };
    BubblesBox* b = box();
    const std::vector<Link> all = sevenLinks();
    for (const Case& c : cases) {
        // The box is shared by the cases, so the ring is emptied first; otherwise the child count
        // and the indices would include the bubbles of the case before.
        b->removeAllBubbles();
        b->showLinks(std::vector<Link>(all.begin(), all.begin() + c.links), false, kDefaultColors,
                     true);
        ASSERT_EQ(b->getLinkPath()->getChildrenCount(), c.links);
        for (size_t i = 0; i < c.links; ++i) {
            Bubble* bubble = b->getBubble(static_cast<int>(i));
            ASSERT_NE(bubble, nullptr);
            EXPECT_EQ(bubble->circleAngle, c.angles[i]) << c.links << " links, #" << i;
            EXPECT_EQ(bubble->getName(), all[i].key);
            EXPECT_EQ(bubble->url, all[i].url);
            EXPECT_EQ(bubble->circleSize, b->getLinkPath()->getContentSize());
        }
    }
    // The ring sits at the top middle of the screen above every other child of the box.
    EXPECT_EQ(b->getLinkPath()->getName(), "linkPath");
    EXPECT_EQ(b->getLinkPath()->getLocalZOrder(), 990);
    EXPECT_EQ(b->getLinkPath()->getPosition(),
              engine::Vec2(240, 320 - b->getLinkPath()->getContentSize().height + 15));
    b->showLinks({}, false, kDefaultColors, true);  // no links: nothing, and no division by zero
}

// The radius is half the width even when the height differs. On a 200 by 150 ring the centre is
// (100, 75), so 90 degrees gives y = 75 + 100 = 175, above the ring's own top edge. On the 201 by
// 151 ring the centre is cut to (100, 75) while the radius stays 100.5.
TEST_F(BubbleTest, CirclePositionsUseTheWidthForTheRadius) {
    struct Case {
        engine::Size ring;
        int angle;
        engine::Vec2 at;
    };
    const Case cases[] = {
        {{200, 150}, 90, {100, 75 + 100}},
        {{200, 150}, 0, {200, 75}},
        {{200, 150}, 180, {0, 75}},
        {{200, 150}, 270, {100, 75 - 100}},
        {{201, 151}, 0, {100 + 100.5f, 75}},  // each centre coordinate is cut to a whole number
        {{140, 140}, 30, {70 + 70 * 0.8660254f, 70 + 35}},
    };
    for (const Case& c : cases) {
        Bubble* bubble = Bubble::create();
        bubble->circleSize = c.ring;
        bubble->setPositionOnCircle(c.angle);
        EXPECT_EQ(bubble->circleAngle, c.angle);
        EXPECT_NEAR(bubble->getPositionX(), c.at.x, 1e-3) << c.ring.width << " @" << c.angle;
        EXPECT_NEAR(bubble->getPositionY(), c.at.y, 1e-3) << c.ring.width << " @" << c.angle;
    }
}

TEST_F(BubbleTest, DiscoverBubbleCirclesOneDegreeAStep) {
    Bubble* bubble = Bubble::create();
    bubble->circleSize = engine::Size(140, 140);
    // The start angle goes in before the type, since choosing the discover type places the bubble
    // at it and starts the circling.
    bubble->angle = 358;
    scene->addChild(bubble);
    bubble->setBubbleType(E_BUBBLE_TYPE_DISCOVER);
    EXPECT_TRUE(bubble->rotating);
    EXPECT_EQ(bubble->circleAngle, 358);
    EXPECT_FLOAT_EQ(bubble->icon->getScale(), 0.85f);

    // A step waits for more than 0.025 s: at 60 frames a second, every second frame.
    driver->advance(1);
    EXPECT_EQ(bubble->circleAngle, 358);
    driver->advance(1);
    EXPECT_EQ(bubble->circleAngle, 359);
    driver->advance(2);
    EXPECT_EQ(bubble->circleAngle, 360);
    driver->advance(2);
    EXPECT_EQ(bubble->circleAngle, 1);  // 360 goes back to 0 before the step
    EXPECT_NEAR(bubble->getPositionX(), 70 + 70 * std::cos(M_PI / 180), 1e-3);

    // Exactly 0.025 s is not enough; leftover time is dropped after a step.
    driver->advance(1, 0.025);
    EXPECT_EQ(bubble->circleAngle, 1);
    // The unused 0.025 s counts here, so 0.065 s has gathered, yet it buys a single degree. The
    // rest is thrown away: had 0.04 s been carried over, the next frame of 0.02 s would have
    // caused another step.
    driver->advance(1, 0.04);
    EXPECT_EQ(bubble->circleAngle, 2);
    driver->advance(1, 0.02);
    EXPECT_EQ(bubble->circleAngle, 2);

    // Over the top of the ring the bubble goes behind its neighbours.
    struct Case {
        float from;
        int angle;
        int z;
    };
    // The bubble is lowered strictly between 60 and 120 degrees, so both ends stay at 0. Both
    // sides of each limit are tried.
    const Case cases[] = {{59, 60, 0}, {60, 61, -10}, {118, 119, -10}, {119, 120, 0}};
    for (const Case& c : cases) {
        // A step counts on from angle, and circleAngle reports the result, so writing angle moves
        // the bubble without circling all the way there. The frame of 0.03 s is long enough for
        // exactly one step.
        bubble->angle = c.from;
        driver->advance(1, 0.03);
        EXPECT_EQ(bubble->circleAngle, c.angle);
        EXPECT_EQ(bubble->getLocalZOrder(), c.z) << c.angle;
    }

    // Another type stops nothing of the circling but its animations; a link bubble never circles.
    Bubble* still = bubbleAt(0, 1);
    scene->addChild(still);
    const engine::Vec2 at = still->getPosition();
    // Each of these frames would move a circling bubble by one degree.
    driver->advance(10, 0.03);
    EXPECT_EQ(still->getPosition(), at);
}

// Every case starts as a link bubble, so the icon has a known picture before the type under test
// is set. A null icon in the table then means that the link picture must still be there. The
// unknown type 42 turns the bubble amber and leaves the icon alone.
TEST_F(BubbleTest, BubbleTypesColourIconAndMotion) {
    struct Case {
        int type;
        engine::Color3B color;
        const char* icon;  // nullptr: unchanged
    };
    const Case cases[] = {
        {E_BUBBLE_TYPE_PROMPT, kAmber, "res/icons/type.png"},
        {E_BUBBLE_TYPE_NOT_FOUND, kRed, "res/icons/notfound.png"},
        {E_BUBBLE_TYPE_FOUND, kGreen, "res/icons/found.png"},
        {E_BUBBLE_TYPE_AVAILABLE, kGreen, "res/icons/found.png"},
        {E_BUBBLE_TYPE_TIMEOUT, {255, 122, 51}, "res/icons/timeout.png"},
        {E_BUBBLE_TYPE_LOADING, kCyan, "res/icons/loading.png"},
        {E_BUBBLE_TYPE_PLUS, kGreen, "res/icons/plus.png"},
        {E_BUBBLE_TYPE_LINK, kGreen, "res/icons/link.png"},
        {E_BUBBLE_TYPE_EDIT_LINK, kGreen, "res/icons/editLink.png"},
        {E_BUBBLE_TYPE_DISCOVER, kGreen, "res/icons/discover.png"},
        {E_BUBBLE_TYPE_SELECT, kGreen, nullptr},
        {42, kAmber, nullptr},
    };
    for (const Case& c : cases) {
        Bubble* bubble = Bubble::create();
        bubble->setBubbleType(E_BUBBLE_TYPE_LINK);
        engine::Texture* before = bubble->icon->getTexture();
        bubble->setBubbleType(c.type);
        EXPECT_EQ(bubble->bubbleType, c.type);
        EXPECT_EQ(bubble->getColor(), c.color) << c.type;
        EXPECT_EQ(bubble->icon->getTexture(), c.icon ? picture(c.icon) : before) << c.type;
        ASSERT_NE(bubble->icon->getTexture(), nullptr) << c.type;
    }

    Bubble* select = Bubble::create();
    select->setBubbleType(E_BUBBLE_TYPE_SELECT);
    EXPECT_FALSE(select->icon->isVisible());
    EXPECT_TRUE(select->label->isVisible());
    EXPECT_EQ(select->label->getString(), "SELECT");
    EXPECT_FLOAT_EQ(select->label->getFontSize(), 6);
    EXPECT_EQ(select->label->getFontFile(), "");

    // Prompt pulses, loading turns its icon; a new type stops both.
    Bubble* bubble = Bubble::create();
    // The animations advance with the frames of the scene, so this bubble must be in it, unlike
    // the ones above, whose looks are settled at once.
    scene->addChild(bubble);
    bubble->setBubbleType(E_BUBBLE_TYPE_PROMPT);
    // The pulse grows to 1.1 in 0.8 s and shrinks back in another 0.8 s. The samples fall at 0.4,
    // 0.8, 1.6 and 2.0 s; the last one, again 1.05, shows that it repeats.
    driver->advance(1, 0.4);
    EXPECT_NEAR(bubble->getScale(), 1.05f, 1e-4);
    driver->advance(1, 0.4);
    EXPECT_NEAR(bubble->getScale(), 1.1f, 1e-4);
    driver->advance(2, 0.4);
    EXPECT_NEAR(bubble->getScale(), 1.0f, 1e-4);
    driver->advance(1, 0.4);
    EXPECT_NEAR(bubble->getScale(), 1.05f, 1e-4);
    // The type changes in the middle of a pulse, at scale 1.05, so the check that follows proves
    // that the scale is put back and not just left where the pulse stopped.
    bubble->setBubbleType(E_BUBBLE_TYPE_LOADING);
    EXPECT_FLOAT_EQ(bubble->getScale(), 1.0f);
    driver->advance(1, 0.25);
    EXPECT_FLOAT_EQ(bubble->getScale(), 1.0f);
    // A quarter turn in 0.25 s, counted negative, so a full turn takes one second. The later check
    // uses the remainder by 360, as the rotation may have reached a whole turn instead of 0.
    EXPECT_NEAR(bubble->icon->getRotation(), -90, 1e-3);
    driver->advance(3, 0.25);
    EXPECT_NEAR(std::fmod(bubble->icon->getRotation(), 360.0f), 0, 1e-3);
    bubble->setBubbleType(E_BUBBLE_TYPE_NOT_FOUND);
    EXPECT_EQ(bubble->icon->getRotation(), 0);
    driver->advance(1, 0.25);
    EXPECT_EQ(bubble->icon->getRotation(), 0);
}

TEST_F(BubbleTest, FoundDefaultBubbleLeavesAfterAThirdOfASecond) {
    BubblesBox* b = box();
    int clicks = 0;
    b->clickCallback = [&](engine::Ref* sender) {
        EXPECT_EQ(sender, b->getBubble(BubblesBox::kDefaultBubbleTag));
        ++clicks;
    };
    Bubble* prompt = b->createDefaultBubble();
    EXPECT_EQ(prompt->getTag(), 100);
    EXPECT_EQ(prompt->circleAngle, 90);
    EXPECT_EQ(prompt->bubbleType, E_BUBBLE_TYPE_PROMPT);
    // A frame of zero length runs before the tap, so the pulse has not moved on and the bubble
    // still has its starting size.
    driver->advance(1, 0.0);
    // A position is relative to the parent, so it is the parent that converts it to the world
    // point the tap needs.
    driver->tap(prompt->getParent()->convertToWorldSpace(prompt->getPosition()));
    EXPECT_EQ(clicks, 1);

    b->setDefefaultBubbleType(E_BUBBLE_TYPE_LOADING);
    EXPECT_EQ(prompt->bubbleType, E_BUBBLE_TYPE_LOADING);
    b->setDefefaultBubbleType(E_BUBBLE_TYPE_FOUND);
    // The removal must fall between 0.29 s and 0.31 s. The frame at 0.30 s is not checked by
    // itself, because a sum of thirty steps of 0.01 may land on either side of it.
    driver->advance(29, 0.01);
    EXPECT_EQ(b->getBubble(100), prompt);
    driver->advance(2, 0.01);
    EXPECT_EQ(b->getBubble(100), nullptr);
    b->setDefefaultBubbleType(E_BUBBLE_TYPE_PROMPT);  // nothing there: nothing happens
    EXPECT_EQ(b->getLinkPath()->getChildrenCount(), 0u);
}

// The font size follows the length in bytes, with its own value for each length from 1 to 6. An
// empty text and one of seven letters get 8, so "ABCDEFG" is drawn larger than "ABCDEF" at 6.5.
TEST_F(BubbleTest, TextTypeShowsItsTextSizedByLength) {
    struct Case {
        const char* text;
        const char* shown;
        float size;
    };
    const Case cases[] = {
        {"a", "A", 17},
        {"ab", "AB", 15},
        {"abc", "ABC", 11},
        {"ab1d", "AB1D", 9.5f},
        {"abcde", "ABCDE", 7.5f},
        {"abcdef", "ABCDEF", 6.5f},
        {"abcdefg", "ABCDEFG", 8},
        {"", "", 8},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9",
         7.5f},  // 5 bytes; only ASCII letters are upper-cased
    };
    for (const Case& c : cases) {
        Bubble* bubble = bubbleAt(0, 33, "www.example.com", c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bubble->typeText, c.shown);
        EXPECT_FALSE(bubble->icon->isVisible());
        EXPECT_TRUE(bubble->label->isVisible());
        EXPECT_EQ(bubble->label->getString(), c.shown);
        EXPECT_FLOAT_EQ(bubble->label->getFontSize(), c.size);
        EXPECT_EQ(bubble->label->getFontFile(), "");
        EXPECT_EQ(bubble->label->getPosition(),
                  engine::Vec2(bubble->getContentSize().width / 2,
                               bubble->getContentSize().height / 2 - 1));
    }
    // Back to a type with an icon: the catalogue's picture, the label hidden.
    Bubble* bubble = bubbleAt(0, 33, "x", "web");
    bubble->setLinkType(1);
    EXPECT_TRUE(bubble->icon->isVisible());
    EXPECT_FALSE(bubble->label->isVisible());
    ASSERT_NE(bubble->icon->getTexture(), nullptr);
    EXPECT_EQ(bubble->icon->getTexture()->getPixelsWide(), 48);
    // A type the catalogue does not know has no picture to give: the icon keeps the last one.
    engine::Texture* kept = bubble->icon->getTexture();
    bubble->setLinkType(99);
    EXPECT_EQ(bubble->icon->getTexture(), kept);
    // A negative type is stored as 0, unlike an unknown positive one, for which only the kept icon
    // is checked.
    bubble->setLinkType(-1);
    EXPECT_EQ(bubble->linkType, 0);
}

TEST_F(BubbleTest, ColourByIndexForTheCustomColourType) {
    // This precondition gives the test its meaning: the catalogue does have a colour for type 33,
    // but none of the bubbles below shows it, since their colour comes from the index.
    ASSERT_EQ(FirebaseData::getInstance()->getTypeColor(33), "#001122");
    const engine::Color3B plain[] = {kGreen, kAmber, kRed,  kCyan, kGreen,
                                     kAmber, kRed,   kCyan, kGreen};
    const engine::Color3B own[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    // The first nine tags walk through the four colours in turn: 4 starts again at green, 7 is
    // cyan and 8 is green. Custom colours follow the same rule, so index 5 gives 5 % 4 = 1, which
    // is color2.
    for (int index = 0; index <= 8; ++index) {
        Bubble* bubble = Bubble::create();
        bubble->setTag(index);
        bubble->setLinkType(33);
        EXPECT_EQ(bubble->getColor(), plain[index]) << index;

        Bubble* custom = Bubble::create();
        custom->setTag(index);
        // The flag and the four colours must be in place before setLinkType, which picks the
        // colour.
        custom->customColors = true;
        custom->color1 = "#010101";
        custom->color2 = "#020202";
        custom->color3 = "#030303";
        custom->color4 = "#040404";
        custom->setLinkType(33);
        EXPECT_EQ(custom->getColor(), own[index % 4]) << index;
    }
    // Beyond the ninth bubble the colour is drawn from the four.
    std::set<std::tuple<int, int, int>> drawn;
    // Tags 9, 10 and 11 are used in turn. Which colour comes is not fixed, so the test asks only
    // that it is one of the four and that forty draws do not all agree, which an even draw would
    // make next to impossible.
    for (int i = 0; i < 40; ++i) {
        Bubble* bubble = bubbleAt(9 + i % 3, 33);
        const engine::Color3B c = bubble->getColor();
        EXPECT_TRUE(c == kGreen || c == kAmber || c == kRed || c == kCyan);
        drawn.insert({c.r, c.g, c.b});
    }
    EXPECT_GT(drawn.size(), 1u);
    // A type with a colour of its own keeps it wherever it sits.
    EXPECT_EQ(bubbleAt(2, 1)->getColor(), engine::Color3B(0x3B, 0x59, 0x98));
    EXPECT_EQ(bubbleAt(12, 9)->getColor(), kGreen);
}

// The address rules themselves are LinkAddress's (tests/platform); the bubble hands them its url,
// the catalogue's fields of its type, its own app parameters and the installed settings.
TEST_F(BubbleTest, AddressesFromTheCatalogueTypeAndTheInstalledSettings) {
    struct Case {
        int type;
        const char* url;
        const char* getUrl;
        const char* getLink;  // "~" stands for the dynamic-link address
        const char* preview;
    };
    const Case cases[] = {
        {1, "lunabakery", "https://facebook.com/lunabakery",
         "~https://facebook.com/lunabakery&ibi=com.facebook.Facebook&apn=com.facebook.katana",
         "lunabakery"},
        {12, "artist/luna", "https://open.spotify.com/artist/luna",
         "~http://artist/luna&ibi=com.spotify.client&apn=com.spotify.music", "artist/luna"},
        {33, "https://www.example.com/menu", "https://www.example.com/menu",
         "https://www.example.com/menu", "www.example.com/menu"},
        {99, "luna", "http://luna", "~http://luna", "luna"},
    };
    FirebaseData* catalogue = FirebaseData::getInstance();
    for (const Case& c : cases) {
        Bubble* bubble = Bubble::create();
        bubble->url = c.url;
        bubble->setLinkType(c.type);
        // setLinkType does not fill these two, so they are copied from the catalogue by hand, in
        // the way the bubbles of a ring are expected to have them.
        bubble->ibi = catalogue->getTypeIBI(c.type);
        bubble->apn = catalogue->getTypeAPN(c.type);
        std::string link = c.getLink;
        if (!link.empty() && link[0] == '~') link = kDynamicLink + link.substr(1);
        SCOPED_TRACE(c.url);
        EXPECT_EQ(bubble->getUrl(), c.getUrl);
        EXPECT_EQ(bubble->getLink(), link);
        EXPECT_EQ(bubble->getPreviewUrl(), c.preview);
    }

    // The bubble's own app parameters, not the catalogue's, follow the address.
    Bubble* bubble = Bubble::create();
    bubble->url = "lunabakery";
    bubble->setLinkType(1);
    // ibi stays empty here, and the address then leaves out its whole parameter instead of giving
    // it an empty value.
    bubble->apn = "app.android";
    EXPECT_EQ(bubble->getLink(),
              std::string(kDynamicLink) + "https://facebook.com/lunabakery&apn=app.android");
    // The bubble already exists when the settings change, so getLink must read them at each call.
    // With no dynamic-link address the app parameter is dropped as well.
    DeploymentSettings::install({});
    EXPECT_EQ(bubble->getLink(), "https://facebook.com/lunabakery");
}

TEST_F(BubbleTest, RingBubblesCarryTheirLinkAndNativeAddress) {
    BubblesBox* b = box();
    std::vector<std::pair<engine::Ref*, engine::ui::TouchEventType>> touches;
    std::vector<engine::Ref*> clicks;
    b->touchCallback = [&](engine::Ref* s, engine::ui::TouchEventType t) {
        touches.push_back({s, t});
    };
    b->clickCallback = [&](engine::Ref* s) { clicks.push_back(s); };
    std::vector<Link> links = sevenLinks();
    links[0].description = "Fresh bread";
    // The second argument asks for the native addresses. With false as the last one the bubbles
    // take the given colours as custom colours.
    b->showLinks(links, true, {"#111111", "#222222", "#333333", "#444444"}, false);

    struct Case {
        int index;
        const char* network;
        const char* nativeUrl;
    };
    const Case cases[] = {
        {0, "Facebook", ""},  // the native address is the url, which getUrl holds
        {1, "Twitter", "twitter://user?screen_name=lunabakery"},
        {2, "Instagram", "instagram://user?username=lunabakery"},
        {3, "Whatsapp",
         "whatsapp://send?text=Hello From Quorb!&phone=33612345678&abid=33612345678"},
        {4, "Mail", "mailto:hello@lunabakery.fr"},
        {5, "Link", ""},
        {6, "Spotify", ""},
    };
    for (const Case& c : cases) {
        Bubble* bubble = b->getBubble(c.index);
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->networkName, c.network);
        EXPECT_EQ(bubble->nativeUrl, c.nativeUrl) << c.network;
        EXPECT_TRUE(bubble->customColors);
        EXPECT_EQ(bubble->color4, "#444444");
    }
    EXPECT_EQ(b->getBubble(0)->description, "Fresh bread");
    EXPECT_EQ(b->getBubble(0)->apn, "com.facebook.katana");
    EXPECT_EQ(b->getBubble(0)->ibi, "com.facebook.Facebook");
    EXPECT_EQ(b->getBubble(5)->typeText, "WEB");
    EXPECT_EQ(b->getBubble(5)->getColor(),
              engine::Color3B(0x22, 0x22, 0x22));  // colour 2 at index 5

    // Without the launcher no native address is looked up.
    b->removeAllBubbles();
    b->showLinks(links, false, kDefaultColors, true);
    EXPECT_EQ(b->getBubble(1)->nativeUrl, "");

    // They grow in after 0.3 s; then a tap reaches both callbacks with the bubble.
    Bubble* twitter = b->getBubble(1);
    EXPECT_EQ(twitter->getScale(), 0.0f);
    driver->advance(3, 0.1);
    EXPECT_NEAR(twitter->getScale(), 0.0f, 1e-4);
    // After the wait the scale rises from 0 to 1.4 in 0.2 s, passing 0.7 halfway, and settles at
    // 1.0 in a further 0.1 s. The tap comes at 0.6 s, when the bubble has its full size.
    driver->advance(1, 0.1);
    EXPECT_NEAR(twitter->getScale(), 0.7f, 1e-4);
    driver->advance(1, 0.1);
    EXPECT_NEAR(twitter->getScale(), 1.4f, 1e-4);
    driver->advance(1, 0.1);
    EXPECT_NEAR(twitter->getScale(), 1.0f, 1e-4);
    driver->tap(twitter->getParent()->convertToWorldSpace(twitter->getPosition()));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], twitter);
    // One tap gives two touch events, Began and Ended, but a single click.
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].first, twitter);
    EXPECT_EQ(touches[0].second, engine::ui::TouchEventType::Began);
    EXPECT_EQ(touches[1].second, engine::ui::TouchEventType::Ended);
}

TEST_F(BubbleTest, OpeningAnimationFloodsBlinksAndCallsBack) {
    BubblesBox* b = box();
    b->showLinks(sevenLinks(), false, kDefaultColors, true);
    // One second is well past the 0.6 s of growing in, so the opening starts from bubbles at rest.
    driver->advance(1, 1.0);
    // The two indices cover both branches: 0 has an icon, 5 has a text. The copy shown in the
    // middle of the screen is a sprite for the first and a label for the second, under different
    // names.
    for (int index : {0, 5}) {
        Bubble* bubble = b->getBubble(index);
        const bool text = index == 5;
        const int z = bubble->getLocalZOrder();
        // -1 means not called yet. The callbacks store now, so each records the moment of the
        // frame in which it ran.
        double covered = -1, done = -1, now = 0;
        bubble->runClickAnimation([&] { covered = now; }, [&] { done = now; });
        EXPECT_EQ(bubble->getLocalZOrder(), z + 1);

        // The copy is a child of the box, not of the bubble, and the original icon or label is
        // hidden meanwhile. It can therefore stay in the middle at its own scale while the
        // bubble's background grows.
        engine::Node* fake = b->getChildByName(text ? "fakeLabel" : "fakeIcon");
        EXPECT_EQ(b->getChildByName(text ? "fakeIcon" : "fakeLabel"), nullptr);
        auto* opening = b->getChildByName<engine::Label>("openingLabel");
        ASSERT_NE(fake, nullptr);
        ASSERT_NE(opening, nullptr);
        EXPECT_EQ(fake->getPosition(), engine::Vec2(240, 160));
        EXPECT_EQ(fake->getLocalZOrder(), 999);
        EXPECT_FLOAT_EQ(fake->getScale(), 1.2f);
        EXPECT_EQ(opening->getString(), text ? "Opening Link" : "Opening Facebook");
        EXPECT_FLOAT_EQ(opening->getPositionY(), 160 - opening->getContentSize().height - 10);
        if (text) {
            EXPECT_EQ(static_cast<engine::Label*>(fake)->getString(), "WEB");
            EXPECT_FALSE(bubble->label->isVisible());
        } else {
            EXPECT_EQ(static_cast<engine::Sprite*>(fake)->getTexture(), bubble->icon->getTexture());
        }
        EXPECT_FALSE(bubble->icon->isVisible());

        // Frames of 0.05 s.
        engine::Node* background = bubble->getRendererNormal();
        auto step = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                // now moves on before the frame runs, because a callback fired inside advance
                // reads it there. Added afterwards, it would make each recorded time one frame too
                // early.
                now += 0.05;  // the time at the end of the frame
                driver->advance(1, 0.05);
            }
        };
        // At 0.25 s the copy and the caption are halfway through a fade to 250 that takes 0.5 s,
        // hence 125. The background has only a lower bound here; its exact size is checked at the
        // end of the growth.
        step(5);
        EXPECT_NEAR(fake->getOpacity(), 125, 1);
        EXPECT_NEAR(opening->getOpacity(), 125, 1);
        EXPECT_GT(background->getScale(), 5);
        step(5);  // 0.5 s: the screen is flooded, the copy blinks
        EXPECT_NEAR(background->getScale(), 25, 1e-3);
        EXPECT_NEAR(fake->getOpacity(), 250, 1);
        // A blink lasts 0.2 s: down to 0 in two frames and back to 250 in the next two. Five of
        // them fill the second from 0.5 s to 1.5 s, when the covered callback is due.
        step(2);
        EXPECT_NEAR(fake->getOpacity(), 0, 1);
        step(2);
        EXPECT_NEAR(fake->getOpacity(), 250, 1);
        EXPECT_EQ(covered, -1);
        // Fourteen frames have passed, which is 0.7 s. Both branches must add sixteen more to
        // reach 1.5 s; the icon case splits them as 4 + 12 to take a picture on the way.
        if (!text) {
            step(4);  // 0.9 s, the screen in the bubble's colour, the copy between two blinks
            engine::Image flooded = frame("bubble-opening");
            // Two points near opposite corners stand for the whole screen, far from the copy and
            // the caption in the middle.
            EXPECT_TRUE(near(pixel(flooded, 20, 20), bubble->getColor(), 6));
            EXPECT_TRUE(near(pixel(flooded, 460, 300), bubble->getColor(), 6));
            step(12);
        } else {
            step(16);
        }
        // 1.5 s: blinking over, covered
        EXPECT_NEAR(covered, 1.5, 1e-6);
        EXPECT_EQ(fake->getParent(), nullptr);
        EXPECT_EQ(opening->getParent(), nullptr);
        EXPECT_EQ(done, -1);
        // Halfway through the shrinking, which takes 0.2 s, the size must lie strictly between the
        // flooded and the normal one; the done callback comes only at its end.
        step(2);
        EXPECT_LT(background->getScale(), 25);
        EXPECT_GT(background->getScale(), 1);
        step(2);  // 1.7 s: back to its size
        EXPECT_NEAR(done, 1.7, 1e-6);
        EXPECT_FLOAT_EQ(background->getScale(), 1.0f);
        EXPECT_EQ(bubble->icon->isVisible(), !text);
        EXPECT_EQ(bubble->label->isVisible(), text);
        EXPECT_EQ(bubble->getLocalZOrder(), z - 1);
    }
}

TEST_F(BubbleTest, BoxRemovedWhileABubbleOpens) {
    // The first callback takes the box out of the scene, so this reference keeps it alive for the
    // checks that follow. The callback also captures b itself, so b may be cleared only after the
    // covered moment at 1.5 s.
    engine::RefPtr<BubblesBox> b(box());
    b->showLinks(sevenLinks(), false, kDefaultColors, true);
    driver->advance(1, 1.0);
    bool done = false;
    b->getBubble(2)->runClickAnimation([&] { b->removeFromParent(); }, [&] { done = true; });
    // Two seconds, past the 1.7 s at which an undisturbed opening would call done.
    driver->advance(40, 0.05);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_FALSE(done);
    // The test gives up its reference, and two more frames then run to show that nothing left over
    // from the opening still needs the box.
    b = nullptr;
    driver->advance(2, 0.05);
}

TEST_F(BubbleTest, RingOfSevenAndTheDefaultBubbleDrawn) {
    GradientBackground* background = GradientBackground::create();
    // The order -1 puts the gradient behind the bubbles, which are checked against it in the
    // picture.
    scene->addChild(background, -1);
    BubblesBox* b = box();
    b->showLinks(sevenLinks(), false, kDefaultColors, true);
    driver->advance(1, 1.0);
    engine::Image ring = frame("bubbles-ring");
    ASSERT_FALSE(ring.empty());

    // Each bubble is its colour at its edge, where the icon does not reach.
    for (int i = 0; i < 7; ++i) {
        Bubble* bubble = b->getBubble(i);
        const engine::Vec2 centre = bubble->getParent()->convertToWorldSpace(bubble->getPosition());
        const float r = bubble->getContentSize().width * 0.5f;
        const engine::Color3B want = bubble->getColor();
        bool found = false;
        // The search goes outward in half units between 0.55 and 0.85 of the radius, with 24
        // directions at each distance, and stops at the first match. One matching point is enough,
        // as a neighbour or a wide text may cover others.
        for (float d = r * 0.55f; d < r * 0.85f && !found; d += 0.5f)
            for (int a = 0; a < 360 && !found; a += 15)
                found = near(pixel(ring, centre.x + d * std::cos(a * M_PI / 180),
                                   centre.y + d * std::sin(a * M_PI / 180)),
                             want, 10);
        EXPECT_TRUE(found) << "bubble " << i;
    }

    // The default bubble in each of its types, in a grid.
    b->removeAllBubbles();
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    int n = 0;
    for (int type : types) {
        Bubble* bubble = Bubble::create();
        bubble->circleSize = b->getLinkPath()->getContentSize();
        bubble->setTag(100 + n);
        bubble->setBubbleType(type);
        // Circling, pulsing and turning are switched off after the type has started them.
        // Otherwise the discover bubble could leave its cell and the sizes in the picture would
        // depend on the frame.
        bubble->rotating = false;
        bubble->stopAllActions();
        bubble->icon->stopAllActions();
        // Set after the type, which may itself place the bubble on the ring. There are six to a
        // row: number 7 stands in the second column of the second row, at x = 60 + 72 = 132 and y
        // = 220 - 90 = 130.
        bubble->setPosition(60 + (n % 6) * 72, 220 - (n / 6) * 90);
        scene->addChild(bubble, 10);
        engine::Label* caption =
            engine::Label::createWithTTF(std::to_string(type), "fonts/AvenirNext-Regular.ttf", 9);
        caption->setPosition(bubble->getPositionX(), bubble->getPositionY() - 30);
        scene->addChild(caption, 10);
        ++n;
    }
    // The grid lies directly in the scene, so hiding the ring does not hide it.
    b->getLinkPath()->setVisible(false);
    engine::Image types_ = frame("bubble-types");
    // The points lie 14 to the right of the first two centres, (60, 220) and (132, 220), where the
    // bubble's own colour is expected. The other types are drawn into the picture but not sampled.
    EXPECT_TRUE(near(pixel(types_, 60 + 14, 220), kAmber, 10));
    EXPECT_TRUE(near(pixel(types_, 60 + 72 + 14, 220), kRed, 10));
}

}  // namespace
}  // namespace quorb
