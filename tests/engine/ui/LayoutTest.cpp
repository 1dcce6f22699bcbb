#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/HBox.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/RelativeBox.h"
#include "engine/ui/VBox.h"

using namespace engine;
using namespace engine::ui;

namespace {

Widget* sized(Size s, Vec2 anchor) {
    Widget* w = Widget::create();
    w->setContentSize(s);
    w->setAnchorPoint(anchor);
    return w;
}

}  // namespace

TEST(Layout, VerticalBoxStacksDownwardsWithBottomMargins) {
    // A box without size stacks from its own origin downwards (the drawer's menu).
    VBox* box = VBox::create();
    std::vector<Widget*> buttons;
    for (int i = 0; i < 3; ++i) {
        Widget* b = sized(Size(138.5f, 25), Vec2(0, 0));
        auto* p = LinearLayoutParameter::create();
        p->setMargin(Margin(0, 0, 0, 5));
        b->setLayoutParameter(p);
        box->addChild(b);
        buttons.push_back(b);
    }
    box->forceDoLayout();
    EXPECT_EQ(buttons[0]->getPosition(), Vec2(0, -25));
    EXPECT_EQ(buttons[1]->getPosition(), Vec2(0, -55));
    EXPECT_EQ(buttons[2]->getPosition(), Vec2(0, -85));

    // In a sized box, anchors, gravity and side margins count.
    Layout* column = Layout::create();
    column->setLayoutType(Layout::Type::Vertical);
    column->setContentSize(Size(100, 200));
    Widget* a = sized(Size(20, 10), Vec2(0.5f, 0.5f));
    Widget* b = sized(Size(20, 10), Vec2(0.5f, 0.5f));
    auto* pa = LinearLayoutParameter::create();
    pa->setMargin(Margin(3, 4, 0, 6));
    a->setLayoutParameter(pa);
    auto* pb = LinearLayoutParameter::create();
    pb->setGravity(LinearLayoutParameter::Gravity::Right);
    pb->setMargin(Margin(0, 2, 7, 0));
    b->setLayoutParameter(pb);
    column->addChild(a);
    column->addChild(b);
    column->forceDoLayout();
    EXPECT_EQ(a->getPosition(), Vec2(13, 191));  // top 200 - 4, centre 5 lower
    EXPECT_EQ(b->getPosition(), Vec2(83, 173));  // below a (180) - 6 - 2 - 5
}

TEST(Layout, HorizontalBoxStacksRightwards) {
    HBox* row = HBox::create(Size(200, 50));
    Widget* a = sized(Size(30, 10), Vec2(0, 0));
    Widget* b = sized(Size(30, 10), Vec2(0.5f, 0.5f));
    auto* pb = LinearLayoutParameter::create();
    pb->setGravity(LinearLayoutParameter::Gravity::CenterVertical);
    pb->setMargin(Margin(5, 0, 0, 0));
    b->setLayoutParameter(pb);
    row->addChild(a);
    row->addChild(b);
    row->forceDoLayout();
    EXPECT_EQ(a->getPosition(), Vec2(0, 40));
    EXPECT_EQ(b->getPosition(), Vec2(50, 25));
}

TEST(Layout, RelativePlacementFollowsParametersAndSizes) {
    using Align = RelativeLayoutParameter::Align;
    // The dialog frame: a panel, its header at the top centre, the close button at the header's
    // top right with margins 7 and 7, the content at the bottom centre.
    uitest::UiFixture f;
    RelativeBox* panel = RelativeBox::create(Size(460, 230));
    panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    Layout* header = Layout::create();
    header->setLayoutType(Layout::Type::Relative);
    header->setContentSize(Size(460, 35));
    header->setLayoutParameter(RelativeLayoutParameter::create(Align::ParentTopCenterHorizontal));
    Button* close = Button::create();
    close->setContentSize(Size(16, 16));
    close->setLayoutParameter(
        RelativeLayoutParameter::create(Align::ParentTopRight, Margin(0, 7, 7, 0)));
    header->addChild(close);
    Layout* content = Layout::create();
    content->setContentSize(Size(460, 195));
    content->setLayoutParameter(
        RelativeLayoutParameter::create(Align::ParentBottomCenterHorizontal));
    Layout* centred = Layout::create();
    centred->setContentSize(Size(450, 20));
    centred->setLayoutParameter(RelativeLayoutParameter::create(Align::CenterInParent));
    header->addChild(centred);
    panel->addChild(header);
    panel->addChild(content);

    f.scene->addChild(panel);
    f.driver.advance();  // the layouts run before the frame is drawn
    EXPECT_EQ(header->getPosition(), Vec2(0, 195));
    EXPECT_EQ(content->getPosition(), Vec2(0, 0));
    EXPECT_EQ(close->getPosition(), Vec2(460 - 7 - 8, 35 - 7 - 8));
    EXPECT_EQ(centred->getPosition(), Vec2(5, 7.5f));

    // A new parameter moves the button at the next pass (margins top 10, right 12).
    close->setLayoutParameter(
        RelativeLayoutParameter::create(Align::ParentTopRight, Margin(0, 10, 12, 0)));
    f.driver.advance();
    EXPECT_EQ(close->getPosition(), Vec2(460 - 12 - 8, 35 - 10 - 8));

    // A taller header stays at the panel's top and its children follow its new size.
    header->setContentSize(Size(460, 45));
    f.driver.advance();
    EXPECT_EQ(header->getPosition(), Vec2(0, 185));
    EXPECT_EQ(close->getPosition(), Vec2(460 - 12 - 8, 45 - 10 - 8));

    // A smaller panel keeps the header on top and the content at the bottom.
    panel->setContentSize(Size(460, 160));
    f.driver.advance();
    EXPECT_EQ(header->getPosition(), Vec2(0, 115));
    EXPECT_EQ(content->getPosition(), Vec2(0, 0));

    // Widgets without a parameter stay where they are put.
    Widget* free = sized(Size(10, 10), Vec2(0.5f, 0.5f));
    free->setPosition(Vec2(33, 44));
    panel->addChild(free);
    f.driver.advance();
    EXPECT_EQ(free->getPosition(), Vec2(33, 44));
}

TEST(Layout, RemovingChildrenKeepsTheWidgetsOwnParts) {
    uitest::registerPicture("test/layout-bg.png", 8, 8);
    Layout* l = Layout::create();
    l->setContentSize(Size(50, 40));
    l->setBackGroundImage("test/layout-bg.png");
    l->setBackGroundImageScale9Enabled(true);
    l->setBackGroundColorType(Layout::BackGroundColorType::Solid);
    l->setBackGroundColor(Color3B(0, 0, 0));
    l->setBackGroundColorOpacity(200);
    l->addChild(Widget::create());
    l->removeAllChildren();
    ASSERT_NE(l->getBackGroundImageRenderer(), nullptr);
    EXPECT_EQ(l->getBackGroundImageRenderer()->getContentSize(), Size(50, 40));
    EXPECT_EQ(l->getChildrenCount(), 2u);  // the picture and the colour

    // A button keeps its pictures and title; what the owner put on it goes.
    Button* b = Button::create("test/layout-bg.png");
    EXPECT_EQ(b->getNormalTextureSize(), Size(8, 8));
    b->setTitleText("OK");
    b->addChild(Widget::create());
    Node* title = b->getTitleRenderer();
    title->removeFromParent();
    b->removeAllChildren();
    EXPECT_EQ(b->getTitleRenderer(), title);
    EXPECT_EQ(title->getParent(), b);
    EXPECT_EQ(b->getChildrenCount(), 4u);  // three pictures and the title
    b->setHighlighted(true);               // still has its parts to show
    EXPECT_TRUE(b->getRendererNormal()->isVisible());
}
