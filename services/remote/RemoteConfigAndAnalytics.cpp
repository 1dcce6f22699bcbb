/*
 * Keeps configuration values and queued analytics events in memory and exchanges them with the
 * server through a shared session. Values take two steps: a worker job started by fetch stores the
 * answer in fetched_, and activateFetched copies it to active_, which is what the getters read, so
 * a finished fetch changes nothing until it is activated. Events go from log into pending_, and
 * flush posts them from the front, called by a background thread and once more at destruction. In
 * both classes mutex_ guards the shared state and is released during requests, so readers and
 * loggers do not wait for the network.
 */
#include "services/remote/RemoteConfigAndAnalytics.h"

#include "base/AtomicFile.h"

#include "services/EmbeddedRemoteConfig.h"
#include "services/Json.h"
#include "services/Random.h"

#include <nlohmann/json.hpp>
#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace quorb::services::remote {

using backend::ErrorCode;
using backend::Variant;
using nlohmann::json;

namespace {
int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

RemoteRemoteConfig::RemoteRemoteConfig(std::shared_ptr<RemoteSession> session,
                                       std::filesystem::path dataDir)
    : session_(std::move(session)),
      callbacks_(std::make_shared<SerialExecutor>("quorb-rrc-cb")),
      worker_(std::make_unique<SerialExecutor>("quorb-rrc")) {
    // file_ then stays empty, which activateFetched takes to mean that nothing is saved.
    if (dataDir.empty()) return;
    file_ = dataDir / "remote-config-active.json";
    try {
        active_ = parseJson(base::readWholeFile(file_));
    } catch (const std::exception&) {
        // A file that fails to read or parse counts as no saved values; construction still
        // succeeds.
        active_ = Variant();
    }
}

RemoteRemoteConfig::~RemoteRemoteConfig() {
    // The worker goes first: its jobs use this object and settle promises through callbacks_.
    worker_->stop();
    callbacks_->stop();
}

backend::Future<void> RemoteRemoteConfig::fetch(uint64_t cacheExpirationSeconds) {
    backend::Promise<void> promise(callbacks_);
    worker_->post([this, promise, cacheExpirationSeconds]() mutable {
        {
            std::lock_guard lock(mutex_);
            // A fetchedAt_ of 0 means no fetch has succeeded yet. With an expiration of 3600,
            // values fetched 20 minutes ago are 1,200,000 ms old, under 3,600,000, so the promise
            // completes without a request.
            if (fetchedAt_ > 0 &&
                nowMillis() - fetchedAt_ < static_cast<int64_t>(cacheExpirationSeconds) * 1000) {
                promise.complete();
                return;
            }
        }
        HttpResponse answer = session_->call({}, "/v1/config");
        if (answer.status != 200) {
            auto e = errorOf(answer);
            promise.fail(e.code, e.message);
            return;
        }
        Variant values;
        try {
            // at() throws when "values" is missing, so that case fails like unreadable JSON and
            // leaves the earlier fetched_ in place.
            values = fromJson(json::parse(answer.body).at("values"));
        } catch (const std::exception& e) {
            promise.fail(ErrorCode::InvalidValue, std::string("a malformed answer: ") + e.what());
            return;
        }
        {
            std::lock_guard lock(mutex_);
            fetched_ = std::move(values);
            fresh_ = true;
            // Set on success alone, so a failed fetch does not hold back the next one.
            fetchedAt_ = nowMillis();
        }
        promise.complete();
    });
    return promise.future();
}

// True once per new set of values: a second call without a fetch in between returns false. Of two
// fetches before one activation, the later one counts.
bool RemoteRemoteConfig::activateFetched() {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    fresh_ = false;
    active_ = fetched_;
    if (!file_.empty()) {
        try {
            base::writeFileAtomically(file_, dumpJson(active_, 2));
        } catch (const std::exception&) {
            // The values hold for this launch; the next one fetches again.
        }
    }
    return true;
}

bool RemoteRemoteConfig::getBoolean(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return EmbeddedRemoteConfig::asBoolean(active_[key]);
}

std::string RemoteRemoteConfig::getString(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return active_[key].asString();
}

void RemoteRemoteConfig::waitIdle() {
    worker_->drain();
    callbacks_->drain();
}

RemoteAnalytics::RemoteAnalytics(std::shared_ptr<RemoteSession> session)
    : session_(std::move(session)), sessionId_(randomHex(16)) {
    // Started in the body, when the members that loop() uses are already built.
    thread_ = std::thread([this] { loop(); });
}

RemoteAnalytics::~RemoteAnalytics() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // One last batch, sent after the join so that the loop is no longer sending. Whatever fails or
    // exceeds 1,000 events is lost with the object.
    flush();
}

void RemoteAnalytics::log(const std::string& name, const std::string& parameterName,
                          const std::string& parameterValue) {
    json event = {
        {"time", nowMillis()}, {"name", name}, {"params", {{parameterName, parameterValue}}}};
    std::lock_guard lock(mutex_);
    // A full queue drops the new event and keeps the older ones.
    if (pending_.size() >= 10000) return;
    // The replace handler turns invalid UTF-8 into replacement characters; the default one would
    // throw out of log.
    pending_.push_back(event.dump(-1, ' ', false, json::error_handler_t::replace));
    if (pending_.size() >= 100) wake_.notify_all();
}

bool RemoteAnalytics::flush() {
    // Held for the whole send, or two callers could copy and post the same events. With 1,200
    // waiting, one call sends 1,000 and returns false for the 200 left.
    std::lock_guard sending(sendMutex_);
    std::vector<std::string> batch;
    {
        std::lock_guard lock(mutex_);
        size_t n = std::min<size_t>(pending_.size(), 1000);
        batch.assign(pending_.begin(), pending_.begin() + static_cast<long>(n));
    }
    if (batch.empty()) return true;
    std::string body = "{\"session\":\"" + sessionId_ + "\",\"events\":[";
    for (size_t i = 0; i < batch.size(); ++i) body += (i ? "," : "") + batch[i];
    body += "]}";
    HttpRequest r;
    r.method = "POST";
    r.headers = {"Content-Type: application/json"};
    r.body = body;
    r.timeoutMs = 5000;
    HttpResponse answer = session_->call(r, "/v1/analytics");
    std::lock_guard lock(mutex_);
    // A refused batch (4xx) would be refused again: it is dropped; an unsent one waits.
    if (answer.status != 0 && answer.status < 500) {
        // log() may have appended during the request, but only at the back, so the first
        // batch.size() entries are still those sent.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(batch.size()));
    }
    return pending_.empty();
}

void RemoteAnalytics::loop() {
    pthread_setname_np(pthread_self(), "quorb-ran");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::seconds(1),
                       [&] { return stopping_ || pending_.size() >= 100; });
        if (stopping_) break;
        if (pending_.empty()) continue;
        // flush() locks mutex_ itself, so holding it here would deadlock.
        lock.unlock();
        flush();
        lock.lock();
    }
}

}  // namespace quorb::services::remote
