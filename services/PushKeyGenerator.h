#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace quorb::services {

// 20-character keys that sort, as plain byte strings, in the order they were made: 8 characters
// of milliseconds since 1970, then 12 random ones, which count upwards for keys made within the
// same millisecond.
class PushKeyGenerator {
public:
    PushKeyGenerator();
    std::string next();
    std::string next(int64_t nowMillis);  // for tests: a given clock

private:
    std::mutex mutex_;
    int64_t lastMillis_ = -1;
    std::array<int, 12> random_{};
};

}  // namespace quorb::services
