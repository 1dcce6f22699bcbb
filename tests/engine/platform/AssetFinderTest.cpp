#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/platform/AssetFinder.h"

namespace {

using engine::AssetSearch;
namespace fs = std::filesystem;

AssetSearch search(const std::string& overrideFolder, const std::string& exe,
                   const std::string& prefix, const std::string& dataDirs) {
    AssetSearch s;
    s.appName = "quorb";
    s.overrideName = "QUORB_ASSET_DIR";
    s.overrideFolder = overrideFolder;
    s.executableFolder = exe;
    s.installPrefix = prefix;
    s.dataDirs = dataDirs;
    return s;
}

TEST(AssetFinder, FoldersInOrder) {
    struct Case {
        AssetSearch search;
        std::vector<std::string> folders;
    } cases[] = {
        // Next to the program, its own prefix, the prefix built for, then the data folders.
        {search("", "/opt/q/bin", "/usr/local", "/a:/b/"),
         {"/opt/q/bin/assets", "/opt/q/share/quorb", "/usr/local/share/quorb", "/a/quorb",
          "/b/quorb"}},
        // Repeats and relative entries drop out; an empty variable means XDG's default.
        {search("", "/usr/bin", "/usr", ""),
         {"/usr/bin/assets", "/usr/share/quorb", "/usr/local/share/quorb"}},
        {search("", "", "", "rel::/x"), {"/x/quorb"}},
        // The variable, when set, is the only place.
        {search("/my/assets/", "/usr/bin", "/usr", "/a"), {"/my/assets"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.search.folders(), c.folders);
}

class AssetFinderFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quorb-finder-" + std::to_string(getpid()));
        fs::create_directories(root_ / "bin");
    }
    void TearDown() override { fs::remove_all(root_); }

    // A complete asset folder at dir: one picture and the manifest listing it.
    void assets(const fs::path& dir) {
        fs::create_directories(dir / "res");
        std::ofstream(dir / "res/a.png") << "a";
        std::ofstream(dir / "manifest.txt") << "res/a.png\n";
    }

    fs::path root_;
};

TEST_F(AssetFinderFolders, TheFirstFolderWithAManifestIsTakenAndChecked) {
    const std::string data = (root_ / "xdg").string();
    AssetSearch s = search("", (root_ / "bin").string(), "", data);

    engine::FoundAssets found = engine::findAssets(s);
    EXPECT_EQ(found.folder, "");
    EXPECT_EQ(found.error,
              "no assets found (looked in " + (root_ / "bin/assets").string() + ", " +
                  (root_ / "share/quorb").string() + ", " + data +
                  "/quorb); set QUORB_ASSET_DIR to the folder that holds manifest.txt");

    assets(root_ / "xdg/quorb");
    EXPECT_EQ(engine::findAssets(s).folder, (root_ / "xdg/quorb").string());
    // An installed prefix comes before the data folders, and a damaged one is reported, not
    // passed over for another copy.
    assets(root_ / "share/quorb");
    EXPECT_EQ(engine::findAssets(s).folder, (root_ / "share/quorb").string());
    fs::remove(root_ / "share/quorb/res/a.png");
    found = engine::findAssets(s);
    EXPECT_EQ(found.folder, "");
    EXPECT_EQ(found.error, (root_ / "share/quorb").string() +
                               ": res/a.png is missing; reinstall quorb or set QUORB_ASSET_DIR "
                               "to a complete asset folder");

    // A folder the variable names that holds no assets is an error of its own.
    s.overrideFolder = (root_ / "xdg").string();
    EXPECT_EQ(engine::findAssets(s).error,
              "QUORB_ASSET_DIR=" + s.overrideFolder + ": no quorb assets there (no manifest.txt)");
}

}  // namespace
