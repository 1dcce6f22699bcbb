#include "engine/core/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

namespace engine {

namespace {
std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Clock>& installed() {
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<Clock>());
    return *clock;
}
}  // namespace

double Clock::monotonicSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t Clock::systemSeconds() const {
    // time() rather than system_clock: time() reads the coarse clock, which may still show the
    // previous second for a few milliseconds after the precise one ticks over. Using the same
    // source as every other reader of whole seconds keeps their counts consistent.
    return static_cast<int64_t>(std::time(nullptr));
}

Clock& Clock::current() {
    std::lock_guard<std::mutex> lock(clockMutex());
    // The installed clock lives until replaced; tests replace it only between runs.
    return *installed();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    std::lock_guard<std::mutex> lock(clockMutex());
    // Replaced clocks are kept: another thread may still hold the reference current() gave it.
    static auto* retired = new std::vector<std::shared_ptr<Clock>>();
    retired->push_back(installed());
    installed() = clock ? std::move(clock) : std::make_shared<Clock>();
}

int64_t Clock::nowSeconds() { return current().systemSeconds(); }

int64_t VirtualClock::systemSeconds() const {
    // A small slack so that sixty frames of 1/60 s count as one whole second.
    return _startSeconds.load() + static_cast<int64_t>(std::floor(_elapsed.load() + 1e-6));
}

void VirtualClock::advance(double seconds) {
    double cur = _elapsed.load();
    while (!_elapsed.compare_exchange_weak(cur, cur + seconds)) {}
}

void VirtualClock::setSystemSeconds(int64_t seconds) {
    _startSeconds.store(seconds - static_cast<int64_t>(std::floor(_elapsed.load() + 1e-6)));
}

}  // namespace engine
