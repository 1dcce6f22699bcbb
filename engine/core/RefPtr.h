#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "engine/core/Ref.h"

namespace engine {

// A strong handle: retains the object while the handle lives.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : _p(p) {
        if (_p) _p->retain();
    }
    RefPtr(const RefPtr& o) : _p(o._p) {
        if (_p) _p->retain();
    }
    RefPtr(RefPtr&& o) noexcept : _p(o._p) { o._p = nullptr; }
    template <typename U>
    RefPtr(const RefPtr<U>& o) : _p(o.get()) {
        if (_p) _p->retain();
    }
    ~RefPtr() {
        if (_p) _p->release();
    }

    RefPtr& operator=(const RefPtr& o) {
        reset(o._p);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) {
            T* old = _p;
            _p = o._p;
            o._p = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    RefPtr& operator=(T* p) {
        reset(p);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset(nullptr);
        return *this;
    }

    void reset(T* p = nullptr) {
        if (p) p->retain();
        T* old = _p;
        _p = p;
        if (old) old->release();
    }

    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    operator T*() const { return _p; }

private:
    T* _p = nullptr;
};

// A weak handle: does not keep the object; get() gives nullptr once it is destroyed.
// Look the object up again with get() before every use, on the main thread.
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : _p(p), _alive(p ? p->aliveFlag() : nullptr) {}

    T* get() const { return (_alive && *_alive) ? _p : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool expired() const { return get() == nullptr; }
    void reset() {
        _p = nullptr;
        _alive.reset();
    }

private:
    T* _p = nullptr;
    std::shared_ptr<const bool> _alive;
};

}  // namespace engine
