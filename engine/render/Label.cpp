#include "engine/render/Label.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/FontCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextAtlas.h"

namespace engine {

namespace {

// The pixel size of a label's glyphs follows its on-screen scale in steps of a quarter octave,
// so that a scaling animation redraws the text a few times, not every frame, and a label at its
// natural size is drawn at exactly the frame's pixel size.
float quantisedScale(float scale) {
    if (!(scale > 0)) return 1.0f;
    const float steps = std::round(std::log2(scale) * 4.0f);
    return std::exp2(std::clamp(steps, -8.0f, 12.0f) / 4.0f);
}

}  // namespace

Label::Label() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Label* Label::create() { return initAndAutorelease(new Label()); }

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment) {
    Label* label = create();
    if (!label) return nullptr;
    label->text_ = text;
    label->fontFile_ = fontFile;
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    label->relayout();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName,
                                   float fontSize, const Size& dimensions,
                                   TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = createWithTTF(text, "", fontSize, dimensions, hAlignment, vAlignment);
    if (label) label->systemFontName_ = fontName;
    return label;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile == fontFile_) return;
    fontFile_ = fontFile;
    relayout();
}

void Label::setSystemFontName(const std::string& name) {
    systemFontName_ = name;
    if (!fontFile_.empty()) {
        fontFile_.clear();
        relayout();
    }
}

void Label::setFontSize(float points) {
    if (points == fontSize_) return;
    fontSize_ = points;
    relayout();
}

bool Label::hasFont() const {
    return FontCache::instance().font(FontCache::instance().resolve(fontFile_), fontSize_) !=
           nullptr;
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    if (alignment == hAlignment_) return;
    hAlignment_ = alignment;
    textureDirty_ = true;
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    if (alignment == vAlignment_) return;
    vAlignment_ = alignment;
    textureDirty_ = true;
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    setHorizontalAlignment(h);
    setVerticalAlignment(v);
}

void Label::setDimensions(float width, float height) {
    dimensions_ = Size(std::max(0.0f, width), std::max(0.0f, height));
    relayout();
}

void Label::setMaxLineWidth(float width) {
    maxLineWidth_ = std::max(0.0f, width);
    relayout();
}

void Label::enableUnderline(bool enabled) {
    underline_ = enabled;
    textureDirty_ = true;
}

void Label::enableItalics(bool enabled) {
    italic_ = enabled;
    relayout();
}

void Label::enableBold(bool enabled) {
    bold_ = enabled;
    relayout();
}

int Label::style() const {
    int s = TTF_STYLE_NORMAL;
    if (bold_) s |= TTF_STYLE_BOLD;
    if (italic_) s |= TTF_STYLE_ITALIC;
    if (underline_) s |= TTF_STYLE_UNDERLINE;
    return s;
}

float Label::measureWidth(const std::string& text) const {
    if (text.empty()) return 0;
    FontCache& fonts = FontCache::instance();
    TTF_Font* font = fonts.font(fonts.resolve(fontFile_), fontSize_);
    if (!font) return 0;
    TTF_SetFontStyle(font, style() & ~TTF_STYLE_UNDERLINE);
    const TextLayout measured = TextLayout::layout(font, text, 0);
    TTF_SetFontStyle(font, TTF_STYLE_NORMAL);
    return float(measured.width);
}

void Label::relayout() {
    textureDirty_ = true;
    FontCache& fonts = FontCache::instance();
    TTF_Font* font = fonts.font(fonts.resolve(fontFile_), fontSize_);
    if (!font) {
        layout_ = TextLayout();
        setContentSize(dimensions_);
        return;
    }
    // Underline does not change the metrics; bold and italic may.
    TTF_SetFontStyle(font, style() & ~TTF_STYLE_UNDERLINE);
    const float wrap = dimensions_.width > 0 ? dimensions_.width : maxLineWidth_;
    layout_ = TextLayout::layout(font, text_, int(std::floor(wrap)));
    TTF_SetFontStyle(font, TTF_STYLE_NORMAL);
    Size size(float(layout_.width), float(layout_.height()));
    if (dimensions_.width > 0) size.width = dimensions_.width;
    if (dimensions_.height > 0) size.height = dimensions_.height;
    setContentSize(size);
}

void Label::render(float pixelsPerPoint) {
    textureDirty_ = false;
    renderedScale_ = pixelsPerPoint;
    FontCache& fonts = FontCache::instance();
    TTF_Font* font = fonts.font(fonts.resolve(fontFile_), fontSize_ * pixelsPerPoint);
    const Size box = getContentSize();
    slot_ = TextAtlas::Slot();
    if (!font || layout_.lines.empty() || box.width <= 0 || box.height <= 0) {
        ownTexture_ = nullptr;
        return;
    }
    TTF_SetFontStyle(font, style());
    struct Rendered {
        SDL_Surface* surface;
        int y;
    };
    std::vector<Rendered> lines;
    const float blockHeight = float(layout_.height());
    float top = 0;  // points from the box's top to the first line
    if (vAlignment_ == TextVAlignment::Center) top = (box.height - blockHeight) * 0.5f;
    if (vAlignment_ == TextVAlignment::Bottom) top = box.height - blockHeight;
    int width = int(std::ceil(box.width * pixelsPerPoint));
    int height = int(std::ceil(box.height * pixelsPerPoint));
    int offsetY = 0;  // text above the box (bottom alignment of too much text) shifts the picture
    for (std::size_t i = 0; i < layout_.lines.size(); ++i) {
        const std::string& text = layout_.lines[i].text;
        const int y =
            int(std::lround((top + float(i) * float(layout_.lineHeight)) * pixelsPerPoint));
        SDL_Surface* surface = nullptr;
        if (!text.empty())
            surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surface) continue;
        lines.push_back({surface, y});
        width = std::max(width, surface->w);
        offsetY = std::max(offsetY, -y);
        height = std::max(height, y + surface->h);
    }
    TTF_SetFontStyle(font, TTF_STYLE_NORMAL);
    height += offsetY;
    if (lines.empty() || width <= 0 || height <= 0) {
        ownTexture_ = nullptr;
        return;
    }
    // White glyphs, so that the vertex colour gives the text colour; transparent pixels are
    // white too, which keeps filtered edges from darkening. Drawn in a buffer kept from one
    // label to the next, then copied into the text atlas.
    static std::vector<std::uint8_t> pixels;
    pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255, pixels[i + 3] = 0;
    const int boxWidth = int(std::lround(box.width * pixelsPerPoint));
    for (const Rendered& line : lines) {
        SDL_Surface* s = line.surface;
        int x = 0;
        if (hAlignment_ == TextHAlignment::Center) x = (boxWidth - s->w) / 2;
        if (hAlignment_ == TextHAlignment::Right) x = boxWidth - s->w;
        x = std::clamp(x, 0, std::max(0, width - s->w));
        const int y0 = line.y + offsetY;
        SDL_LockSurface(s);
        for (int row = 0; row < s->h; ++row) {
            const int y = y0 + row;
            if (y < 0 || y >= height) continue;
            const auto* src = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(s->pixels) + row * s->pitch);
            std::uint8_t* dst = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            for (int col = 0; col < s->w && x + col < width; ++col) {
                const std::uint8_t a = std::uint8_t(src[col] >> 24);  // ARGB8888
                if (a > dst[col * 4 + 3]) dst[col * 4 + 3] = a;
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
    renderedSize_ = Size(float(width) / pixelsPerPoint, float(height) / pixelsPerPoint);
    textureYOffset_ = float(offsetY) / pixelsPerPoint;
    slot_ = TextAtlas::instance().place(width, height);
    if (slot_) {
        slot_.write(pixels.data());
        ownTexture_ = nullptr;
        return;
    }
    // Too large for the atlas: a texture of its own.
    Image image(width, height, pixels);
    if (ownTexture_ && ownTexture_->getReferenceCount() == 1) {
        ownTexture_->setImage(std::move(image));
    } else {
        ownTexture_ = Texture::create(std::move(image));
    }
    if (ownTexture_) ownTexture_->setPixelsPerPoint(pixelsPerPoint);
}

Texture* Label::getRenderedTexture() const { return slot_ ? slot_.texture() : ownTexture_.get(); }

Rect Label::getRenderedRect() const {
    if (slot_)
        return Rect(float(slot_.x()), float(slot_.y()), float(slot_.width()),
                    float(slot_.height()));
    if (ownTexture_)
        return Rect(0, 0, float(ownTexture_->getPixelsWide()), float(ownTexture_->getPixelsHigh()));
    return Rect();
}

void Label::draw(Renderer& renderer, const Transform& worldTransform) {
    if (text_.empty() || getDisplayedOpacity() == 0 || textColor_.a == 0) return;
    const float worldScale = std::sqrt(
        std::fabs(worldTransform.a * worldTransform.d - worldTransform.b * worldTransform.c));
    const float scale = renderer.getPixelsPerPoint() * quantisedScale(worldScale);
    if (textureDirty_ || !getRenderedTexture() || std::fabs(scale - renderedScale_) > 1e-4f * scale)
        render(scale);
    Texture* texture = getRenderedTexture();
    if (!texture) return;
    const Size size = renderedSize_;
    const Size box = getContentSize();
    const Color3B& tint = getDisplayedColor();
    const Color4B color(std::uint8_t((textColor_.r * tint.r + 127) / 255),
                        std::uint8_t((textColor_.g * tint.g + 127) / 255),
                        std::uint8_t((textColor_.b * tint.b + 127) / 255),
                        std::uint8_t((textColor_.a * getDisplayedOpacity() + 127) / 255));
    // The picture's top sits at the box's top (higher when text runs above it).
    Rect rect(0, box.height + textureYOffset_ - size.height, size.width, size.height);
    // Unrotated text lands on whole frame pixels, one texel to a pixel, so it is not blurred by
    // filtering.
    const Transform m = renderer.getDesignToFrame() * worldTransform;
    if (m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0) {
        const Vec2 corner = m.apply(Vec2(rect.getMinX(), rect.getMaxY()));
        rect.origin.x += (std::round(corner.x) - corner.x) / m.a;
        rect.origin.y += (std::round(corner.y) - corner.y) / m.d;
    }
    renderer.drawQuad(texture, worldTransform, rect, color,
                      slot_ ? slot_.texRect() : Rect(0, 0, 1, 1));
}

}  // namespace engine
