#pragma once

#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Open TrueType fonts, shared by every label, keyed by file and size. Sizes are kept to a
// quarter of a pixel. Main thread only.
class FontCache {
public:
    static FontCache& instance();

    // The font file that a label's font name means: "" is the system font (fontconfig's default
    // sans), a relative path is looked up through Resources. "" when there is no such file.
    std::string resolve(const std::string& fontName);

    // The font of the given file at the given em size in pixels, or null when the file cannot be
    // opened as a font.
    TTF_Font* font(const std::string& file, float pixelSize);

    // The file of fontconfig's default sans-serif face. Where there is no fontconfig (a phone),
    // or it knows no such face, the fallback font's file; "" when there is neither.
    static std::string systemFontPath();

    // The font (a path looked up through Resources, like a label's) that stands for the system
    // font where fontconfig cannot answer: a phone app names a face of its own assets.
    static void setFallbackSystemFont(const std::string& fontName);

    // Closes every font (when the process shuts the text machinery down).
    void clear();

    ~FontCache();

private:
    FontCache() = default;
    static std::string& fallbackSystemFont();

    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::map<std::string, std::string> resolved_;
};

}  // namespace engine
