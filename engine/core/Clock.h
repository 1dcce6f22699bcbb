#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

// Time as the engine and the app read it. Clock::current() is the process-wide clock: the system
// clock unless a test installs a VirtualClock. Thread-safe.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a steady clock (frame timing).
    virtual double monotonicSeconds() const;
    // Wall-clock time in whole seconds since 1970.
    virtual int64_t systemSeconds() const;

    static Clock& current();
    // current().systemSeconds(): the app's "system time in whole seconds".
    static int64_t nowSeconds();
    // nullptr restores the system clock.
    static void setCurrent(std::shared_ptr<Clock> clock);
};

// A clock that moves only when told. The system seconds are the start value plus the whole
// seconds advanced so far.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(int64_t startSystemSeconds = 1700000000)
        : _startSeconds(startSystemSeconds) {}

    double monotonicSeconds() const override { return _elapsed.load(); }
    int64_t systemSeconds() const override;

    void advance(double seconds);
    void setSystemSeconds(int64_t seconds);

private:
    std::atomic<double> _elapsed{0.0};
    std::atomic<int64_t> _startSeconds;
};

}  // namespace engine
