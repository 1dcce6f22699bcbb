/*
 * Runs the command-line database tool as a separate process on temporary data folders and checks
 * its exit status and standard output. The helpers quote the arguments, build one shell command,
 * collect what it prints and hand both results back. Since each call is a new process, a value set
 * by one call reaches the next only through the data folder, and the order of calls within a test
 * matters. The tests expect status 0 for success, even when nothing is found, and 2 for refused
 * input.
 */
#include "helpers/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace quorb;

namespace {

// The status stays -1 unless the process exited normally, so it cannot pass for the 0 or 2 that
// the tests expect.
struct Result {
    int status = -1;
    std::string out;
};

// Wraps a word in single quotes so that the shell leaves JSON quotes, spaces and $ alone. A single
// quote inside closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The prefix goes in unquoted, because it may be a whole command with options that starts the
// tool. It has to end with a space.
Result run(const std::string& prefix, const std::vector<std::string>& args) {
    std::string cmd = prefix + quote(QUORB_DB_TOOL);
    for (const auto& a : args) cmd += " " + quote(a);
    // Error messages are dropped, so the output holds only what the tool prints as its answer.
    cmd += " 2>/dev/null";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Comes after reading to the end of the output: a process still writing could otherwise fail
    // on the closed pipe. The value is an encoded wait status, which the next line unpacks.
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Result tool(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--data-dir", dir.string()};
    all.insert(all.end(), args.begin(), args.end());
    return run("", all);
}
Result tool(const test::TempDir& dir, const std::vector<std::string>& args) {
    return tool(dir.path(), args);
}

}  // namespace

TEST(QuorbDb, GetSetRemoveQueryExport) {
    test::TempDir dir;
    EXPECT_EQ(tool(dir, {"get", "/tags"}).out, "null\n");  // no database yet
    ASSERT_EQ(tool(dir, {"set", "/tags/k1", R"({"tag":"abc","ownerKey":"u1"})"}).status, 0);
    // The path has no leading slash here, yet the record must join k1 under /tags, as the query
    // below shows.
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
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool starts. Its name without the extension becomes the top-level key: types.json is
    // read back at /types/1/id.
    std::ofstream(seed / "types.json") << R"({"1":{"id":1}})";
    ASSERT_EQ(tool(dir, {"seed", seed.path().string()}).status, 0);
    EXPECT_EQ(nlohmann::json::parse(tool(dir, {"get", "/types/1/id"}).out), 1);
}

TEST(QuorbDb, BadInputExitsWithTwoAndWritesNothing) {
    test::TempDir dir;
    ASSERT_EQ(tool(dir, {"set", "/a", "1"}).status, 0);
    // The rows cover a missing or unknown command, broken or too deeply nested JSON, forbidden
    // characters in a path or key, missing arguments, an unknown option and a seed folder that
    // does not exist.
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
    // The value set at the start must be all there is, so a command that failed after a partial
    // write would be noticed.
    EXPECT_EQ(nlohmann::json::parse(tool(dir, {"export"}).out),
              nlohmann::json::parse(R"({"a":1})"));
}

// Read commands change nothing: an empty file stays empty, and a folder this user may not write
// to is read.
TEST(QuorbDb, ReadCommandsNeverWrite) {
    test::TempDir dir;
    { std::ofstream(dir / "database.sqlite"); }
    for (const char* command : {"get", "export", "check"}) {
        std::vector<std::string> args = {command};
        if (std::string(command) == "get") args.push_back("/tags");
        auto r = tool(dir, args);
        EXPECT_EQ(r.status, 0) << command;
    }
    EXPECT_EQ(tool(dir, {"query", "/t", "--order-by", "a", "--equal-to", "x"}).out, "{}\n");
    EXPECT_EQ(std::filesystem::file_size(dir / "database.sqlite"), 0u);
    std::filesystem::remove(dir / "database.sqlite");

    ASSERT_EQ(tool(dir, {"set", "/tags/k1", R"({"tag":"abc"})"}).status, 0);
    // The superuser writes anywhere: the read-only case runs as the unprivileged "nobody".
    std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // Replaces the permissions of the folder: nobody gets write access, not even the owner. The
    // execute bits are needed to reach the file inside.
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                        std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Adds to the existing bits, since the unprivileged user reads the file as one of the others.
    std::filesystem::permissions(dir / "database.sqlite", std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    auto got = run(as, {"--data-dir", dir.path().string(), "get", "/tags/k1/tag"});
    auto all = run(as, {"--data-dir=" + dir.path().string(), "export"});
    // Write access returns before the folder's destructor runs, because deleting the files needs
    // it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "\"abc\"\n");
    EXPECT_EQ(all.status, 0);
}

TEST(QuorbDb, FolderPathsQueriesAndTheRoot) {
    test::TempDir dir;
    // A data folder that is missing or is a file, or none given, is bad input.
    EXPECT_EQ(tool(dir / "missing", {"get", "/"}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    { std::ofstream(dir / "plain"); }
    EXPECT_EQ(tool(dir / "plain", {"export"}).status, 2);
    EXPECT_EQ(run("", {"--data-dir"}).status, 2);

    // One path, however it is written.
    ASSERT_EQ(tool(dir, {"set", "tags", R"({"k1":{"n":5,"on":true,"t":"5"}})"}).status, 0);
    // The first four spellings name the same place. The one with .. is refused and not resolved to
    // its parent.
    for (const char* p : {"tags", "/tags", "//tags", "/tags/", "tags//k1/.."}) {
        auto r = tool(dir, {"get", p});
        if (std::string(p).find("..") != std::string::npos) {
            EXPECT_EQ(r.status, 2) << p;
        } else {
            EXPECT_EQ(nlohmann::json::parse(r.out)["k1"]["n"], 5) << p;
        }
    }

    // --equal-to matches the kind --type names; a text "5" is not the number 5.
    auto keys = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"query", "/tags"});
        auto r = tool(dir, args);
        // Gives the number of matches, or 100 plus the status on failure. Status 2 thus reads as
        // 102, which cannot be mistaken for a count with one record stored.
        return r.status == 0 ? nlohmann::json::parse(r.out).size() : size_t(100 + r.status);
    };
    EXPECT_EQ(keys({"--order-by", "n", "--equal-to", "5", "--type", "number"}), 1u);
    EXPECT_EQ(keys({"--order-by=n", "--equal-to=5", "--type=number"}), 1u);  // either form
    EXPECT_EQ(keys({"--order-by", "--equal-to", "5"}), 102u);  // a value is never an option
    EXPECT_EQ(keys({"--order-by", "n", "--equal-to", "5"}), 0u);
    EXPECT_EQ(keys({"--order-by", "t", "--equal-to", "5"}), 1u);
    EXPECT_EQ(keys({"--order-by", "on", "--equal-to", "true", "--type", "boolean"}), 1u);
    // A value that does not fit its type is an error, unlike a valid value that matches nothing,
    // which gives 0.
    EXPECT_EQ(keys({"--order-by", "on", "--equal-to", "yes", "--type", "boolean"}), 102u);
    EXPECT_EQ(keys({"--order-by", "n", "--equal-to", "five", "--type", "number"}), 102u);
    EXPECT_EQ(keys({"--order-by", "a/b", "--equal-to", "5"}), 102u);

    // The whole tree goes only when asked for in so many words.
    EXPECT_EQ(tool(dir, {"remove", "/"}).status, 2);
    // Two slashes also mean the root, so this would replace the whole tree and is refused like the
    // removal above.
    EXPECT_EQ(tool(dir, {"set", "//", "{}"}).status, 2);
    EXPECT_EQ(nlohmann::json::parse(tool(dir, {"get", "/tags/k1/n"}).out), 5);
    EXPECT_EQ(tool(dir, {"remove", "--force", "/"}).status, 0);
    EXPECT_EQ(tool(dir, {"export"}).out, "null\n");
}
