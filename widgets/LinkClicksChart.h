#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

#include <string>
#include <vector>

namespace engine {
class DrawNode;
}

namespace quorb {

class Tag;

// A tag's switched-on links by their clicks, as a small horizontal bar chart: a row a link, the
// most opened first (ties in the tag's order), each with its network's icon on a disc of the
// link's colour, a bar in that colour as long as its count against the most opened link's, and
// the count with its share of all the links' clicks. Rows that do not fit the height are added
// up in one last grey row marked "+".
class LinkClicksChart : public engine::Node {
public:
    struct Row {
        std::string key;  // the link's key; empty for the summed row
        int type = 0;
        std::string typeText;
        int clicks = 0;
        engine::Color3B color;
    };

    // The rows of every switched-on link, sorted, before any fitting.
    static std::vector<Row> rowsOf(const Tag& tag);
    // The share of `clicks` in `total` as a whole percentage; "<1%" for a share that is not
    // nothing but rounds to 0.
    static std::string shareText(int clicks, int total);

    // A chart of `size` (points) for the tag, its texts in `textColor`; null when the tag has no
    // switched-on link.
    static LinkClicksChart* create(const Tag& tag, const engine::Size& size,
                                   const engine::Color4B& textColor);

    // The rows shown, top to bottom, after fitting.
    const std::vector<Row>& rows() const { return _rows; }
    // The drawn length of row i's bar in points, and the longest a bar can be.
    float barLength(size_t i) const { return i < _barLengths.size() ? _barLengths[i] : 0.0f; }
    float barSpan() const { return _barSpan; }
    // Row i's bar, in the chart's own space (origin lower left).
    engine::Rect barRect(size_t i) const;

    // Text and row heights, in points.
    static constexpr float kTextSize = 10.0f;
    static constexpr float kMinRowHeight = 15.0f;
    static constexpr float kMaxRowHeight = 22.0f;

private:
    bool build(const Tag& tag, const engine::Size& size, const engine::Color4B& textColor);
    void addRow(size_t index, const Row& row, int most, float y, const engine::Color4B& textColor);
    // A short white text centred on a row's disc.
    void discText(const std::string& text, float disc, float y);

    std::vector<Row> _rows;
    std::vector<float> _barLengths;
    std::vector<engine::Rect> _barRects;
    float _rowHeight = kMinRowHeight;
    float _barLeft = 0;
    float _barSpan = 0;
    engine::DrawNode* _bars = nullptr;
};

}  // namespace quorb
