#include "services/remote/RemoteStorage.h"

#include "base/Percent.h"
#include "services/EmbeddedStorage.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace quorb::services::remote {

using backend::ErrorCode;
using backend::Promise;
using backend::StorageMetadata;
using nlohmann::json;

namespace {

std::optional<StorageMetadata> metadataOf(const HttpResponse& r, RemoteError& error) {
    if (r.status != 200) {
        error = errorOf(r);
        return std::nullopt;
    }
    json m = json::parse(r.body, nullptr, false);
    if (!m.is_object()) {
        error = {toInt(ErrorCode::Failed), "a malformed answer"};
        return std::nullopt;
    }
    StorageMetadata out;
    try {
        out.path = m.value("path", "");
        out.name = m.value("name", "");
        out.contentType = m.value("contentType", "");
        out.sizeBytes = m.value("sizeBytes", int64_t{0});
        out.updatedMillis = m.value("updatedMillis", int64_t{0});
        out.downloadUrl = m.value("downloadUrl", "");
    } catch (const json::exception&) {
        error = {toInt(ErrorCode::Failed), "a malformed answer"};
        return std::nullopt;
    }
    return out;
}

template <class T>
bool admit(Promise<T>& promise, const std::string& path) {
    if (EmbeddedStorage::isValidObjectPath(path)) return true;
    promise.fail(ErrorCode::InvalidPath, "the object name is not allowed: " + path);
    return false;
}

}  // namespace

RemoteStorage::RemoteStorage(std::shared_ptr<RemoteSession> session)
    : session_(std::move(session)),
      callbacks_(std::make_shared<SerialExecutor>("quorb-rst-cb")),
      worker_(std::make_unique<SerialExecutor>("quorb-rst")) {}

RemoteStorage::~RemoteStorage() {
    worker_->stop();
    callbacks_->stop();
}

std::string RemoteStorage::bucketHost() const {
    // The first server's host names the bucket, whichever server is in use.
    const std::string& url = session_->servers().front();
    auto scheme = url.find("://");
    std::string host = scheme == std::string::npos ? url : url.substr(scheme + 3);
    return host.substr(0, host.find('/'));
}

backend::Future<StorageMetadata> RemoteStorage::putBytes(const std::string& path,
                                                         std::vector<uint8_t> bytes,
                                                         const StorageMetadata* metadata) {
    Promise<StorageMetadata> promise(callbacks_);
    std::string type = metadata ? metadata->contentType : std::string();
    worker_->post([this, promise, path, bytes = std::move(bytes), type]() mutable {
        if (!admit(promise, path)) return;
        HttpRequest r;
        r.method = "PUT";
        r.body.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!type.empty()) r.headers.push_back("Content-Type: " + type);
        RemoteError e;
        auto m = metadataOf(session_->call(r, "/v1/storage" + encodePath(path)), e);
        if (m)
            promise.complete(std::move(*m));
        else
            promise.fail(e.code, e.message);
    });
    return promise.future();
}

backend::Future<size_t> RemoteStorage::getBytes(const std::string& path, void* buffer,
                                                size_t bufferSize) {
    Promise<size_t> promise(callbacks_);
    worker_->post([this, promise, path, buffer, bufferSize]() mutable {
        if (!admit(promise, path)) return;
        HttpResponse answer = session_->call({}, "/o" + encodePath(path));
        if (answer.status != 200) {
            auto e = errorOf(answer);
            promise.fail(e.code, e.message);
            return;
        }
        if (answer.body.size() > bufferSize) {
            promise.fail(ErrorCode::BufferTooSmall,
                         "the object is " + std::to_string(answer.body.size()) +
                             " bytes, more than the buffer's " + std::to_string(bufferSize));
            return;
        }
        if (!answer.body.empty()) std::memcpy(buffer, answer.body.data(), answer.body.size());
        promise.complete(answer.body.size());
    });
    return promise.future();
}

backend::Future<void> RemoteStorage::deleteObject(const std::string& path) {
    Promise<void> promise(callbacks_);
    worker_->post([this, promise, path]() mutable {
        if (!admit(promise, path)) return;
        HttpRequest r;
        r.method = "DELETE";
        HttpResponse answer = session_->call(r, "/v1/storage" + encodePath(path));
        if (answer.status == 200) {
            promise.complete();
        } else {
            auto e = errorOf(answer);
            promise.fail(e.code, e.message);
        }
    });
    return promise.future();
}

backend::Future<StorageMetadata> RemoteStorage::getMetadata(const std::string& path) {
    Promise<StorageMetadata> promise(callbacks_);
    worker_->post([this, promise, path]() mutable {
        if (!admit(promise, path)) return;
        RemoteError e;
        auto m = metadataOf(session_->call({}, "/v1/storage" + encodePath(path)), e);
        if (m)
            promise.complete(std::move(*m));
        else
            promise.fail(e.code, e.message);
    });
    return promise.future();
}

std::optional<std::string> RemoteStorage::pathFromUrl(const std::string& url) const {
    std::string encoded;
    bool found = false;
    // A download address of any of the servers.
    for (const auto& server : session_->servers()) {
        const std::string download = server + "/o/";
        if (url.compare(0, download.size(), download) == 0) {
            encoded = url.substr(download.size());
            auto query = encoded.find_first_of("?#");
            if (query != std::string::npos) encoded.resize(query);
            found = true;
            break;
        }
    }
    const std::string gs = "gs://" + bucketHost() + "/";
    if (!found && url.compare(0, gs.size(), gs) == 0) {
        encoded = url.substr(gs.size());
        found = true;
    }
    if (!found) return std::nullopt;
    auto decoded = base::percentDecode(encoded);
    if (!decoded || !EmbeddedStorage::isValidObjectPath(*decoded)) return std::nullopt;
    return decoded;
}

void RemoteStorage::waitIdle() {
    worker_->drain();
    callbacks_->drain();
}

}  // namespace quorb::services::remote
