// A window resized while a tag is shown and a dialog is open, as the window system reports it
// (the window's size events from SDL's queue): the frame, the visible area and the content scale
// follow, the screen and its dialog are laid out again for the new area, and nothing the person
// did is lost.

#include "support/AppHarness.h"

#include "dialogs/SettingsDialog.h"
#include "engine/platform/SdlView.h"
#include "engine/render/Sprite.h"
#include "model/DataManager.h"
#include "scenes/HomeScene.h"
#include "widgets/SearchBox.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace quorb::testing {
namespace {

// The node's box in design points.
engine::Rect worldBox(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                        std::abs(b.y - a.y));
}

bool inside(const engine::Rect& box, const engine::Rect& area) {
    const float e = 0.5f;
    return box.getMinX() >= area.getMinX() - e && box.getMaxX() <= area.getMaxX() + e &&
           box.getMinY() >= area.getMinY() - e && box.getMaxY() <= area.getMaxY() + e;
}

TEST(WindowResize, ATagAndADialogKeptThroughAResizeAndBack) {
    AppHarness app({.frameSize = {960, 640}, .launch = false});
    app.launch();
    DataManager::getInstance()->setIntroVisited(true);
    // The third launch: no sign-up dialog of its own, so the one open is the test's.
    app.relaunch();
    app.relaunch();
    HomeScene* home = app.waitForLayer<HomeScene>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(app.waitForCatalogue());
    home->performTagSearchForCallback("lunabakery");
    ASSERT_TRUE(app.advanceUntil([&] { return home->tagShown; }));
    home->drawerButtonsCallback(E_DRAWER_BUTTON_SETTINGS);
    app.advanceSeconds(0.5);
    SettingsDialog* dialog = nullptr;
    for (engine::Node* child : home->getChildren())
        if (auto* d = dynamic_cast<SettingsDialog*>(child)) dialog = d;
    ASSERT_NE(dialog, nullptr);

    auto* view = dynamic_cast<engine::SdlView*>(app.director()->getView());
    ASSERT_NE(view, nullptr);
    engine::Director* director = app.director();
    const std::string typed = home->getSearchBox()->getInputText();
    ASSERT_FALSE(typed.empty());
    struct Layout {
        engine::Rect searchLogo, panel;
    };
    auto layout = [&] {
        return Layout{worldBox(home->getSearchBox()->getQuorbLogo()),
                      worldBox(dialog->getChildByName("panel"))};
    };
    const Layout before = layout();

    struct Step {
        int width, height;
    } steps[] = {{2340, 1080}, {960, 640}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.width) + "x" + std::to_string(step.height));
        // As the window system resizes it: SDL queues the window's size events.
        SDL_SetWindowSize(view->getWindow(), step.width, step.height);
        app.advance();
        app.advanceSeconds(0.3);

        EXPECT_EQ(director->getFrameSize().width, step.width);
        EXPECT_EQ(director->getFrameSize().height, step.height);
        EXPECT_FLOAT_EQ(director->getVisibleSize().height, 480.0f * step.height / step.width);
        EXPECT_FLOAT_EQ(director->getContentScaleFactor(),
                        AppShell::contentScaleFor(float(step.height)));

        // The same screen and dialog, with what the person did.
        EXPECT_EQ(app.layer<HomeScene>(), home);
        EXPECT_TRUE(home->tagShown);
        EXPECT_EQ(home->getSearchBox()->getInputText(), typed);
        EXPECT_EQ(dialog->getParent(), home);
        EXPECT_TRUE(home->dialogOpen);

        // Laid out for the new area.
        const Layout now = layout();
        const engine::Rect visible = director->getVisibleRect();
        EXPECT_TRUE(inside(now.searchLogo, visible));
        EXPECT_TRUE(inside(now.panel, visible));
        if (step.width == 2340) {
            EXPECT_GT(std::abs(now.searchLogo.getMaxY() - before.searchLogo.getMaxY()), 1.0f)
                << "the search logo moved with the top of the visible area";
        } else {
            // Back at the first size, all is where it was.
            for (auto [was, is] : {std::pair{before.searchLogo, now.searchLogo},
                                   std::pair{before.panel, now.panel}}) {
                EXPECT_NEAR(is.getMinX(), was.getMinX(), 0.01f);
                EXPECT_NEAR(is.getMinY(), was.getMinY(), 0.01f);
                EXPECT_NEAR(is.size.width, was.size.width, 0.01f);
                EXPECT_NEAR(is.size.height, was.size.height, 0.01f);
            }
        }
    }
}

}  // namespace
}  // namespace quorb::testing
