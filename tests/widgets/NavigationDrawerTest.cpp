// The navigation drawer: swipes and taps under the virtual clock, the menu and tag choices sent
// after the close, the tag area for the person's own tags, the avatar downloaded over loopback
// HTTP, and the drawer drawn open at three frame sizes.

#include "widgets/helpers/LoopbackHttpServer.h"
#include "widgets/helpers/WidgetFixture.h"

#include "backend/FirebaseAuth.h"
#include "platform/ColorsHelper.h"
#include "platform/StringHelper.h"
#include "services/LocalIdentityProvider.h"
#include "widgets/NavigationDrawer.h"
#include "widgets/QuorbTag.h"

#include "engine/platform/HttpClient.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorb {
namespace {

using testing::LoopbackHttpServer;
using testing::WidgetFixture;

// Drives the navigation drawer with touches and timed frames and compares what it shows and sends
// with the data behind it. Tests fill the shared DataManager and sign in first, then call
// addDrawer, because the drawer builds its tag area and avatar from that state. Its three
// callbacks append to the fixture's vectors. Choices are sent after the closing movement, so tests
// check once shortly before that moment and once after it. Derived fixtures add a loopback server
// for avatar downloads and a replaceable frame for the drawn tests.
class NavigationDrawerTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        // The HTTP client is shared by the whole process and one test shortens its timeout, so the
        // value is kept for TearDown to put back.
        savedReadTimeout = engine::HttpClient::getInstance()->getTimeoutForRead();
    }

    void TearDown() override {
        engine::HttpClient::getInstance()->setTimeoutForRead(savedReadTimeout);
        // The signed-in user also lives in a shared instance; dropping it lets the next test start
        // signed out.
        FirebaseAuth::resetInstance();
        WidgetFixture::TearDown();
    }

    void signIn() {
        services::LocalIdentityProvider idp(dataDir);
        const services::IssuedToken token =
            idp.issueToken("google.com", {"alice", "Alice", "alice@example.com", "", ""});
        // The answer arrives in a later frame. The optional tells "not answered yet" from
        // "answered with false", which a plain bool could not.
        std::optional<bool> answer;
        FirebaseAuth::getInstance()->authWithGoogle(token.token, [&](bool ok) { answer = ok; });
        ASSERT_TRUE(driver->advanceUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(*answer);
        ASSERT_TRUE(FirebaseAuth::getInstance()->isUserLoggedIn());
    }

    // The person's own tags, in order; colours of their own for the odd ones.
    void ownTags(int count) {
        auto& tags = DataManager::getInstance()->userTags;
        tags.clear();
        for (int i = 1; i <= count; ++i) {
            auto tag = std::make_shared<Tag>();
            tag->tag = "tag" + std::to_string(i);
            tag->key = "key" + std::to_string(i);
            if (i % 2 == 1) {
                tag->customColorsEnabled = true;
                // The last digit tells the tags apart by colour: tag1 gets #102031 and tag3 gets
                // #102033. The string stays a six-digit colour for single-digit numbers, so keep
                // the count below 11.
                tag->color1 = "#10203" + std::to_string(i);
                tag->color2 = "#405060";
                tag->color3 = "#708090";
                tag->color4 = "#A0B0C0";
            }
            tags.push_back(tag);
        }
    }

    // A drawer in the scene as the home scene adds it, its tag area built.
    NavigationDrawer* addDrawer(bool settle = true) {
        NavigationDrawer* drawer = NavigationDrawer::create();
        drawer->setName("navigationDrawer");
        drawer->buttonCallback = [this](E_DRAWER_BUTTON b) { buttons.push_back(b); };
        drawer->statusCallback = [this](E_DRAWER_STATUS s) { statuses.push_back(s); };
        drawer->tagCallback = [this](S_DRAWER_TAG_INFO info, E_DRAWER_TAG_ACTION action) {
            tagActions.emplace_back(info, action);
        };
        scene->addChild(drawer, 1100);
        // The tag area is built 0.2 s after it is asked for, so a quarter of a second is enough to
        // have it in place. Without settling no frame has run yet, and the caller sees the drawer
        // as it was created.
        if (settle) driver->advanceSeconds(0.25);
        return drawer;
    }

    void open(NavigationDrawer* drawer) {
        drawer->showDrawer();
        // Long enough for the panel to arrive and for the fades to reach their final opacity; a
        // tap sent earlier could miss its moving target.
        driver->advanceSeconds(0.6);
    }

    static engine::Vec2 centreOf(const engine::Node* node) {
        // This is the node's anchor point in world space, which is the centre just for nodes
        // anchored in their middle.
        return node->convertToWorldSpaceAR(engine::Vec2(0, 0));
    }

    static engine::Node* menuButton(NavigationDrawer* drawer, int index) {
        // The place in the menu, 0 to 4, is also the button's node tag.
        return drawer->getChildByName("buttonsHolder")->getChildByTag(index);
    }

    static QuorbTag* slot(NavigationDrawer* drawer, int k) {
        // The container exists just when there are tags to show, so call this for a drawer that
        // has some. Slots count from 1, and slot k starts out with the person's tag k + 1, as the
        // first one is on the large badge.
        return drawer->getChildByName("smallTagsContainer")
            ->getChildByName<QuorbTag>("slot" + std::to_string(k));
    }

    static QuorbTag* mainTag(NavigationDrawer* drawer) {
        return drawer->getChildByName("linkPath")->getChildByName<QuorbTag>("mainTag");
    }

    static engine::Color3B pieceColour(QuorbTag* badge, const char* piece) {
        return badge->getChildByName(piece)->getColor();
    }

    double savedReadTimeout = 0;
    std::vector<E_DRAWER_BUTTON> buttons;
    std::vector<E_DRAWER_STATUS> statuses;
    std::vector<std::pair<S_DRAWER_TAG_INFO, E_DRAWER_TAG_ACTION>> tagActions;
};

TEST_F(NavigationDrawerTest, ClosedItShowsNothingAndOpenItsPanelEndsAtOpenX) {
    NavigationDrawer* drawer = addDrawer();
    const engine::Node* bg = drawer->getChildByName("bg");
    ASSERT_NE(bg, nullptr);
    // The closed panel ends at least 10 points left of the visible area; the hundredth of a point
    // allows for float rounding.
    EXPECT_LE(bg->getWorldBoundingBox().getMaxX(), drawer->visibleOrigin.x - 10 + 0.01f);
    EXPECT_EQ(drawer->getPositionY(), drawer->visibleOrigin.y);
    EXPECT_EQ(drawer->getChildByName("brand")->getOpacity(), 0);

    open(drawer);
    EXPECT_TRUE(drawer->isOpen);
    EXPECT_NEAR(bg->getWorldBoundingBox().getMaxX(), drawer->visibleOrigin.x + 150, 0.01f);
    EXPECT_EQ(drawer->getChildByName("blur")->getOpacity(), 150);
    EXPECT_EQ(drawer->getChildByName("brand")->getOpacity(), 255);
    auto* account = menuButton(drawer, 0);
    // The border stops at opacity 70 when open, unlike the brand, which becomes fully opaque.
    EXPECT_EQ(account->getChildByName("border")->getOpacity(), 70);
    EXPECT_EQ(statuses, std::vector<E_DRAWER_STATUS>{E_DRAWER_STATUS_OPEN});

    drawer->hideDrawer(nullptr);
    driver->advanceSeconds(0.6);
    EXPECT_FALSE(drawer->isOpen);
    EXPECT_NEAR(bg->getWorldBoundingBox().getMaxX(), drawer->visibleOrigin.x - 10, 0.01f);
    EXPECT_EQ(drawer->getChildByName("blur")->getOpacity(), 0);
    EXPECT_EQ(account->getChildByName("border")->getOpacity(), 0);
    EXPECT_EQ(statuses.back(), E_DRAWER_STATUS_CLOSED);
}

TEST_F(NavigationDrawerTest, SwipesOpenAndCloseByAQuarterOfTheVisibleWidth) {
    struct Case {
        const char* name;
        bool startOpen;
        bool blocked;
        bool bottomGuard;
        float fromY;
        // The three drawer switches and the start height are varied one at a time around their
        // limits. The swipe has to go beyond a quarter, so 120 itself does nothing, and the guard
        // still covers y 70 but no longer y 71.
        float dx;  // to the right when positive
        bool wantOpen;
    };
    // The visible area is 480 points wide: a quarter is 120.
    const Case cases[] = {
        {"right, just under", false, false, false, 200, 119.5f, false},
        {"right, exactly a quarter", false, false, false, 200, 120, false},
        {"right, just over", false, false, false, 200, 120.5f, true},
        {"left, just under", true, false, false, 200, -119.5f, true},
        {"left, just over", true, false, false, 200, -120.5f, false},
        {"guarded from y 70", false, false, true, 70, 130, false},
        {"guarded from y 71", false, false, true, 71, 130, true},
        {"guard off at y 10", false, false, false, 10, 130, true},
        {"blocked right", false, true, false, 200, 130, false},
        {"blocked left", true, true, false, 200, -130, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        NavigationDrawer* drawer = addDrawer();
        ASSERT_FLOAT_EQ(drawer->visibleSize.width, 480);
        if (c.startOpen) open(drawer);
        drawer->blocked = c.blocked;
        drawer->bottomGuard = c.bottomGuard;
        // A left swipe starts on the open panel, clear of its buttons and badges.
        const engine::Vec2 from(drawer->visibleOrigin.x + (c.dx > 0 ? 20 : 145),
                                drawer->visibleOrigin.y + c.fromY);
        driver->touchBegin(from);
        driver->touchMove(from + engine::Vec2(c.dx, 0));
        driver->advance(1);
        // The swipe is decided during the move: once it has passed a quarter, the touch is over
        // before the finger lifts. The blocked and guarded cases move 130 points and have no
        // active touch either.
        EXPECT_EQ(drawer->touchActive, std::abs(c.dx) <= 120);
        driver->touchEnd(from + engine::Vec2(c.dx, 0));
        driver->advanceSeconds(0.4);
        EXPECT_EQ(drawer->isOpen, c.wantOpen);
        EXPECT_FALSE(drawer->touchActive);
    }
}

TEST_F(NavigationDrawerTest, ATapRightOfTheOpenPanelClosesItEvenWhileBlocked) {
    NavigationDrawer* drawer = addDrawer();
    // No status at all is expected here, so the tap does not report a second close.
    driver->tap(drawer->visibleOrigin + engine::Vec2(300, 160));  // closed: nothing to close
    EXPECT_TRUE(statuses.empty());
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        open(drawer);
        // Blocked after opening, so the tap is what is being tested. The flag that stops swipes
        // must not keep a person from closing the drawer.
        drawer->blocked = blocked;
        driver->tap(drawer->visibleOrigin + engine::Vec2(151, 160));
        // isOpen changes with the tap itself, while the panel is still on its way out.
        EXPECT_FALSE(drawer->isOpen);
        driver->advanceSeconds(0.4);
        EXPECT_NEAR(drawer->getChildByName("bg")->getWorldBoundingBox().getMaxX(),
                    drawer->visibleOrigin.x - 10, 0.01f);
    }
    // On the panel itself it stays open.
    drawer->blocked = false;
    open(drawer);
    // One point left of the panel's edge instead of one point right of it, and at a height where
    // no menu button is hit.
    driver->tap(drawer->visibleOrigin + engine::Vec2(149, 200));
    EXPECT_TRUE(drawer->isOpen);
    EXPECT_TRUE(buttons.empty());
}

TEST_F(NavigationDrawerTest, MenuChoicesArriveAfterTheCloseMappedBySignInState) {
    // A row holds the menu index, then the choice when signed out and when signed in. Just index 0
    // differs between the two.
    const std::vector<std::pair<int, std::pair<E_DRAWER_BUTTON, E_DRAWER_BUTTON>>> mapping = {
        {0, {E_DRAWER_BUTTON_SIGNUP, E_DRAWER_BUTTON_ACCOUNT}},
        {1, {E_DRAWER_BUTTON_DISCOVER, E_DRAWER_BUTTON_DISCOVER}},
        {2, {E_DRAWER_BUTTON_FAVED, E_DRAWER_BUTTON_FAVED}},
        {3, {E_DRAWER_BUTTON_HISTORY, E_DRAWER_BUTTON_HISTORY}},
        {4, {E_DRAWER_BUTTON_SETTINGS, E_DRAWER_BUTTON_SETTINGS}},
    };
    for (bool in : {false, true}) {
        SCOPED_TRACE(in ? "signed in" : "signed out");
        if (in) signIn();
        scene->removeAllChildren();
        NavigationDrawer* drawer = addDrawer();
        for (const auto& [index, expected] : mapping) {
            SCOPED_TRACE(index);
            buttons.clear();
            // A closed drawer ignores its buttons.
            drawer->buttonClicked(menuButton(drawer, index));
            driver->advanceSeconds(0.5);
            EXPECT_TRUE(buttons.empty());

            open(drawer);
            driver->tap(centreOf(menuButton(drawer, index)));
            EXPECT_FALSE(drawer->isOpen);
            // The two waits bracket the sending: nothing after 0.25 s, one report by 0.35 s. A
            // change to the closing time has to keep within these bounds or move them.
            driver->advanceSeconds(0.25);
            EXPECT_TRUE(buttons.empty()) << "sent before the drawer had closed";
            driver->advanceSeconds(0.1);
            EXPECT_EQ(buttons, std::vector<E_DRAWER_BUTTON>{in ? expected.second : expected.first});
        }
        // The pieces that ask for a new tag (tag 5), and an unknown index.
        buttons.clear();
        // sendCallback neither asks whether the drawer is open nor waits, so the reports are there
        // at once. Signed in, the unknown index 42 sends nothing; signed out, both calls ask for
        // the sign-up.
        drawer->sendCallback(NavigationDrawer::kCreateButtonTag);
        drawer->sendCallback(42);
        if (in) {
            EXPECT_EQ(buttons, std::vector<E_DRAWER_BUTTON>{E_DRAWER_BUTTON_CREATE});
        } else {
            EXPECT_EQ(buttons, (std::vector<E_DRAWER_BUTTON>{E_DRAWER_BUTTON_SIGNUP,
                                                             E_DRAWER_BUTTON_SIGNUP}));
        }
    }
}

TEST_F(NavigationDrawerTest, EmptyTagAreaAsksForCreationOrSignUp) {
    for (bool in : {false, true}) {
        SCOPED_TRACE(in ? "signed in without tags" : "signed out");
        if (in) signIn();
        scene->removeAllChildren();
        NavigationDrawer* drawer = addDrawer();
        // Without tags the drawer has a create button in place of the small badges, and the path
        // has no statistics bubble.
        ASSERT_NE(drawer->getChildByName("createButton"), nullptr);
        EXPECT_EQ(drawer->getChildByName("smallTagsContainer"), nullptr);
        EXPECT_EQ(drawer->getChildByName("linkPath")->getChildByName("statsBubble"), nullptr);
        const E_DRAWER_BUTTON expected = in ? E_DRAWER_BUTTON_CREATE : E_DRAWER_BUTTON_SIGNUP;
        // "plus" is the test's own word for the path's openBubble, which plays that part when
        // there are no tags. The create button hangs on the drawer itself, the other two pieces on
        // the path.
        for (const char* piece : {"createButton", "plus", "mainTag"}) {
            SCOPED_TRACE(piece);
            buttons.clear();
            // The choice of the round before closed the drawer, so it is opened again for each
            // piece.
            open(drawer);
            engine::Node* linkPath = drawer->getChildByName("linkPath");
            engine::Node* node =
                std::string(piece) == "createButton" ? drawer->getChildByName(piece)
                : std::string(piece) == "plus"       ? linkPath->getChildByName("openBubble")
                                                     : linkPath->getChildByName(piece);
            ASSERT_NE(node, nullptr);
            // The "+" bubble waits behind the large badge: press it directly.
            if (std::string(piece) == "plus") {
                drawer->buttonClicked(node);
            } else {
                driver->tap(centreOf(node));
            }
            driver->advanceSeconds(0.35);
            EXPECT_EQ(buttons, std::vector<E_DRAWER_BUTTON>{expected});
        }
    }
}

TEST_F(NavigationDrawerTest, OwnTagsFillTheLargeBadgeAndUpToFourSmallOnes) {
    signIn();
    struct Case {
        int tags;
        int filledSlots;
    };
    // The first tag goes to the large badge and the next four to the small ones, which makes
    // min(tags - 1, 4) filled slots. With seven tags the last two have no badge.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{4, 3}, Case{5, 4}, Case{7, 4}}) {
        SCOPED_TRACE(c.tags);
        ownTags(c.tags);
        scene->removeAllChildren();
        NavigationDrawer* drawer = addDrawer();
        EXPECT_EQ(drawer->getChildByName("createButton"), nullptr);
        QuorbTag* large = mainTag(drawer);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(large->style, E_TAG_STYLE_LARGE);
        EXPECT_EQ(large->shownName, "tag1");
        EXPECT_EQ(large->tagKey, "key1");
        EXPECT_EQ(drawer->currentTag.tagObjectId, "key1");
        EXPECT_EQ(drawer->currentTag.tagName, "tag1");
        EXPECT_EQ(pieceColour(large, "left"), ColorsHelper::fromHex("#102031"));
        for (int k = 1; k <= 4; ++k) {
            SCOPED_TRACE(k);
            QuorbTag* badge = slot(drawer, k);
            ASSERT_NE(badge, nullptr);
            // The slots are 35 points apart, at x 22, 57, 92 and 127, whether they are filled or
            // not.
            EXPECT_NEAR(badge->getPositionX(), 22 + (k - 1) * 35, 0.001);
            if (k <= c.filledSlots) {
                EXPECT_EQ(badge->style, E_TAG_STYLE_SMALL);
                EXPECT_EQ(badge->tagName, "tag" + std::to_string(k + 1));
            } else {
                EXPECT_EQ(badge->style, E_TAG_STYLE_EMPTY);
                // An empty slot carries the create button's tag, so pressing it asks for a new tag
                // just as the create button does.
                EXPECT_EQ(badge->getTag(), NavigationDrawer::kCreateButtonTag);
            }
        }
    }
}

TEST_F(NavigationDrawerTest, MissingTagRecordsShowTheEmptyTagArea) {
    signIn();
    // A list whose single record is null has one entry but nothing to show, so it must count as
    // empty.
    DataManager::getInstance()->userTags = {nullptr};
    NavigationDrawer* drawer = addDrawer();
    EXPECT_NE(drawer->getChildByName("createButton"), nullptr);
    EXPECT_EQ(drawer->getChildByName("smallTagsContainer"), nullptr);

    // A record that goes missing before the rebuild: the rest still shows.
    ownTags(2);
    // The null goes to the front, where it would land on the large badge if the drawer took the
    // first entry without looking.
    DataManager::getInstance()->userTags.insert(DataManager::getInstance()->userTags.begin(),
                                                nullptr);
    drawer->refreshUserTags();
    // The rebuild is put off, so the old tag area stays in the drawer for now. Altogether 0.25 s
    // pass before the new one is expected.
    driver->advanceSeconds(0.1);
    EXPECT_NE(drawer->getChildByName("createButton"), nullptr) << "rebuilt before 0.2 s";
    driver->advanceSeconds(0.15);
    EXPECT_EQ(drawer->getChildByName("createButton"), nullptr);
    EXPECT_EQ(mainTag(drawer)->tagKey, "key1");
    EXPECT_EQ(slot(drawer, 1)->tagKey, "key2");
}

TEST_F(NavigationDrawerTest, EachBubbleSendsItsActionForTheTagOnTheLargeBadge) {
    signIn();
    ownTags(3);
    NavigationDrawer* drawer = addDrawer();
    // Two entries lead to the same action: the open bubble and the large badge itself.
    const std::pair<const char*, E_DRAWER_TAG_ACTION> bubbles[] = {
        {"openBubble", E_DRAWER_TAG_ACTION_OPEN}, {"statsBubble", E_DRAWER_TAG_ACTION_STATS},
        {"editBubble", E_DRAWER_TAG_ACTION_EDIT}, {"deleteBubble", E_DRAWER_TAG_ACTION_DELETE},
        {"mainTag", E_DRAWER_TAG_ACTION_OPEN},
    };
    for (const auto& [name, action] : bubbles) {
        SCOPED_TRACE(name);
        tagActions.clear();
        open(drawer);
        engine::Node* bubble = drawer->getChildByName("linkPath")->getChildByName(name);
        ASSERT_NE(bubble, nullptr);
        // Full opacity shows that the bubble has finished fading in, so the centre tapped next is
        // its final place.
        EXPECT_EQ(bubble->getOpacity(), 255);
        driver->tap(centreOf(bubble));
        EXPECT_FALSE(drawer->isOpen);
        driver->advanceSeconds(0.25);
        EXPECT_TRUE(tagActions.empty()) << "sent before the drawer had closed";
        driver->advanceSeconds(0.1);
        // An assertion that stops the test, because the lines below read the first element.
        ASSERT_EQ(tagActions.size(), 1u);
        EXPECT_EQ(tagActions[0].first.tagObjectId, "key1");
        EXPECT_EQ(tagActions[0].first.tagName, "tag1");
        EXPECT_EQ(tagActions[0].second, action);
    }
    // Closed, the bubbles wait at the centre of the path, behind the large badge.
    const engine::Node* path = drawer->getChildByName("linkPath");
    EXPECT_EQ(
        path->getChildByName("editBubble")->getPosition(),
        engine::Vec2(path->getContentSize().width * 0.5f, path->getContentSize().height * 0.5f));

    // After a swap the bubbles act on the tag now on the large badge.
    open(drawer);
    // Slot 2 holds tag3. Tapping it swaps the badges and leaves the drawer open, so the edit
    // bubble can be tapped straight away.
    driver->tap(centreOf(slot(drawer, 2)));
    driver->tap(centreOf(drawer->getChildByName("linkPath")->getChildByName("editBubble")));
    driver->advanceSeconds(0.35);
    // The list is not cleared after the loop: one action is left from its last round, and the edit
    // makes two.
    ASSERT_EQ(tagActions.size(), 2u);
    EXPECT_EQ(tagActions[1].first.tagObjectId, "key3");
    EXPECT_EQ(tagActions[1].second, E_DRAWER_TAG_ACTION_EDIT);
}

TEST_F(NavigationDrawerTest, ASmallBadgeSwapsWithTheLargeOneInItsStoredColours) {
    signIn();
    ownTags(3);  // tag1 and tag3 have colours of their own, tag2 the defaults
    NavigationDrawer* drawer = addDrawer();
    open(drawer);
    QuorbTag* large = mainTag(drawer);
    QuorbTag* first = slot(drawer, 1);
    // Read before the tap, because this badge takes over tag1's colours in the swap.
    const engine::Color3B defaultLeft = pieceColour(first, "left");

    driver->tap(centreOf(first));
    EXPECT_TRUE(drawer->isOpen);
    EXPECT_EQ(large->shownName, "tag2");
    EXPECT_EQ(large->tagKey, "key2");
    EXPECT_EQ(first->shownName, "tag1");
    EXPECT_EQ(first->tagName, "tag1");
    EXPECT_EQ(first->tagKey, "key1");
    // currentTag is what the bubbles send, so it has to change together with the large badge.
    EXPECT_EQ(drawer->currentTag.tagObjectId, "key2");
    EXPECT_EQ(drawer->currentTag.tagName, "tag2");
    EXPECT_EQ(pieceColour(large, "left"), defaultLeft);
    EXPECT_EQ(pieceColour(first, "left"), ColorsHelper::fromHex("#102031"));
    EXPECT_EQ(pieceColour(first, "bottom1"), ColorsHelper::fromHex("#A0B0C0"));

    // The colours come from the local store's record as it is now.
    DataManager::getInstance()->getCurrentUserTag("key3")->color1 = "#00FF00";
    driver->tap(centreOf(slot(drawer, 2)));
    EXPECT_EQ(large->tagKey, "key3");
    EXPECT_EQ(pieceColour(large, "left"), engine::Color3B(0, 255, 0));
    // The second swap trades with whatever is on the large badge now. After the first tap that is
    // tag2, so tag2 goes to slot 2 and tag1 stays in slot 1.
    EXPECT_EQ(slot(drawer, 2)->tagKey, "key2");
    EXPECT_EQ(pieceColour(slot(drawer, 2), "left"), defaultLeft);
    driver->advanceSeconds(0.5);
    // Half a second later the sign on the large badge is fully opaque again, so a swap must not
    // leave it faded.
    EXPECT_EQ(large->getChildByName("sign")->getOpacity(), 255);
}

TEST_F(NavigationDrawerTest, CountersFollowTheLocalLists) {
    NavigationDrawer* drawer = addDrawer();
    auto counter = [&](int index, const char* name) {
        return menuButton(drawer, index)->getChildByName<engine::Label>(name)->getString();
    };
    EXPECT_EQ(counter(2, "faved"), "0");
    EXPECT_EQ(counter(3, "history"), "0");
    DataManager* data = DataManager::getInstance();
    // A count above a thousand brings in the number formatting; the expected text comes from the
    // same helper, so the test does not fix a separator.
    for (int i = 0; i < 1234; ++i) data->history.emplace_back();
    data->faved.resize(3);
    // The drawer is told to read the lists again after they have changed; the test does not expect
    // the labels to follow by themselves.
    drawer->refreshCounters();
    EXPECT_EQ(counter(2, "faved"), StringHelper::formatNumber(3));
    EXPECT_EQ(counter(3, "history"), StringHelper::formatNumber(1234));
    EXPECT_EQ(menuButton(drawer, 0)->getChildByName("faved"), nullptr);
}

// --- the avatar ---

class NavigationDrawerAvatarTest : public NavigationDrawerTest {
protected:
    // One colour throughout, so the pixel a test looks at does not matter. A picture of size 12
    // takes 12 * 12 * 4 = 576 bytes before encoding. The string is built from the iterators
    // because PNG data contains zero bytes.
    static std::string pngOf(int size, engine::Color3B colour) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < size * size; ++i) {
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 255});
        }
        const std::vector<uint8_t> png = engine::Image(size, size, std::move(rgba)).encodePng();
        return std::string(png.begin(), png.end());
    }

    // Built at once: its download has been sent, and no frame has run yet.
    NavigationDrawer* drawerFor(const std::string& address) {
        // The address has to be set before the drawer is created, because the download starts with
        // it. This needs a signed-in user.
        DataManager::getInstance()->user->avatarURL = address;
        return addDrawer(false);
    }

    // Frames until the drawer's download has been answered.
    void waitForAnswer(NavigationDrawer* drawer) {
        ASSERT_TRUE(driver->advanceUntil([&] { return !drawer->isAvatarRequestPending(); }));
    }

    LoopbackHttpServer server;
};

TEST_F(NavigationDrawerAvatarTest, DownloadedOnceThenTakenFromTheLocalStore) {
    signIn();
    server.route("/alice.png", {"200 OK", "image/png", pngOf(12, {200, 30, 40}), false});
    NavigationDrawer* drawer = drawerFor(server.url("/alice.png"));
    ASSERT_NE(drawer->avatarSprite, nullptr);
    EXPECT_TRUE(drawer->isAvatarRequestPending());
    // A second call while the first is under way sends nothing more.
    drawer->refreshUserAvatar();
    waitForAnswer(drawer);

    // Counting at the server shows that the second call above was swallowed and not merely
    // answered faster.
    EXPECT_EQ(server.requests("/alice.png"), 1);
    ASSERT_NE(DataManager::getInstance()->avatarTexture, nullptr);
    EXPECT_EQ(DataManager::getInstance()->avatarTexture->width(), 12);
    engine::Texture* shown = drawer->avatarSprite->getTexture();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getPixelsWide(), 12);
    // The pixel is packed as red, green, blue, opacity: C8, 1E, 28 and FF are 200, 30, 40 and 255.
    EXPECT_EQ(shown->getImage().pixelAt(5, 5), 0xC81E28FFu);
    // The sprite is scaled to 30 points whatever the picture's size, here 12 pixels.
    EXPECT_NEAR(drawer->avatarSprite->getBoundingBox().size.width, 30, 0.01);

    // Shown again, and by a drawer of another scene: from the cache.
    drawer->showAvatar();
    EXPECT_FALSE(drawer->isAvatarRequestPending());
    scene->removeAllChildren();
    // A new drawer has no state from the first one, so its picture can come just from DataManager,
    // which outlives both.
    NavigationDrawer* other = addDrawer();
    driver->advanceSeconds(0.5);
    EXPECT_EQ(server.requests("/alice.png"), 1);
    ASSERT_NE(other->avatarSprite->getTexture(), nullptr);
    EXPECT_EQ(other->avatarSprite->getTexture()->getImage().pixelAt(0, 0), 0xC81E28FFu);

    // Open, the avatar and its frame fade in; signed out, they go.
    open(other);
    EXPECT_EQ(other->avatarSprite->getOpacity(), 255);
    EXPECT_EQ(other->getChildByName("avatarBg")->getOpacity(), 100);
    FirebaseAuth::getInstance()->signOut();
    // The avatar nodes are taken away by showAvatar, which the test calls after signing out. The
    // sprite pointer is cleared with them and must be checked for null from then on.
    other->showAvatar();
    EXPECT_EQ(other->avatarSprite, nullptr);
    EXPECT_EQ(other->getChildByName("clipper"), nullptr);
    EXPECT_EQ(other->getChildByName("avatarBg"), nullptr);
}

TEST_F(NavigationDrawerAvatarTest, FailedDownloadsKeepTheEmptyAvatarAndAreNotRetried) {
    signIn();
    // A short timeout lets the /slow.png round fail quickly; TearDown restores the saved one.
    engine::HttpClient::getInstance()->setTimeoutForRead(0.3);
    server.route("/missing.png", {"404 Not Found", "text/plain", "gone", false});
    server.route("/slow.png", {"200 OK", "image/png", "", true});
    server.route("/text.png", {"200 OK", "image/png", "<html>not a picture</html>", false});
    // Three ways to fail: an error status, no answer within the timeout, and an answer that claims
    // to be a PNG but cannot be decoded.
    for (const char* path : {"/missing.png", "/slow.png", "/text.png"}) {
        SCOPED_TRACE(path);
        scene->removeAllChildren();
        NavigationDrawer* drawer = drawerFor(server.url(path));
        engine::Texture* empty = drawer->avatarSprite->getTexture();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->getPixelsWide(),
                  engine::Sprite::create("res/empty-avatar.png")->getTexture()->getPixelsWide());
        waitForAnswer(drawer);
        // Two more seconds of frames give a retry the time to show up in the request count.
        driver->advanceSeconds(2);
        EXPECT_EQ(server.requests(path), 1);
        EXPECT_EQ(drawer->avatarSprite->getTexture(), empty);
        // A failure leaves the shared store empty, which also means the next round starts without
        // a cached picture.
        EXPECT_EQ(DataManager::getInstance()->avatarTexture, nullptr);
    }
}

TEST_F(NavigationDrawerAvatarTest, NoDownloadWithoutAnAddressAndNoneForAGoneDrawer) {
    signIn();
    // A bare file name is not something to download, so no request may be queued and the sprite
    // still needs a texture.
    DataManager::getInstance()->user->avatarURL = "avatar.png";
    NavigationDrawer* drawer = addDrawer();  // settled: only the scene holds it
    EXPECT_FALSE(drawer->isAvatarRequestPending());
    EXPECT_EQ(engine::HttpClient::getInstance()->pendingRequests(), 0u);
    ASSERT_NE(drawer->avatarSprite->getTexture(), nullptr);

    // The drawer goes before the answer comes: the answer is dropped.
    server.route("/late.png", {"200 OK", "image/png", pngOf(4, {1, 2, 3}), false});
    DataManager::getInstance()->user->avatarURL = server.url("/late.png");
    drawer->showAvatar();
    EXPECT_TRUE(drawer->isAvatarRequestPending());
    engine::WeakRef<NavigationDrawer> gone(drawer);
    // The settled drawer is held by the scene alone, so it is destroyed right here. If the pending
    // request held a reference, the check below would fail.
    scene->removeAllChildren();
    ASSERT_EQ(gone.get(), nullptr);
    // The drawer can no longer be asked, so the wait watches the client's own queue.
    ASSERT_TRUE(driver->advanceUntil(
        [] { return engine::HttpClient::getInstance()->pendingRequests() == 0; }));
    EXPECT_EQ(server.requests("/late.png"), 1);
    // The server did answer, yet the store stays empty: filling it is up to a drawer that is still
    // there.
    EXPECT_EQ(DataManager::getInstance()->avatarTexture, nullptr);
}

TEST_F(NavigationDrawerAvatarTest, ADownloadEndingAfterSignOutOnlyFillsTheCache) {
    signIn();
    server.route("/bob.png", {"200 OK", "image/png", pngOf(6, {9, 8, 7}), false});
    NavigationDrawer* drawer = drawerFor(server.url("/bob.png"));
    ASSERT_TRUE(drawer->isAvatarRequestPending());
    FirebaseAuth::getInstance()->signOut();
    // The sprite goes while its download is under way, so the answer must cope with avatarSprite
    // being null.
    drawer->showAvatar();
    EXPECT_EQ(drawer->avatarSprite, nullptr);
    waitForAnswer(drawer);
    // The drawer is alive and still stores the picture, but the answer must not bring the avatar
    // back for someone who has signed out.
    ASSERT_NE(DataManager::getInstance()->avatarTexture, nullptr);
    EXPECT_EQ(DataManager::getInstance()->avatarTexture->width(), 6);
    EXPECT_EQ(drawer->getChildByName("clipper"), nullptr);
}

// --- drawn ---

struct FrameCase {
    // Used for the test's name, for failure messages and for the name of the drawn image.
    const char* name;
    engine::Size frame;
    bool tablet;
};

// GoogleTest finds this overload through the namespace of FrameCase, so it has to stay beside the
// type. Without it a failure would print the parameter's raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// The drawer fixture with a frame as its parameter. useFrame replaces the driver, the view and the
// scene, so a test calls it first and builds its nodes afterwards.
class NavigationDrawerFrameTest : public NavigationDrawerTest,
                                  public ::testing::WithParamInterface<FrameCase> {
protected:
    // The fixture's 960 x 640 frame replaced by the case's (the no-border policy on 480 x 320).
    void useFrame(const FrameCase& c) {
        engine::Director::getInstance()->getScheduler()->clearMainThreadQueue();
        // The old driver is destroyed before the new one is made. Assigning directly would build
        // the second while the first still existed.
        driver.reset();
        driver = std::make_unique<engine::TestDriver>(c.frame, engine::Size(480, 320));
        auto headless = engine::HeadlessView::create(c.frame);
        ASSERT_TRUE(headless);
        headless->setDrawOnRead(true);
        // The plain pointer is taken before the view is handed to the director, which owns it from
        // then on.
        view = headless.get();
        engine::Director::getInstance()->setView(std::move(headless));
        engine::Director::getInstance()->setContentScaleFactor(1024.0f / 480.0f);
        scene = engine::Scene::create();
        driver->runScene(scene);
        // The tablet case swaps in a host that reports a tablet. This has to happen before a
        // drawer is created, since the panel's width depends on it.
        if (c.tablet) {
            DesktopHostSettings settings;
            settings.dataDir = dataDir;
            settings.useFilePicker = false;
            settings.language = "en";
            settings.country = "GB";
            settings.tablet = true;
            host = std::make_shared<DesktopHost>(settings);
            QuorbHelper::setHostChannel(host);
        }
    }
};

TEST_P(NavigationDrawerFrameTest, DrawnOpenSignedOutWithOneTagAndWithFive) {
    const FrameCase& c = GetParam();
    useFrame(c);
    // An assertion that fails in useFrame leaves that function alone, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    // The wider scale factor wins, so part of the design area is cut off. At 1920 x 1080 the scale
    // is 4 and 480 x 270 points are visible from y 25; at 2048 x 1536 it is 4.8 and about 427 x
    // 320 are visible from x 26.7. Positions must therefore start from the origin.
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float openX = c.tablet ? 130 : 150;

    // -1 stands for signed out. The order matters: the sign-in happens in the round with one tag
    // and still holds in the round with five.
    for (int tags : {-1, 1, 5}) {
        SCOPED_TRACE(tags);
        if (tags == 1) {
            signIn();
            // An empty address keeps the drawing free of a download.
            DataManager::getInstance()->user->avatarURL = "";
        }
        if (tags > 0) ownTags(tags);
        scene->removeAllChildren();
        NavigationDrawer* drawer = addDrawer();
        EXPECT_EQ(drawer->openX, int(openX));
        open(drawer);
        const std::string name = std::string("drawer-") + c.name + "-" +
                                 (tags < 0 ? "signed-out" : std::to_string(tags) + "-tags");
        const engine::Image image = frame(name);

        // The panel runs from the left edge to openX; the dimmed area starts right of it.
        EXPECT_TRUE(near(pixel(image, origin.x + openX + 20, origin.y + visible.height * 0.5f),
                         {0, 0, 0}, 2))
            << "not dimmed";
        const uint32_t panel = pixel(image, origin.x + 5, origin.y + 5);
        EXPECT_GT(panel >> 8 & 0xFF, 100u) << "no panel at the bottom left";
        // The brand's top stays inside the visible area, 5 points under its top.
        const engine::Node* brand = drawer->getChildByName("brand");
        // The limit of 4 leaves one point of tolerance on the 5 points of distance.
        EXPECT_LE(brand->getWorldBoundingBox().getMaxY(), origin.y + visible.height - 4);
        // Nothing is cut by the edges of the visible area, and the badges stay clear of the
        // menu (a short visible area or a tablet's panel scales the pieces down).
        const engine::Rect account = menuButton(drawer, 0)->getWorldBoundingBox();
        engine::Rect icon;
        for (engine::Node* child : menuButton(drawer, 0)->getChildren()) {
            // The nine-slice pieces are sprites too, so they are sorted out by the second cast and
            // the button's plain picture remains.
            if (dynamic_cast<engine::Sprite*>(child) &&
                !dynamic_cast<engine::NineSliceSprite*>(child))
                icon = child->getWorldBoundingBox();
        }
        // A default rectangle has no width, so this also fails when no picture was found.
        ASSERT_GT(icon.size.width, 0);
        EXPECT_GE(icon.getMinX(), origin.x);
        // Index 4 is the lowest button, so if it clears the bottom edge the menu fits.
        EXPECT_GE(menuButton(drawer, 4)->getWorldBoundingBox().getMinY(), origin.y);
        const engine::Rect path = drawer->getChildByName("linkPath")->getWorldBoundingBox();
        EXPECT_GE(path.getMinX(), origin.x);
        if (tags > 0) {
            const engine::Node* clipper = drawer->getChildByName("clipper");
            ASSERT_NE(clipper, nullptr);
            const engine::Vec2 centre = clipper->convertToWorldSpace({0, 0});
            EXPECT_LE(centre.y + 12.85f * clipper->getScale(), origin.y + visible.height);
            EXPECT_LE(centre.x + 12.85f * clipper->getScale(), origin.x + openX);
            const engine::Rect badge =
                slot(drawer, 1)->getChildByName("bottom2")->getWorldBoundingBox();
            // The badge's lowest piece may reach one point into the top menu button but no
            // further.
            EXPECT_GE(badge.getMinY(), account.getMaxY() - 1);
        } else {
            EXPECT_GE(drawer->getChildByName("createButton")->getWorldBoundingBox().getMinY(),
                      account.getMaxY() - 1);
        }
    }
}

// The last two cases have the same frame, so a difference between them comes from the tablet
// setting.
INSTANTIATE_TEST_SUITE_P(Frames, NavigationDrawerFrameTest,
                         ::testing::Values(FrameCase{"960x640", engine::Size(960, 640), false},
                                           FrameCase{"1920x1080", engine::Size(1920, 1080), false},
                                           FrameCase{"2048x1536", engine::Size(2048, 1536), false},
                                           FrameCase{"2048x1536-tablet", engine::Size(2048, 1536),
                                                     true}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             // GoogleTest does not accept a hyphen in a parameter's name, so
                             // "2048x1536-tablet" becomes "2048x1536_tablet" here. The image name
                             // keeps the hyphen.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace quorb
