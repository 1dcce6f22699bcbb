#pragma once

#include <cstdint>
#include <memory>

namespace engine {

// Intrusive reference counting for engine objects (nodes, actions, listeners).
//
// Ownership rules:
// - `T::create(...)` returns a raw pointer to an object with one reference that is owned by the
//   autorelease pool. The pool is drained at the end of every frame (and by AutoreleasePool::drain),
//   so the object is freed then unless something retained it: a parent (addChild), RefPtr, or an
//   explicit retain().
// - retain()/release() are not thread-safe: engine objects belong to the main thread. Other threads
//   hand work over with Scheduler::runOnMainThread.
// - Weak handles (WeakRef<T>) tell whether the object still exists; use them for anything kept
//   across frames that the holder does not own.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++_referenceCount; }
    // Frees the object when the last reference goes.
    void release();
    // Hands one reference to the autorelease pool; returns this.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return _referenceCount; }

    // A flag that turns false when this object is destroyed (the base of WeakRef).
    std::shared_ptr<const bool> aliveFlag() const;

protected:
    Ref() = default;
    virtual ~Ref();

private:
    uint32_t _referenceCount = 1;
    mutable std::shared_ptr<bool> _alive;
};

// Holds the objects handed over by autorelease() until the next drain.
class AutoreleasePool {
public:
    static void add(Ref* object);
    // Releases every held object once. Objects autoreleased while draining are held for the next
    // drain.
    static void drain();
    static size_t size();
};

}  // namespace engine
