#include "dialogs/IconRows.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace quorb {

namespace {

float iconWidth(const IconRows::Row& row) { return row.icon->getContentSize().width; }
float iconHeight(const IconRows::Row& row) { return row.icon->getContentSize().height; }
float textWidth(const IconRows::Row& row) {
    return std::max(row.minTextWidth, row.text->getContentSize().width * row.text->getScaleX());
}

}  // namespace

float IconRows::columnHeight(const std::vector<Row>& rows, size_t from, size_t to) const {
    float h = 0;
    for (size_t i = from; i < to; ++i) h += iconHeight(rows[i]) + (i > from ? gap : 0);
    return h;
}

float IconRows::columnWidth(const std::vector<Row>& rows, size_t from, size_t to) const {
    float w = 0;
    // From the icon's left edge to the text's end: half an icon, an icon, the text.
    for (size_t i = from; i < to; ++i)
        w = std::max(w, iconWidth(rows[i]) * 1.5f + textWidth(rows[i]));
    return w;
}

float IconRows::height(const std::vector<Row>& rows, int columns, size_t splitAt) const {
    if (columns < 2) return columnHeight(rows, 0, rows.size());
    splitAt = std::min(splitAt, rows.size());
    return std::max(columnHeight(rows, 0, splitAt), columnHeight(rows, splitAt, rows.size()));
}

void IconRows::placeColumn(const std::vector<Row>& rows, size_t from, size_t to, float left,
                           float top) const {
    float y = top;
    for (size_t i = from; i < to; ++i) {
        const Row& row = rows[i];
        const float h = iconHeight(row);
        const float iconY = y - h * 0.5f;
        const float iconX = left + iconWidth(row) * 0.5f;
        row.icon->setPosition(iconX, iconY);
        row.text->setPosition(iconX + iconWidth(row), iconY - row.textDrop.value_or(textDrop));
        y -= h + gap;
    }
}

void IconRows::place(const std::vector<Row>& rows, int columns, size_t splitAt, float width,
                     float top) const {
    if (columns < 2) {
        placeColumn(rows, 0, rows.size(), (width - columnWidth(rows, 0, rows.size())) * 0.5f, top);
        return;
    }
    splitAt = std::min(splitAt, rows.size());
    const float leftWidth = columnWidth(rows, 0, splitAt);
    const float rightWidth = columnWidth(rows, splitAt, rows.size());
    const float left = (width - leftWidth - columnGap - rightWidth) * 0.5f;
    placeColumn(rows, 0, splitAt, left, top);
    placeColumn(rows, splitAt, rows.size(), left + leftWidth + columnGap, top);
}

}  // namespace quorb
