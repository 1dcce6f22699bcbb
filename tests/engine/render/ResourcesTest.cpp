/*
 * Checks how the Resources singleton turns a relative path into a file. The fixture writes a small
 * tree of text files under two temporary search roots, each text naming the place it lies in, and
 * the tests read them back through readFile, so the text received tells which candidate won.
 * Search paths and resource folder are process-wide state, so SetUp saves them and TearDown puts
 * them back before it deletes the tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/Resources.h"

namespace {

namespace fs = std::filesystem;
using engine::Resources;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Resources::instance().searchPaths();
        savedFolder_ = Resources::instance().resourceFolder();
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        root_ = fs::temp_directory_path() / ("quorb-res-" + std::to_string(::getpid()));
        other_ = root_.string() + "-other";
        write(root_ / "medium/res/a.png", "medium a");
        write(root_ / "small/res/a.png", "small a");
        write(root_ / "res/only-plain.png", "plain");
        write(root_ / "fonts/f.ttf", "font");
        write(fs::path(other_) / "res/b.png", "other b");
        // a.png lies in the second root too, so a lookup that finds nothing in the first root
        // still has somewhere to end.
        write(fs::path(other_) / "res/a.png", "other a");
        Resources::instance().setSearchPaths({root_.string(), other_});
    }
    void TearDown() override {
        Resources::instance().setSearchPaths(saved_);
        Resources::instance().setResourceFolder(savedFolder_);
        fs::remove_all(root_);
        fs::remove_all(other_);
    }
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    static std::string contents(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        if (!Resources::instance().readFile(path, bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<std::string> saved_;
    std::string savedFolder_;
    fs::path root_;
    std::string other_;
};

TEST_F(ResourcesTest, ResourceFolderFirstThenPlainThenLaterSearchPaths) {
    Resources::instance().setResourceFolder("medium");
    EXPECT_EQ(contents("res/a.png"), "medium a");
    EXPECT_EQ(contents("res/only-plain.png"), "plain");
    EXPECT_EQ(contents("fonts/f.ttf"), "font");
    EXPECT_EQ(contents("res/b.png"), "other b");
    EXPECT_EQ(contents("res/missing.png"), "<none>");
    EXPECT_EQ(Resources::instance().fullPath("res/missing.png"), "");

    // The folder chosen at launch decides which rendering of a picture is found.
    Resources::instance().setResourceFolder("small");
    EXPECT_EQ(contents("res/a.png"), "small a");
    Resources::instance().setResourceFolder("large");  // not rendered here: the next place holds
    // Neither large/res/a.png nor res/a.png exists under the first root, so the search goes on to
    // the second root.
    EXPECT_EQ(contents("res/a.png"), "other a");
}

TEST_F(ResourcesTest, AbsolutePathsAndLimits) {
    const std::string abs = (root_ / "res/only-plain.png").string();
    EXPECT_EQ(Resources::instance().fullPath(abs), abs);
    std::vector<std::uint8_t> bytes;
    // The limit is inclusive: "plain" is refused at 4 bytes and read at 5.
    EXPECT_FALSE(Resources::instance().readFile(abs, bytes, 4));  // five bytes, limit four
    EXPECT_TRUE(Resources::instance().readFile(abs, bytes, 5));
}

TEST_F(ResourcesTest, WritablePathIsCreated) {
    const fs::path data = root_ / "data/nested";
    Resources::instance().setWritablePath(data.string());
    const std::string path = Resources::instance().writablePath();
    EXPECT_EQ(path, data.string() + "/");
    EXPECT_TRUE(fs::is_directory(data));
    // TearDown does not touch the writable path, so it is cleared here, before its directory is
    // deleted.
    Resources::instance().setWritablePath("");
}

TEST_F(ResourcesTest, AFileThatAppearsLaterIsFound) {
    // Asking once before the file exists matters: a lookup that remembered its misses would fail
    // the second check.
    EXPECT_FALSE(Resources::instance().exists("res/later.png"));
    write(root_ / "res/later.png", "x");
    EXPECT_TRUE(Resources::instance().exists("res/later.png"));
}

}  // namespace
