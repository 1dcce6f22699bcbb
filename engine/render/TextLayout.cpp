#include "engine/render/TextLayout.h"

#include "base/Utf8.h"

#include <SDL2/SDL_ttf.h>

namespace engine {

namespace {

int measure(TTF_Font* font, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Breaks one paragraph (no "\n") into lines no wider than maxWidth.
void wrapParagraph(TTF_Font* font, const std::string& text, int maxWidth,
                   std::vector<TextLayout::Line>& out) {
    if (maxWidth <= 0 || measure(font, text) <= maxWidth) {
        out.push_back({text, measure(font, text)});
        return;
    }
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        // The next word with the spaces before it.
        std::size_t end = i;
        while (end < text.size() && text[end] == ' ') ++end;
        while (end < text.size() && text[end] != ' ') ++end;
        std::string candidate = line + text.substr(i, end - i);
        if (measure(font, trimRight(candidate)) <= maxWidth) {
            line = std::move(candidate);
            i = end;
            continue;
        }
        if (!trimRight(line).empty()) {
            // The word goes to the next line, without the spaces that led to it.
            out.push_back({trimRight(line), measure(font, trimRight(line))});
            line.clear();
            while (i < text.size() && text[i] == ' ') ++i;
            continue;
        }
        // A word wider than a whole line: take as many characters as fit (at least one).
        std::string piece;
        std::size_t j = i;
        while (j < end) {
            const std::size_t n = std::min(base::utf8CharBytes(text, j), end - j);
            std::string longer = piece + text.substr(j, n);
            if (!piece.empty() && measure(font, trimRight(longer)) > maxWidth) break;
            piece = std::move(longer);
            j += n;
        }
        line = piece;
        i = j;
        if (i < text.size()) {
            out.push_back({trimRight(line), measure(font, trimRight(line))});
            line.clear();
            while (i < text.size() && text[i] == ' ') ++i;
        }
    }
    if (!line.empty() || out.empty())
        out.push_back({trimRight(line), measure(font, trimRight(line))});
}

}  // namespace

TextLayout TextLayout::layout(TTF_Font* font, const std::string& text, int maxWidth) {
    TextLayout result;
    if (!font) return result;
    result.lineHeight = TTF_FontLineSkip(font);
    if (text.empty()) return result;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string paragraph =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        wrapParagraph(font, paragraph, maxWidth, result.lines);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    for (const auto& line : result.lines) result.width = std::max(result.width, line.width);
    return result;
}

}  // namespace engine
