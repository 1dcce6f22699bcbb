#include "widgets/ButtonShade.h"

#include "engine/render/Image.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "platform/ColorsHelper.h"

namespace quorb {

void shadeForWhiteTitle(engine::ui::Button* button) {
    if (!button) return;
    engine::NineSliceSprite* normal = button->getRendererNormal();
    engine::Texture* texture = normal ? normal->getTexture() : nullptr;
    if (!texture) return;
    const engine::Image& image = texture->getImage();
    const uint32_t p = image.pixelAt(image.width() / 2, image.height() / 2);
    const engine::Color3B color(uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8));
    const engine::Color3B tint = ColorsHelper::tintAgainstWhite(color);
    for (engine::NineSliceSprite* picture :
         {normal, button->getRendererClicked(), button->getRendererDisabled()})
        if (picture) picture->setColor(tint);
}

}  // namespace quorb
