#pragma once

// What the journeys share: the two devices they run on, a person's first steps, and a host
// channel that records the links the app asks the host to open.

#include "support/AppHarness.h"

#include "backend/FirebaseAuth.h"
#include "backend/contract/App.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/ScrollView.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"
#include "platform/host/HostChannel.h"
#include "scenes/HomeScene.h"
#include "scenes/TagCreateScene.h"
#include "engine/render/Sprite.h"
#include "services/EmbeddedAnalytics.h"
#include "widgets/NavigationDrawer.h"
#include "widgets/SearchBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quorb::testing {

// The devices every journey runs on: a 3:2 phone and a 4:3 tablet, and today's shapes, a 19.5:9
// phone and a 16:10 tablet.
struct Device {
    const char* name;
    engine::Size frame;
    bool tablet;
};
inline constexpr Device kDevices[] = {
    {"Phone", engine::Size(960, 640), false},
    {"Tablet", engine::Size(2048, 1536), true},
    {"WidePhone", engine::Size(2340, 1080), false},
    {"WideTablet", engine::Size(2560, 1600), true},
};

inline const HarnessUser kAlice = HarnessUser::make("google.com", "alice", "Alice");
inline const HarnessUser kBruno = HarnessUser::make("twitter.com", "bruno", "Bruno");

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

// The running scene's dialog of class D, if one is open.
template <typename D>
D* openDialog(AppHarness& app) {
    engine::Scene* scene = app.director()->getRunningScene();
    for (engine::Node* layer : scene->getChildren())
        for (engine::Node* child : layer->getChildren())
            if (auto* d = dynamic_cast<D*>(child)) return d;
    return nullptr;
}

// Opens the running scene's drawer and presses its menu row `row` (0 account or sign-up,
// 1 discover, 2 saved, 3 history, 4 settings); the drawer closes first.
inline void pressMenu(AppHarness& app, int row) {
    auto* drawer = app.find<NavigationDrawer>("//navigationDrawer");
    ASSERT_NE(drawer, nullptr);
    drawer->showDrawer();
    app.advanceSeconds(0.5);
    engine::Node* menu = app.find("//buttonsHolder");
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->getChildren().size(), size_t(row));
    app.tap(app.centreOf(menu->getChildren()[row]));
    app.advanceSeconds(0.8);
}

// Drags the scroll view a node is in until the node's middle shows in it, as a person would on a
// frame too short for every row; nothing for a node in no scroll view.
inline void dragIntoView(AppHarness& app, engine::Node* node) {
    for (engine::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
        auto* list = dynamic_cast<engine::ui::ScrollView*>(n);
        if (!list) continue;
        const engine::Size size = list->getContentSize();
        const float bottom = list->convertToWorldSpace(engine::Vec2(0, 0)).y;
        const float top = list->convertToWorldSpace(engine::Vec2(0, size.height)).y;
        const engine::Vec2 middle = app.centreOf(list);
        for (int tries = 0; tries < 10; ++tries) {
            const float y = app.centreOf(node).y;
            if (y > bottom + 10 && y < top - 10) break;
            const float by = std::clamp(y < bottom + 10 ? bottom + 10 - y : top - 10 - y,
                                        -size.height / 2, size.height / 2);
            app.drag(middle, middle + engine::Vec2(0, by));
            app.advanceSeconds(0.5);
        }
        return;
    }
}

// A tap on the node of that name path, dragged into view first; false when there is none.
inline bool tapInView(AppHarness& app, const std::string& path) {
    engine::Node* node = app.find(path);
    if (!node) return false;
    dragIntoView(app, node);
    app.tap(app.centreOf(node));
    return true;
}

class Journey : public ::testing::TestWithParam<Device> {
protected:
    HarnessOptions device(HarnessOptions options = {}) const {
        options.frameSize = GetParam().frame;
        options.tablet = GetParam().tablet;
        return options;
    }
    std::string shot(const std::string& name) const {
        return "journey-" + name + "-" + std::to_string(int(GetParam().frame.width)) + "x" +
               std::to_string(int(GetParam().frame.height));
    }

    // A person who has been here before: signed in, past the intro, owning a tag, at the third
    // launch (the home scene from the splash). The uid.
    std::string returningPerson(const HarnessUser& user = kAlice, HarnessOptions options = {}) {
        app = std::make_unique<AppHarness>(device(std::move(options)));
        const std::string uid = app->signIn(user);
        Tag own;
        own.key = "own-" + user.account.id;
        own.tag = user.account.id + "tag";
        own.ownerKey = uid;
        own.enabled = true;
        app->put("/tags/" + own.key, backend::Variant(own.toMap()));
        DataManager::getInstance()->setIntroVisited(true);
        app->relaunch();
        app->relaunch();
        EXPECT_NE(app->waitForLayer<HomeScene>(), nullptr);
        app->waitForCatalogue();
        return uid;
    }

    HomeScene* home() const { return app->layer<HomeScene>(); }

    // Records the host's link openings from now on.
    void recordLaunches() {
        channel = std::make_shared<RecordingChannel>(QuorbHelper::hostChannel());
        QuorbHelper::setHostChannel(channel);
    }

    // A tap on the search field (the keyboard opens, the field empties), then the name key by
    // key, then the pause.
    void typeSearch(const std::string& name) {
        HomeScene* scene = home();
        ASSERT_NE(scene, nullptr);
        engine::Director* director = engine::Director::getInstance();
        // A touch on the field also empties it.
        if (!director->isSoftKeyboardVisible() || !director->getTextInput() ||
            !scene->getSearchBox()->getInputText().empty())
            app->tap(app->centreOf(scene->getSearchBox()->getQuorbLogo()));
        ASSERT_TRUE(director->isSoftKeyboardVisible());
        ASSERT_NE(director->getTextInput(), nullptr);
        for (char c : name) {
            app->type(std::string(1, c));
            app->advance(3);
        }
        app->advanceSeconds(HomeScene::kTypingPause + 0.1);
    }

    // The analytics events logged so far with that parameter and value.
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

    int64_t intAt(const std::string& path) const { return app->get(path).toInt64().value_or(-1); }

    // The children of a database list whose field `field` is `value`.
    std::vector<backend::Variant> itemsWith(const std::string& list, const std::string& field,
                                            const std::string& value) const {
        std::vector<backend::Variant> items;
        const backend::Variant all = app->get(list);
        if (all.isMap())
            for (const auto& [key, item] : all.mapValue())
                if (item[field].stringValue() == value) items.push_back(item);
        return items;
    }

    std::unique_ptr<AppHarness> app;
    std::shared_ptr<RecordingChannel> channel;
};

#define QUORB_JOURNEY_ON_EVERY_DEVICE(suite)                                \
    INSTANTIATE_TEST_SUITE_P(Devices, suite, ::testing::ValuesIn(kDevices), \
                             [](const auto& info) { return std::string(info.param.name); })

}  // namespace quorb::testing
