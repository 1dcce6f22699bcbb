// The tag badge: names and their sizes by style, colours, scale and opacity routed to the pieces,
// the change animation under the virtual clock, and the three looks drawn.

#include "widgets/helpers/WidgetFixture.h"

#include "widgets/QuorbTag.h"

#include "engine/actions/Actions.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"

namespace quorb {
namespace {

using testing::WidgetFixture;

class QuorbTagTest : public WidgetFixture {
protected:
    QuorbTag* badge(int style, const std::string& name) {
        QuorbTag* tag = QuorbTag::create();
        tag->setTagStyle(style);
        tag->setTagName(name);
        return tag;
    }
    static engine::Sprite* piece(QuorbTag* tag, const char* name) {
        return tag->getChildByName<engine::Sprite>(name);
    }
    static engine::Label* text(QuorbTag* tag) {
        return piece(tag, "sign")->getChildByName<engine::Label>("text");
    }
};

const char* const kPieces[] = {"bottom2", "left", "top", "right", "bottom1", "sign"};

TEST_F(QuorbTagTest, NamesAreShortenedAndSizedByStyle) {
    struct Case {
        int style;  // -1: no style set
        const char* name;
        const char* shown;
        float size;
    };
    const Case cases[] = {
        {-1, "abc", "ABC", 10},
        {E_TAG_STYLE_SMALL, "abc", "ABC", 8},
        {E_TAG_STYLE_SMALL, "abcdef", "ABCDEF", 7},
        {E_TAG_STYLE_SMALL, "abcdefg", "ABCDEFG", 6},
        {E_TAG_STYLE_SMALL, "abcdefgh", "ABCDEFGH", 6},
        {E_TAG_STYLE_SMALL, "abcdefghij", "ABCDEFG..", 6},
        {E_TAG_STYLE_LARGE, "abcdef", "ABCDEF", 10},
        {E_TAG_STYLE_LARGE, "abcdefg", "ABCDEFG", 9},
        {E_TAG_STYLE_LARGE, "abcdefgh", "ABCDEFGH", 8},
        {E_TAG_STYLE_LARGE, "abcdefghijkl", "ABCDEFGHIJKL", 6},
        {E_TAG_STYLE_EMPTY, "abcdefghij", "ABCDEFGHIJ", 6},
        {E_TAG_STYLE_LARGE, "Caf\xC3\xA9-9", "CAF\xC3\xA9-9",
         10},  // 6 characters in 7 bytes; only ASCII is upper-cased
        {E_TAG_STYLE_SMALL, "", "", 8},
        // Cut by bytes on a character boundary: CAF + two 2-byte letters fill the 7 bytes.
        {E_TAG_STYLE_SMALL, "CAF\xC3\x89\xC3\x89\xC3\x89\xC3\x89", "CAF\xC3\x89\xC3\x89..", 6},
        {E_TAG_STYLE_SMALL, "CAFE\xC3\x89\xC3\x89\xC3\x89", "CAFE\xC3\x89..", 6},
    };
    for (const Case& c : cases) {
        QuorbTag* tag = QuorbTag::create();
        if (c.style >= 0) tag->setTagStyle(c.style);
        tag->setTagName(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tag->shownName, c.name);
        EXPECT_EQ(text(tag)->getString(), c.shown);
        EXPECT_FLOAT_EQ(text(tag)->getFontSize(), c.size);
        // The size is a system-font size: the badge's text face is gone from then on.
        EXPECT_EQ(text(tag)->getFontFile(), "");
    }

    // The style at the time of the name decides: a later small style neither shortens nor resizes.
    QuorbTag* late = badge(-1, "abcdefghij");
    late->setTagStyle(E_TAG_STYLE_SMALL);
    EXPECT_EQ(text(late)->getString(), "ABCDEFGHIJ");
    EXPECT_FLOAT_EQ(text(late)->getFontSize(), 6);
}

TEST_F(QuorbTagTest, BuiltAsALogoWithItsSignAndHiddenPlusMark) {
    QuorbTag* tag = QuorbTag::create();
    EXPECT_EQ(tag->style, 0);
    EXPECT_EQ(tag->getContentSize(), engine::Size(45, 45));
    EXPECT_EQ(tag->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(tag->isTouchEnabled());
    EXPECT_TRUE(tag->isPropagateTouchEvents());
    const int z[] = {0, 1, 2, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        engine::Sprite* p = piece(tag, kPieces[i]);
        ASSERT_NE(p, nullptr) << kPieces[i];
        ASSERT_NE(p->getTexture(), nullptr) << kPieces[i];
        EXPECT_EQ(p->getLocalZOrder(), z[i]);
        EXPECT_EQ(p->getPosition(), engine::Vec2(22.5f, 22.5f));
    }
    engine::Label* label = text(tag);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "HOHO");
    EXPECT_EQ(label->getFontFile(), "fonts/AvenirNext-Regular.ttf");
    EXPECT_FLOAT_EQ(label->getFontSize(), 7);
    const engine::Size sign = piece(tag, "sign")->getContentSize();
    EXPECT_FLOAT_EQ(label->getPositionX(), sign.width / 2);
    EXPECT_FLOAT_EQ(label->getPositionY(), sign.height / 2 - 0.4f);
    engine::Sprite* plus = piece(tag, "create");
    ASSERT_NE(plus, nullptr);
    EXPECT_FALSE(plus->isVisible());
    EXPECT_EQ(plus->getPosition(), engine::Vec2(33, 13));

    // Large: the bigger box and pictures, everything centred again.
    const engine::Size smallSign = sign;
    tag->setTagStyle(E_TAG_STYLE_LARGE);
    EXPECT_EQ(tag->getContentSize(), engine::Size(80, 80));
    EXPECT_EQ(piece(tag, "left")->getPosition(), engine::Vec2(40, 40));
    const engine::Size largeSign = piece(tag, "sign")->getContentSize();
    EXPECT_GT(largeSign.width, smallSign.width);
    EXPECT_FLOAT_EQ(label->getPositionY(), largeSign.height / 2 - 0.4f);
}

TEST_F(QuorbTagTest, ColoursAndStylesDoNotUndoEachOther) {
    auto color = [](QuorbTag* t, const char* name) { return piece(t, name)->getColor(); };
    const engine::Color3B green(31, 187, 126), amber(255, 185, 51), red(247, 85, 86),
        cyan(55, 205, 231);

    QuorbTag* tag = QuorbTag::create();
    EXPECT_EQ(color(tag, "left"), green);
    EXPECT_EQ(color(tag, "top"), amber);
    EXPECT_EQ(color(tag, "right"), red);
    EXPECT_EQ(color(tag, "bottom1"), cyan);
    EXPECT_EQ(color(tag, "bottom2"), cyan);
    EXPECT_EQ(color(tag, "sign"), engine::Color3B::white());

    tag->setBottomColor("#102030");
    EXPECT_EQ(color(tag, "bottom1"), engine::Color3B(0x10, 0x20, 0x30));
    EXPECT_EQ(color(tag, "bottom2"), engine::Color3B(0x10, 0x20, 0x30));
    tag->setLeftColor("#010203");
    tag->setTopColor("#040506");
    tag->setRightColor("#070809");
    EXPECT_EQ(color(tag, "left"), engine::Color3B(1, 2, 3));
    EXPECT_EQ(color(tag, "top"), engine::Color3B(4, 5, 6));
    EXPECT_EQ(color(tag, "right"), engine::Color3B(7, 8, 9));

    // Empty greys the pieces, hides the name, shows the plus mark; large afterwards keeps that.
    tag->setTagStyle(E_TAG_STYLE_EMPTY);
    EXPECT_EQ(color(tag, "left"), engine::Color3B(0xC1, 0xC1, 0xC1));
    EXPECT_EQ(color(tag, "top"), engine::Color3B(0xE1, 0xE1, 0xE1));
    EXPECT_EQ(color(tag, "right"), engine::Color3B(0xB3, 0xB3, 0xB3));
    EXPECT_EQ(color(tag, "bottom1"), engine::Color3B(0x93, 0x93, 0x93));
    EXPECT_EQ(color(tag, "bottom2"), engine::Color3B(0x93, 0x93, 0x93));
    tag->setTagStyle(E_TAG_STYLE_LARGE);
    EXPECT_EQ(color(tag, "left"), engine::Color3B(0xC1, 0xC1, 0xC1));
    EXPECT_FALSE(text(tag)->isVisible());
    EXPECT_TRUE(piece(tag, "create")->isVisible());
    for (const char* name : kPieces) EXPECT_FLOAT_EQ(piece(tag, name)->getScale(), 0.65f) << name;

    tag->revertColors();
    EXPECT_EQ(color(tag, "left"), green);
    EXPECT_EQ(color(tag, "top"), amber);
    EXPECT_EQ(color(tag, "right"), red);
    EXPECT_EQ(color(tag, "bottom1"), cyan);
    EXPECT_EQ(color(tag, "bottom2"), cyan);
}

TEST_F(QuorbTagTest, ScaleAndOpacityGoToTheChildren) {
    QuorbTag* tag = badge(E_TAG_STYLE_SMALL, "luna");
    // Owners that hold the badge as a plain node reach the override too.
    static_cast<engine::Node*>(tag)->setScale(0.8f);
    EXPECT_FLOAT_EQ(tag->getScale(), 1.0f);
    EXPECT_EQ(tag->getContentSize(), engine::Size(45, 45));
    for (const char* name : kPieces)
        EXPECT_FLOAT_EQ(piece(tag, name)->getScale(), 0.8f) << name;  // not 0.65 * 0.8
    EXPECT_FLOAT_EQ(text(tag)->getScale(), 0.8f);
    EXPECT_FLOAT_EQ(piece(tag, "create")->getScale(), 1.0f);
    // On the sign, the text is drawn at 0.8 * 0.8 of its size.
    EXPECT_NEAR(text(tag)->getNodeToWorldTransform().a / tag->getNodeToWorldTransform().a, 0.64f,
                1e-4f);

    tag->setOpacity(100);
    EXPECT_EQ(tag->getOpacity(), 255);
    for (const char* name : kPieces) EXPECT_EQ(piece(tag, name)->getOpacity(), 100) << name;
    EXPECT_EQ(piece(tag, "create")->getOpacity(), 100);
}

TEST_F(QuorbTagTest, ChangeAnimationFadesOutThenSnapsBack) {
    QuorbTag* tag = badge(E_TAG_STYLE_SMALL, "luna");
    scene->addChild(tag);
    engine::Sprite* left = piece(tag, "left");

    // A fade in progress on a piece is stopped by the change.
    left->runAction(engine::FadeTo::create(5, 10));
    driver->advance(1, 0.1);
    tag->runChangeAnimation(255);
    EXPECT_EQ(left->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(left->getOpacity(), 255);

    // Frames of 0.05 s: out over 0.2 s, then the second fade starts from the badge's own 255.
    // At 0.2 s the second fade takes over in the same frame, so the children show 255 at once.
    const int expected[] = {191, 128, 64, 255, 255, 255, 255, 255, 255};
    for (int i = 0; i < 9; ++i) {
        driver->advance(1, 0.05);
        SCOPED_TRACE(i);
        EXPECT_NEAR(left->getOpacity(), expected[i], 1);
        EXPECT_EQ(piece(tag, "sign")->getOpacity(), left->getOpacity());
        EXPECT_EQ(piece(tag, "create")->getOpacity(), left->getOpacity());
        EXPECT_EQ(tag->getOpacity(), 255);
    }
    EXPECT_EQ(tag->getNumberOfRunningActions(), 0u);

    // To a lower opacity the children fade out, then back up to it.
    // Both fades start from the badge's own 255, so the first frame jumps up from 128.
    tag->runChangeAnimation(128);
    EXPECT_EQ(left->getOpacity(), 128);
    driver->advance(1, 0.05);
    EXPECT_NEAR(left->getOpacity(), 191, 1);
    driver->advance(2, 0.05);
    EXPECT_NEAR(left->getOpacity(), 64, 1);
    driver->advance(3, 0.05);
    EXPECT_NEAR(left->getOpacity(), 191, 1);  // halfway from 255 to 128
    driver->advance(2, 0.05);
    EXPECT_EQ(left->getOpacity(), 128);
}

TEST_F(QuorbTagTest, ShowAndHideFadeTheChildren) {
    QuorbTag* tag = badge(E_TAG_STYLE_SMALL, "luna");
    scene->addChild(tag);
    tag->hideAnimation(0.4f);
    driver->advance(2, 0.1);
    EXPECT_NEAR(piece(tag, "top")->getOpacity(), 128, 1);
    driver->advance(2, 0.1);
    for (const char* name : kPieces) EXPECT_EQ(piece(tag, name)->getOpacity(), 0) << name;
    EXPECT_EQ(piece(tag, "create")->getOpacity(), 0);
    tag->showAnimation(0.2f);
    driver->advance(2, 0.1);
    for (const char* name : kPieces) EXPECT_EQ(piece(tag, name)->getOpacity(), 255) << name;
    tag->stopAnimations();
}

TEST_F(QuorbTagTest, LargeSmallAndEmptyBadgesDrawn) {
    engine::LayerColor* back = engine::LayerColor::create(engine::Color4B(38, 50, 56, 255));
    scene->addChild(back, -1);

    QuorbTag* large = badge(E_TAG_STYLE_LARGE, "luna");
    large->setPosition(110, 180);
    scene->addChild(large);

    QuorbTag* small = badge(E_TAG_STYLE_SMALL, "lunabakery");
    small->setPosition(240, 180);
    scene->addChild(small);

    QuorbTag* empty = QuorbTag::create();
    empty->setTagStyle(E_TAG_STYLE_EMPTY);
    empty->setPosition(350, 180);
    scene->addChild(empty);

    QuorbTag* custom = badge(E_TAG_STYLE_LARGE, "violet");
    custom->setLeftColor("#8E44AD");
    custom->setTopColor("#F39C12");
    custom->setRightColor("#2C3E50");
    custom->setBottomColor("#E91E63");
    custom->setPosition(240, 80);
    scene->addChild(custom);

    engine::Image image = frame("badges");
    ASSERT_FALSE(image.empty());

    // The large badge's left piece shows its green a little left of the middle; the sign in the
    // middle is white behind the text's black; the empty badge is grey.
    auto find = [&](float cx, float cy, float radius, auto wanted) {
        for (float dy = -radius; dy <= radius; dy += 0.5f)
            for (float dx = -radius; dx <= radius; dx += 0.5f)
                if (wanted(pixel(image, cx + dx, cy + dy))) return true;
        return false;
    };
    EXPECT_TRUE(find(110, 180, 35, [](uint32_t p) {
        return near(p, {31, 187, 126}, 12);
    })) << "no green";
    EXPECT_TRUE(find(110, 180, 35, [](uint32_t p) {
        return near(p, {55, 205, 231}, 12);
    })) << "no cyan";
    EXPECT_TRUE(find(110, 180, 8, [](uint32_t p) {
        return near(p, {255, 255, 255}, 6);
    })) << "no white sign";
    EXPECT_TRUE(find(110, 180, 8, [](uint32_t p) {
        return near(p, {0, 0, 0}, 60);
    })) << "no black text";
    EXPECT_TRUE(find(350, 180, 20, [](uint32_t p) {
        return near(p, {0x93, 0x93, 0x93}, 10);
    })) << "no grey";
    EXPECT_TRUE(find(240, 80, 35, [](uint32_t p) {
        return near(p, {0xE9, 0x1E, 0x63}, 12);
    })) << "no pink";
}

}  // namespace
}  // namespace quorb
