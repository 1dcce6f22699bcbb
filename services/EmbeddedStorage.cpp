#include "services/EmbeddedStorage.h"

#include "base/AtomicFile.h"
#include "base/Percent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace quorb::services {

namespace fs = std::filesystem;
using backend::ErrorCode;
using backend::Promise;
using backend::StorageMetadata;

namespace {

std::string contentTypeFor(const std::string& path) {
    auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "json") return "application/json";
    return "application/octet-stream";
}

}  // namespace

EmbeddedStorage::EmbeddedStorage(const fs::path& bucketDir, std::string bucketHost,
                                 std::shared_ptr<FaultInjector> faults)
    : bucket_(bucketDir),
      host_(std::move(bucketHost)),
      faults_(std::move(faults)),
      callbacks_(std::make_shared<SerialExecutor>("quorb-st-cb")),
      worker_(std::make_unique<SerialExecutor>("quorb-storage")) {
    std::error_code ec;
    fs::create_directories(bucket_, ec);
}

EmbeddedStorage::~EmbeddedStorage() {
    worker_->stop();
    callbacks_->stop();
}

bool EmbeddedStorage::isValidObjectPath(const std::string& path) {
    if (path.empty() || path.size() > 1024) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        for (unsigned char c : name) {
            if (c < 0x20 || c == 0x7f || c == '\\') return false;
        }
        start = end + 1;
    }
    return true;
}

std::string EmbeddedStorage::downloadUrl(const std::string& path) const {
    return "https://" + host_ + "/o/" + base::percentEncode(path);
}

std::optional<std::string> EmbeddedStorage::pathFromUrl(const std::string& url) const {
    std::string encoded;
    const std::string https = "https://" + host_ + "/o/";
    const std::string gs = "gs://" + host_ + "/";
    if (url.compare(0, https.size(), https) == 0) {
        encoded = url.substr(https.size());
        auto query = encoded.find_first_of("?#");
        if (query != std::string::npos) encoded.resize(query);
    } else if (url.compare(0, gs.size(), gs) == 0) {
        encoded = url.substr(gs.size());
    } else {
        return std::nullopt;
    }
    auto decoded = base::percentDecode(encoded);
    if (!decoded || !isValidObjectPath(*decoded)) return std::nullopt;
    return decoded;
}

std::optional<fs::path> EmbeddedStorage::fileOf(const std::string& path) const {
    if (!isValidObjectPath(path)) return std::nullopt;
    fs::path file = bucket_ / path;
    // NOTE: names are checked above; this also refuses a path that a symbolic link inside the
    // bucket would lead out of it.
    std::error_code ec;
    fs::path root = fs::weakly_canonical(bucket_, ec);
    fs::path real = fs::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    auto rel = real.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return file;
}

StorageMetadata EmbeddedStorage::metadataOf(const std::string& path, const fs::path& file,
                                            const std::string& contentType) const {
    StorageMetadata m;
    m.path = path;
    auto slash = path.rfind('/');
    m.name = slash == std::string::npos ? path : path.substr(slash + 1);
    m.contentType = contentType.empty() ? contentTypeFor(path) : contentType;
    std::error_code ec;
    m.sizeBytes = static_cast<int64_t>(fs::file_size(file, ec));
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        m.updatedMillis =
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    }
    m.downloadUrl = downloadUrl(path);
    return m;
}

namespace {

// Every storage operation starts here: an injected fault, or an object name that would leave the
// bucket (no file), fails the promise; otherwise the object's file.
template <class T>
std::optional<fs::path> admit(Promise<T>& promise, FaultInjector& faults, Operation operation,
                              std::optional<fs::path> file, const std::string& path) {
    if (auto fault = faults.checkpoint(operation)) {
        promise.fail(fault->code, fault->message);
        return std::nullopt;
    }
    if (!file) promise.fail(ErrorCode::InvalidPath, "the object name is not allowed: " + path);
    return file;
}

}  // namespace

backend::Future<StorageMetadata> EmbeddedStorage::putBytes(const std::string& path,
                                                           std::vector<uint8_t> bytes,
                                                           const StorageMetadata* metadata) {
    Promise<StorageMetadata> promise(callbacks_);
    std::string contentType = metadata ? metadata->contentType : std::string();
    worker_->post([this, promise, path, bytes = std::move(bytes), contentType]() mutable {
        auto file = admit(promise, *faults_, Operation::StoragePut, fileOf(path), path);
        if (!file) return;
        try {
            fs::create_directories(file->parent_path());
            base::writeFileAtomically(
                *file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception& e) {
            promise.fail(ErrorCode::Unavailable, e.what());
            return;
        }
        promise.complete(metadataOf(path, *file, contentType));
    });
    return promise.future();
}

backend::Future<size_t> EmbeddedStorage::getBytes(const std::string& path, void* buffer,
                                                  size_t bufferSize) {
    Promise<size_t> promise(callbacks_);
    worker_->post([this, promise, path, buffer, bufferSize]() mutable {
        auto file = admit(promise, *faults_, Operation::StorageGet, fileOf(path), path);
        if (!file) return;
        // Only a regular file is an object: a FIFO or device would block the worker, so the
        // file is opened without waiting and its type checked before anything is read.
        int fd = ::open(file->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) ::close(fd);
            promise.fail(ErrorCode::NotFound, "no object at " + path);
            return;
        }
        auto size = static_cast<size_t>(st.st_size);
        if (size > bufferSize) {
            ::close(fd);
            promise.fail(ErrorCode::BufferTooSmall, "the object is " + std::to_string(size) +
                                                        " bytes, more than the buffer's " +
                                                        std::to_string(bufferSize));
            return;
        }
        size_t got = 0;
        while (buffer && got < size) {
            ssize_t n = ::read(fd, static_cast<char*>(buffer) + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ::close(fd);
        if (got != size) {
            promise.fail(ErrorCode::Unavailable, "cannot read " + path);
            return;
        }
        promise.complete(size);
    });
    return promise.future();
}

backend::Future<void> EmbeddedStorage::deleteObject(const std::string& path) {
    Promise<void> promise(callbacks_);
    worker_->post([this, promise, path]() mutable {
        auto file = admit(promise, *faults_, Operation::StorageDelete, fileOf(path), path);
        if (!file) return;
        std::error_code ec;
        if (!fs::is_regular_file(*file, ec) || !fs::remove(*file, ec)) {
            promise.fail(ErrorCode::NotFound, "no object at " + path);
            return;
        }
        promise.complete();
    });
    return promise.future();
}

backend::Future<StorageMetadata> EmbeddedStorage::getMetadata(const std::string& path) {
    Promise<StorageMetadata> promise(callbacks_);
    worker_->post([this, promise, path]() mutable {
        auto file = admit(promise, *faults_, Operation::StorageMetadata, fileOf(path), path);
        if (!file) return;
        std::error_code ec;
        if (!fs::is_regular_file(*file, ec)) {
            promise.fail(ErrorCode::NotFound, "no object at " + path);
            return;
        }
        promise.complete(metadataOf(path, *file, ""));
    });
    return promise.future();
}

void EmbeddedStorage::waitIdle() {
    worker_->drain();
    callbacks_->drain();
}

}  // namespace quorb::services
