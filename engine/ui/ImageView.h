#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class NineSliceSprite;
class Texture;
}  // namespace engine

namespace engine::ui {

// A picture as a widget. Its size follows the picture until one is set; a set size stretches the
// picture (nine-slice when enabled). The image view's colour tints the picture.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& path);

    // False (and the view unchanged) when the picture cannot be loaded.
    bool loadTexture(const std::string& path);
    void setTexture(Texture* texture);
    Texture* getTexture() const;

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9; }
    void setCapInsets(const Rect& capInsets);

    void ignoreContentAdaptWithSize(bool ignore);
    void setContentSize(const Size& size) override;
    void setColor(const Color3B& color) override;

    NineSliceSprite* getVirtualRenderer() const { return _sprite; }

protected:
    ImageView() = default;
    bool init() override;

private:
    void adaptSize();
    void layoutRenderer();

    NineSliceSprite* _sprite = nullptr;  // child
    bool _scale9 = false;
    bool _customSize = false;
    bool _adapting = false;
};

}  // namespace engine::ui
