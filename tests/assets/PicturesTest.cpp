// The rendered pictures: every source at the three resource sizes, at its declared size times the
// scale, current with its source, not blank, and light wherever the app tints it.
#include "PicturesFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace pictures;
namespace fs = std::filesystem;

namespace {

// Pictures the app tints (multiplies by a colour). They have to be white or near it where they are
// opaque, or the tint would come out darker than the colour asked for.
const std::set<std::string> kTinted{
    "quorb/components/left-small",
    "quorb/components/top-small",
    "quorb/components/right-small",
    "quorb/components/bottom1-small",
    "quorb/components/bottom2-small",
    "quorb/components/left-large",
    "quorb/components/top-large",
    "quorb/components/right-large",
    "quorb/components/bottom1-large",
    "quorb/components/bottom2-large",
    "bubblebg",
    "bubblebg-small",
    "linkPreviewBg",
    "linkPreviewConnection",
    "desc-border",
    "inputBg",
    "icons/settings/feedback",
    "icons/settings/sound",
    "icons/settings/vibrate",
    "icons/settings/notifications",
    "icons/settings/rate",
    "icons/settings/signout",
    "icons/settings/checked",
    "icons/settings/unchecked",
};

// Pictures that are blank on purpose: they only give a button its touch area.
const std::set<std::string> kBlank{"empty"};

TEST(Pictures, EverySourceRendersAtTheThreeSizes) {
    std::string error;
    const auto sources = allSources(&error);
    EXPECT_EQ(error, "");
    ASSERT_GT(sources.size(), 30u);
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        for (const auto& size : kSizes) {
            const fs::path png = renderedPath(source, size);
            auto surface = loadPng(png);
            ASSERT_TRUE(surface) << png << " is missing or not a PNG";
            EXPECT_EQ(cairo_image_surface_get_width(surface.get()),
                      std::lround(source.width * size.scale))
                << size.folder;
            EXPECT_EQ(cairo_image_surface_get_height(surface.get()),
                      std::lround(source.height * size.scale))
                << size.folder;
            EXPECT_GE(fs::last_write_time(png), fs::last_write_time(source.svg))
                << png << " is stale";
        }
    }
}

TEST(Pictures, PicturesAreNotBlankAndTintedOnesAreLight) {
    const auto sources = allSources(nullptr);
    for (const auto& tinted : kTinted)
        EXPECT_TRUE(std::any_of(sources.begin(), sources.end(),
                                [&](const Source& s) { return s.name == tinted; }))
            << tinted << " has no source";
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        auto surface = loadPng(renderedPath(source, kSizes[1]));
        ASSERT_TRUE(surface);
        const int w = cairo_image_surface_get_width(surface.get());
        const int h = cairo_image_surface_get_height(surface.get());
        int visible = 0, opaque = 0, light = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba p = pixelAt(surface.get(), x, y);
                if (p.a > 0.05) ++visible;
                if (p.a > 0.9) {
                    ++opaque;
                    if (std::min({p.r, p.g, p.b}) > 0.85) ++light;
                }
            }
        if (kBlank.count(source.name)) {
            EXPECT_EQ(visible, 0);
            continue;
        }
        EXPECT_GT(visible, 0) << "blank picture";
        if (kTinted.count(source.name)) {
            ASSERT_GT(opaque, 0);
            EXPECT_GE(light, opaque * 97 / 100)
                << "a tinted picture must be light where it is opaque";
        }
    }
}

}  // namespace
