#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "engine/render/TextAtlas.h"
#include "engine/render/Texture.h"
#include "engine/render/TextLayout.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// Text in a TrueType font (a font file, or the system font: fontconfig's default sans), at a size
// in points, in its text colour (tinted further by the displayed colour, at the displayed
// opacity). Lines end at "\n"; with dimensions or a maximum line width the text wraps at spaces.
//
// The content size is the text measured in points, independent of the frame: the same text and
// font give the same size on every run and at every frame size. With dimensions (width, height)
// the content size is the dimensions, and the text is aligned in them; a height of 0 takes the
// text's height. Glyphs are drawn at the frame's pixel size (and the node's scale), so the text
// stays sharp. Anchored in its middle by default.
class Label : public Node {
public:
    static Label* create();
    static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions = Size(),
                                TextHAlignment hAlignment = TextHAlignment::Left,
                                TextVAlignment vAlignment = TextVAlignment::Top);
    // The system font; fontName is kept for the caller, the face is the default sans.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName,
                                       float fontSize, const Size& dimensions = Size(),
                                       TextHAlignment hAlignment = TextHAlignment::Left,
                                       TextVAlignment vAlignment = TextVAlignment::Top);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // A font file ("fonts/...", looked up through Resources); "" is the system font.
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    void setSystemFontName(const std::string& name);
    const std::string& getSystemFontName() const { return systemFontName_; }
    void setFontSize(float points);
    float getFontSize() const { return fontSize_; }
    // False when the font file cannot be opened (the label then measures and draws nothing).
    bool hasFont() const;

    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }

    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }
    void setAlignment(TextHAlignment h, TextVAlignment v);

    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setHeight(float height) { setDimensions(dimensions_.width, height); }
    // Wraps at this width without fixing the content width (0: no wrapping).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }

    void enableUnderline(bool enabled = true);
    void enableItalics(bool enabled = true);
    void enableBold(bool enabled = true);
    bool isUnderlined() const { return underline_; }
    bool isItalic() const { return italic_; }
    bool isBold() const { return bold_; }

    // The width in points of `text` on one line, in this label's font, size and style (a caret's
    // or a selection's place in the label's own text).
    float measureWidth(const std::string& text) const;

    int getStringNumLines() const { return int(layout_.lines.size()); }
    // Distance between baselines, in points.
    float getLineHeight() const { return float(layout_.lineHeight); }
    // The texture of the glyphs as last drawn (null before the first draw): a page of the text
    // atlas, shared with other labels, or the label's own for text too large for a page.
    Texture* getRenderedTexture() const;
    // The glyphs' part of that texture, in pixels from its top left.
    Rect getRenderedRect() const;

    void draw(Renderer& renderer, const Transform& worldTransform) override;

protected:
    Label();

private:
    int style() const;
    void relayout();
    void render(float pixelsPerPoint);

    std::string text_;
    std::string fontFile_;
    std::string systemFontName_;
    float fontSize_ = 12.0f;
    Color4B textColor_{255, 255, 255, 255};
    TextHAlignment hAlignment_ = TextHAlignment::Left;
    TextVAlignment vAlignment_ = TextVAlignment::Top;
    Size dimensions_;
    float maxLineWidth_ = 0.0f;
    bool underline_ = false;
    bool italic_ = false;
    bool bold_ = false;

    TextLayout layout_;  // in points
    TextAtlas::Slot slot_;
    RefPtr<Texture> ownTexture_;
    Size renderedSize_;  // the glyphs' picture, in points
    bool textureDirty_ = true;
    float renderedScale_ = 0.0f;
    float textureYOffset_ = 0.0f;
};

}  // namespace engine
