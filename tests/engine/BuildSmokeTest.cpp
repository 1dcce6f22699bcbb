#include <gtest/gtest.h>

#include <filesystem>

// The build lays out its asset and artifact folders before any test runs.
TEST(Build, FoldersExist) {
    EXPECT_TRUE(std::filesystem::is_directory(QUORB_ASSET_DIR));
    EXPECT_TRUE(std::filesystem::is_directory(QUORB_ARTIFACT_DIR));
}
