#pragma once
// A value listener that keeps the last value it was told, for a test to wait on.

#include "backend/contract/Database.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorb::test {

struct LastValue : backend::ValueListener {
    void OnValueChanged(const backend::DataSnapshot& s) override {
        std::lock_guard lock(_m);
        _last = s.value();
        _told = true;
        _cv.notify_all();
    }
    void OnCancelled(int, const std::string&) override {}
    // True once the last value the listener was told is `v`.
    bool waitFor(const backend::Variant& v,
                 std::chrono::seconds within = std::chrono::seconds(20)) {
        std::unique_lock lock(_m);
        return _cv.wait_for(lock, within, [&] { return _told && _last == v; });
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    backend::Variant _last;
    bool _told = false;
};

}  // namespace quorb::test
