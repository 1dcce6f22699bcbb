// Every widget drawn headless, and the pixels that show the widgets draw what they should.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/render/helpers/RenderFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

using namespace engine;
using namespace engine::ui;

namespace {

const std::string kFont = "fonts/AvenirNext-Regular.ttf";

// The app's pictures at the medium resource size, on a 960 x 640 frame of the 480 x 320 design.
class WidgetPictures : public enginetest::RenderFixture {
protected:
    // Two frame pixels to a design point in both directions; the fixture's at() does this
    // conversion, so the tests below give positions in design points.
    WidgetPictures() : RenderFixture(Size(960, 640), Size(480, 320)) {}
    // The resource folder is chosen before the base class builds the driver, view and scene, so
    // whatever is loaded from then on comes from the medium pictures.
    void SetUp() override {
        savedFolder_ = Resources::instance().resourceFolder();
        Resources::instance().setResourceFolder("medium");
        RenderFixture::SetUp();
        // About 2.13 picture pixels make one design point: a picture 64 pixels wide is 30 points
        // wide.
        Director::getInstance()->setContentScaleFactor(1024.0f / 480.0f);
    }
    // The driver goes first, while the medium folder is still set; only then is the earlier folder
    // put back for other tests.
    void TearDown() override {
        RenderFixture::TearDown();
        Resources::instance().setResourceFolder(savedFolder_);
    }

    // Makes a stretched button fitted to its title and adds it to the scene. The title is measured
    // through its renderer, so text, font and size must be set before the content size is worked
    // out. A title measuring 40 x 12 points gives a button of 65 x 20.
    Button* titled(const std::string& picture, const std::string& title, Vec2 at) {
        Button* b = Button::create(picture);
        b->setScale9Enabled(true);
        b->setCapInsets(Rect(15, 10, 50, 50));
        b->setTitleText(title);
        b->setTitleFontName(kFont);
        b->setTitleFontSize(10);
        b->setTitleColor(Color3B::white());
        Size t = b->getTitleRenderer()->getContentSize();
        b->setContentSize(Size(t.width + 25, t.height + 8));
        b->setPosition(at);
        scene_->addChild(b);
        return b;
    }

    // Adds a small label to the given parent; the position is in that parent's coordinates, so it
    // serves both the scene and a single page. The order of 50 draws it above siblings added with
    // a lower one.
    Text* caption(Node* parent, const std::string& text, Vec2 at, float size = 7) {
        Text* t = Text::create(text, kFont, size);
        t->setTextColor(Color4B(255, 255, 255, 230));
        t->setPosition(at);
        parent->addChild(t, 50);
        return t;
    }

    std::string savedFolder_;
};

}  // namespace

// Builds one scene with the widgets side by side, draws it and saves the picture for a person to
// look at. The automatic checks at the end cover only a few points, so a widget can look wrong in
// the saved picture while the test still passes. Positions are set by hand, so a new widget needs
// a free spot in the 480 x 320 design.
TEST_F(WidgetPictures, Gallery) {
    // One picture stands for the whole set: if it cannot be found, the test stops here with a
    // clear message before building widgets on missing pictures.
    ASSERT_TRUE(Resources::instance().exists("res/saveBg.png"))
        << "the pictures are built with the project";

    // Backdrop: a layout with a gradient.
    Layout* back = Layout::create();
    back->setContentSize(Size(480, 320));
    back->setBackGroundColorType(Layout::BackGroundColorType::Gradient);
    back->setBackGroundColor(Color3B(48, 35, 174), Color3B(200, 109, 215));
    back->setBackGroundColorVector(Vec2(0.5f, -0.9f));
    // The negative order keeps the backdrop behind the widgets, which are added to the scene
    // without an order of their own.
    scene_->addChild(back, -10);

    // Buttons: nine-slice with titles, tinted, pressed (held), disabled, title only.
    caption(scene_, "Button", Vec2(40, 305));
    titled("res/saveBg.png", "SAVE", Vec2(40, 285));
    titled("res/shareBg.png", "SHARE", Vec2(100, 285));
    // Kept in a variable because the touch further down needs its position and the last checks its
    // state.
    Button* held = titled("res/deleteBg.png", "PRESSED", Vec2(170, 285));
    Button* off = titled("res/saveBg.png", "OFF", Vec2(235, 285));
    off->setEnabled(false);
    off->setOpacity(120);
    Button* bubble = Button::create("res/bubblebg.png", "res/bubblebg.png");
    bubble->setPressedActionEnabled(false);
    bubble->setColor(Color3B(55, 205, 231));
    bubble->setTitleText("7");
    bubble->setTitleFontName(kFont);
    bubble->setTitleFontSize(11);
    bubble->setPosition(Vec2(285, 285));
    scene_->addChild(bubble);
    Button* plain = Button::create();
    plain->setTitleText("title only");
    plain->setTitleFontName(kFont);
    plain->setTitleFontSize(8);
    // Anchored at its left edge, the title starts at x = 310 whatever width the font gives it.
    plain->setAnchorPoint(Vec2(0, 0.5f));
    plain->setPosition(Vec2(310, 285));
    scene_->addChild(plain);

    // ImageView and Text.
    caption(scene_, "ImageView / Text", Vec2(420, 305));
    ImageView* logo = ImageView::create("res/icons/quorb.png");
    logo->setScale(0.5f);
    logo->setPosition(Vec2(385, 275));
    scene_->addChild(logo);
    Text* wrapped = Text::create("A text area wraps its words inside its box.", kFont, 7);
    wrapped->setTextAreaSize(Size(60, 30));
    wrapped->setTextHorizontalAlignment(TextHAlignment::Center);
    wrapped->setPosition(Vec2(450, 275));
    scene_->addChild(wrapped);

    // A vertical box of three menu rows with bottom margins of 5.
    caption(scene_, "Layout: vertical box", Vec2(55, 250));
    Layout* menu = Layout::create();
    menu->setLayoutType(Layout::Type::Vertical);
    // The height fits the rows exactly: three times 25 plus a margin of 5 makes 90. With their
    // anchors at the bottom left, the rows land at y = 65, 35 and 5. A taller row or a fourth one
    // would run out below the box.
    menu->setContentSize(Size(100, 90));
    menu->setPosition(Vec2(5, 150));
    menu->setBackGroundColorType(Layout::BackGroundColorType::Solid);
    menu->setBackGroundColor(Color3B(0, 0, 0));
    menu->setBackGroundColorOpacity(60);
    for (const char* t : {"Account", "Discover", "Settings"}) {
        Button* row = Button::create("res/empty.png");
        row->setScale9Enabled(true);
        row->setCapInsets(Rect(1, 1, 1, 1));
        row->setAnchorPoint(Vec2(0, 0));
        row->setContentSize(Size(90, 25));
        row->setTitleText(t);
        row->setTitleFontName(kFont);
        row->setTitleFontSize(10);
        auto* p = LinearLayoutParameter::create();
        // The order is left, top, right, bottom: 5 points in from the left edge and 5 below each
        // row.
        p->setMargin(Margin(5, 0, 0, 5));
        row->setLayoutParameter(p);
        menu->addChild(row);
    }
    scene_->addChild(menu);

    // A relative layout: the dialog frame with its header and close button (margins 7 and 7).
    caption(scene_, "Layout: relative", Vec2(175, 250));
    Layout* panel = Layout::create();
    panel->setLayoutType(Layout::Type::Relative);
    panel->setContentSize(Size(130, 90));
    panel->setPosition(Vec2(110, 150));
    panel->setBackGroundImage("res/dialogs/bg.png");
    panel->setBackGroundImageScale9Enabled(true);
    Layout* header = Layout::create();
    header->setLayoutType(Layout::Type::Relative);
    header->setContentSize(Size(130, 35));
    header->setBackGroundImage("res/dialogs/settingsHeaderBg.png");
    header->setBackGroundImageScale9Enabled(true);
    // As wide as the panel and 35 high, the header ends up at y = 55 in the 90 point panel. It is
    // a relative layout itself, so it places the close button and the title within its own bounds,
    // not the panel's.
    header->setLayoutParameter(
        RelativeLayoutParameter::create(RelativeLayoutParameter::Align::ParentTopCenterHorizontal));
    Button* close = Button::create("res/dialogs/close.png");
    // Top 7 and right 7: the button's right edge lies at x = 123 and its top edge at y = 28 of the
    // 130 x 35 header.
    close->setLayoutParameter(RelativeLayoutParameter::create(
        RelativeLayoutParameter::Align::ParentTopRight, Margin(0, 7, 7, 0)));
    header->addChild(close);
    Text* title = Text::create("Dialog", kFont, 12);
    title->setLayoutParameter(
        RelativeLayoutParameter::create(RelativeLayoutParameter::Align::CenterInParent));
    header->addChild(title);
    panel->addChild(header);
    scene_->addChild(panel);

    // A scroll view with a nine-slice background, a taller container and its scroll bar.
    caption(scene_, "ScrollView", Vec2(295, 250));
    ScrollView* list = ScrollView::create();
    list->setContentSize(Size(100, 90));
    list->setPosition(Vec2(245, 150));
    list->setBackGroundImage("res/bottomInfoBgWhite.png");
    list->setBackGroundImageScale9Enabled(true);
    // The container is 110 points taller than the view, which is the distance it can scroll.
    list->setInnerContainerSize(Size(100, 200));
    for (int i = 0; i < 9; ++i) {
        Button* item = Button::create("res/inputBg.png");
        item->setScale9Enabled(true);
        item->setContentSize(Size(80, 15));
        item->setTitleText("link " + std::to_string(i + 1));
        item->setTitleFontName(kFont);
        item->setTitleFontSize(8);
        item->setTitleColor(Color3B(0, 0, 0));
        // Item centres run from y = 190 down to 30 in the container, 20 apart; at 15 high they
        // leave gaps of 5.
        item->setPosition(Vec2(50, 190 - 20.0f * float(i)));
        list->addChild(item);
    }
    // Moved down by 70, the container shows its part from y = 70 to 160: links 3 to 6 are whole
    // and link 7 is cut by the lower edge. The cut item lets the saved picture show the clipping
    // too.
    list->setInnerContainerPosition(Vec2(0, -70));
    scene_->addChild(list);

    // A page view: nine-slice background, three pages, arrows as protected children, indicator.
    caption(scene_, "PageView", Vec2(410, 250));
    PageView* pages = PageView::create();
    pages->setContentSize(Size(125, 90));
    pages->setPosition(Vec2(350, 150));
    pages->setBackGroundImage("res/bottomInfoBg.png");
    pages->setBackGroundImageScale9Enabled(true);
    for (int i = 0; i < 3; ++i) {
        Layout* page = Layout::create();
        page->setContentSize(Size(125, 90));
        // The caption is a child of its page, so it is placed in page coordinates, near the middle
        // of 125 x 90, and moves with the page.
        caption(page, "page " + std::to_string(i + 1), Vec2(62, 50), 12);
        pages->addPage(page);
    }
    Sprite* prev = Sprite::create("res/bottomPrev.png");
    prev->setPosition(Vec2(10, 80));
    pages->addProtectedChild(prev, 0, 0);
    Sprite* next = Sprite::create("res/bottomNext.png");
    next->setPosition(Vec2(115, 80));
    pages->addProtectedChild(next, 0, 1);
    pages->setIndicatorEnabled(true);
    pages->setIndicatorIndexNodesScale(0.3f);
    pages->setIndicatorSpaceBetweenIndexNodes(2);
    pages->setIndicatorPositionAsAnchorPoint(Vec2(0.5f, 0.12f));
    pages->setIndicatorSelectedIndexColor(Color3B::white());
    pages->setIndicatorIndexNodesColor(Color3B(231, 62, 0));
    pages->setCurrentPageIndex(1);
    scene_->addChild(pages);

    // Text fields: one attached with text and its cursor, one showing its placeholder.
    caption(scene_, "TextField", Vec2(60, 135));
    // No layout type is set, so the two fields stay where they are put. Their positions count from
    // the strip's corner: (55, 37) in the strip is (60, 117) in the scene.
    Layout* strip = Layout::create();
    strip->setContentSize(Size(110, 50));
    strip->setPosition(Vec2(5, 80));
    strip->setBackGroundColorType(Layout::BackGroundColorType::Solid);
    strip->setBackGroundColor(Color3B::white());
    scene_->addChild(strip);
    TextField* typed = TextField::create("_", "", 14);
    typed->setTextColor(Color4B(38, 50, 56, 255));
    typed->setCursorEnabled(true);
    typed->setCursorChar('_');
    typed->setMaxLengthEnabled(true);
    typed->setMaxLength(15);
    typed->setDetachWithIMEOnTouchOutside(false);  // the held button below must not take it
    typed->setPosition(Vec2(55, 37));
    strip->addChild(typed);
    // Typed text goes to the attached field, so attaching has to come before typeText. The five
    // letters are well under the limit of 15.
    typed->attachWithIME();
    driver_->typeText("QUORB");
    TextField* empty = TextField::create("placeholder", kFont, 10);
    empty->setPosition(Vec2(55, 12));
    strip->addChild(empty);

    // Edit boxes: single line with a placeholder, multi-line with text.
    caption(scene_, "EditBox", Vec2(200, 135));
    EditBox* link = EditBox::create(Size(150, 20), "res/enterLinkBg.png");
    link->setInputMode(EditBox::InputMode::SingleLine);
    // No text is ever set on this box, so the placeholder is what it shows.
    link->setPlaceHolder("your user name");
    link->setPlaceholderFont(kFont, 8);
    link->setFont(kFont, 8);
    link->setFontColor(Color3B(0, 0, 0));
    link->setPosition(Vec2(200, 115));
    scene_->addChild(link);
    EditBox* desc = EditBox::create(Size(150, 42), "res/desc-input.png");
    desc->setFont(kFont, 8);
    desc->setFontColor(Color3B(0, 0, 0));
    // The limit is set before the text. The text has 65 characters with its line break, so none of
    // it should be cut.
    desc->setMaxLength(100);
    desc->setText("A description of a hundred characters at most,\nwith a line break.");
    desc->setPosition(Vec2(200, 80));
    scene_->addChild(desc);

    // Drawing a frame also advances the driver one step, so the layouts have placed their children
    // before the touch begins and the final picture is taken.
    frame("ui-gallery-warmup");
    // Hold a touch on the pressed button for its pressed look.
    driver_->touchBegin(held->getPosition());
    Image image = frame("ui-gallery");
    std::filesystem::create_directories(QUORB_ARTIFACT_DIR);
    // The frame helper has already saved a copy in its own folder; this one goes to the top of the
    // artifact folder, and failing to write it fails the test.
    ASSERT_TRUE(image.savePng(std::string(QUORB_ARTIFACT_DIR) + "/widgets.png"));
    // The release comes after the picture is taken, otherwise the button would not be drawn in its
    // pressed look.
    driver_->touchEnd(held->getPosition());

    // A few pixels that only the right drawing gives.
    EXPECT_TRUE(held->isHighlighted() == false);
    Vec2 bubbleCentre = bubble->getPosition() + Vec2(0, 12);  // above the title
    // The wide tolerance of 30 leaves room for shades in the tinted picture. The comparison covers
    // red, green and blue; alpha is not looked at.
    EXPECT_TRUE(near(at(image, bubbleCentre.x, bubbleCentre.y), {55, 205, 231, 255}, 30))
        << "tinted bubble";
    // The strip covers x from 5 to 115 and y from 80 to 130. The point (55, 115) is frame pixel
    // (110, 409), counted from the top: 639 - 230.
    EXPECT_TRUE(near(at(image, 55, 115), {255, 255, 255, 255})) << "white strip";
}

// The block is larger than the view that holds it, and the test samples one point inside the view
// and two that the block would cover if it were not clipped.
TEST_F(WidgetPictures, ClippingKeepsScrolledContentInsideTheView) {
    Texture* red = makeTexture(8, 8, [](int, int) { return 0xFF0000FFu; });
    // The key is no file path; the texture is put into the cache under it so that
    // ImageView::create can find it by that name.
    TextureCache::instance().addTexture("test/gallery-red", red);
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(100, 50));
    view->setPosition(Vec2(100, 100));
    // Without the bar, the block is the only thing drawn in the scene, so a sample is either red
    // or the empty background.
    view->setScrollBarEnabled(false);
    ImageView* block = ImageView::create("test/gallery-red");
    block->setContentSize(Size(100, 150));  // taller than the view on both sides
    // Centred at y = 25 in the view, the block reaches from -50 to 100 there, which is 50 to 200
    // in the scene. The view itself covers only 100 to 150.
    block->setPosition(Vec2(50, 25));
    view->addChild(block);
    scene_->addChild(view);
    Image image = frame("ui-clipping");
    EXPECT_TRUE(near(at(image, 150, 125), {255, 0, 0, 255})) << "inside";
    // The points at y = 160 and y = 90 lie 10 points outside the view but within the block's 50 to
    // 200, so black there can only come from clipping.
    EXPECT_TRUE(near(at(image, 150, 160), {0, 0, 0, 255})) << "above the view";
    EXPECT_TRUE(near(at(image, 150, 90), {0, 0, 0, 255})) << "below the view";
}
