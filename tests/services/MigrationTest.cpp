// Data folders written by an earlier version: converted once, on the first open that may write,
// with nothing lost; a folder of a later version is refused.
#include "backend/contract/Database.h"
#include "backend/contract/Storage.h"
#include "helpers/TempDir.h"
#include "base/AtomicFile.h"
#include "services/EmbeddedServices.h"
#include "services/Json.h"
#include "services/Sqlite.h"
#include "services/TreeStore.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quorb;
using backend::Variant;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = QUORB_SERVICES_FIXTURES;

// A copy of the folder that tests/services/fixtures/make-leaf-folder.sh wrote with the quorb-db
// of the layout of one row per leaf value.
void copyLeafFolder(const fs::path& to) {
    // The test converts this copy, so the fixture keeps its old layout for the next run. Without
    // the recursive option the subfolders of the data folder would be left behind.
    fs::copy(kFixtures / "leaf-folder", to, fs::copy_options::recursive);
}

// Looks at the file over its own SQLite connection, without going through a store, so asking for
// the layout does not convert it.
std::vector<std::string> tables(const fs::path& file) {
    services::sqlite::Connection db(file, true);
    // sqlite_master lists indexes too, hence the filter on the type. The order by name lets
    // callers compare with a fixed list such as meta, node.
    auto s = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    std::vector<std::string> names;
    while (s.step()) names.push_back(s.columnText(0));
    return names;
}

}  // namespace

TEST(Migration, AFolderOfLeavesIsConvertedOnceWithNothingLost) {
    test::TempDir dir;
    copyLeafFolder(dir / "data");
    const fs::path file = dir / "data" / "database.sqlite";
    // The expected tree comes from an export kept beside the folder and not from reading the
    // database here, so a value lost in the conversion shows up as a difference.
    const Variant before =
        services::parseJson(base::readWholeFile(kFixtures / "leaf-folder.export.json"));
    // Makes sure the folder really starts in the old layout; otherwise the later check for the
    // record table would prove nothing about a conversion.
    ASSERT_EQ(tables(file), std::vector<std::string>({"meta", "node"}));

    auto app = services::createEmbeddedApp(dir / "data");
    auto* db = backend::Database::getInstance(app.get());
    auto whole = db->getReference("/").getValue();
    ASSERT_TRUE(whole.wait());
    ASSERT_EQ(whole.error(), 0) << whole.errorMessage();
    EXPECT_EQ(whole.result()->value(), before);
    EXPECT_EQ(tables(file), std::vector<std::string>({"meta", "record"}));

    // The indexed lookups, a leaf, a list and a counter's transaction on the converted records.
    auto byName =
        db->getReference("/tags").orderByChild("tag").equalTo(Variant("alice")).getValue();
    auto byPerson =
        db->getReference("/history").orderByChild("userObjectId").equalTo(Variant("u1")).getValue();
    auto byCountry = db->getReference("/discover/items")
                         .orderByChild("country")
                         .equalTo(Variant("DE"))
                         .getValue();
    auto leaf = db->getReference("/tags/-Tag1/links/-L1/url").getValue();
    auto list = db->getReference("/list").getValue();
    // Adds one to the stored integer, so the 42 expected below means that the folder held 41. The
    // dereference relies on the counter being readable as an integer.
    auto count =
        db->getReference("/tags/-Tag1/counter").runTransaction([](backend::MutableData& data) {
            data.setValue(Variant(*data.value().toInt64() + 1));
            return backend::TransactionResult::Commit;
        });
    for (auto* f : {&byName, &byPerson, &byCountry, &leaf, &list}) ASSERT_TRUE(f->wait());
    ASSERT_TRUE(count.wait());
    EXPECT_EQ(byName.result()->childrenCount(), 1u);
    EXPECT_EQ(byName.result()->child("-Tag1/links/-L2/typeText").value(), Variant("MAIL"));
    EXPECT_EQ(byPerson.result()->childrenCount(), 1u);
    EXPECT_TRUE(byPerson.result()->hasChild("-H1"));
    EXPECT_TRUE(byCountry.result()->hasChild("-D2"));
    EXPECT_EQ(leaf.result()->value(), Variant("https://facebook.com/alice"));
    // A list has to come back as a list, in order, and not as a map with the keys 0, 1 and 2.
    EXPECT_EQ(list.result()->value(), Variant(Variant::List{"a", "b", "c"}));
    EXPECT_EQ(count.error(), 0) << count.errorMessage();
    EXPECT_EQ(count.result()->value(), Variant(int64_t{42}));

    // The tag's picture is where it was.
    std::vector<char> picture(64);
    // The bytes land in the caller's buffer, which must therefore outlive the wait. It has room
    // for 64, and the result is the number actually read, 8.
    auto read = backend::Storage::getInstance(app.get())
                    ->getReference("tags/-Tag1.png")
                    .getBytes(picture.data(), picture.size());
    ASSERT_TRUE(read.wait());
    EXPECT_EQ(read.error(), 0) << read.errorMessage();
    EXPECT_EQ(*read.result(), 8u);
    // The app is ended before the file is opened directly, so the store below reads what was left
    // on disk.
    app.reset();

    // Opened again: nothing more to convert, and the change kept.
    services::TreeStore again(file, true, services::TreeStore::OpenCheck::Skip);
    // Starts from the full old tree and changes a single leaf, so the comparison covers the new
    // counter and everything that should have stayed the same.
    Variant after = before;
    after.mapValue()["tags"].mapValue()["-Tag1"].mapValue()["counter"] = Variant(int64_t{42});
    EXPECT_EQ(again.read("/"), after);
}

TEST(Migration, AFolderOfALaterVersionIsRefused) {
    test::TempDir dir;
    {
        services::TreeStore store(dir / "database.sqlite");
        store.write("/tags/k", Variant(Variant::Map{{"tag", "abc"}}));
    }
    {
        // The store above is closed by the end of its block before this connection changes the
        // file behind its back.
        services::sqlite::Connection db(dir / "database.sqlite");
        // user_version is a number that SQLite keeps in the file for the application's own use.
        // Here 99 plays the part of a later layout.
        db.exec("PRAGMA user_version = 99");
    }
    // Written as try and catch because the message is checked as well as the type: the user should
    // learn that the data is from a newer version.
    try {
        services::TreeStore store(dir / "database.sqlite");
        ADD_FAILURE() << "a database of a later layout was opened";
    } catch (const services::sqlite::Error& e) {
        EXPECT_NE(std::string(e.what()).find("newer version"), std::string::npos) << e.what();
    }
    // Creating the app on such a folder still succeeds. The refusal arrives with the first read,
    // as an error with the same wording.
    auto app = services::createEmbeddedApp(dir.path());
    auto read = backend::Database::getInstance(app.get())->getReference("/tags/k").getValue();
    ASSERT_TRUE(read.wait());
    EXPECT_NE(read.error(), 0);
    EXPECT_NE(read.errorMessage().find("newer version"), std::string::npos) << read.errorMessage();
}
