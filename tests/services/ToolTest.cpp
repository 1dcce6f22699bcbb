#include "helpers/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

using namespace quorb;

namespace {

struct Result {
    int status = -1;
    std::string out;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Result tool(const test::TempDir& dir, const std::vector<std::string>& args) {
    std::string cmd = quote(QUORB_DB_TOOL) + " --data-dir " + quote(dir.path().string());
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " 2>/dev/null";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TEST(QuorbDb, GetSetRemoveQueryExport) {
    test::TempDir dir;
    EXPECT_EQ(tool(dir, {"get", "/tags"}).out, "null\n");  // no database yet
    ASSERT_EQ(tool(dir, {"set", "/tags/k1", R"({"tag":"abc","ownerKey":"u1"})"}).status, 0);
    ASSERT_EQ(tool(dir, {"set", "tags/k2", R"({"tag":"xyz","ownerKey":"u1"})"}).status, 0);
    auto got = tool(dir, {"get", "/tags/k1/tag"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(nlohmann::json::parse(got.out), "abc");
    auto q = tool(dir, {"query", "/tags", "--order-by", "ownerKey", "--equal-to", "u1"});
    ASSERT_EQ(q.status, 0);
    auto found = nlohmann::json::parse(q.out);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found["k2"]["tag"], "xyz");
    ASSERT_EQ(tool(dir, {"remove", "/tags/k1"}).status, 0);
    auto all = nlohmann::json::parse(tool(dir, {"export"}).out);
    EXPECT_EQ(all, nlohmann::json::parse(R"({"tags":{"k2":{"tag":"xyz","ownerKey":"u1"}}})"));

    test::TempDir seed;
    std::ofstream(seed / "types.json") << R"({"1":{"id":1}})";
    ASSERT_EQ(tool(dir, {"seed", seed.path().string()}).status, 0);
    EXPECT_EQ(nlohmann::json::parse(tool(dir, {"get", "/types/1/id"}).out), 1);
}

TEST(QuorbDb, BadInputExitsWithTwoAndWritesNothing) {
    test::TempDir dir;
    ASSERT_EQ(tool(dir, {"set", "/a", "1"}).status, 0);
    std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"set", "/a", "{not json"},
        {"set", "/a.b", "1"},
        {"set", "/a", R"({"x$y": 2})"},
        {"set", "/a"},
        {"remove", "/a#"},
        {"query", "/tags", "--order-by", "tag"},
        {"query", "/tags", "--sort", "tag", "--equal-to", "x"},
        {"seed", (dir / "missing").string()},
        {"set", "/a", std::string(30000, '[') + std::string(30000, ']')},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(tool(dir, args).status, 2) << joined;
    }
    EXPECT_EQ(nlohmann::json::parse(tool(dir, {"export"}).out),
              nlohmann::json::parse(R"({"a":1})"));
}
