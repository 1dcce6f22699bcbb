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
    return fallback.empty() ? std::string() : Resources::instance().resolve(fallback);
}

std::string FontCache::resolve(const std::string& fontName) {
    if (fontName.empty()) return systemFontPath();
    if (auto it = _resolved.find(fontName); it != _resolved.end()) return it->second;
    std::string found = Resources::instance().resolve(fontName);
    if (found.empty()) {
        Resources::instance().reportMissing(fontName, "is missing");
        return found;
    }
    _resolved.emplace(fontName, found);
    return found;
}

TTF_Font* FontCache::open(const std::string& file, int quarters) {
    // An asset that is an ordinary file is opened as one; packed assets are read into memory
    // that stays with the font for as long as the cache keeps it.
    std::string path = file;
    if (!file.empty() && file.front() != '/') path = Resources::instance().fullPath(file);
    if (!path.empty()) return TTF_OpenFontDPI(path.c_str(), quarters, kQuarterDpi, kQuarterDpi);
    auto it = _bytes.find(file);
    if (it == _bytes.end()) {
        std::vector<std::uint8_t> bytes;
        if (!Resources::instance().readFile(file, bytes) || bytes.empty()) return nullptr;
        it = _bytes.emplace(file, std::move(bytes)).first;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(it->second.data(), int(it->second.size()));
    if (!stream) return nullptr;
    return TTF_OpenFontDPIRW(stream, 1, quarters, kQuarterDpi, kQuarterDpi);
}

TTF_Font* FontCache::font(const std::string& file, float pixelSize) {
    if (file.empty() || !(pixelSize > 0.0f)) return nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    const int quarters = std::max(1, int(std::lround(pixelSize * 4.0f)));
    const auto key = std::make_pair(file, quarters);
    if (auto it = _fonts.find(key); it != _fonts.end()) return it->second;
    TTF_Font* font = open(file, quarters);
    // A failed open is remembered too, so that a bad file is not reopened every frame.
    _fonts.emplace(key, font);
    return font;
}

void FontCache::clear() {
    for (auto& [key, font] : _fonts) {
        if (font) TTF_CloseFont(font);
    }
    _fonts.clear();
    _resolved.clear();
    _bytes.clear();
}

}  // namespace engine
