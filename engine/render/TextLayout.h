#pragma once

#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Text broken into lines with a font: every "\n" ends a line, and with a maximum width the text
// wraps at spaces (a word wider than the line is broken between characters). Widths are in the
// font's pixels.
struct TextLayout {
    struct Line {
        std::string text;
        int width = 0;
    };
    std::vector<Line> lines;
    int width = 0;       // the widest line
    int lineHeight = 0;  // distance between baselines

    int height() const { return int(lines.size()) * lineHeight; }

    static TextLayout layout(TTF_Font* font, const std::string& text, int maxWidth);
};

}  // namespace engine
