#pragma once

#include "engine/core/Geometry.h"
#include "widgets/VisibleArea.h"

namespace quorb {

// The home scene's geometry, in one place for both of its source files. Every entry is measured
// from an edge or the middle of the visible area, or from the entry (or the node) it names; the
// bar, the drawer, the search box and the ring place themselves.
struct HomeLayout {
    // The create button under a free name: centred, 60 below the middle.
    engine::Vec2 createButton;
    // A pill button of the scene (create, save, share): its title's size plus this, at least a
    // finger's 24 points high.
    engine::Size createButtonPadding{25, 10};

    // A first-run tutorial's picture, in the full-screen container laid on the visible area: its
    // centre's x, the gap between its top and the top of the container, and its scale.
    struct Tutorial {
        float pictureX;
        float pictureBelowTop;
        float scale;
    };
    Tutorial discoverTutorial;
    Tutorial createTutorial;

    // The save and share buttons' holder ("tagHolder") under a shown tag: 5 in from the left and
    // right edges, its bottom 83 below the middle. The save button's right edge is `saveGap` left
    // of the holder's middle, the share button `shareGap` right of the save button (or centred
    // without it).
    engine::Rect tagHolder;
    float saveWidthPad = 25;
    float shareWidthPad = 17;
    float saveGap = 5;
    float shareGap = 10;

    // The bottom panel ("pageViewController"): 5 in from the left, right and bottom edges. Its
    // page arrows sit `arrowInset` in from its sides and top; each page's title `titleBelowTop`
    // under the page's top.
    engine::Rect bottomPanel;
    float arrowInset = 10;
    float titleBelowTop = 5;

    // A counters column of the bottom panel: a quarter of the page less `columnGap` wide, side by
    // side across the page, the page's height less `columnHeightInset` high, `columnBottom` above
    // the page's bottom. Inside it the bubble's top is `bubbleBelowTop` under the column's top,
    // the number `numberBelowBubble` under the bubble, the caption under the number.
    float columnGap = 5;
    float columnHeightInset = 20;
    float columnBottom = 2;
    float bubbleBelowTop = 0;
    float bubbleScale = 1.2f;
    float iconScale = 0.7f;
    float numberBelowBubble = 1;
    float numberSize = 9;
    float captionSize = 7;

    // The last visited tags' page: as many badges as `historyCount`, each in the middle of its
    // share of the page's width, their centres (and the empty page's text) `historyBelowMiddle`
    // under the page's middle.
    float historyBelowMiddle = 5;
    int historyCount;

    // The description card ("descBox") while the info button is held: its frame and its card
    // centred, their tops `cardBelowTop` under the top of the visible area. On the card, the
    // quote mark `markBelowTop` under its top, the name at `nameY` above its bottom, the text
    // area (the card's width less `textInset`, square) centred `textBelowTop` under its top.
    float cardX;
    float cardTop;
    float cardBelowTop = 33;
    float frameScale = 1.1f;
    float cardScale = 0.95f;
    float markBelowTop = 15;
    float nameY = 10;
    float textInset = 12;
    float textBelowTop = 50;

    // The ring with its bubbles reaches `ringReach` below the top of the visible area; the tag
    // holder and the bottom panel need `belowRing` under it. Where the visible area is shorter
    // than both (every frame wider than 3:2 and the 16:10 tablet), the ring moves left, into the
    // column of `ringColumn` points at the left, and the holder and the panel go to the right of
    // it, the holder above the panel as on 3:2: they share the height without covering a bubble.
    static constexpr float ringReach = 215;
    static constexpr float belowRing = 105;
    static constexpr float ringColumn = 200;
    // The ring's (and the logo's and the picture's) middle x, and how far it moved from the
    // middle of the visible area.
    float ringX;
    float ringShift = 0;
    bool beside = false;

    static HomeLayout on(const VisibleArea& area) {
        HomeLayout layout;
        const float w = area.size.width;
        layout.beside = area.size.height < ringReach + belowRing - 5;
        layout.ringX = layout.beside ? area.left() + ringColumn / 2 : area.centerX();
        layout.ringShift = layout.ringX - area.centerX();
        layout.createButton = engine::Vec2(layout.ringX, area.centerY() - 60);
        layout.discoverTutorial = {w / 2 - 8, 20, 0.65f};
        layout.createTutorial = {w - 73, 17, 0.55f};
        if (layout.beside) {
            const float x = area.left() + ringColumn + 5;
            layout.bottomPanel = engine::Rect(x, area.bottom() + 5, area.right() - 5 - x, 65);
        } else {
            layout.bottomPanel = engine::Rect(area.left() + 5, area.bottom() + 5, w - 10, 65);
        }
        // Right above the panel, under the ring's lowest bubble when it is stacked under the ring.
        const float holderY = layout.bottomPanel.getMaxY() + 3;
        layout.tagHolder =
            engine::Rect(layout.bottomPanel.getMinX(), holderY, layout.bottomPanel.size.width, 30);
        layout.historyCount = area.isTablet() ? 5 : 4;
        layout.cardX = area.centerX();
        layout.cardTop = area.top();
        return layout;
    }
};

}  // namespace quorb
