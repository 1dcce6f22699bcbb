#pragma once

#include "backend/contract/Future.h"

#include <cstdint>
#include <string>

namespace quorb::backend {

class App;

// Remote configuration: values fetched from the configuration source take effect when activated,
// and the activated values persist across launches. A key without an activated value reads false.
class RemoteConfig {
public:
    // Fetches within this many seconds of the last successful fetch reuse what it brought.
    static constexpr uint64_t kDefaultCacheExpirationSeconds = 0;

    virtual ~RemoteConfig() = default;

    static RemoteConfig* initialize(App* app) { return getInstance(app); }
    static RemoteConfig* getInstance(App* app);

    virtual Future<void> fetch(uint64_t cacheExpirationSeconds) = 0;
    Future<void> fetch() { return fetch(kDefaultCacheExpirationSeconds); }
    // Makes the last fetched values the active ones; false when nothing new was fetched.
    virtual bool activateFetched() = 0;
    // The active value of a key as a boolean: true for true, a non-zero number, or one of the texts
    // "true", "1", "yes", "on" (any case); false otherwise, and for a key without an active value.
    virtual bool getBoolean(const std::string& key) const = 0;
    // The active value as text ("" when none).
    virtual std::string getString(const std::string& key) const = 0;
};

}  // namespace quorb::backend
