#pragma once

#include "backend/contract/Storage.h"
#include "services/FaultInjector.h"
#include "services/SerialExecutor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorb::services {

// File storage in a bucket folder: the object "tags/K.png" is the file bucket/tags/K.png. Its
// download address is https://HOST/o/tags%2FK.png, which getReferenceFromUrl accepts back, as
// it does gs://HOST/tags/K.png. Transfers run on a worker thread; completions on the callback
// thread.
class EmbeddedStorage : public backend::Storage {
public:
    EmbeddedStorage(const std::filesystem::path& bucketDir, std::string bucketHost,
                    std::shared_ptr<FaultInjector> faults);
    ~EmbeddedStorage() override;

    // An object name that stays inside the bucket: names separated by "/", none empty, "." or
    // "..", no backslash or control characters, at most 1024 bytes.
    static bool isValidObjectPath(const std::string& path);

    std::string bucketHost() const override { return host_; }
    std::string downloadUrl(const std::string& path) const;

    backend::Future<backend::StorageMetadata> putBytes(
        const std::string& path, std::vector<uint8_t> bytes,
        const backend::StorageMetadata* metadata) override;
    backend::Future<size_t> getBytes(const std::string& path, void* buffer,
                                     size_t bufferSize) override;
    backend::Future<void> deleteObject(const std::string& path) override;
    backend::Future<backend::StorageMetadata> getMetadata(const std::string& path) override;
    std::optional<std::string> pathFromUrl(const std::string& url) const override;

    void waitIdle();

private:
    std::optional<std::filesystem::path> fileOf(const std::string& path) const;
    backend::StorageMetadata metadataOf(const std::string& path, const std::filesystem::path& file,
                                        const std::string& contentType) const;

    std::filesystem::path bucket_;
    std::string host_;
    std::shared_ptr<FaultInjector> faults_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<SerialExecutor> worker_;
};

}  // namespace quorb::services
