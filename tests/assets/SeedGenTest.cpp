// The committed seed database is what tools/seedgen makes of data/source.json and the SVG
// icons under data/icons/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "SeedFiles.h"

namespace fs = std::filesystem;
using namespace quorb_test;

namespace {

// Walks the committed tree beside the freshly made one. Pictures are compared by their pixels
// with a small tolerance, so that a newer librsvg's anti-aliasing does not count as a stale seed,
// while a changed or swapped glyph does.
void compareTrees(const nlohmann::json& source, const nlohmann::json& made,
                  const nlohmann::json& committed, const std::string& path) {
    // `source` steers the walk: its objects set the keys to visit, its icon references the places
    // to compare pixels, and everything else, arrays included, must be equal as a whole. A failed
    // ASSERT leaves only the current call, so the siblings are still checked.
    if (source.is_object()) {
        ASSERT_TRUE(committed.is_object()) << path;
        for (auto& [key, value] : source.items()) {
            // Checked first, because indexing a const object with an absent key is undefined.
            ASSERT_TRUE(committed.contains(key)) << path + "/" + key << " is missing";
            compareTrees(value, made[key], committed[key], path + "/" + key);
        }
        for (auto& [key, value] : committed.items())
            EXPECT_TRUE(source.contains(key)) << path + "/" + key << " is not in the source";
        return;
    }
    // `rfind` from position 0 can match only at the start, so this is a prefix test.
    if (source.is_string() && source.get<std::string>().rfind(seedgen::kSvgPrefix, 0) == 0) {
        ASSERT_TRUE(committed.is_string()) << path;
        Picture want = decodeIcon(made.get<std::string>());
        Picture have = decodeIcon(committed.get<std::string>());
        ASSERT_FALSE(want.empty()) << path;
        ASSERT_FALSE(have.empty()) << path << " is not a PNG data address";
        ASSERT_EQ(have.width, want.width) << path;
        ASSERT_EQ(have.height, want.height) << path;
        long total = 0;
        int worst = 0;
        for (size_t i = 0; i < want.pixels.size(); ++i) {
            // Each pixel adds four channel differences. A 32 x 32 icon has 4096 channels: ten of
            // them off by 96 give a mean of 960 / 4096 = 0.23 and pass, while a single one off by
            // 97 fails.
            for (int shift : {0, 8, 16, 24}) {
                int d = std::abs(int(want.pixels[i] >> shift & 255) -
                                 int(have.pixels[i] >> shift & 255));
                total += d;
                worst = std::max(worst, d);
            }
        }
        double mean = double(total) / (want.pixels.size() * 4);
        EXPECT_LT(mean, 1.0) << path << " differs from its SVG (mean channel difference " << mean
                             << ")";
        EXPECT_LE(worst, 96) << path << " differs from its SVG";
        return;
    }
    EXPECT_EQ(committed, source) << path;
}

TEST(SeedGenTest, TheCommittedSeedIsWhatTheGeneratorMakes) {
    nlohmann::json source = loadSeed(fs::path(QUORB_SOURCE_DIR) / "data/source.json");
    ASSERT_FALSE(source.is_discarded()) << "source.json is not valid JSON";
    nlohmann::json committed = loadSeed();
    ASSERT_FALSE(committed.is_discarded()) << "database.json is not valid JSON";
    std::vector<std::string> errors;
    nlohmann::json made =
        seedgen::expand(source, fs::path(QUORB_SOURCE_DIR) / "data/icons", errors);
    // Generator errors are reported without stopping, so the comparison below still runs.
    for (const auto& e : errors) ADD_FAILURE() << e;
    compareTrees(source, made, committed, "");
    // The file is written the way the generator writes it, so that a regenerated seed differs
    // from the committed one only where its content does.
    EXPECT_EQ(readSeedFile(seedDir() / "database.json"), seedgen::dump(committed));
}

TEST(SeedGenTest, EveryIconSourceIsUsedAndRendersAtTheIconSize) {
    nlohmann::json source = loadSeed(fs::path(QUORB_SOURCE_DIR) / "data/source.json");
    std::set<std::string> named;
    // A `std::function`, because the lambda calls itself through its own name. It gathers the
    // paths behind the prefix from every depth of objects and arrays.
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
        if (j.is_structured())
            for (auto& v : j) collect(v);
        else if (j.is_string() && j.get<std::string>().rfind(seedgen::kSvgPrefix, 0) == 0)
            named.insert(j.get<std::string>().substr(seedgen::kSvgPrefix.size()));
    };
    collect(source);
    fs::path icons = fs::path(QUORB_SOURCE_DIR) / "data/icons";
    for (const auto& entry : fs::recursive_directory_iterator(icons)) {
        if (entry.path().extension() != ".svg") continue;
        // Relative to the icon folder and with forward slashes, so that it can be matched with the
        // paths named in the source.
        std::string rel = fs::relative(entry.path(), icons).generic_string();
        EXPECT_TRUE(named.count(rel)) << "data/icons/" << rel << " is used by no record";
        std::string error;
        Picture p = decodePng(seedgen::renderSvgToPng(entry.path(), seedgen::kIconPixels, error));
        EXPECT_EQ(error, "") << rel;
        EXPECT_EQ(p.width, seedgen::kIconPixels) << rel;
        // A glyph is drawn: some pixels are opaque, the corners are clear.
        size_t opaque = std::count_if(p.pixels.begin(), p.pixels.end(),
                                      [](uint32_t px) { return px >> 24 > 200; });
        // A twentieth of the area: a 40 x 40 picture needs more than 80 pixels with alpha above
        // 200.
        EXPECT_GT(opaque, p.pixels.size() / 20) << rel << " draws almost nothing";
        // The first pixel is the top left corner. An undecoded picture yields 1 and fails here,
        // instead of calling `front()` on an empty vector.
        EXPECT_EQ(p.pixels.empty() ? 1u : p.pixels.front() >> 24, 0u) << rel << " fills its corner";
    }
}

TEST(SeedGenTest, AMissingIconIsReportedAndLeftAsItWas) {
    nlohmann::json source = {{"icon", "svg:types/no-such-icon.svg"}, {"name", "x"}};
    std::vector<std::string> errors;
    nlohmann::json made =
        seedgen::expand(source, fs::path(QUORB_SOURCE_DIR) / "data/icons", errors);
    // One missing file makes exactly one error, which must name it; the reference itself stays in
    // the output unchanged.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no-such-icon.svg"), std::string::npos);
    EXPECT_EQ(made, source);
}

}  // namespace
