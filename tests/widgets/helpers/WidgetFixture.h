#pragma once

// The app's widgets on a headless frame (960 x 640 unless a test sets frameSize before SetUp) of
// the 480 x 320 design, with the pictures at the medium resource size, the seed catalogue loaded
// into FirebaseData through the embedded services, the desktop host answering the texts, and a
// dynamic-link address installed.

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "backend/contract/App.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/SdlView.h"
#include "engine/render/Image.h"
#include "engine/render/Resources.h"
#include "engine/testing/TestDriver.h"
#include "host/desktop/DesktopHost.h"
#include "model/DataManager.h"
#include "platform/DeploymentSettings.h"
#include "platform/QuorbHelper.h"
#include "services/EmbeddedServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace quorb::testing {

inline constexpr const char* kDynamicLink = "https://links.example/?efr=1&link=";

class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorb-widgets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir = pattern;

        savedFolder = engine::Resources::instance().resourceFolder();
        engine::Resources::instance().setResourceFolder("medium");
        driver = std::make_unique<engine::TestDriver>(frameSize, engine::Size(480, 320));
        auto headless = engine::HeadlessView::create(frameSize);
        ASSERT_TRUE(headless) << "no offscreen OpenGL context";
        headless->setDrawOnRead(true);
        view = headless.get();
        engine::Director::getInstance()->setView(std::move(headless));
        engine::Director::getInstance()->setContentScaleFactor(1024.0f / 480.0f);
        scene = engine::Scene::create();
        driver->runScene(scene);

        services::EmbeddedOptions options;
        options.dataDir = dataDir;
        options.seedDir = services::defaultSeedDir();
        app = services::createEmbeddedApp(options);
        ASSERT_NE(app, nullptr);
        FirebaseData::getInstance()->loadRealTimeData();
        ASSERT_TRUE(driver->advanceUntil([] {
            return FirebaseData::getInstance()->types.size() >= 34;
        })) << "the seed catalogue did not load";

        DesktopHostSettings hostSettings;
        hostSettings.dataDir = dataDir;
        hostSettings.useFilePicker = false;
        hostSettings.language = "en";
        hostSettings.country = "GB";
        host = std::make_shared<DesktopHost>(hostSettings);
        QuorbHelper::setHostChannel(host);

        DeploymentSettings settings;
        settings.dynamicLinkAddress = kDynamicLink;
        DeploymentSettings::install(settings);
    }

    void TearDown() override {
        DeploymentSettings::install({});
        QuorbHelper::setHostChannel(nullptr);
        host.reset();
        FirebaseAuth::resetInstance();  // bound to this test's app instance
        FirebaseData::resetInstance();
        DataManager::resetInstance();
        app.reset();
        if (driver) engine::Director::getInstance()->getScheduler()->clearMainThreadQueue();
        driver.reset();
        engine::Resources::instance().setResourceFolder(savedFolder);
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    // Draws one frame (of no length) and reads it back; saved as <artifacts>/widgets/<name>.png.
    engine::Image frame(const std::string& name) {
        driver->advance(1, 0.0);
        engine::Image image = view->readFrame();
        const auto dir = std::filesystem::path(QUORB_ARTIFACT_DIR) / "widgets";
        std::filesystem::create_directories(dir);
        image.savePng((dir / (name + ".png")).string());
        return image;
    }

    // The frame pixel under a design point (y upwards), as 0xRRGGBBAA.
    uint32_t pixel(const engine::Image& image, float x, float y) const {
        const float s = engine::Director::getInstance()->getResolutionScale();
        const engine::Vec2 o = engine::Director::getInstance()->getVisibleOrigin();
        const int px = int(std::floor((x - o.x) * s));
        const int py = image.height() - 1 - int(std::floor((y - o.y) * s));
        return image.pixelAt(px, py);
    }

    static bool near(uint32_t got, engine::Color3B want, int tolerance = 4) {
        return std::abs(int(got >> 24) - want.r) <= tolerance &&
               std::abs(int((got >> 16) & 0xFF) - want.g) <= tolerance &&
               std::abs(int((got >> 8) & 0xFF) - want.b) <= tolerance;
    }

    // The frame in pixels; the design is 480 x 320 with the no-border policy.
    engine::Size frameSize{960, 640};
    std::filesystem::path dataDir;
    std::string savedFolder;
    std::unique_ptr<engine::TestDriver> driver;
    engine::HeadlessView* view = nullptr;
    engine::Scene* scene = nullptr;
    std::unique_ptr<backend::App> app;
    std::shared_ptr<DesktopHost> host;
};

}  // namespace quorb::testing
