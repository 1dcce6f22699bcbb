#include "services/EmbeddedRemoteConfig.h"

#include "base/AtomicFile.h"
#include "base/Log.h"

#include "services/Json.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace quorb::services {

namespace fs = std::filesystem;
using backend::ErrorCode;
using backend::Variant;

namespace {
int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A stored file that is missing gives null. One that cannot be used (unreadable, not JSON, too
// deep, not an object) is moved aside to "<file>.corrupt" and reported: the service starts
// without it.
Variant readJsonFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return Variant();
    std::string why;
    try {
        Variant value = parseJson(base::readWholeFile(file));
        if (value.isMap()) return value;
        why = "not a JSON object";
    } catch (const std::exception& e) {
        why = e.what();
    }
    fs::path aside = file;
    aside += ".corrupt";
    fs::rename(file, aside, ec);
    base::logf(
        base::LogLevel::Warning, "quorb services", "%s is not usable (%s); %s", file.c_str(),
        why.c_str(),
        ec ? ("left in place: " + ec.message()).c_str() : ("moved to " + aside.string()).c_str());
    return Variant();
}
}  // namespace

EmbeddedRemoteConfig::EmbeddedRemoteConfig(const fs::path& dir, const fs::path& source,
                                           std::shared_ptr<FaultInjector> faults)
    : dir_(dir),
      source_(source),
      faults_(std::move(faults)),
      callbacks_(std::make_shared<SerialExecutor>("quorb-rc-cb")),
      worker_(std::make_unique<SerialExecutor>("quorb-rc")) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    active_ = readJsonFile(dir_ / "active.json");
    fetched_ = readJsonFile(dir_ / "fetched.json");
}

EmbeddedRemoteConfig::~EmbeddedRemoteConfig() {
    worker_->stop();
    callbacks_->stop();
}

backend::Future<void> EmbeddedRemoteConfig::fetch(uint64_t cacheExpirationSeconds) {
    backend::Promise<void> promise(callbacks_);
    worker_->post([this, promise, cacheExpirationSeconds]() mutable {
        if (auto fault = faults_->checkpoint(Operation::RemoteConfigFetch)) {
            promise.fail(fault->code, fault->message);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            int64_t last = fetched_["fetchedAt"].int64Value();
            if (fetched_.isMap() &&
                nowMillis() - last < static_cast<int64_t>(cacheExpirationSeconds) * 1000) {
                promise.complete();  // still fresh
                return;
            }
        }
        Variant values;
        try {
            values = parseJson(base::readWholeFile(source_));
        } catch (const std::exception& e) {
            promise.fail(ErrorCode::NotFound, std::string("no configuration source: ") + e.what());
            return;
        }
        if (!values.isMap() && !values.isNull()) {
            promise.fail(ErrorCode::InvalidValue, "the configuration source is not a JSON object");
            return;
        }
        Variant fetched(Variant::Map{{"fetchedAt", nowMillis()},
                                     {"activated", false},
                                     {"values", values.isNull() ? Variant::emptyMap() : values}});
        try {
            std::lock_guard lock(mutex_);
            base::writeFileAtomically(dir_ / "fetched.json", dumpJson(fetched, 2));
            fetched_ = std::move(fetched);
        } catch (const std::exception& e) {
            promise.fail(ErrorCode::Unavailable, e.what());
            return;
        }
        promise.complete();
    });
    return promise.future();
}

bool EmbeddedRemoteConfig::activateFetched() {
    std::lock_guard lock(mutex_);
    if (!fetched_.isMap() || fetched_["activated"].boolValue()) return false;
    Variant values = fetched_["values"];
    Variant fetched = fetched_;
    fetched.mapValue()["activated"] = true;
    try {
        base::writeFileAtomically(dir_ / "active.json", dumpJson(values, 2));
        base::writeFileAtomically(dir_ / "fetched.json", dumpJson(fetched, 2));
    } catch (const std::exception& e) {
        base::logf(base::LogLevel::Error, "quorb services", "cannot activate the configuration: %s",
                   e.what());
        return false;
    }
    active_ = std::move(values);
    fetched_ = std::move(fetched);
    return true;
}

bool EmbeddedRemoteConfig::getBoolean(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return asBoolean(active_[key]);
}

bool EmbeddedRemoteConfig::asBoolean(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Bool:
            return v.boolValue();
        case Variant::Type::Int64:
            return v.int64Value() != 0;
        case Variant::Type::Double:
            return v.doubleValue() != 0.0;
        case Variant::Type::String: {
            std::string s = v.stringValue();
            std::transform(s.begin(), s.end(), s.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            return s == "true" || s == "1" || s == "yes" || s == "on";
        }
        default:
            return false;
    }
}

std::string EmbeddedRemoteConfig::getString(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return active_[key].asString();
}

void EmbeddedRemoteConfig::waitIdle() {
    worker_->drain();
    callbacks_->drain();
}

}  // namespace quorb::services
