#include "services/PushKeyGenerator.h"

#include "services/Random.h"

#include <chrono>

namespace quorb::services {

namespace {
// In ASCII order, so that comparing keys compares the numbers they encode.
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}  // namespace

PushKeyGenerator::PushKeyGenerator() = default;

std::string PushKeyGenerator::next() {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    return next(now);
}

std::string PushKeyGenerator::next(int64_t nowMillis) {
    std::lock_guard lock(mutex_);
    if (nowMillis < lastMillis_) nowMillis = lastMillis_;  // a clock stepping back keeps the order
    if (nowMillis == lastMillis_) {
        // Count the random part up by one; a carry out of all twelve places is beyond reach.
        int i = 11;
        while (i >= 0 && random_[i] == 63) random_[i--] = 0;
        if (i >= 0) ++random_[i];
    } else {
        auto bytes = randomBytes(12);
        for (int i = 0; i < 12; ++i) random_[i] = bytes[i] & 63;
        // Leave room to count up within this millisecond.
        random_[0] &= 31;
        lastMillis_ = nowMillis;
    }
    std::string key(20, '-');
    int64_t t = nowMillis;
    for (int i = 7; i >= 0; --i) {
        key[i] = kAlphabet[t % 64];
        t /= 64;
    }
    for (int i = 0; i < 12; ++i) key[8 + i] = kAlphabet[random_[i]];
    return key;
}

}  // namespace quorb::services
