/*
 * Exercises object storage on a temporary folder, where an object such as tags/K1.png is a plain
 * file below storage/. Operations return futures, which the tests wait for before they look at the
 * error or the result. Objects are put and read back through references made from a path or from a
 * download address. Some tests place a symlink or a FIFO in the folder by hand, and one uses the
 * fault injector to hold or fail the next operation.
 */
#include "backend/contract/App.h"
#include "backend/contract/Storage.h"
#include "helpers/TempDir.h"
#include "services/EmbeddedServices.h"
#include "services/FaultInjector.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

using namespace quorb;
using backend::ErrorCode;

namespace {
// Hands back the very future it was given, so calls can be chained. With a temporary, as in
// done(ref.deleteObject()).error(), the reference is good only until the end of that statement.
template <typename T>
const backend::Future<T>& done(const backend::Future<T>& f) {
    EXPECT_TRUE(f.wait());
    return f;
}
}  // namespace

TEST(Storage, PutGetAndDeleteThroughTheDownloadAddress) {
    test::TempDir dir;
    auto app = services::createEmbeddedApp(dir.path());
    auto* storage = backend::Storage::getInstance(app.get());
    EXPECT_EQ(storage->bucketHost(), services::kDefaultBucketHost);

    std::vector<uint8_t> picture(5000);
    // The pattern runs through all 256 byte values before it repeats, so neighbouring bytes differ
    // and a zeroed or slightly shifted copy is noticed.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
    auto put =
        storage->getReference().child("tags/K1.png").putBytes(picture.data(), picture.size());
    picture[0] ^= 0xff;  // the bytes were copied before putBytes returned
    ASSERT_EQ(done(put).error(), 0) << put.errorMessage();
    const auto* meta = put.result();
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->path, "tags/K1.png");
    EXPECT_EQ(meta->sizeBytes, 5000);
    EXPECT_EQ(meta->contentType, "image/png");
    // rfind with start position 0 can match only at the front, which makes this a prefix test.
    EXPECT_EQ(meta->downloadUrl.rfind("https://" + storage->bucketHost() + "/", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir / "storage/tags/K1.png"));

    auto ref = storage->getReferenceFromUrl(meta->downloadUrl);
    ASSERT_TRUE(ref.isValid());
    EXPECT_EQ(ref.fullPath(), "tags/K1.png");
    std::vector<uint8_t> buffer(1 << 20, 0);
    auto get = ref.getBytes(buffer.data(), buffer.size());
    ASSERT_EQ(done(get).error(), 0);
    ASSERT_EQ(*get.result(), 5000u);
    // Applying the same mask again restores the first byte, so the comparison is with the bytes as
    // they were handed to putBytes.
    picture[0] ^= 0xff;
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), buffer.begin()));

    // A buffer smaller than the object fails instead of cutting it.
    std::vector<uint8_t> small(4999, 0xAA);
    // The buffer is one byte short of the 5000 needed; the filler still in its first byte shows
    // that no partial copy was begun there.
    auto cut = ref.getBytes(small.data(), small.size());
    EXPECT_EQ(done(cut).error(), toInt(ErrorCode::BufferTooSmall));
    EXPECT_EQ(small[0], 0xAA);

    ASSERT_EQ(done(ref.deleteObject()).error(), 0);
    EXPECT_EQ(done(ref.getBytes(buffer.data(), buffer.size())).error(), toInt(ErrorCode::NotFound));
    // Deleting twice is an error, not a silent success.
    EXPECT_EQ(done(ref.deleteObject()).error(), toInt(ErrorCode::NotFound));
}

TEST(Storage, RefusesNamesAndAddressesThatLeaveTheBucket) {
    test::TempDir dir;
    auto app = services::createEmbeddedApp(dir.path());
    auto* storage = backend::Storage::getInstance(app.get());
    std::filesystem::create_directories(dir / "outside");
    // create_symlink makes no parent folders, so this relies on the app having created storage/
    // when it was opened.
    std::filesystem::create_symlink(dir / "outside", dir / "storage" / "link");
    const uint8_t byte = 1;
    // The first four names are refused for their dot segments or backslashes. The last looks
    // harmless as text and leaves the bucket only through the symlink, so checking the name alone
    // would not catch it.
    for (const char* name :
         {"../escape.png", "tags/../../escape.png", "tags/./x", "a\\..\\b", "link/x.png"}) {
        auto f = storage->getReference(name).putBytes(&byte, 1);
        EXPECT_EQ(done(f).error(), toInt(ErrorCode::InvalidPath)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.png"));
    std::string host = storage->bucketHost();
    // Escapes count after decoding: %2E%2E%2F is "../". The host must match as a whole, not just
    // as a prefix, and the last address ends in an incomplete escape.
    for (std::string url :
         {"https://" + host + "/o/..%2Fescape.png",
          "https://" + host + "/o/tags%2F%2E%2E%2F%2E%2E%2Fx",
          std::string("https://elsewhere.example.org/o/tags%2FK.png"),
          "https://" + host + ".example.org/o/tags%2FK.png", "https://" + host + "/o/bad%2"}) {
        EXPECT_FALSE(storage->getReferenceFromUrl(url).isValid()) << url;
    }
    EXPECT_TRUE(storage->getReferenceFromUrl("gs://" + host + "/tags/K.png").isValid());
    // A default reference belongs to no storage, yet it still returns a future that completes with
    // an error.
    EXPECT_NE(done(backend::StorageReference().getBytes(nullptr, 0)).error(), 0);
}

TEST(Storage, AHeldDownloadStaysPendingUntilReleased) {
    test::TempDir dir;
    auto app = services::createEmbeddedApp(dir.path());
    auto ref = backend::Storage::getInstance(app.get())->getReference("tags/K.png");
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_EQ(done(ref.putBytes(bytes, 3)).error(), 0);
    auto* faults = services::faultInjector(app.get());
    // The hold has to be set before getBytes is called, as it applies to the next download. The
    // local buffer must then stay alive until the release has let the download finish.
    faults->holdNext(services::Operation::StorageGet);
    uint8_t buffer[8];
    auto f = ref.getBytes(buffer, sizeof buffer);
    EXPECT_FALSE(f.wait(std::chrono::milliseconds(50)));
    EXPECT_EQ(f.status(), backend::FutureStatus::Pending);
    faults->release(services::Operation::StorageGet);
    EXPECT_EQ(done(f).error(), 0);

    // A shared buffer outlives its owner until the held download has written into it.
    faults->holdNext(services::Operation::StorageGet);
    auto shared = std::make_shared<std::vector<uint8_t>>(16, 0);
    std::weak_ptr<std::vector<uint8_t>> watch = shared;
    // The test gives up its only owning pointer here, so watch can stay valid only if the pending
    // download keeps the vector alive.
    auto g = ref.getBytes(std::move(shared));
    EXPECT_FALSE(watch.expired());
    faults->release(services::Operation::StorageGet);
    ASSERT_EQ(done(g).error(), 0);
    // The result counts the bytes of the object, 3, not the 16 the vector has room for.
    EXPECT_EQ(*g.result(), 3u);

    faults->failNext(services::Operation::StoragePut);
    EXPECT_EQ(done(ref.putBytes(bytes, 3)).error(), toInt(ErrorCode::Injected));
}

// Only regular files are objects: a FIFO in the bucket fails at once instead of blocking the
// worker, and the operations after it run.
TEST(Storage, AFifoInTheBucketFailsWithoutBlocking) {
    test::TempDir dir;
    auto app = services::createEmbeddedApp(dir.path());
    auto* storage = backend::Storage::getInstance(app.get());
    std::filesystem::create_directories(dir / "storage/tags");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // The waits are bounded so that a stuck worker fails the test instead of hanging it.
    ASSERT_EQ(::mkfifo((dir / "storage/tags/fifo.png").c_str(), 0600), 0);
    std::vector<uint8_t> buffer(1024);
    auto fifo = storage->getReference().child("tags/fifo.png").getBytes(buffer.data(), 1024);
    ASSERT_TRUE(fifo.wait(std::chrono::seconds(30)));
    EXPECT_EQ(fifo.error(), toInt(ErrorCode::NotFound));
    auto meta = storage->getReference().child("tags/fifo.png").getMetadata();
    ASSERT_TRUE(meta.wait(std::chrono::seconds(30)));
    EXPECT_EQ(meta.error(), toInt(ErrorCode::NotFound));
    uint8_t one = 1;
    // An ordinary put after the two refusals shows that the worker is still running.
    auto put = storage->getReference().child("tags/ok.png").putBytes(&one, 1);
    ASSERT_TRUE(put.wait(std::chrono::seconds(30)));
    EXPECT_EQ(put.error(), 0);
}

// Object names up to the file-name limit of 255 bytes round-trip: the temporary file of a put
// does not lengthen the name.
TEST(Storage, NamesUpToTheFileNameLimitWork) {
    test::TempDir dir;
    auto app = services::createEmbeddedApp(dir.path());
    auto* storage = backend::Storage::getInstance(app.get());
    // The length is that of the last path component, including the 4 bytes of ".png": 239 means
    // 235 times "n". The "tags/" in front is not counted.
    for (size_t length : {239u, 250u, 255u}) {
        std::string name = "tags/" + std::string(length - 4, 'n') + ".png";
        // Each length has its own fill byte, so reading back the object of another round would
        // show.
        std::vector<uint8_t> bytes(100, uint8_t(length));
        auto put = storage->getReference().child(name).putBytes(bytes.data(), bytes.size());
        ASSERT_EQ(done(put).error(), 0) << length << ": " << put.errorMessage();
        std::vector<uint8_t> back(200);
        auto get = storage->getReference().child(name).getBytes(back.data(), back.size());
        ASSERT_EQ(done(get).error(), 0) << length;
        EXPECT_EQ(*get.result(), 100u);
        EXPECT_EQ(back[99], uint8_t(length));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir / "storage/tags")) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();  // no temporary file left
    }
}
