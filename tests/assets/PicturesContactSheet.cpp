// A contact sheet of every picture, written to the artifact folder as assets.png for people to look
// at: first the pictures put together as the app shows them (badges, bubbles, a dialog frame), then
// each picture on its own, tinted where the app tints it, on the kind of ground it is shown on.
#include "PicturesSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace pictures;
namespace fs = std::filesystem;

namespace {

const Colour kGreen = hex("#1FBB7E"), kAmber = hex("#FFB933"), kRed = hex("#F75556"),
             kCyan = hex("#37CDE7");
const Colour kSkyTop = hex("#2F8CF0"), kSkyBottom = hex("#2A3F66");
const Colour kWarmTop = hex("#FE8F47"), kWarmBottom = hex("#E8467B");

// How the app tints a picture when it is shown alone on the sheet.
const std::map<std::string, Colour> kSheetTint{
    {"quorb/components/left-small", kGreen},
    {"quorb/components/left-large", kGreen},
    {"quorb/components/top-small", kAmber},
    {"quorb/components/top-large", kAmber},
    {"quorb/components/right-small", kRed},
    {"quorb/components/right-large", kRed},
    {"quorb/components/bottom1-small", kCyan},
    {"quorb/components/bottom1-large", kCyan},
    {"quorb/components/bottom2-small", kCyan},
    {"quorb/components/bottom2-large", kCyan},
    {"bubblebg", kGreen},
    {"bubblebg-small", kRed},
    {"linkPreviewBg", hex("#4A90E2")},
    {"linkPreviewConnection", hex("#4A90E2")},
    {"desc-border", hex("#043D7F")},
    {"inputBg", kAmber},
    {"icons/settings/feedback", hex("#51A2E8")},
    {"icons/settings/sound", hex("#51A2E8")},
    {"icons/settings/vibrate", hex("#51A2E8")},
    {"icons/settings/notifications", hex("#51A2E8")},
    {"icons/settings/rate", hex("#51A2E8")},
    {"icons/settings/signout", hex("#51A2E8")},
    {"icons/settings/checked", hex("#51A2E8")},
    {"icons/settings/unchecked", hex("#51A2E8")},
};

// Pictures shown on the white dialog panel rather than on the coloured background.
bool onWhite(const std::string& name) {
    if (name == "dialogs/icons/trash" || name == "dialogs/editBg") return false;
    for (const char* prefix :
         {"dialogs/icons/", "icons/settings/", "icons/spinner-black", "dialogs/bg",
          "dialogs/editBg", "dialogs/shareTagInput", "enterLinkBg", "desc-input", "saveTagTextBg",
          "icons/category/", "signup", "empty"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// A badge as the tag badge widget stacks it.
void badge(Sheet& s, double x, double y, const char* suffix, double scale, bool empty) {
    const Colour left = empty ? hex("#C1C1C1") : kGreen, top = empty ? hex("#E1E1E1") : kAmber,
                 right = empty ? hex("#B3B3B3") : kRed, bottom = empty ? hex("#939393") : kCyan;
    const std::string base = std::string("quorb/components/");
    s.draw(base + "bottom2-" + suffix, x, y, scale, bottom);
    s.draw(base + "left-" + suffix, x, y, scale, left);
    s.draw(base + "top-" + suffix, x, y, scale, top);
    s.draw(base + "right-" + suffix, x, y, scale, right);
    s.draw(base + "bottom1-" + suffix, x, y, scale, bottom);
    s.draw(base + "sign-" + suffix, x, y, scale);
    if (empty)
        s.draw(base + "create", x + (33 - 22.5) * kPx, y - (13 - 22.5) * kPx);
    else
        s.text("QUORB", x, y + 3.5 * scale * kPx * (std::string(suffix) == "large" ? 1.4 : 1),
               (std::string(suffix) == "large" ? 9 : 7) * scale * kPx, {0, 0, 0});
}

void composites(Sheet& s, double top, double width) {
    const double h = 420;
    s.box(0, top, width, h, kSkyTop, kSkyBottom);
    s.text("Put together", 16, top + 24, 16, kWhite, false, true);
    // Badges: small, default, large and the empty slot.
    badge(s, 90, top + 150, "small", 0.65, false);
    badge(s, 200, top + 150, "small", 1.0, false);
    badge(s, 340, top + 150, "large", 1.0, false);
    badge(s, 470, top + 150, "small", 0.65, true);
    // The home ring with the search logo, the prompt bubble at the top and link bubbles.
    const double rx = 760, ry = top + 215;
    s.draw("icons/linkpath", rx, ry);
    s.draw("icons/quorb", rx, ry);
    s.text("HELLO_", rx, ry + 5 * kPx, 14 * kPx * 0.9, hex("#263238"));
    const char* icons[] = {"icons/type",     "icons/link",     "icons/found",
                           "icons/notfound", "icons/timeout",  "icons/loading",
                           "icons/plus",     "icons/editLink", "icons/discover"};
    const Colour colours[] = {kAmber, kGreen, kGreen, kRed,  hex("#FF7A33"),
                              kCyan,  kGreen, kGreen, kGreen};
    for (int i = 0; i < 9; ++i) {
        const double a = (90 + i * 40) * 3.14159265358979 / 180, r = 70 * kPx;
        const double bx = rx + r * std::cos(a), by = ry - r * std::sin(a);
        s.draw("bubblebg", bx, by, 1, colours[i]);
        s.draw(icons[i], bx, by, i == 8 ? 0.85 : 1);
    }
    // A dialog frame: panel, header, close button and title icon.
    const double dx = 1000, dy = top + 40, dw = 200, dh = 110;
    s.drawNineSlice("dialogs/bg", dx, dy, dw, dh, 16, 16);
    s.drawNineSlice("dialogs/settingsHeaderBg", dx, dy, dw, 35, 16, 12);
    s.draw("dialogs/close", dx + (dw - 7 - 10) * kPx, dy + 17 * kPx);
    s.draw("settings", dx + (dw / 2 - 38) * kPx, dy + 19 * kPx);
    s.text("Settings", dx + dw / 2 * kPx, dy + 24 * kPx, 14 * kPx, kWhite);
}

void drawContactSheet() {
    const auto sources = allSources(nullptr);
    ASSERT_FALSE(sources.empty());
    const int columns = 10;
    const double cellW = 170, cellH = 150;
    const double width = columns * cellW;
    const double compositeH = 420;
    const int rows = (static_cast<int>(sources.size()) + columns - 1) / columns;
    Sheet sheet(static_cast<int>(width), static_cast<int>(compositeH + rows * cellH + 10));
    composites(sheet, 0, width);
    for (size_t i = 0; i < sources.size(); ++i) {
        const auto& source = sources[i];
        const double x = (i % columns) * cellW, y = compositeH + (i / columns) * cellH;
        if (onWhite(source.name)) {
            sheet.box(x + 3, y + 3, cellW - 6, cellH - 6, hex("#F4F6F8"), hex("#E6EBEF"));
        } else if (source.name.rfind("intro/", 0) == 0) {
            sheet.box(x + 3, y + 3, cellW - 6, cellH - 6, hex("#4FC3F7"), hex("#1E88E5"));
        } else {
            const bool warm = source.name == "bottomInfoBgWhite" || source.name == "inputBg";
            sheet.box(x + 3, y + 3, cellW - 6, cellH - 6, warm ? kWarmTop : kSkyTop,
                      warm ? kWarmBottom : kSkyBottom);
        }
        // Fit the picture into the cell; most are smaller and drawn at their own size.
        const double pw = source.width * kPx, ph = source.height * kPx;
        const double fit = std::min({1.0, (cellW - 16) / pw, (cellH - 34) / ph});
        auto tint = kSheetTint.find(source.name);
        sheet.draw(source.name, x + cellW / 2, y + 8 + (cellH - 34) / 2, fit,
                   tint == kSheetTint.end() ? kWhite : tint->second);
        const bool dark = onWhite(source.name);
        sheet.text(source.name, x + cellW / 2, y + cellH - 18, 10, dark ? hex("#263238") : kWhite);
        char size[64];
        std::snprintf(size, sizeof size, "%gx%g pt%s", source.width, source.height,
                      fit < 1 ? " (shrunk)" : "");
        sheet.text(size, x + cellW / 2, y + cellH - 6, 9, dark ? hex("#607D8B") : hex("#DDE6EE"));
    }
    EXPECT_TRUE(sheet.missing.empty()) << sheet.missing.front();
    fs::create_directories(QUORB_ARTIFACT_DIR);
    EXPECT_TRUE(sheet.write(fs::path(QUORB_ARTIFACT_DIR) / "assets.png"));
}

TEST(Pictures, ContactSheet) {
    drawContactSheet();
    releaseFontCaches();
}

}  // namespace
