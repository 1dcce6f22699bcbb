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
    // A pill button of the scene (create, save, share): its title's size plus this.
    engine::Size createButtonPadding{25, 8};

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

    // A counters column of the bottom panel: a quarter of the page less `columnGap` wide, the
    // page's height less `columnHeightInset` high, `columnBottom` above the page's bottom, column
    // i at i x pitch + offset from the page's left edge (wider apart on tablets). Inside it the
    // bubble's top is `bubbleBelowTop` under the column's top, the number `numberBelowBubble`
    // under the bubble.
    float columnGap = 5;
    float columnHeightInset = 30;
    float columnBottom = 5;
    float columnPitch;
    float columnOffset;
    float bubbleBelowTop = 3;
    float bubbleScale = 1.2f;
    float iconScale = 0.7f;
    float numberBelowBubble = 3;

    // The last visited tags' page: the first badge at `historyFirstX`, the next ones
    // `historyPitch` apart, their centres (and the empty page's text) `historyBelowMiddle` under
    // the page's middle; as many badges as `historyCount`.
    float historyFirstX;
    float historyPitch = 42;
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

    static HomeLayout on(const VisibleArea& area) {
        HomeLayout layout;
        const float w = area.size.width;
        layout.createButton = engine::Vec2(area.centerX(), area.centerY() - 60);
        layout.discoverTutorial = {w / 2 - 8, 20, 0.65f};
        layout.createTutorial = {w - 73, 17, 0.55f};
        layout.tagHolder = engine::Rect(area.left() + 5, area.centerY() - 83, w - 10, 30);
        layout.bottomPanel = engine::Rect(area.left() + 5, area.bottom() + 5, w - 10, 65);
        layout.columnPitch = area.isTablet() ? 50.0f : 44.0f;
        layout.columnOffset = area.isTablet() ? 15.0f : 0.0f;
        layout.historyFirstX = area.isTablet() ? 30.0f : 22.0f;
        layout.historyCount = area.isTablet() ? 5 : 4;
        layout.cardX = area.centerX();
        layout.cardTop = area.top();
        return layout;
    }
};

}  // namespace quorb
