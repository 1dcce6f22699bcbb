#include <gtest/gtest.h>

#include "engine/render/FontCache.h"
#include "engine/render/Label.h"
#include "engine/render/TextAtlas.h"
#include "engine/render/helpers/RenderFixture.h"

namespace {

using namespace engine;
using enginetest::RenderFixture;

// An absolute path to an installed font, outside the app's resources. The size bounds below are
// loose enough for rounding but are tied to this typeface.
const std::string kLato = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";

// The lit (non-black) pixels of a frame: their bounding box in frame pixels and their count.
struct Lit {
    // With no lit pixel the minimums stay huge and the maximums at -1, so the box is inverted.
    // Tests should look at count before trusting the edges.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};

// Searches columns x0 to x1 - 1 and rows y0 to y1 - 1; a negative x1 or y1 means up to the
// picture's edge. The box comes back in coordinates of the whole frame, not of the region.
Lit litPixels(const Image& image, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = image.width();
    if (y1 < 0) y1 = image.height();
    Lit lit;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = image.pixelAt(x, y);
            // The three channels are summed and alpha is left out. Full red alone gives 255 and
            // counts, while a faint glyph edge of 40 + 40 + 40 = 120 does not.
            if (((p >> 24) & 0xFF) + ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) > 120) {
                lit.minX = std::min(lit.minX, x), lit.maxX = std::max(lit.maxX, x);
                lit.minY = std::min(lit.minY, y), lit.maxY = std::max(lit.maxY, y);
                ++lit.count;
            }
        }
    }
    return lit;
}

// Measuring needs a driver but no scene. GoogleTest makes a new fixture object for each test, so
// the driver is fresh every time.
class LabelMetrics : public ::testing::Test {
protected:
    void SetUp() override { driver_ = std::make_unique<TestDriver>(); }
    std::unique_ptr<TestDriver> driver_;
};

TEST_F(LabelMetrics, SizesAreMeasuredTextAndStable) {
    Label* a = Label::createWithTTF("Quorb tags", kLato, 14);
    Label* b = Label::createWithTTF("Quorb tags", kLato, 14);
    ASSERT_TRUE(a->hasFont());
    const Size size = a->getContentSize();
    EXPECT_GT(size.width, 50);
    EXPECT_LT(size.width, 90);
    EXPECT_EQ(size.height, a->getLineHeight());
    EXPECT_GE(size.height, 14);
    EXPECT_EQ(b->getContentSize(), size);
    // Changing the text and changing it back must give exactly the first size, so nothing of the
    // longer string may linger in the measure.
    a->setString("something else entirely");
    EXPECT_GT(a->getContentSize().width, size.width);
    a->setString("Quorb tags");
    EXPECT_EQ(a->getContentSize(), size);
    // Twice the size, about twice the measure.
    Label* big = Label::createWithTTF("Quorb tags", kLato, 28);
    EXPECT_NEAR(big->getContentSize().width, 2 * size.width, 3);
    // Quarter points count.
    Label* between = Label::createWithTTF("Quorb tags", kLato, 14.5f);
    EXPECT_GT(between->getContentSize().width, size.width);
    EXPECT_LT(between->getContentSize().width, big->getContentSize().width);
}

TEST_F(LabelMetrics, LineBreaksAndWrapping) {
    Label* three = Label::createWithTTF("one\ntwo\n\nfour", kLato, 12);
    // The blank line between the two adjacent breaks counts as a line of its own.
    EXPECT_EQ(three->getStringNumLines(), 4);
    EXPECT_EQ(three->getContentSize().height, 4 * three->getLineHeight());

    const std::string text = "the quick brown fox jumps over the lazy dog again and again";
    Label* wrapped = Label::createWithTTF(text, kLato, 12, Size(100, 0));
    // A height of 0 leaves the box open: the width stays at 100 even if every line is shorter, and
    // the height follows the number of lines.
    EXPECT_GT(wrapped->getStringNumLines(), 2);
    EXPECT_EQ(wrapped->getContentSize().width, 100);
    EXPECT_EQ(wrapped->getContentSize().height,
              wrapped->getStringNumLines() * wrapped->getLineHeight());
    Label* boxed = Label::createWithTTF(text, kLato, 12, Size(100, 200));
    // With both dimensions given the content size is the box itself, however little of it the text
    // fills, and the wrapping depends on the width alone.
    EXPECT_EQ(boxed->getContentSize(), Size(100, 200));
    EXPECT_EQ(boxed->getStringNumLines(), wrapped->getStringNumLines());

    // A word longer than the line is broken between letters.
    Label* longWord = Label::createWithTTF("abcdefghijklmnopqrstuvwxyz", kLato, 12, Size(40, 0));
    EXPECT_GT(longWord->getStringNumLines(), 2);

    // A maximum line width wraps but keeps the measured width.
    Label* max = Label::createWithTTF(text, kLato, 12);
    max->setMaxLineWidth(100);
    EXPECT_EQ(max->getStringNumLines(), wrapped->getStringNumLines());
    // Unlike a fixed box, the maximum is only an upper bound, so the width may come out below 100.
    EXPECT_LE(max->getContentSize().width, 100);

    Label* empty = Label::createWithTTF("", kLato, 12);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
}

TEST_F(LabelMetrics, SystemFontAndMissingFonts) {
    // Where fontconfig is missing (a phone build) the system font is the face the app names.
    FontCache::setFallbackSystemFont(kLato);
#if !QUORB_HAVE_FONTCONFIG
    EXPECT_EQ(FontCache::systemFontPath(), kLato);
#endif
    EXPECT_FALSE(FontCache::systemFontPath().empty());
    Label* system = Label::createWithSystemFont("Settings", "Arial", 10);
    EXPECT_TRUE(system->hasFont());
    EXPECT_GT(system->getContentSize().width, 20);
    Label* missing = Label::createWithTTF("x", "fonts/no-such-font.ttf", 10);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->hasFont());
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
#if !QUORB_HAVE_FONTCONFIG
    // A fallback that names no file leaves labels in the system font without a face.
    FontCache::setFallbackSystemFont("fonts/no-such-font.ttf");
    EXPECT_EQ(FontCache::systemFontPath(), "");
    EXPECT_FALSE(Label::createWithSystemFont("Settings", "Arial", 10)->hasFont());
#endif
    FontCache::setFallbackSystemFont("");
}

// One frame pixel a point, so label positions can be compared with pixel columns directly.
class LabelDrawing : public RenderFixture {
protected:
    LabelDrawing() : RenderFixture(Size(240, 120)) {}
};

TEST_F(LabelDrawing, TextIsPlacedInItsBoxAndColoured) {
    Label* label = Label::createWithTTF("Hello", kLato, 24);
    label->setPosition(Vec2(120, 60));
    label->setTextColor(Color4B(255, 0, 0, 255));
    scene_->addChild(label);
    const Image image = frame("label-centred");
    const Size size = label->getContentSize();
    const Lit lit = litPixels(image);
    // Fatal, because the box edges mean nothing if no text was drawn.
    ASSERT_GT(lit.count, 50);
    // Inside the box around (120, 60) (frame y runs down; the box spans 60 +- height/2).
    EXPECT_GE(lit.minX, int(120 - size.width / 2) - 1);
    EXPECT_LE(lit.maxX, int(120 + size.width / 2) + 1);
    EXPECT_GE(lit.minY, int(60 - size.height / 2) - 1);
    EXPECT_LE(lit.maxY, int(60 + size.height / 2) + 1);
    EXPECT_NEAR((lit.minX + lit.maxX) / 2.0, 120, 3);
    // The glyphs are red: full red in their strokes, never any green or blue.
    int maxRed = 0;
    for (int y = lit.minY; y <= lit.maxY; ++y) {
        for (int x = lit.minX; x <= lit.maxX; ++x) {
            const std::uint32_t p = image.pixelAt(x, y);
            maxRed = std::max(maxRed, int(p >> 24));
            // The mask takes green and blue together. Edge pixels are included, so smoothing may
            // only fade the red towards the black background, not tint it.
            EXPECT_EQ((p >> 8) & 0xFFFF, 0u);
        }
    }
    EXPECT_GT(maxRed, 250);
}

TEST_F(LabelDrawing, AlignmentInsideDimensions) {
    Label* right = Label::createWithTTF("ab", kLato, 12, Size(200, 100), TextHAlignment::Right,
                                        TextVAlignment::Bottom);
    // Anchored at its lower left corner, the box covers y 10 to 110, which is also frame rows 10
    // to 110 because it sits centred in the 120 rows.
    right->setAnchorPoint(Vec2(0, 0));
    right->setPosition(Vec2(20, 10));
    scene_->addChild(right);
    const Image image = frame("label-aligned");
    const Lit lit = litPixels(image);
    ASSERT_GT(lit.count, 10);
    EXPECT_GE(lit.maxX, 220 - 4);  // at the right edge of the box (x 20..220)
    // The text has to start beyond 170 as well, so it is really pushed right and not spread over
    // the box.
    EXPECT_GT(lit.minX, 170);
    EXPECT_GE(lit.maxY, 110 - 6);  // at the bottom of the box (frame y 10..110)
    EXPECT_LE(lit.maxY, 110);
}

TEST_F(LabelDrawing, WrappedTextStaysInsideItsWidth) {
    Label* label = Label::createWithTTF("wrapping words inside a narrow box of text", kLato, 12,
                                        Size(80, 0), TextHAlignment::Center);
    // Anchored by its top left corner, so the top stays at 110, frame row 120 - 110 = 10, however
    // many lines the text wraps to.
    label->setAnchorPoint(Vec2(0, 1));
    label->setPosition(Vec2(20, 110));
    scene_->addChild(label);
    const Image image = frame("label-wrapped");
    const Lit lit = litPixels(image);
    ASSERT_GT(label->getStringNumLines(), 2);
    EXPECT_GE(lit.minX, 20);
    EXPECT_LE(lit.maxX, 100);
    EXPECT_GE(lit.minY, 10);  // frame y of the box's top
    EXPECT_LE(lit.maxY, 10 + int(label->getContentSize().height) + 1);
    // Guards against lines drawn over one another: the ink must be taller than two lines.
    EXPECT_GT(lit.maxY - lit.minY, int(label->getLineHeight() * 2));
}

TEST_F(LabelDrawing, UnderlineDrawsALineUnderTheText) {
    // The letter o has no descender, so ink below the plain word's lowest row can only be the
    // underline. Each label keeps to its own half of the frame, split at column 120.
    Label* plain = Label::createWithTTF("ooooo", kLato, 20);
    plain->setPosition(Vec2(60, 60));
    scene_->addChild(plain);
    Label* underlined = Label::createWithTTF("ooooo", kLato, 20);
    underlined->enableUnderline();
    underlined->setPosition(Vec2(180, 60));
    scene_->addChild(underlined);
    // The underline must not change the measure, or turning it on would shift a layout.
    EXPECT_EQ(underlined->getContentSize(), plain->getContentSize());
    const Image image = frame("label-underline");
    // Below the letters' bottom the plain label has nothing; the underline spans most of the word.
    const Lit plainLit = litPixels(image, 0, 0, 120, 120);
    const Lit underLit = litPixels(image, 120, 0, 240, 120);
    EXPECT_GT(underLit.maxY, plainLit.maxY);
    // Starts one row below the plain letters, so the letters themselves cannot supply the required
    // 80 % of the width.
    const Lit underline = litPixels(image, 120, plainLit.maxY + 1, 240, 120);
    EXPECT_GT(underline.maxX - underline.minX, int(plain->getContentSize().width * 0.8f));
}

TEST_F(LabelDrawing, ItalicLeans) {
    Label* upright = Label::createWithTTF("l", kLato, 40);
    upright->setPosition(Vec2(60, 60));
    scene_->addChild(upright);
    Label* italic = Label::createWithTTF("l", kLato, 40);
    italic->enableItalics();
    italic->setPosition(Vec2(180, 60));
    scene_->addChild(italic);
    const Image image = frame("label-italic");
    const Lit a = litPixels(image, 0, 0, 120, 120), b = litPixels(image, 120, 0, 240, 120);
    EXPECT_GT(b.maxX - b.minX, (a.maxX - a.minX) + 3);  // a slanted stem covers more columns
}

// The labels of a frame draw from one atlas page in one draw call; text that changes is drawn
// again in its page, and text too large for a page gets a texture of its own.
TEST_F(LabelDrawing, LabelsShareTheAtlasInOneDrawCall) {
    std::vector<Label*> labels;
    for (int i = 0; i < 12; ++i) {
        Label* l = Label::createWithTTF(i == 0 ? "i" : "label " + std::to_string(i), kLato, 10);
        // Three columns at x = 40, 120 and 200, four rows at y = 15, 45, 75 and 105. i / 3 is a
        // whole-number division: label 11 lands at (200, 105).
        l->setPosition(Vec2(40 + float(i % 3) * 80, 15 + float(i / 3) * 30));
        scene_->addChild(l);
        labels.push_back(l);
    }
    const Image before = frame("label-atlas");
    EXPECT_EQ(view_->getRenderer()->getDrawCalls(), 1);
    for (Label* l : labels) EXPECT_EQ(l->getRenderedTexture(), labels[1]->getRenderedTexture());
    // The first label sits at (40, 15), frame rows 120 - 15 +- 10.
    const int lit = litPixels(before, 0, 95, 80, 115).count;
    // From the narrowest text to a much wider one, so the label needs a larger place in the page
    // and clearly more lit pixels.
    labels[0]->setString("WWWWW");
    const Image after = frame("label-atlas-changed");
    EXPECT_EQ(view_->getRenderer()->getDrawCalls(), 1);
    EXPECT_GT(litPixels(after, 0, 95, 80, 115).count, lit + 20);
    // The other labels are drawn as before.
    const Lit rest = litPixels(before, 80, 0, 240, 120),
              restAfter = litPixels(after, 80, 0, 240, 120);
    // Columns from 80 on hold the eight labels of the other two columns; an equal count shows that
    // redrawing the first label did not overwrite their glyphs.
    EXPECT_EQ(restAfter.count, rest.count);

    Label* wide = Label::createWithTTF(std::string(120, 'W'), kLato, 20);
    // Anchored at the left edge, so the start of the text is in view while the rest runs out of
    // the 240-pixel frame.
    wide->setAnchorPoint(Vec2(0, 0.5f));
    wide->setPosition(Vec2(0, 60));
    scene_->addChild(wide);
    const Image withWide = frame("label-atlas-wide");
    ASSERT_NE(wide->getRenderedTexture(), nullptr);
    EXPECT_NE(wide->getRenderedTexture(), labels[1]->getRenderedTexture());
    EXPECT_GT(wide->getRenderedRect().size.width, TextAtlas::kPageSize);
    EXPECT_GT(litPixels(withWide, 0, 50, 240, 70).count, 500);
}

// Two frame pixels a point, which sets the measured size in points apart from the size the glyphs
// are drawn at.
class ScaledLabelDrawing : public RenderFixture {
protected:
    ScaledLabelDrawing() : RenderFixture(Size(480, 240), Size(240, 120)) {}
};

TEST_F(ScaledLabelDrawing, GlyphsAreDrawnAtTheFramePixelSize) {
    Label* label = Label::createWithTTF("Sharp", kLato, 12);
    label->setPosition(Vec2(120, 60));
    scene_->addChild(label);
    Label* scaled = Label::createWithTTF("Sharp", kLato, 12);
    scaled->setScale(2.0f);
    scaled->setPosition(Vec2(120, 20));
    scene_->addChild(scaled);
    // The picture itself is not needed here; the frame is drawn so that the labels have a texture
    // and a rendered rectangle to read.
    frame("label-scaled");
    const Size size = label->getContentSize();
    ASSERT_NE(label->getRenderedTexture(), nullptr);
    EXPECT_NEAR(label->getRenderedRect().size.width, size.width * 2, 3);
    // The node's scale of 2 multiplies the frame's 2 pixels a point, so glyphs are made at 4
    // pixels a point rather than stretched from a smaller drawing.
    EXPECT_NEAR(scaled->getRenderedRect().size.width, size.width * 4, 5);
    EXPECT_EQ(scaled->getContentSize(), size);  // the measure does not follow the frame
}

}  // namespace
