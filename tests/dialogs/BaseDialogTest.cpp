// The dialog frame: its layout on phone and tablet at three frame sizes, the opening and closing
// animations, the outside-touch bands (also on frames wider than 3:2), the back key reaching only
// the topmost dialog, the leaving order, and a leaving scene that gets no closed callback.

#include "dialogs/helpers/DialogFixture.h"

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/RelativeBox.h"

#include <string>
#include <vector>

namespace quorb {
namespace {

using testing::DialogFixture;
using testing::kFrames;

// The frame with its members in reach and its leaving steps written to a log.
class ProbeDialog : public BaseDialog {
public:
    static ProbeDialog* create() { return initAndAutorelease(new ProbeDialog()); }

    using BaseDialog::backdrop;
    using BaseDialog::closeButton;
    using BaseDialog::content;
    using BaseDialog::header;
    using BaseDialog::panel;
    using BaseDialog::titleArea;
    using BaseDialog::titleIcon;
    using BaseDialog::titleLabel;
    using BaseDialog::visibleOrigin;
    using BaseDialog::visibleSize;

    std::vector<std::string>* log = nullptr;
    std::string title = "Settings";

protected:
    void onDialogStart() override {
        titleLabel->setString(title);
        // A child of the content that writes down when the layer's own leaving hook reaches it.
        content->addChild(LeaveProbe::create(this));
    }
    void onDialogExit() override {
        if (log) log->push_back("onDialogExit");
    }

private:
    class LeaveProbe : public engine::Node {
    public:
        static LeaveProbe* create(ProbeDialog* dialog) {
            auto* probe = initAndAutorelease(new LeaveProbe());
            probe->_dialog = dialog;
            return probe;
        }
        void onExitTransitionDidStart() override {
            if (_dialog->log) _dialog->log->push_back("layer hook");
            Node::onExitTransitionDidStart();
        }

    private:
        ProbeDialog* _dialog = nullptr;  // the probe's own ancestor
    };
};

class BaseDialogTest : public DialogFixture {
protected:
    // Opens a probe dialog whose closed callback writes to the log.
    ProbeDialog* openProbe(int type = E_DIALOG_SETTINGS) {
        ProbeDialog* dialog = ProbeDialog::create();
        EXPECT_NE(dialog, nullptr);
        dialog->log = &log;
        open(dialog, type);
        dialog->setClosedCallback([this] { log.push_back("closedCallback"); });
        return dialog;
    }

    bool onScreen(engine::Node* dialog) const { return dialog->getParent() == scene; }

    std::vector<std::string> log;
    const std::vector<std::string> leavingOrder{"onDialogExit", "closedCallback", "layer hook"};
};

TEST_F(BaseDialogTest, FrameLayoutOnPhonesAndTablets) {
    for (const auto& frame : kFrames) {
        for (bool tablet : {false, true}) {
            SCOPED_TRACE(std::string(frame.name) + (tablet ? " tablet" : " phone"));
            useTablet(tablet);
            useFrame(frame.size, Drawing::No);
            const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
            const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();

            ProbeDialog* dialog = ProbeDialog::create();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->visibleSize, visible);
            EXPECT_EQ(dialog->visibleOrigin, origin);
            EXPECT_EQ(dialog->getPosition(), origin);
            EXPECT_EQ(dialog->backdrop->getOpacity(), 0);
            EXPECT_EQ(dialog->backdrop->getColor(), engine::Color3B(0, 0, 0));
            EXPECT_FLOAT_EQ(dialog->panel->getScale(), 0);

            // The margin's width, but never wider than 460 for 320 points of visible height: a
            // short, wide frame does not stretch the panel.
            const float panelWidth =
                std::min(visible.width - (tablet ? 40 : 20), visible.height * 460 / 320);
            EXPECT_EQ(dialog->panel->getContentSize(), engine::Size(panelWidth, 230));
            EXPECT_EQ(dialog->panel->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
            EXPECT_EQ(dialog->panel->getPosition(),
                      engine::Vec2(visible.width * 0.5f, visible.height * 0.5f));
            EXPECT_EQ(dialog->panel->getBackGroundImagePath(), "res/dialogs/bg.png");
            EXPECT_TRUE(dialog->panel->isBackGroundImageScale9Enabled());
            EXPECT_EQ(dialog->header->getContentSize(), engine::Size(panelWidth, 35));
            EXPECT_EQ(dialog->titleArea->getContentSize(), engine::Size(panelWidth - 10, 20));
            EXPECT_EQ(dialog->content->getContentSize(), engine::Size(panelWidth, 195));
            EXPECT_EQ(dialog->titleLabel->getFontFile(), "fonts/AvenirNext-Regular.ttf");
            EXPECT_FLOAT_EQ(dialog->titleLabel->getFontSize(), 14);
            EXPECT_EQ(dialog->titleLabel->getTextColor(), engine::Color4B(255, 255, 255, 255));
            EXPECT_FALSE(dialog->closeButton->hasPressedTexture());

            // After the layout: header at the top of the panel, content under it, the close
            // button 7 points in from the header's top right corner, the title in the middle.
            dialog->panel->forceDoLayout();
            dialog->header->forceDoLayout();
            const engine::Rect headerBox = dialog->header->getBoundingBox();
            EXPECT_FLOAT_EQ(headerBox.getMaxY(), 230);
            EXPECT_FLOAT_EQ(headerBox.getMinX(), 0);
            const engine::Rect contentBox = dialog->content->getBoundingBox();
            EXPECT_FLOAT_EQ(contentBox.getMinY(), 0);
            EXPECT_FLOAT_EQ(contentBox.getMaxY(), 195);
            const engine::Rect closeBox = dialog->closeButton->getBoundingBox();
            EXPECT_GT(closeBox.size.width, 0);
            EXPECT_FLOAT_EQ(closeBox.getMaxX(), panelWidth - 7);
            EXPECT_FLOAT_EQ(closeBox.getMaxY(), 35 - 7);
            const engine::Rect titleBox = dialog->titleArea->getBoundingBox();
            EXPECT_FLOAT_EQ(titleBox.getMidX(), panelWidth * 0.5f);
            EXPECT_FLOAT_EQ(titleBox.getMidY(), 17.5f);

            // The icon's centre sits one icon width left of the centred text's start.
            const float textWidth = dialog->titleLabel->getContentSize().width;
            const float iconWidth = dialog->titleIcon->getContentSize().width;
            ASSERT_GT(textWidth, 0);
            ASSERT_GT(iconWidth, 0);
            EXPECT_EQ(dialog->titleLabel->getPosition(),
                      engine::Vec2((panelWidth - 10) * 0.5f, 10));
            EXPECT_FLOAT_EQ(dialog->titleIcon->getPositionX(),
                            (panelWidth - 10) * 0.5f - textWidth * 0.5f - iconWidth);
            EXPECT_FLOAT_EQ(dialog->titleIcon->getPositionY(), 10);
        }
    }
}

TEST_F(BaseDialogTest, HeaderPictureByDialogType) {
    const std::vector<std::string> pictures = {
        "res/dialogs/accountHeaderBg.png", "res/dialogs/saveHeaderBg.png",
        "res/dialogs/historyHeaderBg.png", "res/dialogs/settingsHeaderBg.png",
        "res/dialogs/statsHeaderBg.png",   "res/dialogs/signupHeaderBg.png",
        "res/dialogs/saveHeaderBg.png",    "res/dialogs/shareTagHeaderBg.png",
    };
    ProbeDialog* untyped = ProbeDialog::create();
    EXPECT_EQ(untyped->header->getBackGroundImagePath(), "");
    for (int type = 0; type < 8; ++type) {
        ProbeDialog* dialog = ProbeDialog::create();
        dialog->setDialogType(static_cast<E_DIALOG>(type));
        EXPECT_EQ(dialog->header->getBackGroundImagePath(), pictures[type]) << type;
        EXPECT_TRUE(dialog->header->isBackGroundImageScale9Enabled());
        // Values outside the table leave the header as it was.
        dialog->setDialogType(static_cast<E_DIALOG>(8));
        dialog->setDialogType(static_cast<E_DIALOG>(-1));
        EXPECT_EQ(dialog->header->getBackGroundImagePath(), pictures[type]) << type;
    }
}

TEST_F(BaseDialogTest, OpensAndClosesWithTheAnimations) {
    ProbeDialog* dialog = ProbeDialog::create();
    dialog->log = &log;
    scene->addChild(dialog, 1000);
    dialog->setClosedCallback([this] { log.push_back("closedCallback"); });
    dialog->runAnimations();
    driver->advance(6);  // 0.1 s
    EXPECT_NEAR(dialog->panel->getScale(), 1, 1e-4);
    EXPECT_NEAR(dialog->backdrop->getOpacity(), 200 / 3.0, 1.5);
    driver->advance(12);  // 0.3 s
    EXPECT_EQ(dialog->backdrop->getOpacity(), 200);

    engine::RefPtr<ProbeDialog> keep(dialog);
    dialog->panel->forceDoLayout();
    dialog->header->forceDoLayout();
    driver->tap(dialog->closeButton->convertToWorldSpaceAR(engine::Vec2()));
    EXPECT_TRUE(dialog->isClosing());
    // A second close while closing changes nothing.
    driver->tap(visiblePoint(0.5f, 0.05f));
    driver->advance(6);
    EXPECT_NEAR(dialog->panel->getScale(), 0, 1e-4);
    EXPECT_TRUE(onScreen(dialog));
    EXPECT_TRUE(log.empty());
    driver->advance(12);
    EXPECT_EQ(dialog->backdrop->getOpacity(), 0);
    driver->advance(1);
    EXPECT_FALSE(onScreen(dialog));
    EXPECT_EQ(log, leavingOrder);
    // Its listeners left with it: a touch or key now reaches nothing of it.
    driver->key(engine::KeyCode::Back);
    EXPECT_EQ(log, leavingOrder);
}

// The bands above and below the panel close the dialog; the panel's band (across the whole width)
// does not; y counts from the visible origin, so a frame wider than 3:2 behaves as a 3:2 one.
TEST_F(BaseDialogTest, TouchesOutsideThePanelClose) {
    struct Case {
        const char* frame;
        engine::Size size;
        int visibleHeight;
        int half;
    };
    const Case frames[] = {{"960x640", {960, 640}, 320, 45},
                           {"1920x1080", {1920, 1080}, 270, 20},
                           {"2340x1080", {2340, 1080}, 221, -4}};
    for (const Case& c : frames) {
        useFrame(c.size, Drawing::No);
        const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
        const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
        ASSERT_EQ(int(visible.height), c.visibleHeight) << c.frame;
        if (c.size.width > 1.5f * c.size.height) {
            EXPECT_GT(origin.y, 0) << c.frame;
        }
        struct Touch {
            const char* what;
            float x, y;  // y from the visible origin
            bool closes;
        };
        const float mid = visible.width * 0.5f;
        const float top = float(c.half) + 230;
        const std::vector<Touch> touches = {
            {"half - 1", mid, float(c.half - 1), c.half - 1 > 0},
            {"half + 1", mid, float(c.half + 1), false},
            {"y = 0", mid, 0, false},
            {"0.5 (integer part 0)", mid, 0.5f, false},
            {"on the panel", mid, visible.height * 0.5f, false},
            {"left margin", 3, visible.height * 0.5f, false},
            {"right margin", visible.width - 3, visible.height * 0.5f, false},
            {"top of the panel + 1", mid, top + 1, top + 1 < visible.height},
            {"top of the panel", mid, top, false},
        };
        for (const Touch& t : touches) {
            SCOPED_TRACE(std::string(c.frame) + ": " + t.what);
            ProbeDialog* dialog = openProbe();
            engine::RefPtr<ProbeDialog> keep(dialog);
            driver->tap(engine::Vec2(origin.x + t.x, origin.y + t.y));
            EXPECT_EQ(dialog->isClosing(), t.closes);
            driver->advanceSeconds(0.35);
            EXPECT_EQ(onScreen(dialog), !t.closes);
            if (onScreen(dialog)) dialog->removeFromParent();
            driver->advance(1);
        }
    }
}

TEST_F(BaseDialogTest, TouchesStopAtTheDialog) {
    int sceneTouches = 0;
    engine::TouchListener* under = engine::TouchListener::create();
    under->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++sceneTouches;
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addListener(under, scene);
    ProbeDialog* dialog = openProbe();
    for (float fy : {0.02f, 0.5f, 0.98f}) driver->tap(visiblePoint(0.5f, fy));
    EXPECT_EQ(sceneTouches, 0);
    dialog->removeFromParent();
    driver->tap(visiblePoint(0.5f, 0.5f));
    EXPECT_EQ(sceneTouches, 1);
}

TEST_F(BaseDialogTest, BackKeyClosesOnlyTheTopmostDialogAtOnce) {
    std::vector<std::string> sceneKeys;
    engine::KeyListener* under = engine::KeyListener::create();
    under->onKeyPressed = [&](engine::KeyCode, engine::Event*) { sceneKeys.push_back("pressed"); };
    under->onKeyReleased = [&](engine::KeyCode, engine::Event*) {
        sceneKeys.push_back("released");
    };
    engine::Director::getInstance()->getEventDispatcher()->addListener(under, scene);

    ProbeDialog* lower = openProbe();
    engine::RefPtr<ProbeDialog> keepLower(lower);
    std::vector<std::string> upperLog;
    ProbeDialog* upper = ProbeDialog::create();
    engine::RefPtr<ProbeDialog> keepUpper(upper);
    upper->log = &upperLog;
    open(upper, E_DIALOG_STATS);
    upper->setClosedCallback([&] { upperLog.push_back("closedCallback"); });

    // Other keys pass by.
    driver->key(engine::KeyCode::Enter);
    EXPECT_EQ(sceneKeys, (std::vector<std::string>{"pressed", "released"}));
    sceneKeys.clear();

    // The back key: the upper dialog goes at once, without animation; nothing else hears it.
    driver->key(engine::KeyCode::Back);
    EXPECT_FALSE(onScreen(upper));
    EXPECT_FALSE(upper->isClosing());
    EXPECT_EQ(upperLog, leavingOrder);
    EXPECT_TRUE(onScreen(lower));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sceneKeys.empty());

    driver->key(engine::KeyCode::Back);
    EXPECT_FALSE(onScreen(lower));
    EXPECT_EQ(log, leavingOrder);
    EXPECT_TRUE(sceneKeys.empty());

    // With no dialog open the scene hears the key.
    driver->key(engine::KeyCode::Back);
    EXPECT_EQ(sceneKeys, (std::vector<std::string>{"pressed", "released"}));
    EXPECT_EQ(upperLog, leavingOrder);
    EXPECT_EQ(log, leavingOrder);
}

TEST_F(BaseDialogTest, WithoutAClosedCallbackTheDialogClosesSilently) {
    ProbeDialog* dialog = ProbeDialog::create();
    dialog->log = &log;
    open(dialog);
    driver->key(engine::KeyCode::Back);
    EXPECT_EQ(log, (std::vector<std::string>{"onDialogExit", "layer hook"}));
}

// A scene that is replaced takes its dialogs along: they still run onDialogExit, but the closed
// callbacks, which belong to the leaving scene and may navigate, are not run.
TEST_F(BaseDialogTest, ALeavingSceneRunsNoClosedCallback) {
    ProbeDialog* dialog = openProbe();
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    driver->advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"onDialogExit", "layer hook"}));

    // A dialog that removes itself once a replacement has been asked for behaves the same.
    log.clear();
    scene = driver->scene();
    dialog = openProbe();
    engine::RefPtr<ProbeDialog> keep(dialog);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    dialog->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"onDialogExit", "layer hook"}));
    driver->advance(1);
    EXPECT_EQ(log.size(), 2u);
}

// An empty frame of each header kind, at each frame size, over a white scene.
TEST_F(BaseDialogTest, EmptyFramesDrawn) {
    const char* names[] = {"account", "faved",  "history",  "settings",
                           "stats",   "signup", "save-alt", "share-tag"};
    for (const auto& frame : kFrames) {
        useFrame(frame.size);
        engine::LayerColor* white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255));
        white->setPosition(engine::Director::getInstance()->getVisibleOrigin());
        scene->addChild(white);
        for (int type = 0; type < 8; ++type) {
            SCOPED_TRACE(std::string(frame.name) + " " + names[type]);
            ProbeDialog* dialog = ProbeDialog::create();
            open(dialog, type);
            engine::Image image =
                screen(std::string("dialog-frame-") + names[type] + "-" + frame.name);
            ASSERT_FALSE(image.empty());
            EXPECT_EQ(image.width(), int(frame.size.width));
            // The white scene dimmed by the backdrop at 200 in both bands...
            for (float fy : {0.03f, 0.97f}) {
                const engine::Vec2 at = visiblePoint(0.5f, fy);
                EXPECT_TRUE(near(pixel(image, at.x, at.y), {55, 55, 55}, 6))
                    << std::hex << pixel(image, at.x, at.y);
            }
            // ...and the panel's light body in the middle of its content area.
            const engine::Vec2 body = visiblePoint(0.5f, 0.3f);
            EXPECT_GT(int(pixel(image, body.x, body.y) >> 24), 200);
            dialog->removeFromParent();
        }
        white->removeFromParent();
    }
}

}  // namespace
}  // namespace quorb
