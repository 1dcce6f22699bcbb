// The intro on the real app: the welcome box and its rocket on frames of every shape, the tour's
// pages, reveals and next button, and the ways out: the sign-up dialog, a signed-in person's home
// scene, a load that fails, and a sign-up that ends after the intro has gone.

#include "support/AppHarness.h"

#include "backend/FirebaseAuth.h"
#include "dialogs/SignupDialog.h"
#include "model/DataManager.h"
#include "scenes/HomeScene.h"
#include "platform/ColorsHelper.h"
#include "scenes/IntroScene.h"
#include "scenes/TagCreateScene.h"
#include "services/FaultInjector.h"

#include "engine/core/KeyValueStore.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PageViewIndicator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorb::testing {
namespace {

using services::Operation;

const HarnessUser kAlice = HarnessUser::make("google.com", "alice", "Alice");

struct FrameSize {
    const char* name;
    engine::Size size;
};
constexpr FrameSize kFrames[] = {
    {"960x640", engine::Size(960, 640)},
    {"1920x1080", engine::Size(1920, 1080)},
    {"2048x1536", engine::Size(2048, 1536)},
};

// The page titles of the tour, position by position.
const char* const kPageNames[] = {"search", "owners", "address", "profiles", "discover"};

// The stored flag itself, not the local store's view of it.
bool introVisitedStored() {
    return engine::KeyValueStore::getInstance()->getBool("introVisited", false);
}

class IntroSceneTest : public ::testing::Test {
protected:
    // The first launch on a fresh device, up to its intro.
    void start(HarnessOptions options = {}) {
        options.users.push_back(kAlice);
        app = std::make_unique<AppHarness>(std::move(options));
        intro = app->waitForLayer<IntroScene>();
        ASSERT_NE(intro, nullptr);
    }
    // Alice signed in at a first launch, then the next launch, up to its intro.
    void startSignedIn(HarnessOptions options = {}) {
        options.users.push_back(kAlice);
        app = std::make_unique<AppHarness>(std::move(options));
        app->signIn(kAlice);
        app->relaunch();
        intro = app->waitForLayer<IntroScene>();
        ASSERT_NE(intro, nullptr);
    }

    void startTour() {
        ASSERT_TRUE(app->tap("//tourButton"));
        ASSERT_NE(pager(), nullptr);
    }
    engine::ui::PageView* pager() const {
        return app->find<engine::ui::PageView>("content/pageView");
    }
    engine::ui::Button* nextButton() const {
        return app->find<engine::ui::Button>("content/nextButton");
    }
    std::string nextTitle() const { return nextButton()->getTitleText(); }
    engine::Node* onPage(int position, const std::string& name) const {
        engine::Node* page = pager()->getItem(position);
        return page ? page->getChildByName(name) : nullptr;
    }
    // Taps the next button and lets the page settle.
    void next() {
        ASSERT_TRUE(app->tap("content/nextButton"));
        app->advanceSeconds(0.3);
    }
    void goToPosition(int position) {
        while (pager()->getCurrentPageIndex() < position && !HasFatalFailure()) next();
    }
    // The sign-up dialog open over the intro, if any.
    SignupDialog* find() const {
        for (engine::Node* child : intro->getChildren())
            if (auto* d = dynamic_cast<SignupDialog*>(child)) return d;
        return nullptr;
    }
    // Signs Alice in through the open dialog's Google button and the host's account chooser.
    void signInThroughTheDialog() {
        ASSERT_NE(find(), nullptr);
        app->advanceSeconds(0.2);  // the panel has grown to its size
        app->scriptChoice(0);
        ASSERT_TRUE(app->tap("//googleButton"));
    }
    bool aliceLoaded() const {
        const auto& user = DataManager::getInstance()->user;
        return user && user->name == "Alice";
    }

    std::unique_ptr<AppHarness> app;
    IntroScene* intro = nullptr;
};

// The welcome box opens with the rocket beyond the right edge of the visible area; it lands in the
// middle under the logo 1.2 s later. The skip button ends 10 points from the right edge, at the
// top of the visible area.
TEST_F(IntroSceneTest, TheRocketStartsOutsideTheVisibleArea) {
    for (const FrameSize& frame : {kFrames[0], kFrames[1]}) {
        SCOPED_TRACE(frame.name);
        ASSERT_NO_FATAL_FAILURE(start({.frameSize = frame.size}));
        engine::Director* director = app->director();
        const engine::Rect visible(director->getVisibleOrigin(), director->getVisibleSize());

        auto* rocket = app->find<engine::Sprite>("content/introBox1/rocket");
        ASSERT_NE(rocket, nullptr);
        EXPECT_GT(rocket->getWorldBoundingBox().getMinX(), visible.getMaxX());
        EXPECT_TRUE(app->find("content/introBox1")->isVisible());

        app->advanceSeconds(1.25);
        const engine::Rect landed = rocket->getWorldBoundingBox();
        EXPECT_NEAR(landed.getMidX(), visible.getMidX(), 1e-3);
        EXPECT_LT(landed.getMaxY(), visible.getMaxY());
        EXPECT_GT(landed.getMinY(), visible.getMinY());

        auto* skip = app->find<engine::ui::Button>("skipButton");
        ASSERT_NE(skip, nullptr);
        const engine::Rect skipBox = skip->getWorldBoundingBox();
        // The word 10 in from the right edge, its 24-point box around it.
        EXPECT_NEAR(skip->getTitleRenderer()->getWorldBoundingBox().getMaxX(),
                    visible.getMaxX() - 10, 0.5);
        EXPECT_GE(skipBox.size.height, 24);
        EXPECT_LT(skipBox.getMaxY(), visible.getMaxY());
        EXPECT_GT(skipBox.getMinY(), visible.getMaxY() - 30);
        app.reset();
    }
}

// The first page reveals its four icons at the same spot 0.2 s apart, the input picture at 0.7 s
// and the bottom text at 1.0 s, each over 0.2 s; the tagline shows from the start.
TEST_F(IntroSceneTest, TheFirstPageRevealsFrameByFrame) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(startTour());
    EXPECT_EQ(app->find("content/introBox1"), nullptr);
    EXPECT_EQ(onPage(0, "tagline")->getOpacity(), 255);

    struct Element {
        engine::Node* node;
        double delay;
    };
    engine::Node* icons = onPage(0, "icons");
    ASSERT_NE(icons, nullptr);
    std::vector<Element> elements;
    for (int n = 0; n < 4; ++n) {
        engine::Node* icon = icons->getChildByName("icon" + std::to_string(n));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getPosition(), icons->getChildByName("icon0")->getPosition());
        elements.push_back({icon, (n + 1) * 0.2});
    }
    elements.push_back({onPage(0, "input"), 0.7});
    elements.push_back({onPage(0, "bottom"), 1.0});

    constexpr double kFrame = engine::TestDriver::kFrame;
    std::vector<bool> seenFading(elements.size(), false);
    double t = 0;
    for (int frame = 0; frame < 90; ++frame) {
        for (size_t i = 0; i < elements.size(); ++i) {
            SCOPED_TRACE("element " + std::to_string(i) + " at " + std::to_string(t));
            const int opacity = elements[i].node->getOpacity();
            if (t < elements[i].delay - kFrame / 2) {
                EXPECT_EQ(opacity, 0);
            }
            if (t > elements[i].delay + 0.2 + kFrame / 2) {
                EXPECT_EQ(opacity, 255);
            }
            if (opacity > 0 && opacity < 255) seenFading[i] = true;
        }
        app->advance(1);
        t += kFrame;
    }
    for (size_t i = 0; i < elements.size(); ++i) EXPECT_TRUE(seenFading[i]) << i;
}

// Next at position 3 turns to the last page, whose next button creates a tag; swiping back brings
// "next" back, and the page turned back to keeps what it had revealed.
// On a 3:2 frame and on a wide one, where the tour is scaled to the visible height.
TEST_F(IntroSceneTest, TheNextButtonAtTheLastPages) {
    for (const FrameSize& frame : {kFrames[0], kFrames[1]}) {
        SCOPED_TRACE(frame.name);
        ASSERT_NO_FATAL_FAILURE(start({.frameSize = frame.size}));
        ASSERT_NO_FATAL_FAILURE(startTour());
        EXPECT_EQ(nextTitle(), "NEXT");
        ASSERT_NO_FATAL_FAILURE(goToPosition(3));
        EXPECT_EQ(pager()->getCurrentPageIndex(), 3);
        EXPECT_EQ(nextTitle(), "NEXT");
        app->advanceSeconds(1.0);
        engine::Node* snapchat = onPage(3, "snapchat");
        ASSERT_NE(snapchat, nullptr);
        EXPECT_EQ(snapchat->getOpacity(), 255);

        ASSERT_NO_FATAL_FAILURE(next());
        EXPECT_EQ(pager()->getCurrentPageIndex(), 4);
        EXPECT_EQ(nextTitle(), "CREATE MY TAG");
        EXPECT_EQ(pager()->getIndicator()->getSelectedIndex(), 4);

        // A swipe to the right turns back to position 3.
        const engine::Vec2 middle = app->centreOf(pager());
        app->drag(middle, middle + engine::Vec2(200, 0), 6);
        app->advance(1);
        EXPECT_EQ(nextTitle(), "NEXT");
        EXPECT_EQ(pager()->getCurrentPageIndex(), 3);
        for (int frame = 0; frame < 60; ++frame) {
            ASSERT_EQ(snapchat->getOpacity(), 255) << "frame " << frame;
            app->advance(1);
        }
        EXPECT_EQ(pager()->getCurrentPageIndex(), 3);
        app.reset();
    }
}

// A page turned to runs its reveals from the start: at position 2 the big tag shows at once, the
// address at 0.2 s, the message at 0.4 s and the bottom text at 0.6 s.
TEST_F(IntroSceneTest, ATurnedPageRevealsByItsDelays) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(startTour());
    EXPECT_EQ(onPage(2, "url")->getOpacity(), 0) << "nothing shows before its page is turned to";
    ASSERT_NO_FATAL_FAILURE(next());  // 0.3 s on position 1
    ASSERT_TRUE(app->tap("content/nextButton"));
    struct Check {
        const char* name;
        double delay;
    };
    const Check checks[] = {{"tag", 0}, {"url", 0.2}, {"message", 0.4}, {"bottom", 0.6}};
    for (double t = 0; t < 1.0; t += engine::TestDriver::kFrame) {
        for (const Check& c : checks) {
            const int opacity = onPage(2, c.name)->getOpacity();
            if (t < c.delay - 0.01) {
                EXPECT_EQ(opacity, 0) << c.name << " at " << t;
            }
            if (t > c.delay + 0.21) {
                EXPECT_EQ(opacity, 255) << c.name << " at " << t;
            }
        }
        app->advance(1);
    }
    EXPECT_EQ(onPage(2, "tagline")->getOpacity(), 255);
}

// The last page's next button for a person who is not signed in opens the sign-up dialog; a
// sign-in there loads the person's data, stores the intro-visited flag and goes home.
TEST_F(IntroSceneTest, TheLastPageSignedOutOpensTheSignUpDialog) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(startTour());
    ASSERT_NO_FATAL_FAILURE(goToPosition(4));
    ASSERT_NO_FATAL_FAILURE(next());
    SignupDialog* signup = find();
    ASSERT_NE(signup, nullptr);
    EXPECT_EQ(signup->getLocalZOrder(), 1000);
    EXPECT_NE(app->find("//googleButton"), nullptr) << "the providers show at once";
    app->frame("intro-signup-960x640");
    EXPECT_NE(app->layer<IntroScene>(), nullptr);
    EXPECT_FALSE(introVisitedStored());

    ASSERT_NO_FATAL_FAILURE(signInThroughTheDialog());
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr);
    EXPECT_TRUE(introVisitedStored());
    EXPECT_TRUE(aliceLoaded());
}

// Signed in when the intro opens: the last page goes home without the dialog and stores the flag.
TEST_F(IntroSceneTest, TheLastPageSignedInGoesHome) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    EXPECT_TRUE(aliceLoaded()) << "the splash loaded the profile";
    ASSERT_NO_FATAL_FAILURE(startTour());
    ASSERT_NO_FATAL_FAILURE(goToPosition(4));
    EXPECT_FALSE(introVisitedStored());
    ASSERT_EQ(pager()->getCurrentPageIndex(), 4);
    ASSERT_TRUE(app->tap("content/nextButton"));
    EXPECT_EQ(find(), nullptr) << "no sign-up dialog";
    EXPECT_FALSE(intro->isLoadingUser()) << "the profile is in";
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr);
    EXPECT_TRUE(introVisitedStored());

    // The next launch (the third, without tags: tag creation) skips the intro.
    app->relaunch();
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr);
}

// Signed in or not, from the welcome box or the tour, the skip button only opens the sign-up
// dialog; closing it leaves the intro where it was.
TEST_F(IntroSceneTest, SkipOnlyOpensTheSignUpDialog) {
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        if (signedIn)
            ASSERT_NO_FATAL_FAILURE(startSignedIn());
        else
            ASSERT_NO_FATAL_FAILURE(start());
        for (bool onTheTour : {false, true}) {
            if (onTheTour) startTour();
            ASSERT_TRUE(app->tap("skipButton"));
            ASSERT_NE(find(), nullptr);
            app->advanceSeconds(2);
            EXPECT_NE(app->layer<IntroScene>(), nullptr);
            app->back();
            app->advance(2);
            EXPECT_EQ(find(), nullptr);
            app->advanceSeconds(2);
            EXPECT_NE(app->layer<IntroScene>(), nullptr);
            EXPECT_EQ(app->find("content/introBox1") == nullptr, onTheTour);
        }
        EXPECT_FALSE(introVisitedStored());
        app.reset();
    }
}

// A sign-in whose profile read fails leaves the intro on the screen without the flag; the person
// may go on, and the last page then loads the data before going home.
TEST_F(IntroSceneTest, ASignInWhoseProfileReadFailsKeepsTheIntro) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(app->waitForCatalogue());
    ASSERT_TRUE(app->tap("skipButton"));
    app->faults().failNext(Operation::DatabaseRead);
    ASSERT_NO_FATAL_FAILURE(signInThroughTheDialog());
    ASSERT_TRUE(app->advanceUntil([&] { return FirebaseAuth::getInstance()->isUserLoggedIn(); }));
    ASSERT_TRUE(app->advanceUntil([&] { return find() == nullptr && !intro->isLoadingUser(); }));
    app->advanceSeconds(2);
    EXPECT_EQ(app->layer<IntroScene>(), intro);
    EXPECT_FALSE(introVisitedStored());
    EXPECT_FALSE(aliceLoaded());

    // The skip button works again.
    ASSERT_TRUE(app->tap("skipButton"));
    ASSERT_NE(find(), nullptr);
    app->back();
    app->advance(2);

    // Signed in now: the last page loads the profile, then goes home.
    ASSERT_NO_FATAL_FAILURE(startTour());
    ASSERT_NO_FATAL_FAILURE(goToPosition(4));
    ASSERT_TRUE(app->tap("content/nextButton"));
    EXPECT_EQ(find(), nullptr);
    EXPECT_TRUE(intro->isLoadingUser());
    ASSERT_TRUE(app->tap("skipButton")) << "one load at a time: skip waits";
    EXPECT_EQ(find(), nullptr);
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr);
    EXPECT_TRUE(introVisitedStored());
    EXPECT_TRUE(aliceLoaded());
}

// The load after a sign-up answers once the intro has been replaced: nothing runs on the freed
// scene, the flag is not stored, and the person's data still loads.
TEST_F(IntroSceneTest, ASignUpThatEndsAfterTheIntroHasGone) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(app->waitForCatalogue());
    ASSERT_TRUE(app->tap("skipButton"));
    app->faults().holdNext(Operation::DatabaseRead);
    ASSERT_NO_FATAL_FAILURE(signInThroughTheDialog());
    ASSERT_TRUE(app->advanceUntil([&] { return app->faults().isHeld(Operation::DatabaseRead); }));
    ASSERT_TRUE(app->advanceUntil([&] { return find() == nullptr; }));
    ASSERT_TRUE(intro->isLoadingUser());

    engine::WeakRef<IntroScene> weak(intro);
    engine::RefPtr<engine::Scene> other(engine::Scene::create());
    app->director()->replaceScene(other.get());
    app->advance(2);
    ASSERT_TRUE(weak.expired());
    intro = nullptr;

    app->faults().release(Operation::DatabaseRead);
    ASSERT_TRUE(app->advanceUntil([&] { return aliceLoaded(); }));
    app->advanceSeconds(1);
    EXPECT_EQ(app->director()->getRunningScene(), other.get());
    EXPECT_FALSE(introVisitedStored());
}

// Every screen of the intro at the three frame shapes: the welcome box once the rocket has landed,
// and each tour page once its reveals are done. The gradient runs from the start colour at the
// bottom right to the end colour at the top left of the visible area.
TEST_F(IntroSceneTest, EveryScreenDrawn) {
    for (const FrameSize& frame : kFrames) {
        SCOPED_TRACE(frame.name);
        ASSERT_NO_FATAL_FAILURE(start({.frameSize = frame.size}));
        engine::Director* director = app->director();
        const engine::Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
        app->advanceSeconds(1.5);
        for (engine::Node* child : app->find("content/introBox1")->getChildren()) {
            SCOPED_TRACE(child->getName());
            EXPECT_TRUE(visible.containsPoint(child->getWorldBoundingBox().origin));
            const engine::Rect box = child->getWorldBoundingBox();
            EXPECT_TRUE(visible.containsPoint(engine::Vec2(box.getMaxX(), box.getMaxY())));
        }
        engine::Image welcome = app->frame(std::string("intro-welcome-") + frame.name);
        ASSERT_FALSE(welcome.empty());
        auto near = [](uint32_t rgba, int r, int g, int b) {
            return std::abs(int(rgba >> 24) - r) < 12 && std::abs(int(rgba >> 16 & 255) - g) < 12 &&
                   std::abs(int(rgba >> 8 & 255) - b) < 12;
        };
        const uint32_t bottomRight =
            app->pixel(welcome, engine::Vec2(visible.getMaxX() - 1, visible.getMinY() + 1));
        const uint32_t topLeft =
            app->pixel(welcome, engine::Vec2(visible.getMinX() + 1, visible.getMaxY() - 1));
        // The shades of the yellow and the pink that white text reads on.
        const engine::Color3B yellow =
            ColorsHelper::shadeAgainstWhite(engine::Color3B(254, 211, 24));
        const engine::Color3B pink = ColorsHelper::shadeAgainstWhite(engine::Color3B(255, 66, 126));
        EXPECT_TRUE(near(bottomRight, yellow.r, yellow.g, yellow.b)) << std::hex << bottomRight;
        EXPECT_TRUE(near(topLeft, pink.r, pink.g, pink.b)) << std::hex << topLeft;

        ASSERT_NO_FATAL_FAILURE(startTour());
        for (int position = 0; position <= 4; ++position) {
            if (position > 0) next();
            ASSERT_EQ(pager()->getCurrentPageIndex(), position);
            app->advanceSeconds(1.5);
            // Everything on the page has been revealed and lies inside the visible area, and
            // the bottom text clears the next button and the pictures.
            engine::Node* bottom = onPage(position, "bottom");
            ASSERT_NE(bottom, nullptr);
            const engine::Rect bottomBox = bottom->getWorldBoundingBox();
            const engine::Rect textBox(bottomBox.origin.x, bottomBox.origin.y, bottomBox.size.width,
                                       bottomBox.size.height - 3);
            EXPECT_GT(bottomBox.getMinY(), nextButton()->getWorldBoundingBox().getMaxY());
            for (engine::Node* child : pager()->getItem(position)->getChildren()) {
                SCOPED_TRACE(std::to_string(position) + " " + child->getName());
                EXPECT_EQ(child->getOpacity(), 255);
                const engine::Rect box = child->getWorldBoundingBox();
                if (box.size.width == 0) continue;  // a container
                EXPECT_GE(box.getMinX(), visible.getMinX() - 0.5f);
                EXPECT_LE(box.getMaxX(), visible.getMaxX() + 0.5f);
                EXPECT_LE(box.getMaxY(), visible.getMaxY() + 0.5f);
                // Pictures keep a transparent margin for their shadows: a touch of 3 points at
                // the text's top is no overlap.
                if (child != bottom)
                    EXPECT_FALSE(box.intersectsRect(textBox))
                        << box.getMinY() << " under " << bottomBox.getMaxY();
            }
            app->frame(std::string("intro-") + std::to_string(position) + "-" +
                       kPageNames[position] + "-" + frame.name);
        }
        app.reset();
    }
}

}  // namespace
}  // namespace quorb::testing
