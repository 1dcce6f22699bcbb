#pragma once

#include <string>

#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

namespace engine {
class NineSliceSprite;
}

namespace engine::ui {

// A touchable picture with an optional title. Touch enabled from the start.
//
// Pictures: one for each state (normal, pressed, disabled); a state without its own picture shows
// the normal one. Nine-slice (setScale9Enabled) stretches the pictures without stretching their
// corners (cap insets in picture points, a zero rectangle meaning the middle third); otherwise a
// picture is stretched whole.
//
// Size: a size set with setContentSize stays; until one is set the button takes the normal
// picture's size, or the title's when there is no picture. ignoreContentAdaptWithSize(true) goes
// back to following the picture.
//
// Pressing: while a touch holds the button it shows the pressed picture. The pressed look is also
// zoomed by the zoom scale (1 + zoomScale) when there is no pressed picture, or when the pressed
// action is enabled; a zoom scale of 0 keeps it still.
//
// Colour: the button's colour tints its pictures (not the title, nor what is added to it).
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "");

    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled = "");
    void loadTextureNormal(const std::string& path);
    void loadTexturePressed(const std::string& path);
    void loadTextureDisabled(const std::string& path);
    bool hasNormalTexture() const { return _hasNormal; }
    // The normal picture's own size in points (zero without one).
    Size getNormalTextureSize() const;
    bool hasPressedTexture() const { return _hasPressed; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void ignoreContentAdaptWithSize(bool ignore);
    void setContentSize(const Size& size) override;

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // --- title ---
    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    // A font file ("fonts/x.ttf") or a system font name.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _titleFontName; }
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleAlignment(TextHAlignment h, TextVAlignment v);
    // The title label, for placing or styling it (created on first use; centred on the button
    // until the owner moves it).
    Label* getTitleRenderer();

    // The picture nodes (always present; they draw nothing without a picture).
    NineSliceSprite* getRendererNormal() const { return _normal; }
    NineSliceSprite* getRendererClicked() const { return _pressed; }
    NineSliceSprite* getRendererDisabled() const { return _disabled; }

    void setColor(const Color3B& color) override;
    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;

protected:
    Button() = default;
    bool init() override;

private:
    void loadInto(NineSliceSprite* sprite, const std::string& path, bool& loaded);
    void adaptSize();
    void layoutRenderers();
    void updateState();

    NineSliceSprite* _normal = nullptr;  // children
    NineSliceSprite* _pressed = nullptr;
    NineSliceSprite* _disabled = nullptr;
    Label* _title = nullptr;  // child once a title is set
    std::string _titleFontName;
    bool _hasNormal = false;
    bool _hasPressed = false;
    bool _hasDisabled = false;
    bool _scale9 = false;
    Rect _capInsets;
    bool _customSize = false;
    bool _adapting = false;
    bool _pressedActionEnabled = false;
    float _zoomScale = 0.1f;
    bool _zoomed = false;
};

}  // namespace engine::ui
