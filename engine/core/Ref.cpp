/*
 * Counts references and defers releases: autorelease() queues an object, and drain() gives back
 * one reference per queued entry, so an object queued twice is released twice.
 */
#include "engine/core/Ref.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {
std::vector<Ref*>& pool() {
    // Never deleted, so static destructors that autorelease at exit still find the pool.
    static std::vector<Ref*>* objects = new std::vector<Ref*>();
    return *objects;
}
}  // namespace

Ref::~Ref() {
    if (_alive) *_alive = false;
}

void Ref::release() {
    assert(_referenceCount > 0);
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

std::shared_ptr<const bool> Ref::aliveFlag() const {
    // Created on first request; objects without weak handles allocate no flag.
    if (!_alive) _alive = std::make_shared<bool>(true);
    return _alive;
}

void AutoreleasePool::add(Ref* object) { pool().push_back(object); }

void AutoreleasePool::drain() {
    // Releasing may free objects whose destructors autorelease others; those wait for the next
    // drain.
    std::vector<Ref*> objects;
    objects.swap(pool());
    for (Ref* object : objects) object->release();
}

size_t AutoreleasePool::size() { return pool().size(); }

}  // namespace engine
