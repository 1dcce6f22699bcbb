#pragma once

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/TestDriver.h"
#include "engine/ui/Widget.h"

namespace uitest {

// A plain picture registered in the texture cache under `key`, so widgets can load it by name.
inline void registerPicture(const std::string& key, int w, int h,
                            engine::Color4B c = {255, 255, 255, 255}) {
    std::vector<std::uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    engine::TextureCache::instance().addTexture(
        key, engine::Texture::create(engine::Image(w, h, std::move(px))));
}

// Records the touch events and clicks of a widget as text: "B M E C" for began, moved, ended,
// click and "X" for cancelled.
struct EventLog {
    std::string text;
    void watch(engine::ui::Widget* w) {
        w->addTouchEventListener([this](engine::Ref*, engine::ui::TouchEventType t) {
            static const char* names[] = {"B", "M", "E", "X"};
            add(names[int(t)]);
        });
        w->addClickEventListener([this](engine::Ref*) { add("C"); });
    }
    void add(const std::string& s) { text += text.empty() ? s : " " + s; }
};

// A running scene with a driver.
struct UiFixture {
    engine::TestDriver driver;
    engine::Scene* scene;
    UiFixture() : scene(driver.runScene(engine::Scene::create())) {}
};

}  // namespace uitest
