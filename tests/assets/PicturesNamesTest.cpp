// The build's check of the picture names in the code: a "res/....png" without a source fails the
// build; sources nothing names are listed, and a folder literal ("res/intro/icons/") names every
// source under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class PicturesNames : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test has a folder of its own: CTest runs them side by side.
        root = fs::path(QUORB_TEST_BINARY_DIR) / "pictures-names" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        for (const char* svg : {"res/a.svg", "res/quorb/left-small.svg", "res/quorb/left-large.svg",
                                "res/intro/icons/0.svg", "res/unused.svg", "res/render/tool.svg"})
            write(svg, "<svg/>");
    }
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    int check() {
        const std::string command =
            std::string("'") + QUORB_CMAKE_COMMAND + "' -DQUORB_SOURCE_DIR='" + root.string() +
            "' -DQUORB_UNNAMED_LIST='" + (root / "unnamed.txt").string() + "' -P '" +
            QUORB_PICTURE_CHECK + "' >'" + (root / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string read(const std::string& rel) {
        std::ifstream in(root / rel);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path root;
};

TEST_F(PicturesNames, ListsSourcesNothingNames) {
    write(
        "widgets/Badge.cpp",
        "auto p = \"res/quorb/left-small.png\"; auto q = std::string(\"res/intro/icons/\") + n;\n");
    write("scenes/Home.h", "const char* kLogo = \"res/a.png\";\n");
    write("engine/Other.cpp", "\"res/unused.png\"\n");  // not an app folder
    ASSERT_EQ(check(), 0) << read("log.txt");
    // The large piece follows from the small name; the renderer's folder is no picture.
    EXPECT_EQ(read("unnamed.txt"), "res/unused.svg\n");
    EXPECT_NE(read("log.txt").find("1 of 5 picture sources are not named"), std::string::npos)
        << read("log.txt");
}

TEST_F(PicturesNames, FailsOnAPictureWithoutSource) {
    write("dialogs/Dialog.cpp", "show(\"res/a.png\"); show(\"res/dialogs/nothing.png\");\n");
    EXPECT_NE(check(), 0);
    const std::string log = read("log.txt");
    EXPECT_NE(log.find("res/dialogs/nothing.png (dialogs/Dialog.cpp)"), std::string::npos) << log;
    EXPECT_EQ(log.find("res/a.png ("), std::string::npos) << log;
}

}  // namespace
