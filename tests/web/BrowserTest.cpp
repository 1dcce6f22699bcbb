// The seeded demo tag's page in Chromium headless (tag-page.mjs beside this file), over a real
// server: what the page shows and where its buttons lead, checked in the browser; what the
// visit counted, checked here.
#include "server/helpers/TestBackend.h"
#include "base/LinkAddress.h"
#include "services/remote/Http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quorb;
using nlohmann::json;

namespace {

const std::filesystem::path kSource = QUORB_SOURCE_DIR;
const char* const kTag = "lunabakery";

json read(const std::string& base, const std::string& path) {
    services::remote::HttpRequest request;
    request.url = base + "/v1/db" + path;
    auto r = services::remote::perform(request);
    EXPECT_EQ(r.status, 200) << path << ": " << r.body;
    return r.status == 200 ? json::parse(r.body)["value"] : json();
}

LinkTypeFields fieldsOf(const json& type) {
    auto text = [&](const char* k) { return type.value(k, std::string()); };
    return {text("network"), text("connection"), text("domain"),   text("extension"),
            text("android"), text("ios"),        text("detection")};
}

}  // namespace

TEST(TagPageInABrowser, TheDemoTagsPageWorksFitsAndPassesTheAccessibilityRules) {
    auto& backend = test::TestBackend::instance();
    // A server that seeds the empty database, with a window on counting, sharing tags at the
    // address `make server` has (as the README's pictures show it).
    const std::string shareBase = "http://127.0.0.1:8787/";
    const std::string base =
        backend.startServer({"--seed", (kSource / "data/seed").string(), "--count-window", "3600",
                             "--share-base", shareBase});

    // What the buttons must lead to: the enabled links, in their order, by the app's rule.
    json tags = read(base, std::string("/tags?orderByChild=tag&equalTo=%22") + kTag + "%22");
    ASSERT_EQ(tags.size(), 1u) << tags.dump();
    const std::string key = tags.begin().key();
    const json tag = tags.begin().value();
    const json catalogue = read(base, "/types");
    json types = json::object();
    for (const auto& [k, t] : catalogue.items()) types[std::to_string(t.value("id", -1))] = t;
    std::vector<std::pair<int64_t, std::string>> links;
    for (const auto& [k, l] : tag["links"].items()) {
        if (!l.value("enabled", true)) continue;
        const json type = types.value(std::to_string(l.value("type", -1)), json::object());
        links.emplace_back(l.value("position", 0),
                           LinkAddress::getPageLink(l["url"].get<std::string>(), fieldsOf(type)));
        ASSERT_TRUE(links.back().second.rfind("http", 0) == 0 ||
                    links.back().second.rfind("mailto:", 0) == 0 ||
                    links.back().second.rfind("tel:", 0) == 0)
            << links.back().second;
    }
    ASSERT_GE(links.size(), 2u);
    std::stable_sort(links.begin(), links.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    json addresses = json::array();
    for (const auto& l : links) addresses.push_back(l.second);
    const auto before = read(base, "/tags/" + key);

    const std::filesystem::path out = std::filesystem::path(QUORB_ARTIFACT_DIR) / "web";
    std::filesystem::create_directories(out);
    const auto expectedFile = out / "expected.json";
    std::ofstream(expectedFile) << json{
        {"base", base},
        {"name", kTag},
        {"share", shareBase + kTag},
        {"addresses", addresses}}.dump();
    const std::string command = "cd '" + (kSource / "tests/web").string() +
                                "' && node tag-page.mjs '" + expectedFile.string() + "' '" +
                                out.string() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_TRUE(std::filesystem::exists(out / "tag-page-phone.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "tag-page-desktop.png"));

    // Three visits from one address: one view. The first button followed: one click.
    const auto after = read(base, "/tags/" + key);
    EXPECT_EQ(after.value("counter", 0), before.value("counter", 0) + 1);
    EXPECT_EQ(after.value("clicksCounter", 0), before.value("clicksCounter", 0) + 1);
    int64_t clicked = 0;
    for (const auto& [k, l] : after["links"].items())
        clicked += l.value("counter", 0) - before["links"][k].value("counter", 0);
    EXPECT_EQ(clicked, 1);
}
