// The clicks of a tag's links as a chart in the statistics dialog: which links, their order and
// shares, and bars drawn in proportion to the stored clicks (read back from the frame).

#include "dialogs/StatsDialog.h"
#include "widgets/LinkClicksChart.h"

#include "dialogs/helpers/DialogFixture.h"
#include "model/Tag.h"
#include "platform/ColorsHelper.h"

#include "engine/render/Label.h"

#include <cmath>

using namespace quorb;

namespace {

class StatsChartTest : public quorb::testing::DialogFixture {
protected:
    // Link types with a colour of their own in the seed catalogue.
    std::vector<int> colouredTypes() const {
        std::vector<int> ids;
        for (const Type& type : FirebaseData::getInstance()->types)
            if (type.color.size() == 7 && type.color != "#001122") ids.push_back(type.id);
        return ids;
    }

    static Link link(const std::string& key, int type, int clicks, bool enabled = true) {
        Link l;
        l.key = key;
        l.type = type;
        l.counter = clicks;
        l.enabled = enabled;
        l.url = key;
        return l;
    }

    // The length in design points of the run of `color` from x to the right at height y.
    float runLength(const engine::Image& image, float x, float y, engine::Color3B color) const {
        const float step = 1.0f / engine::Director::getInstance()->getResolutionScale();
        float length = 0;
        while (length < 480 && near(pixel(image, x + length + step * 0.5f, y), color, 12))
            length += step;
        return length;
    }
};

TEST_F(StatsChartTest, RowsAreTheSwitchedOnLinksMostClickedFirstWithTheirShares) {
    const std::vector<int> types = colouredTypes();
    ASSERT_GE(types.size(), 4u);
    Tag tag;
    tag.links = {link("a", types[0], 10), link("off", types[1], 99, false), link("b", types[2], 30),
                 link("c", types[3], 0), link("d", types[0], 10)};
    const auto rows = LinkClicksChart::rowsOf(tag);
    std::vector<std::string> keys;
    for (const auto& row : rows) keys.push_back(row.key);
    // Ties keep the tag's order; a switched-off link is not shown, whatever its count.
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "d", "c"}));
    EXPECT_EQ(rows[0].color,
              ColorsHelper::fromHex(FirebaseData::getInstance()->getTypeColor(types[2])));

    struct Case {
        int clicks, total;
        const char* text;
    } cases[] = {{30, 50, "60%"},  {1, 3, "33%"},   {0, 50, "0%"},   {0, 0, "0%"},
                 {1, 1000, "<1%"}, {5, 1000, "1%"}, {50, 50, "100%"}};
    for (const Case& c : cases)
        EXPECT_EQ(LinkClicksChart::shareText(c.clicks, c.total), c.text)
            << c.clicks << "/" << c.total;

    Tag none;
    none.links = {link("off", types[0], 5, false)};
    EXPECT_EQ(LinkClicksChart::create(none, engine::Size(200, 100), {0, 0, 0, 255}), nullptr);
}

TEST_F(StatsChartTest, TheDialogDrawsEachBarInProportionToItsClicks) {
    const std::vector<int> types = colouredTypes();
    ASSERT_GE(types.size(), 3u);
    Tag tag;
    tag.tag = "bars";
    tag.key = "-Kbars";
    tag.links = {link("x", types[0], 12), link("y", types[1], 48), link("z", types[2], 24)};
    for (const auto& frame : quorb::testing::kFrames) {
        SCOPED_TRACE(frame.name);
        useFrame(frame.size);
        StatsDialog* dialog = StatsDialog::create();
        dialog->setDialogType(E_DIALOG_STATS);
        ASSERT_TRUE(dialog->showDataFor(&tag));
        open(dialog, E_DIALOG_STATS);
        auto* chart = dynamic_cast<LinkClicksChart*>(driver->find("//linksChart"));
        ASSERT_NE(chart, nullptr);
        ASSERT_EQ(chart->rows().size(), 3u);
        const engine::Image image = screen(std::string("stats-chart-") + frame.name);
        std::vector<float> drawn;
        for (size_t i = 0; i < 3; ++i) {
            const engine::Rect bar = chart->barRect(i);
            const engine::Vec2 start =
                chart->convertToWorldSpace(engine::Vec2(bar.getMinX(), bar.getMidY()));
            drawn.push_back(runLength(image, start.x, start.y, chart->rows()[i].color));
        }
        // 48, 24, 12: the first bar spans the chart, the others a half and a quarter of it.
        const float span = chart->barSpan() * chart->getScale();
        ASSERT_GT(span, 40.0f) << "the chart has room for its bars";
        const float pixel = 1.5f / engine::Director::getInstance()->getResolutionScale();
        EXPECT_NEAR(drawn[0], span, pixel);
        EXPECT_NEAR(drawn[1], span / 2, pixel);
        EXPECT_NEAR(drawn[2], span / 4, pixel);
        auto text = [&](int i) {
            return dynamic_cast<engine::Label*>(chart->getChildByName("clicks" + std::to_string(i)))
                ->getString();
        };
        EXPECT_EQ(text(0), "48  57%");
        EXPECT_EQ(text(2), "12  14%");
        dialog->removeFromParent();
        driver->advance(1);
    }
}

TEST_F(StatsChartTest, LinksPastTheRoomAreSummedInOneLastRow) {
    const std::vector<int> types = colouredTypes();
    ASSERT_GE(types.size(), 1u);
    Tag tag;
    for (int i = 0; i < 12; ++i)
        tag.links.push_back(link("k" + std::to_string(i), types[0], i + 1));
    const float height = LinkClicksChart::kMinRowHeight * 5 + 1;
    LinkClicksChart* chart =
        LinkClicksChart::create(tag, engine::Size(200, height), {0, 0, 0, 255});
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->rows().size(), 5u);
    EXPECT_EQ(chart->rows()[0].clicks, 12);
    EXPECT_EQ(chart->rows()[3].clicks, 9);
    // The eight least clicked (1 to 8) in one row, drawn as its share of the longest bar.
    EXPECT_TRUE(chart->rows()[4].key.empty());
    EXPECT_EQ(chart->rows()[4].clicks, 36);
    EXPECT_FLOAT_EQ(chart->barLength(0), chart->barSpan() * 12 / 36);
    EXPECT_FLOAT_EQ(chart->barLength(4), chart->barSpan());
}

}  // namespace
