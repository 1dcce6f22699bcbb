#pragma once

// Dialogs over the widget fixture's world (headless frame, embedded services, desktop host), on a
// frame of any size: useFrame switches the frame and picks the resource set the app would for its
// height. Rendered frames go to <artifacts>/screens/.

#include "widgets/helpers/WidgetFixture.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseAuthHelper.h"
#include "backend/FirebaseTags.h"
#include "backend/FirebaseUsers.h"
#include "backend/contract/Analytics.h"
#include "dialogs/BaseDialog.h"
#include "services/EmbeddedAnalytics.h"
#include "services/LocalIdentityProvider.h"

#include <nlohmann/json.hpp>

#include "engine/render/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace quorb::testing {

struct FrameSize {
    const char* name;
    engine::Size size;
};

inline constexpr FrameSize kFrames[] = {
    {"960x640", engine::Size(960, 640)},
    {"1920x1080", engine::Size(1920, 1080)},
    {"2048x1536", engine::Size(2048, 1536)},
};

class DialogFixture : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        // Textures are cached by path; another test of this process may have used another set.
        engine::TextureCache::instance().removeAllTextures();
    }

    void TearDown() override {
        // The sign-in client and the pending answers belong to this test's services.
        FirebaseAuth::resetInstance();
        FirebaseAuthHelper::authCallback.reset();
        QuorbHelper::authTokenCallback.reset();
        FirebaseUsers::callback.reset();
        FirebaseTags::statusCallback.reset();
        WidgetFixture::TearDown();
        engine::TextureCache::instance().removeAllTextures();
    }

    // A frame of `size` pixels showing the 480 x 320 design with no border. Call before building
    // the dialog: the frame reads the visible area when it is built. Drawing::No leaves the
    // frames undrawn (no view): much faster for large frames where no screen is saved.
    enum class Drawing { No, Yes };
    void useFrame(engine::Size size, Drawing drawing = Drawing::Yes) {
        engine::Director* director = engine::Director::getInstance();
        if (drawing == Drawing::Yes) {
            auto headless = engine::HeadlessView::create(size);
            ASSERT_TRUE(headless) << "no offscreen OpenGL context";
            headless->setDrawOnRead(true);
            view = headless.get();
            director->setView(std::move(headless));
        } else {
            view = nullptr;
            director->setView(nullptr);
        }
        director->setFrameSize(size);
        director->setDesignResolutionSize(480, 320, engine::ResolutionPolicy::NoBorder);
        const bool large = size.height > 768;
        engine::Resources::instance().setResourceFolder(large ? "large" : "medium");
        director->setContentScaleFactor((large ? 2048.0f : 1024.0f) / 480.0f);
        engine::TextureCache::instance().removeAllTextures();
    }

    // A desktop host that reports a tablet, or a phone.
    void useTablet(bool tablet) {
        DesktopHostSettings settings = host->settings();
        settings.tablet = tablet;
        host = std::make_shared<DesktopHost>(settings);
        QuorbHelper::setHostChannel(host);
    }

    // Opens the dialog over the scene as an opener does, and lets the opening animation finish.
    template <typename T>
    T* open(T* dialog, int type = -1) {
        scene->addChild(dialog, 1000);
        if (type >= 0) dialog->setDialogType(static_cast<E_DIALOG>(type));
        dialog->runAnimations();
        driver->advanceSeconds(0.35);
        return dialog;
    }

    // Draws one frame and saves it as <artifacts>/screens/<name>.png.
    engine::Image screen(const std::string& name) {
        EXPECT_NE(view, nullptr) << "useFrame(size, Drawing::Yes) first";
        if (!view) return {};
        driver->advance(1, 0.0);
        engine::Image image = view->readFrame();
        const auto dir = std::filesystem::path(QUORB_ARTIFACT_DIR) / "screens";
        std::filesystem::create_directories(dir);
        image.savePng((dir / (name + ".png")).string());
        return image;
    }

    // Signs a local account in through the sign-in service and waits until the local store knows.
    void signIn(const std::string& id = "ann") {
        services::LocalIdentityProvider idp(dataDir);
        services::IssuedToken token =
            idp.issueToken("google.com", {id, "Ann", id + "@example.org", "", ""});
        bool answered = false;
        FirebaseAuth::getInstance()->authWithGoogle(token.token, [&](bool) { answered = true; });
        ASSERT_TRUE(driver->advanceUntil([&] { return answered; }));
        ASSERT_TRUE(FirebaseAuth::getInstance()->isUserLoggedIn());
        const std::string uid = FirebaseAuth::getInstance()->getUserUID();
        ASSERT_TRUE(
            driver->advanceUntil([&] { return DataManager::getInstance()->signedInUid == uid; }));
    }

    // Analytics into the data folder; events() reads back what was logged since.
    void recordAnalytics() { backend::Analytics::initialize(app.get()); }
    std::vector<std::pair<std::string, std::string>> events() {
        static_cast<services::EmbeddedAnalytics*>(app->analytics())->waitIdle();
        std::vector<std::pair<std::string, std::string>> logged;
        std::ifstream in(dataDir / "analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            const nlohmann::json event = nlohmann::json::parse(line);
            for (const auto& [key, value] : event["params"].items()) {
                logged.emplace_back(event["name"].get<std::string>() + " " + key,
                                    value.get<std::string>());
            }
        }
        return logged;
    }

    // The centre of a node, in design points.
    static engine::Vec2 centreOf(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    }

    // The box a node covers on the screen, in design points (its scale and its parents' applied).
    static engine::Rect worldBox(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
        return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                            std::abs(b.y - a.y));
    }

    // True when `inner` lies wholly inside `outer` (a hair of rounding allowed).
    static bool within(const engine::Rect& inner, const engine::Rect& outer) {
        constexpr float e = 0.01f;
        return inner.getMinX() >= outer.getMinX() - e && inner.getMaxX() <= outer.getMaxX() + e &&
               inner.getMinY() >= outer.getMinY() - e && inner.getMaxY() <= outer.getMaxY() + e;
    }

    // A design point at (fx, fy) of the visible area (0..1 each way).
    static engine::Vec2 visiblePoint(float fx, float fy) {
        const engine::Rect r = engine::Director::getInstance()->getVisibleRect();
        return engine::Vec2(r.origin.x + r.size.width * fx, r.origin.y + r.size.height * fy);
    }
};

}  // namespace quorb::testing
