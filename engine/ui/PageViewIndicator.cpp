/*
 * Rebuilds a row of mark sprites from a count, a selected index and a style, then sizes the node
 * to fit the row. Nothing is updated in place: show discards the previous marks first, so sprites
 * taken from getIndexNodes should not be kept across calls.
 */
#include "engine/ui/PageViewIndicator.h"

#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/UiTextures.h"

namespace engine::ui {

PageViewIndicator* PageViewIndicator::create() {
    return initAndAutorelease(new PageViewIndicator());
}

bool PageViewIndicator::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    return true;
}

void PageViewIndicator::show(int count, int selected, const Style& style) {
    for (Sprite* m : _marks) Node::removeChild(m, Cleanup::Yes);
    _marks.clear();
    _selected = count > 0 ? selected : -1;
    Texture* texture = nullptr;
    if (!style.texture.empty()) texture = TextureCache::instance().addImage(style.texture);
    // Reached with an empty path and also when the picture yields no texture.
    if (!texture) texture = discTexture();
    float markW = 0.0f, markH = 0.0f;
    for (int i = 0; i < count; ++i) {
        Sprite* mark = Sprite::createWithTexture(texture);
        if (!mark) continue;
        mark->setScale(style.scale);
        bool current = i == selected;
        mark->setColor(current ? style.selectedColor : style.color);
        mark->setOpacity(current ? style.selectedOpacity : style.opacity);
        markW = mark->getContentSize().width * style.scale;
        markH = mark->getContentSize().height * style.scale;
        addChild(mark);
        _marks.push_back(mark);
    }
    // Three marks 10 wide with spacing 15 give 3 * 10 + 2 * 15 = 60, with centres at 5, 30 and 55.
    float total = count > 0 ? float(count) * markW + float(count - 1) * style.spacing : 0.0f;
    setContentSize(Size(total, markH));
    for (size_t i = 0; i < _marks.size(); ++i)
        _marks[i]->setPosition(
            Vec2(markW * 0.5f + float(i) * (markW + style.spacing), markH * 0.5f));
}

}  // namespace engine::ui
