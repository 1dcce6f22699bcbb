#include "backend/contract/Storage.h"

#include "backend/contract/App.h"

namespace quorb::backend {

namespace {

// Storage paths: names separated by "/", empty names dropped, no leading "/".
std::string normalizeStoragePath(const std::string& p) {
    std::string out;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        if (end > start) {
            if (!out.empty()) out += '/';
            out.append(p, start, end - start);
        }
        start = end + 1;
    }
    return out;
}

template <typename T>
Future<T> failed() {
    Promise<T> promise;
    promise.fail(ErrorCode::InvalidUrl, "the storage reference is not valid");
    return promise.future();
}

}  // namespace

Storage* Storage::getInstance(App* app) { return app ? app->storage() : nullptr; }

StorageReference Storage::getReference() { return StorageReference(shared_from_this(), ""); }

StorageReference Storage::getReference(const std::string& p) {
    return StorageReference(shared_from_this(), normalizeStoragePath(p));
}

StorageReference Storage::getReferenceFromUrl(const std::string& url) {
    auto p = pathFromUrl(url);
    if (!p) return {};
    return StorageReference(shared_from_this(), normalizeStoragePath(*p));
}

std::string StorageReference::name() const {
    auto slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

StorageReference StorageReference::child(const std::string& relativePath) const {
    if (!storage_) return {};
    return StorageReference(storage_, normalizeStoragePath(path_ + "/" + relativePath));
}

StorageReference StorageReference::parent() const {
    if (!storage_) return {};
    auto slash = path_.rfind('/');
    return StorageReference(storage_, slash == std::string::npos ? "" : path_.substr(0, slash));
}

StorageReference StorageReference::root() const {
    if (!storage_) return {};
    return StorageReference(storage_, "");
}

Future<StorageMetadata> StorageReference::putBytes(const void* data, size_t size) const {
    if (!storage_) return failed<StorageMetadata>();
    const auto* bytes = static_cast<const uint8_t*>(data);
    return storage_->putBytes(path_, std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)),
                              nullptr);
}

Future<StorageMetadata> StorageReference::putBytes(const void* data, size_t size,
                                                   const StorageMetadata& metadata) const {
    if (!storage_) return failed<StorageMetadata>();
    const auto* bytes = static_cast<const uint8_t*>(data);
    return storage_->putBytes(path_, std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)),
                              &metadata);
}

Future<size_t> StorageReference::getBytes(void* buffer, size_t bufferSize) const {
    if (!storage_) return failed<size_t>();
    return storage_->getBytes(path_, buffer, bufferSize);
}

Future<size_t> StorageReference::getBytes(std::shared_ptr<std::vector<uint8_t>> buffer) const {
    if (!storage_ || !buffer) return failed<size_t>();
    auto f = storage_->getBytes(path_, buffer->data(), buffer->size());
    // The callback holds the buffer until the bytes are in it and the future has completed.
    f.onCompletion([buffer](const Future<size_t>&) {});
    return f;
}

Future<void> StorageReference::deleteObject() const {
    if (!storage_) return failed<void>();
    return storage_->deleteObject(path_);
}

Future<StorageMetadata> StorageReference::getMetadata() const {
    if (!storage_) return failed<StorageMetadata>();
    return storage_->getMetadata(path_);
}

Future<std::string> StorageReference::getDownloadUrl() const {
    if (!storage_) return failed<std::string>();
    // Chains on the metadata read; both completions run on the storage's service thread (no
    // thread of their own).
    Future<StorageMetadata> metadata = storage_->getMetadata(path_);
    Promise<std::string> promise(metadata.executor());
    metadata.onCompletion([promise](const Future<StorageMetadata>& f) mutable {
        if (const StorageMetadata* m = f.result()) {
            promise.complete(m->downloadUrl);
        } else {
            promise.fail(f.error(), f.errorMessage());
        }
    });
    return promise.future();
}

}  // namespace quorb::backend
