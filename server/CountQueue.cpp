#include "server/CountQueue.h"

namespace quorb::server {

CountQueue::CountQueue(unsigned workers, size_t capacity) : _capacity(capacity) {
    for (unsigned i = 0; i < workers; ++i) _workers.emplace_back([this] { work(); });
}

CountQueue::~CountQueue() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _ready.notify_all();
    for (auto& w : _workers) w.join();
}

void CountQueue::post(std::function<void()> count) {
    {
        std::lock_guard lock(_mutex);
        if (!_stopping && !_workers.empty() && _waiting.size() < _capacity) {
            _waiting.push_back(std::move(count));
            _ready.notify_one();
            return;
        }
    }
    count();
}

void CountQueue::work() {
    for (;;) {
        std::function<void()> count;
        {
            std::unique_lock lock(_mutex);
            _ready.wait(lock, [this] { return _stopping || !_waiting.empty(); });
            // Stopping drains what waits first.
            if (_waiting.empty()) return;
            count = std::move(_waiting.front());
            _waiting.pop_front();
        }
        count();
    }
}

}  // namespace quorb::server
