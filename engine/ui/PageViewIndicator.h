#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

// The row of marks under a page view, one per page, centred on its own position. Marks are
// `spacing` points apart (edge to edge; negative overlaps them) at `scale`; the current page's
// mark takes the selected colour and opacity, the others the plain ones.
class PageViewIndicator : public Node {
public:
    struct Style {
        float spacing = 15.0f;
        float scale = 1.0f;
        Color3B color = Color3B(255, 255, 255);
        Color3B selectedColor = Color3B(100, 100, 255);
        uint8_t opacity = 255;
        uint8_t selectedOpacity = 255;
        std::string texture;  // empty: a disc
    };

    static PageViewIndicator* create();

    void show(int count, int selected, const Style& style);
    int getSelectedIndex() const { return _selected; }
    // The marks, left to right.
    const std::vector<Sprite*>& getIndexNodes() const { return _marks; }

protected:
    PageViewIndicator() = default;
    bool init() override;

private:
    std::vector<Sprite*> _marks;  // children
    int _selected = -1;
};

}  // namespace engine::ui
