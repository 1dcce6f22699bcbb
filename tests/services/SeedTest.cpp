/*
 * Checks how a folder of JSON files becomes the first content of a database. The tests write seed
 * files to one temporary folder, name it in the options and open an app on another, then read
 * paths back. Opening an app twice on the same data folder shows whether seeding takes place
 * again. Errors in the files are checked by calling readSeedFolder directly, with no app in
 * between.
 */
#include "backend/contract/Database.h"
#include "helpers/TempDir.h"
#include "services/EmbeddedDatabase.h"
#include "services/EmbeddedServices.h"
#include "services/Seeder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quorb;
using backend::Variant;

namespace {
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A failed read has no result; the default snapshot then lets the caller's own expectations run
// without dereferencing null.
backend::DataSnapshot read(backend::App* app, const std::string& path) {
    auto f = backend::Database::getInstance(app)->getReference(path).getValue();
    EXPECT_TRUE(f.wait());
    return f.result() ? *f.result() : backend::DataSnapshot();
}
}  // namespace

TEST(Seed, AnEmptyDatabaseIsFilledOnceAndAnExistingOneLeftAlone) {
    test::TempDir seed, data;
    // database.json holds the tree from its root, while the path of another file says where its
    // content goes: discover/items.json lands at /discover/items. Both files here give /types/1,
    // but only types.json has a name for it.
    writeText(seed / "database.json", R"({"settings": {"s1": {"name": "bannedList", "value": "x"}},
                                        "types": {"1": {"id": 1}}})");
    writeText(seed / "types.json", R"({"1": {"id": 1, "name": "Phone"}, "2": {"id": 2}})");
    writeText(seed / "discover/items.json", R"({"d1": {"name": "abc", "country": "GLOBAL"}})");
    services::EmbeddedOptions options(data.path());
    options.seedDir = seed.path();
    {
        auto app = services::createEmbeddedApp(options);
        EXPECT_EQ(read(app.get(), "/settings/s1/value").value(), Variant("x"));
        EXPECT_EQ(read(app.get(), "/types/1/name").value(), Variant("Phone"));  // the file wins
        EXPECT_EQ(read(app.get(), "/types").childrenCount(), 2u);
        EXPECT_EQ(read(app.get(), "/discover/items/d1/country").value(), Variant("GLOBAL"));
        // The removal is waited for before the app closes, so the second app surely opens an
        // emptied database.
        backend::Database::getInstance(app.get())->getReference("/").removeValue().wait();
    }
    {
        auto app = services::createEmbeddedApp(options);
        EXPECT_FALSE(read(app.get(), "/").exists());  // emptied by its user: not seeded again
    }
}

TEST(Seed, BadSeedFilesAreReportedByName) {
    test::TempDir seed;
    writeText(seed / "types.json", "{not json");
    try {
        services::readSeedFolder(seed.path());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("types.json"), std::string::npos);
    }
    std::filesystem::remove(seed / "types.json");
    // This is valid JSON, but a key may not contain a dot, so the content is refused after parsing
    // succeeds.
    writeText(seed / "types.json", R"({"a.b": 1})");
    EXPECT_THROW(services::readSeedFolder(seed.path()), std::runtime_error);
}

TEST(Seed, TheProjectSeedLoads) {
    auto dir = services::defaultSeedDir();
    if (!std::filesystem::is_directory(dir) || std::filesystem::is_empty(dir)) {
        GTEST_SKIP() << "no seed data in " << dir;
    }
    test::TempDir data;
    auto entries = services::readSeedFolder(dir);
    EXPECT_FALSE(entries.empty());
    services::EmbeddedOptions options(data.path());
    options.seedDir = dir;
    auto app = services::createEmbeddedApp(options);
    // The cast is unchecked and holds because createEmbeddedApp made this app; it gives access to
    // the reason for a failed open.
    auto* db = static_cast<services::EmbeddedDatabase*>(app->database());
    EXPECT_TRUE(db->isOpen()) << db->openError();
    EXPECT_TRUE(read(app.get(), "/types").hasChildren());
}

TEST(Seed, ABrokenSeedLeavesTheDatabaseToBeSeededOnceMended) {
    test::TempDir seed, data;
    writeText(seed / "types.json", "{broken");
    services::EmbeddedOptions options(data.path());
    options.seedDir = seed.path();
    {
        auto app = services::createEmbeddedApp(options);
        // The app still opens and answers reads with a broken seed. This attempt must not count as
        // the one seeding, or the mended file below would be ignored.
        EXPECT_FALSE(read(app.get(), "/").exists());
    }
    writeText(seed / "types.json", R"({"1": {"id": 1}})");
    auto app = services::createEmbeddedApp(options);
    EXPECT_EQ(read(app.get(), "/types/1/id").value(), Variant(1));
}
