// The colour picker over the desktop host's colour chooser: its look for good and bad colour
// texts, a chosen colour handed to the owner without changing the view, a cancelled choice, the
// answer going to the picker pressed last, and a picker gone before the answer.

#include "widgets/helpers/WidgetFixture.h"

#include "widgets/ColorPickerView.h"

#include "host/desktop/DesktopOverlay.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"

#include "engine/render/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"

#include <algorithm>

namespace quorb {
namespace {

using testing::WidgetFixture;

class ColorPickerViewTest : public WidgetFixture {
protected:
    void TearDown() override {
        QuorbHelper::stringCallback.reset();
        WidgetFixture::TearDown();
    }
    ColorPickerView* picker(const std::string& colour, engine::Vec2 at,
                            std::vector<std::string>* chosen) {
        ColorPickerView* p = ColorPickerView::create();
        p->setPosition(at);
        p->setInitialColor(colour);
        p->colorCallback = [chosen](const std::string& c) { chosen->push_back(c); };
        scene->addChild(p);
        return p;
    }
    // Taps the middle of a picker's button, as a person would.
    void press(ColorPickerView* p) {
        engine::ui::Button* b = p->getColorButton();
        driver->tap(b->convertToWorldSpace(
            engine::Vec2(b->getContentSize().width * 0.5f, b->getContentSize().height * 0.5f)));
        driver->advance(2);
    }
    bool chooserOpen() const { return host->overlay().find("hostColourChooser") != nullptr; }
    void choose(const std::string& button) {
        const engine::Vec2 at = host->overlay().buttonCentre(button);
        ASSERT_FALSE(at.x == 0 && at.y == 0) << "no button " << button;
        driver->tap(at);
        driver->advance(2);
    }
};

TEST_F(ColorPickerViewTest, ButtonCaptionAndColour) {
    ColorPickerView* p = ColorPickerView::create();
    scene->addChild(p);
    engine::ui::Button* button = p->getChildByName<engine::ui::Button>("colorButton");
    ASSERT_EQ(button, p->getColorButton());
    const float pictureHeight =
        engine::TextureCache::instance().addImage("res/inputBg.png")->getContentSize().height;
    // The picture's height, at least the 24 points of a touch target.
    const float height = std::max(pictureHeight, 24.0f);
    EXPECT_EQ(button->getContentSize(), engine::Size(65, height));
    EXPECT_EQ(button->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(button->getPosition(), engine::Vec2(0, 0));
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_EQ(button->getZoomScale(), 0);
    EXPECT_EQ(button->getTitleColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(button->getTitleFontSize(), 7);

    engine::Label* label = button->getChildByName<engine::Label>("label");
    ASSERT_EQ(label, p->getLabel());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->getPosition(), engine::Vec2(32.5f, height + 4));
    p->setLabelText("LEFT");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->getString(), "LEFT");

    // The title is the text as given; the tint is ColorsHelper's reading of it, black for a text
    // that is empty or too short to hold a colour. The title is white or dark, whichever reads
    // on the tint (at least 4.5 : 1 on all of these; white on amber or green was under 2.5).
    const engine::Color3B white(255, 255, 255);
    const engine::Color3B dark = ColorsHelper::fromHex(COLOR_TEXT_DARK);
    const struct {
        const char* text;
        engine::Color3B tint;
        engine::Color3B title;
    } cases[] = {{"#FFB933", {255, 185, 51}, dark},
                 {"#1fbb7e", {31, 187, 126}, dark},
                 {"#FF", {0, 0, 255}, white},
                 {"", {0, 0, 0}, white},
                 {"#", {0, 0, 0}, white},
                 {"#zz0000", {0, 0, 0}, white},
                 {"#FFFFFF", {255, 255, 255}, dark},
                 {"#043D7F", {4, 61, 127}, white}};
    for (const auto& c : cases) {
        p->setInitialColor(c.text);
        EXPECT_EQ(button->getTitleText(), c.text);
        EXPECT_EQ(button->getColor(), c.tint) << '"' << c.text << '"';
        EXPECT_EQ(button->getColor(), ColorsHelper::fromHex(c.text));
        EXPECT_EQ(p->getCurrentColor(), c.text);
        EXPECT_EQ(button->getTitleColor(), c.title) << '"' << c.text << '"';
        EXPECT_GE(ColorsHelper::contrastRatio(button->getTitleColor(), c.tint), 4.5f) << c.text;
    }
}

TEST_F(ColorPickerViewTest, ChosenColourGoesToTheOwnerOnly) {
    std::vector<std::string> chosen;
    ColorPickerView* p = picker("#FFB933", {100, 100}, &chosen);
    press(p);
    ASSERT_TRUE(chooserOpen());
    // The chooser starts from the current colour: its first swatch.
    choose("colour1");
    const std::string second = DesktopOverlay::palette("#FFB933")[1];
    ASSERT_EQ(chosen, std::vector<std::string>{second});
    // The view's own look waits for the owner.
    EXPECT_EQ(p->getColorButton()->getTitleText(), "#FFB933");
    EXPECT_EQ(p->getCurrentColor(), "#FFB933");

    p->setInitialColor(second);
    press(p);
    choose("colour0");
    EXPECT_EQ(chosen.back(), second);

    // Cancelled: nothing.
    press(p);
    ASSERT_TRUE(chooserOpen());
    driver->key(engine::KeyCode::Back);
    driver->advance(2);
    EXPECT_FALSE(chooserOpen());
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(ColorPickerViewTest, AnswerGoesToThePickerPressedLast) {
    std::vector<std::string> first, second;
    ColorPickerView* a = picker("#111111", {60, 100}, &first);
    ColorPickerView* b = picker("#222222", {260, 100}, &second);
    // Both asked before the host answers: the host shows one chooser after the other, and every
    // answer goes to the newest request.
    a->colorButtonPressed(nullptr);
    b->colorButtonPressed(nullptr);
    driver->advance(2);
    while (chooserOpen()) choose("colour0");
    EXPECT_TRUE(first.empty());
    ASSERT_FALSE(second.empty());
    for (const std::string& c : second) EXPECT_TRUE(c == "#111111" || c == "#222222") << c;

    // A picker taken away before the answer gets nothing, and nothing breaks.
    std::vector<std::string> gone;
    ColorPickerView* c = picker("#333333", {160, 200}, &gone);
    press(c);
    ASSERT_TRUE(chooserOpen());
    c->removeFromParent();
    choose("colour0");
    EXPECT_TRUE(gone.empty());
    EXPECT_TRUE(first.empty());
}

}  // namespace
}  // namespace quorb
