#include <gtest/gtest.h>

#include <vector>

#include "engine/render/TextAtlas.h"
#include "engine/testing/TestDriver.h"

namespace {

using namespace engine;

class TextAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = std::make_unique<TestDriver>();
        TextAtlas::instance().frameEnded();  // places given back by earlier tests
    }
    std::unique_ptr<TestDriver> driver_;
};

struct Box {
    int x, y, w, h;
};

Box boxOf(const TextAtlas::Slot& s) { return {s.x(), s.y(), s.width(), s.height()}; }

// Pictures of many sizes: inside their page, never overlapping (borders included), and every
// place comes back when the pictures go, so the same pictures land where they did before.
TEST_F(TextAtlasTest, PlacesDoNotOverlapAndComeBack) {
    TextAtlas& atlas = TextAtlas::instance();
    const int pad = TextAtlas::kPadding;
    auto placeAll = [&](std::vector<TextAtlas::Slot>& slots) {
        for (int i = 0; i < 300; ++i)
            slots.push_back(atlas.place(20 + (i * 37) % 300, 10 + i % 23));
    };
    std::vector<TextAtlas::Slot> slots;
    placeAll(slots);
    std::vector<Box> first;
    for (const auto& s : slots) {
        ASSERT_TRUE(s);
        const Box b = boxOf(s);
        EXPECT_GE(b.x - pad, 0);
        EXPECT_GE(b.y - pad, 0);
        EXPECT_LE(b.x + b.w + pad, TextAtlas::kPageSize);
        EXPECT_LE(b.y + b.h + pad, TextAtlas::kPageSize);
        first.push_back(b);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        for (std::size_t j = i + 1; j < slots.size(); ++j) {
            if (slots[i].texture() != slots[j].texture()) continue;
            const Box& a = first[i];
            const Box& b = first[j];
            const bool apart = a.x + a.w + pad <= b.x - pad || b.x + b.w + pad <= a.x - pad ||
                               a.y + a.h + pad <= b.y - pad || b.y + b.h + pad <= a.y - pad;
            EXPECT_TRUE(apart) << i << " and " << j << " overlap";
        }
    }
    const int pages = atlas.pageCount();
    EXPECT_GE(pages, 2);  // 300 pictures of up to 320 x 35 pixels do not fit one page

    // Every other picture goes, then all of them: gaps are joined again.
    Texture* firstPage = slots[0].texture();
    for (std::size_t i = 0; i < slots.size(); i += 2) slots[i] = TextAtlas::Slot();
    slots.clear();
    // Not before the frame ends: a place given back is not reused within its frame.
    TextAtlas::Slot during = atlas.place(first[0].w, first[0].h);
    EXPECT_EQ(atlas.pageCount(), pages);
    EXPECT_FALSE(during.texture() == firstPage && during.x() == first[0].x &&
                 during.y() == first[0].y);
    during = TextAtlas::Slot();
    atlas.frameEnded();
    EXPECT_LT(atlas.pageCount(), pages);
    placeAll(slots);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Box b = boxOf(slots[i]);
        EXPECT_TRUE(b.x == first[i].x && b.y == first[i].y) << i;
    }
    EXPECT_EQ(atlas.pageCount(), pages);
}

TEST_F(TextAtlasTest, PicturesTooLargeStayOutAndWritesLandInPlace) {
    TextAtlas& atlas = TextAtlas::instance();
    EXPECT_FALSE(atlas.place(TextAtlas::kPageSize, 10));
    EXPECT_FALSE(atlas.place(10, TextAtlas::kPageSize / 4));
    EXPECT_FALSE(atlas.place(0, 10));

    // A picture written over a place that held another: its border is transparent again.
    TextAtlas::Slot old = atlas.place(6, 3);
    ASSERT_TRUE(old);
    old.write(std::vector<std::uint8_t>(6 * 3 * 4, 200).data());
    const Box where = boxOf(old);
    old = TextAtlas::Slot();
    atlas.frameEnded();
    TextAtlas::Slot slot = atlas.place(4, 2);
    ASSERT_TRUE(slot);
    ASSERT_EQ(slot.x(), where.x);
    ASSERT_EQ(slot.y(), where.y);
    std::vector<std::uint8_t> px(4 * 2 * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i);
    slot.write(px.data());
    const Image& page = slot.texture()->getImage();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = &px[(y * 4 + x) * 4];
            const std::uint32_t want = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                       std::uint32_t(p[2]) << 8 | p[3];
            EXPECT_EQ(page.pixelAt(slot.x() + x, slot.y() + y), want);
        }
    }
    EXPECT_EQ(page.pixelAt(slot.x() + 4, slot.y()) & 0xFF, 0u);        // right border
    EXPECT_EQ(page.pixelAt(slot.x(), slot.y() + 2) & 0xFF, 0u);        // bottom border
    EXPECT_EQ(page.pixelAt(slot.x() + 5, slot.y() + 1) & 0xFF, 200u);  // the old picture, beyond
    const Rect r = slot.texRect();
    EXPECT_FLOAT_EQ(r.origin.x * TextAtlas::kPageSize, float(slot.x()));
    EXPECT_FLOAT_EQ(r.size.height * TextAtlas::kPageSize, 2.0f);
}

}  // namespace
