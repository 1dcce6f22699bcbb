// The desktop's keyboard, clipboard and wheel on the app's screens: SDL events pushed into the
// queue that the (headless) view takes as a window's, with the desktop host behind the clipboard.
//
// Headless, SDL has no window system: the host's clipboard is then the engine's in-process copy,
// so these tests show the path from the shortcut through the host and back into the screen, not
// an exchange with other programs (that needs a real window, see WindowViewTest).

#include "scenes/HomeSceneFixture.h"

#include "dialogs/EditLinkDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/SignupDialog.h"
#include "engine/platform/Clipboard.h"
#include "engine/render/Label.h"
#include "engine/testing/SdlEvents.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "model/Faved.h"
#include "platform/host/HostCallbacks.h"
#include "widgets/NavigationDrawer.h"

namespace quorb::testing {
namespace {

class KeyboardAndWheelTest : public HomeSceneTest {
protected:
    HomeScene* start(int launch) {
        HomeScene* scene = goHome(launch);
        engine::SdlEvents::flush();
        events = std::make_unique<engine::SdlEvents>(app->driver());
        return scene;
    }
    void TearDown() override {
        engine::SdlEvents::flush();
        events.reset();
    }
    // A design point in the frame's pixels (origin top left), where the wheel's pointer is.
    engine::Vec2 framePoint(const engine::Vec2& design) const {
        return app->director()->getDesignToFrameTransform().apply(design);
    }
    // What the host's clipboard holds, asked through the host as the app asks.
    std::string hostClipboard() {
        std::string text = "(no answer)";
        QuorbHelper::getClipboardText([&text](const std::string& t) { text = t; });
        app->advance(2);
        return text;
    }

    std::unique_ptr<engine::SdlEvents> events;
};

TEST_F(KeyboardAndWheelTest, SearchBoxTakesAPasteAsTypingAndCopiesItsName) {
    start(3);
    app->advanceSeconds(0.3);
    ASSERT_TRUE(app->director()->isSoftKeyboardVisible());

    // Blanks go as typed blanks go, taking no room: 15 letters of the 17 fit.
    QuorbHelper::saveClipboardText(" marco\truns  aroundtown");
    events->key(SDLK_v, KMOD_LCTRL);
    app->advance(2);  // the host answers on a later frame
    EXPECT_EQ(fieldText(), "MARCORUNSAROUND");
    EXPECT_TRUE(home()->typingPending) << "a paste starts the pause as typing does";
    quorb::nativeGetClipboardCallback(std::string("more"));  // a host answering twice
    EXPECT_EQ(fieldText(), "MARCORUNSAROUND") << "one paste, one answer";

    events->key(SDLK_BACKSPACE, KMOD_LCTRL);
    EXPECT_EQ(fieldText(), "");
    events->text("abc");
    events->key(SDLK_a, KMOD_LCTRL);
    events->key(SDLK_c, KMOD_LCTRL);
    EXPECT_EQ(hostClipboard(), "ABC");
    // Typing at the start goes on at the start, though the scene rewrites every keystroke.
    events->key(SDLK_HOME);
    events->text("x");
    events->text(" y");
    EXPECT_EQ(fieldText(), "XYABC");

    // A line break ends the edit as the return key does (the search box takes the keyboard back).
    events->key(SDLK_a, KMOD_LCTRL);
    QuorbHelper::saveClipboardText("demo\nignored");
    events->key(SDLK_INSERT, KMOD_LSHIFT);
    app->advance(2);
    EXPECT_EQ(fieldText(), "DEMO");
    EXPECT_TRUE(app->director()->isSoftKeyboardVisible());
}

TEST_F(KeyboardAndWheelTest, EditLinkDialogGuessesTheNetworkOfAPastedAddress) {
    HomeScene* scene = start(3);
    EditLinkDialog* dialog = EditLinkDialog::create();
    scene->addChild(dialog, kDialogZOrder);
    dialog->setLink(Link());
    dialog->runAnimations();
    app->advanceSeconds(0.35);
    auto* box = app->find<engine::ui::EditBox>("//editLinkInput");
    ASSERT_TRUE(box && box->isEditing());

    QuorbHelper::saveClipboardText("instagram.com/ann");
    events->key(SDLK_v, KMOD_LCTRL);
    app->advance(2);
    EXPECT_EQ(box->getText(), "instagram.com/ann");
    auto* title = dynamic_cast<engine::Label*>(
        dialog->getChildByName("panel") ? app->find("//titleLabel") : nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "INSTAGRAM LINK");

    // Cut by word and whole, the address goes back to the host's clipboard.
    events->key(SDLK_BACKSPACE, KMOD_LCTRL);
    EXPECT_EQ(box->getText(), "instagram.com/");
    events->key(SDLK_a, KMOD_LCTRL);
    app->frame("edit-link-selected-960x640");
    events->key(SDLK_x, KMOD_LCTRL);
    EXPECT_EQ(box->getText(), "");
    EXPECT_EQ(hostClipboard(), "instagram.com/");
}

TEST_F(KeyboardAndWheelTest, TabReachesOnlyTheDialogsButtonsAndEscapePutsTheTutorialAway) {
    HomeScene* scene = start(1);
    app->advanceSeconds(0.5);
    SignupDialog* signup = nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* d = dynamic_cast<SignupDialog*>(child)) signup = d;
    ASSERT_NE(signup, nullptr);
    engine::Node* tutorial = scene->getChildByName("tutContainer");
    ASSERT_NE(tutorial, nullptr);

    // Round the dialog's buttons: none of the tutorial's or the screen's under it.
    auto isIn = [](const engine::Node* node, const engine::Node* ancestor) {
        for (; node; node = node->getParent())
            if (node == ancestor) return true;
        return false;
    };
    const size_t count = engine::ui::KeyboardFocus::focusableWidgets().size();
    ASSERT_GE(count, 2u);
    bool reachedClose = false;
    for (size_t i = 0; i < count; ++i) {
        events->key(SDLK_TAB);
        engine::ui::Widget* focused = engine::ui::KeyboardFocus::focused();
        ASSERT_TRUE(focused && isIn(focused, signup));
        if (focused->getName() == "closeButton") {
            reachedClose = true;
            break;
        }
    }
    ASSERT_TRUE(reachedClose);
    // The ring shows: amber just outside the button's right edge.
    const engine::Image image = app->frame("signup-focus-ring-960x640");
    const engine::Rect box = engine::ui::KeyboardFocus::focused()->getWorldBoundingBox();
    if (!image.empty()) {
        const uint32_t ring = app->pixel(image, {box.getMaxX() + 3, box.getMidY()});
        EXPECT_GT(ring >> 24, 200u) << std::hex << ring;
        EXPECT_GT((ring >> 16) & 0xff, 150u) << std::hex << ring;
        EXPECT_LT((ring >> 8) & 0xff, 100u) << std::hex << ring;
    }
    events->key(SDLK_RETURN);
    app->advanceSeconds(0.5);
    EXPECT_FALSE(scene->dialogOpen) << "Enter pressed the close button";
    EXPECT_EQ(scene->getChildByName("tutContainer"), tutorial);

    // The tutorial is the screen now: Tab reaches its shuffle button; Escape puts it away
    // without discovering.
    events->key(SDLK_TAB);
    ASSERT_NE(engine::ui::KeyboardFocus::focused(), nullptr);
    EXPECT_EQ(engine::ui::KeyboardFocus::focused()->getName(), "shuffleButton");
    events->key(SDLK_ESCAPE);
    EXPECT_EQ(scene->getChildByName("tutContainer"), nullptr);
    EXPECT_FALSE(DataManager::getInstance()->discoverUsed);
}

TEST_F(KeyboardAndWheelTest, EscapeClosesTheDrawerAndTheWheelScrollsTheSavedList) {
    HomeScene* scene = start(3);
    NavigationDrawer* drawer = scene->getDrawer();
    drawer->showDrawer();
    app->advanceSeconds(0.5);
    ASSERT_TRUE(drawer->isOpen);
    events->key(SDLK_ESCAPE);
    EXPECT_FALSE(drawer->isOpen);
    EXPECT_EQ(app->layer<HomeScene>(), scene);

    for (int i = 0; i < 24; ++i) {
        Faved item;
        item.tagName = "t" + std::to_string(i);
        item.tagObjectId = "-K" + std::to_string(i);
        DataManager::getInstance()->addUserFaved(item);
    }
    scene->showFavedDialog();
    app->advanceSeconds(0.5);
    auto* list = app->find<engine::ui::ScrollView>("//listView");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->getInnerContainerSize().height, list->getContentSize().height);
    const float top = list->getInnerContainerPosition().y;
    const engine::Vec2 over = framePoint(app->centreOf(list));
    events->wheel(int(over.x), int(over.y), 0, -1);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, top + engine::ui::ScrollView::kWheelStep);
    events->wheel(int(over.x), int(over.y), 0, -1000);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0) << "down to the end, no further";

    // Scrolled to its end, the list still gives its first badges to Tab, scrolling back to each.
    engine::ui::Widget* badge = nullptr;
    for (int i = 0; i < 6 && !badge; ++i) {
        events->key(SDLK_TAB);
        engine::ui::Widget* focused = engine::ui::KeyboardFocus::focused();
        for (engine::Node* n = focused; n && !badge; n = n->getParent())
            if (n == list) badge = focused;
    }
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(list->getWorldBoundingBox().containsPoint(app->centreOf(badge)));
    EXPECT_LT(list->getInnerContainerPosition().y, 0);

    // Escape closes the dialog, not the screen under it.
    events->key(SDLK_ESCAPE);
    app->advance();
    EXPECT_EQ(app->find("//listView"), nullptr);
    EXPECT_EQ(app->layer<HomeScene>(), scene);
}

TEST_F(KeyboardAndWheelTest, ArrowsAndTheWheelTurnTheIntroPages) {
    app = std::make_unique<AppHarness>();
    ASSERT_NE(app->waitForLayer<IntroScene>(), nullptr);
    engine::SdlEvents::flush();
    events = std::make_unique<engine::SdlEvents>(app->driver());
    app->advanceSeconds(1.5);  // the welcome box has landed
    // The tour from the keyboard: Tab to its button, Space presses it.
    for (int i = 0; i < 4; ++i) {
        events->key(SDLK_TAB);
        engine::ui::Widget* focused = engine::ui::KeyboardFocus::focused();
        if (focused && focused->getName() == "tourButton") break;
    }
    events->key(SDLK_SPACE);
    auto* pager = app->find<engine::ui::PageView>("//pageView");
    auto* next = app->find<engine::ui::Button>("//nextButton");
    ASSERT_TRUE(pager && next);
    const std::string nextTitle = next->getTitleText();

    events->key(SDLK_LEFT);  // on the first page: nothing
    events->key(SDLK_RIGHT);
    EXPECT_EQ(pager->getCurrentPageIndex(), 1);
    app->advanceSeconds(0.3);
    const engine::Vec2 over = framePoint(app->centreOf(pager));
    for (int i = 0; i < 5; ++i) {
        events->wheel(int(over.x), int(over.y), 0, -1);
        app->advanceSeconds(0.3);
    }
    EXPECT_EQ(pager->getCurrentPageIndex(), int(pager->getPageCount()) - 1);
    EXPECT_NE(next->getTitleText(), nextTitle) << "the page-turned handler ran: the last title";
    events->key(SDLK_LEFT);
    EXPECT_EQ(pager->getCurrentPageIndex(), int(pager->getPageCount()) - 2);
}

}  // namespace
}  // namespace quorb::testing
