// The home scene's test fixture: the real app headless at a given launch, the host's link
// openings recorded, and the readings the home scene's tests share.
#pragma once

#include "support/AppHarness.h"

#include "backend/contract/App.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"
#include "platform/host/HostChannel.h"
#include "scenes/HomeScene.h"
#include "scenes/IntroScene.h"
#include "scenes/TagCreateScene.h"
#include "services/EmbeddedAnalytics.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/SearchBox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorb::testing {

inline const HarnessUser kAlice = HarnessUser::make("google.com", "alice", "Alice");

// Forwards every host call to the desktop host but the link openings and the shares, which it
// records.
class RecordingChannel : public HostChannel {
public:
    explicit RecordingChannel(std::shared_ptr<HostChannel> host) : _host(std::move(host)) {}
    bool callVoid(const std::string& method, const std::string& signature,
                  const std::vector<std::string>& args) override {
        if (method == "launchNativeUrl") {
            launches.push_back(args);
            return true;
        }
        if (method == "shareTag") {
            shares.push_back(args.empty() ? "" : args[0]);
            return true;
        }
        return _host->callVoid(method, signature, args);
    }
    std::optional<bool> callBoolean(const std::string& method, const std::string& signature,
                                    const std::vector<std::string>& args) override {
        return _host->callBoolean(method, signature, args);
    }
    std::optional<std::string> callString(const std::string& method, const std::string& signature,
                                          const std::vector<std::string>& args) override {
        return _host->callString(method, signature, args);
    }
    std::vector<std::vector<std::string>> launches;
    std::vector<std::string> shares;

private:
    std::shared_ptr<HostChannel> _host;
};

class HomeSceneTest : public ::testing::Test {
protected:
    // The home scene at the given launch: the first launch reaches it from the intro, as the
    // intro's end does; later launches from the splash.
    HomeScene* goHome(int launch, HarnessOptions options = {}, bool signIn = false) {
        // One harness at a time: the last one goes before the next is made.
        app.reset();
        app = std::make_unique<AppHarness>(std::move(options));
        if (signIn) app->signIn(kAlice);
        if (launch == 1) {
            EXPECT_NE(app->waitForLayer<IntroScene>(), nullptr);
            app->waitForCatalogue();
            app->director()->replaceScene(HomeScene::createScene());
        } else {
            DataManager::getInstance()->setIntroVisited(true);
            for (int i = 1; i < launch; ++i) app->relaunch();
            // A signed-in person without tags is sent to tag creation from the third launch on;
            // their home scene is the one that scene leads to.
            app->advanceUntil(
                [&] { return app->layer<HomeScene>() || app->layer<TagCreateScene>(); });
            if (!app->layer<HomeScene>()) app->director()->replaceScene(HomeScene::createScene());
        }
        HomeScene* home = app->waitForLayer<HomeScene>();
        EXPECT_NE(home, nullptr);
        app->waitForCatalogue();
        channel = std::make_shared<RecordingChannel>(QuorbHelper::hostChannel());
        QuorbHelper::setHostChannel(channel);
        return home;
    }

    HomeScene* home() const { return app->layer<HomeScene>(); }
    std::string fieldText() const { return home()->getSearchBox()->getInputText(); }
    int defaultBubbleType() const {
        Bubble* bubble = home()->getBubblesBox()->getBubble(BubblesBox::kDefaultBubbleTag);
        return bubble ? bubble->bubbleType : -1;
    }

    // Types the name key by key, the field attached.
    void typeKeys(const std::string& text) {
        for (char c : text) app->type(std::string(1, c));
    }

    // Searches a name as the host or the drawer would, and waits for its answer.
    void searchAndWait(const std::string& name) {
        home()->performTagSearchForCallback(name);
        ASSERT_TRUE(
            app->advanceUntil([&] { return defaultBubbleType() != E_BUBBLE_TYPE_LOADING; }));
    }

    // The analytics events logged so far with that parameter.
    int events(const std::string& parameter, const std::string& value) const {
        auto* analytics =
            dynamic_cast<services::EmbeddedAnalytics*>(app->shell()->backendApp()->analytics());
        if (analytics) analytics->waitIdle();
        std::ifstream in(app->dataDir() / "analytics.jsonl");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("\"" + parameter + "\"") != std::string::npos &&
                 line.find("\"" + value + "\"") != std::string::npos;
        return n;
    }

    int64_t intAt(const std::string& path) const {
        backend::Variant v = app->get(path);
        return v.toInt64().value_or(-1);
    }

    std::unique_ptr<AppHarness> app;
    std::shared_ptr<RecordingChannel> channel;
};

// "-960x640" for a frame of that size: the end of a saved frame's name.
inline std::string frameSuffix(const engine::Size& s) {
    return "-" + std::to_string(int(s.width)) + "x" + std::to_string(int(s.height));
}

inline HarnessOptions sizedOptions(const engine::Size& frame) {
    HarnessOptions options;
    options.frameSize = frame;
    return options;
}

// The screens at the three frame sizes, saved under build/test-artifacts/screens/.
class HomeSceneFrames : public HomeSceneTest, public ::testing::WithParamInterface<engine::Size> {
protected:
    std::string suffix() const { return frameSuffix(GetParam()); }
    HarnessOptions sized() const { return sizedOptions(GetParam()); }
    // A picture for the tag: four coloured quarters.
    static std::vector<uint8_t> picture() {
        const int side = 128;
        std::vector<uint8_t> rgba(size_t(side) * side * 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                uint8_t* p = rgba.data() + (size_t(y) * side + x) * 4;
                const bool top = y < side / 2, left = x < side / 2;
                p[0] = top ? 247 : 31, p[1] = left ? 85 : 187, p[2] = top == left ? 86 : 126;
                p[3] = 255;
            }
        return engine::Image(side, side, std::move(rgba)).encodePng();
    }
};

}  // namespace quorb::testing
