#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/core/Node.h"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = _entries.find(target);
    return it == _entries.end() ? nullptr : it->second.get();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* e = find(target);
    if (!e) {
        auto entry = std::make_unique<Entry>();
        entry->target = target;
        entry->paused = paused;
        e = entry.get();
        _entries.emplace(target, std::move(entry));
        _order.push_back(e);
    } else if (e->dead) {
        e->dead = false;
        e->target = target;
        e->paused = paused;
    }
    RefPtr<Action> keep(action);
    e->actions.emplace_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* e = find(action->getTarget());
    if (!e) return;
    for (auto& a : e->actions) {
        if (a.get() == action) {
            RefPtr<Action> keep = std::move(a);
            a = nullptr;
            keep->stop();
            _needsCompact = true;
            break;
        }
    }
    if (!_updating) compact();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Entry* e = find(target);
    if (!e) return;
    std::vector<RefPtr<Action>> removed;
    for (auto& a : e->actions)
        if (a) removed.push_back(std::move(a));
    for (auto& a : e->actions) a = nullptr;
    // Dead until a new action arrives: the node may be on its way out (its destructor calls this).
    e->dead = true;
    for (auto& a : removed) a->stop();
    _needsCompact = true;
    if (!_updating) compact();
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    removeByTag(tag, target, TagMatches::First);
}

void ActionManager::removeAllActionsByTag(int tag, const Node* target) {
    removeByTag(tag, target, TagMatches::All);
}

void ActionManager::removeByTag(int tag, const Node* target, TagMatches matches) {
    Entry* e = find(target);
    if (!e) return;
    for (auto& a : e->actions) {
        if (a && a->getTag() == tag) {
            RefPtr<Action> keep = std::move(a);
            a = nullptr;
            keep->stop();
            _needsCompact = true;
            if (matches == TagMatches::First) break;
        }
    }
    if (!_updating) compact();
}

void ActionManager::removeAllActions() {
    std::vector<RefPtr<Action>> removed;
    for (Entry* e : _order) {
        for (auto& a : e->actions)
            if (a) removed.push_back(std::move(a));
        for (auto& a : e->actions) a = nullptr;
    }
    for (auto& a : removed) a->stop();
    _needsCompact = true;
    if (!_updating) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = find(target);
    if (!e) return nullptr;
    for (auto& a : e->actions)
        if (a && a->getTag() == tag) return a.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    if (!e) return 0;
    return size_t(std::count_if(e->actions.begin(), e->actions.end(),
                                [](const RefPtr<Action>& a) { return bool(a); }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (Entry* e : _order) n += getNumberOfRunningActionsInTarget(e->target);
    return n;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::update(double dt) {
    _updating = true;
    // Entries added during this pass are appended to _order and wait for the next frame.
    const size_t targets = _order.size();
    for (size_t i = 0; i < targets; ++i) {
        Entry* e = _order[i];
        if (e->paused || e->dead) continue;
        const size_t count = e->actions.size();
        if (count == 0) continue;
        RefPtr<Node> keepTarget(e->target);
        for (size_t j = 0; j < count && !e->paused && !e->dead; ++j) {
            if (!e->actions[j]) continue;
            RefPtr<Action> action = e->actions[j];
            action->step(dt);
            // NOTE: the step may have stopped this action, others, or removed the node.
            if (j < e->actions.size() && e->actions[j].get() == action.get() && action->isDone()) {
                e->actions[j] = nullptr;
                _needsCompact = true;
                action->stop();
            }
        }
    }
    _updating = false;
    compact();
}

void ActionManager::compact() {
    if (!_needsCompact) return;
    _needsCompact = false;
    for (Entry* e : _order) {
        e->actions.erase(std::remove_if(e->actions.begin(), e->actions.end(),
                                        [](const RefPtr<Action>& a) { return !a; }),
                         e->actions.end());
        if (e->actions.empty()) e->dead = true;
    }
    // Forget targets without actions; their nodes may be freed at any time.
    std::vector<Entry*> kept;
    kept.reserve(_order.size());
    for (Entry* e : _order) {
        if (e->dead)
            _entries.erase(e->target);
        else
            kept.push_back(e);
    }
    _order.swap(kept);
}

}  // namespace engine
