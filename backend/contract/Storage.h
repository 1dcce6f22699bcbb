#pragma once

#include "backend/contract/Future.h"
#include "backend/contract/StorageMetadata.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorb::backend {

class App;
class Storage;

// A location in the file storage bucket: the root, or a path of names separated by "/".
class StorageReference {
public:
    StorageReference() = default;  // not valid: every operation fails

    bool isValid() const { return storage_ != nullptr; }
    const std::string& fullPath() const { return path_; }  // "tags/K.png", "" at the root
    std::string name() const;                              // "K.png"

    StorageReference child(const std::string& relativePath) const;
    StorageReference parent() const;
    StorageReference root() const;

    // Stores a copy of the bytes (taken before the call returns) and gives the new metadata.
    Future<StorageMetadata> putBytes(const void* data, size_t size) const;
    Future<StorageMetadata> putBytes(const void* data, size_t size,
                                     const StorageMetadata& metadata) const;
    // Reads the object into `buffer` and gives the number of bytes read. An object larger than
    // `bufferSize` fails with BufferTooSmall instead of being cut. NOTE: the buffer must stay alive
    // and untouched until the future completes.
    Future<size_t> getBytes(void* buffer, size_t bufferSize) const;
    // The same into a shared buffer (its size is the limit), which the download keeps alive until
    // it completes: safe when the owner may go away before the download ends. The completion runs
    // on a service thread; a screen hands the bytes to itself with the engine's
    // `Scheduler::runOnMainThread(WeakRef, fn)`, which drops them once the screen is gone.
    Future<size_t> getBytes(std::shared_ptr<std::vector<uint8_t>> buffer) const;
    Future<void> deleteObject() const;
    Future<StorageMetadata> getMetadata() const;
    Future<std::string> getDownloadUrl() const;

    friend bool operator==(const StorageReference& a, const StorageReference& b) {
        return a.storage_ == b.storage_ && a.path_ == b.path_;
    }

private:
    StorageReference(std::shared_ptr<Storage> storage, std::string path)
        : storage_(std::move(storage)), path_(std::move(path)) {}
    friend class Storage;

    std::shared_ptr<Storage> storage_;
    std::string path_;
};

// The file storage of an app instance: objects in one bucket, named by paths.
class Storage : public std::enable_shared_from_this<Storage> {
public:
    virtual ~Storage() = default;

    static Storage* getInstance(App* app);

    StorageReference getReference();
    StorageReference getReference(const std::string& path);
    // A reference from a download address or a "gs://" address of this bucket; a reference that
    // is not valid for any other address.
    StorageReference getReferenceFromUrl(const std::string& url);

    // The bucket's host name, which every download address of this bucket holds.
    virtual std::string bucketHost() const = 0;

    // The operations behind references. Paths are relative to the bucket, without a leading "/".
    virtual Future<StorageMetadata> putBytes(const std::string& path, std::vector<uint8_t> bytes,
                                             const StorageMetadata* metadata) = 0;
    virtual Future<size_t> getBytes(const std::string& path, void* buffer, size_t bufferSize) = 0;
    virtual Future<void> deleteObject(const std::string& path) = 0;
    virtual Future<StorageMetadata> getMetadata(const std::string& path) = 0;
    // The object path an address names, or nothing when it is not an address of this bucket.
    virtual std::optional<std::string> pathFromUrl(const std::string& url) const = 0;
};

}  // namespace quorb::backend
