// What the database does with files it cannot trust: a damaged file, a value SQLite refuses.
#include "backend/contract/Database.h"
#include "helpers/TempDir.h"
#include "services/EmbeddedServices.h"
#include "services/Sqlite.h"
#include "services/TreeStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using namespace quorb;
using backend::Variant;
namespace fs = std::filesystem;

namespace {

// A database of a few hundred leaves, its WAL folded in, then one page in the middle of the
// file overwritten with other bytes: the file still opens, and reading some of it fails.
void writeDamagedDatabase(const fs::path& file) {
    {
        services::TreeStore store(file);
        store.begin();
        for (int i = 0; i < 400; ++i) {
            store.write("/tags/k" + std::to_string(i),
                        Variant(Variant::Map{{"tag", "name" + std::to_string(i)},
                                             {"ownerKey", "u" + std::to_string(i % 7)}}));
        }
        store.commit();
    }  // the last connection checkpoints the WAL into the file
    int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    off_t size = ::lseek(fd, 0, SEEK_END);
    std::string junk(4096, '\xA5');
    ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), (size / 2) & ~off_t(4095)), 4096);
    ::close(fd);
}

}  // namespace

// A damaged file is found at open: writes are refused with a clear error, so the damage is not
// built upon, and the reads that still work go on.
TEST(Damage, ADamagedDatabaseRefusesWrites) {
    test::TempDir dir;
    writeDamagedDatabase(dir / "database.sqlite");
    {
        // The check at open runs in the background: a write made at once waits for its answer.
        services::TreeStore store(dir / "database.sqlite");
        try {
            store.write("/other", Variant(int64_t{1}));
            ADD_FAILURE() << "a write to a damaged file went through";
        } catch (const services::sqlite::Error& e) {
            EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
        }
        EXPECT_NE(store.damaged(), "");
        EXPECT_NE(store.integrityCheck(false), "ok");
    }
    auto app = services::createEmbeddedApp(dir.path());
    auto* db = backend::Database::getInstance(app.get());
    auto write = db->getReference("/other").setValue(Variant(int64_t{1}));
    ASSERT_TRUE(write.wait());
    EXPECT_NE(write.error(), 0);
    EXPECT_NE(write.errorMessage().find("damaged"), std::string::npos) << write.errorMessage();
}

// A bind SQLite refuses (here a text over the connection's length limit) fails the statement
// instead of storing NULL; the database refuses texts over its documented limit before that.
TEST(Damage, AValueThatIsNotStoredFails) {
    test::TempDir dir;
    services::sqlite::Connection db(dir / "x.sqlite");
    db.exec("CREATE TABLE t(v)");
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 1000);
    auto insert = db.prepare("INSERT INTO t(v) VALUES(?1)");
    EXPECT_THROW(insert.bind(1, std::string(2000, 'x')), services::sqlite::Error);
    EXPECT_NO_THROW(insert.bind(1, std::string(10, 'x')).run());
    auto count = db.prepare("SELECT count(*), count(v) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt64(0), 1);
    EXPECT_EQ(count.columnInt64(1), 1);

    std::string big(services::TreeStore::kMaxValueBytes + 1, 'x');
    EXPECT_NE(services::TreeStore::validateWrite("/a", Variant(big)), "");
    big.pop_back();
    EXPECT_EQ(services::TreeStore::validateWrite("/a", Variant(big)), "");
    auto app = services::createEmbeddedApp(dir.path());
    auto* database = backend::Database::getInstance(app.get());
    auto refused = database->getReference("/a").setValue(Variant(big + "y"));
    ASSERT_TRUE(refused.wait());
    EXPECT_NE(refused.error(), 0);
    EXPECT_NE(refused.errorMessage().find("bytes"), std::string::npos) << refused.errorMessage();
    auto read = database->getReference("/a").getValue();
    ASSERT_TRUE(read.wait());
    EXPECT_TRUE(read.result()->value().isNull());
}
