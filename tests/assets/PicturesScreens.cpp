// Screens put together from the pictures at the places, scales and tints the screens use, written
// to the artifact folder as assets-screens.png: to see that the pictures fit each other and the
// 480 x 320 design area (a bubble clear of the buttons under the ring, a tutorial arrow that reaches
// its button, white words on a panel that is not white).
#include "PicturesSheet.h"

#include <gtest/gtest.h>

using namespace pictures;

namespace {

// The four tag colours as tints. badge() gives green, amber, red and cyan to the left, top, right
// and bottom pieces, and the screens below reuse them for bubbles, cards and small buttons.
const Colour kGreen = hex("#1FBB7E"), kAmber = hex("#FFB933"), kRed = hex("#F75556"),
             kCyan = hex("#37CDE7");
const Colour kBlue = hex("#51A2E8"), kDark = hex("#263238");
const double kW = 480, kH = 320;

// One 480 x 320 design area on the sheet, in design points with y upwards.
class Screen {
public:
    // (x, y) is the upper left corner of the area on the sheet and k the number of sheet units per
    // design point. The title goes above the area, so it has to be drawn before the clip is set.
    // The sheet and the source map are held by reference and must outlive the screen.
    Screen(Sheet& sheet, const std::map<std::string, Source>& sources, double x, double y, double k,
           const std::string& title)
        : s(sheet), m_sources(sources), m_x(x), m_y(y), m_k(k) {
        s.text(title, x, y - 8, 15, kDark, false, true);
        cairo_t* cr = s.cr();
        cairo_save(cr);
        cairo_rectangle(cr, x, y, kW * k, kH * k);
        cairo_clip(cr);
        m_clipped = true;
    }
    // Ends the clip by undoing the constructor's cairo_save. Saved states nest, so a screen must
    // be gone before the next one is made on the same sheet; otherwise the new title and area
    // would be cut to the old clip.
    ~Screen() {
        if (m_clipped) cairo_restore(s.cr());
    }
    double px(double x) const { return m_x + x * m_k; }
    // Flips y, because the sheet counts downwards: with m_y = 40 and m_k = 1.5, y = 320 gives 40
    // (the top edge), y = 309 gives 56.5 and y = 0 gives 520.
    double py(double y) const { return m_y + (kH - y) * m_k; }
    // w() and h() give the nominal size in points, before any scale passed to pic(), so callers
    // multiply by that scale where they want the drawn size. A name that is not in the map makes
    // at() throw std::out_of_range.
    double w(const std::string& name) const { return m_sources.at(name).width; }
    double h(const std::string& name) const { return m_sources.at(name).height; }

    void gradient(Colour a, Colour b, double alpha = 1, double x = 0, double y = 0,
                  double width = kW, double height = kH) {
        // The box starts at its upper edge on the sheet, hence py(y + height) for a rectangle
        // given by its lower left corner.
        s.box(px(x), py(y + height), width * m_k, height * m_k, a, b, alpha);
    }
    // Lays black over what is drawn so far. Whatever should stay bright, such as a dialog or a
    // highlighted button, must be drawn after this call.
    void dim(double alpha) { gradient({0, 0, 0}, {0, 0, 0}, alpha); }
    // A picture centred at (x, y).
    void pic(const std::string& name, double x, double y, double scale = 1, Colour tint = kWhite,
             double opacity = 1, double degrees = 0) {
        s.draw(name, px(x), py(y), scale * m_k / kPx, tint, opacity,
               degrees * 3.14159265358979 / 180);
    }
    // A nine-slice picture with its lower left corner at (x, y).
    void nine(const std::string& name, double x, double y, double width, double height, double capX,
              double capY, Colour tint = kWhite, double opacity = 1) {
        // Width, height and caps stay in design points here and m_k is passed on its own, unlike
        // in gradient() and rect(), which multiply the size by m_k first.
        s.drawNineSlice(name, px(x), py(y + height), width, height, capX, capY, tint, m_k, opacity);
    }
    // Text centred (or starting) at (x, y), y being the middle of the line.
    void text(const std::string& t, double x, double y, double size, Colour c = kWhite,
              bool centred = true, bool bold = false) {
        // Moves y down by 0.36 of the type size, from the middle of the line to the y the sheet's
        // text call takes: size 10 at m_k = 1.5 is 15 sheet units, so the shift is 5.4.
        s.text(t, px(x), py(y) + size * m_k * 0.36, size * m_k, c, centred, bold);
    }
    void rect(double x, double y, double width, double height, Colour c, double alpha) {
        s.box(px(x), py(y + height), width * m_k, height * m_k, c, c, alpha);
    }
    // A text button drawn nine-slice: the title's size plus the padding.
    void button(const std::string& name, const std::string& title, double x, double y, double size,
                double padW, double padH, double capX, double capY, Colour tint = kWhite,
                Colour titleColour = kWhite) {
        // The title is not measured: its width is taken as 0.62 of the type size per byte, which
        // suits the ASCII titles used here. "SAVE" at size 11 with padding 25 x 8 gives 27.28 + 25
        // = 52.28 wide and 13.75 + 8 = 21.75 high.
        const double tw = title.size() * size * 0.62, th = size * 1.25;
        const double bw = tw + padW, bh = th + padH;
        nine(name, x - bw / 2, y - bh / 2, bw, bh, capX, capY, tint);
        text(title, x, y, size, titleColour);
    }

    // The tag badge: five tinted pieces and the sign, as the badge stacks them.
    void badge(double x, double y, bool large, double pieceScale, const std::string& name,
               bool empty = false) {
        // The order makes the pieces interlock: the bottom colour is split in two, with bottom2
        // under the left piece and bottom1 over the right one. The pieces share one centre, so
        // their position within the ring comes from the pictures themselves.
        const char* suffix = large ? "-large" : "-small";
        const Colour left = empty ? hex("#C1C1C1") : kGreen, top = empty ? hex("#E1E1E1") : kAmber;
        const Colour right = empty ? hex("#B3B3B3") : kRed, bottom = empty ? hex("#939393") : kCyan;
        const std::string base = "quorb/components/";
        pic(base + "bottom2" + suffix, x, y, pieceScale, bottom);
        pic(base + "left" + suffix, x, y, pieceScale, left);
        pic(base + "top" + suffix, x, y, pieceScale, top);
        pic(base + "right" + suffix, x, y, pieceScale, right);
        pic(base + "bottom1" + suffix, x, y, pieceScale, bottom);
        pic(base + "sign" + suffix, x, y, pieceScale);
        // The create sign is placed from the badge's lower left corner, taken as 40 or 22.5 points
        // from the centre and not scaled: a small badge gets it at (x + 10.5, y - 9.5). An empty
        // badge ignores the name. Otherwise the type size follows the square of the scale: "ANNA"
        // at 0.8 is 10 x 0.64 = 6.4, while names longer than five bytes start from 8.
        if (empty)
            pic(base + "create", x - (large ? 40 : 22.5) + 33, y - (large ? 40 : 22.5) + 13);
        else if (!name.empty())
            text(name, x, y - 0.4 * pieceScale,
                 (name.size() > 5 ? 8 : 10) * pieceScale * pieceScale, {0, 0, 0});
    }

    Sheet& s;

private:
    // Refers to the map in drawScreens(), which is filled before the first screen and not changed
    // afterwards.
    const std::map<std::string, Source>& m_sources;
    double m_x, m_y, m_k;
    bool m_clipped = false;
};

// The gradient background's first colours: the cool or the warm palette, over black at 220.
void background(Screen& sc, bool warm) {
    // The opaque black base keeps the sheet from showing through the gradient. At 220/255 the
    // black takes about 14% of the light, so a channel at 255 ends up at 220.
    sc.gradient({0, 0, 0}, {0, 0, 0});
    if (warm)
        sc.gradient(hex("#FE8F47"), hex("#FF467B"), 220 / 255.0);
    else
        sc.gradient(hex("#0080FF"), hex("#40FFF2"), 220 / 255.0);
}

void navigationBar(Screen& sc, const std::string& title) {
    // The bar's middle line, 11 points below the top edge of the area. The side icons are placed
    // by their centres, from the icon widths, so a changed picture width moves them.
    const double y = 309;
    sc.text(title, kW / 2, y, 14);
    sc.pic("icons/drawer", sc.w("icons/drawer") + 2, y);
    sc.pic("icons/plus-button", kW - sc.w("icons/plus-button"), y);
    sc.pic("icons/shuffle", kW - sc.w("icons/plus-button") - 22, y);
}

void splash(Screen& sc) {
    background(sc, false);
    // Everything hangs from the logo or the middle of the area: the logo is centred at 210, the
    // name at 135 and the spinner at 160 - 85 = 75.
    const double logoY = kH - 110;
    sc.pic("icons/quorb", kW / 2, logoY);
    sc.pic("new-logo", kW / 2, logoY - 75, 0.5);
    sc.pic("icons/spinner", kW / 2, kH / 2 - 85, 0.7);
}

void home(Screen& sc) {
    background(sc, false);
    navigationBar(sc, "Browse");
    sc.pic("icons/info", sc.w("icons/drawer") + 2 + 20, 309);
    // A full picture height plus 33 below the top, so the logo's upper edge is 33 points plus half
    // its height down. The other home screens repeat this formula and have to change with it.
    const double cy = kH - sc.h("icons/quorb") - 33;
    sc.pic("icons/linkpath", kW / 2, kH - sc.h("icons/linkpath") + 15);
    sc.pic("icons/quorb", kW / 2, cy);
    sc.text("ANNA", kW / 2, cy, 14 * 0.75 * 1.2, kDark);
    // Four links at 0, 90, 180 and 270 degrees, and one opened preview would sit on the logo.
    const double ringY = kH - sc.h("icons/linkpath") + 15, r = sc.w("icons/linkpath") / 2;
    const char* icons[] = {"icons/link", "icons/discover", "icons/editLink", "icons/plus"};
    const Colour colours[] = {kGreen, kAmber, kRed, kCyan};
    for (int i = 0; i < 4; ++i) {
        // Angles run counter-clockwise from the right because y points upwards: i = 0 is right, 1
        // top, 2 left and 3 bottom. The bubble is drawn before its icon, which would otherwise be
        // hidden.
        const double a = i * 90 * 3.14159265358979 / 180;
        sc.pic("bubblebg", kW / 2 + r * std::cos(a), ringY + r * std::sin(a), 1, colours[i]);
        sc.pic(icons[i], kW / 2 + r * std::cos(a), ringY + r * std::sin(a));
    }
    // The tag's buttons under the ring.
    const double holderY = kH / 2 - 83 + 15;
    sc.button("saveBg", "SAVE", kW / 2 - 35, holderY, 11, 25, 8, 15, 10);
    sc.button("shareBg", "SHARE", kW / 2 + 35, holderY, 11, 17, 8, 15, 10);
    // The statistics page of the bottom panel.
    sc.nine("bottomInfoBg", 5, 5, kW - 10, 65, 10, 10);
    sc.text("STATS +ANNA", kW / 2, 65 + 5 - 5 - 5, 9);
    sc.pic("bottomNext", kW - 5 - 10, 5 + 65 - 10);
    const char* stats[] = {"icons/eyeIcon", "icons/peopleIcon", "icons/clickIcon",
                           "icons/sharedIcon"};
    const Colour tints[] = {kAmber, kRed, kCyan, kGreen};
    // Four columns of 470 / 4 - 5 = 112.5 points start at x = 25, so the last one ends at 475, the
    // panel's right edge. The first bubble is centred at 25 + 56.25 = 81.25.
    const double columnW = (kW - 10) * 0.25 - 5;
    for (int i = 0; i < 4; ++i) {
        const double x = 5 + 20 + i * columnW, by = 5 + 5 + 35 - 9 - 3;
        sc.pic("bubblebg-small", x + columnW / 2, by, 1.2, tints[i]);
        sc.pic(stats[i], x + columnW / 2, by, 1.2 * 0.7);
        sc.text(std::to_string(12 * (i + 1)), x + columnW / 2, by - 13, 8);
        sc.text("views", x + columnW / 2, by - 21, 4);
    }
}

// Holding a bubble lays a preview card over the logo; holding the info button, the description.
void homePreviewAndDescription(Screen& sc, bool description) {
    // The ring and the logo come first in both variants, since the card is meant to cover the logo
    // at the same centre cy. The flag then picks the link preview or the description.
    background(sc, false);
    navigationBar(sc, "Browse");
    const double ringY = kH - sc.h("icons/linkpath") + 15, r = sc.w("icons/linkpath") / 2;
    sc.pic("icons/linkpath", kW / 2, ringY);
    const double cy = kH - sc.h("icons/quorb") - 33;
    sc.pic("icons/quorb", kW / 2, cy);
    const Colour colours[] = {kRed, kGreen, kAmber};
    const char* icons[] = {"icons/link", "icons/discover", "icons/editLink"};
    for (int i = 0; i < 3; ++i) {
        const double a = i * 120 * 3.14159265358979 / 180;
        sc.pic("bubblebg", kW / 2 + r * std::cos(a), ringY + r * std::sin(a), 1, colours[i]);
        sc.pic(icons[i], kW / 2 + r * std::cos(a), ringY + r * std::sin(a));
    }
    const double W = sc.w("linkPreviewBg"), H = sc.h("linkPreviewBg");
    if (!description) {
        // The card for the bubble at angle 0: tinted card, icon copy, connector, address bar, title.
        sc.pic("linkPreviewBg", kW / 2, cy, 1, kRed);
        // Half the icon's height is taken at its drawn scale of 1.3, which leaves exactly 10
        // points between the card's top edge and the icon.
        sc.pic("icons/link", kW / 2, cy + H / 2 - sc.h("icons/link") * 1.3 / 2 - 10, 1.3);
        // An offset from the card's lower left corner. After the - W / 2 and + 5 below, the
        // connector's centre is trunc(W / 2) + 5 right of the card's centre: for W = 101 that is
        // 55, about 5 points beyond the card's edge at 50.5.
        const double x0 = std::trunc(W / 2) + W / 2, y0 = std::trunc(H / 2);
        sc.pic("linkPreviewConnection", kW / 2 - W / 2 + x0 + 5, cy - H / 2 + y0, 1, kRed, 1, 90);
        const double barW = W - 10;
        // The bar runs from cy - 11 to cy + 9, so its middle is cy - 1, the line the address is
        // set on.
        sc.nine("enterLinkBg", kW / 2 - barW / 2, cy - 10 - 1, barW, 20, 6, 6);
        sc.text("instagram.com/an..", kW / 2, cy - 1, 7, kRed);
        sc.text("INSTAGRAM", kW / 2, cy - 1 - 25, 9, kWhite, true, true);
        sc.text("OPEN", kW / 2 + r, ringY, 8);
    } else {
        // The border goes under the card, which is drawn smaller and slightly transparent on top
        // of it. Offsets from the card's edges are multiplied by 0.95, the scale the card is drawn
        // at.
        sc.pic("desc-border", kW / 2, cy, 1.1, kAmber);
        sc.pic("linkPreviewBg", kW / 2, cy, 0.95, hex("#4A90E2"), 240 / 255.0);
        sc.pic("desc", kW / 2, cy + (H / 2 - 15) * 0.95);
        sc.text("Coffee, cakes and", kW / 2, cy + 8, 6);
        sc.text("good music since 1998.", kW / 2, cy, 6);
        sc.text("+CAFE", kW / 2, cy - (H / 2 - 10) * 0.95, 6.5);
    }
}

void homeTutorial(Screen& sc, bool create) {
    background(sc, false);
    navigationBar(sc, "Browse");
    sc.pic("icons/quorb", kW / 2, kH - sc.h("icons/quorb") - 33);
    // The page is dimmed first, then the tutorial picture and the button it is about are drawn on
    // top. The button thus appears a second time, bright, over its dimmed copy in the navigation
    // bar.
    sc.dim(200 / 255.0);
    const double barY = kH;
    if (!create) {
        // The offset uses half the full height although the picture is drawn at 0.65, so the gap
        // above it is more than 20. With a height of 200 the centre is 120 below the top, and the
        // drawn upper edge 120 - 65 = 55 below it.
        sc.pic("discovertut", kW / 2 - 8, barY - sc.h("discovertut") / 2 - 20, 0.65);
        sc.pic("icons/shuffle", kW - 37, barY - 13);
    } else {
        sc.pic("createtut", kW - 73, barY - sc.h("createtut") / 2 - 17, 0.55);
        sc.pic("icons/plus-button", kW - 15, barY - 13);
    }
}

void drawer(Screen& sc) {
    background(sc, false);
    sc.pic("icons/quorb", kW / 2, kH - sc.h("icons/quorb") - 33);
    sc.dim(150 / 255.0);
    // Width of the drawer panel in points. It lies over the dimmed page at the left edge, and the
    // logo, path, menu and counters are placed from it.
    const double bw = 148.5;
    sc.gradient(hex("#3023AE"), hex("#C86DD7"), 1, 0, 0, bw, kH);
    sc.pic("drawer-logo", bw / 2, kH - sc.h("drawer-logo") / 2 - 5, 0.65);
    sc.pic("avatarBg", bw - 20 + 0.1, kH - 20, 27.5 / 30, kWhite, 100 / 255.0, 180);
    sc.pic("empty-avatar", bw - 20, kH - 20);
    // The tag area: the path, four action bubbles at its corners and the large badge.
    const double pathY = kH - sc.h("quorb/drawer-path") + 25, pw = sc.w("quorb/drawer-path"),
                 ph = sc.h("quorb/drawer-path");
    sc.pic("quorb/drawer-path", bw / 2, pathY, 0.8);
    // Takes a position in the path picture's own points, from its lower left corner, and maps it
    // to the screen at the path's scale of 0.8. The picture's middle (pw / 2, ph / 2) lands on (bw
    // / 2, pathY). Bubble and title shrink by the same factor, so size 9 becomes 7.2.
    auto inPath = [&](double x, double y, const std::string& name, Colour c,
                      const std::string& title, double size) {
        const double sx = bw / 2 + (x - pw / 2) * 0.8, sy = pathY + (y - ph / 2) * 0.8;
        sc.pic(name, sx, sy, 0.8, c);
        sc.text(title, sx, sy, size * 0.8);
    };
    const double b = sc.w("bubblebg");
    // The centres put each bubble 5 points past the path's left or right edge and 5 points inside
    // its top or bottom edge, measured in the path's own points.
    inPath(b / 2 - 5, ph - b / 2 - 5, "bubblebg", kGreen, "OPEN", 9);
    inPath(b / 2 - 5, b / 2 + 5, "bubblebg", kCyan, "STATS", 8);
    inPath(pw - b / 2 + 5, ph - b / 2 - 5, "bubblebg", kAmber, "EDIT", 9);
    inPath(pw - b / 2 + 5, b / 2 + 5, "bubblebg", kRed, "DELETE", 7);
    sc.badge(bw / 2, pathY, true, 0.8, "ANNA");
    // Four small slots under it: one more tag, then empty ones.
    const double slotY = pathY - ph * 0.5 - 14;
    // The slots are centred at x = 22, 57, 92 and 127, inside the 148.5 wide panel. The first
    // carries a name and the other three are drawn as empty.
    for (int k = 1; k <= 4; ++k)
        sc.badge(22 + (k - 1) * 35, slotY, false, 0.65, k == 1 ? "CAFE" : "", k > 1);
    // The menu.
    const char* icons[] = {"account", "discovery", "faved", "history", "settings"};
    const char* titles[] = {"Account", "Discover", "Saved", "History", "Settings"};
    for (int i = 0; i < 5; ++i) {
        const double by = 150 - 25 - i * 30;
        sc.pic(icons[i], 17, by + 12.5);
        sc.text(titles[i], 37, by + 12.5, 12, kWhite, false);
        if (i == 2 || i == 3)
            sc.text(i == 2 ? "12" : "48", bw - 25 + 17 - 10, by + 10.5, 11, hex("#FFCF80"));
        if (i < 4) sc.rect(6, by - 3, bw - 13, 0.5, hex("#FAFAFA"), 70 / 255.0);
    }
}

// The dialog frame with a header picture, the close button and the title with its icon.
void frame(Screen& sc, const std::string& header, const std::string& title, const std::string& icon,
           double panelH = 230) {
    // The dim has to come before the panel, so callers draw the page first and the contents after
    // this call. With the default height the panel starts at y = 45 and keeps 230 - 35 = 195
    // points under the header. The sign-up, saved and account dialogs repeat these as kH / 2 - 115
    // and ch = 195, so a new default must be carried over to them.
    sc.dim(200 / 255.0);
    const double pw = kW - 20, x0 = 10, y0 = kH / 2 - panelH / 2;
    sc.nine("dialogs/bg", x0, y0, pw, panelH, 16, 16);
    sc.nine(header, x0, y0 + panelH - 35, pw, 35, 16, 12);
    sc.pic("dialogs/close", x0 + pw - 7 - sc.w("dialogs/close") / 2,
           y0 + panelH - 7 - sc.h("dialogs/close") / 2);
    const double ty = y0 + panelH - 17.5;
    sc.text(title, kW / 2, ty, 14);
    // Half the title's width is estimated as 0.3 of the type size per character. "Settings" gives
    // 8 x 4.2 = 33.6, so the icon's right edge is 37.6 left of the middle. An empty icon name must
    // be skipped, since sc.w() would throw for it.
    if (!icon.empty()) sc.pic(icon, kW / 2 - title.size() * 14 * 0.3 - sc.w(icon) / 2 - 4, ty);
}

void settingsDialog(Screen& sc) {
    background(sc, false);
    // The 35 point header plus six rows of 25. The rows are centred from 205 down to 80, and the
    // last ends at 67.5, the panel's lower edge. Another row needs 25 more here.
    const double panelH = 185;
    frame(sc, "dialogs/settingsHeaderBg", "Settings", "settings", panelH);
    const double cw = kW - 20, top = kH / 2 + panelH / 2 - 35;
    const char* icons[] = {"feedback", "sound", "vibrate", "notifications", "rate", "signout"};
    const char* titles[] = {"Send feedback", "Sound",        "Vibrate",
                            "Notifications", "Rate the app", "Sign out"};
    for (int i = 0; i < 6; ++i) {
        const double rowY = top - 12.5 - i * 25;
        const std::string pic = std::string("icons/settings/") + icons[i];
        const double iw = sc.w(pic);
        sc.pic(pic, 10 + 2 + iw / 2, rowY, i == 5 ? 0.5 : 0.8, kBlue);
        sc.text(titles[i], 10 + iw + 2, rowY, 10, kBlue, false);
        // Rows 1 to 3 are switches. Vibrate is shown off and the two others on, so that both
        // checkbox pictures appear on the sheet.
        if (i >= 1 && i <= 3)
            sc.pic(i == 2 ? "icons/settings/unchecked" : "icons/settings/checked", 10 + cw - 9 - 2,
                   rowY, 0.8, kBlue);
        if (i < 5) sc.rect(10, rowY - 12, cw, 1, hex("#0089FF"), 50 / 255.0);
    }
}

void signupDialog(Screen& sc) {
    background(sc, false);
    frame(sc, "dialogs/signupHeaderBg", "Sign up", "");
    const double cw = kW - 20, ch = 195, x0 = 10, y0 = kH / 2 - 115;
    // Turns a height above the panel's lower edge into a design y, with y0 = 45.
    auto cy = [&](double y) { return y0 + y; };
    const double msgY = ch - 10 - 20;
    sc.text("Sign in to save tags and collect points", kW / 2, cy(msgY), 8,
            {0, 4 / 255.0, 7 / 255.0});
    const char* bgs[] = {"fbBg", "twitterBg", "googleBg"};
    const char* icons[] = {"facebook", "twitter", "google"};
    const char* titles[] = {"Continue with Facebook", "Continue with Twitter",
                            "Continue with Google"};
    // Centre of the first button: 165 - 5 - 10.5 - 20 = 129.5. Steps of 31 (21 high, 10 apart)
    // give 98.5 and 67.5, and y is left at 36.5 after the loop. The terms line at y + 10 = 46.5 is
    // therefore 10.5 below the last button.
    double y = msgY - 5 - 21 / 2.0 - 20;
    for (int i = 0; i < 3; ++i) {
        sc.nine(bgs[i], x0 + 10, cy(y) - 10.5, cw - 20, 21, 15, i == 0 ? 15 : 10);
        const double ix = x0 + 10 + 2 + sc.w(icons[i]) / 2;
        sc.pic(icons[i], ix, cy(y));
        sc.text(titles[i], ix + 12, cy(y), 10, kWhite, false);
        y -= 21 + 10;
    }
    sc.text("By signing up you accept the terms of use", kW / 2, cy(y + 10), 7, hex("#8C8B8B"));
}

void savedDialog(Screen& sc) {
    background(sc, false);
    frame(sc, "dialogs/saveHeaderBg", "Saved tags", "faved");
    const double x0 = 10, y0 = kH / 2 - 115, ch = 195;
    const char* names[] = {"ANNA", "CAFE", "BAND", "SURFCLUB", "LEBAKERY"};
    for (int i = 0; i < 5; ++i) {
        // A grid of three columns with 50 point cells: i % 3 is the column and i / 3 the row.
        // Centres are at x = 180, 230 and 280 and y = 175 and 125, so i = 4 lands on (230, 125).
        const double x = x0 + 5 + (i % 3) * 50 + 25 + 140, y = y0 + ch - 40 - (i / 3) * 50 - 25;
        sc.pic("quorb/drawer-large", x, y, 0.55);
        sc.text(names[i], x, y, (std::string(names[i]).size() < 7 ? 8.8 : 8) * 0.55, {0, 0, 0});
        // One tag shows the delete bubble, 22 - 2.75 = 19.25 points up and right of its centre. It
        // comes after the tag and its name so that it lies on top.
        if (i == 1) {
            sc.pic("bubblebg-small", x + 22 - 5 * 0.55, y + 22 - 5 * 0.55, 1.2 * 0.55, kRed);
            sc.text("X", x + 22 - 5 * 0.55, y + 22 - 5 * 0.55, 10 * 0.55 * 1.2);
        }
    }
    sc.pic("bubblebg", kW / 2, y0 + 5 + 20, 1, hex("#F75C79"));
    sc.pic("dialogs/icons/trash", kW / 2, y0 + 5 + 20);
}

void accountAndStats(Screen& sc) {
    background(sc, false);
    frame(sc, "dialogs/accountHeaderBg", "Account", "account");
    const double x0 = 10, y0 = kH / 2 - 115, ch = 195;
    const char* icons[] = {"name", "mail", "phone", "history", "faved", "shared", "points"};
    const char* texts[] = {"Anna Lee",         "anna@example.com", "+33 6 12 34 56 78",
                           "Visited 48 tags",  "Saved 12 tags",    "Shared 3 tags",
                           "Earned 120 points"};
    // Lower edge of the first 16 point row, above the panel's lower edge. Steps of 24 take seven
    // rows down to 31, that is y = 76 on the screen, about 3 points above the button's top at
    // 72.9.
    double y = ch - 16 - 4;
    for (int i = 0; i < 7; ++i) {
        const std::string pic = std::string("dialogs/icons/") + icons[i];
        sc.pic(pic, x0 + 15 + 8, y0 + y + 8);
        sc.text(texts[i], x0 + 16 + 15 + 8, y0 + y + 8, 9, kCyan, false);
        y -= 16 + 8;
    }
    sc.button("saveBg", "MY TAGS", kW / 2, y0 + 5 + 12, 11, 25, 8, 15, 10);
}

void editDialog(Screen& sc) {
    background(sc, true);
    // This panel is drawn here instead of through frame() because it has no header strip and sits
    // 40 points above the middle, from y = 130 to 270.
    sc.dim(200 / 255.0);
    const double pw = kW - 20, ph = 140, x0 = 10, y0 = kH / 2 - ph / 2 + 40;
    sc.nine("dialogs/editBg", x0, y0, pw, ph, 20, 20);
    sc.pic("dialogs/close", x0 + pw - 12 - 10, y0 + ph - 10 - 10);
    sc.text("Edit link", kW / 2, y0 + ph - 17.5 + 3, 10);
    const double by = y0 + ph - 10 - 40 - 15 + 20;
    sc.pic("bubblebg", kW / 2, by, 1.1, kGreen);
    sc.text("SELECT", kW / 2, by, 6);
    sc.text("SELECT NETWORK", kW / 2, by - 25, 8);
    // The address field's middle line: 225 - 55 = 170. nine() takes the lower edge, hence ey - 10
    // for a height of 20, and the two buttons follow 30 points lower.
    const double ey = by - 20 - 35;
    sc.nine("enterLinkBg", kW / 2 - 75, ey - 10, 150, 20, 6, 6);
    sc.text("your address", kW / 2 - 70, ey, 8, hex("#A6A6A6"), false);
    sc.button("shareBg", "TEST", x0 + 10 + 25, ey - 30, 10, 16, 8, 15, 10);
    sc.button("deleteBg", "SAVE", x0 + pw - 10 - 25, ey - 30, 10, 16, 8, 15, 10);
    // The category picker's buttons on the same panel colour: white bubbles, red icons, white captions.
    const char* icons[] = {"icons/eyeIcon", "icons/peopleIcon", "icons/clickIcon",
                           "icons/sharedIcon"};
    for (int i = 0; i < 4; ++i) {
        const double x = 60 + i * 55, y = 40;
        sc.pic("bubblebg", x, y, 1.1);
        sc.pic(icons[i], x, y, 1.2, kRed);
        sc.text("MUSIC", x, y - 22 - 8, 6);
    }
    sc.pic("icons/category/skip", 400, 40, 1.2);
}

void editLinks(Screen& sc) {
    background(sc, true);
    navigationBar(sc, "Edit");
    const double hw = kW, hh = kH - 85, hx = 0, hy = 85.0 / 2;
    // Maps a point of the content area, 235 points high and starting at y = 42.5, to the screen.
    // The badge at (215, 223) lands on (215, 265.5).
    auto at = [&](double x, double y) { return std::make_pair(hx + x, hy + y); };
    auto [bx, by] = at(hw / 2 - 25, hh - 12);
    sc.badge(bx, by, false, 0.65 * 0.9, "ANNA");
    // The offset runs from the badge's lower left corner, 22.5 points from its centre, with the
    // factor 0.9 applied to each part: 11.25 to the right and 12.15 down. The sign on the next
    // line must use the same offset to stay in the bubble.
    sc.pic("bubblebg", bx - 22.5 * 0.9 + 35 * 0.9, by - 22.5 * 0.9 + 9 * 0.9, 0.45 * 0.9, kGreen);
    sc.pic("update-settings", bx - 22.5 * 0.9 + 35 * 0.9, by - 22.5 * 0.9 + 9 * 0.9,
           0.45 * 0.9 * 2.5);
    auto [cx, cy] = at(20, hh - 12);
    sc.pic("bubblebg", cx, cy, 1, kCyan);
    sc.pic("icons/discover", cx, cy);
    auto [sx, sy] = at(hw - 20, hh - 12);
    sc.pic("bubblebg", sx, sy, 1, kGreen);
    sc.text("SAVE", sx, sy, 8);
    // The tag picture beside the badge.
    auto [ix, iy] = at(hw / 2 + 30, hh - 12);
    sc.pic("linkPreviewBg", ix, iy, 0.5, kAmber);
    sc.pic("linkPreviewBg", ix, iy, 0.45, kAmber);
    sc.pic("tag-image-upload", ix, iy, 0.45 * 3);
    // The link list.
    const double lw = hw - 10, lh = hh - 50;
    sc.nine("bottomInfoBgWhite", hx + 5, hy + 5, lw, lh, 10, 10);
    const char* names[] = {"instagram.com/anna", "anna@example.com", ""};
    const Colour colours[] = {kRed, kGreen, kAmber};
    for (int i = 0; i < 4; ++i) {
        // Rows of 20 points from the top of the list panel, with centres at 219.5, 199.5, 179.5
        // and 159.5.
        const double rx = hx + 5 + 65, ry = hy + 5 + lh - 13 - 20 * i;
        // The fourth row is the faint "Add a link" row. names and colours have three entries, so
        // this flag must guard colours[i], and the continue below must come before names[i] is
        // read.
        const bool add = i == 3;
        sc.nine("inputBg", rx, ry - 7.5, 120, 15, 6, 6, kWhite, add ? 50 / 255.0 : 1);
        sc.pic("bubblebg-small", rx + 7.5, ry, 0.98, add ? kGreen : colours[i]);
        if (add) {
            sc.pic("editPlus", rx + 7.5, ry);
            sc.text("Add a link", rx + 17, ry, 8, kWhite, false);
            continue;
        }
        sc.pic("icons/link", rx + 7.5, ry, 0.5);
        // An empty address shows the hint text in grey instead of a black name.
        sc.text(names[i][0] ? names[i] : "your address", rx + 17, ry, 8,
                names[i][0] ? Colour{0, 0, 0} : hex("#A6A6A6"), false);
        const double ex = rx + 120 + 12;
        sc.pic("bubblebg-small", ex, ry);
        // The coloured bubble at 0.8 leaves a white rim of the one beneath. The third row skips it
        // and keeps a plain white bubble under the check sign.
        if (i != 2) sc.pic("bubblebg-small", ex, ry, 0.8, colours[i]);
        sc.pic("editCheck", ex, ry);
        sc.pic("editDelete", ex + 9 + 12, ry);
    }
    // The tag colours panel's buttons.
    const char* titles[] = {"ADD TAG BIO", "TAG COLORS", "TAG STATS", "TAG RENAME"};
    const Colour tints[] = {kAmber, kGreen, kCyan, kRed};
    for (int i = 0; i < 4; ++i)
        sc.button("inputBg", titles[i], 300 + (i % 2) * 85, 120 - (i / 2) * 25, 7, 12, 6, 6, 6,
                  tints[i]);
}

void introWelcome(Screen& sc) {
    sc.gradient(hex("#FF427E"), hex("#FED318"));
    const double cx = kW / 2;
    const double logoY = kH - sc.h("intro/logo");
    sc.text("Skip", kW - 20, kH - 10, 8);
    sc.pic("intro/logo", cx, logoY);
    // From here each picture hangs from the one above by nominal heights, although rocket and
    // header are drawn at 0.8. Each of them therefore has a tenth of its height as extra space
    // above and below.
    const double rocketY = logoY - sc.h("intro/logo") * 0.5 - sc.h("intro/rocket") * 0.5 + 5;
    sc.pic("intro/rocket", cx, rocketY, 0.8);
    const double headerY =
        logoY - sc.h("intro/logo") * 0.5 - sc.h("intro/rocket") - sc.h("intro/header") * 0.5 + 10;
    sc.pic("intro/header", cx, headerY, 0.8);
    const double labelY = headerY - sc.h("intro/header") * 0.5 - 11 - 10;
    sc.text("One short name for all your links.", cx, labelY + 5, 8);
    sc.text("Let us show you how it works.", cx, labelY - 5, 8);
    sc.button("intro/buttonBg", "TAKE THE TOUR", cx, labelY - 11 - 11 - 15, 10, 14, 6, 50, 50,
              kWhite, hex("#FEBB29"));
}

// A tour page: the small logo, the tagline, the page's own pictures and the next button.
double tourPage(Screen& sc, const std::string& tagline, const std::string& bottom) {
    sc.gradient(hex("#FF427E"), hex("#FED318"));
    const double cx = kW / 2;
    const double logoY = kH - sc.h("intro/logo2") - 10;
    sc.pic("intro/logo2", cx, logoY);
    const double tagY = logoY - sc.h("intro/logo2") * 0.5 - sc.h(tagline) * 0.5 - 10;
    sc.pic(tagline, cx, tagY);
    sc.button("intro/buttonBg", "NEXT", cx, 20, 10, 70, 6, 50, 50, kWhite, hex("#FEBB29"));
    sc.text(bottom, cx, 20 + 9 + 8 + 20, 8);
    // The tagline's centre, not its lower edge: pages subtract half the tagline's height before
    // they stack their own pictures below it.
    return tagY;
}

// Draws one tour page, counted from 0. The tagline numbers do not follow the page order: page 3
// uses tagline5, and the final branch, reached with page 4, uses tagline4.
void introPages(Screen& sc, int page) {
    const double cx = kW / 2;
    if (page == 0) {
        const double ty =
            tourPage(sc, "intro/tagline1", "Type a tag and its links show up around it.");
        // The four icon pictures are drawn over each other at the same x. Subtracting half of each
        // one's own height lines up their nominal upper edges, 20 points above the tagline's lower
        // edge.
        for (int n = 0; n < 4; ++n) {
            const std::string icon = "intro/icons/" + std::to_string(n);
            sc.pic(icon, cx, ty - sc.h("intro/tagline1") * 0.5 - sc.h(icon) * 0.5 + 20, 0.8);
        }
        sc.pic("intro/magic-input", cx, kH * 0.5 + sc.h("intro/magic-input") * 0.5 + 3, 0.8);
    } else if (page == 1) {
        const double ty =
            tourPage(sc, "intro/tagline2", "Anyone can own a tag: people, shops, bands.");
        const double i1y =
            ty - sc.h("intro/tagline2") * 0.5 - sc.h("intro/illustration1") * 0.5 - 15;
        auto illustration = [&](const std::string& name, const std::string& tag, double x, double y,
                                double scale, double dx) {
            sc.pic(name, x, y, scale);
            const double w = sc.w(name), h = sc.h(name);
            // The tag's centre in the illustration's own points: its right edge goes dx past the
            // illustration's right edge and its top 10 above the top. With w = 100, a tag 40 wide
            // and dx = 10, tx is 90, which at scale 0.8 is (90 - 50) x 0.8 = 32 right of x.
            const double tx = w - sc.w(tag) * 0.5 + dx, tyy = h - sc.h(tag) * 0.5 + 10;
            sc.pic(tag, x + (tx - w / 2) * scale, y + (tyy - h / 2) * scale, scale);
        };
        illustration("intro/illustration1", "intro/tag1", cx, i1y, 1, 10);
        const double i2y =
            i1y - sc.h("intro/illustration1") * 0.5 - sc.h("intro/illustration2") * 0.5 - 15;
        illustration("intro/illustration2", "intro/tag2", 10 + sc.w("intro/illustration2") * 0.5,
                     i2y, 0.8, 25);
        illustration("intro/illustration3", "intro/tag3",
                     kW - sc.w("intro/illustration3") * 0.5 - 15, i2y + 3, 0.8, 15);
    } else if (page == 2) {
        const double ty =
            tourPage(sc, "intro/tagline3", "Share it anywhere, all your links in one tap.");
        const double tagY = ty - sc.h("intro/tagline3") * 0.5 - sc.h("intro/bigtag") * 0.5;
        sc.pic("intro/bigtag", cx, tagY, 0.9);
        const double urlY = tagY - sc.h("intro/bigtag") * 0.5 - sc.h("intro/url") * 0.5 - 5;
        sc.pic("intro/url", cx, urlY, 0.8);
        sc.text("Every tag has its own web address.", cx, urlY - sc.h("intro/url") * 0.5 - 6, 8);
    } else if (page == 3) {
        const double ty =
            tourPage(sc, "intro/tagline5", "One address in your bio, all your links behind it.");
        const double m1 = ty - sc.h("intro/tagline5") * 0.5 - 6 - 10;
        sc.text("Put your tag's address in your profiles.", cx, m1, 8);
        const double urlY = m1 - 6 - sc.h("intro/url") * 0.5 - 10;
        sc.pic("intro/url", cx, urlY, 0.8);
        const double igY = urlY - sc.h("intro/url") * 0.5 - sc.h("intro/instagram") * 0.5 + 5;
        sc.pic("intro/instagram", cx, igY, 0.85);
        sc.pic("intro/snapchat", cx,
               igY - sc.h("intro/instagram") * 0.5 - sc.h("intro/snapchat") * 0.5 + 5, 0.85);
    } else {
        const double ty = tourPage(sc, "intro/tagline4", "Find people and places from everywhere.");
        const double dy = ty - sc.h("intro/tagline4") * 0.5 - sc.h("intro/discover") * 0.5 - 5;
        sc.pic("intro/discover", cx, dy, 0.9);
        const double m1 = dy - sc.h("intro/discover") * 0.5 - 6 - 5;
        sc.text("Shuffle to discover new tags.", cx, m1, 8);
        double x = 3 + sc.w("intro/discover-tag1") * 0.5;
        const double y = m1 - 6 - sc.h("intro/discover-tag1") * 0.5 - 8;
        for (int n = 1; n <= 3; ++n) {
            const std::string name = "intro/discover-tag" + std::to_string(n);
            sc.pic(name, x, y, 0.9);
            // Moves from centre to centre: half this width, 3 points, half the next width. Widths
            // of 100 and 120 give centres at 53 and 53 + 50 + 3 + 60 = 166. After the third there
            // is no next name to look up, and sc.w() would throw for an unknown one.
            x += sc.w(name) * 0.5 + 3 +
                 (n < 3 ? sc.w("intro/discover-tag" + std::to_string(n + 1)) * 0.5 : 0);
        }
    }
}

void drawScreens() {
    std::map<std::string, Source> sources;
    for (auto& s : allSources(nullptr)) sources[s.name] = s;
    // Without sources the first size lookup would throw. ASSERT_FALSE returns from this function
    // alone, so the test body still goes on to releaseFontCaches().
    ASSERT_FALSE(sources.empty());
    const double k = 1.5, sw = kW * k, sh = kH * k, gap = 40;
    // The 14 single screens plus the 5 tour pages, to be kept in step with the blocks below. It
    // sets the sheet's height: 10 rows of 480 + 40 plus one gap make 5240, and the width is 2 x
    // 760 + 40 = 1560. A 21st screen would fall below the sheet if the count stayed at 19.
    const int columns = 2, count = 19;
    const int rows = (count + columns - 1) / columns;
    Sheet sheet(static_cast<int>(columns * (sw + gap) + gap),
                static_cast<int>(rows * (sh + gap) + gap));
    int index = 0;
    // Gives the next free cell, row by row: index 3 is column 1, row 1, at (800, 560). The Screen
    // is returned as a temporary and built directly in the caller's variable, so its clip is set
    // once and undone once.
    auto next = [&](const std::string& title) {
        const double x = gap + (index % columns) * (sw + gap),
                     y = gap + (index / columns) * (sh + gap);
        ++index;
        return Screen(sheet, sources, x, y, k, title);
    };
    {
        // Each screen has a block of its own so that its destructor lifts the clip before next()
        // draws the following title.
        auto sc = next("Splash");
        splash(sc);
    }
    {
        auto sc = next("Home: a found tag");
        home(sc);
    }
    {
        auto sc = next("Home: holding a bubble");
        homePreviewAndDescription(sc, false);
    }
    {
        auto sc = next("Home: holding the info button");
        homePreviewAndDescription(sc, true);
    }
    {
        auto sc = next("Home: discover tutorial");
        homeTutorial(sc, false);
    }
    {
        auto sc = next("Home: create tutorial");
        homeTutorial(sc, true);
    }
    {
        auto sc = next("Navigation drawer");
        drawer(sc);
    }
    {
        auto sc = next("Settings dialog");
        settingsDialog(sc);
    }
    {
        auto sc = next("Sign-up dialog");
        signupDialog(sc);
    }
    {
        auto sc = next("Saved tags dialog");
        savedDialog(sc);
    }
    {
        auto sc = next("Account dialog");
        accountAndStats(sc);
    }
    {
        auto sc = next("Edit link dialog, category buttons");
        editDialog(sc);
    }
    {
        auto sc = next("Edit links");
        editLinks(sc);
    }
    {
        auto sc = next("Intro: welcome");
        introWelcome(sc);
    }
    for (int page = 0; page < 5; ++page) {
        auto sc = next("Intro: tour page " + std::to_string(page + 1));
        introPages(sc, page);
    }
    // The message is evaluated just when the check fails, so front() is not called on an empty
    // list. EXPECT lets the function go on, and the sheet is still written for a look at what is
    // wrong.
    EXPECT_TRUE(sheet.missing.empty()) << sheet.missing.front();
    fs::create_directories(QUORB_ARTIFACT_DIR);
    EXPECT_TRUE(sheet.write(fs::path(QUORB_ARTIFACT_DIR) / "assets-screens.png"));
}

TEST(Pictures, ScreensPutTogether) {
    drawScreens();
    // Called after drawScreens() has returned, when its local Sheet is already destroyed.
    releaseFontCaches();
}

}  // namespace
