// The app's launch on the real engine, services and host: display set-up, launch count, remote
// configuration, presence on background and foreground.

#include "support/AppHarness.h"

#include "app/SplashScene.h"
#include "backend/contract/App.h"
#include "backend/contract/RemoteConfig.h"
#include "engine/core/KeyValueStore.h"
#include "backend/contract/Analytics.h"
#include "platform/QuorbHelper.h"
#include "engine/render/Resources.h"
#include "model/DataManager.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorb::testing {
namespace {

bool createEnabled() {
    auto* config = backend::RemoteConfig::getInstance(backend::App::getInstance());
    return config && config->getBoolean("create_enabled");
}

TEST(AppShell, ContentScaleFollowsTheFrameHeightStrictly) {
    struct Case {
        engine::Size frame;
        float scale;
        const char* folder;
    };
    const Case cases[] = {
        {{1152, 768}, 1024.0f / 480.0f, "medium"},
        {{1154, 769}, 2048.0f / 480.0f, "large"},
        {{480, 320}, 1.0f, "small"},
        {{482, 321}, 1024.0f / 480.0f, "medium"},
    };
    for (const Case& c : cases) {
        AppHarness app(HarnessOptions{.frameSize = c.frame});
        engine::Director* d = app.director();
        EXPECT_FLOAT_EQ(d->getContentScaleFactor(), c.scale) << c.frame.height;
        EXPECT_EQ(engine::Resources::instance().resourceFolder(), c.folder) << c.frame.height;
        EXPECT_EQ(d->getFrameSize(), c.frame);
        EXPECT_EQ(d->getDesignResolutionSize(), engine::Size(480, 320));
        EXPECT_EQ(d->getResolutionPolicy(), engine::ResolutionPolicy::NoBorder);
        EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60.0);
        EXPECT_NE(app.layer<SplashScene>(), nullptr) << "the splash is the first scene";
    }
}

TEST(AppShell, UsesASurfaceTheHostMadeAndMakesOneOtherwise) {
    {
        AppHarness app(
            HarnessOptions{.frameSize = {960, 640}, .hostMadeSurface = true, .launch = false});
        const engine::View* before = app.director()->getView();
        app.launch();
        ASSERT_NE(app.director()->getView(), nullptr);
        if (before) {
            EXPECT_EQ(app.director()->getView(), before);
        }
    }
    AppHarness app;
    auto* view = dynamic_cast<engine::SdlView*>(app.director()->getView());
    ASSERT_NE(view, nullptr) << "no offscreen OpenGL context";
    EXPECT_EQ(view->getFrameSize(), engine::Size(960, 640));
    const engine::SurfaceAttributes attributes = engine::SdlView::getSurfaceAttributes();
    EXPECT_EQ(attributes.depth, 24);
    EXPECT_EQ(attributes.stencil, 8);
    EXPECT_EQ(attributes.alpha, 8);
}

TEST(AppShell, EveryLaunchCountsAndFetchedConfigurationWaitsForTheNextLaunch) {
    AppHarness app(HarnessOptions{.launch = false});
    app.keepDataDir();
    std::filesystem::create_directories(app.dataDir() / "remote-config");
    std::ofstream(app.dataDir() / "remote-config" / "source.json") << R"({"create_enabled": true})";

    app.launch();
    EXPECT_EQ(DataManager::getInstance()->sessions, 1);
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getInteger("sessions"), 1);
    EXPECT_FALSE(createEnabled()) << "nothing was activated before this launch";
    // The launch's fetch completes on its own; the next launch activates what it brought.
    ASSERT_TRUE(app.advanceUntil(
        [&] { return std::filesystem::exists(app.dataDir() / "remote-config" / "fetched.json"); }));
    EXPECT_FALSE(createEnabled());

    app.relaunch();
    EXPECT_EQ(DataManager::getInstance()->sessions, 2);
    EXPECT_TRUE(createEnabled());
    app.relaunch();
    EXPECT_EQ(DataManager::getInstance()->sessions, 3);
    EXPECT_TRUE(createEnabled()) << "activated values last";
}

TEST(AppShell, TheStoredLanguageAndAnalyticsChoicesTakeEffectAtLaunch) {
    struct Restore {
        ~Restore() { backend::Analytics::setCollectionEnabled(true); }
    } restore;
    AppHarness app(HarnessOptions{.language = "fr"});
    app.keepDataDir();
    EXPECT_EQ(QuorbHelper::getAppLanguage(), "fr") << "the device's language until one is chosen";
    EXPECT_TRUE(backend::Analytics::isCollectionEnabled());
    DataManager::getInstance()->setChosenLanguage("de");
    DataManager::getInstance()->setBool("analytics", false);

    app.relaunch();
    EXPECT_EQ(QuorbHelper::getAppLanguage(), "de");
    EXPECT_EQ(QuorbHelper::getLocalizedString("dialog_settings_title"), "Einstellungen");
    EXPECT_FALSE(backend::Analytics::isCollectionEnabled());
}

TEST(AppShell, BackgroundStopsTheLoopAndRemovesPresenceForegroundRestoresBoth) {
    AppHarness app;
    const std::string uid = app.signIn(HarnessUser::make("google.com", "alice", "Alice"));
    const std::string presence = "/onlineMobile/" + uid;
    ASSERT_TRUE(app.advanceUntil([&] { return app.get(presence) == backend::Variant(true); }))
        << "signed in, the person is online";

    app.enterBackground();
    EXPECT_FALSE(app.director()->isAnimating());
    ASSERT_TRUE(app.advanceUntil([&] { return app.get(presence).isNull(); }));

    app.enterForeground();
    EXPECT_TRUE(app.director()->isAnimating());
    ASSERT_TRUE(app.advanceUntil([&] { return app.get(presence) == backend::Variant(true); }));
}

}  // namespace
}  // namespace quorb::testing
