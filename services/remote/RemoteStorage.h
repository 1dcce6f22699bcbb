#pragma once

#include "backend/contract/Storage.h"
#include "services/SerialExecutor.h"
#include "services/remote/RemoteSession.h"

#include <memory>

namespace quorb::services::remote {

// File storage on quorb-server. Download addresses are the server's own (BASE/o/tags%2FK.png),
// served to anyone; writing a tag's picture takes its owner.
class RemoteStorage : public backend::Storage {
public:
    explicit RemoteStorage(std::shared_ptr<RemoteSession> session);
    ~RemoteStorage() override;

    std::string bucketHost() const override;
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
    std::shared_ptr<RemoteSession> session_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<SerialExecutor> worker_;
};

}  // namespace quorb::services::remote
