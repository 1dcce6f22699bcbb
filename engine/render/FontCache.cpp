#include "engine/render/FontCache.h"

#include "engine/render/Resources.h"

#include <SDL2/SDL_ttf.h>
#if QUORB_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Fonts are opened at 18 dots per inch, where one point is a quarter of a pixel, so that a size
// in quarter pixels is an integer point size.
constexpr unsigned kQuarterDpi = 18;

}  // namespace

FontCache& FontCache::instance() {
    static FontCache cache;
    return cache;
}

FontCache::~FontCache() { clear(); }

std::string& FontCache::fallbackSystemFont() {
    static std::string name;
    return name;
}

void FontCache::setFallbackSystemFont(const std::string& fontName) {
    fallbackSystemFont() = fontName;
}

std::string FontCache::systemFontPath() {
#if QUORB_HAVE_FONTCONFIG
    static const std::string path = [] {
        std::string result;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) return result;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult res = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &res)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                result = reinterpret_cast<const char*>(file);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
        return result;
    }();
    if (!path.empty()) return path;
#endif
    const std::string& fallback = fallbackSystemFont();
    return fallback.empty() ? std::string() : Resources::instance().fullPath(fallback);
}

std::string FontCache::resolve(const std::string& fontName) {
    if (fontName.empty()) return systemFontPath();
    if (auto it = resolved_.find(fontName); it != resolved_.end()) return it->second;
    std::string file = Resources::instance().fullPath(fontName);
    if (!file.empty()) resolved_.emplace(fontName, file);
    return file;
}

TTF_Font* FontCache::font(const std::string& file, float pixelSize) {
    if (file.empty() || !(pixelSize > 0.0f)) return nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    const int quarters = std::max(1, int(std::lround(pixelSize * 4.0f)));
    const auto key = std::make_pair(file, quarters);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFontDPI(file.c_str(), quarters, kQuarterDpi, kQuarterDpi);
    // A failed open is remembered too, so that a bad file is not reopened every frame.
    fonts_.emplace(key, font);
    return font;
}

void FontCache::clear() {
    for (auto& [key, font] : fonts_) {
        if (font) TTF_CloseFont(font);
    }
    fonts_.clear();
    resolved_.clear();
}

}  // namespace engine
