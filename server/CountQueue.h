#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorb::server {

// Counting that nobody waits for (a page's view, a click before its redirect), done by a few
// threads of its own so that the answer goes out first. When `capacity` counts wait already, the
// caller counts itself: a flood slows its own answers rather than losing counts or memory.
// Whatever waits is counted before the queue is destroyed.
class CountQueue {
public:
    CountQueue(unsigned workers, size_t capacity);
    ~CountQueue();
    CountQueue(const CountQueue&) = delete;
    CountQueue& operator=(const CountQueue&) = delete;

    void post(std::function<void()> count);

private:
    void work();

    size_t _capacity;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<std::function<void()>> _waiting;
    bool _stopping = false;
    std::vector<std::thread> _workers;
};

}  // namespace quorb::server
