// The build's SVG renderer: sizes from the declared size and scale, and a failure (no file left
// behind) for any problem librsvg reports, so that a broken picture breaks the build.
#include "PicturesFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

using namespace pictures;
namespace fs = std::filesystem;

namespace {

class PicturesRender : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: CTest runs the tests of this fixture at the same time.
        dir = fs::path(QUORB_TEST_BINARY_DIR) / "pictures-render" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p) << text;
        return p;
    }
    int render(const fs::path& svg, const std::string& args) {
        const std::string command = std::string("'") + QUORB_SVG_RENDER + "' '" + svg.string() +
                                    "' " + args + " >'" + (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
};

TEST_F(PicturesRender, RendersEachScaleAtRoundedSize) {
    const auto svg =
        write("ok.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='20' viewBox='0 0 90 40'>"
              "<rect width='90' height='40' fill='#1FBB7E'/></svg>");
    const auto a = dir / "a.png", b = dir / "b.png";
    ASSERT_EQ(render(svg, "1 " + a.string() + " 2.1333333333 " + b.string()), 0);
    auto small = loadPng(a), medium = loadPng(b);
    ASSERT_TRUE(small && medium);
    EXPECT_EQ(cairo_image_surface_get_width(small.get()), 45);
    EXPECT_EQ(cairo_image_surface_get_height(small.get()), 20);
    EXPECT_EQ(cairo_image_surface_get_width(medium.get()), 96);   // 45 x 2.1333 = 96.0
    EXPECT_EQ(cairo_image_surface_get_height(medium.get()), 43);  // 42.67 rounds up
    // The picture fills the whole pixel grid, corners included.
    const Rgba corner = pixelAt(medium.get(), 95, 42);
    EXPECT_NEAR(corner.a, 1.0, 0.01);
    EXPECT_NEAR(corner.g, 187 / 255.0, 0.02);
}

TEST_F(PicturesRender, FailsOnWhatLibrsvgReports) {
    const std::string head =
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"invalid attribute value", head + "<circle cx='5' cy='5' r='abc'/></svg>"},
        {"unresolved paint", head + "<rect width='10' height='10' fill='url(#none)'/></svg>"},
        {"missing reference", head + "<use href='#nothing'/></svg>"},
        {"broken XML", head + "<rect"},
        {"no nominal size", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'/>"},
        {"size not in points",
         "<svg xmlns='http://www.w3.org/2000/svg' width='10mm' height='10mm' viewBox='0 0 10 "
         "10'/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto svg = write("bad.svg", c.text);
        const auto out = dir / "bad.png";
        EXPECT_NE(render(svg, "1 " + out.string()), 0);
        EXPECT_FALSE(fs::exists(out));
    }
    // Filters log their timings; that alone is no problem.
    const auto filtered = write(
        "filter.svg", head +
                          "<defs><filter id='f'><feGaussianBlur stdDeviation='1'/></filter></defs>"
                          "<circle cx='5' cy='5' r='3' filter='url(#f)'/></svg>");
    EXPECT_EQ(render(filtered, "1 " + (dir / "f.png").string()), 0);
}

}  // namespace
