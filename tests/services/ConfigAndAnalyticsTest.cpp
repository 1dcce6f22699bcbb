#include "backend/contract/Analytics.h"
#include "backend/contract/App.h"
#include "backend/contract/RemoteConfig.h"
#include "helpers/TempDir.h"
#include "services/EmbeddedAnalytics.h"
#include "services/EmbeddedServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace quorb;

namespace {
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}
}  // namespace

TEST(RemoteConfig, FetchedValuesTakeEffectWhenActivatedAndPersist) {
    test::TempDir dir;
    auto source = dir / "remote-config/source.json";
    {
        auto app = services::createEmbeddedApp(dir.path());
        auto* rc = backend::RemoteConfig::initialize(app.get());
        EXPECT_FALSE(rc->getBoolean("create_enabled"));
        // No source yet: the fetch fails and nothing changes.
        auto none = rc->fetch();
        ASSERT_TRUE(none.wait());
        EXPECT_NE(none.error(), 0);
        EXPECT_FALSE(rc->activateFetched());

        writeText(source, R"({"create_enabled": true, "flag_text": "YES", "zero": 0})");
        auto f = rc->fetch();
        ASSERT_TRUE(f.wait());
        ASSERT_EQ(f.error(), 0) << f.errorMessage();
        EXPECT_FALSE(rc->getBoolean("create_enabled"));  // fetched, not yet active
        EXPECT_TRUE(rc->activateFetched());
        EXPECT_TRUE(rc->getBoolean("create_enabled"));
        EXPECT_TRUE(rc->getBoolean("flag_text"));
        EXPECT_FALSE(rc->getBoolean("zero"));
        EXPECT_FALSE(rc->getBoolean("missing"));
        EXPECT_FALSE(rc->activateFetched());  // nothing new
    }
    writeText(source, R"({"create_enabled": false})");
    {
        auto app = services::createEmbeddedApp(dir.path());
        auto* rc = backend::RemoteConfig::getInstance(app.get());
        EXPECT_TRUE(rc->getBoolean("create_enabled"));  // the last launch's activation holds
        ASSERT_TRUE(rc->fetch().wait());
        EXPECT_TRUE(rc->getBoolean("create_enabled"));
        EXPECT_TRUE(rc->activateFetched());
        EXPECT_FALSE(rc->getBoolean("create_enabled"));
    }
}

// A stored configuration that cannot be used (too deep to parse, not JSON, not an object) is moved
// aside at start: the service runs without it and a later activation writes a fresh one.
TEST(RemoteConfig, UnusableStoredFileIsMovedAsideNotFatal) {
    std::string deep;
    for (int i = 0; i < 30000; ++i) deep += "{\"a\":";
    deep += "1" + std::string(30000, '}');
    for (const std::string& bad :
         {deep, std::string("{\"create_enabled\": tr"), std::string("[true]")}) {
        test::TempDir dir;
        writeText(dir / "remote-config/active.json", bad);
        writeText(dir / "remote-config/fetched.json", bad);
        auto app = services::createEmbeddedApp(dir.path());
        auto* rc = backend::RemoteConfig::initialize(app.get());
        EXPECT_FALSE(rc->getBoolean("create_enabled"));
        EXPECT_FALSE(std::filesystem::exists(dir / "remote-config/active.json"));
        std::ifstream aside(dir / "remote-config/active.json.corrupt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), bad);
        writeText(dir / "remote-config/source.json", R"({"create_enabled": true})");
        ASSERT_TRUE(rc->fetch().wait());
        EXPECT_TRUE(rc->activateFetched());
        EXPECT_TRUE(rc->getBoolean("create_enabled"));
    }
}

TEST(Analytics, EachEventIsOneJsonLineWithTimeAndSession) {
    test::TempDir dir;
    auto app = services::createEmbeddedApp(dir.path());
    backend::Analytics::initialize(app.get());
    backend::Analytics::logEvent("TAG", "SEARCH", "abc \"quoted\"");
    backend::Analytics::logEvent("SCENE", "VISIT", "HOME SCENE");
    auto* analytics = static_cast<services::EmbeddedAnalytics*>(app->analytics());
    analytics->waitIdle();
    std::ifstream in(dir / "analytics.jsonl");
    std::string line;
    std::vector<nlohmann::json> events;
    while (std::getline(in, line)) events.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "TAG");
    EXPECT_EQ(events[0]["params"]["SEARCH"], "abc \"quoted\"");
    EXPECT_EQ(events[1]["params"]["VISIT"], "HOME SCENE");
    EXPECT_EQ(events[0]["session"], analytics->session());
    EXPECT_GT(events[0]["time"].get<int64_t>(), 1700000000000);
    app.reset();
    backend::Analytics::logEvent("TAG", "SEARCH", "after");  // no app: nothing, no crash
}
