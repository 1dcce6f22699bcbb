#include "services/FaultInjector.h"

namespace quorb::services {

void FaultInjector::failNext(Operation op, backend::ErrorCode code, std::string message) {
    std::lock_guard lock(mutex_);
    failures_[op].push_back(Failure{code, std::move(message)});
}

void FaultInjector::holdNext(Operation op) {
    std::lock_guard lock(mutex_);
    ++holdsArmed_[op];
}

void FaultInjector::release(Operation op) {
    {
        std::lock_guard lock(mutex_);
        ++releases_[op];
    }
    released_.notify_all();
}

bool FaultInjector::isHeld(Operation op) const {
    std::lock_guard lock(mutex_);
    auto it = waiting_.find(op);
    return it != waiting_.end() && it->second > 0;
}

void FaultInjector::clear() {
    {
        std::lock_guard lock(mutex_);
        failures_.clear();
        holdsArmed_.clear();
        releases_.clear();
        ++generation_;
    }
    released_.notify_all();
}

std::optional<FaultInjector::Failure> FaultInjector::checkpoint(Operation op) {
    std::unique_lock lock(mutex_);
    if (holdsArmed_[op] > 0) {
        --holdsArmed_[op];
        ++waiting_[op];
        uint64_t generation = generation_;
        released_.wait(lock, [&] { return releases_[op] > 0 || generation_ != generation; });
        if (generation_ == generation) --releases_[op];
        --waiting_[op];
    }
    auto& queue = failures_[op];
    if (queue.empty()) return std::nullopt;
    Failure f = std::move(queue.front());
    queue.pop_front();
    return f;
}

}  // namespace quorb::services
