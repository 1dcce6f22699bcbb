#pragma once

#include <optional>
#include <vector>

namespace engine {
class Node;
}

namespace quorb {

// Rows of a small icon with a text beside it, as the account and statistics dialogs list their
// values. A row's icon is centred on its y, each icon `gap` under the one above; its text (anchored
// at its lower left corner) starts one icon width right of the icon's middle, `textDrop` under it.
// The rows form a block centred in the width they are given; when they are split in two columns,
// the rows before `splitAt` go in the left one and the others in the right one, side by side.
class IconRows {
public:
    struct Row {
        engine::Node* icon = nullptr;
        engine::Node* text = nullptr;
        // The least width the text is counted with (a field that grows as it is typed in).
        float minTextWidth = 0;
        // The text's own drop under its icon's middle, instead of the rows' (a field anchored at
        // its middle has none).
        std::optional<float> textDrop = std::nullopt;
    };

    float gap = 10;
    float textDrop = 6;
    float columnGap = 20;

    // The height from the first icon's top to the last one's bottom, in one column or in two.
    float height(const std::vector<Row>& rows, int columns, size_t splitAt) const;
    // Places the rows with the first icon's top at `top`, the block centred in `width`.
    void place(const std::vector<Row>& rows, int columns, size_t splitAt, float width,
               float top) const;

private:
    float columnHeight(const std::vector<Row>& rows, size_t from, size_t to) const;
    float columnWidth(const std::vector<Row>& rows, size_t from, size_t to) const;
    void placeColumn(const std::vector<Row>& rows, size_t from, size_t to, float left,
                     float top) const;
};

}  // namespace quorb
