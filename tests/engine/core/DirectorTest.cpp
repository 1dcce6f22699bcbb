/*
 * Checks the Director's scene changes, its stopped loop, the mapping from frame pixels to design
 * points, and text input focus. Scene changes are requested at once but carried out by the next
 * frame, so the tests compare state before and after a driver step. Scenes and receivers record
 * the callbacks they get, and the expected logs fix both which calls happen and their order.
 */
#include "engine/core/Director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/TextInput.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

namespace {

// Writes its life cycle to a log owned by the test, which must outlive the scene because the
// destructor writes too. Entering is logged after the base class has entered, leaving and cleanup
// before the base class does its part.
class LoggingScene : public Scene {
public:
    static LoggingScene* create(const std::string& name, std::vector<std::string>* log) {
        auto* s = initAndAutorelease(new LoggingScene());
        s->setName(name);
        // Set only after init, so nothing that runs during init may write to the log.
        s->_log = log;
        return s;
    }
    ~LoggingScene() override { _log->push_back("~" + getName()); }
    void onEnter() override {
        Scene::onEnter();
        _log->push_back("enter " + getName());
    }
    void onExit() override {
        _log->push_back("exit " + getName());
        Scene::onExit();
    }
    void cleanup() override {
        _log->push_back("cleanup " + getName());
        Scene::cleanup();
    }

private:
    std::vector<std::string>* _log = nullptr;
};

}  // namespace

TEST(Director, ReplacementTakesEffectAtTheNextFrame) {
    std::vector<std::string> log;  // outlives the driver, which still logs on reset
    TestDriver driver;
    driver.runScene(LoggingScene::create("first", &log));
    int updates = 0;
    // An interval of 0 means one call per frame. The counter is captured by reference to show
    // later that the old scene is no longer updated.
    driver.scene()->schedule([&](float) { ++updates; }, 0.0f, "count");
    driver.advance(1);
    EXPECT_EQ(updates, 1);

    log.clear();
    driver.director()->replaceScene(LoggingScene::create("second", &log));
    // The request alone changes nothing: the old scene stays current and no callback has run yet.
    EXPECT_EQ(driver.scene()->getName(), "first");
    EXPECT_TRUE(log.empty());
    driver.advance(1);
    // The old scene is left, cleaned up and freed before the new one enters, so the two are never
    // active together.
    EXPECT_EQ(log,
              (std::vector<std::string>{"exit first", "cleanup first", "~first", "enter second"}));
    EXPECT_EQ(driver.scene()->getName(), "second");
    EXPECT_EQ(updates, 1);  // the old scene got no update in the frame it left

    // Two replacements in one frame: only the last one enters; the other is never shown.
    log.clear();
    driver.director()->replaceScene(LoggingScene::create("skipped", &log));
    driver.director()->replaceScene(LoggingScene::create("third", &log));
    driver.advance(1);
    // The skipped scene logs no enter, exit or cleanup, only its destruction, and that comes after
    // the third scene has entered.
    EXPECT_EQ(log, (std::vector<std::string>{"exit second", "cleanup second", "~second",
                                             "enter third", "~skipped"}));
}

TEST(Director, StoppedLoopRunsNoUpdatesButDrainsTheQueue) {
    TestDriver driver;
    driver.runScene(Scene::create());
    int updates = 0, queued = 0;
    driver.scene()->schedule([&](float) { ++updates; }, 0.0f, "count");
    driver.director()->stopAnimation();
    driver.director()->getScheduler()->runOnMainThread([&] { ++queued; });
    driver.advance(5);
    // The five steps count as no frames, yet the queued call runs, and runs just once.
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(driver.director()->getTotalFrames(), 1u);  // the frame that ran the scene
    driver.director()->startAnimation();
    driver.advance(2);
    // Only the two new frames count; updates missed while stopped are not made up.
    EXPECT_EQ(updates, 2);
}

TEST(Director, NoBorderScaleAndVisibleRectangle) {
    struct Case {
        Size frame;
        float scale;
        Rect visible;
    };
    // The scale is the larger of the width and height ratios, so the design covers the frame and
    // the overflow is cropped equally on both sides. For 2340x1080 that is max(4.875, 3.375) =
    // 4.875; the visible height is 1080 / 4.875 = 221.54 and the origin y is (320 - 221.54) / 2 =
    // 49.23.
    const Case cases[] = {
        {Size(480, 320), 1.0f, Rect(0, 0, 480, 320)},
        {Size(1024, 768), 2.4f, Rect(26.6667f, 0, 426.6667f, 320)},
        {Size(1920, 1080), 4.0f, Rect(0, 25, 480, 270)},
        {Size(2340, 1080), 4.875f, Rect(0, 49.2308f, 480, 221.5385f)},
    };
    for (const Case& c : cases) {
        TestDriver driver(c.frame, Size(480, 320));
        Director* d = driver.director();
        EXPECT_NEAR(d->getResolutionScale(), c.scale, 1e-4) << c.frame.width;
        EXPECT_NEAR(d->getVisibleOrigin().x, c.visible.origin.x, 1e-3) << c.frame.width;
        EXPECT_NEAR(d->getVisibleOrigin().y, c.visible.origin.y, 1e-3) << c.frame.width;
        EXPECT_NEAR(d->getVisibleSize().width, c.visible.size.width, 1e-3) << c.frame.width;
        EXPECT_NEAR(d->getVisibleSize().height, c.visible.size.height, 1e-3) << c.frame.width;

        // The frame's corners map to the visible rectangle's corners.
        Vec2 topLeft = d->convertFrameToDesign(Vec2(0, 0));
        Vec2 bottomRight = d->convertFrameToDesign(Vec2(c.frame.width, c.frame.height));
        EXPECT_NEAR(topLeft.x, c.visible.getMinX(), 1e-3);
        // Frame y grows downwards and design y upwards, so the frame's top edge maps to the
        // largest y.
        EXPECT_NEAR(topLeft.y, c.visible.getMaxY(), 1e-3);
        EXPECT_NEAR(bottomRight.x, c.visible.getMaxX(), 1e-3);
        EXPECT_NEAR(bottomRight.y, c.visible.getMinY(), 1e-3);

        // The top edge, and a touch at it, relative to the visible area.
        EXPECT_NEAR(d->getVisibleTop(), c.visible.getMaxY(), 1e-3);
        const Vec2 atTop = d->convertToVisible(topLeft);
        EXPECT_NEAR(atTop.x, 0, 1e-3);
        EXPECT_NEAR(atTop.y, c.visible.size.height, 1e-3);
    }
}

namespace {
class Field : public TextInputReceiver {
public:
    std::string text;
    int detached = 0;
    void insertText(const std::string& t) override { text += t; }
    void deleteBackward() override {
        // pop_back() on an empty string is undefined, so a backspace with no text left must do
        // nothing.
        if (!text.empty()) text.pop_back();
    }
    void didDetachTextInput() override { ++detached; }
};
}  // namespace

TEST(Director, SoftKeyboardAndTextInput) {
    TestDriver driver;
    Director* d = driver.director();
    std::vector<bool> states;
    int id = d->addSoftKeyboardListener([&](bool visible) { states.push_back(visible); });

    driver.typeText("lost");  // nobody attached
    Field a, b;
    d->attachTextInput(&a);
    EXPECT_TRUE(d->isSoftKeyboardVisible());
    driver.typeText("tag");
    driver.backspace();
    // Both ways of sending a backspace reach deleteBackward(): "tag" becomes "ta", then "t", and
    // the next insert makes "tx".
    driver.key(KeyCode::Backspace);
    driver.typeText("x");
    EXPECT_EQ(a.text, "tx");

    d->attachTextInput(&b);  // takes over, keyboard stays up
    EXPECT_EQ(a.detached, 1);
    driver.typeText("y");
    EXPECT_EQ(b.text, "y");
    d->detachTextInput(&a);  // not attached: nothing happens
    EXPECT_TRUE(d->isSoftKeyboardVisible());
    d->detachTextInput(&b);
    EXPECT_FALSE(d->isSoftKeyboardVisible());
    // The handover from a to b reports nothing; listeners hear only real changes, up at the first
    // attach and down at the last detach.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));

    d->removeSoftKeyboardListener(id);
    {
        Field gone;
        d->attachTextInput(&gone);
    }
    EXPECT_EQ(d->getTextInput(), nullptr);  // a destroyed receiver detaches itself
    // Still two entries: the removed listener heard nothing of the keyboard for the last field.
    EXPECT_EQ(states.size(), 2u);
}
