#pragma once

#include "engine/core/Geometry.h"
#include "widgets/VisibleArea.h"

namespace quorb {

// The edit links scene's geometry, in one place for both of its source files. The main tag
// holder is measured from the visible area; what it holds from the holder's edges (its top, most
// of it); the strip of other tags from the visible area's bottom. The bar and the drawer place
// themselves.
struct EditLinksLayout {
    // The main tag holder ("mainTagHolder"): the visible area's width, its height less
    // `holderHeightInset` (the bar above, the strip below), centred on it.
    engine::Size holder;
    engine::Vec2 holderCenter;
    float holderHeightInset = 85;

    // The head row of the holder, `headBelowTop` under its top: the badge `badgeLeftOfMiddle`
    // left of the middle, the category button `sideInset` in from the left, the save button
    // `sideInset` in from the right. The badge's settings mark at `badgeMark` on the badge.
    float headBelowTop = 12;
    float badgeLeftOfMiddle = 25;
    float badgeScale = 0.9f;
    engine::Vec2 badgeMark{35, 9};
    float sideInset = 20;

    // The picture view: a square of `pictureSide`, centred, its middle `pictureBelowHead` under
    // the head row; its settings mark `pictureMarkInset` in from its right edge, at
    // `pictureMarkY`.
    float pictureSide = 50;
    float pictureBelowHead = 25;
    float pictureMarkInset = 8;
    float pictureMarkY = 12;

    // The link list ("linksContainer"): `listInset` in from the holder's left, right and bottom
    // edges, the holder's height less `listHeightInset` high (less on tablets). Its rows start
    // `rowX` in from its left edge and end as far from its right one.
    float listInset = 5;
    float listHeightInset;
    float rowX = 5;

    // An option panel under the head row: `listInset` in from the sides, its bottom
    // `panelBottomBelowTop` under the holder's top, `panelHeight` high. Its title
    // `panelTitleBelowTop` under its top, the toggle `toggleGap` right of the title. Its four
    // places: the left column `slotLeft` in, the right one `slotRightOfMiddle` right of the
    // middle; the top row at `slotTopY`, the bottom one at `slotBottomY` (`slotBottomYPicture`
    // in the picture panel). Its buttons are `panelButtonWidth` wide.
    float panelBottomBelowTop = 122;
    float panelHeight = 77;
    float panelTitleBelowTop = 12;
    float toggleGap = 10;
    float slotLeft = 15;
    float slotRightOfMiddle = 5;
    float slotTopY = 33;
    float slotBottomY = 8;
    float slotBottomYPicture = 10;
    float panelButtonWidth = 65;

    // The strip of other tags ("pageViewController"): 5 in from the visible area's left, right
    // and bottom edges, `stripHeight` high; slot i's badge centred at i x pitch - back.
    engine::Rect strip;
    float stripHeight = 40;
    float slotPitch;
    float slotBack;

    static EditLinksLayout on(const VisibleArea& area) {
        EditLinksLayout layout;
        layout.holder = engine::Size(area.size.width, area.size.height - layout.holderHeightInset);
        layout.holderCenter = area.center();
        layout.listHeightInset = area.isTablet() ? 47.0f : 50.0f;
        layout.strip = engine::Rect(area.left() + 5, area.bottom() + 5, area.size.width - 10,
                                    layout.stripHeight);
        layout.slotPitch = area.isTablet() ? 52.0f : 42.0f;
        layout.slotBack = area.isTablet() ? 17.0f : 20.0f;
        return layout;
    }
};

}  // namespace quorb
