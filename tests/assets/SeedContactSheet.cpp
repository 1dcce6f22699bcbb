// Draws the catalogue's icons as the app shows them, for a person to look at:
// build/test-artifacts/seed-icons.png. Type icons on a bubble of the type's colour (the tag's
// green for the custom type), category icons tinted red on a white bubble.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "SeedFiles.h"

using namespace quorb_test;

namespace {

// Copies the pixels row by row, because a surface's stride may be wider than `width` pixels. The
// caller owns the result and has to destroy it.
cairo_surface_t* surfaceOf(const Picture& p) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.pixels.begin() + y * p.width, p.width,
                    reinterpret_cast<uint32_t*>(data + y * stride));
    cairo_surface_mark_dirty(s);
    return s;
}

// Skips the leading "#" and splits the rest, so "#F75556" sets red 247, green 85 and blue 86, each
// over 255.
void setHex(cairo_t* cr, const std::string& hex) {
    unsigned v = std::stoul(hex.substr(1), nullptr, 16);
    cairo_set_source_rgb(cr, (v >> 16 & 255) / 255.0, (v >> 8 & 255) / 255.0, (v & 255) / 255.0);
}

TEST(SeedContactSheet, DrawsEveryIconOnItsBubble) {
    nlohmann::json seed = loadSeed();
    ASSERT_FALSE(seed.is_discarded());
    // An empty `tint` means the icon keeps its own colours.
    struct Entry {
        Picture icon;
        std::string bubble, tint;
    };
    std::vector<Entry> entries;
    for (auto& [k, t] : seed["types"].items()) {
        std::string color = t.value("color", "#FFB933");
        entries.push_back(
            {decodeIcon(t.value("icon", "")), color == "#001122" ? "#1FBB7E" : color, ""});
    }
    for (auto& [k, c] : seed["categories"].items())
        entries.push_back({decodeIcon(c.value("icon", "")), "#FFFFFF", "#F75556"});

    const int cell = 64, cols = 12;
    // Rounds up: 25 entries give (25 + 11) / 12 = 3 rows, the last one holding a single icon.
    int rows = int(entries.size() + cols - 1) / cols;
    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cell, rows * cell);
    cairo_t* cr = cairo_create(sheet);
    setHex(cr, "#263238");
    cairo_paint(cr);
    for (size_t i = 0; i < entries.size(); ++i) {
        double x = (i % cols) * cell, y = (i / cols) * cell;
        setHex(cr, entries[i].bubble);
        // Radius 28 leaves a margin of 4 pixels inside the 64 pixel cell.
        cairo_arc(cr, x + cell / 2.0, y + cell / 2.0, cell / 2.0 - 4, 0, 2 * M_PI);
        cairo_fill(cr);
        // An icon text that does not decode gives an empty picture; the message names the entry by
        // its index.
        ASSERT_FALSE(entries[i].icon.empty()) << "entry " << i;
        cairo_surface_t* icon = surfaceOf(entries[i].icon);
        double ox = x + (cell - entries[i].icon.width) / 2.0,
               oy = y + (cell - entries[i].icon.height) / 2.0;
        if (entries[i].tint.empty()) {
            cairo_set_source_surface(cr, icon, ox, oy);
            cairo_paint(cr);
        } else {
            // The icon serves as a mask here: only its alpha counts, and the colour comes wholly
            // from `tint`.
            setHex(cr, entries[i].tint);
            cairo_mask_surface(cr, icon, ox, oy);
        }
        cairo_surface_destroy(icon);
    }
    cairo_destroy(cr);
    // Cairo does not create the folder for its output file; a folder that already exists is no
    // error here.
    std::filesystem::create_directories(QUORB_ARTIFACT_DIR);
    std::string out = std::string(QUORB_ARTIFACT_DIR) + "/seed-icons.png";
    EXPECT_EQ(cairo_surface_write_to_png(sheet, out.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(sheet);
}

}  // namespace
