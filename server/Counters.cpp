#include "server/Counters.h"

namespace quorb::server {

CounterMerger::Answer CounterMerger::increment(pg::Connection& db, const Location& where,
                                               IncrementItem item, int windowSeconds) {
    std::unique_lock lock(mutex_);
    Counter& counter = counters_[where.path];
    if (!counter.open) {
        counter.open = std::make_shared<Batch>();
        counter.open->where = where;
        counter.open->windowSeconds = windowSeconds;
    }
    std::shared_ptr<Batch> batch = counter.open;
    size_t index = batch->items.size();
    batch->items.push_back(std::move(item));
    bool leader = index == 0;
    if (leader) {
        // The first of a batch runs it, once the statement before it is done.
        changed_.wait(lock, [&] { return !counters_[where.path].running; });
        Counter& c = counters_[where.path];
        c.running = true;
        c.open.reset();
        lock.unlock();
        IncrementResult result;
        std::string failure;
        try {
            result = Store::incrementMany(db, batch->where, batch->items, batch->windowSeconds);
        } catch (const std::exception& e) {
            // Whatever went wrong, the counter is freed for the next batch.
            failure = e.what();
            if (failure.empty()) failure = "the increment failed";
        }
        lock.lock();
        batch->result = std::move(result);
        batch->failure = std::move(failure);
        batch->done = true;
        ++statements_;
        increments_ += batch->items.size();
        Counter& after = counters_[where.path];
        after.running = false;
        if (!after.open) counters_.erase(where.path);
        changed_.notify_all();
    } else {
        changed_.wait(lock, [&] { return batch->done; });
    }
    if (!batch->failure.empty()) throw pg::Error(batch->failure);
    Answer answer;
    answer.outcome = batch->result.outcome;
    if (answer.outcome.ok()) {
        answer.value = batch->result.values[index];
        answer.counted = batch->result.counted;
    }
    return answer;
}

std::pair<uint64_t, uint64_t> CounterMerger::totals() {
    std::lock_guard lock(mutex_);
    return {statements_, increments_};
}

}  // namespace quorb::server
