#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/SdlView.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/testing/TestDriver.h"

namespace enginetest {

struct Rgba {
    int r, g, b, a;
};

inline Rgba unpack(std::uint32_t p) {
    return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

inline std::string describe(const Rgba& c) {
    char s[64];
    std::snprintf(s, sizeof s, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return s;
}

// A headless frame of the given size running an empty scene; frames are read back and saved to
// the artifact folder. Design points are frame pixels unless the design size differs.
class RenderFixture : public ::testing::Test {
protected:
    explicit RenderFixture(engine::Size frame = engine::Size(200, 120),
                           engine::Size design = engine::Size())
        : frameSize_(frame), designSize_(design.width > 0 ? design : frame) {}

    void SetUp() override {
        driver_ = std::make_unique<engine::TestDriver>(frameSize_, designSize_);
        auto view = engine::HeadlessView::create(frameSize_);
        ASSERT_TRUE(view) << "no offscreen OpenGL context";
        view_ = view.get();
        engine::Director::getInstance()->setView(std::move(view));
        scene_ = engine::Scene::create();
        driver_->runScene(scene_);
    }
    void TearDown() override { driver_.reset(); }

    // Draws one frame and reads it back; saved as <artifacts>/engine-render/<name>.png.
    engine::Image frame(const std::string& name) {
        driver_->advance(1);
        engine::Image image = view_->readFrame();
        const auto dir = std::filesystem::path(QUORB_ARTIFACT_DIR) / "engine-render";
        std::filesystem::create_directories(dir);
        image.savePng((dir / (name + ".png")).string());
        return image;
    }

    // The frame pixel under a design point (y upwards).
    Rgba at(const engine::Image& image, float x, float y) const {
        const float s = engine::Director::getInstance()->getResolutionScale();
        const engine::Vec2 o = engine::Director::getInstance()->getVisibleOrigin();
        const int px = int(std::floor((x - o.x) * s));
        const int py = image.height() - 1 - int(std::floor((y - o.y) * s));
        return unpack(image.pixelAt(px, py));
    }

    static ::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tolerance = 3) {
        if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
            std::abs(got.b - want.b) <= tolerance) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "got " << describe(got) << ", want " << describe(want);
    }

    // A texture of w x h pixels, each given by fn(x, y) (y from the top) as 0xRRGGBBAA.
    template <typename F>
    static engine::Texture* makeTexture(int w, int h, F fn) {
        std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = fn(x, y);
                std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
                p[0] = std::uint8_t(c >> 24), p[1] = std::uint8_t(c >> 16),
                p[2] = std::uint8_t(c >> 8), p[3] = std::uint8_t(c);
            }
        }
        return engine::Texture::create(engine::Image(w, h, std::move(px)));
    }

    engine::Size frameSize_;
    engine::Size designSize_;
    std::unique_ptr<engine::TestDriver> driver_;
    engine::HeadlessView* view_ = nullptr;
    engine::Scene* scene_ = nullptr;
};

}  // namespace enginetest
